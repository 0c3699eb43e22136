/*
 * Lets the user edit a private copy of the report's styles and hands the copy back only when the
 * dialog is accepted. FormShow fills FStyles from the report on the first show, the editing
 * methods change FStyles, and done() passes it back through FormHide. Tree rows match FStyles by
 * index, so adding, removing or replacing styles must be followed by LoadTree. UpdateControls
 * derives ticks and enabled states from the selected style, and FLock keeps the handlers quiet
 * while code fills the controls. The sample box reads the selected style whenever it paints, so a
 * format change only has to ask for a repaint.
 */
#include "designer/editors/style/vdxStyleEditor.h"

#include "designer/editors/style/vdxStyleButton.h"
#include "designer/editors/style/vdxStyleText.h"
#include "designer/editors/base/vdxEditorsHost.h"
#include "core/vdResources.h"
#include "designer/controls/vdxColorComboBox.h"
#include "designer/settings/vdxDesigner.h"
#include "platform/QPainterCanvas.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"
#include "report/vdxReportInputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vdxStyleEditorImpl {

// The style's font charset that "Default charset" stands for.
constexpr int DefaultCharset = 1;

// The platform font dialog, shown through the UI provider; headless runs
// answer without changing the font.
bool platformFontDialog(QWidget *parent, TvdFont *font)
{
    // Only name, size and the four style flags travel through QFont and back. Charset and colour
    // are not touched, so the caller's font keeps its own.
    QFontDialog dlg(parent);
    QFont f(font->Name());
    // QFont refuses point sizes of zero or less, so such a size opens the dialog at 1.
    f.setPointSize(qMax(1, font->Size()));
    f.setBold(font->Style() & TvdFont::fsBold);
    f.setItalic(font->Style() & TvdFont::fsItalic);
    f.setUnderline(font->Style() & TvdFont::fsUnderline);
    f.setStrikeOut(font->Style() & TvdFont::fsStrikeOut);
    dlg.setCurrentFont(f);
    if (vdUiProvider().ShowModal(dlg) != mrOk)
        return false;
    const QFont r = dlg.selectedFont();
    font->SetName(r.family());
    // pointSize() is -1 for a font measured in pixels; the old size then stays.
    if (r.pointSize() > 0)
        font->SetSize(r.pointSize());
    // The set is built from empty, so an attribute switched off in the dialog really goes: bold
    // italic in and only bold left ticked gives bold alone.
    TvdFont::TFontStyles st;
    if (r.bold())
        st |= TvdFont::fsBold;
    if (r.italic())
        st |= TvdFont::fsItalic;
    if (r.underline())
        st |= TvdFont::fsUnderline;
    if (r.strikeOut())
        st |= TvdFont::fsStrikeOut;
    font->SetStyle(st);
    return true;
}

} // namespace vdxStyleEditorImpl

// Gives callers outside this unit the same dialog that EditFont falls back on when no hook is set.
bool vdxPlatformFontDialog(QWidget *parent, TvdFont *font) { return vdxStyleEditorImpl::platformFontDialog(parent, font); }


// Only builds and connects the widgets; the report's styles are not read before FormShow. The
// widgets belong to their Qt parents, so the plain pointers need no deletion.
TvdxStyleEditorForm::TvdxStyleEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), FDesigner(designer), FStyles(std::make_unique<TvdxStyles>(nullptr))
{
    auto *root = new QVBoxLayout(this);

    auto *bar = new QToolBar(this);
    AddB = vdxStyleToolButton(bar, "AddB", -1, QStringLiteral("+"), vdxStyleResText("2490", "Add style"));
    DeleteB = vdxStyleToolButton(bar, "DeleteB", -1, QStringLiteral("\u2212"), vdxStyleResText("2491", "Delete style"));
    EditB = vdxStyleToolButton(bar, "EditB", -1, QStringLiteral("\u270E"), vdxStyleResText("5106", "Edit style"));
    bar->addSeparator();
    StyleBookModeTB = vdxStyleToolButton(bar, "StyleBookModeTB", -1, QStringLiteral("\u2630"), vdxStyleResText("2494", "Style book mode"));
    StyleModePopup = new QMenu(this);
    StyleBookDesignMI = StyleModePopup->addAction(vdxStyleResText("2497", "Designer style book"));
    StyleBookPreviewMI = StyleModePopup->addAction(vdxStyleResText("2498", "Preview style book"));
    StyleBookDesignMI->setCheckable(true);
    StyleBookPreviewMI->setCheckable(true);
    StyleBookModeTB->setMenu(StyleModePopup);
    // A press opens the menu straight away, so this button needs no clicked handler of its own.
    StyleBookModeTB->setPopupMode(QToolButton::InstantPopup);
    AddSheetTB = vdxStyleToolButton(bar, "AddSheetTB", -1, QStringLiteral("+\u25A4"), vdxStyleResText("2492", "Add style sheet"));
    StyleSheetCB = new QComboBox(bar);
    StyleSheetCB->setObjectName(QStringLiteral("StyleSheetCB"));
    StyleSheetCB->setToolTip(vdxStyleResText("2496", "Style sheets"));
    StyleSheetCB->setMinimumWidth(120);
    bar->addWidget(StyleSheetCB);
    DeleteSheetTB = vdxStyleToolButton(bar, "DeleteSheetTB", -1, QStringLiteral("\u2212\u25A4"), vdxStyleResText("2493", "Delete style sheet"));
    bar->addSeparator();
    LoadB = vdxStyleToolButton(bar, "LoadB", -1, vdxStyleResText("5107", "Load"), vdxStyleResText("5107", "Load"));
    SaveB = vdxStyleToolButton(bar, "SaveB", -1, vdxStyleResText("5108", "Save"), vdxStyleResText("5108", "Save"));
    bar->addSeparator();
    CancelB = vdxStyleToolButton(bar, "CancelB", -1, vdxStyleResText("2", "Cancel"), vdxStyleResText("2", "Cancel"));
    OkB = vdxStyleToolButton(bar, "OkB", -1, vdxStyleResText("1", "OK"), vdxStyleResText("1", "OK"));
    root->addWidget(bar);

    auto *body = new QHBoxLayout;
    StylesTV = new QTreeWidget(this);
    StylesTV->setHeaderHidden(true);
    StylesTV->setRootIsDecorated(false);
    StylesTV->setFixedWidth(170);
    StylesTV->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    body->addWidget(StylesTV);

    auto *right = new QVBoxLayout;
    auto *fillRow = new QHBoxLayout;
    ApplyFillCB = new QCheckBox(this);
    ColorB = new QPushButton(vdxStyleResText("5101", "Fill..."), this);
    fillRow->addWidget(ApplyFillCB);
    fillRow->addWidget(ColorB, 1);
    right->addLayout(fillRow);
    auto *fontRow = new QHBoxLayout;
    ApplyFontCB = new QCheckBox(this);
    FontB = new QPushButton(vdxStyleResText("5102", "Font..."), this);
    FontColorCB = new TvdxColorComboBox(this);
    FontColorCB->SetShowColorName(true);
    fontRow->addWidget(ApplyFontCB);
    fontRow->addWidget(FontB, 1);
    fontRow->addWidget(FontColorCB, 1);
    right->addLayout(fontRow);
    auto *frameRow = new QHBoxLayout;
    ApplyFrameCB = new QCheckBox(this);
    FrameB = new QPushButton(vdxStyleResText("5103", "Frame..."), this);
    frameRow->addWidget(ApplyFrameCB);
    frameRow->addWidget(FrameB, 1);
    right->addLayout(frameRow);
    DefCB = new QCheckBox(vdxStyleResText("2480", "Default charset"), this);
    DefCB->setChecked(true);
    right->addWidget(DefCB);
    PaintBox = new TvdxStyleSampleBox(this);
    PaintBox->setMinimumSize(260, 120);
    right->addWidget(PaintBox, 1);
    body->addLayout(right, 1);
    root->addLayout(body, 1);
    resize(680, 340);

    connect(AddB, &QToolButton::clicked, this, [this] { AddStyle(); });
    connect(DeleteB, &QToolButton::clicked, this, [this] { DeleteStyle(); });
    connect(EditB, &QToolButton::clicked, this, [this] { EditStyleName(); });
    connect(AddSheetTB, &QToolButton::clicked, this, [this] { AddSheet(); });
    connect(DeleteSheetTB, &QToolButton::clicked, this, [this] { DeleteSheet(); });
    connect(LoadB, &QToolButton::clicked, this, [this] { LoadStyles(); });
    connect(SaveB, &QToolButton::clicked, this, [this] { SaveStyles(); });
    connect(OkB, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(CancelB, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(ColorB, &QPushButton::clicked, this, [this] { EditFill(); });
    connect(FontB, &QPushButton::clicked, this, [this] { EditFont(); });
    connect(FrameB, &QPushButton::clicked, this, [this] { EditFrame(); });
    // These boxes use clicked, which setChecked() does not emit, so the ticks UpdateControls sets
    // do not come back as edits.
    for (QCheckBox *cb : {ApplyFillCB, ApplyFontCB, ApplyFrameCB})
        connect(cb, &QCheckBox::clicked, this, [this] { applyBoxesClicked(); });
    connect(DefCB, &QCheckBox::clicked, this, [this] { defClicked(); });
    FontColorCB->OnColorChanged = [this](QObject *) { fontColorChanged(); };
    connect(StyleBookDesignMI, &QAction::triggered, this, [this] { ToggleStyleBook(0); });
    connect(StyleBookPreviewMI, &QAction::triggered, this, [this] { ToggleStyleBook(1); });
    // activated comes only from a choice by the user; the index that fillSheetBox sets does not
    // run SheetChanged.
    connect(StyleSheetCB, qOverload<int>(&QComboBox::activated), this, [this](int i) { SheetChanged(i); });
    // LoadTree also moves the current item while it rebuilds the rows. It holds FLock meanwhile
    // and calls UpdateControls itself once the tree is complete.
    connect(StylesTV, &QTreeWidget::currentItemChanged, this, [this] {
        if (!FLock)
            UpdateControls();
    });
    connect(StylesTV, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { itemChanged(item); });
    UpdateResouces();
}

// Sets the texts again on a dialog that is already built; the code here leaves ticks, selection
// and styles alone. A new button needs its text here as well as in the constructor, or it keeps
// the old caption after a later call.
void TvdxStyleEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(vdxStyleResText("5100", "Style Editor"));
    // Buttons without an image show their text.
    const auto hint = [](QToolButton *b, const QString &text, const QString &caption) {
        b->setToolTip(text);
        if (b->icon().isNull())
            b->setText(caption);
    };
    hint(AddB, vdxStyleResText("2490", "Add style"), QStringLiteral("+"));
    hint(DeleteB, vdxStyleResText("2491", "Delete style"), QStringLiteral("\u2212"));
    hint(EditB, vdxStyleResText("5106", "Edit style"), QStringLiteral("\u270E"));
    hint(StyleBookModeTB, vdxStyleResText("2494", "Style book mode"), QStringLiteral("\u2630"));
    hint(AddSheetTB, vdxStyleResText("2492", "Add style sheet"), QStringLiteral("+\u25A4"));
    hint(DeleteSheetTB, vdxStyleResText("2493", "Delete style sheet"), QStringLiteral("\u2212\u25A4"));
    hint(LoadB, vdxStyleResText("5107", "Load"), vdxStyleResText("5107", "Load"));
    hint(SaveB, vdxStyleResText("5108", "Save"), vdxStyleResText("5108", "Save"));
    hint(CancelB, vdxStyleResText("2", "Cancel"), vdxStyleResText("2", "Cancel"));
    hint(OkB, vdxStyleResText("1", "OK"), vdxStyleResText("1", "OK"));
    StyleBookDesignMI->setText(vdxStyleResText("2497", "Designer style book"));
    StyleBookPreviewMI->setText(vdxStyleResText("2498", "Preview style book"));
    StyleSheetCB->setToolTip(vdxStyleResText("2496", "Style sheets"));
    ColorB->setText(vdxStyleResText("5101", "Fill..."));
    FontB->setText(vdxStyleResText("5102", "Font..."));
    FrameB->setText(vdxStyleResText("5103", "Frame..."));
    DefCB->setText(vdxStyleResText("2480", "Default charset"));
}

// Defaulted here, where TvdxStyles is a complete type, as destroying the unique_ptr requires.
TvdxStyleEditorForm::~TvdxStyleEditorForm() = default;

// A dialog can be shown more than once. FShown limits the loading to the first time, so hiding and
// showing again does not overwrite edits in FStyles with the report's styles.
void TvdxStyleEditorForm::showEvent(QShowEvent *event)
{
    if (!FShown)
        FormShow();
    QDialog::showEvent(event);
}

// FShown is set here and not in showEvent, so a direct call before the window appears counts as
// the load too. Without a designer or report FStyles stays as constructed, and the box and tree
// are filled from that.
void TvdxStyleEditorForm::FormShow()
{
    FShown = true;
    if (FDesigner && FDesigner->Report())
        FStyles->Assign(FDesigner->Report()->Styles());
    fillSheetBox(FStyles->ActiveStyleSheet());
    LoadTree(0);
}

// The OK and Cancel buttons end here, and so does Escape through QDialog::reject(). The styles are
// handed over before QDialog::done(), so whoever reacts to the accepted or finished signal already
// finds them in the report.
void TvdxStyleEditorForm::done(int result)
{
    if (result == QDialog::Accepted)
        FormHide();
    QDialog::done(result);
}

// Despite its name it does not run on every hide: done() calls it for an accepted dialog only,
// which is what makes Cancel drop the edits.
void TvdxStyleEditorForm::FormHide()
{
    if (FDesigner && FDesigner->Report())
        FDesigner->Report()->Styles()->Assign(FStyles.get());
}

// Key presses that the focused control leaves unused reach the dialog, so F2 starts a rename from
// other controls as well as from the tree.
void TvdxStyleEditorForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        EditStyleName();
        return;
    }
    TvdxBaseDialog::keyPressEvent(event);
}

// Refills the box and picks the entry for the given sheet, ignoring case. Entry 0 stands for "no
// sheet", so the search starts at 1: looking for "blue" where entry 2 is "Blue" gives index 2, and
// an empty or unknown name falls back to 0.
void TvdxStyleEditorForm::fillSheetBox(const QString &select)
{
    QStringList list;
    FStyles->GetStyleSheetList(list);
    const QSignalBlocker block(StyleSheetCB);
    StyleSheetCB->clear();
    StyleSheetCB->addItems(list);
    int index = 0;
    if (!select.isEmpty())
        for (int i = 1; i < list.size(); ++i)
            if (QString::compare(list[i], select, Qt::CaseInsensitive) == 0)
                index = i;
    StyleSheetCB->setCurrentIndex(index);
}

// Maps the current row to the style of the same index. Answers null when nothing is selected or
// the row has no style, so callers must check. The item belongs to FStyles; do not keep the
// pointer past its deletion.
TvdxStyleItem *TvdxStyleEditorForm::SelectedStyle() const
{
    QTreeWidgetItem *item = StylesTV->currentItem();
    if (!item)
        return nullptr;
    const int index = StylesTV->indexOfTopLevelItem(item);
    return index >= 0 && index < FStyles->Count() ? FStyles->GetItem(index) : nullptr;
}

// Rebuilds the rows and selects the wanted one, clamped to the last. With two styles left, index 2
// selects row 1; with none left the index becomes -1, nothing is selected and UpdateControls
// disables the style controls.
void TvdxStyleEditorForm::LoadTree(int index)
{
    // Clearing, changing flags and selecting all emit tree signals. Without the lock the handlers
    // would run on a half-filled tree, and itemChanged would take the new rows for renames.
    FLock = true;
    StylesTV->clear();
    for (int i = 0; i < FStyles->Count(); ++i) {
        auto *item = new QTreeWidgetItem(StylesTV, QStringList{FStyles->GetItem(i)->Name()});
        // Tree items are not editable by default; both the edit triggers and editItem() need this
        // flag.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (index > StylesTV->topLevelItemCount() - 1)
        index = StylesTV->topLevelItemCount() - 1;
    if (index >= 0)
        StylesTV->setCurrentItem(StylesTV->topLevelItem(index));
    FLock = false;
    UpdateControls();
    repaintSample();
}

void TvdxStyleEditorForm::UpdateControls()
{
    const bool ancestor = FDesigner && FDesigner->Report() && FDesigner->Report()->IsAncestor();
    LoadB->setEnabled(!ancestor);
    TvdxStyleItem *style = SelectedStyle();
    if (!style) {
        for (QWidget *w : std::initializer_list<QWidget *>{ColorB, FontB, FontColorCB, FrameB, ApplyFillCB, ApplyFontCB,
                                                          ApplyFrameCB, DeleteB, EditB})
            w->setEnabled(false);
    } else {
        // Keeps fontColorChanged from writing to the style if SetColor below sets off the colour
        // callback.
        FLock = true;
        ApplyFillCB->setEnabled(true);
        ApplyFontCB->setEnabled(true);
        ApplyFrameCB->setEnabled(true);
        ApplyFillCB->setChecked(style->ApplyFill());
        ApplyFrameCB->setChecked(style->ApplyFrame());
        ApplyFontCB->setChecked(style->ApplyFont());
        ColorB->setEnabled(style->ApplyFill());
        FontB->setEnabled(style->ApplyFont());
        FontColorCB->setEnabled(style->ApplyFont());
        if (style->ApplyFont())
            FontColorCB->SetColor(style->Font()->Color());
        FrameB->setEnabled(style->ApplyFrame());
        // Inherited styles can be reformatted but neither deleted nor renamed. EditStyleName and
        // RenameSelected test whether EditB is enabled, so this state carries the rename rule and
        // is more than appearance.
        DeleteB->setEnabled(!style->IsInherited());
        EditB->setEnabled(!style->IsInherited());
        DefCB->setChecked(style->Font()->Charset() == vdxStyleEditorImpl::DefaultCharset);
        FLock = false;
    }
    updateStyleBookMenu();
}

// Sheets can be added or deleted while at least one of the two style book flags is set. The menu
// actions are connected through triggered, which setChecked() does not emit, so refreshing the
// ticks does not toggle the mode again.
void TvdxStyleEditorForm::updateStyleBookMenu()
{
    const auto mode = FStyles->StyleBookMode();
    StyleBookDesignMI->setChecked(mode.testFlag(TvdxStyles::fsbDesigner));
    StyleBookPreviewMI->setChecked(mode.testFlag(TvdxStyles::fsbPreview));
    AddSheetTB->setEnabled(bool(mode));
    DeleteSheetTB->setEnabled(bool(mode));
}

void TvdxStyleEditorForm::repaintSample()
{
    PaintBox->update();
}

// One handler serves all three boxes. It can write all three flags because UpdateControls keeps
// the boxes equal to the style, so only the clicked one differs. UpdateControls then enables or
// disables the matching buttons.
void TvdxStyleEditorForm::applyBoxesClicked()
{
    if (FLock)
        return;
    if (TvdxStyleItem *style = SelectedStyle()) {
        style->SetApplyFont(ApplyFontCB->isChecked());
        style->SetApplyFill(ApplyFillCB->isChecked());
        style->SetApplyFrame(ApplyFrameCB->isChecked());
    }
    UpdateControls();
    repaintSample();
}

// The box matters at two points: ticking it sets the charset here at once, and EditFont reads it
// after its dialog, where it overrides the charset that came back.
void TvdxStyleEditorForm::defClicked()
{
    if (FLock)
        return;
    if (DefCB->isChecked())
        if (TvdxStyleItem *style = SelectedStyle())
            style->Font()->SetCharset(vdxStyleEditorImpl::DefaultCharset);
}

void TvdxStyleEditorForm::fontColorChanged()
{
    if (FLock)
        return;
    if (TvdxStyleItem *style = SelectedStyle()) {
        style->Font()->SetColor(FontColorCB->Color());
        repaintSample();
    }
}

void TvdxStyleEditorForm::EditFill()
{
    TvdxStyleItem *style = SelectedStyle();
    if (!style)
        return;
    // The hook edits a copy, so a refusal leaves the style alone. The copy is created with the
    // style's own fill type and the hook gets only a pointer to it, so the kind of fill cannot
    // change on this path. It is destroyed at the end of the block.
    if (Hooks.EditFill) {
        std::unique_ptr<TvdxCustomFill> copy(vdxCreateFill(style->FillType()));
        if (!copy)
            return;
        copy->Assign(style->Fill());
        if (Hooks.EditFill(this, copy.get()))
            style->SetFill(copy.get());
    } else {
        // The designer's fill dialog works on objects: a text object carries
        // the style's fill there and back, in whatever kind it comes back.
        TvdxMemoView sample;
        sample.SetFill(style->Fill());
        if (vdxRunEditorDialog(QStringLiteral("Fill"), FDesigner, &sample))
            style->SetFill(sample.Fill());
    }
    repaintSample();
}

void TvdxStyleEditorForm::EditFont()
{
    TvdxStyleItem *style = SelectedStyle();
    if (!style)
        return;
    // The dialog or hook works on this local font, which reaches the style only after a
    // confirmation.
    TvdFont font;
    font.Assign(style->Font());
    const bool ok = Hooks.EditFont ? Hooks.EditFont(this, &font) : vdxStyleEditorImpl::platformFontDialog(this, &font);
    if (ok) {
        // A cancelled dialog leaves the font, charset included, as it was.
        style->Font()->Assign(&font);
        if (DefCB->isChecked())
            style->Font()->SetCharset(vdxStyleEditorImpl::DefaultCharset);
        // The chosen colour is already in the style; the lock stops the colour box from reporting
        // it back as a new edit.
        FLock = true;
        FontColorCB->SetColor(style->Font()->Color());
        FLock = false;
    }
    repaintSample();
}

void TvdxStyleEditorForm::EditFrame()
{
    TvdxStyleItem *style = SelectedStyle();
    if (!style)
        return;
    TvdxFrame frame;
    frame.Assign(style->Frame());
    bool ok = false;
    if (Hooks.EditFrame) {
        ok = Hooks.EditFrame(this, &frame);
    } else {
        // The frame dialog works on objects, so a text object carries the frame there and back.
        // The frame is copied out even after a cancel, but only a true answer lets it reach the
        // style below.
        TvdxMemoView sample;
        sample.Frame()->Assign(&frame);
        ok = vdxRunEditorDialog(QStringLiteral("Frame"), FDesigner, &sample);
        frame.Assign(sample.Frame());
    }
    if (ok)
        style->Frame()->Assign(&frame);
    repaintSample();
}

// The name is made before LoadTree, which copies names into the rows. Selecting row Count() - 1
// relies on Add() putting the new style last. The rename editor then opens on that row if the
// window is visible.
void TvdxStyleEditorForm::AddStyle()
{
    TvdxStyleItem *style = FStyles->Add();
    style->CreateUniqueName();
    LoadTree(FStyles->Count() - 1);
    EditStyleName();
}

// The row number is taken before the item goes. LoadTree reads FStyles straight after the delete,
// so the style must leave the list in its destructor. Deleting row 1 of four then selects the
// former row 2, which has moved up; deleting the last row selects the new last one.
void TvdxStyleEditorForm::DeleteStyle()
{
    TvdxStyleItem *style = SelectedStyle();
    if (!style || style->IsInherited())
        return;
    const int index = StylesTV->indexOfTopLevelItem(StylesTV->currentItem());
    delete style;
    LoadTree(index);
}

// Only opens the in-place editor, and only in a visible window. The new text arrives later through
// itemChanged, which passes it to RenameSelected.
void TvdxStyleEditorForm::EditStyleName()
{
    if (QTreeWidgetItem *item = StylesTV->currentItem(); item && EditB->isEnabled() && isVisible())
        StylesTV->editItem(item);
}

// Trims the name and refuses an empty one; an Exception from SetName is shown to the user and
// answered with false. The row's label is not touched here, itemChanged sets it afterwards.
bool TvdxStyleEditorForm::RenameSelected(const QString &newName)
{
    TvdxStyleItem *style = SelectedStyle();
    if (!style || !EditB->isEnabled())
        return false;
    const QString name = newName.trimmed();
    if (name.isEmpty())
        return false;
    try {
        style->SetName(name);
    } catch (const Exception &e) {
        vdUiProvider().MessageBox(e.message(), windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// Runs when an in-place edit is committed. Typing " Bold " renames the style to "Bold" and the
// label follows; clearing the text renames nothing and the label returns to the old name. Setting
// the label emits the same signal again, so it is done under FLock to avoid a second rename.
void TvdxStyleEditorForm::itemChanged(QTreeWidgetItem *item)
{
    if (FLock)
        return;
    const int index = StylesTV->indexOfTopLevelItem(item);
    if (index < 0 || index >= FStyles->Count())
        return;
    // RenameSelected acts on the current row, so the edited row has to become current first or
    // another style would get the name.
    if (item != StylesTV->currentItem())
        StylesTV->setCurrentItem(item);
    TvdxStyleItem *style = FStyles->GetItem(index);
    const bool ok = RenameSelected(item->text(0));
    // The label shows the name the style kept.
    FLock = true;
    item->setText(0, style->Name());
    FLock = false;
    Q_UNUSED(ok)
    repaintSample();
}

// Entry 0 means no active sheet and is passed on as an empty name, not as the text it shows. An
// index of -1, from a box without a choice, is ignored.
void TvdxStyleEditorForm::SheetChanged(int index)
{
    if (index < 0)
        return;
    FStyles->SetActiveStyleSheet(index == 0 ? QString() : StyleSheetCB->itemText(index));
    UpdateControls();
    repaintSample();
}

// The mode is tested here as well as in the button's state, so a direct call without a style book
// does nothing. AddStyleSheet picks the name, which is then used to activate the sheet and to
// select it in the box.
void TvdxStyleEditorForm::AddSheet()
{
    if (!FStyles->StyleBookMode())
        return;
    const QString name = FStyles->AddStyleSheet();
    FStyles->SetActiveStyleSheet(name);
    fillSheetBox(name);
    LoadTree(0);
}

// Entry 0 is not a sheet and cannot be deleted. The name is read from the box before fillSheetBox
// clears it; afterwards no sheet is active.
void TvdxStyleEditorForm::DeleteSheet()
{
    const int index = StyleSheetCB->currentIndex();
    if (index <= 0)
        return;
    FStyles->DeleteStyleSheet(StyleSheetCB->itemText(index));
    fillSheetBox(QString());
    FStyles->SetActiveStyleSheet(QString());
    LoadTree(0);
}

// Tag 0 flips the designer flag, other values the preview flag, each independent of the other:
// with both on, tag 0 leaves only preview. When the last flag goes, the sheet box returns to entry
// 0.
void TvdxStyleEditorForm::ToggleStyleBook(int tag)
{
    const auto bit = tag == 0 ? TvdxStyles::fsbDesigner : TvdxStyles::fsbPreview;
    auto mode = FStyles->StyleBookMode();
    mode.setFlag(bit, !mode.testFlag(bit));
    FStyles->SetStyleBookMode(mode);
    if (!mode)
        fillSheetBox(QString());
    updateStyleBookMenu();
}

// Replaces the last suffix with .vs3 or adds it: "a.b.txt" becomes "a.b.vs3" and "plain" becomes
// "plain.vs3". A name that is all suffix, such as ".styles", is kept whole and becomes
// ".styles.vs3". Dots in folder names do not count, as QFileInfo looks at the file name alone.
QString TvdxStyleEditorForm::StyleFileName(const QString &chosen)
{
    const QFileInfo fi(chosen);
    const QString suffix = fi.suffix();
    QString base = chosen;
    if (!suffix.isEmpty() && !fi.completeBaseName().isEmpty())
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".vs3");
}

static QString vdxStyleEditorFilter()
{
    return vdxStyleResText("dsStyleFile", "Style") + QStringLiteral(" (*.vs3)|*.vs3");
}

void TvdxStyleEditorForm::LoadStyles()
{
    TvdxDesigner *settings = TvdxDesigner::Live();
    const QString file = vdUiProvider().OpenFileName(QString(), settings ? settings->OpenDir() : QString(), vdxStyleEditorFilter());
    if (file.isEmpty())
        return;
    // A file that cannot be read leaves the private styles as they were.
    TvdxStyles loaded(nullptr);
    try {
        loaded.LoadFromFile(file);
    } catch (const Exception &e) {
        vdUiProvider().MessageBox(e.message(), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    // The loaded set takes the place of the private one; the report gets it only if the dialog is
    // accepted.
    FStyles->Assign(&loaded);
    fillSheetBox(FStyles->ActiveStyleSheet());
    LoadTree(0);
}

// Writes the private copy, edits not yet confirmed included. Cancelling the dialog later does not
// take the file back.
void TvdxStyleEditorForm::SaveStyles()
{
    TvdxDesigner *settings = TvdxDesigner::Live();
    // Never over a file the report reads: refused in the dialog and as the file takes its name.
    TvdxReport *report = FDesigner ? FDesigner->Report() : nullptr;
    // Must live until SaveToFile has finished, not just through the dialog: StyleFileName can turn
    // the chosen "data.txt" into "data.vs3", a name the dialog never saw. Without a report the
    // list is empty.
    const TvdReadFilesScope reading(report ? vdxReportInputFiles(*report) : QList<TvdInputFile>());
    const QString file = vdUiProvider().SaveFileName(QString(), settings ? settings->SaveDir() : QString(), vdxStyleEditorFilter());
    if (file.isEmpty())
        return;
    try {
        FStyles->SaveToFile(StyleFileName(file));
    } catch (const Exception &e) {
        vdUiProvider().MessageBox(e.message(), windowTitle(), MB_OK | MB_ICONERROR);
    }
}

// The form is also the Qt parent and deletes this box, so the stored pointer stays valid while the
// box can paint.
TvdxStyleSampleBox::TvdxStyleSampleBox(TvdxStyleEditorForm *form) : QWidget(form), FForm(form)
{
}

void TvdxStyleSampleBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::NoBrush);
    // A one pixel outline is drawn on the right and bottom edge of its rectangle, so without the
    // adjustment those two sides would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    TvdxStyleItem *style = FForm->SelectedStyle();
    if (!style)
        return;
    // A temporary text object is built for each paint, so nothing has to be kept in step with the
    // style. Style, text and gaps are set before CalcWidth and CalcHeight, as the measured size
    // has to include them.
    TvdxMemoView memo;
    memo.ApplyStyle(style);
    memo.SetText(vdxStyleResText("dsStyleSample", "Style sample"));
    memo.SetGapX(20);
    memo.SetGapY(10);
    memo.SetWidth(memo.CalcWidth());
    memo.SetHeight(memo.CalcHeight());
    // Pixels per unit at 96 dpi: a screen of 144 dpi gives 1.5, so a box 390 pixels wide is 260
    // units. The lower bound keeps the divisions below away from zero.
    const double scale = qMax(0.01, logicalDpiX() / 96.0);
    const double w = width() / scale, h = height() / scale;
    // Centres in units, not pixels: a sample 100 wide in 260 starts at 80. One larger than the box
    // gets a negative start and is cut evenly on both sides.
    memo.SetLeft((w - double(memo.Width())) / 2);
    memo.SetTop((h - double(memo.Height())) / 2);
    QPainterCanvas canvas(p, CanvasKind::Screen, logicalDpiX(), logicalDpiY());
    memo.Draw(canvas, scale, scale, 0, 0);
}
