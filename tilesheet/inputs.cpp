// What every command reads the same way: the palette, small whole files,
// and the range of tiles in a file.

#include <cerrno>
#include <cstdarg>
#include <vector>

#include "common/failure.h"
#include "common/ines.h"
#include "common/openfile.h"
#include "common/programreport.h"
#include "common/report.h"
#include "tilesheet/png.h"
#include "tilesheet/steps.h"

namespace tilesheet {

// Takes no cause, like the two below it: the callers leave the reason in errno before they call.
// It returns the exit code, so a caller can report and leave in one return statement.
int failed_open(Console c, const char* path) {
    kit::report_cannot(c.err, "tilesheet", "open", path);
    return kit::exit_code(Exit::open_failed);
}

// Shares its exit code with failed_open, so only the message tells a file that would not open from
// one that would not read.
int failed_read(Console c, const char* path) {
    kit::report_cannot(c.err, "tilesheet", "read", path);
    return kit::exit_code(Exit::open_failed);
}

int failed_write(Console c, const char* path) {
    kit::report_cannot(c.err, "tilesheet", "write", path);
    return kit::exit_code(Exit::write_failed);
}

// Takes printf-style arguments after `format`, which must match it in type; that is why the
// callers cast their 64-bit values to unsigned long long for %llu and %llX.
int refuse(Console c, Exit code, const char* path, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    kit::report_refusal(c.err, "tilesheet", path, format, args);
    va_end(args);
    return kit::exit_code(code);
}

// A failure of the stream carries a saved errno value, put back here because later calls may have
// changed it. Any other failure has only the text kept from libpng, which is printed as it stands.
int failed_png_write(Console c, const char* path, const PngFailure& failure) {
    if (failure.io) {
        errno = failure.cause;
        return failed_write(c, path);
    }
    std::fprintf(c.err, "tilesheet: cannot write %s: %s\n", path, failure.text);
    return kit::exit_code(Exit::write_failed);
}

// Measures by seeking to the end, so a stream that cannot seek gives false. On success the
// position is back at the start, whatever it was before, and `size` is set only once the end is
// known.
bool file_size(std::FILE* file, std::uint64_t& size) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return false;
    const long long end = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
#endif
    if (end < 0) return false;
    size = static_cast<std::uint64_t>(end);
    return seek_to(file, 0);
}

// The 64-bit calls are needed on Windows, where the long that fseek takes has 32 bits and would
// stop at 2 GiB.
bool seek_to(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// A file over `limit` is not a failure: `size` gets its true size, `bytes` is left as it came, and
// the result is still finished. The caller must compare the two sizes to notice.
int read_small_file(Console c, const char* path, std::size_t limit, std::string& bytes, std::uint64_t& size) {
    std::FILE* file = kit::open_file(path, "rb");
    if (!file) return failed_open(c, path);
    errno = 0;
    bool ok = file_size(file, size);
    if (ok && size <= limit) {
        bytes.resize(static_cast<std::size_t>(size));
        // A short count also fails, so a file that shrinks after it was measured is not taken as
        // whole.
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    // Taken before fclose, which may overwrite errno.
    const int cause = kit::failure_cause();
    // fclose stands first so that it runs even when the read has failed; the other way round, &&
    // would skip it and leak the file.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        errno = cause;
        return failed_read(c, path);
    }
    return kit::exit_code(Exit::finished);
}

int load_palette(const Call& call, Console c, Palette& palette) {
    // Set first, so the built-in colours remain when no file is named, and also when the named
    // file is refused.
    palette = builtin_palette;
    if (!call.palette) return kit::exit_code(Exit::finished);
    std::string bytes;
    std::uint64_t size = 0;
    // The limit is 1536 bytes, the larger of the two accepted sizes. The test relies on finished
    // being exit code 0.
    if (int failed = read_small_file(c, call.palette, 8 * 64 * 3, bytes, size)) return failed;
    auto p = palette_file({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    // The second test catches files over the limit: one of 2000 bytes leaves `bytes` empty, and
    // 2000 differs from 0. The message gives `size`, the true length, rather than what was read.
    if (!p || size != bytes.size())
        return refuse(c, Exit::bad_input, call.palette,
                      "a palette is 192 bytes (64 RGB colours) or 1536 (8 sets of them), not %llu",
                      static_cast<unsigned long long>(size));
    palette = *p;
    return kit::exit_code(Exit::finished);
}

// Sets `range` only when all checks pass. With `ines` the header decides the range and the call's
// offset and length are not looked at.
int find_range(const Call& call, Console c, std::FILE* file, std::uint64_t size, Range& range) {
    std::uint64_t offset = 0, length = 0;
    if (call.ines) {
        std::array<unsigned char, kit::ines_header_size> header{};
        errno = 0;
        const std::size_t got = seek_to(file, 0) ? std::fread(header.data(), 1, header.size(), file) : 0;
        // Separates a failed read from a file shorter than the header, which sets no error and is
        // refused below as not a ROM.
        if (std::ferror(file)) return failed_read(c, call.tiles);
        const auto rom = got == header.size() ? kit::ines_layout(header) : std::nullopt;
        if (!rom) return refuse(c, Exit::bad_input, call.tiles, "not an iNES ROM (it does not begin with NES and $1A)");
        if (rom->chr_size == 0)
            return refuse(c, Exit::bad_input, call.tiles,
                          "the ROM has CHR RAM (its header's CHR ROM size is 0): no tiles to take");
        // The first test keeps the subtraction in the second from wrapping below zero. With size
        // 0x6010, 0x2000 bytes at 0x4010 just fit, since 0x6010 - 0x4010 is 0x2000.
        if (rom->chr_offset() > size || rom->chr_size > size - rom->chr_offset())
            return refuse(c, Exit::bad_input, call.tiles,
                          "its header gives %llu bytes of CHR ROM at 0x%llX, past the file's end at 0x%llX",
                          static_cast<unsigned long long>(rom->chr_size),
                          static_cast<unsigned long long>(rom->chr_offset()), static_cast<unsigned long long>(size));
        offset = rom->chr_offset();
        length = rom->chr_size;
    } else {
        offset = call.offset.value_or(0);
        // An offset equal to the size passes, and without a length it gives a range of no tiles.
        if (offset > size)
            return refuse(c, Exit::bad_input, call.tiles, "the offset 0x%llX lies past the file's end at 0x%llX",
                          static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size));
        if (call.length) {
            length = *call.length;
            // Compared with what is left after the offset, not as offset + length > size, because
            // that sum could overflow for a huge length.
            if (length > size - offset)
                return refuse(c, Exit::bad_input, call.tiles,
                              "the range 0x%llX to 0x%llX runs past the file's end at 0x%llX",
                              static_cast<unsigned long long>(offset), static_cast<unsigned long long>(offset + length),
                              static_cast<unsigned long long>(size));
            if (length % tile_size != 0)
                return refuse(c, Exit::bad_input, call.tiles,
                              "the length 0x%llX is not a whole number of 16-byte tiles",
                              static_cast<unsigned long long>(length));
        } else {
            // Without a length everything to the end is taken, so trailing bytes matter: 100 bytes
            // from offset 0 leave 4 over after six tiles and are refused.
            length = size - offset;
            if (length % tile_size != 0)
                return refuse(c, Exit::bad_input, call.tiles,
                              "the 0x%llX bytes from 0x%llX to the file's end are not a whole number of 16-byte "
                              "tiles: give --length",
                              static_cast<unsigned long long>(length), static_cast<unsigned long long>(offset));
        }
    }
    // The offset stays in bytes and need not be a multiple of 16, while the length becomes a count
    // of tiles.
    range = {offset, length / tile_size};
    return kit::exit_code(Exit::finished);
}

}  // namespace tilesheet
