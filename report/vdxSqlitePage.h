// One page of an SQLite file as its documented file format lays it out, and
// what can be checked of it alone and against the page through which it was
// reached: its kind (table or index, interior or leaf), its header, its cell
// pointers and cells within the page and not overlapping, every byte of its
// cell area taken by a cell, a free block or the fragments its header counts,
// its keys in order and within the range its parent gives them, its child
// page numbers within the file. Index keys are compared as SQLite compares
// them where the index's collation is one SQLite has built in; under any
// other (one that the writing program defined) their order is not judged.
// Nothing here reads a file: the caller hands over the page's bytes.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

enum class TvdxSqliteCollation : std::uint8_t { Binary, NoCase, RTrim, Unknown };

// How an index (or a table without rowid) orders its keys: the collation and
// direction of each key field compared. Empty: the order is not known.
struct TvdxSqliteKeyOrder {
    std::vector<TvdxSqliteCollation> collations;
    std::vector<bool> descending;
    bool Known() const { return !collations.empty(); }
    // From the key description SQLite's EXPLAIN gives an index cursor
    // ("k(2,-B,NOCASE)"); unknown where it says something else.
    static TvdxSqliteKeyOrder FromExplain(const QByteArray &p4);
};

// Facts of the file every page needs: from its first page's header.
struct TvdxSqliteFileFacts {
    int pageSize = 0;
    int usable = 0; // the page size less the bytes each page reserves
    int textEncoding = 1; // 1 UTF-8, 2 UTF-16le, 3 UTF-16be
    std::uint32_t pages = 0; // the file's size in pages; 0: not known
    bool Known() const { return pageSize >= 512 && usable >= 480; }
    // From the first 100 bytes of the file; unknown when they are no database header.
    static TvdxSqliteFileFacts FromHeader(const unsigned char *header, std::int64_t fileSize);
};

// A limit on the keys of a page, as its parent gives it: a rowid, or an
// index key (the part of the record its parent's page holds).
struct TvdxSqliteKeyLimit {
    bool set = false;
    std::int64_t rowid = 0;
    QByteArray record;
    std::int64_t payload = 0; // the whole record's size: more than record holds when it overflows
};

// Where a page sits in its b-tree: its depth below the root and the keys
// it may hold, greater than low and (tables) not above, (indexes) below high.
struct TvdxSqlitePlace {
    std::uint32_t root = 0;
    int depth = 0;
    TvdxSqliteKeyLimit low, high;
};

// A page a checked page points to.
struct TvdxSqliteChildPage {
    std::uint32_t page = 0;
    TvdxSqliteKeyLimit low, high;
};

// The first page of a value that goes on outside its cell, and how many of
// its bytes are on that page and the pages after it.
struct TvdxSqliteOverflowStart {
    std::uint32_t page = 0;
    std::int64_t rest = 0;
};

enum class TvdxSqlitePageKind : std::uint8_t { None, TableInterior, TableLeaf, IndexInterior, IndexLeaf };

struct TvdxSqlitePageCheck {
    QString finding; // empty: sound
    TvdxSqlitePageKind kind = TvdxSqlitePageKind::None;
    std::vector<TvdxSqliteChildPage> children;
    std::vector<TvdxSqliteOverflowStart> overflows;
};

// The check of a b-tree page `number` of a tree of tables (index false) or of
// index keys, at place. `page` holds facts.pageSize bytes; the first page's
// b-tree header follows the 100 bytes of the file header. levelKind, when
// not None, is the kind the tree's other pages at this depth have.
TvdxSqlitePageCheck vdxSqliteCheckPage(const unsigned char *page, std::uint32_t number, const TvdxSqliteFileFacts &facts,
                                       bool index, const TvdxSqliteKeyOrder &order, const TvdxSqlitePlace &place,
                                       TvdxSqlitePageKind levelKind);

// The check of a page that holds part of a long value (rest bytes of it from
// this page on): its link to the next such page. next gets that page and
// the bytes left for it (a page of 0: the value ends here).
QString vdxSqliteCheckOverflowPage(const unsigned char *page, std::uint32_t number, const TvdxSqliteFileFacts &facts,
                                   std::int64_t rest, TvdxSqliteOverflowStart &next);

// The child page numbers of an interior page (kind set to what the page
// is), for the count of a file's pages; false when the page is no b-tree
// page or its pointers leave the page.
bool vdxSqliteChildPages(const unsigned char *page, std::uint32_t number, const TvdxSqliteFileFacts &facts,
                         TvdxSqlitePageKind &kind, std::vector<std::uint32_t> &children);

// The order of two index records as SQLite compares them over the order's
// fields (each given as the bytes at hand and the record's whole size);
// false in *decided when it cannot be told from what is at hand (a
// collation not built in, a field that goes on past the bytes, a record
// that ends early).
int vdxSqliteCompareRecords(const QByteArray &a, std::int64_t aPayload, const QByteArray &b, std::int64_t bPayload,
                            const TvdxSqliteKeyOrder &order, int textEncoding, bool *decided);
