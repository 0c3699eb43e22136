// Replays fuzz inputs without libFuzzer:
// `fuzz_replay [-timeout=SECONDS] <target> <path>...` sends every file named,
// or every file inside a named folder, through the target's entry point once,
// after the target's initialization. A path that names nothing, a folder
// without a file in it or a file that cannot be read fails the replay (exit
// 1, the path named): replaying nothing passes for nothing. An input that uses more CPU time than
// the limit (default 10 s, what the sanitizer build needs at most) fails the
// replay, as libFuzzer's -timeout fails a fuzzing run: a hang is a fault.
// CPU time, not wall time: a busy machine or a small one slows an input down
// without making it a hang. A wait that burns no CPU is left to the test
// runner's own timeout.
#include "replay_targets.h"

#include <QApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Ends the process when one input uses more CPU time than the limit.
class ReplayWatchdog {
public:
    explicit ReplayWatchdog(double seconds) : m_limit(seconds), m_thread([this] { watch(); }) {}
    ~ReplayWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void begin(const std::string &path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path;
        m_start = processCpuSeconds();
        m_running = true;
    }
    void end()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
            if (!m_running)
                continue;
            if (processCpuSeconds() - m_start > m_limit) {
                std::fprintf(stderr, "fuzz_replay: %s used more than %g s of CPU time: a hang\n", m_path.c_str(),
                             m_limit);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    const double m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_path;
    double m_start = 0;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

// False, with the reason on standard error, when the file cannot be read:
// an input left out would pass for one that was replayed.
bool runReplayFile(const FuzzTarget &target, const std::filesystem::path &p, ReplayWatchdog &watchdog)
{
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    std::vector<char> bytes(size > 0 ? size_t(size) : 0);
    in.seekg(0);
    if (size < 0 || !in.read(bytes.data(), std::streamsize(bytes.size()))) {
        std::fprintf(stderr, "fuzz_replay: cannot read %s: %s\n", p.c_str(), std::strerror(errno));
        return false;
    }
    watchdog.begin(p.string());
    target.input(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    watchdog.end();
    return true;
}

// The replayer's own check: an input "spin" loops for ever, "idle" sleeps
// for 3 s without using CPU time; anything else returns at once.
int replaySelfTestInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (text.rfind("spin", 0) == 0) {
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    }
    if (text.rfind("idle", 0) == 0)
        std::this_thread::sleep_for(std::chrono::seconds(3));
    return 0;
}
int replaySelfTestInit(int *, char ***) { return 0; }
const FuzzTarget kReplaySelfTest = {"replay_selftest", replaySelfTestInput, replaySelfTestInit};

} // namespace

int main(int argc, char **argv)
{
    double limit = 10;
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "-timeout=", 9) == 0) {
        limit = std::atof(argv[1] + 9);
        if (!(limit > 0))
            limit = 10;
        first = 2;
    }
    const FuzzTarget *target = nullptr;
    for (const FuzzTarget *t = kFuzzTargets; argc > first && t->name; ++t)
        if (std::strcmp(t->name, argv[first]) == 0)
            target = t;
    if (argc > first && std::strcmp(kReplaySelfTest.name, argv[first]) == 0)
        target = &kReplaySelfTest;
    if (!target || argc <= first + 1) {
        std::fprintf(stderr, "usage: fuzz_replay [-timeout=SECONDS] <target> <file or folder>...\ntargets:");
        for (const FuzzTarget *t = kFuzzTargets; t->name; ++t)
            std::fprintf(stderr, " %s", t->name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Dialog pages of templates make widgets: a widget application.
    QApplication app(argc, argv);
    target->init(&argc, &argv);
    ReplayWatchdog watchdog(limit);
    // A path that names nothing, or a folder without a file, replays
    // nothing: that is a mistake in the command, not a corpus that passed.
    int count = 0;
    bool failed = false;
    for (int i = first + 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(p, error);
        if (error) {
            std::fprintf(stderr, "fuzz_replay: %s: %s\n", argv[i], error.message().c_str());
            failed = true;
        } else if (std::filesystem::is_directory(status)) {
            int inFolder = 0;
            std::filesystem::recursive_directory_iterator it(p, error), end;
            for (; !error && it != end; it.increment(error))
                if (it->is_regular_file()) {
                    failed |= !runReplayFile(*target, it->path(), watchdog);
                    ++inFolder;
                }
            if (error) {
                std::fprintf(stderr, "fuzz_replay: %s: %s\n", argv[i], error.message().c_str());
                failed = true;
            } else if (inFolder == 0) {
                std::fprintf(stderr, "fuzz_replay: %s holds no inputs\n", argv[i]);
                failed = true;
            }
            count += inFolder;
        } else {
            failed |= !runReplayFile(*target, p, watchdog);
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return failed ? 1 : 0;
}
