// Preloaded into a tool by a test: the first time the tool opens a file
// whose path ends in VD_TEST_LINK_WHEN_READ (to read it: a database is opened
// for writing too), a symbolic link named
// VD_TEST_LINK that points at VD_TEST_LINK_TO is made (whatever had that
// name goes), once. The link so appears while the tool runs, after any check
// the tool made before it read anything, at the same point on every run; the
// tool is not changed for it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int g_made;

static void linkAt(const char *path)
{
    const char *when = getenv("VD_TEST_LINK_WHEN_READ");
    const char *link = getenv("VD_TEST_LINK");
    const char *to = getenv("VD_TEST_LINK_TO");
    if (g_made || !when || !*when || !link || !to || !path)
        return;
    const size_t n = strlen(path), w = strlen(when);
    if (n < w || strcmp(path + n - w, when) != 0)
        return;
    g_made = 1;
    unlink(link);
    if (symlink(to, link) != 0)
        perror("LinkAtRead: symlink");
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

typedef int (*OpenFn)(const char *, int, ...);
typedef int (*OpenAtFn)(int, const char *, int, ...);
typedef FILE *(*FopenFn)(const char *, const char *);

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    linkAt(path);
    return REAL("open", OpenFn)(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    linkAt(path);
    return REAL("open64", OpenFn)(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    linkAt(path);
    return REAL("openat", OpenAtFn)(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    linkAt(path);
    return REAL("openat64", OpenAtFn)(dir, path, flags, mode);
}

// The checked forms a fortified build calls for an open without a mode.
int __open_2(const char *path, int flags)
{
    linkAt(path);
    return REAL("__open_2", int (*)(const char *, int))(path, flags);
}

int __open64_2(const char *path, int flags)
{
    linkAt(path);
    return REAL("__open64_2", int (*)(const char *, int))(path, flags);
}

FILE *fopen(const char *path, const char *how)
{
    linkAt(path);
    return REAL("fopen", FopenFn)(path, how);
}

FILE *fopen64(const char *path, const char *how)
{
    linkAt(path);
    return REAL("fopen64", FopenFn)(path, how);
}
