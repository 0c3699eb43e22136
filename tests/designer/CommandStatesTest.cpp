// Which designer commands are enabled and what they say, offscreen: the
// font group follows the selection, a dot-matrix page greys the style and
// frame controls, captions come from the string resources, and the
// settings component's restrictions switch commands off.
#include "DesignerCommandsFixture.h"
#include "DesignerMenuClick.h"

#include "report/vdxClass_picture.h"
#include "report/vdFont.h"
#include "report/vdxDMPClass.h"
#include "report/vdxDsgnIntf.h"

#include <QMenu>
#include <QMenuBar>
#include "core/vdResources.h"

namespace CommandStatesTest_cpp {

// A memo whose component editor offers two commands: one toggles its word
// wrap, one changes nothing.
class TvdxPopupTestMemo : public TvdxMemoView {
    Q_OBJECT
public:
    // Being invokable lets the class be created through its meta-object. Q_OBJECT gives it a
    // staticMetaObject of its own, so an editor can be registered for it apart from TvdxMemoView.
    Q_INVOKABLE explicit TvdxPopupTestMemo(TvdComponent *owner = nullptr) : TvdxMemoView(owner) {}
};

// The tags given to AddMenuItem come back in Execute, so the two methods must agree on them: 1 is
// the word wrap, 2 does nothing.
class TvdxPopupTestEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool HasEditor() override { return true; }
    void GetMenuItems() override
    {
        auto *m = qobject_cast<TvdxMemoView *>(Component());
        AddMenuItem(QStringLiteral("Word wrap"), 1, m->WordWrap());
        AddMenuItem(QStringLiteral("Nothing"), 2, false);
    }
    // The result says whether the component was changed, and `checked` is the state to set, not
    // the one before the click.
    bool Execute(int tag, bool checked) override
    {
        if (tag != 1)
            return false;
        qobject_cast<TvdxMemoView *>(Component())->SetWordWrap(checked);
        return true;
    }
};

using CommandStatesTest = DesignerCommandsFixture;

bool controlEnabled(TvdxDesignerForm *form, const char *name)
{
    QWidget *w = form->findChild<QWidget *>(QString::fromLatin1(name));
    // A control that is not found reads as disabled, so only a positive check also proves that the
    // name exists. A disabled parent makes its children read as disabled too.
    return w && w->isEnabled();
}

TEST_F(CommandStatesTest, NothingSelectedEmptiesTheFontBoxes)
{
    select({memo(1)});
    QComboBox *name = form->findChild<QComboBox *>(QStringLiteral("FontNameCB"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->currentText(), memo(1)->Font()->Name());
    // Emptying the list directly is followed by a call to SelectionChanged, which brings the
    // controls up to date. The box showed the memo's font name before, so an empty text is a real
    // change.
    form->SelectedObjects()->Clear();
    form->SelectionChanged(nullptr);
    EXPECT_TRUE(name->currentText().isEmpty());
    EXPECT_FALSE(vdxDesignerButton(form, QStringLiteral("BoldB"))->isChecked());
}

TEST_F(CommandStatesTest, AMemoAndAPictureTogetherEnableTheFontAndAlignmentGroups)
{
    auto *pic = new TvdxPictureView(memo(1)->Parent());
    pic->SetName(QStringLiteral("Picture1"));
    // The picture was created behind the designer's back, so the window reloads its objects before
    // the picture is selected.
    form->ReloadObjects(false);
    select({pic});
    EXPECT_FALSE(controlEnabled(form, "TextAlignLeftB"));
    select({memo(1), pic});
    // One text object in the selection is enough: the picture alone left the alignment buttons
    // off, and adding the memo turns on the whole group.
    for (const char *n : {"FontNameCB", "FontSizeCB", "BoldB", "TextAlignLeftB", "TextAlignBottomB", "RotateB"})
        EXPECT_TRUE(controlEnabled(form, n)) << n;
}

TEST_F(CommandStatesTest, ADotMatrixPageGreysTheStyleAndFrameControls)
{
    // The report is switched to dot matrix before NewPage is called, because that decides the
    // class of the page it makes. The assertion below stops the test if an ordinary page comes
    // back.
    report->SetDotMatrixReport(true);
    TvdxPage *page = actions->NewPage();
    ASSERT_TRUE(qobject_cast<TvdxDMPPage *>(page));
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("DMPBand"));
    band->SetBounds(0, 34, 600, 68);
    auto *m = new TvdxDMPMemoView(band);
    m->SetName(QStringLiteral("DMPMemo1"));
    m->SetBounds(0, 0, 96, 17);
    form->ReloadObjects(false);
    for (TvdxComponent *selected : {static_cast<TvdxComponent *>(m), static_cast<TvdxComponent *>(page)}) {
        select({selected});
        for (const char *n : {"StyleCB", "HighlightB", "RotateB", "FrameColorB", "FrameStyleB", "FrameWidthCB"})
            EXPECT_FALSE(controlEnabled(form, n)) << n;
    }
    select({m});
    // The font button stays on for a dot-matrix memo, which shows that the greying is selective
    // and not a window with everything disabled.
    EXPECT_TRUE(controlEnabled(form, "FontB"));
}

// A second resource language with texts of its own for a few keys.
const char *const kLocalizedKeys[] = {"160", "2396", "2379", "2314", "2370"};
// applyEnglish is a plain function with no state of its own, so the texts it writes are kept in
// this function's static, which the test fills before registering the language.
QHash<QString, QString> &englishTexts()
{
    static QHash<QString, QString> texts;
    return texts;
}
void applyEnglish(TvdStringResources *res)
{
    for (auto it = englishTexts().cbegin(); it != englishTexts().cend(); ++it)
        res->AddOrSet(it.key(), it.value());
}
// These must be the same keys as in kLocalizedKeys. A key replaced here but absent there would not
// get its English text back when the language is switched.
void applyTestish(TvdStringResources *res)
{
    res->AddStrings({QStringLiteral("160=Inhalt kopieren"), QStringLiteral("2396=Berichtsbaum"),
                     QStringLiteral("2379=&Bearbeiten"), QStringLiteral("2314=Horizontal verteilen"),
                     QStringLiteral("2370=Zoomstufe")});
}

// The captions and hints are the string resources' texts: with one language
// there is no Language menu; with two, picking the other one in the View
// menu shows its texts at once, and picking English brings the English back.
TEST_F(CommandStatesTest, CaptionsAndHintsFollowTheLanguagePickedInTheViewMenu)
{
    EXPECT_EQ(form->findChild<QMenu *>(QStringLiteral("LanguageMenu")), nullptr);
    // The lambda reads `form` through `this` on each call, so it still works after the window has
    // been deleted and opened again.
    const auto shown = [this] {
        return QStringList{actionText("CopyContentCmd"), actionText("ReportTreeTBCmd"),
                           form->findChild<QMenu *>(QStringLiteral("EditMenu"))->title(),
                           vdxDesignerButton(form, QStringLiteral("SpaceHorzB"))->toolTip(),
                           form->findChild<QComboBox *>(QStringLiteral("ScaleCB"))->toolTip()};
    };
    const QStringList english = {"Copy content", "Report Tree", "&Edit", "Space Horizontally", "Zoom"};
    EXPECT_EQ(shown(), english);

    TvdStringResources *res = GetStringResources();
    const QString languageBefore = res->Language();
    // The static map outlives the test, so it is cleared first. The English texts must be read
    // before any switch to Testish, since afterwards the resources hold the replaced ones.
    englishTexts().clear();
    for (const char *key : kLocalizedKeys)
        englishTexts().insert(QString::fromLatin1(key), res->Get(QString::fromLatin1(key)));
    TvdStringResources::Register(QStringLiteral("English"), applyEnglish);
    TvdStringResources::Register(QStringLiteral("Testish"), applyTestish);
    // The destructor also runs when an assertion leaves the test early. It switches to English
    // while applyEnglish is still registered, so the five texts are put back, then removes both
    // languages, and restores the former language name last.
    struct Restore {
        TvdStringResources *res;
        QString language;
        ~Restore()
        {
            res->SetLanguage(QStringLiteral("English"));
            TvdStringResources::Unregister(QStringLiteral("Testish"), applyTestish);
            TvdStringResources::Unregister(QStringLiteral("English"), applyEnglish);
            res->SetLanguage(language);
        }
    } restore{res, languageBefore};
    res->SetLanguage(QStringLiteral("English"));
    // The menu is built when the window is first shown.
    delete form;
    // The old pointer is cleared before open() builds a new window, so nothing can use the deleted
    // one in between.
    form = nullptr;
    open();
    QMenu *view = form->findChild<QMenu *>(QStringLiteral("ViewMenu"));
    QMenu *languages = form->findChild<QMenu *>(QStringLiteral("LanguageMenu"));
    ASSERT_TRUE(view && languages);
    QAction *toTestish = nullptr, *toEnglish = nullptr;
    // The menu items carry the names under which the languages were registered, which is how the
    // test tells them apart.
    for (QAction *a : languages->actions()) {
        if (a->text() == QLatin1String("Testish"))
            toTestish = a;
        if (a->text() == QLatin1String("English"))
            toEnglish = a;
    }
    ASSERT_TRUE(toTestish && toEnglish);
    EXPECT_TRUE(toEnglish->isChecked());
    EXPECT_EQ(shown(), english);

    vdxClickMenuPath(form, {view, languages}, toTestish);
    // The new texts must appear in the window that is already open: the form is not rebuilt
    // between the click and the check.
    EXPECT_EQ(res->Language(), QStringLiteral("Testish"));
    EXPECT_EQ(shown(), (QStringList{"Inhalt kopieren", "Berichtsbaum", "&Bearbeiten", "Horizontal verteilen", "Zoomstufe"}));
    EXPECT_TRUE(toTestish->isChecked());
    EXPECT_FALSE(toEnglish->isChecked());

    vdxClickMenuPath(form, {view, languages}, toEnglish);
    EXPECT_EQ(shown(), english);
}

TEST_F(CommandStatesTest, CommandsFollowTheSelectionAndThePage)
{
    // With only the page selected, the commands that act on objects are off, while Select All
    // still has something to select.
    select({form->Page()});
    for (const char *n : {"DeleteCmd", "BringToFrontCmd", "GroupCmd", "CutCmd", "CopyCmd"})
        EXPECT_FALSE(actionEnabled(n)) << n;
    EXPECT_TRUE(actionEnabled("SelectAllCmd"));
    select({memo(1)});
    for (const char *n : {"DeleteCmd", "BringToFrontCmd", "GroupCmd", "CutCmd", "CopyCmd", "EditCmd"})
        EXPECT_TRUE(actionEnabled(n)) << n;
    select({memo(1), memo(2)});
    // Editing needs a single object, so the command that was on for one memo goes off for two.
    EXPECT_FALSE(actionEnabled("EditCmd"));
    EXPECT_FALSE(actionEnabled("SelectAllOfTypeCmd"));
    // A text box with the focus gets cut, copy and paste whatever is selected.
    select({form->Page()});
    // The precondition matters: Cut is off for the page, so finding it on below can only be due to
    // the focused text box.
    ASSERT_FALSE(actionEnabled("CutCmd"));
    QComboBox *zoom = form->findChild<QComboBox *>(QStringLiteral("ScaleCB"));
    ASSERT_NE(zoom, nullptr);
    zoom->lineEdit()->setFocus();
    // Focus changes and command updates may be waiting in the event queue, so it is run before the
    // states are read.
    QApplication::processEvents();
    for (const char *n : {"CutCmd", "CopyCmd", "PasteCmd"})
        EXPECT_TRUE(actionEnabled(n)) << n;
    // The code page: cut, copy and paste go to the editor.
    form->SelectTab(0);
    QApplication::processEvents();
    EXPECT_TRUE(actionEnabled("CutCmd"));
    EXPECT_TRUE(actionEnabled("PasteCmd"));
    EXPECT_FALSE(actionEnabled("RedoCmd"));
}

TEST_F(CommandStatesTest, ThePagePopupCarriesTheComponentEditorsCommands)
{
    vdxComponentEditorRegistry().Register(&TvdxPopupTestMemo::staticMetaObject,
                                          vdxNewComponentEditor<TvdxPopupTestEditor>);
    // The registry outlives the test, so the destructor takes the editor out again even when an
    // assertion returns early.
    struct Unregister {
        ~Unregister() { vdxComponentEditorRegistry().UnRegister(vdxNewComponentEditor<TvdxPopupTestEditor>); }
    } unregister;
    auto *m = new TvdxPopupTestMemo(memo(1)->Parent());
    m->SetName(QStringLiteral("PopupMemo"));
    // Word wrap starts on, so the menu item must come up checked and triggering it must turn the
    // wrap off.
    m->SetWordWrap(true);
    form->ReloadObjects(false);
    select({m});
    QMenu *popup = form->PagePopup;
    ASSERT_NE(popup, nullptr);
    for (int round = 0; round < 2; ++round) {
        // Emitting the signal fills the popup without showing it. The second round would list four
        // texts instead of two if the old items were not removed first.
        emit popup->aboutToShow();
        QStringList texts;
        for (QAction *a : popup->actions())
            if (a->property("ComponentEditorItem").toBool())
                texts << a->text();
        // Rebuilt each time, never doubled.
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Word wrap"), QStringLiteral("Nothing")}));
    }
    EXPECT_EQ(popup->defaultAction(), vdxDesignerAction(form, QStringLiteral("EditCmd")));
    QAction *wrap = nullptr;
    for (QAction *a : popup->actions())
        if (a->text() == QLatin1String("Word wrap"))
            wrap = a;
    ASSERT_NE(wrap, nullptr);
    EXPECT_TRUE(wrap->isChecked());
    // Triggering flips the checked action to unchecked, which reaches Execute as tag 1 with false.
    // Its result of true is what marks the report as modified.
    wrap->trigger();
    EXPECT_FALSE(m->WordWrap());
    EXPECT_TRUE(form->Modified());
    // Without an editor the item list goes.
    select({form->Page()});
    emit popup->aboutToShow();
    // An old item may still be in the menu as long as it is hidden, so only marked items that are
    // visible count as a failure.
    for (QAction *a : popup->actions())
        EXPECT_FALSE(a->property("ComponentEditorItem").toBool() && a->isVisible()) << qPrintable(a->text());
}

TEST_F(CommandStatesTest, RestrictionsOfTheSettingsComponentSwitchCommandsOff)
{
    // The window and report from the fixture's setup are dropped, because the settings component
    // has to exist before open() creates the window that takes on its restrictions.
    delete form;
    form = nullptr;
    report.reset();
    TvdxDesigner settings;
    settings.SetRestrictions({drDontCreatePage, drDontDeletePage});
    open();
    EXPECT_FALSE(actionEnabled("NewPageCmd"));
    EXPECT_FALSE(actionEnabled("NewDialogCmd"));
    // The restriction also holds for direct calls and not just for the disabled menu commands:
    // both return null, and the page count shows that nothing was added.
    EXPECT_EQ(actions->NewPage(), nullptr);
    EXPECT_EQ(actions->NewDialog(), nullptr);
    EXPECT_EQ(report->PagesCount(), 2);
}

} // namespace CommandStatesTest_cpp

#include "CommandStatesTest.moc"
