// What reads of one SQLite file found, while the file stays as it was: the
// place of each page reached through a page checked (its tree, its depth,
// the keys its parent lets it hold), the pages found sound, the trees read
// whole. SQLite's reads are checked as they come (PageRead): a page is
// checked against its place, and its children get theirs; a page read again
// as it was is not checked again. A tree that a query reads every page of
// has the file's pages counted (every page in one tree, on the free list or
// holding part of a long value), so that a page no tree holds any more (a
// tree that lost its pages to a page copied over its root) is found.
#pragma once
#include "report/vdxSqlitePage.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// The pages of a file as the read under way sees them (its snapshot), for
// the count of the file's pages.
class TvdxSqlitePageSource {
public:
    virtual ~TvdxSqlitePageSource() = default;
    // False when the page cannot be read as the read under way sees it.
    virtual bool ReadPage(std::uint32_t number, unsigned char *into, int size) = 0;
    // The database's size in pages as the read sees it, 0 when not known.
    virtual std::uint32_t SnapshotPages() = 0;
    virtual std::int64_t FileSize() = 0;
    // A stop was asked for: the count ends at once, undone.
    virtual bool Stop() = 0;
};

// What checks through one record cost, for tests and benchmarks to count
// (and what they cost in the whole process).
struct TvdxSqliteCheckCounts {
    std::atomic<std::int64_t> pagesChecked{0};
    std::atomic<int> filesCounted{0};
    static TvdxSqliteCheckCounts &Process();
};

class TvdxSqliteFileState {
public:
    explicit TvdxSqliteFileState(std::shared_ptr<TvdxSqliteCheckCounts> counts);
    TvdxSqliteFileState(const TvdxSqliteFileState &) = delete;
    TvdxSqliteFileState &operator=(const TvdxSqliteFileState &) = delete;

    // A tree a query reads, by its root page: rows (a table) or keys in the
    // given order (an index, or a table without rowid).
    void AddTree(std::uint32_t root, bool index, const TvdxSqliteKeyOrder &order);
    // The root pages of every tree of the file, for the count of its pages.
    void SetAllRoots(const std::vector<std::uint32_t> &roots);
    bool AllRootsKnown() const;
    // The check of a page SQLite read; empty when it is sound, or its place
    // is not known (no page checked leads to it). source serves the count
    // of the file's pages should this read complete a tree.
    QString PageRead(std::uint32_t number, const unsigned char *bytes, int size, TvdxSqlitePageSource *source);
    // What was found wrong in a tree read whole (the count of the file's
    // pages), or in a page of it: every read of it fails so.
    QString TreeFinding(std::uint32_t root) const;
    // Reads and checks every page of a tree (but the pages of long values)
    // ahead of a query that reads it whole, and so counts the file's pages;
    // what it found. A stop ends it, undone.
    QString CheckTree(std::uint32_t root, TvdxSqlitePageSource &source);
    // The count of the file's pages where a tree was read whole and a stop
    // cut its count short; what it found.
    QString CountDue(TvdxSqlitePageSource *source);
    // Takes over what a state of the same file as it was found.
    void MergeFrom(const TvdxSqliteFileState &other);
    // Takes over what other found of the file's schema (its own table's
    // pages): a read that begins reads them again first.
    void SeedSchemaFrom(const TvdxSqliteFileState &other);
    // The whole file checked by SQLite (a query whose trees cannot be named).
    bool WholeFileChecked() const;
    void SetWholeFileChecked();
    TvdxSqliteFileFacts Facts() const;

private:
    struct Place {
        TvdxSqlitePlace at;
        bool overflow = false;
        std::int64_t rest = 0; // an overflow page: bytes of its value from it on
    };
    struct Tree {
        bool index = false;
        bool query = false; // a tree a query reads (not the schema's own)
        TvdxSqliteKeyOrder order;
        std::vector<TvdxSqlitePageKind> levels;
        std::int64_t waiting = 0; // pages reached but not read yet
        bool rootRead = false;
        bool whole = false;
        QString finding;
    };

    QString pageRead(std::uint32_t number, const unsigned char *bytes, int size, TvdxSqlitePageSource *source);
    QString place(std::uint32_t page, const Place &p);
    void recountWaiting();
    QString countDue(TvdxSqlitePageSource *source);
    // Every page in one tree, on the free list or (as far as can be told)
    // holding part of a long value; the first page found in none.
    QString countPages(TvdxSqlitePageSource &source);

    mutable QMutex m_lock;
    std::shared_ptr<TvdxSqliteCheckCounts> m_counts;
    TvdxSqliteFileFacts m_facts;
    std::unordered_map<std::uint32_t, Place> m_places;
    std::unordered_map<std::uint32_t, std::uint64_t> m_sound; // page: digest of its bytes
    std::map<std::uint32_t, Tree> m_trees;
    std::vector<std::uint32_t> m_allRoots;
    bool m_allRootsKnown = false;
    bool m_counted = false;
    QString m_countFinding;
    bool m_wholeFileChecked = false;
};
