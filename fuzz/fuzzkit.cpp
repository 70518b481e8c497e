/*
 * Carries out what the fuzz targets share. A Fields runs one description in either direction:
 * reading moves at_ through the input, writing appends to out_, and the larger fields are built
 * from next(), put() and bytes(). Around a run, save() and load() move whole files, scratch()
 * gives them a directory, and console() takes the output. Checks end in require(), which aborts.
 * The directory, the load buffer and the console are statics shared by the whole process.
 */
#include "fuzz/fuzzkit.h"

#include "common/scanhex.h"
#include "fixtures/descriptors.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace kit::fuzz {

std::uint8_t Fields::next() { return at_ < size_ ? data_[at_++] : 0; }

void Fields::put(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void Fields::byte(std::uint8_t& value) {
    if (reading_)
        value = next();
    else
        out_.push_back(static_cast<char>(value));
}

void Fields::little(std::uint32_t& value, int bytes) {
    if (!reading_) return put(value, bytes);
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(next()) << (8 * i);
}

void Fields::bytes(std::string& text, std::size_t count) {
    if (!reading_) {
        out_.append(text.substr(0, count));
        out_.append(count - std::min(count, text.size()), '\0');
        return;
    }
    // at_ never passes size_, so the subtraction cannot wrap; a count beyond the input gives just
    // the bytes that are left.
    if (count > size_ - at_) count = size_ - at_;
    text.assign(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
}

void Fields::counted(std::string& text, int bytes) {
    // When writing, this length goes out before the text; when reading, little() replaces it with
    // the stored one, which bytes() then cuts to the input.
    auto length = static_cast<std::uint32_t>(text.size());
    little(length, bytes);
    this->bytes(text, length);
}

void Fields::rest(std::string& text) {
    if (reading_)
        bytes(text, size_ - at_);
    else
        out_.append(text);
}

void Fields::number(std::string& text) {
    if (reading_) {
        // The bytes 0D 34 12 show the layout: form 0D has width 1 and bits 2 and 3 set, so two
        // bytes give 1234 and the text is " 0x1234".
        std::uint8_t form = next();
        int width = form & 3;
        if (width == 3) return bytes(text, form >> 2);
        std::uint32_t value = 0;
        little(value, width == 2 ? 4 : width + 1);
        char digits[16];
        std::snprintf(digits, sizeof digits, (form & 0x10) ? "%x" : "%X", value);
        text.clear();
        if (form & 0x08) text += ' ';
        if (form & 0x04) text += "0x";
        text += digits;
        if (form & 0x20) text += 'g';
        return;
    }
    // Plain capital hex, as a value prints: the narrowest width that holds it.
    std::uint32_t value = 0;
    // A value is printed back without leading zeros, so "05" would return as "5" and must go out
    // raw, as must more than eight digits, which 32 bits cannot hold. An empty text goes out raw
    // with length 0.
    bool plain = !text.empty() && text.size() <= 8 && (text == "0" || text[0] != '0');
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9', letter = c >= 'A' && c <= 'F';
        plain = plain && (digit || letter);
        // Any other character puts a meaningless number here, but it also clears plain, so the
        // value is not used.
        value = value << 4 | static_cast<std::uint32_t>(digit ? c - '0' : c - 'A' + 10);
    }
    if (!plain) {
        require(text.size() < 64, "a raw number of 64 characters or more");
        // The length has only the form's upper six bits, hence the limit of 63. "0x1F" has four
        // characters, so its form byte is 3 | 16 = 0x13.
        out_.push_back(static_cast<char>(3 | text.size() << 2));
        out_.append(text);
    } else if (value <= 0xFF) {
        out_.push_back(0);
        put(value, 1);
    } else if (value <= 0xFFFF) {
        out_.push_back(1);
        put(value, 2);
    } else {
        out_.push_back(2);
        put(value, 4);
    }
}

const fs::path& scratch() {
    // Never destroyed, so that the exit handler can still remove it.
    static const fs::path* dir = [] {
        fs::path base;
        if (const char* chosen = std::getenv("KIT_FUZZ_TMP"))
            base = chosen;
        else if (std::error_code ec; fs::is_directory("/dev/shm", ec))
            base = "/dev/shm";
        else
            base = fs::temp_directory_path();
        std::string pattern = (base / "kit-fuzz-XXXXXX").string();
        require(mkdtemp(pattern.data()) != nullptr, "no scratch directory");
        return new fs::path(pattern);
    }();
    // As a static this registers the handler once, and it comes after dir because the handler
    // reads dir at exit. The error_code keeps a failed removal from throwing there.
    static const bool cleaned = [] {
        return std::atexit([] {
                   std::error_code ec;
                   fs::remove_all(*dir, ec);
               }) == 0;
    }();
    (void)cleaned;
    return *dir;
}

void save(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a late write error out while it can still be checked; the destructor
    // would drop it silently.
    require(static_cast<bool>(file.flush()), "cannot write a scratch file");
}

std::string_view load(const fs::path& path) {
    static std::string bytes;
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
}

std::FILE* console() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    require(sink != nullptr, "cannot open /dev/null");
    return sink;
}

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

bool crlf_only(std::string_view text) {
    // Only line feeds are looked up, so a CR standing alone passes.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string_view::npos; ++at)
        if (at == 0 || text[at - 1] != '\r') return false;
    return true;
}

bool any_in(std::string_view text, char first, char last) {
    for (char c : text)
        if (c >= first && c <= last) return true;
    return false;
}

std::size_t count(std::string_view text, char c) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(c, at)) != std::string_view::npos; ++at) ++n;
    return n;
}

int open_descriptors() {
    console();  // opened once, on first use: not the run's
    return fixture::open_descriptors();
}

bool shape_count(std::vector<std::string>& args, int choice, const char* extra) {
    // Dropping the last argument needs a list that is not empty.
    if (choice == 2) args.pop_back();
    if (choice == 3) args.push_back(extra);
    return choice < 2;
}

std::int32_t hex_value(const std::string& text) { return kit::scanhex(text.c_str()); }

}  // namespace kit::fuzz
