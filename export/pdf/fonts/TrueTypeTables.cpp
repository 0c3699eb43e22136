/*
 * Decodes the tables of a font block, answers lookups for glyph indices, advances, outline
 * positions, kerning and names, and writes several tables back at new offsets. Loading goes
 * through TableData, which rejects a table that leaves the block or is shorter than the part to be
 * read. Order matters: loca needs the loaded head for its format, and hmtx needs its metric count
 * set beforehand. The glyf and name classes keep pointers into the block instead of copies, so
 * these hold only while the block's bytes stay in place. The Save methods take a target offset and
 * return where the next table may start.
 */
#include "export/pdf/fonts/TrueTypeTables.h"
#include "export/pdf/fonts/TrueTypeComposites.h"
#include <cstring>

namespace {

// Only a to z are folded, independent of locale: "Arial" equals "ARIAL", but accented letters must
// match exactly.
bool sameIgnoringAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        ushort x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// Does no bounds check; the caller must have made sure that 2 * count bytes are there. The cast to
// T gives the sign: 0xFFFF read as qint16 is -1.
template <typename T>
QList<T> readArray(const quint8 *p, int count)
{
    QList<T> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(T(TTF_Helpers::ReadUInt16(p + 2 * i)));
    return out;
}

} // namespace

// cmap

void CmapTableClass::LoadCmapTable(const TTFBlock &font)
{
    const quint8 *t = TableData(font, 4);
    const qint64 len = entry.length;
    const int numTables = ReadUInt16(t + 2);
    // The 4-byte header is followed by 8-byte encoding records, which must fit before any is read.
    if (4 + 8 * qint64(numTables) > len)
        FormatError();
    for (int r = 0; r < numTables; ++r) {
        const quint8 *rec = t + 4 + 8 * r;
        // Only platform 3 with encoding 1, the Windows Unicode BMP mapping, is used. If several
        // such records hold format 4, the last one read replaces the others.
        if (ReadUInt16(rec) != 3 || ReadUInt16(rec + 2) != 1)
            continue;
        // The offset counts from the start of cmap; 4 bytes are needed there for the subtable's
        // format and length.
        const qint64 sub = ReadUInt32(rec + 4);
        if (sub + 4 > len)
            FormatError();
        const quint8 *s = t + sub;
        switch (ReadUInt16(s)) {
        case 0:
            Raise(QStringLiteral("TO DO: ByteEncoding cmap format not implemented"));
        case 2:
            Raise(QStringLiteral("TO DO: HighByteMapping cmap format not implemented"));
        case 6:
            Raise(QStringLiteral("TO DO: TrimmedTable cmap format not implemented"));
        case 4:
            break;
        default:
            continue;
        }
        const qint64 subLen = ReadUInt16(s + 2);
        if (subLen < 16 || sub + subLen > len)
            FormatError();
        // The file stores twice the segment count. The fixed part is 14 header bytes, four arrays
        // of 2 bytes per segment and a 2-byte pad after endCount. Two segments put endCount at 14,
        // startCount at 20, idDelta at 24, idRangeOffset at 28 and the glyph array at 32.
        const int seg = ReadUInt16(s + 6) / 2;
        if (16 + 8 * qint64(seg) > subLen)
            FormatError();
        segment_count = seg;
        endCount = readArray<quint16>(s + 14, seg);
        startCount = readArray<quint16>(s + 16 + 2 * seg, seg);
        idDelta = readArray<qint16>(s + 16 + 4 * seg, seg);
        idRangeOffset = readArray<quint16>(s + 16 + 6 * seg, seg);
        GlyphIndexArray = readArray<quint16>(s + 16 + 8 * seg, int((subLen - 16 - 8 * seg) / 2));
    }
}

quint16 CmapTableClass::GetGlyphIndex(quint16 ch) const
{
    // Segments are expected in ascending endCount order, so the first one that ends at or after ch
    // decides; if it starts after ch, the character lies in a gap and maps to glyph 0.
    for (int i = 0; i < segment_count; ++i) {
        if (endCount[i] < ch)
            continue;
        if (ch < startCount[i])
            return 0;
        // The sum wraps at 16 bits, as the format intends: character 65 with delta -29 gives glyph
        // 36.
        if (idRangeOffset[i] == 0)
            return quint16(ch + idDelta[i]);
        // idRangeOffset is a byte distance from its own entry, so the entries from i to the end of
        // that array are subtracted to get an index into GlyphIndexArray. With 4 segments, i = 2,
        // offset 8 and ch 3 past the start, the index is 4 + 3 + 2 - 4 = 5. The mask turns a
        // negative result into a large one, which the size check then rejects.
        const int idx = (idRangeOffset[i] / 2 + (ch - startCount[i]) + i - segment_count) & 0xFFFF;
        if (idx >= GlyphIndexArray.size())
            return 0;
        const quint16 g = GlyphIndexArray[idx];
        // A stored 0 means no glyph and must not be shifted by the delta.
        return g == 0 ? 0 : quint16(g + idDelta[i]);
    }
    return 0;
}

// head

void FontHeaderClass::Load(const TTFBlock &font)
{
    const quint8 *t = TableData(font, 54);
    // The block is only read here (its bytes may be shared); the subset
    // zeroes the adjustment in the block before it sums it.
    std::memcpy(header.bytes.data(), t, 54);
    std::memset(&header.bytes[8], 0, 4);
}

// header_ptr is the start of the data that entry.offset counts from, not the address of head
// itself. The caller must provide 54 writable bytes at that offset.
void FontHeaderClass::SaveFontHeader(quint8 *header_ptr, quint32 CheckSum) const
{
    quint8 *p = header_ptr + entry.offset;
    std::memcpy(p, header.bytes.data(), 54);
    WriteUInt32(p + 8, CheckSum);
}

// glyf

void GlyphTableClass::Load(const TTFBlock &font)
{
    // Kept as a pointer into the block; CheckGlyph and the subset read outlines through it.
    glyph_table_ptr = TableData(font);
}

QList<quint16> GlyphTableClass::CheckGlyph(qint64 glyph_offset, qint64 glyph_size) const
{
    QList<quint16> components;
    // An empty glyph has no header, so it must return before the 10-byte minimum below would
    // reject it.
    if (glyph_size == 0)
        return components;
    if (!glyph_table_ptr || glyph_offset < 0 || glyph_size < 10
        || glyph_offset + glyph_size > qint64(entry.length))
        FormatError();
    for (const TrueTypeComponent &c : CompositeComponents(glyph_table_ptr + glyph_offset, glyph_size))
        components.append(c.glyph);
    return components;
}

// GSUB

void GlyphSubstitutionClass::Load(const TTFBlock &font)
{
    // Only the header is decoded; the list offsets are kept as stored, relative to the start of
    // the table.
    const quint8 *t = TableData(font, 10);
    header.Version = ReadUInt32(t);
    header.ScriptList = ReadUInt16(t + 4);
    header.FeatureList = ReadUInt16(t + 6);
    header.LookupList = ReadUInt16(t + 8);
}

// hhea

void HorizontalHeaderClass::Load(const TTFBlock &font)
{
    std::memcpy(HorizontalHeader.data(), TableData(font, 36), 36);
}

qint64 HorizontalHeaderClass::Save(const TTFBlock &font, qint64 offset)
{
    // MoveTo carries the whole table, then the 36 bytes in memory replace its start. The returned
    // end is not rounded; with the usual length of 36 it is a 4-byte boundary, which PackFont
    // requires.
    MoveTo(font, offset, entry.length);
    std::memcpy(font.data + offset, HorizontalHeader.data(), 36);
    return offset + entry.length;
}

// hmtx

void HorizontalMetrixClass::Load(const TTFBlock &font)
{
    const quint8 *t = TableData(font);
    // NumberOfMetrics must be set before this call; each metric takes 4 bytes, an unsigned advance
    // and a signed side bearing.
    if (NumberOfMetrics < 0 || 4 * qint64(NumberOfMetrics) > qint64(entry.length))
        FormatError();
    MetrixTable.clear();
    MetrixTable.reserve(NumberOfMetrics);
    for (int i = 0; i < NumberOfMetrics; ++i)
        MetrixTable.append({ReadUInt16(t + 4 * i), ReadInt16(t + 4 * i + 2)});
}

longHorMetric HorizontalMetrixClass::GetItem(int index) const
{
    if (MetrixTable.isEmpty())
        return {};
    if (index >= 0 && index < MetrixTable.size())
        return MetrixTable[index];
    // Glyphs past the last metric share its advance, as in monospaced fonts: with 3 metrics, glyph
    // 10 gets entry 2.
    return MetrixTable.last();
}

// loca

void IndexToLocationClass::LoadIndexToLocation(const TTFBlock &font, const FontHeaderClass *font_header)
{
    if (!font_header)
        FormatError();
    const quint8 *t = TableData(font);
    // Both formats are reset first, so that a reload leaves no entries of the other format behind.
    Short = Long = false;
    ShortIndexToLocation.clear();
    LongIndexToLocation.clear();
    switch (font_header->indexToLocFormat()) {
    case 0:
        Short = true;
        ShortIndexToLocation = readArray<quint16>(t, int(entry.length / 2));
        break;
    case 1: {
        Long = true;
        const int n = int(entry.length / 4);
        LongIndexToLocation.reserve(n);
        for (int i = 0; i < n; ++i)
            LongIndexToLocation.append(ReadUInt32(t + 4 * i));
        break;
    }
    default:
        Raise(QStringLiteral("Unsupported Index to Location format"));
    }
}

// A glyph's length is the distance to the next entry, so n entries describe n - 1 glyphs. Short
// entries count 2-byte units: 50 followed by 80 gives location 100 and length 60. An index out of
// range, or a format other than the loaded one, returns 0 and looks like an empty glyph.
quint16 IndexToLocationClass::GetGlyph(int i2l_idx, const FontHeaderClass *font_header, quint32 &location) const
{
    location = 0;
    const int format = font_header ? font_header->indexToLocFormat() : -1;
    if (format == 0 && Short && i2l_idx >= 0 && i2l_idx + 1 < ShortIndexToLocation.size()) {
        location = quint32(ShortIndexToLocation[i2l_idx]) * 2;
        return quint16((ShortIndexToLocation[i2l_idx + 1] - ShortIndexToLocation[i2l_idx]) * 2);
    }
    if (format == 1 && Long && i2l_idx >= 0 && i2l_idx + 1 < LongIndexToLocation.size()) {
        location = LongIndexToLocation[i2l_idx];
        return quint16(LongIndexToLocation[i2l_idx + 1] - LongIndexToLocation[i2l_idx]);
    }
    return 0;
}

// kern

KerningSubtableClass::KerningSubtableClass(const quint8 *p, qint64 available)
{
    for (int i = 0; i < 3; ++i)
        common_header[i] = ReadUInt16(p + 2 * i);
    if (common_header[0] != 1 || available < 14)
        return;
    for (int i = 0; i < 4; ++i)
        format_zero[i] = ReadUInt16(p + 6 + 2 * i);
    // Pairs are read only as far as both the declared length and the bytes present allow. After 14
    // header bytes each takes 6, so a limit of 32 admits 3 pairs whatever the count says.
    const qint64 limit = qMin<qint64>(Length(), available);
    for (qint64 k = 0; k < format_zero[0] && 14 + 6 * (k + 1) <= limit; ++k) {
        const quint8 *pair = p + 14 + 6 * k;
        // The first glyph index of the pair fills the upper 16 bits: 3 and 5 give 196613. Of
        // repeated pairs the first one counts.
        const quint32 key = (quint32(ReadUInt16(pair)) << 16) | ReadUInt16(pair + 2);
        if (!zero_pairs.contains(key))
            zero_pairs.insert(key, ReadInt16(pair + 4));
    }
}

qint16 KerningSubtableClass::get_Item(quint32 inx) const
{
    return zero_pairs.value(inx, 0);
}

void KerningTableClass::Load(const TTFBlock &font)
{
    const quint8 *t = TableData(font, 4);
    header.Version = ReadUInt16(t);
    header.nTables = ReadUInt16(t + 2);
    kerning_subtables_collection.clear();
    qint64 pos = 4;
    for (int i = 0; i < header.nTables && pos + 6 <= qint64(entry.length); ++i) {
        auto sub = std::make_unique<KerningSubtableClass>(t + pos, entry.length - pos);
        const quint16 len = sub->Length();
        kerning_subtables_collection.push_back(std::move(sub));
        // A zero length would leave pos in place and read the same subtable again.
        if (len == 0)
            break;
        pos += len;
    }
}

qint16 KerningTableClass::get_Item(quint32 idx) const
{
    // Only the first subtable is consulted, even when more were loaded.
    return kerning_subtables_collection.empty() ? 0 : kerning_subtables_collection.front()->get_Item(idx);
}

// name

void NameTableClass::Load(const TTFBlock &font)
{
    const quint8 *t = TableData(font, 6);
    name_header.TableVersion = ReadUInt16(t);
    name_header.Count = ReadUInt16(t + 2);
    name_header.stringOffset = ReadUInt16(t + 4);
    m_tableLength = entry.length;
    // The strings may start right at the table's end, which leaves no string bytes; records with
    // text are then skipped later.
    if (6 + 12 * qint64(name_header.Count) > m_tableLength || name_header.stringOffset > m_tableLength)
        FormatError();
    records_ptr = t + 6;
    strings_ptr = t + name_header.stringOffset;
    m_stringsLength = m_tableLength - name_header.stringOffset;
}

// An empty filter takes the first readable match. With a filter the search stops at an equal name;
// if none is equal, text holds the last readable match and the result is still true, so true alone
// does not mean the filter matched.
bool NameTableClass::IsHasFontName(quint8 nameId, const QString &filter, QString &text) const
{
    text.clear();
    bool found = false;
    if (!records_ptr)
        return false;
    for (int r = 0; r < name_header.Count; ++r) {
        const quint8 *rec = records_ptr + 12 * r;
        const quint16 platform = ReadUInt16(rec);
        const quint16 encoding = ReadUInt16(rec + 2);
        const quint16 nameID = ReadUInt16(rec + 6);
        const quint16 len = ReadUInt16(rec + 8);
        const quint16 off = ReadUInt16(rec + 10);
        if (platform != Platform || (nameID & 0xFF) != nameId || (platform == 3 && encoding != 1))
            continue;
        // A record pointing past the strings is not a name we can read.
        if (qint64(off) + len > m_stringsLength)
            continue;
        const quint8 *s = strings_ptr + off;
        if (platform == 1) {
            text = QString::fromUtf8(reinterpret_cast<const char *>(s), len);
        } else {
            // Names here are big-endian 16-bit units; an odd last byte is ignored.
            QString decoded(len / 2, Qt::Uninitialized);
            for (int i = 0; i < len / 2; ++i)
                decoded[i] = QChar(ReadUInt16(s + 2 * i));
            text = decoded;
        }
        found = true;
        if (filter.isEmpty() || sameIgnoringAsciiCase(text, filter))
            break;
    }
    return found;
}

// post

void PostScriptClass::Load(const TTFBlock &font)
{
    std::memcpy(header.data(), TableData(font, 32), 32);
}

qint64 PostScriptClass::Save(const TTFBlock &font, qint64 offset)
{
    // Version 3.0 declares that the table carries no glyph names, which is what allows it to be
    // cut to its 32-byte header.
    WriteUInt32(&header[0], 0x00030000);
    std::memcpy(CheckedPtr(font, offset, 32), header.data(), 32);
    entry.offset = quint32(offset);
    entry.length = 32;
    return offset + 32;
}

// maxp

void MaximumProfileClass::Load(const TTFBlock &font)
{
    // Asking for 32 bytes refuses the 6-byte version 0.5 table used by CFF fonts.
    std::memcpy(MaximumProfile.data(), TableData(font, 32), 32);
}

qint64 MaximumProfileClass::Save(const TTFBlock &font, qint64 offset)
{
    MoveTo(font, offset, entry.length);
    std::memcpy(font.data + offset, MaximumProfile.data(), 32);
    return offset + entry.length;
}

// OS/2

void OS2WindowsMetricsClass::Load(const TTFBlock &font)
{
    const quint8 *t = TableData(font);
    // Older versions of the table are shorter than 96 bytes; the fields they lack read as zero.
    win_metrix.fill(0);
    std::memcpy(win_metrix.data(), t, size_t(qMin<qint64>(entry.length, 96)));
}

qint64 OS2WindowsMetricsClass::Save(const TTFBlock &font, qint64 offset)
{
    // Bytes beyond the first 96 travel with MoveTo, which also pads, so its rounded end is
    // returned.
    const qint64 end = MoveTo(font, offset, entry.length);
    std::memcpy(font.data + offset, win_metrix.data(), size_t(qMin<qint64>(entry.length, 96)));
    return end;
}

// prep

void PreProgramClass::Load(const TTFBlock &font)
{
    const quint8 *t = TableData(font);
    const qint64 rounded = (qint64(entry.length) + 3) & ~qint64(3);
    pre_program = QByteArray(rounded, '\0');
    // The bytes that follow the program in the source, as far as the block goes.
    const qint64 available = qMin<qint64>(rounded, font.size - entry.offset);
    std::memcpy(pre_program.data(), t, size_t(available));
    // The table takes on the rounded length, say 48 for a 45-byte program, so Save ends on a
    // 4-byte boundary without padding of its own.
    entry.length = quint32(rounded);
}

qint64 PreProgramClass::Save(const TTFBlock &font, qint64 offset)
{
    const qint64 n = qMin<qint64>(pre_program.size(), font.size - offset);
    std::memcpy(CheckedPtr(font, offset, n), pre_program.constData(), size_t(n));
    entry.offset = quint32(offset);
    return offset + entry.length;
}
