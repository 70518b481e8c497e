// bytepatch over any patch: a damaged one is refused with the inputs as
// they were and no output; one it applies writes an output whole. And the
// patches it makes, of the original and the patch's bytes as the modified
// file, in both formats, give the modified file back.
//
// Input: a form byte (bits below), the original led by its length in two
// bytes, then the patch's bytes, the rest of the input.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bytepatch/bytepatch.h"
#include "fuzz/fuzzkit.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

constexpr std::uint8_t exact = 0x01;  // --exact
constexpr std::uint8_t force = 0x02;  // --force
constexpr std::uint8_t info = 0x04;   // info in place of apply
constexpr std::uint8_t fds = 0x08;    // the original behind an FDS side's start
constexpr std::uint8_t ines = 0x10;   // the original behind an iNES header

struct Input {
    std::uint8_t form = 0;
    std::string original;
    std::string patch;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    f.counted(x.original, 2);
    f.rest(x.patch);
}

std::string be(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

std::vector<Seed<Input>> seeds() {
    const std::string ips = "PATCH" + be(2, 3) + be(3, 2) + "xyz" + be(40, 3) + be(0, 2) + be(9, 2) + "q" + "EOF";
    // A BPS of "abcdef" to "abcXYf" and back, its CRCs left for the fuzzer to mend.
    const std::string bps = std::string("BPS1\x86\x86\x80\x88\x05XY\x80", 12) + std::string(12, '\0');
    return {
        {"ips", {.form = 0, .original = "abcdef", .patch = ips}},
        {"ips-cut", {.form = 0, .original = "abcdef", .patch = ips + be(4, 3)}},
        {"ips-fds", {.form = fds, .original = std::string(200, '\0'), .patch = ips}},
        {"bps", {.form = force, .original = "abcdef", .patch = bps}},
        {"bps-ines", {.form = ines | force, .original = "abcdef", .patch = bps}},
        {"info", {.form = info, .original = "", .patch = bps}},
    };
}

std::string original_of(const Input& x) {
    std::string s = x.original;
    if (x.form & fds) s = std::string("\x01*NINTENDO-HVC*", 15) + s;
    if (x.form & ines) s = std::string("NES\x1A\x01\x01", 6) + std::string(10, '\0') + s;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_when_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input x = read_input<Input>(data, size);
    const fs::path work = scratch() / "work";
    fs::create_directory(work);
    static const fs::path home = fs::current_path();
    fs::current_path(work);
    const std::string original = original_of(x);
    save("o.bin", original);
    save("p.bin", x.patch);

    if (x.form & info) {
        const int code = call(bytepatch::run, {"info", "p.bin"});
        require(code == 0 || code == 5 || code == 6, "info ended other than shown or refused");
    } else {
        std::vector<std::string> args = {"apply", "p.bin", "o.bin", "out.bin"};
        if (x.form & exact) args.push_back("--exact");
        if (x.form & force) args.push_back("--force");
        const int code = call(bytepatch::run, args);
        require(code == 0 || code == 5 || code == 6, "apply ended other than applied or refused");
        require(load("o.bin") == original && load("p.bin") == x.patch, "an input was changed");
        require((code == 0) == fs::exists("out.bin"), "an output without success, or success without it");
        fs::remove("out.bin");
    }

    // Its own patches, of the original to the patch's bytes.
    for (const char* name : {"q.ips", "q.bps"}) {
        require(call(bytepatch::run, {"create", "o.bin", "p.bin", name}) == 0, "create failed");
        require(call(bytepatch::run, {"apply", name, "o.bin", "back.bin", "--exact"}) == 0, "its own patch failed");
        require(load("back.bin") == x.patch, "its own patch gave other bytes");
        fs::remove("back.bin");
    }
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
