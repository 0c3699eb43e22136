// What the SVG tools refuse before they print or draw anything: a file that
// is no well-formed SVG document (bad UTF-8, an entity naming itself, an
// element left open), which the lenient picture reader would take as it can.
#pragma once
#include <QByteArray>
#include <QString>

namespace vdtool {

// Why the text of File is no SVG document: the XML error with its place, or
// the root element it has instead of "svg"; empty when it is one.
QString SvgDocumentProblem(const QString &file, const QByteArray &bytes);

} // namespace vdtool
