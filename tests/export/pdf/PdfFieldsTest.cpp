// Interactive form fields, checked by qpdf's view of the AcroForm and by
// poppler drawing their appearances: text fields, image buttons, check
// boxes, list and combo boxes (the real views, and stand-ins filling their
// own text through the same copy).
#include "FontToolsOracle.h"
#include "PdfExportTestUtil.h"
#include "QpdfJson.h"
#include "common/TestSupport.h"
#include "core/vdGraphicUtils.h"
#include "export/pdf/forms/vdxPDFFormFields.h"
#include "export/pdf/vdxExportPDFForms.h"
#include "objects/controls/vdxChBox.h"
#include "objects/controls/vdxComboBox.h"
#include "objects/controls/vdxListBox.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdftest;

// Stand-ins that put their own text into the memo, called through the
// list controls' real FillMemo.
class PdfTestListView : public TvdxListBoxView {
public:
    void FillMemoText(TvdxMemoView *memo) override { memo->SetMemo(Items()); }
};

// The combo box does not scroll: no top line, its text stands in the memo.
class PdfTestComboView : public TvdxComboBoxView {
public:
    void FillMemoText(TvdxMemoView *memo) override { memo->SetMemo(QStringList{Text()}); }
};

namespace {

// Writes a choice field the way the view loop does: the view's rectangle first.
class ChoiceFieldsExport : public TvdxPDFExport {
public:
    ChoiceFieldsExport() : TvdxPDFExport(nullptr, true) {}
    void writeChoice(TvdxView *view)
    {
        FStRect = ViewToPdfRect(view);
        WriteChoiceField(view);
    }
};

struct FieldsFile {
    QString file;
    QByteArray bytes;
    QpdfJson json;
    QJsonArray fields() const { return json.root.value("acroform").toObject().value("fields").toArray(); }
};

// One page of 300 x 300 pixels with the views, through the filter.
FieldsFile exportViews(vdtest::TempDir &tmp, const QList<TvdxView *> &views,
                       const std::function<void(TvdxPDFExport &)> &setup = {})
{
    FieldsFile r;
    r.file = tmp.file("fields.pdf");
    TvdxReportPage page;
    page.SetBounds(0, 0, 300, 300);
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetFileName(r.file);
    f.SetInteractiveForms(true);
    if (setup)
        setup(f);
    EXPECT_TRUE(f.DoStart());
    f.StartPage(&page, 0);
    for (TvdxView *v : views)
        f.ExportObject(v);
    f.FinishPage(&page, 0);
    f.DoFinish();
    r.bytes = vdtest::readFile(r.file);
    const ToolResult check = runTool("qpdf", {"--check", r.file});
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    }
    r.json = qpdfJson(r.file);
    return r;
}

std::unique_ptr<TBitmap> redPicture()
{
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    auto b = std::make_unique<TBitmap>();
    b->SetImage(img, pf24bit);
    return b;
}

} // namespace

TEST(PdfFields, FontSubsetSpecExpandsToItsCharacters)
{
    const QString all = ExpandFontSubset(QStringLiteral("A-Z,a-z,0-9,#43-#47 "));
    EXPECT_EQ(all.size(), 68);
    EXPECT_TRUE(all.startsWith(QStringLiteral("ABC")));
    EXPECT_TRUE(all.contains(QStringLiteral("+,-./")));
    EXPECT_TRUE(all.endsWith(u' '));
    EXPECT_EQ(ExpandFontSubset(QString()), QString());
    EXPECT_EQ(ExpandFontSubset(QStringLiteral("#65#66")), QStringLiteral("AB"));
    EXPECT_EQ(ExpandFontSubset(QStringLiteral("z-a")), QStringLiteral("z"));  // a backward range adds nothing
    EXPECT_EQ(ExpandFontSubset(QStringLiteral("x#")), QStringLiteral("xx")); // "#" without digits repeats
}

TEST(PdfFields, TextFieldsImageButtonsAndCheckBoxes)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    TvdxMemoView memo;
    memo.SetName("Memo");
    memo.SetBounds(10, 10, 200, 30);
    memo.SetText("Hello");
    memo.SetHAlign(TvdxCustomMemoView::haRight);
    memo.SetEditable(TvdxComponent::ferAllowInExport);
    TvdxPictureView pic;
    pic.SetName("Pic");
    pic.SetBounds(10, 60, 120, 80);
    const auto bmp = redPicture();
    pic.SetGraphic(bmp.get());
    pic.SetEditable(TvdxComponent::ferAllowInExport);
    TvdxCheckBoxView box;
    box.SetName("Box");
    box.SetBounds(150, 60, 40, 40);
    box.SetCheckStyle(TvdxCheckBoxView::csCross);
    box.SetEditable(TvdxComponent::ferAllowInExport);
    TvdxMemoView second;
    second.SetName("Memo");
    second.SetBounds(10, 160, 200, 30);
    second.SetText("Centre\r\nSecond line");
    second.SetHAlign(TvdxCustomMemoView::haCenter);
    second.SetEditable(TvdxComponent::ferAllowInExport);

    const FieldsFile f = exportViews(tmp, {&memo, &pic, &box, &second});
    ASSERT_TRUE(f.json.ok) << f.json.error.toStdString();
    const QJsonArray fields = f.fields();
    ASSERT_EQ(fields.size(), 4);
    struct Expected {
        const char *name, *type;
        int flags, quadding;
    } expected[] = {{"Memo1", "/Tx", 4096, 2}, {"Pic2", "/Btn", 65536, 0}, {"Box3", "/Btn", 0, 0}, {"Memo4", "/Tx", 4096, 1}};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject o = fields[i].toObject();
        EXPECT_EQ(o.value("fullname").toString(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(o.value("fieldtype").toString(), QString::fromLatin1(expected[i].type));
        EXPECT_EQ(o.value("fieldflags").toInt(), expected[i].flags) << expected[i].name;
        EXPECT_EQ(o.value("quadding").toInt(), expected[i].quadding) << expected[i].name;
    }
    EXPECT_TRUE(fields[2].toObject().value("ischeckbox").toBool());
    // The value holds the lines, with no line break after the last.
    EXPECT_EQ(jsonText(fields[0].toObject().value("value")), QStringLiteral("Hello"));
    EXPECT_EQ(jsonText(fields[3].toObject().value("value")), QStringLiteral("Centre\r\nSecond line"));
    EXPECT_TRUE(f.bytes.contains("/JS (event.target.buttonImportIcon\\(\\);)"));
    EXPECT_TRUE(f.bytes.contains("/AP << /N << /Off "));
    EXPECT_TRUE(f.json.catalog().contains("/AcroForm"));

    // Every appearance is one whole object: no object begins inside another.
    const QList<QByteArray> lines = f.bytes.split('\n');
    bool inObject = false;
    for (const QByteArray &l : lines) {
        const QByteArray t = l.trimmed();
        if (t.endsWith(" obj")) {
            EXPECT_FALSE(inObject) << t.toStdString();
            inObject = true;
        } else if (t == "endobj") {
            inObject = false;
        }
    }

    // Poppler draws the appearances: the text, the picture, the checked cross.
    const ToolResult text = runTool("pdftotext", {f.file, "-"});
    EXPECT_TRUE(text.output.contains("Hello")) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains("Centre"));
    const QImage page = renderPage(f.file);
    ASSERT_FALSE(page.isNull());
    const QRgb red = page.pixel(int(70 * 0.75), int(100 * 0.75));
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
    int dark = 0; // the cross's strokes inside the box
    for (int y = int(65 * 0.75); y < int(95 * 0.75); ++y)
        for (int x = int(155 * 0.75); x < int(185 * 0.75); ++x)
            dark += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
}

TEST(PdfFields, OnlyImageButtonsAt14AndUnderPdfA)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    struct Case {
        const char *name;
        std::function<void(TvdxPDFExport &)> setup;
        bool javaScript;
    } cases[] = {
        {"PDF 1.4", [](TvdxPDFExport &f) { f.SetPDFVersion(TPDFVersion::pv14); f.SetInteractiveForms(true); }, true},
        {"PDF/A-2b",
         [](TvdxPDFExport &f) { f.SetPDFStandard(TPDFStandard::psPDFA_2b); f.SetInteractiveForms(true); }, false},
        {"version changed after the option", [](TvdxPDFExport &f) { f.SetPDFVersion(TPDFVersion::pv14); }, true},
    };
    for (const Case &c : cases) {
        vdtest::TempDir tmp;
        TvdxMemoView memo;
        memo.SetName("Memo");
        memo.SetBounds(10, 10, 200, 30);
        memo.SetText("Plain");
        memo.SetEditable(TvdxComponent::ferAllowInExport);
        TvdxPictureView pic;
        pic.SetName("Pic");
        pic.SetBounds(10, 60, 120, 80);
        const auto bmp = redPicture();
        pic.SetGraphic(bmp.get());
        pic.SetEditable(TvdxComponent::ferAllowInExport);
        const FieldsFile f = exportViews(tmp, {&memo, &pic}, c.setup);
        ASSERT_TRUE(f.json.ok) << c.name << f.json.error.toStdString();
        const QJsonArray fields = f.fields();
        ASSERT_EQ(fields.size(), 1) << c.name;
        EXPECT_EQ(fields[0].toObject().value("fullname").toString(), QStringLiteral("Pic1")) << c.name;
        EXPECT_EQ(f.bytes.contains("/S /JavaScript"), c.javaScript) << c.name;
        // The memo is plain page text; the button keeps its picture.
        EXPECT_TRUE(runTool("pdftotext", {f.file, "-"}).output.contains("Plain")) << c.name;
        const QImage page = renderPage(f.file);
        EXPECT_GT(qRed(page.pixel(int(70 * 0.75), int(100 * 0.75))), 200) << c.name;
    }
}

// Forms asked for under PDF/A are not made (the standard holds none), and
// the export says so, whichever of the two options was set first; nothing
// is said where forms were not asked for or are made.
TEST(PdfFields, FormsDroppedUnderPdfAAreSaid)
{
    struct Case {
        const char *name;
        std::function<void(TvdxPDFExport &)> setup;
        bool said;
    } cases[] = {
        {"forms, then PDF/A-2b",
         [](TvdxPDFExport &f) { f.SetInteractiveForms(true); f.SetPDFStandard(TPDFStandard::psPDFA_2b); }, true},
        {"PDF/A-1b, then forms",
         [](TvdxPDFExport &f) { f.SetPDFStandard(TPDFStandard::psPDFA_1b); f.SetInteractiveForms(true); }, true},
        {"PDF/A-3a without forms", [](TvdxPDFExport &f) { f.SetPDFStandard(TPDFStandard::psPDFA_3a); }, false},
        {"forms without PDF/A", [](TvdxPDFExport &f) { f.SetInteractiveForms(true); }, false},
        {"forms asked for, then not",
         [](TvdxPDFExport &f) {
             f.SetInteractiveForms(true);
             f.SetPDFStandard(TPDFStandard::psPDFA_2b);
             f.SetInteractiveForms(false);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        f.SetStream(&out);
        c.setup(f);
        ASSERT_TRUE(f.DoStart());
        f.DoFinish();
        const QStringList warnings = f.Warnings();
        EXPECT_EQ(warnings.size(), c.said ? 1 : 0) << warnings.join(u'\n').toStdString();
        if (c.said) {
            EXPECT_TRUE(warnings.value(0).contains(QStringLiteral("hold no interactive form fields")))
                << warnings.value(0).toStdString();
        }
    }
}

namespace {

// The body of object No of an uncompressed file, "obj" to "endobj".
QByteArray fieldsObjectBody(const QByteArray &pdf, int no)
{
    const QByteArray head = "\n" + QByteArray::number(no) + " 0 obj";
    const qsizetype from = pdf.indexOf(head);
    if (from < 0)
        return {};
    return pdf.mid(from + head.size(), pdf.indexOf("endobj", from) - from - head.size());
}

} // namespace

TEST(PdfFields, CheckBoxesDrawnNativelyShowTheirStateInTheAppearances)
{
    vdtest::TempDir tmp;
    TvdxCheckBoxView box;
    box.SetName("Box");
    box.SetBounds(150, 60, 40, 40);
    box.SetCheckStyle(TvdxCheckBoxView::csCross);
    box.SetUncheckStyle(TvdxCheckBoxView::usEmpty);
    box.SetChecked(true);
    box.SetAllowVectorExport(false);
    box.SetEditable(TvdxComponent::ferAllowInExport);
    const FieldsFile f = exportViews(tmp, {&box}, [](TvdxPDFExport &e) { e.SetCompressed(false); });
    ASSERT_TRUE(f.json.ok) << f.json.error.toStdString();
    ASSERT_EQ(f.fields().size(), 1);
    const QRegularExpressionMatch ap =
        QRegularExpression(QStringLiteral("/AP << /N << /Off (\\d+) 0 R /Yes (\\d+) 0 R >> >> /FT /Btn /H /N  /AS /Yes "))
            .match(QString::fromLatin1(f.bytes));
    ASSERT_TRUE(ap.hasMatch()) << f.bytes.toStdString();
    EXPECT_TRUE(f.bytes.contains("/V /Yes"));
    const QByteArray off = fieldsObjectBody(f.bytes, ap.captured(1).toInt());
    const QByteArray on = fieldsObjectBody(f.bytes, ap.captured(2).toInt());
    // The box is 30 points square in its appearance; the cross goes from a quarter to three quarters.
    EXPECT_TRUE(on.contains("4.50 w 2 J 7.50 22.50 m 22.50 7.50 l 22.50 22.50 m 7.50 7.50 l")) << on.toStdString();
    EXPECT_TRUE(off.contains("1.50 w ") && !off.contains(" m ")) << off.toStdString();
    EXPECT_TRUE(on.contains("/BBox [ 0 0 30.00 30.00 ]"));
    // The page shows the unchecked symbol (none): the painting line stands alone.
    const QStringList page = QString::fromLatin1(f.bytes).split(QStringLiteral("\r\n"));
    const qsizetype paint = page.lastIndexOf(QRegularExpression(QStringLiteral("^1.50 w .* rg$")));
    ASSERT_GE(paint, 0);
    EXPECT_TRUE(page.value(paint + 1) == QStringLiteral("S") || page.value(paint + 1) == QStringLiteral("B"))
        << page.value(paint + 1).toStdString();
    if (haveTools()) {
        // Poppler draws the "on" appearance: the cross's strokes inside the box.
        const QImage img = renderPage(f.file);
        int dark = 0;
        for (int y = int(65 * 0.75); y < int(95 * 0.75); ++y)
            for (int x = int(155 * 0.75); x < int(185 * 0.75); ++x)
                dark += qGray(img.pixel(x, y)) < 100;
        EXPECT_GT(dark, 20);
    }
}

// A check-box field shows one mark, the one of its state: the page under
// its widget holds none, so a checked box's unchecked mark does not show
// beneath the tick. Drawn by poppler with and without the widgets.
TEST(PdfFields, CheckBoxFieldShowsOnlyTheMarkOfItsState)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const struct {
        TvdxCheckBoxView::TvdxUncheckStyle unchecked;
        QPointF probe; // on the unchecked mark, away from the tick (fractions of the box)
    } marks[] = {
        {TvdxCheckBoxView::usMinus, {0.9, 0.5}},
        {TvdxCheckBoxView::usCross, {0.6, 0.6}},
        {TvdxCheckBoxView::usLineCross, {0.85, 0.85}},
    };
    // The box, 40 report pixels square at (150, 60), at 144 dpi: 1.5 image pixels each.
    const QRectF box(150 * 1.5, 60 * 1.5, 40 * 1.5, 40 * 1.5);
    auto dark = [](const QImage &img, const QRectF &r) {
        int n = 0;
        for (int y = int(r.top()); y <= int(r.bottom()); ++y)
            for (int x = int(r.left()); x <= int(r.right()); ++x)
                n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    for (const auto &m : marks) {
        for (const bool checked : {true, false}) {
            SCOPED_TRACE(std::to_string(int(m.unchecked)) + (checked ? " checked" : " unchecked"));
            vdtest::TempDir tmp;
            TvdxCheckBoxView view;
            view.SetName("Box");
            view.SetBounds(150, 60, 40, 40);
            view.SetCheckStyle(TvdxCheckBoxView::csCheck);
            view.SetUncheckStyle(m.unchecked);
            view.SetChecked(checked);
            view.SetAllowVectorExport(false);
            view.SetEditable(TvdxComponent::ferAllowInExport);
            const FieldsFile f = exportViews(tmp, {&view});
            ASSERT_EQ(f.fields().size(), 1);
            QImage drawn[2]; // without and with the widget
            for (const bool widgets : {false, true}) {
                const QString png = tmp.file(widgets ? "with" : "without");
                QStringList args{"-r", "144", "-png", "-singlefile", f.file, png};
                if (!widgets)
                    args.prepend("-hide-annotations");
                ASSERT_EQ(runTool("pdftoppm", args).exitCode, 0);
                drawn[widgets] = QImage(png + ".png");
                ASSERT_FALSE(drawn[widgets].isNull());
            }
            EXPECT_EQ(dark(drawn[0], box.adjusted(3, 3, -3, -3)), 0) << "a mark in the page under the widget";
            const QPointF at = box.topLeft() + QPointF(m.probe.x() * box.width(), m.probe.y() * box.height());
            const int onMark = dark(drawn[1], QRectF(at - QPointF(1, 1), QSizeF(2, 2)));
            if (checked) {
                EXPECT_EQ(onMark, 0) << "the unchecked mark shows under the tick";
                EXPECT_GT(dark(drawn[1], box), 40) << "no tick";
            } else {
                EXPECT_GT(onMark, 0) << "the unchecked mark is not drawn";
            }
        }
    }
}

// A check box drawn on the page fills its mark with its colour and strokes
// it wide with square caps; a line drawn after it ends where it ends, in its
// own colour (at 72 dpi: one image pixel per point).
TEST(PdfFields, CheckBoxLeavesItsPenToNothingDrawnAfterIt)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    TvdxCheckBoxView box;
    box.SetName("Box");
    box.SetBounds(20, 20, 40, 40);
    box.SetCheckStyle(TvdxCheckBoxView::csCross);
    box.SetChecked(true);
    box.SetColor(clYellow);
    box.SetAllowVectorExport(false);
    TvdxLineView line;
    line.SetBounds(100, 150, 120, 0);
    line.Frame()->SetWidth(8);
    line.Frame()->SetColor(clBlue);
    const FieldsFile f = exportViews(tmp, {&box, &line});
    const QImage img = renderPage(f.file);
    ASSERT_FALSE(img.isNull());
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, 112);
        if (qBlue(c) > 160 && qRed(c) < 100 && qGreen(c) < 100) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    ASSERT_GE(first, 0) << "the line is not drawn in its colour";
    EXPECT_GE(first, 74) << "the line starts before its left end";
    EXPECT_LE(last, 165) << "the line runs past its right end";
    EXPECT_GE(last, 163);
}

TEST(PdfFields, ChoiceFieldsOfListAndComboBoxes)
{
    vdtest::TempDir tmp;
    // Only the field writer is exercised.
    TvdxReportPage page;
    page.SetBounds(0, 0, 300, 300);
    const QString file = tmp.file("choice.pdf");
    ChoiceFieldsExport f;
    f.SetShowDialog(false);
    f.SetFileName(file);
    f.SetInteractiveForms(true);
    ASSERT_TRUE(f.DoStart());
    f.StartPage(&page, 0);
    PdfTestListView list;
    list.SetName("List");
    list.SetBounds(10, 10, 150, 80);
    list.SetItems({"One", "Two", "Three"});
    list.SetItemIndex(1);
    f.writeChoice(&list);
    PdfTestComboView combo;
    combo.SetName("Combo");
    combo.SetBounds(10, 120, 150, 24);
    combo.SetItems({"Red", "Green"});
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.Text(), "Green");
    f.writeChoice(&combo);
    f.FinishPage(&page, 0);
    f.DoFinish();
    const QpdfJson j = qpdfJson(file);
    ASSERT_TRUE(j.ok) << j.error.toStdString();
    const QJsonArray fields = j.root.value("acroform").toObject().value("fields").toArray();
    ASSERT_EQ(fields.size(), 2);
    struct Expected {
        const char *name, *value;
        int choices, flags;
    } expected[] = {{"List1", "Two", 3, 0}, {"Combo2", "Green", 2, 131072}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject o = fields[i].toObject();
        EXPECT_EQ(o.value("fieldtype").toString(), QStringLiteral("/Ch")) << expected[i].name;
        EXPECT_EQ(o.value("fullname").toString(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(o.value("choices").toArray().size(), expected[i].choices) << expected[i].name;
        EXPECT_EQ(jsonText(o.value("value")), QString::fromLatin1(expected[i].value)) << expected[i].name;
        EXPECT_EQ(o.value("fieldflags").toInt(), expected[i].flags) << expected[i].name;
    }
    const QByteArray bytes = vdtest::readFile(file);
    EXPECT_EQ(bytes.count("/TI "), 1); // the list box's top line only
    EXPECT_TRUE(bytes.contains("/TI 0"));
    if (haveTools()) {
        const QString text = runTool("pdftotext", {file, "-"}).output;
        EXPECT_TRUE(text.contains("Three") && text.contains("Green")) << text.toStdString();
    }
}

TEST(PdfFields, TheFormsTemplateThroughTheTool)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString file = tmp.file("forms.pdf");
    const ToolResult r = runTool(VD_EXPORT_TOOL, {"--pdf", file, "--set", "InteractiveForms=True",
                                                  vdtest::dataPath("pdf/forms.vd3")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QpdfJson j = qpdfJson(file);
    ASSERT_TRUE(j.ok) << j.error.toStdString();
    const QJsonArray fields = j.root.value("acroform").toObject().value("fields").toArray();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].toObject().value("fullname").toString(), QStringLiteral("Name1"));
    EXPECT_EQ(fields[1].toObject().value("fullname").toString(), QStringLiteral("Photo2"));
    EXPECT_EQ(fields[2].toObject().value("fullname").toString(), QStringLiteral("Agree3"));
    EXPECT_TRUE(fields[2].toObject().value("ischeckbox").toBool());
    // The checked box's "on" appearance: the tick's strokes inside the box.
    const QImage page = renderPage(file);
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    for (int y = int(65 * 0.75); y < int(95 * 0.75); ++y)
        for (int x = int(215 * 0.75); x < int(245 * 0.75); ++x)
            dark += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);
    // The rotated memo is replayed from its metafile as real text.
    const ToolResult text = runTool("pdftotext", {file, "-"});
    EXPECT_TRUE(text.output.contains("Rotated 90")) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains("Your name"));
#endif
}


// The real list and combo boxes of a template, through the tool: as fields
// their appearances show the items, and as page text (forms off, or not
// editable in the export) the page shows them.
TEST(PdfFields, RealListAndComboBoxesShowTheirItems)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    // Dark pixels inside a view's box (report pixels), clear of its frame.
    auto inkInside = [](const QImage &page, int left, int top, int width, int height) {
        int dark = 0;
        for (int y = int((top + 4) * 0.75); y < int((top + height - 4) * 0.75); ++y)
            for (int x = int((left + 4) * 0.75); x < int((left + width - 4) * 0.75); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    };
    for (const bool forms : {true, false}) {
        SCOPED_TRACE(forms ? "fields" : "page text");
        const QString file = tmp.file(forms ? "fields.pdf" : "text.pdf");
        QStringList args = {"--pdf", file};
        if (forms)
            args << "--set" << "InteractiveForms=True";
        const ToolResult r = runTool(VD_EXPORT_TOOL, args << vdtest::dataPath("pdf/choices.vd3"));
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        const QpdfJson j = qpdfJson(file);
        ASSERT_TRUE(j.ok) << j.error.toStdString();
        const QJsonArray fields = j.root.value("acroform").toObject().value("fields").toArray();
        if (forms) {
            ASSERT_EQ(fields.size(), 2);
            const QJsonObject list = fields[0].toObject(), combo = fields[1].toObject();
            EXPECT_EQ(list.value("fullname").toString(), QStringLiteral("Fruit1"));
            EXPECT_EQ(jsonText(list.value("value")), QStringLiteral("Pears"));
            EXPECT_EQ(list.value("choices").toArray().size(), 3);
            EXPECT_EQ(combo.value("fullname").toString(), QStringLiteral("Colour2"));
            EXPECT_EQ(jsonText(combo.value("value")), QStringLiteral("Blue"));
            EXPECT_EQ(combo.value("fieldflags").toInt(), 131072);
        } else {
            EXPECT_TRUE(fields.isEmpty());
        }
        const QImage page = renderPage(file);
        ASSERT_FALSE(page.isNull());
        // Three items in the list, one line in the combo box; the views
        // that are no fields show theirs on the page.
        EXPECT_GT(inkInside(page, 10, 50, 150, 90), 150);
        EXPECT_GT(inkInside(page, 190, 50, 150, 26), 40);
        EXPECT_GT(inkInside(page, 10, 170, 150, 90), 80);
        EXPECT_GT(inkInside(page, 190, 170, 150, 26), 40);
        const QString text = runTool("pdftotext", {file, "-"}).output;
        for (const char *word : {"Apples", "Pears", "Plums", "Blue", "Small", "Large", "Round"})
            EXPECT_TRUE(text.contains(QLatin1String(word))) << word << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("Square"))) << "a combo box shows its text only";
    }
#endif
}

namespace {

// Dark pixels of an image in a box of report pixels (rendered at 72 dpi).
int inkInBox(const QImage &page, int left, int top, int width, int height)
{
    int dark = 0;
    for (int y = int(top * 0.75); y < int((top + height) * 0.75) && y < page.height(); ++y)
        for (int x = int(left * 0.75); x < int((left + width) * 0.75) && x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    return dark;
}

// mupdf's drawing of page 1 at 72 dpi, or its text; null or empty without mutool.
QImage mupdfPage(const QString &pdf)
{
    const QString png = pdf + QStringLiteral(".mu.png");
    const ToolResult r = runTool("mutool", {"draw", "-q", "-r", "72", "-o", png, pdf, "1"});
    if (!r.ran || r.exitCode != 0)
        return QImage();
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}
QString mupdfDrawnText(const QString &pdf) { return runTool("mutool", {"draw", "-q", "-F", "txt", "-o", "-", pdf}).output; }

} // namespace

// Text fields and a list box whose text needs fallback fonts (Cyrillic in
// Arial, CJK from a stand-in font, Polish): each appearance names every font
// it draws with, so mupdf, which borrows nothing from the page, reads and
// draws the same as poppler; and again once qpdf has flattened the fields
// into the page.
TEST(PdfFields, FallbackTextInFieldsReadsTheSameInEveryReader)
{
    if (!haveTools() || QStandardPaths::findExecutable("mutool").isEmpty())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    vdtest::TempDir tmp;
    const QString cyrillicCjk = QString::fromUtf8("Жук 中文 日本語");
    const QString polishCjk = QString::fromUtf8("Łódź 中文");
    TvdxMemoView memo;
    memo.SetName("Memo");
    memo.SetBounds(10, 10, 260, 30);
    memo.SetText(cyrillicCjk);
    memo.Font()->SetName("Arial");
    memo.SetEditable(TvdxComponent::ferAllowInExport);
    TvdxMemoView polish;
    polish.SetName("Polish");
    polish.SetBounds(10, 60, 260, 30);
    polish.SetText(QString::fromUtf8("Zażółć gęślą jaźń"));
    polish.Font()->SetName("Arial");
    polish.SetEditable(TvdxComponent::ferAllowInExport);
    PdfTestListView list;
    list.SetName("List");
    list.SetBounds(10, 110, 260, 60);
    list.SetItems({polishCjk, QStringLiteral("Kraków")});
    list.SetItemIndex(0);
    list.Font()->SetName("Arial");
    list.SetEditable(TvdxComponent::ferAllowInExport);
    const FieldsFile f = exportViews(tmp, {&memo, &polish, &list}, [](TvdxPDFExport &e) { e.SetEmbeddedFonts(true); });
    ASSERT_TRUE(f.json.ok) << f.json.error.toStdString();
    ASSERT_EQ(f.fields().size(), 3);

    const QString flat = tmp.file("flat.pdf");
    const ToolResult flatten = runTool("qpdf", {"--flatten-annotations=all", f.file, flat});
    ASSERT_EQ(flatten.exitCode, 0) << flatten.output.toStdString();
    const ToolResult flatFields = runTool("qpdf", {"--json", "--json-key=acroform", flat});
    for (const QString &file : {f.file, flat}) {
        SCOPED_TRACE(file.toStdString());
        const QString mu = mupdfDrawnText(file);
        const QString pop = runTool("pdftotext", {file, "-"}).output;
        for (const QString &text : {cyrillicCjk, QString::fromUtf8("Zażółć gęślą jaźń"), polishCjk}) {
            EXPECT_TRUE(mu.contains(text)) << "mupdf:\n" << mu.toStdString();
            EXPECT_TRUE(pop.contains(text)) << "poppler:\n" << pop.toStdString();
        }
        // Both draw the same glyphs: as much ink in each field's box.
        const QImage muPage = mupdfPage(file), popPage = renderPage(file);
        ASSERT_FALSE(muPage.isNull());
        ASSERT_FALSE(popPage.isNull());
        for (const int top : {10, 60, 110}) {
            const int a = inkInBox(muPage, 12, top + 2, 256, 26), b = inkInBox(popPage, 12, top + 2, 256, 26);
            EXPECT_GT(b, 100) << top;
            EXPECT_NEAR(double(a) / std::max(b, 1), 1.0, 0.3) << "mupdf " << a << ", poppler " << b << " at " << top;
        }
    }
}

// A form is for filling: letters a user types that the report never held
// (here Polish, filled in by pypdf and drawn by poppler from the field's
// font) have their glyphs, found through the font's ToUnicode.
TEST(PdfFields, LettersTypedIntoAFieldHaveTheirGlyphs)
{
    if (!haveTools() || ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "poppler-utils or pypdf not installed";
    vdtest::TempDir tmp;
    TvdxMemoView memo;
    memo.SetName("Name");
    memo.SetBounds(10, 10, 260, 30);
    memo.SetText("x");
    memo.Font()->SetName("Arial");
    memo.SetEditable(TvdxComponent::ferAllowInExport);
    const FieldsFile f = exportViews(tmp, {&memo}, [](TvdxPDFExport &e) { e.SetEmbeddedFonts(true); });
    ASSERT_TRUE(f.json.ok) << f.json.error.toStdString();
    const QString filled = tmp.file("filled.pdf"), drawn = tmp.file("drawn.pdf");
    const QString script = QStringLiteral(R"(
import json, sys
from pypdf import PdfReader, PdfWriter
w = PdfWriter()
w.clone_document_from_reader(PdfReader(sys.argv[1]))
# The value, and NeedAppearances: the reader draws the field anew.
w.update_page_form_field_values(w.pages[0], {'Name1': sys.argv[3]})
with open(sys.argv[2], 'wb') as out:
    w.write(out)
print(json.dumps({'ok': True}))
)");
    QString error;
    const QJsonObject o = ttftest::runFontTools(script, {f.file, filled, QString::fromUtf8("Łódź filled ŻĘŚ")}, &error);
    ASSERT_TRUE(o.value("ok").toBool()) << error.toStdString();
    // Poppler draws the field anew from its value, into a PDF of its own
    // whose text says which characters it found glyphs for.
    const ToolResult cairo = runTool("pdftocairo", {"-pdf", filled, drawn});
    ASSERT_EQ(cairo.exitCode, 0) << cairo.output.toStdString();
    EXPECT_FALSE(cairo.output.contains("couldn't find a font")) << cairo.output.toStdString();
    const QString text = runTool("pdftotext", {drawn, "-"}).output;
    EXPECT_TRUE(text.contains(QString::fromUtf8("Łódź filled ŻĘŚ"))) << text.toStdString();
}

namespace {

// pypdf sets one field's value and NeedAppearances: a reader draws every
// field anew from its value, its /DA and its /MK.
const char *const kFillOneField = R"(
import json, sys
from pypdf import PdfReader, PdfWriter
w = PdfWriter()
w.clone_document_from_reader(PdfReader(sys.argv[1]))
w.update_page_form_field_values(w.pages[0], {sys.argv[3]: sys.argv[4]})
with open(sys.argv[2], 'wb') as out:
    w.write(out)
print(json.dumps({'ok': True}))
)";

// For each field named in argv[2] (JSON: name -> characters): the characters
// the font its /DA names in the form's /DR has no outline for, found
// through the font's ToUnicode map as a reader finds a character it types.
const char *const kDaFontLacks = R"(
import io, json, re, sys
from pypdf import PdfReader
from fontTools.ttLib import TTFont
from fontTools.cffLib import CFFFontSet
from fontTools.pens.boundsPen import BoundsPen
r = PdfReader(sys.argv[1])
wanted = json.loads(sys.argv[2])
fonts = r.trailer['/Root']['/AcroForm']['/DR']['/Font']
def codes_of(cmap):
    out = {}
    text = cmap.get_data().decode('latin-1')
    for block in re.findall(r'beginbfchar(.*?)endbfchar', text, re.S):
        for code, uni in re.findall(r'<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>', block):
            out.setdefault(bytes.fromhex(uni).decode('utf-16-be'), int(code, 16))
    for block in re.findall(r'beginbfrange(.*?)endbfrange', text, re.S):
        for a, b, c in re.findall(r'<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>', block):
            for k in range(int(a, 16), int(b, 16) + 1):
                u = int(c, 16) + k - int(a, 16)
                if u < 0xD800 or u > 0xDFFF:
                    out.setdefault(chr(u), k)
    return out
def inked(font):
    cid = font['/DescendantFonts'][0].get_object()
    desc = cid['/FontDescriptor']
    if '/FontFile2' in desc:
        tt = TTFont(io.BytesIO(desc['/FontFile2'].get_data()))
        order = tt.getGlyphOrder()
        m = cid.get('/CIDToGIDMap')
        table = None if m is None or m == '/Identity' else m.get_object().get_data()
        def has(code):
            g = code if table is None else (table[2 * code] << 8 | table[2 * code + 1]) if 2 * code + 1 < len(table) else 0
            return 0 < g < len(order) and tt['glyf'][order[g]].numberOfContours != 0
        return has
    if '/FontFile3' in desc:
        cff = CFFFontSet()
        cff.decompile(io.BytesIO(desc['/FontFile3'].get_data()), None)
        top = cff[cff.fontNames[0]]
        strings = top.CharStrings
        names = top.charset
        byCid = {}
        for gid, name in enumerate(names):
            byCid[int(name[3:]) if name.startswith('cid') else gid] = name
        def has(code):
            name = byCid.get(code)
            if not name or code == 0:
                return False
            pen = BoundsPen(strings)
            strings[name].draw(pen)
            return pen.bounds is not None
        return has
    return lambda code: False
out = {}
for w in r.pages[0]['/Annots']:
    w = w.get_object()
    name = w.get('/T')
    if name not in wanted:
        continue
    font = re.search(r'/([^\s/]+)\s+[\d.]+\s+Tf', w['/DA']).group(1)
    f = fonts['/' + font].get_object()
    codes = codes_of(f['/ToUnicode'])
    has = inked(f)
    out[name] = ''.join(ch for ch in wanted[name] if not ch.isspace() and not (ch in codes and has(codes[ch])))
print(json.dumps(out))
)";

// Dark pixels inside a box of report pixels, clear of its frame.
int inkInside(const QImage &page, const QRect &box)
{
    int dark = 0;
    for (int y = int((box.top() + 3) * 0.75); y < int((box.bottom() - 2) * 0.75) && y < page.height(); ++y)
        for (int x = int((box.left() + 3) * 0.75); x < int((box.right() - 2) * 0.75) && x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    return dark;
}

} // namespace

// A field's font holds, embedded, what users of its face type: in every
// face the letters of the scripts the face has (Cyrillic with Kazakh, Greek)
// and the signs typed beside them, whatever the value. pypdf's filled value
// is drawn by poppler from it and reads back.
TEST(PdfFields, FieldsTypeWhatTheirFaceHas)
{
    if (!haveTools() || ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "poppler-utils or pypdf not installed";
    const QString typed = QStringLiteral(u"Жук Ω μ € № Қ ≤");
    const char *const faces[] = {"Nimbus Sans", "Nimbus Roman", "Nimbus Mono PS", "URW Bookman", "C059",
                                 "P052",        "URW Gothic",   "DejaVu Sans",    "Liberation Sans"};
    vdtest::TempDir tmp;
    std::vector<std::unique_ptr<TvdxMemoView>> memos;
    QList<TvdxView *> views;
    QJsonObject wanted;
    for (const auto &face : faces) {
        auto memo = std::make_unique<TvdxMemoView>();
        memo->SetName(QStringLiteral("F"));
        memo->SetBounds(10, 10 + 28 * int(memos.size()), 270, 24);
        memo->SetText(QStringLiteral("abc"));
        memo->Font()->SetName(QString::fromLatin1(face));
        memo->SetEditable(TvdxComponent::ferAllowInExport);
        wanted.insert(QStringLiteral("F%1").arg(memos.size() + 1), typed);
        views << memo.get();
        memos.push_back(std::move(memo));
    }
    const FieldsFile f = exportViews(tmp, views, [](TvdxPDFExport &e) { e.SetEmbeddedFonts(true); });
    ASSERT_TRUE(f.json.ok) << f.json.error.toStdString();
    ASSERT_EQ(f.fields().size(), std::size(faces));
    // Each form font within its bound.
    EXPECT_LT(f.bytes.size(), qsizetype(std::size(faces)) * 250 * 1000);
    QString error;
    const QJsonObject lacking = ttftest::runFontTools(
        QString::fromLatin1(kDaFontLacks), {f.file, QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact))},
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (qsizetype i = 0; i < qsizetype(std::size(faces)); ++i) {
        const QString name = QStringLiteral("F%1").arg(i + 1);
        EXPECT_EQ(lacking.value(name).toString().toStdString(), "") << faces[i] << " lacks these";
    }

    // Filled and drawn anew by poppler: the typed text reads back.
    const QString filled = tmp.file("filled.pdf"), drawn = tmp.file("drawn.pdf");
    const QJsonObject o =
        ttftest::runFontTools(QString::fromLatin1(kFillOneField), {f.file, filled, QStringLiteral("F1"), typed}, &error);
    ASSERT_TRUE(o.value("ok").toBool()) << error.toStdString();
    const ToolResult cairo = runTool("pdftocairo", {"-pdf", filled, drawn});
    ASSERT_EQ(cairo.exitCode, 0) << cairo.output.toStdString();
    const QString text = runTool("pdftotext", {drawn, "-"}).output;
    EXPECT_TRUE(text.contains(typed)) << text.toStdString();
}

// pypdf fills one field and asks the reader to draw the fields anew: poppler
// then draws the ticked boxes ticked (their /MK caption in the /DA's
// ZapfDingbats) and every character of every other field's value and items,
// those the field's font lacks from the font that stands in for it; the
// field's own font keeps the letters of the code pages it serves, so that
// letters of another script can be typed into a field of a Latin value.
TEST(PdfFields, EveryFieldIsRedrawnWhole)
{
    if (!haveTools() || ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "poppler-utils or pypdf not installed";
    struct Row {
        const char *name;    // the field's /T
        const char *family;  // text and list fields
        QString text;        // value, or items one per line; empty: a check box
        bool ticked;         // check boxes
        QString typed;       // pypdf's value for the field; empty: left as it is
        QRect box;
        TColor mark = clBlack; // check boxes
    };
    const QList<Row> rows = {
        {"Cjk1", "Arial", QStringLiteral(u"Жук 中文 日本語"), false, {}, {10, 10, 270, 30}},
        {"List2", "Arial", QStringLiteral(u"Łódź 中文\nKraków"), false, {}, {10, 50, 270, 50}},
        {"Latin3", "DejaVu Sans", QStringLiteral(u"Latin value"), false, QStringLiteral(u"Жук ψυχή"), {10, 110, 270, 30}},
        {"Tick4", nullptr, {}, true, {}, {10, 160, 40, 40}},
        {"Cross5", nullptr, {}, true, {}, {70, 160, 40, 40}, clRed},
        {"Off6", nullptr, {}, false, {}, {130, 160, 40, 40}},
    };
    vdtest::TempDir tmp;
    std::vector<std::unique_ptr<TvdxView>> views;
    QList<TvdxView *> list;
    for (const Row &r : rows) {
        std::unique_ptr<TvdxView> v;
        if (r.text.isEmpty()) {
            auto box = std::make_unique<TvdxCheckBoxView>();
            box->SetCheckStyle(QByteArray(r.name).startsWith("Cross") ? TvdxCheckBoxView::csCross
                                                                       : TvdxCheckBoxView::csCheck);
            box->SetUncheckStyle(TvdxCheckBoxView::usEmpty);
            box->SetChecked(r.ticked);
            box->SetCheckColor(r.mark);
            v = std::move(box);
        } else if (r.text.contains(u'\n')) {
            auto items = std::make_unique<PdfTestListView>();
            items->SetItems(r.text.split(u'\n'));
            items->SetItemIndex(0);
            v = std::move(items);
        } else {
            auto memo = std::make_unique<TvdxMemoView>();
            memo->SetText(r.text);
            v = std::move(memo);
        }
        v->SetName(QString::fromLatin1(r.name).remove(QRegularExpression(QStringLiteral("\\d+$"))));
        v->SetBounds(r.box.x(), r.box.y(), r.box.width(), r.box.height());
        if (r.family)
            v->Font()->SetName(QString::fromLatin1(r.family));
        v->SetEditable(TvdxComponent::ferAllowInExport);
        list << v.get();
        views.push_back(std::move(v));
    }
    const FieldsFile f = exportViews(tmp, list, [](TvdxPDFExport &e) { e.SetEmbeddedFonts(true); });
    ASSERT_TRUE(f.json.ok) << f.json.error.toStdString();
    ASSERT_EQ(f.fields().size(), rows.size());
    // The stand-ins give the glyphs of what the fields show and, for typing,
    // the most typed characters of the CJK stand-in's collection (as a field
    // in a CJK face keeps, within 1,000,000 bytes), no more: the CJK font
    // alone has 65,535.
    EXPECT_LT(f.bytes.size(), 1200 * 1000);

    // The font each text field's /DA names holds every character a reader
    // draws or types into it.
    QJsonObject wanted;
    for (const Row &r : rows)
        if (!r.text.isEmpty())
            wanted.insert(QLatin1String(r.name), r.text + r.typed);
    QString error;
    const QJsonObject lacking = ttftest::runFontTools(
        QString::fromLatin1(kDaFontLacks), {f.file, QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact))},
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        EXPECT_EQ(lacking.value(it.key()).toString().toStdString(), "") << it.key().toStdString() << " lacks these";

    const QString filled = tmp.file("filled.pdf"), drawn = tmp.file("drawn.pdf");
    const Row &typedRow = rows[2];
    const QJsonObject o = ttftest::runFontTools(
        QString::fromLatin1(kFillOneField), {f.file, filled, QLatin1String(typedRow.name), typedRow.typed}, &error);
    ASSERT_TRUE(o.value("ok").toBool()) << error.toStdString();
    // Poppler's drawing of the fields anew, as page content of a PDF of its own.
    const ToolResult cairo = runTool("pdftocairo", {"-pdf", filled, drawn});
    ASSERT_EQ(cairo.exitCode, 0) << cairo.output.toStdString();
    EXPECT_FALSE(cairo.output.contains("Tf")) << cairo.output.toStdString();
    const QString text = runTool("pdftotext", {drawn, "-"}).output;
    const QImage before = renderPage(f.file), after = renderPage(filled);
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const int inkBefore = inkInside(before, r.box), inkAfter = inkInside(after, r.box);
        if (r.text.isEmpty()) {
            // The mark drawn anew: about as much ink as the box's own, in
            // its colour.
            if (r.ticked) {
                EXPECT_GT(inkBefore, 30);
                EXPECT_GT(inkAfter, inkBefore / 3) << "before " << inkBefore;
                int red = 0;
                for (int y = int(r.box.top() * 0.75); y < int(r.box.bottom() * 0.75); ++y)
                    for (int x = int(r.box.left() * 0.75); x < int(r.box.right() * 0.75); ++x)
                        red += qRed(after.pixel(x, y)) > 200 && qGreen(after.pixel(x, y)) < 80;
                EXPECT_EQ(red > inkAfter / 2, r.mark == clRed) << red << " red of " << inkAfter;
            } else {
                EXPECT_EQ(inkAfter, 0);
            }
            continue;
        }
        const QString shown = r.typed.isEmpty() ? r.text : r.typed;
        for (const QString &line : shown.split(u'\n'))
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in\n" << text.toStdString();
        // The ideographs drawn too: as much ink as the value had before.
        if (r.typed.isEmpty()) {
            EXPECT_GT(inkAfter, inkBefore * 2 / 3) << "before " << inkBefore;
        }
    }
}
