/*
 * Tries three tests in turn and returns the message of the first that fails: known picture
 * signatures, a complete XML parse, then the name of the root element. An empty buffer matches no
 * signature and is refused by the parse.
 */
#include "ToolSvgCheck.h"

#include <QXmlStreamReader>

namespace vdtool {

QString SvgDocumentProblem(const QString &file, const QByteArray &bytes)
{
    // A picture of another format is named as such, not as broken XML.
    static const struct {
        const char *signature;
        qsizetype size;
        const char *format;
    } pictures[] = {
        {"\x89PNG\r\n\x1a\n", 8, "PNG"}, {"\xff\xd8\xff", 3, "JPEG"}, {"GIF8", 4, "GIF"}, {"BM", 2, "BMP"}};
    for (const auto &p : pictures)
        if (bytes.startsWith(QByteArrayView(p.signature, p.size)))
            return QStringLiteral("%1 is not an SVG document: it is a %2 picture").arg(file, QLatin1String(p.format));
    QXmlStreamReader xml(bytes);
    QString root;
    // Reading goes on after the root is known, because an element left open shows up only at the
    // end. An error also makes atEnd() true, so broken input ends the loop.
    while (!xml.atEnd()) {
        xml.readNext();
        if (root.isEmpty() && xml.isStartElement())
            root = xml.name().toString();
    }
    if (xml.hasError())
        return QStringLiteral("%1 is not well-formed XML: line %2, column %3: %4")
            .arg(file)
            .arg(xml.lineNumber())
            .arg(xml.columnNumber())
            .arg(xml.errorString());
    if (root != QLatin1String("svg"))
        return QStringLiteral("%1 is not an SVG document: its root element is \"%2\", not \"svg\"").arg(file, root);
    return QString();
}

} // namespace vdtool
