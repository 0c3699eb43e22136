/*
 * Reads and writes composite glyph records and appends new composite glyphs to a finished TrueType
 * font. AddCompositeGlyphs splits the file into a map of tables, builds new glyf, hmtx and loca
 * data next to the old, patches the counts in head, hhea and maxp, and has WriteSfntFile join the
 * tables again. The font's own glyphs keep their numbers and their offsets in glyf, since text
 * already refers to them by number. Reads from the tables go through checked helpers or
 * GlyphLocation, so damaged data ends in a format error.
 */
#include "export/pdf/fonts/TrueTypeComposites.h"
#include "export/pdf/fonts/SfntFile.h"
#include "export/pdf/fonts/TTFHelpers.h"

#include <algorithm>
#include <map>

namespace {

using TTF = TTF_Helpers;

const quint8 *at(const QByteArray &b, qsizetype offset, qsizetype length)
{
    // The length is compared with what is left after offset, so the two are not added and cannot
    // overflow.
    if (offset < 0 || length < 0 || offset > b.size() || length > b.size() - offset)
        TTF::FormatError();
    return reinterpret_cast<const quint8 *>(b.constData()) + offset;
}
quint16 u16(const QByteArray &b, qsizetype offset) { return TTF::ReadUInt16(at(b, offset, 2)); }
qint16 s16(const QByteArray &b, qsizetype offset) { return TTF::ReadInt16(at(b, offset, 2)); }
quint32 u32(const QByteArray &b, qsizetype offset) { return TTF::ReadUInt32(at(b, offset, 4)); }
void set16(QByteArray &b, qsizetype offset, quint16 v)
{
    // Called for its check only. The write goes through data(), which detaches the array first, so
    // other copies that share the bytes stay unchanged.
    at(b, offset, 2);
    TTF::WriteUInt16(reinterpret_cast<quint8 *>(b.data()) + offset, v);
}
void set32(QByteArray &b, qsizetype offset, quint32 v)
{
    at(b, offset, 4);
    TTF::WriteUInt32(reinterpret_cast<quint8 *>(b.data()) + offset, v);
}
qint16 clamp16(int v) { return qint16(std::clamp(v, -32768, 32767)); }

// Tables whose entries are per glyph and that a PDF reader does not take
// from an embedded font: left out rather than made to count the new glyphs.
constexpr const char *kPerGlyphTables[] = {"hdmx", "LTSH", "VDMX", "vhea", "vmtx", "gvar", "HVAR", "VVAR",
                                           "MVAR", "cvar", "fvar", "avar", "STAT", "DSIG", "kern", "GPOS",
                                           "GSUB", "GDEF"};

} // namespace

QList<TrueTypeComponent> CompositeComponents(const quint8 *glyph, qint64 size)
{
    enum : quint16 { kWords = 0x0001, kXY = 0x0002, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040, kTwoByTwo = 0x0080 };
    QList<TrueTypeComponent> out;
    if (!glyph || size < 10 || TTF::ReadInt16(glyph) >= 0)
        return out;
    // Records start after the contour count and the four bounds, five 16-bit values in all.
    qint64 p = 10;
    quint16 flags = 0;
    do {
        if (p + 4 > size)
            TTF::FormatError();
        flags = TTF::ReadUInt16(glyph + p);
        TrueTypeComponent c;
        c.glyph = TTF::ReadUInt16(glyph + p + 2);
        p += 4;
        const qint64 arguments = flags & kWords ? 4 : 2;
        // Only one transform form applies, tested in this order: a single scale takes 2 bytes,
        // separate x and y scales 4, a two-by-two matrix 8. With word arguments and a single
        // scale, 4 + 2 bytes must follow the flags and glyph index.
        const qint64 transform = flags & kScale ? 2 : flags & kXYScale ? 4 : flags & kTwoByTwo ? 8 : 0;
        if (p + arguments + transform > size)
            TTF::FormatError();
        c.byOffset = flags & kXY;
        if (flags & kWords)
            c.offset = QPoint(TTF::ReadInt16(glyph + p), TTF::ReadInt16(glyph + p + 2));
        else
            c.offset = QPoint(qint8(glyph[p]), qint8(glyph[p + 1]));
        p += arguments;
        c.transform = QByteArray(reinterpret_cast<const char *>(glyph + p), transform);
        // The flags for word arguments, offsets and further records are dropped because
        // CompositeGlyphEntry sets them itself to suit what it writes. The flag for instructions
        // goes too, as they are not kept.
        p += transform;
        // The transform's kind, rounding, metrics, overlap and offset scaling.
        c.flags = flags & (kScale | kXYScale | kTwoByTwo | 0x0004 | 0x0200 | 0x0400 | 0x0800 | 0x1000);
        out.append(c);
    } while (flags & kMore);
    return out;
}

QByteArray CompositeGlyphEntry(const QRect &bounds, const QList<TrueTypeComponent> &components)
{
    QByteArray out;
    TTF::AppendUInt16(out, 0xFFFF); // numberOfContours -1: a composite
    for (const int v : {bounds.left(), bounds.top(), bounds.right(), bounds.bottom()})
        TTF::AppendUInt16(out, quint16(clamp16(v)));
    for (qsizetype k = 0; k < components.size(); ++k) {
        const TrueTypeComponent &c = components[k];
        // Offsets in words, as x and y values; more components follow.
        TTF::AppendUInt16(out, quint16(c.flags | 0x0001 | 0x0002 | (k + 1 < components.size() ? 0x0020 : 0)));
        TTF::AppendUInt16(out, c.glyph);
        TTF::AppendUInt16(out, quint16(clamp16(c.offset.x())));
        TTF::AppendUInt16(out, quint16(clamp16(c.offset.y())));
        out += c.transform;
    }
    return out;
}

bool GlyphLocation(const QByteArray &loca, bool longOffsets, quint32 g, quint32 &from, quint32 &to)
{
    const qsizetype size = longOffsets ? 4 : 2;
    // Both entry g and entry g + 1 must be there. A short table of 11 entries has 22 bytes and
    // serves glyphs 0 to 9: (9 + 2) * 2 = 22. The short form stores half the offset, hence the
    // doubling below.
    if ((qsizetype(g) + 2) * size > loca.size())
        return false;
    const auto *p = reinterpret_cast<const quint8 *>(loca.constData());
    auto at = [&](quint32 i) {
        return longOffsets ? TTF::ReadUInt32(p + 4 * qsizetype(i)) : quint32(TTF::ReadUInt16(p + 2 * qsizetype(i))) * 2;
    };
    from = at(g);
    to = at(g + 1);
    return true;
}

QByteArray AddCompositeGlyphs(const QByteArray &sfnt, const QList<TrueTypeComposite> &composites)
{
    if (composites.isEmpty())
        return sfnt;
    std::map<QByteArray, QByteArray> tables;
    const quint16 count = u16(sfnt, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 12 + 16 * qsizetype(i);
        const qsizetype offset = u32(sfnt, entry + 8), length = u32(sfnt, entry + 12);
        at(sfnt, offset, length);
        // The pieces are copies, so the edits below do not reach the caller's font. If a tag
        // occurs twice, the later record replaces the earlier one.
        tables[sfnt.mid(entry, 4)] = sfnt.mid(offset, length);
    }
    // After this check the lookups by operator[] find existing tables and do not add empty ones.
    for (const char *tag : {"head", "maxp", "hhea", "hmtx", "loca", "glyf"})
        if (!tables.count(tag))
            TTF::FormatError();
    // These three are references and are patched in place; map references stay valid while other
    // entries are replaced or erased. The next three are copies, because the originals are still
    // read while their replacements are built.
    QByteArray &head = tables["head"], &maxp = tables["maxp"], &hhea = tables["hhea"];
    const QByteArray hmtx = tables["hmtx"], loca = tables["loca"], source = tables["glyf"];
    const bool longLoca = s16(head, 50) != 0;
    const int glyphs = u16(maxp, 4);
    const int metrics = u16(hhea, 34);
    // With no metrics advanceOf would look up index -1; with more metrics than glyphs lsbOf would
    // not match the table's layout.
    if (metrics == 0 || metrics > glyphs)
        TTF::FormatError();
    auto location = [&](int g) -> quint32 {
        quint32 from = 0, to = 0;
        // GlyphLocation needs the entry after g as well, so it fails for g equal to the glyph
        // count. In a font of 10 glyphs, location(10) is therefore taken as the end of glyph 9.
        if (!GlyphLocation(loca, longLoca, quint32(g), from, to)) {
            // The last entry: the end of the last glyph.
            if (g == 0 || !GlyphLocation(loca, longLoca, quint32(g - 1), from, to))
                TTF::FormatError();
            return to;
        }
        return from;
    };
    // Glyphs from metrics on share the last advance and store only a side bearing. With 3 metrics,
    // glyph 5 takes its advance from byte 8 and its bearing from byte 12 + 2 * 2 = 16.
    auto advanceOf = [&](int g) { return u16(hmtx, 4 * qsizetype(std::min(g, metrics - 1))); };
    auto lsbOf = [&](int g) {
        return g < metrics ? s16(hmtx, 4 * qsizetype(g) + 2) : s16(hmtx, 4 * qsizetype(metrics) + 2 * qsizetype(g - metrics));
    };

    // Where each glyph starts; the new ones start where the font's end.
    QList<quint32> starts;
    for (int g = 0; g < glyphs; ++g)
        starts.append(location(g));
    if (location(glyphs) > quint32(source.size()))
        TTF::FormatError();
    QByteArray glyf = source;
    // Each glyph gets a full advance and bearing pair here, which is what lets hhea count all
    // glyphs as metrics below.
    QByteArray newHmtx;
    for (int g = 0; g < glyphs; ++g) {
        TTF::AppendUInt16(newHmtx, advanceOf(g));
        TTF::AppendUInt16(newHmtx, quint16(lsbOf(g)));
    }
    int maxElements = 0, maxPoints = 0, maxContours = 0, depth = 1;
    // The composite limits exist only in the 32-byte version 1.0 table; the shorter form has just
    // the glyph count.
    const int oldDepth = maxp.size() >= 32 && u32(maxp, 0) == 0x00010000 ? u16(maxp, 30) : 0;
    for (const TrueTypeComposite &c : composites) {
        // Aligned starts are also even, as the short location form needs, since it stores half of
        // each offset.
        while (glyf.size() % 4 != 0)
            glyf.append('\0');
        starts.append(quint32(glyf.size()));
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0, points = 0, contours = 0;
        bool any = false, nested = false;
        QList<TrueTypeComponent> parts;
        for (qsizetype k = 0; k < c.components.size(); ++k) {
            const int g = c.components[k];
            if (g >= glyphs)
                TTF::FormatError();
            // A component without an offset of its own is placed at (0, 0).
            const QPoint d = c.offsets.value(k);
            const quint32 from = location(g), to = location(g + 1);
            // An empty glyph, such as a space, has no header to read and must not pull the bounds
            // towards zero, but it is still listed as a component.
            if (to > from) {
                const qint16 n = s16(source, from);
                const int bx0 = s16(source, from + 2) + d.x(), by0 = s16(source, from + 4) + d.y();
                const int bx1 = s16(source, from + 6) + d.x(), by1 = s16(source, from + 8) + d.y();
                xMin = any ? std::min(xMin, bx0) : bx0;
                yMin = any ? std::min(yMin, by0) : by0;
                xMax = any ? std::max(xMax, bx1) : bx1;
                yMax = any ? std::max(yMax, by1) : by1;
                any = true;
                if (n > 0) {
                    contours += n;
                    // The last contour's end point is the highest point index, so one more is the
                    // number of points: with 2 contours it is read at from + 12, and 23 there
                    // means 24 points.
                    points += u16(source, from + 10 + 2 * qsizetype(n - 1)) + 1;
                } else if (n < 0) {
                    nested = true;
                }
            }
            TrueTypeComponent part;
            part.glyph = quint16(g);
            part.offset = d;
            parts.append(part);
        }
        // Built from two corner points, QRect gives back exactly these values as right() and
        // bottom(); a width and height would be off by one.
        glyf += CompositeGlyphEntry(QRect(QPoint(xMin, yMin), QPoint(xMax, yMax)), parts);
        TTF::AppendUInt16(newHmtx, quint16(std::clamp(c.advance, 0, 0xFFFF)));
        // The left side bearing equals the left bound, so the glyph is drawn without a shift.
        TTF::AppendUInt16(newHmtx, quint16(clamp16(xMin)));
        maxElements = std::max(maxElements, int(c.components.size()));
        maxPoints = std::max(maxPoints, points);
        maxContours = std::max(maxContours, contours);
        // A composite of simple glyphs has depth 1. One that contains a composite lies one level
        // above the deepest the font declares: 2 when maxp says 1 or gives no depth.
        depth = std::max(depth, nested ? std::max(oldDepth, 1) + 1 : 1);
    }
    while (glyf.size() % 4 != 0)
        glyf.append('\0');
    // Closing entry, the end of the last glyph: starts now holds total + 1 values, as the loop
    // below expects.
    starts.append(quint32(glyf.size()));
    const int total = glyphs + int(composites.size());

    // Short locations count words up to 0x1FFFE bytes.
    const bool wide = longLoca || glyf.size() > 0x1FFFE;
    QByteArray newLoca;
    for (int g = 0; g <= total; ++g) {
        if (wide)
            TTF::AppendUInt32(newLoca, starts[g]);
        else
            TTF::AppendUInt16(newLoca, quint16(starts[g] / 2));
    }
    set16(head, 50, wide ? 1 : 0);
    set16(hhea, 34, quint16(total));
    set16(maxp, 4, quint16(total));
    if (maxp.size() >= 32 && u32(maxp, 0) == 0x00010000) {
        // The limits are only raised, since the font's own glyphs may need more than the new ones.
        set16(maxp, 10, quint16(std::max<int>(u16(maxp, 10), maxPoints)));
        set16(maxp, 12, quint16(std::max<int>(u16(maxp, 12), maxContours)));
        set16(maxp, 28, quint16(std::max<int>(u16(maxp, 28), maxElements)));
        set16(maxp, 30, quint16(std::max(oldDepth, depth)));
    }
    tables["glyf"] = glyf;
    tables["loca"] = newLoca;
    tables["hmtx"] = newHmtx;
    // Glyph names are kept per glyph: a name table of none instead.
    if (tables.count("post") && tables["post"].size() >= 32 && u32(tables["post"], 0) == 0x00020000) {
        QByteArray post = tables["post"].left(32);
        set32(post, 0, 0x00030000);
        tables["post"] = post;
    }
    for (const char *tag : kPerGlyphTables)
        tables.erase(tag);

    // The file again: directory sorted by tag, tables on four-byte bounds.
    return WriteSfntFile(sfnt.left(4), std::move(tables));
}
