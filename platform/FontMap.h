// Font families of templates mapped onto the installed fonts, and the raw
// fonts that measuring and drawing share. One place for the mapping so that
// canvases, the text layout and the PDF export pick the same font files.
#pragma once
#include <QFont>
#include <QRawFont>
#include <QString>

// "Arial" -> "Liberation Sans", "Times New Roman" -> "Liberation Serif",
// "Courier New" -> "Liberation Mono"; installed families stay; anything
// else -> "DejaVu Sans". Case-insensitive.
QString MapFontFamily(const QString &family);

// A QFont of the mapped family at a pixel size, hinting off, no font merging.
QFont MakeQFont(const QString &family, double pixelSize, int weight, bool italic,
                bool underline = false, bool strikeOut = false);

// The raw font of the mapped family at a pixel size (cached per thread).
// Invalid only when no font at all is installed.
QRawFont RawFontFor(const QString &family, int weight, bool italic, double pixelSize);
// The raw font of the file text is shaped in (FontFilePath) at a pixel
// size: RawFontFor's, unless Qt draws the face from a file without tables
// (a Type 1 file beside its OpenType twin), whose glyphs are not the
// shaped file's. Cached per thread.
QRawFont ShapingRawFont(const QString &family, int weight, bool italic, double pixelSize);
// Whether Qt draws the family's face from a Type 1 file while text is
// shaped in its OpenType twin (FontFilePath). The Type 1 face knows no
// ligatures: text shaped in the twin sets none either, so that a word
// comes out alike whether it is shaped or not.
bool DrawnFromType1Twin(const QString &family, int weight, bool italic);

// Whether two raw fonts are the same face of the same font file, whatever
// they are called: the file's header (which sums the whole file up), the
// face's names and glyph count; fonts of files without tables (Type 1) by
// their family and style names.
bool IsSameFontFace(const QRawFont &a, const QRawFont &b);

// Path of the font file that the mapped family resolves to (empty when
// unknown); the PDF export embeds its bytes.
QString FontFilePath(const QString &family, int weight, bool italic);
// Index of that font's face within its file (a collection holds several).
int FontFileIndex(const QString &family, int weight, bool italic);
