#include "export/zpl/vdxZplCharset.h"

#include "export/zpl/vdxExportZPL.h"
#include "platform/CodePage.h"

namespace {

// "^CI" at i (letters in either case, as printers take them).
bool zplCharsetCommandAt(const QString &s, qsizetype i)
{
    return i + 2 < s.size() && s[i] == u'^' && (s[i + 1] == u'C' || s[i + 1] == u'c') &&
           (s[i + 2] == u'I' || s[i + 2] == u'i');
}

// Characters the national 7-bit sets (^CI1 to ^CI12) put in place of ASCII.
bool zplNationalPosition(QChar c) { return QStringView(u"#$@[\\]^`{|}~").contains(c); }

[[noreturn]] void zplRefuseCharacter(int ci, QChar c)
{
    throw EZPLExportError(QStringLiteral("The character set ^CI%1 has no character \"%2\" (U+%3): "
                                         "use ^CI28 (UTF-8) for this text")
                              .arg(ci)
                              .arg(c)
                              .arg(uint(c.unicode()), 4, 16, QLatin1Char('0')));
}

// Through a Windows code page; a character the page lacks does not survive
// the way back.
QByteArray zplEncodeCodePage(const QString &text, int ci, int codePage)
{
    const QByteArray bytes = EncodeCodePage(text, codePage);
    const QString back = DecodeCodePage(bytes, codePage);
    if (back == text)
        return bytes;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i >= back.size() || back[i] != text[i])
            zplRefuseCharacter(ci, text[i]);
    zplRefuseCharacter(ci, text.back());
}

} // namespace

bool vdxZplHasCharsetCommand(const QString &commands)
{
    for (qsizetype i = 0; i < commands.size(); ++i)
        if (zplCharsetCommandAt(commands, i))
            return true;
    return false;
}

int vdxZplCharsetAfter(const QString &commands, int current)
{
    for (qsizetype i = 0; i < commands.size(); ++i) {
        if (!zplCharsetCommandAt(commands, i))
            continue;
        qsizetype j = i + 3;
        int n = 0;
        while (j < commands.size() && commands[j].isDigit() && n < 1000)
            n = n * 10 + commands[j++].digitValue();
        // Pairs after the number remap characters of the set.
        current = j + 1 < commands.size() && commands[j] == u',' && commands[j + 1].isDigit() ? vdxZplRemappedCharset
                                                                                               : n;
        i = j - 1;
    }
    return current;
}

QByteArray vdxZplEncodeText(const QString &text, int ci)
{
    if (ci == vdxZplUtf8Charset)
        return text.toUtf8();
    if (text.isEmpty())
        return QByteArray();
    if (ci == 27)
        return zplEncodeCodePage(text, ci, 1252);
    // The single-byte sets 0 to 13 share code page 850 above ASCII; 1 to 12
    // also put national letters in place of some ASCII characters.
    if (ci >= 0 && ci <= 13) {
        if (ci >= 1 && ci <= 12)
            for (QChar c : text)
                if (zplNationalPosition(c))
                    zplRefuseCharacter(ci, c);
        return zplEncodeCodePage(text, ci, 850);
    }
    if (ci == vdxZplRemappedCharset)
        throw EZPLExportError(QStringLiteral("A ^CI command that remaps characters leaves field data unreadable: "
                                             "use ^CI28 (UTF-8)"));
    throw EZPLExportError(QStringLiteral("Field data cannot be written in the character set ^CI%1: "
                                         "use ^CI28 (UTF-8), ^CI27 (Windows-1252) or ^CI0 to ^CI13")
                              .arg(ci));
}
