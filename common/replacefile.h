#pragma once

#include <cstdio>
#include <filesystem>

// <windows.h> names its own ReplaceFile as a macro; a file that includes
// it includes it before this header.
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace kit {

// An output that a run creates or truncates, written whole or not at all:
// a temporary file beside it, renamed over it only by commit(). A failed
// run thus leaves the output as it was, missing or with its old bytes.
//
// A symbolic link is followed: the file it names is replaced, the link
// stays. An existing file keeps its permission bits (and, where the system
// lets the run, its owner). An output that is no regular file (a device, a
// pipe, NUL), and one beside which no temporary file can be made (a
// directory the user may not write to), is written in place instead, as
// fopen would, and is then only as whole as the run got.
class ReplaceFile {
public:
    ReplaceFile() = default;
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;
    ~ReplaceFile();  // not committed: as discard()

    // Opens the output for writing in binary; nullptr with errno set when it
    // cannot. An existing file the user may not write is refused here, as
    // fopen would refuse it, rather than replaced.
    std::FILE* open(const char* path);
    // Flushes, tests, fsyncs and closes the stream, then renames the
    // temporary over the output. False with errno holding the first cause;
    // the output is then as it was.
    bool commit();
    // Closes the stream and removes the temporary: the output is as it was.
    void discard();

    // True while the output is written through a temporary file.
    bool replacing() const { return !temp_.empty(); }

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path target_;  // the file the rename replaces
    std::filesystem::path temp_;    // empty when written in place
};

}  // namespace kit
