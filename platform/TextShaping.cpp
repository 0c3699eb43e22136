#include "platform/TextShaping.h"
#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include <QHash>
#include <algorithm>
#include <climits>
#include <cmath>
#include <hb-ot.h>
#include <hb.h>
#include <memory>
#include <vector>

namespace {

bool isComplexBlock(char32_t c)
{
    return (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x0FFF) || (c >= 0x1000 && c <= 0x109F) ||
           (c >= 0x1780 && c <= 0x17FF);
}

// The character at i, a surrogate pair read whole (i left on its second
// unit); half a pair alone reads as the replacement character, as shaping
// takes it.
char32_t codePointAt(QStringView text, qsizetype &i)
{
    const char16_t u = text[i].unicode();
    if (!QChar::isSurrogate(u))
        return u;
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(u, text[++i].unicode());
    return 0xFFFD;
}

} // namespace

// Faces of the font files one owner shapes from, read on first use and kept
// as they were read for the owner's life: a document shapes every run from
// the data it embeds, even if the file is replaced meanwhile.
struct ShapingFaces::Cache {
    struct Entry {
        hb_face_t *face = nullptr;
        // At the face's own units, for shaping in font units.
        hb_font_t *unitFont = nullptr;
    };
    QHash<QString, Entry> entries;
    hb_buffer_t *buffer = nullptr;

    ~Cache()
    {
        for (Entry &e : entries) {
            if (e.unitFont)
                hb_font_destroy(e.unitFont);
            hb_face_destroy(e.face);
        }
        if (buffer)
            hb_buffer_destroy(buffer);
    }
    static hb_font_t *unitFont(Entry &e)
    {
        if (!e.unitFont) {
            e.unitFont = hb_font_create(e.face);
            const int upem = int(hb_face_get_upem(e.face));
            hb_font_set_scale(e.unitFont, upem, upem);
        }
        return e.unitFont;
    }
    hb_buffer_t *reusedBuffer()
    {
        if (!buffer)
            buffer = hb_buffer_create();
        hb_buffer_clear_contents(buffer);
        return buffer;
    }
    // The reference stays valid until the next call.
    Entry &entry(const QString &path, int index = 0)
    {
        const QString key = index == 0 ? path : path + u'\n' + QString::number(index);
        auto it = entries.find(key);
        if (it != entries.end())
            return *it;
        Entry e;
        e.face = faceOfFile(path, index);
        return *entries.insert(key, e);
    }
    static hb_face_t *faceOfFile(const QString &path, int index)
    {
        hb_blob_t *blob = hb_blob_create_from_file(path.toLocal8Bit().constData());
        hb_face_t *face = hb_face_create(blob, unsigned(index));
        hb_blob_destroy(blob);
        return face;
    }
};

ShapingFaces::ShapingFaces() = default;
ShapingFaces::~ShapingFaces() = default;

void ShapingFaces::Clear()
{
    m_cache.reset();
}

ShapingFaces::Cache &ShapingFaces::cache() const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    return *m_cache;
}

namespace {

using FaceCache = ShapingFaces::Cache;

struct Run {
    int start;
    int length;
    bool rtl;
    int level = 0;
};

// Bidirectional classes the resolution works with.
enum BidiClass : quint8 { kL, kR, kAL, kEN, kAN, kES, kET, kCS, kNSM, kON, kWS };

BidiClass bidiClassOf(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirL: return kL;
    case QChar::DirR: return kR;
    case QChar::DirAL: return kAL;
    case QChar::DirEN: return kEN;
    case QChar::DirAN: return kAN;
    case QChar::DirES: return kES;
    case QChar::DirET: return kET;
    case QChar::DirCS: return kCS;
    case QChar::DirNSM: return kNSM;
    case QChar::DirWS:
    case QChar::DirS:
    case QChar::DirB: return kWS;
    default: return kON; // neutrals, boundary neutrals, embeddings and isolates
    }
}

// Levels of a paragraph of one embedding level (the bidirectional
// algorithm's weak, neutral and implicit rules, and trailing blanks at the
// paragraph's level), one per UTF-16 unit.
std::vector<int> resolvedLevels(const QString &text, bool rtlParagraph)
{
    const int n = int(text.size());
    const int para = rtlParagraph ? 1 : 0;
    const BidiClass sos = rtlParagraph ? kR : kL;
    std::vector<BidiClass> t(size_t(n), kON);
    std::vector<bool> blank(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            t[size_t(i)] = t[size_t(i + 1)] = bidiClassOf(c);
            ++i;
            continue;
        }
        t[size_t(i)] = bidiClassOf(c);
        const QChar::Direction d = QChar::direction(c);
        blank[size_t(i)] = d == QChar::DirWS || d == QChar::DirS || d == QChar::DirB || d == QChar::DirBN
                           || d == QChar::DirLRE || d == QChar::DirLRO || d == QChar::DirRLE || d == QChar::DirRLO
                           || d == QChar::DirPDF || d == QChar::DirLRI || d == QChar::DirRLI || d == QChar::DirFSI
                           || d == QChar::DirPDI;
    }
    // W1: a mark takes the class of what it follows.
    for (int i = 0; i < n; ++i)
        if (t[size_t(i)] == kNSM)
            t[size_t(i)] = i > 0 ? t[size_t(i - 1)] : sos;
    // W2, W3: numbers after Arabic letters are Arabic numbers; AL is R.
    BidiClass strong = sos;
    for (int i = 0; i < n; ++i) {
        BidiClass &c = t[size_t(i)];
        if (c == kL || c == kR || c == kAL)
            strong = c;
        else if (c == kEN && strong == kAL)
            c = kAN;
    }
    for (BidiClass &c : t)
        if (c == kAL)
            c = kR;
    // W4: one separator between two numbers of a kind joins them.
    for (int i = 1; i + 1 < n; ++i) {
        const BidiClass a = t[size_t(i - 1)], b = t[size_t(i + 1)];
        if (t[size_t(i)] == kES && a == kEN && b == kEN)
            t[size_t(i)] = kEN;
        else if (t[size_t(i)] == kCS && a == b && (a == kEN || a == kAN))
            t[size_t(i)] = a;
    }
    // W5: terminators beside a European number belong to it.
    for (int i = 0; i < n;) {
        if (t[size_t(i)] != kET) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && t[size_t(j)] == kET)
            ++j;
        if ((i > 0 && t[size_t(i - 1)] == kEN) || (j < n && t[size_t(j)] == kEN))
            for (int k = i; k < j; ++k)
                t[size_t(k)] = kEN;
        i = j;
    }
    // W6: other separators and terminators are neutral; W7: European
    // numbers in left-to-right text are left to right.
    strong = sos;
    for (int i = 0; i < n; ++i) {
        BidiClass &c = t[size_t(i)];
        if (c == kES || c == kET || c == kCS)
            c = kON;
        if (c == kL || c == kR)
            strong = c;
        else if (c == kEN && strong == kL)
            c = kL;
    }
    // N1, N2: neutrals between text of one direction (numbers counting as
    // right to left) take it, others the paragraph's.
    auto direction = [](BidiClass c) { return c == kL ? 0 : c == kR || c == kEN || c == kAN ? 1 : -1; };
    std::vector<int> dir(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        dir[size_t(i)] = direction(t[size_t(i)]);
    for (int i = 0; i < n;) {
        if (dir[size_t(i)] >= 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && dir[size_t(j)] < 0)
            ++j;
        const int before = i > 0 ? dir[size_t(i - 1)] : para;
        const int after = j < n ? dir[size_t(j)] : para;
        const BidiClass d = (before == after ? before : para) == 1 ? kR : kL;
        for (int k = i; k < j; ++k)
            t[size_t(k)] = d;
        i = j;
    }
    // I1, I2.
    std::vector<int> level(size_t(n), para);
    for (int i = 0; i < n; ++i) {
        const BidiClass c = t[size_t(i)];
        if (para == 0)
            level[size_t(i)] = c == kR ? 1 : c == kEN || c == kAN ? 2 : 0;
        else
            level[size_t(i)] = c == kR ? 1 : 2;
    }
    // L1: blanks at the end go back to the paragraph's level.
    for (int i = n - 1; i >= 0 && blank[size_t(i)]; --i)
        level[size_t(i)] = para;
    // Surrogate pairs stay together.
    for (int i = 1; i < n; ++i)
        if (text[i].isLowSurrogate())
            level[size_t(i)] = level[size_t(i - 1)];
    return level;
}

// Runs of one level in logical order.
std::vector<Run> directionalRuns(const QString &text, bool rtlParagraph)
{
    const int n = int(text.size());
    const std::vector<int> level = resolvedLevels(text, rtlParagraph);
    std::vector<Run> runs;
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && level[size_t(j)] == level[size_t(i)])
            ++j;
        runs.push_back({i, j - i, (level[size_t(i)] & 1) != 0, level[size_t(i)]});
        i = j;
    }
    return runs;
}

// L2: from the highest level down to the lowest odd one, every sequence of
// runs at that level or above is reversed.
template <typename Levels>
QList<int> visualOrder(qsizetype count, Levels levelOf)
{
    QList<int> order;
    int highest = 0, lowestOdd = INT_MAX;
    for (qsizetype i = 0; i < count; ++i) {
        order.append(int(i));
        highest = std::max(highest, levelOf(i));
        if (levelOf(i) & 1)
            lowestOdd = std::min(lowestOdd, levelOf(i));
    }
    for (int l = highest; l >= lowestOdd && l > 0; --l)
        for (qsizetype i = 0; i < count;) {
            if (levelOf(order[i]) < l) {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < count && levelOf(order[j]) >= l)
                ++j;
            std::reverse(order.begin() + i, order.begin() + j);
            i = j;
        }
    return order;
}

struct ShapedRun {
    Run run;
    int font = 0;       // 0 the text's own, k the k-th stand-in
    double scale = 1;   // font units to logical units
    std::vector<hb_glyph_info_t> info;
    std::vector<hb_glyph_position_t> pos;
};

} // namespace

QList<DirectionalRun> DirectionalRuns(const QString &text, bool rtlParagraph)
{
    QList<DirectionalRun> out;
    for (const Run &r : directionalRuns(text, rtlParagraph))
        out.append(DirectionalRun{r.start, r.length, r.rtl, r.level});
    return out;
}

QList<int> VisualRunOrder(const QList<DirectionalRun> &runs)
{
    return visualOrder(runs.size(), [&](qsizetype i) { return runs[i].level; });
}

bool ContinuesCluster(const QString &text, qsizetype i)
{
    if (i <= 0 || i >= text.size())
        return false;
    const QChar c = text[i];
    if (c.isLowSurrogate())
        return text[i - 1].isHighSurrogate();
    char32_t u = c.unicode();
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        u = QChar::surrogateToUcs4(c, text[i + 1]);
    if (u == 0x200C || u == 0x200D || (u >= 0x1F3FB && u <= 0x1F3FF))
        return true;
    return IsMark(u, true);
}

bool IsMark(char32_t c, bool spacing)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing: return true;
    case QChar::Mark_SpacingCombining: return spacing;
    default: return false;
    }
}

bool NeedsShaping(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i].unicode() < 0x0300)
            continue;
        const char32_t c = codePointAt(text, i);
        // A combining mark stands where the face's tables put it on its
        // letter, which plain advances do not say.
        if (IsMark(c))
            return true;
        if (c < 0x0590 && c != 0x034F)
            continue;
        // Joiners, direction marks and other invisible format characters
        // are shaped away, whatever glyph the font has for them.
        if (IsRightToLeftCharacter(c) || isComplexBlock(c) || IsInvisibleFormat(c))
            return true;
    }
    return false;
}

bool IsInvisibleFormat(char32_t c)
{
    return c == 0x034F || c == 0x061C || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F)
           || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

bool IsDirectionControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsRightToLeftCharacter(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL;
}

std::optional<bool> FirstStrongDirection(QStringView text)
{
    const qsizetype n = text.size();
    // Letters inside an isolate (to its matching end, or the text's end)
    // decide nothing outside it.
    int isolates = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = codePointAt(text, i);
        if (c >= 0x2066 && c <= 0x2068) {
            ++isolates;
            continue;
        }
        if (c == 0x2069 && isolates > 0)
            --isolates;
        if (isolates > 0)
            continue;
        if (IsRightToLeftCharacter(c))
            return true;
        if (QChar::direction(c) == QChar::DirL)
            return false;
    }
    return std::nullopt;
}

bool IsRightToLeftText(const QString &text, bool rtlReading)
{
    return rtlReading || FirstStrongDirection(text).value_or(false);
}

namespace {

// Kerning off (the first feature alone), and the optional ligatures too
// (all three).
const hb_feature_t kFileRunFeatures[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                         {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                         {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};

} // namespace

ShapedText ShapeText(ShapingFaces &shaping, const QString &family, int weight, bool italic, double emSize,
                     const QString &text, bool rtlParagraph, std::span<const int> dx, double stretch,
                     bool noLigatures)
{
    ShapedText result;
    const int n = int(text.size());
    result.unitAdvances = QList<int>(n, 0);
    if (n == 0)
        return result;
    const QString path = FontFilePath(family, weight, italic);
    if (path.isEmpty())
        return result;
    FaceCache &faces = shaping.cache();
    struct Font {
        hb_font_t *font;
        double scale;
        bool noLigatures;
    };
    auto fontOf = [&](const QString &face, const QString &file, int index) {
        FaceCache::Entry &e = faces.entry(file, index);
        const unsigned upem = std::max(1u, hb_face_get_upem(e.face));
        return Font{FaceCache::unitFont(e), emSize / upem * stretch,
                    noLigatures || DrawnFromType1Twin(face, weight, italic)};
    };
    std::vector<Font> fonts{fontOf(family, path, FontFileIndex(family, weight, italic))};
    // Characters the font lacks are shaped in the families that have them.
    const QList<FontRun> fallback = FallbackRuns(RawFontFor(family, weight, italic, emSize), family, weight, italic, text);
    QList<int> runFont; // per fallback run, its index in fonts
    for (const FontRun &r : fallback) {
        int k = 0;
        if (!r.family.isEmpty()) {
            k = int(result.families.indexOf(r.family)) + 1;
            if (k == 0) {
                result.families.append(r.family);
                fonts.push_back(
                    fontOf(r.family, FontFilePath(r.family, weight, italic), FontFileIndex(r.family, weight, italic)));
                k = int(result.families.size());
            }
        }
        runFont.append(k);
    }

    // Each directional run, cut where the font changes; the pieces of a
    // run in visual order.
    std::vector<std::vector<ShapedRun>> groups;
    hb_buffer_t *buf = faces.reusedBuffer();
    const std::vector<Run> runs = directionalRuns(text, rtlParagraph);
    for (const Run &d : runs) {
        std::vector<ShapedRun> group;
        std::vector<std::pair<Run, int>> pieces;
        if (fallback.isEmpty()) {
            pieces.push_back({d, 0});
        } else {
            for (qsizetype f = 0; f < fallback.size(); ++f) {
                const int a = std::max(d.start, fallback[f].start);
                const int b = std::min(d.start + d.length, fallback[f].start + fallback[f].length);
                if (b > a)
                    pieces.push_back({Run{a, b - a, d.rtl}, runFont[f]});
            }
        }
        for (const auto &[r, k] : pieces) {
            hb_buffer_clear_contents(buf);
            hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t *>(text.utf16()), n, unsigned(r.start), r.length);
            hb_buffer_set_direction(buf, r.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buf);
            // Kerning stays off, as everywhere else in measuring; so do the
            // optional ligatures of letter-spaced text and of a face Qt
            // draws from its Type 1 twin.
            hb_shape(fonts[size_t(k)].font, buf, kFileRunFeatures, fonts[size_t(k)].noLigatures ? 3 : 1);
            unsigned count = 0;
            hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buf, &count);
            hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buf, &count);
            group.push_back({r, k, fonts[size_t(k)].scale, std::vector<hb_glyph_info_t>(info, info + count),
                             std::vector<hb_glyph_position_t>(pos, pos + count)});
        }
        if (d.rtl)
            std::reverse(group.begin(), group.end());
        groups.push_back(std::move(group));
    }
    {
        std::vector<std::vector<ShapedRun>> visual;
        for (const int r : visualOrder(qsizetype(runs.size()), [&](qsizetype i) { return runs[size_t(i)].level; }))
            visual.push_back(std::move(groups[size_t(r)]));
        groups = std::move(visual);
    }

    // Cluster advances on the first unit of each cluster.
    std::vector<double> clusterAdv(size_t(n), 0);
    std::vector<char> clusterStart(size_t(n), 0);
    for (const auto &group : groups)
        for (const ShapedRun &s : group)
            for (size_t g = 0; g < s.info.size(); ++g) {
                const unsigned c = std::min(s.info[g].cluster, unsigned(n - 1));
                clusterAdv[c] += s.pos[g].x_advance * s.scale;
                clusterStart[c] = 1;
            }
    for (int i = 0; i < n; ++i)
        result.unitAdvances[i] = int(std::nearbyint(clusterAdv[size_t(i)]));

    std::vector<double> adv(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        adv[size_t(i)] = size_t(i) < dx.size() ? dx[size_t(i)] : result.unitAdvances[i];
    std::vector<double> prefix(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        prefix[size_t(i) + 1] = prefix[size_t(i)] + adv[size_t(i)];
    auto runWidth = [&](const Run &r) {
        return prefix[size_t(r.start + r.length)] - prefix[size_t(r.start)];
    };
    double left = 0;
    for (const auto &group : groups)
        for (const ShapedRun &s : group) {
            const double w = runWidth(s.run);
            // Units of each cluster: from its start to the next cluster start.
            auto clusterEnd = [&](unsigned c) {
                unsigned e = c + 1;
                while (e < unsigned(s.run.start + s.run.length) && !clusterStart[e])
                    ++e;
                return e;
            };
            // Advance of the run's units before unit c, logical order.
            auto before = [&](unsigned c) { return prefix[c] - prefix[size_t(s.run.start)]; };
            unsigned cur = ~0u;
            double pen = 0;
            for (size_t g = 0; g < s.info.size(); ++g) {
                const unsigned c = std::min(s.info[g].cluster, unsigned(n - 1));
                if (c != cur) {
                    cur = c;
                    const double span = prefix[clusterEnd(c)] - prefix[c];
                    pen = s.run.rtl ? left + w - before(c) - span : left + before(c);
                }
                result.glyphs.append(s.info[g].codepoint);
                result.offsets.append(pen + s.pos[g].x_offset * s.scale);
                result.rises.append(s.pos[g].y_offset * s.scale);
                if (!fallback.isEmpty()) {
                    result.glyphFonts.append(quint8(s.font));
                    result.clusters.append(int(c));
                }
                pen += s.pos[g].x_advance * s.scale;
            }
            left += w;
        }
    result.width = left;
    if (std::all_of(result.rises.begin(), result.rises.end(), [](double r) { return r == 0; }))
        result.rises.clear();
    return result;
}

quint32 ShapingScript(ShapingFaces &shaping, const QString &text)
{
    hb_buffer_t *buf = shaping.cache().reusedBuffer();
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()), 0, int(text.size()));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    return quint32(hb_buffer_get_script(buf));
}

bool SpaceShapesAlone(ShapingFaces &shaping, const QString &fontFile, int faceIndex, bool noLigatures,
                      quint32 script)
{
    if (fontFile.isEmpty())
        return false;
    FaceCache &faces = shaping.cache();
    FaceCache::Entry &e = faces.entry(fontFile, faceIndex);
    hb_face_t *face = e.face;
    hb_font_t *font = FaceCache::unitFont(e);
    hb_codepoint_t space = 0;
    if (hb_face_get_glyph_count(face) == 0 || !hb_font_get_nominal_glyph(font, 0x20, &space))
        return false;
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = HB_DIRECTION_LTR;
    props.script = hb_script_t(script);
    props.language = hb_language_get_default();
    hb_shape_plan_t *plan =
        hb_shape_plan_create_cached(face, &props, kFileRunFeatures, noLigatures ? 3 : 1, nullptr);
    hb_set_t *lookups = hb_set_create();
    hb_set_t *glyphs = hb_set_create();
    bool alone = true;
    for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_set_clear(lookups);
        hb_ot_shape_plan_collect_lookups(plan, table, lookups);
        for (hb_codepoint_t l = HB_SET_VALUE_INVALID; alone && hb_set_next(lookups, &l);) {
            hb_set_clear(glyphs);
            hb_ot_layout_lookup_collect_glyphs(face, table, l, glyphs, glyphs, glyphs, glyphs);
            alone = !hb_set_has(glyphs, space);
        }
    }
    hb_set_destroy(glyphs);
    hb_set_destroy(lookups);
    hb_shape_plan_destroy(plan);
    return alone;
}

QList<FontRunGlyph> ShapeFontFileRun(ShapingFaces &shaping, const QString &fontFile, const QString &text, int start,
                                     int length, bool rtl, int *unitsPerEm, int faceIndex, bool noLigatures,
                                     quint32 script)
{
    QList<FontRunGlyph> out;
    const int n = int(text.size());
    if (fontFile.isEmpty() || start < 0 || length <= 0 || start + length > n)
        return out;
    FaceCache &faces = shaping.cache();
    FaceCache::Entry &e = faces.entry(fontFile, faceIndex);
    hb_face_t *face = e.face;
    const unsigned upem = hb_face_get_upem(face);
    if (hb_face_get_glyph_count(face) == 0 || upem == 0)
        return out;
    if (unitsPerEm)
        *unitsPerEm = int(upem);
    hb_buffer_t *buf = faces.reusedBuffer();
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t *>(text.utf16()), n, unsigned(start), length);
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (script != 0)
        hb_buffer_set_script(buf, hb_script_t(script));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(FaceCache::unitFont(e), buf, kFileRunFeatures, noLigatures ? 3 : 1);
    unsigned count = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buf, &count);
    out.reserve(qsizetype(count));
    for (unsigned g = 0; g < count; ++g)
        out.append(FontRunGlyph{info[g].codepoint, int(info[g].cluster), pos[g].x_advance, pos[g].x_offset, pos[g].y_offset});
    return out;
}

QByteArray FontFileTable(const QString &fontFile, const char *tag, int faceIndex)
{
    if (fontFile.isEmpty() || !tag)
        return QByteArray();
    hb_face_t *face = FaceCache::faceOfFile(fontFile, faceIndex);
    hb_blob_t *blob = hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(face);
    return bytes;
}
