// The hyperlink editor over a real report: the panel and hint of each kind,
// OK writing the checked kind, the page targets (report pages other than
// the current one), detail-report variables read from a template file (none,
// silently, from a broken one) and "Modify appearance".
#include "DesignerTestSupport.h"
#include "common/TestSupport.h"
#include "core/vdxVariables.h"
#include "designer/periphery/hyperlink/vdxHyperlinkEditor.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdFont.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Opens the hyperlink form on a memo or picture of a small report, changes its widgets, presses OK
// or Cancel and reads the hyperlink back from the view. The form gets its pages and variables
// through the designer, so the fixture builds the report first, then a designer with Page1 as the
// current page. File dialogs and modal runs go to a headless provider that tests feed with queued
// texts or a hook. The last test swaps the light test designer for the real designer window, which
// brings a data page of its own.
class HyperlinkEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the report is made and removed after it is gone, so the provider is in
        // place for the report's whole life.
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        report = std::make_unique<TvdxReport>();
        page1 = new TvdxReportPage(report.get());
        page1->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page1);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 0, 700, 100);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        picture = new TvdxPictureView(band);
        picture->SetName(QStringLiteral("Picture1"));
        picture->SetBounds(300, 10, 50, 50);
        page2 = new TvdxReportPage(report.get());
        page2->SetName(QStringLiteral("Page2"));
        // Sits between Page2 and Page3, so a target list that wrongly took dialog pages would show
        // it in the middle.
        auto *dialogPage = new TvdxDialogPage(report.get());
        dialogPage->SetName(QStringLiteral("DialogPage1"));
        page3 = new TvdxReportPage(report.get());
        page3->SetName(QStringLiteral("Page3"));
        TvdxVariables *vars = report->Variables();
        // The leading space makes this entry a category; the two names after it are ordinary
        // variables.
        vars->Add()->SetName(QStringLiteral(" Totals"));
        vars->Add()->SetName(QStringLiteral("Customer"));
        vars->Add()->SetName(QStringLiteral("Invoice"));
        designer = std::make_unique<EditingTestDesigner>(report.get());
        // The current page is left out of the page targets, so this call decides that Page2 and
        // Page3 are offered.
        designer->SetPage(page1);
    }
    void TearDown() override
    {
        // The designer holds a raw pointer to the report, so it goes first.
        designer.reset();
        report.reset();
        provider.reset();
    }
    std::unique_ptr<TvdxHyperlinkEditorForm> open(TvdxView *view)
    {
        auto form = std::make_unique<TvdxHyperlinkEditorForm>(designer.get());
        // Set before show(), so the form has its view when it comes up and the widgets can be read
        // as soon as this returns. The caller's form dies with the test body, before TearDown
        // resets the designer it points to.
        form->View = view;
        form->show();
        QApplication::processEvents();
        return form;
    }
    static QStringList items(const QComboBox *cb)
    {
        QStringList list;
        for (int i = 0; i < cb->count(); ++i)
            list << cb->itemText(i);
        return list;
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxReport> report;
    std::unique_ptr<EditingTestDesigner> designer;
    // The report owns these pages and views; the pointers are stale once TearDown resets it.
    TvdxReportPage *page1 = nullptr, *page2 = nullptr, *page3 = nullptr;
    TvdxMemoView *memo = nullptr;
    TvdxPictureView *picture = nullptr;
};

} // namespace

TEST_F(HyperlinkEditorTest, AHyperlinkOfNoKindOpensOnTheUrlPanelAndOkStoresAnUrl)
{
    // No radio button stands for hkNone. The form falls back to the URL kind, and OK then stores
    // hkURL.
    memo->Hyperlink()->SetKind(TvdxHyperlink::hkNone);
    auto form = open(memo);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Hyperlink Editor"));
    EXPECT_TRUE(form->UrlRB->isChecked());
    EXPECT_TRUE(form->UrlP->isVisible());
    EXPECT_FALSE(form->CustomP->isVisible());
    EXPECT_TRUE(form->UrlE->text().isEmpty());
    EXPECT_EQ(form->Hint2L->text(), QStringLiteral("Specified URL will be opened."));
    form->UrlE->setFocus();
    QTest::keyClicks(form->UrlE, QStringLiteral("https://www.example.com"));
    QTest::mouseClick(form->OkB, Qt::LeftButton);
    EXPECT_EQ(memo->Hyperlink()->Kind(), TvdxHyperlink::hkURL);
    EXPECT_EQ(memo->Hyperlink()->Value(), QStringLiteral("https://www.example.com"));
    EXPECT_EQ(memo->Cursor(), 0) << "appearance untouched unless asked";
}

TEST_F(HyperlinkEditorTest, EachKindShowsOnlyItsPanelAtTheSamePlaceWithItsHint)
{
    auto form = open(memo);
    const struct {
        QRadioButton *rb;
        QWidget *panel;
        const char *hint;
    } kinds[] = {
        {form->UrlRB, form->UrlP, "Specified URL will be opened."},
        {form->PageNumberRB, form->PageNumberP, "You will go to the specified page."},
        {form->AnchorRB, form->AnchorP, "You will go to the object that contains specified anchor."},
        {form->ReportRB, form->ReportP, "Specified report will be generated and opened in a separate preview tab."},
        {form->ReportPageRB, form->ReportPageP, "Specified page will be generated and opened in a separate preview tab."},
        {form->CustomRB, form->CustomP, "You should create OnClick event handler to define a custom action."},
    };
    for (const auto &k : kinds) {
        // Clicks near the left edge, on the round indicator. A radio button reacts only over its
        // indicator and label, and the default click at the widget's centre could miss both when
        // the label is short.
        QTest::mouseClick(k.rb, Qt::LeftButton, {}, QPoint(6, k.rb->height() / 2));
        ASSERT_TRUE(k.rb->isChecked()) << k.hint;
        // Compares all six panels for the checked kind. They share one position, so a second
        // visible panel would cover the first.
        for (const auto &other : kinds)
            EXPECT_EQ(other.panel->isVisible(), other.panel == k.panel) << k.hint;
        EXPECT_EQ(k.panel->pos(), QPoint(12, 20));
        EXPECT_EQ(form->Hint2L->text(), QLatin1String(k.hint));
    }
}

TEST_F(HyperlinkEditorTest, OkWritesTheCheckedKindAndLeavesOtherFieldsAlone)
{
    memo->Hyperlink()->SetKind(TvdxHyperlink::hkAnchor);
    memo->Hyperlink()->SetValue(QStringLiteral("Top"));
    memo->Hyperlink()->SetExpression(QStringLiteral("<Anchor>"));
    // Neither the anchor nor the page-number kind uses this field, so it shows whether OK touches
    // more than the checked kind's own values.
    memo->Hyperlink()->SetDetailReport(QStringLiteral("kept.vd3"));
    auto form = open(memo);
    EXPECT_TRUE(form->AnchorRB->isChecked());
    EXPECT_EQ(form->AnchorE->text(), QStringLiteral("Top"));
    EXPECT_EQ(form->AnchorExprE->text(), QStringLiteral("<Anchor>"));
    // Both kinds store into the same Value and Expression, so "Top" and "<Anchor>" are replaced by
    // the page-number texts.
    QTest::mouseClick(form->PageNumberRB, Qt::LeftButton, {}, QPoint(6, form->PageNumberRB->height() / 2));
    form->PageNumberE->setText(QStringLiteral("3"));
    form->PageNumberExprE->setText(QStringLiteral("<Page#> + 1"));
    QTest::mouseClick(form->OkB, Qt::LeftButton);
    const TvdxHyperlink *link = memo->Hyperlink();
    EXPECT_EQ(link->Kind(), TvdxHyperlink::hkPageNumber);
    EXPECT_EQ(link->Value(), QStringLiteral("3"));
    EXPECT_EQ(link->Expression(), QStringLiteral("<Page#> + 1"));
    EXPECT_EQ(link->DetailReport(), QStringLiteral("kept.vd3"));
}

TEST_F(HyperlinkEditorTest, CancelChangesNothing)
{
    auto form = open(memo);
    form->UrlE->setText(QStringLiteral("https://www.example.com"));
    // With the box ticked, OK would also change the cursor, so Cancel is tested against both the
    // link and the appearance.
    form->ModifyAppearanceCB->setChecked(true);
    QTest::mouseClick(form->CancelB, Qt::LeftButton);
    EXPECT_TRUE(memo->Hyperlink()->Value().isEmpty());
    EXPECT_EQ(memo->Cursor(), 0);
}

TEST_F(HyperlinkEditorTest, PageTargetsAreOtherReportPagesAndTheChosenOneTurnsInvisible)
{
    auto form = open(memo);
    EXPECT_EQ(items(form->ReportPageCB), (QStringList{QStringLiteral("Page2"), QStringLiteral("Page3")}))
        << "neither the current page nor a dialog page";
    EXPECT_EQ(items(form->ReportPageParamCB), (QStringList{QStringLiteral("Customer"), QStringLiteral("Invoice")}))
        << "categories are left out";
    QTest::mouseClick(form->ReportPageRB, Qt::LeftButton, {}, QPoint(6, form->ReportPageRB->height() / 2));
    // Index 1 of Page2, Page3 is Page3.
    form->ReportPageCB->setCurrentIndex(1);
    form->ReportPageParamCB->setEditText(QStringLiteral("Invoice"));
    form->ReportPageValueE->setText(QStringLiteral("42"));
    QTest::mouseClick(form->OkB, Qt::LeftButton);
    const TvdxHyperlink *link = memo->Hyperlink();
    EXPECT_EQ(link->Kind(), TvdxHyperlink::hkDetailPage);
    EXPECT_EQ(link->DetailPage(), QStringLiteral("Page3"));
    EXPECT_EQ(link->ReportVariable(), QStringLiteral("Invoice"));
    EXPECT_EQ(link->Value(), QStringLiteral("42"));
    // OK hides the page the link leads to and leaves the other candidate visible.
    EXPECT_FALSE(page3->Visible());
    EXPECT_TRUE(page2->Visible());

    // Opened again: the stored page is selected.
    auto again = open(memo);
    EXPECT_TRUE(again->ReportPageRB->isChecked());
    EXPECT_EQ(again->ReportPageCB->currentText(), QStringLiteral("Page3"));
    EXPECT_EQ(again->ReportPageParamCB->currentText(), QStringLiteral("Invoice"));
}

TEST_F(HyperlinkEditorTest, DetailReportVariablesComeFromTheTemplateAndABrokenOneListsNoneSilently)
{
    // A real template with a category and two variables.
    TvdxReport detail;
    auto *dp = new TvdxReportPage(&detail);
    dp->SetName(QStringLiteral("Page1"));
    detail.Variables()->Add()->SetName(QStringLiteral(" Keys"));
    detail.Variables()->Add()->SetName(QStringLiteral("OrderNo"));
    detail.Variables()->Add()->SetName(QStringLiteral("Customer"));
    const QString good = dir.file(QStringLiteral("detail.vd3"));
    detail.SaveToFile(good);
    const QString broken = dir.file(QStringLiteral("broken.vd3"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Stops inside a start tag, so the XML is malformed and not just lacking variables.
        f.write("<?xml version=\"1.0\"?><TvdxReport><TvdxReportPage Name=\"x\"");
    }
    EXPECT_EQ(TvdxHyperlinkEditorForm::TemplateVariables(good), (QStringList{QStringLiteral("OrderNo"), QStringLiteral("Customer")}));
    EXPECT_TRUE(TvdxHyperlinkEditorForm::TemplateVariables(broken).isEmpty());
    // A file that doesn't exist gives the same empty list as a malformed one.
    EXPECT_TRUE(TvdxHyperlinkEditorForm::TemplateVariables(dir.file(QStringLiteral("missing.vd3"))).isEmpty());

    memo->Hyperlink()->SetKind(TvdxHyperlink::hkDetailReport);
    memo->Hyperlink()->SetDetailReport(broken);
    memo->Hyperlink()->SetReportVariable(QStringLiteral("OrderNo"));
    auto form = open(memo);
    EXPECT_TRUE(form->ReportRB->isChecked());
    EXPECT_EQ(form->ReportParamCB->count(), 0);
    // The stored name stays as typed text although the list has no items, so an unreadable
    // template doesn't lose it.
    EXPECT_EQ(form->ReportParamCB->currentText(), QStringLiteral("OrderNo"));
    EXPECT_TRUE(ui.Prompts().isEmpty()) << "no message for an unreadable template";

    // The file button: a choice reloads the list and clears the variable.
    ui.QueueText(good);
    QTest::mouseClick(form->ReportNameE->Button, Qt::LeftButton);
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().first().kind, QStringLiteral("OpenFileName"));
    EXPECT_EQ(form->ReportNameE->text(), good);
    EXPECT_EQ(items(form->ReportParamCB), (QStringList{QStringLiteral("OrderNo"), QStringLiteral("Customer")}));
    // OrderNo was cleared by the reload, so a variable is picked afresh: index 1 is Customer.
    form->ReportParamCB->setCurrentIndex(1);
    QTest::mouseClick(form->OkB, Qt::LeftButton);
    EXPECT_EQ(memo->Hyperlink()->Kind(), TvdxHyperlink::hkDetailReport);
    EXPECT_EQ(memo->Hyperlink()->DetailReport(), good);
    EXPECT_EQ(memo->Hyperlink()->ReportVariable(), QStringLiteral("Customer"));
}

TEST_F(HyperlinkEditorTest, ModifyAppearanceGivesAHandCursorAndMemosANavyUnderline)
{
    // Starts from black, so the navy colour found later must come from the form.
    memo->Font()->SetColor(0);
    auto form = open(memo);
    form->ModifyAppearanceCB->setChecked(true);
    QTest::mouseClick(form->OkB, Qt::LeftButton);
    EXPECT_EQ(memo->Cursor(), -21);
    // TColor keeps blue in the high byte, so 0x800000 is half-strength blue, that is navy, and not
    // dark red.
    EXPECT_EQ(memo->Font()->Color(), TColor(0x800000));
    EXPECT_TRUE(memo->Font()->Style().testFlag(TvdFont::fsUnderline));

    const TColor pictureColor = picture->Font()->Color();
    // Plain auto copies the style, so the later comparison is against the state before the form
    // ran.
    const auto pictureStyle = picture->Font()->Style();
    auto pictureForm = open(picture);
    pictureForm->ModifyAppearanceCB->setChecked(true);
    QTest::mouseClick(pictureForm->OkB, Qt::LeftButton);
    EXPECT_EQ(picture->Cursor(), -21);
    EXPECT_EQ(picture->Font()->Color(), pictureColor) << "only the cursor changes on a picture";
    EXPECT_EQ(picture->Font()->Style(), pictureStyle);
}

TEST_F(HyperlinkEditorTest, ExpressionButtonsAskTheDesignerAndKeepTheTextWhenNothingComesBack)
{
    // Returns the same answer until it is changed, unlike a queue. The form is built by hand
    // because open() would give it the fixture's designer, and it is declared after this designer
    // so that it is destroyed first.
    struct ExprDesigner : EditingTestDesigner {
        using EditingTestDesigner::EditingTestDesigner;
        QString InsertExpression(const QString &expr) override
        {
            Asked << expr;
            return Answer;
        }
        QStringList Asked;
        QString Answer;
    } exprDesigner(report.get());
    TvdxHyperlinkEditorForm form(&exprDesigner);
    form.View = memo;
    form.show();
    form.UrlExprE->setText(QStringLiteral("<Old>"));
    exprDesigner.Answer = QStringLiteral("<New>");
    QTest::mouseClick(form.UrlExprE->Button, Qt::LeftButton);
    EXPECT_EQ(exprDesigner.Asked, QStringList{QStringLiteral("<Old>")});
    EXPECT_EQ(form.UrlExprE->text(), QStringLiteral("<New>"));
    // An empty answer stands for a cancelled expression dialog and must not wipe the field.
    exprDesigner.Answer.clear();
    QTest::mouseClick(form.UrlExprE->Button, Qt::LeftButton);
    EXPECT_EQ(form.UrlExprE->text(), QStringLiteral("<New>"));
}

TEST_F(HyperlinkEditorTest, TheEditorFunctionWritesAfterAnUnseenOk)
{
    // A kind other than the URL fallback, so a form that failed to load the link would show up as
    // a changed kind.
    memo->Hyperlink()->SetKind(TvdxHyperlink::hkCustom);
    memo->Hyperlink()->SetValue(QStringLiteral("v"));
    // With no hook set, the headless provider ends the modal run with OK without showing the form,
    // so loading the values must not depend on its being visible.
    EXPECT_TRUE(vdxEditHyperlink(designer.get(), memo));
    EXPECT_EQ(memo->Hyperlink()->Kind(), TvdxHyperlink::hkCustom) << "the loaded values are written back as they were";
    EXPECT_EQ(memo->Hyperlink()->Value(), QStringLiteral("v"));
    // Edits the field and then cancels. The cast is unchecked and relies on the hyperlink form
    // being the one dialog opened here.
    ui.OnShowModal = [](QDialog &d) {
        static_cast<TvdxHyperlinkEditorForm &>(d).CustomE->setText(QStringLiteral("changed"));
        return int(mrCancel);
    };
    EXPECT_FALSE(vdxEditHyperlink(designer.get(), memo));
    EXPECT_EQ(memo->Hyperlink()->Value(), QStringLiteral("v"));
}

TEST(HyperlinkEditorWindow, OverTheDesignerWindowTheDataPageAndTheShownPageAreNoTargets)
{
    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    // Settings and the ini file go into the temporary directory, which is declared first and so
    // outlives everything that uses it.
    vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
    auto report = std::make_unique<TvdxReport>();
    report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
    auto *form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
    report->SetDesigner(form);
    form->show();
    QApplication::processEvents();
    // The window made a data page and Page1; add a second report page.
    auto *second = new TvdxReportPage(report.get());
    second->SetName(QStringLiteral("Page2"));
    auto *band = new TvdxReportTitle(second);
    band->SetName(QStringLiteral("ReportTitle1"));
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    // The page was added behind the window's back, so its page list is rebuilt before switching to
    // the new page.
    form->ReloadPages(-1);
    form->SwitchToPage(second);
    ASSERT_EQ(form->Page(), second);

    // The hook runs in place of the modal loop, so it shows the form and processes events itself
    // before reading the lists. Of the data page, Page1 and Page2 only Page1 may remain: the first
    // is no report page and the last is the one shown.
    ui.OnShowModal = [](QDialog &d) {
        auto &editor = static_cast<TvdxHyperlinkEditorForm &>(d);
        editor.show();
        QApplication::processEvents();
        EXPECT_EQ(editor.ReportPageCB->count(), 1);
        EXPECT_EQ(editor.ReportPageCB->itemText(0), QStringLiteral("Page1"));
        editor.ReportPageRB->click();
        editor.accept();
        return int(mrOk);
    };
    EXPECT_TRUE(vdxEditHyperlink(form, memo));
    EXPECT_EQ(memo->Hyperlink()->Kind(), TvdxHyperlink::hkDetailPage);
    EXPECT_EQ(memo->Hyperlink()->DetailPage(), QStringLiteral("Page1"));
    // Page1 has index 1 because the data page comes first.
    EXPECT_FALSE(report->Pages(1)->Visible());

    // Keeps close() from freeing the form, which is deleted explicitly below, and clearing the
    // modified mark leaves no changes to ask about. The form goes before the report it was created
    // on.
    form->FreeOnClose = false;
    form->SetModified(false);
    form->close();
    delete form;
    report.reset();
    // The settings root is global, so it is put back for the tests that follow.
    vdSetSettingsRoot(QString());
}
