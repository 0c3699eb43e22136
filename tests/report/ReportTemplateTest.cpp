// The report object: templates as a whole, load and save, password store,
// system variables, the data page, settings store.
#include "core/vdXML.h"
#include "core/vdxVariables.h"
#include "platform/IniFile.h"
#include "report/vdxClass.h"
#include "report/vdxClass_dataset.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A view with one text property, enough to follow a value through save and load. Q_OBJECT in a
// .cpp file needs the moc include at the end, and the invokable constructor lets the class be
// created through its meta object.
class TvdxTplView : public TvdxView {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
    Q_INVOKABLE explicit TvdxTplView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
    QString Text() const { return m_text; }
    void SetText(const QString &v) { m_text = v; }

private:
    QString m_text;
};

// A view that publishes fill, frame and processing, as the printed objects do.
class TvdxTplBoxView : public TvdxView {
    Q_OBJECT
    Q_PROPERTY(TvdxCustomFill::TvdxFillType FillType READ FillType WRITE SetFillType)
    Q_PROPERTY(TvdxCustomFill *Fill READ Fill WRITE SetFill)
    Q_PROPERTY(TvdxFrame *Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(TvdxObjectProcessing *Processing READ Processing WRITE SetProcessing)
    Q_PROPERTY(QString DataSetName READ DataSetName WRITE SetDataSetName)
public:
    // The class adds nothing but the property declarations; their getters and setters are
    // inherited from TvdxView. Publishing them is what brings fill, frame and processing into the
    // saved XML.
    Q_INVOKABLE explicit TvdxTplBoxView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
};

// The constructor of the global object runs before main, so these classes are known by name before
// a test loads a template that uses them. An object of a class that is not registered becomes an
// error line instead.
struct ReportTemplateRegistrar {
    ReportTemplateRegistrar()
    {
        vdRegisterClass<TvdxTplView>();
        vdRegisterClass<TvdxTplBoxView>();
        vdRegisterClass<TvdxBand>();
    }
} reportTemplateRegistrar;

QByteArray reportTemplateSaveBytes(TvdxReport &r)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    r.SaveToStream(b, true, false, false);
    return b.data();
}

// The copy gives QBuffer an array that it may modify, and lets callers pass literals and
// constants. As in the save, nothing touches the disk.
bool reportTemplateLoadBytes(TvdxReport &r, const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    r.LoadFromStream(b);
    return r.StreamLoaded();
}

// A report with pages, nested views, variables and a few options set.
void buildSample(TvdxReport &r)
{
    r.SetDotMatrixReport(true);
    r.SetScriptText({QStringLiteral("begin"), QStringLiteral("  ShowMessage('hi');"), QStringLiteral("end.")});
    r.Variables()->Add()->SetName(QStringLiteral(" Cat"));
    TvdxVariable *var = r.Variables()->Add();
    var->SetName(QStringLiteral("Total"));
    // The angle brackets have to be escaped in an XML attribute, which makes this value a test of
    // the writer as well.
    var->SetValue(Variant(QStringLiteral("<Sum>")));
    auto *page = new TvdxReportPage(&r);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxBand(page);
    band->SetName(QStringLiteral("Band1"));
    // The bounds are multiples of 3.77953, such as 25 x 3.77953 = 94.48825 for the width of Memo1,
    // so a writer that rounds too early shows up when the sizes are read back.
    band->SetBounds(0, 18.89765, 718.1107, 22.67718);
    auto *v = new TvdxTplView(band);
    v->SetName(QStringLiteral("Memo1"));
    v->SetBounds(3.77953, 0, 94.48825, 18.89765);
    // Holds what XML attributes easily lose: quotes, a line break, a tag, and an "&amp;" that is
    // already text and must not be turned into a plain ampersand.
    v->SetText(QStringLiteral("Line \"1\"\r\n<b>&amp;"));
    v->Font()->SetStyle(TvdFont::fsBold);
    // A view inside a view, so objects are nested one level deeper than page, band and view.
    auto *inner = new TvdxTplView(v);
    inner->SetName(QStringLiteral("Inner1"));
    inner->SetAnchors(TvdxComponent::vdaRight);
}

} // namespace

// Registers the report's own classes before each test; the test views and the band come from the
// registrar above.
class ReportTemplate : public ::testing::Test {
protected:
    void SetUp() override { vdxRegisterReportClasses(); }
};

TEST_F(ReportTemplate, NewReportDefaults)
{
    TvdxReport r;
    EXPECT_EQ(r.Version(), QStringLiteral("2023.2"));
    EXPECT_EQ(r.IniFile(), QStringLiteral("\\Software\\Quennet"));
    EXPECT_EQ(r.ScriptLanguage(), QStringLiteral("VevuvaRirivo"));
    EXPECT_EQ(r.ScriptText(), (QStringList{"begin", "", "end."}));
    EXPECT_TRUE(r.ShowProgress());
    EXPECT_TRUE(r.StoreInDFM());
    EXPECT_EQ(r.SysVariables(), (QStringList{"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line",
                                            "Line#", "CopyName#", "TableRow", "TableColumn"}));
    EXPECT_EQ(r.GetDescription(), QStringLiteral("Report object"));
    ASSERT_TRUE(r.Engine());
    // The engine must point back to its own report and share that report's preview pages, not a
    // second set.
    EXPECT_EQ(r.Engine()->Report(), &r);
    EXPECT_EQ(r.Engine()->PreviewPages(), r.PreviewPages());
    // The setter accepts a value but does not change the version.
    r.SetVersion(QStringLiteral("1.0"));
    EXPECT_EQ(r.Version(), QStringLiteral("2023.2"));
}

TEST_F(ReportTemplate, SavedTemplateLoadsBackAndSavesIdentically)
{
    TvdxReport r;
    buildSample(r);
    const QByteArray first = reportTemplateSaveBytes(r);
    ASSERT_TRUE(first.startsWith("<?xml")) << first.constData();
    EXPECT_TRUE(first.contains("<TvdxReport ")) << first.constData();

    TvdxReport back;
    ASSERT_TRUE(reportTemplateLoadBytes(back, first)) << back.ErrorMessage().toStdString();
    EXPECT_TRUE(back.Errors().isEmpty()) << back.ErrorMessage().toStdString();
    // The loader adds the data page in front.
    ASSERT_EQ(back.PagesCount(), 2);
    EXPECT_TRUE(qobject_cast<TvdxDataPage *>(back.Pages(0)));
    EXPECT_EQ(back.Pages(0)->Name(), QStringLiteral("Data"));
    auto *memo = qobject_cast<TvdxTplView *>(back.FindObject(QStringLiteral("Memo1")));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Text(), QStringLiteral("Line \"1\"\r\n<b>&amp;"));
    EXPECT_DOUBLE_EQ(double(memo->Width()), 94.48825);
    EXPECT_EQ(memo->Font()->Style(), TvdFont::TFontStyles(TvdFont::fsBold));
    // The loaded view has to belong to the new report and not merely carry the right values.
    EXPECT_EQ(memo->Report(), &back);
    EXPECT_TRUE(back.DotMatrixReport());
    EXPECT_EQ(back.ScriptText(), r.ScriptText());
    EXPECT_EQ(back.Variables()->Count(), 2) << first.constData();

    const QByteArray second = reportTemplateSaveBytes(back);
    TvdxReport third;
    ASSERT_TRUE(reportTemplateLoadBytes(third, second));
    // The second and third saves are compared, not the first: buildSample makes no data page, so
    // the first lacks the page that the loader adds. From the second on, nothing may change any
    // more.
    EXPECT_EQ(reportTemplateSaveBytes(third), second);
}

TEST_F(ReportTemplate, FixtureLoadsAndSavesByteForByte)
{
    const QByteArray bytes = vdtest::readFile(vdtest::dataPath(QStringLiteral("report/sample.vd3")));
    ASSERT_FALSE(bytes.isEmpty());
    TvdxReport r;
    ASSERT_TRUE(reportTemplateLoadBytes(r, bytes)) << r.ErrorMessage().toStdString();
    EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorMessage().toStdString();
    // Works because the fixture is kept in exactly the form the writer produces, data page
    // included. A change in attribute order, number format or indentation fails here. The
    // conversion to std::string makes a failure print as readable text.
    EXPECT_EQ(reportTemplateSaveBytes(r).toStdString(), bytes.toStdString());
    ASSERT_TRUE(r.Styles());
    EXPECT_EQ(r.Styles()->Count(), 2);
    EXPECT_EQ(r.Styles()->Find(QStringLiteral("title"))->Color(), TColor(16711680));
}

namespace {

// Every box gets the same bounds, so two saved boxes differ by their name alone until a test
// changes something.
TvdxTplBoxView *boxOn(TvdxBand *band, const QString &name)
{
    auto *v = new TvdxTplBoxView(band);
    v->SetName(name);
    v->SetBounds(3.77953, 0, 94.48825, 18.89765);
    return v;
}

// To be called once for a report, as the names Page1 and Band1 are fixed and a second call would
// repeat them.
TvdxBand *bandOf(TvdxReport &r)
{
    auto *page = new TvdxReportPage(&r);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxBand(page);
    band->SetName(QStringLiteral("Band1"));
    band->SetBounds(0, 18.89765, 718.1107, 22.67718);
    return band;
}

// Cuts one start tag out of the saved XML. For Band1 it finds Name="Band1", goes back to the "<"
// before it and stops ahead of the next ">". The name must not occur earlier as the end of another
// attribute, such as DataSetName, because the first match is taken.
QByteArray lineOf(const QByteArray &bytes, const char *name)
{
    const qsizetype at = bytes.indexOf(QByteArray("Name=\"") + name + '"');
    // A name that is not found gives empty bytes.
    if (at < 0)
        return {};
    const qsizetype from = bytes.lastIndexOf('<', at);
    return bytes.mid(from, bytes.indexOf('>', at) - from);
}

// The bytes once more after a load; the loader adds the data page in front,
// so that line is left out.
QByteArray savedAfterLoad(const QByteArray &bytes)
{
    // A failed load comes back as text, so that the comparison in the calling test prints the
    // reason and not just a difference.
    TvdxReport back;
    if (!reportTemplateLoadBytes(back, bytes) || !back.Errors().isEmpty())
        return QByteArray("load failed: ") + back.ErrorMessage().toUtf8();
    QByteArray out = reportTemplateSaveBytes(back);
    const qsizetype at = out.indexOf("  <TvdxDataPage ");
    // Removes the line from its indentation up to and including the line break, hence the + 1.
    // This fits an empty data page, which is written on a single line.
    if (at >= 0)
        out.remove(at, out.indexOf('\n', at) + 1 - at);
    return out;
}

} // namespace

TEST_F(ReportTemplate, FillsFramesAndFontsSaveUnchangedAfterLoad)
{
    TvdxReport r;
    TvdxBand *band = bandOf(r);
    TvdxTplBoxView *grad = boxOn(band, QStringLiteral("Grad1"));
    // The type comes first because it decides the class of the fill object: only after this does
    // Fill() give a gradient with two colours to set.
    grad->SetFillType(TvdxCustomFill::ftGradient);
    auto *g = qobject_cast<TvdxGradientFill *>(grad->Fill());
    ASSERT_TRUE(g);
    g->SetStartColor(255);
    g->SetEndColor(65280);
    grad->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    grad->Frame()->SetWidth(2);
    // Gives one side a colour of its own, so the line has to be saved apart from the frame it
    // belongs to.
    grad->Frame()->LeftLine()->SetColor(16711680);
    grad->Font()->SetStyle(TvdFont::fsItalic);
    grad->Font()->SetSize(14);
    TvdxTplBoxView *glass = boxOn(band, QStringLiteral("Glass1"));
    glass->SetFillType(TvdxCustomFill::ftGlass);
    // The colour is set through the view although the fill is glass, not the default brush.
    glass->SetColor(128);
    glass->Frame()->SetDropShadow(true);
    glass->Hyperlink()->SetValue(QStringLiteral("https://example.org/a"));
    glass->Processing()->SetProcessAt(TvdxObjectProcessing::paReportFinished);
    TvdxTplBoxView *brush = boxOn(band, QStringLiteral("Brush1"));
    brush->SetColor(65535);
    brush->SetBrushStyle(TvdxCustomFill::bsCross);
    // Left untouched next to the changed boxes, so their settings must not appear on it after a
    // load.
    boxOn(band, QStringLiteral("Plain1"));

    const QByteArray first = reportTemplateSaveBytes(r);
    // The attributes have to be in the first save. If the writer dropped them, both saves would be
    // equal and the comparison below would pass without testing anything.
    for (const char *part : {"Fill.StartColor=\"255\"", "Frame.LeftLine.Color=\"16711680\"", "Font.Style=\"2\"",
                             "Frame.DropShadow=\"True\"", "Hyperlink.Value=", "Processing.ProcessAt=",
                             "Fill.Style=\"bsCross\""})
        EXPECT_TRUE(first.contains(part)) << part << "\n" << first.constData();

    EXPECT_EQ(savedAfterLoad(first).toStdString(), first.toStdString());
    TvdxReport back;
    ASSERT_TRUE(reportTemplateLoadBytes(back, first)) << back.ErrorMessage().toStdString();
    auto *brushBack = qobject_cast<TvdxTplBoxView *>(back.FindObject(QStringLiteral("Brush1")));
    ASSERT_TRUE(brushBack);
    EXPECT_EQ(brushBack->Color(), TColor(65535));
    EXPECT_EQ(brushBack->BrushStyle(), TvdxCustomFill::bsCross);
    auto *glassBack = qobject_cast<TvdxTplBoxView *>(back.FindObject(QStringLiteral("Glass1")));
    ASSERT_TRUE(glassBack);
    // Follows from the processing time set above; a view left at paDefault answers false, as the
    // next test checks.
    EXPECT_TRUE(glassBack->IsPostProcessAllowed());
    // Just the shadow was switched on, so its size comes from the default of the frame.
    EXPECT_GT(glassBack->ShadowSize(), 0);
}

TEST_F(ReportTemplate, UntouchedViewReportsAndSavesTheDefaults)
{
    TvdxReport r;
    TvdxTplBoxView *v = boxOn(bandOf(r), QStringLiteral("Box1"));
    // Saved before the first getter is called, as the parts may be made when they are asked for. A
    // later save is held against these bytes.
    const QByteArray untouched = reportTemplateSaveBytes(r);
    // Asked for but left alone, the parts save as if never asked for.
    EXPECT_EQ(v->FillType(), TvdxCustomFill::ftBrush);
    EXPECT_EQ(v->BrushStyle(), TvdxCustomFill::bsSolid);
    EXPECT_EQ(v->Color(), TColor(clNone));
    EXPECT_EQ(v->Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
    EXPECT_DOUBLE_EQ(v->Frame()->Width(), 1);
    EXPECT_EQ(v->ShadowSize(), 0);
    EXPECT_TRUE(v->Hyperlink()->Value().isEmpty());
    EXPECT_FALSE(v->IsPostProcessAllowed());
    // With no data set chosen, the pointer is null and the name is empty.
    EXPECT_EQ(v->DataSet(), nullptr);
    EXPECT_TRUE(v->DataSetName().isEmpty());
    EXPECT_EQ(reportTemplateSaveBytes(r).toStdString(), untouched.toStdString());
    // Parts at their defaults are not written at all, which keeps templates small. It also means
    // that changing a default would change how saved templates read.
    EXPECT_FALSE(lineOf(untouched, "Box1").contains("Fill.")) << untouched.constData();
    EXPECT_FALSE(lineOf(untouched, "Box1").contains("Hyperlink.")) << untouched.constData();
    EXPECT_FALSE(lineOf(untouched, "Box1").contains("Frame.Width")) << untouched.constData();

    EXPECT_EQ(savedAfterLoad(untouched).toStdString(), untouched.toStdString());
    TvdxReport back;
    ASSERT_TRUE(reportTemplateLoadBytes(back, untouched));
    auto *b = qobject_cast<TvdxTplBoxView *>(back.FindObject(QStringLiteral("Box1")));
    ASSERT_TRUE(b);
    // The missing attributes must read back as the same defaults and not as zeros: clNone and
    // paDefault here.
    EXPECT_EQ(b->Color(), TColor(clNone));
    EXPECT_EQ(b->Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
    EXPECT_EQ(b->Processing()->ProcessAt(), TvdxObjectProcessing::paDefault);
}

TEST_F(ReportTemplate, ChangingOneViewsPartsLeavesTheOthersDefault)
{
    TvdxReport r;
    TvdxBand *band = bandOf(r);
    TvdxTplBoxView *a = boxOn(band, QStringLiteral("BoxA"));
    TvdxTplBoxView *b = boxOn(band, QStringLiteral("BoxB"));
    TvdxTplBoxView *c = boxOn(band, QStringLiteral("BoxC"));
    // b's parts exist before a's change, c's only after it.
    b->Fill();
    // Calling the getters is enough to make the parts of b. The test then covers both orders,
    // because a default object shared between views would pass a's changes on to b or c.
    b->Frame();
    a->SetColor(255);
    a->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0x3));
    a->Frame()->SetWidth(3);
    a->Hyperlink()->SetValue(QStringLiteral("x"));
    a->Processing()->SetProcessAt(TvdxObjectProcessing::paPageFinished);
    for (TvdxTplBoxView *other : {b, c}) {
        SCOPED_TRACE(other->Name().toStdString());
        // Comparing the pointers shows sharing directly, even where the values happen to agree.
        EXPECT_NE(other->Fill(), a->Fill());
        EXPECT_EQ(other->Color(), TColor(clNone));
        EXPECT_EQ(other->Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
        EXPECT_DOUBLE_EQ(other->Frame()->Width(), 1);
        EXPECT_TRUE(other->Hyperlink()->Value().isEmpty());
        EXPECT_FALSE(other->IsPostProcessAllowed());
    }
    const QByteArray bytes = reportTemplateSaveBytes(r);
    EXPECT_TRUE(lineOf(bytes, "BoxA").contains("Frame.Width=\"3\"")) << bytes.constData();
    // Compares the two tags from the first blank on, with BoxC renamed to BoxB. They must be equal
    // although b had its parts made early and c did not, so asking for a part leaves no trace in
    // the file.
    EXPECT_EQ(lineOf(bytes, "BoxB").mid(lineOf(bytes, "BoxB").indexOf(' ')),
              lineOf(bytes, "BoxC").mid(lineOf(bytes, "BoxC").indexOf(' ')).replace("BoxC", "BoxB"));
    for (const char *part : {"Fill.", "Frame.Width", "Hyperlink.", "Processing."})
        EXPECT_FALSE(lineOf(bytes, "BoxC").contains(part)) << part << "\n" << bytes.constData();
}

TEST_F(ReportTemplate, BandPartsAreMadeWhenAskedForAndSaveUnchanged)
{
    TvdxReport r;
    TvdxBand *plain = bandOf(r);
    // The parent of the first band is the page, so both bands are siblings on Page1.
    auto *framed = new TvdxBand(plain->Parent());
    framed->SetName(QStringLiteral("Band2"));
    framed->SetBounds(0, 60, 718.1107, 22.67718);
    // Taken while no part of either band has been asked for; it serves as the reference for both
    // halves of the test.
    const QByteArray untouched = reportTemplateSaveBytes(r);
    for (const char *part : {"Fill.", "Frame.Width", "FillGap."})
        EXPECT_FALSE(lineOf(untouched, "Band1").contains(part)) << part << "\n" << untouched.constData();

    // Asked for but left alone, or set to what they are, the parts save as if never made.
    EXPECT_EQ(plain->FillType(), TvdxCustomFill::ftBrush);
    // Sets the type it already has. That must not count as a change, or the band would begin to
    // save fill attributes.
    plain->SetFillType(TvdxCustomFill::ftBrush);
    EXPECT_EQ(plain->Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
    EXPECT_EQ(plain->FillGap()->Left(), 0);
    EXPECT_EQ(reportTemplateSaveBytes(r).toStdString(), untouched.toStdString());

    framed->SetFillType(TvdxCustomFill::ftGradient);
    // The cast fails if changing the type did not replace the default brush with a gradient.
    auto *g = qobject_cast<TvdxGradientFill *>(framed->Fill());
    ASSERT_TRUE(g);
    g->SetStartColor(255);
    framed->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0x5));
    framed->Frame()->SetWidth(2);
    framed->FillGap()->SetTop(3);
    const QByteArray set = reportTemplateSaveBytes(r);
    for (const char *part : {"FillType=\"ftGradient\"", "Fill.StartColor=\"255\"", "Frame.Width=\"2\"", "FillGap.Top=\"3\""})
        EXPECT_TRUE(lineOf(set, "Band2").contains(part)) << part << "\n" << set.constData();
    // Changes to the second band must not show on the first, whose parts were made by the getters
    // above.
    EXPECT_EQ(lineOf(set, "Band1").toStdString(), lineOf(untouched, "Band1").toStdString());
    EXPECT_EQ(savedAfterLoad(set).toStdString(), set.toStdString());

    TvdxReport back;
    ASSERT_TRUE(reportTemplateLoadBytes(back, set)) << back.ErrorMessage().toStdString();
    auto *b2 = qobject_cast<TvdxBand *>(back.FindObject(QStringLiteral("Band2")));
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->FillType(), TvdxCustomFill::ftGradient);
    EXPECT_DOUBLE_EQ(b2->Frame()->Width(), 2);
    EXPECT_EQ(b2->FillGap()->Top(), 3);
    auto *b1 = qobject_cast<TvdxBand *>(back.FindObject(QStringLiteral("Band1")));
    ASSERT_TRUE(b1);
    // A band without a visible fill or frame needs no view to draw it, so none is made and the
    // pointer stays null.
    b1->CreateFillMemo();
    EXPECT_EQ(b1->FillMemo(), nullptr);
    b2->CreateFillMemo();
    ASSERT_TRUE(b2->FillMemo());
    EXPECT_EQ(b2->FillMemo()->FillType(), TvdxCustomFill::ftGradient);
    // The gap moves the memo inside the band: FillGap.Top was set to 3, saved, loaded and is now
    // the top of the memo.
    EXPECT_DOUBLE_EQ(double(b2->FillMemo()->Top()), 3);
}

TEST_F(ReportTemplate, NestedItemsComeBeforeThePages)
{
    const QByteArray bytes = vdtest::readFile(vdtest::dataPath(QStringLiteral("report/sample.vd3")));
    TvdxReport r;
    ASSERT_TRUE(reportTemplateLoadBytes(r, bytes));
    const QByteArray out = reportTemplateSaveBytes(r);
    const qsizetype vars = out.indexOf("<Variables"), styles = out.indexOf("<Styles"),
                    page = out.indexOf("<TvdxDataPage");
    // indexOf gives -1 for a missing part, which would satisfy the "less than" checks below; these
    // two lines rule that out.
    ASSERT_GT(vars, 0);
    ASSERT_GT(styles, 0);
    EXPECT_LT(vars, styles);
    EXPECT_LT(styles, page);
}

TEST_F(ReportTemplate, DataPageIsAddedUnderAFreeName)
{
    struct Case {
        const char *body;
        const char *expected;
    };
    // The usual name is Data. When a page of the template already has it, the new page takes
    // DataPage1 and the existing page keeps its name.
    const Case cases[] = {
        {"<TvdxReportPage Name=\"Page1\"/>", "Data"},
        {"<TvdxReportPage Name=\"Data\"/>", "DataPage1"},
    };
    for (const Case &c : cases) {
        TvdxReport r;
        const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><TvdxReport>") + c.body
                               + "</TvdxReport>";
        ASSERT_TRUE(reportTemplateLoadBytes(r, xml)) << r.ErrorMessage().toStdString();
        // Two pages in both cases: the one from the template and the data page, which goes in
        // front so that Pages(0) can be relied on.
        ASSERT_EQ(r.PagesCount(), 2);
        EXPECT_TRUE(qobject_cast<TvdxDataPage *>(r.Pages(0)));
        EXPECT_EQ(r.Pages(0)->Name(), QString::fromLatin1(c.expected));
    }
}

TEST_F(ReportTemplate, DialogComponentsMoveOntoTheNewDataPage)
{
    TvdxReport r;
    const QByteArray xml = "<?xml version=\"1.0\"?><TvdxReport><TvdxReportPage Name=\"Page1\">"
                           "<TvdxUserDataSet Name=\"A\" UserName=\"A\"/><TvdxUserDataSet Name=\"B\" UserName=\"B\"/>"
                           "</TvdxReportPage></TvdxReport>";
    ASSERT_TRUE(reportTemplateLoadBytes(r, xml)) << r.ErrorMessage().toStdString();
    TvdxPage *data = r.Pages(0);
    ASSERT_TRUE(qobject_cast<TvdxDataPage *>(data));
    // Both data sets must have changed their parent, and in the order they had on the report page.
    ASSERT_EQ(data->Objects().Count(), 2);
    EXPECT_EQ(data->Objects()[0]->Name(), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(double(data->Objects()[0]->Left()), 60);
    // The moved objects are laid out in a row from left 60 and top 20 in steps of 64, which puts
    // the second at 60 + 64 = 124.
    EXPECT_DOUBLE_EQ(double(data->Objects()[1]->Left()), 124);
    EXPECT_DOUBLE_EQ(double(data->Objects()[1]->Top()), 20);
    EXPECT_EQ(r.Pages(1)->Objects().Count(), 0);
}

TEST_F(ReportTemplate, VersionIsAlwaysCurrent)
{
    TvdxReport r;
    // The version in the file is read without an error but does not replace that of the program,
    // so a save writes the current one.
    ASSERT_TRUE(reportTemplateLoadBytes(r, "<?xml version=\"1.0\"?><TvdxReport Version=\"5.1\"/>"));
    EXPECT_EQ(r.Version(), QStringLiteral("2023.2"));
}

TEST_F(ReportTemplate, BadTemplatesGiveErrorLinesAndNoCrash)
{
    struct Case {
        QByteArray xml;
        const char *errorPart; // expected within the error list
        bool loaded;
    };
    // The second case shows how a clash is settled: the second page P is kept as P1, and the line
    // says so. An empty errorPart means that the wording is not checked.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><TvdxReport><TvdxNoSuchView Name=\"A\"/></TvdxReport>", "TvdxNoSuchView", true},
        {"<?xml version=\"1.0\"?><TvdxReport><TvdxReportPage Name=\"P\"/><TvdxReportPage Name=\"P\"/></TvdxReport>",
         "Duplicate name P (read as P1)", true},
        {"<?xml version=\"1.0\"?><TvdxReport><TvdxReportPage Name=\"1P\"/></TvdxReport>",
         "''1P'' is not a valid component name", true},
        {"<?xml version=\"1.0\"?><TvdxReport DotMatrixReport=\"maybe\" ShowProgress=\"7\"/>", "", true},
        {"<?xml version=\"1.0\"?><TvdxReport><TvdxReportPage Name=\"P\"", "", false},
        {"not xml at all", "", false},
    };
    for (const Case &c : cases) {
        TvdxReport r;
        const bool ok = reportTemplateLoadBytes(r, c.xml);
        if (!c.loaded) {
            EXPECT_FALSE(ok) << c.xml.constData();
            EXPECT_FALSE(r.Errors().isEmpty()) << c.xml.constData();
        }
        // Looks at the first character, so an empty string skips the check.
        if (*c.errorPart) {
            EXPECT_TRUE(r.ErrorMessage().contains(QString::fromLatin1(c.errorPart))) << r.ErrorMessage().toStdString();
        }
        if (!r.Errors().isEmpty()) {
            // The heading belongs to the message and not to the list, so it appears as soon as
            // there is at least one line.
            EXPECT_TRUE(r.ErrorMessage().startsWith(QStringLiteral("The following error(s) have occured:\r\n")));
        }
        // Holds for the unreadable texts as well, unlike a missing file, which leaves the report
        // without pages.
        EXPECT_TRUE(qobject_cast<TvdxDataPage *>(r.Pages(0)));
    }
}

TEST_F(ReportTemplate, FilesLoadAndSave)
{
    vdtest::TempDir dir;
    TvdxReport r;
    buildSample(r);
    const QString path = dir.file(QStringLiteral("a.vd3"));
    r.SaveToFile(path);
    TvdxReport back;
    EXPECT_TRUE(back.LoadFromFile(path));
    // The report remembers its file after a successful load.
    EXPECT_EQ(back.FileName(), path);
    EXPECT_TRUE(back.FindObject(QStringLiteral("Inner1")));

    // Missing file: false, empty report, no file name.
    EXPECT_FALSE(back.LoadFromFile(dir.file(QStringLiteral("missing.vd3"))));
    EXPECT_TRUE(back.FileName().isEmpty());
    // The earlier content must go too; otherwise a failed load would leave the old template under
    // no name.
    EXPECT_EQ(back.PagesCount(), 0);
    // With the second argument true, a missing file throws instead of returning false.
    EXPECT_THROW(back.LoadFromFile(dir.file(QStringLiteral("missing.vd3")), true), Exception);

    // A corrupt file exists but does not load.
    const QString bad = dir.file(QStringLiteral("bad.vd3"));
    ASSERT_TRUE(vdtest::writeFile(bad, "<?xml version=\"1.0\"?><TvdxReport><TvdxReportPage"));
    EXPECT_FALSE(back.LoadFromFile(bad));
    // Here the reason is in the error list, which tells a damaged file from a missing one.
    EXPECT_FALSE(back.Errors().isEmpty());
}

TEST_F(ReportTemplate, PasswordIsStoredShifted)
{
    TvdxReport r;
    r.ReportOptions()->SetPassword(QStringLiteral("abc"));
    const QByteArray bytes = reportTemplateSaveBytes(r);
    // These characters are stored ten codes lower: a, b and c are 97, 98 and 99 and become 87, 88
    // and 89, which are W, X and Y. This hides the text from a casual look but is no encryption.
    EXPECT_TRUE(bytes.contains("ReportOptions.Password=\"WXY\"")) << bytes.constData();
    // Saving must leave the password in memory as it was set.
    EXPECT_EQ(r.ReportOptions()->Password(), QStringLiteral("abc"));

    // The application knows the password: no question, the text comes back.
    TvdxReport known;
    // Has to be set before the load, since the password is compared while the template is read.
    known.ReportOptions()->SetHiddenPassword(QStringLiteral("abc"));
    ASSERT_TRUE(reportTemplateLoadBytes(known, bytes));
    EXPECT_EQ(known.ReportOptions()->Password(), QStringLiteral("abc"));
    EXPECT_TRUE(known.Errors().isEmpty());

    // Nobody enters it (headless): the report is cleared with the message.
    TvdxReport unknown;
    // In silent mode the refusal ends up in the error list, where it can be compared.
    unknown.SetSilentMode(1);
    reportTemplateLoadBytes(unknown, bytes);
    EXPECT_EQ(unknown.Errors(), QStringList{QStringLiteral("Invalid password")});
    // A refused template leaves nothing behind, not even the data page that other loads ensure.
    EXPECT_EQ(unknown.PagesCount(), 0);
}

TEST_F(ReportTemplate, OptionsAreDottedAttributes)
{
    TvdxReport r;
    r.ReportOptions()->SetAuthor(QStringLiteral("Ann"));
    r.PrintOptions()->SetCopies(3);
    r.EngineOptions()->SetDoublePass(true);
    const QByteArray bytes = reportTemplateSaveBytes(r);
    // The options are objects of their own but are written as attributes of the root element, with
    // the name of the object before the dot.
    EXPECT_TRUE(bytes.contains("ReportOptions.Author=\"Ann\""));
    EXPECT_TRUE(bytes.contains("PrintOptions.Copies=\"3\""));
    EXPECT_TRUE(bytes.contains("EngineOptions.DoublePass=\"True\""));
    TvdxReport back;
    ASSERT_TRUE(reportTemplateLoadBytes(back, bytes));
    EXPECT_EQ(back.ReportOptions()->Author(), QStringLiteral("Ann"));
    EXPECT_EQ(back.PrintOptions()->Copies(), 3);
    EXPECT_TRUE(back.EngineOptions()->DoublePass());
}

TEST_F(ReportTemplate, DataSetsOfTheTemplate)
{
    TvdxReport r;
    // Creates the data page now, so that Pages(0) exists and can own the data set, as it would
    // after a load.
    r.CheckDataPage();
    auto *ds = new TvdxUserDataSet(r.Pages(0));
    ds->SetName(QStringLiteral("UserDS1"));
    // The user name differs from the object name on purpose: the look-ups and the stored main data
    // set below go by Users, not by UserDS1.
    ds->SetUserName(QStringLiteral("Users"));
    r.DataSets()->Add(ds);
    r.SetDataSet(ds);
    const QByteArray bytes = reportTemplateSaveBytes(r);
    EXPECT_TRUE(bytes.contains("<Datasets>")) << bytes.constData();
    // The list stands before the pages although it names data sets that lie on them, so the loader
    // can join the two only once the pages are read.
    EXPECT_LT(bytes.indexOf("<Datasets>"), bytes.indexOf("<TvdxDataPage"));

    TvdxReport back;
    ASSERT_TRUE(reportTemplateLoadBytes(back, bytes)) << back.ErrorMessage().toStdString();
    ASSERT_EQ(back.DataSets()->Count(), 1);
    TvdxDataSet *loaded = back.DataSets()->GetItem(0)->DataSet();
    ASSERT_TRUE(loaded);
    // The data set must know the report it was loaded into.
    EXPECT_EQ(loaded->Report(), &back);
    EXPECT_EQ(back.GetDataset(QStringLiteral("users")), loaded);
    EXPECT_EQ(back.DataSetName(), QStringLiteral("Users"));
    TvdxDataSet *found = nullptr;
    QString field;
    back.GetDatasetAndField(QStringLiteral("Users.\"Name\""), found, field);
    EXPECT_EQ(found, loaded);
    EXPECT_EQ(field, QStringLiteral("Name"));

    QList<QPair<QString, TvdxDataSet *>> active;
    // Without the global list a data set is active when the application enables it, so being part
    // of the template is not enough.
    back.EngineOptions()->SetUseGlobalDataSetList(false);
    back.GetActiveDataSetList(active);
    EXPECT_TRUE(active.isEmpty());
    back.EnabledDataSets()->Add(loaded);
    back.GetActiveDataSetList(active);
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].first, QStringLiteral("Users"));
    // Empties this list first, so that the data set is no longer referred to from here when it is
    // deleted below.
    back.EnabledDataSets()->Clear();

    // A data set that goes leaves the list.
    delete loaded;
    EXPECT_EQ(back.DataSets()->Count(), 0);
}

TEST_F(ReportTemplate, DataSetNotOfferedNowStaysInTheTemplate)
{
    const QByteArray bytes = vdtest::readFile(vdtest::dataPath(QStringLiteral("report/sample.vd3")));
    TvdxReport r;
    // With the global list off and nothing enabled, no data set called Customers is on offer while
    // the template is read.
    r.EngineOptions()->SetUseGlobalDataSetList(false);
    ASSERT_TRUE(reportTemplateLoadBytes(r, bytes));
    ASSERT_EQ(r.DataSets()->Count(), 1);
    EXPECT_EQ(r.DataSets()->GetItem(0)->DataSetName(), QStringLiteral("Customers"));
    // The item is kept by name alone and written back, so opening and saving a template where its
    // data is not available does not lose the connection.
    EXPECT_TRUE(reportTemplateSaveBytes(r).contains("<item DataSetName=\"Customers\"/>"));
}

TEST_F(ReportTemplate, ThreadSafeReportsReadUnderTheGlobalLock)
{
    TvdxReport r;
    buildSample(r);
    const QByteArray bytes = reportTemplateSaveBytes(r);
    TvdxReport back;
    // Has to be set before the load, because it decides whether that load takes the global lock.
    back.EngineOptions()->SetEnableThreadSafe(true);
    ASSERT_TRUE(reportTemplateLoadBytes(back, bytes));
    EXPECT_TRUE(back.FindObject(QStringLiteral("Inner1")));
    // Succeeds if the load gave the lock back. The call takes the lock itself, so the unlock must
    // follow or it would stay held for the rest of the run.
    EXPECT_TRUE(vdxGlobalLock().tryLock());
    vdxGlobalLock().unlock();
}

TEST_F(ReportTemplate, TransportsCarryTemplates)
{
    vdtest::TempDir dir;
    TvdxReport r;
    buildSample(r);
    TvdxIOTransportFile out(nullptr, true);
    out.BasePath = dir.path();
    EXPECT_TRUE(r.SaveToFilter(&out, dir.file(QStringLiteral("t.vd3"))));
    // Without a transport the call returns false and does not touch a stream.
    EXPECT_EQ(r.ProcessIOTransport(nullptr, QString(), faRead), false);
    TvdxIOTransportFile in(nullptr, true);
    TvdxReport back;
    EXPECT_TRUE(back.LoadFromFilter(&in, dir.file(QStringLiteral("t.vd3"))));
    EXPECT_TRUE(back.FindObject(QStringLiteral("Memo1")));
    // The transport outlives the load and must let go of the report when it is done, or it would
    // keep a pointer to a report that may be deleted first.
    EXPECT_EQ(in.Report(), nullptr);
}

TEST_F(ReportTemplate, PasswordEncoding)
{
    // The code of a is 97, and 97 - 10 = 87.
    EXPECT_EQ(TvdxReport::EncodePassword(QStringLiteral("a")), QString(QChar(87)));
    // Takes one character beyond ASCII and one with code 5, where taking away ten goes below zero
    // (5 - 10 = -5). Decoding must still give back the same text.
    const QString pw = QStringLiteral("S3cret\u00e9\u0005");
    EXPECT_EQ(TvdxReport::DecodePassword(TvdxReport::EncodePassword(pw)), pw);
}

TEST_F(ReportTemplate, SettingsStoreFollowsIniFile)
{
    vdtest::TempDir dir;
    // Comes before the first GetIniFile, so that the default path leads into the test's folder and
    // not to the real settings of the user.
    vdSetSettingsRoot(dir.file(QStringLiteral("user")), dir.file(QStringLiteral("machine")));
    TvdxReport r;
    {
        // The block ends the life of the store before its file is looked for, as a store may hold
        // back its writes until then.
        auto ini = r.GetIniFile();
        ini->WriteString(QStringLiteral("Form5.TvdxDesigner"), QStringLiteral("Left"), QStringLiteral("10"));
    }
    // The default name looks like a registry path but is mapped to a file below the settings root.
    EXPECT_TRUE(QFile::exists(vdSettingsFileName(r.IniFile())));
    const QString plain = dir.file(QStringLiteral("my.ini"));
    // A plain file name is used as it is, outside the settings root.
    r.SetIniFile(plain);
    {
        auto ini = r.GetIniFile();
        ini->WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    }
    EXPECT_TRUE(vdtest::readFile(plain).contains("K=V"));
    // Takes back the change of the root, which applies to the whole process and would otherwise
    // reach the tests that follow.
    vdSetSettingsRoot(QString());
}

#include "ReportTemplateTest.moc"
