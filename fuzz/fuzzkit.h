#pragma once

// What every fuzz target shares: its input as fields from the front, in
// one description that also writes its seeds, a private scratch directory, a
// console that swallows everything, and checks that abort where a run broke
// one of the kit's promises. This code is built without coverage, so that
// libFuzzer steers by the programs alone and the checks of large outputs
// stay cheap.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::fuzz {

// A target's input, field by field from the front, in one description
// (a function describe(Fields&, Input&) beside the target's Input) that
// serves both ways: over the fuzzer's bytes a Fields fills the fields in,
// and a writing Fields turns the fields of a seed into bytes, so that the
// target and its seeds cannot disagree on the layout. Read past the end of
// the bytes, every field is zero or empty, so any input decodes.
class Fields {
public:
    Fields(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), reading_(true) {}
    Fields() = default;  // writes

    bool reading() const { return reading_; }
    void byte(std::uint8_t& value);
    void little(std::uint32_t& value, int bytes);      // little-endian, 1 to 4 bytes
    void bytes(std::string& text, std::size_t count);  // written cut or padded with zeros to `count`
    void counted(std::string& text, int bytes);        // led by its length in `bytes` bytes
    void rest(std::string& text);
    // A numeric argument: a form byte, then the value. Form bits 0-1 give
    // the value's width, 0 one byte, 1 two, 2 four (little-endian); 3 means
    // raw text instead, as long as the form's upper six bits say. A value
    // is written in hexadecimal, led by "0x" with form bit 2, by a blank
    // with bit 3, in small digits with bit 4, and followed by a 'g' with bit
    // 5: all forms the "%X" scan must take. Read, `text` is the argument; a
    // seed's plain capital hex is written as a value, any other as raw text.
    void number(std::string& text);

    const std::string& written() const { return out_; }

private:
    std::uint8_t next();
    void put(std::uint32_t value, int bytes);

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    bool reading_ = false;
    std::string out_;
};

// The bytes of a seed, written by the description found beside its Input.
template <class Input>
std::string written(Input fields) {
    Fields out;
    describe(out, fields);
    return out.written();
}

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

// An input as the description found beside its Input reads it from the
// fuzzer's bytes.
template <class Input>
Input read_input(const std::uint8_t* data, std::size_t size) {
    Fields in(data, size);
    Input x;
    describe(in, x);
    return x;
}

template <class Input>
struct Seed {
    std::string name;
    Input input;
};

// With KIT_FUZZ_SEEDS naming a directory, writes there the seeds that
// `seeds` makes, one file each by its name, and ends the process; else
// returns at once. For the target's LLVMFuzzerInitialize. Each seed, read
// back by the same description, must give the same bytes again: a seed
// whose fields the layout cannot carry (a count that is not its list's, a
// field too long) aborts here instead of starting the fuzzer elsewhere.
template <class Input>
void write_seeds_when_asked(std::vector<Seed<Input>> (*seeds)()) {
    const char* directory = std::getenv("KIT_FUZZ_SEEDS");
    if (directory == nullptr) return;
    std::filesystem::create_directories(directory);
    for (const Seed<Input>& s : seeds()) {
        const std::string bytes = written(s.input);
        const Input back = read_input<Input>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        require(written(back) == bytes, "a seed does not read back as it was written");
        save(std::filesystem::path(directory) / s.name, bytes);
    }
    std::exit(0);
}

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
