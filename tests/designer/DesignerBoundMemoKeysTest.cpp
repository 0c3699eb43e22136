// A text object made by dragging a field from the data tree, worked with the
// keyboard of the real designer window: Enter in the toolbar's boxes applies
// them and opens nothing, the memo editor shows the field and leaves it bound
// when nothing was typed, and the saved template still prints the field's
// value. Alt shortcuts never type into the script, and Alt+X or Alt+F4 close
// the window.
#include "common/PdfPages.h"
#include "designer/RunStopSupport.h"
#include "designer/WiredWindowFixture.h"
#include "designer/editors/memo/vdxEditMemo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace DesignerBoundMemoKeysTest_cpp {

// The report title with Memo1 and, in the data tree, the data set Customers
// of the session (not of the template, as a database gives one), whose City
// is dragged onto the title.
class BoundMemoKeys : public WiredWindow {
protected:
    void SetUp() override
    {
        // The window without the wired tests' data set of the template.
        TitleWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        buildTitle({});
        if (HasFatalFailure())
            return;
        session.SetName(QStringLiteral("Customers"));
        session.SetUserName(QStringLiteral("Customers"));
        session.SetFields({QStringLiteral("Name"), QStringLiteral("City")});
        report->DataSets()->Add(&session);
        file = dir.file(QStringLiteral("bound.vd3"));
        report->SetFileName(file);
        showActive();
        if (HasFatalFailure())
            return;
        dropCity();
    }
    void TearDown() override
    {
        report->DataSets()->Clear();
        TitleWindowFixture::TearDown();
    }
    void dropCity()
    {
        TvdxDataTreeForm *tree = dataTree();
        ASSERT_TRUE(tree);
        clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("City")));
        // On the title, right of Memo1.
        const QPoint from = at(420, 30), to = at(400, 20);
        ASSERT_TRUE(dragSelection(tree->DataTree(), ws, {from, to}));
        city = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("City")));
        ASSERT_TRUE(city);
        ASSERT_EQ(city->Parent(), title);
        ASSERT_EQ(city->DataField(), QStringLiteral("City"));
        ASSERT_TRUE(city->Text().isEmpty());
        // Then picked with the mouse, as a user goes on.
        pickObject(city);
    }
    // Keys typed as the window system delivers them: to the focus window.
    static void type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(QGuiApplication::focusWindow(), c.toLatin1());
    }
    int editorsOpened() const
    {
        int n = 0;
        for (const auto &p : ui.Prompts())
            n += p.kind == QLatin1String("ShowModal");
        return n;
    }
    // Saved with Ctrl+S, prepared by the export tool over a database whose
    // Customers live in Springfield: the words of the PDF.
    QStringList savedAndExported()
    {
        if (QApplication::activeWindow() != form) {
            form->activateWindow();
            EXPECT_TRUE(vdtest::waitUntil([this] { return QApplication::activeWindow() == form; }));
        }
        vdtestPress(Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_FALSE(form->Modified());
        const QString db = dir.file(QStringLiteral("customers.sqlite"));
        EXPECT_TRUE(vdtest::runSqlite(db, "CREATE TABLE Customers (Name TEXT, City TEXT);\n"
                                          "INSERT INTO Customers VALUES ('Ann', 'Springfield');\n"));
        const QString pdf = dir.file(QStringLiteral("bound.pdf"));
        QProcess p;
        p.start(QStringLiteral(VD_EXPORT_TOOL), {QStringLiteral("--pdf"), pdf, QStringLiteral("--db"), db, file});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QStringList words;
        for (const vdtest::PdfPage &page : vdtest::readPdfPages(pdf))
            for (const vdtest::PdfWord &w : page.words)
                words << w.text;
        return words;
    }

    TvdxUserDataSet session{nullptr};
    TvdxMemoView *city = nullptr;
    QString file;
};

// Enter in the font size and font name boxes applies the value once and
// opens no editor (the box has the keyboard, not its line edit); the field
// stays bound and the saved template prints its value in the new font.
TEST_F(BoundMemoKeys, EnterInTheToolbarBoxesAppliesThemOnceAndOpensNothing)
{
    if (!vdtest::PdfToolsMissing().isEmpty())
        GTEST_SKIP() << vdtest::PdfToolsMissing().toStdString();
    auto *name = form->findChild<QComboBox *>(QStringLiteral("FontNameCB"));
    ASSERT_TRUE(name && name->count() > 1);
    QString family = name->itemText(0) == city->Font()->Name() ? name->itemText(1) : name->itemText(0);
    const struct {
        const char *box;
        QString typed;
        std::function<bool()> applied;
    } cases[] = {
        {"FontSizeCB", QStringLiteral("12"), [this] { return city->Font()->Size() == 12; }},
        {"FontNameCB", family, [this, family] { return city->Font()->Name() == family; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        auto *box = form->findChild<QComboBox *>(QString::fromLatin1(c.box));
        ASSERT_TRUE(box && box->isEnabled() && box->lineEdit());
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        // The box itself has the keyboard; its line edit is its proxy.
        ASSERT_EQ(QApplication::focusWidget(), box);
        box->lineEdit()->selectAll();
        const int changes = form->ModifyCount();
        type(c.typed);
        vdtestPress(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(c.applied());
        EXPECT_EQ(form->ModifyCount(), changes + 1);
        EXPECT_EQ(editorsOpened(), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(city->DataField(), QStringLiteral("City"));
        EXPECT_TRUE(city->Text().isEmpty());
    }
    // The value may wrap in the narrow memo: its letters in order.
    const QStringList words = savedAndExported();
    EXPECT_TRUE(words.join(QString()).contains(QStringLiteral("Springfield"))) << words.join(' ').toStdString();
    TvdxReport saved;
    ASSERT_TRUE(saved.LoadFromFile(file));
    auto *kept = qobject_cast<TvdxMemoView *>(saved.FindObject(QStringLiteral("City")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->DataField(), QStringLiteral("City"));
    EXPECT_EQ(kept->Font()->Size(), 12);
}

// Enter on the design opens the memo editor on the bound memo: it shows the
// field; OK with nothing typed changes nothing, a changed text replaces the
// binding.
TEST_F(BoundMemoKeys, TheMemoEditorShowsTheFieldAndOkUnchangedKeepsIt)
{
    const struct {
        const char *name;
        QString typed;
        QString text;       // the memo's text after OK
        QString field;      // its field after OK
        bool modified;
    } cases[] = {
        {"nothing typed", QString(), QString(), QStringLiteral("City"), false},
        {"a label added", QStringLiteral(" town"), QStringLiteral("[Customers.\"City\"] town"), QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        ui.OnShowModal = [&](QDialog &d) {
            auto *editor = qobject_cast<TvdxMemoEditorForm *>(&d);
            EXPECT_TRUE(editor);
            if (!editor)
                return int(mrCancel);
            d.show();
            QApplication::processEvents();
            shown = editor->Memo->toPlainText();
            QTest::keyClick(editor->Memo, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(editor->Memo, c.typed);
            QTest::mouseClick(editor->OkB, Qt::LeftButton);
            return d.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        };
        form->SetModified(false);
        reactivate();
        ws->setFocus();
        vdtestPress(Qt::Key_Return);
        QApplication::processEvents();
        ui.OnShowModal = nullptr;
        EXPECT_EQ(editorsOpened(), 1);
        ui.ClearPrompts();
        EXPECT_EQ(shown, QStringLiteral("[Customers.\"City\"]"));
        EXPECT_EQ(city->Text().trimmed(), c.text);
        EXPECT_EQ(city->DataField(), c.field);
        EXPECT_EQ(form->Modified(), c.modified);
    }
}

// Alt with a letter never types into the script; Alt+X, the File menu's Exit
// (shown there), and Alt+F4 close the window, whichever page is shown.
TEST_F(BoundMemoKeys, AltShortcutsCloseTheWindowAndNeverTypeIntoTheScript)
{
    const struct {
        const char *name;
        bool codePage;
        Qt::Key key;
        bool closes;
    } cases[] = {
        {"Alt+Q in the script", true, Qt::Key_Q, false},
        {"Alt+X in the script", true, Qt::Key_X, true},
        {"Alt+F4 on the design", false, Qt::Key_F4, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!form->isVisible()) {
            // A window closed lets go of the report: a new one, as File > Design opens it.
            delete form;
            form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
            report->SetDesigner(form);
            form->show();
            ws = form->Workspace();
            showActive();
        }
        QAction *exit = vdxDesignerAction(form, QStringLiteral("ExitCmd"));
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
        form->FreeOnClose = false;
        form->SetModified(false);
        if (c.codePage) {
            form->SwitchToCodeWindow();
            QApplication::processEvents();
            TvdxSyntaxMemo *editor = codeEditor();
            ASSERT_TRUE(editor && editor->isVisible());
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(60, 8));
            ASSERT_TRUE(editor->hasFocus());
        } else {
            clickTab(report->Objects().IndexOf(page) + 1);
            ASSERT_FALSE(form->CodePageShown());
            ws->setFocus();
        }
        const QStringList script = form->CodeWindow()->Lines();
        vdtestPress(c.key, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(form->CodeWindow()->Lines(), script);
        EXPECT_EQ(form->isVisible(), !c.closes);
    }
}

} // namespace DesignerBoundMemoKeysTest_cpp
