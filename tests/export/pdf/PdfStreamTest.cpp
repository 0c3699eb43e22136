// Long reports to PDF: pages go into the file while the report is prepared,
// the prepared report holds a few pages whatever the page count, the bytes
// are those of preparing first and exporting after; reports whose pages point
// at later ones are prepared whole, and a preparation that fails leaves no
// file behind.
#include "PdfTools.h"
#include "QpdfJson.h"

#include "engine/vdxPreviewPages.h"
#include "export/pdf/vdxExportPDF.h"
#include "report/vdxClass.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QTimeZone>

using namespace pdftest;

namespace {

// A list of Rows rows, 27 to a page, between a page header and footer. Link
// goes onto the header's memo, Script into the report, RowEvent onto the
// rows and Summary after the last row.
struct PdfStreamList {
    int rows = 100;
    QString link, script, rowEvent, summary;
    // Each row followed by a note row kept on its page: a pair that does not
    // fit moves to the next page whole.
    bool keptNotes = false;

    QByteArray xml() const
    {
        const QString memo = QStringLiteral("<TvdxMemoView Name=\"%1\" Height=\"36\" Left=\"%2\" Top=\"0\" Width=\"170\" "
                                            "Font.Name=\"Arial\" Font.Height=\"-13\" Frame.Typ=\"15\" Text=\"%3\"/>");
        QString t = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                   "<TvdxReport Version=\"1\"");
        if (!script.isEmpty())
            t += QStringLiteral(" ScriptText.Text=\"%1\"").arg(script.toHtmlEscaped());
        t += QStringLiteral(">\n<TvdxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
                            "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
                            "<TvdxPageHeader Name=\"Head\" Height=\"30\" Left=\"0\" Top=\"20\" Width=\"718\">"
                            "<TvdxMemoView Name=\"Title\" Height=\"22\" Left=\"0\" Top=\"0\" Width=\"400\" "
                            "Font.Name=\"Arial\" Text=\"Stock list\" %1/></TvdxPageHeader>\n")
                 .arg(link);
        t += QStringLiteral("<TvdxMasterData Name=\"Rows\" Height=\"36\" Left=\"0\" Top=\"80\" Width=\"718\" "
                            "RowCount=\"%1\" %2%3>")
                 .arg(rows)
                 .arg(rowEvent.isEmpty() ? QString() : QStringLiteral("OnBeforePrint=\"%1\"").arg(rowEvent))
                 .arg(keptNotes ? QStringLiteral(" Child=\"Note\" KeepChild=\"True\"") : QString());
        t += memo.arg(QStringLiteral("C1")).arg(0).arg(QStringLiteral("Item [Line#]"));
        t += memo.arg(QStringLiteral("C2")).arg(170).arg(QStringLiteral("Row [Line#] &#246;"));
        t += QStringLiteral("</TvdxMasterData>\n");
        if (keptNotes)
            t += QStringLiteral("<TvdxChild Name=\"Note\" Height=\"25\" Left=\"0\" Top=\"120\" Width=\"718\">")
                 + memo.arg(QStringLiteral("N1")).arg(0).arg(QStringLiteral("Note [Line#]"))
                 + QStringLiteral("</TvdxChild>\n");
        if (!summary.isEmpty())
            t += QStringLiteral("<TvdxReportSummary Name=\"Sum\" Height=\"30\" Left=\"0\" Top=\"140\" Width=\"718\" "
                                "OnAfterPrint=\"%1\"><TvdxMemoView Name=\"End\" Height=\"22\" Left=\"0\" Top=\"0\" "
                                "Width=\"400\" Text=\"Totals\"/></TvdxReportSummary>\n")
                     .arg(summary);
        t += QStringLiteral("<TvdxPageFooter Name=\"Foot\" Height=\"22\" Left=\"0\" Top=\"300\" Width=\"718\">"
                            "<TvdxMemoView Name=\"PageNo\" Height=\"18\" Left=\"0\" Top=\"0\" Width=\"300\" "
                            "Text=\"Page [Page#]\"/></TvdxPageFooter>\n</TvdxReportPage>\n</TvdxReport>\n");
        return t.toUtf8();
    }
};

// The output: notes the most pages the report held at any write.
class PdfStreamProbe : public QBuffer {
public:
    explicit PdfStreamProbe(TvdxReport &report) : m_report(report) {}
    int mostPagesHeld = 0;

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        if (auto *pages = dynamic_cast<TvdxPreviewPages *>(m_report.PreviewPages()))
            mostPagesHeld = std::max(mostPagesHeld, pages->Count() - pages->StreamedPages());
        return QBuffer::writeData(data, length);
    }

private:
    TvdxReport &m_report;
};

void pdfStreamIdentity(TvdxPDFExport &f)
{
    f.SetShowDialog(false);
    f.SetShowProgress(false);
    f.SetDocumentIdentity(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(0)),
                          QStringLiteral("{00000000-0000-0000-0000-000000000042}"));
}

struct PdfStreamRun {
    bool ok = false;
    bool streamed = false;
    QByteArray bytes;
    int mostPagesHeld = 0;
    QString error;
};

// The template prepared and exported in one run (streamed when it can be),
// or prepared whole first and exported after.
PdfStreamRun pdfStreamExport(const QString &file, bool inOneRun)
{
    PdfStreamRun run;
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    if (!report.LoadFromFile(file)) {
        run.error = report.ErrorMessage();
        return run;
    }
    TvdxPDFExport f(nullptr, true);
    pdfStreamIdentity(f);
    PdfStreamProbe out(report);
    out.open(QIODevice::ReadWrite);
    f.SetStream(&out);
    if (inOneRun) {
        run.streamed = report.CanStreamExport(&f);
        run.ok = report.PrepareAndExport(&f);
    } else {
        run.ok = report.PrepareReport(true) && report.Export(&f);
    }
    f.SetStream(nullptr);
    run.bytes = out.data();
    run.mostPagesHeld = out.mostPagesHeld;
    run.error = report.ErrorMessage();
    return run;
}

int pdfStreamPages(const QString &file)
{
    const ToolResult info = runTool(QStringLiteral("pdfinfo"), {file});
    const qsizetype at = info.output.indexOf(QLatin1String("Pages:"));
    return at < 0 ? -1 : info.output.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

} // namespace

TEST(PdfStream, SameBytesAsPreparingFirstWithAFewPagesHeld)
{
    vdtest::TempDir tmp;
    const QString templ = tmp.file(QStringLiteral("list.vd3"));
    PdfStreamList list;
    list.rows = 27 * 8 + 5; // nine pages, the last one short
    ASSERT_TRUE(vdtest::writeFile(templ, list.xml()));

    const PdfStreamRun whole = pdfStreamExport(templ, false);
    ASSERT_TRUE(whole.ok) << whole.error.toStdString();
    const PdfStreamRun streamed = pdfStreamExport(templ, true);
    ASSERT_TRUE(streamed.ok) << streamed.error.toStdString();
    EXPECT_TRUE(streamed.streamed);
    EXPECT_TRUE(streamed.bytes == whole.bytes) << "streamed " << streamed.bytes.size() << " bytes, whole "
                                               << whole.bytes.size();
    // Pages left while later rows were still being prepared.
    EXPECT_LE(streamed.mostPagesHeld, 3);
    EXPECT_GE(whole.mostPagesHeld, 9);

    const QString pdf = tmp.file(QStringLiteral("streamed.pdf"));
    ASSERT_TRUE(vdtest::writeFile(pdf, streamed.bytes));
    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    ASSERT_TRUE(check.ran) << "qpdf is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_EQ(pdfStreamPages(pdf), 9);
    const ToolResult text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("9"), pdf,
                                                                  QStringLiteral("-")});
    EXPECT_TRUE(text.output.contains(QString::fromUtf8("Row 221 \xC3\xB6"))) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains(QStringLiteral("Page 9"))) << text.output.toStdString();
}

// Row pairs that would cross a page end are taken off it and placed again
// on the next page while the pages stream: the same bytes as preparing first.
TEST(PdfStream, KeptRowsMovedToTheNextPageStreamTheSameBytes)
{
    vdtest::TempDir tmp;
    const QString templ = tmp.file(QStringLiteral("notes.vd3"));
    PdfStreamList list;
    list.rows = 60;
    list.keptNotes = true;
    ASSERT_TRUE(vdtest::writeFile(templ, list.xml()));

    const PdfStreamRun whole = pdfStreamExport(templ, false);
    ASSERT_TRUE(whole.ok) << whole.error.toStdString();
    const PdfStreamRun streamed = pdfStreamExport(templ, true);
    ASSERT_TRUE(streamed.ok) << streamed.error.toStdString();
    EXPECT_TRUE(streamed.streamed);
    EXPECT_TRUE(streamed.bytes == whole.bytes) << "streamed " << streamed.bytes.size() << " bytes, whole "
                                               << whole.bytes.size();
    const QString pdf = tmp.file(QStringLiteral("streamed.pdf"));
    ASSERT_TRUE(vdtest::writeFile(pdf, streamed.bytes));
    const int pages = pdfStreamPages(pdf);
    ASSERT_GE(pages, 3);
    // Every pair whole on one page: no page ends with a row without its note.
    for (int p = 1; p <= pages; ++p) {
        const ToolResult text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p),
                                                                      QStringLiteral("-l"), QString::number(p), pdf,
                                                                      QStringLiteral("-")});
        const QStringList lines = text.output.split(QLatin1Char('\n'));
        int items = 0, notes = 0;
        for (const QString &l : lines) {
            items += l.startsWith(QLatin1String("Item ")) ? 1 : 0;
            notes += l.startsWith(QLatin1String("Note ")) ? 1 : 0;
        }
        EXPECT_EQ(items, notes) << "page " << p << ": " << text.output.toStdString();
    }
}

// Links to anchors may land on later pages, and every signature after the
// first signs an update that draws its page again: such reports are
// prepared whole, and the links find their pages.
TEST(PdfStream, ReportsWhosePagesPointAtLaterOnesArePreparedWhole)
{
    vdtest::TempDir tmp;
    const struct {
        const char *what;
        QString link;
        bool streamed;
    } cases[] = {
        {"no link", QString(), true},
        {"a web link", QStringLiteral("URL=\"https://example.com/\""), true},
        {"a page number", QStringLiteral("URL=\"@3\""), true},
        {"an anchor by its kind", QStringLiteral("Hyperlink.Kind=\"hkAnchor\" Hyperlink.Value=\"Totals\""), false},
        {"an anchor by its address", QStringLiteral("URL=\"#Totals\""), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PdfStreamList list;
        list.rows = 27 * 3;
        list.link = c.link;
        list.summary = QStringLiteral("SumAfter");
        list.script = QStringLiteral("procedure SumAfter(Sender: Variant); begin Engine.AddAnchor('Totals') end; "
                                     "begin end.");
        const QString templ = tmp.file(QStringLiteral("links.vd3"));
        ASSERT_TRUE(vdtest::writeFile(templ, list.xml()));
        const PdfStreamRun run = pdfStreamExport(templ, true);
        ASSERT_TRUE(run.ok) << run.error.toStdString();
        EXPECT_EQ(run.streamed, c.streamed);
        if (c.streamed)
            continue;
        // The first page's link leads to the summary on the last page.
        const QString pdf = tmp.file(QStringLiteral("links.pdf"));
        ASSERT_TRUE(vdtest::writeFile(pdf, run.bytes));
        const QpdfJson j = qpdfJson(pdf);
        ASSERT_TRUE(j.ok) << j.error.toStdString();
        const QStringList pages = j.pages();
        ASSERT_EQ(pages.size(), 4);
        const QJsonArray annots = j.object(pages[0]).value(QStringLiteral("/Annots")).toArray();
        ASSERT_EQ(annots.size(), 1);
        EXPECT_EQ(j.object(annots[0].toString()).value(QStringLiteral("/Dest")).toArray().at(0).toString(), pages[3]);
    }
}

#ifdef VD_EXPORT_TOOL
// The tool writes the file while preparing; a report that fails half way
// leaves the file that was there, and says why.
TEST(PdfStream, TheToolKeepsTheOldFileWhenPreparingFails)
{
    vdtest::TempDir tmp;
    PdfStreamList list;
    list.rows = 27 * 4;
    list.rowEvent = QStringLiteral("RowBefore");
    list.script = QStringLiteral("var n: Integer; procedure RowBefore(Sender: Variant); begin n := n + 1; "
                                 "if n = 60 then RaiseException('row sixty is broken') end; begin n := 0 end.");
    const QString templ = tmp.file(QStringLiteral("broken.vd3"));
    ASSERT_TRUE(vdtest::writeFile(templ, list.xml()));
    const QString out = tmp.file(QStringLiteral("out.pdf"));
    ASSERT_TRUE(vdtest::writeFile(out, "the report of yesterday\n"));
    const ToolResult r = runTool(QStringLiteral(VD_EXPORT_TOOL), {QStringLiteral("--pdf"), out, templ});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("row sixty is broken"))) << r.output.toStdString();
    EXPECT_EQ(vdtest::readFile(out), "the report of yesterday\n");

    // Mended, the same run writes the whole file.
    list.script.replace(QStringLiteral("n = 60"), QStringLiteral("n < 0"));
    ASSERT_TRUE(vdtest::writeFile(templ, list.xml()));
    const ToolResult good = runTool(QStringLiteral(VD_EXPORT_TOOL), {QStringLiteral("--pdf"), out, templ});
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    EXPECT_EQ(pdfStreamPages(out), 4);
}
#endif
