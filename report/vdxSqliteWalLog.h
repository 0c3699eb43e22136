// A database's write-ahead log (its -wal file) as SQLite's documented format
// lays it out: a header, then frames of a page each, every frame carrying the
// log's salt and a checksum that runs on from the frame before it. SQLite
// takes the first frame that fails as the end of the log: a frame damaged
// (zeroed, its salt flipped) silently leaves every transaction after it out,
// and the file reads as it was before them. A transaction committed after a
// frame that fails (a frame of the log's salt that ends a transaction) shows
// the log damaged. Frames after a failing one that end no transaction are no
// sign of it: a transaction rolled back leaves its frames for the next to
// write over, and a transaction being written ends with its last frame.
//
// The log is read on from where the last look ended (what transactions
// added since), and tells which frame holds a page as of a snapshot.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class TvdxSqliteWalLog {
public:
    // Reads `amount` bytes at `offset` of the log; false when it cannot.
    using Read = std::function<bool(void *into, int amount, std::int64_t offset)>;

    // Reads the log of `size` bytes on from the last look; what it finds
    // damaged (empty: nothing). stop, asked now and then, ends the look
    // (undone: the next look reads on from the same frame).
    QString Look(const Read &read, std::int64_t size, const std::function<bool()> &stop);
    // The frame that holds page in a snapshot of the log's first `last`
    // frames (0: none of them); false when the frames up to last were not
    // all found whole.
    bool FrameOf(std::uint32_t page, std::uint32_t last, std::uint32_t &frame) const;
    int PageSize() const { return m_pageSize; }
    // Where a frame's page begins in the log.
    std::int64_t PageOffset(std::uint32_t frame) const
    {
        return 32 + std::int64_t(frame - 1) * (m_pageSize + 24) + 24;
    }

private:
    void reset();
    void forgetAfter(std::uint32_t frames);

    unsigned char m_header[32] = {};
    bool m_known = false;
    int m_pageSize = 0;
    bool m_bigEndian = false;
    // Whole frames found, up to the last that ends a transaction, and the
    // checksum after it.
    std::uint32_t m_committed = 0;
    std::uint32_t m_sum[2] = {0, 0};
    // Whole frames found in the last look (the committed ones and those of
    // a transaction not ended yet).
    std::uint32_t m_whole = 0;
    std::vector<std::uint32_t> m_framePage; // frame (from 1) to page
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> m_pageFrames;
};
