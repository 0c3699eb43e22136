// Test entry: a QApplication on the offscreen platform, so widget tests run headless.
//
// CTest runs each executable in a few shards (--vd-shard=I/N) rather than one
// process per test, each with a settings folder of its own; the per-test time
// limit lives here: a watchdog ends the process, naming the test, when one
// test runs longer than VD_TEST_TIMEOUT seconds (default 300).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/SanitizerBuild.h"

#if defined(VD_SANITIZED_BUILD) && !defined(VD_ASAN)
#error "a sanitizer build that platform/SanitizerBuild.h does not recognise: the runtime options below would be lost"
#endif

#if defined(VD_ASAN)
// Qt's plugins are opened after start, as a tool's module is: the runtime's
// hook on their thread-local blocks can take the allocator's chunk header for
// a block's bounds, and the leak checker then dies at exit scanning a range
// that does not exist ("Tracer caught signal 11"). As in the tools' program.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

namespace {

// Kept in trivially destructible storage: the watchdog thread outlives
// main's objects while the process exits.
struct WatchState {
    std::mutex mutex;
    char name[512];
    std::chrono::steady_clock::time_point started;
    bool running;
    int limit;
};
WatchState g_watch{};

void watchTests()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::lock_guard<std::mutex> lock(g_watch.mutex);
        if (!g_watch.running)
            continue;
        if (std::chrono::steady_clock::now() - g_watch.started > std::chrono::seconds(g_watch.limit)) {
            std::fprintf(stderr, "\n*** Test %s ran longer than %d s: stopped\n", g_watch.name, g_watch.limit);
            std::fflush(stderr);
            std::_Exit(124);
        }
    }
}

class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &info) override
    {
        std::lock_guard<std::mutex> lock(g_watch.mutex);
        std::snprintf(g_watch.name, sizeof g_watch.name, "%s.%s", info.test_suite_name(), info.name());
        g_watch.started = std::chrono::steady_clock::now();
        g_watch.running = true;
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        std::lock_guard<std::mutex> lock(g_watch.mutex);
        g_watch.running = false;
    }
};

// "--vd-shard=I/N" becomes gtest's sharding variables (gtest itself only
// reads the environment); the argument is removed from argv.
void takeShardArgument(int &argc, char **argv)
{
    static const char prefix[] = "--vd-shard=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, sizeof prefix - 1) != 0)
            continue;
        const char *shard = argv[i] + sizeof prefix - 1;
        const char *slash = std::strchr(shard, '/');
        if (slash) {
            const std::string index(shard, slash);
            setenv("GTEST_SHARD_INDEX", index.c_str(), 1);
            setenv("GTEST_TOTAL_SHARDS", slash + 1, 1);
        }
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        argv[argc] = nullptr;
        return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Results must not depend on the caller's locale (decimal marks, collation).
    qputenv("LC_ALL", "C.UTF-8");
    takeShardArgument(argc, argv);
    // Settings (window places, recent files, options) go to a folder of
    // this process's own: shards of one program run side by side, and no run
    // reads what another left. The tools the tests start inherit it.
    QTemporaryDir config(QDir::temp().filePath(QStringLiteral("vdtest-config-XXXXXX")));
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    g_watch.limit = qEnvironmentVariableIntValue("VD_TEST_TIMEOUT");
    if (g_watch.limit <= 0)
        g_watch.limit = 300;
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    std::thread(watchTests).detach();
    return RUN_ALL_TESTS();
}
