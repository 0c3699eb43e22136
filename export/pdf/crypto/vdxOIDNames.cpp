/*
 * Maps between TOIDName values, their dotted text and their DER content octets. The dotted strings
 * are the single source: on first use they are encoded into a cached list, which OIDTable indexes
 * by name and OIDNameOfContent searches from the start.
 */
#include "export/pdf/crypto/vdxOIDNames.h"

#include <QList>

namespace {

// The enum value is the index, so the order must follow TOIDName exactly. Too many entries do not
// compile, but too few leave null pointers at the end, and a swapped pair goes unnoticed.
const char *const kOIDDottedTable[kOIDNameCount] = {
    "0",
    "1.2.840.113549.1.1.1",
    "1.2.840.113549.1.7.1",
    "1.2.840.113549.1.7.2",
    "1.2.840.113549.1.7.3",
    "1.2.840.113549.1.7.4",
    "1.2.840.113549.1.7.5",
    "1.2.840.113549.1.7.6",
    "1.2.840.113549.1.9.1",
    "1.2.840.113549.1.9.3",
    "1.2.840.113549.1.9.4",
    "1.2.840.113549.1.9.20",
    "1.2.840.113549.1.9.21",
    "1.2.840.113549.1.9.22.1",
    "1.2.840.113549.1.12.1.1",
    "1.2.840.113549.1.12.1.2",
    "1.2.840.113549.1.12.1.3",
    "1.2.840.113549.1.12.1.4",
    "1.2.840.113549.1.12.1.5",
    "1.2.840.113549.1.12.1.6",
    "1.2.840.113549.1.12.10.1.1",
    "1.2.840.113549.1.12.10.1.2",
    "1.2.840.113549.1.12.10.1.3",
    "1.2.840.113549.1.12.10.1.4",
    "1.2.840.113549.1.12.10.1.5",
    "1.2.840.113549.1.12.10.1.6",
    "1.2.840.113549.2.5",
    "1.3.14.3.2.26",
    "2.5.4.3",
    "2.5.4.4",
    "2.5.4.5",
    "2.5.4.6",
    "2.5.4.7",
    "2.5.4.8",
    "2.5.4.9",
    "2.5.4.10",
    "2.5.4.11",
    "2.5.4.12",
    "2.5.4.17",
    "2.5.4.42",
    "2.5.4.43",
    "2.5.4.44",
    "2.5.4.46",
    "2.5.4.65",
    "2.16.840.1.101.3.4.2.1",
    "1.2.840.113549.1.5.13",
    "1.2.840.113549.1.5.12",
    "1.2.840.113549.2.7",
    "1.2.840.113549.2.9",
    "1.2.840.113549.2.10",
    "1.2.840.113549.2.11",
    "2.16.840.1.101.3.4.1.2",
    "2.16.840.1.101.3.4.1.22",
    "2.16.840.1.101.3.4.1.42",
    "1.2.840.113549.3.7",
    "2.16.840.1.101.3.4.2.2",
    "2.16.840.1.101.3.4.2.3",
    "1.2.392.200011.61.1.1.1.2",
    "1.2.392.200011.61.1.1.1.3",
    "1.2.392.200011.61.1.1.1.4",
};

// Base 128, most significant group first, bit 7 on all but the last octet.
void oidAppendArc(QByteArray &out, quint64 v)
{
    // Ten groups of seven bits are enough for 64 bits. The value 113549 splits into 0D, 77 and 06
    // from the low end and is written as 86 F7 0D.
    char groups[10];
    int n = 0;
    // The body runs at least once, so an arc of 0 still gives one octet 00.
    do {
        groups[n++] = char(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1)
        out += char(groups[--n] | 0x80);
    out += groups[0];
}

QByteArray oidEncodeDotted(const char *dotted)
{
    const QList<QByteArray> parts = QByteArray(dotted).split('.');
    // Only "0" has no second arc; its single 00 is the content that stands for OID_undef.
    if (parts.size() < 2)
        return QByteArray(1, '\0');
    QByteArray out;
    // DER packs the first two arcs into one number: 1.2 becomes 42 (2A), 2.16 becomes 96 (60).
    oidAppendArc(out, parts[0].toULongLong() * 40 + parts[1].toULongLong());
    for (qsizetype i = 2; i < parts.size(); ++i)
        oidAppendArc(out, parts[i].toULongLong());
    return out;
}

const QList<QByteArray> &oidContentTable()
{
    static const QList<QByteArray> table = [] {
        QList<QByteArray> t;
        for (const char *d : kOIDDottedTable)
            t << oidEncodeDotted(d);
        return t;
    }();
    return table;
}

} // namespace

const QByteArray &OIDTable(TOIDName name) { return oidContentTable().at(int(name)); }

const char *OIDDotted(TOIDName name) { return kOIDDottedTable[int(name)]; }

TOIDName OIDNameOfContent(const QByteArray &data)
{
    const QList<QByteArray> &t = oidContentTable();
    for (int i = 0; i < kOIDNameCount; ++i)
        if (t.at(i) == data)
            return TOIDName(i);
    return OID_undef;
}
