// Details of the designer window a user meets in the first hours, each
// through the real window with real mouse and key events: the status bar
// after a delete and on the code page, the add-watch dialog, where Edit
// Variables opens, the design behind the Open dialog, the code's colours
// after opening a template in another language, the inspector's favourites
// after Ctrl+O, and the page shown again after a preview.
#include "designer/DesignerWindowFixture.h"
#include "common/GlyphStarts.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/vdxDesignerHooks.h"
#include "preview/window/vdxPreviewForm.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

namespace {

// A provider whose file dialogs are windows of their own: while one is up
// the test looks at the designer behind it and gives keys to the dialog, as
// a user's hands would; then it is cancelled.
class WindowedDialogs : public HeadlessUiProvider {
public:
    std::function<void(QDialog &)> WhileOpen;
    QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) override
    {
        const QString queued = HeadlessUiProvider::OpenFileName(caption, folder, filter);
        // A window outside the designer's, as the system's file dialog is.
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Open"));
        dialog.resize(300, 200);
        dialog.show();
        dialog.activateWindow();
        vdtest::waitUntil([&] { return QApplication::activeWindow() == &dialog; });
        if (WhileOpen)
            WhileOpen(dialog);
        dialog.hide();
        QApplication::processEvents();
        return queued;
    }
};

class DesignerWindowDetailsTest : public DesignerWindowFixture {
protected:
    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        form->move(40, 30);
        form->resize(720, 520);
        title = new TvdxReportTitle(page);
        title->SetName(QStringLiteral("ReportTitle1"));
        title->SetBounds(0, 0, 700, 80);
        memo = new TvdxMemoView(title);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(20, 10, 300, 30);
        memo->SetText(QStringLiteral("Cable ties 200 mm"));
        form->ReloadReport();
        activate();
    }
    void activate()
    {
        form->activateWindow();
        ASSERT_TRUE(vdtest::waitUntil([this] { return QApplication::activeWindow() == form; }));
        QApplication::processEvents();
    }
    QLabel *coordinates() const
    {
        const QList<QLabel *> labels = form->StatusBar()->findChildren<QLabel *>();
        return labels.size() > 1 ? labels[1] : nullptr;
    }
    TvdxObjectInspector *inspector() const
    {
        return form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
    }
    TvdxSyntaxMemo *codeEditor() const { return form->CodeWindow()->findChild<TvdxSyntaxMemo *>(); }
    void clickMemo()
    {
        const QPoint p = at(double(memo->AbsLeft() + 5), double(memo->AbsTop() + 5));
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), memo);
    }
    void grabWindow(QWidget *w, const QString &name) const { saveGrab(w->grab().toImage(), name); }

    TvdxReportTitle *title = nullptr;
    TvdxMemoView *memo = nullptr;
};

} // namespace

// The coordinates of an object go with it when it is deleted; on the code
// page the status bar shows the caret's line and column, also while typing
// (each key tells the design it changed).
TEST_F(DesignerWindowDetailsTest, TheStatusBarShowsWhatIsThere)
{
    QLabel *coords = coordinates();
    ASSERT_TRUE(coords);
    clickMemo();
    const QString memoPlace = form->Coord1();
    ASSERT_FALSE(memoPlace.isEmpty());
    ASSERT_TRUE(coords->text().startsWith(memoPlace)) << qPrintable(coords->text());
    QTest::keyClick(ws, Qt::Key_Delete);
    ASSERT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
    memo = nullptr;
    EXPECT_FALSE(coords->text().contains(memoPlace)) << qPrintable(coords->text());
    EXPECT_TRUE(form->Coord2().isEmpty()) << qPrintable(form->Coord2());

    clickTab(0);
    ASSERT_TRUE(form->CodePageShown());
    TvdxSyntaxMemo *code = codeEditor();
    ASSERT_TRUE(code);
    code->setFocus();
    QTest::keyClick(code, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(coords->text(), QStringLiteral("1; 1"));
    QTest::keyClick(code, Qt::Key_Down);
    QTest::keyClicks(code, QStringLiteral("abc"));
    const QPoint caret = code->GetPos();
    EXPECT_EQ(caret, QPoint(4, 2));
    EXPECT_EQ(coords->text(), QStringLiteral("%1; %2").arg(caret.y()).arg(caret.x()));
    grabWindow(form, QStringLiteral("details-status-code.png"));
}

// The watch list's Add and Edit open a dialog of their own name, its label
// right above its field and the OK and Cancel buttons right below.
TEST_F(DesignerWindowDetailsTest, TheWatchDialogIsNamedForWhatItDoes)
{
    auto *watches = form->findChild<TvdxWatchForm *>();
    ASSERT_TRUE(watches);
    clickTab(0);
    struct Seen {
        QString title;
        int labelToField = -1, fieldToButtons = -1, belowButtons = -1;
    } seen;
    ui.OnShowModal = [&](QDialog &d) {
        auto *f = qobject_cast<TvdxEvaluateForm *>(&d);
        if (!f)
            return int(QDialog::Rejected);
        f->show();
        QApplication::processEvents();
        seen.title = f->windowTitle();
        // The label's text as drawn: its lowest dark row, in the dialog's
        // units at any device scale.
        const QImage shown = f->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal scale = shown.devicePixelRatio();
        const QRect label = f->Label1->geometry();
        int textBottom = -1;
        for (int y = int(label.top() * scale); y <= int((label.bottom() + 1) * scale) - 1; ++y)
            for (int x = int(label.left() * scale); x <= int((label.right() + 1) * scale) - 1; ++x)
                if (qGray(shown.pixel(x, y)) < 128)
                    textBottom = int(y / scale);
        seen.labelToField = f->ExpressionE->y() - textBottom;
        seen.fieldToButtons = f->OkB->y() - f->ExpressionE->geometry().bottom();
        seen.belowButtons = f->height() - f->OkB->geometry().bottom();
        saveGrab(shown, QStringLiteral("details-watch-%1.png").arg(f->windowTitle()));
        f->ExpressionE->selectAll();
        QTest::keyClicks(f->ExpressionE, QStringLiteral("Memo1.Text"));
        f->hide();
        return int(QDialog::Accepted);
    };
    const struct {
        QToolButton *button;
        const char *title;
    } cases[] = {{watches->AddB, "Add Watch"}, {watches->EditB, "Edit Watch"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        if (watches->WatchLBCB->count() > 0)
            watches->WatchLBCB->setCurrentRow(0);
        seen = Seen();
        QTest::mouseClick(c.button, Qt::LeftButton, {}, c.button->rect().center());
        EXPECT_EQ(seen.title, QString::fromLatin1(c.title));
        EXPECT_GT(seen.labelToField, 0);
        EXPECT_LE(seen.labelToField, 12);
        EXPECT_LE(seen.fieldToButtons, 16);
        EXPECT_LE(seen.belowButtons, 16);
    }
    ASSERT_EQ(watches->WatchLBCB->count(), 1);
    EXPECT_TRUE(watches->WatchLBCB->item(0)->text().startsWith(QStringLiteral("Memo1.Text: ")));
}

// Report > Variables opens the variables editor over the designer's middle,
// not in the corner of the screen.
TEST_F(DesignerWindowDetailsTest, EditVariablesOpensOverTheDesigner)
{
    QRect shownAt;
    ui.OnShowModal = [&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        shownAt = d.frameGeometry();
        grabWindow(&d, QStringLiteral("details-variables.png"));
        d.hide();
        return int(QDialog::Rejected);
    };
    clickMenu(QStringLiteral("ReportMenu"), QStringLiteral("VariablesCmd"));
    ASSERT_TRUE(shownAt.isValid());
    // As the window system centres a dialog: its guess of the frames may put
    // it a little aside, and the screen's edge (600 pixels here) may keep it
    // from going higher.
    const QPoint middle = form->frameGeometry().center();
    EXPECT_LE(std::abs(shownAt.center().x() - middle.x()), 60) << shownAt.x() << "," << shownAt.y();
    EXPECT_LE(std::abs(shownAt.center().y() - middle.y()), 60) << shownAt.x() << "," << shownAt.y();
}

// While the Open dialog is up the design stays on the surface behind it; the
// Ctrl of Ctrl+O let go of in that dialog leaves the inspector's names
// without favourite boxes.
TEST_F(DesignerWindowDetailsTest, TheDesignStaysBehindTheOpenDialog)
{
    WindowedDialogs dialogs;
    TvdScopedUiProvider scopedDialogs(&dialogs);
    clickMemo();
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    ASSERT_GT(insp->RowCount(), 0);
    const QImage before = grab();
    // What the surface shows, in the grab's pixels at any device scale.
    const QRect visible = ws->visibleRegion().boundingRect();
    ASSERT_FALSE(visible.isEmpty());
    const qreal scale = before.devicePixelRatio();
    const QRect shown(visible.topLeft() * scale, visible.size() * scale);
    saveGrab(before.copy(shown), QStringLiteral("details-open-before.png"));
    QImage behind;
    dialogs.WhileOpen = [&](QDialog &dialog) {
        ws->repaint();
        behind = ws->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QTest::keyRelease(&dialog, Qt::Key_Control, Qt::ControlModifier);
    };
    // Ctrl held with the mouse over the inspector's names, then O; Ctrl is
    // let go of in the dialog, and O after it.
    const QPoint over(8, insp->RowHeight() / 2);
    QMouseEvent hover(QEvent::MouseMove, QPointF(over), insp->Grid()->mapToGlobal(QPointF(over)), Qt::NoButton,
                      Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(insp->Grid(), &hover);
    ASSERT_TRUE(insp->FavoritesAcrive());
    QTest::keyPress(form, Qt::Key_O, Qt::ControlModifier);
    QTest::keyRelease(form, Qt::Key_O);
    ASSERT_FALSE(behind.isNull()) << "the Open dialog was shown";
    saveGrab(behind.copy(shown), QStringLiteral("details-open-behind.png"));
    const int area = shown.width() * shown.height();
    EXPECT_LT(changedPixels(before, behind, shown), area / 100);
    activate();
    EXPECT_FALSE(insp->FavoritesAcrive());
    const QStringList favourites = insp->Favorites();
    // A plain click on a name selects its row and marks nothing.
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, over);
    EXPECT_EQ(insp->Favorites(), favourites);
    // The design is shown again as it was.
    EXPECT_EQ(report->FindObject(QStringLiteral("Memo1")), memo);
    const QImage after = grab();
    saveGrab(after.copy(shown), QStringLiteral("details-open-after.png"));
    EXPECT_LT(changedPixels(before, after, shown), area / 100);
}

// A template in another script language opened with File > Open is coloured
// in that language on the code page at once, before any edit.
TEST_F(DesignerWindowDetailsTest, CodeIsColouredInTheLanguageOfTheTemplateOpened)
{
    TvdxReport other;
    (new TvdxDataPage(&other))->SetName(QStringLiteral("Data"));
    auto *otherPage = new TvdxReportPage(&other);
    otherPage->SetName(QStringLiteral("Page1"));
    otherPage->SetDefaults();
    other.SetScriptLanguage(QStringLiteral("DadavOvurid"));
    other.SetScriptText({QStringLiteral("' a note on the labels"), QStringLiteral("Dim n"), QStringLiteral("n = 1")});
    const QString file = dir.file(QStringLiteral("basic.vd3"));
    ASSERT_NO_THROW(other.SaveToFile(file));
    ui.QueueText(file);
    QTest::keyClick(form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(report->ScriptLanguage(), QStringLiteral("DadavOvurid"));
    clickTab(0);
    TvdxSyntaxMemo *code = codeEditor();
    ASSERT_TRUE(code);
    ASSERT_EQ(code->Lines().value(0), QStringLiteral("' a note on the labels"));
    code->repaint();
    const QImage shown = code->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveGrab(shown, QStringLiteral("details-basic-code.png"));
    code->EnsureSyntax(2);
    const QByteArray first = code->SynAttributes().GetLine(0);
    ASSERT_GT(first.size(), 4);
    EXPECT_EQ(int(first[4]), caComment);
    // The note's letters are in the comments' navy.
    int navy = 0;
    for (int y = 0; y < shown.height() / 4; ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            navy += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
        }
    EXPECT_GT(navy, 20);
}

// Closing the preview shows the page that was shown before it, not the
// first report page.
TEST_F(DesignerWindowDetailsTest, ClosingThePreviewShowsThePageBefore)
{
    auto *second = new TvdxReportPage(report.get());
    second->SetName(QStringLiteral("Page2"));
    second->SetDefaults();
    auto *band = new TvdxReportTitle(second);
    band->SetName(QStringLiteral("ReportTitle2"));
    band->SetHeight(40);
    auto *memo2 = new TvdxMemoView(band);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(20, 10, 200, 20);
    memo2->SetText(QStringLiteral("LED bulb E27 9 W"));
    form->ReloadReport();
    const int tab = int(report->Objects().IndexOf(second)) + 1;
    clickTab(tab);
    ASSERT_EQ(form->Page(), second);
    const QPoint p = at(double(memo2->AbsLeft() + 5), double(memo2->AbsTop() + 5));
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo2);
    int previews = 0;
    // Up as the window shows it, modal, until a user closes it with Escape.
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *preview) {
        ++previews;
        QPointer<TvdxPreviewForm> guard(preview);
        preview->setWindowModality(Qt::ApplicationModal);
        preview->show();
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, preview, [&] {
            if (guard && guard->isVisible() && QApplication::activeWindow() == guard)
                QTest::keyClick(guard.data(), Qt::Key_Escape);
        });
        closer.start(20);
        QEventLoop loop;
        while (guard && guard->isVisible())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (guard)
            preview->setWindowModality(Qt::NonModal);
        return int(mrOk);
    };
    QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
    TvdxPreviewForm::ShowModalHook() = nullptr;
    ASSERT_EQ(previews, 1);
    ASSERT_TRUE(form->Page());
    EXPECT_EQ(form->Page()->Name(), QStringLiteral("Page2"));
    EXPECT_EQ(form->Tabs()->currentIndex(), tab);
}

// On a screen of twice the density the design's text stands where the page
// at twice the size puts it, within a pixel of that screen: each glyph at
// its place at that resolution, not at a whole unit of the design doubled.
TEST_F(DesignerWindowDetailsTest, TextOnADoubleDensityScreenIsPlacedAtItsPixels)
{
    page->SetLeftMargin(0);
    page->SetTopMargin(0);
    memo->SetBounds(20, 10, 300, 30);
    memo->Font()->SetName(QStringLiteral("Arial"));
    memo->Font()->SetHeight(-13);
    memo->Font()->SetStyle(TvdFont::fsBold);
    memo->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0));
    const struct {
        const char *text;
    } cases[] = {{"Cable ties 200 mm"}, {"LED bulb E27 9 W"}, {"Copper wire 1.5 mm2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        memo->SetText(QString::fromLatin1(c.text));
        form->ReloadReport();
        // The workspace as a screen of twice the density shows it.
        QImage shown(ws->size() * 2, QImage::Format_RGB32);
        shown.setDevicePixelRatio(2);
        shown.fill(Qt::white);
        ws->render(&shown);
        shown.setDevicePixelRatio(1);
        // The rows of the text, below the corner marks of the design.
        const QPoint corner = 2 * at(double(memo->AbsLeft()), double(memo->AbsTop()));
        const QRect box(corner + QPoint(0, 8), QSize(2 * 300, 2 * 30 - 16));
        // The memo drawn by itself at twice the size.
        QImage alone(2 * 300, 2 * 30, QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainterCanvas canvas(alone);
            memo->SetIsDesigning(false);
            memo->Draw(canvas, 2, 2, -2 * double(memo->AbsLeft()), -2 * double(memo->AbsTop()));
            memo->SetIsDesigning(true);
        }
        saveGrab(shown.copy(box), QStringLiteral("details-dpr2-%1.png").arg(QString::fromLatin1(c.text).left(3)));
        const QList<int> onScreen = vdtest::glyphStarts(shown, box);
        const QList<int> itself = vdtest::glyphStarts(alone, box.translated(-corner));
        const std::string seen = vdtest::describeStarts(onScreen) + " / " + vdtest::describeStarts(itself);
        ASSERT_EQ(onScreen.size(), itself.size()) << seen;
        EXPECT_LE(vdtest::farthestApart(onScreen, itself), 1) << seen;
    }
}
