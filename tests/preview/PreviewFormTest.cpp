// The preview window: which toolbar buttons a report's preview buttons
// show, the export menus, the zoom box and page display, sizes and labels,
// and the report opening it.
#include "PreviewTestSupport.h"

#include "core/vdImageList.h"
#include "core/vdxImageTable.h"
#include "core/vdxRes.h"
#include "preview/search/vdxSearchForm.h"
#include "preview/vdxComboBox.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_options.h"
#include "report/vdxPreviewServices.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QToolBar>

namespace {

using Buttons = TvdxPreviewOptions::TvdxPreviewButtons;

// Builds a silent report on a page double and ties it to a real preview window, so each test
// starts with a shown form. The buttons and the pages are set before Init, which gets the finished
// report, and the report is given the form's preview control before that too. Tearing down runs
// the other way: the report lets go of the control before the form that holds it is destroyed.
struct FormOnDouble {
    explicit FormOnDouble(Buttons buttons, int pages = 3)
    {
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        report.PreviewOptions()->SetButtons(buttons);
        // Sizes are compared in the tests, so the window must not take the whole screen.
        report.PreviewOptions()->SetMaximized(false);
        report.SetPreviewPages(new PagesDouble(&report, a4Pages(pages)));
        form = std::make_unique<TvdxPreviewForm>();
        report.SetPreview(form->PreviewControl());
        form->Init(&report);
        form->show();
        // Lets the events of showing and laying out run before a test looks at the window.
        QApplication::processEvents();
    }
    ~FormOnDouble()
    {
        // The report outlives the form, so it must drop its pointer to the control first.
        report.SetPreview(nullptr);
        form.reset();
    }
    TvdxPreview *preview() const { return form->PreviewControl(); }

    TvdxReport report;
    std::unique_ptr<TvdxPreviewForm> form;
};

// Lists the entries in menu order with "-" for a separator, so that whole menus can be compared as
// lists. Hidden entries are listed too.
QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class PreviewFormTest : public WidgetTest {};

TEST_F(PreviewFormTest, ToolbarButtonsFollowThePreviewButtons)
{
    struct Case {
        Buttons buttons;
        QStringList visible;
    };
    using O = TvdxPreviewOptions;
    // Some buttons come along unasked: CancelB shows in each set without pbNoClose, full screen
    // comes with pbZoom unless pbNoFullScreen is set, and pbOutline brings ThumbB as well.
    const Case cases[] = {
        {Buttons(O::pbPrint), {"PrintB", "CancelB"}},
        {Buttons(O::pbExport), {"SaveB", "CancelB"}},
        {Buttons(O::pbZoom), {"ZoomPlusB", "ZoomMinusB", "Sep3", "FullScreenBtn", "Sep1", "CancelB"}},
        {Buttons(O::pbZoom | O::pbNoFullScreen | O::pbNoClose), {"ZoomPlusB", "ZoomMinusB", "Sep3", "Sep1"}},
        {Buttons(O::pbOutline | O::pbFind | O::pbLoad), {"OpenB", "FindB", "OutlineB", "ThumbB", "CancelB"}},
        {Buttons(O::pbEdit | O::pbNavigator), {"Sep2", "DesignerB", "Sep5", "FirstB", "PriorB", "Sep4", "NextB", "LastB", "CancelB"}},
    };
    for (const Case &c : cases) {
        FormOnDouble f(c.buttons);
        TvdxPreviewForm &w = *f.form;
        // Actions beyond the expected ones are listed too, so a button that shows when it should
        // not fails the comparison as well.
        const QList<QPair<QString, QAction *>> all = {
            {"PrintB", w.PrintB}, {"OpenB", w.OpenB}, {"SaveB", w.SaveB}, {"FindB", w.FindB},
            {"Sep1", w.Sep1}, {"ZoomPlusB", w.ZoomPlusB}, {"Sep3", w.Sep3}, {"ZoomMinusB", w.ZoomMinusB},
            {"FullScreenBtn", w.FullScreenBtn}, {"Sep2", w.Sep2}, {"OutlineB", w.OutlineB}, {"ThumbB", w.ThumbB},
            {"PageSettingsB", w.PageSettingsB}, {"DesignerB", w.DesignerB}, {"Sep5", w.Sep5}, {"FirstB", w.FirstB},
            {"PriorB", w.PriorB}, {"Sep4", w.Sep4}, {"NextB", w.NextB}, {"LastB", w.LastB},
            {"CancelB", w.CancelBAction}, {"PdfB", w.PdfB}, {"EmailB", w.EmailB},
            {"HighlightEditableTB", w.HighlightEditableTB}};
        QStringList shown;
        for (const auto &[name, action] : all)
            if (action->isVisible())
                shown << name;
        QStringList expected = c.visible;
        // The cases name the buttons in toolbar order, so both lists are sorted and only the set
        // of visible buttons is compared.
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected) << int(c.buttons);
    }
}

// Every picture of the window's toolbar is one the image table draws, and
// none of its buttons shows an empty tile.
TEST_F(PreviewFormTest, ToolbarPicturesAreTabledAndNotBlank)
{
    using O = TvdxPreviewOptions;
    FormOnDouble f{Buttons(O::kDefaultButtons | O::pbEdit | O::pbNavigator)};
    TvdxPreviewForm &w = *f.form;
    int buttons = 0;
    for (QAction *a : {w.PrintB, w.OpenB, w.SaveB, w.FindB, w.ZoomPlusB, w.ZoomMinusB, w.FullScreenBtn, w.OutlineB,
                       w.ThumbB, w.PageSettingsB, w.DesignerB, w.FirstB, w.PriorB, w.NextB, w.LastB}) {
        // The pixmap can differ in size from the 16 by 16 asked for, so the loops below go by the
        // image's own size. The conversion gives each pixel an alpha value to test.
        const QImage img = a->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ink += qAlpha(img.pixel(x, y)) > 40;
        EXPECT_GE(ink, 6) << a->objectName().toStdString();
        ++buttons;
    }
    EXPECT_EQ(buttons, 15);
    for (int index : GetImageResources()->PreviewButtonImages()->SourceDrawn())
        EXPECT_NE(vdxImageTableEntry(TvdxImageListKind::PreviewButtons, index), nullptr) << index;
}

TEST_F(PreviewFormTest, ThePreparedReportItemNeedsSaveAndStaysOutOfTheAllTabsMenu)
{
    using O = TvdxPreviewOptions;
    const QString prepared = QStringLiteral("Prepared Report...");
    {
        // Without pbSave the separator goes together with the item; each form lives in its own
        // block, so the first is gone before the second is built.
        FormOnDouble f{Buttons(O::pbExport)};
        EXPECT_FALSE(menuTexts(f.form->ExportPopup).contains(prepared));
        EXPECT_FALSE(menuTexts(f.form->ExportPopup).contains(QStringLiteral("-")));
    }
    {
        FormOnDouble f{Buttons(O::pbSave | O::pbExport)};
        const QStringList items = menuTexts(f.form->ExportPopup);
        // An ASSERT, because first() on an empty list is not allowed.
        ASSERT_GE(items.size(), 1);
        EXPECT_EQ(items.first(), prepared);
        const QStringList allTabs = menuTexts(f.form->ExportAllTabsPopup);
        EXPECT_FALSE(allTabs.contains(prepared));
        // mid(2) drops the prepared report item and the separator after it; the remaining entries
        // must match in the same order.
        EXPECT_EQ(allTabs, items.mid(2));
        // Ctrl+S saves only with pbSave; here the save dialog is asked for.
        EXPECT_TRUE(f.form->SaveB->isVisible());
    }
}

TEST_F(PreviewFormTest, TypingAZoomKeepsThePageAndThePageFieldMoves)
{
    FormOnDouble f(Buttons(TvdxPreviewOptions::kDefaultButtons), 5);
    TvdxPreview *p = f.preview();
    p->SetPageNo(3);
    EXPECT_EQ(f.form->StatusPanels[0]->text(), QStringLiteral("Page 3 of 5"));
    EXPECT_EQ(f.form->PageE->text(), QStringLiteral("3"));
    EXPECT_EQ(f.form->OfNL->text(), QStringLiteral("of 5"));

    QLineEdit *edit = f.form->ZoomCB->lineEdit();
    edit->clear();
    // The field takes digits and drops the rest, so "1x5y0%" leaves 150, and Return turns that
    // into 150 / 100 = 1.5.
    QTest::keyClicks(edit, QStringLiteral("1x5y0%"));
    EXPECT_EQ(edit->text(), QStringLiteral("150"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(p->Zoom(), 1.5);
    EXPECT_EQ(p->PageNo(), 3);
    // The percent sign is back in the box only once pending events have run, so they are processed
    // before its text is read.
    QApplication::processEvents();
    EXPECT_EQ(f.form->ZoomCB->currentText(), QStringLiteral("150%"));

    // The seventh item fits the width.
    f.form->ZoomCBClick(6);
    EXPECT_EQ(p->ZoomMode(), TvdxPreviewOptions::zmPageWidth);
    EXPECT_EQ(p->PageNo(), 3);

    f.form->PageE->setText(QStringLiteral("5"));
    // Setting the text from code does not count as pressing Return, so the handler is called
    // directly.
    f.form->PageEClick();
    EXPECT_EQ(p->PageNo(), 5);
    f.form->ZoomPlusBClick();
    // A zoom step leaves the page width mode, or the next fit would override the zoom just chosen.
    EXPECT_EQ(p->ZoomMode(), TvdxPreviewOptions::zmDefault);
    EXPECT_EQ(p->PageNo(), 5);
}

TEST_F(PreviewFormTest, AClientOfNoSizeGetsAUsableOneAndTheStyleLabelReads)
{
    FormOnDouble f{Buttons(TvdxPreviewOptions::kDefaultButtons)};
    // Asking for no size at all must end in the form's own 803 by 583, once the resize has been
    // handled.
    f.form->resize(0, 0);
    QApplication::processEvents();
    EXPECT_EQ(f.form->size(), QSize(803, 583));
    // The string tables have no text for its key.
    EXPECT_EQ(f.form->StyleLabel->text(), QStringLiteral("Report style:"));
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Preview"));
}

TEST_F(PreviewFormTest, TheRightMenuRepeatsTheToolbarUpToItsSecondSeparator)
{
    FormOnDouble f{Buttons(TvdxPreviewOptions::kDefaultButtons)};
    QStringList texts;
    for (QAction *a : f.form->RightMenu->actions())
        if (a->isVisible() || a->isSeparator())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // After the window's own items: Print, Open, Save, "-", the zoom buttons
    // and full screen; the navigation buttons do not come.
    EXPECT_TRUE(texts.contains(QStringLiteral("Print")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Zoom In")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Full Screen")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Next Page")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Find")));
    const int print = int(texts.indexOf(QStringLiteral("Print")));
    const int zoomIn = int(texts.indexOf(QStringLiteral("Zoom In")));
    EXPECT_LT(print, zoomIn);
    // The slice runs from Print up to, but without, Zoom In. It holds one separator, so the
    // copying went past the first one and did not double it.
    EXPECT_EQ(texts.mid(print, zoomIn - print).count(QStringLiteral("-")), 1);
}

TEST_F(PreviewFormTest, AReportWithoutAPreviewControlOpensThisWindow)
{
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    report.SetPreviewPages(new PagesDouble(&report, a4Pages(4)));
    QString seen;
    // Starts at -1 so that a hook that never ran cannot be mistaken for a report without pages.
    int pages = -1;
    // The hook stands in for the modal loop, which would wait for a user. It copies what it needs,
    // because the form is gone once ShowPreparedReport returns.
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
        seen = QString::fromLatin1(form->metaObject()->className());
        pages = form->PreviewControl()->PageCount();
        return int(mrOk);
    };
    report.ShowPreparedReport();
    // The hook is shared by all forms and captures locals of this test by reference, so it is
    // cleared before they go out of scope.
    TvdxPreviewForm::ShowModalHook() = nullptr;
    EXPECT_EQ(seen, QStringLiteral("TvdxPreviewForm"));
    EXPECT_EQ(pages, 4);
    // Modal: the window went and the report let go of it.
    EXPECT_EQ(report.Preview(), nullptr);
}

TEST_F(PreviewFormTest, FullScreenTogglesWithF11AndADoubleClickLeavesIt)
{
    FormOnDouble f{Buttons(TvdxPreviewOptions::kDefaultButtons)};
    ASSERT_TRUE(f.form->ToolBar->isVisible());
    QTest::keyClick(f.form.get(), Qt::Key_F11);
    EXPECT_FALSE(f.form->ToolBar->isVisible());
    EXPECT_FALSE(f.form->StatusBar->isVisible());
    QTest::keyClick(f.form.get(), Qt::Key_F11);
    EXPECT_TRUE(f.form->ToolBar->isVisible());
    EXPECT_TRUE(f.form->StatusBar->isVisible());

    f.form->SwitchToFullScreen();
    ASSERT_FALSE(f.form->ToolBar->isVisible());
    // A scroll area gets its mouse events through the viewport, so the double click is sent there
    // and not to the workspace itself.
    QWidget *view = f.preview()->Workspace()->viewport();
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(60, 60));
    QApplication::processEvents();
    EXPECT_TRUE(f.form->ToolBar->isVisible());
    EXPECT_TRUE(f.form->StatusBar->isVisible());
}

TEST_F(PreviewFormTest, MessagesGoToTheirStatusPanelsAndEscapeCloses)
{
    FormOnDouble f{Buttons(TvdxPreviewOptions::kDefaultButtons)};
    f.form->SetMessageText(QStringLiteral("Preparing"), false);
    // The flag picks the panel: false writes to panel 1 and true to panel 2, while panel 0 keeps
    // the page display.
    f.form->SetMessageText(QStringLiteral("A hint"), true);
    EXPECT_EQ(f.form->StatusPanels[1]->text(), QStringLiteral("Preparing"));
    EXPECT_EQ(f.form->StatusPanels[2]->text(), QStringLiteral("A hint"));
    EXPECT_EQ(f.form->StatusPanels[0]->text(), QStringLiteral("Page 1 of 3"));
    f.preview()->SetPageNo(2);
    EXPECT_EQ(f.form->StatusPanels[0]->text(), QStringLiteral("Page 2 of 3"));
    EXPECT_EQ(f.form->OfNL->text(), QStringLiteral("of 3"));
    EXPECT_EQ(f.form->PageE->text(), QStringLiteral("2"));

    ASSERT_TRUE(f.form->isVisible());
    QTest::keyClick(f.form.get(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(f.form->isVisible());
    // Closing hides the window but does not delete it; the fixture still owns the form, so its
    // state can be read here.
    EXPECT_TRUE(f.form->IsClosing());
}

TEST_F(PreviewFormTest, TheWheelOverTheSearchResultsNeverScrollsThePages)
{
    FormOnDouble f{Buttons(TvdxPreviewOptions::kDefaultButtons)};
    TvdxPreview *p = f.preview();
    p->SetFindFmVisible(true);
    TvdxSearchForm *search = p->SearchFrm();
    // The results tree shows only with this box ticked, and the wheel needs a visible target.
    search->chkFindAll->setChecked(true);
    QApplication::processEvents();
    ASSERT_TRUE(search->trvFind->isVisible());
    // Sends one notch down to the middle of a widget. It calls notify directly because sendEvent
    // would clear the spontaneous flag set just before, and the event would then stop at the
    // widget it was sent to.
    auto wheelOver = [](QWidget *w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the window system: only those travel up to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(w, &wheel);
    };
    const int top = p->Workspace()->VertPosition();
    wheelOver(search->trvFind->viewport());
    // This has to hold before the second wheel, which is measured from the same top.
    EXPECT_EQ(p->Workspace()->VertPosition(), top);
    // Elsewhere in the window the same wheel scrolls the pages.
    wheelOver(search->pnlSearch);
    EXPECT_GT(p->Workspace()->VertPosition(), top);
}
