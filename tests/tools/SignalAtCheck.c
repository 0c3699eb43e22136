// Preloaded into a tool by a test: the tool gets a signal as it starts the
// check of a read of a table (the first step of its look at the plan of a
// statement that names the table VD_TEST_CHECK_OF), and each end of such a
// statement (SQLite's result code and the statement, a line each) is
// written down in the file the environment names. Signal and file:
// VD_TEST_SIGNAL, VD_TEST_CHECK_LOG. The tool is not changed for it: the
// signal comes at that point on every run.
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

// A statement that names the table.
static int readsTable(const char *sql)
{
    const char *table = getenv("VD_TEST_CHECK_OF");
    return sql && table && strstr(sql, table) != NULL;
}

int sqlite3_step(sqlite3_stmt *stmt)
{
    int (*real)(sqlite3_stmt *) = (int (*)(sqlite3_stmt *))dlsym(RTLD_NEXT, "sqlite3_step");
    const char *(*sqlOf)(sqlite3_stmt *) = (const char *(*)(sqlite3_stmt *))dlsym(RTLD_NEXT, "sqlite3_sql");
    const char *sql = sqlOf(stmt);
    const char *sig = getenv("VD_TEST_SIGNAL");
    if (!g_sent && sig && readsTable(sql) && strncmp(sql, "EXPLAIN", 7) == 0) {
        g_sent = 1;
        raise(atoi(sig));
    }
    const int rc = real(stmt);
    const char *log = getenv("VD_TEST_CHECK_LOG");
    if (log && *log && rc != SQLITE_ROW && readsTable(sql)) {
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[512];
            const int n = snprintf(line, sizeof line, "%d %s\n", rc, sql);
            if (n < 0 || n >= (int)sizeof line || write(fd, line, (size_t)n) != n) {
                // A line lost fails the test.
            }
            close(fd);
        }
    }
    return rc;
}
