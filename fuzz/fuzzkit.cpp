#include "fuzz/fuzzkit.h"

#include "common/scanhex.h"
#include "fixtures/descriptors.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace kit::fuzz {

std::uint8_t Reader::byte() { return at_ < size_ ? data_[at_++] : 0; }

std::uint32_t Reader::little(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return value;
}

std::string Reader::bytes(std::size_t count) {
    if (count > size_ - at_) count = size_ - at_;
    std::string s(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return s;
}

Writer& Writer::byte(int value) {
    data_.push_back(static_cast<char>(value));
    return *this;
}

Writer& Writer::little(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) byte(static_cast<int>((value >> (8 * i)) & 0xFF));
    return *this;
}

Writer& Writer::bytes(std::string_view text) {
    data_.append(text);
    return *this;
}

std::string read_number(Reader& in) {
    std::uint8_t form = in.byte();
    int width = form & 3;
    if (width == 3) return in.bytes(form >> 2);
    std::uint32_t value = in.little(width == 2 ? 4 : width + 1);
    char digits[16];
    std::snprintf(digits, sizeof digits, (form & 0x10) ? "%x" : "%X", value);
    std::string text;
    if (form & 0x08) text += ' ';
    if (form & 0x04) text += "0x";
    text += digits;
    if (form & 0x20) text += 'g';
    return text;
}

void write_number(Writer& out, std::uint32_t value) {
    if (value <= 0xFF)
        out.byte(0).little(value, 1);
    else if (value <= 0xFFFF)
        out.byte(1).little(value, 2);
    else
        out.byte(2).little(value, 4);
}

void write_number_text(Writer& out, std::string_view text) {
    out.byte(static_cast<int>(3 | (text.size() << 2))).bytes(text);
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
    if (choice == 2) args.pop_back();
    if (choice == 3) args.push_back(extra);
    return choice < 2;
}

std::int32_t hex_value(const std::string& text) { return kit::scanhex(text.c_str()); }

}  // namespace kit::fuzz
