// Preloaded into a tool by a test: every time the tool opens a font file
// (a path ending in .ttf, .otf, .ttc or .pfb, whoever opens it: our code,
// HarfBuzz, FreeType, Qt), its path goes as a line to the file named by
// VD_TEST_FONT_OPEN_LOG. The tool is not changed for it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

typedef int (*OpenAtFn)(int, const char *, int, ...);
typedef FILE *(*FopenFn)(const char *, const char *);

static int isFontFile(const char *path)
{
    static const char *const kEndings[] = {".ttf", ".otf", ".ttc", ".pfb"};
    if (!path)
        return 0;
    const size_t n = strlen(path);
    for (size_t i = 0; i < sizeof kEndings / sizeof kEndings[0]; ++i) {
        const size_t e = strlen(kEndings[i]);
        if (n >= e && strcasecmp(path + n - e, kEndings[i]) == 0)
            return 1;
    }
    return 0;
}

static void note(const char *path)
{
    const char *log = getenv("VD_TEST_FONT_OPEN_LOG");
    if (!log || !*log || !isFontFile(path))
        return;
    const int fd = REAL("openat", OpenAtFn)(AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line: lines of threads that open at once stay whole.
    char line[4096];
    const int len = snprintf(line, sizeof line, "%s\n", path);
    if (len > 0 && (size_t)len < sizeof line && write(fd, line, (size_t)len) != len)
        perror("FontOpenLog: write");
    close(fd);
}

// Notes the path and opens it as asked (open and open64 as openat and
// openat64 do from the current folder).
static int openAt(const char *real, int dir, const char *path, int flags, va_list args)
{
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
    note(path);
    return REAL(real, OpenAtFn)(dir, path, flags, mode);
}

#define OPEN_AS(name, real, dir, ...)                                                                              \
    int name(__VA_ARGS__ const char *path, int flags, ...)                                                         \
    {                                                                                                              \
        va_list args;                                                                                              \
        va_start(args, flags);                                                                                     \
        const int fd = openAt(real, dir, path, flags, args);                                                       \
        va_end(args);                                                                                              \
        return fd;                                                                                                 \
    }

OPEN_AS(open, "openat", AT_FDCWD, )
OPEN_AS(open64, "openat64", AT_FDCWD, )
OPEN_AS(openat, "openat", dir, int dir, )
OPEN_AS(openat64, "openat64", dir, int dir, )

FILE *fopen(const char *path, const char *mode)
{
    note(path);
    return REAL("fopen", FopenFn)(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    note(path);
    return REAL("fopen64", FopenFn)(path, mode);
}
