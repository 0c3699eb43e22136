// The CJK character collections every PDF reader has fonts for, with the
// predefined CMap of each that takes Unicode (UTF-16) codes. A form field in
// a CJK font keeps the characters most typed in its collection: all of a
// font of 65,535 glyphs would not be worth sending.
#pragma once
#include <QByteArray>
#include <QRawFont>
#include <QString>

struct TPDFCJKCollection {
    const char *Ordering; // of Adobe's registry: "Japan1"
    int Supplement;       // the one the CMap asks for
    const char *CMap;     // predefined, horizontal: "UniJIS-UTF16-H"
};

// The collection of typed text in Font (of Family), a font of ideographs or
// Hangul syllables: Korean for a text with Hangul, Japanese for one with
// kana, Traditional Chinese for one with Bopomofo; else the one the font
// names (a single CJK code page in its OS/2 table, a language tag such as
// "JP" or "SC" in its family name); else Simplified Chinese, whose
// collection holds the most ideographs, or Korean for a font without
// ideographs. Null for a font of neither.
const TPDFCJKCollection *CJKCollectionFor(const QRawFont &font, const QString &family, const QString &text);
