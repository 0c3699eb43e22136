// A table object read back out of the exported PDF: poppler finds each
// cell's text inside its cell, aligned as the cell says, and draws the cell
// borders, with none through a merged cell.
#include "PdfExportTestUtil.h"
#include "common/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdftest;

namespace {

struct WordBox {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// pdftotext -bbox: every word with its box in points from the top left.
QMap<QString, WordBox> wordBoxes(const QString &html)
{
    QMap<QString, WordBox> out;
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.insert(m.captured(5), {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                   m.captured(4).toDouble()});
    }
    return out;
}

bool dark(QRgb c) { return qGray(c) < 160; }

// Some pixel within one of (x, y) dark: a hairline may fall either side.
bool lineAt(const QImage &img, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.valid(x + dx, y + dy) && dark(img.pixel(x + dx, y + dy)))
                return true;
    return false;
}

} // namespace

// tests/data/pdf/table.vd3: a table at (20, 40) report pixels on a page
// without margins; columns 120, 80 and 100 wide, four rows 32 high; the
// third column right-aligned, the last row's first cell spanning two columns
// and centred.
TEST(PdfTable, CellTextsStandInTheirCellsAndTheBordersAreDrawn)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "built without the export tool";
#else
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString file = tmp.file("table.pdf");
    const ToolResult r = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), file, vdtest::dataPath(QStringLiteral("pdf/table.vd3"))});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();

    // Column edges and row edges in points (report pixels x 0.75).
    const double k = 0.75;
    const double colX[] = {20 * k, 140 * k, 220 * k, 320 * k};
    const double rowY[] = {40 * k, 72 * k, 104 * k, 136 * k, 168 * k};
    enum Align { left, right, centre };
    const struct Cell {
        const char *text;
        int row, firstCol, lastCol;
        Align align;
    } cells[] = {
        {"Region", 0, 0, 0, left}, {"Units", 0, 1, 1, left}, {"Revenue", 0, 2, 2, right},
        {"North", 1, 0, 0, left},  {"17", 1, 1, 1, left},    {"1200", 1, 2, 2, right},
        {"South", 2, 0, 0, left},  {"4", 2, 1, 1, left},     {"310", 2, 2, 2, right},
        {"Total", 3, 0, 1, centre}, {"1510", 3, 2, 2, right},
    };
    const ToolResult bbox = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    ASSERT_EQ(bbox.exitCode, 0) << bbox.output.toStdString();
    const QMap<QString, WordBox> words = wordBoxes(bbox.output);
    EXPECT_EQ(words.size(), int(std::size(cells))) << bbox.output.toStdString();
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(words.contains(QString::fromLatin1(c.text))) << bbox.output.toStdString();
        const WordBox w = words.value(QString::fromLatin1(c.text));
        const double l = colX[c.firstCol], rgt = colX[c.lastCol + 1], t = rowY[c.row], b = rowY[c.row + 1];
        EXPECT_GT(w.xMin, l);
        EXPECT_LT(w.xMax, rgt);
        EXPECT_GT(w.yMin, t);
        EXPECT_LT(w.yMax, b);
        switch (c.align) {
        case left:
            EXPECT_LT(w.xMin - l, 4.0);
            break;
        case right:
            EXPECT_LT(rgt - w.xMax, 4.0);
            break;
        case centre:
            EXPECT_NEAR((w.xMin + w.xMax) / 2, (l + rgt) / 2, 1.5);
            break;
        }
    }
    // A reader that keeps the layout gives the rows in order, the cells of a
    // row on one line from left to right.
    const ToolResult layout = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QStringList lines;
    for (const QString &line : layout.output.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    EXPECT_EQ(lines, (QStringList{"Region Units Revenue", "North 17 1200", "South 4 310", "Total 1510"}))
        << layout.output.toStdString();

    // The borders at 72 dpi: one image pixel per point.
    const QImage img = renderPage(file);
    ASSERT_FALSE(img.isNull());
    for (int row = 0; row < 4; ++row) {
        const int y = int((rowY[row] + rowY[row + 1]) / 2);
        for (int col = 0; col <= 3; ++col) {
            // The merged cell has no border between its two columns.
            const bool merged = row == 3 && col == 1;
            EXPECT_EQ(lineAt(img, int(colX[col] + 0.5), y), !merged) << "vertical border " << col << " in row " << row;
        }
    }
    for (int edge = 0; edge <= 4; ++edge)
        for (int col = 0; col < 3; ++col) {
            const int x = int((colX[col] + colX[col + 1]) / 2);
            EXPECT_TRUE(lineAt(img, x, int(rowY[edge] + 0.5))) << "horizontal border " << edge << " under column " << col;
        }
    // Nothing drawn between the borders away from the texts, nor outside the table.
    for (const QPoint p : {QPoint(int(colX[1]) - 6, int(rowY[0]) + 20), QPoint(int(colX[2]) - 6, int(rowY[2]) + 20),
                           QPoint(int(colX[3]) + 10, int(rowY[1]) + 10), QPoint(int(colX[0]) + 10, int(rowY[4]) + 10)})
        EXPECT_FALSE(dark(img.pixel(p))) << p.x() << "," << p.y();
#endif
}
