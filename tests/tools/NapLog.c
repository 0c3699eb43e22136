// Preloaded into a tool by a test: each nap the tool's main thread takes
// (nanosleep, or clock_nanosleep for a length) is written down before it
// starts, its length in microseconds on a line of the file the environment
// names (VD_TEST_NAP_LOG). A test reads from it how long the tool chose to
// wait, whatever the machine's speed, without timing anything itself.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void noteNap(const struct timespec *length)
{
    const char *log = getenv("VD_TEST_NAP_LOG");
    if (!log || !*log || !length || syscall(SYS_gettid) != getpid())
        return;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n", (long long)length->tv_sec * 1000000 + length->tv_nsec / 1000);
    if (write(fd, line, (size_t)n) != n) {
        // A line lost makes the test wait the longer, never the shorter.
    }
    close(fd);
}

int nanosleep(const struct timespec *length, struct timespec *rest)
{
    int (*real)(const struct timespec *, struct timespec *) =
        (int (*)(const struct timespec *, struct timespec *))dlsym(RTLD_NEXT, "nanosleep");
    noteNap(length);
    return real(length, rest);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec *length, struct timespec *rest)
{
    int (*real)(clockid_t, int, const struct timespec *, struct timespec *) =
        (int (*)(clockid_t, int, const struct timespec *, struct timespec *))dlsym(RTLD_NEXT, "clock_nanosleep");
    if (!(flags & TIMER_ABSTIME))
        noteNap(length);
    return real(clock, flags, length, rest);
}
