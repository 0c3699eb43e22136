// The program a user starts for a tool. Asked only for its help text, it
// writes the text the tool gave when it was built, without mapping Qt and
// the dozens of libraries the tool needs (most of a --help run was the
// dynamic loader); otherwise it opens the tool's module (lib/NAME.so beside
// it) and runs the tool's main, as if the tool were this program.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/SanitizerBuild.h"

#if defined(VD_ASAN)
// Tools skip Qt's teardown on purpose (vdtool::Leave), so the font
// configuration Qt holds is never given back; only that library's own blocks
// are let go unreported; so is the buffer the D-Bus library keeps for the
// process once a window opens on a desktop. Here, not in the module: the leak
// checker reads these as the program starts.
const char *__lsan_default_suppressions(void)
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
const char *__lsan_default_options(void)
{
    return "print_suppressions=0";
}
// The module and the libraries it brings (Qt among them) are opened after
// start, so their thread-local variables live in blocks the C library
// allocates on each thread's first use. This runtime's hook on those
// allocations guesses a block's bounds from the 16 bytes before it when the
// block starts 16 bytes into a page, and there it reads the allocator's own
// chunk header: the leak checker then scans a range that does not exist and
// dies at exit ("Tracer caught signal 11"), depending on where a block
// happened to land. Without the hook the blocks are still scanned: the leak
// checker counts everything the dynamic loader allocates as reachable.
const char *__asan_default_options(void)
{
    return "intercept_tls_get_addr=0";
}
#endif

static int fail(const char *what, const char *why)
{
    fprintf(stderr, "%s: %s%s\n", VD_TOOL_NAME, what, why);
    return 1;
}

// The kept help text on standard output: 0, 1 when it did not arrive, or -1
// when there is none (the module answers then).
static int keptHelp(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return -1;
    static char text[1 << 16];
    const size_t n = fread(text, 1, sizeof text, f);
    const int whole = feof(f) && !ferror(f) && n > 0;
    fclose(f);
    if (!whole)
        return -1;
    fwrite(text, 1, n, stdout);
    errno = 0;
    const int flushed = fflush(stdout) == 0;
    const int cause = errno;
    if (flushed && !ferror(stdout))
        return 0;
    // The code of vdtool::FinishOutput.
    return fail("cannot write to standard output: ", !flushed && cause ? strerror(cause) : "a write failed");
}

int main(int argc, char **argv)
{
    // Opening the module takes a while: Ctrl+C or SIGTERM meanwhile waits
    // for the tool's handlers (its main installs them first and lets the
    // signal through) instead of killing it without a word.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, NULL);
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || (size_t)n >= sizeof path)
        return fail("cannot find its own file: ", n <= 0 ? strerror(errno) : "the name is too long");
    path[n] = '\0';
    char *const dir = strrchr(path, '/') + 1;
    const size_t room = sizeof path - (size_t)(dir - path);
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)
        && snprintf(dir, room, "lib/%s.help", VD_TOOL_NAME) < (int)room) {
        const int rc = keptHelp(path);
        if (rc >= 0)
            return rc;
    }
    if (snprintf(dir, room, "lib/%s.so", VD_TOOL_NAME) >= (int)room)
        return fail("cannot find its module: ", "the name is too long");
    void *module = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
    if (!module)
        return fail("", dlerror());
    int (*toolMain)(int, char **) = (int (*)(int, char **))dlsym(module, "main");
    if (!toolMain)
        return fail("", dlerror());
    return toolMain(argc, argv);
}
