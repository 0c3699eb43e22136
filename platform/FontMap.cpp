#include "platform/FontMap.h"
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Alias {
    const char *from;
    const char *to;
};

// Metric-compatible replacements for the families templates name most.
constexpr Alias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
};

const QString kFallback = QStringLiteral("DejaVu Sans");

QHash<QString, QString> &familyCache()
{
    static QHash<QString, QString> cache;
    return cache;
}
QMutex &familyMutex()
{
    static QMutex m;
    return m;
}

} // namespace

QString MapFontFamily(const QString &family)
{
    const QString key = family.trimmed().toLower();
    QMutexLocker lock(&familyMutex());
    auto it = familyCache().constFind(key);
    if (it != familyCache().constEnd())
        return *it;
    QString result;
    for (const auto &a : kAliases)
        if (key == QString::fromLatin1(a.from).toLower()) {
            result = QString::fromLatin1(a.to);
            break;
        }
    if (result.isEmpty()) {
        // Installed families stay themselves (case of the installed name).
        // A family that two foundries install is listed as "Name [foundry]".
        const QStringList families = QFontDatabase::families();
        for (const QString &listed : families) {
            const qsizetype bracket = listed.endsWith(u']') ? listed.lastIndexOf(QStringLiteral(" [")) : -1;
            const QString f = bracket > 0 ? listed.left(bracket) : listed;
            if (f.compare(family.trimmed(), Qt::CaseInsensitive) == 0) {
                result = f;
                break;
            }
        }
    }
    if (result.isEmpty())
        result = kFallback;
    familyCache().insert(key, result);
    return result;
}

QFont MakeQFont(const QString &family, double pixelSize, int weight, bool italic, bool underline, bool strikeOut)
{
    QFont f(MapFontFamily(family));
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    // Weights 1..1000 as in LOGFONT; Qt uses the same scale.
    f.setWeight(QFont::Weight(std::clamp(weight <= 0 ? 400 : weight, 1, 1000)));
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoSubpixelAntialias));
    f.setKerning(false);
    return f;
}

QRawFont RawFontFor(const QString &family, int weight, bool italic, double pixelSize)
{
    struct Key {
        QString family;
        int weight;
        bool italic;
        bool operator==(const Key &) const = default;
    };
    struct Entry {
        Key key;
        QRawFont font;
    };
    // A raw font at a new size is a new font engine with an empty glyph
    // cache: sized fonts are kept too, so measuring and drawing the same
    // text again reuse their engines.
    struct SizedEntry {
        QString family;
        int weight;
        bool italic;
        double size;
        QRawFont font;
    };
    // Raw fonts are not shared between threads; each keeps a small cache.
    // Keyed by family, weight and size, held by value: nothing freed can match.
    thread_local std::vector<Entry> cache;
    thread_local std::vector<SizedEntry> sized;
    const bool bold = weight >= 600;
    const double size = std::clamp(pixelSize, 0.01, 65536.0);
    const int w = bold ? 700 : 400;
    for (size_t i = 0; i < sized.size(); ++i) {
        const SizedEntry &e = sized[i];
        if (e.size == size && e.weight == w && e.italic == italic
            && e.family.compare(family, Qt::CaseInsensitive) == 0) {
            // Recently used ones move to the front.
            if (i > 0)
                std::swap(sized[i], sized[i - 1]);
            return sized[i > 0 ? i - 1 : 0].font;
        }
    }
    Key key{family.toLower(), w, italic};
    QRawFont base;
    for (const Entry &e : cache)
        if (e.key == key) {
            base = e.font;
            break;
        }
    if (!base.isValid()) {
        base = QRawFont::fromFont(MakeQFont(family, 64, key.weight, italic));
        if (!base.isValid())
            base = QRawFont::fromFont(MakeQFont(kFallback, 64, key.weight, italic));
        if (cache.size() > 64)
            cache.erase(cache.begin());
        cache.push_back(Entry{key, base});
    }
    QRawFont f = base;
    f.setPixelSize(size);
    if (sized.size() >= 64)
        sized.pop_back();
    sized.push_back(SizedEntry{family, w, italic, size, f});
    return f;
}

bool IsSameFontFace(const QRawFont &a, const QRawFont &b)
{
    if (a == b)
        return true;
    const QByteArray head = a.fontTable("head");
    if (head.isEmpty() || b.fontTable("head").isEmpty())
        return head.isEmpty() && b.fontTable("head").isEmpty() && a.isValid() == b.isValid()
               && a.familyName() == b.familyName() && a.styleName() == b.styleName();
    return head == b.fontTable("head") && a.fontTable("name") == b.fontTable("name")
           && a.fontTable("maxp") == b.fontTable("maxp");
}

bool DrawnFromType1Twin(const QString &family, int weight, bool italic)
{
    thread_local QHash<QString, bool> known;
    const QString key = family.toLower() + (weight >= 600 ? u'b' : u'r') + (italic ? u'i' : u'n');
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const QRawFont qt = RawFontFor(family, weight, italic, 64);
    bool twin = qt.isValid() && qt.fontTable("head").isEmpty() && FontFileIndex(family, weight, italic) == 0;
    if (twin) {
        const QRawFont file(FontFilePath(family, weight, italic), 64, QFont::PreferNoHinting);
        twin = file.isValid() && !file.fontTable("head").isEmpty();
    }
    if (known.size() >= 256)
        known.clear();
    return *known.insert(key, twin);
}

QRawFont ShapingRawFont(const QString &family, int weight, bool italic, double pixelSize)
{
    const QRawFont qt = RawFontFor(family, weight, italic, pixelSize);
    if (!DrawnFromType1Twin(family, weight, italic))
        return qt;
    // By file and size, as RawFontFor keeps its fonts.
    thread_local QHash<QString, QRawFont> files;
    const QString path = FontFilePath(family, weight, italic);
    const QString key = path + u'|' + QString::number(qt.pixelSize());
    auto it = files.constFind(key);
    if (it == files.constEnd()) {
        if (files.size() >= 64)
            files.clear();
        it = files.insert(key, QRawFont(path, qt.pixelSize(), QFont::PreferNoHinting));
    }
    return it->isValid() ? *it : qt;
}

namespace {

struct FontFace {
    QString path;
    int index = 0;
};

FontFace faceOf(FcPattern *font)
{
    FontFace face;
    FcChar8 *file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file)
        face.path = QString::fromLocal8Bit(reinterpret_cast<const char *>(file));
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch)
        face.index = index & 0xFFFF; // the upper bits name a variable instance
    return face;
}

// Whether the font is in a file of tables (TrueType or CFF outlines).
bool isSfnt(FcPattern *font)
{
    FcChar8 *format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format)
        return true; // not told: taken as it is
    const QByteArray f(reinterpret_cast<const char *>(format));
    return f == "TrueType" || f == "CFF";
}

// The face in a file of tables with the family, weight and slant of the
// match; none when no such file is installed.
FontFace sfntTwin(FcPattern *pattern, FcPattern *match)
{
    FontFace twin;
    FcChar8 *family = nullptr;
    int weight = 0, slant = 0;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch
        || FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) != FcResultMatch
        || FcPatternGetInteger(match, FC_SLANT, 0, &slant) != FcResultMatch)
        return twin;
    FcResult result = FcResultNoMatch;
    FcFontSet *sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; sorted && i < sorted->nfont && twin.path.isEmpty(); ++i) {
        FcPattern *candidate = sorted->fonts[i];
        FcChar8 *f = nullptr;
        int w = 0, s = 0;
        if (isSfnt(candidate) && FcPatternGetString(candidate, FC_FAMILY, 0, &f) == FcResultMatch
            && FcStrCmpIgnoreCase(f, family) == 0 && FcPatternGetInteger(candidate, FC_WEIGHT, 0, &w) == FcResultMatch
            && w == weight && FcPatternGetInteger(candidate, FC_SLANT, 0, &s) == FcResultMatch && s == slant)
            twin = faceOf(candidate);
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return twin;
}

// The face fontconfig matches for the mapped family, as fc-match answers,
// in a file of tables wherever the family has one.
FontFace matchedFace(const QString &family, int weight, bool italic)
{
    static QMutex mutex;
    static QHash<QString, FontFace> cache;
    const QString mapped = MapFontFamily(family);
    const bool bold = weight >= 600;
    const QString key = mapped + u'|' + QChar(bold ? u'b' : u'r') + QChar(italic ? u'i' : u'n');
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    FontFace face;
    if (FcInit()) {
        FcPattern *pattern = FcPatternCreate();
        const QByteArray name = mapped.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
            face = faceOf(match);
            // A Type 1 file has no tables to embed or shape from: the
            // OpenType or TrueType file of the same family and style takes
            // its place where one is installed (it may declare another width).
            if (!isSfnt(match))
                if (const FontFace twin = sfntTwin(pattern, match); !twin.path.isEmpty())
                    face = twin;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    cache.insert(key, face);
    return face;
}

} // namespace

QString FontFilePath(const QString &family, int weight, bool italic)
{
    return matchedFace(family, weight, italic).path;
}

int FontFileIndex(const QString &family, int weight, bool italic)
{
    return matchedFace(family, weight, italic).index;
}
