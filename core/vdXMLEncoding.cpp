#include "core/vdXMLEncoding.h"

#include "core/vdXML.h"

#include <QStringDecoder>

bool vdXmlIsUtf16(const QByteArray &head)
{
    if (head.size() < 2)
        return false;
    const uchar a = uchar(head[0]), b = uchar(head[1]);
    return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF) || (a == '<' && b == 0) || (a == 0 && b == '<');
}

QByteArray vdXmlUtf16ToUtf8(const QByteArray &bytes)
{
    const uchar a = bytes.size() > 0 ? uchar(bytes[0]) : 0, b = bytes.size() > 1 ? uchar(bytes[1]) : 0;
    const bool bigEndian = (a == 0xFE && b == 0xFF) || (a == 0 && b == '<');
    // A byte-order mark is dropped by the decoder.
    QStringDecoder decoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || bytes.size() % 2 != 0)
        throw TvdInvalidXMLException(
            QStringLiteral("Invalid file format: the file says it is UTF-16, but its text does not decode as UTF-16"));
    // The declaration names the encoding the text now has: the readers take a
    // declaration without "standalone" for one of the older single-byte files.
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        if (end > 0)
            text.replace(0, end + 2, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"));
    }
    return text.toUtf8();
}
