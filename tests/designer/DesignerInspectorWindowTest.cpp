// The inspector of the real designer window as a user works it: whole
// property names, edits shown and rows listed anew, the object list
// following deletes, undo, renames and templates opened again, rows taken
// over by the next picked object, and double-clicks on events and values;
// the variables editor's data tree.
#include "designer/WiredWindowFixture.h"
#include "core/vdxVariables.h"
#include "designer/InspectorClicks.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "engine/vdxPreviewPages.h"
#include "engine/vdxTraceExport.h"
#include "report/vdxClass_options.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextCursor>
#include <QToolButton>
#include <functional>

namespace {

// Saved as a template and read back into a report of its own.
std::unique_ptr<TvdxReport> readTemplate(const QString &file)
{
    auto copy = std::make_unique<TvdxReport>();
    copy->LoadFromFile(file);
    copy->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    return copy;
}

// The texts of the text objects of a prepared report, in print order.
QStringList preparedTexts(TvdxReport *prepared)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TvdxTraceExport trace;
    trace.SetStream(&out);
    EXPECT_TRUE(prepared->PreviewPages()->Export(&trace));
    QStringList texts;
    for (const QString &l : trace.Lines())
        if (l.startsWith(QLatin1String("ExportObject TvdxMemoView")))
            texts << l.section(QLatin1Char(' '), 7);
    return texts;
}

class InspectorWindow : public WiredWindow {
protected:
    // The memo picked on the page with the mouse, the inspector on the tab.
    void pickMemo(int tab)
    {
        if (form->CodePageShown())
            clickTab(report->Objects().IndexOf(page) + 1);
        ASSERT_FALSE(form->CodePageShown());
        const QPoint p = at(double(memo1->AbsLeft() + 5), double(memo1->AbsTop() + 5));
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
        TvdxObjectInspector *insp = inspector();
        QTest::mouseClick(insp->Tabs(), Qt::LeftButton, {}, insp->Tabs()->tabRect(tab).center());
        ASSERT_EQ(insp->TabIndex(), tab);
    }
    // A double-click on the value of the row as the window system delivers it.
    void doubleClickValue(const QString &path) { vdxDoubleClickInspectorValue(form, inspector(), path); }
    void pickLanguage(const QString &language) { vdxPickScriptLanguage(form, language); }
    // The lines of the script that hold the text.
    QList<int> linesWith(const QString &text) const
    {
        QList<int> found;
        const QStringList lines = codeEditor()->Lines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                found << i + 1;
        return found;
    }
};

// At the default layout the inspector shows a text object's property names whole.
TEST_F(WiredWindow, TheInspectorShowsWholePropertyNames)
{
    const QPoint p = at(double(memo1->AbsLeft() + 5), double(memo1->AbsTop() + 5));
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    QFont bold = insp->font();
    bold.setBold(true);
    int widest = 0;
    QString longest;
    for (int r = 0; r < insp->RowCount(); ++r) {
        TvdxPropertyItem *item = insp->RowItem(r);
        const int w = QFontMetrics(insp->font()).horizontalAdvance(insp->RowPath(r).section(QLatin1Char('.'), -1));
        if (item && w > widest) {
            widest = w;
            longest = insp->RowPath(r);
        }
    }
    EXPECT_GE(insp->SplitterPos(), widest + 13) << qPrintable(longest);
    grabWindow("inspector-memo.png");
}

// A value typed into the inspector: the rows stay as they are and show it;
// a value that changes what the rows are (another kind of fill, with other
// properties) lists them anew.
TEST_F(WiredWindow, AnInspectorEditShowsTheValueAndListsChangedRowsAnew)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    const QPoint p = at(double(title->AbsLeft() + 400), double(title->AbsTop() + 40));
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), title);
    const InspectorGrid grid{insp};
    auto fillRows = [&]() -> TvdxPropertyList * {
        const int row = grid.rowOf(QStringLiteral("Fill"));
        return row < 0 ? nullptr : insp->RowItem(row)->SubProperty();
    };
    TvdxPropertyList *rows = insp->PropertyList();
    ASSERT_TRUE(rows);
    TvdxCustomFill *brush = title->Fill();
    ASSERT_TRUE(fillRows());
    EXPECT_EQ(fillRows()->Component(), brush);

    grid.typeInto(QStringLiteral("Name"), QStringLiteral("Heading"));
    EXPECT_EQ(title->Name(), QStringLiteral("Heading"));
    EXPECT_EQ(insp->PropertyList(), rows);
    EXPECT_EQ(insp->RowItem(grid.rowOf(QStringLiteral("Name")))->Editor()->GetValue(), QStringLiteral("Heading"));
    EXPECT_TRUE(insp->ObjectsCB()->currentText().startsWith(QLatin1String("Heading: ")))
        << qPrintable(insp->ObjectsCB()->currentText());

    grid.typeInto(QStringLiteral("FillType"), QStringLiteral("ftGradient"));
    ASSERT_EQ(title->FillType(), TvdxCustomFill::ftGradient);
    ASSERT_NE(title->Fill(), brush);
    ASSERT_TRUE(fillRows());
    EXPECT_EQ(fillRows()->Component(), title->Fill());
    QStringList names;
    for (int i = 0; i < fillRows()->Count(); ++i)
        names << fillRows()->GetPropertyItem(i)->Name();
    EXPECT_TRUE(names.contains(QStringLiteral("StartColor"))) << qPrintable(names.join(u','));
}

// The inspector's object list shows the objects of the page as they are: a
// click on another object picks it in the list without filling the list
// again; an object deleted leaves it, one brought back by Undo comes back
// (a new object under the old name), and a renamed one shows its new name.
TEST_F(WiredWindow, TheInspectorsObjectListFollowsDeletesUndoAndRenames)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    QComboBox *list = insp->ObjectsCB();
    auto entries = [&] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    auto entryObject = [&](const QString &text) -> QObject * {
        const int i = list->findText(text);
        return i < 0 ? nullptr : list->itemData(i).value<QObject *>();
    };
    const QString memoEntry = QStringLiteral("Memo1: TvdxMemoView");
    pickObject(memo1);
    EXPECT_EQ(list->currentText(), memoEntry);
    EXPECT_EQ(entryObject(memoEntry), memo1);

    int refills = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, list, [&] { ++refills; });
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, list, [&] { ++refills; });
    pickObject(title);
    EXPECT_EQ(list->currentText(), QStringLiteral("ReportTitle1: TvdxReportTitle"));
    EXPECT_EQ(refills, 0) << "the same objects: the list stays";

    pickObject(memo1);
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_FALSE(entries().contains(memoEntry)) << qPrintable(entries().join(u'|'));

    QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    memo1 = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    ASSERT_TRUE(memo1);
    title = qobject_cast<TvdxReportTitle *>(report->FindObject(QStringLiteral("ReportTitle1")));
    ASSERT_TRUE(title);
    pickObject(title);
    EXPECT_EQ(entries().count(memoEntry), 1) << qPrintable(entries().join(u'|'));
    EXPECT_EQ(entryObject(memoEntry), memo1) << "the entry picks the object brought back";
    pickObject(memo1);
    EXPECT_EQ(list->currentText(), memoEntry);

    // Renamed in the inspector's Name row.
    InspectorGrid{insp}.typeInto(QStringLiteral("Name"), QStringLiteral("Total"));
    ASSERT_EQ(memo1->Name(), QStringLiteral("Total"));
    pickObject(title);
    const QString renamed = QStringLiteral("Total: TvdxMemoView");
    EXPECT_TRUE(entries().contains(renamed)) << qPrintable(entries().join(u'|'));
    EXPECT_FALSE(entries().contains(memoEntry));

    // Picked from the opened list with the arrow keys, the renamed object
    // is selected.
    const int row = list->findText(renamed);
    ASSERT_GT(row, list->currentIndex());
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *view = list->view();
    ASSERT_TRUE(vdtest::waitUntil([&] { return view->isVisible(); }));
    for (int i = list->currentIndex(); i < row; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), memo1);
}

// The same template opened again gives its objects anew under the same
// names: the inspector's object list keeps its entries, and each entry
// picked with the keyboard selects the object as read now, not the one
// freed by the load.
TEST_F(WiredWindow, TheInspectorsObjectListPicksTheObjectsOfATemplateOpenedAgain)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    QComboBox *list = insp->ObjectsCB();
    const QString file = dir.path() + QStringLiteral("/again.vd3");
    report->SaveToFile(file);
    form->LoadFile(file);
    QApplication::processEvents();
    QStringList before;
    for (int i = 0; i < list->count(); ++i)
        before << list->itemText(i);
    ASSERT_FALSE(before.isEmpty());
    form->LoadFile(file);
    QApplication::processEvents();
    QStringList after;
    for (int i = 0; i < list->count(); ++i)
        after << list->itemText(i);
    EXPECT_EQ(after.join(u'|'), before.join(u'|'));
    list->setFocus();
    for (const QString &name : {QStringLiteral("Memo1"), QStringLiteral("ReportTitle1")}) {
        TvdxComponent *read = qobject_cast<TvdxComponent *>(report->FindObject(name));
        ASSERT_TRUE(read) << qPrintable(name);
        const int target = list->findText(name + QStringLiteral(": "), Qt::MatchStartsWith);
        ASSERT_GE(target, 0) << qPrintable(name);
        // Keys step from the top entry down to the object's entry.
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(list->currentIndex(), target) << qPrintable(name);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1) << qPrintable(name);
        EXPECT_EQ(form->SelectedObjects()->Items(0), read) << qPrintable(name);
    }
}

// Picking another object of the class the inspector shows keeps its rows
// and shows that object's values, with the same current row and opened
// group; an object of another class lists its own rows. What it shows is
// what a listing made afresh for that object shows, and an edit goes to the
// object shown, never to the one shown before.
TEST_F(WiredWindow, TheInspectorFollowsThePickedObjectOfTheSameClass)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    title->SetHeight(120);
    auto addMemo = [&](const QString &name, double left, double top, const QString &hint, double frame, int size) {
        auto *m = new TvdxMemoView(title);
        m->SetName(name);
        m->SetBounds(left, top, 150, 30);
        m->SetText(name.toLower());
        m->SetHint(hint);
        m->Frame()->SetWidth(frame);
        m->Font()->SetSize(size);
        return m;
    };
    TvdxMemoView *memo2 = addMemo(QStringLiteral("Memo2"), 340, 10, QStringLiteral("second hint"), 3, 17);
    TvdxMemoView *memo3 = addMemo(QStringLiteral("Memo3"), 340, 70, QStringLiteral("third hint"), 5, 21);
    reload();

    // Memo2 and Memo3, by a rubber band over both.
    auto bandOverTwoAndThree = [&] {
        drag(at(double(title->AbsLeft()) + 330, double(title->AbsTop()) + 5),
             at(double(title->AbsLeft()) + 510, double(title->AbsTop()) + 105), Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 2);
    };
    const InspectorGrid grid{insp};
    // The rows shown, the current one marked, and the value over it.
    auto shown = [&] {
        QStringList out;
        for (int r = 0; r < insp->RowCount(); ++r)
            out << (r == insp->ItemIndex() ? QStringLiteral("> ") : QString()) + insp->RowPath(r);
        return out << insp->Edit1()->text();
    };

    // Memo1 with its frame opened and the frame's width the current row.
    clickObject(memo1);
    const int frameRow = grid.rowOf(QStringLiteral("Frame"));
    ASSERT_GE(frameRow, 0);
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, grid.pointOf(frameRow, 6));
    grid.clickRow(QStringLiteral("Frame.Width"));
    const QStringList ofMemo1 = grid.values();
    TvdxPropertyList *rows = insp->PropertyList();

    clickObject(memo2);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo2);
    EXPECT_EQ(insp->PropertyList(), rows) << "the same class: the rows stay";
    const QStringList moved = grid.values();
    const QStringList movedShown = shown();
    EXPECT_NE(moved, ofMemo1);
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Frame.Width"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("3"));
    EXPECT_TRUE(moved.contains(QStringLiteral("Hint=second hint"))) << qPrintable(moved.join(u'|'));
    EXPECT_TRUE(moved.contains(QStringLiteral("Name=Memo2")));

    // Memo2 reached from an object of another class: listed afresh.
    clickObject(title);
    EXPECT_GE(grid.rowOf(QStringLiteral("Fill")), 0);
    EXPECT_LT(grid.rowOf(QStringLiteral("Hint")), 0) << "a band has no hint";
    EXPECT_TRUE(grid.values().contains(QStringLiteral("Name=ReportTitle1")));
    clickObject(memo2);
    EXPECT_EQ(grid.values(), moved);
    EXPECT_EQ(shown(), movedShown);

    // Typed after a move: the value is the shown object's.
    clickObject(memo1);
    EXPECT_EQ(grid.values(), ofMemo1);
    clickObject(memo2);
    grid.typeInto(QStringLiteral("Hint"), QStringLiteral("typed"));
    EXPECT_EQ(memo2->Hint(), QStringLiteral("typed"));
    EXPECT_EQ(memo1->Hint(), QStringLiteral("needle in a hint"));
    EXPECT_EQ(memo3->Hint(), QStringLiteral("third hint"));

    // Two memos, then two others: the merged rows show the first one's values
    // and an edit reaches both and only them.
    clickObject(memo1);
    clickObject(memo2, Qt::ShiftModifier);
    ASSERT_EQ(form->SelectedObjects()->Count(), 2);
    const QStringList ofOneAndTwo = grid.values();
    bandOverTwoAndThree();
    const QStringList ofTwoAndThree = grid.values();
    EXPECT_NE(ofTwoAndThree, ofOneAndTwo);
    clickObject(title);
    bandOverTwoAndThree();
    EXPECT_EQ(grid.values(), ofTwoAndThree);
    clickObject(memo1);
    clickObject(memo2, Qt::ShiftModifier);
    bandOverTwoAndThree();
    grid.typeInto(QStringLiteral("Hint"), QStringLiteral("both"));
    EXPECT_EQ(memo2->Hint(), QStringLiteral("both"));
    EXPECT_EQ(memo3->Hint(), QStringLiteral("both"));
    EXPECT_EQ(memo1->Hint(), QStringLiteral("needle in a hint"));
}

// Rows listed for an earlier selection are taken over by a later one that
// lists the same rows: a memo, a band, then another memo; and, once a
// template is opened over the design (every object listed before gone), its
// band and its memo. Each time every row and value is what a listing made
// afresh for the picked object gives, the current row shows the picked
// object's value, and an edit goes to that object alone.
TEST_F(WiredWindow, RowsOfEarlierSelectionsShowTheObjectPickedNow)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    title->SetHeight(120);
    auto *memo2 = new TvdxMemoView(title);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(340, 10, 150, 30);
    memo2->SetText(QStringLiteral("second"));
    memo2->SetHint(QStringLiteral("second hint"));
    memo2->Frame()->SetWidth(3);
    memo2->Font()->SetSize(17);
    // The template opened later: the same objects with other values.
    const QString file = dir.path() + QStringLiteral("/other.vd3");
    const double frameWidth = memo1->Frame()->Width();
    memo1->SetHint(QStringLiteral("opened hint"));
    memo1->Frame()->SetWidth(6);
    title->SetHeight(90);
    report->SaveToFile(file);
    ASSERT_TRUE(QFileInfo::exists(file));
    memo1->SetHint(QStringLiteral("needle in a hint"));
    memo1->Frame()->SetWidth(frameWidth);
    title->SetHeight(120);
    reload();

    const InspectorGrid grid{insp};
    // Every row the inspector holds, folded or not, and its value.
    auto held = [&] {
        QStringList out = grid.values();
        out.sort();
        return out.join(u'|');
    };
    // The same of a listing made now for the object alone.
    auto listedAfresh = [&](QObject *o) {
        QStringList out;
        vdxListRows(vdxCreatePropertyList({o}, form, QString()).get(), QString(), out);
        out.sort();
        return out.join(u'|');
    };

    pickObject(memo1);
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, grid.pointOf(grid.rowOf(QStringLiteral("Frame")), 6));
    grid.clickRow(QStringLiteral("Frame.Width"));
    TvdxPropertyList *memoRows = insp->PropertyList();
    pickObject(title);
    EXPECT_LT(grid.rowOf(QStringLiteral("Hint")), 0) << "a band has no hint";
    EXPECT_EQ(held(), listedAfresh(title));
    TvdxPropertyList *bandRows = insp->PropertyList();
    pickObject(memo2);
    EXPECT_EQ(insp->PropertyList(), memoRows) << "the memo's rows, taken over";
    EXPECT_EQ(held(), listedAfresh(memo2));
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Frame.Width"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("3"));
    grid.typeInto(QStringLiteral("Hint"), QStringLiteral("typed"));
    EXPECT_EQ(memo2->Hint(), QStringLiteral("typed"));
    EXPECT_EQ(memo1->Hint(), QStringLiteral("needle in a hint"));

    ui.QueueAnswer(IDNO);
    ui.QueueText(file);
    clickMenu({QStringLiteral("FileMenu")}, "OpenCmd");
    ASSERT_TRUE(QTest::qWaitFor([&] { return report->FileName() == file; }, vdtest::kEventDeadlineMs));
    memo1 = nullptr;
    title = nullptr;
    auto *openedTitle = qobject_cast<TvdxReportTitle *>(report->FindObject(QStringLiteral("ReportTitle1")));
    auto *openedMemo1 = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    auto *openedMemo2 = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo2")));
    ASSERT_TRUE(openedTitle && openedMemo1 && openedMemo2);
    pickObject(openedTitle);
    EXPECT_EQ(insp->PropertyList(), bandRows) << "the band's rows, taken over";
    EXPECT_EQ(held(), listedAfresh(openedTitle));
    EXPECT_TRUE(held().contains(QStringLiteral("|Height=2.38|"))) << qPrintable(held());
    pickObject(openedMemo1);
    EXPECT_EQ(insp->PropertyList(), memoRows);
    EXPECT_EQ(held(), listedAfresh(openedMemo1));
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Hint")) << "the memo's last row";
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("opened hint"));
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, grid.pointOf(grid.rowOf(QStringLiteral("Frame")), 6));
    grid.clickRow(QStringLiteral("Frame.Width"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("6"));
    grid.typeInto(QStringLiteral("Hint"), QStringLiteral("after opening"));
    EXPECT_EQ(openedMemo1->Hint(), QStringLiteral("after opening"));
    EXPECT_EQ(openedMemo2->Hint(), QStringLiteral("second hint"));
}

// A double-click on an event's value makes the handler with the parameters
// of the event's type in the report's language and puts the caret in it on
// the code page; another double-click finds it again. The saved template
// runs it.
TEST_F(InspectorWindow, ADoubleClickOnAnEventMakesOrFindsItsHandler)
{
    struct Case {
        const char *language;
        const char *beforePrint; // the handler's first line for OnBeforePrint
        const char *mouseEnter;  // and for OnMouseEnter
        const char *body;        // typed into OnBeforePrint's handler
    } cases[] = {
        {"VevuvaRirivo", "procedure Memo1OnBeforePrint(Sender: TvdxComponent);",
         "procedure Memo1OnMouseEnter(Sender: TvdxView; var Modified: Boolean);", "Memo1.Text := 'from VevuvaRirivo';"},
        {"D++Edirud", "void Memo1OnBeforePrint(TvdxComponent Sender)",
         "void Memo1OnMouseEnter(TvdxView Sender, bool &Modified)", "Memo1.Text = \"from D++Edirud\";"},
        {"DadavOvurid", "sub Memo1OnBeforePrint(Sender)", "sub Memo1OnMouseEnter(Sender, byref Modified)",
         "Memo1.Text = \"from DadavOvurid\""},
        {"JScript", "function Memo1OnBeforePrint(Sender)", "function Memo1OnMouseEnter(Sender, &Modified)",
         "Memo1.Text = \"from JScript\";"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        const QString language = QString::fromLatin1(c.language);
        ASSERT_NO_FATAL_FAILURE(pickLanguage(language));
        memo1->SetOnBeforePrint(QString());
        memo1->SetOnMouseEnter(QString());

        ASSERT_NO_FATAL_FAILURE(pickMemo(1));
        ASSERT_NO_FATAL_FAILURE(doubleClickValue(QStringLiteral("OnBeforePrint")));
        ASSERT_TRUE(form->CodePageShown());
        EXPECT_EQ(memo1->OnBeforePrint(), QStringLiteral("Memo1OnBeforePrint"));
        const QList<int> header = linesWith(QString::fromLatin1(c.beforePrint));
        ASSERT_EQ(header.size(), 1) << qPrintable(codeEditor()->Lines().join(u'\n'));
        // The caret waits in the handler's body, indented.
        TvdxSyntaxMemo *code = codeEditor();
        EXPECT_EQ(code->GetPos(), QPoint(3, header[0] + 2));
        EXPECT_TRUE(code->hasFocus());
        if (language == QLatin1String("VevuvaRirivo"))
            grabWindow("event-handler-made.png");
        QTest::keyClicks(code, QString::fromLatin1(c.body));
        EXPECT_EQ(code->Lines().value(header[0] + 1), QStringLiteral("  ") + QString::fromLatin1(c.body));

        // Another event type, another parameter list.
        ASSERT_NO_FATAL_FAILURE(pickMemo(1));
        ASSERT_NO_FATAL_FAILURE(doubleClickValue(QStringLiteral("OnMouseEnter")));
        ASSERT_TRUE(form->CodePageShown());
        EXPECT_EQ(linesWith(QString::fromLatin1(c.mouseEnter)).size(), 1)
            << qPrintable(codeEditor()->Lines().join(u'\n'));

        // Named already: found, not made again.
        ASSERT_NO_FATAL_FAILURE(pickMemo(1));
        const int lineCount = int(code->Lines().size());
        ASSERT_NO_FATAL_FAILURE(doubleClickValue(QStringLiteral("OnBeforePrint")));
        ASSERT_TRUE(form->CodePageShown());
        EXPECT_EQ(int(code->Lines().size()), lineCount);
        ASSERT_EQ(linesWith(QString::fromLatin1(c.beforePrint)), header);
        EXPECT_EQ(code->GetPos(), QPoint(1, header[0] + 2));

        // The template saved afterwards runs the handler.
        const QString file = dir.file(QStringLiteral("handler-%1.vd3").arg(QString(language).remove(u'+')));
        ui.QueueText(file);
        clickMenu({"FileMenu"}, "SaveAsCmd");
        ASSERT_TRUE(QFileInfo::exists(file));
        std::unique_ptr<TvdxReport> saved = readTemplate(file);
        EXPECT_EQ(saved->ScriptLanguage(), language);
        ASSERT_TRUE(saved->PrepareReport(true)) << qPrintable(saved->ErrorMessage());
        EXPECT_EQ(preparedTexts(saved.get()), QStringList{QStringLiteral("from ") + language});
    }
}

// A double-click on the value of a row with an editor dialog opens it; on a
// row with a list of values it steps to the next one; on a plain text it
// leaves the value alone.
TEST_F(InspectorWindow, ADoubleClickOnAValueRunsTheRowsEditor)
{
    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    };
    memo1->SetHAlign(TvdxMemoView::haLeft);
    struct Case {
        const char *path;
        const char *dialog; // the dialog opened, or none
        std::function<bool()> changed;
    } cases[] = {
        {"Frame", "TvdxFrameEditorForm", [] { return false; }},
        {"Memo", "TvdxMemoEditorForm", [] { return false; }},
        {"HAlign", nullptr, [this] { return memo1->HAlign() == TvdxMemoView::haRight; }},
        {"Name", nullptr, [this] { return memo1->Name() != QLatin1String("Memo1"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        shown.clear();
        ASSERT_NO_FATAL_FAILURE(pickMemo(0));
        form->SetModified(false);
        ASSERT_NO_FATAL_FAILURE(doubleClickValue(QString::fromLatin1(c.path)));
        EXPECT_EQ(shown, c.dialog ? QStringList{QString::fromLatin1(c.dialog)} : QStringList());
        const bool changed = c.changed();
        EXPECT_EQ(changed, QLatin1String(c.path) == QLatin1String("HAlign"));
        EXPECT_EQ(form->Modified(), changed);
        EXPECT_FALSE(form->CodePageShown());
    }
}

// Report ▸ Variables…: the dialog's data tree lists the report's data set
// with its fields and the report's variables; a field double-clicked or
// dragged into a variable's expression lands there, and the saved template
// has it.
TEST_F(InspectorWindow, TheVariablesEditorOffersTheDataSetsFieldsForAnExpression)
{
    TvdxVariable *heading = report->Variables()->Add();
    heading->SetName(QStringLiteral(" Totals"));
    report->Variables()->AddVariable(QStringLiteral("Totals"), QStringLiteral("Existing"), Variant(QStringLiteral("1")));
    form->UpdateDataTree();
    QStringList fields, variables;
    int dialogs = 0;
    ui.OnShowModal = [&](QDialog &d) {
        auto *vars = qobject_cast<TvdxVarEditorForm *>(&d);
        if (!vars)
            return int(QDialog::Rejected);
        ++dialogs;
        vars->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(vars, vdtest::kEventDeadlineMs));
        TvdxDataTreeForm *tree = vars->DataTree();
        QTreeWidgetItem *root = tree->DataTree()->topLevelItem(0);
        QTreeWidgetItem *ds = nullptr;
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == QLatin1String("Customers"))
                ds = root->child(i);
        EXPECT_TRUE(ds);
        if (!ds)
            return int(QDialog::Rejected);
        tree->DataTree()->expandAll();
        for (int i = 0; i < ds->childCount(); ++i)
            fields << ds->child(i)->text(0);
        QList<QTreeWidgetItem *> pending{tree->VariablesTree()->invisibleRootItem()};
        while (!pending.isEmpty()) {
            QTreeWidgetItem *n = pending.takeFirst();
            for (int i = 0; i < n->childCount(); ++i) {
                variables << n->child(i)->text(0);
                pending << n->child(i);
            }
        }
        saveGrab(vars->grab().toImage(), QStringLiteral("variables-editor.png"));

        // A new variable in the category, picked in the tree.
        QTest::mouseClick(vars->NewVarB, Qt::LeftButton, {}, vars->NewVarB->rect().center());
        QTreeWidgetItem *created = vars->VarTree->currentItem();
        EXPECT_TRUE(created && created->text(0).startsWith(QLatin1String("New Variable")));
        if (!created)
            return int(QDialog::Rejected);
        const QRect r = vars->VarTree->visualItemRect(created);
        QTest::mouseClick(vars->VarTree->viewport(), Qt::LeftButton, {}, r.center());
        // A double-clicked field goes in at the caret.
        QTreeWidgetItem *city = ds->child(int(fields.indexOf(QStringLiteral("City"))));
        tree->DataTree()->scrollToItem(city);
        QTest::mouseClick(tree->DataTree()->viewport(), Qt::LeftButton, {}, tree->DataTree()->visualItemRect(city).center());
        QTest::mouseDClick(tree->DataTree()->viewport(), Qt::LeftButton, {}, tree->DataTree()->visualItemRect(city).center());
        QApplication::processEvents();
        EXPECT_EQ(vars->ExprMemo->toPlainText(), QStringLiteral("<Customers.\"City\">"));
        // A dragged one where it is dropped: before the first.
        QTreeWidgetItem *zip = ds->child(int(fields.indexOf(QStringLiteral("Zip"))));
        QTest::mouseClick(tree->DataTree()->viewport(), Qt::LeftButton, {}, tree->DataTree()->visualItemRect(zip).center());
        QTextCursor start(vars->ExprMemo->document());
        const QPoint drop = vars->ExprMemo->cursorRect(start).center();
        EXPECT_TRUE(dragSelection(tree->DataTree(), vars->ExprMemo->viewport(), {drop + QPoint(30, 20), drop}));
        QTest::keyClicks(vars->ExprMemo, QStringLiteral(" + "));
        EXPECT_EQ(vars->ExprMemo->toPlainText(), QStringLiteral("<Customers.\"Zip\"> + <Customers.\"City\">"));
        saveGrab(vars->grab().toImage(), QStringLiteral("variables-editor-expression.png"));
        QTest::mouseClick(vars->OkB, Qt::LeftButton, {}, vars->OkB->rect().center());
        return d.result();
    };
    clickMenu({"ReportMenu"}, "VariablesCmd");
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(fields, (QStringList{"Name", "City", "Zip"}));
    EXPECT_TRUE(variables.contains(QStringLiteral("Existing"))) << qPrintable(variables.join(u','));
    EXPECT_TRUE(form->Modified());

    const QString file = dir.file(QStringLiteral("variables.vd3"));
    ui.QueueText(file);
    clickMenu({"FileMenu"}, "SaveAsCmd");
    std::unique_ptr<TvdxReport> saved = readTemplate(file);
    QStringList names;
    saved->Variables()->GetVariablesList(QStringLiteral("Totals"), names);
    ASSERT_EQ(names.size(), 2) << qPrintable(names.join(u','));
    EXPECT_EQ(saved->Variables()->GetVariable(names[1]).toString(),
              QStringLiteral("<Customers.\"Zip\"> + <Customers.\"City\">"));
}

} // namespace

namespace {

// The product sample opened without its data: the band and the objects keep
// their data set by name, and the inspector's DataSet row shows that name
// (as the saved template holds it), while an object without one shows
// "(Not assigned)".
TEST_F(WiredWindow, TheInspectorShowsTheDataSetABindingKeepsByName)
{
    const QString file = dir.file(QStringLiteral("product-label.vd3"));
    ASSERT_TRUE(vdtest::writeFile(file, vdtest::readFile(QStringLiteral(VD_SOURCE_DIR "/samples/product-label.vd3"))));
    ASSERT_TRUE(form->LoadFile(file));
    QApplication::processEvents();
    TvdxReportTreeForm *tree = reportTree();
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(tree && insp);
    const struct {
        const char *object;
        const char *shown;
    } rows[] = {
        {"Amount", "(Not assigned)"},
        {"Description", "vdxDBDataset1"},
        {"MasterData1", "vdxDBDataset1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.object);
        auto *c = qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(row.object)));
        ASSERT_TRUE(c);
        clickNode(tree->Tree(), tree->NodeOf(c));
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
        ASSERT_EQ(c->property("DataSet").value<TvdxDataSet *>(), nullptr);
        InspectorGrid{insp}.clickRow(QStringLiteral("DataSet"));
        EXPECT_EQ(insp->Edit1()->text().toStdString(), row.shown);
        saveGrab(insp->grab().toImage(), QStringLiteral("inspector-dataset-%1.png").arg(QLatin1String(row.object)));
    }
    // Leaving the band's row as shown changes nothing: the name stays bound.
    QTest::keyClick(insp->Edit1(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_FALSE(form->Modified());
    auto *band = qobject_cast<TvdxDataBand *>(report->FindObject(QStringLiteral("MasterData1")));
    ASSERT_TRUE(band);
    EXPECT_EQ(band->DataSetName(), QStringLiteral("vdxDBDataset1"));
}

} // namespace
