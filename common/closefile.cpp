/*
 * Flushes, tests and closes a written stream, going on to the close after a failure.
 */
#include "common/closefile.h"

#include <cerrno>

#include "common/failure.h"

namespace kit {

bool close_written(std::FILE* file) {
    FirstFailure failure;
    // A stale errno would otherwise pass for the cause.
    errno = 0;
    failure.check(std::fflush(file) == 0 && !std::ferror(file));
    failure.check(std::fclose(file) == 0);
    if (failure.failed()) errno = failure.cause();
    return !failure.failed();
}

}  // namespace kit
