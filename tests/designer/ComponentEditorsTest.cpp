// The standard objects' double-click editors and context-menu commands on a
// real report: which items a menu offers, what a command changes across the
// selection (and what it leaves alone), restricted objects, dialog-control
// handlers written into the script, and the commands' effect surviving a
// save and reload of the report.
#include "common/TestSupport.h"
#include "designer/EditorsTestHost.h"
#include "designer/editors/component/vdxStandardComponentEditors.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/scripteditor/vdxCodeUtils.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_shape.h"
#include "report/vdxDsgnIntf.h"

#include <QAction>
#include <QBuffer>
#include <QMenu>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Sets up one page with a header, a master band and a group header, and puts a memo and a picture
// on the band. Every object is created under a parent and the fixture deletes none of them. Tests
// select objects on `designer`, ask editorOf for an editor and read the commands from `menu`.
class ComponentEditorsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This runs before each test on a registry that lasts for the whole program, which works
        // because repeated registration adds nothing.
        vdxRegisterStandardComponentEditors();
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        header = new TvdxPageHeader(page);
        header->SetName(QStringLiteral("PageHeader1"));
        header->SetBounds(0, 0, 700, 30);
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 60, 700, 100);
        group = new TvdxGroupHeader(page);
        group->SetName(QStringLiteral("GroupHeader1"));
        group->SetBounds(0, 200, 700, 30);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        picture = new TvdxPictureView(band);
        picture->SetName(QStringLiteral("Picture1"));
        picture->SetBounds(300, 10, 50, 50);
        designer.SetPage(page);
    }

    // Each call makes a new editor that the caller owns, while all editors write to the same
    // `menu`. An editor used as a temporary is gone at the end of the statement, but the items it
    // added stay readable.
    std::unique_ptr<TvdxComponentEditor> editorOf(TvdxComponent *c)
    {
        return std::unique_ptr<TvdxComponentEditor>(
            vdxComponentEditorRegistry().GetComponentEditor(c, &designer, &menu));
    }
    // Separators come out as "-", so an unexpected one shows up in the exact list comparisons.
    QStringList captions()
    {
        QStringList out;
        for (QAction *a : menu.actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    bool checkedItem(const QString &caption)
    {
        for (QAction *a : menu.actions())
            if (a->text() == caption)
                return a->isChecked();
        // A missing caption is recorded as a failure, because the false returned next would
        // otherwise satisfy an EXPECT_FALSE.
        ADD_FAILURE() << "no item " << caption.toStdString();
        return false;
    }
    // The report as saved and loaded again: what a command changed stays.
    std::unique_ptr<TvdxReport> reloaded()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        report.SaveToStream(out);
        auto copy = std::make_unique<TvdxReport>();
        // The second buffer reads the first one's bytes in place, so `out` has to live until
        // loading is done. The copy is a separate report, and callers must look its objects up by
        // name instead of using the fixture's pointers.
        QBuffer in(&out.buffer());
        in.open(QIODevice::ReadOnly);
        copy->LoadFromStream(in);
        return copy;
    }

    // Members are destroyed in reverse order, so the order here matters: `scoped` lets go of the
    // provider before `ui` is destroyed, and the designer goes before the report it points to.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    EditorsTestDesigner designer{&report};
    QMenu menu;
    TvdxReportPage *page = nullptr;
    TvdxPageHeader *header = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxGroupHeader *group = nullptr;
    TvdxMemoView *memo = nullptr;
    TvdxPictureView *picture = nullptr;
};

TEST_F(ComponentEditorsFixture, EachObjectGetsTheEditorOfItsClass)
{
    EXPECT_TRUE(dynamic_cast<TvdxMemoEditor *>(editorOf(memo).get()));
    EXPECT_TRUE(dynamic_cast<TvdxPictureEditor *>(editorOf(picture).get()));
    EXPECT_TRUE(dynamic_cast<TvdxDataBandEditor *>(editorOf(band).get()));
    EXPECT_TRUE(dynamic_cast<TvdxPageHeaderEditor *>(editorOf(header).get()));
    EXPECT_TRUE(dynamic_cast<TvdxGroupHeaderEditor *>(editorOf(group).get()));
    EXPECT_TRUE(dynamic_cast<TvdxPageEditor *>(editorOf(page).get()));
    // This object has no page or parent, so the editor can only be found from its class.
    TvdxSysMemoView sys;
    EXPECT_TRUE(dynamic_cast<TvdxSysMemoEditor *>(editorOf(&sys).get()));
    EXPECT_TRUE(editorOf(memo)->HasEditor());
    // Having no editor for a double click does not mean having no commands: the header still fills
    // a menu in the next test.
    EXPECT_FALSE(editorOf(header)->HasEditor());
}

TEST_F(ComponentEditorsFixture, APageHeaderOffersNoSplitKeepChildOrNewPage)
{
    // The selection must be set before GetMenuItems, because the items depend on it and not just
    // on the editor's own component.
    designer.Select({header});
    editorOf(header)->GetMenuItems();
    const QStringList items = captions();
    EXPECT_EQ(items, (QStringList{"Stretch", "Print Child If Invisible", "Print On First Page"}));

    // The menu is shared by all editors and keeps its items, so without clearing it the header's
    // three would stand before the band's.
    menu.clear();
    designer.Select({band});
    editorOf(band)->GetMenuItems();
    EXPECT_EQ(captions(), (QStringList{"Stretch", "Allow Split", "Keep Child Together", "Print Child If Invisible",
                                       "Start New Page", "Print If Detail Empty", "Footer After Each Row",
                                       "Keep Detail Together", "Keep Footer Together", "Keep Header Together"}));

    // Two bands selected: no band items at all.
    menu.clear();
    designer.Select({band, group});
    editorOf(band)->GetMenuItems();
    EXPECT_TRUE(captions().isEmpty());
}

TEST_F(ComponentEditorsFixture, ViewCommandsReachTheSelectionMemoCommandsOnlyMemos)
{
    memo->SetWordWrap(false);
    designer.Select({memo, picture});
    auto editor = editorOf(memo);
    editor->GetMenuItems();
    EXPECT_TRUE(checkedItem("Visible"));
    EXPECT_TRUE(checkedItem("Shift"));
    EXPECT_FALSE(checkedItem("Word Wrap"));
    // The numbers passed to Execute are the menu items' tags, and the flag is the new state. Tag
    // 53 sets Visible on everything selected, although the editor was made for the memo alone.
    EXPECT_TRUE(editor->Execute(53, false));
    EXPECT_FALSE(memo->Visible());
    EXPECT_FALSE(picture->Visible());
    // Word wrap was turned off at the start, so this is a visible change. The picture in the
    // selection has no such setting and does not get in the way.
    EXPECT_TRUE(editor->Execute(4, true));
    EXPECT_TRUE(memo->WordWrap());
    EXPECT_TRUE(editor->Execute(52, true));
    EXPECT_EQ(memo->ShiftMode(), TvdxView::smWhenOverlapped);
    EXPECT_EQ(picture->ShiftMode(), TvdxView::smWhenOverlapped);
    EXPECT_TRUE(editor->Execute(41, true));
    // The stretch mode is read as a number through the property system. Switching the item on
    // gives 2 and off gives 0, so the memo ends where it began and the reload has nothing to check
    // for it.
    EXPECT_EQ(memo->property("StretchMode").toInt(), 2);
    EXPECT_TRUE(editor->Execute(41, false));
    EXPECT_EQ(memo->property("StretchMode").toInt(), 0);

    auto copy = reloaded();
    // The selection's settings must have been written to the stream: both objects come back
    // hidden, the memo wrapped and the picture still shifting.
    auto *m = qobject_cast<TvdxMemoView *>(copy->FindObject(QStringLiteral("Memo1")));
    auto *p = qobject_cast<TvdxPictureView *>(copy->FindObject(QStringLiteral("Picture1")));
    ASSERT_TRUE(m && p);
    EXPECT_FALSE(m->Visible());
    EXPECT_FALSE(p->Visible());
    EXPECT_TRUE(m->WordWrap());
    EXPECT_EQ(p->ShiftMode(), TvdxView::smWhenOverlapped);
}

TEST_F(ComponentEditorsFixture, RestrictedObjectsAreLeftAlone)
{
    picture->SetRestrictions(TvdxComponent::rfDontModify);
    designer.Select({memo, picture});
    auto editor = editorOf(memo);
    // The result is true because one object, the memo, did change. The restricted picture is
    // skipped without stopping the command.
    EXPECT_TRUE(editor->Execute(53, false));
    EXPECT_FALSE(memo->Visible());
    EXPECT_TRUE(picture->Visible());

    // Only restricted objects: nothing changes and the report stays unmodified.
    memo->SetRestrictions(TvdxComponent::rfDontModify);
    // Now both are restricted, so the command reports no change, and the memo stays hidden from
    // the earlier command although this one asks to show it.
    EXPECT_FALSE(editor->Execute(53, true));
    EXPECT_FALSE(memo->Visible());

    band->SetRestrictions(TvdxComponent::rfDontModify);
    designer.Select({band});
    EXPECT_FALSE(editorOf(band)->Execute(11, false));
    // A freshly built band supplies the default to compare with, so the test does not spell out
    // which value that is.
    EXPECT_TRUE(band->AllowSplit() == TvdxMasterData().AllowSplit());
    EXPECT_FALSE(editorOf(band)->Execute(0, true));
    EXPECT_FALSE(band->PrintIfDetailEmpty());
}

TEST_F(ComponentEditorsFixture, ResettingPageNumbersStartsANewPage)
{
    designer.Select({group});
    auto editor = editorOf(group);
    EXPECT_TRUE(editor->Execute(3, true));
    EXPECT_TRUE(group->ResetPageNumbers());
    // The link works one way only. Turning the page number reset on also turns on the new page,
    // but turning it off leaves the new page set, and it takes its own command, tag 14, to clear
    // it.
    EXPECT_TRUE(group->StartNewPage());
    EXPECT_TRUE(editor->Execute(3, false));
    EXPECT_FALSE(group->ResetPageNumbers());
    EXPECT_TRUE(group->StartNewPage());
    EXPECT_TRUE(editor->Execute(14, false));
    EXPECT_FALSE(group->StartNewPage());
}

TEST_F(ComponentEditorsFixture, ACancelledHyperlinkChangesNothing)
{
    ScopedEditorDialogs dialogs;
    // The dialog is answered with a cancel. The count of 1 below shows that the command got as far
    // as asking and was not refused earlier.
    dialogs.Answer(QStringLiteral("Hyperlink"), false);
    designer.Select({memo});
    EXPECT_FALSE(editorOf(memo)->Execute(50, true));
    EXPECT_EQ(dialogs.Asked.value(QStringLiteral("Hyperlink")), 1);
}

TEST_F(ComponentEditorsFixture, DoubleClicksOpenTheirDialogs)
{
    ScopedEditorDialogs dialogs;
    dialogs.Answer(QStringLiteral("PageOptions"), true);
    dialogs.Answer(QStringLiteral("Picture"), true);
    EXPECT_TRUE(editorOf(page)->Edit());
    EXPECT_EQ(dialogs.Asked.value(QStringLiteral("PageOptions")), 1);
    EXPECT_TRUE(editorOf(picture)->Edit());
    // An accepted picture dialog must also hand the picture to the designer's cache, exactly once
    // and with no other object.
    EXPECT_EQ(designer.CachedPictures, QList<TvdxComponent *>{picture});

    // The page of a subreport opens no page options.
    auto *sub = new TvdxSubreport(band);
    sub->SetName(QStringLiteral("Subreport1"));
    auto *subPage = new TvdxReportPage(&report);
    subPage->SetName(QStringLiteral("Page2"));
    // Linking the page to a subreport is what blocks its options. The count stays at 1 from the
    // first page, so the dialog was not even asked for.
    subPage->SetSubReport(sub);
    EXPECT_FALSE(editorOf(subPage)->Edit());
    EXPECT_EQ(dialogs.Asked.value(QStringLiteral("PageOptions")), 1);
}

TEST_F(ComponentEditorsFixture, TheMemoDialogReplacesTheTextAndUnbindsTheField)
{
    memo->SetText(QStringLiteral("old"));
    memo->SetDataField(QStringLiteral("Name"));
    // The callback runs in place of the modal loop: it receives the dialog, types into it, and its
    // return value becomes the dialog's result.
    ui.OnShowModal = [](QDialog &d) {
        auto *form = dynamic_cast<TvdxMemoEditorForm *>(&d);
        EXPECT_TRUE(form);
        form->Memo->setPlainText(QStringLiteral("new text"));
        return int(mrOk);
    };
    EXPECT_TRUE(editorOf(memo)->Edit());
    // The text is stored as lines that each end in CR LF, so "new text" without a line break in
    // the editor gains one on the way back.
    EXPECT_EQ(memo->Text(), "new text\r\n");
    EXPECT_EQ(memo->DataField(), QString());

    // The dialog's text is changed this time too, so the unchanged memo shows that it is the
    // cancel that discards it.
    ui.OnShowModal = [](QDialog &d) {
        if (auto *form = dynamic_cast<TvdxMemoEditorForm *>(&d))
            form->Memo->setPlainText(QStringLiteral("dropped"));
        return int(mrCancel);
    };
    EXPECT_FALSE(editorOf(memo)->Edit());
    EXPECT_EQ(memo->Text(), "new text\r\n");
}

TEST_F(ComponentEditorsFixture, AControlsClickHandlerIsCreatedOnceThenOnlyShown)
{
    // The handler needs a script with a main procedure to be placed before, and this writes the
    // smallest one for the report's language.
    GenerateEmptyCode(designer.Script, report.ScriptLanguage());
    TvdxDialogControl button;
    button.SetName(QStringLiteral("Button1"));
    button.SetParent(page);
    auto editor = editorOf(&button);
    ASSERT_TRUE(dynamic_cast<TvdxDialogControlEditor *>(editor.get()));
    EXPECT_TRUE(editor->Edit());
    EXPECT_EQ(button.OnClick, "Button1OnClick");
    // The new handler goes to the top of the script, at index 0, ahead of the main procedure.
    EXPECT_EQ(LocateEventHandler(designer.Script, report.ScriptLanguage(), QStringLiteral("Button1OnClick")), 0);
    EXPECT_EQ(designer.Caret, QPoint(3, 3));

    const QStringList script = designer.Script;
    // The caret is reset so that its next position must come from the second call. That call finds
    // the existing handler, moves the caret and returns false, as the script is left as it was.
    designer.Caret = QPoint();
    EXPECT_FALSE(editor->Edit());
    EXPECT_EQ(designer.Script, script);
    EXPECT_EQ(designer.Caret, QPoint(1, 3));
    // The button is a local variable while the page belongs to the fixture and outlives it, so the
    // two are separated before the button goes out of scope.
    button.SetParent(nullptr);
}

TEST_F(ComponentEditorsFixture, AHandlerThatCannotBeAddedLeavesOnClickEmptyAndSaysWhy)
{
    // This script has one procedure and no main one, so there is no place to insert a handler.
    // OnClick must then stay empty, or it would name a procedure that does not exist.
    designer.Script = QStringList{QStringLiteral("procedure A;"), QStringLiteral("begin end;")};
    TvdxDialogControl button;
    button.SetName(QStringLiteral("Button1"));
    button.SetParent(page);
    EXPECT_FALSE(editorOf(&button)->Edit());
    EXPECT_EQ(button.OnClick, QString());
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_EQ(ui.Prompts().last().text, "Could not locate the main proc");

    // Script editing forbidden: nothing is written.
    GenerateEmptyCode(designer.Script, report.ScriptLanguage());
    // The script is valid again by now, so only the restriction can stop the edit. The size of 3
    // is that of the generated code with nothing added.
    designer.Forbidden << int(drDontEditReportScript);
    EXPECT_FALSE(editorOf(&button)->Edit());
    EXPECT_EQ(button.OnClick, QString());
    EXPECT_EQ(designer.Script.size(), 3);
    button.SetParent(nullptr);
}

TEST_F(ComponentEditorsFixture, ASubreportsDoubleClickShowsItsPage)
{
    auto *sub = new TvdxSubreport(band);
    sub->SetName(QStringLiteral("Subreport1"));
    const int before = designer.PageSwitches;
    auto editor = editorOf(sub);
    // Showing another page changes nothing in the report, so Edit returns false even when it
    // succeeds.
    EXPECT_FALSE(editor->Edit());
    // The subreport was created directly and may have no page of its own, in which case there is
    // no switch to check.
    if (sub->SubPage()) {
        EXPECT_EQ(designer.Page(), sub->SubPage());
        EXPECT_EQ(designer.PageSwitches, before + 1);
    }
    // Tags belong to the editor class: 0 sets PrintOnParent here, while on a master band it sets
    // PrintIfDetailEmpty.
    EXPECT_TRUE(editor->Execute(0, true));
    EXPECT_TRUE(sub->PrintOnParent());
}

} // namespace

// The designer's palette offers the standard drawing objects with their
// images, and the flags make the line kind or the shape of the new object.
TEST(StandardPalette, DrawingObjectsAreOnThePaletteWithTheirImagesAndFlags)
{
    vdxRegisterStandardComponentEditors();
    TvdxObjectCollection &p = vdxObjectRegistry();
    // The class alone does not identify an entry, since lines and shapes appear several times with
    // different flags, so both must match.
    auto find = [&](const QMetaObject *cls, quint16 flags) -> TvdxObjectItem * {
        for (int i = 0; i < p.Count(); ++i)
            if (p.GetObjectItem(i)->ClassRef == cls && p.GetObjectItem(i)->Flags == flags)
                return p.GetObjectItem(i);
        return nullptr;
    };
    const struct {
        const QMetaObject *cls;
        quint16 flags;
        int image;
        const char *category;
    } cases[] = {
        {&TvdxMemoView::staticMetaObject, 0, 2, ""},       {&TvdxPictureView::staticMetaObject, 0, 3, ""},
        {&TvdxSubreport::staticMetaObject, 0, 4, ""},      {&TvdxSysMemoView::staticMetaObject, 0, 32, ""},
        {&TvdxLineView::staticMetaObject, 0, 5, "Draw"},   {&TvdxLineView::staticMetaObject, 1, 7, "Draw"},
        {&TvdxLineView::staticMetaObject, 4, 65, "Draw"},  {&TvdxShapeView::staticMetaObject, 2, 10, "Draw"},
        {&TvdxShapeView::staticMetaObject, 4, 31, "Draw"},
    };
    for (const auto &c : cases) {
        TvdxObjectItem *item = find(c.cls, c.flags);
        ASSERT_NE(item, nullptr) << c.cls->className() << " flags " << c.flags;
        EXPECT_EQ(item->ButtonImageIndex, c.image) << c.cls->className();
        EXPECT_EQ(item->CategoryName, QString::fromLatin1(c.category)) << c.cls->className();
    }
    // Text objects go on data and report pages alike; registering twice adds nothing.
    EXPECT_EQ(find(&TvdxMemoView::staticMetaObject, 0)->Category, vdxCategory(ctData) | vdxCategory(ctReport));
    const int count = p.Count();
    vdxRegisterStandardComponentEditors();
    EXPECT_EQ(p.Count(), count);
}
