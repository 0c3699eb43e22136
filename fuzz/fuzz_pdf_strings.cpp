// Every string form of the PDF writer, for any text or bytes, reads back as
// exactly one PDF string holding what was meant: literal bodies, hex forms
// (plain and encrypted), document texts, link addresses, glyph strings.
#include "export/pdf/links/vdxPDFOutlineLinks.h"
#include "export/pdf/security/vdxPDFSecurity.h"
#include "export/pdf/vdxExportPDFHelpers.h"
#include "fuzz/FuzzApplication.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads one PDF string token that must take the whole text; its bytes, or
// none when the text is not exactly one string.
std::optional<QByteArray> readPdfString(const QByteArray &s)
{
    if (s.size() >= 2 && s.front() == '<' && s.back() == '>') {
        QByteArray hex;
        for (qsizetype i = 1; i + 1 < s.size(); ++i) {
            if (s[i] == ' ' || s[i] == '\r' || s[i] == '\n')
                continue;
            if (hexValue(s[i]) < 0)
                return std::nullopt;
            hex += s[i];
        }
        if (hex.size() % 2)
            hex += '0';
        return QByteArray::fromHex(hex);
    }
    if (s.isEmpty() || s.front() != '(')
        return std::nullopt;
    QByteArray out;
    int depth = 1;
    qsizetype i = 1;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            if (++i >= s.size())
                return std::nullopt;
            const char e = s[i];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case '(': case ')': case '\\': out += e; break;
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
                        v = v * 8 + (s[++i] - '0');
                    out += char(v & 0xFF);
                } else if (e == '\r' || e == '\n') {
                    if (e == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                        ++i;
                } else {
                    out += e;
                }
            }
            continue;
        }
        if (c == '(')
            ++depth;
        if (c == ')' && --depth == 0)
            break;
        // A bare end of line reads as LF: the writer must escape CR.
        if (c == '\r')
            return std::nullopt;
        out += c;
    }
    if (depth != 0 || i != s.size() - 1)
        return std::nullopt;
    return out;
}

void checkString(bool ok)
{
    if (!ok)
        std::abort();
}

QByteArray utf16be(const QString &text) { return ToUTF16BE(text).mid(2); }

} // namespace

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const int32_t objNo = size ? int32_t(data[0]) * 70001 : 1;

    checkString(readPdfString('(' + EscapeLiteral(bytes) + ')') == bytes);
    checkString(readPdfString(HexAnsiString(bytes, objNo)) == bytes);
    checkString(readPdfString(HexUnicodeString(text, objNo)) == ToUTF16BE(text));
    checkString(readPdfString('<' + HexUTF16FEFF(text) + '>') == ToUTF16BE(text));

    QList<uint16_t> glyphs;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        glyphs << uint16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1]));
    QByteArray glyphBytes;
    for (uint16_t g : glyphs)
        glyphBytes += char(g >> 8), glyphBytes += char(g & 0xFF);
    checkString(readPdfString('<' + GlyphsToHex(glyphs) + '>') == glyphBytes);

    // Link addresses: the literal form holds the text itself, the hex form
    // its UTF-16 units; the bytes a protected file encrypts are the same.
    QByteArray meant;
    const QByteArray uri = TvdxPDFOutlineLinks::UriString(text, &meant);
    const std::optional<QByteArray> read = readPdfString(uri);
    checkString(read.has_value() && *read == meant);
    checkString(meant == (uri.startsWith('(') ? text.toLatin1() : utf16be(text)));

    // Encrypted, each form holds the data under the object's key.
    TvdxPDFSecurityHandler h;
    h.MakeEncryptionKeys(bytes.left(40), bytes.mid(40, 40), TvdxPDFEncBits::fromInt(int(size & 15)),
                         "00112233445566778899aabbccddeeff");
    const std::optional<QByteArray> enc = readPdfString(HexAnsiString(bytes, objNo, &h));
    checkString(enc.has_value() && h.Encrypt(*enc, objNo) == bytes);
    checkString(readPdfString('(' + h.CryptString(bytes, objNo, true) + ')') == h.CryptString(bytes, objNo, false));
    checkString(readPdfString('<' + h.CryptHexString(meant, objNo) + '>') == h.Encrypt(meant, objNo));
    return 0;
}
