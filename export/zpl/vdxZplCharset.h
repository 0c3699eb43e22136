// Field data in the character set that a label's "^CI" command selects. The
// printer reads field bytes by that set, so text is converted to it, or
// refused when the set cannot hold it: never sent as bytes it would misread.
#pragma once
#include <QByteArray>
#include <QString>

// "^CI28": UTF-8, what labels use unless their commands say otherwise.
constexpr int vdxZplUtf8Charset = 28;
// A "^CI" that remaps single characters: no text can be trusted to it.
constexpr int vdxZplRemappedCharset = -1;

// Whether the commands hold a "^CI" command.
bool vdxZplHasCharsetCommand(const QString &commands);

// The "^CI" number in force after the commands: that of their last "^CI",
// or current when they hold none.
int vdxZplCharsetAfter(const QString &commands, int current);

// The text as bytes of character set ci. Raises EZPLExportError naming the
// set and the first character it cannot hold.
QByteArray vdxZplEncodeText(const QString &text, int ci);
