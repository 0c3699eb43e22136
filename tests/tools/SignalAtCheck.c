// Preloaded into a tool by a test: the tool gets a signal as it starts
// SQLite's check of a table's pages (the first statement running
// quick_check of the table VD_TEST_CHECK_OF it prepares), and each step of such a statement writes down
// what it ended with (SQLite's result code and the statement, a line each)
// in the file the environment names. Signal and file: VD_TEST_SIGNAL, VD_TEST_CHECK_LOG.
// The tool is not changed for it: the signal comes at that point on every run.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int g_sent;

static int isCheck(const char *sql) { return sql && strstr(sql, "quick_check") != NULL; }

int sqlite3_prepare_v2(sqlite3 *db, const char *sql, int bytes, sqlite3_stmt **stmt, const char **tail)
{
    int (*real)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **) =
        (int (*)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **))dlsym(RTLD_NEXT, "sqlite3_prepare_v2");
    const char *sig = getenv("VD_TEST_SIGNAL"), *table = getenv("VD_TEST_CHECK_OF");
    if (!g_sent && sig && table && isCheck(sql) && strstr(sql, table)) {
        g_sent = 1;
        raise(atoi(sig));
    }
    return real(db, sql, bytes, stmt, tail);
}

int sqlite3_step(sqlite3_stmt *stmt)
{
    int (*real)(sqlite3_stmt *) = (int (*)(sqlite3_stmt *))dlsym(RTLD_NEXT, "sqlite3_step");
    const char *(*sqlOf)(sqlite3_stmt *) = (const char *(*)(sqlite3_stmt *))dlsym(RTLD_NEXT, "sqlite3_sql");
    const int rc = real(stmt);
    const char *log = getenv("VD_TEST_CHECK_LOG");
    if (log && *log && isCheck(sqlOf(stmt))) {
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[512];
            const int n = snprintf(line, sizeof line, "%d %s\n", rc, sqlOf(stmt));
            if (n < 0 || n >= (int)sizeof line || write(fd, line, (size_t)n) != n) {
                // A line lost fails the test.
            }
            close(fd);
        }
    }
    return rc;
}
