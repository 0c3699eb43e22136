#include "export/pdf/forms/vdxPDFFormFont.h"

#include "export/pdf/fonts/SfntFile.h"
#include "export/pdf/fonts/TTFHelpers.h"
#include "export/pdf/fonts/TrueTypeComposites.h"
#include "export/pdf/fonts/vdxPDFCJKCollections.h"

#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "platform/Rounding.h"
#include "report/vdFont.h"

#include <QRawFont>
#include <iconv.h>

#include <QHash>
#include <QLineF>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace vdxPDFFormFontImpl {

// What users of a face type, block by block, most typed first: the
// letters of the scripts a face may serve and the signs typed beside them.
// Scripts of thousands of letters (Han, Hangul syllables) are left to the
// characters a field holds.
struct TypingBlock {
    char32_t from, to;
};
constexpr TypingBlock kTypingBlocks[] = {
    {0x0020, 0x00FF}, // Basic Latin, Latin-1
    {0x0100, 0x024F}, // Latin Extended-A and -B
    {0x0400, 0x052F}, // Cyrillic and its supplement
    {0x0370, 0x03FF}, // Greek
    {0x2000, 0x206F}, // general punctuation
    {0x20A0, 0x20CF}, // currency signs
    {0x2100, 0x218F}, // letterlike signs, number forms
    {0x2200, 0x22FF}, // mathematical operators
    {0x1E00, 0x1EFF}, // Latin Extended Additional (Vietnamese)
    {0x0590, 0x05FF}, // Hebrew
    {0x0600, 0x06FF}, // Arabic
    {0x0E00, 0x0E7F}, // Thai
    {0x0530, 0x058F}, // Armenian
    {0x10A0, 0x10FF}, // Georgian
    {0x3000, 0x30FF}, // CJK punctuation, Hiragana, Katakana
    {0x3100, 0x318F}, // Bopomofo, Hangul compatibility jamo
    {0xFF00, 0xFFEF}, // half-width and full-width forms
    {0x1F00, 0x1FFF}, // Greek Extended (polytonic)
};

// ---- outlines as quadratic contours -------------------------------------------------------

struct ContourPoint {
    QPointF p;
    bool on = true;
};
using Contour = QList<ContourPoint>;

constexpr double kTolerance = 0.5; // font units: how far a quadratic may stray from a cubic

QPointF cubicAt(const QPointF &p0, const QPointF &c1, const QPointF &c2, const QPointF &p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3;
}

// A cubic as quadratic pieces appended to Contour (its start is there
// already). A cubic that is a raised quadratic (all of TrueType's) gives its
// quadratic back; others are cut into pieces close enough to the cubic.
void appendCubic(Contour &contour, const QPointF p0, const QPointF c1, const QPointF c2, const QPointF p3)
{
    const QPointF q1 = p0 + 1.5 * (c1 - p0), q2 = p3 + 1.5 * (c2 - p3);
    if (std::hypot(q1.x() - q2.x(), q1.y() - q2.y()) < 0.01) {
        contour.append({(q1 + q2) / 2, false});
        contour.append({p3, true});
        return;
    }
    // A quadratic through a piece's ends strays by at most sqrt(3)/36 of
    // the piece's third difference, which shrinks with the cube of the cuts.
    const QPointF third = p3 - 3 * c2 + 3 * c1 - p0;
    const double stray = std::hypot(third.x(), third.y()) * std::sqrt(3.0) / 36;
    const int pieces = std::clamp(int(std::ceil(std::cbrt(stray / kTolerance))), 1, 64);
    QPointF from = p0;
    for (int i = 1; i <= pieces; ++i) {
        const double t0 = double(i - 1) / pieces, t1 = double(i) / pieces;
        const QPointF to = i == pieces ? p3 : cubicAt(p0, c1, c2, p3, t1);
        // The piece's own control points, from the curve's derivative.
        const double dt = t1 - t0;
        auto derivative = [&](double t) {
            const double u = 1 - t;
            return 3 * u * u * (c1 - p0) + 6 * u * t * (c2 - c1) + 3 * t * t * (p3 - c2);
        };
        const QPointF a = from + derivative(t0) * dt / 3, b = to - derivative(t1) * dt / 3;
        contour.append({(3 * (a + b) - (from + to)) / 4, false});
        contour.append({to, true});
        from = to;
    }
}

QList<Contour> contoursOf(const QPainterPath &path)
{
    QList<Contour> contours;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement || contours.isEmpty()) {
            contours.append(Contour{{QPointF(e), true}});
        } else if (e.type == QPainterPath::LineToElement) {
            contours.last().append({QPointF(e), true});
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n) {
            Contour &c = contours.last();
            appendCubic(c, c.last().p, QPointF(e), QPointF(path.elementAt(i + 1)), QPointF(path.elementAt(i + 2)));
            i += 2;
        }
    }
    for (Contour &c : contours) {
        // A contour closes by itself.
        if (c.size() > 1 && c.last().on && QLineF(c.last().p, c.first().p).length() < 1e-6)
            c.removeLast();
        // An on-curve point halfway between two off-curve ones goes without
        // saying, as TrueType has it.
        for (qsizetype k = 0; c.size() > 2 && k < c.size();) {
            const ContourPoint &prev = c[(k + c.size() - 1) % c.size()], &next = c[(k + 1) % c.size()];
            if (c[k].on && !prev.on && !next.on && QLineF(c[k].p, (prev.p + next.p) / 2).length() < 1e-3)
                c.removeAt(k);
            else
                ++k;
        }
    }
    contours.removeIf([](const Contour &c) { return c.size() < 2; });
    return contours;
}

// ---- the TrueType tables -----------------------------------------------------------------

void put16(QByteArray &out, int v) { TTF_Helpers::AppendUInt16(out, quint16(v)); }
void put32(QByteArray &out, quint32 v) { TTF_Helpers::AppendUInt32(out, v); }

struct GlyphData {
    QByteArray bytes; // the glyf entry, empty for a glyph without outline
    QRect box;
    int points = 0, contours = 0;
};

// One simple glyph: contours of rounded points, coordinates as deltas in
// their shortest forms, runs of equal flags repeated.
GlyphData glyphData(const QList<Contour> &contours)
{
    GlyphData g;
    QList<QPoint> points;
    QList<bool> on;
    QList<int> ends;
    for (const Contour &c : contours) {
        for (const ContourPoint &p : c) {
            points.append(QPoint(RoundInt(p.p.x()), RoundInt(p.p.y())));
            on.append(p.on);
        }
        ends.append(int(points.size()) - 1);
    }
    if (points.isEmpty())
        return g;
    int xMin = points[0].x(), xMax = xMin, yMin = points[0].y(), yMax = yMin;
    for (const QPoint &p : points) {
        xMin = std::min(xMin, p.x());
        xMax = std::max(xMax, p.x());
        yMin = std::min(yMin, p.y());
        yMax = std::max(yMax, p.y());
    }
    g.box = QRect(QPoint(xMin, yMin), QPoint(xMax, yMax));
    g.points = int(points.size());
    g.contours = int(ends.size());
    QByteArray flags, xs, ys;
    QList<quint8> flagList;
    QPoint at(0, 0);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPoint d = points[i] - at;
        at = points[i];
        quint8 flag = on[i] ? 0x01 : 0x00;
        auto coordinate = [&](int v, QByteArray &bytes, quint8 shortBit, quint8 sameBit) {
            if (v == 0) {
                flag |= sameBit;
            } else if (v > -256 && v < 256) {
                flag |= shortBit | (v > 0 ? sameBit : 0);
                bytes += char(std::abs(v));
            } else {
                put16(bytes, v);
            }
        };
        coordinate(d.x(), xs, 0x02, 0x10);
        coordinate(d.y(), ys, 0x04, 0x20);
        flagList.append(flag);
    }
    for (qsizetype i = 0; i < flagList.size();) {
        qsizetype run = 1;
        while (i + run < flagList.size() && flagList[i + run] == flagList[i] && run < 256)
            ++run;
        if (run > 1) {
            flags += char(flagList[i] | 0x08);
            flags += char(run - 1);
        } else {
            flags += char(flagList[i]);
        }
        i += run;
    }
    put16(g.bytes, g.contours);
    for (const int v : {xMin, yMin, xMax, yMax})
        put16(g.bytes, v);
    for (const int e : ends)
        put16(g.bytes, e);
    put16(g.bytes, 0); // no instructions
    g.bytes += flags + xs + ys;
    while (g.bytes.size() % 4)
        g.bytes += '\0';
    return g;
}

// The glyph outlines of a TrueType source, read once per source.
struct GlyphTables {
    QByteArray glyf, loca;
    bool longOffsets = false;
    int unitsPerEm = 0;
    bool ok() const { return unitsPerEm > 0 && !glyf.isEmpty() && !loca.isEmpty(); }
    QByteArray glyph(quint32 g) const
    {
        quint32 from = 0, to = 0;
        if (!GlyphLocation(loca, longOffsets, g, from, to))
            return {};
        return to > from && to <= quint32(glyf.size()) ? glyf.mid(from, to - from) : QByteArray();
    }
    static quint32 get16(const QByteArray &b, qsizetype at)
    {
        return at + 2 <= b.size() ? (quint32(quint8(b[at])) << 8) | quint8(b[at + 1]) : 0;
    }
};

GlyphTables glyphTables(const QRawFont &raw)
{
    GlyphTables t;
    const QByteArray head = raw.fontTable("head");
    if (head.size() < 54)
        return t;
    t.unitsPerEm = int(GlyphTables::get16(head, 18));
    t.longOffsets = GlyphTables::get16(head, 50) != 0;
    t.glyf = raw.fontTable("glyf");
    t.loca = raw.fontTable("loca");
    return t;
}

// A composite glyph's parts (offsets in source units); empty for a simple
// glyph, or for a composite that places its parts by matching points rather
// than by offsets, or that cannot be read.
QList<TrueTypeComponent> compositeParts(const QByteArray &entry)
{
    try {
        QList<TrueTypeComponent> parts =
            CompositeComponents(reinterpret_cast<const quint8 *>(entry.constData()), entry.size());
        for (const TrueTypeComponent &p : parts)
            if (!p.byOffset)
                return {};
        return parts;
    } catch (const std::exception &) {
        return {};
    }
}

// A composite glyph: its parts (glyph indices one past their place in the
// list, .notdef being 0) at their offsets, with the source's transforms;
// Data holds the parts' own entries, for the points they add up to.
GlyphData compositeData(const TvdxFormGlyph &glyph, const QList<GlyphData> &data)
{
    GlyphData g;
    const QRectF r = glyph.Outline.boundingRect();
    g.box = QRect(QPoint(RoundInt(r.left()), RoundInt(r.top())), QPoint(RoundInt(r.right()), RoundInt(r.bottom())));
    QList<TrueTypeComponent> parts;
    for (const TvdxFormComponent &c : glyph.Components) {
        TrueTypeComponent part;
        part.glyph = quint16(c.Glyph + 1);
        part.offset = c.Offset;
        part.flags = c.Flags;
        part.transform = c.Transform;
        parts.append(part);
        const GlyphData &source = data.value(c.Glyph + 1);
        g.points += source.points;
        g.contours += source.contours;
    }
    g.bytes = CompositeGlyphEntry(g.box, parts);
    while (g.bytes.size() % 4)
        g.bytes += '\0';
    return g;
}

// The font's own raw font, a pixel a font unit: the file the page embeds
// where Qt draws the face from a Type 1 file installed beside it, whose
// characters are fewer.
QRawFont rawFontOf(const TvdFont &font, int unitsPerEm = kFormFontUnitsPerEm)
{
    const int weight = font.Style().testFlag(TvdFont::fsBold) ? 700 : 400;
    const bool italic = font.Style().testFlag(TvdFont::fsItalic);
    const QRawFont raw = RawFontFor(font.Name(), weight, italic, unitsPerEm);
    if (raw.isValid() && raw.fontTable("head").isEmpty() && FontFileIndex(font.Name(), weight, italic) == 0) {
        const QRawFont file(FontFilePath(font.Name(), weight, italic), unitsPerEm, QFont::PreferNoHinting);
        if (file.isValid() && !file.fontTable("head").isEmpty())
            return file;
    }
    return raw;
}

// The characters of the double-byte codes Lead x Trail of Encoding, as the
// C library converts them; codes it has no character for are left out.
QString decodedCodes(const char *encoding, int leadFrom, int leadTo, int trailFrom, int trailTo)
{
    const iconv_t cd = iconv_open("UTF-16LE", encoding);
    if (cd == iconv_t(-1))
        return {};
    QString out;
    for (int lead = leadFrom; lead <= leadTo; ++lead)
        for (int trail = trailFrom; trail <= trailTo; ++trail) {
            char in[2] = {char(lead), char(trail)};
            char16_t units[4];
            char *from = in, *to = reinterpret_cast<char *>(units);
            size_t inLeft = sizeof in, outLeft = sizeof units;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &from, &inLeft, &to, &outLeft) != size_t(-1) && inLeft == 0)
                out += QString::fromUtf16(units, qsizetype((sizeof units - outLeft) / 2));
        }
    iconv_close(cd);
    return out;
}

} // namespace vdxPDFFormFontImpl

using namespace vdxPDFFormFontImpl;

QString CommonCJKLetters(const char *ordering)
{
    static const QHash<QByteArray, QString> letters = [] {
        QHash<QByteArray, QString> byOrdering;
        // EUC forms: row r of the standard is lead byte 0xA0 + r.
        byOrdering.insert("Japan1", decodedCodes("EUC-JP", 0xA1, 0xA8, 0xA1, 0xFE)
                                        + decodedCodes("EUC-JP", 0xB0, 0xCF, 0xA1, 0xFE));
        byOrdering.insert("GB1", decodedCodes("EUC-CN", 0xA1, 0xA9, 0xA1, 0xFE)
                                     + decodedCodes("EUC-CN", 0xB0, 0xD7, 0xA1, 0xFE));
        // Korean is written with Hanja beside Hangul: the standard's 4,888
        // of rows 42-93 come too.
        byOrdering.insert("Korea1", decodedCodes("EUC-KR", 0xA1, 0xAC, 0xA1, 0xFE)
                                        + decodedCodes("EUC-KR", 0xB0, 0xC8, 0xA1, 0xFE)
                                        + decodedCodes("EUC-KR", 0xCA, 0xFD, 0xA1, 0xFE));
        // Big5's first level ends at C67E.
        QString big5;
        for (const auto &[low, high] : {std::pair{0x40, 0x7E}, std::pair{0xA1, 0xFE}})
            big5 += decodedCodes("BIG5", 0xA1, 0xC5, low, high);
        byOrdering.insert("CNS1", big5 + decodedCodes("BIG5", 0xC6, 0xC6, 0x40, 0x7E));
        return byOrdering;
    }();
    return ordering ? letters.value(QByteArray(ordering)) : QString();
}

QString TypingLetters(const TvdFont &source)
{
    const QRawFont font = rawFontOf(source);
    QString out;
    for (const TypingBlock &b : kTypingBlocks) {
        QString block;
        for (char32_t c = b.from; c <= b.to; ++c) {
            const QChar::Category category = QChar::category(c);
            if (category == QChar::Other_NotAssigned || category == QChar::Other_Control
                || category == QChar::Other_Format || !font.supportsCharacter(c))
                continue;
            block += QChar(char16_t(c));
        }
        // Whole blocks: what is typed of a script is there all or not at all.
        if (out.size() + block.size() <= kMaxTypingLetters)
            out += block;
    }
    return out;
}

QString LackedCharacters(const TvdFont &font, const QString &text)
{
    const QRawFont own = rawFontOf(font);
    QString out;
    for (const uint c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || own.supportsCharacter(c))
            continue;
        const char32_t ch = c;
        out += QString::fromUcs4(&ch, 1);
    }
    return out;
}

const TPDFCJKCollection *StandInCJKCollection(const TvdFont &font, const QString &lacked, const QString &text)
{
    const int weight = font.Style().testFlag(TvdFont::fsBold) ? 700 : 400;
    const bool italic = font.Style().testFlag(TvdFont::fsItalic);
    for (const uint c : lacked.toUcs4()) {
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hangul:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Bopomofo: {
            const QString family = FallbackFamily(font.Name(), weight, italic, char32_t(c));
            if (family.isEmpty())
                continue;
            return CJKCollectionFor(RawFontFor(family, weight, italic, 64), family, text);
        }
        default: break;
        }
    }
    return nullptr;
}

TvdxFormGlyphs FormFontGlyphs(const TvdFont &font, const QString &shown, const QString &typed,
                              const QString &standInTyped)
{
    const int weight = font.Style().testFlag(TvdFont::fsBold) ? 700 : 400;
    const bool italic = font.Style().testFlag(TvdFont::fsItalic);
    TvdxFormGlyphs out;
    const int sourceEm = int(GlyphTables::get16(rawFontOf(font).fontTable("head"), 18));
    if (sourceEm >= 16 && sourceEm < kFormFontUnitsPerEm)
        out.UnitsPerEm = sourceEm;
    const int em = out.UnitsPerEm;
    const QRawFont own = rawFontOf(font, em);
    const QList<uint> standInPoints = shown.toUcs4() + standInTyped.toUcs4();
    const QSet<uint> standIn(standInPoints.begin(), standInPoints.end());
    QList<uint> points = standInPoints + typed.toUcs4();
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // Qt's y runs down from the baseline; a font's runs up.
    const QTransform flip = QTransform::fromScale(1, -1);
    QHash<QString, GlyphTables> tables; // by family, "" the font's own
    // A source glyph (family, index) taken already: its place in the list;
    // as a part, the simple glyph of its outline.
    QHash<QPair<QString, quint32>, int> taken, takenAsPart;
    auto simpleGlyph = [&](const QRawFont &raw, quint32 glyph) {
        TvdxFormGlyph g;
        g.Outline = flip.map(raw.pathForGlyph(glyph));
        const QList<QPointF> a = raw.advancesForGlyphIndexes({glyph}, QRawFont::UseDesignMetrics);
        g.Advance = a.isEmpty() ? 0 : RoundInt(a[0].x());
        out.Glyphs.append(g);
        return int(out.Glyphs.size()) - 1;
    };
    for (const uint c : points) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        // Glyph indices and CIDs have 16 bits.
        if (out.Glyphs.size() > 65000 || out.Characters.size() > 65000)
            break;
        QRawFont raw = own;
        QString family;
        if (!own.supportsCharacter(c)) {
            if (!standIn.contains(c))
                continue;
            family = FallbackFamily(font.Name(), weight, italic, char32_t(c));
            if (family.isEmpty())
                continue;
            raw = RawFontFor(family, weight, italic, em);
            if (!raw.supportsCharacter(c))
                continue;
        }
        const char32_t ch = c;
        const QString text = QString::fromUcs4(&ch, 1);
        // The cmap's glyph, unshaped: a reader writes typed text character
        // by character.
        const QList<quint32> index = raw.glyphIndexesForString(text);
        if (index.size() != 1 || index[0] == 0)
            continue;
        const QPair<QString, quint32> key(family, index[0]);
        auto known = taken.constFind(key);
        // A glyph taken as a part already serves the character too.
        if (known == taken.constEnd() && takenAsPart.contains(key))
            known = taken.insert(key, takenAsPart.value(key));
        if (known == taken.constEnd()) {
            const int at = simpleGlyph(raw, index[0]);
            known = taken.insert(key, at);
            auto t = tables.find(family);
            if (t == tables.end())
                t = tables.insert(family, glyphTables(raw));
            const QList<TrueTypeComponent> parts =
                t->ok() ? compositeParts(t->glyph(index[0])) : QList<TrueTypeComponent>();
            const double scale = t->ok() ? double(em) / t->unitsPerEm : 1;
            QList<TvdxFormComponent> components;
            for (const TrueTypeComponent &p : parts) {
                const QPair<QString, quint32> partKey(family, p.glyph);
                auto part = takenAsPart.constFind(partKey);
                if (part == takenAsPart.constEnd()) {
                    // A glyph taken already serves when it is simple.
                    const auto asCharacter = taken.constFind(partKey);
                    const bool simple = asCharacter != taken.constEnd() && asCharacter != known
                                        && out.Glyphs[*asCharacter].Components.isEmpty();
                    part = takenAsPart.insert(partKey, simple ? *asCharacter : simpleGlyph(raw, p.glyph));
                }
                components.append(TvdxFormComponent{
                    *part, QPoint(RoundInt(p.offset.x() * scale), RoundInt(p.offset.y() * scale)), p.flags, p.transform});
            }
            out.Glyphs[at].Components = components;
        }
        out.Characters.append(TvdxFormCharacter{text, *known});
    }
    return out;
}

QByteArray BuildFormFontTrueType(const QList<TvdxFormGlyph> &glyphs, QRect *box, int unitsPerEm)
{
    // Glyph 0 (.notdef) has no outline; the simple glyphs first, for the
    // composites to count their parts' points.
    QList<GlyphData> data(glyphs.size() + 1);
    QList<int> advances{0};
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].Components.isEmpty())
            data[i + 1] = glyphData(contoursOf(glyphs[i].Outline));
        advances.append(glyphs[i].Advance);
    }
    int maxParts = 0, maxPartPoints = 0, maxPartContours = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        if (!glyphs[i].Components.isEmpty()) {
            data[i + 1] = compositeData(glyphs[i], data);
            maxParts = std::max(maxParts, int(glyphs[i].Components.size()));
            maxPartPoints = std::max(maxPartPoints, data[i + 1].points);
            maxPartContours = std::max(maxPartContours, data[i + 1].contours);
        }
    const int count = int(data.size());
    QRect bounds;
    int maxPoints = 0, maxContours = 0, maxAdvance = 0, minLsb = 0, minRsb = 0, maxExtent = 0;
    bool any = false;
    QByteArray glyf, loca, hmtx;
    for (int i = 0; i < count; ++i) {
        const GlyphData &g = data[i];
        put32(loca, quint32(glyf.size()));
        glyf += g.bytes;
        const int lsb = g.bytes.isEmpty() ? 0 : g.box.left();
        put16(hmtx, advances[i]);
        put16(hmtx, lsb);
        maxAdvance = std::max(maxAdvance, advances[i]);
        if (g.bytes.isEmpty())
            continue;
        bounds = any ? bounds.united(g.box) : g.box;
        const int rsb = advances[i] - g.box.right();
        minLsb = any ? std::min(minLsb, lsb) : lsb;
        minRsb = any ? std::min(minRsb, rsb) : rsb;
        maxExtent = std::max(maxExtent, g.box.right());
        any = true;
        if (glyphs.value(i - 1).Components.isEmpty()) {
            maxPoints = std::max(maxPoints, g.points);
            maxContours = std::max(maxContours, g.contours);
        }
    }
    put32(loca, quint32(glyf.size()));
    if (box)
        *box = bounds;

    QByteArray head;
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0); // checkSumAdjustment, set last
    put32(head, 0x5F0F3CF5);
    put16(head, 0x000B); // baseline at 0, side bearing at 0, integer scaling
    put16(head, unitsPerEm);
    head += QByteArray(16, '\0'); // no dates
    for (const int v : {bounds.left(), bounds.top(), bounds.right(), bounds.bottom()})
        put16(head, v);
    put16(head, 0);  // macStyle
    put16(head, 8);  // lowestRecPPEM
    put16(head, 2);  // fontDirectionHint
    put16(head, 1);  // long offsets
    put16(head, 0);

    QByteArray hhea;
    put32(hhea, 0x00010000);
    put16(hhea, bounds.bottom());
    put16(hhea, bounds.top());
    put16(hhea, 0);
    put16(hhea, maxAdvance);
    put16(hhea, minLsb);
    put16(hhea, minRsb);
    put16(hhea, maxExtent);
    put16(hhea, 1); // caret upright
    put16(hhea, 0);
    hhea += QByteArray(10, '\0');
    put16(hhea, 0);
    put16(hhea, count);

    QByteArray maxp;
    put32(maxp, 0x00010000);
    put16(maxp, count);
    put16(maxp, maxPoints);
    put16(maxp, maxContours);
    put16(maxp, maxPartPoints);
    put16(maxp, maxPartContours);
    put16(maxp, 2); // zones
    maxp += QByteArray(12, '\0');
    put16(maxp, maxParts);
    put16(maxp, maxParts ? 1 : 0); // parts are simple glyphs

    // No character map of its own: the PDF's CIDs are the glyph indices.
    QByteArray cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, 12);
    for (const int v : {4, 24, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1, 0})
        put16(cmap, v);

    QByteArray name;
    put16(name, 0);
    put16(name, 0);
    put16(name, 6);

    QByteArray post;
    put32(post, 0x00030000);
    post += QByteArray(28, '\0');

    // A TrueType outline font of version 1.0.
    return WriteSfntFile(QByteArray("\0\1\0\0", 4), {{"cmap", cmap}, {"glyf", glyf}, {"head", head},
                                                        {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca},
                                                        {"maxp", maxp}, {"name", name}, {"post", post}});
}
