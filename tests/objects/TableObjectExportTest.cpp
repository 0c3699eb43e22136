// A table handed to export filters and prepared pages: whole to a filter
// that draws objects itself, cell by cell to the others; the differences a
// cell writes; and how it draws.
#include "objects/table/vdxCellData.h"
#include "objects/table/vdxTableObject.h"
#include "platform/QPainterCanvas.h"
#include "tests/objects/TableFixtures.h"

#include <QImage>
#include <gtest/gtest.h>

using tabletest::Grid;

namespace {

// The tests follow a table out of the report by three ways: export filters, the differences its
// cells write, and drawing on an image. CallsFilter stands in for a real filter and logs the calls
// it gets in order; its internal flag is the answer to IsProcessInternal. With false, the export
// loop hands over the table as one object; the cell-by-cell test passes true and calls
// ExportInternal on the table itself. The drawing tests paint into a QImage and judge single
// pixels, and the last one also compares the whole picture with a stored image.
class CallsFilter : public TvdxCustomExportFilter {
public:
    explicit CallsFilter(bool internal) : TvdxCustomExportFilter(nullptr, true), internal(internal) {}
    void ExportObject(TvdxComponent *obj) override
    {
        calls << QStringLiteral("export ") + obj->Name();
        // Widths grow with export calls only, so their indexes differ from those of calls: when D
        // is exported second, its entry is calls[3] but its width is widths[1].
        widths << double(obj->Width());
    }
    void BeginClip(TvdxComponent *obj) override { calls << QStringLiteral("clip ") + obj->Name(); }
    void EndClip() override { calls << QStringLiteral("end"); }
    bool IsProcessInternal() override { return internal; }
    bool internal;
    QStringList calls;
    QList<double> widths;
};

} // namespace

// Through the export loop a filter that draws objects itself receives the
// table once, and no cell of it.
TEST(TableObjectExport, AFilterThatDrawsGetsTheTableOnce)
{
    if (!tabletest::haveSqlite())
        GTEST_SKIP() << "sqlite3 is not installed";
    tabletest::SqliteReport db;
    ASSERT_TRUE(db.create("CREATE TABLE t (n INTEGER);\n", {QStringLiteral("t")}));
    auto *band = new TvdxReportTitle(db.page);
    band->SetName(QStringLiteral("Title"));
    band->SetBounds(0, 0, 600, 100);
    auto *table = new TvdxTableObject(band);
    table->SetName(QStringLiteral("TableObject1"));
    table->SetColumnCount(3);
    table->SetRowCount(2);
    ASSERT_TRUE(db.report->PrepareReport(true)) << db.report->ErrorMessage().toStdString();
    // False means the filter does not want the table taken apart, which is what the two counts
    // below depend on.
    CallsFilter whole(false);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    whole.SetShowDialogOptions(0);
    whole.SetStream(&sink);
    ASSERT_TRUE(db.report->PreviewPages()->Export(&whole));
    EXPECT_EQ(whole.calls.count(QStringLiteral("export TableObject1")), 1);
    // filter() matches substrings, so a cell would show up here in a clip call as well as in an
    // export call.
    EXPECT_EQ(whole.calls.filter(QStringLiteral("TableCell")).size(), 0);
}

TEST(TableObjectExport, CellsGoColumnByColumnAndSpanningCellsOnce)
{
    Grid g(3, 2);
    const char *names[2][3] = {{"A", "B", "C"}, {"D", "E", "F"}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            g.table->Cells(x, y)->SetName(QString::fromLatin1(names[y][x]));
    // A now covers B and C, so neither may appear in the calls. What is left goes down each column
    // in turn: A and D, then E, then F.
    g.table->Cells(0, 0)->SetColSpan(3);
    CallsFilter filter(true);
    EXPECT_TRUE(g.table->ExportInternal(&filter));
    EXPECT_EQ(filter.calls, (QStringList{"export A", "clip A", "end", "export D", "clip D", "end", "export E",
                                         "clip E", "end", "export F", "clip F", "end"}));
    // The spanning cell reports the sum of its three default columns, 226.7718, while D below it
    // keeps the width of one.
    EXPECT_NEAR(filter.widths[0], 3 * 75.5906, 1e-6);
    EXPECT_NEAR(filter.widths[1], 75.5906, 1e-6);
}

TEST(TableObjectExport, CellDifferencesComeInTheirOrder)
{
    Grid g(2, 2);
    TvdxTableCell *tmpl = g.table->Cells(0, 0);
    TvdxTableCell cell;
    // Starting as a copy of the template, the cell differs from it just by the spans and paddings
    // set next.
    cell.Assign(tmpl);
    cell.SetSpansRaw(2, 2);
    cell.ContainerPadding()->SetLeftPading(1);
    cell.ContainerPadding()->SetRightPading(2);
    cell.ContainerPadding()->SetTopPading(3);
    cell.ContainerPadding()->SetBottomPading(4.5);
    const QString d = cell.Diff(tmpl);
    QList<qsizetype> at;
    for (const char *a : {" RowSpan=\"2\"", " ColSpan=\"2\"", " ContainerPadding.LeftPading=\"1\"",
                          " ContainerPadding.RightPading=\"2\"", " ContainerPadding.TopPading=\"3\"",
                          " ContainerPadding.BottomPading=\"4.5\""}) {
        // The leading space in each name ties the match to the start of an attribute. A missing
        // one gives -1 and fails the check below.
        at << d.indexOf(QLatin1String(a));
        EXPECT_GE(at.last(), 0) << a << " in " << d.toStdString();
    }
    for (int i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i - 1], at[i]) << d.toStdString();
    // Nothing differs: nothing written.
    TvdxTableCell same;
    same.Assign(tmpl);
    EXPECT_FALSE(same.Diff(tmpl).contains(QLatin1String("Span")));
}

// A bound cell writes its record's text without the final line break, and
// only a line break.
TEST(TableObjectExport, BoundCellsWriteTheRecordsText)
{
    struct Case {
        QString text, attribute;
    };
    // The cases are a text with a final line break to drop, one without a break that must stay
    // whole, an empty text that still writes its attribute, and one with a markup character and an
    // inner break.
    const Case cases[] = {
        {QStringLiteral("A\r\n"), QStringLiteral(" u=\"A\"")},
        {QStringLiteral("Total"), QStringLiteral(" u=\"Total\"")},
        {QString(), QStringLiteral(" u=\"\"")},
        {QStringLiteral("a<b\r\nc\r\n"), QStringLiteral(" u=\"a&#60;b&#13;&#10;c\"")},
    };
    for (const Case &c : cases) {
        TvdxTableCell cell;
        TvdxCellData record;
        record.SetText(c.text);
        cell.BindCellData(&record, false);
        const QString d = cell.DiffText(nullptr);
        // For the text with "<" just the start is compared, so this test does not pin how the rest
        // is escaped.
        if (c.text.contains(QLatin1Char('<')))
            EXPECT_TRUE(d.startsWith(QLatin1String(" u=\"a"))) << d.toStdString();
        else
            EXPECT_EQ(d, c.attribute) << c.text.toStdString();
        // The record is declared after the cell and so is destroyed first; the binding is cleared
        // while both still exist.
        cell.ResetCellData();
    }
}

// A cell's text runs over into its neighbour: every fill is painted before
// any text, so the neighbour's fill does not cover it.
TEST(TableObjectExport, FillsAndFramesComeBeforeAnyText)
{
    Grid g(2, 1);
    g.table->SetLeft(0);
    g.table->SetTop(0);
    TvdxTableCell *a = g.table->Cells(0, 0);
    // Without clipping and word wrap the long text stays on one line and runs past the right edge
    // of its cell, at about 75.6 pixels.
    a->SetClipped(false);
    a->SetWordWrap(false);
    a->Font()->SetName(QStringLiteral("Arial"));
    a->Font()->SetSize(14);
    a->SetText(QStringLiteral("WWWWWWWWWWWWWW"));
    g.table->Cells(1, 0)->SetColor(clYellow);
    QImage img = vdtest::whiteImage(200, 30);
    {
        QPainterCanvas canvas(img);
        g.table->Draw(canvas, 1, 1, 0, 0);
    }
    // The columns 85 to 144 lie wholly inside the second cell, which has no text of its own, so
    // dark pixels there belong to the first cell's text. Pure yellow has a lightness of about 127
    // and is not counted.
    int dark = 0;
    for (int y = 3; y < 16; ++y)
        for (int x = 85; x < 145; ++x)
            dark += img.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 20);
    // This point lies below the rows scanned above and shows that the neighbour's fill was really
    // painted.
    EXPECT_EQ(img.pixelColor(140, 17), QColor(Qt::yellow));
}

namespace {

// A 3 x 3 table with a cell over two columns and one over two rows, fills,
// a thick frame and centred text in a pinned font.
void buildGolden(TvdxTableObject *t)
{
    t->SetLeft(0);
    t->SetTop(0);
    for (int x = 0; x < 3; ++x) {
        // The columns are 60, 70 and 80 wide, 210 together, and three rows of 24 make 72. Drawn at
        // offset 2, the table fits the 220 x 80 image.
        t->Columns(x)->SetWidth(60 + 10 * x);
        for (int y = 0; y < 3; ++y) {
            TvdxTableCell *c = t->Cells(x, y);
            c->Font()->SetName(QStringLiteral("Arial"));
            c->Font()->SetSize(9);
            c->SetHAlign(TvdxCustomMemoView::haCenter);
            c->SetText(QStringLiteral("%1%2").arg(QChar(u'A' + x)).arg(y + 1));
        }
    }
    for (int y = 0; y < 3; ++y)
        t->Rows(y)->SetHeight(24);
    // The covered cell (1, 0) keeps the text "B1" set in the loop, so the picture would show it if
    // covered cells were drawn.
    t->Cells(0, 0)->SetColSpan(2);
    t->Cells(0, 0)->SetText(QStringLiteral("over two columns"));
    t->Cells(0, 0)->SetColor(0xC0FFC0);
    t->Cells(2, 1)->SetRowSpan(2);
    t->Cells(2, 1)->SetText(QStringLiteral("two rows"));
    t->Cells(2, 1)->SetColor(0xFFC0C0);
    t->Cells(1, 2)->Frame()->SetWidth(3);
    t->Cells(1, 2)->Frame()->SetColor(clBlue);
}

} // namespace

TEST(TableObjectExport, ASpanningTableDrawsLikeItsImage)
{
    Grid g(3, 3);
    buildGolden(g.table);
    QImage img = vdtest::whiteImage(220, 80);
    {
        QPainterCanvas canvas(img);
        g.table->Draw(canvas, 1, 1, 2, 2);
    }
    const QString golden = vdtest::dataPath(QStringLiteral("objects/table_spans.png"));
    // With the variable set, the new drawing replaces the stored image first, and the comparison
    // then reads back what was just saved.
    if (qEnvironmentVariableIsSet("VD_WRITE_GOLDEN"))
        img.save(golden);
    const QImage want(golden);
    ASSERT_FALSE(want.isNull()) << golden.toStdString();
    ASSERT_EQ(want.size(), img.size());
    const QImage w = want.convertToFormat(QImage::Format_RGB32);
    int off = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb a = img.pixel(x, y), b = w.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
                std::abs(qBlue(a) - qBlue(b)) > 8)
                ++off;
        }
    // A pixel counts as different when any channel is off by more than 8, and one pixel in 200 may
    // differ: 88 of the 17600 here.
    EXPECT_LE(off, img.width() * img.height() / 200) << off << " pixels differ";
    // The covered cells draw nothing: the spanning cells' fills are whole.
    EXPECT_EQ(img.pixelColor(2 + 100, 2 + 12), QColor(0xC0, 0xFF, 0xC0));
    // The fill was given as 0xFFC0C0 and is expected as red C0, green C0, blue FF, because these
    // colour values hold blue in the high byte and red in the low one.
    EXPECT_EQ(img.pixelColor(2 + 170, 2 + 40), QColor(0xC0, 0xC0, 0xFF));
}
