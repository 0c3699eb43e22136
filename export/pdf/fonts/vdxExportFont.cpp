#include "export/pdf/fonts/vdxExportFont.h"
#include "export/pdf/fonts/FontFileBytes.h"

#include "export/pdf/vdxExportHelpers.h"
#include "export/pdf/vdxExportPDFHelpers.h"
#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "platform/TextShaping.h"

#include <QFile>
#include <QHash>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include "platform/Rounding.h"

namespace {

// Thousandths of an em a glyph may stand off its pen or the baseline
// unseen: closer, it is drawn one after another.
constexpr int kPlacingTolerance = 20;

quint16 fontBe16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}


bool isBold(const TvdFont &f) { return f.Style().testFlag(TvdFont::fsBold); }
bool isItalic(const TvdFont &f) { return f.Style().testFlag(TvdFont::fsItalic); }

// The glyph class of a GDEF class definition table at offset; 0 when the
// glyph has none.
int gdefClass(const QByteArray &gdef, qsizetype table, quint16 glyph)
{
    const quint16 format = fontBe16(gdef, table);
    if (format == 1) {
        const quint16 start = fontBe16(gdef, table + 2);
        const quint16 count = fontBe16(gdef, table + 4);
        if (glyph < start || glyph - start >= count)
            return 0;
        return fontBe16(gdef, table + 6 + 2 * (glyph - start));
    }
    if (format == 2) {
        const quint16 ranges = fontBe16(gdef, table + 2);
        for (quint16 r = 0; r < ranges; ++r) {
            const qsizetype at = table + 4 + 6 * r;
            if (at + 6 > gdef.size())
                break;
            if (glyph >= fontBe16(gdef, at) && glyph <= fontBe16(gdef, at + 2))
                return fontBe16(gdef, at + 4);
        }
    }
    return 0;
}

// Each glyph of the font's cmap with the lowest character of the basic
// plane that has it, the whole plane looked up at once.
QHash<quint16, char32_t> glyphCharacters(const QRawFont &font)
{
    QHash<quint16, char32_t> map;
    QString all;
    all.reserve(0x10000);
    for (char32_t c = 0x20; c <= 0xFFFD; ++c)
        if (!QChar::isSurrogate(c))
            all.append(QChar(char16_t(c)));
    const QList<quint32> glyphs = font.glyphIndexesForString(all);
    if (glyphs.size() == all.size())
        for (qsizetype i = 0; i < all.size(); ++i)
            if (glyphs[i] != 0 && glyphs[i] <= 0xFFFF && !map.contains(quint16(glyphs[i])))
                map.insert(quint16(glyphs[i]), all[i].unicode());
    return map;
}

// A PostScript Type 1 font file, binary (PFB segments) or as text.
bool isType1File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    const QByteArray text = head.startsWith("\x80\x01") ? head.mid(6) : head;
    return text.startsWith("%!PS-AdobeFont") || text.startsWith("%!FontType1");
}

} // namespace

TShapingContext JoiningContext(const QString &line, qsizetype start, qsizetype end)
{
    auto joins = [](char32_t c) {
        const QChar::JoiningType j = QChar::joiningType(c);
        return j != QChar::Joining_None && j != QChar::Joining_Transparent;
    };
    const QStringView piece = QStringView(line).mid(start, end - start);
    bool letters = false;
    for (const char32_t c : piece.toUcs4())
        letters = letters || (joins(c) && QChar::joiningType(c) != QChar::Joining_Causing);
    TShapingContext context;
    if (!letters)
        return context;
    // The nearest character on each side that joining does not pass over.
    qsizetype at = start;
    while (at > 0) {
        --at;
        if (line[at].isLowSurrogate() && at > 0 && line[at - 1].isHighSurrogate())
            --at;
        const char32_t c = QStringView(line).mid(at, 2).toUcs4().value(0);
        if (QChar::joiningType(c) == QChar::Joining_Transparent)
            continue;
        if (joins(c))
            context.before = line.mid(at, start - at);
        break;
    }
    at = end;
    while (at < line.size()) {
        const char32_t c = QStringView(line).mid(at, 2).toUcs4().value(0);
        at += c > 0xFFFF ? 2 : 1;
        if (QChar::joiningType(c) == QChar::Joining_Transparent)
            continue;
        if (joins(c))
            context.after = line.mid(end, at - end);
        break;
    }
    return context;
}

const QStringList &LigaturelessFonts()
{
    static const QStringList fonts = [] {
        QStringList l;
        for (const char *name : {"Calibri", "Calibri Light", "CADiagram", "Carlito", "EmojiOne Color", "Gabriola",
                                 "OpenSymbol", "Segoe Script", "ZWAdobeF", "IBM Plex Sans Condensed", "Gotham Light"})
            l.append(QString::fromLatin1(name));
        l.sort(Qt::CaseInsensitive);
        l.removeDuplicates();
        return l;
    }();
    return fonts;
}

TvdxExportFont::TvdxExportFont(const TvdFont &font) : m_sourceFont(std::make_unique<TvdFont>())
{
    m_sourceFont->SetPixelsPerInch(font.PixelsPerInch());
    m_sourceFont->Assign(&font);
    m_sourceFont->SetPixelsPerInch(font.PixelsPerInch());
    // At this size the em is 1000 pixels: every metric is in thousandths.
    FDpiFX = 96.0 / m_sourceFont->PixelsPerInch();
    PDFdpi_divider = 1 / (FDpiFX * 750);
    m_sourceFont->SetSize(int(std::nearbyint(750 * FDpiFX)));
}

TvdxExportFont::~TvdxExportFont() = default;

struct TvdxExportFont::Face {
    std::vector<quint8> covers;
    std::vector<quint8> laysOut; // LaysOutText per character
    // GDEF glyph classes: mark glyphs (class 3), read once.
    bool gdefRead = false;
    QByteArray gdef;
    // Per glyph, looked up for every glyph shaped: -1 not yet known.
    std::vector<qint8> diacritic;
    std::optional<QRawFont> rawFont;
    std::optional<QRawFont> qtRawFont;
    // The raw fonts of a layout's runs, each known to be Qt's font of the
    // face or not.
    QHash<QRawFont, bool> ownRawFonts;
    // Set when Qt's font is not the file's: Qt's glyphs in the file, and
    // the character of each of Qt's glyphs.
    std::optional<QHash<quint16, quint16>> fileGlyphs;
    std::optional<QHash<quint16, char32_t>> qtCharacters;
    std::optional<QString> plainFile;
    std::optional<EmbeddedFace> embedded;
    QString embeddingWarning;
    int spaceGlyph = -1;
    bool hasSpaceGlyph = false; // the cmap maps U+0020
    // Per glyph: NaN not yet known.
    std::vector<double> nominal;
    QHash<ShapeKey, QList<ShapedGlyph>> shapes;
    // Hashes of texts shaped lately, one per slot: a text is kept in
    // shapes from its second time on.
    std::vector<size_t> shapedOnce;
    std::optional<QHash<quint16, char32_t>> reverseCmap;
    // Plain text shaped word by word, where the space takes part in no
    // lookup of the script's: each word and space shaped once, by script.
    QHash<quint32, bool> spaceAlone;
    QHash<std::pair<quint32, QString>, QList<FontRunGlyph>> words;
    int wordsUpem = 0;
    std::optional<bool> ligatureless; // the face is one of LigaturelessFonts
    // The files shaped from, as read when the document first shaped them.
    ShapingFaces shaping;
};

TvdxExportFont::Face &TvdxExportFont::faceInfo() const
{
    // What the font learns of its face lives as long as the font: one per
    // face and style in a document's font list, so a document shapes each
    // word once.
    if (!m_face)
        m_face = std::make_unique<Face>();
    return *m_face;
}

QRawFont TvdxExportFont::QtRawFont() const
{
    if (!faceInfo().qtRawFont) {
        const TvdFont &f = *m_sourceFont;
        faceInfo().qtRawFont = RawFontFor(f.Name(), isBold(f) ? 700 : 400, isItalic(f), 1000);
    }
    return *faceInfo().qtRawFont;
}

QRawFont TvdxExportFont::RawFont() const
{
    if (!faceInfo().rawFont) {
        faceInfo().rawFont = QtRawFont();
        // Qt may take a face from a file without tables (a Type 1 font
        // installed beside its OpenType version) that cannot be embedded:
        // the embedded file stands in (the OpenType twin, or the fallback
        // face where there is none), and Qt's glyphs are taken to its
        // glyphs of the same characters.
        const EmbeddedFace &face = Embedded();
        if (faceInfo().rawFont->isValid() && face.index == 0 && !face.path.isEmpty()
            && (faceInfo().rawFont->fontTable("head").isEmpty() || !faceInfo().embeddingWarning.isEmpty())) {
            // Outlines Qt cannot read are still measured by fontconfig's
            // file of the face; the subset names what it cannot take.
            const TvdFont &f = *m_sourceFont;
            for (const QString &path : {face.path, ::FontFilePath(f.Name(), isBold(f) ? 700 : 400, isItalic(f))}) {
                const QRawFont file(path, 1000, QFont::PreferNoHinting);
                if (file.isValid() && !file.fontTable("head").isEmpty()) {
                    faceInfo().rawFont = file;
                    faceInfo().fileGlyphs.emplace();
                    break;
                }
            }
        }
    }
    return *faceInfo().rawFont;
}

const QString &TvdxExportFont::EmbeddingWarning() const { return faceInfo().embeddingWarning; }

bool TvdxExportFont::DrawnByTwin() const { return (RawFont(), faceInfo().fileGlyphs.has_value()); }

quint16 TvdxExportFont::FileGlyph(quint16 glyph) const
{
    RawFont();
    if (!faceInfo().fileGlyphs || glyph == 0)
        return glyph;
    const auto known = faceInfo().fileGlyphs->constFind(glyph);
    if (known != faceInfo().fileGlyphs->constEnd())
        return *known;
    // Qt's font shapes without substitutions of its own: each glyph is the
    // glyph of a character.
    if (!faceInfo().qtCharacters)
        faceInfo().qtCharacters = glyphCharacters(QtRawFont());
    const char32_t c = faceInfo().qtCharacters->value(glyph, 0);
    const QList<quint32> own = c == 0 ? QList<quint32>() : RawFont().glyphIndexesForString(QString::fromUcs4(&c, 1));
    const quint16 mapped = own.size() == 1 && own[0] <= 0xFFFF ? quint16(own[0]) : 0;
    faceInfo().fileGlyphs->insert(glyph, mapped);
    return mapped;
}

quint16 TvdxExportFont::FindSpaceGlyph() const
{
    if (faceInfo().spaceGlyph < 0) {
        const QList<quint32> g = RawFont().glyphIndexesForString(QStringLiteral(" "));
        faceInfo().hasSpaceGlyph = g.size() == 1 && g[0] != 0 && g[0] <= 0xFFFF;
        faceInfo().spaceGlyph = faceInfo().hasSpaceGlyph ? int(g[0]) : 3;
    }
    m_spaceGlyph = faceInfo().spaceGlyph;
    return quint16(m_spaceGlyph);
}

bool TvdxExportFont::IsDiacriticGlyph(quint16 glyph, double nominalAdvance) const
{
    Face &face = faceInfo();
    if (face.diacritic.empty())
        face.diacritic.assign(0x10000, -1);
    if (face.diacritic[glyph] >= 0)
        return face.diacritic[glyph] != 0;
    if (!faceInfo().gdefRead) {
        faceInfo().gdef = RawFont().fontTable("GDEF");
        faceInfo().gdefRead = true;
    }
    const quint16 classDef = fontBe16(faceInfo().gdef, 4);
    // Without glyph classes, a glyph that takes no room is a mark.
    const bool mark = classDef != 0 ? gdefClass(faceInfo().gdef, classDef, glyph) == 3 : glyph != 0 && nominalAdvance == 0;
    face.diacritic[glyph] = mark ? 1 : 0;
    return mark;
}

double TvdxExportFont::NominalAdvance(quint16 glyph) const
{
    Face &face = faceInfo();
    if (face.nominal.empty())
        face.nominal.assign(0x10000, std::numeric_limits<double>::quiet_NaN());
    if (!std::isnan(face.nominal[glyph]))
        return face.nominal[glyph];
    const QList<QPointF> adv =
        RawFont().advancesForGlyphIndexes({quint32(glyph)}, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    const double a = adv.value(0).x();
    face.nominal[glyph] = a;
    return a;
}

bool TvdxExportFont::IsPlainShapingText(const QString &str)
{
    // A text layout shapes each script by itself: text of one script (with
    // common characters) is one run there as here. Han, kana and Hangul
    // syllables count as one, as they shape alike.
    enum Group { Common, Latin, Greek, Cyrillic, Cjk };
    Group seen = Common;
    for (QChar ch : str) {
        const char16_t c = ch.unicode();
        Group g = Common;
        if ((c >= 0x20 && c <= 0x7E) || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E)
            || (c >= 0x20A0 && c <= 0x20CF) || (c >= 0x2100 && c <= 0x214F))
            g = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ? Latin : Common;
        else if (c >= 0xA0 && c <= 0x2FF && c != 0xAD)
            g = Latin;
        else if (c >= 0x384 && c <= 0x3FF)
            g = Greek;
        else if ((c >= 0x400 && c <= 0x482) || (c >= 0x48A && c <= 0x4FF))
            g = Cyrillic;
        else if ((c >= 0x3000 && c <= 0x3029) || (c >= 0x3030 && c <= 0x3098) || (c >= 0x309B && c <= 0x30FF)
                 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3)
                 || (c >= 0xFF01 && c <= 0xFF9D) || (c >= 0xFFE0 && c <= 0xFFE6))
            g = Cjk;
        else
            return false;
        if (g != Common) {
            if (seen != Common && seen != g)
                return false;
            seen = g;
        }
    }
    return true;
}

const TvdxExportFont::EmbeddedFace &TvdxExportFont::Embedded() const
{
    if (!faceInfo().embedded) {
        const TvdFont &f = *m_sourceFont;
        const int weight = isBold(f) ? 700 : 400;
        EmbeddedFace face{LocateFontFile(), ::FontFileIndex(f.Name(), weight, isItalic(f))};
        if (isType1File(face.path)) {
            // No tables to embed or shape from: what it draws is embedded
            // from the fallback face, its glyphs of the same characters.
            const QString standIn = QStringLiteral("DejaVu Sans");
            EmbeddedFace other{::FontFilePath(standIn, weight, isItalic(f)), ::FontFileIndex(standIn, weight, isItalic(f))};
            faceInfo().embeddingWarning = QStringLiteral("The font \"%1\" (%2) cannot be embedded: the file holds no OpenType "
                                                "or TrueType font; \"%3\" (%4) is embedded in its place")
                                     .arg(f.Name(), face.path, standIn, other.path);
            face = other;
        }
        faceInfo().embedded = face;
    }
    return *faceInfo().embedded;
}

const QString &TvdxExportFont::PlainShapingFile() const
{
    if (!faceInfo().plainFile) {
        const EmbeddedFace &face = Embedded();
        QString file = face.path;
        // The glyphs written are those of RawFont: the file must be that
        // font, Qt's own or the file standing in for it.
        const QRawFont raw = RawFont();
        if (face.index != 0 && faceInfo().fileGlyphs)
            file.clear();
        else if (FontFileTable(file, "head", face.index).isEmpty()
                 || FontFileTable(file, "head", face.index) != raw.fontTable("head")
                 || FontFileTable(file, "maxp", face.index) != raw.fontTable("maxp"))
            file.clear();
        faceInfo().plainFile = file;
    }
    return *faceInfo().plainFile;
}

QList<TvdxExportFont::ShapedGlyph> TvdxExportFont::ShapeIndexes(const QString &str) const
{
    QList<ShapedGlyph> out;
    QList<quint32> glyphs;
    glyphs.reserve(str.size());
    for (QChar c : str)
        glyphs.append(FileGlyph(c.unicode()));
    const QList<QPointF> adv =
        RawFont().advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    double x = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        ShapedGlyph g;
        g.glyph = quint16(glyphs[i]);
        g.advance = RoundInt(adv.value(i).x());
        g.x = x;
        x += adv.value(i).x();
        out.append(g);
    }
    return out;
}

QList<FontRunGlyph> TvdxExportFont::ShapeWords(const QString &str, int &upem) const
{
    // Rows of a report share most of their words: a word is shaped once.
    if (str.size() < 2 || !str.contains(u' '))
        return {};
    Face &face = faceInfo();
    const QString &file = PlainShapingFile();
    const int index = Embedded().index;
    const bool twin = DrawnByTwin();
    const quint32 script = ShapingScript(face.shaping, str);
    auto alone = face.spaceAlone.constFind(script);
    if (alone == face.spaceAlone.constEnd())
        alone = face.spaceAlone.insert(script, SpaceShapesAlone(face.shaping, file, index, twin, script));
    if (!*alone)
        return {};
    if (face.words.size() >= 50000)
        face.words.clear();
    QList<FontRunGlyph> run;
    run.reserve(str.size());
    // Each piece a word with the spaces after it (or the spaces before the
    // first word).
    for (qsizetype at = 0; at < str.size();) {
        qsizetype end = at;
        while (end < str.size() && str[end] != u' ')
            ++end;
        while (end < str.size() && str[end] == u' ')
            ++end;
        // Looked up in place; a word met for the first time is copied out.
        std::pair<quint32, QString> key{script, QString::fromRawData(str.constData() + at, end - at)};
        auto known = face.words.constFind(key);
        if (known == face.words.constEnd()) {
            key.second = str.mid(at, end - at);
            int wordUpem = 0;
            QList<FontRunGlyph> shaped =
                ShapeFontFileRun(face.shaping, file, key.second, 0, int(key.second.size()), false, &wordUpem, index,
                                 twin, script);
            if (shaped.isEmpty() || wordUpem <= 0)
                return {};
            face.wordsUpem = wordUpem;
            known = face.words.insert(std::move(key), std::move(shaped));
        }
        const qsizetype first = run.size();
        run.append(*known);
        for (qsizetype k = first; k < run.size(); ++k)
            run[k].cluster += int(at);
        at = end;
    }
    upem = face.wordsUpem;
    return run;
}

QList<TvdxExportFont::ShapedGlyph> TvdxExportFont::ShapePlain(const QString &str) const
{
    QList<ShapedGlyph> out;
    int upem = 0;
    // Words are kept as the face shapes them with its ligatures.
    QList<FontRunGlyph> run = FLetterSpaced ? QList<FontRunGlyph>() : ShapeWords(str, upem);
    if (run.isEmpty())
        run = ShapeFontFileRun(faceInfo().shaping, PlainShapingFile(), str, 0, int(str.size()), false, &upem,
                               Embedded().index, DrawnByTwin() || FLetterSpaced);
    if (run.isEmpty() || upem <= 0)
        return ShapeWithLayout(str, false);
    const double scale = 1000.0 / upem;
    out.resize(run.size());
    ShapedGlyph *dst = out.data();
    double x = 0;
    double pen = run.front().xOffset * scale;
    // The glyphs' advances and classes, once known, straight from the tables.
    NominalAdvance(0);
    IsDiacriticGlyph(0, NominalAdvance(0));
    const std::vector<double> &nominals = faceInfo().nominal;
    const std::vector<qint8> &marks = faceInfo().diacritic;
    for (const FontRunGlyph &r : run) {
        const double at = x + r.xOffset * scale;
        x += r.xAdvance * scale;
        ShapedGlyph g;
        g.glyph = quint16(r.glyph);
        g.cluster = r.cluster;
        g.x = at;
        g.y = r.yOffset * scale;
        const double known = nominals[g.glyph];
        const double nominal = std::isnan(known) ? NominalAdvance(g.glyph) : known;
        // A mark takes no room unless shaping gave it some.
        const qint8 mark = marks[g.glyph];
        g.diacritic = (mark >= 0 ? mark != 0 : IsDiacriticGlyph(g.glyph, nominal)) && r.xAdvance == 0;
        if (g.diacritic) {
            g.offset = RoundInt(at - pen);
        } else {
            g.advance = RoundInt(nominal);
            pen = at + nominal;
        }
        *dst++ = g;
    }
    return out;
}

namespace {

// Pieces of a directional run that HarfBuzz shapes as one run: one script
// (characters of every script joining their neighbours), in logical order.
QList<DirectionalRun> vdxExportFontScriptPieces(const QString &str, const DirectionalRun &d)
{
    QList<DirectionalRun> out;
    int start = d.start;
    QChar::Script script = QChar::Script_Common;
    for (int i = d.start; i < d.start + d.length;) {
        char32_t c = str[i].unicode();
        int units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < d.start + d.length && str[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(str[i], str[i + 1]);
            units = 2;
        }
        const QChar::Script s = QChar::script(c);
        if (s != QChar::Script_Common && s != QChar::Script_Inherited && s != QChar::Script_Unknown) {
            if (script != QChar::Script_Common && s != script) {
                out.append(DirectionalRun{start, i - start, d.rtl, d.level});
                start = i;
            }
            script = s;
        }
        i += units;
    }
    out.append(DirectionalRun{start, d.start + d.length - start, d.rtl, d.level});
    return out;
}

// The pieces of every directional run of the text.
QList<DirectionalRun> vdxExportFontShapingRuns(const QString &str, bool rtl)
{
    QList<DirectionalRun> out;
    for (const DirectionalRun &d : DirectionalRuns(str, rtl))
        out += vdxExportFontScriptPieces(str, d);
    return out;
}

} // namespace

bool TvdxExportFont::TakeClusters(const QString &str, bool rtl, QList<ShapedGlyph> &glyphs) const
{
    // Shaped again in the file run by run: the glyphs are the layout's, and
    // here each comes with the first character of its cluster.
    const QString &file = Embedded().path;
    const int index = Embedded().index;
    std::vector<bool> taken(size_t(glyphs.size()), false);
    for (const DirectionalRun &d : vdxExportFontShapingRuns(str, rtl)) {
        int upem = 0;
        const QList<FontRunGlyph> run =
            ShapeFontFileRun(faceInfo().shaping, file, str, d.start, d.length, d.rtl, &upem, index, DrawnByTwin());
        if (run.isEmpty())
            return false;
        qsizetype at = -1;
        for (qsizetype p = 0; p + run.size() <= glyphs.size() && at < 0; ++p) {
            bool same = true;
            for (qsizetype k = 0; k < run.size() && same; ++k)
                same = !taken[size_t(p + k)] && glyphs[p + k].glyph == run[k].glyph;
            if (same)
                at = p;
        }
        if (at < 0)
            return false;
        // Qt's layout reads anchors on outline points upside down: where it
        // raises a glyph otherwise than the file's shaping, its places are
        // not the file's either.
        for (qsizetype k = 0; k < run.size(); ++k)
            if (upem <= 0 || std::abs(glyphs[at + k].y - run[k].yOffset * 1000.0 / upem) > kPlacingTolerance)
                return false;
        for (qsizetype k = 0; k < run.size(); ++k) {
            taken[size_t(at + k)] = true;
            glyphs[at + k].cluster = run[k].cluster;
            glyphs[at + k].rtl = d.rtl;
            glyphs[at + k].layoutAdvance = upem > 0 ? RoundInt(run[k].xAdvance * 1000.0 / upem) : -1;
        }
    }
    return std::all_of(taken.begin(), taken.end(), [](bool t) { return t; });
}

QList<TvdxExportFont::ShapedGlyph> TvdxExportFont::ShapeWithLayout(const QString &str, bool rtl) const
{
    QList<ShapedGlyph> out;
    const TvdFont &f = *m_sourceFont;
    QTextLayout layout(str, MakeQFont(f.Name(), 1000, isBold(f) ? 700 : 400, isItalic(f)));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(4000.0 * double(str.size()));
    layout.endLayout();
    if (!line.isValid())
        return out;

    struct Placed {
        quint16 glyph;
        double x;
        double y;
        double nominal;
    };
    // Runs left to right, each run's glyphs left to right.
    std::vector<std::vector<Placed>> runs;
    for (const QGlyphRun &run : line.glyphRuns()) {
        // Qt lays a script out in another face where this one has its
        // letters but not its tables: those glyphs are not this font's.
        if (!IsOwnRawFont(run.rawFont()))
            return ShapeInFile(str, rtl);
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> pos = run.positions();
        const QList<QPointF> adv =
            run.rawFont().advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
        std::vector<Placed> placed;
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            placed.push_back(Placed{FileGlyph(quint16(glyphs[i])), pos.value(i).x(), pos.value(i).y(), adv.value(i).x()});
        if (placed.size() > 1 && placed.front().x > placed.back().x)
            std::reverse(placed.begin(), placed.end());
        if (!placed.empty())
            runs.push_back(std::move(placed));
    }
    std::stable_sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.front().x < b.front().x; });

    const double origin = runs.empty() ? 0 : runs.front().front().x;
    const double baseline = line.ascent();
    QList<double> nominals;
    for (const auto &run : runs)
        for (const Placed &p : run) {
            ShapedGlyph g;
            g.glyph = p.glyph;
            g.x = p.x - origin;
            g.y = baseline - p.y;
            g.rtl = rtl;
            out.append(g);
            nominals.append(p.nominal);
        }
    // Which characters each glyph stands for: each its own where the glyphs
    // are the font's own glyphs of the characters in order (CJK, mostly),
    // else from the same text shaped in the file; unknown when the two
    // differ.
    bool own = !rtl && out.size() == str.size();
    if (own) {
        const QList<quint32> nominal = RawFont().glyphIndexesForString(str);
        own = nominal.size() == out.size();
        // A combining mark is no cluster of its own: it stands on its letter.
        // As many nominal glyphs (one per code point) as units: no
        // character here is half of a pair.
        for (qsizetype i = 0; own && i < out.size(); ++i)
            own = nominal[i] == out[i].glyph && !IsRightToLeftCharacter(str[i].unicode())
                  && !IsCombiningMark(str[i].unicode());
        // Each glyph its character's: a vowel sign that stands beside its
        // consonant takes its room, whatever class the font gives it.
        for (qsizetype i = 0; own && i < out.size(); ++i) {
            out[i].cluster = int(i);
            if (IsMark(str[i].unicode(), true) && !IsMark(str[i].unicode()))
                out[i].layoutAdvance = RoundInt(nominals[i]);
        }
    }
    if (!own && !TakeClusters(str, rtl, out)) {
        // The layout's glyphs are not the file's (runs cut or ordered
        // otherwise): the text is drawn as the file shapes it, whose glyphs
        // know their characters, where the file has them all (a symbol
        // font's map may give Qt glyphs the file's shaping does not find).
        try {
            const QList<ShapedGlyph> file = ShapeInFile(str, rtl);
            const auto missing = [](const ShapedGlyph &g) { return g.glyph == 0; };
            if (std::none_of(file.begin(), file.end(), missing) || std::any_of(out.begin(), out.end(), missing))
                return file;
        } catch (const EPDFTextGlyphError &) {
        }
        for (ShapedGlyph &g : out) {
            g.cluster = -1;
            g.layoutAdvance = -1;
        }
    }

    PlaceGlyphs(out, nominals, origin);
    return out;
}

void TvdxExportFont::PlaceGlyphs(QList<ShapedGlyph> &glyphs, const QList<double> &nominals, double origin) const
{
    double pen = origin;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        ShapedGlyph &g = glyphs[i];
        const double x = g.x + origin;
        // A mark takes no room, unless shaping gave it some (a vowel sign
        // that stands beside its consonant, which fonts may class as a mark).
        // So is a glyph shaping gave no room and set off the pen (a mark
        // that the font's classes call a letter).
        const bool moved = g.layoutAdvance == 0 && (std::abs(x - pen) > kPlacingTolerance || std::abs(g.y) > kPlacingTolerance);
        g.diacritic = (IsDiacriticGlyph(g.glyph, nominals[i]) || moved) && g.layoutAdvance <= 0;
        if (g.diacritic) {
            // Where it sits is its offset.
            g.advance = 0;
            g.offset = RoundInt(x - pen);
        } else {
            // A glyph shaping gave no room (a joiner, a direction mark, a
            // zero-width space drawn as a blank) takes none.
            const double advance = g.layoutAdvance == 0 ? 0 : nominals[i];
            g.advance = RoundInt(advance);
            pen = x + advance;
        }
    }
}

bool TvdxExportFont::LaysOutText(const QString &str) const
{
    const TvdFont &f = *m_sourceFont;
    const int weight = isBold(f) ? 700 : 400;
    // Per character of the basic plane, once: 1 laid out, 2 not.
    std::vector<quint8> &known = faceInfo().laysOut;
    for (qsizetype i = 0; i < str.size(); ++i) {
        const char16_t c = str[i].unicode();
        if (c < 0x0700)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < str.size() && str[i + 1].isLowSurrogate()) {
            if (!FamilyShapesCharacter(f.Name(), weight, isItalic(f), QChar::surrogateToUcs4(c, str[++i].unicode())))
                return false;
            continue;
        }
        if (known.empty())
            known.assign(0x10000, 0);
        if (known[c] == 0)
            known[c] = FamilyShapesCharacter(f.Name(), weight, isItalic(f), c) ? 1 : 2;
        if (known[c] == 2)
            return false;
    }
    return true;
}

bool TvdxExportFont::IsOwnRawFont(const QRawFont &raw) const
{
    // Another file may have the face's names: the file decides.
    QHash<QRawFont, bool> &known = faceInfo().ownRawFonts;
    const auto found = known.constFind(raw);
    if (found != known.constEnd())
        return *found;
    if (known.size() >= 16)
        known.clear();
    return *known.insert(raw, IsSameFontFace(raw, QtRawFont()));
}

QList<TvdxExportFont::ShapedGlyph> TvdxExportFont::ShapeInFile(const QString &str, bool rtl,
                                                               const TShapingContext &context) const
{
    // Shaped within its context, whose glyphs are not the string's.
    const QString full = context.isEmpty() ? str : context.before + str + context.after;
    const int offset = int(context.before.size());
    // The directional runs in the order they are drawn, each in pieces of
    // one script, those of a right-to-left run in reverse.
    const QList<DirectionalRun> runs = DirectionalRuns(str, rtl);
    QList<QList<DirectionalRun>> directions;
    for (const int visual : VisualRunOrder(runs))
        directions.append(vdxExportFontScriptPieces(str, runs[visual]));
    QList<ShapedGlyph> out;
    QList<double> nominals;
    double x = 0;
    const QString &file = Embedded().path;
    for (QList<DirectionalRun> &d : directions) {
        if (d.first().rtl)
            std::reverse(d.begin(), d.end());
        for (const DirectionalRun &p : d) {
            int upem = 0;
            const QList<FontRunGlyph> run =
                ShapeFontFileRun(faceInfo().shaping, file, full, offset + p.start, p.length, p.rtl, &upem,
                                 Embedded().index, DrawnByTwin() || FLetterSpaced);
            if (run.isEmpty() || upem <= 0)
                throw EPDFTextGlyphError(QStringLiteral("The text \"%1\" cannot be written in the font \"%2\" (%3): "
                                                        "Qt draws it from another font, and the file does not shape it")
                                             .arg(str, m_sourceFont->Name(), file));
            const double scale = 1000.0 / upem;
            for (const FontRunGlyph &r : run) {
                ShapedGlyph g;
                g.glyph = quint16(r.glyph);
                g.cluster = r.cluster - offset;
                g.rtl = p.rtl;
                g.x = x + r.xOffset * scale;
                g.y = r.yOffset * scale;
                g.layoutAdvance = RoundInt(r.xAdvance * scale);
                x += r.xAdvance * scale;
                out.append(g);
                nominals.append(NominalAdvance(g.glyph));
            }
        }
    }
    PlaceGlyphs(out, nominals, 0);
    return out;
}

QList<TvdxExportFont::ShapedGlyph> TvdxExportFont::ShapeString(const QString &str, bool rtl, bool isIndexes) const
{
    if (str.isEmpty())
        return {};
    const TShapingContext context = isIndexes ? TShapingContext() : FContext;
    const ShapeKey key{str, rtl, isIndexes, FLetterSpaced && !isIndexes, context};
    const auto known = faceInfo().shapes.constFind(key);
    if (known != faceInfo().shapes.constEnd())
        return *known;

    QList<ShapedGlyph> out;
    if (isIndexes)
        out = ShapeIndexes(str);
    else if (!context.isEmpty())
        // A text layout knows nothing around the string: its letters are
        // shaped in the file, joining what they join in the whole line.
        try {
            out = ShapeInFile(str, rtl, context);
        } catch (const EPDFTextGlyphError &) {
            out = ShapeWithLayout(str, rtl);
        }
    else if (!rtl && IsPlainShapingText(str) && !PlainShapingFile().isEmpty())
        out = ShapePlain(str);
    else if (!LaysOutText(str))
        out = ShapeInFile(str, rtl);
    else if (FLetterSpaced)
        // A text layout sets ligatures: spaced text is shaped in the file,
        // run by run, as the canvas shapes it.
        try {
            out = ShapeInFile(str, rtl);
        } catch (const EPDFTextGlyphError &) {
            out = ShapeWithLayout(str, rtl);
        }
    else
        out = ShapeWithLayout(str, rtl);

    MergeMarks(out);
    if (!isIndexes)
        MergeRepeats(out, str);

    // Reports repeat their texts, yet most texts of a long report come once
    // (a row's values): keeping those costs more than shaping them, so a
    // text is kept when it comes again.
    constexpr size_t kShapedOnceSlots = 4096;
    if (faceInfo().shapedOnce.empty())
        faceInfo().shapedOnce.assign(kShapedOnceSlots, 0);
    const size_t hash = qHash(key, 0);
    size_t &seen = faceInfo().shapedOnce[hash % kShapedOnceSlots];
    if (seen != hash) {
        seen = hash;
        return out;
    }
    // A bound keeps a long export's memory flat.
    if (faceInfo().shapes.size() >= 20000)
        faceInfo().shapes.clear();
    faceInfo().shapes.insert(key, out);
    return out;
}

void TvdxExportFont::MergeMarks(QList<ShapedGlyph> &glyphs)
{
    // A mark joins its base, the glyph of its cluster that is not a mark:
    // the one before it in display order, or after it in right-to-left
    // text, whose marks come before their letter. Where the mark reaches
    // past its base's advance the base grows to cover it; the mark itself
    // gets -1. Several marks on one letter all join the letter.
    const qsizetype n = glyphs.size();
    auto isMark = [&](qsizetype k) { return (k > 0 && glyphs[k].offset > 0) || glyphs[k].diacritic; };
    auto baseOf = [&](qsizetype k) -> qsizetype {
        const ShapedGlyph &g = glyphs[k];
        const std::array<int, 2> steps = g.rtl ? std::array<int, 2>{1, -1} : std::array<int, 2>{-1, 1};
        for (const int step : steps) {
            for (qsizetype b = k + step; b >= 0 && b < n; b += step) {
                if (g.cluster >= 0 && glyphs[b].cluster != g.cluster)
                    break;
                if (!isMark(b))
                    return b;
            }
            // Without clusters a mark goes with the letter on its reading side.
            if (g.cluster < 0)
                break;
        }
        return -1;
    };
    for (qsizetype k = 0; k < n; ++k) {
        if (!isMark(k))
            continue;
        ShapedGlyph &g = glyphs[k];
        const qsizetype b = baseOf(k);
        g.base = int(b);
        // The offset is from the pen after the letter before the mark.
        if (b >= 0 && b < k && g.offset + g.advance > glyphs[b].advance)
            glyphs[b].advance = g.offset + g.advance;
        g.advance = -1;
    }
}

void TvdxExportFont::MergeRepeats(QList<ShapedGlyph> &glyphs, const QString &str)
{
    // Readers take a letter drawn over itself for a bold one and read it
    // once: two codes of one text at one place would lose a character.
    for (qsizetype k = glyphs.size() - 1; k > 0; --k) {
        ShapedGlyph &a = glyphs[k - 1];
        const ShapedGlyph &b = glyphs[k];
        if (a.glyph != b.glyph || a.advance != 0 || b.advance != 0 || a.cluster < 0 || b.cluster < 0
            || std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1)
            continue;
        // One cluster, or neighbouring clusters of one character each alike.
        const int low = std::min(a.cluster, b.cluster), high = std::max(a.cluster, b.cluster);
        if (high != low && (high != low + 1 || high >= str.size() || str[low] != str[high]))
            continue;
        a.cluster = low;
        glyphs.removeAt(k);
    }
}

char32_t TvdxExportFont::NominalCharacter(quint16 glyph) const
{
    if (!faceInfo().reverseCmap) {
        // Glyph indices come without their text only from metafiles that
        // drew by glyph.
        faceInfo().reverseCmap = glyphCharacters(RawFont());
    }
    return faceInfo().reverseCmap->value(glyph, 0);
}

void TvdxExportFont::RebuildUsedIndex()
{
    // The lists are public: rebuilt when someone changed them behind our back.
    while (UsedCodes.size() < UsedAlphabet.size())
        UsedCodes.append(UsedAlphabet[UsedCodes.size()]);
    m_usedIndex.assign(0x10000, -1);
    m_pairIndex.clear();
    m_codeTaken.assign(0x10000, false);
    for (qsizetype i = 0; i < UsedAlphabet.size(); ++i) {
        if (m_usedIndex[UsedAlphabet[i]] < 0)
            m_usedIndex[UsedAlphabet[i]] = int(i);
        const auto text = UsedAlphabetText.constFind(int(i));
        m_pairIndex.insert({PairKey(UsedAlphabet[i], Widths.value(i)),
                            text != UsedAlphabetText.constEnd() ? *text : QString(QChar(UsedAlphabetUnicode.value(i)))},
                           int(i));
        m_codeTaken[UsedCodes[i]] = true;
    }
}

bool TvdxExportFont::CanRemapCodes()
{
    if (m_glyphCount < 0) {
        LoadFontData();
        // CIDs reach the glyphs of TrueType outlines through a map, those of
        // PostScript outlines through the charset of the CIDFont the subset
        // is written as (their count is known once the file is read).
        if (!m_cff)
            m_glyphCount = m_ttf && m_ttf->glyph_table ? m_ttf->GlyphCount() : 0;
    }
    return m_glyphCount > 0;
}

bool TvdxExportFont::AllocateCode(quint16 glyph, bool own, quint16 &code)
{
    if (m_codeTaken.empty())
        m_codeTaken.assign(0x10000, false);
    if (own && !m_codeTaken[glyph]) {
        code = glyph;
        m_codeTaken[glyph] = true;
        return true;
    }
    if (!CanRemapCodes())
        return false;
    // Codes past the font's glyphs first, then the own codes of glyphs no
    // text has taken yet (a glyph that comes later takes another).
    if (m_nextCode < 0)
        m_nextCode = m_glyphCount;
    while (m_nextCode <= 0xFFFF && m_codeTaken[size_t(m_nextCode)])
        ++m_nextCode;
    int found = m_nextCode <= 0xFFFF ? m_nextCode : -1;
    for (int c = m_glyphCount - 1; found < 0 && c > 0; --c)
        if (!m_codeTaken[size_t(c)])
            found = c;
    if (found < 0)
        return false;
    code = quint16(found);
    m_codeTaken[size_t(found)] = true;
    m_remapped = true;
    return true;
}

quint16 TvdxExportFont::CodeFor(quint16 glyph, const QString &text, int width, bool carrier)
{
    UsedIndex(glyph);
    const int written = carrier ? -1 : width;
    const auto known = m_pairIndex.constFind({PairKey(glyph, written), text});
    if (known != m_pairIndex.constEnd())
        return UsedCodes[*known];
    // The space's own code reads as a space, which justified lines widen.
    const bool own = !carrier && (glyph != SpaceGlyph() || text == QLatin1String(" "));
    quint16 code = glyph;
    if (!AllocateCode(glyph, own, code)) {
        // No code left for another text: the glyph's first text stands.
        const int first = UsedIndex(glyph);
        if (first >= 0)
            return UsedCodes[first];
        throw EPDFExportError(QStringLiteral("The font \"%1\" has no code left for the glyph %2")
                                  .arg(m_sourceFont->Name())
                                  .arg(glyph));
    }
    const int index = int(UsedAlphabet.size());
    if (m_usedIndex.empty())
        m_usedIndex.assign(0x10000, -1);
    if (m_usedIndex[glyph] < 0)
        m_usedIndex[glyph] = index;
    m_pairIndex.insert({PairKey(glyph, written), text}, index);
    if (text.size() != 1)
        UsedAlphabetText.insert(index, text);
    UsedAlphabet.append(glyph);
    UsedCodes.append(code);
    Widths.append(written);
    UsedAlphabetUnicode.append(text.isEmpty() ? 0 : text[0].unicode());
    return code;
}

bool TvdxExportFont::SyntheticFor(const QList<ShapedGlyph> &cluster, int advance, quint16 &glyph)
{
    // A composite is a TrueType glyph: PostScript outlines have none.
    if (cluster.size() < 2 || !CanRemapCodes() || !m_ttf)
        return false;
    const quint16 upem = fontBe16(RawFont().fontTable("head"), 18);
    if (upem == 0)
        return false;
    const double scale = upem / 1000.0;
    // The cluster's pen: where its first glyph that is not a mark stands.
    double x0 = cluster.front().x;
    for (const ShapedGlyph &g : cluster)
        if (!g.diacritic && g.advance != -1) {
            x0 = g.x;
            break;
        }
    SyntheticGlyph s;
    s.advance = advance;
    QByteArray key;
    for (const ShapedGlyph &g : cluster) {
        const QPoint offset(RoundInt((g.x - x0) * scale), RoundInt(g.y * scale));
        s.components.append(g.glyph);
        s.offsets.append(offset);
        key += QByteArray::number(g.glyph) + ' ' + QByteArray::number(offset.x()) + ' '
               + QByteArray::number(offset.y()) + ';';
    }
    key += QByteArray::number(advance);
    const auto known = m_synthetic.constFind(key);
    if (known != m_synthetic.constEnd()) {
        glyph = *known;
        return true;
    }
    if (m_glyphCount + SyntheticGlyphs.size() >= 0xFFFF)
        return false;
    s.glyph = quint16(m_glyphCount + SyntheticGlyphs.size());
    SyntheticGlyphs.append(s);
    m_synthetic.insert(key, s.glyph);
    glyph = s.glyph;
    return true;
}

int TvdxExportFont::KnownCode(quint16 glyph, QStringView text, int width)
{
    // The glyph's first text, looked at without making a string of Text.
    const int first = UsedIndex(glyph);
    if (first < 0 || std::max(Widths.at(first), 0) != std::max(width, 0))
        return -1;
    // Most fonts of a document draw no ligature: no entry has a text of its own.
    const auto own = UsedAlphabetText.isEmpty() ? UsedAlphabetText.constEnd() : UsedAlphabetText.constFind(first);
    const bool same = own != UsedAlphabetText.constEnd()
                          ? QStringView(*own) == text
                          : text.size() == 1 && text[0].unicode() == UsedAlphabetUnicode.at(first);
    return same ? int(UsedCodes.at(first)) : -1;
}

quint16 TvdxExportFont::RemapGlyph(const ShapedGlyph &g, QStringView text, int &width)
{
    QStringView t = text;
    static const QString space = QStringLiteral(" ");
    if (g.glyph == 0)
        t = QStringView();
    else if (g.glyph == SpaceGlyph() && t.size() == 1 && t[0].isSpace())
        t = space;
    // Same-width faces draw a glyph at its first width wherever it recurs.
    width = g.advance;
    if (FSameCharacterWidth) {
        const int first = UsedIndex(g.glyph);
        if (first >= 0)
            width = Widths[first];
    }
    const int known = KnownCode(g.glyph, t, width);
    return known >= 0 ? quint16(known) : CodeFor(g.glyph, t.toString(), width);
}

void TvdxExportFont::RemapCluster(const QList<ShapedGlyph> &glyphs, qsizetype from, qsizetype to, QStringView text,
                                  bool rtl, TRemapedString &result, TReading *reading, int *codeOf)
{
    if (IsSingleGlyphCluster(to - from, text, rtl)) {
        int w = 0;
        const quint16 code = RemapGlyph(glyphs[from], text, w);
        if (reading) {
            reading->order.append({glyphs[from].cluster, int(result.Data.size())});
            reading->nudges.append(0);
        }
        codeOf[from] = int(result.Data.size());
        result.Data.append(code);
        result.CharWidth.append(w);
        return;
    }

    struct Piece {
        quint16 glyph;
        int advance;
        QString text;
        bool carrier;
    };
    QList<uint> points = text.toUcs4();
    if (FForceAnsi)
        for (uint &c : points)
            c &= 0xFF;
    auto slice = [&](qsizetype a, qsizetype b) {
        return a < b ? QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + a), b - a) : QString();
    };
    const qsizetype m = points.size();
    int clusterAdvance = 0;
    for (qsizetype i = from; i < to; ++i)
        if (glyphs[i].advance != -1)
            clusterAdvance += glyphs[i].advance;

    // The glyphs in display order, and their order in reading.
    QList<Piece> pieces;
    quint16 synthetic = 0;
    // More glyphs than characters (a vowel in two parts, a character split
    // into base and mark): the cluster is drawn as one glyph of its own,
    // since every glyph a reader meets gives at least one character. So is
    // any cluster of several glyphs right to left (a letter with its marks,
    // or with a joiner's blank): each glyph stands at or right of the
    // letter's start, where readers ordering the line by place would read
    // it before the letter. And a letter whose marks shaping moved off the
    // pen: drawn where they stand, a mark would end the word for readers.
    bool moved = false;
    for (qsizetype i = from; i < to; ++i)
        moved = moved || (glyphs[i].base >= 0
                          && (std::abs(glyphs[i].offset) > kPlacingTolerance || std::abs(glyphs[i].y) > kPlacingTolerance));
    if (to - from > 1 && m > 0 && (to - from > m || rtl || moved)
        && SyntheticFor(glyphs.mid(from, to - from), clusterAdvance, synthetic)) {
        pieces.append(Piece{synthetic, clusterAdvance, QString(), false});
    } else {
        for (qsizetype i = from; i < to; ++i)
            pieces.append(Piece{glyphs[i].glyph, glyphs[i].advance, QString(), false});
    }
    QList<int> order;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        order.append(int(i));
    if (rtl)
        std::reverse(order.begin(), order.end());
    // The characters go to the glyphs in reading order, one each, the last
    // taking the rest: read in that order they are the cluster's text.
    const qsizetype g = pieces.size();
    for (qsizetype j = 0; j < g; ++j)
        pieces[order[j]].text = j + 1 < g ? slice(j, std::min(j + 1, m)) : slice(std::min(j, m), m);
    // Right to left, a glyph of several characters keeps the first and blank
    // glyphs drawn after it carry the rest, one each: readers that take the
    // text in the order drawn and readers that turn the line back to reading
    // order then both read them in order. A letter repeated goes whole to
    // one of them, which reads alike both ways: two of one text a thousandth
    // apart are one letter drawn twice (a bold one) to readers.
    QList<Piece> carriers;
    if (rtl && m > g && SpaceGlyph() && faceInfo().hasSpaceGlyph && CanRemapCodes()) {
        auto repeated = [&](qsizetype from) {
            qsizetype to = from + 1;
            while (to < m && points[to] == points[from])
                ++to;
            return to;
        };
        qsizetype j = repeated(g - 1);
        pieces[order[g - 1]].text = slice(g - 1, j);
        while (j < m) {
            const qsizetype e = repeated(j);
            carriers.append(Piece{SpaceGlyph(), -1, slice(j, e), true});
            j = e;
        }
    }
    // Carriers stand at the cluster's end in reading order, its left edge:
    // each a thousandth of an em further left than the one read before it,
    // so that a reader ordering the line by place puts it after the glyph.
    const int base = int(result.Data.size());
    for (qsizetype i = from; i < to; ++i)
        codeOf[i] = synthetic ? -1 : base + int(carriers.size() + (i - from));
    if (reading) {
        for (qsizetype j = carriers.size() - 1; j >= 0; --j)
            reading->nudges.append(-int(j + 1));
        for (qsizetype j = 0; j < pieces.size(); ++j)
            reading->nudges.append(0);
        for (int j : order)
            reading->order.append({glyphs[from].cluster, base + int(carriers.size()) + j});
        for (qsizetype j = 0; j < carriers.size(); ++j)
            reading->order.append({glyphs[from].cluster, base + int(carriers.size() - 1 - j)});
    }
    QList<Piece> display;
    for (qsizetype j = carriers.size() - 1; j >= 0; --j)
        display.append(carriers[j]);
    display.append(pieces);

    for (Piece &p : display) {
        // The notdef box stands for nothing; the space glyph, for whichever
        // space it was drawn for, is a space.
        if (p.glyph == 0 && !p.carrier)
            p.text.clear();
        else if (!p.carrier && p.glyph == SpaceGlyph() && p.text.size() == 1 && p.text[0].isSpace())
            p.text = QStringLiteral(" ");
        int w = p.advance;
        if (FSameCharacterWidth && !p.carrier) {
            const int first = UsedIndex(p.glyph);
            if (first >= 0)
                w = Widths[first];
        }
        const quint16 code = CodeFor(p.glyph, p.text, w, p.carrier);
        result.Data.append(code);
        result.CharWidth.append(p.carrier ? -1 : w);
    }
}

void TvdxExportFont::RemapString(const QString &str, bool rtl, TRemapedString &result, bool isIndexes,
                                 const QList<double> &advances)
{
    result.Data.clear();
    result.CharWidth.clear();
    result.Emit.clear();
    result.Position.clear();
    result.Placed = false;
    result.Width = 0;
    result.SpacesCount = 0;
    result.IsValidCharWidth = true;
    result.SpaceGlyph = SpaceGlyph();

    const QList<ShapedGlyph> glyphs = ShapeString(str, rtl, isIndexes);
    const qsizetype n = glyphs.size();
    const qsizetype l = str.size();
    result.IsHasLigatures = n != l;
    if (FIsLigatureless && result.IsHasLigatures)
        return;
    // Clusters of one glyph (nearly all) are written in place: the lists
    // hold one entry per glyph until a longer cluster appends its own.
    result.Data.resize(n);
    result.CharWidth.resize(n);
    quint16 *data = result.Data.data();
    int *widths = result.CharWidth.data();
    qsizetype filled = 0;
    // The code each glyph is drawn by, for the marks' places.
    std::vector<int> codeOf(size_t(n), -1);
    bool marks = false;

    // A cluster's characters run from its first to the next cluster's: the
    // next glyph's where clusters rise from left to right, else the next of
    // all starts.
    bool known = true, anyRtl = false, allRtl = true, rising = true;
    int previous = -1;
    for (const ShapedGlyph &g : glyphs) {
        known = known && g.cluster >= 0;
        anyRtl = anyRtl || g.rtl;
        allRtl = allRtl && g.rtl;
        rising = rising && g.cluster >= previous;
        previous = g.cluster;
    }
    rising = rising && known;
    QList<int> starts;
    if (!rising) {
        for (const ShapedGlyph &g : glyphs)
            if (g.cluster >= 0)
                starts.append(g.cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    // Right-to-left text is drawn in reading order: where each code goes.
    std::optional<TReading> reading;
    if (known && anyRtl)
        reading.emplace();
    // With advances given: per code, where its cluster starts by them and
    // by the shaping, in display order.
    const bool given = known && !advances.isEmpty() && advances.size() >= l;
    std::vector<std::pair<double, int>> clusterLeft;
    double givenPen = 0;
    int ownPen = 0;
    // The glyph Qt draws each character of the string with, as a glyph of
    // the file: what a glyph stands for where the file's own cmap does not
    // say (a symbol font whose cmap holds codes of its own).
    std::optional<QHash<quint16, char32_t>> drawnFor;
    auto drawnCharacter = [&](quint16 glyph) -> char32_t {
        if (!drawnFor) {
            drawnFor.emplace();
            const QRawFont qt = QtRawFont();
            for (const char32_t c : str.toUcs4()) {
                const QList<quint32> g = qt.glyphIndexesForString(QString::fromUcs4(&c, 1));
                if (g.size() == 1 && g[0] != 0 && g[0] <= 0xFFFF) {
                    const quint16 own = FileGlyph(quint16(g[0]));
                    if (own != 0 && !drawnFor->contains(own))
                        drawnFor->insert(own, c);
                }
            }
        }
        return drawnFor->value(glyph, 0);
    };
    for (qsizetype k = 0; k < n;) {
        qsizetype e = k + 1;
        QStringView text;
        QString nominal;
        const int cluster = glyphs[k].cluster;
        double span = 0;
        if (cluster >= 0) {
            while (e < n && glyphs[e].cluster == cluster)
                ++e;
            int stop = int(l);
            if (rising) {
                if (e < n)
                    stop = glyphs[e].cluster;
            } else {
                const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
                if (next != starts.end())
                    stop = *next;
            }
            text = QStringView(str).mid(cluster, stop - cluster);
            for (int u = cluster; given && u < stop; ++u)
                span += advances[u];
            // Direction controls did their work in the order of the glyphs,
            // which draw nothing: they are not written, lest a reader order
            // the line anew by them.
            if (std::all_of(text.begin(), text.end(), [](QChar c) { return IsDirectionControl(c.unicode()); })
                && std::all_of(glyphs.begin() + k, glyphs.begin() + e, [](const ShapedGlyph &g) { return g.advance <= 0; })) {
                givenPen += span;
                k = e;
                continue;
            }
        } else {
            // Unshaped glyph indices (or a shaping whose clusters are not
            // known): a glyph stands for the character the font gives it.
            char32_t c = NominalCharacter(glyphs[k].glyph);
            if (!isIndexes && (c == 0 || !str.contains(QString::fromUcs4(&c, 1))))
                c = drawnCharacter(glyphs[k].glyph);
            if (c != 0)
                nominal = QString::fromUcs4(&c, 1);
            text = nominal;
        }
        for (qsizetype i = k; i < e; ++i)
            marks = marks || glyphs[i].base >= 0;
        if (IsSingleGlyphCluster(e - k, text, glyphs[k].rtl)) {
            int w = 0;
            const quint16 code = RemapGlyph(glyphs[k], text, w);
            if (reading) {
                reading->order.append({glyphs[k].cluster, int(filled)});
                // A glyph that takes no room (a joiner) stands a thousandth
                // left of the letter it follows, as a carrier does.
                reading->nudges.append(glyphs[k].rtl && w == 0 ? -1 : 0);
            }
            codeOf[size_t(k)] = int(filled);
            data[filled] = code;
            widths[filled] = w;
            ++filled;
        } else {
            result.Data.resize(filled);
            result.CharWidth.resize(filled);
            RemapCluster(glyphs, k, e, text, glyphs[k].rtl, result, reading ? &*reading : nullptr, codeOf.data());
            filled = result.Data.size();
            result.Data.resize(filled + (n - e));
            result.CharWidth.resize(filled + (n - e));
            data = result.Data.data();
            widths = result.CharWidth.data();
        }
        if (given) {
            const qsizetype first = qsizetype(clusterLeft.size());
            clusterLeft.resize(size_t(filled), {givenPen, ownPen});
            for (qsizetype c = first; c < filled; ++c)
                ownPen += widths[c] == -1 ? 0 : widths[c];
            givenPen += span;
        }
        k = e;
    }
    result.Data.resize(filled);
    result.CharWidth.resize(filled);

    const qsizetype count = result.Data.size();
    const QList<int> displayWidths = result.CharWidth;
    const quint16 *codes = result.Data.constData();
    for (qsizetype i = 0; i < count; ++i) {
        const int w = displayWidths.at(i);
        if (w >= 65535)
            result.IsValidCharWidth = false;
        if (w != -1)
            result.Width += w;
        if (codes[i] == result.SpaceGlyph)
            ++result.SpacesCount;
    }
    // CharWidth runs in reading order for right-to-left text.
    if (rtl)
        std::reverse(result.CharWidth.begin(), result.CharWidth.end());
    if (reading) {
        std::stable_sort(reading->order.begin(), reading->order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        bool displayOrder = true;
        for (qsizetype i = 0; i < reading->order.size(); ++i) {
            result.Emit.append(reading->order[i].second);
            displayOrder = displayOrder && reading->order[i].second == i;
        }
        // A string that reads right to left goes in reading order however
        // short: one letter of it among other fonts' runs is read where it
        // is written, not where it is drawn.
        if (displayOrder && !allRtl)
            result.Emit.clear();
    }
    // Where each code stands, wherever CharWidth does not tell it in display
    // order: a mark where shaping put it on its letter; with advances given,
    // each cluster where they put it, unless the string is one glyph per
    // character left to right, whose writer spaces the glyphs by them.
    const bool byAdvances = given && (rtl || !result.Emit.isEmpty() || n != l || marks);
    if (rtl || !result.Emit.isEmpty() || marks || byAdvances) {
        int x = 0;
        for (qsizetype i = 0; i < displayWidths.size(); ++i) {
            result.Position.append(x + (reading ? reading->nudges.value(i) : 0));
            if (displayWidths[i] != -1)
                x += displayWidths[i];
        }
        for (qsizetype k = 0; k < n; ++k) {
            const int code = codeOf[size_t(k)], b = glyphs[k].base;
            if (code < 0 || b < 0 || codeOf[size_t(b)] < 0)
                continue;
            const int at = result.Position[codeOf[size_t(b)]] + RoundInt(glyphs[k].x - glyphs[b].x);
            result.Placed = result.Placed || std::abs(at - result.Position[code]) > kPlacingTolerance;
            result.Position[code] = at;
        }
        if (byAdvances) {
            for (qsizetype i = 0; i < result.Position.size(); ++i)
                result.Position[i] =
                    RoundInt(clusterLeft[size_t(i)].first + result.Position[i] - clusterLeft[size_t(i)].second);
            result.Placed = true;
        }
        if (!rtl && result.Emit.isEmpty() && !result.Placed)
            result.Position.clear();
    }
    LoadFontData();
}

TRemapedString TvdxExportFont::SoftRemapString(const QString &str, bool rtl, bool isIndexes,
                                               const QList<double> &advances, bool letterSpaced,
                                               const TShapingContext &context)
{
    TRemapedString result;
    result.SpaceGlyph = SpaceGlyph();
    if (str.isEmpty())
        return result;
    const QString &face = m_sourceFont->Name();
    if ((face.startsWith(QStringLiteral("Arial")) || FSameCharacterWidth) && !HasDevanagari(str)) {
        // Each character's own glyph and isolated width go in first; a
        // character done once has nothing more to add.
        TRemapedString single;
        for (QChar c : str) {
            const quint32 key = c.unicode() | (rtl ? 0x10000u : 0u);
            if (m_prepassed.contains(key))
                continue;
            m_prepassed.insert(key);
            RemapString(QString(c), rtl, single, false);
        }
    }
    if (!faceInfo().ligatureless)
        faceInfo().ligatureless = LigaturelessFonts().contains(face, Qt::CaseInsensitive);
    // Plain text at advances of its own characters is drawn character by
    // character, as a metafile's player draws it: a ligature would not
    // follow them.
    FIsLigatureless = *faceInfo().ligatureless || (!advances.isEmpty() && !rtl && IsPlainShapingText(str));
    FLetterSpaced = letterSpaced;
    FContext = context;
    struct Unspaced {
        bool &flag;
        TShapingContext &context;
        ~Unspaced()
        {
            flag = false;
            context = {};
        }
    } unspaced{FLetterSpaced, FContext};
    RemapString(str, rtl, result, isIndexes, advances);
    if (FIsLigatureless && result.IsHasLigatures) {
        // One glyph per character, each shaped by itself, with nothing
        // around it.
        FContext = {};
        const qsizetype l = str.size();
        result.Data = QList<quint16>(l, 0);
        result.CharWidth = QList<int>(l, 0);
        result.Emit.clear();
        result.Position.clear();
        result.Placed = false;
        result.Width = 0;
        result.SpacesCount = 0;
        result.IsValidCharWidth = true;
        TRemapedString single;
        for (qsizetype i = 0; i < l; ++i) {
            RemapString(QString(str[i]), rtl, single, false);
            if (!single.Data.isEmpty()) {
                result.Data[i] = single.Data[0];
                result.CharWidth[i] = single.CharWidth.value(0);
            }
            result.Width += result.CharWidth[i];
            if (result.Data[i] == result.SpaceGlyph)
                ++result.SpacesCount;
            if (result.CharWidth[i] >= 65535)
                result.IsValidCharWidth = false;
        }
        result.IsHasLigatures = false;
    }
    result.IsSpace = QList<bool>(str.size(), false);
    bool *space = result.IsSpace.data();
    for (qsizetype i = 0; i < str.size(); ++i) {
        const char16_t c = str[i].unicode();
        space[i] = c == 0x0020 || c == 0x00A0 || c == 0x202F || c == 0x2060;
    }
    result.InCluster = QList<bool>(str.size(), false);
    for (qsizetype i = 1; i < str.size(); ++i)
        result.InCluster[i] = ContinuesCluster(str, i);
    return result;
}

bool TvdxExportFont::CoversText(const QString &str) const
{
    // Per character of the basic plane, once: 1 has a glyph, 2 needs a stand-in.
    std::vector<quint8> &covers = faceInfo().covers;
    if (covers.empty())
        covers.assign(0x10000, 0);
    bool pairs = false;
    for (QChar c : str) {
        if (c.isSurrogate()) {
            pairs = true;
            continue;
        }
        quint8 &known = covers[c.unicode()];
        // A letter of a script the face cannot lay out is Qt's to draw
        // from another face; a mark the face lacks, another face's too.
        if (known == 0)
            known = (IsFontNeutral(c.unicode()) && !IsCombiningMark(c.unicode()))
                            || (RawFont().supportsCharacter(c)
                                && FamilyShapesCharacter(m_sourceFont->Name(), isBold(*m_sourceFont) ? 700 : 400,
                                                         isItalic(*m_sourceFont), c.unicode()))
                        ? 1
                        : 2;
        if (known == 2)
            return false;
    }
    if (pairs)
        for (const uint ch : str.toUcs4())
            if (ch > 0xFFFF
                && (!RawFont().supportsCharacter(ch)
                    || !FamilyShapesCharacter(m_sourceFont->Name(), isBold(*m_sourceFont) ? 700 : 400,
                                              isItalic(*m_sourceFont), ch)))
                return false;
    return true;
}

QString TvdxExportFont::LocateFontFile() const
{
    const TvdFont &f = *m_sourceFont;
    return ::FontFilePath(f.Name(), isBold(f) ? 700 : 400, isItalic(f));
}

void TvdxExportFont::LoadFontData()
{
    // Read once per export font, whether or not the file held a usable font.
    if (m_ttf || TrueTypeTables || m_cff)
        return;
    const TvdFont &f = *m_sourceFont;
    FontData.clear();
    FontDataSize = 0;
    m_fontFilePath = Embedded().path;
    if (m_fontFilePath.isEmpty())
        throw EPDFExportError(QStringLiteral("No font file found for the font \"%1\"").arg(f.Name()));
    m_faceIndex = Embedded().index;
    if (!FontFileTable(m_fontFilePath, "CFF ", m_faceIndex).isEmpty()) {
        // PostScript outlines: subset from the file when written, not read
        // here. Their glyph indices come from the font Qt shaped with.
        m_cff = true;
        m_glyphCount = fontBe16(FontFileTable(m_fontFilePath, "maxp", m_faceIndex), 4);
        if (m_glyphCount != fontBe16(RawFont().fontTable("maxp"), 4))
            throw EPDFExportError(QStringLiteral("The font file \"%1\" does not hold the font that shaped the text "
                                                 "of \"%2\"")
                                      .arg(m_fontFilePath, f.Name()));
        return;
    }
    QString error;
    FontData = vdxFontFileBytes(m_fontFilePath, error);
    if (!error.isEmpty())
        throw EPDFExportError(QStringLiteral("Cannot read the font file \"%1\" of the font \"%2\": %3")
                                  .arg(m_fontFilePath, f.Name(), error));
    if (FontData.isEmpty())
        throw EPDFExportError(QStringLiteral("Cannot read the font file \"%1\" of the font \"%2\": the file is empty")
                                  .arg(m_fontFilePath, f.Name()));
    FontDataSize = FontData.size();
    // The tables are read from the shared bytes; WritableTtf copies them
    // before a subset is built in them.
    m_sharedBytes = true;
    auto tables = std::make_unique<TrueTypeCollection>();
    tables->Initialize(const_cast<quint8 *>(reinterpret_cast<const quint8 *>(FontData.constData())), FontDataSize);
    TrueTypeFont *chosen = tables->LoadFont(f.Name(), isBold(f), isItalic(f));
    if (chosen && chosen->profile) {
        // The glyph indices come from the font Qt shaped with: it must be
        // this one.
        const QByteArray maxp = RawFont().fontTable("maxp");
        if (fontBe16(maxp, 4) != chosen->profile->numGlyphs())
            throw EPDFExportError(QStringLiteral("The font file \"%1\" does not hold the font that shaped the text "
                                                 "of \"%2\"")
                                      .arg(m_fontFilePath, f.Name()));
    }
    m_cff = tables->FontCollection().empty() && FontData.startsWith("OTTO");
    TrueTypeTables = std::move(tables);
    m_ttf = chosen;
}

TrueTypeFont *TvdxExportFont::WritableTtf()
{
    if (!m_ttf || !m_sharedBytes)
        return m_ttf;
    const TvdFont &f = *m_sourceFont;
    FontData = QByteArray(FontData.constData(), FontData.size());
    auto tables = std::make_unique<TrueTypeCollection>();
    tables->Initialize(reinterpret_cast<quint8 *>(FontData.data()), FontDataSize);
    m_ttf = tables->LoadFont(f.Name(), isBold(f), isItalic(f));
    TrueTypeTables = std::move(tables);
    m_sharedBytes = false;
    return m_ttf;
}
