// openat() as the C library's, but refusing O_TMPFILE on request: the code
// under test is linked statically into the test program, so its calls bind
// to this definition.
#include "refuse_unnamed.h"

#include <cerrno>
#include <cstdarg>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

std::atomic<bool> refuseUnnamedFiles{false};

extern "C" int openat(int dirFd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && refuseUnnamedFiles) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(::syscall(SYS_openat, dirFd, path, flags, mode));
}
