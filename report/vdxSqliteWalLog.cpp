#include "report/vdxSqliteWalLog.h"

#include "report/vdxSqliteBytes.h"
#include <cstring>

namespace {

constexpr std::uint32_t kWalMagic = 0x377f0682;
constexpr std::uint32_t kWalVersion = 3007000;
constexpr int kFramesBetweenStops = 16;

// The log's checksum of n bytes (n a multiple of 8) run on from sum: pairs
// of 32-bit words, big-endian or little-endian as the magic number says.
void walChecksum(bool bigEndian, const unsigned char *p, int n, std::uint32_t sum[2])
{
    std::uint32_t s0 = sum[0], s1 = sum[1];
    for (int i = 0; i < n; i += 8) {
        const std::uint32_t x0 = bigEndian ? sqliteBe32(p + i) : sqliteLe32(p + i);
        const std::uint32_t x1 = bigEndian ? sqliteBe32(p + i + 4) : sqliteLe32(p + i + 4);
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
    sum[0] = s0;
    sum[1] = s1;
}

} // namespace

void TvdxSqliteWalLog::reset()
{
    m_known = false;
    m_pageSize = 0;
    m_committed = m_whole = 0;
    m_sum[0] = m_sum[1] = 0;
    m_framePage.clear();
    m_pageFrames.clear();
}

void TvdxSqliteWalLog::forgetAfter(std::uint32_t frames)
{
    while (m_framePage.size() > frames) {
        std::vector<std::uint32_t> &list = m_pageFrames[m_framePage.back()];
        if (!list.empty())
            list.pop_back();
        m_framePage.pop_back();
    }
    m_whole = frames;
}

QString TvdxSqliteWalLog::Look(const Read &read, std::int64_t size, const std::function<bool()> &stop)
{
    unsigned char header[32];
    if (size < 32 || !read(header, 32, 0)) {
        reset();
        return QString();
    }
    const std::uint32_t magic = sqliteBe32(header);
    const std::uint32_t pageSize = sqliteBe32(header + 8);
    std::uint32_t sum[2] = {0, 0};
    const bool bigEndian = magic & 1;
    walChecksum(bigEndian, header, 24, sum);
    const bool valid = (magic & ~1u) == kWalMagic && sqliteBe32(header + 4) == kWalVersion && pageSize >= 512 &&
                       pageSize <= 65536 && !(pageSize & (pageSize - 1)) && sum[0] == sqliteBe32(header + 24) &&
                       sum[1] == sqliteBe32(header + 28);
    if (!valid) {
        reset();
        // SQLite reads no frame of a log whose header fails: one that holds
        // a frame with a header of the log's own kind was damaged.
        if ((magic & ~1u) == kWalMagic && pageSize >= 512 && pageSize <= 65536 && size >= 32 + 24 + pageSize)
            return QStringLiteral("the header of its write-ahead log is damaged");
        return QString();
    }
    if (!m_known || std::memcmp(header, m_header, sizeof header) != 0) {
        // A new log (a checkpoint began it again): read from its first frame.
        reset();
        std::memcpy(m_header, header, sizeof header);
        m_known = true;
        m_pageSize = int(pageSize);
        m_bigEndian = bigEndian;
        m_sum[0] = sum[0];
        m_sum[1] = sum[1];
    }
    // Frames after the last committed one may have been written over since.
    forgetAfter(m_committed);
    std::uint32_t running[2] = {m_sum[0], m_sum[1]};
    const std::int64_t frameSize = 24 + std::int64_t(m_pageSize);
    std::vector<unsigned char> frame(static_cast<size_t>(frameSize));
    std::uint32_t n = m_whole + 1;
    for (;; ++n) {
        const std::int64_t at = 32 + std::int64_t(n - 1) * frameSize;
        if (at + frameSize > size)
            return QString();
        if (n % kFramesBetweenStops == 0 && stop && stop())
            return QString();
        if (!read(frame.data(), int(frameSize), at))
            return QString();
        const unsigned char *h = frame.data();
        std::uint32_t next[2] = {running[0], running[1]};
        walChecksum(m_bigEndian, h, 8, next);
        walChecksum(m_bigEndian, h + 24, m_pageSize, next);
        const std::uint32_t page = sqliteBe32(h);
        if (page == 0 || std::memcmp(h + 8, m_header + 16, 8) != 0 || next[0] != sqliteBe32(h + 16) ||
            next[1] != sqliteBe32(h + 20))
            break;
        running[0] = next[0];
        running[1] = next[1];
        m_framePage.push_back(page);
        m_pageFrames[page].push_back(n);
        m_whole = n;
        if (sqliteBe32(h + 4) != 0) {
            m_committed = n;
            m_sum[0] = running[0];
            m_sum[1] = running[1];
        }
    }
    // Frame n fails: a later frame of this log that ends a transaction was
    // written after it, and SQLite reads that transaction no more.
    const std::uint32_t failed = n;
    for (++n;; ++n) {
        const std::int64_t at = 32 + std::int64_t(n - 1) * frameSize;
        unsigned char h[24];
        if (at + frameSize > size || !read(h, 24, at))
            return QString();
        if (n % kFramesBetweenStops == 0 && stop && stop())
            return QString();
        if (std::memcmp(h + 8, m_header + 16, 8) == 0 && sqliteBe32(h + 4) != 0 && sqliteBe32(h) != 0)
            return QStringLiteral("frame %1 of its write-ahead log is damaged; transactions after it are lost to "
                                  "SQLite")
                .arg(failed);
    }
}

bool TvdxSqliteWalLog::FrameOf(std::uint32_t page, std::uint32_t last, std::uint32_t &frame) const
{
    frame = 0;
    if (last > m_whole)
        return false;
    const auto it = m_pageFrames.find(page);
    if (it == m_pageFrames.end())
        return true;
    for (auto f = it->second.rbegin(); f != it->second.rend(); ++f)
        if (*f <= last) {
            frame = *f;
            return true;
        }
    return true;
}
