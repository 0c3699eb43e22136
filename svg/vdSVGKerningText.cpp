/*
 * Turns text into outlines, either at SVG character positions or along a polyline. A face is read
 * once per thread at MetricsSize, and its glyphs, outlines and pair widths are cached there; a
 * kerning object holds one face and multiplies what it gives by m_sizeFactor. Prepare therefore
 * has to run before widths, outlines or the ascent are asked for, which MeasureText and
 * AddPathText do themselves. Text on a path is tracked by one number t, whose whole part is the
 * guide segment and whose fraction is the place within it; a negative t means that the guide has
 * run out.
 */
#include "svg/vdSVGKerningText.h"

#include "platform/FontMap.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

QString ofCodePoint(char32_t c) { return QString::fromUcs4(&c, 1); }

// Splits by code point, not by UTF-16 unit, so a character outside the basic plane is one entry
// and takes one position from the lists of a TTextOrigin.
std::vector<char32_t> codePoints(const QString &text)
{
    std::vector<char32_t> out;
    out.reserve(size_t(text.size()));
    for (char32_t c : text.toUcs4())
        out.push_back(c);
    return out;
}

} // namespace

struct TGPKerningText::Face {
    // Caches of a face hold at most this many entries each.
    static constexpr qsizetype MaxEntries = 16384;

    // raw gives glyphs, advances and outlines, while font serves only the shaped widths behind
    // kerning. Both must describe the same family, style and size, or the two parts of a Pair
    // would not add up.
    QRawFont raw;
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    QHash<char32_t, quint32> glyphs;
    QHash<quint64, Pair> pairs;
    QHash<quint32, QPainterPath> outlines;

    quint32 glyphOf(char32_t c)
    {
        auto it = glyphs.constFind(c);
        if (it != glyphs.constEnd())
            return *it;
        // Glyph 0 stands for a character that cannot be drawn: an invalid face, or a code point
        // that does not map to exactly one glyph. It is cached too, so the failed lookup is not
        // repeated.
        quint32 g = 0;
        if (raw.isValid()) {
            const QList<quint32> list = raw.glyphIndexesForString(ofCodePoint(c));
            g = list.size() == 1 ? list.first() : 0;
        }
        if (glyphs.size() >= MaxEntries)
            glyphs.clear();
        glyphs.insert(c, g);
        return g;
    }

    Pair pair(char32_t first, char32_t second)
    {
        // The first character fills the high 32 bits and the second the low ones, so AV and VA
        // have different keys. A second character of 0 means that nothing follows.
        const quint64 key = quint64(first) << 32 | second;
        auto it = pairs.constFind(key);
        if (it != pairs.constEnd())
            return *it;
        Pair p{0, 0};
        const quint32 glyph = glyphOf(first);
        if (glyph != 0) {
            QPointF adv;
            if (raw.advancesForGlyphIndexes(&glyph, &adv, 1, QRawFont::UseDesignMetrics))
                p.advance = float(std::max(0.0, adv.x()));
            // The shaped pair against the characters alone.
            if (second != 0 && glyphOf(second) != 0) {
                if (!metrics)
                    metrics = std::make_unique<QFontMetricsF>(font);
                const QString a = ofCodePoint(first), b = ofCodePoint(second);
                // Kerning is what shaping the two together changes: if AV measures 1270, A 700 and
                // V 650, the result is -80.
                p.kerning = float(metrics->horizontalAdvance(a + b) - metrics->horizontalAdvance(a)
                                  - metrics->horizontalAdvance(b));
            }
        }
        if (pairs.size() >= MaxEntries)
            pairs.clear();
        pairs.insert(key, p);
        return p;
    }

    const QPainterPath &outline(quint32 glyph)
    {
        auto it = outlines.constFind(glyph);
        if (it != outlines.constEnd())
            return *it;
        if (outlines.size() >= MaxEntries)
            outlines.clear();
        // The reference points into the hash, so it holds only until the next call that inserts or
        // clears; CharPath maps it to a new path at once.
        return *outlines.insert(glyph, raw.pathForGlyph(glyph));
    }
};

namespace {

// Faces read on this thread, by family and style. Keyed by value and held
// shared, so a face stays alive while a text still draws with it; raw font
// data is not shared between threads.
std::shared_ptr<TGPKerningText::Face> faceFor(const QString &family, bool bold, bool italic)
{
    constexpr qsizetype MaxFaces = 32;
    thread_local QHash<QString, std::shared_ptr<TGPKerningText::Face>> faces;
    // The style is a suffix of fixed length, such as 10 for bold upright, so two different
    // families or styles cannot share a key.
    const QString key = family + (bold ? u'1' : u'0') + (italic ? u'1' : u'0');
    auto it = faces.constFind(key);
    if (it != faces.constEnd())
        return *it;
    if (faces.size() >= MaxFaces)
        faces.clear();
    auto face = std::make_shared<TGPKerningText::Face>();
    const int weight = bold ? 700 : 400;
    face->raw = RawFontFor(family, weight, italic, TGPKerningText::MetricsSize);
    face->font = MakeQFont(family, TGPKerningText::MetricsSize, weight, italic);
    face->font.setKerning(true);
    faces.insert(key, face);
    return face;
}

} // namespace

void TGPKerningText::Prepare(const QString &family, bool bold, bool italic, float size)
{
    // The factor is set before the early return, because a new size with the same face changes
    // nothing else: size 16 gives 0.016, and the cached pairs stay usable since they are kept
    // unscaled.
    m_sizeFactor = double(size) / MetricsSize;
    if (m_loaded && family == m_family && bold == m_bold && italic == m_italic)
        return;
    m_family = family;
    m_bold = bold;
    m_italic = italic;
    m_loaded = true;
    m_face = faceFor(family, bold, italic);
    m_raw = m_face->raw;
    // The pairs are keyed by characters alone, so those of the former face have to go.
    m_pairs.clear();
}

quint32 TGPKerningText::glyphOf(char32_t c) const { return m_face ? m_face->glyphOf(c) : 0; }

float TGPKerningText::GetCellWidth(char32_t first, char32_t second, float distanceFactor, float kerningFactor)
{
    const quint64 key = quint64(first) << 32 | second;
    auto it = m_pairs.constFind(key);
    Pair pair{0, 0};
    if (it != m_pairs.constEnd()) {
        pair = *it;
    } else {
        if (m_face)
            pair = m_face->pair(first, second);
        m_pairs.insert(key, pair);
    }
    // With an advance of 600, kerning of -50, both factors 1 and size 20, the cell is 550 * 0.02 =
    // 11 units wide.
    const double w = (pair.advance * distanceFactor + pair.kerning * kerningFactor) * m_sizeFactor;
    // Never backwards.
    return float(std::max(0.0, w));
}

float TGPKerningText::MeasureText(const QString &text, const QString &family, bool bold, bool italic, float size,
                                  float distanceFactor, float kerningFactor)
{
    if (text.isEmpty())
        return 0;
    Prepare(family, bold, italic, size);
    const std::vector<char32_t> cps = codePoints(text);
    double w = 0;
    // The last character is paired with 0 and so counts its advance without kerning.
    for (size_t i = 0; i < cps.size(); ++i)
        w += GetCellWidth(cps[i], i + 1 < cps.size() ? cps[i + 1] : 0, distanceFactor, kerningFactor);
    return float(w);
}

QPainterPath TGPKerningText::CharPath(char32_t c) const
{
    const quint32 glyph = glyphOf(c);
    if (glyph == 0)
        return {};
    return QTransform::fromScale(m_sizeFactor, m_sizeFactor).map(m_face->outline(glyph));
}

float TGPKerningText::Ascent() const { return m_raw.isValid() ? float(m_raw.ascent() * m_sizeFactor) : 0; }

float TGPKerningText::LineHeight() const
{
    if (!m_raw.isValid())
        return 0;
    return float((m_raw.ascent() + m_raw.descent() + m_raw.leading()) * m_sizeFactor);
}

void TGPKerningText::AddToPath(QPainterPath &path, QPainterPath *underline, QPainterPath *lineThrough,
                               QPainterPath *overline, const QString &text, const QString &family, bool bold,
                               bool italic, float size, const TTextOrigin &origin, float distanceFactor,
                               float kerningFactor)
{
    if (text.isEmpty())
        return;
    // Answers false and leaves v untouched when the list has no entry for that character, so
    // callers keep the running position.
    auto at = [](const std::vector<float> &list, size_t i, float &v) {
        if (i >= list.size())
            return false;
        v = list[i];
        return true;
    };
    float x0 = 0, y0 = 0, d = 0;
    at(origin.X, 0, x0);
    at(origin.Y, 0, y0);
    if (at(origin.DX, 0, d))
        x0 += d;
    if (at(origin.DY, 0, d))
        y0 += d;
    // MeasureText also prepares the face, so it has to come before Ascent, CharPath and
    // GetCellWidth below.
    const float width = MeasureText(text, family, bold, italic, size, distanceFactor, kerningFactor);
    // Bars are a twentieth of the size thick and start half a thickness below their mark: at size
    // 20 the underline runs from 19.5 to 20.5 under the top of the cell. A null path skips its
    // bar.
    const float t = size / 20;
    auto bar = [&](QPainterPath *p, float at) {
        if (p) {
            p->setFillRule(Qt::WindingFill);
            p->addRect(QRectF(x0, y0 + at * size + t / 2, width, t));
        }
    };
    bar(lineThrough, 0.55f);
    const float ascent = Ascent();
    const std::vector<char32_t> cps = codePoints(text);
    float x = x0, y = y0;
    for (size_t k = 0; k < cps.size(); ++k) {
        const QPainterPath glyph = CharPath(cps[k]);
        // y is the top of the cell while outlines start from the baseline, hence the added ascent.
        if (!glyph.isEmpty())
            path.addPath(glyph.translated(x, y + ascent));
        // Sets the place of the next character. An absolute position replaces the advance, and a
        // shift is added in either case: X of 10, 50 with DX of 0, 5 puts the second character at
        // 55.
        const size_t n = k + 1;
        float v;
        if (at(origin.X, n, v))
            x = v;
        else
            x += GetCellWidth(cps[k], n < cps.size() ? cps[n] : 0, distanceFactor, kerningFactor);
        if (at(origin.DX, n, v))
            x += v;
        if (at(origin.Y, n, v))
            y = v;
        if (at(origin.DY, n, v))
            y += v;
    }
    bar(underline, 0.95f);
    bar(overline, 0.05f);
}

// ---- text along a path -----------------------------------------------------------------------

double TGPPathText::segLength(int i) const
{
    const QPointF d = m_guide[size_t(i) + 1] - m_guide[size_t(i)];
    return std::hypot(d.x(), d.y());
}

// t = 2.25 is a quarter of the way from point 2 to point 3. A t outside the guide, or a guide of
// fewer than two points, gives (0, 0).
QPointF TGPPathText::PointAt(double t) const
{
    const int n = int(m_guide.size());
    if (t < 0 || !std::isfinite(t) || t > n - 1)
        return {};
    // The end of the last segment is on it.
    const int i = std::min(int(std::floor(t)), n - 2);
    if (i < 0)
        return {};
    const double f = t - i;
    return m_guide[size_t(i)] + f * (m_guide[size_t(i) + 1] - m_guide[size_t(i)]);
}

// Whole segments before t plus the covered part of its own: with lengths 10 and 20, t = 1.5 is at
// 10 + 0.5 * 20 = 20.
double TGPPathText::DistanceAt(double t) const
{
    const int n = int(m_guide.size());
    if (t < 0 || !std::isfinite(t) || t > n - 1)
        return 0;
    const int i = std::min(int(std::floor(t)), n - 2);
    if (i < 0)
        return 0;
    double d = 0;
    for (int j = 0; j < i; ++j)
        d += segLength(j);
    return d + (t - i) * segLength(i);
}

// The inverse of DistanceAt: with lengths 10 and 20, distance 20 gives 1.5. The strict comparison
// steps over segments of no length, so they are not divided by. A distance at or past the end
// gives -1, and a negative one gives a negative index.
double TGPPathText::IndexAtDistance(double d) const
{
    double remaining = d;
    for (int i = 0; i + 1 < int(m_guide.size()); ++i) {
        const double len = segLength(i);
        if (len > remaining)
            return i + remaining / len;
        remaining -= len;
    }
    return -1;
}

// Finds where the guide next lies at the straight distance a from the point at t. The chord is
// measured, not the way along the guide, so that a cell of width a fits between the two points.
double TGPPathText::IndexAfter(double a, double t) const
{
    const int n = int(m_guide.size());
    if (t < 0 || !std::isfinite(t))
        return -1;
    const int i = int(std::floor(t));
    if (i >= n - 1)
        return -1;
    const QPointF p = PointAt(t);
    const QPointF next = m_guide[size_t(i) + 1];
    const double rest = std::hypot(next.x() - p.x(), next.y() - p.y());
    const double len = segLength(i);
    // The target is still on this segment: with length 10, t = 0.2 and a = 3, the rest is 8 and
    // the answer 1 - 5 / 10 = 0.5.
    if (rest > a && len > 0)
        return i + 1 - (rest - a) / len;
    for (int j = i + 1; j + 1 < n; ++j) {
        const QPointF s = m_guide[size_t(j)], e = m_guide[size_t(j) + 1];
        const double ds = std::hypot(s.x() - p.x(), s.y() - p.y()) - a;
        const double de = std::hypot(e.x() - p.x(), e.y() - p.y()) - a;
        // Only a segment with one end inside the circle of radius a around p and the other outside
        // is solved for its crossing.
        if ((ds < 0) == (de < 0))
            continue;
        const QPointF d = e - s, f = s - p;
        // Solves |s + u * d - p| = a for u. With p (0, 0), s (3, 0), e (3, 8) and a = 5, the terms
        // are 64, 0 and -16, so u is 0.5 and the point (3, 4).
        const double qa = d.x() * d.x() + d.y() * d.y();
        if (qa <= 0)
            continue;
        const double qb = 2 * (d.x() * f.x() + d.y() * f.y());
        const double qc = f.x() * f.x() + f.y() * f.y() - a * a;
        const double disc = qb * qb - 4 * qa * qc;
        if (disc < 0)
            continue;
        const double r = std::sqrt(disc);
        const double u1 = (-qb - r) / (2 * qa), u2 = (-qb + r) / (2 * qa);
        const bool v1 = u1 >= 0 && u1 <= 1, v2 = u2 >= 0 && u2 <= 1;
        if (v1 || v2)
            return j + (v1 && v2 ? std::min(u1, u2) : v1 ? u1 : u2);
    }
    return -1;
}

double TGPPathText::addChar(char32_t first, char32_t second, double t, QPainterPath &path)
{
    const double a = m_kerning->GetCellWidth(first, second, m_distanceFactor, m_kerningFactor);
    // Written this way round to stop a NaN as well; a is a divisor below.
    if (!(a > 0))
        return -1;
    const double t2 = IndexAfter(a, t);
    if (t2 < 0)
        return t2;
    const QPointF p = PointAt(t), q = PointAt(t2);
    // p and q are a apart, so c and s are the cosine and sine of the chord: (3, 4) with a = 5
    // gives 0.6 and 0.8.
    const double c = (q.x() - p.x()) / a, s = (q.y() - p.y()) / a;
    // The em box stands on the path.
    const QPainterPath glyph = m_kerning->CharPath(first).translated(0, -m_size + m_kerning->Ascent());
    // Rotation 1 makes this a plain rotation. Rotation 0 leaves the vertical axis upright, so
    // characters are slanted along the path instead of turned.
    const QTransform m(c, s, -Rotation * s, (c - 1) * Rotation + 1, p.x(), p.y());
    path.addPath(m.map(glyph));
    return t2;
}

float TGPPathText::AddPathText(QPainterPath &path, const QString &text, float indent, const QString &family,
                               bool bold, bool italic, float size, TGPKerningText &kerning, float distanceFactor,
                               float kerningFactor)
{
    path.setFillRule(Qt::WindingFill);
    const double t0 = IndexAtDistance(indent);
    m_kerning = &kerning;
    m_size = size;
    m_distanceFactor = distanceFactor;
    m_kerningFactor = kerningFactor;
    kerning.Prepare(family, bold, italic, size);
    const std::vector<char32_t> cps = codePoints(text);
    double t = t0, last = -1;
    // Characters that no longer fit are dropped. last then stays at the start of the first one
    // that failed, so the distance returned covers only what was placed.
    for (size_t k = 0; k < cps.size() && t >= 0; ++k) {
        last = t;
        t = addChar(cps[k], k + 1 < cps.size() ? cps[k + 1] : 0, t, path);
    }
    if (t >= 0)
        last = t;
    kerning.Unprepare();
    // The kerning object belongs to the caller and is borrowed for this call only.
    m_kerning = nullptr;
    return last > 0 ? float(DistanceAt(last) - indent) : 0;
}

// Jumps between the figures of a guide are counted like any other segment, which matches
// segLength. Fewer than two points give 0.
float TGPPathText::PathLength(const std::vector<QPointF> &points)
{
    double len = 0;
    for (size_t i = 1; i < points.size(); ++i)
        len += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    return float(len);
}
