/*
 * Lays out an sfnt file: a 12-byte header, a 16-byte directory record per table, then the table
 * data. The map's order gives the sorted directory, and the body is gathered separately so that
 * each table's offset is known when its record is written.
 */
#include "export/pdf/fonts/SfntFile.h"
#include "export/pdf/fonts/TTFHelpers.h"

QByteArray WriteSfntFile(const QByteArray &version, std::map<QByteArray, QByteArray> tables)
{
    using TTF = TTF_Helpers;
    // The adjustment counts as zero while the file is summed.
    const auto head = tables.find("head");
    if (head != tables.end() && head->second.size() >= 12)
        TTF::WriteUInt32(reinterpret_cast<quint8 *>(head->second.data()) + 8, 0);

    const quint16 n = quint16(tables.size());
    // Largest power of two not above n, and its exponent: 10 tables give 8 and 3, so the three
    // search fields become 128, 3 and 32.
    quint16 power = 1, selector = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++selector;
    }
    QByteArray out = version.left(4);
    TTF::AppendUInt16(out, n);
    TTF::AppendUInt16(out, quint16(16 * power));
    TTF::AppendUInt16(out, selector);
    TTF::AppendUInt16(out, quint16(16 * n - 16 * power));
    const qsizetype offset = 12 + 16 * qsizetype(n);
    QByteArray body;
    qsizetype headAt = -1;
    for (const auto &[tag, data] : tables) {
        out += tag;
        TTF::AppendUInt32(out, TTF::SumUInt32(data));
        TTF::AppendUInt32(out, quint32(offset + body.size()));
        TTF::AppendUInt32(out, quint32(data.size()));
        if (tag == "head" && data.size() >= 12)
            headAt = offset + body.size();
        body += data;
        // The padding is not counted in the length recorded above.
        while (body.size() % 4 != 0)
            body.append('\0');
    }
    out += body;
    // The adjustment is still zero in out here, so this sum covers the finished file.
    if (headAt >= 0)
        TTF::WriteUInt32(reinterpret_cast<quint8 *>(out.data()) + headAt + 8, 0xB1B0AFBAu - TTF::SumUInt32(out));
    return out;
}
