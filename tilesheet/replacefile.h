#pragma once

#include <cstdio>
#include <string>

namespace tilesheet {

// An output that a run creates or truncates, written whole or not at all:
// a temporary file beside it, renamed over it only by commit(). (The kit's
// own helper for this is on its way; this one keeps its interface.)
class ReplaceFile {
public:
    ReplaceFile() = default;
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;
    ~ReplaceFile();  // not committed: as discard()
    // Opens the output for writing in binary; nullptr with errno set when it cannot.
    std::FILE* open(const char* path);
    // Flushes, tests and closes the stream, then renames the temporary over
    // the output. False with errno holding the first cause; the output is then as it was.
    bool commit();
    // Closes the stream and removes the temporary: the output is as it was.
    void discard();

private:
    std::string target_, temp_;
    std::FILE* file_ = nullptr;
};

}  // namespace tilesheet
