// XML documents in UTF-16, as some editors save them: the readers take UTF-8
// (or the older single-byte files), so such a document is decoded first.
#pragma once
#include <QByteArray>

// Whether the document's first bytes are UTF-16: a byte-order mark, or the
// "<" of its first tag written in two bytes.
bool vdXmlIsUtf16(const QByteArray &head);

// A UTF-16 document as UTF-8, its XML declaration made to say so; throws
// TvdInvalidXMLException when its text does not decode.
QByteArray vdXmlUtf16ToUtf8(const QByteArray &bytes);
