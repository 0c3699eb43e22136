#include "platform/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> g_requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");
// Wakes the watchdog: the handler writes a byte, the watchdog reads it.
int g_wake[2] = {-1, -1};

// How long a stopped run has to end on its own, through the loops that read
// the flag, before the watchdog ends the process.
constexpr int kGraceMs = 600;

void onSignal(int sig)
{
    if (g_requested.load()) {
        // Asked twice: the user wants out now.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_requested.store(1);
    const int saved = errno;
    if (g_wake[1] >= 0)
        (void)!::write(g_wake[1], "!", 1);
    errno = saved;
}

// A run that does not end soon after the signal is in work that reads no
// flag (one long computation, freeing a big report): the process ends
// without it. What a save had written is in an unnamed temporary file, which
// goes with the process; the old file stays.
void watch()
{
    char c;
    while (::read(g_wake[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::poll(nullptr, 0, kGraceMs);
    static const char said[] = ": stopped\n";
    const char *name = program_invocation_short_name;
    (void)!::write(STDERR_FILENO, name, std::strlen(name));
    (void)!::write(STDERR_FILENO, said, sizeof said - 1);
    ::_exit(130);
}

void startWatchdog()
{
    static const bool started = [] {
        if (::pipe2(g_wake, O_CLOEXEC) != 0)
            return false;
        // The signals go to the threads that do the work, never to this one.
        sigset_t block, old;
        sigemptyset(&block);
        sigaddset(&block, SIGINT);
        sigaddset(&block, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        std::thread(watch).detach();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return true;
    }();
    (void)started;
}

} // namespace

void vdInstallInterruptHandler()
{
    g_requested.store(0);
    startWatchdog();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

void vdRemoveInterruptHandler()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool vdInterruptRequested() { return g_requested.load(std::memory_order_relaxed) != 0; }
