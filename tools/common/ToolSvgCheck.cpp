#include "ToolSvgCheck.h"

#include <QXmlStreamReader>

namespace vdtool {

QString SvgDocumentProblem(const QString &file, const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    QString root;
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
