/*
 * Wraps zlib for three jobs: packing a buffer or a stream, unpacking a whole buffer, and unpacking
 * gzip-like strips by rebuilding them as zlib streams. The strip reader swaps header and trailer
 * and then relies on ZDecompress, so both share one decoding loop and one checksum test. Failures
 * leave as exceptions. ZCompressBytes keeps its compressor per thread, while the stream version
 * sets one up per call.
 */
#include "core/vdGZip.h"

#include <zlib.h>

#include <algorithm>

namespace {

QString zlibMessage(int code, const z_stream &zs)
{
    if (zs.msg)
        return QString::fromLatin1(zs.msg);
    switch (code) {
    case Z_BUF_ERROR: return QStringLiteral("buffer error");
    case Z_DATA_ERROR: return QStringLiteral("data error");
    case Z_MEM_ERROR: return QStringLiteral("insufficient memory");
    case Z_STREAM_ERROR: return QStringLiteral("stream error");
    default: return QStringLiteral("error %1").arg(code);
    }
}

} // namespace

namespace {

// One deflate state per thread, set up again only for another level.
class ThreadDeflater {
public:
    ~ThreadDeflater()
    {
        if (m_level >= 0)
            deflateEnd(&m_zs);
    }
    // Returns a deflate state ready for a new stream. m_level is -1 while there is no live state;
    // it goes back to -1 before deflateInit2 so that a failed setup is not ended again by the
    // destructor.
    z_stream &Ready(int level)
    {
        if (m_level == level) {
            if (deflateReset(&m_zs) == Z_OK)
                return m_zs;
        }
        if (m_level >= 0)
            deflateEnd(&m_zs);
        m_level = -1;
        m_zs = z_stream{};
        const int rc = deflateInit2(&m_zs, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        if (rc != Z_OK)
            throw EZCompressionError(zlibMessage(rc, m_zs));
        m_level = level;
        return m_zs;
    }

private:
    z_stream m_zs{};
    int m_level = -1;
};

} // namespace

void ZCompressBytes(QByteArrayView data, QByteArray &out, int level)
{
    // Reset before each use: it keeps its memory, not the data.
    static thread_local ThreadDeflater deflater;
    z_stream &zs = deflater.Ready(std::clamp(level, 0, 9));
    // The bound depends on the state just set up, so it is asked after Ready; the spare room is
    // cut off again once total_out is known.
    out.resize(qsizetype(deflateBound(&zs, uLong(data.size()))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    // The bound holds the whole stream: one call finishes it.
    const int rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END)
        throw EZCompressionError(zlibMessage(rc, zs));
    out.resize(qsizetype(zs.total_out));
}

QByteArray ZDecompress(const QByteArray &zlibData)
{
    z_stream zs{};
    int rc = inflateInit2(&zs, 15);
    if (rc != Z_OK)
        throw EZDecompressionError(zlibMessage(rc, zs));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zlibData.constData()));
    zs.avail_in = static_cast<uInt>(zlibData.size());
    QByteArray out;
    char chunk[65536];
    do {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof(chunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        // The output chunk has free room before each call, so Z_BUF_ERROR here means missing
        // input. Empty input ends here too.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // Input ended before the stream did: truncated data.
            const QString msg = rc == Z_BUF_ERROR ? QStringLiteral("unexpected end of data") : zlibMessage(rc, zs);
            inflateEnd(&zs);
            throw EZDecompressionError(msg);
        }
        out.append(chunk, static_cast<qsizetype>(sizeof(chunk) - zs.avail_out));
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}

void GUnzipStream(QIODevice &source, QIODevice &dest)
{
    QByteArray mtime;
    const QByteArray head = source.read(4);
    if (head.size() == 4 && static_cast<uchar>(head[0]) == 0x1F && static_cast<uchar>(head[1]) == 0x8B
        && static_cast<uchar>(head[2]) == 0x08) {
        const uchar flags = static_cast<uchar>(head[3]);
        mtime = source.read(4);
        source.read(2); // extra flags, operating system
        if (flags & 0x08) {
            char c;
            while (source.getChar(&c) && c != 0) {
            }
        }
    }
    // The last 8 bytes of the source are the gzip trailer and are left out, so the strip must run
    // to the end of source. A bad signature leaves mtime empty and fails the test below.
    const qint64 bodyEnd = source.size() - 8;
    const qint64 bodyLen = bodyEnd - source.pos();
    if (mtime.size() != 4 || bodyLen < 0)
        throw EZDecompressionError(QStringLiteral("data error"));
    // 78 DA is a valid zlib header; the raw deflate body follows, and the four time-field bytes
    // take the trailer's place unchanged. inflate then checks the data against them as its
    // Adler-32.
    QByteArray zlibData("\x78\xDA", 2);
    zlibData.append(source.read(bodyLen));
    zlibData.append(mtime);
    dest.write(ZDecompress(zlibData));
}

void ZCompressStream(QIODevice &source, QIODevice &dest, TvdCompressionLevel level)
{
    int zlevel = Z_DEFAULT_COMPRESSION;
    switch (level) {
    case TvdCompressionLevel::clNone: zlevel = Z_NO_COMPRESSION; break;
    case TvdCompressionLevel::clFastest: zlevel = Z_BEST_SPEED; break;
    case TvdCompressionLevel::clDefault: zlevel = Z_DEFAULT_COMPRESSION; break;
    case TvdCompressionLevel::clMax: zlevel = Z_BEST_COMPRESSION; break;
    }
    z_stream zs{};
    int rc = deflateInit2(&zs, zlevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        throw EZCompressionError(zlibMessage(rc, zs));
    source.seek(0);
    char in[65536];
    char out[65536];
    bool atEnd = false;
    do {
        const qint64 n = source.read(in, sizeof(in));
        if (n < 0) {
            // A read failure is not the end of the data: never hand out a truncated stream.
            deflateEnd(&zs);
            throw EZCompressionError(QStringLiteral("Stream read error"));
        }
        // A read of 0 bytes marks the end, so the stream is finished in one extra pass without
        // input.
        atEnd = n == 0;
        zs.next_in = reinterpret_cast<Bytef *>(in);
        zs.avail_in = n > 0 ? static_cast<uInt>(n) : 0;
        // Repeat while the output buffer comes back full, as deflate may hold more. Once there is
        // room left, all input has been taken and the in buffer can be reused.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out);
            zs.avail_out = sizeof(out);
            rc = deflate(&zs, atEnd ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&zs);
                throw EZCompressionError(zlibMessage(rc, zs));
            }
            dest.write(out, static_cast<qint64>(sizeof(out) - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (!atEnd);
    deflateEnd(&zs);
}
