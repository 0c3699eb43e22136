/*
 * Rebuilds a CFF font, name-keyed or CID-keyed, as a CID-keyed one holding glyph 0 and the glyphs
 * asked for, each under its requested CID. A bounds-checked reader splits the source into INDEXes
 * and DICTs, and its failure flag stays down once cleared, so callers test it after a run of
 * reads. The requested glyphs are then sorted by CID, and that order numbers the new glyphs in the
 * charset, the FDSelect and the charstrings alike. Subroutines and Font DICTs keep their source
 * numbering. Last, sizes are measured with dummy offsets, the block positions are added up, and
 * the blocks are written in that same sequence.
 */
#include "platform/CffCidFont.h"
#include "platform/CffSeac.h"

#include <algorithm>
#include <vector>

namespace {

// Operators as one number: an escaped operator (12 x) is 1200 + x.
enum : int {
    kPrivate = 18,
    kSubrs = 19,
    kCharStrings = 17,
    kFontBBox = 5,
    kCharset = 15,
    // This and kStrokeWidth also serve as the two ends of a range in topDict, which copies
    // operators 1201 to 1208 without naming those between.
    kIsFixedPitch = 1201,
    kStrokeWidth = 1208,
    kROS = 1230,
    kCIDCount = 1234,
    kFDArray = 1236,
    kFDSelect = 1237,
};

// A half-open span of bytes: end is one past the last byte, so an empty object has start equal to
// end.
struct Range {
    qint64 start = 0;
    qint64 end = 0;
};

// One operator of a DICT with its operands as written, and the operands'
// values where they are integers (0 for reals).
struct DictEntry {
    int op = 0;
    // Kept as raw bytes so that an entry can be copied to the new font unchanged, reals included,
    // without encoding its numbers again.
    QByteArray operands;
    QList<qint64> values;
};

// Reads big-endian data by absolute position. A read outside the bytes gives 0 and clears m_ok,
// which is not set again, so results mean something only while ok() holds. The byte array is held
// by reference and must outlive the reader.
class CffSource {
public:
    explicit CffSource(const QByteArray &b) : m_b(b) {}
    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    const QByteArray &bytes() const { return m_b; }
    quint32 u8(qint64 at)
    {
        if (at < 0 || at >= m_b.size()) {
            m_ok = false;
            return 0;
        }
        return quint8(m_b[at]);
    }
    quint32 u16(qint64 at) { return (u8(at) << 8) | u8(at + 1); }
    // An INDEX at `at`: its objects and where it ends.
    QList<Range> index(qint64 at, qint64 &end)
    {
        QList<Range> objects;
        const quint32 count = u16(at);
        // An empty INDEX is its two count bytes and nothing more. This is also the value left in
        // `end` on failure, so check ok() before relying on it.
        end = at + 2;
        if (count == 0 || !m_ok)
            return objects;
        const int size = int(u8(at + 2));
        if (size < 1 || size > 4) {
            m_ok = false;
            return objects;
        }
        const qint64 offsets = at + 3;
        // Offsets count from the byte before the object data, so the first is normally 1. With at
        // = 0, two objects and one-byte offsets, the offset array fills bytes 3 to 5, data is 5,
        // and offset 1 leads to byte 6.
        const qint64 data = offsets + qint64(count + 1) * size - 1;
        if (offsets + qint64(count + 1) * size > m_b.size()) {
            m_ok = false;
            return objects;
        }
        auto offset = [&](quint32 i) {
            quint32 v = 0;
            for (int k = 0; k < size; ++k)
                v = (v << 8) | u8(offsets + qint64(i) * size + k);
            return data + v;
        };
        objects.reserve(count);
        qint64 start = offset(0);
        for (quint32 i = 0; i < count; ++i) {
            const qint64 stop = offset(i + 1);
            // Offsets may repeat, which gives an empty object, but may not go back or pass the end
            // of the bytes. Callers slice and view the returned ranges without checking them
            // again.
            if (stop < start || stop > m_b.size()) {
                m_ok = false;
                return {};
            }
            objects.append(Range{start, stop});
            start = stop;
        }
        end = start;
        return objects;
    }
    // Operands come before their operator, so numbers gather in `entry` until an operator closes
    // it and a fresh entry begins. Any failure shows in ok(), and the list may then be partial.
    QList<DictEntry> dict(Range r)
    {
        QList<DictEntry> out;
        if (r.start < 0 || r.end > m_b.size() || r.start > r.end) {
            m_ok = false;
            return out;
        }
        DictEntry entry;
        qint64 operandStart = r.start;
        for (qint64 at = r.start; at < r.end && m_ok;) {
            const quint32 b0 = u8(at);
            if (b0 >= 32 && b0 <= 246) {
                entry.values.append(qint64(b0) - 139);
                at += 1;
            } else if (b0 >= 247 && b0 <= 250) {
                // The two-byte forms carry on where the one-byte form stops at 107: bytes 247 0
                // give 108, and 250 255 give 3 * 256 + 255 + 108 = 1131. The next branch mirrors
                // this for negative numbers.
                entry.values.append(qint64(b0 - 247) * 256 + u8(at + 1) + 108);
                at += 2;
            } else if (b0 >= 251 && b0 <= 254) {
                entry.values.append(-qint64(b0 - 251) * 256 - u8(at + 1) - 108);
                at += 2;
            } else if (b0 == 28) {
                // The cast restores the sign: bytes FF 38 are 65336 unsigned and -200 as a qint16.
                entry.values.append(qint16(u16(at + 1)));
                at += 3;
            } else if (b0 == 29) {
                entry.values.append(qint32((u16(at + 1) << 16) | u16(at + 3)));
                at += 5;
            } else if (b0 == 30) {
                // A real: nibbles up to the end nibble 0xF.
                ++at;
                // The end nibble may be either half of a byte, so both are tested: in E2 A2 5F the
                // loop stops at 5F, and the step after it moves past that byte.
                while (at < r.end && (u8(at) & 0x0F) != 0x0F && (u8(at) & 0xF0) != 0xF0)
                    ++at;
                ++at;
                // The placeholder keeps values in step with the operands, so checks on
                // values.size() still count reals.
                entry.values.append(0);
            } else if (b0 <= 21) {
                const qint64 operandEnd = at;
                if (b0 == 12) {
                    // If the 12 is the last byte of the range, `at` ends up beyond r.end and the
                    // check after the loop reports the failure.
                    entry.op = 1200 + int(u8(at + 1));
                    at += 2;
                } else {
                    entry.op = int(b0);
                    at += 1;
                }
                entry.operands = m_b.mid(operandStart, operandEnd - operandStart);
                out.append(entry);
                entry = DictEntry();
                operandStart = at;
            } else {
                m_ok = false;
            }
        }
        // Operands left without an operator, or a number running past the end.
        if (operandStart != r.end)
            m_ok = false;
        return out;
    }

private:
    const QByteArray &m_b;
    bool m_ok = true;
};

// The first entry wins if an operator is repeated. The pointer leads into the list, so the list
// must outlive it and stay unchanged.
const DictEntry *find(const QList<DictEntry> &dict, int op)
{
    for (const DictEntry &e : dict)
        if (e.op == op)
            return &e;
    return nullptr;
}

void putOp(QByteArray &o, int op)
{
    if (op >= 1200) {
        o += char(12);
        o += char(op - 1200);
    } else {
        o += char(op);
    }
}

// Writes the low `bytes` bytes of v, highest first, and drops anything above them: 391 in two
// bytes is 01 87.
void putBe(QByteArray &o, quint32 v, int bytes)
{
    for (int k = bytes - 1; k >= 0; --k)
        o += char((v >> (8 * k)) & 0xFF);
}

// An integer in its shortest DICT form.
void putInt(QByteArray &o, qint32 v)
{
    if (v >= -107 && v <= 107) {
        o += char(v + 139);
    } else if (v >= 108 && v <= 1131) {
        // For 391 this leaves 283, which is 1 * 256 + 27, so the bytes are 248 and 27.
        // CffSource::dict turns them back into 256 + 27 + 108 = 391.
        v -= 108;
        o += char((v >> 8) + 247);
        o += char(v & 0xFF);
    } else if (v >= -1131 && v <= -108) {
        v = -v - 108;
        o += char((v >> 8) + 251);
        o += char(v & 0xFF);
    } else if (v >= -32768 && v <= 32767) {
        o += char(28);
        putBe(o, quint32(quint16(v)), 2);
    } else {
        o += char(29);
        putBe(o, quint32(v), 4);
    }
}

// An offset or size in the five-byte form, so that a DICT's size does not
// depend on where things go.
void putInt5(QByteArray &o, qint64 v)
{
    o += char(29);
    putBe(o, quint32(v), 4);
}

QByteArray makeIndex(const QList<QByteArray> &objects)
{
    QByteArray o;
    putBe(o, quint32(objects.size()), 2);
    if (objects.isEmpty())
        return o;
    // The largest offset is the final one, 1 plus the size of the data, and it decides how wide
    // each offset is. With 255 bytes of data it is 256, so two-byte offsets are needed.
    qint64 total = 1;
    for (const QByteArray &b : objects)
        total += b.size();
    const int size = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
    o += char(size);
    quint32 at = 1;
    putBe(o, at, size);
    for (const QByteArray &b : objects) {
        at += quint32(b.size());
        putBe(o, at, size);
    }
    for (const QByteArray &b : objects)
        o += b;
    return o;
}

// A font's Private DICT with its local subroutines.
struct FontDict {
    QList<DictEntry> font; // the Font DICT of a CIDFont's FDArray; empty for a name-keyed font
    QList<DictEntry> priv;
    // Empty when the Private DICT has no Subrs operator. An INDEX of no subroutines still has its
    // two count bytes, so the two cases stay distinct.
    QByteArray subrs; // the INDEX as it stands
};

bool readPrivate(CffSource &src, const QList<DictEntry> &owner, FontDict &fd)
{
    const DictEntry *p = find(owner, kPrivate);
    if (!p || p->values.size() != 2)
        return false;
    // Private's operands are the size and then the offset: 30 and 2000 describe bytes 2000 to
    // 2030. A negative size makes start exceed end, which dict() rejects.
    const Range r{p->values[1], p->values[1] + p->values[0]};
    fd.priv = src.dict(r);
    if (const DictEntry *subrs = find(fd.priv, kSubrs)) {
        if (subrs->values.size() != 1)
            return false;
        // Subrs is relative to the start of the Private DICT, not to the file: with the DICT at
        // 2000, an operand of 30 means byte 2030.
        const qint64 at = r.start + subrs->values[0];
        qint64 end = 0;
        src.index(at, end);
        fd.subrs = src.bytes().mid(at, end - at);
    }
    return src.ok();
}

// The Private DICT as written: the local subroutines follow it.
QByteArray writePrivate(const FontDict &fd)
{
    QByteArray o;
    for (const DictEntry &e : fd.priv)
        if (e.op != kSubrs) {
            o += e.operands;
            putOp(o, e.op);
        }
    if (!fd.subrs.isEmpty()) {
        // The offset must equal the finished DICT's size, and this entry itself adds six bytes,
        // five for the number and one for the operator. After 24 bytes of other entries it is 30.
        // This holds only if the caller puts the subroutines directly behind the DICT.
        putInt5(o, o.size() + 6);
        putOp(o, kSubrs);
    }
    return o;
}

// The views point into `bytes` without copying, so it must stay alive and unmodified while they
// are used. The ranges must come from an INDEX read from those same bytes.
QList<QByteArrayView> cffViews(const QByteArray &bytes, const QList<Range> &ranges)
{
    QList<QByteArrayView> out;
    out.reserve(ranges.size());
    for (const Range &r : ranges)
        out.append(QByteArrayView(bytes.constData() + r.start, r.end - r.start));
    return out;
}

// A name-keyed font's charset: the glyph of each string ID.
bool readCffCharset(CffSource &src, const QList<DictEntry> &top, qsizetype glyphCount, QHash<int, int> &glyphOfSid)
{
    const DictEntry *charset = find(top, kCharset);
    // A font without a charset operator has the default, offset 0. Offsets 0 to 2 select
    // predefined charsets instead of a place in the file.
    const qint64 at = charset && charset->values.size() == 1 ? charset->values[0] : 0;
    // A charset table leaves out glyph 0, so it is entered here and the loops below start at glyph
    // 1.
    glyphOfSid.insert(0, 0);
    if (at <= 2) {
        // The predefined ISOAdobe charset names glyph i by string i; the
        // expert ones hold no glyph of Standard Encoding.
        if (at == 0)
            for (qsizetype g = 1; g < glyphCount && g <= 228; ++g)
                glyphOfSid.insert(int(g), int(g));
        return true;
    }
    const quint32 format = src.u8(at);
    qint64 p = at + 1;
    for (qsizetype g = 1; g < glyphCount && src.ok();) {
        if (format == 0) {
            glyphOfSid.insert(int(src.u16(p)), int(g++));
            p += 2;
        } else if (format == 1 || format == 2) {
            const quint32 first = src.u16(p);
            // The count excludes the first glyph: first = 34 with 2 left names three glyphs, 34,
            // 35 and 36. The loop also stops at glyphCount, since a range may claim more glyphs
            // than there are.
            const quint32 left = format == 1 ? src.u8(p + 2) : src.u16(p + 2);
            p += format == 1 ? 3 : 4;
            for (quint32 k = 0; k <= left && g < glyphCount; ++k)
                glyphOfSid.insert(int(first + k), int(g++));
        } else {
            return false;
        }
    }
    return src.ok();
}

} // namespace

// Returns the new font's bytes, or an empty array on failure with the reason in `error` when that
// is not null. A CID asked for twice keeps its first glyph, and a request for CID 0 is replaced by
// glyph 0.
QByteArray CidKeyedCff(const QByteArray &source, const QList<CffCidGlyph> &cids, QString *error)
{
    auto failed = [&](const char *why) {
        if (error)
            *error = QString::fromLatin1(why);
        return QByteArray();
    };
    CffSource src(source);
    qint64 end = 0;
    // Byte 2 of the header is the header's own length, so the first INDEX starts there. The
    // INDEXes that follow have no stored position: each begins where the last one ended, so they
    // must be read in this order.
    const QList<Range> names = src.index(src.u8(2), end);
    const QList<Range> tops = src.index(end, end);
    src.index(end, end); // strings: the new font names none
    const qint64 globalStart = end;
    src.index(globalStart, end);
    if (!src.ok() || names.isEmpty() || tops.isEmpty())
        return failed("the CFF table's header cannot be read");
    // Charstrings call subroutines by numbers biased by how many there are, so dropping unused
    // ones would redirect the calls. The whole INDEX is carried over.
    const QByteArray globalSubrs = source.mid(globalStart, end - globalStart);
    const QByteArray name = source.mid(names[0].start, names[0].end - names[0].start);
    const QList<DictEntry> top = src.dict(tops[0]);
    const DictEntry *charStrings = find(top, kCharStrings);
    if (!src.ok() || !charStrings || charStrings->values.size() != 1)
        return failed("the CFF table has no charstrings");
    const QList<Range> glyphs = src.index(charStrings->values[0], end);
    if (!src.ok() || glyphs.isEmpty())
        return failed("the CFF table's charstrings cannot be read");

    // Each source glyph's Private DICT.
    QList<FontDict> fds;
    std::vector<quint8> fdOf(size_t(glyphs.size()), 0);
    // The ROS operator is what marks a CIDFont. Without it, each glyph keeps the initial Font DICT
    // number 0, matching the single entry made in the else branch.
    if (find(top, kROS)) {
        const DictEntry *fdArray = find(top, kFDArray);
        const DictEntry *fdSelect = find(top, kFDSelect);
        if (!fdArray || !fdSelect || fdArray->values.size() != 1 || fdSelect->values.size() != 1)
            return failed("the CIDFont has no FDArray or FDSelect");
        for (const Range &r : src.index(fdArray->values[0], end)) {
            FontDict fd;
            fd.font = src.dict(r);
            if (!src.ok() || !readPrivate(src, fd.font, fd))
                return failed("a Font DICT of the CIDFont cannot be read");
            fds.append(fd);
        }
        const qint64 sel = fdSelect->values[0];
        const quint32 format = src.u8(sel);
        if (format == 0) {
            for (qsizetype g = 0; g < glyphs.size(); ++g)
                fdOf[size_t(g)] = quint8(src.u8(sel + 1 + g));
        } else if (format == 3) {
            // Ranges in glyph order, each up to the next one's first glyph.
            const quint32 ranges = src.u16(sel + 1);
            quint32 covered = 0;
            for (quint32 i = 0; i < ranges && src.ok(); ++i) {
                const qint64 r = sel + 3 + qint64(i) * 3;
                // `next` is the first glyph of the following range or, after the last range, the
                // closing glyph number. Ranges starting at 0 and 5 with a closing 9 cover glyphs 0
                // to 4 and 5 to 8.
                const quint32 first = src.u16(r), fd = src.u8(r + 2), next = src.u16(r + 3);
                if (first != covered || next <= first)
                    return failed("the CIDFont's FDSelect is out of order");
                for (quint32 g = first; g < next && g < quint32(glyphs.size()); ++g)
                    fdOf[g] = quint8(fd);
                covered = next;
            }
        } else {
            return failed("the CIDFont's FDSelect has an unknown format");
        }
        // There is at least one glyph, so an empty FDArray fails here too and fds has an entry
        // from this point on.
        for (const quint8 fd : fdOf)
            if (fd >= fds.size())
                return failed("the CIDFont's FDSelect names a Font DICT it does not have");
    } else {
        FontDict fd;
        if (!readPrivate(src, top, fd))
            return failed("the CFF table has no Private DICT");
        fds.append(fd);
    }
    if (!src.ok())
        return failed("the CFF table cannot be read");

    // Glyph 0 is .notdef, CID 0; then the CIDs in ascending order.
    QList<CffCidGlyph> order;
    for (const CffCidGlyph &c : cids) {
        if (c.glyph >= glyphs.size())
            return failed("a glyph is not in the CFF table");
        if (c.cid != 0)
            order.append(c);
    }
    // Stability matters for duplicates: of glyphs 3 and 9 both requested for CID 7, in that order,
    // 3 stays in front and std::unique keeps it. One glyph under two CIDs is kept twice.
    std::stable_sort(order.begin(), order.end(), [](const CffCidGlyph &a, const CffCidGlyph &b) { return a.cid < b.cid; });
    order.erase(std::unique(order.begin(), order.end(),
                            [](const CffCidGlyph &a, const CffCidGlyph &b) { return a.cid == b.cid; }),
                order.end());
    // Added after sorting so that it is new glyph 0. From here on, an index into `order` is a
    // glyph number in the new font.
    order.prepend(CffCidGlyph{0, 0});
    const qsizetype count = order.size();

    // charset: ranges of CIDs (format 2) or one CID per glyph (format 0).
    QByteArray ranges;
    qsizetype rangeCount = 0;
    for (qsizetype i = 1; i < count;) {
        qsizetype j = i + 1;
        while (j < count && order[j].cid == order[j - 1].cid + 1)
            ++j;
        putBe(ranges, order[i].cid, 2);
        putBe(ranges, quint32(j - i - 1), 2);
        ++rangeCount;
        i = j;
    }
    QByteArray charset;
    // A range costs four bytes and a single CID two. CIDs 5, 6, 7 and 20 make two ranges, 8 bytes
    // either way, so format 0 is used; adding 8 makes it 8 against 10 and format 2 wins.
    if (rangeCount * 4 < (count - 1) * 2) {
        charset += char(2);
        charset += ranges;
    } else {
        charset += char(0);
        for (qsizetype i = 1; i < count; ++i)
            putBe(charset, order[i].cid, 2);
    }

    // FDSelect: ranges of glyphs of one Font DICT (format 3).
    QByteArray selRanges;
    quint32 selCount = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const quint8 fd = fdOf[order[i].glyph];
        // A range opens when the Font DICT changes: glyphs using 0, 0, 1, 1, 0 give ranges at 0, 2
        // and 4, then the closing count 5 written below.
        if (i == 0 || fd != fdOf[order[i - 1].glyph]) {
            putBe(selRanges, quint32(i), 2);
            selRanges += char(fd);
            ++selCount;
        }
    }
    QByteArray fdSelect;
    fdSelect += char(3);
    putBe(fdSelect, selCount, 2);
    fdSelect += selRanges;
    putBe(fdSelect, quint32(count), 2);

    // A name-keyed font's accented letters made of two glyphs are drawn
    // out: a CIDFont has no encoding to find the two by.
    CffCharStrings drawn;
    const bool nameKeyed = !find(top, kROS);
    if (nameKeyed) {
        drawn.glyphs = cffViews(source, glyphs);
        CffSource global(globalSubrs), local(fds[0].subrs);
        qint64 unused = 0;
        drawn.globalSubrs = cffViews(globalSubrs, global.index(0, unused));
        // An empty array is not a readable INDEX: index() would clear the flag and fail a font
        // that simply has no local subroutines.
        if (!fds[0].subrs.isEmpty())
            drawn.localSubrs = cffViews(fds[0].subrs, local.index(0, unused));
        if (!global.ok() || !local.ok() || !readCffCharset(src, top, glyphs.size(), drawn.glyphOfSid))
            return failed("the CFF table's charset or subroutines cannot be read");
    }
    QList<QByteArray> strings;
    strings.reserve(count);
    for (const CffCidGlyph &c : order) {
        if (nameKeyed) {
            bool seac = false;
            QString why;
            const QByteArray expanded = ExpandSeacCharString(drawn, c.glyph, &seac, &why);
            // When `seac` is set, the expanded charstring replaces the original, and an empty one
            // ends the whole conversion. Otherwise the glyph's own bytes are copied below.
            if (seac) {
                if (expanded.isEmpty()) {
                    if (error)
                        *error = why;
                    return QByteArray();
                }
                strings.append(expanded);
                continue;
            }
        }
        strings.append(source.mid(glyphs[c.glyph].start, glyphs[c.glyph].end - glyphs[c.glyph].start));
    }
    const QByteArray charStringsIndex = makeIndex(strings);

    QList<QByteArray> privates;
    // These can be built before the layout is known because the one offset inside, Subrs, is
    // relative to the DICT itself.
    for (const FontDict &fd : fds)
        privates.append(writePrivate(fd));

    // The Font DICTs with their Private DICTs' sizes and offsets.
    auto fontDicts = [&](qint64 privateStart) {
        QList<QByteArray> out;
        qint64 p = privateStart;
        for (qsizetype i = 0; i < fds.size(); ++i) {
            QByteArray d;
            for (const DictEntry &e : fds[i].font)
                if (e.op != kPrivate && e.op != 1238) { // FontName is a string the new font lacks
                    d += e.operands;
                    putOp(d, e.op);
                }
            putInt5(d, privates[i].size());
            putInt5(d, p);
            putOp(d, kPrivate);
            out.append(d);
            p += privates[i].size() + fds[i].subrs.size();
        }
        return makeIndex(out);
    };
    auto topDict = [&](qint64 charsetAt, qint64 selectAt, qint64 stringsAt, qint64 arrayAt) {
        QByteArray d;
        // ROS has to be the first operator in a CIDFont's Top DICT, so it goes ahead of the copied
        // entries.
        putInt(d, 391); // "Adobe", the first string of the font's own
        putInt(d, 392); // "Identity"
        putInt(d, 0);
        putOp(d, kROS);
        // What draws the glyphs; names, unique IDs and offsets stay behind.
        for (const DictEntry &e : top)
            if ((e.op >= kIsFixedPitch && e.op <= kStrokeWidth) || e.op == kFontBBox) {
                d += e.operands;
                putOp(d, e.op);
            }
        // The count is one above the highest CID, which is last in the sorted order. With no
        // glyphs requested it is 1.
        putInt(d, qint32(order.back().cid) + 1);
        putOp(d, kCIDCount);
        putInt5(d, charsetAt);
        putOp(d, kCharset);
        putInt5(d, selectAt);
        putOp(d, kFDSelect);
        putInt5(d, stringsAt);
        putOp(d, kCharStrings);
        putInt5(d, arrayAt);
        putOp(d, kFDArray);
        return makeIndex({d});
    };

    QByteArray out;
    out += char(1);
    out += char(0);
    // The header's length, the same byte that the reader takes from position 2 of the source.
    out += char(4);
    out += char(4);
    out += makeIndex({name});
    const qint64 topAt = out.size();
    // The zeros serve only to measure: the offsets have a fixed width, so the Top DICT INDEX is
    // the same size with the real values. The sums from here to privateAt must follow the order in
    // which the blocks are appended below.
    const qint64 charsetAt = topAt + topDict(0, 0, 0, 0).size() + makeIndex({"Adobe", "Identity"}).size()
                             + globalSubrs.size();
    const qint64 selectAt = charsetAt + charset.size();
    const qint64 stringsAt = selectAt + fdSelect.size();
    const qint64 arrayAt = stringsAt + charStringsIndex.size();
    const qint64 privateAt = arrayAt + fontDicts(0).size();
    out += topDict(charsetAt, selectAt, stringsAt, arrayAt);
    out += makeIndex({"Adobe", "Identity"});
    out += globalSubrs;
    out += charset;
    out += fdSelect;
    out += charStringsIndex;
    out += fontDicts(privateAt);
    // Each Private DICT and its subroutines must stay adjacent and in fds order, since fontDicts
    // and writePrivate worked out their offsets that way.
    for (qsizetype i = 0; i < fds.size(); ++i) {
        out += privates[i];
        out += fds[i].subrs;
    }
    return out;
}
