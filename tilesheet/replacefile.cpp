/*
 * Gathers output in a neighbouring temporary file and moves it over the target with one rename.
 * open() chooses both names and hands out the stream, the caller writes to it, and commit() closes
 * and renames. file_ and temp_ record what is still to be undone: discard() closes the one and
 * removes the other if set, so the destructor and commit()'s failures both end in it.
 */
#include "tilesheet/replacefile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
// Windows names a function of its own so.
#undef ReplaceFile
#endif

#include "common/closefile.h"
#include "common/openfile.h"
#include "common/pathname.h"

namespace fs = std::filesystem;

namespace tilesheet {

ReplaceFile::~ReplaceFile() { discard(); }

std::FILE* ReplaceFile::open(const char* path) {
    discard();
    std::error_code ec;
    fs::path target = kit::native_path(path);
    if (fs::is_directory(target, ec)) {
        errno = EISDIR;
        return nullptr;
    }
    // Through a link, the file it names is replaced, not the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    target_ = kit::name_of(target);
    // Beside the target, so that the rename stays on one file system.
    temp_ = target_ + ".part";
    for (int n = 2; fs::exists(kit::native_path(temp_), ec) || ec; ++n) temp_ = target_ + ".part" + std::to_string(n);
    file_ = kit::open_file(temp_.c_str(), "wb");
    if (!file_) {
        // Dropped so that a later discard() cannot remove a file this object did not create.
        temp_.clear();
        return nullptr;
    }
    // An existing target's permissions carry over to the file that replaces it; a failure to set
    // them does not fail the open.
    const fs::file_status status = fs::status(target, ec);
    if (!ec && fs::is_regular_file(status)) fs::permissions(kit::native_path(temp_), status.permissions(), ec);
    return file_;
}

bool ReplaceFile::commit() {
    std::FILE* file = file_;
    // Given up before the close, so that discard() after a failed close does not close the stream
    // again.
    file_ = nullptr;
    if (!file || !kit::close_written(file)) {
        // Kept before discard(), whose own calls may change errno; EBADF answers a commit() with
        // no open stream.
        const int cause = file ? errno : EBADF;
        discard();
        errno = cause;
        return false;
    }
#ifdef _WIN32
    const bool renamed =
        MoveFileExW(kit::native_path(temp_).c_str(), kit::native_path(target_).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    const int cause = renamed ? 0 : EACCES;
#else
    std::error_code ec;
    fs::rename(kit::native_path(temp_), kit::native_path(target_), ec);
    const bool renamed = !ec;
    const int cause = ec.value();
#endif
    if (!renamed) {
        discard();
        errno = cause;
        return false;
    }
    temp_.clear();
    return true;
}

void ReplaceFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (temp_.empty()) return;
    std::error_code ec;
    fs::remove(kit::native_path(temp_), ec);
    temp_.clear();
}

}  // namespace tilesheet
