// Preloaded into a tool by a test: putting a file whose path ends in
// VD_TEST_RENAME_FAILS in place under that name fails with "No space left
// on device", as on a full disk, every time; other files are put in place as
// usual. The tool is not changed for it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

static int fails(const char *path)
{
    const char *target = getenv("VD_TEST_RENAME_FAILS");
    if (!target || !*target || !path)
        return 0;
    const size_t n = strlen(path), t = strlen(target);
    return n >= t && strcmp(path + n - t, target) == 0;
}

int rename(const char *from, const char *to)
{
    if (fails(to)) {
        errno = ENOSPC;
        return -1;
    }
    return ((int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename"))(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    if (fails(to)) {
        errno = ENOSPC;
        return -1;
    }
    return ((int (*)(int, const char *, int, const char *))dlsym(RTLD_NEXT, "renameat"))(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    if (fails(to)) {
        errno = ENOSPC;
        return -1;
    }
    return ((int (*)(int, const char *, int, const char *, unsigned int))dlsym(RTLD_NEXT, "renameat2"))(
        fromDir, from, toDir, to, flags);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    if (fails(to)) {
        errno = ENOSPC;
        return -1;
    }
    return ((int (*)(int, const char *, int, const char *, int))dlsym(RTLD_NEXT, "linkat"))(fromDir, from, toDir, to,
                                                                                         flags);
}
