// Preloaded into a tool by a test: the first time the tool opens a file
// whose path ends in VD_TEST_LINK_WHEN_READ (to read it: a database is opened
// for writing too), a symbolic link named
// VD_TEST_LINK that points at VD_TEST_LINK_TO is made (whatever had that
// name goes), once. The link so appears while the tool runs, after any check
// the tool made before it read anything, at the same point on every run; the
// tool is not changed for it.
//
// With VD_TEST_LINK_AS_SAVE_OPENS set instead, the link is made just after
// the save of VD_TEST_LINK has opened its temporary file (unnamed in the
// link's folder, or named after the link with a suffix): after every check
// made as the output opened, before the file takes its name.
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

// After an open that gave fd: whether it made the temporary file of the
// save of the link's name.
static void linkAsSaveOpens(const char *path, int flags, int fd)
{
    const char *link = getenv("VD_TEST_LINK");
    const char *to = getenv("VD_TEST_LINK_TO");
    if (g_made || fd < 0 || !getenv("VD_TEST_LINK_AS_SAVE_OPENS") || !link || !to || !path)
        return;
    const char *slash = strrchr(link, '/');
    const size_t folder = slash ? (size_t)(slash - link) : 0, n = strlen(link);
    const int save = (flags & O_TMPFILE) == O_TMPFILE
                         ? strlen(path) == folder && strncmp(path, link, folder) == 0
                         : (flags & O_CREAT) && strncmp(path, link, n) == 0 && path[n] == '.';
    if (!save)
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
    const int fd = REAL("open", OpenFn)(path, flags, mode);
    linkAsSaveOpens(path, flags, fd);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    linkAt(path);
    const int fd = REAL("open64", OpenFn)(path, flags, mode);
    linkAsSaveOpens(path, flags, fd);
    return fd;
}

int openat(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    linkAt(path);
    const int fd = REAL("openat", OpenAtFn)(dir, path, flags, mode);
    linkAsSaveOpens(path, flags, fd);
    return fd;
}

int openat64(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    linkAt(path);
    const int fd = REAL("openat64", OpenAtFn)(dir, path, flags, mode);
    linkAsSaveOpens(path, flags, fd);
    return fd;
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
