/*
 * Runs the designer's style tool bar: it lists the report's styles and style sheets, applies them
 * to the selected views, and adds, deletes or renames them. The report's TvdxStyles object holds
 * the data, and the combo boxes are copies that UpdateStyleLists refills and ListsMatchReport
 * compares. In both boxes entry 0 stands for no style or no active sheet. FEditStyles decides what
 * formatting a view means: with it on, SelectionModified updates styles from the views; with it
 * off, FormatApplied takes the style off the changed views. FFilling marks changes the code itself
 * makes to the boxes.
 */
#include "designer/editors/style/vdxDesignerStyles.h"

#include "designer/editors/style/vdxStyleButton.h"
#include "designer/editors/style/vdxStyleText.h"
#include "designer/editors/style/vdxStyleEditor.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"
#include "report/vdxClass_view.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

TvdxStylesToolBar::TvdxStylesToolBar(TvdxCustomDesigner *designer, QWidget *parent)
    : QToolBar(parent), FDesigner(designer)
{
    setObjectName(QStringLiteral("StylesDockTB"));
    StyleBookTB = vdxStyleToolButton(this, "StyleBookTB", 150, QStringLiteral("\u2630"), vdxStyleResText("2494", "Style book mode"));
    StyleModePopup = new QMenu(this);
    StyleBookDesignMI = StyleModePopup->addAction(vdxStyleResText("2497", "Designer style book"));
    StyleBookPreviewMI = StyleModePopup->addAction(vdxStyleResText("2498", "Preview style book"));
    StyleBookDesignMI->setCheckable(true);
    StyleBookPreviewMI->setCheckable(true);
    StyleBookTB->setMenu(StyleModePopup);
    StyleBookTB->setPopupMode(QToolButton::InstantPopup);
    StyleModeTB = vdxStyleToolButton(this, "StyleModeTB", 68, QStringLiteral("\u270E"), vdxStyleResText("2495", "Edit style"));
    StyleModeTB->setCheckable(true);
    StyleSheetAddTB = vdxStyleToolButton(this, "StyleSheetAddTB", 148, QStringLiteral("+\u25A4"), vdxStyleResText("2492", "Add style sheet"));
    StyleSheetCB = new QComboBox(this);
    StyleSheetCB->setObjectName(QStringLiteral("StyleSheetCB"));
    StyleSheetCB->setEditable(true);
    // Typed text must not become a new entry, since Enter in this box renames the chosen sheet.
    StyleSheetCB->setInsertPolicy(QComboBox::NoInsert);
    StyleSheetCB->setToolTip(vdxStyleResText("2496", "Style sheets"));
    StyleSheetCB->setMinimumWidth(120);
    addWidget(StyleSheetCB);
    StyleSheetDeleteTB = vdxStyleToolButton(this, "StyleSheetDeleteTB", 149, QStringLiteral("\u2212\u25A4"), vdxStyleResText("2493", "Delete style sheet"));
    StyleAddTB = vdxStyleToolButton(this, "StyleAddTB", 89, QStringLiteral("+"), vdxStyleResText("2490", "Add style"));
    StyleCB = new QComboBox(this);
    StyleCB->setObjectName(QStringLiteral("StyleCB"));
    StyleCB->setMinimumWidth(120);
    addWidget(StyleCB);
    StyleDeleteTB = vdxStyleToolButton(this, "StyleDeleteTB", 88, QStringLiteral("\u2212"), vdxStyleResText("2491", "Delete style"));

    connect(StyleBookDesignMI, &QAction::triggered, this, [this] { ToggleStyleBook(0); });
    connect(StyleBookPreviewMI, &QAction::triggered, this, [this] { ToggleStyleBook(1); });
    connect(StyleModeTB, &QToolButton::toggled, this, [this](bool on) { StyleEditModeCmd(on); });
    connect(StyleSheetAddTB, &QToolButton::clicked, this, [this] { StyleSheetAddCmd(); });
    connect(StyleSheetDeleteTB, &QToolButton::clicked, this, [this] { StyleSheetDeleteCmd(); });
    connect(StyleAddTB, &QToolButton::clicked, this, [this] { StyleAddNewCmd(); });
    connect(StyleDeleteTB, &QToolButton::clicked, this, [this] { StyleDeleteCmd(); });
    // activated comes from a user's choice, also when the same entry is picked again, so a style
    // can be applied anew to another selection.
    connect(StyleCB, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (!FFilling)
            ApplyStyleEntry(i);
    });
    connect(StyleSheetCB, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (!FFilling)
            StyleSheetChosen(i);
    });
    // Enter in the sheet box renames the chosen entry.
    connect(StyleSheetCB->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        RenameSheetEntry(StyleSheetCB->currentIndex(), StyleSheetCB->lineEdit()->text());
    });
    UpdateStyleLists();
    UpdateStyleButtons();
}

void TvdxStylesToolBar::modified()
{
    if (FDesigner)
        FDesigner->SetModified(true);
}

// Picks the views out of the selection and leaves out those whose restrictions forbid modifying.
// Without a designer or selection the list is empty, which callers can loop over as it is.
QList<TvdxView *> TvdxStylesToolBar::SelectedViews() const
{
    QList<TvdxView *> list;
    if (!FDesigner || !FDesigner->SelectedObjects())
        return list;
    TvdxSelectedObjectsList *sel = FDesigner->SelectedObjects();
    for (int i = 0; i < sel->Count(); ++i)
        if (auto *v = qobject_cast<TvdxView *>(sel->Items(i)); v && !(v->Restrictions() & TvdxComponent::rfDontModify))
            list << v;
    return list;
}

void TvdxStylesToolBar::UpdateStyleLists()
{
    if (!FDesigner || !FDesigner->Report())
        return;
    TvdxStyles *styles = FDesigner->Report()->Styles();
    FFilling = true;
    QStringList names;
    styles->GetList(names);
    // The extra entry at the front shifts the styles by one: the report's style i is entry i + 1.
    names.prepend(vdxStyleResText("dsNoStyle", "No style"));
    // The shown style is remembered by name because clearing the box loses the index. With "No
    // style", "A", "B" and "B" shown, entry 2 is chosen again; if "B" is gone, indexOf gives -1
    // and qMax turns it into entry 0.
    const QString shown = StyleCB->currentIndex() > 0 ? StyleCB->currentText() : QString();
    StyleCB->clear();
    StyleCB->addItems(names);
    StyleCB->setCurrentIndex(shown.isEmpty() ? 0 : qMax(0, int(names.indexOf(shown))));
    QStringList sheets;
    styles->GetStyleSheetList(sheets);
    StyleSheetCB->clear();
    StyleSheetCB->addItems(sheets);
    // The search begins at 1 because entry 0 means no active sheet. Case is ignored, and a name
    // that is not in the list leaves entry 0 chosen.
    int active = 0;
    const QString name = styles->ActiveStyleSheet();
    if (!name.isEmpty())
        for (int i = 1; i < sheets.size(); ++i)
            if (QString::compare(sheets[i], name, Qt::CaseInsensitive) == 0)
                active = i;
    StyleSheetCB->setCurrentIndex(active);
    FFilling = false;
}

// Tells whether the boxes still show what the report holds, order included. Without a report there
// is nothing to compare, and the answer is true.
bool TvdxStylesToolBar::ListsMatchReport() const
{
    if (!FDesigner || !FDesigner->Report())
        return true;
    TvdxStyles *styles = FDesigner->Report()->Styles();
    QStringList names, sheets;
    styles->GetList(names);
    styles->GetStyleSheetList(sheets);
    auto items = [](const QComboBox *box, int from) {
        QStringList out;
        for (int i = from; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    const int sheet = StyleSheetCB->currentIndex();
    const QString active = styles->ActiveStyleSheet();
    // A chosen sheet has to be the active one. With entry 0 shown, the active name must not be
    // among the other sheets, or the box should have been on it.
    const bool activeShown = sheet > 0 ? StyleSheetCB->itemText(sheet).compare(active, Qt::CaseInsensitive) == 0
                                       : !sheets.mid(1).contains(active, Qt::CaseInsensitive);
    // Styles are compared from entry 1, since "No style" was added by the tool bar; the sheets
    // were taken over whole and are compared from 0.
    return items(StyleCB, 1) == names && items(StyleSheetCB, 0) == sheets && activeShown;
}

// Sets the buttons from the report's style book mode and FEditStyles. Adding and deleting sheets
// needs a style book turned on and edit mode; choosing a sheet needs just the style book.
void TvdxStylesToolBar::UpdateStyleButtons()
{
    const auto mode = FDesigner && FDesigner->Report() ? FDesigner->Report()->Styles()->StyleBookMode()
                                                       : TvdxStyles::TvdxStyleBookModes();
    StyleBookDesignMI->setChecked(mode.testFlag(TvdxStyles::fsbDesigner));
    StyleBookPreviewMI->setChecked(mode.testFlag(TvdxStyles::fsbPreview));
    StyleSheetAddTB->setEnabled(bool(mode) && FEditStyles);
    StyleSheetDeleteTB->setEnabled(StyleSheetAddTB->isEnabled());
    StyleSheetCB->setEnabled(bool(mode));
    StyleAddTB->setEnabled(FEditStyles);
    StyleDeleteTB->setEnabled(FEditStyles);
    // Blocks toggled while the button is set from FEditStyles, so that it does not call
    // StyleEditModeCmd, which leads back here.
    const QSignalBlocker block(StyleModeTB);
    StyleModeTB->setChecked(FEditStyles);
}

// Opens the style editor and returns true if it was accepted. RunDialog, when set, takes the place
// of the normal modal call and its result decides.
bool TvdxStylesToolBar::ReportStylesCmd()
{
    if (!FDesigner || !FDesigner->Report() || !FDesigner->CheckOp(drDontChangeReportOptions))
        return false;
    TvdxStyleEditorForm form(FDesigner, this);
    form.FormShow();
    const bool ok = RunDialog ? RunDialog(form) : vdUiProvider().ShowModal(form) == mrOk;
    if (!ok)
        return false;
    // A dialog accepted without its OK button still writes its copy back.
    if (form.result() != QDialog::Accepted)
        form.FormHide();
    // The report's styles may have new names after the dialog, so the boxes are refilled before
    // the styles are applied.
    modified();
    UpdateStyleLists();
    FDesigner->Report()->Styles()->Apply();
    return true;
}

// Entry 0 gives the views an empty style name, which removes their style. With no view to change,
// the box moves to the entry but the report is not marked modified.
void TvdxStylesToolBar::ApplyStyleEntry(int entry)
{
    if (!FDesigner || entry < 0 || entry >= StyleCB->count())
        return;
    const QString style = entry == 0 ? QString() : StyleCB->itemText(entry);
    const QList<TvdxView *> views = SelectedViews();
    for (TvdxView *v : views)
        v->SetStyle(style);
    FFilling = true;
    StyleCB->setCurrentIndex(entry);
    FFilling = false;
    if (!views.isEmpty())
        modified();
}

void TvdxStylesToolBar::StyleEditModeCmd(bool on)
{
    FEditStyles = on;
    UpdateStyleButtons();
}

// Flips one style book flag; tag 0 means the designer and other values the preview. With just the
// designer flag set, tag 1 gives both flags, and tag 1 again returns to the designer alone.
void TvdxStylesToolBar::ToggleStyleBook(int tag)
{
    if (!FDesigner || !FDesigner->Report())
        return;
    TvdxStyles *styles = FDesigner->Report()->Styles();
    const auto bit = tag == 0 ? TvdxStyles::fsbDesigner : TvdxStyles::fsbPreview;
    auto mode = styles->StyleBookMode();
    mode.setFlag(bit, !mode.testFlag(bit));
    if (mode != styles->StyleBookMode()) {
        styles->SetStyleBookMode(mode);
        modified();
    }
    // Sets the menu's check marks from the report rather than trusting what the click did to them.
    UpdateStyleButtons();
}

void TvdxStylesToolBar::StyleAddNewCmd()
{
    if (!FEditStyles || !FDesigner || !FDesigner->Report())
        return;
    TvdxStyleItem *style = FDesigner->Report()->Styles()->Add();
    style->CreateUniqueName();
    // Only the first selected object is used with the new style here, and only if it is a view.
    TvdxSelectedObjectsList *sel = FDesigner->SelectedObjects();
    if (sel && sel->Count() > 0)
        if (auto *v = qobject_cast<TvdxView *>(sel->Items(0)))
            v->AssignToStyle(style);
    UpdateStyleLists();
    // The style was named before the lists were refilled, so its entry can be found by name. This
    // gives the new style to the selected views; a result of -1 would be ignored.
    ApplyStyleEntry(StyleCB->findText(style->Name()));
    // ApplyStyleEntry marks the report only when it changed a view, but a new style is a change
    // even with nothing selected.
    modified();
}

void TvdxStylesToolBar::StyleDeleteCmd()
{
    if (!FEditStyles || !FDesigner || !FDesigner->Report())
        return;
    const int entry = StyleCB->currentIndex();
    // Entry 0 is no style, and -1 is an empty box; neither can be deleted.
    if (entry <= 0)
        return;
    if (TvdxStyleItem *style = FDesigner->Report()->Styles()->Find(StyleCB->itemText(entry)))
        delete style;
    // The row goes even when the report had no style of that name. Entry 0 is then applied, which
    // takes the style off the selected views.
    StyleCB->removeItem(entry);
    ApplyStyleEntry(0);
    modified();
}

void TvdxStylesToolBar::StyleSheetAddCmd()
{
    if (!FDesigner || !FDesigner->Report())
        return;
    TvdxStyles *styles = FDesigner->Report()->Styles();
    const QString name = styles->AddStyleSheet();
    // Made active before the refill, so that UpdateStyleLists chooses the new sheet and the next
    // call gets its index.
    styles->SetActiveStyleSheet(name);
    UpdateStyleLists();
    StyleSheetChosen(StyleSheetCB->currentIndex());
    modified();
}

// Makes the entry's sheet the active one and applies the styles. Entry 0 is passed on as an empty
// name, not as its text.
void TvdxStylesToolBar::StyleSheetChosen(int entry)
{
    if (entry < 0 || !FDesigner || !FDesigner->Report())
        return;
    TvdxStyles *styles = FDesigner->Report()->Styles();
    styles->SetActiveStyleSheet(entry == 0 ? QString() : StyleSheetCB->itemText(entry));
    styles->Apply();
    modified();
}

void TvdxStylesToolBar::StyleSheetDeleteCmd()
{
    const int entry = StyleSheetCB->currentIndex();
    if (entry <= 0 || !FDesigner || !FDesigner->Report())
        return;
    FDesigner->Report()->Styles()->DeleteStyleSheet(StyleSheetCB->itemText(entry));
    UpdateStyleLists();
    FFilling = true;
    // The refill chooses whatever sheet is active, so entry 0 is forced here and then made active
    // and applied.
    StyleSheetCB->setCurrentIndex(0);
    FFilling = false;
    StyleSheetChosen(0);
    modified();
}

// Renames a sheet and returns whether that worked. Entry 0 and blank names are refused, and blanks
// around the name are cut, so "  Blue " becomes "Blue".
bool TvdxStylesToolBar::RenameSheetEntry(int entry, const QString &newName)
{
    bool renamed = false;
    if (entry > 0 && FDesigner && FDesigner->Report() && !newName.trimmed().isEmpty()) {
        const QString old = StyleSheetCB->itemText(entry);
        try {
            renamed = FDesigner->Report()->Styles()->RenameStyleSheet(old, newName.trimmed());
        } catch (const Exception &e) {
            // The refusal is shown to the user and renamed stays false, so the box keeps the old
            // name.
            vdUiProvider().MessageBox(e.message(), QString(), MB_OK | MB_ICONERROR);
        }
        if (renamed) {
            StyleSheetCB->setItemText(entry, newName.trimmed());
            modified();
        }
    }
    // Runs after success and failure alike: the edit shows the entry's real name again, and a
    // rejected text does not linger.
    if (entry >= 0)
        StyleSheetCB->lineEdit()->setText(StyleSheetCB->itemText(entry));
    return renamed;
}

// Outside edit mode, views formatted by hand lose their style name and the style box returns to
// entry 0. In edit mode they keep it, because SelectionModified carries the change into the
// styles.
void TvdxStylesToolBar::FormatApplied(const QList<TvdxView *> &changed)
{
    if (FEditStyles)
        return;
    for (TvdxView *v : changed)
        v->SetStyle(QString());
    FFilling = true;
    StyleCB->setCurrentIndex(0);
    FFilling = false;
}

// Counterpart of FormatApplied: it acts only in edit mode and passes the selected views that may
// be modified.
void TvdxStylesToolBar::SelectionModified()
{
    if (FEditStyles && FDesigner && FDesigner->Report())
        FDesigner->Report()->Styles()->UpdateFromObjects(SelectedViews());
}
