/*
 * Reads a PDF back by running pdftotext with -bbox and picking page sizes and words out of its
 * HTML with regular expressions. A PDF held in memory is written to a temporary file first and
 * then takes the same path. A missing tool, a timeout or a failed write gives an empty list;
 * PdfToolsMissing tells the first of these apart.
 */
#include "PdfPages.h"
#include "TestSupport.h"
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>

namespace vdtest {

QStringList PdfPage::markers() const
{
    QStringList m;
    for (const PdfWord &w : words)
        m << w.text;
    return m;
}

QString PdfPage::size() const
{
    // A page of 595.28 by 841.89 points gives "595x842".
    return QStringLiteral("%1x%2").arg(std::lround(width)).arg(std::lround(height));
}

QString PdfToolsMissing()
{
    return QStandardPaths::findExecutable("pdftotext").isEmpty() ? QStringLiteral("pdftotext missing (poppler-utils)")
                                                                 : QString();
}

QList<PdfPage> readPdfPages(const QString &path)
{
    QList<PdfPage> pages;
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        return pages;
    QProcess p;
    p.start(tool, {"-bbox", path, "-"});
    if (!p.waitForFinished(kEventDeadlineMs))
        return pages;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    const QStringList chunks = html.split(QStringLiteral("<page "));
    // Chunk 0 is the text before the first page. The split removes the separator, so it is put
    // back for pageRe to match.
    for (qsizetype i = 1; i < chunks.size(); ++i) {
        const QString chunk = QStringLiteral("<page ") + chunks[i];
        PdfPage page;
        const auto m = pageRe.match(chunk);
        // A page whose tag does not match still joins the list, with size 0, so the pages after it
        // keep their index.
        if (m.hasMatch()) {
            page.width = m.captured(1).toDouble();
            page.height = m.captured(2).toDouble();
        }
        auto it = wordRe.globalMatch(chunk);
        while (it.hasNext()) {
            const auto w = it.next();
            page.words << PdfWord{w.captured(3), w.captured(1).toDouble(), w.captured(2).toDouble()};
        }
        pages << page;
    }
    return pages;
}

QList<PdfPage> readPdfPages(const QByteArray &pdf)
{
    TempDir dir;
    const QString file = dir.file(QStringLiteral("read.pdf"));
    if (!writeFile(file, pdf))
        return {};
    return readPdfPages(file);
}

} // namespace vdtest
