// Every edit of the design enables Save and Undo at once, whatever made it:
// the toolbars' format buttons and boxes, the dialogs of the menus and the
// toolbars, an object's own editor and the inspector. The product sample is
// opened as vd-design opens it, the edit made with the mouse and keyboard,
// Ctrl+S writes the file, and Undo takes the edit back.
#include "common/TestSupport.h"
#include "designer/InspectorClicks.h"
#include "designer/WiredWindowFixture.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/editors/page/vdxPageEditorForm.h"
#include "designer/editors/report/vdxReportDataForm.h"
#include "designer/editors/report/vdxReportEditorForm.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_options.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <ostream>

namespace DesignerSaveAfterEditTest_cpp {

QString fontOf(TvdxReport &r, const char *memo)
{
    auto *m = qobject_cast<TvdxCustomMemoView *>(r.FindObject(QString::fromLatin1(memo)));
    if (!m)
        return QStringLiteral("no memo");
    return QStringLiteral("%1 %2").arg(int(m->Font()->Style())).arg(m->Font()->Size());
}

QString alignOf(TvdxReport &r, const char *memo)
{
    auto *m = qobject_cast<TvdxCustomMemoView *>(r.FindObject(QString::fromLatin1(memo)));
    return m ? QStringLiteral("%1 %2").arg(int(m->HAlign())).arg(int(m->VAlign())) : QStringLiteral("no memo");
}

QString frameOf(TvdxReport &r, const char *view)
{
    auto *v = qobject_cast<TvdxView *>(r.FindObject(QString::fromLatin1(view)));
    return v && v->Frame() ? QStringLiteral("%1 %2").arg(int(v->Frame()->Typ())).arg(double(v->Frame()->Width()))
                           : QStringLiteral("no frame");
}

// What an edit changes in the design, read from a report (the window's or one
// read from the saved file); none for an edit seen in the bytes alone.
using Probe = std::function<QString(TvdxReport &)>;

class SaveAfterEdit;
struct Edit {
    const char *name;
    const char *pick; // picked in the report tree first (none: as opened)
    void (SaveAfterEdit::*make)();
    Probe probe;
};
void PrintTo(const Edit &e, std::ostream *os)
{
    *os << e.name;
}

// Each edit in a window of its own, over a file of its own.
class SaveAfterEdit : public WiredWindow, public ::testing::WithParamInterface<Edit> {
public:
    void run(const Edit &e);

    // The product sample as a file of its own, opened as vd-design opens it.
    void openSample(const QString &name)
    {
        file = dir.file(name);
        ASSERT_TRUE(vdtest::writeFile(file, vdtest::readFile(QStringLiteral(VD_SOURCE_DIR "/samples/product-label.vd3"))));
        ASSERT_TRUE(form->LoadFile(file));
        QApplication::processEvents();
        ws = form->Workspace();
        ASSERT_FALSE(form->Modified());
        reactivate();
    }
    QAction *command(const char *name) const { return vdxDesignerAction(form, QString::fromLatin1(name)); }
    QToolButton *button(const char *name) const { return vdxDesignerButton(form, QString::fromLatin1(name)); }
    // The object's node in the report tree, clicked.
    void pickInTree(const char *name)
    {
        auto *c = qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(name)));
        ASSERT_TRUE(c) << name;
        TvdxReportTreeForm *tree = reportTree();
        ASSERT_TRUE(tree);
        clickNode(tree->Tree(), tree->NodeOf(c));
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
    }
    void clickButton(const char *name)
    {
        QToolButton *b = button(name);
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    // A toolbar box typed into and confirmed with Return.
    void typeInBox(const char *name, const QString &text)
    {
        auto *box = form->findChild<QComboBox *>(QString::fromLatin1(name));
        ASSERT_TRUE(box && box->isEnabled() && box->lineEdit()) << name;
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        // Then on to the page: the box lets go of the keyboard.
        const QPoint empty(ws->width() - 4, ws->height() - 4);
        move(empty);
        QTest::mouseClick(ws, Qt::LeftButton, {}, empty);
        QApplication::processEvents();
        ASSERT_FALSE(box->lineEdit()->hasFocus());
    }
    // The next dialog is shown, worked with the mouse, and closed by its own buttons.
    void workDialog(const std::function<void(QDialog &)> &work)
    {
        dialogs = 0;
        ui.OnShowModal = [this, work](QDialog &d) {
            ++dialogs;
            d.show();
            QApplication::processEvents();
            work(d);
            QApplication::processEvents();
            return d.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        };
    }
    // Where the keyboard's keys go: the window's focused control.
    QWidget *keyTarget() const
    {
        QWidget *w = QApplication::focusWidget();
        return w && w->window() == form ? w : form;
    }
    QByteArray design() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        report->SaveToStream(buffer, true, false, false);
        return buffer.data();
    }

    // The gestures, reached from the table.

    void bold() { clickButton("BoldB"); }
    void italic() { clickButton("ItalicB"); }
    void underline() { clickButton("UnderlineB"); }
    void alignRight() { clickButton("TextAlignRightB"); }
    void alignBottom() { clickButton("TextAlignBottomB"); }
    void frameTop() { clickButton("FrameTopB"); }
    void frameAll() { clickButton("FrameAllB"); }
    void fontSize() { typeInBox("FontSizeCB", QStringLiteral("14")); }
    void frameWidth() { typeInBox("FrameWidthCB", QStringLiteral("2")); }
    void pageSettings()
    {
        workDialog([](QDialog &d) {
            auto *page = qobject_cast<TvdxPageEditorForm *>(&d);
            ASSERT_TRUE(page);
            QTest::mouseClick(page->LandscapeRB, Qt::LeftButton, {}, QPoint(6, page->LandscapeRB->height() / 2));
            QTest::mouseClick(page->OkB, Qt::LeftButton);
        });
        clickMenu({QStringLiteral("FileMenu")}, "PageSettingsCmd");
    }
    void reportData()
    {
        workDialog([](QDialog &d) {
            auto *data = qobject_cast<TvdxReportDataForm *>(&d);
            ASSERT_TRUE(data);
            QTest::mouseClick(data->OKB, Qt::LeftButton);
        });
        clickMenu({QStringLiteral("ReportMenu")}, "ReportDataCmd");
    }
    void reportOptions()
    {
        workDialog([](QDialog &d) {
            auto *options = qobject_cast<TvdxReportEditorForm *>(&d);
            ASSERT_TRUE(options);
            int tab = 0;
            while (tab < options->Tabs->count() && !options->Tabs->widget(tab)->isAncestorOf(options->DoublePassCB))
                ++tab;
            ASSERT_LT(tab, options->Tabs->count());
            QTest::mouseClick(options->Tabs->tabBar(), Qt::LeftButton, {}, options->Tabs->tabBar()->tabRect(tab).center());
            QCheckBox *twoPasses = options->DoublePassCB;
            ASSERT_TRUE(twoPasses->isVisible());
            QTest::mouseClick(twoPasses, Qt::LeftButton, {}, QPoint(6, twoPasses->height() / 2));
            QTest::mouseClick(options->OkB, Qt::LeftButton);
        });
        clickMenu({QStringLiteral("ReportMenu")}, "ReportOptionsCmd");
    }
    void frameEditor()
    {
        workDialog([](QDialog &d) {
            auto *frame = qobject_cast<TvdxFrameEditorForm *>(&d);
            ASSERT_TRUE(frame);
            QTest::mouseClick(frame->FrameAllB, Qt::LeftButton);
            QTest::mouseClick(frame->OkB, Qt::LeftButton);
        });
        clickButton("FrameEditB");
    }
    // The band's own editor, opened with a double click on it and closed with OK.
    void bandEditor()
    {
        workDialog([](QDialog &d) {
            auto *ok = d.findChild<QPushButton *>(QStringLiteral("OkB"));
            if (!ok)
                for (QPushButton *b : d.findChildren<QPushButton *>())
                    if (b->isDefault())
                        ok = b;
            ASSERT_TRUE(ok);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        auto *band = qobject_cast<TvdxComponent *>(report->FindObject(QStringLiteral("MasterData1")));
        ASSERT_TRUE(band);
        const QPoint p = at(double(band->AbsLeft() + band->Width() - 10), double(band->AbsTop() + band->Height() - 4));
        QTest::mouseDClick(ws, Qt::LeftButton, {}, p);
        QApplication::processEvents();
        ASSERT_EQ(dialogs, 1);
    }
    void inspectorLeft()
    {
        TvdxObjectInspector *insp = inspector();
        ASSERT_TRUE(insp);
        InspectorGrid{insp}.typeInto(QStringLiteral("Left"), QStringLiteral("12"));
    }

protected:
    QString file;
    int dialogs = 0;
};

void SaveAfterEdit::run(const Edit &e)
{
    openSample(QStringLiteral("%1.vd3").arg(QString::fromLatin1(e.name).replace(u' ', u'-')));
    if (HasFatalFailure())
        return;
    const QByteArray before = vdtest::readFile(file);
    QAction *save = command("SaveCmd"), *undo = command("UndoCmd");
    ASSERT_TRUE(save && undo);
    ASSERT_FALSE(save->isEnabled());
    ASSERT_FALSE(undo->isEnabled());
    const QString original = e.probe ? e.probe(*report) : QString();
    if (e.pick)
        pickInTree(e.pick);
    if (HasFatalFailure())
        return;
    const int steps = form->UndoBuffer()->UndoCount();
    (this->*e.make)();
    if (HasFatalFailure())
        return;
    const QString edited = e.probe ? e.probe(*report) : QString();
    if (e.probe) {
        ASSERT_NE(edited, original);
    }

    // Save and Undo are there at once, the toolbar's buttons and the menus alike.
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), steps + 1);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo (1)"));
    for (const char *name : {"SaveB", "UndoB"}) {
        QToolButton *b = button(name);
        ASSERT_TRUE(b) << name;
        EXPECT_TRUE(b->isEnabled()) << name;
    }

    // Ctrl+S writes the design into its file.
    // A modal dialog closed gives the activation back to the window, as the
    // window system does (offscreen nothing does).
    if (QApplication::activeWindow() != form)
        reactivate();
    QTest::keyClick(keyTarget(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(save->isEnabled());
    const QByteArray written = vdtest::readFile(file);
    EXPECT_NE(written, before);
    EXPECT_EQ(vdtest::withoutSaveTime(written).toStdString(), vdtest::withoutSaveTime(design()).toStdString());
    if (e.probe) {
        TvdxReport reread;
        ASSERT_TRUE(reread.LoadFromFile(file));
        EXPECT_EQ(e.probe(reread), edited);
    }

    // Undo, from the toolbar, takes the edit back; that too can be saved.
    clickButton("UndoB");
    if (e.probe) {
        EXPECT_EQ(e.probe(*report), original);
    }
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(undo->isEnabled());
}

const Edit kEdits[] = {
    {"bold", "Description", &SaveAfterEdit::bold, [](TvdxReport &r) { return fontOf(r, "Description"); }},
    {"italic", "Amount", &SaveAfterEdit::italic, [](TvdxReport &r) { return fontOf(r, "Amount"); }},
    {"underline", "Amount", &SaveAfterEdit::underline, [](TvdxReport &r) { return fontOf(r, "Amount"); }},
    {"font size box", "Amount", &SaveAfterEdit::fontSize, [](TvdxReport &r) { return fontOf(r, "Amount"); }},
    {"align right", "Amount", &SaveAfterEdit::alignRight, [](TvdxReport &r) { return alignOf(r, "Amount"); }},
    {"align bottom", "Description", &SaveAfterEdit::alignBottom,
     [](TvdxReport &r) { return alignOf(r, "Description"); }},
    {"frame top line", "Description", &SaveAfterEdit::frameTop,
     [](TvdxReport &r) { return frameOf(r, "Description"); }},
    {"all frame lines", "Ean13", &SaveAfterEdit::frameAll, [](TvdxReport &r) { return frameOf(r, "Ean13"); }},
    {"frame width box", "Amount", &SaveAfterEdit::frameWidth, [](TvdxReport &r) { return frameOf(r, "Amount"); }},
    {"frame editor", "Amount", &SaveAfterEdit::frameEditor, [](TvdxReport &r) { return frameOf(r, "Amount"); }},
    {"page settings", nullptr, &SaveAfterEdit::pageSettings,
     [](TvdxReport &r) {
         auto *p = qobject_cast<TvdxReportPage *>(r.FindObject(QStringLiteral("Page1")));
         return p ? QString::number(int(p->Orientation())) : QStringLiteral("no page");
     }},
    {"report data", nullptr, &SaveAfterEdit::reportData,
     [](TvdxReport &r) {
         QStringList names;
         for (int i = 0; i < r.DataSets()->Count(); ++i)
             names << r.DataSets()->GetItem(i)->DataSetName();
         return names.join(u',');
     }},
    {"report options", nullptr, &SaveAfterEdit::reportOptions,
     [](TvdxReport &r) { return QString::number(r.EngineOptions()->DoublePass()); }},
    {"band editor", nullptr, &SaveAfterEdit::bandEditor, Probe()},
    {"inspector", "Amount", &SaveAfterEdit::inspectorLeft,
     [](TvdxReport &r) {
         auto *c = qobject_cast<TvdxComponent *>(r.FindObject(QStringLiteral("Amount")));
         return c ? QString::number(double(c->Left())) : QStringLiteral("no memo");
     }},
};

TEST_P(SaveAfterEdit, EnablesSaveAndUndoAndCtrlSWritesIt)
{
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Edits, SaveAfterEdit, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(u' ', u'_');
                             return name.toStdString();
                         });

} // namespace DesignerSaveAfterEditTest_cpp

// Text typed into the toolbar boxes and not applied goes with a window that is
// closed for good while shown (as a stop signal ends vd-design): losing the
// focus in the teardown once applied it to a window half gone.
TEST_F(WiredWindow, TextTypedInAToolbarBoxGoesWithTheWindow)
{
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(memo1);
    form->SelectionChanged(nullptr);
    QApplication::processEvents();
    const int size = memo1->Font()->Size();
    const QString name = memo1->Font()->Name();
    int typed = 0;
    for (const char *box : {"FontSizeCB", "FontNameCB", "FrameWidthCB", "ScaleCB"}) {
        auto *b = form->findChild<QComboBox *>(QString::fromLatin1(box));
        ASSERT_TRUE(b && b->lineEdit()) << box;
        if (!b->isEnabled() || !b->isVisible())
            continue;
        QTest::mouseClick(b->lineEdit(), Qt::LeftButton);
        b->lineEdit()->selectAll();
        QTest::keyClicks(b->lineEdit(), QStringLiteral("1"));
        QApplication::processEvents();
        ++typed;
    }
    EXPECT_GE(typed, 3);
    delete form;
    form = nullptr;
    EXPECT_EQ(memo1->Font()->Size(), size);
    EXPECT_EQ(memo1->Font()->Name(), name);
}
