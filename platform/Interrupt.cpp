#include "platform/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::atomic<int> g_requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");
// Files being swapped into place right now.
std::atomic<int> g_shields{0};
// The grace ran out while a file was being swapped in: the run ends once it is.
std::atomic<bool> g_graceOver{false};

// The stop line: not yet said, being said, said.
enum { kUnsaid, kSaying, kSaid };
std::atomic<int> g_said{kUnsaid};
// The line whole ("NAME: line\n"), as a handler writes it without making
// anything: a new line goes into the slot not shown, which is then shown,
// so a handler that interrupts the change still reads a whole line.
std::string g_lines[2];
std::atomic<int> g_shown{0};
std::mutex g_lineLock; // between those who change the line

// How long a stopped run has to end on its own, through the loops that read
// the flag, before the timer ends the process; and how soon it looks again
// while the line is being said.
constexpr int kGraceMs = 600;
constexpr int kRetryMs = 5;

void arm(int ms)
{
    itimerval t{};
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_usec = (ms % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &t, nullptr);
}

void writeAll(const char *text, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(STDERR_FILENO, text + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

// Says the stop line once, whoever asks first; safe in a signal handler.
void sayLine()
{
    int expected = kUnsaid;
    if (!g_said.compare_exchange_strong(expected, kSaying))
        return;
    const int saved = errno;
    const std::string &line = g_lines[g_shown.load()];
    writeAll(line.data(), line.size());
    errno = saved;
    g_said.store(kSaid);
}

void waitUntilSaid()
{
    // A standard error nobody reads must not hold the exit for long.
    for (int i = 0; i < 100 && g_said.load() == kSaying; ++i)
        ::poll(nullptr, 0, 5);
}

// The line goes out first, so a run that is slow to wind down on a loaded
// machine still names its stop; then the run has the grace to end on its own.
// A hand-over under way decides what the line says: its end does this.
void settle()
{
    if (g_said.load() == kUnsaid) {
        sayLine();
        arm(kGraceMs);
    } else if (g_graceOver.load()) {
        arm(kRetryMs);
    }
}

void onSignal(int sig)
{
    if (g_requested.load()) {
        // A file is being swapped into place: the run ends once it is.
        if (g_shields.load())
            return;
        // Asked twice: the user wants out now.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_requested.store(1);
    if (!g_shields.load())
        settle();
}

// The grace is over and the run has not ended: it is in work that reads no
// flag (one long computation, freeing a big report), and the process ends
// without it. What a save had written is in an unnamed temporary file, which
// goes with the process; the old file stays.
void onTimer(int)
{
    if (g_shields.load()) {
        g_graceOver.store(true);
        return;
    }
    if (g_said.load() == kSaying) {
        // The run is saying the line as it ends: let it.
        arm(kRetryMs);
        return;
    }
    sayLine();
    ::_exit(130);
}

void handle(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
    // One handler at a time: the timer's never cuts into the signal's.
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGALRM);
    sigaction(sig, &sa, nullptr);
}

} // namespace

void vdInstallInterruptHandler(const std::string &stopLine)
{
    arm(0);
    g_requested.store(0);
    g_graceOver.store(false);
    g_said.store(kUnsaid);
    vdSetInterruptLine(stopLine);
    handle(SIGALRM, onTimer);
    handle(SIGINT, onSignal);
    handle(SIGTERM, onSignal);
}

void vdRemoveInterruptHandler()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool vdInterruptRequested() { return g_requested.load(std::memory_order_relaxed) != 0; }

void vdSetInterruptLine(const std::string &stopLine)
{
    std::lock_guard lock(g_lineLock);
    if (g_said.load() != kUnsaid)
        return;
    const int next = 1 - g_shown.load();
    g_lines[next] = std::string(program_invocation_short_name) + ": " + stopLine + "\n";
    g_shown.store(next);
}

void vdExitStopped()
{
    sayLine();
    waitUntilSaid();
    ::_exit(130);
}

TvdInterruptShield::TvdInterruptShield() { g_shields.fetch_add(1); }

TvdInterruptShield::~TvdInterruptShield()
{
    if (g_shields.fetch_sub(1) == 1 && g_requested.load())
        settle();
}
