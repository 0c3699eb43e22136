#include "export/pdf/vdxExportPDFFonts.h"

#include "core/vdHashUtils.h"
#include "core/vdUtils.h"
#include "export/pdf/fonts/TrueTypeComposites.h"
#include "export/pdf/forms/vdxPDFFormFont.h"
#include "export/pdf/vdxExportHelpers.h"
#include "export/pdf/vdxExportPDFText.h"
#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "platform/FontSubset.h"
#include "platform/TextShaping.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "platform/Rounding.h"

namespace {

quint16 pdfFontsBe16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}
qint16 bes16(const QByteArray &b, qsizetype at) { return qint16(pdfFontsBe16(b, at)); }
qint32 bes32(const QByteArray &b, qsizetype at) { return qint32((quint32(pdfFontsBe16(b, at)) << 16) | pdfFontsBe16(b, at + 2)); }


QByteArray pdfFontsHex4(quint16 v) { return QByteArray::number(v, 16).toUpper().rightJustified(4, '0'); }

// The characters of a ToUnicode entry: four hex digits per UTF-16 unit.
QByteArray hexUnits(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        out += pdfFontsHex4(c.unicode());
    return out;
}

// Six capitals that name a subset, the same for the same glyphs of a font.
QByteArray subsetTag(const QByteArray &name, const QList<quint16> &glyphs)
{
    TvdMD5 md5;
    md5.Init();
    md5.Update(name.constData(), name.size());
    for (quint16 g : glyphs) {
        const char bytes[2] = {char(g >> 8), char(g & 0xFF)};
        md5.Update(bytes, 2);
    }
    md5.Finalize();
    const QByteArray digest = md5.DigestBytes();
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + quint8(digest[i]) % 26);
    return tag;
}

// Metrics for a face that has none: the descriptor still needs numbers.
TvdxOutlineTextMetric defaultMetrics()
{
    TvdxOutlineTextMetric m;
    m.tmAscent = 905;
    m.tmDescent = 212;
    m.tmHeight = 1117;
    m.tmInternalLeading = 117;
    m.tmAveCharWidth = 500;
    m.tmMaxCharWidth = 1000;
    m.tmWeight = 400;
    m.otmAscent = 728;
    m.otmDescent = -210;
    m.CapHeight = 716;
    m.FontBoxLeft = 0;
    m.FontBoxBottom = -212;
    m.FontBoxRight = 1000;
    m.FontBoxTop = 905;
    return m;
}

} // namespace

std::unique_ptr<TvdxOutlineTextMetric> OutlineTextMetricsOf(const QRawFont &font, bool bold)
{
    if (!font.isValid())
        return nullptr;
    const QByteArray head = font.fontTable("head");
    const QByteArray hhea = font.fontTable("hhea");
    const quint16 upem = pdfFontsBe16(head, 18);
    if (head.size() < 54 || hhea.size() < 36 || upem == 0)
        return nullptr;
    const QByteArray os2 = font.fontTable("OS/2");
    const QByteArray post = font.fontTable("post");
    const double s = 1000.0 / upem;
    auto m = std::make_unique<TvdxOutlineTextMetric>();
    const bool hasOS2 = os2.size() >= 78;
    // GDI's cell is the Windows ascent and descent; the em is 1000.
    m->tmAscent = RoundInt((hasOS2 ? pdfFontsBe16(os2, 74) : bes16(hhea, 4)) * s);
    m->tmDescent = RoundInt((hasOS2 ? pdfFontsBe16(os2, 76) : -bes16(hhea, 6)) * s);
    m->tmHeight = m->tmAscent + m->tmDescent;
    m->tmInternalLeading = m->tmHeight - 1000;
    m->tmAveCharWidth = RoundInt((hasOS2 ? bes16(os2, 2) : 500 / s) * s);
    m->tmMaxCharWidth = RoundInt(pdfFontsBe16(hhea, 10) * s);
    m->tmWeight = hasOS2 ? pdfFontsBe16(os2, 4) : 400;
    // A bold that the face lacks is drawn emboldened, at bold weight.
    if (bold && m->tmWeight < 600)
        m->tmWeight = 700;
    const bool hasOS2v2 = hasOS2 && pdfFontsBe16(os2, 0) >= 2 && os2.size() >= 96;
    const quint16 defaultChar = hasOS2v2 ? pdfFontsBe16(os2, 90) : 0;
    if (defaultChar > 0 && defaultChar < 256)
        m->tmDefaultChar = quint8(defaultChar);
    else
        m->tmDefaultChar = quint8((qMin<int>(hasOS2 ? pdfFontsBe16(os2, 64) : 0x20, 0x100) - 1) & 0xFF);
    m->otmAscent = RoundInt((hasOS2 ? bes16(os2, 68) : bes16(hhea, 4)) * s);
    m->otmDescent = RoundInt((hasOS2 ? bes16(os2, 70) : bes16(hhea, 6)) * s);
    m->CapHeight = hasOS2v2 && bes16(os2, 88) > 0 ? RoundInt(bes16(os2, 88) * s) : m->otmAscent;
    // Tenths of a degree, as GDI gives it.
    m->otmItalicAngle = post.size() >= 8 ? RoundInt(bes32(post, 4) / 65536.0 * 10) : 0;
    m->FontBoxLeft = RoundInt(bes16(head, 36) * s);
    m->FontBoxBottom = RoundInt(bes16(head, 38) * s);
    m->FontBoxRight = RoundInt(bes16(head, 40) * s);
    m->FontBoxTop = RoundInt(bes16(head, 42) * s);
    return m;
}

// ---- TvdxPDFFont ----------------------------------------------------------------------

TvdxPDFFont::TvdxPDFFont(const TvdFont &font) : TvdxExportFont(font) {}

void TvdxPDFFont::LoadOutlineTextMetrics()
{
    const bool bold = SourceFont().Style().testFlag(TvdFont::fsBold);
    const bool italic = SourceFont().Style().testFlag(TvdFont::fsItalic);
    TextMetric = OutlineTextMetricsOf(RawFont(), bold);
    if (!TextMetric)
        TextMetric = OutlineTextMetricsOf(RawFontFor(QStringLiteral("Arial"), bold ? 700 : 400, italic, 1000), bold);
}

double TvdxPDFFont::FontHeightToPointSizeFactor() const
{
    if (!TextMetric || TextMetric->tmHeight == 0)
        return 1;
    return double(TextMetric->tmHeight - TextMetric->tmInternalLeading) / TextMetric->tmHeight;
}

QByteArray TvdxPDFFont::GetFontName() const
{
    const QString face = SourceFont().Name();
    bool ascii = true;
    for (QChar c : face)
        if (c.unicode() > 127)
            ascii = false;
    QByteArray name;
    if (ascii)
        name = face.toLatin1();
    else if (ttf())
        name = ttf()->PostScriptName().toUtf8();
    if (ttf() && !ttf()->SubstitutionName.isEmpty()) {
        const QString family = ttf()->FamilyName();
        if (!family.isEmpty() && !family.contains(u'?'))
            name = family.toUtf8();
    }
    static const std::pair<const char *, const char *> escapes[] = {
        {" ", "#20"}, {"(", "#28"}, {")", "#29"}, {"%", "#25"}, {"<", "#3C"}, {">", "#3E"},
        {"[", "#5B"}, {"]", "#5D"}, {"{", "#7B"}, {"}", "#7D"}, {"/", "#2F"},
    };
    for (const auto &[from, to] : escapes)
        name.replace(from, to);
    QByteArray suffix;
    if (SourceFont().Style().testFlag(TvdFont::fsBold) && !PDFFontSimulations().IsNeedsBold(face))
        suffix += "Bold";
    if (SourceFont().Style().testFlag(TvdFont::fsItalic) && !NeedsItalicSimulation(SourceFont()))
        suffix += "Italic";
    if (!suffix.isEmpty())
        name += ',' + suffix;
    QByteArray out;
    for (char ch : name) {
        const quint8 b = quint8(ch);
        if (b >= 128)
            out += '#' + QByteArray::number(b, 16).toUpper();
        else
            out += ch;
    }
    return out;
}

void TvdxPDFFont::PackTTFFont()
{
    if (!ttf() || !PackFont)
        return;
    TrueTypeFont *font = WritableTtf();
    if (!font)
        return;
    // The font's own glyphs, and those the composites are made of.
    const int count = font->GlyphCount();
    QList<quint16> glyphs;
    glyphs.reserve(UsedAlphabet.size());
    for (quint16 g : UsedAlphabet)
        if (g < count)
            glyphs.append(g);
    for (const SyntheticGlyph &c : SyntheticGlyphs)
        glyphs += c.components;
    const quint16 upem = font->font_header ? quint16(font->font_header->unitsPerEm()) : 0;
    QByteArray subset = Collection()->PackFont(font, glyphs);
    if (subset.isEmpty())
        return;
    if (!SyntheticGlyphs.isEmpty() && upem != 0) {
        QList<TrueTypeComposite> composites;
        for (const SyntheticGlyph &c : SyntheticGlyphs)
            composites.append(TrueTypeComposite{c.components, c.offsets, RoundInt(c.advance * upem / 1000.0)});
        subset = AddCompositeGlyphs(subset, composites);
    }
    if (subset.size() <= FontData.size())
        std::memcpy(FontData.data(), subset.constData(), size_t(subset.size()));
    else
        FontData = subset;
    FontDataSize = subset.size();
    // Each glyph's width in the subset, its first entry's as the lookup
    // there gives it.
    QHash<quint16, qint32> subsetWidths;
    for (qsizetype i = 0; i < font->Indices.size(); ++i)
        if (!subsetWidths.contains(font->Indices[i]))
            subsetWidths.insert(font->Indices[i], font->GlyphWidths.value(i));
    // Spaces keep the width shaping gave them, composites and carriers
    // theirs, and glyphs shaping gave no room (joiners, direction marks)
    // none.
    for (qsizetype i = 0; i < UsedAlphabet.size(); ++i) {
        const quint16 unicode = UsedAlphabetUnicode.value(i);
        if (unicode == 0x0020 || unicode == 0x00A0 || Widths[i] == -1 || Widths[i] == 0 || UsedAlphabet[i] >= count)
            continue;
        Widths[i] = subsetWidths.value(UsedAlphabet[i], 0);
    }
}

QByteArray TvdxPDFFont::PackCFFFont(QString *error) const
{
    // Each code is a CID of the subset, drawing its glyph.
    QList<CffCidGlyph> cids;
    cids.reserve(UsedAlphabet.size());
    for (qsizetype i = 0; i < UsedAlphabet.size(); ++i)
        cids.append(CffCidGlyph{UsedCodes.value(i, UsedAlphabet[i]), UsedAlphabet[i]});
    return SubsetCffFont(FontFilePath(), FontFaceIndex(), cids, error);
}

void TvdxPDFFont::Save(int32_t reference)
{
    Reference = reference;
    FSaved = true;
}

double TvdxPDFFont::SpaceAdjustment(const TRemapedString &rs, double textWidth, double fontSize) const
{
    if (fontSize == 0)
        return double(rs.Width) / rs.SpacesCount;
    return (rs.Width - textWidth * 1000 / fontSize) / rs.SpacesCount;
}

void TvdxPDFFont::Update(const TvdxPDFFont &sourcePDFFont, const TvdFont &sourceFont)
{
    FFontName = sourcePDFFont.Name;
    FSize = PDFFontSize(sourceFont);
    FColor = sourceFont.Color() == clNone ? 0 : sourceFont.Color();
}

// ---- The document's font list ------------------------------------------------------------

int TPDFGLobalFonts::AddFont(const TvdFont &font)
{
    auto f = std::make_unique<TvdxPDFFont>(font);
    f->LoadOutlineTextMetrics();
    f->Name = "/F" + QByteArray::number(Count());
    m_fonts.push_back(std::move(f));
    return Count() - 1;
}

int TPDFGLobalFonts::IndexOfFont(const QString &name, TvdFont::TFontStyles style) const
{
    for (int i = 0; i < Count(); ++i)
        if (!m_fonts[size_t(i)]->IsFormFont && m_fonts[size_t(i)]->SourceFont().Name() == name
            && m_fonts[size_t(i)]->SourceFont().Style() == style)
            return i;
    return -1;
}

int TPDFGLobalFonts::FormFontOf(int index)
{
    const auto known = m_formFonts.constFind(index);
    if (known != m_formFonts.constEnd())
        return *known;
    const int form = AddFont(Get(index)->SourceFont());
    Get(form)->IsFormFont = true;
    m_formFonts.insert(index, form);
    return form;
}

int TPDFGLobalFonts::IndexByReference(int32_t no) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_fonts[size_t(i)]->Reference == no)
            return i;
    return -1;
}

int FontIndexOf(TPDFGLobalFonts &fonts, const TvdFont &font)
{
    const TvdFont::TFontStyles style = StyleWithoutSimulation(font);
    int index = fonts.IndexOfFont(font.Name(), style);
    if (index < 0) {
        TvdFont keyed;
        keyed.SetPixelsPerInch(font.PixelsPerInch());
        keyed.Assign(&font);
        keyed.SetStyle(style);
        index = fonts.AddFont(keyed);
    }
    return index;
}

void UseFont(TPDFObjectsHelper &poh, TvdxPDFFont &font)
{
    if (!font.Saved())
        font.Save(poh.UpdateXRef());
    if (poh.FPageFonts)
        poh.FPageFonts->Add(font.Reference);
}

int GetObjFontNumber(TPDFObjectsHelper &poh, TPDFGLobalFonts &fonts, const TvdFont &font)
{
    const int index = FontIndexOf(fonts, font);
    UseFont(poh, *fonts.Get(index));
    return index;
}

namespace {

const char *const kTd = " Td\r\n";

// Where each code of a run stands from the run's start, in thousandths of an
// em, in display order, its spaces narrowed or widened as a justified line's
// are (the whole steps SpacedGlyphsToTJ takes); the run's width last.
QList<double> runPositions(const TRemapedString &part, bool justified, double adjust)
{
    QList<double> x;
    x.reserve(part.Data.size() + 1);
    // CharWidth runs in reading order in a string remapped right to left;
    // Position, where there is one, in display order.
    const bool positioned = part.Position.size() == part.Data.size();
    double pen = 0, shift = 0, carry = 0;
    const double a = std::trunc(adjust), f = adjust - std::trunc(adjust);
    for (qsizetype i = 0; i < part.Data.size(); ++i) {
        x.append((positioned ? part.Position[i] : pen) + shift);
        const int w = part.CharWidth.value(i);
        pen += w == -1 ? 0 : w;
        if (justified && part.Data[i] == part.SpaceGlyph) {
            shift -= std::trunc(a + std::trunc(carry + f));
            carry = (carry + f) - std::trunc(carry + f);
        }
    }
    x.append(pen + shift);
    return x;
}

void appendNumber(QByteArray &o, double v) { o += FloatToPDFStr(3, v).toLatin1(); }

} // namespace

void AppendLineShow(QByteArray &o, const QList<TPDFFontRun> &runs, bool justified, double adjust,
                    const TvdxPDFFont *&writtenFont, double fontSize, const TPDFLineStart *start)
{
    // Codes go each at its place where the line is drawn in reading order
    // (right-to-left text), or where they stand off the pen (marks placed
    // by shaping, characters at advances given).
    bool placed = false;
    for (const TPDFFontRun &run : runs)
        placed = placed || !run.Text.Emit.isEmpty() || run.Text.Placed;
    auto sizeOf = [&](const TPDFFontRun &run) { return fontSize > 0 ? fontSize : PDFFontSize(*run.SourceFont); };
    double lineX = 0;  // where the run starts, points from the line's start
    double matrixX = 0; // where the text line matrix stands
    // The slant in force: a run of a face without an italic is sheared, the
    // text line matrix set anew where the slant changes, at the run's start.
    QString slant;
    const TvdFont *asked = nullptr; // the font the slant was asked of last
    QString wanted;
    // So is the emboldening of a face without a bold of its own.
    QString bold;
    QString wantedBold;
    auto slantFor = [&](const TPDFFontRun &run, double at) {
        if (!start)
            return;
        if (run.SourceFont != asked) {
            asked = run.SourceFont;
            wanted = ItalicSimulation(*asked);
            wantedBold = BoldSimulation(*asked);
        }
        if (wantedBold != bold) {
            bold = wantedBold;
            o += (bold.isEmpty() ? QStringLiteral("0 Tr") : bold).toLatin1();
            o += "\r\n";
        }
        if (wanted == slant)
            return;
        slant = wanted;
        o += (wanted.isEmpty() ? QStringLiteral("1 0 0 1") : wanted).toLatin1();
        o += ' ';
        o += PairToStr(3, start->x + at, start->y).toLatin1();
        o += " Tm\r\n";
        matrixX = at;
    };
    // Placed runs go in reading order, each at its place: the pieces of
    // right-to-left text in several fonts read as written in readers that
    // take the text in the order it is drawn.
    QList<double> starts;
    QList<qsizetype> order;
    if (placed) {
        for (qsizetype r = 0; r < runs.size(); ++r) {
            starts.append(lineX);
            order.append(r);
            const TRemapedString &part = runs[r].Text;
            if (!part.Data.isEmpty())
                lineX += runPositions(part, justified, adjust).back() * sizeOf(runs[r]) / 1000;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return runs[a].Start < runs[b].Start; });
    }
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const TPDFFontRun &run = runs[placed ? order[r] : r];
        // A run without glyphs selects no font: one that draws nothing is
        // not in the file.
        if (run.Text.Data.isEmpty())
            continue;
        if (!placed)
            slantFor(run, lineX);
        else
            slantFor(run, matrixX);
        if (run.Font != writtenFont) {
            o += run.Font->Name;
            o += ' ';
            char size[kFormatFixedMax];
            o.append(size, FormatFixedTo(size, PDFFontSize(*run.SourceFont), 3));
            o += " Tf\r\n";
            writtenFont = run.Font;
        }
        const TRemapedString &part = run.Text;
        if (!placed) {
            // Where the next run starts: the codes' advances, the spaces'
            // adjustment and the character spacing after every code.
            if (start)
                lineX += runPositions(part, justified, adjust).back() * sizeOf(run) / 1000
                         + start->charSpacing * double(part.Data.size());
            if (justified) {
                o += "[<";
                o += SpacedGlyphsToTJ(part.Data, adjust, part.SpaceGlyph);
                o += ">] TJ\r\n";
            } else {
                o += '<';
                AppendGlyphsHex(o, part.Data);
                o += "> Tj\r\n";
            }
            continue;
        }
        // Codes in the order a reader takes as reading order, each at its
        // place: the line matrix moved to it, the code shown there.
        const double size = sizeOf(run) / 1000;
        const QList<double> x = runPositions(part, justified, adjust);
        QList<int> codes = part.Emit;
        if (codes.isEmpty())
            for (qsizetype i = 0; i < part.Data.size(); ++i)
                codes.append(int(i));
        const double runX = starts[order[r]];
        for (const int i : codes) {
            const double to = runX + x.value(i) * size;
            appendNumber(o, to - matrixX);
            o += " 0";
            o += kTd;
            matrixX = to;
            o += '<';
            AppendGlyphsHex(o, QList<quint16>{part.Data.value(i)});
            o += "> Tj\r\n";
        }
    }
    if (!bold.isEmpty())
        o += "0 Tr\r\n";
}

QList<TPDFFontRun> RemapWithFallback(TPDFObjectsHelper &poh, TPDFGLobalFonts &fonts, const TvdFont &font,
                                     TvdxPDFFont &pdfFont, const QString &str, bool rtlReading, bool letterSpaced)
{
    // A line whose first strong character reads right to left reads so,
    // as the canvas lays it out.
    const bool rtl = IsRightToLeftText(str, rtlReading);
    auto plain = [&] {
        QList<TPDFFontRun> one{
            TPDFFontRun{&pdfFont, &font, nullptr, pdfFont.SoftRemapString(str, rtl, false, {}, letterSpaced)}};
        if (!one[0].Text.Data.isEmpty())
            UseFont(poh, pdfFont);
        return one;
    };
    if (pdfFont.CoversText(str))
        return plain();
    const bool bold = font.Style().testFlag(TvdFont::fsBold), italic = font.Style().testFlag(TvdFont::fsItalic);
    const int weight = bold ? 700 : 400;
    const QList<FontRun> runs = FallbackRuns(RawFontFor(font.Name(), weight, italic, 1000), font.Name(), weight,
                                             italic, str);
    if (runs.isEmpty())
        return plain();
    // Runs of one direction, each cut where the font changes; the pieces in
    // display order.
    QList<TPDFFontRun> out;
    const QList<DirectionalRun> directions = DirectionalRuns(str, rtl);
    for (const int visual : VisualRunOrder(directions)) {
        const DirectionalRun &d = directions[visual];
        QList<TPDFFontRun> group;
        for (const FontRun &r : runs) {
            const int a = std::max(d.start, r.start);
            const int b = std::min(d.start + d.length, r.start + r.length);
            if (b <= a)
                continue;
            TPDFFontRun piece{&pdfFont, &font, nullptr, {}, a};
            if (!r.family.isEmpty()) {
                piece.StandIn = std::make_shared<TvdFont>();
                piece.StandIn->SetPixelsPerInch(font.PixelsPerInch());
                piece.StandIn->Assign(&font);
                piece.StandIn->SetName(r.family);
                piece.SourceFont = piece.StandIn.get();
                piece.Font = fonts.Get(FontIndexOf(fonts, *piece.StandIn));
                piece.Font->Update(*piece.Font, *piece.StandIn);
            }
            // Letters at the piece's ends join across it as in the line.
            piece.Text = piece.Font->SoftRemapString(str.mid(a, b - a), d.rtl, false, {}, letterSpaced,
                                                     JoiningContext(str, a, b));
            group.append(piece);
        }
        if (d.rtl)
            std::reverse(group.begin(), group.end());
        out.append(group);
    }
    // Only a font that places glyphs goes into the file.
    for (const TPDFFontRun &run : out)
        if (!run.Text.Data.isEmpty())
            UseFont(poh, *run.Font);
    return out;
}

void OutPageFonts(QIODevice &stream, const TReferenceArray *pageFonts, const TPDFGLobalFonts &fonts)
{
    if (!pageFonts || pageFonts->Count() == 0)
        return;
    WriteRaw(stream, "/Font << ");
    for (int i = 0; i < pageFonts->Count(); ++i) {
        const int index = fonts.IndexByReference(pageFonts->GetNo(i));
        if (index < 0)
            continue;
        WriteRaw(stream, fonts.Get(index)->Name + ' ' + pageFonts->GetRef(i) + ' ');
    }
    WriteLine(stream, ">>");
}

QByteArray CIDSetOfTrueType(const QByteArray &ttf, const QList<quint16> &used)
{
    auto u16 = [&](qsizetype at) -> uint32_t {
        return at + 2 <= ttf.size() ? (uint32_t(uint8_t(ttf[at])) << 8) | uint8_t(ttf[at + 1]) : 0;
    };
    auto u32 = [&](qsizetype at) -> uint32_t { return (u16(at) << 16) | u16(at + 2); };
    // The table directory: tag, checksum, offset, length.
    qsizetype head = -1, maxp = -1, loca = -1;
    uint32_t locaLength = 0;
    const int tables = int(u16(4));
    for (int i = 0; i < tables; ++i) {
        const qsizetype entry = 12 + qsizetype(i) * 16;
        if (entry + 16 > ttf.size())
            return QByteArray();
        const QByteArray tag = ttf.mid(entry, 4);
        const qsizetype offset = qsizetype(u32(entry + 8));
        if (tag == "head")
            head = offset;
        else if (tag == "maxp")
            maxp = offset;
        else if (tag == "loca") {
            loca = offset;
            locaLength = u32(entry + 12);
        }
    }
    if (head < 0 || maxp < 0 || loca < 0 || head + 54 > ttf.size())
        return QByteArray();
    const bool longOffsets = u16(head + 50) != 0;
    const int glyphs = int(u16(maxp + 4));
    const qsizetype entrySize = longOffsets ? 4 : 2;
    if (glyphs == 0 || (qsizetype(glyphs) + 1) * entrySize > qsizetype(locaLength) || loca + qsizetype(locaLength) > ttf.size())
        return QByteArray();
    auto offsetOf = [&](int g) { return longOffsets ? u32(loca + g * 4) : u16(loca + g * 2) * 2; };
    QByteArray bits((glyphs + 7) / 8, '\0');
    for (int g = 0; g < glyphs; ++g)
        if (g == 0 || offsetOf(g + 1) > offsetOf(g))
            bits[g / 8] = char(uint8_t(bits[g / 8]) | (0x80 >> (g % 8)));
    for (const quint16 g : used)
        if (g < glyphs)
            bits[g / 8] = char(uint8_t(bits[g / 8]) | (0x80 >> (g % 8)));
    return bits;
}

namespace {

// The font descriptor (Files: the lines naming the font file and CIDSet);
// its object number.
int32_t writeDescriptor(TPDFObjectsHelper &poh, const QByteArray &name, const TvdxOutlineTextMetric &tm, int flags,
                        const QByteArray &files)
{
    QIODevice &pdf = *poh.FpdfStream;
    const int32_t no = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(no));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /FontDescriptor");
    WriteLine(pdf, "/FontName /" + name);
    WriteLine(pdf, "/Flags " + QByteArray::number(flags));
    WriteLine(pdf, "/FontBBox [" + QByteArray::number(tm.FontBoxLeft) + ' ' + QByteArray::number(tm.FontBoxBottom) + ' '
                       + QByteArray::number(tm.FontBoxRight) + ' ' + QByteArray::number(tm.FontBoxTop) + " ]");
    // Degrees; the metrics keep tenths.
    WriteLine(pdf, "/ItalicAngle " + FloatToPDFStr(1, tm.otmItalicAngle / 10.0).toLatin1());
    WriteLine(pdf, "/Ascent " + QByteArray::number(tm.otmAscent));
    WriteLine(pdf, "/Descent " + QByteArray::number(tm.otmDescent));
    WriteLine(pdf, "/Leading " + QByteArray::number(tm.tmInternalLeading));
    WriteLine(pdf, "/CapHeight " + QByteArray::number(tm.CapHeight));
    WriteLine(pdf, "/StemV " + QByteArray::number(RoundInt(std::pow(tm.tmWeight / 65.0, 2)) + 50));
    WriteLine(pdf, "/AvgWidth " + QByteArray::number(tm.tmAveCharWidth));
    WriteLine(pdf, "/MaxWidth " + QByteArray::number(tm.tmMaxCharWidth));
    WriteLine(pdf, "/MissingWidth " + QByteArray::number(tm.tmAveCharWidth));
    WriteRaw(pdf, files);
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
    return no;
}

// The ToUnicode CMap of Entries ("<code> <text>" for Kind "bfchar", "<first>
// <last> <text>" for "bfrange"), in blocks of at most 100 as CMaps allow (a
// form field's font has thousands); its object number.
int32_t writeToUnicode(TPDFObjectsHelper &poh, const QByteArray &fontName, const char *kind,
                       const QList<QByteArray> &entries, bool compressed)
{
    QIODevice &pdf = *poh.FpdfStream;
    const int32_t no = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(no));
    auto cmap = std::make_unique<QBuffer>();
    cmap->open(QIODevice::ReadWrite);
    QByteArray cmapName = fontName;
    cmapName.replace(',', '+');
    for (const char *line : {"/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap", "/CIDSystemInfo",
                             "<< /Registry (Adobe)", "/Ordering (UCS)", "/Ordering (Identity)", "/Supplement 0",
                             ">> def"})
        WriteLine(*cmap, line);
    WriteLine(*cmap, "/CMapName /" + cmapName + " def");
    for (const char *line : {"/CMapType 2 def", "1 begincodespacerange", "<0000> <FFFF>", "endcodespacerange"})
        WriteLine(*cmap, line);
    for (qsizetype from = 0; from < entries.size() || from == 0; from += 100) {
        const qsizetype n = std::min<qsizetype>(100, entries.size() - from);
        WriteLine(*cmap, QByteArray::number(n) + " begin" + kind);
        for (qsizetype k = 0; k < n; ++k)
            WriteLine(*cmap, entries[from + k]);
        WriteLine(*cmap, QByteArray("end") + kind);
    }
    for (const char *line : {"endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"})
        WriteLine(*cmap, line);
    cmap->seek(0);
    WriteStream(pdf, std::move(cmap), false, true, true, poh.FProtection ? poh.FEncryptor : nullptr, compressed, no);
    return no;
}

// Adobe's character collection of a CID font; its object number.
int32_t writeSystemInfo(TPDFObjectsHelper &poh, const char *ordering, int supplement)
{
    QIODevice &pdf = *poh.FpdfStream;
    const TPDFObjectEncryptor *encryptor = poh.FProtection ? poh.FEncryptor : nullptr;
    const int32_t no = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(no));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Registry " + HexAnsiString("Adobe", no, encryptor));
    WriteLine(pdf, "/Ordering " + HexAnsiString(ordering, no, encryptor));
    WriteLine(pdf, "/Supplement " + QByteArray::number(supplement));
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
    return no;
}

// The Type0 font at its reserved number.
void writeType0(TPDFObjectsHelper &poh, int32_t no, const QByteArray &name, const QByteArray &encoding, int32_t cidFontNo,
                int32_t toUnicodeNo)
{
    QIODevice &pdf = *poh.FpdfStream;
    poh.CRS().SetOffset(no, pdf.pos());
    WriteLine(pdf, ObjHeader(no));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /Font");
    WriteLine(pdf, "/Subtype /Type0");
    WriteLine(pdf, "/BaseFont /" + name);
    WriteLine(pdf, "/Encoding /" + encoding);
    WriteLine(pdf, "/DescendantFonts [" + ObjRef(cidFontNo) + "]");
    WriteLine(pdf, "/ToUnicode " + ObjRef(toUnicodeNo));
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
}

// The CID font's object up to its own entries: type, name, character
// collection and descriptor. Its object number.
int32_t beginCidFont(TPDFObjectsHelper &poh, const char *subtype, const QByteArray &name, int32_t systemInfoNo,
                     int32_t descriptorNo)
{
    QIODevice &pdf = *poh.FpdfStream;
    const int32_t no = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(no));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /Font");
    WriteLine(pdf, QByteArray("/Subtype /") + subtype);
    WriteLine(pdf, "/BaseFont /" + name);
    WriteLine(pdf, "/CIDSystemInfo " + ObjRef(systemInfoNo));
    WriteLine(pdf, "/FontDescriptor " + ObjRef(descriptorNo));
    return no;
}

// A form font: a TrueType font built from the outlines of its characters
// (FormFontGlyphs), each character a CID of its own that the ToUnicode map
// names and the CID-to-glyph map leads to its glyph, so a reader finds the
// glyph of every character it draws or a user types.
void writeOutlineFormFont(TPDFObjectsHelper &poh, TvdxPDFFont &font, bool compressed)
{
    QIODevice &pdf = *poh.FpdfStream;
    const TPDFObjectEncryptor *encryptor = poh.FProtection ? poh.FEncryptor : nullptr;
    const TvdxFormGlyphs form =
        FormFontGlyphs(font.SourceFont(), font.FormText, font.FormLetters, font.FormStandInLetters);
    QByteArray plainName = font.GetFontName();
    if (plainName.isEmpty())
        plainName = "FormFont";
    QList<quint16> units;
    for (const TvdxFormCharacter &c : form.Characters)
        for (const QChar u : c.Text)
            units.append(u.unicode());
    const QByteArray name = subsetTag(plainName, units) + '+' + plainName;
    QRect box;
    const QByteArray ttf = BuildFormFontTrueType(form.Glyphs, &box, form.UnitsPerEm);
    auto thousandths = [&form](int units) { return RoundInt(units * 1000.0 / form.UnitsPerEm); };
    auto writeStream = [&](const QByteArray &bytes, bool length1) {
        const int32_t no = poh.UpdateXRef();
        WriteLine(pdf, ObjHeader(no));
        auto data = std::make_unique<QBuffer>();
        data->setData(bytes);
        data->open(QIODevice::ReadOnly);
        WriteStream(pdf, std::move(data), length1, true, true, encryptor, compressed, no);
        return no;
    };
    const int32_t fileNo = writeStream(ttf, true);

    TvdxOutlineTextMetric tm = font.TextMetric ? *font.TextMetric : defaultMetrics();
    tm.FontBoxLeft = thousandths(box.left());
    tm.FontBoxBottom = thousandths(box.top());
    tm.FontBoxRight = thousandths(box.right());
    tm.FontBoxTop = thousandths(box.bottom());
    // Symbolic: the glyphs are no standard Latin set.
    const int32_t descriptorNo = writeDescriptor(poh, name, tm, 4, "/FontFile2 " + ObjRef(fileNo) + "\r\n");
    QList<QByteArray> entries;
    QByteArray widths = "/W [ 1 [";
    QByteArray map(2, '\0'); // CID 0: .notdef
    for (qsizetype i = 0; i < form.Characters.size(); ++i) {
        const TvdxFormCharacter &c = form.Characters[i];
        entries.append('<' + pdfFontsHex4(quint16(i + 1)) + "> <" + hexUnits(c.Text) + '>');
        widths += ' ' + QByteArray::number(thousandths(form.Glyphs[c.Glyph].Advance));
        map += char((c.Glyph + 1) >> 8);
        map += char((c.Glyph + 1) & 0xFF);
    }
    const int32_t toUnicodeNo = writeToUnicode(poh, plainName, "bfchar", entries, compressed);
    const int32_t mapNo = writeStream(map, false);
    const int32_t systemInfoNo = writeSystemInfo(poh, "Identity", 0);
    const int32_t cidFontNo = beginCidFont(poh, "CIDFontType2", name, systemInfoNo, descriptorNo);
    WriteLine(pdf, "/CIDToGIDMap " + ObjRef(mapNo));
    WriteLine(pdf, form.Characters.isEmpty() ? QByteArray("/W [ ]") : widths + " ] ]");
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
    writeType0(poh, font.Reference, name, "Identity-H", cidFontNo, toUnicodeNo);
}

} // namespace

void WriteFontObjects(TPDFObjectsHelper &poh, TvdxPDFFont &font, bool compressed, bool cidSet, QString *notEmbedded)
{
    if (!poh.FpdfStream)
        throw EPDFExportError(QStringLiteral("No PDF output stream for the font objects"));
    QIODevice &pdf = *poh.FpdfStream;
    const TPDFObjectEncryptor *encryptor = poh.FProtection ? poh.FEncryptor : nullptr;
    if (!font.Saved())
        font.Save(poh.UpdateXRef());
    if (font.IsFormFont) {
        writeOutlineFormFont(poh, font, compressed);
        return;
    }
    // A font whose text all went to fallback fonts was never read: it is
    // still selected where its text begins, so it goes in embedded too.
    if (poh.FEmbedded && !font.ttf() && !font.IsCFF())
        font.LoadFontData();
    // TrueType outlines go in as FontFile2; PostScript ones as a CIDFont in
    // a bare CFF in FontFile3, its CIDs the codes.
    QByteArray cff;
    if (poh.FEmbedded && !font.ttf() && font.IsCFF()) {
        QString why;
        cff = font.PackCFFFont(&why);
        if (cff.isEmpty() && notEmbedded)
            *notEmbedded = why;
    }
    const bool embedCFF = !cff.isEmpty();
    const bool embed = poh.FEmbedded && (font.ttf() || embedCFF);
    if (embed && !embedCFF)
        font.PackTTFFont();
    const QByteArray plainName = font.GetFontName();
    // An embedded subset is named as one: a tag of six capitals and "+".
    const QByteArray name =
        embed && font.PackFont ? subsetTag(plainName, font.UsedAlphabet) + '+' + plainName : plainName;

    int32_t fileNo = 0;
    if (embed) {
        fileNo = poh.UpdateXRef();
        WriteLine(pdf, ObjHeader(fileNo));
        auto data = std::make_unique<QBuffer>();
        if (embedCFF) {
            data->setData(cff);
            data->open(QIODevice::ReadOnly);
            WriteRaw(pdf, "<</Subtype/CIDFontType0C");
            WriteStream(pdf, std::move(data), false, true, false, encryptor, compressed, fileNo);
        } else {
            data->setData(font.FontData.left(font.FontDataSize));
            data->open(QIODevice::ReadOnly);
            WriteStream(pdf, std::move(data), true, true, true, encryptor, compressed, fileNo);
        }
    }

    int32_t cidSetNo = 0;
    if (embed && cidSet) {
        QByteArray bits;
        if (embedCFF) {
            // CID 0 and the codes, the CIDs of the subset.
            quint16 last = 0;
            for (qsizetype i = 0; i < font.UsedAlphabet.size(); ++i)
                last = std::max(last, font.UsedCodes.value(i, font.UsedAlphabet[i]));
            bits = QByteArray(last / 8 + 1, '\0');
            bits[0] = char(0x80);
            for (qsizetype i = 0; i < font.UsedAlphabet.size(); ++i) {
                const quint16 c = font.UsedCodes.value(i, font.UsedAlphabet[i]);
                bits[c / 8] = char(quint8(bits[c / 8]) | (0x80 >> (c % 8)));
            }
        } else {
            bits = CIDSetOfTrueType(font.FontData.left(font.FontDataSize), font.UsedAlphabet);
            if (!bits.isEmpty() && font.HasRemappedCodes()) {
                // CIDs of their own reach their glyphs through the map: the
                // codes written are the CIDs the file has.
                for (quint16 c : font.UsedCodes) {
                    if (c / 8 >= bits.size())
                        bits.append(QByteArray(c / 8 + 1 - bits.size(), '\0'));
                    bits[c / 8] = char(quint8(bits[c / 8]) | (0x80 >> (c % 8)));
                }
            }
        }
        if (!bits.isEmpty()) {
            cidSetNo = poh.UpdateXRef();
            WriteLine(pdf, ObjHeader(cidSetNo));
            auto data = std::make_unique<QBuffer>();
            data->setData(bits);
            data->open(QIODevice::ReadOnly);
            WriteStream(pdf, std::move(data), false, true, true, encryptor, compressed, cidSetNo);
        }
    }

    const TvdxOutlineTextMetric tm = font.TextMetric ? *font.TextMetric : defaultMetrics();
    QByteArray files;
    if (embed)
        files += (embedCFF ? "/FontFile3 " : "/FontFile2 ") + ObjRef(fileNo) + "\r\n";
    if (cidSetNo)
        files += "/CIDSet " + ObjRef(cidSetNo) + "\r\n";
    const int32_t descriptorNo = writeDescriptor(poh, name, tm, 32, files);

    // The empty box stands for no character: whatever it was drawn for is
    // not known from it. A code without text (a piece of a cluster whose
    // characters went to its other glyphs) is left out: it reads as
    // nothing.
    QList<QByteArray> entries;
    for (qsizetype i = 0; i < font.UsedAlphabet.size(); ++i) {
        if (font.UsedAlphabet[i] == 0)
            continue;
        const auto text = font.UsedAlphabetText.constFind(int(i));
        if (text != font.UsedAlphabetText.constEnd() && text->isEmpty())
            continue;
        const QByteArray unicode =
            text != font.UsedAlphabetText.constEnd() ? hexUnits(*text) : pdfFontsHex4(font.UsedAlphabetUnicode.value(i));
        entries.append('<' + pdfFontsHex4(font.UsedCodes.value(i, font.UsedAlphabet[i])) + "> <" + unicode + '>');
    }
    const int32_t toUnicodeNo = writeToUnicode(poh, plainName, "bfchar", entries, compressed);

    // Codes that are not their glyph's index reach it through a map of two
    // bytes per code; codes no text took map to glyph 0.
    int32_t cidMapNo = 0;
    if (!embedCFF && font.HasRemappedCodes()) {
        quint16 last = 0;
        for (quint16 c : font.UsedCodes)
            last = std::max(last, c);
        QByteArray map(2 * (qsizetype(last) + 1), '\0');
        for (qsizetype i = 0; i < font.UsedCodes.size(); ++i) {
            const quint16 c = font.UsedCodes[i], g = font.UsedAlphabet.value(i);
            map[2 * c] = char(g >> 8);
            map[2 * c + 1] = char(g & 0xFF);
        }
        cidMapNo = poh.UpdateXRef();
        WriteLine(pdf, ObjHeader(cidMapNo));
        auto data = std::make_unique<QBuffer>();
        data->setData(map);
        data->open(QIODevice::ReadOnly);
        WriteStream(pdf, std::move(data), false, true, true, encryptor, compressed, cidMapNo);
    }

    const int32_t systemInfoNo = writeSystemInfo(poh, "Identity", 0);

    const int32_t cidFontNo = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(cidFontNo));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /Font");
    WriteLine(pdf, embedCFF ? "/Subtype /CIDFontType0" : "/Subtype /CIDFontType2");
    WriteLine(pdf, "/BaseFont /" + name);
    if (cidMapNo)
        WriteLine(pdf, "/CIDToGIDMap " + ObjRef(cidMapNo));
    else if (!embedCFF)
        WriteLine(pdf, "/CIDToGIDMap /Identity");
    WriteLine(pdf, "/CIDSystemInfo " + ObjRef(systemInfoNo));
    WriteLine(pdf, "/FontDescriptor " + ObjRef(descriptorNo));
    QByteArray widths = "/W [ ";
    for (qsizetype i = 0; i < font.UsedAlphabet.size(); ++i) {
        const qint32 w = font.Widths.value(i);
        widths += QByteArray::number(font.UsedCodes.value(i, font.UsedAlphabet[i])) + " ["
                  + QByteArray::number(w == -1 ? 0 : w) + "] ";
    }
    WriteLine(pdf, widths);
    WriteLine(pdf, "]");
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");

    writeType0(poh, font.Reference, name, "Identity-H", cidFontNo, toUnicodeNo);
}
