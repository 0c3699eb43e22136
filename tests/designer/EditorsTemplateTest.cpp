// The designer editors on the designer window over a checked-in template
// (tests/data/designer/editors.vd3: a master data band over a SQLite table
// with text objects tagged 1 to 3, headers, a picture, a subreport, a dialog
// button and two styles). Each command runs through the window as a user
// would reach it; the template is then saved, read back and compared.
#include "common/TestSupport.h"
#include "designer/DesignerCommandsFixture.h"
#include "designer/editors/memo/vdxEditExpr.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/property/vdxStandardPropertyEditors.h"
#include "designer/editors/style/vdxDesignerStyles.h"
#include "designer/shell/commands/vdxDesignerStyleBox.h"
#include "designer/editors/style/vdxStyleEditor.h"
#include "designer/shell/commands/vdxDesignerActions.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"
#include "report/vdxDBSet.h"
#include "report/vdxDsgnIntf.h"
#include "preview/vdxTreeView.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace EditorsTemplateTest_cpp {

// Runs the designer window on a private copy of the template with two live SQLite data sets. Tests
// select objects by name, run a command, then call saveReadCompare, which saves, reloads and hands
// back the reread report for further checks.
class EditorsTemplateFixture : public DesignerCommandsFixture {
protected:
    // The order counts: property editors, the dialog provider, the settings folder and the data
    // sets must be in place before open() loads the template, and page1() can find its page only
    // after that.
    void SetUp() override
    {
        vdxRegisterStandardPropertyEditors();
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        openDatabase();
        ASSERT_TRUE(QFile::copy(vdtest::dataPath(QStringLiteral("designer/editors.vd3")), file()));
        // QFile::copy carries the source's permissions over, so a read-only checkout would give a
        // copy the window could not save.
        QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
        open();
        form->SetPage(page1());
    }

    // Customers (Name, City) and Orders (Name, Amount), as the data sets the
    // template names; made before it loads, which finds them by name.
    void openDatabase()
    {
        const QString db = dir.file(QStringLiteral("editors.sqlite"));
        const QString conn = QStringLiteral("editors-template");
        {
            // The connection and the query live in this inner block because Qt wants no object
            // still using a connection when removeDatabase is called.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            c.setDatabaseName(db);
            ASSERT_TRUE(c.open());
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE customers (Name TEXT, City TEXT)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO customers VALUES ('Ann', 'Oslo')")));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE orders (Name TEXT, Amount REAL)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO orders VALUES ('Bolt', 2.5)")));
            c.close();
        }
        QSqlDatabase::removeDatabase(conn);
        customersQuery.SetDatabaseFile(db);
        customersQuery.SetSQL(QStringLiteral("SELECT * FROM customers"));
        customers.SetUserName(QStringLiteral("Customers"));
        customers.SetDataSet(&customersQuery);
        ordersQuery.SetDatabaseFile(db);
        ordersQuery.SetSQL(QStringLiteral("SELECT * FROM orders"));
        orders.SetUserName(QStringLiteral("Orders"));
        orders.SetDataSet(&ordersQuery);
    }

    TvdxReportPage *page1() const { return qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1"))); }
    // Gives null both for an unknown name and for an object of another class.
    template <class T = TvdxComponent>
    T *object(const char *name) const
    {
        return qobject_cast<T *>(report->FindObject(QString::fromLatin1(name)));
    }
    template <class T = TvdxComponent>
    static T *objectIn(TvdxReport &r, const char *name)
    {
        return qobject_cast<T *>(r.FindObject(QString::fromLatin1(name)));
    }
    // Fills the selection in the order given and announces it once at the end, so the window
    // reacts to the complete selection and not to each step.
    void select(std::initializer_list<const char *> names)
    {
        form->SelectedObjects()->Clear();
        for (const char *n : names) {
            TvdxComponent *c = object(n);
            ASSERT_NE(c, nullptr) << n;
            form->SelectedObjects()->Add(c);
        }
        form->SelectionChanged(nullptr);
    }
    static QString textOf(TvdxReport &r)
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        r.SaveToStream(buf);
        return QString::fromUtf8(buf.data());
    }
    // The window saves; the file read into a fresh report saves the same text.
    std::unique_ptr<TvdxReport> saveReadCompare()
    {
        auto r = saveAndReread();
        r->SetIniFile(report->IniFile());
        const QStringList again = textOf(*r).split(u'\n'), saved = templateText().split(u'\n');
        // Runs to the longer of the two texts. value() gives an empty string past the end, so
        // surplus text on either side shows up as a difference instead of reading out of range.
        for (qsizetype i = 0; i < std::max(again.size(), saved.size()); ++i)
            if (again.value(i) != saved.value(i)) {
                ADD_FAILURE() << "line " << i + 1 << " read back as\n" << again.value(i).toStdString() << "\nwas\n"
                              << saved.value(i).toStdString();
                // One wrong line can shift all that follow, so only the first difference is
                // reported. The failure is not fatal and the report is still returned.
                break;
            }
        return r;
    }
    // The page popup as it opens on the selection, and the item of that caption.
    QAction *popupItem(const QString &caption)
    {
        // Emitting aboutToShow refreshes the popup without opening it. The items fit the selection
        // at that moment, so tests ask again after each change; null means the command is not
        // offered.
        QMenu *popup = form->PagePopup;
        emit popup->aboutToShow();
        for (QAction *a : popup->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // The inspector's editor for a property of o, as the inspector chooses it.
    std::unique_ptr<TvdxPropertyEditor> propertyEditor(QObject *o, const char *name)
    {
        // An unknown name gives index -1 and an invalid property, which the check below reports.
        const QMetaProperty p = o->metaObject()->property(o->metaObject()->indexOfProperty(name));
        EXPECT_TRUE(p.isValid()) << name;
        auto &registry = vdxPropertyEditorRegistry();
        const int i = registry.GetPropertyEditor(vdxPropertyTypeOf(p), o, QString::fromLatin1(name));
        if (i < 0 || !registry.GetPropertyEditorItem(i)->EditorClass)
            return nullptr;
        // EditorClass is a factory and the caller owns what it makes. The editor has to be given
        // its object and property through Add before its value is read or set.
        std::unique_ptr<TvdxPropertyEditor> editor(registry.GetPropertyEditorItem(i)->EditorClass(form));
        editor->Add(o, p);
        return editor;
    }

    // The data sets hold the addresses of the queries, which are declared first and therefore
    // destroyed last.
    TvdxSqlDataSet customersQuery, ordersQuery;
    TvdxDBDataset customers, orders;
};

TEST_F(EditorsTemplateFixture, TheTemplateLoadsBoundAndSavesAsItWasRead)
{
    // Comparing addresses shows that the names in the template were resolved to these very
    // objects, not merely stored.
    EXPECT_EQ(object<TvdxDataBand>("MasterData1")->DataSet(), &customers);
    EXPECT_EQ(object<TvdxView>("City")->DataSet(), &customers);
    EXPECT_EQ(object<TvdxView>("Amount")->DataSet(), &orders);
    EXPECT_EQ(object<TvdxView>("Title")->Style(), "Heading");
    for (int tag = 1; tag <= 3; ++tag)
        EXPECT_EQ(object(qPrintable(QStringLiteral("Memo%1").arg(tag)))->IndexTag(), tag);
    auto r = saveReadCompare();
    // The data-set link of a text object stays in DataSetName alone.
    const QString text = textOf(*r);
    EXPECT_TRUE(text.contains(QStringLiteral("DataField=\"City\" DataSetName=\"Customers\"")));
    // The quote right after the equals sign keeps DataSetName from matching. The search covers the
    // whole saved report, so no object may write this attribute.
    EXPECT_FALSE(text.contains(QStringLiteral(" DataSet=\"")));
}

TEST_F(EditorsTemplateFixture, ContextCommandsReachTheSelectionAndAreSaved)
{
    select({"PageHeader1"});
    for (const char *absent : {"Allow Split", "Keep Child Together", "Start New Page"})
        EXPECT_EQ(popupItem(QString::fromLatin1(absent)), nullptr) << absent;
    ASSERT_NE(popupItem(QStringLiteral("Print On First Page")), nullptr);

    // Word wrap starts off, so one trigger must turn it on and the reread memo can prove that the
    // command ran.
    object<TvdxMemoView>("Memo1")->SetWordWrap(false);
    select({"Memo1", "Picture1"});
    QAction *visible = popupItem(QStringLiteral("Visible"));
    ASSERT_NE(visible, nullptr);
    EXPECT_TRUE(visible->isChecked());
    visible->trigger();
    // The picture stays selected along with the memo, and the command is still offered and reaches
    // the memo.
    QAction *wrap = popupItem(QStringLiteral("Word Wrap"));
    ASSERT_NE(wrap, nullptr);
    wrap->trigger();
    EXPECT_TRUE(form->Modified());

    select({"GroupHeader1"});
    QAction *reset = popupItem(QStringLiteral("Reset Page Numbers"));
    ASSERT_NE(reset, nullptr);
    reset->trigger();

    auto r = saveReadCompare();
    EXPECT_FALSE(objectIn<TvdxView>(*r, "Memo1")->Visible());
    EXPECT_FALSE(objectIn<TvdxView>(*r, "Picture1")->Visible());
    EXPECT_TRUE(objectIn<TvdxMemoView>(*r, "Memo1")->WordWrap());
    EXPECT_TRUE(objectIn<TvdxGroupHeader>(*r, "GroupHeader1")->ResetPageNumbers());
    EXPECT_TRUE(objectIn<TvdxGroupHeader>(*r, "GroupHeader1")->StartNewPage());

    // A restricted band: its commands change nothing and mark nothing.
    object("MasterData1")->SetRestrictions(TvdxComponent::rfDontModify);
    // Saving first clears the modified state and sets the text to compare with; otherwise the
    // earlier commands would hide whether this one marks a change.
    ASSERT_TRUE(form->SaveFile(false));
    const QString saved = templateText();
    select({"MasterData1"});
    QAction *split = popupItem(QStringLiteral("Allow Split"));
    // The command is still offered on the restricted band; it is the trigger that must have no
    // effect.
    ASSERT_NE(split, nullptr);
    split->trigger();
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(templateText(), saved);
}

TEST_F(EditorsTemplateFixture, TheInspectorsEditorsWriteWhatTheTemplateKeeps)
{
    form->SetUnits(duCM);
    auto left = propertyEditor(object("Memo2"), "Left");
    ASSERT_NE(left, nullptr);
    // A comma is accepted as the decimal sign and read back as a point. 2.54 cm is one inch, which
    // the reread report holds as 96 units.
    left->SetValue(QStringLiteral("2,54"));
    EXPECT_EQ(left->GetValue(), "2.54");

    // A text object with a field takes a data set and shows the field.
    auto *memo4 = object<TvdxMemoView>("Memo4");
    auto dataSet = propertyEditor(memo4, "DataSet");
    ASSERT_NE(dataSet, nullptr);
    EXPECT_EQ(dataSet->GetValue(), "(Not assigned)");
    dataSet->GetValues();
    EXPECT_TRUE(dataSet->Values().contains(QStringLiteral("Customers")));
    // The bad alias must throw, so the line after SetValue is reached only on failure. The memo
    // must also be left without a data set.
    try {
        dataSet->SetValue(QStringLiteral("Nope"));
        ADD_FAILURE() << "a bad alias was taken";
    } catch (const EPropertyValueError &e) {
        EXPECT_EQ(e.message(), "Invalid property value");
    }
    EXPECT_EQ(memo4->DataSet(), nullptr);
    // The memo already has the field Name, so naming the data set completes the link and its text
    // becomes the matching expression.
    dataSet->SetValue(QStringLiteral("Customers"));
    EXPECT_EQ(memo4->Text(), "[Customers.\"Name\"]\r\n");

    auto event = propertyEditor(object("Memo1"), "OnBeforePrint");
    ASSERT_NE(event, nullptr);
    // Edit makes up the handler's name from the object and the event, Memo1 and OnBeforePrint, and
    // adds the procedure to the script.
    EXPECT_TRUE(event->Edit());
    // The editors are driven here without the inspector, so the window is told of the changes by
    // hand.
    form->ObjectModified(nullptr);

    auto r = saveReadCompare();
    EXPECT_NEAR(double(objectIn(*r, "Memo2")->Left()), 96, 1e-6);
    auto *back = objectIn<TvdxMemoView>(*r, "Memo4");
    EXPECT_EQ(back->DataSet(), &customers);
    EXPECT_EQ(back->DataField(), "Name");
    EXPECT_EQ(back->Text(), "[Customers.\"Name\"]\r\n");
    EXPECT_EQ(objectIn(*r, "Memo1")->property("OnBeforePrint").toString(), "Memo1OnBeforePrint");
    EXPECT_TRUE(r->ScriptText().join(u'\n').contains(QStringLiteral("procedure Memo1OnBeforePrint")));
}

// The memo editor's Insert Expression opens the window's expression editor
// over the report's data tree; the field comes back enclosed.
TEST_F(EditorsTemplateFixture, TheMemoEditorsExpressionComesFromTheReportsTree)
{
    select({"Memo1"});
    QStringList shown;
    // Answers every modal dialog, and is entered twice in a nested way: the click on ExprB opens
    // the expression editor before the memo editor's call has returned. That is why shown lists
    // the memo editor first.
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        if (auto *memoEditor = qobject_cast<TvdxMemoEditorForm *>(&d)) {
            memoEditor->show(); // as a modal run shows it: the text is loaded
            QTest::mouseClick(memoEditor->ExprB, Qt::LeftButton);
            return int(mrOk);
        }
        auto *expr = qobject_cast<TvdxExprEditorForm *>(&d);
        if (!expr)
            return int(mrCancel);
        EXPECT_EQ(expr->FDataTree->Report(), report.get());
        const QList<QTreeWidgetItem *> found =
            expr->FDataTree->DataTree()->findItems(QStringLiteral("City"), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(found.isEmpty());
        if (!found.isEmpty())
            found.first()->setSelected(true);
        expr->FDataTree->OnDblClick();
        return int(mrOk);
    };
    QAction *edit = vdxDesignerAction(form, QStringLiteral("EditCmd"));
    // trigger() does nothing on a disabled action, so it is enabled by hand first.
    edit->setEnabled(true);
    edit->trigger();
    EXPECT_EQ(shown, (QStringList{"TvdxMemoEditorForm", "TvdxExprEditorForm"}));
    // The field lands before the memo's old text "a", and in square brackets, because the caret
    // stood outside any expression.
    EXPECT_EQ(object<TvdxMemoView>("Memo1")->Text(), "[Customers.\"City\"]a\r\n");
    auto r = saveReadCompare();
    EXPECT_EQ(objectIn<TvdxMemoView>(*r, "Memo1")->Text(), "[Customers.\"City\"]a\r\n");
}

TEST_F(EditorsTemplateFixture, ADialogButtonsClickHandlerIsWrittenIntoTheSavedScript)
{
    auto *dialog = object<TvdxPage>("DialogPage1");
    ASSERT_NE(dialog, nullptr);
    // The button sits on the dialog page, so the window moves there before the button is selected.
    form->SetPage(dialog);
    select({"Button1"});
    QAction *edit = vdxDesignerAction(form, QStringLiteral("EditCmd"));
    ASSERT_NE(edit, nullptr);
    edit->setEnabled(true);
    edit->trigger();
    auto *button = object<TvdxDialogControl>("Button1");
    // The handler's name joins the object and the event: Button1 and OnClick.
    EXPECT_EQ(button->OnClick, "Button1OnClick");
    EXPECT_TRUE(form->Modified());
    auto r = saveReadCompare();
    EXPECT_TRUE(r->ScriptText().join(u'\n').contains(QStringLiteral("procedure Button1OnClick(Sender: TvdxComponent);")));
}

TEST_F(EditorsTemplateFixture, ContentCopiesAsATableAndPastesIntoTheGrid)
{
    // The names are shuffled on purpose: the copied table follows the places of the objects, Memo1
    // to Memo3 above Memo4 to Memo6, and not the order of selection. The line break that ends each
    // memo's text is left out of the cells.
    select({"Memo6", "Memo2", "Memo4", "Memo1", "Memo5", "Memo3"});
    vdxDesignerAction(form, QStringLiteral("CopyContentCmd"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\tb\tc\r\nd\te\tf");

    // Two columns into three: the third object of each row keeps its text.
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\r\n3\t4"));
    // Clears the flag so that the check after the paste can only see the paste. The six objects
    // are still selected and form the grid to fill.
    form->SetModified(false);
    const int steps = form->UndoBuffer()->UndoCount();
    form->PasteCmd();
    // One change, and the objects do not follow the mouse as pasted objects do.
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), steps + 1);
    EXPECT_FALSE(form->Workspace()->IsSimulatingMove());
    auto r = saveReadCompare();
    // Row one puts 1 and 2 into Memo1 and Memo2, row two puts 3 and 4 into Memo4 and Memo5. Memo3
    // and Memo6 have no cell and keep "c" and "f".
    const char *names[] = {"Memo1", "Memo2", "Memo3", "Memo4", "Memo5", "Memo6"};
    const char *texts[] = {"1", "2", "c", "3", "4", "f"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(objectIn<TvdxMemoView>(*r, names[i])->Text(), QString::fromLatin1(texts[i]) + "\r\n") << names[i];
    // The pasted objects stay where they were.
    EXPECT_NEAR(double(objectIn(*r, "Memo1")->Left()), 10, 1e-6);

    // The same table again changes nothing and reports nothing.
    ASSERT_FALSE(form->Modified());
    // Counted after the first paste. The four cells now hold the clipboard's texts already, so a
    // second paste must add no undo step.
    const int saved = form->UndoBuffer()->UndoCount();
    form->PasteCmd();
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), saved);
}

TEST_F(EditorsTemplateFixture, TheStylesToolbarAndDialogChangeTheSavedStyles)
{
    TvdxStylesToolBar *bar = vdxDesignerStyles(form);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisibleTo(form));
    // View > Toolbars > Styles... hides and shows it.
    auto *toolbars = form->findChild<QMenu *>(QStringLiteral("ToolbarsCmd"));
    ASSERT_NE(toolbars, nullptr);
    // The menu is not opened, so the signal is emitted by hand to bring its check marks up to
    // date.
    emit toolbars->aboutToShow();
    QAction *toggle = vdxDesignerAction(form, QStringLiteral("StyleToolBarCmd"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_FALSE(bar->isVisibleTo(form));
    toggle->trigger();
    EXPECT_TRUE(bar->isVisibleTo(form));
    auto *box = form->findChild<QComboBox *>(QStringLiteral("StyleCB"));
    ASSERT_EQ(box, bar->StyleCB);
    // "No style" at index 0, then the template's two styles.
    ASSERT_EQ(box->count(), 3);

    // The style box shows the selection's style; "No style" clears it.
    select({"Title"});
    EXPECT_EQ(box->currentText(), "Heading");
    // QComboBox emits activated only for a user's choice, not when code sets the index, so the
    // test emits it itself.
    emit box->activated(0);
    EXPECT_EQ(object<TvdxView>("Title")->Style(), "");

    // A font change detaches outside style editing mode...
    select({"Memo5", "Memo6"});
    // Both memos get Body, so that one can be detached while the other still shows what happens to
    // the style.
    emit box->activated(box->findText(QStringLiteral("Body")));
    select({"Memo5"});
    auto *actions = TvdxDesignerActions::Of(form);
    auto *size = form->findChild<QComboBox *>(QStringLiteral("FontSizeCB"));
    ASSERT_TRUE(actions && size);
    size->setEditText(QStringLiteral("20"));
    // Setting the edit text applies nothing yet; this call carries the size to the selection.
    // Memo5 loses its style name while Body stays at 10.
    ASSERT_TRUE(actions->ToolButtonClick(1));
    EXPECT_EQ(object<TvdxView>("Memo5")->Style(), "");
    EXPECT_EQ(report->Styles()->Find(QStringLiteral("Body"))->Font()->Size(), 10);
    // ...and changes the style for every view inside it.
    QTest::mouseClick(bar->StyleModeTB, Qt::LeftButton);
    // With the mode on, the same size command goes to the style itself: Body becomes 14 and Memo6
    // keeps its link to it.
    ASSERT_TRUE(vdxDesignerStyles(form)->EditStyles());
    select({"Memo6"});
    size->setEditText(QStringLiteral("14"));
    ASSERT_TRUE(actions->ToolButtonClick(1));
    EXPECT_EQ(object<TvdxView>("Memo6")->Style(), "Body");
    EXPECT_EQ(report->Styles()->Find(QStringLiteral("Body"))->Font()->Size(), 14);

    auto r = saveReadCompare();
    EXPECT_EQ(objectIn<TvdxView>(*r, "Title")->Style(), "");
    EXPECT_EQ(objectIn<TvdxView>(*r, "Memo5")->Style(), "");
    EXPECT_EQ(objectIn<TvdxView>(*r, "Memo6")->Style(), "Body");
    EXPECT_EQ(r->Styles()->Find(QStringLiteral("Body"))->Font()->Size(), 14);
}

TEST_F(EditorsTemplateFixture, TheStylesDialogWritesOnlyOnOk)
{
    QAction *styles = vdxDesignerAction(form, QStringLiteral("ReportStylesCmd"));
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->text(), "Styles...");
    EXPECT_TRUE(styles->isEnabled());
    auto *menu = form->MainMenu()->findChild<QMenu *>(QStringLiteral("ReportMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(styles));

    const QString before = templateText();
    int shown = 0;
    // Both runs make the same edits and differ only in the answer, so a change after the second
    // run alone must come from OK.
    ui.OnShowModal = [&](QDialog &d) {
        auto *editor = dynamic_cast<TvdxStyleEditorForm *>(&d);
        EXPECT_NE(editor, nullptr);
        ++shown;
        if (!editor)
            return int(mrCancel);
        // Item 1 is Body, the second style. It is deleted and a new one added, which is named
        // Style1.
        editor->StylesTV->setCurrentItem(editor->StylesTV->topLevelItem(1));
        editor->DeleteStyle();
        editor->AddStyle();
        return shown == 1 ? int(mrCancel) : int(mrOk);
    };
    styles->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(templateText(), before);

    styles->trigger();
    EXPECT_TRUE(form->Modified());
    TvdxStylesToolBar *bar = vdxDesignerStyles(form);
    // The toolbar's box has followed the dialog: index 0 is "No style", 1 is Heading and 2 the new
    // style in Body's place.
    EXPECT_EQ(bar->StyleCB->itemText(2), "Style1");
    auto r = saveReadCompare();
    QStringList names;
    r->Styles()->GetList(names);
    EXPECT_EQ(names, (QStringList{"Heading", "Style1"}));
}

} // namespace EditorsTemplateTest_cpp
