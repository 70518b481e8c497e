/*
 * Writes palette PNGs and reads PNGs through libpng, one row at a time, on a FILE that the caller
 * opens and closes. A writer goes through begin, write_row and finish; a reader through begin,
 * start, read_row and finish, with texts last. The callbacks reach the file and record the failure
 * through a pointer to the object's own stream_, so the object must not move once begun. Errors
 * leave libpng by a long jump, which the method that called it turns into a false result.
 */
#include "tilesheet/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "common/failure.h"

namespace tilesheet {

namespace {

// Cuts a long message to the size of the buffer, and passes it through "%s" so that a percent sign
// in it is not read as a format.
void keep(PngFailure& f, const char* text) { std::snprintf(f.text, sizeof f.text, "%s", text); }

// Must not return, as libpng cannot go on after an error. The jump lands at the setjmp of
// whichever method is running.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* io = static_cast<PngStream*>(png_get_error_ptr(png));
    // A failed read or write has said why already.
    if (!io->failure.io) keep(io->failure, message);
    png_longjmp(png, 1);
}

// libpng's warnings concern what the kit does not use (colour profiles,
// text chunks); the damage it must refuse is an error by the settings below.
void on_warning(png_structp, png_const_charp) {}

// libpng takes any return as a full read, so a short one has to end in png_error. Only a stream
// error sets `io`; a file that simply ends is reported by its text, with no errno value.
void read_bytes(png_structp png, png_bytep data, std::size_t size) {
    auto* io = static_cast<PngStream*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fread(data, 1, size, io->file) == size) return;
    if (std::ferror(io->file)) {
        io->failure.io = true;
        io->failure.cause = kit::failure_cause();
        png_error(png, "read error");
    }
    png_error(png, "the file ends before the picture's end chunk");
}

void write_bytes(png_structp png, png_bytep data, std::size_t size) {
    auto* io = static_cast<PngStream*>(png_get_io_ptr(png));
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure.
    errno = 0;
    if (std::fwrite(data, 1, size, io->file) == size && !std::ferror(io->file)) return;
    io->failure.io = true;
    io->failure.cause = kit::failure_cause();
    png_error(png, "write error");
}

// The stream is flushed when it is closed, and tested then.
void flush_bytes(png_structp) {}

}  // namespace

// png_ is null if begin was not called or could not create it. info_ may still be null here, which
// libpng accepts.
PngWriter::~PngWriter() {
    if (png_) png_destroy_write_struct(&png_, &info_);
}

bool PngWriter::begin(std::FILE* file, std::uint32_t width, std::uint32_t height, int depth,
                      std::span<const Rgb> colours, const char* keyword, const char* text) {
    stream_.file = file;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &stream_, on_error, on_warning);
    if (!png_) {
        keep(stream_.failure, "libpng could not start");
        return false;
    }
    info_ = png_create_info_struct(png_);
    if (!info_) {
        keep(stream_.failure, "libpng could not start");
        return false;
    }
    // Set before the first call that can raise an error. Nothing with a destructor may be created
    // between here and the return, since the jump would not run it.
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_write_fn(png_, &stream_, write_bytes, flush_bytes);
    png_set_IHDR(png_, info_, width, height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color plte[256];
    // The bound of 256 keeps the loop inside `plte`, whatever the span's length.
    for (std::size_t i = 0; i < colours.size() && i < 256; ++i) plte[i] = {colours[i].r, colours[i].g, colours[i].b};
    png_set_PLTE(png_, info_, plte, static_cast<int>(colours.size()));
    if (keyword && text) {
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        // The casts only satisfy the struct's types: png_set_text copies both strings, so they
        // need not outlive this call.
        chunk.key = const_cast<char*>(keyword);
        chunk.text = const_cast<char*>(text);
        chunk.text_length = std::strlen(text);
        png_set_text(png_, info_, &chunk, 1);
    }
    png_write_info(png_, info_);
    return true;
}

bool PngWriter::write_row(const unsigned char* row) {
    // The jump target set in begin died when begin returned, so it must be set again here; jumping
    // to the old one would be undefined.
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_row(png_, row);
    return true;
}

bool PngWriter::finish() {
    if (setjmp(png_jmpbuf(png_))) return false;
    // Writes the end chunk, but bytes may still wait in the stream's buffer, so the file is
    // complete only once the caller's fclose succeeds.
    png_write_end(png_, info_);
    return true;
}

PngReader::~PngReader() {
    if (png_) png_destroy_read_struct(&png_, &info_, nullptr);
}

// Reads up to the image data and fills `header`, leaving the rows' format to start, so the caller
// can turn the picture down in between.
bool PngReader::begin(std::FILE* file, PngHeader& header) {
    stream_.file = file;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &stream_, on_error, on_warning);
    if (!png_) {
        keep(stream_.failure, "libpng could not start");
        return false;
    }
    info_ = png_create_info_struct(png_);
    if (!info_) {
        keep(stream_.failure, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, &stream_, read_bytes);
    // A bad checksum is damage in any chunk, and so is what libpng would
    // let pass with a warning (too much image data, say).
    png_set_crc_action(png_, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png_, 0);
    // The size is the caller's to judge, before any row is read.
    png_set_user_limits(png_, 0x7FFFFFFF, 0x7FFFFFFF);
    // Ancillary chunks but transparency and text are checked and skipped: a
    // colour profile says nothing of the pixels' numbers, and a text chunk
    // may say how export laid them out.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // libpng expects five bytes a name, four letters and a zero; the literal's own terminator
    // serves as the last zero.
    static constexpr png_byte text_chunks[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_AS_DEFAULT, text_chunks, 3);
    png_read_info(png_, info_);

    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png_, info_, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    header.width = width;
    header.height = height;
    header.interlaced = interlaced_ = interlace != PNG_INTERLACE_NONE;
    // Must agree with the conversions in start. Grey of 4 bits, for example, is announced as rgba8
    // and widened there to four 8-bit channels.
    header.form = type == PNG_COLOR_TYPE_PALETTE ? PixelForm::index
                  : depth == 16                  ? PixelForm::rgba16
                                                 : PixelForm::rgba8;
    header.palette_size = 0;
    // The tRNS chunk may list fewer entries than the palette has, and those it leaves out are
    // opaque.
    header.alpha.fill(255);
    png_colorp plte = nullptr;
    int count = 0;
    if (type == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png_, info_, &plte, &count)) {
        header.palette_size = static_cast<unsigned>(count);
        for (std::size_t i = 0; i < header.palette_size && i < 256; ++i)
            header.palette[i] = {plte[i].red, plte[i].green, plte[i].blue};
        png_bytep alpha = nullptr;
        int alphas = 0;
        if (png_get_tRNS(png_, info_, &alpha, &alphas, nullptr))
            for (std::size_t i = 0; i < static_cast<unsigned>(alphas) && i < 256; ++i) header.alpha[i] = alpha[i];
    }
    return true;
}

bool PngReader::start() {
    if (setjmp(png_jmpbuf(png_))) return false;
    const int type = png_get_color_type(png_, info_);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // Gives one byte a pixel for depths of 1, 2 and 4 bits, holding the index unscaled.
        png_set_packing(png_);
    } else {
        if (png_get_bit_depth(png_, info_) < 8) png_set_expand_gray_1_2_4_to_8(png_);
        const bool transparency = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
        if (transparency) png_set_tRNS_to_alpha(png_);
        if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png_);
        // Adds an opaque channel only where neither the file's alpha nor tRNS supplies one, so the
        // pixels are RGBA in every case.
        if (!(type & PNG_COLOR_MASK_ALPHA) && !transparency) png_set_add_alpha(png_, 0xFFFF, PNG_FILLER_AFTER);
    }
    // An interlaced picture then takes seven passes over all its rows. A pass fills in only its
    // own pixels, so the caller must hand in the same row contents again.
    if (interlaced_) png_set_interlace_handling(png_);
    // Must follow all the settings above and precede the row size. For 16 pixels of 2 bits, the
    // size is 4 bytes before packing and 16 after.
    png_read_update_info(png_, info_);
    row_size_ = png_get_rowbytes(png_, info_);
    return true;
}

bool PngReader::read_row(unsigned char* row) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_row(png_, row, nullptr);
    return true;
}

// Reads on to the end chunk, so damage after the last row is found too, and adds any text chunks
// that follow the image to info_.
bool PngReader::finish() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_end(png_, info_);
    return true;
}

// Returns all matches, so a repeated keyword shows as more than one entry. Call it after finish,
// or texts placed behind the image are missed.
std::vector<std::string> PngReader::texts(const char* keyword) const {
    std::vector<std::string> found;
    png_textp text = nullptr;
    const int count = png_get_text(png_, info_, &text, nullptr);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(text[i].key, keyword) == 0) found.emplace_back(text[i].text ? text[i].text : "");
    return found;
}

}  // namespace tilesheet
