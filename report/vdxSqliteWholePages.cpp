#include "report/vdxSqliteWholePages.h"
#include "platform/FileNames.h"
#include "report/vdxSqliteBytes.h"
#include "report/vdxSqliteFileState.h"
#include "report/vdxSqliteWalLog.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <sqlite3.h>

namespace {

constexpr char kWholePagesVfs[] = "vdx-whole-pages";

struct WholePagesFile;

// What a connection's reads of its main database are checked by, and how
// they are read again as the read under way sees them.
struct ConnectionCheck final : TvdxSqlitePageSource {
    WholePagesFile *db = nullptr;
    WholePagesFile *wal = nullptr; // while the connection has its log open
    std::shared_ptr<TvdxSqliteFileState> state;
    // Reads are checked while a read that attached the state holds its snapshot.
    bool active = false;
    int pageSize = 0;
    QString finding;
    TvdxSqliteWalLog log;
    // A stop was asked for in a look of our own (between SQLite's statements,
    // where SQLite forgets an interrupt).
    bool stopped = false;
    // The first region of the WAL index as SQLite maps it, and what it said
    // as the connection took its read lock (the snapshot): the slot (-1:
    // none held) and the index's header.
    void volatile *index = nullptr;
    bool indexWritable = false;
    int readSlot = -1;
    unsigned char snapshot[48] = {};

    bool ReadPage(std::uint32_t number, unsigned char *into, int size) override;
    std::uint32_t SnapshotPages() override;
    std::int64_t FileSize() override;
    bool Stop() override;
    // A read SQLite made: checked where it is a page of a b-tree.
    int pageRead(std::uint32_t number, const void *bytes, int size);
};

// A file of the system's own file layer, wrapped: SQLite allocates both in one piece.
struct WholePagesFile {
    sqlite3_file base;
    sqlite3_file *real;
    bool database;
    bool wal;
    // Asked every kReadsBetweenLooks reads of the database file.
    TvdxSqliteLook look;
    unsigned reads;
    // The main database's: its connection's check. The log's: the main database's file.
    ConnectionCheck *check;
    WholePagesFile *main;
};

// One step of SQLite's bytecode may read many pages (a count, a seek over a
// long run of free pages): its reads are where a stop can be looked for
// meanwhile. Every 16th read (some 64 KiB) costs nothing next to them.
constexpr unsigned kReadsBetweenLooks = 16;
// Our own file controls: set a database file's look; attach a state; the
// last finding; a look at the log; a count of pages due; the change mark;
// the check of a whole tree; whether a look of ours stopped.
constexpr int kSetLookOp = 0x56445801;
constexpr int kAttachOp = 0x56445802;
constexpr int kFindingOp = 0x56445803;
constexpr int kLogOp = 0x56445804;
constexpr int kCountDueOp = 0x56445805;
constexpr int kChangeMarkOp = 0x56445806;
constexpr int kCheckTreeOp = 0x56445807;
constexpr int kStoppedOp = 0x56445808;

// WAL index: the header's mxFrame and nPage (native order), the writers'
// lock, the read locks.
constexpr int kIndexFrames = 16;
constexpr int kIndexPages = 20;
constexpr int kWriteLock = 0;
constexpr int kFirstReadLock = 3;
constexpr int kReadLocks = 5;

struct AttachArg {
    std::shared_ptr<TvdxSqliteFileState> state, previous;
};

struct CheckTreeArg {
    std::uint32_t root;
    QString found;
};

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
    const auto be32 = [page](int at) { return sqliteBe32(page + at); };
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
// is SQLite's own find.) A whole page read is checked.
int readWhole(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    auto *w = reinterpret_cast<WholePagesFile *>(f);
    sqlite3_file *real = w->real;
    const int rc = real->pMethods->xRead(real, buffer, amount, offset);
    if (w->wal) {
        // A frame's page, read as the log's page size says: its page number
        // is in the frame's header before it.
        ConnectionCheck *check = w->main ? w->main->check : nullptr;
        const int size = check ? check->pageSize : 0;
        if (rc != SQLITE_OK || !check || !check->state || !check->active || size < 512 || amount != size || offset < 56 ||
            (offset - 56) % (size + 24) != 0)
            return rc;
        unsigned char frame[4];
        if (real->pMethods->xRead(real, frame, 4, offset - 24) != SQLITE_OK)
            return rc;
        const std::uint32_t page = sqliteBe32(frame);
        if (w->main->look.ask && ++w->main->reads % kReadsBetweenLooks == 0)
            w->main->look.ask(w->main->look.arg);
        return check->pageRead(page, buffer, amount);
    }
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
    if (rc != SQLITE_OK)
        return rc;
    // The first page (pages are 512 bytes or more; the header alone is read as 100).
    if (offset == 0 && amount >= 100) {
        const auto *page = static_cast<const unsigned char *>(buffer);
        if (amount >= 512 && endsInsideAPage(real, page, amount))
            return SQLITE_CORRUPT;
        const int stored = page[16] << 8 | page[17];
        if (std::memcmp(page, "SQLite format 3", 16) == 0)
            w->check->pageSize = stored == 1 ? 65536 : stored;
    }
    if (amount != w->check->pageSize || offset % amount != 0)
        return rc;
    return w->check->pageRead(std::uint32_t(offset / amount) + 1, buffer, amount);
}

int ConnectionCheck::pageRead(std::uint32_t number, const void *bytes, int size)
{
    if (!state || !active)
        return SQLITE_OK;
    // The state checks what it knows the place of; held meanwhile, as a
    // read of another connection may let it go.
    const std::shared_ptr<TvdxSqliteFileState> s = state;
    QString found = s->PageRead(number, static_cast<const unsigned char *>(bytes), size, this);
    if (found.isEmpty())
        return SQLITE_OK;
    finding = std::move(found);
    return SQLITE_CORRUPT;
}

bool ConnectionCheck::ReadPage(std::uint32_t number, unsigned char *into, int size)
{
    sqlite3_file *file = db->real;
    sqlite3_int64 offset = sqlite3_int64(number - 1) * size;
    // In WAL mode the page is the newest the read's snapshot holds: from the
    // log where one of its frames holds it, else from the file. Only where
    // the connection took its read lock in a WAL index of its own.
    if (wal) {
        if (!indexWritable || readSlot < 0)
            return false;
        if (readSlot > 0) {
            std::uint32_t last = 0, frame = 0;
            std::memcpy(&last, snapshot + kIndexFrames, sizeof last);
            if (log.PageSize() != size || !log.FrameOf(number, last, frame))
                return false;
            if (frame) {
                file = wal->real;
                offset = log.PageOffset(frame);
            }
        }
    }
    return file->pMethods->xRead(file, into, size, offset) == SQLITE_OK;
}

std::uint32_t ConnectionCheck::SnapshotPages()
{
    if (!wal || !indexWritable || readSlot < 0)
        return 0;
    std::uint32_t pages = 0;
    std::memcpy(&pages, snapshot + kIndexPages, sizeof pages);
    return pages;
}

std::int64_t ConnectionCheck::FileSize()
{
    sqlite3_int64 size = 0;
    return db->real->pMethods->xFileSize(db->real, &size) == SQLITE_OK ? size : 0;
}

bool ConnectionCheck::Stop()
{
    stopped = stopped || (db->look.ask && db->look.ask(db->look.arg));
    return stopped;
}

int ownFileControl(WholePagesFile *w, int op, void *arg)
{
    ConnectionCheck &check = *w->check;
    switch (op) {
    case kSetLookOp: w->look = *static_cast<const TvdxSqliteLook *>(arg); return SQLITE_OK;
    case kAttachOp: {
        auto *a = static_cast<AttachArg *>(arg);
        a->previous = check.state;
        // None: the reads rest, the state kept to tell a change by.
        if (a->state)
            check.state = a->state;
        check.active = a->state != nullptr;
        check.finding.clear();
        check.stopped = false;
        return SQLITE_OK;
    }
    case kFindingOp: *static_cast<QString *>(arg) = std::exchange(check.finding, QString()); return SQLITE_OK;
    case kLogOp: {
        QString &found = *static_cast<QString *>(arg);
        found.clear();
        if (!check.wal)
            return SQLITE_OK;
        sqlite3_file *log = check.wal->real;
        sqlite3_int64 size = 0;
        if (log->pMethods->xFileSize(log, &size) != SQLITE_OK)
            return SQLITE_OK;
        const auto read = [log](void *into, int amount, std::int64_t offset) {
            return log->pMethods->xRead(log, into, amount, offset) == SQLITE_OK;
        };
        const auto stop = [&check] { return check.Stop(); };
        found = check.log.Look(read, size, stop);
        if (found.isEmpty())
            return SQLITE_OK;
        // A writer that commits a transaction which wrote a page twice puts
        // its checksums right after its last frame: until then the log looks
        // damaged. A shared hold of the writers' lock keeps writers out while
        // the log is read again; a writer at work now is no damage.
        sqlite3_file *real = w->real;
        if (!real->pMethods || real->pMethods->iVersion < 2 || !real->pMethods->xShmLock)
            return SQLITE_OK;
        const int held = real->pMethods->xShmLock(real, kWriteLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_SHARED);
        if (held == SQLITE_BUSY) {
            found.clear();
            return SQLITE_OK;
        }
        if (held != SQLITE_OK)
            return SQLITE_OK;
        TvdxSqliteWalLog again;
        if (log->pMethods->xFileSize(log, &size) != SQLITE_OK)
            size = 0;
        found = again.Look(read, size, stop);
        check.log = std::move(again);
        real->pMethods->xShmLock(real, kWriteLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_SHARED);
        return SQLITE_OK;
    }
    case kCountDueOp: {
        QString &found = *static_cast<QString *>(arg);
        const std::shared_ptr<TvdxSqliteFileState> s = check.state;
        found = s && check.active ? s->CountDue(&check) : QString();
        return SQLITE_OK;
    }
    case kCheckTreeOp: {
        auto *a = static_cast<CheckTreeArg *>(arg);
        const std::shared_ptr<TvdxSqliteFileState> s = check.state;
        a->found = s && check.active ? s->CheckTree(a->root, check) : QString();
        return SQLITE_OK;
    }
    case kStoppedOp: *static_cast<bool *>(arg) = std::exchange(check.stopped, false); return SQLITE_OK;
    case kChangeMarkOp: {
        QByteArray &mark = *static_cast<QByteArray *>(arg);
        char counter[4] = {};
        mark = w->real->pMethods->xRead(w->real, counter, 4, 24) == SQLITE_OK ? QByteArray(counter, 4) : QByteArray();
        if (check.index)
            mark += QByteArray(const_cast<const char *>(static_cast<volatile const char *>(check.index)), 48);
        return SQLITE_OK;
    }
    default: return SQLITE_NOTFOUND;
    }
}

int closeWhole(sqlite3_file *f)
{
    auto *w = reinterpret_cast<WholePagesFile *>(f);
    if (w->check) {
        if (w->check->wal)
            w->check->wal->main = nullptr;
        delete w->check;
        w->check = nullptr;
    }
    if (w->main && w->main->check && w->main->check->wal == w)
        w->main->check->wal = nullptr;
    w->main = nullptr;
    return w->real->pMethods ? w->real->pMethods->xClose(w->real) : SQLITE_OK;
}

// One table per version of the real file's methods, so that SQLite sees
// what the file can do (shared memory, memory mapping) as it is.
sqlite3_io_methods wholePagesMethods(int version)
{
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = closeWhole;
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
        if (op < kSetLookOp || op > kStoppedOp)
            return w->real->pMethods->xFileControl(w->real, op, arg);
        if (!w->database)
            return SQLITE_NOTFOUND;
        return ownFileControl(w, op, arg);
    };
    m.xSectorSize = FileCall<&sqlite3_io_methods::xSectorSize>::call;
    m.xDeviceCharacteristics = FileCall<&sqlite3_io_methods::xDeviceCharacteristics>::call;
    if (version >= 2) {
        m.xShmMap = [](sqlite3_file *f, int region, int size, int extend, void volatile **pp) {
            auto *w = reinterpret_cast<WholePagesFile *>(f);
            const int rc = w->real->pMethods->xShmMap(w->real, region, size, extend, pp);
            if (region == 0 && w->check) {
                w->check->index = rc == SQLITE_OK ? *pp : nullptr;
                w->check->indexWritable = rc == SQLITE_OK && *pp;
            }
            return rc;
        };
        m.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
            auto *w = reinterpret_cast<WholePagesFile *>(f);
            const int rc = w->real->pMethods->xShmLock(w->real, offset, n, flags);
            ConnectionCheck *check = w->check;
            if (rc != SQLITE_OK || !check || n != 1 || offset < kFirstReadLock || offset >= kFirstReadLock + kReadLocks)
                return rc;
            // The read lock taken: what the index says now is the read's
            // snapshot (SQLite takes it again where the index changed
            // before it made sure).
            if (flags == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED) && check->index) {
                check->readSlot = offset - kFirstReadLock;
                std::memcpy(check->snapshot, const_cast<const void *>(check->index), sizeof check->snapshot);
            } else if ((flags & SQLITE_SHM_UNLOCK) && check->readSlot == offset - kFirstReadLock) {
                check->readSlot = -1;
            }
            return rc;
        };
        m.xShmBarrier = FileCall<&sqlite3_io_methods::xShmBarrier>::call;
        m.xShmUnmap = [](sqlite3_file *f, int deleteFlag) {
            auto *w = reinterpret_cast<WholePagesFile *>(f);
            if (w->check) {
                w->check->index = nullptr;
                w->check->indexWritable = false;
                w->check->readSlot = -1;
            }
            return w->real->pMethods->xShmUnmap(w->real, deleteFlag);
        };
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
    w->wal = (flags & SQLITE_OPEN_WAL) != 0;
    w->look = {};
    w->reads = 0;
    w->check = nullptr;
    w->main = nullptr;
    const int rc = s_wholePagesRoot->xOpen(s_wholePagesRoot, name, w->real, flags, outFlags);
    if (rc == SQLITE_OK && w->database) {
        w->check = new ConnectionCheck;
        w->check->db = w;
    } else if (rc == SQLITE_OK && w->wal && name) {
        // The log of a database opened here: the database's file is ours.
        auto *main = reinterpret_cast<WholePagesFile *>(sqlite3_database_file_object(name));
        if (main && main->base.pMethods && main->base.pMethods->xClose == closeWhole && main->check) {
            w->main = main;
            main->check->wal = w;
        }
    }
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

bool vdxSqliteWholePagesAttach(sqlite3 *db, std::shared_ptr<TvdxSqliteFileState> state,
                               std::shared_ptr<TvdxSqliteFileState> *previous)
{
    AttachArg arg{std::move(state), nullptr};
    const bool ok = sqlite3_file_control(db, "main", kAttachOp, &arg) == SQLITE_OK;
    if (previous)
        *previous = std::move(arg.previous);
    return ok;
}

namespace {
// What one of our file controls found.
QString foundBy(sqlite3 *db, int op)
{
    QString found;
    sqlite3_file_control(db, "main", op, &found);
    return found;
}
} // namespace

QString vdxSqliteWholePagesFinding(sqlite3 *db) { return foundBy(db, kFindingOp); }
QString vdxSqliteWholePagesLookAtLog(sqlite3 *db) { return foundBy(db, kLogOp); }
QString vdxSqliteWholePagesCountDue(sqlite3 *db) { return foundBy(db, kCountDueOp); }

QString vdxSqliteWholePagesCheckTree(sqlite3 *db, std::uint32_t root)
{
    CheckTreeArg arg{root, QString()};
    sqlite3_file_control(db, "main", kCheckTreeOp, &arg);
    return arg.found;
}

bool vdxSqliteWholePagesStopped(sqlite3 *db)
{
    bool stopped = false;
    sqlite3_file_control(db, "main", kStoppedOp, &stopped);
    return stopped;
}

QByteArray vdxSqliteWholePagesChangeMark(sqlite3 *db)
{
    QByteArray mark;
    sqlite3_file_control(db, "main", kChangeMarkOp, &mark);
    return mark;
}
