// The check of SQLite's pages on arbitrary bytes: a page checked alone, as
// the root of a table or an index in each key order, and again within each
// range it gives its children; a page of a long value; the bytes as a whole
// file whose trees are checked and whose pages are counted; and as a
// write-ahead log. The first four bytes choose: the kind of tree and its key
// order, the page size (512 shifted left), the bytes each page reserves, and
// the page's number (the first page's header sits before its b-tree).
#include "fuzz/FuzzApplication.h"
#include "report/vdxSqliteFileState.h"
#include "report/vdxSqlitePage.h"
#include "report/vdxSqliteWalLog.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

VD_FUZZ_INITIALIZE()

namespace {

// The bytes as the pages of a file, read as a read's snapshot would.
class FuzzPages final : public TvdxSqlitePageSource {
public:
    explicit FuzzPages(const QByteArray &file) : m_file(file) {}
    bool ReadPage(std::uint32_t number, unsigned char *into, int size) override
    {
        const qint64 at = qint64(number - 1) * size;
        if (number == 0 || at + size > m_file.size())
            return false;
        std::memcpy(into, m_file.constData() + at, size_t(size));
        return true;
    }
    std::uint32_t SnapshotPages() override { return 0; }
    std::int64_t FileSize() override { return m_file.size(); }
    bool Stop() override { return ++m_asked > 64; }

private:
    QByteArray m_file;
    int m_asked = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t flags = data[0];
    const int pageSize = 512 << (data[1] % 8);
    TvdxSqliteFileFacts facts;
    facts.pageSize = pageSize;
    facts.usable = pageSize - (data[2] % 65);
    facts.textEncoding = 1 + (flags >> 4) % 3;
    facts.pages = (flags & 8) ? 0 : 1000;
    const std::uint32_t number = 1 + data[3] % 4;
    const QByteArray rest(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));

    // One page, the bytes given and zeros after them.
    QByteArray page = rest.left(pageSize);
    page.append(QByteArray(pageSize - page.size(), '\0'));
    const auto *bytes = reinterpret_cast<const unsigned char *>(page.constData());
    static const char *const orders[] = {"k(2,,)", "k(3,NOCASE,-,)", "k(2,RTRIM,)", "k(2,appnocase,)", "x"};
    const bool index = flags & 1;
    const TvdxSqliteKeyOrder order = TvdxSqliteKeyOrder::FromExplain(orders[(flags >> 1) % 5]);
    const TvdxSqlitePageCheck alone =
        vdxSqliteCheckPage(bytes, number, facts, index, order, {}, TvdxSqlitePageKind(flags % 5));
    for (const TvdxSqliteChildPage &child : alone.children) {
        TvdxSqlitePlace within;
        within.depth = 1;
        within.low = child.low;
        within.high = child.high;
        vdxSqliteCheckPage(bytes, number, facts, index, order, within, TvdxSqlitePageKind::None);
        bool decided = false;
        vdxSqliteCompareRecords(child.low.record, child.low.payload, child.high.record, child.high.payload, order,
                                facts.textEncoding, &decided);
    }
    TvdxSqliteOverflowStart next;
    vdxSqliteCheckOverflowPage(bytes, number, facts, qint64(flags) * 97, next);
    TvdxSqlitePageKind kind;
    std::vector<std::uint32_t> children;
    vdxSqliteChildPages(bytes, number, facts, kind, children);

    // The bytes as a whole file: its first page read, then each tree the
    // header's page leads to, checked and (read whole) counted.
    if (rest.size() >= 100) {
        const TvdxSqliteFileFacts header =
            TvdxSqliteFileFacts::FromHeader(reinterpret_cast<const unsigned char *>(rest.constData()), rest.size());
        if (header.Known() && rest.size() >= header.pageSize) {
            FuzzPages file(rest);
            TvdxSqliteFileState state(std::make_shared<TvdxSqliteCheckCounts>());
            state.PageRead(1, reinterpret_cast<const unsigned char *>(rest.constData()), header.pageSize, &file);
            state.SetAllRoots({2, 3, std::uint32_t(data[3]) + 2});
            state.AddTree(2, index, order);
            state.CheckTree(2, file);
            state.AddTree(3, !index, order);
            state.CheckTree(3, file);
        }
    }

    // The bytes as a log, read in two looks.
    TvdxSqliteWalLog log;
    const auto read = [&rest](void *into, int amount, std::int64_t offset) {
        if (offset < 0 || offset + amount > rest.size())
            return false;
        std::memcpy(into, rest.constData() + offset, size_t(amount));
        return true;
    };
    log.Look(read, rest.size() / 2, {});
    log.Look(read, rest.size(), {});
    std::uint32_t frame = 0;
    log.FrameOf(number, std::uint32_t(flags), frame);
    return 0;
}
