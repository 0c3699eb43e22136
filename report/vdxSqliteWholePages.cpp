#include "report/vdxSqliteWholePages.h"
#include "platform/FileNames.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace {

constexpr char kWholePagesVfs[] = "vdx-whole-pages";

// A file of the system's own file layer, wrapped: SQLite allocates both in one piece.
struct WholePagesFile {
    sqlite3_file base;
    sqlite3_file *real;
    bool database;
    // Asked every kReadsBetweenLooks reads of the database file.
    TvdxSqliteLook look;
    unsigned reads;
};

// A check of a huge table walks its pages in one step of SQLite's bytecode:
// its reads are where a stop can be looked for meanwhile. Every 16th read
// (some 64 KiB) costs nothing next to them.
constexpr unsigned kReadsBetweenLooks = 16;
// Our own file control: sets a database file's look.
constexpr int kSetLookOp = 0x56445801;

sqlite3_vfs *s_wholePagesRoot = nullptr;

sqlite3_file *realFile(sqlite3_file *f) { return reinterpret_cast<WholePagesFile *>(f)->real; }

template <auto Method>
struct FileCall;
template <typename R, typename... A, R (*sqlite3_io_methods::*Method)(sqlite3_file *, A...)>
struct FileCall<Method> {
    static R call(sqlite3_file *f, A... a)
    {
        sqlite3_file *r = realFile(f);
        return (r->pMethods->*Method)(r, a...);
    }
};

template <auto Method>
struct VfsCall;
template <typename R, typename... A, R (*sqlite3_vfs::*Method)(sqlite3_vfs *, A...)>
struct VfsCall<Method> {
    static R call(sqlite3_vfs *, A... a) { return (s_wholePagesRoot->*Method)(s_wholePagesRoot, a...); }
};

// Whether a file whose first page is `page` ends inside a page. The pages
// are those the header counts, where the write that stored the count stored
// the change counter beside it (as every SQLite since 2010 does): bytes after
// the last of them (a tail that a copy appended) are no part of the database.
// Without such a count the file's length is all there is to go by.
bool endsInsideAPage(sqlite3_file *real, const unsigned char *page, int pageSize)
{
    // The page size as the header stores it: 1 stands for 65536. A read of
    // another size came before SQLite knew the file's.
    const int stored = page[16] << 8 | page[17];
    if ((stored == 1 ? 65536 : stored) != pageSize)
        return false;
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
        return false;
    const auto be32 = [page](int at) {
        return quint32(page[at]) << 24 | quint32(page[at + 1]) << 16 | quint32(page[at + 2]) << 8 | page[at + 3];
    };
    const quint32 pages = be32(28);
    if (pages != 0 && be32(24) == be32(92))
        return size < sqlite3_int64(pages) * pageSize;
    return size % pageSize != 0;
}

// Fewer bytes than asked for: SQLite would take zeros for the rest. A file
// that begins as a database is one cut short; an empty file or one that is
// no database is left for SQLite to name. And as a read starts with the first
// page (SQLite holding the file's lock), a file that ends inside one of its
// pages is one cut short, whichever pages the query goes on to read. (A file
// that ends where a page ends but holds fewer pages than its header counts
// is SQLite's own find.)
int readWhole(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    auto *w = reinterpret_cast<WholePagesFile *>(f);
    sqlite3_file *real = w->real;
    const int rc = real->pMethods->xRead(real, buffer, amount, offset);
    if (!w->database)
        return rc;
    if (w->look.ask && ++w->reads % kReadsBetweenLooks == 0)
        w->look.ask(w->look.arg);
    if (rc == SQLITE_IOERR_SHORT_READ) {
        char head[16];
        if (real->pMethods->xRead(real, head, int(sizeof head), 0) == SQLITE_OK &&
            std::memcmp(head, "SQLite format 3", sizeof head) == 0)
            return SQLITE_CORRUPT;
        return rc;
    }
    // The first page (pages are 512 bytes or more; the header alone is read as 100).
    if (rc == SQLITE_OK && offset == 0 && amount >= 512 &&
        endsInsideAPage(real, static_cast<const unsigned char *>(buffer), amount))
        return SQLITE_CORRUPT;
    return rc;
}

// One table per version of the real file's methods, so that SQLite sees
// what the file can do (shared memory, memory mapping) as it is.
sqlite3_io_methods wholePagesMethods(int version)
{
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = FileCall<&sqlite3_io_methods::xClose>::call;
    m.xRead = readWhole;
    m.xWrite = FileCall<&sqlite3_io_methods::xWrite>::call;
    m.xTruncate = FileCall<&sqlite3_io_methods::xTruncate>::call;
    m.xSync = FileCall<&sqlite3_io_methods::xSync>::call;
    m.xFileSize = FileCall<&sqlite3_io_methods::xFileSize>::call;
    m.xLock = FileCall<&sqlite3_io_methods::xLock>::call;
    m.xUnlock = FileCall<&sqlite3_io_methods::xUnlock>::call;
    m.xCheckReservedLock = FileCall<&sqlite3_io_methods::xCheckReservedLock>::call;
    m.xFileControl = [](sqlite3_file *f, int op, void *arg) {
        auto *w = reinterpret_cast<WholePagesFile *>(f);
        if (op != kSetLookOp)
            return w->real->pMethods->xFileControl(w->real, op, arg);
        if (!w->database)
            return SQLITE_NOTFOUND;
        w->look = *static_cast<const TvdxSqliteLook *>(arg);
        return SQLITE_OK;
    };
    m.xSectorSize = FileCall<&sqlite3_io_methods::xSectorSize>::call;
    m.xDeviceCharacteristics = FileCall<&sqlite3_io_methods::xDeviceCharacteristics>::call;
    if (version >= 2) {
        m.xShmMap = FileCall<&sqlite3_io_methods::xShmMap>::call;
        m.xShmLock = FileCall<&sqlite3_io_methods::xShmLock>::call;
        m.xShmBarrier = FileCall<&sqlite3_io_methods::xShmBarrier>::call;
        m.xShmUnmap = FileCall<&sqlite3_io_methods::xShmUnmap>::call;
    }
    if (version >= 3) {
        m.xFetch = FileCall<&sqlite3_io_methods::xFetch>::call;
        m.xUnfetch = FileCall<&sqlite3_io_methods::xUnfetch>::call;
    }
    return m;
}

int openWhole(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    static const sqlite3_io_methods methods[] = {wholePagesMethods(1), wholePagesMethods(2), wholePagesMethods(3)};
    auto *w = reinterpret_cast<WholePagesFile *>(f);
    w->real = reinterpret_cast<sqlite3_file *>(w + 1);
    w->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    w->look = {};
    w->reads = 0;
    const int rc = s_wholePagesRoot->xOpen(s_wholePagesRoot, name, w->real, flags, outFlags);
    // Closed through us whenever the real file must be closed, also after a failure.
    f->pMethods = w->real->pMethods ? &methods[std::clamp(w->real->pMethods->iVersion, 1, 3) - 1] : nullptr;
    return rc;
}

// Registered once, beside the default file layer it wraps; null when SQLite has none.
const char *wholePagesVfs()
{
    static const bool registered = [] {
        s_wholePagesRoot = sqlite3_vfs_find(nullptr);
        if (!s_wholePagesRoot)
            return false;
        static sqlite3_vfs vfs{};
        const sqlite3_vfs &root = *s_wholePagesRoot;
        vfs.iVersion = std::min(root.iVersion, 3);
        vfs.szOsFile = int(sizeof(WholePagesFile)) + root.szOsFile;
        vfs.mxPathname = root.mxPathname;
        vfs.zName = kWholePagesVfs;
        vfs.xOpen = openWhole;
        vfs.xDelete = VfsCall<&sqlite3_vfs::xDelete>::call;
        vfs.xAccess = VfsCall<&sqlite3_vfs::xAccess>::call;
        vfs.xFullPathname = VfsCall<&sqlite3_vfs::xFullPathname>::call;
        vfs.xDlOpen = VfsCall<&sqlite3_vfs::xDlOpen>::call;
        vfs.xDlError = VfsCall<&sqlite3_vfs::xDlError>::call;
        vfs.xDlSym = VfsCall<&sqlite3_vfs::xDlSym>::call;
        vfs.xDlClose = VfsCall<&sqlite3_vfs::xDlClose>::call;
        vfs.xRandomness = VfsCall<&sqlite3_vfs::xRandomness>::call;
        vfs.xSleep = VfsCall<&sqlite3_vfs::xSleep>::call;
        vfs.xCurrentTime = VfsCall<&sqlite3_vfs::xCurrentTime>::call;
        vfs.xGetLastError = VfsCall<&sqlite3_vfs::xGetLastError>::call;
        if (vfs.iVersion >= 2)
            vfs.xCurrentTimeInt64 = VfsCall<&sqlite3_vfs::xCurrentTimeInt64>::call;
        if (vfs.iVersion >= 3) {
            vfs.xSetSystemCall = VfsCall<&sqlite3_vfs::xSetSystemCall>::call;
            vfs.xGetSystemCall = VfsCall<&sqlite3_vfs::xGetSystemCall>::call;
            vfs.xNextSystemCall = VfsCall<&sqlite3_vfs::xNextSystemCall>::call;
        }
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered ? kWholePagesVfs : nullptr;
}

} // namespace

QString vdxSqliteWholePagesUri(const QString &file)
{
    // '%', '?' and '#' of the name are escaped: SQLite reads them as a URI's;
    // so are bytes that are no UTF-8, which SQLite gives back as they were.
    QString uri = vdFileUri(file);
    if (const char *vfs = wholePagesVfs())
        uri += QStringLiteral("?vfs=") + QLatin1String(vfs);
    return uri;
}

bool vdxSqliteWholePagesLook(sqlite3 *db, const TvdxSqliteLook &look)
{
    TvdxSqliteLook copy = look;
    return sqlite3_file_control(db, "main", kSetLookOp, &copy) == SQLITE_OK;
}
