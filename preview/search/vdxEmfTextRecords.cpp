/*
 * Finds text in a recorded page without drawing it. vdxWalkEmfTextRecords steps from record to
 * record by their sizes and hands each readable string to the caller's function. vdxSearchTextPos
 * answers a 1-based position, the form vdxMakeFoundSnippet expects for cutting the excerpt.
 * Nothing is kept between calls.
 */
#include "preview/search/vdxEmfTextRecords.h"

#include "platform/CodePage.h"

#include <QtEndian>

namespace {

constexpr quint32 emrEof = 14;
constexpr quint32 emrExtTextOutA = 83;
constexpr quint32 emrExtTextOutW = 84;
// Record header, bounds, graphics mode, scales and the text's fields up to offDx.
constexpr qsizetype textRecordMinimum = 76;

quint32 emfU32(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.data() + at);
}

qint32 emfI32(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<qint32>(b.data() + at);
}

} // namespace

int vdxWalkEmfTextRecords(QByteArrayView emf, const std::function<bool(const TvdxEmfTextRecord &)> &visit)
{
    qsizetype at = 0;
    int index = 0;
    while (emf.size() - at >= 8) {
        const quint32 type = emfU32(emf, at);
        const quint32 size = emfU32(emf, at + 4);
        // A size below 8 could not even cover type and size, and a size of 0 would keep the walk
        // on the spot forever.
        if (size < 8 || qint64(size) > qint64(emf.size() - at))
            break;
        const QByteArrayView record = emf.sliced(at, qsizetype(size));
        const int recordIndex = index++;
        // Moved on before the checks below, so that continue always reaches the next record.
        at += qsizetype(size);
        if (type == emrEof)
            break;
        if ((type != emrExtTextOutW && type != emrExtTextOutA) || record.size() < textRecordMinimum)
            continue;
        const quint32 nChars = emfU32(record, 44);
        const quint32 offString = emfU32(record, 48);
        // Counted in 64 bits: 0x80000000 wide characters would wrap to 0 bytes in 32 and pass the
        // check.
        const qint64 bytes = qint64(nChars) * (type == emrExtTextOutW ? 2 : 1);
        if (offString < 8 || qint64(offString) + bytes > qint64(record.size()))
            continue;
        TvdxEmfTextRecord r;
        r.Index = recordIndex;
        r.Bounds = TRect(emfI32(record, 8), emfI32(record, 12), emfI32(record, 16), emfI32(record, 20));
        if (type == emrExtTextOutW) {
            r.Text.resize(qsizetype(nChars));
            for (quint32 i = 0; i < nChars; ++i)
                r.Text[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(record.data() + offString + 2 * i));
        } else
            r.Text = DecodeAnsi(record.sliced(offString, qsizetype(nChars)));
        if (!visit(r))
            break;
    }
    return index;
}

int vdxSearchTextPos(const QString &text, const QString &what, bool caseSensitive)
{
    if (what.isEmpty())
        return 0;
    const qsizetype i = caseSensitive ? text.indexOf(what) : text.toUpper().indexOf(what.toUpper());
    return i < 0 ? 0 : int(i) + 1;
}

QString vdxMakeFoundSnippet(const QString &text, int p, int n)
{
    const qsizetype length = text.size();
    qsizetype start = p >= 10 ? p - 10 : 1;
    if (start < 1)
        start = 1;
    // For length 100, p 20 and n 5, start is 10 and count 15 + 10 = 25, which covers positions 10
    // to 34. Near the end count may be too large, and mid cuts it off.
    qsizetype count = length < qsizetype(p) + n + 10 ? length : qsizetype(n) + 10;
    count += p >= 10 ? 10 : p;
    return text.mid(start - 1, count);
}
