#pragma once

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace velto::test
{
/**
    Makes every write past a file size fail with EFBIG, as a full disk would, for as long as it
    lives (SIGXFSZ ignored, so the process is not killed). Tests run as root, where a read-only
    folder stops nothing, so this is how a failing write is simulated.
*/
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
};

/** Whether permissions stop this process (they do not for root). */
inline bool permissionsApply()
{
    return ::geteuid() != 0;
}
} // namespace velto::test
