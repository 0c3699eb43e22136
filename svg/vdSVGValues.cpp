/*
 * Converts attribute and style text into numbers, lengths, keywords and font names, and works out
 * how a view box is fitted into an area. Most parsers write into a value the caller already holds
 * and leave it alone when the text is empty, so an absent attribute keeps its earlier or default
 * value. The numeric ones all end in ParseSingle, which rejects anything but a complete finite
 * number. Font lookup shares one process-wide environment behind a mutex, and its answers are kept
 * per thread and dropped when the environment's generation changes.
 */
#include "svg/vdSVGValues.h"

#include "svg/vdSVGCSS.h"

#include <QFontDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>

namespace {

// Indexed by TSVGUnit, so rows must follow the enum. Absolute lengths are turned into pixels at 96
// to the inch and angles into degrees; em, ex and % stay relative and are told apart by the unit
// kept with the value. "grad" has to come before "rad", which it also ends in.
const std::array<TSVGUnits, SVGUnitCount> kValueUnits = {{
    {"", 1.0f},
    {"px", 1.0f},
    {"pt", 4.0f / 3.0f},
    {"pc", 16.0f},
    {"in", 96.0f},
    {"mm", float(96.0 / 25.4)},
    {"cm", float(96.0 / 2.54)},
    {"em", 1.0f},
    {"ex", 0.5f},
    {"%", 1.0f},
    {"deg", 1.0f},
    {"grad", 0.9f},
    {"rad", float(180.0 / 3.14159265358979323846)},
    {"turn", 360.0f},
}};

bool isSpaceOrControl(QChar c) { return c.unicode() <= 32; }

} // namespace

const TSVGUnits &SVGUnitData(TSVGUnit u) { return kValueUnits[u]; }

// On failure value is 0, not its former content. Blanks and control characters at both ends are
// ignored.
bool TryStrToSingle(QStringView text, float &value)
{
    value = 0;
    qsizetype b = 0, e = text.size();
    while (b < e && isSpaceOrControl(text.at(b)))
        ++b;
    while (e > b && isSpaceOrControl(text.at(e - 1)))
        --e;
    if (e - b > 256 || b == e)
        return false;
    char buf[260];
    int n = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text.at(i).unicode();
        // A comma counts as a decimal point, so "1,5" reads as 1.5. Characters outside ASCII
        // become "?", which the grammar check refuses.
        buf[n++] = c == u',' ? '.' : (c < 128 ? char(c) : '?');
    }
    return ParseSingle(buf, n, value);
}

// Needs no terminating zero, since n bounds every read. The grammar check comes first because
// std::from_chars would also accept words such as "inf" and "nan".
bool ParseSingle(const char *buf, int n, float &value)
{
    value = 0;
    if (n <= 0 || n > 256)
        return false;
    // Grammar check: [sign] digits [. digits] [e [sign] digits], at least one digit.
    int i = 0;
    if (buf[i] == '+' || buf[i] == '-')
        ++i;
    // std::from_chars takes a leading minus but no plus, so a plus is stepped over.
    const int start = buf[0] == '+' ? 1 : 0;
    int digits = 0, dots = 0;
    for (; i < n && (std::isdigit(uchar(buf[i])) || buf[i] == '.'); ++i) {
        if (buf[i] == '.')
            ++dots;
        else
            ++digits;
    }
    if (digits == 0 || dots > 1)
        return false;
    if (i < n && (buf[i] == 'e' || buf[i] == 'E')) {
        ++i;
        if (i < n && (buf[i] == '+' || buf[i] == '-'))
            ++i;
        int expDigits = 0;
        for (; i < n && std::isdigit(uchar(buf[i])); ++i)
            ++expDigits;
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    float v = 0;
    const auto r = std::from_chars(buf + start, buf + n, v, std::chars_format::general);
    // An exponent out of range, as in "1e999", passes the grammar but fails here and leaves value
    // at 0.
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Gives 0 for unreadable text: TryStrToSingle sets v before it can fail, so v is never read
// uninitialised.
float StrToSingle(QStringView text)
{
    float v;
    TryStrToSingle(text, v);
    return v;
}

// Empty text leaves length as it was; other text that is no number gives 0. The stored value
// already includes the unit's factor: "12pt" becomes 12 * 4 / 3 = 16 with the unit still suPT, so
// the factor must not be applied again.
void ParseLength(QStringView text, TSVGLength &length)
{
    if (text.isEmpty())
        return;
    TSVGUnit unit = suNone;
    qsizetype cut = text.size();
    // Every unit ends in a letter or "%": a number without one has none.
    const char16_t last = text.back().unicode();
    if (!(last >= u'0' && last <= u'9') && last != u'.') {
        // Starts after the empty name of suNone, which every text would end with.
        for (int u = suPX; u < SVGUnitCount; ++u) {
            const QLatin1StringView name(kValueUnits[u].Name);
            // The unit's first place in the text must be its end.
            if (text.endsWith(name) && text.indexOf(name) == text.size() - name.size()) {
                unit = TSVGUnit(u);
                cut = text.size() - name.size();
                break;
            }
        }
    }
    length.Value = StrToSingle(text.left(cut)) * kValueUnits[unit].Factor;
    length.SVGUnit = unit;
}

// Accepts one keyword besides a length. The keyword sets SW and leaves the number and unit
// untouched; a length resets SW to vdx_noMater.
void ParseLengthSW(const QString &text, TSVGSpecificWord word, TSVGLengthSW &length)
{
    if (text.isEmpty())
        return;
    if (text == SVGSpecificWordText(word)) {
        length.SW = word;
        return;
    }
    TSVGLength l{length.Value, length.SVGUnit};
    ParseLength(text, l);
    length = {vdx_noMater, l.Value, l.SVGUnit};
}

void ParseLengthList(QStringView text, TSVGLengthArray &list)
{
    list.clear();
    ForEachNumberItem(text, [&](QStringView item) {
        TSVGLength l;
        ParseLength(item, l);
        list.push_back(l);
    });
}

// "none" empties the array, while "inherit" keeps its old items, so SW has to be looked at before
// Arr.
void ParseLengthListSW(const QString &text, TSVGLengthArraySW &list)
{
    if (text.isEmpty())
        return;
    if (text == QLatin1String("none")) {
        list.SW = svg_none;
        list.Arr.clear();
    } else if (text == QLatin1String("inherit")) {
        list.SW = svg_inherit;
    } else {
        list.SW = vdx_noMater;
        ParseLengthList(text, list.Arr);
    }
}

void ParsePoints(const QString &text, TSinglePointDynArray &points)
{
    std::vector<QStringView> items;
    ForEachNumberItem(text, [&](QStringView item) { items.push_back(item); });
    // Points need pairs. An odd count leaves the caller's points unchanged rather than dropping
    // the last number.
    if (items.size() % 2 != 0)
        return;
    points.clear();
    points.reserve(items.size() / 2);
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        points.push_back({StrToSingle(items[i]), StrToSingle(items[i + 1])});
}

void ParseViewBox(const QString &text, TSingleBounds &bounds)
{
    if (text.isEmpty())
        return;
    // Text without exactly four numbers leaves bounds of zero size, which ViewBoxScale and
    // ViewBoxOffset treat as no view box.
    bounds = {};
    std::vector<QStringView> items;
    ForEachNumberItem(text, [&](QStringView item) { items.push_back(item); });
    if (items.size() == 4)
        bounds = {StrToSingle(items[0]), StrToSingle(items[1]), StrToSingle(items[2]), StrToSingle(items[3])};
}

void ParsePreserveAspectRatio(const QString &text, TSVGPreserveAspectRatio &value)
{
    const QString s = text.trimmed();
    const qsizetype blank = s.indexOf(u' ');
    const QString align = blank < 0 ? s : s.left(blank);
    const QString meet = blank < 0 ? QString() : s.mid(blank + 1);
    if (align == QLatin1String("none")) {
        value.Align = svg_none;
    } else {
        // Relies on the nine alignment words being consecutive in TSVGSpecificWord, as
        // ViewBoxOffset does too. An unknown word keeps the alignment the caller passed in.
        for (int w = svg_xMinYMin; w <= svg_xMaxYMax; ++w)
            if (align == SVGSpecificWordText(TSVGSpecificWord(w))) {
                value.Align = TSVGSpecificWord(w);
                break;
            }
    }
    if (meet == QLatin1String("meet"))
        value.MeetOrSlice = svg_meet;
    else if (meet == QLatin1String("slice"))
        value.MeetOrSlice = svg_slice;
}

void ParseAlpha(const QString &text, float &value)
{
    if (text.isEmpty())
        return;
    // "50%" gives 0.5 and "1.7" is clamped to 1. Unreadable text counts as 0, which is fully
    // transparent.
    float v = text.endsWith(u'%') ? StrToSingle(text.chopped(1)) / 100 : StrToSingle(text);
    value = std::clamp(v, 0.0f, 1.0f);
}

void ParseNumberSW(const QString &text, TNumberSW &value)
{
    if (text.isEmpty())
        return;
    if (text == QLatin1String("inherit")) {
        value.SW = svg_inherit;
    } else {
        value.SW = vdx_noMater;
        value.Value = StrToSingle(text);
    }
}

// The relative words only set SW, as their weight depends on another one; RelativeFontWeight works
// it out. Text that is neither a known word nor an integer changes nothing.
void ParseFontWeight(const QString &text, TNumberSW &value)
{
    if (text.isEmpty())
        return;
    if (text == QLatin1String("bolder")) {
        value.SW = svg_bolder;
    } else if (text == QLatin1String("lighter")) {
        value.SW = svg_lighter;
    } else if (text == QLatin1String("inherit")) {
        value.SW = svg_inherit;
    } else if (text == QLatin1String("normal")) {
        value = {vdx_noMater, 400};
    } else if (text == QLatin1String("bold")) {
        value = {vdx_noMater, 700};
    } else {
        bool ok = false;
        const int w = text.trimmed().toInt(&ok);
        if (ok)
            value = {vdx_noMater, float(w)};
    }
}

// Steps between 400 and 700: bolder turns 300 into 400 and 400 into 700, lighter turns 900 into
// 700 and 700 into 400. Weights already at or beyond the last step stay, and other words return w
// unchanged.
float RelativeFontWeight(TSVGSpecificWord word, float w)
{
    if (word == svg_bolder)
        return w < 400 ? 400 : (w < 700 ? 700 : w);
    if (word == svg_lighter)
        return w > 700 ? 700 : (w > 400 ? 400 : w);
    return w;
}

void ParseTextDecoration(const QString &text, TSVGSpecificWordSet &value)
{
    if (text.isEmpty())
        return;
    // Cleared first, so "none" or unknown words end with no decoration. Several words may be set
    // together.
    value.reset();
    for (const QString &item : text.split(u' ', Qt::SkipEmptyParts)) {
        if (item == QLatin1String("underline"))
            value.set(svg_underline);
        else if (item == QLatin1String("overline"))
            value.set(svg_overline);
        else if (item == QLatin1String("line-through"))
            value.set(svg_line_through);
    }
}

void ParseStringSW(const QString &text, TSVGStringSW &value)
{
    if (text.isEmpty())
        return;
    if (text == QLatin1String("inherit"))
        value.SW = svg_inherit;
    else
        value = {vdx_noMater, text};
}

// "url('#a')" gives "'#a'" after cutting the wrapper, then "#a", then the bare id "a". A reference
// that does not start with "#" leaves value unchanged.
void ParseURI(const QString &text, QString &value)
{
    // url(#id), also with the reference quoted as CSS allows.
    if (!text.startsWith(QLatin1String("url(")) || !text.endsWith(u')'))
        return;
    QString ref = text.mid(4, text.size() - 5).trimmed();
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    if (ref.size() >= 2 && (ref.front() == u'\'' || ref.front() == u'"') && ref.back() == ref.front())
        ref = ref.mid(1, ref.size() - 2);
    if (ref.startsWith(u'#') && ref.size() > 1)
        value = ref.mid(1);
}

// ---- Font shorthand ---------------------------------------------------------

void ClarifyFontShorthand(TvdxCSSStyle &style)
{
    const QString value = style.GetStyle(QStringLiteral("font"));
    if (value.isEmpty())
        return;
    QStringList tokens;
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = value.at(i);
        if (c == u' ') {
            ++i;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // A quoted name is taken whole, blanks included, and ends the scan. Without a closing
            // quote it runs to the end of the text.
            const qsizetype close = value.indexOf(c, i + 1);
            tokens << (close < 0 ? value.mid(i + 1) : value.mid(i + 1, close - i - 1));
            break;
        }
        // Starting one past i guarantees progress and lets a slash open a token of its own:
        // "12px/14px" splits into "12px" and "/14px", whose slash marks it as the line height.
        qsizetype j = i + 1;
        while (j < n && value.at(j) != u' ' && value.at(j) != u'/')
            ++j;
        tokens << value.mid(i, j - i);
        i = j;
    }
    // A single token cannot hold both a size and a family, so the style is left as it is.
    if (tokens.size() < 2)
        return;
    QString family;
    for (const QString &t : std::as_const(tokens)) {
        const QString low = t.toLower();
        bool isInt = false;
        const int number = t.toInt(&isInt);
        if (low == QLatin1String("italic") || low == QLatin1String("oblique") || low == QLatin1String("normal")) {
            style.SetStyle(QStringLiteral("font-style"), t);
        } else if (low == QLatin1String("bold") || low == QLatin1String("bolder") || low == QLatin1String("lighter")
                   || (isInt && number >= 100 && number <= 900)) {
            // A unitless 100 to 900 is a weight, never a size.
            style.SetStyle(QStringLiteral("font-weight"), t);
        } else if (!t.isEmpty() && t.at(0).isDigit()) { // an empty quoted family is no size
            style.SetStyle(QStringLiteral("font-size"), t);
        } else if (t.startsWith(u'/')) {
            // line height: not drawn
        } else {
            // Unquoted family names of several words were split at the blanks and are joined again
            // here, as with Times New Roman.
            if (!family.isEmpty())
                family += u' ';
            family += t;
        }
    }
    if (style.IsHasKey(QStringLiteral("font-style")) || style.IsHasKey(QStringLiteral("font-weight"))
        || style.IsHasKey(QStringLiteral("font-size"))) {
        style.SetStyle(QStringLiteral("font-style"), QStringLiteral("normal"));
        style.SetStyle(QStringLiteral("font-weight"), QStringLiteral("normal"));
    }
    style.SetStyle(QStringLiteral("font-family"), family);
}

// ---- Font families ------------------------------------------------------------

namespace {

// Candidates stand in order of preference: firstInstalled takes the first one present.
struct GenericRow {
    const char *generic;
    std::vector<const char *> candidates;
};

// The last entries of each row are the families Linux installs.
const std::vector<GenericRow> &genericRows()
{
    static const std::vector<GenericRow> rows = {
        {"serif", {"Times New Roman", "Times", "Georgia", "Palatino", "Lucida Bright", "Liberation Serif",
                   "DejaVu Serif", "Nimbus Roman"}},
        {"sans-serif", {"Arial", "Helvetica", "Verdana", "Tahoma", "Liberation Sans", "DejaVu Sans", "Nimbus Sans"}},
        {"cursive", {"Comic Sans MS", "Comic Sans", "Bradley Hand", "Brush Script MT", "Brush Script Std"}},
        {"fantasy", {"Copperplate", "Luminari", "Papyrus", "Marker Felt", "Trattatello"}},
        {"monospace", {"Courier New", "Courier", "Lucida Sans Typewriter", "Lucida Console", "Consolas", "Monaco",
                       "Liberation Mono", "DejaVu Sans Mono", "Nimbus Mono PS"}},
    };
    return rows;
}

// The mutex guards provider, loaded and installed. The generation is atomic so that
// ResolveFontFamily can check its kept answers without taking the lock.
struct FontEnvironment {
    QMutex mutex;
    TSVGFontFamiliesProvider provider;
    bool loaded = false;
    QSet<QString> installed; // lower case
    // Changes with the provider: answers kept before it are stale.
    std::atomic<int> generation{0};
};

FontEnvironment &fontEnvironment()
{
    static FontEnvironment env;
    return env;
}

// The family list is read once, on first use, and again only after SetSVGFontFamiliesProvider. The
// provider runs with the mutex held, so it must not call that function itself: QMutex is not
// recursive and would deadlock.
bool isInstalled(const QString &family)
{
    FontEnvironment &env = fontEnvironment();
    QMutexLocker lock(&env.mutex);
    if (!env.loaded) {
        const QStringList list = env.provider ? env.provider() : QFontDatabase::families();
        env.installed.clear();
        for (const QString &f : list)
            env.installed.insert(f.toLower());
        env.loaded = true;
    }
    return env.installed.contains(family.toLower());
}

QString firstInstalled(const GenericRow &row)
{
    for (const char *c : row.candidates)
        if (isInstalled(QLatin1String(c)))
            return QLatin1String(c);
    return {};
}

// The pointer leads into the static table and stays valid for the rest of the run.
const GenericRow *genericRow(const QString &name)
{
    for (const GenericRow &r : genericRows())
        if (name.compare(QLatin1String(r.generic), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace

// The new provider is not called here but at the next lookup. An empty one brings back the
// families of QFontDatabase.
void SetSVGFontFamiliesProvider(TSVGFontFamiliesProvider provider)
{
    FontEnvironment &env = fontEnvironment();
    QMutexLocker lock(&env.mutex);
    env.provider = std::move(provider);
    env.loaded = false;
    ++env.generation;
}

namespace {

// The first name that is generic or installed wins. A generic name ends the search even if none of
// its candidates is installed, which leads to the final fallback.
QString resolveFontFamily(const QString &familyList)
{
    QStringList names;
    for (QString name : familyList.split(u',')) {
        name = name.trimmed();
        if (name.size() >= 2 && (name.front() == u'\'' || name.front() == u'"') && name.back() == name.front())
            name = name.mid(1, name.size() - 2);
        names << name;
    }
    bool found = false;
    QString result;
    for (const QString &name : std::as_const(names)) {
        if (const GenericRow *row = genericRow(name)) {
            result = firstInstalled(*row);
            found = true;
            break;
        }
        if (!name.isEmpty() && isInstalled(name)) {
            result = name;
            found = true;
            break;
        }
    }
    if (!found) {
        // Nothing matched directly, so a known but absent family is replaced by a relative from
        // its row. With only Liberation Sans installed, "Foo, Helvetica" finds Helvetica in the
        // sans-serif row and yields Liberation Sans.
        for (const QString &name : std::as_const(names)) {
            for (const GenericRow &row : genericRows()) {
                const bool candidate = std::any_of(row.candidates.begin(), row.candidates.end(), [&](const char *c) {
                    return name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0;
                });
                if (candidate) {
                    result = firstInstalled(row);
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    // "Arial" is drawn through the platform's font map.
    return result.isEmpty() ? QStringLiteral("Arial") : result;
}

} // namespace

QString ResolveFontFamily(const QString &familyList)
{
    // Documents name the same few lists again and again.
    struct Answer {
        // Real generations start at 0, so an unused slot cannot match, not even for an empty list.
        int generation = -1;
        QString list, family;
    };
    constexpr size_t Kept = 16;
    // Keyed by the list's text and the font environment's generation, held
    // by value: nothing freed can match, and new fonts make it ask again.
    thread_local std::array<Answer, Kept> answers;
    thread_local size_t next = 0;
    // Read before the lookup: if the provider changes meanwhile, the answer is filed under the old
    // generation and will not be used again.
    const int generation = fontEnvironment().generation.load();
    for (const Answer &a : answers)
        if (a.generation == generation && a.list == familyList)
            return a.family;
    const QString family = resolveFontFamily(familyList);
    answers[next] = {generation, familyList, family};
    // The slots are filled in a ring, so the oldest answer is overwritten first.
    next = (next + 1) % Kept;
    return family;
}


// ---- View box arithmetic --------------------------------------------------------

TSinglePoint ViewBoxScale(const TSingleBounds &vb, const TSVGPreserveAspectRatio &ratio, float w, float h)
{
    // Without a usable size on either side the scale stays 1, which also avoids dividing by zero.
    if (vb.Width == 0 || vb.Height == 0 || w == 0 || h == 0)
        return {1, 1};
    const float sx = w / vb.Width;
    const float sy = h / vb.Height;
    if (ratio.Align == svg_none)
        return {sx, sy};
    // A 100 by 50 box in a 200 by 200 area has factors 2 and 4: meet takes 2 so that all of it
    // fits, slice takes 4 so that the area is covered.
    const float s = ratio.MeetOrSlice == svg_slice ? std::max(sx, sy) : std::min(sx, sy);
    return {s, s};
}

// The offset is in scaled units and is meant to be subtracted: x maps to scale.X * x - offset.X.
// The scale must come from ViewBoxScale with the same arguments.
TSinglePoint ViewBoxOffset(const TSinglePoint &scale, const TSingleBounds &vb, const TSVGPreserveAspectRatio &ratio,
                           float w, float h)
{
    if (vb.Width == 0 || vb.Height == 0 || w == 0 || h == 0)
        return {0, 0};
    // The space left over. With slice it can be negative, and the alignment then decides which
    // part overhangs.
    const float dx = w - vb.Width * scale.X;
    const float dy = h - vb.Height * scale.Y;
    float ax = 0, ay = 0;
    if (ratio.Align >= svg_xMinYMin && ratio.Align <= svg_xMaxYMax) {
        // For xMidYMid k is 4, so xi and yi are both 1 and the space is halved. A 100 by 50 box at
        // the origin, scaled by 2 into 200 by 200, leaves dy = 100 and gives the offset (0, -50),
        // which puts it 50 lower.
        const int k = ratio.Align - svg_xMinYMin; // x major: Min, Mid, Max; y minor
        const int xi = k / 3, yi = k % 3;
        ax = xi == 0 ? 0 : (xi == 1 ? dx / 2 : dx);
        ay = yi == 0 ? 0 : (yi == 1 ? dy / 2 : dy);
    }
    return {scale.X * vb.X - ax, scale.Y * vb.Y - ay};
}
