// Preloaded into a program by a test (LD_PRELOAD): every fsync, fdatasync and sync_file_range is
// passed on and noted in the file SYNC_LOG names, one line a call: the size of the file synced and
// its path. The test counts what a program synced.

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void note (int fd)
{
    const char* log = std::getenv ("SYNC_LOG");
    struct stat info;

    if (log == nullptr || ::fstat (fd, &info) != 0)
        return;

    char link[64], path[4096] = {};
    std::snprintf (link, sizeof (link), "/proc/self/fd/%d", fd);
    const auto length = ::readlink (link, path, sizeof (path) - 1);
    path[length > 0 ? length : 0] = 0;

    char line[4200];
    const int bytes = std::snprintf (line, sizeof (line), "%lld %s\n", (long long) info.st_size, path);
    const int out = ::open (log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    if (out >= 0)
    {
        [[maybe_unused]] const auto written = ::write (out, line, (size_t) bytes);
        ::close (out);
    }
}

template <typename Function> Function real (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
    int fsync (int fd)
    {
        note (fd);
        return real<int (*) (int)> ("fsync") (fd);
    }

    int fdatasync (int fd)
    {
        note (fd);
        return real<int (*) (int)> ("fdatasync") (fd);
    }

    int sync_file_range (int fd, off64_t offset, off64_t bytes, unsigned int flags)
    {
        note (fd);
        return real<int (*) (int, off64_t, off64_t, unsigned int)> ("sync_file_range") (fd, offset, bytes, flags);
    }
}
