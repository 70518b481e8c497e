/*
 * Tests that an output written through kit::ReplaceFile appears under its name only on commit, and
 * that no temporary remains afterwards. Most tests work in a scratch directory: they prepare the
 * old state, write through the helper replace or a ReplaceFile of their own, then compare contents
 * and the full list of names. The POSIX part adds links, permission bits, and files that must be
 * written in place, for which replacing() has to be false.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "common/pathname.h"
#include "common/replacefile.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

namespace platform = kit::test::platform;

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Names
// starting with a dot are included, which is how a forgotten temporary shows up; subdirectories
// are not entered.
std::vector<std::string> names_in(const kit::test::ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(kit::name_of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

// Writes `bytes` to `path` through a ReplaceFile and ends with commit() or,
// when `keep` is false, with the object's end; gives commit()'s outcome.
bool replace(const std::string& path, const std::string& bytes, bool keep = true) {
    // The object is local, so with keep false its destructor ends the write on return. False
    // therefore means either a failed open, a failed commit or a write given up on purpose.
    kit::ReplaceFile out;
    std::FILE* f = out.open(path.c_str());
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return keep ? out.commit() : false;
}

// The abandoned write comes first, so the old content is still there to be checked; the second
// write then shows that the earlier one does not hinder it.
TEST(ReplaceFile, ReplacesTheOutputOnlyWhenCommitted) {
    kit::test::ScratchDir dir;
    const std::string out = dir.path() + "/out.asm";
    dir.write("out.asm", "old");
    EXPECT_FALSE(replace(out, "new, lost", false));
    EXPECT_EQ(dir.read("out.asm"), "old");
    EXPECT_EQ(names_in(dir), Names{"out.asm"});
    EXPECT_TRUE(replace(out, "new"));
    EXPECT_EQ(dir.read("out.asm"), "new");
    EXPECT_EQ(names_in(dir), Names{"out.asm"});
}

TEST(ReplaceFile, LeavesAMissingOutputMissing) {
    kit::test::ScratchDir dir;
    const std::string out = dir.path() + "/new.asm";
    {
        // The inner block makes the destructor run after discard(), so the pair is tested together
        // before the directory is listed.
        kit::ReplaceFile file;
        ASSERT_NE(file.open(out.c_str()), nullptr);
        EXPECT_TRUE(file.replacing());
        EXPECT_FALSE(dir.exists("new.asm"));
        file.discard();
    }
    EXPECT_EQ(names_in(dir), Names{});
    EXPECT_TRUE(replace(out, "made"));
    EXPECT_EQ(dir.read("new.asm"), "made");
}

// A name in the system's own letters on either system.
TEST(ReplaceFile, TakesAnyName) {
    kit::test::ScratchDir dir;
    // One two-byte and one three-byte UTF-8 sequence. The name goes in as bytes and must come back
    // from the listing as the same bytes.
    const std::string name = "\xC3\xBC\xE3\x81\x82.fds";
    EXPECT_TRUE(replace(dir.path() + "/" + name, "side"));
    EXPECT_EQ(dir.read(name), "side");
    EXPECT_EQ(names_in(dir), Names{name});
}

// The rename fails when a directory took the output's place meanwhile: the
// cause is told and no temporary stays behind.
TEST(ReplaceFile, TellsAFailedRenameAndRemovesTheTemporary) {
    kit::test::ScratchDir dir;
    const std::string out = dir.path() + "/out";
    kit::ReplaceFile file;
    std::FILE* f = file.open(out.c_str());
    ASSERT_NE(f, nullptr);
    std::fputs("lost", f);
    // The directory is made after open() has succeeded, so commit() is the first step that can
    // meet it. The file inside keeps it from being empty and shows later that its content was left
    // alone.
    fs::create_directory(kit::native_path(out));
    dir.write("out/inside", "x");
    // Cleared first, so that a value found afterwards was set during commit(). Only non-zero is
    // asked for, as the code can differ between systems.
    errno = 0;
    EXPECT_FALSE(file.commit());
    EXPECT_NE(errno, 0);
    EXPECT_EQ(names_in(dir), Names{"out"});
    EXPECT_EQ(dir.read("out/inside"), "x");
}

// On POSIX systems a rename needs write permission on the directory, not on the file it replaces,
// so a read-only output is refused only if open() itself considers the file's permission.
TEST(ReplaceFile, RefusesAnOutputTheUserMayNotWrite) {
    kit::test::ScratchDir dir;
    const std::string out = dir.path() + "/locked";
    dir.write("locked", "old");
    const fs::path native = kit::native_path(out);
    fs::permissions(native, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root passes permission checks, which would make the refusal impossible to see. Append mode
    // is used for the probe because it leaves the content as it is.
    std::FILE* probe = platform::windows ? nullptr : std::fopen(out.c_str(), "ab");
    if (probe) {
        std::fclose(probe);
        fs::permissions(native, fs::perms::owner_all);
        GTEST_SKIP() << "root writes a read-only file";
    }
    kit::ReplaceFile file;
    errno = 0;
    EXPECT_EQ(file.open(out.c_str()), nullptr);
    // Read before the permissions are restored, since later calls may change errno.
    EXPECT_EQ(errno, EACCES);
    fs::permissions(native, fs::perms::owner_all);
    EXPECT_EQ(dir.read("locked"), "old");
    EXPECT_EQ(names_in(dir), Names{"locked"});
}

#ifndef _WIN32
TEST(ReplaceFile, WritesTheFileALinkNamesAndKeepsTheLink) {
    kit::test::ScratchDir dir;
    dir.write("sub/image.fds", "old");
    // A relative target is resolved from the directory that holds the link, not from the working
    // directory. The write above has already made sub, so the dangling link lacks only its file.
    fs::create_symlink("sub/image.fds", dir.path() + "/link.fds");
    fs::create_symlink("sub/missing.fds", dir.path() + "/dangling.fds");
    EXPECT_TRUE(replace(dir.path() + "/link.fds", "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/link.fds"));
    EXPECT_EQ(dir.read("sub/image.fds"), "new");
    EXPECT_TRUE(replace(dir.path() + "/dangling.fds", "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/dangling.fds"));
    EXPECT_EQ(dir.read("sub/missing.fds"), "made");
    // A temporary left beside the links would be a fourth name here; the content of sub is not
    // listed.
    EXPECT_EQ(names_in(dir), (Names{"dangling.fds", "link.fds", "sub"}));
}

// The mask drops the file type bits and keeps the permissions with set-user, set-group and sticky.
// If stat fails, the zeroed struct gives 0 and the failure is recorded.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(ReplaceFile, KeepsThePermissionBits) {
    kit::test::ScratchDir dir;
    const std::string out = dir.path() + "/image.fds";
    dir.write("image.fds", "old");
    // 0640 differs from the 0644 that a new file gets under the common mask 022, so bits that were
    // merely defaulted would be noticed.
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    EXPECT_TRUE(replace(out, "new"));
    EXPECT_EQ(mode_of(out), 0640u);
    // A new output's bits are those fopen would give it.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_TRUE(replace(dir.path() + "/new.fds", "new"));
    // With mask 022 this is 0644.
    EXPECT_EQ(mode_of(dir.path() + "/new.fds"), 0666u & ~mask);
}

// A rename over a device's name would put a regular file in place of the device, so replacing()
// must be false here. The same object is opened again after its first commit, which tests reuse
// too.
TEST(ReplaceFile, WritesADeviceInPlace) {
    kit::ReplaceFile file;
    std::FILE* f = file.open("/dev/null");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(file.replacing());
    std::fputs("gone", f);
    EXPECT_TRUE(file.commit());
    f = file.open("/dev/full");
    ASSERT_NE(f, nullptr);
    // Such a short text normally stays in the stream's buffer, so the device's refusal shows only
    // when commit() gets it written out.
    std::fputs("no room", f);
    errno = 0;
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(errno, ENOSPC);
}

// Nothing can be made in /proc, yet a process's name there is a regular
// file it may write: the one place where a file must be written in place.
TEST(ReplaceFile, WritesInPlaceWhereNoTemporaryCanBeMade) {
    kit::ReplaceFile file;
    std::FILE* f = file.open("/proc/self/comm");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(file.replacing());
    std::fputs("replaced", f);
    EXPECT_TRUE(file.commit());
    std::FILE* in = std::fopen("/proc/self/comm", "rb");
    char name[32] = {};
    ASSERT_NE(std::fgets(name, sizeof name, in), nullptr);
    std::fclose(in);
    // The line feed was not written by the test: the kernel adds it when the name is read.
    EXPECT_EQ(std::string(name), "replaced\n");
    std::FILE* back = std::fopen("/proc/self/comm", "wb");
    // Puts a name back for the rest of the run. It has fifteen characters, the most that Linux
    // keeps of a process's name.
    std::fputs("replacefile_tes", back);
    std::fclose(back);
}
#endif

}  // namespace
