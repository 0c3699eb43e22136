#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "platform/TextShaping.h"
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>

namespace {

struct Choice {
    QString family;
    FcCharSet *charset = nullptr; // of the chosen font; owned
};

struct FallbackCache {
    QMutex mutex;
    // family|style|@script -> whether the face lays the script out
    QHash<QString, bool> shapes;
    // family|style|block -> the font chosen for the block's first lookup
    QHash<QString, Choice> blocks;
    // family|style|character -> for characters the block's font lacks
    QHash<QString, QString> characters;
    ~FallbackCache()
    {
        for (const Choice &c : blocks)
            if (c.charset)
                FcCharSetDestroy(c.charset);
    }
};

FallbackCache &cache()
{
    static FallbackCache c;
    return c;
}

quint32 be16(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 2 <= b.size() ? (quint32(quint8(b[at])) << 8) | quint8(b[at + 1]) : 0;
}

// Qt's rule: the scripts it lays out only by a face's OpenType tables.
bool needsLayoutTables(char32_t ch, QChar::Script &script)
{
    if (ch < 0x0700)
        return false;
    script = QChar::script(ch);
    return (script >= QChar::Script_Syriac && script <= QChar::Script_Sinhala) || script == QChar::Script_Khmer
           || script == QChar::Script_Nko;
}

// Whether the face has ch's script in its GSUB table under one of the tags
// HarfBuzz shapes it with, as Qt asks (or lays out by AAT tables).
bool rawLaysOut(const QRawFont &raw, char32_t ch)
{
    if (!raw.isValid())
        return false;
    if (!raw.fontTable("morx").isEmpty() || !raw.fontTable("mort").isEmpty())
        return true;
    const QByteArray gsub = raw.fontTable("GSUB");
    unsigned count = HB_OT_MAX_TAGS_PER_SCRIPT;
    hb_tag_t tags[HB_OT_MAX_TAGS_PER_SCRIPT];
    hb_ot_tags_from_script_and_language(hb_unicode_script(hb_unicode_funcs_get_default(), hb_codepoint_t(ch)),
                                        HB_LANGUAGE_INVALID, &count, tags, nullptr, nullptr);
    const qsizetype list = qsizetype(be16(gsub, 4));
    const quint32 records = list > 0 ? be16(gsub, list) : 0;
    for (quint32 r = 0; r < records; ++r) {
        const qsizetype at = list + 2 + 6 * qsizetype(r);
        const hb_tag_t tag = (be16(gsub, at) << 16) | be16(gsub, at + 2);
        for (unsigned t = 0; t < count; ++t)
            if (tags[t] == tag)
                return true;
    }
    return false;
}

QString styleKey(const QString &mapped, bool bold, bool italic)
{
    return mapped.toLower() + u'|' + QChar(bold ? u'b' : u'r') + QChar(italic ? u'i' : u'n') + u'|';
}

// FamilyShapesCharacter with the cache's lock held.
bool laysOut(FallbackCache &c, const QString &mapped, bool bold, bool italic, char32_t ch)
{
    QChar::Script script = QChar::Script_Common;
    if (!needsLayoutTables(ch, script))
        return true;
    const QString key = styleKey(mapped, bold, italic) + u'@' + QString::number(int(script));
    auto known = c.shapes.constFind(key);
    if (known == c.shapes.constEnd())
        known = c.shapes.insert(key, rawLaysOut(RawFontFor(mapped, bold ? 700 : 400, italic, 64), ch));
    return *known;
}

// Fontconfig's ranking for the family with ch in its character set: the
// first outline font (colour bitmaps cannot be drawn as outlines nor
// embedded) that has ch and that Qt knows by the same family name; of
// those, the first that lays ch out itself where one does, as Qt would
// draw ch from such a face whatever the font.
Choice chooseFor(const QString &mapped, bool bold, bool italic, char32_t ch)
{
    Choice choice;
    if (!FcInit())
        return choice;
    FcPattern *pattern = FcPatternCreate();
    const QByteArray name = mapped.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcCharSet *wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, FcChar32(ch));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet *sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted)
        return choice;
    QChar::Script script = QChar::Script_Common;
    const bool layout = needsLayoutTables(ch, script);
    Choice first;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern *font = sorted->fonts[i];
        FcCharSet *charset = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !FcCharSetHasChar(charset, ch))
            continue;
        FcBool flag = FcFalse;
        if (FcPatternGetBool(font, FC_COLOR, 0, &flag) == FcResultMatch && flag)
            continue;
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &flag) == FcResultMatch && !flag)
            continue;
        FcChar8 *family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        const QString candidate = QString::fromUtf8(reinterpret_cast<const char *>(family));
        if (candidate.compare(mapped, Qt::CaseInsensitive) == 0)
            continue;
        // Measuring and drawing go through Qt's copy of the font: it must
        // be this family and hold the character there too.
        if (MapFontFamily(candidate).compare(candidate, Qt::CaseInsensitive) != 0)
            continue;
        const QRawFont raw = RawFontFor(candidate, bold ? 700 : 400, italic, 64);
        if (!raw.isValid() || !raw.supportsCharacter(uint(ch)))
            continue;
        const bool laidOut = !layout || rawLaysOut(raw, ch);
        if (first.family.isEmpty() || laidOut) {
            Choice &to = laidOut ? choice : first;
            to.family = candidate;
            to.charset = FcCharSetCopy(charset);
        }
        if (laidOut)
            break;
    }
    FcFontSetDestroy(sorted);
    if (choice.family.isEmpty())
        return first;
    if (first.charset)
        FcCharSetDestroy(first.charset);
    return choice;
}

} // namespace

bool IsCombiningMark(char32_t ch)
{
    // Selectors and the grapheme joiner are marks that draw nothing.
    if (ch == 0x034F || (ch >= 0x17B4 && ch <= 0x17B5) || (ch >= 0x180B && ch <= 0x180F)
        || (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0xE0100 && ch <= 0xE01EF))
        return false;
    return IsMark(ch);
}

bool IsFontNeutral(char32_t ch)
{
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0))
        return true;
    if ((ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0xE0100 && ch <= 0xE01EF))
        return true;
    return IsMark(ch) || QChar::category(ch) == QChar::Other_Format;
}

bool FamilyShapesCharacter(const QString &family, int weight, bool italic, char32_t ch)
{
    QChar::Script script = QChar::Script_Common;
    if (!needsLayoutTables(ch, script))
        return true;
    FallbackCache &c = cache();
    QMutexLocker lock(&c.mutex);
    return laysOut(c, MapFontFamily(family), weight >= 600, italic, ch);
}

QString FallbackFamily(const QString &family, int weight, bool italic, char32_t ch)
{
    const QString mapped = MapFontFamily(family);
    const bool bold = weight >= 600;
    const QString style = styleKey(mapped, bold, italic);
    FallbackCache &c = cache();
    QMutexLocker lock(&c.mutex);
    const QString blockKey = style + QString::number(ch >> 7, 16);
    auto block = c.blocks.constFind(blockKey);
    if (block == c.blocks.constEnd())
        block = c.blocks.insert(blockKey, chooseFor(mapped, bold, italic, ch));
    // The block's font was chosen for another character: it serves this one
    // where it lays it out too.
    if (block->charset && FcCharSetHasChar(block->charset, ch) && laysOut(c, block->family, bold, italic, ch))
        return block->family;
    // The block's font lacks this one: a choice of its own.
    const QString charKey = style + u'#' + QString::number(ch, 16);
    auto known = c.characters.constFind(charKey);
    if (known != c.characters.constEnd())
        return *known;
    Choice own = chooseFor(mapped, bold, italic, ch);
    if (own.charset)
        FcCharSetDestroy(own.charset);
    c.characters.insert(charKey, own.family);
    return own.family;
}

QList<FontRun> FallbackRuns(const QRawFont &raw, const QString &family, int weight, bool italic, const QString &text)
{
    QList<FontRun> runs;
    const int n = int(text.size());
    bool lacking = false;
    QString current; // family of the run being built
    int start = 0;
    // Whether raw lays out the script asked last.
    QChar::Script shapedScript = QChar::Script_Common;
    bool shapes = true;
    auto codePointAt = [&](int i, int &len) {
        len = 1;
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            len = 2;
            return char32_t(QChar::surrogateToUcs4(text[i], text[i + 1]));
        }
        return char32_t(text[i].unicode());
    };
    // The last letter before the one being looked at: whether it joins the
    // character after it (a cursive letter, a joiner of its own).
    char32_t lastBase = 0;
    auto joinsForward = [](char32_t c) {
        const QChar::JoiningType j = QChar::joiningType(c);
        return j == QChar::Joining_Dual || j == QChar::Joining_Left || j == QChar::Joining_Causing;
    };
    // Letter: at starts a letter. A joiner before a letter of another face
    // joins that letter, and so is shaped with it, where the letter before
    // the joiner (if any) joins nothing after it.
    auto switchTo = [&](int at, const QString &want, bool letter = false) {
        if (want == current)
            return;
        if (letter && !(lastBase && joinsForward(lastBase)))
            while (at > start && text[at - 1] == QChar(0x200D))
                --at;
        if (at > start)
            runs.append(FontRun{start, at - start, current});
        start = at;
        current = want;
    };
    // The face a mark was last looked up in: marks come in runs of a face.
    QString lookedUp;
    QRawFont lookedUpRaw;
    auto faceHas = [&](const QString &face, char32_t ch) {
        if (face.isEmpty())
            return raw.supportsCharacter(uint(ch));
        if (face != lookedUp || !lookedUpRaw.isValid()) {
            lookedUp = face;
            lookedUpRaw = RawFontFor(face, weight, italic, 64);
        }
        return lookedUpRaw.supportsCharacter(uint(ch));
    };
    for (int i = 0; i < n;) {
        int len = 1;
        const char32_t ch = codePointAt(i, len);
        QString want = current;
        const bool base = !IsFontNeutral(ch);
        if (base) {
            if (raw.supportsCharacter(uint(ch))) {
                want.clear();
                // A face that has the letters of a script it cannot lay out
                // leaves them to one that can, as Qt does.
                QChar::Script script = QChar::Script_Common;
                const bool layout = needsLayoutTables(ch, script);
                if (layout && script != shapedScript) {
                    shapedScript = script;
                    shapes = FamilyShapesCharacter(family, weight, italic, ch);
                }
                if (layout && !shapes) {
                    const QString other = FallbackFamily(family, weight, italic, ch);
                    if (!other.isEmpty() && FamilyShapesCharacter(other, weight, italic, ch)) {
                        want = other;
                        lacking = true;
                    }
                }
            } else {
                want = FallbackFamily(family, weight, italic, ch);
                lacking = lacking || !want.isEmpty();
            }
        }
        // The cluster: the character with the neutral ones after it (or
        // those the text starts with). A combining mark goes with its
        // letter, drawn from the letter's face where that face has it.
        const int from = i;
        int end = base ? i + len : i;
        char32_t missing = 0;
        while (end < n) {
            int l = 1;
            const char32_t c = codePointAt(end, l);
            if (!IsFontNeutral(c))
                break;
            if (!missing && IsCombiningMark(c) && !faceHas(want, c))
                missing = c;
            end += l;
        }
        if (missing) {
            // A face that has the mark draws the letter with it, where it has
            // the letter and every mark of the cluster too; otherwise each
            // mark the letter's face lacks comes from a face of its own.
            const QString other = FallbackFamily(family, weight, italic, missing);
            bool whole = !other.isEmpty() && (!base || faceHas(other, ch));
            for (int k = base ? from + len : from; whole && k < end;) {
                int l = 1;
                const char32_t c = codePointAt(k, l);
                whole = !IsCombiningMark(c) || faceHas(other, c);
                k += l;
            }
            if (whole) {
                switchTo(from, other, base);
                lacking = true;
                i = end;
                if (base)
                    lastBase = ch;
                continue;
            }
            switchTo(from, want, base);
            if (base)
                lastBase = ch;
            for (int k = base ? from + len : from; k < end;) {
                int l = 1;
                const char32_t c = codePointAt(k, l);
                QString face = want;
                if (IsCombiningMark(c) && !faceHas(want, c)) {
                    const QString own = FallbackFamily(family, weight, italic, c);
                    if (!own.isEmpty()) {
                        face = own;
                        lacking = true;
                    }
                }
                switchTo(k, face);
                k += l;
            }
            i = end;
            continue;
        }
        switchTo(from, want, base);
        if (base)
            lastBase = ch;
        i = end;
    }
    if (!lacking)
        return {};
    if (n > start)
        runs.append(FontRun{start, n - start, current});
    return runs;
}
