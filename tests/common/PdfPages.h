// Pages of a PDF as poppler's pdftotext sees them: size and words with their
// positions, for tests that read back what was printed.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vdtest {

struct PdfWord {
    QString text;
    double x = 0, y = 0; // points from the top left corner
};

struct PdfPage {
    double width = 0, height = 0; // points
    QList<PdfWord> words;
    QStringList markers() const;
    // "595x842", whole points.
    QString size() const;
};

// Empty when the tool is missing (see PdfToolsMissing) or the file unreadable.
QList<PdfPage> readPdfPages(const QString &path);
QList<PdfPage> readPdfPages(const QByteArray &pdf);
// Why PDF read-backs cannot run; empty when they can.
QString PdfToolsMissing();

} // namespace vdtest
