// The document spine end to end: a prepared two-page A4 report exported to
// PDF with its outline and links, read back by qpdf and poppler; links and
// outline items made by hand for the cases a template cannot easily show.
#include "PdfExportTestUtil.h"
#include "QpdfJson.h"
#include "common/TestSupport.h"
#include "engine/vdxPreviewPages.h"
#include "report/vdxClass.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_shape.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace pdftest;

namespace {

// Written as a template so that the call in the branch not taken depends on Report and is
// discarded uninstantiated; in a plain function both branches would have to compile.
template <class Report>
bool prepare(Report &report)
{
    // A report type without PrepareReport(bool) goes to its engine directly. The check is made at
    // compile time, so it costs nothing at run time.
    if constexpr (requires { report.PrepareReport(true); })
        return report.PrepareReport(true);
    else
        return report.Engine()->Run(false, true);
}

// Loads and prepares tests/data/pdf/spine.vd3 into Report.
bool prepareSpine(TvdxReport &report)
{
    // Set before the load, so that the mode is already in force while the template is read and
    // then prepared.
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    if (!report.LoadFromFile(vdtest::dataPath(QStringLiteral("pdf/spine.vd3"))))
        return false;
    return prepare(report);
}

// Exports the prepared report with the filter as configured; the file's bytes.
QByteArray exportTo(TvdxReport &report, TvdxPDFExport &f, const QString &file)
{
    // Only the dialog, the progress display and the file name are set here. Whatever else a test
    // wants, such as the outline, the page range or a password, must be on the filter before this
    // call.
    f.SetShowDialog(false);
    f.SetShowProgress(false);
    f.SetFileName(file);
    // A failed export is recorded without stopping, so the caller still gets whatever bytes the
    // file holds and its own checks run too.
    EXPECT_TRUE(report.PreviewPages()->Export(&f)) << report.ErrorMessage().toStdString();
    return vdtest::readFile(file);
}

// Flattens the outline tree into one list: a title, then, if it has children, one bracketed entry
// with theirs joined by commas. Chapter 1 with Section 1.1 below it and Chapter 2 beside it give
// three entries: "Chapter 1", "[Section 1.1]", "Chapter 2".
QStringList outlineTitles(const QJsonArray &items)
{
    QStringList t;
    for (const QJsonValue &v : items) {
        const QJsonObject o = v.toObject();
        t << o.value("title").toString();
        const QStringList kids = outlineTitles(o.value("kids").toArray());
        // Leaves add no "[]" entry, so a missing child level shows up as a shorter list.
        if (!kids.isEmpty())
            t << "[" + kids.join(",") + "]";
    }
    return t;
}

// A page object's annotations as (object, dictionary) pairs.
QList<QJsonObject> annotations(const QpdfJson &j, const QString &page)
{
    QList<QJsonObject> list;
    // Entries are looked up as references to indirect objects, in the order of the /Annots array,
    // and the tests index the result by that order. A page without /Annots gives an empty list.
    for (const QJsonValue &a : j.object(page).value("/Annots").toArray())
        list << j.object(a.toString());
    return list;
}

// Returns void because ASSERT_TRUE needs that. A fatal failure leaves just this helper; the
// calling test goes on with its next line.
void checkFile(const QString &file, const QString &password = QString())
{
    // The password option is passed for plain files too, with an empty value, so that one command
    // line serves both cases.
    const ToolResult check = runTool("qpdf", {"--check", QStringLiteral("--password=") + password, file});
    ASSERT_TRUE(check.ran) << "qpdf is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains("No syntax or stream encoding errors found")) << check.output.toStdString();
    EXPECT_FALSE(check.output.contains("WARNING")) << check.output.toStdString();
}

} // namespace

TEST(PdfSpine, TwoA4PagesOfGraphicsPassQpdfAndPoppler)
{
    TvdxReport report;
    ASSERT_TRUE(prepareSpine(report)) << report.ErrorMessage().toStdString();
    ASSERT_EQ(report.PreviewPages()->Count(), 2);
    vdtest::TempDir tmp;
    const QString file = tmp.file("spine.pdf");
    TvdxPDFExport f(nullptr, true);
    f.SetOutline(true);
    const QByteArray pdf = exportTo(report, f, file);
    checkFile(file);
    // A4 in points: 210 / 25.4 * 72 = 595.28 and 297 / 25.4 * 72 = 841.89. Two matches mean one
    // box for each page.
    EXPECT_EQ(pdf.count("/MediaBox [0 0 595.28 841.89 ]"), 2);

    const ToolResult info = runTool("pdfinfo", {file});
    ASSERT_TRUE(info.ran) << "pdfinfo is not installed";
    // The line end after the 2 keeps a count such as 20 from matching.
    EXPECT_TRUE(info.output.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains("595.28 x 841.89 pts (A4)")) << info.output.toStdString();
    // Both pages render, and poppler finds nothing to complain about.
    const ToolResult render = runTool("pdftoppm", {"-r", "36", "-png", file, tmp.file("page")});
    EXPECT_EQ(render.exitCode, 0);
    EXPECT_FALSE(render.output.contains("Error")) << render.output.toStdString();
    const QImage page1 = renderPage(file, 1);
    ASSERT_FALSE(page1.isNull());
    // The red ellipse of the first page: centre at (80, 165) report pixels
    // below the band top (20) plus the 10 mm margins (37.8 px).
    const QRgb red = page1.pixel(int((37.8 + 10 + 70) * 0.75), int((37.8 + 20 + 120 + 45) * 0.75));
    // The sampled pixel is (88, 167): 117.8 * 0.75 = 88.35 and 222.8 * 0.75 = 167.1, both cut to
    // integers. The factor turns 96 per inch report pixels into points. Bounds instead of an exact
    // colour leave room for the renderer's rounding.
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
}

TEST(PdfSpine, OutlineAndLinksAsQpdfReadsThem)
{
    TvdxReport report;
    ASSERT_TRUE(prepareSpine(report)) << report.ErrorMessage().toStdString();
    vdtest::TempDir tmp;
    const QString file = tmp.file("spine.pdf");
    TvdxPDFExport f(nullptr, true);
    f.SetOutline(true);
    exportTo(report, f, file);
    checkFile(file);

    const QpdfJson j = qpdfJson(file);
    ASSERT_TRUE(j.ok) << j.error.toStdString();
    // Checks nesting and order together: the section must sit inside the first chapter and the
    // second chapter beside it.
    EXPECT_EQ(outlineTitles(j.root.value("outlines").toArray()),
              QStringList({"Chapter 1", "[Section 1.1]", "Chapter 2"}));
    const QJsonObject outlines = j.object(j.catalog().value("/Outlines").toString());
    EXPECT_EQ(outlines.value("/Count").toInt(), 3); // every item
    const QJsonArray top = j.root.value("outlines").toArray();
    // Fatal, because the lines below index both top-level items.
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(j.object(top.at(0).toObject().value("object").toString()).value("/Count").toInt(), 1); // its children
    // Page positions count from 1 here, within the exported file.
    EXPECT_EQ(top.at(0).toObject().value("destpageposfrom1").toInt(), 1);
    EXPECT_EQ(top.at(1).toObject().value("destpageposfrom1").toInt(), 2);
    EXPECT_EQ(j.catalog().value("/PageMode").toString(), "/UseOutlines");

    const QStringList pages = j.pages();
    ASSERT_EQ(pages.size(), 2);
    const QList<QJsonObject> first = annotations(j, pages[0]);
    // The page carries a web link first and a page jump second; the checks below rely on that
    // order.
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].value("/Subtype").toString(), "/Link");
    // The C++ literal stands for a single backslash. Parentheses and backslash have a special
    // meaning in PDF strings, so this address shows that they survive writing and reading back.
    EXPECT_EQ(jsonText(first[0].value("/A").toObject().value("/URI")), "https://example.com/spine?q=(a\\b)");
    const QJsonArray dest = first[1].value("/Dest").toArray();
    // An /XYZ destination has five entries: page, /XYZ, left, top and zoom. The top is therefore
    // at index 3.
    ASSERT_EQ(dest.size(), 5);
    EXPECT_EQ(dest.at(0).toString(), pages[1]);
    EXPECT_EQ(dest.at(1).toString(), "/XYZ");
    // Position 0 of the second page: its top less the 10 mm top margin.
    EXPECT_EQ(dest.at(3).toInt(), 841); // round(841.89 - 0.5)
    const QList<QJsonObject> second = annotations(j, pages[1]);
    ASSERT_EQ(second.size(), 1);
    // The second page links back to the first, so a destination can also name a page that was
    // written earlier.
    EXPECT_EQ(second[0].value("/Dest").toArray().at(0).toString(), pages[0]);
}

TEST(PdfSpine, ARangeDropsTheOutlineItemsOfPagesLeftOut)
{
    TvdxReport report;
    ASSERT_TRUE(prepareSpine(report)) << report.ErrorMessage().toStdString();
    vdtest::TempDir tmp;
    const QString file = tmp.file("range.pdf");
    TvdxPDFExport f(nullptr, true);
    f.SetOutline(true);
    // An open range: from page 2 to the end, which in this two-page report leaves one page.
    f.SetPageNumbers(QStringLiteral("2-"));
    exportTo(report, f, file);
    checkFile(file);
    const QpdfJson j = qpdfJson(file);
    ASSERT_TRUE(j.ok) << j.error.toStdString();
    ASSERT_EQ(j.pages().size(), 1);
    EXPECT_EQ(outlineTitles(j.root.value("outlines").toArray()), QStringList({"Chapter 2"}));
    // Destinations count pages of the file, not of the report: report page 2 is page 1 here.
    EXPECT_EQ(j.root.value("outlines").toArray().at(0).toObject().value("destpageposfrom1").toInt(), 1);
    EXPECT_EQ(j.object(j.catalog().value("/Outlines").toString()).value("/Count").toInt(), 1);
    // The link back to page 1 has no page to go to.
    const QList<QJsonObject> annots = annotations(j, j.pages()[0]);
    ASSERT_EQ(annots.size(), 1);
    // The annotation itself stays, as the size check above shows; it merely carries no
    // destination.
    EXPECT_FALSE(annots[0].contains("/Dest"));
}

TEST(PdfSpine, OutlineOffOrEmptyWritesNoOutlineObjects)
{
    TvdxReport report;
    ASSERT_TRUE(prepareSpine(report)) << report.ErrorMessage().toStdString();
    vdtest::TempDir tmp;
    // SetOutline is not called on this filter, so the test also pins down that the outline is off
    // by default.
    TvdxPDFExport off(nullptr, true);
    const QByteArray a = exportTo(report, off, tmp.file("off.pdf"));
    EXPECT_FALSE(a.contains("/Outlines"));
    EXPECT_TRUE(a.contains("/PageMode /UseNone"));

    report.PreviewPages()->Outline()->LevelRoot();
    TvdxPDFExport on(nullptr, true);
    on.SetOutline(true);
    on.SetPageNumbers(QStringLiteral("5")); // no page: nothing exported, no item kept
    // The report has two pages, so page 5 selects none. The helper still expects Export to return
    // true: an empty selection does not count as a failed export.
    const QByteArray b = exportTo(report, on, tmp.file("none.pdf"));
    EXPECT_FALSE(b.contains("/Outlines"));
    EXPECT_FALSE(b.contains("/Type /Outlines"));
}

TEST(PdfSpine, TheToolExportsWithPropertiesSetByName)
{
#ifndef VD_EXPORT_TOOL
    // Decided when the test is compiled: without the macro there is no path to run, and the test
    // reports itself as skipped.
    GTEST_SKIP() << "vd-export is not built";
#else
    vdtest::TempDir tmp;
    const QString file = tmp.file("tool.pdf");
    // Each setting is one "name=value" argument. The password holds spaces, parentheses and a
    // backslash, so it must pass unchanged through the command line, the property setter and the
    // encryption.
    const ToolResult r =
        runTool(VD_EXPORT_TOOL, {"--pdf", file, "--set", "Outline=True", "--set", "UserPassword=a (b) \\c",
                                 "--set", "ProtectionFlags=[ePrint]", "--set", "PDFVersion=1.6",
                                 vdtest::dataPath("pdf/spine.vd3")});
    ASSERT_TRUE(r.ran);
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const ToolResult check = runTool("qpdf", {"--check", "--password=a (b) \\c", file});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const ToolResult enc = runTool("qpdf", {"--show-encryption", "--password=a (b) \\c", file});
    // The permission word as a signed 32-bit number, as it comes out when ePrint is the one flag
    // set.
    EXPECT_TRUE(enc.output.contains("P = -1852")) << enc.output.toStdString();
    // The header must carry the version set by name and end in CR LF.
    EXPECT_TRUE(vdtest::readFile(file).startsWith("%PDF-1.6\r\n"));
    const QpdfJson j = qpdfJson(file, "a (b) \\c");
    ASSERT_TRUE(j.ok) << j.error.toStdString();
    // value(0) gives an empty object when the page has no annotations, so a missing link fails the
    // comparison instead of indexing outside the list.
    EXPECT_EQ(jsonText(annotations(j, j.pages()[0]).value(0).value("/A").toObject().value("/URI")),
              "https://example.com/spine?q=(a\\b)");
    // Three entries in the flattened form: two chapters and the bracketed section.
    EXPECT_EQ(outlineTitles(j.root.value("outlines").toArray()).size(), 3);

    // Two bad values for properties that exist and one name that does not. Each must end with exit
    // code 2 and its own message.
    struct Bad {
        QString setting, message;
    } bad[] = {
        {"PDFVersion=x", "Unknown/unsupported PDF version: \"x\""},
        {"PDFStandard=PDF/A-9", "Unknown/unsupported PDF standard: \"PDF/A-9\""},
        {"NoSuchThing=1", "no PDF property NoSuchThing"},
    };
    for (const Bad &b : bad) {
        const ToolResult e = runTool(VD_EXPORT_TOOL, {"--pdf", tmp.file("bad.pdf"), "--set", b.setting,
                                                      vdtest::dataPath("pdf/spine.vd3")});
        EXPECT_EQ(e.exitCode, 2) << b.setting.toStdString();
        EXPECT_TRUE(e.output.contains(b.message)) << e.output.toStdString();
        // A rejected setting must stop the tool before it creates the output, which is also why
        // the cases can share one file name.
        EXPECT_FALSE(QFile::exists(tmp.file("bad.pdf")));
    }
#endif
}

// ---- links and outline items made by hand ------------------------------------------------

namespace {

// Pages written through the filter by hand, with views carrying links.
class PdfLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture drives the filter directly instead of through Export, so the report is
        // handed over here; the outline items and anchors the tests add live in its preview pages.
        f.SetShowDialog(false);
        f.SetCompressed(false);
        f.SetReport(&report);
        f.SetFileName(tmp.file("links.pdf"));
        // Time and GUID are both fixed. Left to vary, they would change the bytes from run to run
        // and break the tests that compare whole files.
        f.SetDocumentIdentity(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(0)),
                              QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
        // The index comes from the element's address, giving pages 100, 150 and 200 mm high. With
        // different heights, a destination worked out from the wrong page's height gives a wrong
        // number.
        for (auto &p : pages) {
            p.SetPaperWidth(100);
            p.SetPaperHeight(100 + 50 * (&p - pages));
        }
    }
    // Exports the pages with the views of each (by page index).
    QByteArray run(const std::vector<std::vector<TvdxView *>> &views, int count = 3)
    {
        // The calls must keep this order: start, then for each page StartPage, its objects and
        // FinishPage, then DoFinish, after which the file is read. The views are borrowed and must
        // live until this returns. The fixture has three pages, so count may not exceed 3.
        EXPECT_TRUE(f.DoStart());
        for (int i = 0; i < count; ++i) {
            f.StartPage(&pages[i], i);
            // The list may be shorter than count; pages beyond it are written empty. So run({})
            // gives three blank pages.
            if (size_t(i) < views.size())
                for (TvdxView *v : views[size_t(i)])
                    f.ExportObject(v);
            f.FinishPage(&pages[i], i);
        }
        f.DoFinish();
        return vdtest::readFile(tmp.file("links.pdf"));
    }
    // The tests set CurPage and add anchors through this type. The cast gives null if the report
    // holds another kind of preview pages.
    TvdxPreviewPages *preview() { return dynamic_cast<TvdxPreviewPages *>(report.PreviewPages()); }

    // Members are destroyed in reverse order, so the filter goes before the report whose address
    // it was given, and the temporary directory goes last.
    vdtest::TempDir tmp;
    TvdxReport report;
    TvdxPDFExport f{nullptr, true};
    TvdxReportPage pages[3];
};

} // namespace

TEST_F(PdfLinks, PageAnchorAndWebTargets)
{
    ASSERT_TRUE(preview());
    // Counts from 0, so the anchor added next belongs to the second page.
    preview()->CurPage = 1;
    preview()->AddAnchor(QStringLiteral("Totals"));
    // The position is set by hand, in report pixels: 40 * 0.75 = 30 points, the amount subtracted
    // from the page height below.
    preview()->FindAnchor(QStringLiteral("Totals"))->SetPropAsInteger(QStringLiteral("top"), 40);

    // The order of export is the order of the annotations: the five good links come first and the
    // two bad ones last, so indices 0 to 4 below follow this list.
    TvdxShapeView toThird, anchor, anchorByKind, web, nonAscii, missing, notANumber;
    for (TvdxShapeView *v : {&toThird, &anchor, &anchorByKind, &web, &nonAscii, &missing, &notANumber})
        v->SetBounds(10, 10, 50, 20);
    // Page numbers in "@" links count from 1, unlike CurPage.
    toThird.SetURL(QStringLiteral("@3"));
    // Lower case on purpose: the anchor was added as "Totals" and must still be found.
    anchor.SetURL(QStringLiteral("#totals"));
    // With the kind given explicitly, the value is the bare anchor name without the "#".
    anchorByKind.Hyperlink()->SetKind(TvdxHyperlink::hkAnchor);
    anchorByKind.Hyperlink()->SetValue(QStringLiteral("Totals"));
    // The blanks in front and the line end behind must not reach the file; the check below expects
    // the bare address.
    web.SetURL(QStringLiteral("  https://example.com/a\\b\r\n"));
    nonAscii.SetURL(QString::fromUtf8("https://example.com/\xC3\xA4"));
    missing.SetURL(QStringLiteral("#nowhere"));
    notANumber.SetURL(QStringLiteral("@x"));
    const QByteArray pdf = run({{&toThird, &anchor, &anchorByKind, &web, &nonAscii, &missing, &notANumber}});
    checkFile(tmp.file("links.pdf"));

    const QpdfJson j = qpdfJson(tmp.file("links.pdf"));
    ASSERT_TRUE(j.ok) << j.error.toStdString();
    const QStringList p = j.pages();
    const QList<QJsonObject> a = annotations(j, p[0]);
    ASSERT_EQ(a.size(), 5); // the missing anchor and the bad number make none
    // "@3": the third page at position 0 (no margins here: its top).
    EXPECT_EQ(a[0].value("/Dest").toArray().at(0).toString(), p[2]);
    const double thirdHeight = 200 * 72 / 25.4;
    // 200 mm is 566.93 points, so 567 is expected.
    EXPECT_EQ(a[0].value("/Dest").toArray().at(3).toInt(), int(std::nearbyint(thirdHeight)));
    // The anchor on the second page: that page's height, not the current one's.
    const double secondHeight = 150 * 72 / 25.4;
    for (int i : {1, 2}) {
        EXPECT_EQ(a[i].value("/Dest").toArray().at(0).toString(), p[1]);
        // 150 mm is 425.20 points; less 30 that is 395.20, so 395.
        EXPECT_EQ(a[i].value("/Dest").toArray().at(3).toInt(), int(std::nearbyint(secondHeight - 30)));
    }
    EXPECT_EQ(jsonText(a[3].value("/A").toObject().value("/URI")), "https://example.com/a\\b");
    // In the file the backslash is doubled, as a PDF literal string requires. The C++ literal
    // doubles it once more.
    EXPECT_TRUE(pdf.contains("/URI (https://example.com/a\\\\b)\r\n"));
    // An address with a character beyond ASCII is written in hex instead, four digits for each
    // UTF-16 unit, so the final ä is 00E4.
    EXPECT_TRUE(pdf.contains("/URI <00680074007400700073003A002F002F006500780061006D0070006C0065002E0063006F006D002F00E4>"));
    // PDF measures from the bottom of the page, which is 283.46 points high. The view at (10, 10),
    // 50 by 20 pixels, becomes x 7.50 to 45.00 and y 283.46 - 7.50 = 275.96 down to 260.96.
    EXPECT_TRUE(pdf.contains("/Rect [7.50 260.96 45.00 275.96]")) << pdf.toStdString();
}

TEST_F(PdfLinks, EncryptedAddressesReadBackAsTheyWereWritten)
{
    TvdxShapeView ascii, wide;
    ascii.SetBounds(10, 10, 50, 20);
    wide.SetBounds(10, 40, 50, 20);
    ascii.SetURL(QStringLiteral("https://example.com/(x)\\y"));
    // One address stays in ASCII and this one does not, so both ways of writing a string go
    // through the encryption.
    wide.SetURL(QString::fromUtf8("https://example.com/\xC3\xA4\xE4\xB8\xAD"));
    const QByteArray plain = run({{&ascii, &wide}}, 1);
    const QpdfJson open = qpdfJson(tmp.file("links.pdf"));
    ASSERT_TRUE(open.ok) << open.error.toStdString();
    // Both runs write the same file, so the plain annotations must be read before the second
    // export replaces it.
    const QList<QJsonObject> a = annotations(open, open.pages()[0]);

    f.SetUserPassword(QStringLiteral("pw"));
    run({{&ascii, &wide}}, 1);
    checkFile(tmp.file("links.pdf"), QStringLiteral("pw"));
    const QpdfJson enc = qpdfJson(tmp.file("links.pdf"), QStringLiteral("pw"));
    ASSERT_TRUE(enc.ok) << enc.error.toStdString();
    const QList<QJsonObject> b = annotations(enc, enc.pages()[0]);
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(b[i].value("/A").toObject().value("/URI"), a[i].value("/A").toObject().value("/URI")) << i;
    EXPECT_EQ(jsonText(b[0].value("/A").toObject().value("/URI")), "https://example.com/(x)\\y");
    EXPECT_FALSE(plain.isEmpty());
}

TEST_F(PdfLinks, OutlineCountsAndDestinations)
{
    TvdxCustomOutline *o = report.PreviewPages()->Outline();
    ASSERT_TRUE(o);
    preview()->CurPage = 0;
    o->AddItem(QStringLiteral("A (1) \\ \xC3\xA4"), 0);
    // A new item goes below the one added last. LevelUp after A.1 makes A.2 its sibling; the two
    // after A.2 return to the top level, so B stands beside A.
    o->AddItem(QStringLiteral("A.1"), 100);
    o->LevelUp();
    o->AddItem(QStringLiteral("A.2"), 200);
    o->LevelUp();
    o->LevelUp();
    preview()->CurPage = 2;
    o->AddItem(QStringLiteral("B"), 40);
    f.SetOutline(true);
    const QByteArray pdf = run({});
    checkFile(tmp.file("links.pdf"));
    const QpdfJson j = qpdfJson(tmp.file("links.pdf"));
    ASSERT_TRUE(j.ok) << j.error.toStdString();
    const QJsonArray top = j.root.value("outlines").toArray();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top.at(0).toObject().value("title").toString(), QStringLiteral("A (1) \\ \xC3\xA4"));
    // The root counts A, A.1, A.2 and B; the item A counts its two children.
    EXPECT_EQ(j.object(j.catalog().value("/Outlines").toString()).value("/Count").toInt(), 4);
    EXPECT_EQ(j.object(top.at(0).toObject().value("object").toString()).value("/Count").toInt(), 2);
    EXPECT_EQ(top.at(1).toObject().value("destpageposfrom1").toInt(), 3);
    // B on the third page, 40 pixels down from its top (no margin here).
    const QJsonArray dest = j.object(top.at(1).toObject().value("object").toString()).value("/Dest").toArray();
    // 566.93 points less 40 * 0.75 = 30 gives 536.93, so 537.
    EXPECT_EQ(dest.at(3).toInt(), int(std::nearbyint(200 * 72 / 25.4 - 30)));
    EXPECT_TRUE(pdf.contains("/Type /Outlines\r\n/Count 4\r\n"));
}

TEST_F(PdfLinks, TheSameIdentityGivesTheSameBytes)
{
    TvdxShapeView box;
    box.SetBounds(10, 10, 50, 20);
    box.SetURL(QStringLiteral("@2"));
    const QByteArray first = run({{&box}});
    // The same filter object runs again, so this also shows that nothing left from the first
    // export changes the second.
    const QByteArray second = run({{&box}});
    EXPECT_EQ(first, second);
    // The file identifier starts with the MD5 of the identity string, which ties it to the GUID
    // set in the fixture.
    EXPECT_TRUE(first.contains("/ID [<" + MD5HexOfString("{00000000-0000-0000-0000-000000000001}").toLatin1()));
    // Either form of the date string passes: plain text or the hex digits of its characters.
    EXPECT_TRUE(first.contains("D:20260102030405+00'00'") || first.contains("<443A3230323630313032303330343035"));
}

TEST(PdfSpine, TextRendersCleanlyAndKeepsTheReportsFontSize)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    for (bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "not embedded");
        const QString file = tmp.file(embedded ? "e.pdf" : "n.pdf");
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetEmbeddedFonts(embedded);
        f.SetFileName(file);
        TvdxReportPage page;
        page.SetPaperWidth(210);
        page.SetPaperHeight(297);
        TvdxMemoView small, big;
        // The boxes cover 20 to 80 and 100 to 160 pixels from the top, so the two words do not
        // overlap, and the smaller one is exported first.
        for (auto [m, size, top] : {std::tuple{&small, 10, 20}, std::tuple{&big, 20, 100}}) {
            m->SetBounds(20, top, 400, 60);
            m->SetText(QStringLiteral("Sized"));
            m->Font()->SetName(QStringLiteral("Arial"));
            m->Font()->SetSize(size);
            m->Frame()->SetColor(clNone);
        }
        // No report is set on this filter; page and memos are handed to it directly.
        ASSERT_TRUE(f.DoStart());
        f.StartPage(&page, 0);
        f.ExportObject(&small);
        f.ExportObject(&big);
        f.FinishPage(&page, 0);
        f.DoFinish();

        const ToolResult render = runTool("pdftoppm", {"-r", "36", "-png", file, tmp.file("t")});
        EXPECT_EQ(render.exitCode, 0);
        EXPECT_FALSE(render.output.contains("Error")) << render.output.toStdString();
        const ToolResult fonts = runTool("pdffonts", {file});
        // Embedded whatever the option says: glyph indices need the font's own file.
        EXPECT_TRUE(QRegularExpression("CID TrueType\\s+Identity-H\\s+yes").match(fonts.output).hasMatch())
            << fonts.output.toStdString();
        // Poppler's word boxes: "Sized" is 2.501 em wide in Liberation Sans
        // (the widths of Arial), so the size shows in the width.
        const ToolResult box = runTool("pdftotext", {"-bbox", file, "-"});
        // Captures the left and right edge of each box whose word starts with "Sized"; the
        // vertical edges are matched but not kept.
        const QRegularExpression re("xMin=\"([-0-9.]+)\" yMin=\"[-0-9.]+\" xMax=\"([-0-9.]+)\"[^>]*>Sized");
        QList<double> widths;
        for (auto it = re.globalMatch(box.output); it.hasNext();) {
            const auto m = it.next();
            widths << m.captured(2).toDouble() - m.captured(1).toDouble();
        }
        ASSERT_EQ(widths.size(), 2) << box.output.toStdString();
        // Expected are 25.01 and 50.02 points. The tolerance of 0.05 is about 0.02 points of font
        // size, so even a slightly scaled or rounded size fails.
        EXPECT_NEAR(widths[0], 10 * 2.501, 0.05) << box.output.toStdString();
        EXPECT_NEAR(widths[1], 20 * 2.501, 0.05) << box.output.toStdString();
        EXPECT_TRUE(vdtest::readFile(file).size() > 0);
    }
}

TEST(PdfLinkTexts, TextsOfAnyCharactersGiveValidFiles)
{
    // Brackets without a partner, a backslash at the very end, line breaks, a character that needs
    // a surrogate pair, a long text and a leading NUL: each can break a string that is escaped or
    // measured carelessly.
    const QString texts[] = {
        QStringLiteral("(unbalanced"), QStringLiteral("a)b(c"), QStringLiteral("back\\slash\\"),
        QStringLiteral("cr\rlf\nend"), QString::fromUtf8("\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80"),
        QStringLiteral("x").repeated(300), QString(QChar(0)) + QStringLiteral("nul"),
    };
    vdtest::TempDir tmp;
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        // A new report for each pass, or the second would start with the outline items and anchors
        // of the first.
        TvdxReport report;
        auto *pages = dynamic_cast<TvdxPreviewPages *>(report.PreviewPages());
        ASSERT_TRUE(pages);
        pages->CurPage = 0;
        TvdxCustomOutline *o = pages->Outline();
        std::vector<std::unique_ptr<TvdxShapeView>> views;
        for (const QString &t : texts) {
            // LevelUp after each item keeps them side by side. Without it each text would nest
            // below the one before, and the top-level count would be 1 instead of 7.
            o->AddItem(t, 10);
            o->LevelUp();
            pages->AddAnchor(t);
            // Each text makes two views, first the web link and then the anchor link, so anchor
            // links have the odd indices below.
            for (const auto kind : {TvdxHyperlink::hkURL, TvdxHyperlink::hkAnchor}) {
                views.push_back(std::make_unique<TvdxShapeView>());
                views.back()->SetBounds(10, 10, 50, 20);
                views.back()->Hyperlink()->SetKind(kind);
                views.back()->Hyperlink()->SetValue(t);
            }
        }
        const QString file = tmp.file(encrypted ? "e.pdf" : "p.pdf");
        // Joins the non-ASCII text, the one ending in a backslash and the one with an open
        // bracket, to put the password itself under the same strain.
        const QString password = encrypted ? texts[4] + texts[2] + texts[0] : QString();
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetReport(&report);
        f.SetFileName(file);
        f.SetOutline(true);
        f.SetTitle(texts[0] + texts[3] + texts[4]);
        f.SetKeywords(texts[5]);
        f.SetUserPassword(password);
        TvdxReportPage page;
        ASSERT_TRUE(f.DoStart());
        f.StartPage(&page, 0);
        for (auto &v : views)
            f.ExportObject(v.get());
        f.FinishPage(&page, 0);
        f.DoFinish();

        checkFile(file, password);
        const QpdfJson j = qpdfJson(file, password);
        ASSERT_TRUE(j.ok) << j.error.toStdString();
        const QJsonArray top = j.root.value("outlines").toArray();
        ASSERT_EQ(top.size(), int(std::size(texts)));
        for (int i = 0; i < top.size(); ++i)
            EXPECT_EQ(top.at(i).toObject().value("title").toString(), texts[i]) << i;
        const QList<QJsonObject> annots = annotations(j, j.pages()[0]);
        // 2 * 7 = 14: a web link is written for each text, even where it is no real address.
        ASSERT_EQ(annots.size(), int(2 * std::size(texts)));
        for (int i = 0; i < annots.size(); i += 2)
            EXPECT_TRUE(annots[i + 1].contains("/Dest")) << i; // every anchor found
        EXPECT_EQ(jsonText(j.object(j.trailer().value("/Info").toString()).value("/Title")),
                  texts[0] + texts[3] + texts[4]);
    }
}

// A fixed clock and document GUID make the file the same byte for byte: the
// golden file holds graphics, an outline, a jump and a web link, encrypted.
// VD_UPDATE_GOLDEN=1 writes it anew.
TEST_F(PdfLinks, GoldenFileWithAFixedIdentity)
{
    TvdxCustomOutline *o = report.PreviewPages()->Outline();
    preview()->CurPage = 0;
    o->AddItem(QStringLiteral("First"), 0);
    // Back to the top level, so that "Second" becomes a sibling of "First" and not its child.
    o->LevelUp();
    preview()->CurPage = 1;
    o->AddItem(QStringLiteral("Second"), 20);
    TvdxShapeView box, ellipse, web;
    box.SetBounds(10, 10, 60, 30);
    box.SetURL(QStringLiteral("@2"));
    qobject_cast<TvdxBrushFill *>(box.Fill())->SetBackColor(clYellow);
    box.Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
    ellipse.SetBounds(20, 60, 40, 40);
    ellipse.SetShape(TvdxShapeView::skEllipse);
    web.SetBounds(10, 110, 60, 20);
    web.SetURL(QStringLiteral("https://example.com/(golden)"));
    f.SetOutline(true);
    f.SetUserPassword(QStringLiteral("gold"));
    f.SetTitle(QStringLiteral("Golden"));
    // The second page has no views but must exist, as the target of "@2" and of the second outline
    // item.
    const QByteArray pdf = run({{&box, &ellipse, &web}, {}}, 2);
    checkFile(tmp.file("links.pdf"), QStringLiteral("gold"));
    const QString golden = vdtest::dataPath(QStringLiteral("pdf/golden.pdf"));
    if (qEnvironmentVariableIntValue("VD_UPDATE_GOLDEN") == 1) {
        // Fatal, so a failed write stops here. After a successful one the comparison below reads
        // back the new file.
        ASSERT_TRUE(vdtest::writeFile(golden, pdf));
    }
    EXPECT_EQ(pdf, vdtest::readFile(golden)) << "run with VD_UPDATE_GOLDEN=1 after a deliberate change";
}
