// Editing in the designer window as a user does it, with the menus, the
// mouse and the keys: the data tree after Report > Data, barcodes inserted
// from the palette and edited, pasting where the pointer is, and moving and
// sizing the selection with the arrow keys.
#include "DesignerWindowFixture.h"
#include "designer/DesignerTestSupport.h"
#include "common/ZxingDecode.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "report/vdxDsgnIntf.h"
#include "designer/editors/barcode/vdxBarcodeEditorForm.h"
#include "designer/editors/report/vdxReportDataForm.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "platform/QPainterCanvas.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_view.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPushButton>
#include <QToolButton>

namespace {

class DesignerEditingWindowTest : public DesignerWindowFixture {
protected:
    // The data tree's window, its tree of data sets and its "no data" note.
    QWidget *dataTree() const { return form->DataTree() ? form->DataTree()->parentWidget() : nullptr; }
    bool noDataShown() const
    {
        const QString note = GetResStrByName(QStringLiteral("dtNoData"));
        for (QLabel *l : dataTree()->findChildren<QLabel *>())
            if (l->text().startsWith(note) && l->isVisibleTo(dataTree()))
                return true;
        return false;
    }
    // A report title holding Memo1 at (100, 40).
    TvdxReportTitle *titleWithMemo()
    {
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetHeight(200);
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(100, 40, 80, 20);
        return band;
    }
    QStringList dataTreeTexts() const
    {
        QStringList texts;
        auto *view = dataTree()->findChild<TvdxTreeView *>(QStringLiteral("DataTree"));
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            for (int k = 0; k < view->topLevelItem(i)->childCount(); ++k)
                texts << view->topLevelItem(i)->child(k)->text(0);
        return texts;
    }
};

// Ticking a data set in Report > Data shows it in the data tree at once, and
// unticking it takes it away again, without a change of page in between.
TEST_F(DesignerEditingWindowTest, ReportDataRefreshesTheDataTree)
{
    TvdxUserDataSet products;
    products.SetUserName(QStringLiteral("Products"));
    products.SetFields(QStringList{QStringLiteral("Name"), QStringLiteral("Price")});
    ASSERT_NE(dataTree(), nullptr);
    form->UpdateDataTree();
    ASSERT_TRUE(dataTreeTexts().isEmpty());
    ASSERT_TRUE(noDataShown());
    for (const bool tick : {true, false}) {
        SCOPED_TRACE(tick ? "ticked" : "unticked");
        ui.OnShowModal = [&](QDialog &dialog) {
            auto *data = qobject_cast<TvdxReportDataForm *>(&dialog);
            QListWidget *list = data ? data->DatasetsLB : nullptr;
            QPushButton *ok = data ? data->OKB : nullptr;
            EXPECT_TRUE(list && ok);
            if (!list || !ok)
                return int(mrCancel);
            dialog.show();
            const auto rows = list->findItems(QStringLiteral("Products"), Qt::MatchStartsWith);
            EXPECT_EQ(rows.size(), 1);
            if (rows.size() == 1 && (rows[0]->checkState() == Qt::Checked) != tick)
                // The check box sits at the row's left.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  QPoint(list->visualItemRect(rows[0]).left() + 8, list->visualItemRect(rows[0]).center().y()));
            EXPECT_EQ(rows.value(0) && rows[0]->checkState() == Qt::Checked, tick);
            QTest::mouseClick(ok, Qt::LeftButton);
            return dialog.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        };
        clickMenu(QStringLiteral("ReportMenu"), QStringLiteral("ReportDataCmd"));
        ui.OnShowModal = nullptr;
        EXPECT_EQ(report->DataSets()->Find(&products) != nullptr, tick);
        if (tick) {
            EXPECT_EQ(dataTreeTexts(), QStringList{QStringLiteral("Products")});
            EXPECT_FALSE(noDataShown());
        } else {
            EXPECT_TRUE(dataTreeTexts().isEmpty()) << dataTreeTexts().join(u',').toStdString();
            EXPECT_TRUE(noDataShown());
        }
    }
}

// A kind chosen from a category of the object palette is the kind placed on
// the page, at the size objects of its class start with (a barcode tall
// enough for its bars), and its bars read back as the text they encode.
TEST_F(DesignerEditingWindowTest, PaletteKindsArePlacedAsChosen)
{
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetHeight(300);
    reload();
    const struct {
        const char *hint;    // the palette entry's caption
        const char *cls;     // the class it places
        const char *property;
        const char *value;   // what the property reads afterwards
        double minHeight;    // the least height the new object has, pixels
    } cases[] = {
        {"Code128", "TvdxBarCodeView", "BarType", "bcCode128", 40},
        {"EAN13", "TvdxBarCodeView", "BarType", "bcCodeEAN13", 40},
        {"QRCode", "TvdxBarcode2DView", "BarType", "bcCodeQR", 40},
        {"Ellipse", "TvdxShapeView", "Shape", "skEllipse", 0},
        {"Diamond", "TvdxShapeView", "Shape", "skDiamond", 0},
    };
    int placed = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hint);
        // The category's button opens its menu; the kind is chosen there.
        const QString hint = GetStringResources()->Get(QString::fromLatin1(c.hint));
        QToolButton *category = nullptr;
        TvdxObjectCollection &registry = vdxObjectRegistry();
        for (int i = 0; i < registry.Count() && !category; ++i) {
            TvdxObjectItem *item = registry.GetObjectItem(i);
            if (item->ClassRef && qstrcmp(item->ClassRef->className(), c.cls) == 0 &&
                GetStringResources()->Get(item->ButtonHint) == hint)
                for (int k = 0; k < registry.Count() && !category; ++k)
                    if (!registry.GetObjectItem(k)->ClassRef &&
                        registry.GetObjectItem(k)->CategoryName == item->CategoryName)
                        category = form->findChild<QToolButton *>(QStringLiteral("ObjectItem%1").arg(k));
        }
        ASSERT_NE(category, nullptr);
        QTest::mouseClick(category, Qt::LeftButton);
        QMenu *menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QMenu *m : category->findChildren<QMenu *>(QStringLiteral("ObjectsPopup")))
                    if (m->isVisible())
                        menu = m;
                return menu != nullptr;
            },
            vdtest::kEventDeadlineMs));
        QAction *entry = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == hint)
                entry = a;
        ASSERT_NE(entry, nullptr) << hint.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        QApplication::processEvents();
        // A click on the band places it.
        const QPoint at = this->at(20 + 10 * placed, 20 + 60 * placed);
        move(at);
        QTest::mousePress(ws, Qt::LeftButton, {}, at);
        release(at);
        QApplication::processEvents();
        ++placed;
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        TvdxComponent *made = form->SelectedObjects()->Items(0);
        ASSERT_STREQ(made->metaObject()->className(), c.cls);
        const QMetaProperty p = made->metaObject()->property(made->metaObject()->indexOfProperty(c.property));
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(QString::fromLatin1(p.enumerator().valueToKey(p.read(made).toInt())), QString::fromLatin1(c.value));
        EXPECT_GE(double(made->Height()), c.minHeight);
        if (c.minHeight == 0)
            continue;
        // As the window shows it at 100 %, a reader finds the symbol's text.
        form->SetScale(1);
        QApplication::processEvents();
        const QImage shown = grab();
        saveGrab(shown, QStringLiteral("palette-%1.png").arg(QString::fromLatin1(c.hint)));
        const auto *view = qobject_cast<TvdxView *>(made);
        ASSERT_NE(view, nullptr);
        const QRect r = QRect(at, QSize(int(made->Width()) + 40, int(made->Height()) + 40)).translated(-20, -20);
        QStringList read;
        for (const ZxingResult &z : ZxingDecode(shown.copy(r)))
            read << z.text;
        // (An EAN-13 sample reads padded and with its check digit.)
        const QString text = made->property("Text").toString();
        EXPECT_TRUE(std::any_of(read.begin(), read.end(), [&](const QString &t) { return t.contains(text); }))
            << read.join(u',').toStdString() << " / " << text.toStdString();
    }
}

// A QR code placed from the palette and saved at once with Ctrl+S, before
// the window drew it, loads back from the file with a size and reads back.
TEST_F(DesignerEditingWindowTest, ABarcodePlacedAndSavedAtOnceLoadsWithItsSize)
{
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetHeight(300);
    const QString file = dir.file(QStringLiteral("placed.vd3"));
    report->SaveToFile(file);
    ASSERT_TRUE(form->LoadFile(file));
    QApplication::processEvents();
    ws = form->Workspace();
    // The window's report was read again from the file: its band is another.
    band = qobject_cast<TvdxReportTitle *>(report->FindObject(QStringLiteral("ReportTitle1")));
    ASSERT_NE(band, nullptr);
    const QString hint = GetStringResources()->Get(QStringLiteral("QRCode"));
    QToolButton *category = nullptr;
    TvdxObjectCollection &registry = vdxObjectRegistry();
    for (int i = 0; i < registry.Count() && !category; ++i) {
        TvdxObjectItem *item = registry.GetObjectItem(i);
        if (item->ClassRef == &TvdxBarcode2DView::staticMetaObject && GetStringResources()->Get(item->ButtonHint) == hint)
            for (int k = 0; k < registry.Count() && !category; ++k)
                if (!registry.GetObjectItem(k)->ClassRef && registry.GetObjectItem(k)->CategoryName == item->CategoryName)
                    category = form->findChild<QToolButton *>(QStringLiteral("ObjectItem%1").arg(k));
    }
    ASSERT_NE(category, nullptr);
    QTest::mouseClick(category, Qt::LeftButton);
    QMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMenu *m : category->findChildren<QMenu *>(QStringLiteral("ObjectsPopup")))
                if (m->isVisible())
                    menu = m;
            return menu != nullptr;
        },
        vdtest::kEventDeadlineMs));
    QAction *entry = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == hint)
            entry = a;
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    const QPoint where = at(40, double(band->AbsTop()) + 20);
    move(where);
    QTest::mousePress(ws, Qt::LeftButton, {}, where);
    release(where);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    const QString name = form->SelectedObjects()->Items(0)->Name();
    QTest::keyClick(QApplication::focusWidget() && QApplication::focusWidget()->window() == form
                        ? QApplication::focusWidget()
                        : static_cast<QWidget *>(form),
                    Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_FALSE(form->Modified());

    TvdxReport loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    auto *qr = qobject_cast<TvdxBarcode2DView *>(loaded.FindObject(name));
    ASSERT_NE(qr, nullptr) << name.toStdString();
    EXPECT_GT(double(qr->Width()), 20);
    EXPECT_GT(double(qr->Height()), 20);
    QImage image(int(qr->Width()) + 80, int(qr->Height()) + 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    qr->Draw(canvas, 1, 1, 40 - double(qr->AbsLeft()), 40 - double(qr->AbsTop()));
    const QList<ZxingResult> found = ZxingDecode(image);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, qr->Text());
}

// Ctrl+V: the copy follows the pointer from under it and lands where a click
// drops it; with the pointer away from the page it waits on the place it was
// copied from, never on the page's corner over the band caption.
TEST_F(DesignerEditingWindowTest, APasteLandsUnderThePointerOrOnTheCopiedPlace)
{
    TvdxReportTitle *band = titleWithMemo();
    reload();
    const double bandTop = double(band->AbsTop());
    for (const bool pointerOnPage : {true, false}) {
        SCOPED_TRACE(pointerOnPage ? "pointer on the page" : "pointer away");
        form->SelectedObjects()->Clear();
        form->SelectedObjects()->Add(report->FindObject(QStringLiteral("Memo1")) ? qobject_cast<TvdxComponent *>(report->FindObject(QStringLiteral("Memo1"))) : nullptr);
        form->SelectionChanged(form);
        ws->setFocus();
        QTest::keyClick(ws, Qt::Key_C, Qt::ControlModifier);
        // Within the part of the page the default layout shows beside the docks.
        const double pointerX = 150;
        const QPoint pointer = at(pointerX, bandTop + 120);
        if (pointerOnPage) {
            ASSERT_TRUE(ws->visibleRegion().contains(pointer)) << "the pointer is over the page";
        }
        QCursor::setPos(pointerOnPage ? ws->mapToGlobal(pointer) : form->mapToGlobal(QPoint(-50, -50)));
        if (pointerOnPage)
            move(pointer);
        QTest::keyClick(ws, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        TvdxComponent *pasted = form->SelectedObjects()->Items(0);
        ASSERT_NE(pasted->Name(), QStringLiteral("Memo1"));
        // It follows the pointer from there: a click where the pointer rests
        // (or, away from the page, a click that does not move it) drops it.
        EXPECT_TRUE(ws->IsSimulatingMove());
        const QPoint drop = pointerOnPage ? pointer
                                          : at(double(pasted->AbsLeft()) + 20 / double(ws->Scale()),
                                               double(pasted->AbsTop()) + 20 / double(ws->Scale()));
        QTest::mousePress(ws, Qt::LeftButton, {}, drop);
        release(drop);
        QApplication::processEvents();
        EXPECT_FALSE(ws->IsSimulatingMove());
        const double expectLeft = pointerOnPage ? pointerX - 20 / double(ws->Scale()) : 100;
        const double expectTop = pointerOnPage ? bandTop + 120 - 20 / double(ws->Scale()) : bandTop + 40;
        EXPECT_NEAR(double(pasted->AbsLeft()), expectLeft, 12);
        EXPECT_NEAR(double(pasted->AbsTop()), expectTop, 12);
        EXPECT_EQ(pasted->Parent(), band) << "dropped into the band";
    }
}

// Ctrl+V of objects another window copied, whose names clash with each other
// in another case: each pasted object gets a name no other object holds, and
// the window goes on.
// A fresh name once fell on a name an object later in the paste held, and
// the rename threw out of the paste.
TEST_F(DesignerEditingWindowTest, PastedObjectsGetNamesNoOtherObjectHolds)
{
    titleWithMemo();
    // The window opens with words on the clipboard, then another window
    // copies objects: Paste follows at once.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    reload();
    auto *paste = form->findChild<QAction *>(QStringLiteral("PasteCmd"));
    ASSERT_TRUE(paste);
    EXPECT_FALSE(paste->isEnabled()) << "nothing to paste yet";
    QGuiApplication::clipboard()->setText(QStringLiteral(
        "#VD3 clipboard#\n\r<TvdxMemoView Width=\"70\" Height=\"30\"/>"
        "<TvdxMemoView Name=\"MEMO2\" Left=\"120\" Top=\"20\" Width=\"70\" Height=\"30\"/>"
        "<TvdxMemoView Name=\"memo1\" Left=\"220\" Top=\"20\" Width=\"70\" Height=\"30\"/>"));
    ws->setFocus();
    QCursor::setPos(form->mapToGlobal(QPoint(-50, -50)));
    EXPECT_TRUE(paste->isEnabled());
    QTest::keyClick(ws, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->SelectedObjects()->Count(), 3) << "every object pasted";
    const QStringList names = lowerCaseNames(report.get());
    EXPECT_TRUE(allDistinct(names)) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("memo2"))) << "a free name given is kept";
    // The pasted objects are saved and read back with their names.
    const QString file = dir.file(QStringLiteral("pasted.vd3"));
    report->SaveToFile(file);
    TvdxReport reread;
    ASSERT_TRUE(reread.LoadFromFile(file));
    EXPECT_EQ(lowerCaseNames(&reread), names);
}

// Every click, key and page tab leaves the commands right at once, in this
// window and in a window opened after it (which finds its own controls).
TEST_F(DesignerEditingWindowTest, CommandsAreRightAfterEachClickKeyAndPageTab)
{
    TvdxReportTitle *band = titleWithMemo();
    auto *memo = qobject_cast<TvdxMemoView *>(band->Objects().Items(0));
    auto *dialog = new TvdxDialogPage(report.get());
    dialog->SetName(QStringLiteral("Dialog1"));
    const int pageTab = report->Objects().IndexOf(page) + 1, dialogTab = report->Objects().IndexOf(dialog) + 1;
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window ? "second window" : "first window");
        if (window) {
            delete form;
            form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
            report->SetDesigner(form);
            form->show();
            QApplication::processEvents();
            ws = form->Workspace();
        }
        form->ReloadPages(pageTab - 1);
        reload();
        auto enabled = [&](const char *name) {
            QAction *a = vdxDesignerAction(form, QString::fromLatin1(name));
            return a && a->isEnabled();
        };
        auto buttonEnabled = [&](const char *name) {
            QToolButton *b = vdxDesignerButton(form, QString::fromLatin1(name));
            return b && b->isEnabled();
        };
        const QPoint onMemo = at(double(memo->AbsLeft()) + 40, double(memo->AbsTop()) + 10);
        const QPoint offObjects = at(double(memo->AbsLeft()) + 100, double(band->AbsTop()) + 260);
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(ws, Qt::LeftButton, {}, onMemo);
            QApplication::processEvents();
            ASSERT_EQ(form->SelectedObjects()->Count(), 1);
            ASSERT_EQ(form->SelectedObjects()->Items(0), memo);
            for (const char *name : {"DeleteCmd", "CutCmd", "CopyCmd", "EditCmd", "BringToFrontCmd", "GroupCmd"})
                EXPECT_TRUE(enabled(name)) << name;
            for (const char *name : {"BoldB", "TextAlignLeftB", "FrameTopB", "FontNameCB"})
                EXPECT_TRUE(form->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled()) << name;
            QTest::mouseClick(ws, Qt::LeftButton, {}, offObjects);
            QApplication::processEvents();
            ASSERT_EQ(form->SelectedObjects()->Count(), 1);
            EXPECT_EQ(form->SelectedObjects()->Items(0), page);
            for (const char *name : {"DeleteCmd", "CutCmd", "BringToFrontCmd"})
                EXPECT_FALSE(enabled(name)) << name;
            EXPECT_FALSE(buttonEnabled("TextAlignLeftB"));
            // The dialog page, then back to the report page, by their tabs.
            clickTab(dialogTab);
            ASSERT_EQ(form->Page(), dialog);
            EXPECT_FALSE(enabled("PageSettingsCmd"));
            EXPECT_TRUE(vdxDesignerAction(form, QStringLiteral("TabOrderMI"))->isVisible());
            EXPECT_FALSE(buttonEnabled("HandToolB"));
            clickTab(pageTab);
            ASSERT_EQ(form->Page(), page);
            EXPECT_TRUE(enabled("PageSettingsCmd"));
            EXPECT_FALSE(vdxDesignerAction(form, QStringLiteral("TabOrderMI"))->isVisible());
            EXPECT_TRUE(buttonEnabled("HandToolB"));
            EXPECT_FALSE(enabled("DeleteCmd"));
        }
        // A step with the keyboard is an edit: Undo comes on, its caption counts it.
        QTest::mouseClick(ws, Qt::LeftButton, {}, onMemo);
        const int undoBefore = form->UndoBuffer()->UndoCount();
        ws->setFocus();
        QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_EQ(form->UndoBuffer()->UndoCount(), undoBefore + 1);
        QAction *undo = vdxDesignerAction(form, QStringLiteral("UndoCmd"));
        EXPECT_EQ(undo->isEnabled(), undoBefore + 1 > 1);
        EXPECT_TRUE(undo->text().endsWith(QStringLiteral("(%1)").arg(undoBefore))) << qPrintable(undo->text());
        EXPECT_TRUE(enabled("SaveCmd"));
    }
}

// The arrow keys: plain ones select the nearest object that way, Ctrl moves
// by one unit, Ctrl+Shift by one grid step, Shift sizes by one grid step.
TEST_F(DesignerEditingWindowTest, ArrowKeysSelectMoveAndSize)
{
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetHeight(200);
    auto *left = new TvdxMemoView(band);
    left->SetName(QStringLiteral("Left1"));
    left->SetBounds(40, 40, 80, 20);
    auto *right = new TvdxMemoView(band);
    right->SetName(QStringLiteral("Right1"));
    right->SetBounds(200, 40, 80, 20);
    reload();
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(left);
    form->SelectionChanged(form);
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Right);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), right);
    QTest::keyClick(ws, Qt::Key_Left);
    EXPECT_EQ(form->SelectedObjects()->Items(0), left);
    const double grid = double(ws->GridX());
    const struct {
        Qt::KeyboardModifiers mods;
        Qt::Key key;
        double dLeft, dTop, dWidth;
    } steps[] = {
        {Qt::ControlModifier, Qt::Key_Right, 1, 0, 0},
        {Qt::ControlModifier, Qt::Key_Down, 0, 1, 0},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Right, grid, 0, 0},
        {Qt::ShiftModifier, Qt::Key_Right, 0, 0, grid},
        {Qt::ShiftModifier, Qt::Key_Left, 0, 0, -grid},
    };
    for (const auto &s : steps) {
        const double l = double(left->Left()), t = double(left->Top()), w = double(left->Width());
        QTest::keyClick(ws, s.key, s.mods);
        EXPECT_NEAR(double(left->Left()) - l, s.dLeft, 1e-6) << int(s.key) << " " << int(s.mods);
        EXPECT_NEAR(double(left->Top()) - t, s.dTop, 1e-6) << int(s.key) << " " << int(s.mods);
        EXPECT_NEAR(double(left->Width()) - w, s.dWidth, 1e-6) << int(s.key) << " " << int(s.mods);
    }
}

// A move or size step with only the page selected changes nothing: it is no
// edit, so Undo gets no step and the design stays unmodified. A step of an
// object still is one.
TEST_F(DesignerEditingWindowTest, ArrowStepsWithOnlyThePageSelectedAreNoEdit)
{
    titleWithMemo();
    reload();
    auto *memo = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(memo, nullptr);
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(page);
    form->SelectionChanged(form);
    ASSERT_FALSE(form->Modified());
    const int undoBefore = form->UndoBuffer()->UndoCount();
    ws->setFocus();
    for (const auto mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                            Qt::ControlModifier | Qt::ShiftModifier}) {
        QTest::keyClick(ws, Qt::Key_Right, mods);
        QApplication::processEvents();
        EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoBefore) << int(mods);
        EXPECT_FALSE(form->Modified()) << int(mods);
    }
    EXPECT_DOUBLE_EQ(double(memo->Left()), 100);
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(memo);
    form->SelectionChanged(form);
    QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoBefore + 1);
    EXPECT_TRUE(form->Modified());
    EXPECT_DOUBLE_EQ(double(memo->Left()), 101);
}

// The barcode's code field takes an expression in the bracketed form text
// objects use; the design keeps it as typed and the preview builds the
// report without an error.
TEST_F(DesignerEditingWindowTest, TheBarcodeCodeFieldTakesTheBracketedForm)
{
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetHeight(120);
    TvdxBarCodeView *barcode = TvdxBarCodeView::DesignCreate(band, TvdxBarcode::bcCode128);
    barcode->SetName(QStringLiteral("BarCode1"));
    barcode->SetBounds(20, 20, 100, 50);
    reload();
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(barcode);
    form->SelectionChanged(form);
    ui.OnShowModal = [&](QDialog &dialog) {
        auto *editor = qobject_cast<TvdxBarcodeEditorForm *>(&dialog);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int(mrCancel);
        dialog.show();
        editor->CodeE->selectAll();
        QTest::keyClicks(editor->CodeE, QStringLiteral("[40 + 2]"));
        QTest::mouseClick(editor->OkB, Qt::LeftButton);
        return dialog.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    };
    // Enter on the selection opens its editor, as a double click does.
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Return);
    ui.OnShowModal = nullptr;
    barcode = qobject_cast<TvdxBarCodeView *>(report->FindObject(QStringLiteral("BarCode1")));
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(barcode->Expression(), QStringLiteral("[40 + 2]"));

    QString built;
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *preview) {
        TvdxCustomPreviewPages *pages = preview->PreviewControl()->PreviewPages();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pages->Count() > 0 && !report->IsReportActionRunning(); },
                                    vdtest::kEventDeadlineMs))
            << "the preview never held the built pages";
        // The text the run gave the barcode, as it stands on the prepared page.
        if (TvdxReportPage *prepared = pages->Count() > 0 ? pages->GetPage(0) : nullptr)
            for (TvdxComponent *c : prepared->AllObjects())
                if (auto *b = qobject_cast<TvdxBarCodeView *>(c); b && b->Name() == QLatin1String("BarCode1"))
                    built = b->Text();
        return int(mrOk);
    };
    ui.ClearPrompts();
    QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
    TvdxPreviewForm::ShowModalHook() = nullptr;
    QStringList said;
    for (const auto &p : ui.Prompts())
        said << p.text;
    EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
    EXPECT_EQ(built, QStringLiteral("42"));
}

} // namespace
