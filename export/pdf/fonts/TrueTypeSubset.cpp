// The subset of a TrueType font that the PDF embeds: same glyph count and
// indices, outlines only for the glyphs used, tables packed behind a new
// directory, all in the font's own block.
#include "export/pdf/fonts/TrueTypeFont.h"
#include "export/pdf/fonts/SfntFile.h"
#include <QSet>
#include <algorithm>
#include <cstring>
#include <map>

// The kept values are characters or glyph indices. Nothing here tells which; PackFont's uniscribe
// argument decides it for the whole list. A value already held is ignored, so the list stays in
// order of first use until RebuildGlyphTables sorts it.
void TrueTypeFont::AddCharacterToKeepList(quint16 ch)
{
    if (!ListOfUsedGlyphs.contains(ch))
        ListOfUsedGlyphs.append(ch);
}

void TrueTypeFont::setUsedGlyphs(const QList<qint64> &glyphs)
{
    ListOfUsedGlyphs.clear();
    QSet<quint16> seen;
    for (qint64 v : glyphs) {
        // The range check comes before the narrowing, since quint16(65537) would otherwise pass as
        // 1.
        if (v < 0 || v > 0xFFFF)
            Raise(QStringLiteral("Format error"));
        if (!seen.contains(quint16(v))) {
            seen.insert(quint16(v));
            ListOfUsedGlyphs.append(quint16(v));
        }
    }
}

// Scales the advance from font units to thousandths of an em, rounding down: 1229 units at 2048
// per em give 1229000 / 2048 = 600. The product cannot overflow, as a 16-bit advance times 1000
// fits in 32 bits. The caller must have ruled out a zero unitsPerEm, as BuildGlyphIndexList does.
qint32 TrueTypeFont::HmtxWidth(quint16 g) const
{
    if (!horizontal_metrix_table)
        return 0;
    return qint32(quint32(horizontal_metrix_table->GetItem(g).advanceWidth) * 1000u / font_header->unitsPerEm());
}

qint32 TrueTypeFont::KerningCorrection(const QList<quint16> &used_glyphs, int pos, quint16 g, bool uniscribe,
                                       bool use_kerning) const
{
    // The last entry has no follower, so there is no pair to look up and the correction is 0.
    if (!use_kerning || pos + 1 >= used_glyphs.size() || !kerning_table)
        return 0;
    quint16 n = used_glyphs[pos + 1];
    if (!uniscribe)
        n = cmap_table ? cmap_table->GetGlyphIndex(n) : 0;
    const qint32 k = kerning_table->get_Item(quint32(n) * 65536u + g);
    // The division truncates toward zero: k = -50 at 2048 units per em gives -24.
    return k * 1000 / qint32(font_header->unitsPerEm());
}

void TrueTypeFont::BuildGlyphIndexList(const QList<quint16> &used_glyphs, bool uniscribe, bool decompose,
                                       bool collate, bool use_kerning)
{
    // A zero unitsPerEm is refused here because HmtxWidth and KerningCorrection divide by it.
    if (!font_header || !index_to_location || font_header->unitsPerEm() == 0)
        FormatError();
    if (!glyph_table)
        Raise(QStringLiteral("Glyph table not found"));
    Indices.clear();
    GlyphWidths.clear();
    QSet<quint16> held;
    // Indices and GlyphWidths grow together, so the same position in both belongs to one glyph;
    // get_GlyphWidth relies on that. The held set answers membership without searching Indices.
    auto add = [&](quint16 glyph, qint32 width) {
        Indices.append(glyph);
        GlyphWidths.append(width);
        held.insert(glyph);
    };
    const int count = GlyphCount();
    for (int pos = 0; pos < used_glyphs.size(); ++pos) {
        const quint16 ch = used_glyphs[pos];
        // A character without a mapping becomes glyph 0, which is then kept like any other glyph.
        const quint16 g = uniscribe ? ch : (cmap_table ? cmap_table->GetGlyphIndex(ch) : 0);
        // A glyph the font does not have is left out.
        if (g >= count)
            continue;
        quint32 location = 0;
        const quint16 length = index_to_location->GetGlyph(g, font_header, location);
        // Every glyph, a component or an empty one too, has its own advance.
        if (length != 0) {
            // The list works as a stack, hence the reversal: components come out in their stored
            // order, each followed by its own components. With collate and decompose set, glyph 5
            // made of 3 and 7, where 3 is made of 9, yields 3, 9, 7, 5, the composite itself last.
            QList<quint16> pending = glyph_table->CheckGlyph(location, length);
            std::reverse(pending.begin(), pending.end());
            while (!pending.isEmpty()) {
                const quint16 c = pending.takeLast();
                // With collate but not decompose, no component is added. With both, one already
                // held is skipped. Without collate, direct components are added, repeats included,
                // and not opened further.
                if (c >= count || (collate && (!decompose || held.contains(c))))
                    continue;
                add(c, HmtxWidth(c));
                // Components of a component are kept too, else an accent
                // built on a composite base loses that base's outline. The
                // held set ends cycles: each glyph is opened once.
                if (!(collate && decompose))
                    continue;
                quint32 at = 0;
                const quint16 size = index_to_location->GetGlyph(c, font_header, at);
                QList<quint16> nested = glyph_table->CheckGlyph(at, size);
                std::reverse(nested.begin(), nested.end());
                pending.append(nested);
            }
            // A glyph that already came in as a component keeps the plain advance it was given
            // there, without a kerning correction.
            if (collate && held.contains(g))
                continue;
            add(g, HmtxWidth(g) - KerningCorrection(used_glyphs, pos, g, uniscribe, use_kerning));
        } else if (!held.contains(g)) {
            add(g, HmtxWidth(g) - KerningCorrection(used_glyphs, pos, g, uniscribe, use_kerning));
        }
    }
}

qint32 TrueTypeFont::get_GlyphWidth(quint16 glph) const
{
    const qsizetype i = Indices.indexOf(glph);
    return i < 0 ? 0 : GlyphWidths.value(i);
}

// Rewrites glyf and loca in the block so that only the glyphs in Indices keep outlines, while
// glyph numbers stay as they were. It has to run before the tables are moved, because it reads the
// outlines through glyph_table_ptr, which was set at load time.
void TrueTypeFont::RebuildGlyphTables(bool uniscribe)
{
    if (!glyph_table)
        Raise(QStringLiteral("Glyph table not found"));
    const qint16 format = font_header->indexToLocFormat();
    if (format != 0 && format != 1)
        Raise(QStringLiteral("Unknown IndexToLoc value"));
    IndexToLocationClass *loca = index_to_location;
    if (!loca || (format == 0 && !loca->Short) || (format == 1 && !loca->Long))
        FormatError();
    std::sort(ListOfUsedGlyphs.begin(), ListOfUsedGlyphs.end());
    // Collating leaves each glyph in Indices once, which the ascending walk over the sorted copy
    // depends on.
    BuildGlyphIndexList(ListOfUsedGlyphs, uniscribe, true, true, true);

    QList<quint16> sorted = Indices;
    std::sort(sorted.begin(), sorted.end());

    // Sources are read from a copy: the live entries change as we go.
    const QList<quint16> srcShort = loca->ShortIndexToLocation;
    const QList<quint32> srcLong = loca->LongIndexToLocation;
    const int entries = loca->EntryCount();
    auto source = [&](quint16 g, qint64 &location) -> qint64 {
        if (format == 0) {
            location = qint64(srcShort[g]) * 2;
            return quint16((srcShort[g + 1] - srcShort[g]) * 2);
        }
        location = srcLong[g];
        return quint16(srcLong[g + 1] - srcLong[g]);
    };
    // In the short format the lengths summed into v are even, so halving v loses nothing.
    auto setEntry = [&](int k, qint64 v) {
        if (format == 0)
            loca->ShortIndexToLocation[k] = quint16(v / 2);
        else
            loca->LongIndexToLocation[k] = quint32(v);
    };

    const qint64 glyfLength = glyph_table->length();
    qint64 total = 0;
    for (quint16 g : sorted) {
        qint64 location = 0;
        total += source(g, location);
    }
    // Glyphs that overlap in the source would not fit where glyf stands.
    if (total > glyfLength)
        FormatError();
    // A separate buffer is needed because the result goes back over the source outlines, some of
    // which would still be unread.
    QByteArray glyf(total, '\0');
    int e = 0;
    qint64 v = 0;
    // Entries from e up to g get the current end v, so an unused glyph between two kept ones
    // starts and ends at the same place and is empty. In the long format, keeping glyph 0 (100
    // bytes) and glyph 3 (60 bytes) sets entry 0 to 0, entries 1 to 3 to 100 and the rest to 160.
    for (quint16 g : sorted) {
        for (int k = e; k <= g; ++k)
            setEntry(k, v);
        e = g + 1;
        qint64 location = 0;
        const qint64 len = source(g, location);
        if (location + len > glyfLength)
            FormatError();
        std::memcpy(glyf.data() + v, glyph_table->glyph_table_ptr + location, size_t(len));
        v += len;
    }
    std::memcpy(block.data + glyph_table->offset(), glyf.constData(), size_t(v));
    // The new length has to stand before the checksum is taken and before PackFont moves the
    // table.
    glyph_table->setLength(quint32(v));

    // The remaining entries, the closing one included, repeat the end of the data, so later glyphs
    // are empty too.
    for (int k = e; k < entries; ++k)
        setEntry(k, v);
    quint8 *p = CheckedPtr(block, loca->offset(), qint64(entries) * (format == 0 ? 2 : 4));
    for (int k = 0; k < entries; ++k) {
        if (format == 0)
            WriteUInt16(p + 2 * k, loca->ShortIndexToLocation[k]);
        else
            WriteUInt32(p + 4 * k, loca->LongIndexToLocation[k]);
    }
    loca->setCheckSum(CalcTableChecksum(loca));
    glyph_table->setCheckSum(CalcTableChecksum(glyph_table));
}

bool TrueTypeFont::IsDroppedFromSubset(quint32 tag)
{
    // Layout tables: a reader of a CID font draws glyphs by index at the
    // advances the PDF gives, and shapes nothing.
    static const quint32 dropped[] = {TrueTypeTable::MakeTag("GPOS"), TrueTypeTable::MakeTag("GSUB"),
                                      TrueTypeTable::MakeTag("GDEF"), TrueTypeTable::MakeTag("kern"),
                                      TrueTypeTable::MakeTag("JSTF"), TrueTypeTable::MakeTag("BASE"),
                                      TrueTypeTable::MakeTag("FFTM")};
    return std::find(std::begin(dropped), std::end(dropped), tag) != std::end(dropped);
}

// The pointers are borrowed. ListOfTables still holds the dropped tables, so kern stays available
// for the width corrections.
std::vector<TrueTypeTable *> TrueTypeFont::SubsetTables() const
{
    std::vector<TrueTypeTable *> kept;
    for (TrueTypeTable *t : ListOfTables)
        if (!IsDroppedFromSubset(t->tag()))
            kept.push_back(t);
    return kept;
}

// PackFont writes tables toward the front of the same block. Taken in another order, a table could
// overwrite one that has not been moved yet.
std::vector<TrueTypeTable *> TrueTypeFont::TablesInFileOrder() const
{
    std::vector<TrueTypeTable *> order = SubsetTables();
    std::stable_sort(order.begin(), order.end(),
                     [](const TrueTypeTable *a, const TrueTypeTable *b) { return a->offset() < b->offset(); });
    return order;
}

QByteArray TrueTypeFont::PackFont(bool uniscribe)
{
    if (!font_header)
        FormatError();
    // The order can be taken before the rebuild, which changes glyf's length but no table's
    // offset.
    const std::vector<TrueTypeTable *> order = TablesInFileOrder();
    RebuildGlyphTables(uniscribe);
    // The tables packed one after another in the block, then written out
    // with a directory of their own.
    qint64 next = 12 + 16 * qint64(order.size());
    std::map<QByteArray, QByteArray> tables;
    for (TrueTypeTable *t : order) {
        // Save also records the table's new offset, from which the copy below is read. Some Save
        // methods return an end they do not round, so the boundary is checked after each table.
        next = t->Save(block, next);
        if (next % 4 != 0)
            Raise(QStringLiteral("Align error"));
        QByteArray tag(4, '\0');
        WriteUInt32(reinterpret_cast<quint8 *>(tag.data()), t->tag());
        // The length is read after Save because Save may change it: post shrinks to 32 bytes
        // there. If a tag occurs twice, the table later in file order replaces the earlier one.
        tables[tag] = QByteArray(reinterpret_cast<const char *>(CheckedPtr(block, t->offset(), t->length())),
                                 qsizetype(t->length()));
    }
    QByteArray version(4, '\0');
    WriteUInt32(reinterpret_cast<quint8 *>(version.data()), dir.sfntversion);
    return WriteSfntFile(version, std::move(tables));
}
