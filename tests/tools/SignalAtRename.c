// Preloaded into a tool by a test: the thread that puts a file in place
// under its name gets a signal just before or just after the system call
// does it, once; or the program gets it as it starts to open a module (the
// tool's own, which the program a user starts opens first). The test names
// the file (the end of its path), the moment ("before", "after" or
// "opening") and the signal in the environment; the tool is not changed for
// it, and the signal arrives at that point on every run.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

static int g_sent;

static int isTarget(const char *path)
{
    const char *target = getenv("VD_TEST_SIGNAL_FILE");
    if (!target || !*target || !path)
        return 0;
    const size_t n = strlen(path), t = strlen(target);
    return n >= t && strcmp(path + n - t, target) == 0;
}

static void signalAt(const char *moment, const char *path)
{
    const char *when = getenv("VD_TEST_SIGNAL_WHEN");
    const char *sig = getenv("VD_TEST_SIGNAL");
    if (g_sent || !when || !sig || strcmp(when, moment) != 0 || !isTarget(path))
        return;
    g_sent = 1;
    raise(atoi(sig));
}

int rename(const char *from, const char *to)
{
    int (*real)(const char *, const char *) = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
    signalAt("before", to);
    const int r = real(from, to);
    if (r == 0)
        signalAt("after", to);
    return r;
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    int (*real)(int, const char *, int, const char *) =
        (int (*)(int, const char *, int, const char *))dlsym(RTLD_NEXT, "renameat");
    signalAt("before", to);
    const int r = real(fromDir, from, toDir, to);
    if (r == 0)
        signalAt("after", to);
    return r;
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    int (*real)(int, const char *, int, const char *, unsigned int) =
        (int (*)(int, const char *, int, const char *, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    signalAt("before", to);
    const int r = real(fromDir, from, toDir, to, flags);
    if (r == 0)
        signalAt("after", to);
    return r;
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    int (*real)(int, const char *, int, const char *, int) =
        (int (*)(int, const char *, int, const char *, int))dlsym(RTLD_NEXT, "linkat");
    signalAt("before", to);
    const int r = real(fromDir, from, toDir, to, flags);
    if (r == 0)
        signalAt("after", to);
    return r;
}

void *dlopen(const char *file, int mode)
{
    void *(*real)(const char *, int) = (void *(*)(const char *, int))dlsym(RTLD_NEXT, "dlopen");
    signalAt("opening", file);
    return real(file, mode);
}
