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
#include <cmath>
#include "platform/Rounding.h"

namespace {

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

} // namespace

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

QRawFont TvdxExportFont::RawFont() const
{
    if (!m_rawFont) {
        const TvdFont &f = *m_sourceFont;
        m_rawFont = RawFontFor(f.Name(), isBold(f) ? 700 : 400, isItalic(f), 1000);
    }
    return *m_rawFont;
}

quint16 TvdxExportFont::SpaceGlyph() const
{
    if (m_spaceGlyph < 0) {
        const QList<quint32> g = RawFont().glyphIndexesForString(QStringLiteral(" "));
        m_spaceGlyph = g.size() == 1 && g[0] != 0 ? int(g[0]) : 3;
    }
    return quint16(m_spaceGlyph);
}

bool TvdxExportFont::IsDiacriticGlyph(quint16 glyph, double nominalAdvance) const
{
    const auto known = m_diacritic.constFind(glyph);
    if (known != m_diacritic.constEnd())
        return *known;
    if (!m_gdefRead) {
        m_gdef = RawFont().fontTable("GDEF");
        m_gdefRead = true;
    }
    const quint16 classDef = fontBe16(m_gdef, 4);
    // Without glyph classes, a glyph that takes no room is a mark.
    const bool mark = classDef != 0 ? gdefClass(m_gdef, classDef, glyph) == 3 : glyph != 0 && nominalAdvance == 0;
    m_diacritic.insert(glyph, mark);
    return mark;
}

double TvdxExportFont::NominalAdvance(quint16 glyph) const
{
    const auto known = m_nominal.constFind(glyph);
    if (known != m_nominal.constEnd())
        return *known;
    const QList<QPointF> adv =
        RawFont().advancesForGlyphIndexes({quint32(glyph)}, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    const double a = adv.value(0).x();
    m_nominal.insert(glyph, a);
    return a;
}

bool TvdxExportFont::IsPlainShapingText(const QString &str)
{
    for (QChar ch : str) {
        const char16_t c = ch.unicode();
        const bool plain = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x2FF && c != 0xAD)
                           || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E)
                           || (c >= 0x20A0 && c <= 0x20CF) || (c >= 0x2100 && c <= 0x214F);
        if (!plain)
            return false;
    }
    return true;
}

const QString &TvdxExportFont::PlainShapingFile() const
{
    if (!m_plainFile) {
        const TvdFont &f = *m_sourceFont;
        QString file = ::FontFilePath(f.Name(), isBold(f) ? 700 : 400, isItalic(f));
        // Only when it is the very font Qt shapes with, and not a collection
        // (the direct shaping reads a file's first face).
        QFile probe(file);
        const bool single = probe.open(QIODevice::ReadOnly) && probe.read(4) != "ttcf";
        const QRawFont raw = RawFont();
        if (!single || FontFileTable(file, "head").isEmpty() || FontFileTable(file, "head") != raw.fontTable("head")
            || FontFileTable(file, "maxp") != raw.fontTable("maxp"))
            file.clear();
        m_plainFile = file;
    }
    return *m_plainFile;
}

QList<TvdxExportFont::ShapedGlyph> TvdxExportFont::ShapeIndexes(const QString &str) const
{
    QList<ShapedGlyph> out;
    QList<quint32> glyphs;
    glyphs.reserve(str.size());
    for (QChar c : str)
        glyphs.append(c.unicode());
    const QList<QPointF> adv =
        RawFont().advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        out.append(ShapedGlyph{quint16(glyphs[i]), RoundInt(adv.value(i).x()), 0, false, QString()});
    return out;
}

namespace {

// The characters of each glyph's cluster, for the first glyph of a cluster
// in display order; empty for the other glyphs of it.
QStringList vdxExportFontClusterTexts(const QList<FontRunGlyph> &run, const QString &str, int start, int end)
{
    QList<int> starts;
    for (const FontRunGlyph &g : run)
        starts.append(g.cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    QStringList texts;
    QSet<int> seen;
    for (const FontRunGlyph &g : run) {
        if (seen.contains(g.cluster)) {
            texts.append(QString());
            continue;
        }
        seen.insert(g.cluster);
        const auto next = std::upper_bound(starts.begin(), starts.end(), g.cluster);
        const int stop = next == starts.end() ? end : *next;
        texts.append(g.cluster >= start && stop > g.cluster ? str.mid(g.cluster, stop - g.cluster) : QString());
    }
    return texts;
}

} // namespace

QList<TvdxExportFont::ShapedGlyph> TvdxExportFont::ShapePlain(const QString &str) const
{
    QList<ShapedGlyph> out;
    int upem = 0;
    const QList<FontRunGlyph> run = ShapeFontFileRun(PlainShapingFile(), str, 0, int(str.size()), false, &upem);
    if (run.isEmpty() || upem <= 0)
        return ShapeWithLayout(str, false);
    // Which characters a glyph stands for matters only where glyphs and
    // characters are not one to one.
    const QStringList texts =
        run.size() != str.size() ? vdxExportFontClusterTexts(run, str, 0, int(str.size())) : QStringList();
    const double scale = 1000.0 / upem;
    out.reserve(run.size());
    double x = 0;
    double pen = run.front().xOffset * scale;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const FontRunGlyph &r = run[i];
        const double at = x + r.xOffset * scale;
        x += r.xAdvance * scale;
        ShapedGlyph g;
        g.glyph = quint16(r.glyph);
        g.text = texts.value(i);
        const double nominal = NominalAdvance(g.glyph);
        g.diacritic = IsDiacriticGlyph(g.glyph, nominal);
        if (g.diacritic) {
            g.offset = RoundInt(at - pen);
        } else {
            g.advance = RoundInt(nominal);
            pen = at + nominal;
        }
        out.append(g);
    }
    return out;
}

QHash<quint16, QString> TvdxExportFont::ClusterTexts(const QString &str) const
{
    // Shaped again in the file in runs of one direction: the glyphs are the
    // layout's, and here each comes with the characters it was made of.
    QHash<quint16, QString> map;
    const TvdFont &f = *m_sourceFont;
    const QString file = ::FontFilePath(f.Name(), isBold(f) ? 700 : 400, isItalic(f));
    const int index = ::FontFileIndex(f.Name(), isBold(f) ? 700 : 400, isItalic(f));
    const int n = int(str.size());
    auto rtlAt = [&](int i) {
        const QChar::Direction d = str[i].direction();
        return d == QChar::DirR || d == QChar::DirAL;
    };
    for (int i = 0; i < n;) {
        const bool rtl = rtlAt(i);
        int j = i + 1;
        while (j < n && (rtlAt(j) == rtl || str[j].isLowSurrogate()))
            ++j;
        const QList<FontRunGlyph> run = ShapeFontFileRun(file, str, i, j - i, rtl, nullptr, index);
        const QStringList texts = vdxExportFontClusterTexts(run, str, i, j);
        for (qsizetype k = 0; k < run.size(); ++k) {
            if (texts[k].isEmpty() || map.contains(quint16(run[k].glyph)))
                continue;
            // Glyphs go out in display order; a right-to-left ligature's
            // characters too, so that a reader turning the line back into
            // reading order turns them with it.
            QString text = texts[k];
            if (rtl) {
                const QList<uint> points = text.toUcs4();
                text = QString::fromUcs4(QList<uint>(points.rbegin(), points.rend()).constData(), points.size());
            }
            map.insert(quint16(run[k].glyph), text);
        }
        i = j;
    }
    return map;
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
        double nominal;
    };
    // Runs left to right, each run's glyphs left to right.
    std::vector<std::vector<Placed>> runs;
    for (const QGlyphRun &run : line.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> pos = run.positions();
        const QList<QPointF> adv =
            run.rawFont().advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
        std::vector<Placed> placed;
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            placed.push_back(Placed{quint16(glyphs[i]), pos.value(i).x(), adv.value(i).x()});
        if (placed.size() > 1 && placed.front().x > placed.back().x)
            std::reverse(placed.begin(), placed.end());
        if (!placed.empty())
            runs.push_back(std::move(placed));
    }
    std::stable_sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.front().x < b.front().x; });

    qsizetype total = 0;
    for (const auto &run : runs)
        total += qsizetype(run.size());
    // Glyphs made of several characters, or characters split into several
    // glyphs: which characters each glyph stands for.
    const QHash<quint16, QString> clusters = total != str.size() ? ClusterTexts(str) : QHash<quint16, QString>();

    double pen = runs.empty() ? 0 : runs.front().front().x;
    for (const auto &run : runs)
        for (const Placed &p : run) {
            ShapedGlyph g;
            g.glyph = p.glyph;
            g.text = clusters.value(p.glyph);
            g.diacritic = IsDiacriticGlyph(p.glyph, p.nominal);
            if (g.diacritic) {
                // Marks take no room; where they sit is their offset.
                g.advance = 0;
                g.offset = RoundInt(p.x - pen);
            } else {
                g.advance = RoundInt(p.nominal);
                pen = p.x + p.nominal;
            }
            out.append(g);
        }
    return out;
}

QList<TvdxExportFont::ShapedGlyph> TvdxExportFont::ShapeString(const QString &str, bool rtl, bool isIndexes) const
{
    if (str.isEmpty())
        return {};
    const ShapeKey key{str, rtl, isIndexes};
    const auto known = m_shapes.constFind(key);
    if (known != m_shapes.constEnd())
        return *known;

    QList<ShapedGlyph> out;
    if (isIndexes)
        out = ShapeIndexes(str);
    else if (!rtl && IsPlainShapingText(str) && !PlainShapingFile().isEmpty())
        out = ShapePlain(str);
    else
        out = ShapeWithLayout(str, rtl);

    // A mark joins the glyph before it: that glyph grows to cover the mark,
    // the mark itself gets -1.
    int *previous = out.isEmpty() ? nullptr : &out[0].advance;
    for (qsizetype k = 0; k < out.size(); ++k) {
        ShapedGlyph &g = out[k];
        if ((k > 0 && g.offset > 0) || g.diacritic) {
            if (g.offset + g.advance > *previous)
                *previous = g.offset + g.advance;
            g.advance = -1;
        }
        previous = &g.advance;
    }

    // Reports repeat their texts, yet most texts of a long report come once
    // (a row's values): keeping those costs more than shaping them, so a
    // text is kept when it comes again.
    constexpr size_t kShapedOnceSlots = 4096;
    if (m_shapedOnce.empty())
        m_shapedOnce.assign(kShapedOnceSlots, 0);
    const size_t hash = qHash(key, 0);
    size_t &seen = m_shapedOnce[hash % kShapedOnceSlots];
    if (seen != hash) {
        seen = hash;
        return out;
    }
    // A bound keeps a long export's memory flat.
    if (m_shapes.size() >= 20000)
        m_shapes.clear();
    m_shapes.insert(key, out);
    return out;
}

QHash<quint16, quint16> TvdxExportFont::NominalGlyphs(const QString &str) const
{
    QHash<quint16, quint16> map;
    const QRawFont raw = RawFont();
    for (const QString &form : {str, str.normalized(QString::NormalizationForm_C)}) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(form);
        if (glyphs.size() != form.size())
            continue; // surrogate pairs: no one-to-one units
        for (qsizetype i = 0; i < form.size(); ++i)
            if (glyphs[i] != 0 && !map.contains(quint16(glyphs[i])))
                map.insert(quint16(glyphs[i]), form[i].unicode());
    }
    return map;
}

int TvdxExportFont::UsedIndex(quint16 glyph)
{
    // The lists are public: rebuilt when someone changed them behind our back.
    if (m_usedIndex.size() != UsedAlphabet.size()) {
        m_usedIndex.clear();
        for (qsizetype i = 0; i < UsedAlphabet.size(); ++i)
            m_usedIndex.insert(UsedAlphabet[i], int(i));
    }
    return m_usedIndex.value(glyph, -1);
}

void TvdxExportFont::AddUsedGlyph(quint16 glyph, int width, quint16 unicode, const QString &text)
{
    m_usedIndex.insert(glyph, int(UsedAlphabet.size()));
    if (text.size() > 1)
        UsedAlphabetText.insert(int(UsedAlphabet.size()), text);
    UsedAlphabet.append(glyph);
    Widths.append(width);
    UsedAlphabetUnicode.append(unicode);
}

void TvdxExportFont::RemapString(const QString &str, bool rtl, TRemapedString &result, bool isIndexes)
{
    result.Data.clear();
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

    result.CharWidth = QList<int>(n, 0);
    result.Data.reserve(n);
    QHash<quint16, quint16> nominal;
    bool nominalRead = false;
    auto ansi = [this](char16_t c) { return FForceAnsi ? char16_t(c & 0xFF) : c; };
    for (qsizetype k = 0; k < n; ++k) {
        const quint16 glyph = glyphs[k].glyph;
        int w = glyphs[k].advance;
        const qsizetype p = rtl ? n - 1 - k : k;
        result.CharWidth[p] = w;
        if (w >= 65535)
            result.IsValidCharWidth = false;
        if (w != -1)
            result.Width += w;
        const int used = UsedIndex(glyph);
        if (used < 0) {
            quint16 unicode = 0;
            QString text;
            if (n == l) {
                unicode = ansi(str[p].unicode());
            } else {
                // Shaping merged or split characters: a glyph that is the
                // font's own glyph of a character of the text (or of its
                // composed form) stands for that character; a ligature for
                // the characters it was made of, so that the text can be
                // copied out.
                if (!nominalRead) {
                    nominal = NominalGlyphs(str);
                    nominalRead = true;
                }
                const auto own = nominal.constFind(glyph);
                if (own != nominal.constEnd()) {
                    unicode = ansi(*own);
                } else if (!glyphs[k].text.isEmpty()) {
                    for (QChar c : glyphs[k].text)
                        text += QChar(ansi(c.unicode()));
                    unicode = text[0].unicode();
                } else {
                    unicode = ansi(TextMetric ? TextMetric->tmDefaultChar : 0);
                }
            }
            AddUsedGlyph(glyph, w, unicode, text);
        } else if (FSameCharacterWidth) {
            const int first = Widths[used];
            if (w != -1)
                result.Width -= w;
            if (first != -1)
                result.Width += first;
            result.CharWidth[p] = first;
        }
        result.Data.append(glyph);
        if (glyph == result.SpaceGlyph)
            ++result.SpacesCount;
    }
    LoadFontData();
}

TRemapedString TvdxExportFont::SoftRemapString(const QString &str, bool rtl, bool isIndexes)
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
    FIsLigatureless = LigaturelessFonts().contains(face, Qt::CaseInsensitive);
    RemapString(str, rtl, result, isIndexes);
    if (FIsLigatureless && result.IsHasLigatures) {
        // One glyph per character, each shaped by itself.
        const qsizetype l = str.size();
        result.Data = QList<quint16>(l, 0);
        result.CharWidth = QList<int>(l, 0);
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
    for (qsizetype i = 0; i < str.size(); ++i) {
        const char16_t c = str[i].unicode();
        result.IsSpace[i] = c == 0x0020 || c == 0x00A0 || c == 0x202F || c == 0x2060;
    }
    return result;
}

bool TvdxExportFont::CoversText(const QString &str) const
{
    // Per character of the basic plane, once: 1 has a glyph, 2 needs a stand-in.
    if (m_covers.empty())
        m_covers.assign(0x10000, 0);
    bool pairs = false;
    for (QChar c : str) {
        if (c.isSurrogate()) {
            pairs = true;
            continue;
        }
        quint8 &known = m_covers[c.unicode()];
        if (known == 0)
            known = IsFontNeutral(c.unicode()) || RawFont().supportsCharacter(c) ? 1 : 2;
        if (known == 2)
            return false;
    }
    if (pairs)
        for (const uint ch : str.toUcs4())
            if (ch > 0xFFFF && !RawFont().supportsCharacter(ch))
                return false;
    return true;
}

void TvdxExportFont::KeepAllCharacters()
{
    if (m_keepsAll)
        return;
    m_keepsAll = true;
    // The cmap looked up character by character: no shaping, the glyph a
    // reader takes for a typed character.
    QString all;
    all.reserve(0x10000);
    for (char32_t c = 0x20; c <= 0xFFFD; ++c)
        if (!QChar::isSurrogate(c))
            all.append(QChar(char16_t(c)));
    const QList<quint32> glyphs = RawFont().glyphIndexesForString(all);
    if (glyphs.size() != all.size())
        return;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const quint32 glyph = glyphs[i];
        if (glyph == 0 || glyph > 0xFFFF || UsedIndex(quint16(glyph)) >= 0)
            continue;
        AddUsedGlyph(quint16(glyph), RoundInt(NominalAdvance(quint16(glyph))), all[i].unicode(), QString());
    }
    LoadFontData();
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
    m_fontFilePath = LocateFontFile();
    if (m_fontFilePath.isEmpty())
        throw EPDFExportError(QStringLiteral("No font file found for the font \"%1\"").arg(f.Name()));
    m_faceIndex = ::FontFileIndex(f.Name(), isBold(f) ? 700 : 400, isItalic(f));
    if (!FontFileTable(m_fontFilePath, "CFF ", m_faceIndex).isEmpty()) {
        // PostScript outlines: subset from the file when written, not read here.
        m_cff = true;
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
