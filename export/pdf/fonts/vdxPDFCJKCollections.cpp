#include "export/pdf/fonts/vdxPDFCJKCollections.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The supplements are those of the CMaps as Adobe publishes them: a reader
// with an older one draws the glyphs it has.
constexpr TPDFCJKCollection kJapan{"Japan1", 7, "UniJIS-UTF16-H"};
constexpr TPDFCJKCollection kSimplified{"GB1", 5, "UniGB-UTF16-H"};
constexpr TPDFCJKCollection kTraditional{"CNS1", 7, "UniCNS-UTF16-H"};
constexpr TPDFCJKCollection kKorean{"Korea1", 1, "UniKS-UTF16-H"};

// The collection of the one CJK code page the font's OS/2 table claims;
// null for none or several (a pan-CJK font claims them all).
const TPDFCJKCollection *byCodePage(const QRawFont &font)
{
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() < 86)
        return nullptr;
    const quint32 pages = (quint32(quint8(os2[78])) << 24) | (quint32(quint8(os2[79])) << 16)
                          | (quint32(quint8(os2[80])) << 8) | quint8(os2[81]);
    // Bits 17 Japanese, 18 Simplified Chinese, 19 Korean Wansung, 20
    // Traditional Chinese, 21 Korean Johab.
    const TPDFCJKCollection *const byBit[] = {&kJapan, &kSimplified, &kKorean, &kTraditional, &kKorean};
    const TPDFCJKCollection *found = nullptr;
    for (int bit = 17; bit <= 21; ++bit) {
        if (!(pages >> bit & 1))
            continue;
        const TPDFCJKCollection *c = byBit[bit - 17];
        if (found && found != c)
            return nullptr;
        found = c;
    }
    return found;
}

// The collection a language tag of the family name names ("Noto Sans CJK
// JP", "Source Han Sans K").
const TPDFCJKCollection *byFamilyName(const QString &family)
{
    static const QRegularExpression separators(QStringLiteral("[^A-Za-z]+"));
    const QStringList words = family.toUpper().split(separators, Qt::SkipEmptyParts);
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        const QString &w = words[i];
        if (w == u"JP" || w == u"J" || w == u"JA" || w == u"JAPANESE")
            return &kJapan;
        if (w == u"SC" || w == u"CN" || w == u"GB" || w == u"SIMPLIFIED")
            return &kSimplified;
        if (w == u"TC" || w == u"TW" || w == u"HK" || w == u"TRADITIONAL")
            return &kTraditional;
        if (w == u"KR" || w == u"K" || w == u"KO" || w == u"KOREAN")
            return &kKorean;
    }
    return nullptr;
}

} // namespace

const TPDFCJKCollection *CJKCollectionFor(const QRawFont &font, const QString &family, const QString &text)
{
    // A font of other scripts keeps its own glyphs, whose look and letters
    // typed text keeps; its CJK text came from a stand-in font.
    const bool ideographs = font.isValid() && font.supportsCharacter(char32_t(0x4E00));
    const bool syllables = font.isValid() && font.supportsCharacter(char32_t(0xAC00));
    if (!ideographs && !syllables)
        return nullptr;
    bool hangul = false, kana = false, bopomofo = false;
    for (const uint c : text.toUcs4()) {
        switch (QChar::script(c)) {
        case QChar::Script_Hangul: hangul = true; break;
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana: kana = true; break;
        case QChar::Script_Bopomofo: bopomofo = true; break;
        default: break;
        }
    }
    if (hangul)
        return &kKorean;
    if (kana)
        return &kJapan;
    if (bopomofo)
        return &kTraditional;
    if (const TPDFCJKCollection *c = byCodePage(font))
        return c;
    if (const TPDFCJKCollection *c = byFamilyName(family))
        return c;
    return ideographs ? &kSimplified : &kKorean;
}
