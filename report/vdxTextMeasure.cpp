/*
 * Measures text for the layout in one of three ways: by asking the canvas each time, by fixed
 * arithmetic, or from a cache of what a font has already answered. The cached measurer picks the
 * Face that matches the canvas's selected font, and the Face answers from its blocks, reading the
 * font for characters it has not met. Whatever it cannot answer goes back to the canvas as a whole
 * text. Its const methods reorder and fill the faces without a lock, so one instance must not
 * measure on two threads at once.
 */
#include "report/vdxTextMeasure.h"
#include "platform/TextShaping.h"
#include <QRawFont>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <optional>

QList<int> TvdxTextMeasure::Advances(const Canvas &canvas, const QString &text) const
{
    return canvas.CharAdvances(text);
}

int TvdxTextMeasure::TextMetricHeight(const Canvas &canvas) const
{
    // With no usable metrics, a font height of -13 gives 13.
    const int h = canvas.GetTextMetrics().height;
    return h > 0 ? h : -canvas.font().height;
}

const TvdxTextMeasure &TvdxTextMeasure::Default()
{
    static const TvdxTextMeasure measure;
    return measure;
}

TvdxFixedAdvanceMeasure::TvdxFixedAdvanceMeasure(int advance, int layoutEmHeight)
    : m_advance(advance), m_layoutEm(layoutEmHeight > 0 ? layoutEmHeight : 1)
{
}

QList<int> TvdxFixedAdvanceMeasure::Advances(const Canvas &canvas, const QString &text) const
{
    const int em = std::abs(canvas.font().height);
    // At the layout's own height the advance is returned unscaled. Elsewhere 8 at em 16 becomes 8
    // * 24 / 16 = 12 for a font height of -24; the sign of the height does not matter.
    const int adv = em == m_layoutEm ? m_advance
                                     : int(std::nearbyint(double(m_advance) * em / m_layoutEm));
    // One entry per UTF-16 unit, so a surrogate pair advances twice.
    return QList<int>(text.size(), adv);
}

int TvdxFixedAdvanceMeasure::TextMetricHeight(const Canvas &canvas) const
{
    return std::abs(canvas.font().height);
}

namespace {

int roundAdvance(double v)
{
    if (!std::isfinite(v))
        return 0;
    // Converting a double outside the range of int is undefined, so the value is limited first.
    return int(std::clamp(std::nearbyint(v), -2147483647.0, 2147483647.0));
}

} // namespace

// One font with what was learned of it. A character's high byte picks the block and its low byte
// the slot: U+0416 is slot 22 of block 4. Blocks are made only when a character in them is first
// learned.
struct TvdxCachedMeasure::Face {
    // The characters of one 256-character block of the basic plane.
    struct Block {
        std::array<int, 256> advance{};
        std::array<quint32, 256> glyph{};
        // Tells a slot not read yet from one read with glyph 0 or advance 0.
        std::bitset<256> known;
    };
    QString name;
    int height = 0;
    int width = 0;
    int weight = 0;
    bool italic = false;
    QRawFont raw;
    double stretch = 1;
    std::optional<int> metricHeight;
    std::array<std::unique_ptr<Block>, 256> blocks;

    bool matches(const CanvasFont &f) const
    {
        // A match reuses the stored raw font and stretch, so a property that alters advances has
        // to be compared here.
        return f.height == height && f.width == width && f.weight == weight && f.italic == italic && f.name == name;
    }

    // The canvas's advances from the blocks, reading the font for characters
    // not met before; false when a character needs the canvas's full path
    // (a surrogate pair, a character the font lacks).
    bool advances(const QString &text, QList<int> &result)
    {
        const qsizetype n = text.size();
        const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
        // On a false return the result is only partly filled, and the caller must discard it.
        result.resize(n);
        int *out = result.data();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = units[i];
            const Block *b = blocks[c >> 8].get();
            if (!b || !b->known[c & 255]) {
                // Characters not met before, read at once; then on from here.
                if (QChar::isSurrogate(c) || !learn(units + i, n - i))
                    return false;
                // Looked up again because learn may just have made the block, in which case b was
                // null.
                b = blocks[c >> 8].get();
            }
            // Glyph 0 stands for a character the font lacks. It stays marked as known, so later
            // texts fail here without asking the font again.
            if (b->glyph[c & 255] == 0)
                return false;
            out[i] = b->advance[c & 255];
        }
        return true;
    }

    // Glyphs and rounded design advances of characters, as the canvas finds them.
    bool learn(const char16_t *units, qsizetype n)
    {
        QVarLengthArray<char16_t, 64> chars;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = units[i];
            // A pair maps to one glyph: the canvas's full path places it.
            if (QChar::isSurrogate(c))
                return false;
            const Block *b = blocks[c >> 8].get();
            if (!b || !b->known[c & 255])
                chars.append(c);
        }
        // Each character is asked for once: "banana" asks for a, b and n.
        std::sort(chars.begin(), chars.end());
        chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
        const int count = int(chars.size());
        QList<quint32> glyphs(count, 0);
        int found = count;
        // Glyphs pair with characters by position, so a failed or uneven answer marks the whole
        // batch as lacking, and texts with these characters go to the canvas.
        if (!raw.glyphIndexesForChars(reinterpret_cast<const QChar *>(chars.constData()), count, glyphs.data(), &found)
            || found != count)
            glyphs.fill(0);
        const QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        // Nothing has been stored yet, so a later text tries the font again.
        if (adv.size() != glyphs.size())
            return false;
        for (int k = 0; k < count; ++k) {
            const char16_t c = chars[k];
            std::unique_ptr<Block> &b = blocks[c >> 8];
            if (!b)
                b = std::make_unique<Block>();
            b->glyph[c & 255] = glyphs[k];
            // Stretched before rounding: 7.3 * 1.5 = 10.95 is kept as 11.
            b->advance[c & 255] = roundAdvance(adv[k].x() * stretch);
            b->known.set(c & 255);
        }
        return true;
    }
};

TvdxCachedMeasure::TvdxCachedMeasure() = default;

// Defined here, where Face is complete, because destroying the unique_ptr elements needs the full
// type.
TvdxCachedMeasure::~TvdxCachedMeasure() = default;

// Finds or makes the face for the selected font and leaves it at the front. The reference is good
// only while the face stays in the list, as a later call may evict it.
TvdxCachedMeasure::Face &TvdxCachedMeasure::faceFor(const Canvas &canvas) const
{
    const CanvasFont &f = canvas.font();
    for (size_t i = 0; i < m_faces.size(); ++i)
        if (m_faces[i]->matches(f)) {
            // The faces passed over keep their order: a hit on C in A B C D gives C A B D.
            if (i > 0)
                std::rotate(m_faces.begin(), m_faces.begin() + qsizetype(i), m_faces.begin() + qsizetype(i) + 1);
            return *m_faces.front();
        }
    // A text switches between a handful of styles and sizes at most.
    constexpr size_t kFaces = 8;
    auto face = std::make_unique<Face>();
    face->name = f.name;
    face->height = f.height;
    face->width = f.width;
    face->weight = f.weight;
    face->italic = f.italic;
    // Read from the canvas while this very font is selected on it; the face keeps both for all
    // later texts.
    face->raw = canvas.SelectedRawFont();
    face->stretch = canvas.FontStretch();
    // The last face is the one unused for longest. Dropping it before the insert keeps the list at
    // eight or fewer.
    if (m_faces.size() >= kFaces)
        m_faces.pop_back();
    m_faces.insert(m_faces.begin(), std::move(face));
    return *m_faces.front();
}

QList<int> TvdxCachedMeasure::Advances(const Canvas &canvas, const QString &text) const
{
    QList<int> result;
    // Empty texts and those that need shaping are turned away before faceFor, so they neither make
    // nor evict a face.
    if (text.isEmpty() || NeedsShaping(text) || !faceFor(canvas).advances(text, result))
        return canvas.CharAdvances(text);
    return result;
}

int TvdxCachedMeasure::TextMetricHeight(const Canvas &canvas) const
{
    Face &face = faceFor(canvas);
    if (!face.metricHeight)
        face.metricHeight = TvdxTextMeasure::TextMetricHeight(canvas);
    return *face.metricHeight;
}
