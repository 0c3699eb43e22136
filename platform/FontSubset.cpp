#include "platform/FontSubset.h"
#include <hb-subset.h>
#include <hb.h>
#include <memory>

namespace {

// The few parts of a CFF table the embedding needs: whether it is
// CID-keyed, its glyph count and where its charset is.
struct CffTop {
    bool cidKeyed = false;
    qint64 charset = 0;
    qint64 charStrings = 0;
};

class CffReader {
public:
    explicit CffReader(const QByteArray &b) : m_b(b) {}
    bool ok() const { return m_ok; }
    quint32 u8(qint64 at)
    {
        if (at < 0 || at >= m_b.size()) {
            m_ok = false;
            return 0;
        }
        return quint8(m_b[at]);
    }
    quint32 u16(qint64 at) { return (u8(at) << 8) | u8(at + 1); }
    quint32 offset(qint64 at, int size)
    {
        quint32 v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | u8(at + i);
        return v;
    }
    // An INDEX at `at`: its count, the start and end of its first object,
    // and where the INDEX ends.
    quint32 index(qint64 at, qint64 *firstStart = nullptr, qint64 *firstEnd = nullptr, qint64 *end = nullptr)
    {
        const quint32 count = u16(at);
        if (count == 0) {
            if (end)
                *end = at + 2;
            return 0;
        }
        const int size = int(u8(at + 2));
        if (size < 1 || size > 4) {
            m_ok = false;
            return 0;
        }
        const qint64 offsets = at + 3;
        const qint64 data = offsets + qint64(count + 1) * size - 1;
        if (firstStart)
            *firstStart = data + offset(offsets, size);
        if (firstEnd)
            *firstEnd = data + offset(offsets + size, size);
        if (end)
            *end = data + offset(offsets + qint64(count) * size, size);
        return count;
    }
    CffTop top()
    {
        CffTop t;
        const qint64 nameIndex = u8(2);
        qint64 topIndex = 0;
        index(nameIndex, nullptr, nullptr, &topIndex);
        qint64 start = 0, stop = 0;
        if (index(topIndex, &start, &stop) == 0 || stop > m_b.size()) {
            m_ok = false;
            return t;
        }
        QList<double> operands;
        for (qint64 at = start; at < stop && m_ok;) {
            const quint32 b0 = u8(at);
            if (b0 >= 32 && b0 <= 246) {
                operands.append(double(b0) - 139);
                at += 1;
            } else if (b0 >= 247 && b0 <= 250) {
                operands.append(double((b0 - 247) * 256 + u8(at + 1) + 108));
                at += 2;
            } else if (b0 >= 251 && b0 <= 254) {
                operands.append(-double((b0 - 251) * 256 + u8(at + 1) + 108));
                at += 2;
            } else if (b0 == 28) {
                operands.append(double(qint16(u16(at + 1))));
                at += 3;
            } else if (b0 == 29) {
                operands.append(double(qint32((u16(at + 1) << 16) | u16(at + 3))));
                at += 5;
            } else if (b0 == 30) {
                // A real: skipped up to its end nibble; no operator needed here takes one.
                ++at;
                while (at < stop && (u8(at) & 0x0F) != 0x0F && (u8(at) & 0xF0) != 0xF0)
                    ++at;
                ++at;
                operands.append(0);
            } else {
                quint32 op = b0;
                if (b0 == 12) {
                    op = 1200 + u8(at + 1);
                    at += 2;
                } else {
                    at += 1;
                }
                if (op == 1230)
                    t.cidKeyed = true;
                else if (op == 15 && !operands.isEmpty())
                    t.charset = qint64(operands.back());
                else if (op == 17 && !operands.isEmpty())
                    t.charStrings = qint64(operands.back());
                operands.clear();
            }
        }
        return t;
    }

private:
    const QByteArray &m_b;
    bool m_ok = true;
};

} // namespace

bool CidsAreGlyphIndices(const QByteArray &cff)
{
    CffReader r(cff);
    const CffTop top = r.top();
    if (!r.ok() || !top.cidKeyed || top.charset <= 2 || top.charStrings <= 0)
        return false;
    const quint32 glyphs = r.index(top.charStrings);
    const quint32 format = r.u8(top.charset);
    quint32 gid = 1;
    qint64 at = top.charset + 1;
    if (format == 0) {
        for (; gid < glyphs && r.ok(); ++gid, at += 2)
            if (r.u16(at) != gid)
                return false;
        return r.ok();
    }
    if (format != 1 && format != 2)
        return false;
    while (gid < glyphs && r.ok()) {
        const quint32 first = r.u16(at);
        const quint32 left = format == 1 ? r.u8(at + 2) : r.u16(at + 2);
        at += format == 1 ? 3 : 4;
        if (first != gid)
            return false;
        gid += left + 1;
    }
    return r.ok();
}

QByteArray SubsetCidFont(const QString &fontFile, int faceIndex, const QList<quint16> &glyphs)
{
    using Blob = std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)>;
    using Face = std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)>;
    Blob file(hb_blob_create_from_file_or_fail(fontFile.toLocal8Bit().constData()), &hb_blob_destroy);
    if (!file)
        return QByteArray();
    Face face(hb_face_create(file.get(), unsigned(faceIndex)), &hb_face_destroy);
    {
        Blob cff(hb_face_reference_table(face.get(), HB_TAG('C', 'F', 'F', ' ')), &hb_blob_destroy);
        unsigned length = 0;
        const char *data = hb_blob_get_data(cff.get(), &length);
        const QByteArray raw = QByteArray::fromRawData(data, qsizetype(length));
        CffReader reader(raw);
        if (length == 0 || !reader.top().cidKeyed || !reader.ok())
            return QByteArray();
    }
    std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)> input(hb_subset_input_create_or_fail(),
                                                                                &hb_subset_input_destroy);
    if (!input)
        return QByteArray();
    hb_set_t *keep = hb_subset_input_glyph_set(input.get());
    for (quint16 g : glyphs)
        hb_set_add(keep, g);
    // Only the outlines are wanted: no glyphs reached through layout
    // features, and the tables beside CFF are not worth the work.
    hb_set_clear(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));
    hb_set_t *drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char *tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "VORG", "vhea", "vmtx", "kern", "COLR",
                            "CPAL", "SVG ", "name", "post", "DSIG"})
        hb_set_add(drop, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    Face subset(hb_subset_or_fail(face.get(), input.get()), &hb_face_destroy);
    if (!subset)
        return QByteArray();
    Blob cff(hb_face_reference_table(subset.get(), HB_TAG('C', 'F', 'F', ' ')), &hb_blob_destroy);
    unsigned length = 0;
    const char *data = hb_blob_get_data(cff.get(), &length);
    return QByteArray(data, qsizetype(length));
}
