#pragma once

// An open stream with one owner, which closes it on whatever path the run
// ends by, so that no early return has a close of its own to get right. A
// close whose result matters (the end of a run, in the order the program
// closes its files) is made by close(), which then leaves nothing to the
// owner.

#include <cstdio>
#include <utility>

namespace kit {

class OwnedFile {
public:
    OwnedFile() = default;
    explicit OwnedFile(std::FILE* file) : file_(file) {}
    OwnedFile(OwnedFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept {
        if (this != &other) {
            drop();
            file_ = std::exchange(other.file_, nullptr);
        }
        return *this;
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile() { drop(); }

    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

    // Closes the stream now: false when the close failed, errno then
    // holding the cause. Nothing open is a close that went well.
    bool close() {
        std::FILE* const file = std::exchange(file_, nullptr);
        return !file || std::fclose(file) == 0;
    }

private:
    // A close on a path that has failed already: its result adds nothing.
    void drop() {
        if (file_) std::fclose(std::exchange(file_, nullptr));
    }

    std::FILE* file_ = nullptr;
};

}  // namespace kit
