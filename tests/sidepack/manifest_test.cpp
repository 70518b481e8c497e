// What unpack writes: the manifest exactly as the man page shows it, and
// file names unique on every system.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/diskimage.h"
#include "tests/sidepack/sidepack_rows.h"

namespace fs = std::filesystem;

namespace {

using kit::test::bytes;

// The man page's example, line for line.
const std::string example_manifest =
    "{\r\n"
    "  \"form\": \"fwnes\",\r\n"
    "  \"container\": \"0000000000000000000000\",\r\n"
    "  \"sides\": [\r\n"
    "    {\r\n"
    "      \"info\": {\r\n"
    "        \"manufacture_code\": 164,\r\n"
    "        \"game_name\": \"ZLD \",\r\n"
    "        \"game_version_number\": 1,\r\n"
    "        \"side_number\": 0,\r\n"
    "        \"disk_number\": 0,\r\n"
    "        \"err_9\": 0,\r\n"
    "        \"err_10\": 0,\r\n"
    "        \"boot_read_file_code\": 15,\r\n"
    "        \"bytes_26_30\": \"FFFFFFFFFF\",\r\n"
    "        \"manufacture_permit_date\": \"610221\",\r\n"
    "        \"bytes_34_43\": \"FFFFFFFFFFFFFFFFFFFF\",\r\n"
    "        \"create_date\": \"621127\",\r\n"
    "        \"bytes_47_55\": \"FFFFFFFFFFFFFFFFFF\"\r\n"
    "      },\r\n"
    "      \"file_amount\": 2,\r\n"
    "      \"files\": [\r\n"
    "        {\r\n"
    "          \"number\": 0,\r\n"
    "          \"id\": 0,\r\n"
    "          \"name\": \"KYODAKU-\",\r\n"
    "          \"address\": \"0x2800\",\r\n"
    "          \"size\": 8,\r\n"
    "          \"type\": 2,\r\n"
    "          \"data\": \"DISK_00/KYODAKU-.BIN\"\r\n"
    "        },\r\n"
    "        {\r\n"
    "          \"number\": 1,\r\n"
    "          \"id\": 16,\r\n"
    "          \"name\": \"MAIN\\u0000\\u0000\\u0080\\u00ff\",\r\n"
    "          \"address\": \"0x6000\",\r\n"
    "          \"size\": 3,\r\n"
    "          \"type\": 0,\r\n"
    "          \"data\": \"DISK_00/MAIN.BIN\"\r\n"
    "        }\r\n"
    "      ],\r\n"
    "      \"hidden_files\": [\r\n"
    "        {\r\n"
    "          \"number\": 2,\r\n"
    "          \"id\": 32,\r\n"
    "          \"name\": \"SAVE    \",\r\n"
    "          \"address\": \"0x6800\",\r\n"
    "          \"size\": 1,\r\n"
    "          \"type\": 0,\r\n"
    "          \"data\": \"DISK_00/SAVE____.BIN\"\r\n"
    "        }\r\n"
    "      ],\r\n"
    "      \"rest\": \"DISK_00/REST.RAW\"\r\n"
    "    }\r\n"
    "  ]\r\n"
    "}\r\n";

TEST(Manifest, IsTheManPagesExample) {
    kit::test::ScratchDir dir;
    using namespace fixture;
    // The file amount says 2 while three files follow, so the third, SAVE, must come out under
    // "hidden_files" with number 2. Its kind is left unset here and shows as type 0. The single
    // 0xFF after the last data block is what REST.RAW has to hold.
    dir.write(
        "game.fds",
        image({side(
            {disk_header({.game = "ZLD "}), file_amount(2),
             file({.number = 0, .id = 0, .name = "KYODAKU-", .address = 0x2800, .kind = 2}, std::string(8, '\0')),
             file({.number = 1, .id = 0x10, .name = bytes({'M', 'A', 'I', 'N', 0, 0, 0x80, 0xFF})},
                  bytes({0xA9, 0x00, 0x60})),
             file({.number = 2, .id = 0x20, .name = "SAVE    ", .address = 0x6800}, bytes({0x01})), bytes({0xFF})})}));
    auto o = kit::test::run_in(dir, rows::core, {"unpack", "game.fds", "game"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    // The summary counts the hidden file too: 3 files, though the side's own file amount is 2.
    EXPECT_EQ(o.out, "Unpacked 1 side and 3 files into game\n");
    EXPECT_EQ(dir.read("game/disk.json"), example_manifest);
    EXPECT_EQ(dir.read("game/DISK_00/MAIN.BIN"), bytes({0xA9, 0x00, 0x60}));
    // One byte only: the zeros that fill the side after it are not written out.
    EXPECT_EQ(dir.read("game/DISK_00/REST.RAW"), bytes({0xFF}));
}

// Names that would be one file where case does not count get suffixes, as
// does a name that a suffix has already made.
TEST(Unpack, NamesUniqueWhateverTheCase) {
    kit::test::ScratchDir dir;
    using namespace fixture;
    // The NULs end the name early, so its stem is plain SAME; trailing blanks would have become
    // underscores.
    const std::string same = bytes({'S', 'A', 'M', 'E', 0, 0, 0, 0});
    // File 0 takes SAME_2.BIN by its own name and file 1 takes SAME.BIN. File 2 finds SAME taken
    // and SAME_2 too, so it becomes SAME_3. File 3 differs only in case, so same, same_2 and
    // same_3 all count as taken and it becomes same_4. The different data lengths tell the files
    // apart.
    dir.write("img.fds",
              image({side({disk_header(), file_amount(4), file(0, bytes({'S', 'A', 'M', 'E', '_', '2', 0, 0}), "1"),
                           file(1, same, "22"), file(2, same, "333"),
                           file(3, bytes({'s', 'a', 'm', 'e', 0, 0, 0, 0}), "4444")})}));
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"unpack", "img.fds", "d"}).exit_code, 0);
    // A directory is listed in no fixed order, hence the set. Comparing it whole also shows that
    // no REST.RAW appears when only zeros follow the last block.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / "d" / "DISK_00"))
        names.insert(entry.path().filename().string());
    const std::set<std::string> expected = {"SAME_2.BIN", "SAME.BIN", "SAME_3.BIN", "same_4.BIN"};
    EXPECT_EQ(names, expected);
    // The set proves the names alone; this ties SAME_3 to the third file's data.
    EXPECT_EQ(dir.read("d/DISK_00/SAME_3.BIN"), "333");
}

}  // namespace
