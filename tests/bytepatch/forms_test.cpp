// The two forms: a patch made for one form of an FDS image or iNES ROM,
// applied to the other, gives the edited image in the form it was given;
// --exact applies it to the bytes as given. And a disk edited with
// sidepack, patched in one form and applied to the other.

#include <nlohmann/json.hpp>

#include "sidepack/sidepack.h"
#include "tests/bytepatch/bytepatch_rows.h"

namespace {

using kit::test::File;
using rows::disk;
using rows::rom;
using rows::Row;

std::function<void()> made(std::string a, std::string b, std::string patch) {
    return [=] {
        if (rows::call({"create", a, b, patch}) != 0) throw std::runtime_error("the patch of the fixture was not made");
    };
}

// An IPS applied as every patcher does, written here apart from the program.
std::string ips_as_given(const std::string& patch, std::string s) {
    std::size_t at = 5;
    while (patch.compare(at, 3, "EOF") != 0) {
        auto u = [&](std::size_t i) { return static_cast<unsigned char>(patch[i]); };
        const std::size_t offset = u(at) << 16 | u(at + 1) << 8 | u(at + 2), size = u(at + 3) << 8 | u(at + 4);
        std::string data = size ? patch.substr(at + 5, size) : std::string(u(at + 5) << 8 | u(at + 6), patch[at + 7]);
        if (offset + data.size() > s.size()) s.resize(offset + data.size(), '\0');
        s.replace(offset, data.size(), data);
        at += size ? 5 + size : 8;
    }
    return s;
}

const char* const off_and_back =
    "bytepatch: The patch was made for the image without its 16-byte header; applied there, and the header put back\n";
const char* const on_and_off =
    "bytepatch: The patch was made for the image with its 16-byte header; applied there, and the header taken off\n";

std::vector<Row> table() {
    std::vector<Row> all;
    for (const char* format : {"ips", "bps"}) {
        const std::string f = format, patch = "p." + f;
        all.push_back(
            {.name = f + " made without the header, applied to the disk with it",
             .args = {"apply", patch, "orig.fds", "out.fds"},
             .files = {{"a.fds", disk(false, false)}, {"b.fds", disk(true, false)}, {"orig.fds", disk(false, true)}},
             .err = {off_and_back},
             .expect = {{"out.fds", disk(true, true)}},
             .setup = made("a.fds", "b.fds", patch)});
        all.push_back(
            {.name = f + " made with the header, applied to the disk without it",
             .args = {"apply", patch, "orig.fds", "out.fds"},
             .files = {{"a.fds", disk(false, true)}, {"b.fds", disk(true, true)}, {"orig.fds", disk(false, false)}},
             .err = {on_and_off},
             .expect = {{"out.fds", disk(true, false)}},
             .setup = made("a.fds", "b.fds", patch)});
        all.push_back({.name = f + " in its own form, as given",
                       .args = {"apply", patch, "a.fds", "out.fds"},
                       .files = {{"a.fds", disk(false, true)}, {"b.fds", disk(true, true)}},
                       .expect = {{"out.fds", disk(true, true)}},
                       .setup = made("a.fds", "b.fds", patch)});
        all.push_back({.name = f + " create says the form",
                       .args = {"create", "a.fds", "b.fds", patch},
                       .files = {{"a.fds", disk(false, false)}, {"b.fds", disk(true, false)}},
                       .out = {"The patch is made for the FDS image without its 16-byte header\n"}});
    }
    // --exact: the bytes as given (and for IPS, the test after the rows).
    all.push_back(
        {.name = "bps exact, made without the header, applied to the disk with it",
         .args = {"apply", "p.bps", "orig.fds", "out.fds", "--exact"},
         .files = {{"a.fds", disk(false, false)}, {"b.fds", disk(true, false)}, {"orig.fds", disk(false, true)}},
         .exit_code = 6,
         .err = {"bytepatch: orig.fds: 131016 bytes, CRC32 "},
         .absent = {"out.fds"},
         .setup = made("a.fds", "b.fds", "p.bps")});
    // A patch that breaks the blocks in either form: as given, and said.
    const std::string breaker = "PATCH" + std::string("\0\0\0\0\x40", 5) + std::string(64, '\xEE') + "EOF";
    all.push_back({.name = "ips that breaks the blocks in both forms",
                   .args = {"apply", "p.ips", "orig.fds", "out.fds"},
                   .files = {{"p.ips", breaker}, {"orig.fds", disk(false, true)}},
                   .err = {"bytepatch: warning: side 1: block 1 broken by the patch\n"},
                   .expect = {{"out.fds", ips_as_given(breaker, disk(false, true))}}});
    {
        // A file's length made to run past the side.
        std::string body = disk(false, false);
        const std::size_t header = 56 + 2 + 16 + 1 + 224;  // the second file's header
        // The same bytes 16 further on too, so that neither form keeps it whole.
        std::string patch = "PATCH";
        for (std::size_t at : {header + 13, header + 13 + 16})
            patch += std::string(1, '\0') + char(at >> 8) + char(at & 0xFF) + std::string("\0\x02\xFF\xFF", 4);
        patch += "EOF";
        all.push_back({.name = "ips that breaks a file's blocks",
                       .args = {"apply", "p.ips", "orig.fds", "out.fds"},
                       .files = {{"p.ips", patch}, {"orig.fds", body}},
                       .err = {"bytepatch: warning: side 1: block 4 of file 2 broken by the patch\n"},
                       .expect = {{"out.fds", ips_as_given(patch, body)}}});
    }
    // iNES.
    for (const char* format : {"ips", "bps"}) {
        const std::string f = format, patch = "p." + f;
        if (f == "bps") {
            all.push_back(
                {.name = f + " made for the bare ROM, applied to the ROM with its header",
                 .args = {"apply", patch, "orig.nes", "out.nes"},
                 .files = {{"a.bin", rom(false, false)}, {"b.bin", rom(true, false)}, {"orig.nes", rom(false, true)}},
                 .err = {"bytepatch: The patch was made for the ROM without its 16-byte header; applied "
                         "there, and the header put back\n"},
                 .expect = {{"out.nes", rom(true, true)}},
                 .setup = made("a.bin", "b.bin", patch)});
            all.push_back({.name = f + " made for the bare ROM, applied to the ROM with header and trainer",
                           .args = {"apply", patch, "orig.nes", "out.nes"},
                           .files = {{"a.bin", rom(false, false)},
                                     {"b.bin", rom(true, false)},
                                     {"orig.nes", rom(false, true, true)}},
                           .err = {"without its 16-byte header and 512-byte trainer; applied there, and the header "
                                   "and trainer put back\n"},
                           .expect = {{"out.nes", rom(true, true, true)}},
                           .setup = made("a.bin", "b.bin", patch)});
            all.push_back(
                {.name = f + " made for the ROM with its header, applied to the bare ROM",
                 .args = {"apply", patch, "orig.bin", "out.bin"},
                 .files = {{"a.nes", rom(false, true)}, {"b.nes", rom(true, true)}, {"orig.bin", rom(false, false)}},
                 .exit_code = 6,
                 .err = {"16 bytes short of it, its 16-byte header is likely missing\n"},
                 .absent = {"out.bin"},
                 .setup = made("a.nes", "b.nes", patch)});
            all.push_back({.name = f + " made for the ROM with header and trainer, applied to the bare ROM",
                           .args = {"apply", patch, "orig.bin", "out.bin"},
                           .files = {{"a.nes", rom(false, true, true)},
                                     {"b.nes", rom(true, true, true)},
                                     {"orig.bin", rom(false, false)}},
                           .exit_code = 6,
                           .err = {"528 bytes short of it, its 16-byte header and 512-byte trainer are likely missing"},
                           .absent = {"out.bin"},
                           .setup = made("a.nes", "b.nes", patch)});
        } else {
            all.push_back(
                {.name = f + " made for the ROM with its header, applied to the bare ROM, said",
                 .args = {"apply", patch, "orig.bin", "out.bin"},
                 .files = {{"a.nes", rom(false, true)}, {"b.nes", rom(true, true)}, {"orig.bin", rom(false, false)}},
                 .err = {"bytepatch: warning: orig.bin: the patch writes 12 bytes past its end and nothing "
                         "in its first 16: it was likely made for the ROM with its 16-byte header\n"},
                 .setup = made("a.nes", "b.nes", patch)});
            all.push_back({.name = f + " on a ROM with its header, as given",
                           .args = {"apply", patch, "a.nes", "out.nes"},
                           .files = {{"a.nes", rom(false, true)}, {"b.nes", rom(true, true)}},
                           .expect = {{"out.nes", rom(true, true)}},
                           .setup = made("a.nes", "b.nes", patch)});
        }
    }
    all.push_back({.name = "create says the iNES form",
                   .args = {"create", "a.nes", "b.nes", "p.bps"},
                   .files = {{"a.nes", rom(false, true)}, {"b.nes", rom(true, true)}},
                   .out = {"The patch is made for the iNES ROM with its 16-byte header\n"}});
    return all;
}

class Forms : public ::testing::TestWithParam<Row> {};
TEST_P(Forms, Row) {
    const Row& r = GetParam();
    rows::check(r);
}
INSTANTIATE_TEST_SUITE_P(Rows, Forms, ::testing::ValuesIn(table()), kit::test::RowName{});

// The row with --exact compares against the bytes its setup wrote.
TEST(Forms, ExactIpsWritesAsGiven) {
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory here(dir.path());
    rows::write("a.fds", disk(false, false));
    rows::write("b.fds", disk(true, false));
    rows::write("orig.fds", disk(false, true));
    ASSERT_EQ(rows::call({"create", "a.fds", "b.fds", "p.ips"}), 0);
    ASSERT_EQ(rows::call({"apply", "p.ips", "orig.fds", "out.fds", "--exact"}), 0);
    EXPECT_TRUE(rows::read("out.fds") == ips_as_given(rows::read("p.ips"), disk(false, true)));
    EXPECT_FALSE(rows::read("out.fds") == disk(true, true));
}

// sidepack's edit (a file changed, a file added), packed; its patch against
// the original in one form, applied to the other form.
class SidepackEdit : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};
TEST_P(SidepackEdit, AppliedToTheOtherForm) {
    const auto& [format, header] = GetParam();
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory here(dir.path());
    const std::string original = disk(false, true);
    rows::write("orig.fds", original);
    ASSERT_EQ(kit::test::call_quietly(sidepack::run, {"unpack", "orig.fds", "d"}), 0);
    nlohmann::json manifest = nlohmann::json::parse(rows::read("d/disk.json"));
    auto& side = manifest["sides"][1];
    const std::string first_file = side["files"][1]["data"];
    rows::write("d/" + first_file, rows::random_bytes(345, 5));
    nlohmann::json added = side["files"][2];
    added["number"] = 3;
    added["name"] = "NEWFILE ";
    added["data"] = "DISK_01/NEWFILE.BIN";
    added.erase("size");
    side["files"].push_back(added);
    side["file_amount"] = 4;
    rows::write("d/DISK_01/NEWFILE.BIN", rows::random_bytes(1200, 6));
    rows::write("d/disk.json", manifest.dump(2));
    ASSERT_EQ(kit::test::call_quietly(sidepack::run, {"pack", "d", "edited.fds"}), 0);
    const std::string edited = rows::read("edited.fds");
    ASSERT_NE(edited, original);
    // The patch of one form, the original in the other.
    auto form = [](const std::string& image, bool with) { return with ? image : image.substr(16); };
    rows::write("a.fds", form(original, header));
    rows::write("b.fds", form(edited, header));
    rows::write("other.fds", form(original, !header));
    const std::string patch = "p." + format;
    ASSERT_EQ(rows::call({"create", "a.fds", "b.fds", patch}), 0);
    ASSERT_EQ(rows::call({"apply", patch, "other.fds", "out.fds"}), 0);
    EXPECT_TRUE(rows::read("out.fds") == form(edited, !header));
}
INSTANTIATE_TEST_SUITE_P(Forms, SidepackEdit, ::testing::Combine(::testing::Values("ips", "bps"), ::testing::Bool()));

}  // namespace
