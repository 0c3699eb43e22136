// Interactive form fields of the PDF export: text fields, check boxes, list
// and combo boxes and image buttons become widget annotations with their
// appearance streams, listed in the document's AcroForm dictionary. The
// writers are members of TvdxPDFExport; this header holds their helpers.
#pragma once
#include <QString>

class TvdxCustomMemoView;

// The characters an InteractiveFormsFontSubset text names: ranges "A-Z",
// codes "#43", separators ",". The default gives 68 characters.
QString ExpandFontSubset(const QString &ranges);
// The letters of each script Text uses whose letters a font may keep all
// of (alphabets, abugidas, kana; not the ideographs, not Hangul syllables):
// the characters of the basic plane a reader may type into a field holding
// Text, presentation and other compatibility forms left out.
QString ScriptLetters(const QString &text);
// A text field's value: the memo's lines with CR LF between them, none after
// the last.
QString FieldValue(const TvdxCustomMemoView *memo);
