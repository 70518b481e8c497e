// Preloaded into a program by run.sh, to make what strace cannot: a read
// that comes up short because the file ended early, and a close that
// fails after the file was closed. The environment says which call:
//   KIT_FAULT_SHORT_FREAD=k  the k-th fread gets half of what it asked for,
//                            and its stream ends there
//   KIT_FAULT_FCLOSE=k       the k-th fclose closes, then fails with EIO
//   KIT_FAULT_LOG=path       which stream that fclose failed on: "written"
//                            for one opened for writing, else "read"
//   KIT_FAULT_COUNTS=path    at exit, how many of each call the run made

// A fortified build makes fread an inline wrapper; the shim must define the
// real symbol instead.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long chosen(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? std::atol(value) : 0;
}

const long short_fread = chosen("KIT_FAULT_SHORT_FREAD");
const long failing_fclose = chosen("KIT_FAULT_FCLOSE");
long freads = 0;
long fcloses = 0;
std::FILE* ended = nullptr;  // the stream that was cut short

// Written with plain system calls: stdio may be what is being counted.
void log_to(const char* variable, const char* text, std::size_t size) {
    const char* path = std::getenv(variable);
    if (!path) return;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (::write(fd, text, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fd);
}

struct Counts {
    ~Counts() {
        char text[64];
        int n = std::snprintf(text, sizeof text, "fread %ld\nfclose %ld\n", freads, fcloses);
        if (n > 0) log_to("KIT_FAULT_COUNTS", text, static_cast<std::size_t>(n));
    }
} counts;

}  // namespace

extern "C" {

std::size_t fread(void* buffer, std::size_t size, std::size_t count, std::FILE* stream) {
    static auto real = next<std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*)>("fread");
    if (stream == ended) return 0;
    if (++freads == short_fread) {
        ended = stream;
        return real(buffer, size, count / 2, stream);
    }
    return real(buffer, size, count, stream);
}

int fgetc(std::FILE* stream) {
    static auto real = next<int (*)(std::FILE*)>("fgetc");
    return stream == ended ? EOF : real(stream);
}

int getc(std::FILE* stream) {
    static auto real = next<int (*)(std::FILE*)>("getc");
    return stream == ended ? EOF : real(stream);
}

int fclose(std::FILE* stream) {
    static auto real = next<int (*)(std::FILE*)>("fclose");
    if (stream == ended) ended = nullptr;
    // Asked before the close, while the descriptor is still there. A close
    // that fails after writing means the data may never have reached the
    // disk, whatever the file holds afterwards: the judge needs to know.
    const int flags = ::fcntl(fileno(stream), F_GETFL);
    const bool written = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
    int result = real(stream);
    if (++fcloses == failing_fclose && result == 0) {
        const char* what = written ? "written\n" : "read\n";
        log_to("KIT_FAULT_LOG", what, std::strlen(what));
        errno = EIO;
        return EOF;
    }
    return result;
}

}  // extern "C"
