/*
 * Opens one font inside a block and builds an object for each table of its directory. The
 * constructor only notes where the font starts; PrepareFont does the work in a fixed order: read
 * the directory, load the tables, compare checksums. ListOfTables owns the table objects, while
 * members such as font_header and name_table are plain pointers to entries of that list. The name
 * and count queries rest on those pointers, so they have nothing to report before the font is
 * prepared.
 */
#include "export/pdf/fonts/TrueTypeFont.h"
#include "platform/Exception.h"
#include <memory>

namespace {

constexpr quint32 kCmap = TrueTypeTable::MakeTag("cmap");
constexpr quint32 kHead = TrueTypeTable::MakeTag("head");
constexpr quint32 kGlyf = TrueTypeTable::MakeTag("glyf");
constexpr quint32 kGsub = TrueTypeTable::MakeTag("GSUB");
constexpr quint32 kHhea = TrueTypeTable::MakeTag("hhea");
constexpr quint32 kHmtx = TrueTypeTable::MakeTag("hmtx");
constexpr quint32 kLoca = TrueTypeTable::MakeTag("loca");
constexpr quint32 kKern = TrueTypeTable::MakeTag("kern");
constexpr quint32 kName = TrueTypeTable::MakeTag("name");
constexpr quint32 kPost = TrueTypeTable::MakeTag("post");
constexpr quint32 kMaxp = TrueTypeTable::MakeTag("maxp");
constexpr quint32 kOS2 = TrueTypeTable::MakeTag("OS/2");
constexpr quint32 kPrep = TrueTypeTable::MakeTag("prep");

// The class that a directory record of this tag becomes.
TrueTypeTable *specificTable(const TrueTypeTable *generic)
{
    // Null for a tag without a class of its own; the caller then keeps the generic table, so no
    // directory entry is lost.
    switch (generic->tag()) {
    case kCmap: return new CmapTableClass(generic);
    case kHead: return new FontHeaderClass(generic);
    case kGlyf: return new GlyphTableClass(generic);
    case kGsub: return new GlyphSubstitutionClass(generic);
    case kHhea: return new HorizontalHeaderClass(generic);
    case kHmtx: return new HorizontalMetrixClass(generic);
    case kLoca: return new IndexToLocationClass(generic);
    case kKern: return new KerningTableClass(generic);
    case kName: return new NameTableClass(generic);
    case kPost: return new PostScriptClass(generic);
    case kMaxp: return new MaximumProfileClass(generic);
    case kOS2: return new OS2WindowsMetricsClass(generic);
    case kPrep: return new PreProgramClass(generic);
    default: return nullptr;
    }
}

} // namespace

const QStringList &ChecksumExemptFamilies()
{
    static const QStringList families = [] {
        QStringList l{QStringLiteral("EanGniv?"), QStringLiteral("Roboto Cn")};
        l.sort(Qt::CaseInsensitive);
        return l;
    }();
    return families;
}

TrueTypeFont::TrueTypeFont(const TTFBlock &bgn, qint64 font, ChecksumFaultAction action)
    : block(bgn), beginfile_ptr(bgn.data), checksum_action(action)
{
    // Only the offset is tested here. One outside the block leaves a null pointer, and the error
    // is raised when the font is prepared.
    selector_ptr = InBlock(bgn, font, 0) ? bgn.data + font : nullptr;
}

TrueTypeFont::~TrueTypeFont()
{
    for (TrueTypeTable *t : ListOfTables)
        delete t;
}

void TrueTypeFont::PrepareFont(const QList<quint32> &skip_list)
{
    // Checksums come last because they need loaded tables: the family name decides whether the
    // font is exempt, and the header is summed without its adjustment.
    ReadTableDirectory(skip_list);
    LoadTables();
    CheckChecksums();
}

void TrueTypeFont::ReadTableDirectory(const QList<quint32> &skip_list)
{
    if (!selector_ptr)
        FormatError();
    const qint64 start = selector_ptr - beginfile_ptr;
    const quint8 *p = CheckedPtr(block, start, 12);
    dir.sfntversion = ReadUInt32(p);
    dir.numTables = ReadUInt16(p + 4);
    dir.searchRange = ReadUInt16(p + 6);
    dir.entrySelector = ReadUInt16(p + 8);
    dir.rangeShift = ReadUInt16(p + 10);
    // The records follow the 12-byte header at 16 bytes each, so 10 tables need 160 bytes.
    // Checking them together here lets the loop step through them freely.
    const quint8 *records = CheckedPtr(block, start + 12, 16 * qint64(dir.numTables));
    for (TrueTypeTable *t : ListOfTables)
        delete t;
    ListOfTables.clear();
    for (int i = 0; i < dir.numTables; ++i) {
        auto generic = std::make_unique<TrueTypeTable>(records + 16 * i);
        // Skipped before the bounds check, so a damaged table that nobody wants does not stop the
        // font from loading.
        if (skip_list.contains(generic->tag()))
            continue;
        // Table offsets count from the start of the block, not of this font, because fonts of a
        // collection can share tables.
        if (!InBlock(block, generic->offset(), generic->length()))
            FormatError();
        std::unique_ptr<TrueTypeTable> table(specificTable(generic.get()));
        // Exactly one of the two objects goes into the list. When there is a specific table, the
        // generic one it was made from is freed at the end of this pass.
        ListOfTables.push_back(table ? table.release() : generic.release());
    }
    // From here on the count is that of the tables kept, not of those in the file.
    dir.numTables = quint16(ListOfTables.size());
}

void TrueTypeFont::LoadTables()
{
    // head and hhea first: loca and hmtx are read through them whatever the
    // directory's order.
    for (TrueTypeTable *t : ListOfTables) {
        // The first head record is taken; a second one would go through the default case of the
        // loop below.
        if (t->tag() == kHead && !font_header) {
            font_header = static_cast<FontHeaderClass *>(t);
            t->Load(block);
        } else if (t->tag() == kHhea && !horizontal_header) {
            horizontal_header = static_cast<HorizontalHeaderClass *>(t);
            t->Load(block);
        }
    }
    for (TrueTypeTable *t : ListOfTables) {
        if (t == font_header || t == horizontal_header)
            continue;
        switch (t->tag()) {
        case kCmap:
            cmap_table = static_cast<CmapTableClass *>(t);
            cmap_table->LoadCmapTable(block);
            break;
        case kLoca:
            index_to_location = static_cast<IndexToLocationClass *>(t);
            index_to_location->LoadIndexToLocation(block, font_header);
            break;
        case kHmtx:
            // The number of full metrics stands in hhea, and hmtx cannot be divided into its two
            // parts without it, so it has to be set before Load.
            if (!horizontal_header)
                FormatError();
            horizontal_metrix_table = static_cast<HorizontalMetrixClass *>(t);
            horizontal_metrix_table->NumberOfMetrics = horizontal_header->NumberOfHMetrics();
            t->Load(block);
            break;
        case kGlyf: glyph_table = static_cast<GlyphTableClass *>(t); t->Load(block); break;
        case kGsub: gsub_table = static_cast<GlyphSubstitutionClass *>(t); t->Load(block); break;
        case kKern: kerning_table = static_cast<KerningTableClass *>(t); t->Load(block); break;
        case kName: name_table = static_cast<NameTableClass *>(t); t->Load(block); break;
        case kPost: postscript = static_cast<PostScriptClass *>(t); t->Load(block); break;
        case kMaxp: profile = static_cast<MaximumProfileClass *>(t); t->Load(block); break;
        case kOS2: windows_metrix = static_cast<OS2WindowsMetricsClass *>(t); t->Load(block); break;
        case kPrep: preprogram_table = static_cast<PreProgramClass *>(t); t->Load(block); break;
        default: t->Load(block); break;
        }
    }
}

void TrueTypeFont::CheckChecksums()
{
    // Fonts made by TrueTypeCollection::Initialize leave here, as it passes this action.
    if (checksum_action == ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum)
        return;
    if (ChecksumExemptFamilies().contains(FamilyName(), Qt::CaseInsensitive))
        return;
    for (const TrueTypeTable *t : ListOfTables) {
        const quint32 sum = CalcTableChecksum(t);
        if (sum == t->checkSum())
            continue;
        // The message gives the computed sum first, then the one from the directory. Under another
        // action a mismatch is passed over.
        if (checksum_action == ChecksumFaultAction::ChecksumFaultAction_ThrowException)
            Raise(QStringLiteral("Table ID \"%1\" checksum error.%2 %3").arg(t->TAGLINE()).arg(sum).arg(t->checkSum()));
    }
}

quint32 TrueTypeFont::CalcTableChecksum(const TrueTypeTable *table) const
{
    // Bytes past the table's length, or past the block, count as zero; so
    // does the header's checksum adjustment, which the block keeps as read.
    quint32 sum = SumUInt32(block, table->offset(), qint64(table->offset()) + table->length());
    // The adjustment is the third word of the table, so it went into the sum whole. Unsigned
    // subtraction takes it out exactly, even if the sum has wrapped.
    if (table == font_header && table->length() >= 12 && InBlock(block, qint64(table->offset()) + 8, 4))
        sum -= ReadUInt32(block.data + table->offset() + 8);
    return sum;
}

QString TrueTypeFont::FamilyName() const
{
    // Stays empty when the font has no name table.
    QString s;
    if (name_table)
        name_table->get_Item(1, s);
    return s;
}

QString TrueTypeFont::PostScriptName() const
{
    QString s;
    if (name_table)
        name_table->get_Item(6, s);
    return s;
}

int TrueTypeFont::GlyphCount() const
{
    // The location table has one entry more than there are glyphs. The smaller count wins, so each
    // glyph counted has a location: maxp with 100 glyphs and 91 entries give 90. Without a
    // location table the answer is 0, whatever maxp says.
    const int fromLoca = index_to_location ? qMax(0, index_to_location->EntryCount() - 1) : 0;
    return profile ? qMin<int>(profile->numGlyphs(), fromLoca) : fromLoca;
}

TrueTypeTable *TrueTypeFont::FindTable(quint32 tag) const
{
    // Tables on the skip list were never added, so they come back as null like those the font
    // lacks. The font keeps ownership of the result.
    for (TrueTypeTable *t : ListOfTables)
        if (t->tag() == tag)
            return t;
    return nullptr;
}
