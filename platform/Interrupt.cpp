#include "platform/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> g_requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");
// Wakes the watchdog: the handler writes a byte, the watchdog reads it.
int g_wake[2] = {-1, -1};
// Files being swapped into place right now.
std::atomic<int> g_shields{0};

// The stop line: not yet said, being said, said.
enum { kUnsaid, kSaying, kSaid };
std::atomic<int> g_said{kUnsaid};
std::mutex g_lineLock;
std::string g_line = "stopped";
std::string g_waiting;
// Whether the program has named its stop line yet (an early handler is
// installed before it knows), and whether the handlers are ours now.
std::atomic<bool> g_named{true};
std::atomic<bool> g_installed{false};

// How long a stopped run has to end on its own, through the loops that read
// the flag, before the watchdog ends the process.
constexpr int kGraceMs = 600;

void writeAll(const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

// Says the stop line once, whoever asks first.
void sayLine()
{
    int expected = kUnsaid;
    if (!g_said.compare_exchange_strong(expected, kSaying))
        return;
    std::string text;
    {
        std::lock_guard lock(g_lineLock);
        std::string line = g_line;
        if (!g_waiting.empty()) {
            const size_t word = line.find_first_of(";,. ");
            line.insert(word == std::string::npos ? line.size() : word, " " + g_waiting);
        }
        text = std::string(program_invocation_short_name) + ": " + line + "\n";
    }
    writeAll(text);
    g_said.store(kSaid);
}

void waitUntilSaid()
{
    // A standard error nobody reads must not hold the exit for long.
    for (int i = 0; i < 100 && g_said.load() == kSaying; ++i)
        ::poll(nullptr, 0, 5);
}

std::mutex g_cleanupLock;
std::function<void()> g_cleanup;

// Ends the process: the stop line whole, what the run keeps under a name gone.
[[noreturn]] void endStopped()
{
    sayLine();
    waitUntilSaid();
    {
        std::lock_guard lock(g_cleanupLock);
        if (g_cleanup)
            std::exchange(g_cleanup, nullptr)();
    }
    ::_exit(130);
}

void waitForShields()
{
    while (g_shields.load() > 0)
        ::poll(nullptr, 0, 5);
}

void onSignal(int sig)
{
    if (g_requested.load()) {
        // A file is being swapped into place: the watchdog ends the run once it is.
        if (g_shields.load())
            return;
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

// The line goes out first, so a run that is slow to wind down on a loaded
// machine still names its stop. A run that does not end soon after the
// signal is in work that reads no flag (one long computation, freeing a big
// report): the process ends without it. What a save had written is in an
// unnamed temporary file, which goes with the process; the old file stays.
void watch()
{
    char c;
    while (::read(g_wake[0], &c, 1) < 0 && errno == EINTR) {
    }
    // A program still reading its command line names what a stop leaves in
    // a moment: the line waits for it, within the grace.
    int waited = 0;
    for (; !g_named.load() && waited < kGraceMs; waited += 5)
        ::poll(nullptr, 0, 5);
    // A hand-over under way decides what the line says.
    waitForShields();
    sayLine();
    ::poll(nullptr, 0, kGraceMs - waited);
    waitForShields();
    endStopped();
}

void setHandlers()
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    g_installed.store(true);
    // A caller that started the program with the signals blocked still stops
    // it; a signal pending since then arrives now.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

// A program that ends on its own after a signal was taken still ends as stopped.
void exitStoppedIfAsked()
{
    if (!vdInterruptRequested())
        return;
    std::fflush(stdout);
    endStopped();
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

// Installed already, only the line changes: a signal taken is kept.
void install(const std::string &stopLine, bool named)
{
    const bool installed = g_installed.load();
    if (!installed) {
        g_requested.store(0);
        g_said.store(kUnsaid);
    }
    vdSetInterruptLine(stopLine);
    vdSetInterruptWaiting(std::string());
    g_named.store(named);
    if (installed)
        return;
    startWatchdog();
    setHandlers();
}

} // namespace

void vdInstallInterruptHandler(const std::string &stopLine)
{
    install(stopLine, true);
}

void vdInstallEarlyInterruptHandler()
{
    install("stopped", false);
    static const bool registered = std::atexit(exitStoppedIfAsked) == 0;
    (void)registered;
}

void vdRemoveInterruptHandler()
{
    g_installed.store(false);
    g_named.store(true);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool vdInterruptRequested() { return g_requested.load(std::memory_order_relaxed) != 0; }

void vdSetInterruptLine(const std::string &stopLine)
{
    std::lock_guard lock(g_lineLock);
    if (g_said.load() == kUnsaid)
        g_line = stopLine;
}

void vdSetInterruptWaiting(const std::string &what)
{
    std::lock_guard lock(g_lineLock);
    if (g_said.load() == kUnsaid)
        g_waiting = what;
}

void vdOnStopExit(std::function<void()> cleanup)
{
    std::lock_guard lock(g_cleanupLock);
    g_cleanup = std::move(cleanup);
}

void vdExitStopped() { endStopped(); }

TvdInterruptShield::TvdInterruptShield() { g_shields.fetch_add(1); }

TvdInterruptShield::~TvdInterruptShield() { g_shields.fetch_sub(1); }
