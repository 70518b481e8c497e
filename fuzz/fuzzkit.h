#pragma once

// What every fuzz target shares: reading its input as fields from the
// front, writing seeds in the same layout, a private scratch directory, a
// console that swallows everything, and checks that abort where a run broke
// one of the kit's promises. This code is built without coverage, so that
// libFuzzer steers by the programs alone and the checks of large outputs
// stay cheap.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::fuzz {

// Takes fields from the front of the input; past its end every field is
// zero or empty, so any input decodes.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte();
    std::uint32_t little(int bytes);  // little-endian, 1 to 4 bytes
    std::string bytes(std::size_t count);
    std::string rest() { return bytes(size_ - at_); }
    std::size_t left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Builds an input field by field, for the seed corpus.
class Writer {
public:
    Writer& byte(int value);
    Writer& little(std::uint32_t value, int bytes);
    Writer& bytes(std::string_view text);
    const std::string& data() const { return data_; }

private:
    std::string data_;
};

// A numeric argument: a form byte, then the value. Form bits 0-1 give the
// value's width, 0 one byte, 1 two, 2 four (little-endian); 3 means raw text
// instead, as long as the form's upper six bits say. A value is written in
// hexadecimal, led by "0x" with form bit 2, by a blank with bit 3, in small
// digits with bit 4, and followed by a 'g' with bit 5: all forms the "%X"
// scan must take.
std::string read_number(Reader& in);
void write_number(Writer& out, std::uint32_t value);
void write_number_text(Writer& out, std::string_view text);

// A directory of this process alone, made on first use (in KIT_FUZZ_TMP,
// else /dev/shm, else the temporary directory) and removed at exit.
const std::filesystem::path& scratch();

void save(const std::filesystem::path& path, std::string_view bytes);
// The whole file (empty when it cannot be read), in a buffer kept from call
// to call, since outputs can be large: valid until the next load.
std::string_view load(const std::filesystem::path& path);

// Where the cores' console goes: nowhere.
std::FILE* console();

// Aborts with `what` when a run broke a promise, so libFuzzer keeps the input.
void require(bool ok, const char* what);

int open_descriptors();

// Runs a core with these arguments (those after the program's name) and
// aborts when the run leaves a descriptor open.
template <class Core>
int call(Core&& core, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const auto& a : args) argv.push_back(a.c_str());
    const int before = open_descriptors();
    const int code = core(std::span<const char* const>(argv), console(), console());
    require(open_descriptors() == before, "a descriptor was left open");
    return code;
}

// Two bits of a form byte choose how many arguments a run gets: 0 and 1
// leave `args` as built, 2 drops the last, 3 adds `extra` after it. Gives
// whether the count is still the program's own.
bool shape_count(std::vector<std::string>& args, int choice, const char* extra);

// Every line break of a text file the kit writes is CR LF.
bool crlf_only(std::string_view text);

// Whether any byte of `text` lies in first..last, and how many equal `c`.
bool any_in(std::string_view text, char first, char last);
std::size_t count(std::string_view text, char c);

// Reads a hexadecimal argument as the programs do.
std::int32_t hex_value(const std::string& text);

}  // namespace kit::fuzz
