#include "common/replacefile.h"

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <system_error>

#include "common/failure.h"
#include "common/openfile.h"
#include "common/pathname.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#undef ReplaceFile
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kit {

namespace {

// The file a chain of symbolic links ends at, which need not exist yet: the
// rename must replace it, not the link. A chain that does not end is left
// to the open in place, which reports it.
bool follow_links(fs::path& path) {
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec)) return !ec || ec == std::errc::no_such_file_or_directory;
        fs::path link = fs::read_symlink(path, ec);
        if (ec) return false;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return false;
}

// Six letters that make a temporary name of its own; the exclusive create
// tells when another holds it already.
fs::path::string_type random_suffix() {
    static std::mt19937_64 pick{std::random_device{}()};
    static constexpr char letters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uint64_t bits = pick();
    fs::path::string_type suffix;
    for (int i = 0; i < 6; ++i, bits /= 62) suffix.push_back(static_cast<fs::path::value_type>(letters[bits % 62]));
    return suffix;
}

#ifdef _WIN32

int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    default: return EIO;
    }
}

// A read-only file is refused as Windows' fopen refuses it, also where the
// system would let the run open it (Wine run as root).
bool may_write(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        errno = EACCES;
        return false;
    }
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_BINARY);
    if (fd < 0) return false;
    _close(fd);
    return true;
}

std::FILE* create_temporary(const fs::path& path) {
    const int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _wfdopen(fd, L"wb");
    if (!file) _close(fd);
    return file;
}

bool sync(std::FILE* file) { return _commit(_fileno(file)) == 0; }

bool rename_over(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    errno = errno_of(GetLastError());
    return false;
}

#else

bool may_write(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Made for the owner alone while the old file's bits are copied onto it; a
// new output gets the bits fopen would give it (the umask and a default
// ACL applied by the system).
std::FILE* create_temporary(const fs::path& path, const struct stat* old) {
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, old ? 0600 : 0666);
    if (fd < 0) return nullptr;
    if (old) {
        // Only root may give a file away; the bits are copied after the
        // owner, since a change of owner clears set-id bits.
        if ((old->st_uid != geteuid() || old->st_gid != getegid()) && fchown(fd, old->st_uid, old->st_gid) != 0) {
            // The run's own owner, then, as an editor's save would give.
        }
        if (fchmod(fd, old->st_mode & 07777) != 0) {
            const int cause = errno;
            ::close(fd);
            ::unlink(path.c_str());
            errno = cause;
            return nullptr;
        }
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int cause = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = cause;
    }
    return file;
}

bool sync(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool rename_over(const fs::path& from, const fs::path& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

#endif

}  // namespace

ReplaceFile::~ReplaceFile() { discard(); }

std::FILE* ReplaceFile::open(const char* path) {
    discard();
    const fs::path native = native_path(path);
    fs::path target = native;
    std::error_code ec;
    const fs::file_status status = fs::status(native, ec);
    const bool exists = fs::exists(status);
    // Devices, pipes and directories (which the open refuses) in place; so
    // too a name whose status cannot be had.
    if ((!exists && ec != std::errc::no_such_file_or_directory) || (exists && !fs::is_regular_file(status)) ||
        !follow_links(target))
        return file_ = open_file(path, "wb");
    if (exists && !may_write(target)) return nullptr;

    fs::path::string_type stem = target.filename().native();
    // A name near the system's limit would leave no room for the suffix.
    if (stem.size() > 200) stem.resize(200);
#ifndef _WIN32
    struct stat old {};
    const bool have_old = exists && ::stat(target.c_str(), &old) == 0;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path::string_type name;
        name.push_back('.');
        name += stem;
        name.push_back('.');
        name += random_suffix();
        fs::path temp = target.parent_path() / name;
#ifdef _WIN32
        file_ = create_temporary(temp);
#else
        file_ = create_temporary(temp, have_old ? &old : nullptr);
#endif
        if (file_) {
            target_ = std::move(target);
            temp_ = std::move(temp);
            return file_;
        }
        if (errno != EEXIST) break;
    }
    // No temporary beside the output: written in place, as before.
    return file_ = open_file(path, "wb");
}

bool ReplaceFile::commit() {
    if (!file_) {
        errno = EBADF;
        return false;
    }
    FirstFailure failure;
    errno = 0;
    failure.check(std::fflush(file_) == 0 && !std::ferror(file_));
    // A device or pipe need not take an fsync; a file in place is as whole
    // as it will be either way.
    if (replacing() && !failure.failed()) failure.check(sync(file_));
    failure.check(std::fclose(file_) == 0);
    file_ = nullptr;
    if (replacing() && !failure.failed()) failure.check(rename_over(temp_, target_));
    if (!failure.failed()) temp_.clear();
    discard();
    if (failure.failed()) errno = failure.cause();
    return !failure.failed();
}

void ReplaceFile::discard() {
    const int cause = errno;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
    temp_.clear();
    target_.clear();
    errno = cause;
}

}  // namespace kit
