/*
 * Builds a designer window's commands, menus, toolbars and object palette and connects them to the
 * window's TvdxDesignerActions. vdxBuildDesignerCommands drives the build: named actions are
 * registered on the window first, and the menu and toolbar builders then fetch them by name, so an
 * action must exist before it is placed. Format controls reach the selection through
 * ToolButtonClick and a tag, with colours and line style left in fields of the actions object just
 * before the call. Palette buttons set the workspace's tool or its next insertion. Lookups by name
 * go through a cache kept per window.
 */
#include "designer/shell/commands/vdxDesignerToolbars.h"

#include "designer/controls/vdxToolbarButtons.h"
#include "designer/shell/commands/vdxDialogCommands.h"
#include "designer/shell/commands/vdxViewCommands.h"

#include "core/vdImageList.h"
#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "designer/shell/commands/vdxCodeToolbar.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "designer/shell/commands/vdxDesignerActions.h"
#include "designer/shell/commands/vdxDesignerStyleBox.h"
#include "designer/controls/vdxSelectors.h"
#include "designer/controls/vdxToolbarFlowLayout.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/GraphicsTypes.h"
#include "platform/UiProvider.h"
#include "preview/vdxDock.h"
#include "report/vdFont.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_view.h"
#include "report/vdxDMPClass.h"
#include "report/vdxDsgnIntf.h"

#include <QAction>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <QHash>
#include <QPointer>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <tuple>

namespace vdxDesignerToolbars_cpp {

// Tag of the six tool buttons of the palette.
constexpr int ToolButtonTag = 1000;

QIcon mainImage(int index) { return vdxDesignerButtonImage(index); }

// A negative index means no picture. The empty icon makes the palette's add fall back to the first
// two letters of the hint.
QIcon objectImage(int index)
{
    if (index < 0)
        return QIcon();
    TvdImageList *images = GetImageResources()->ObjectImages();
    return images ? images->Icon(index) : QIcon();
}

// Makes the window's actions, buttons and boxes in one uniform way. It fetches the actions object
// once, when constructed, so that object must exist before a builder is made.
class TvdxCommandBuilder {
public:
    explicit TvdxCommandBuilder(TvdxDesignerForm *form) : FForm(form), FActions(TvdxDesignerActions::Of(form)) {}

    // Registers a command under its name, which is also its first text and the key
    // vdxDesignerAction finds it by. An image of -1 leaves the icon empty, and an empty key gives
    // no shortcut.
    QAction *action(const char *name, int image, const QKeySequence &key, std::function<void()> run)
    {
        auto *a = new QAction(FForm);
        a->setObjectName(QString::fromLatin1(name));
        a->setText(QString::fromLatin1(name));
        a->setIcon(mainImage(image));
        // Kept so that vdxUpdateToolbarImages can load the same picture again from the image list.
        a->setProperty("ImageIndex", image);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // Added to the window so that its shortcut works wherever the focus is.
        FForm->addAction(a);
        // The window is the context object, so the connection ends with it.
        QObject::connect(a, &QAction::triggered, FForm, [run = std::move(run)] { run(); });
        return a;
    }

    // Makes the button but connects nothing; the caller does that, or uses format. The tag is
    // stored as a property for code that later goes through the buttons.
    QToolButton *button(QToolBar *tb, const char *name, int image, int tag, bool checkable = false)
    {
        auto *b = new QToolButton(tb);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setIcon(mainImage(image));
        b->setProperty("ImageIndex", image);
        b->setProperty("Tag", tag);
        b->setCheckable(checkable);
        // Without a picture the button still shows something: the first two letters of its name,
        // "Bo" for BoldB.
        if (b->icon().isNull())
            b->setText(QString::fromLatin1(name).left(2));
        tb->addWidget(b);
        return b;
    }

    // A format button: the shared handler with its tag.
    QToolButton *format(QToolBar *tb, const char *name, int image, int tag, bool checkable = false)
    {
        QToolButton *b = button(tb, name, image, tag, checkable);
        QObject::connect(b, &QToolButton::clicked, FForm, [actions = FActions, tag] { actions->ToolButtonClick(tag); });
        return b;
    }

    // The toolbar makes the button for the action itself, so the button follows the action's icon
    // and enabled state. The action must already be registered, which is why the toolbars are
    // built after the commands.
    QToolButton *actionButton(QToolBar *tb, const char *buttonName, QAction *a)
    {
        tb->addAction(a);
        auto *b = qobject_cast<QToolButton *>(tb->widgetForAction(a));
        if (b)
            b->setObjectName(QString::fromLatin1(buttonName));
        return b;
    }

    QComboBox *box(QToolBar *tb, const char *name, int width, bool editable = true)
    {
        auto *c = new QComboBox(tb);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        // Minimum and maximum are equal, so the toolbar can neither stretch nor squeeze the box.
        c->setMinimumWidth(width);
        c->setMaximumWidth(width);
        tb->addWidget(c);
        return c;
    }

    TvdxDesignerForm *FForm;
    TvdxDesignerActions *FActions;
};

// Enter in a toolbar box applies it; choosing an entry does too.
class TvdxEnterFilter : public QObject {
public:
    // The box is the filter's parent, so the filter and its pointer to the box end together.
    TvdxEnterFilter(QComboBox *box, std::function<void()> apply) : QObject(box), FBox(box), FApply(std::move(apply)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The text is applied before the entry is moved, because apply reads what the box
                // shows.
                FApply();
                // The box's entry follows the text applied: leaving the box
                // would otherwise pick that entry and apply it once more.
                if (const int i = FBox->findText(FBox->currentText()); i >= 0 && i != FBox->currentIndex()) {
                    // Moving the entry must not be reported as a choice of the user. With the size
                    // box at "10" (entry 5) and "12" typed, the box moves quietly to entry 7.
                    const QSignalBlocker block(FBox);
                    FBox->setCurrentIndex(i);
                }
                // The key stops here, so neither the box nor its line edit handles Enter in its
                // own way as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox *FBox;
    std::function<void()> FApply;
};

// Runs apply for Enter in the box, for Enter in its line edit and for an entry chosen from the
// list. Each connection keeps its own copy of apply, so what it captures must live as long as the
// box.
void onEnter(QComboBox *box, std::function<void()> apply)
{
    // The window system gives the keys to the box, which hands them to its
    // line edit without filters; keys sent to the line edit itself come too.
    box->installEventFilter(new TvdxEnterFilter(box, apply));
    // A box that is not editable has no line edit.
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(new TvdxEnterFilter(box, apply));
    QObject::connect(box, &QComboBox::activated, box, [apply](int) { apply(); });
}

// The drop-down of a colour or frame-style button: the picker in its menu.
void attachPicker(QToolButton *button, QWidget *picker)
{
    // The menu belongs to the button, because setMenu alone does not take ownership.
    auto *menu = new QMenu(button);
    auto *host = new QWidgetAction(menu);
    // The action takes ownership of the picker, so callers create pickers without a parent.
    host->setDefaultWidget(picker);
    menu->addAction(host);
    button->setMenu(menu);
    // The button's face stays clickable and only its arrow opens the picker. That lets a colour
    // button apply its last colour with one click.
    button->setPopupMode(QToolButton::MenuButtonPopup);
}

// The colour a button's picker opens with: the first selected view's font,
// fill or frame colour (the fill's only when it is a plain brush); black
// without one.
TColor pickerStartColor(TvdxDesignerForm *form, int tag)
{
    // Pages and other objects that are not views are passed over; the first view found decides.
    TvdxSelectedObjectsList *sel = form->SelectedObjects();
    for (int i = 0; i < sel->Count(); ++i) {
        auto *view = qobject_cast<TvdxView *>(sel->Items(i));
        if (!view)
            continue;
        if (tag == 5)
            return view->Font()->Color();
        if (tag == 27)
            return view->Frame()->Color();
        // Reached for tag 26, as the font and frame tags have returned by now.
        if (auto *brush = qobject_cast<TvdxBrushFill *>(view->Fill()))
            return brush->BackColor();
        // A view with another kind of fill ends the search with black; later views are not asked.
        break;
    }
    return clBlack;
}

// The pointer names the field of the actions object that keeps this button's last colour, such as
// FontColor. It is written on each choice, so it must outlive the picker.
void attachColorPicker(QToolButton *button, TvdxDesignerActions *actions, int tag, int *remembered)
{
    auto *picker = new TvdxColorSelector(nullptr);
    picker->setObjectName(button->objectName() + QStringLiteral("Picker"));
    picker->BtnCaption = GetStringResources()->Get(QStringLiteral("dsColorOth"));
    attachPicker(button, picker);
    QMenu *menu = button->menu();
    // Other... starts from the colour the selection has, not the one picked last.
    QObject::connect(menu, &QMenu::aboutToShow, picker,
                     [picker, actions, tag] { picker->Color = pickerStartColor(actions->Form(), tag); });
    // The order matters: the button's own colour is stored before the bars are painted from it,
    // and Color is set before ToolButtonClick, which reads it for tags 5, 26 and 27.
    picker->OnColorChanged = [picker, menu, actions, tag, remembered](QObject *) {
        menu->hide();
        *remembered = int(picker->Color);
        actions->Color = int(picker->Color);
        vdxPaintColorBars(actions->Form());
        actions->ToolButtonClick(tag);
    };
}

// Looks in the top dock only, and gives the toolbar the current button image size on each call.
// Null when the window has no such toolbar; the builders then leave it out.
QToolBar *toolbar(TvdxDesignerForm *form, const char *name)
{
    auto *tb = form->DockTop()->findChild<QToolBar *>(QString::fromLatin1(name));
    if (tb)
        tb->setIconSize(vdxButtonImageSize());
    return tb;
}

// The size an object of the palette entry is placed at: the one an object of
// its kind starts with, made for the page and asked; the window's default
// object size when that is none. False when no such object can be made.
bool insertionSize(TvdxDesignerForm *form, const TvdxObjectItem *item, QPointF &size)
{
    try {
        // The sample has no owner and is destroyed on return. It is made with the entry's flags,
        // as the real object will be.
        std::unique_ptr<TvdxComponent> sample(TvdxComponent::DesignCreate(item->ClassRef, nullptr, item->Flags));
        if (!sample)
            return false;
        size = QPointF(double(sample->Width()), double(sample->Height()));
    } catch (const std::exception &) {
        // An object whose constructor throws is treated like one that cannot be made: the caller
        // inserts nothing.
        return false;
    }
    // The default applies only when both sides are zero. An object with one zero side, say 100 by
    // 0, keeps its own size.
    if (size.x() == 0 && size.y() == 0)
        size = form->GetDefaultObjectSize();
    return true;
}

// What a class calls itself (its objects' description); the class name when
// no object of it can be made.
QString classDescription(const QMetaObject *cls)
{
    // Learning a description means constructing an object, so the answer is kept per class and
    // shared by the designer windows.
    static QHash<const QMetaObject *, QString> known;
    if (auto it = known.constFind(cls); it != known.constEnd())
        return *it;
    QString text = QString::fromLatin1(cls->className());
    try {
        // newInstance returns null for a class without a matching invokable constructor; the class
        // name then remains as the text.
        std::unique_ptr<QObject> made(cls->newInstance(Q_ARG(TvdComponent *, nullptr)));
        if (auto *c = qobject_cast<TvdxComponent *>(made.get()); c && !c->GetDescription().isEmpty())
            text = c->GetDescription();
    } catch (const std::exception &) {
    }
    // The class name used as a fallback is remembered too, so a class that cannot be made is not
    // tried again.
    known.insert(cls, text);
    return text;
}

// The tool window a View switch shows and hides; none when the window has none.
QWidget *toolWindow(TvdxDesignerForm *form, const char *cmd)
{
    // The first three windows are held by the form; the watch and breakpoint windows are looked up
    // by object name and may not exist yet.
    const QLatin1String name(cmd);
    TvdxDesignerToolWindow *handle = name == QLatin1String("InspectorTBCmd")    ? form->Inspector()
                                     : name == QLatin1String("DataTreeTBCmd")   ? form->DataTree()
                                     : name == QLatin1String("ReportTreeTBCmd") ? form->ReportTree()
                                                                                : nullptr;
    // The parent, when there is one, is the window to show or hide; hiding just the handle would
    // leave its frame standing.
    if (handle)
        return handle->parentWidget() ? handle->parentWidget() : handle;
    if (name == QLatin1String("WatchTBCmd"))
        return form->findChild<QWidget *>(QStringLiteral("vdxWatchForm"));
    if (name == QLatin1String("BreakPointsTBCmd"))
        return form->findChild<QWidget *>(QStringLiteral("vdxBreakPointsForm"));
    return nullptr;
}

// A docked window hidden leaves its site's width behind; shown, it takes it back.
void showToolWindow(TvdxDesignerForm *form, const char *cmd, bool on)
{
    QWidget *w = toolWindow(form, cmd);
    if (!w)
        return;
    // Null when the window's direct parent is no dock site; such a window is simply shown or
    // hidden, with no width to keep.
    auto *site = qobject_cast<TvdxDockSite *>(w->parentWidget());
    if (!on) {
        // The width is read before hiding. A zero is not saved, so the last real width survives.
        if (site && site->SiteSize() > 0)
            site->SavedSize = site->SiteSize();
        w->hide();
        return;
    }
    w->show();
    // The saved width is given back after the window is shown, and the site is then told to lay
    // itself out with it.
    if (site && site->SavedSize > 0) {
        site->SetSiteSize(site->SavedSize);
        site->UpdateAlign();
    }
}

void buildStandardToolbar(TvdxCommandBuilder &b, TvdxDesignerForm *form)
{
    // The action buttons below use commands that vdxBuildDesignerCommands has registered before
    // calling this.
    QToolBar *tb = toolbar(form, "StandardTB");
    if (!tb)
        return;
    b.actionButton(tb, "NewPageB", vdxDesignerAction(form, QStringLiteral("NewPageCmd")));
    b.actionButton(tb, "NewDialogB", vdxDesignerAction(form, QStringLiteral("NewDialogCmd")));
    b.actionButton(tb, "DeletePageB", vdxDesignerAction(form, QStringLiteral("DeletePageCmd")));
    tb->addSeparator();
    b.actionButton(tb, "CutB", vdxDesignerAction(form, QStringLiteral("CutCmd")));
    b.actionButton(tb, "CopyB", vdxDesignerAction(form, QStringLiteral("CopyCmd")));
    b.actionButton(tb, "PasteB", vdxDesignerAction(form, QStringLiteral("PasteCmd")));
    tb->addSeparator();
    b.actionButton(tb, "UndoB", vdxDesignerAction(form, QStringLiteral("UndoCmd")));
    b.actionButton(tb, "RedoB", vdxDesignerAction(form, QStringLiteral("RedoCmd")));
    tb->addSeparator();
    b.actionButton(tb, "GroupB", vdxDesignerAction(form, QStringLiteral("GroupCmd")));
    b.actionButton(tb, "UngroupB", vdxDesignerAction(form, QStringLiteral("UngroupCmd")));
    tb->addSeparator();
    QToolButton *inter = b.button(tb, "IntersectionsSelectionB", 135, 0, true);
    // Set before the signal is connected, so that showing the initial state does not write it back
    // to the form.
    inter->setChecked(form->Intersections());
    QObject::connect(inter, &QToolButton::toggled, form, [form](bool on) { form->SetIntersections(on); });
    tb->addSeparator();
    QComboBox *scale = b.box(tb, "ScaleCB", 80);
    // The percentages are entries 0 to 5, so page width and whole page, added next, become 6 and
    // 7. The handler below and ZoomEntryText count on those two positions.
    for (const char *entry : {"25%", "50%", "75%", "100%", "150%", "200%"})
        scale->addItem(QString::fromLatin1(entry));
    scale->addItem(GetStringResources()->Get(QStringLiteral("zmPageWidth")));
    scale->addItem(GetStringResources()->Get(QStringLiteral("zmWholePage")));
    // The box starts with the window's actual zoom, which need not be one of the entries.
    scale->setEditText(form->ZoomText());
    TvdxDesignerActions *actions = b.FActions;
    onEnter(scale, [form, scale, actions] {
        const int entry = scale->currentIndex();
        QString text = scale->currentText();
        // The current entry can still be 6 or 7 after something else was typed over it, so the
        // text must match as well. With "120%" typed over page width, the typed text is applied.
        if ((entry == 6 || entry == 7) && text == scale->itemText(entry))
            text = actions->ZoomEntryText(entry);
        // An accepted "150 %" is shown again as "150%". A text that is refused gives way to the
        // zoom still in force.
        if (actions->ApplyZoomText(text))
            scale->setEditText(TvdxDesignerActions::CleanZoomText(text) + QLatin1Char('%'));
        else
            scale->setEditText(form->ZoomText());
    });
}

void buildTextToolbar(TvdxCommandBuilder &b, TvdxDesignerForm *form)
{
    QToolBar *tb = toolbar(form, "TextTB");
    if (!tb)
        return;
    TvdxDesignerActions *actions = b.FActions;
    QComboBox *name = b.box(tb, "FontNameCB", 140);
    name->addItems(QFontDatabase::families());
    // Enter on an unknown name must not add it to the list.
    name->setInsertPolicy(QComboBox::NoInsert);
    onEnter(name, [actions] { actions->ToolButtonClick(0); });
    QComboBox *size = b.box(tb, "FontSizeCB", 50);
    for (int s : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        size->addItem(QString::number(s));
    // A typed size such as 13 is applied without becoming an entry.
    size->setInsertPolicy(QComboBox::NoInsert);
    onEnter(size, [actions] { actions->ToolButtonClick(1); });
    b.format(tb, "BoldB", 20, 2, true);
    b.format(tb, "ItalicB", 21, 3, true);
    b.format(tb, "UnderlineB", 22, 4, true);
    tb->addSeparator();
    // Made with button, not format: the dialog comes between the click and tag 43.
    QToolButton *fontB = b.button(tb, "FontB", 59, 43);
    QObject::connect(fontB, &QToolButton::clicked, form, [form, actions] {
        TvdxSelectedObjectsList *sel = form->SelectedObjects();
        // Needs a shown page and a first selected object whose class has a Font property;
        // otherwise the click does nothing.
        if (!form->Page() || sel->Count() == 0 || sel->Items(0)->metaObject()->indexOfProperty("Font") < 0)
            return;
        TvdFont *f = sel->Items(0)->Font();
        // The dialog opens with the first selected object's font, but its result goes to the whole
        // selection.
        QFont start(f->Name(), f->Size());
        start.setBold(f->Style().testFlag(TvdFont::fsBold));
        start.setItalic(f->Style().testFlag(TvdFont::fsItalic));
        start.setUnderline(f->Style().testFlag(TvdFont::fsUnderline));
        start.setStrikeOut(f->Style().testFlag(TvdFont::fsStrikeOut));
        QFontDialog dialog(start, form);
        dialog.setObjectName(QStringLiteral("FontDialog"));
        // Leaving the dialog any other way than with OK changes nothing.
        if (vdUiProvider().ShowModal(dialog) != mrOk)
            return;
        // Stored before the call, because the tag 43 branch reads the font from this field.
        actions->ChosenFont = dialog.currentFont();
        actions->ToolButtonClick(43);
    });
    // Dot-matrix reports: the button offers the printer's styles instead.
    auto *dmp = new QMenu(fontB);
    dmp->setObjectName(QStringLiteral("DMPPopup"));
    // The nine items get tags 34 to 42 in the order listed, and ToolButtonClick turns the tag into
    // a style bit. UnderlineMI, the third, has tag 36 and so bit 4; moving a name would change
    // which style it switches.
    int dmpTag = 34;
    for (const char *n : {"BoldMI", "ItalicMI", "UnderlineMI", "SuperScriptMI", "SubScriptMI", "CondensedMI", "WideMI",
                          "N12cpiMI", "N15cpiMI"}) {
        QAction *a = dmp->addAction(QString::fromLatin1(n));
        a->setObjectName(QString::fromLatin1(n));
        a->setCheckable(true);
        // The tag is captured by value, since the counter moves on after each item.
        QObject::connect(a, &QAction::triggered, form, [actions, t = dmpTag] { actions->ToolButtonClick(t); });
        ++dmpTag;
    }
    QToolButton *fontColor = b.button(tb, "FontColorB", 23, 5);
    // A click on the face applies the font colour chosen last. Color is shared by the three colour
    // buttons, so it is loaded from this button's own field first.
    QObject::connect(fontColor, &QToolButton::clicked, form, [actions] {
        actions->Color = actions->FontColor;
        actions->ToolButtonClick(5);
    });
    attachColorPicker(fontColor, actions, 5, &actions->FontColor);
    b.button(tb, "HighlightB", 24, 0);
    QToolButton *rotate = b.button(tb, "RotateB", 64, 30);
    auto *rotation = new QMenu(rotate);
    rotation->setObjectName(QStringLiteral("RotationPopup"));
    // The angle travels as the value argument of tag 30; no control is read for it.
    for (auto [itemName, degrees] : {std::pair{"R0MI", 0}, std::pair{"R45MI", 45}, std::pair{"R90MI", 90},
                                     std::pair{"R180MI", 180}, std::pair{"R270MI", 270}}) {
        QAction *a = rotation->addAction(QString::fromLatin1(itemName));
        a->setObjectName(QString::fromLatin1(itemName));
        QObject::connect(a, &QAction::triggered, form, [actions, deg = degrees] { actions->ToolButtonClick(30, deg); });
    }
    rotate->setMenu(rotation);
    // A click anywhere on the button opens the menu, as the button has no rotation of its own to
    // apply.
    rotate->setPopupMode(QToolButton::InstantPopup);
    tb->addSeparator();
    // A button group is exclusive by default, so one horizontal alignment is down at a time. The
    // vertical buttons have a group of their own and do not disturb it.
    auto *hGroup = new QButtonGroup(tb);
    // The counter runs on through both lists: 7 to 10 for left, centre, right and block, then 11
    // to 13 for top, middle and bottom. ToolButtonClick expects exactly this order.
    int tag = 7;
    for (auto [n, img] : {std::pair{"TextAlignLeftB", 25}, std::pair{"TextAlignCenterB", 26},
                          std::pair{"TextAlignRightB", 27}, std::pair{"TextAlignBlockB", 28}})
        hGroup->addButton(b.format(tb, n, img, tag++, true));
    tb->addSeparator();
    auto *vGroup = new QButtonGroup(tb);
    // Continues with tag 11, so a button added to the horizontal list would shift these three.
    for (auto [n, img] : {std::pair{"TextAlignTopB", 29}, std::pair{"TextAlignMiddleB", 30},
                          std::pair{"TextAlignBottomB", 31}})
        vGroup->addButton(b.format(tb, n, img, tag++, true));
}

void buildFrameToolbar(TvdxCommandBuilder &b, TvdxDesignerForm *form)
{
    QToolBar *tb = toolbar(form, "FrameTB");
    if (!tb)
        return;
    TvdxDesignerActions *actions = b.FActions;
    // Gives 20 to 23 to top, bottom, left and right, the order of the arrays in ToolButtonClick.
    // The buttons are in no group, because each side is switched by itself.
    int tag = 20;
    for (auto [n, img] : {std::pair{"FrameTopB", 32}, std::pair{"FrameBottomB", 33}, std::pair{"FrameLeftB", 34},
                          std::pair{"FrameRightB", 35}})
        b.format(tb, n, img, tag++, true);
    tb->addSeparator();
    // Not checkable: these two set or clear the four sides in one go, and the side buttons then
    // show the result.
    b.format(tb, "FrameAllB", 36, 24);
    b.format(tb, "FrameNoB", 37, 25);
    b.button(tb, "FrameEditB", 40, 32);
    tb->addSeparator();
    QToolButton *fill = b.button(tb, "FillColorB", 38, 26);
    // As with the font colour, the face repeats the last fill colour; it has to be copied to Color
    // before the call.
    QObject::connect(fill, &QToolButton::clicked, form, [actions] {
        actions->Color = actions->FillColor;
        actions->ToolButtonClick(26);
    });
    attachColorPicker(fill, actions, 26, &actions->FillColor);
    b.button(tb, "FillEditB", 143, 44);
    QToolButton *frameColor = b.button(tb, "FrameColorB", 39, 27);
    // Color may still hold the font or fill colour from an earlier click, so the frame's own
    // colour is loaded here.
    QObject::connect(frameColor, &QToolButton::clicked, form, [actions] {
        actions->Color = actions->FrameColor;
        actions->ToolButtonClick(27);
    });
    attachColorPicker(frameColor, actions, 27, &actions->FrameColor);
    QToolButton *frameStyle = b.button(tb, "FrameStyleB", 41, 28);
    auto *lines = new TvdxLineSelector(nullptr);
    lines->setObjectName(QStringLiteral("FrameStyleBPicker"));
    attachPicker(frameStyle, lines);
    // Overrides the mode attachPicker set: this button has no click handler, so its face opens the
    // picker as well.
    frameStyle->setPopupMode(QToolButton::InstantPopup);
    // The picked line style is stored first, since tag 28 reads it from the actions object.
    lines->OnStyleChanged = [lines, frameStyle, actions](QObject *) {
        frameStyle->menu()->hide();
        actions->LineStyle = lines->Style();
        actions->ToolButtonClick(28);
    };
    // Gets no entries here; the width is typed and applied with Enter, and a decimal comma is
    // accepted.
    QComboBox *width = b.box(tb, "FrameWidthCB", 50);
    onEnter(width, [actions] { actions->ToolButtonClick(29); });
}

void buildAlignToolbar(TvdxCommandBuilder &b, TvdxDesignerForm *form)
{
    QToolBar *tb = toolbar(form, "AlignTB");
    if (!tb)
        return;
    TvdxDesignerActions *actions = b.FActions;
    QToolButton *grid = b.button(tb, "ShowGridB", 42, 0, true);
    // The form's present setting is shown before the signal is connected, here and for the next
    // button, so that building the toolbar changes no setting.
    grid->setChecked(form->ShowGrid());
    QObject::connect(grid, &QToolButton::toggled, form, [form](bool on) { form->SetShowGrid(on); });
    QToolButton *gridAlign = b.button(tb, "AlignToGridB", 43, 0, true);
    gridAlign->setChecked(form->GridAlign());
    QObject::connect(gridAlign, &QToolButton::toggled, form, [form](bool on) { form->SetGridAlign(on); });
    using A = TvdxDesignerActions;
    // Each row names its command outright, so the buttons can be ordered for the eye without
    // following the order of the enum.
    struct Entry {
        const char *name;
        int image;
        A::TvdxAlignCommand command;
        bool separatorAfter;
    };
    static const Entry entries[] = {
        {"SetToGridB", 44, A::acSetToGrid, true},           {"AlignLeftsB", 45, A::acAlignLefts, false},
        {"AlignHorzCentersB", 46, A::acAlignHorzCenters, false}, {"AlignRightsB", 47, A::acAlignRights, true},
        {"AlignTopsB", 48, A::acAlignTops, false},          {"AlignVertCentersB", 49, A::acAlignVertCenters, false},
        {"AlignBottomsB", 50, A::acAlignBottoms, true},     {"SpaceHorzB", 18, A::acSpaceHorz, false},
        {"SpaceVertB", 19, A::acSpaceVert, true},           {"CenterHorzB", 58, A::acCenterHorz, false},
        {"CenterVertB", 57, A::acCenterVert, true},         {"SameWidthB", 60, A::acSameWidth, false},
        {"SameHeightB", 61, A::acSameHeight, false},
    };
    for (const Entry &e : entries) {
        QToolButton *btn = b.button(tb, e.name, e.image, 0);
        // The command is copied into the handler. Align is called directly, so these buttons carry
        // tag 0 and do not pass through ToolButtonClick.
        QObject::connect(btn, &QToolButton::clicked, form, [actions, c = e.command] { actions->Align(c); });
        if (e.separatorAfter)
            tb->addSeparator();
    }
}

// The band menu: one item per band class; the vertical bands in a submenu.
QMenu *buildBandsPopup(TvdxDesignerForm *form, QWidget *owner)
{
    TvdxDesignerActions *actions = TvdxDesignerActions::Of(form);
    auto *menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("BandsPopup"));
    static const char *const names[] = {"ReportTitleMI", "ReportSummaryMI", "PageHeaderMI", "PageFooterMI",
                                        "HeaderMI", "FooterMI", "MasterDataMI", "DetailDataMI", "SubdetailDataMI",
                                        "Data4levelMI", "Data5levelMI", "Data6levelMI", "GroupHeaderMI",
                                        "GroupFooterMI", "ChildMI", "ColumnHeaderMI", "ColumnFooterMI", "OverlayMI"};
    // The position in the list is the tag, and InsertBand uses it as the index of the band class.
    // A name inserted in the middle would shift the classes of those after it.
    for (int i = 0; i < 18; ++i) {
        QAction *a = menu->addAction(QString::fromLatin1(names[i]));
        a->setObjectName(QString::fromLatin1(names[i]));
        a->setProperty("Tag", i);
        QObject::connect(a, &QAction::triggered, form, [actions, i] { actions->InsertBand(i); });
    }
    QMenu *vertical = menu->addMenu(QStringLiteral("VerticalbandsMI"));
    vertical->setObjectName(QStringLiteral("VerticalbandsMI"));
    // Tags are the horizontal item's position plus 100: MasterDataMI is item 6, so its vertical
    // twin is 106. They are written out because only some of the bands have a vertical form.
    static const std::pair<const char *, int> verticals[] = {{"HeaderMI1", 104},       {"FooterMI1", 105},
                                                             {"MasterDataMI1", 106},   {"DetailDataMI1", 107},
                                                             {"SubdetailDataMI1", 108}, {"GroupHeaderMI1", 112},
                                                             {"GroupFooterMI1", 113},  {"ChildMI1", 114}};
    for (auto [n, tag] : verticals) {
        QAction *a = vertical->addAction(QString::fromLatin1(n));
        a->setObjectName(QString::fromLatin1(n));
        a->setProperty("Tag", tag);
        QObject::connect(a, &QAction::triggered, form, [actions, t = tag] { actions->InsertBand(t); });
    }
    // The one-per-page bands are offered only while the page has none.
    QObject::connect(menu, &QMenu::aboutToShow, form, [menu, actions] {
        // Visits the top level only. The submenu's own action has no Tag and is left as it is.
        for (QAction *a : menu->actions())
            if (a->property("Tag").isValid())
                a->setEnabled(actions->BandAllowed(a->property("Tag").toInt()));
    });
    return menu;
}

// Fills the palette with two kinds of button, told apart by tag: the fixed tools share
// ToolButtonTag, and registry entries carry their index. vdxUpdatePaletteForPage relies on this to
// decide which to show.
void buildPalette(TvdxDesignerForm *form)
{
    auto *palette = form->findChild<QToolBar *>(QStringLiteral("ObjectsTB1"));
    if (!palette)
        return;
    TvdxDesignerActions *actions = TvdxDesignerActions::Of(form);
    auto *group = new QButtonGroup(palette);
    group->setObjectName(QStringLiteral("PaletteGroup"));
    // One palette button is down at a time, tools and objects alike.
    group->setExclusive(true);
    // The shared maker of palette buttons; its result is connected by the caller. The image index
    // refers to the object images, not to the main button images the other toolbars use.
    auto add = [&](const char *name, const QIcon &icon, int image, int tag, const QString &hint) {
        auto *b = new QToolButton(palette);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setIcon(icon);
        b->setProperty("ImageIndex", image);
        b->setProperty("Tag", tag);
        b->setToolTip(hint);
        if (icon.isNull())
            b->setText(hint.left(2));
        palette->addWidget(b);
        group->addButton(b);
        return b;
    };
    auto tool = [form, actions](TvdxDesignTool t) {
        // A pending insertion is cleared first; otherwise an object chosen earlier would still
        // wait to be placed after a change of tool.
        form->Workspace()->SetInsertion(nullptr, 0, 0, 0);
        form->Workspace()->SetTool(t);
        Q_UNUSED(actions)
    };
    TvdStringResources *res = GetStringResources();
    QToolButton *select = add("ObjectSelectB", objectImage(0), 0, ToolButtonTag, res->Get(2372));
    select->setChecked(true);
    QObject::connect(select, &QToolButton::clicked, form, [tool] { tool(dtSelect); });
    QObject::connect(add("HandToolB", objectImage(27), 27, ToolButtonTag, res->Get(2373)), &QToolButton::clicked, form,
                     [tool] { tool(dtHand); });
    QObject::connect(add("ZoomToolB", objectImage(28), 28, ToolButtonTag, res->Get(2374)), &QToolButton::clicked, form,
                     [tool] { tool(dtZoom); });
    QObject::connect(add("TextToolB", objectImage(29), 29, ToolButtonTag, res->Get(2375)), &QToolButton::clicked, form,
                     [tool] { tool(dtText); });
    QObject::connect(add("FormatToolB", objectImage(30), 30, ToolButtonTag, res->Get(2376)), &QToolButton::clicked,
                     form, [tool] { tool(dtFormat); });
    QToolButton *bandB = add("ObjectBandB", objectImage(1), 1, ToolButtonTag, res->Get(2377));
    QMenu *bands = buildBandsPopup(form, bandB);
    // The tool goes back to select before the menu opens, so closing the menu without a choice
    // leaves no insertion behind. The menu appears at the button's upper right corner.
    QObject::connect(bandB, &QToolButton::clicked, form, [bandB, bands, tool] {
        tool(dtSelect);
        bands->popup(bandB->mapToGlobal(QPoint(bandB->width(), 0)));
    });

    // The registered objects: single items first, then the categories that hold any.
    TvdxObjectCollection *objects = &vdxObjectRegistry();
    auto hintOf = [res](const TvdxObjectItem *item) {
        // An entry's own hint comes first, then the description of its class. A category without a
        // hint gets an empty text.
        if (!item->ButtonHint.isEmpty())
            return res->Get(item->ButtonHint);
        return item->ClassRef ? classDescription(item->ClassRef) : QString();
    };
    // The index serves as name, tag and key at once, so an entry must keep its place in the
    // registry while the palette exists.
    auto objectButton = [&](int index) {
        TvdxObjectItem *item = objects->GetObjectItem(index);
        const QString name = QStringLiteral("ObjectItem%1").arg(index);
        QToolButton *btn = add(qPrintable(name), objectImage(item->ButtonImageIndex), item->ButtonImageIndex, index,
                               hintOf(item));
        QObject::connect(btn, &QToolButton::clicked, form, [form, actions, index, btn] {
            // Looked up again on each click by index, so the handler holds no pointer into the
            // registry.
            TvdxObjectItem *it = vdxObjectRegistry().GetObjectItem(index);
            if (!form->Page())
                return;
            if (it->ClassRef) {
                QPointF size;
                // Asked before the workspace is touched: an object that cannot be made leaves the
                // present tool and insertion alone.
                if (!insertionSize(form, it, size))
                    return;
                form->Workspace()->SetTool(dtSelect);
                form->Workspace()->SetInsertion(it->ClassRef, size.x(), size.y(), it->Flags);
                return;
            }
            // A category: its objects in a menu beside the button.
            auto *menu = new QMenu(btn);
            // A new menu is made for each click and deletes itself when closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->setObjectName(QStringLiteral("ObjectsPopup"));
            for (int i = 0; i < vdxObjectRegistry().Count(); ++i) {
                TvdxObjectItem *o = vdxObjectRegistry().GetObjectItem(i);
                // Category entries have no class and are left out, as are objects of other
                // categories.
                if (!o->ClassRef || o->CategoryName != it->CategoryName)
                    continue;
                QAction *a = menu->addAction(objectImage(o->ButtonImageIndex),
                                             o->ButtonHint.isEmpty() ? classDescription(o->ClassRef)
                                                                     : GetStringResources()->Get(o->ButtonHint));
                QObject::connect(a, &QAction::triggered, form, [form, i] {
                    TvdxObjectItem *o = vdxObjectRegistry().GetObjectItem(i);
                    QPointF size;
                    // The insertion is set when the size is known; if the sample cannot be made,
                    // the choice has no effect.
                    if (insertionSize(form, o, size))
                        form->Workspace()->SetInsertion(o->ClassRef, size.x(), size.y(), o->Flags);
                });
            }
            menu->popup(btn->mapToGlobal(QPoint(btn->width(), 0)));
            Q_UNUSED(actions)
        });
    };
    for (int i = 0; i < objects->Count(); ++i) {
        TvdxObjectItem *item = objects->GetObjectItem(i);
        // An object that names a category gets no button of its own; it is reached through the
        // category's menu.
        if (item->ClassRef && item->CategoryName.isEmpty())
            objectButton(i);
    }
    for (int i = 0; i < objects->Count(); ++i) {
        TvdxObjectItem *item = objects->GetObjectItem(i);
        if (item->ClassRef)
            continue;
        // A category is offered once a single object with a class carries its name; the inner loop
        // stops at the first one.
        bool used = false;
        for (int j = 0; j < objects->Count() && !used; ++j)
            used = objects->GetObjectItem(j)->ClassRef && objects->GetObjectItem(j)->CategoryName == item->CategoryName;
        if (used)
            objectButton(i);
    }
}

// A wizard of the registry made for the window (its constructor takes the
// owner and the designer); none when the class cannot be made so.
TvdxCustomWizard *makeWizard(const QMetaObject *cls, TvdxDesignerForm *form)
{
    // newInstance gives null when the class has no invokable constructor with these two arguments.
    // The result has no owner, so the caller must keep and delete it.
    QObject *o = cls ? cls->newInstance(Q_ARG(TvdComponent *, nullptr), Q_ARG(TvdxCustomDesigner *, form)) : nullptr;
    auto *w = qobject_cast<TvdxCustomWizard *>(o);
    // An object that is no wizard is deleted here, since the caller only sees null.
    if (!w)
        delete o;
    return w;
}

// One button per toolbar wizard; the toolbar shows only when it has any.
void buildWizardButtons(TvdxCommandBuilder &b, TvdxDesignerForm *form)
{
    QToolBar *tb = toolbar(form, "ExtraToolsTB");
    if (!tb)
        return;
    TvdxWizardCollection &wizards = vdxWizardRegistry();
    for (int i = 0; i < wizards.Count(); ++i) {
        TvdxWizardItem *item = wizards.GetWizardItem(i);
        if (!item->IsToolbarWizard || !item->ClassRef)
            continue;
        // Made only to ask for its description and destroyed at the end of the round. A class that
        // cannot be made gets no button.
        std::unique_ptr<TvdxCustomWizard> probe(makeWizard(item->ClassRef, form));
        if (!probe)
            continue;
        QToolButton *btn = b.button(tb, "", item->ToolBarButtonImageIndex, i);
        btn->setObjectName(QStringLiteral("WizardB%1").arg(i));
        btn->setToolTip(probe->GetDescription());
        if (!item->WizardButtonBmp.isNull()) {
            btn->setIcon(QIcon(QPixmap::fromImage(item->WizardButtonBmp)));
            // Marks a picture that is not from the image list, so that vdxUpdateToolbarImages does
            // not replace it.
            btn->setProperty("OwnImage", true);
        }
        if (btn->icon().isNull())
            btn->setText(probe->GetDescription().left(2));
        const QMetaObject *cls = item->ClassRef;
        // Each click runs a new wizard, so nothing carries over from the last run. The report
        // counts as modified only when Execute returns true.
        QObject::connect(btn, &QToolButton::clicked, form, [form, cls] {
            std::unique_ptr<TvdxCustomWizard> wizard(makeWizard(cls, form));
            if (wizard && wizard->Execute())
                form->ObjectModified(nullptr);
        });
    }
    const bool any = !tb->actions().isEmpty();
    tb->setVisible(any);
    // The switch in the Toolbars menu disappears with the empty toolbar. It has to exist by now,
    // so this runs after the View menu is built.
    if (QAction *a = vdxDesignerAction(form, QStringLiteral("ExtraTBCmd")))
        a->setVisible(any);
}

// Copies a component editor's menu items (with their submenus) into menu before `before`.
void copyEditorItems(QMenu *from, QMenu *to, QAction *before, TvdxDesignerForm *form, QList<QAction *> &made)
{
    // New actions are made because the source menu is a temporary one that ends with the caller;
    // its own actions would vanish with it.
    for (QAction *src : from->actions()) {
        QAction *a = nullptr;
        if (src->isSeparator()) {
            a = new QAction(to);
            a->setSeparator(true);
        } else if (QMenu *sub = src->menu()) {
            auto *copy = new QMenu(src->text(), to);
            // The submenu is filled first, by appending, and then inserted through its menu
            // action. Its items are added to the same list.
            copyEditorItems(sub, copy, nullptr, form, made);
            a = copy->menuAction();
        } else {
            a = new QAction(src->icon(), src->text(), to);
            a->setCheckable(src->isCheckable());
            a->setChecked(src->isChecked());
            // The editor's number for the item: the Tag property when set, else the action's data,
            // which gives 0 when there is none.
            const int tag = src->property("Tag").isValid() ? src->property("Tag").toInt() : src->data().toInt();
            a->setProperty("Tag", tag);
            QObject::connect(a, &QAction::triggered, form, [form, a, tag] {
                // The selection is read at the click, and its first object gets the command.
                TvdxSelectedObjectsList *sel = form->SelectedObjects();
                if (sel->Count() == 0)
                    return;
                // The editor that filled the menu is gone by the time of the click, so another is
                // made, with a menu of its own to write to.
                QMenu scratch;
                std::unique_ptr<TvdxComponentEditor> editor(
                    vdxComponentEditorRegistry().GetComponentEditor(sel->Items(0), form, &scratch));
                // The check mark has toggled already: the editor gets the opposite of its state before the click.
                if (editor && editor->Execute(tag, a->isCheckable() ? a->isChecked() : true))
                    form->ObjectModified(nullptr);
            });
        }
        // The mark by which buildEditorItems finds these items and removes them the next time the
        // popup opens.
        a->setProperty("ComponentEditorItem", true);
        to->insertAction(before, a);
        made.append(a);
    }
}

// The page popup's component editor items, rebuilt each time it opens.
void buildEditorItems(TvdxDesignerForm *form, QMenu *popup)
{
    // actions() returns a copy of the list, so entries can be removed during the loop.
    for (QAction *a : popup->actions())
        if (a->property("ComponentEditorItem").toBool()) {
            popup->removeAction(a);
            // A submenu owns its menu action, so the menu is deleted and the action goes with it;
            // a plain item is deleted directly. Deletion waits for the event loop in both cases.
            if (QMenu *sub = a->menu())
                sub->deleteLater();
            else
                a->deleteLater();
        }
    // The two named separators enclose the editor's items: new ones go in front of SepMI8, and
    // SepMI12 stands above them.
    QAction *sep12 = popup->findChild<QAction *>(QStringLiteral("SepMI12"));
    QAction *sep8 = popup->findChild<QAction *>(QStringLiteral("SepMI8"));
    QAction *edit = vdxDesignerAction(form, QStringLiteral("EditCmd"));
    TvdxSelectedObjectsList *sel = form->SelectedObjects();
    QMenu scratch;
    // Without a shown page or a selection the registry is not asked, and the popup is treated as
    // having no editor.
    std::unique_ptr<TvdxComponentEditor> editor(
        form->Page() && sel->Count() > 0 ? vdxComponentEditorRegistry().GetComponentEditor(sel->Items(0), form, &scratch)
                                         : nullptr);
    // Old items are already gone here, so an object without an editor shows none, with Edit
    // disabled and the upper separator hidden.
    if (!editor) {
        if (edit)
            edit->setEnabled(false);
        if (sep12)
            sep12->setVisible(false);
        return;
    }
    if (edit) {
        edit->setEnabled(true);
        // Edit becomes the popup's default item only when the editor has something to open; an
        // editor may exist just for its menu items.
        if (editor->HasEditor())
            popup->setDefaultAction(edit);
    }
    editor->GetMenuItems();
    QList<QAction *> made;
    // GetMenuItems has filled the scratch menu, which must live until the copy is done.
    copyEditorItems(&scratch, popup, sep8, form, made);
    if (sep12)
        sep12->setVisible(!made.isEmpty());
}

} // namespace vdxDesignerToolbars_cpp
using namespace vdxDesignerToolbars_cpp;

// The picture of a main button image index. Commands without a picture pass -1 and get an empty
// icon; so does a missing image list.
QIcon vdxDesignerButtonImage(int index)
{
    if (index < 0)
        return QIcon();
    TvdImageList *images = GetImageResources()->MainButtonImages();
    return images ? images->Icon(index) : QIcon();
}

// Like the builder's action, but with its caption taken from the string resources and without a
// picture. The window owns the action and carries its shortcut.
QAction *vdxNewDesignerCommand(TvdxDesignerForm *form, const char *name, int caption, const QKeySequence &key,
                               std::function<void()> run)
{
    auto *a = new QAction(GetStringResources()->Get(caption), form);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    form->addAction(a);
    QObject::connect(a, &QAction::triggered, form, [run = std::move(run)] { run(); });
    return a;
}

// Finds a child of the window by name and type through a cache in three steps: window, name, then
// a slot per type. A slot is trusted only while its object lives and still has that name;
// otherwise the window is searched again.
QObject *vdxDesignerNamed(const TvdxDesignerForm *form, QLatin1StringView name, const QMetaObject &type)
{
    if (!form)
        return nullptr;
    // Each update of the command states asks for about a hundred names, and
    // the window updates them after every change: a search of the whole
    // window for each name, or even a key string made for each, took most of
    // a small edit's time.
    struct Found {
        // Part of the key: the same name asked for as another type gets a slot of its own, so an
        // object of the wrong type is not handed back to a caller that casts it.
        const QMetaObject *type;
        QPointer<QObject> object;
    };
    // The transparent hash lets the map be searched with a string view; a std::string is made only
    // when a name is first stored.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using FoundByName = std::unordered_map<std::string, std::vector<Found>, NameHash, std::equal_to<>>;
    static QHash<const QObject *, FoundByName> windows;
    auto it = windows.find(form);
    if (it == windows.end()) {
        // Entries are keyed by address, and a later window may get the same one, so the entry must
        // go when its window is destroyed. The connection is made once, with the entry.
        QObject::connect(form, &QObject::destroyed, [form] { windows.remove(form); });
        it = windows.insert(form, FoundByName());
    }
    const std::string_view key(name.data(), size_t(name.size()));
    auto byName = it->find(key);
    // A name that finds nothing is stored as well, with a null object, and is searched for on each
    // request until it turns up. Asking before a command is built therefore does no harm later.
    if (byName == it->end())
        byName = it->emplace(std::string(key), std::vector<Found>()).first;
    Found *slot = nullptr;
    for (Found &f : byName->second)
        if (f.type == &type)
            slot = &f;
    // Taken after the loop, because adding to the vector may move the slots found before.
    if (!slot)
        slot = &byName->second.emplace_back(Found{&type, nullptr});
    // The name is compared again because an object can be renamed while it lives.
    if (!slot->object || slot->object->objectName() != name)
        slot->object = qt_qFindChild_helper(form, QString(name), type, Qt::FindChildrenRecursively);
    return slot->object;
}

QObject *vdxDesignerNamed(const TvdxDesignerForm *form, const QString &name, const QMetaObject &type)
{
    // Command names are short and plain: looked up without a copy on the heap.
    char buffer[128];
    // A name of exactly 128 characters still fits, as no end mark is written; the view carries the
    // length.
    if (name.size() <= qsizetype(sizeof buffer)) {
        const char16_t *p = reinterpret_cast<const char16_t *>(name.utf16());
        qsizetype i = 0;
        // Stops at the first character outside ASCII. Only when the loop has passed the whole name
        // does the cached lookup below take over.
        for (; i < name.size() && p[i] < 0x80; ++i)
            buffer[i] = char(p[i]);
        if (i == name.size())
            return vdxDesignerNamed(form, QLatin1StringView(buffer, i), type);
    }
    // Longer names and names with other characters are searched for directly each time, without
    // the cache.
    return form ? qt_qFindChild_helper(form, name, type, Qt::FindChildrenRecursively) : nullptr;
}

QAction *vdxDesignerAction(const TvdxDesignerForm *form, const QString &name)
{
    // The cast holds because the lookup returns only objects of the type whose meta object it was
    // given.
    return static_cast<QAction *>(vdxDesignerNamed(form, name, QAction::staticMetaObject));
}

QToolButton *vdxDesignerButton(const TvdxDesignerForm *form, const QString &name)
{
    return static_cast<QToolButton *>(vdxDesignerNamed(form, name, QToolButton::staticMetaObject));
}

QSize vdxButtonImageSize()
{
    TvdImageList *images = GetImageResources()->MainButtonImages();
    return QSize(images->Width(), images->Height());
}

// Loads the pictures again from the image lists for buttons and actions that carry an ImageIndex,
// and fits the toolbars to the image size. A button or action without that property keeps its
// picture.
void vdxUpdateToolbarImages(TvdxDesignerForm *form)
{
    TvdImageList *objects = GetImageResources()->ObjectImages();
    for (const char *name : {"StandardTB", "StylesDockTB", "TextTB", "FrameTB", "AlignTB", "ExtraToolsTB",
                             "ObjectsTB1", "CodeTB"}) {
        auto *tb = form->findChild<QToolBar *>(QString::fromLatin1(name));
        if (!tb)
            continue;
        // The palette shows object images, the others main button images.
        const bool palette = qstrcmp(name, "ObjectsTB1") == 0;
        tb->setIconSize(palette ? QSize(objects->Width(), objects->Height()) : vdxButtonImageSize());
        bool fixedSizes = false;
        for (QToolButton *b : tb->findChildren<QToolButton *>()) {
            b->setIconSize(tb->iconSize());
            // Equal minimum and maximum sizes on a direct child of the toolbar mean a fixed size.
            // One such button is enough for the whole bar to be resized below.
            fixedSizes = fixedSizes || (b->parentWidget() == tb && b->minimumSize() == b->maximumSize());
            const QVariant index = b->property("ImageIndex");
            // Buttons of an action are left out because they show the action's icon, renewed in
            // the loop further down. Wizard buttons with a picture of their own keep it.
            if (!index.isValid() || index.toInt() < 0 || b->defaultAction() || b->property("OwnImage").toBool())
                continue;
            b->setIcon(palette ? objectImage(index.toInt()) : mainImage(index.toInt()));
        }
        // Buttons the preferences gave a fixed size get the new one, and the
        // rows of toolbars are laid out again for them.
        if (fixedSizes)
            vdxSetToolbarButtonSize(tb);
        tb->updateGeometry();
        if (QWidget *rows = tb->parentWidget(); rows && rows->layout())
            rows->layout()->invalidate();
    }
    // Covers menu items too; toolbar buttons made from actions follow along.
    for (QAction *a : form->findChildren<QAction *>()) {
        const QVariant index = a->property("ImageIndex");
        if (index.isValid() && index.toInt() >= 0)
            a->setIcon(mainImage(index.toInt()));
    }
    // Comes last: the colour bars are drawn into the image list, and the three colour buttons must
    // then take their pictures once more.
    vdxPaintColorBars(form);
}

// Draws the last chosen colours into the pictures of the font, fill and frame colour buttons. The
// image numbers must be those the toolbar builders gave these buttons.
void vdxPaintColorBars(TvdxDesignerForm *form)
{
    TvdxDesignerActions *actions = TvdxDesignerActions::Of(form);
    if (!actions)
        return;
    for (auto [name, image, color] : {std::tuple{"FontColorB", 23, actions->FontColor},
                                      std::tuple{"FillColorB", 38, actions->FillColor},
                                      std::tuple{"FrameColorB", 39, actions->FrameColor}}) {
        // The bar is changed in the image list first; the button's icon is a copy and has to be
        // fetched afterwards.
        GetImageResources()->SetButtonColorBar(image, TColor(color));
        if (QToolButton *b = vdxDesignerButton(form, QString::fromLatin1(name)))
            b->setIcon(vdxDesignerButtonImage(image));
    }
}

void vdxApplyToolbarGradient(TvdxDesignerForm *form)
{
    TvdxDesigner *settings = TvdxDesigner::Live();
    // With the gradient off nothing is touched, so a style sheet set earlier stays.
    if (!settings || !settings->Gradient())
        return;
    const QString from = toQColor(ColorToRGB(TColor(settings->GradientStart()))).name();
    const QString to = toQColor(ColorToRGB(TColor(settings->GradientEnd()))).name();
    // x stays 0 while y runs from 0 to 1, so the first colour is at the top and the second at the
    // bottom.
    const QString fill = QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);")
                             .arg(from, to);
    for (const char *name :
         {"StandardTB", "StylesDockTB", "TextTB", "FrameTB", "AlignTB", "ExtraToolsTB", "ObjectsTB1"})
        if (auto *tb = form->findChild<QToolBar *>(QString::fromLatin1(name)))
            tb->setStyleSheet(QStringLiteral("QToolBar { %1 }").arg(fill));
    for (QWidget *dock : {form->DockTop(), form->findChild<QWidget *>(QStringLiteral("DockBottom"))})
        if (dock) {
            // A plain widget paints a style sheet background only with this attribute set.
            dock->setAttribute(Qt::WA_StyledBackground);
            // Selected by object name, so the gradient covers the dock itself and is not taken
            // over by the widgets in it.
            dock->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(dock->objectName(), fill));
        }
}

// Shows the palette buttons that fit the shown page and goes back to the select tool. Runs on each
// change of page.
void vdxUpdatePaletteForPage(TvdxDesignerForm *form)
{
    auto *palette = form->findChild<QToolBar *>(QStringLiteral("ObjectsTB1"));
    if (!palette)
        return;
    TvdxPage *page = form->Page();
    // Stays 0 when no page is shown or the page is of another kind, which hides the registry
    // objects.
    TvdxObjectCategories wanted = 0;
    bool tools = false;
    if (qobject_cast<TvdxDialogPage *>(page))
        wanted = vdxCategory(ctDialog);
    else if (qobject_cast<TvdxDMPPage *>(page)) {
        // The dot-matrix page is asked for before the report page, so a page that passes both
        // tests is treated as dot-matrix.
        wanted = vdxCategory(ctDMP);
        tools = true;
    } else if (qobject_cast<TvdxReportPage *>(page)) {
        wanted = vdxCategory(ctReport);
        tools = true;
    } else if (qobject_cast<TvdxDataPage *>(page))
        wanted = vdxCategory(ctData);
    TvdxObjectCollection *objects = &vdxObjectRegistry();
    // Each action's button once: asking every action of the bar about each
    // button made a page switch quadratic in the buttons.
    const QList<QAction *> actions = palette->actions();
    for (QAction *a : actions) {
        auto *b = qobject_cast<QToolButton *>(palette->widgetForAction(a));
        // Separators and buttons the toolbar did not get from buildPalette as direct children are
        // skipped.
        if (!b || b->parent() != palette)
            continue;
        const int tag = b->property("Tag").toInt();
        bool visible;
        // Tested by name before the tag, because the select button has ToolButtonTag too but must
        // stay for dialog and data pages.
        if (b->objectName() == QLatin1String("ObjectSelectB"))
            visible = page != nullptr;
        else if (tag == ToolButtonTag)
            visible = tools;
        else if (tag >= 0 && tag < objects->Count()) {
            // For the registry buttons the tag is the entry's index, as objectButton stored it.
            TvdxObjectItem *item = objects->GetObjectItem(tag);
            TvdxObjectCategories cats = item->Category;
            // A category button takes the categories of its first object.
            if (!item->ClassRef)
                for (int j = 0; j < objects->Count(); ++j)
                    if (objects->GetObjectItem(j)->ClassRef &&
                        objects->GetObjectItem(j)->CategoryName == item->CategoryName) {
                        cats = objects->GetObjectItem(j)->Category;
                        break;
                    }
            // Categories are bits, so one common bit is enough; an object may belong to several
            // kinds of page.
            visible = (cats & wanted) != 0;
        } else
            visible = false;
        // A toolbar shows and hides an added widget through its action; hiding the button itself
        // would not hold.
        a->setVisible(visible);
    }
    if (QToolButton *select = vdxDesignerButton(form, QStringLiteral("ObjectSelectB")))
        select->setChecked(true);
    // The tool in use may have no button on the new page, so the workspace returns to the one that
    // is always offered with a page, and its button is pressed to match.
    form->Workspace()->SetTool(dtSelect);
}

// Builds everything once for a new window. Only the actions object and the Styles toolbar are
// guarded against a second call; the commands, menus and toolbar contents would be added again.
void vdxBuildDesignerCommands(TvdxDesignerForm *form)
{
    if (!TvdxDesignerActions::Of(form))
        new TvdxDesignerActions(form);
    TvdxDesignerActions *actions = TvdxDesignerActions::Of(form);
    // Built early, because the Toolbars menu and the row layout below look the Styles toolbar up
    // by name.
    vdxBuildDesignerStyles(form);
    // Text objects dropped from the data tree start with the last format applied.
    form->Workspace()->ApplySample = [actions](TvdxCustomMemoView *memo) { actions->SampleFormat().ApplySample(memo); };
    // Created after the actions object, which it fetches in its constructor.
    TvdxCommandBuilder b(form);
    using KS = QKeySequence;
    // The names given from here on are keys: the menus, the toolbars and the updates of command
    // states find the actions by them, so a renamed command must be renamed there too.
    b.action("UndoCmd", 8, KS(Qt::CTRL | Qt::Key_Z), [actions] { actions->Undo(); });
    b.action("RedoCmd", 9, KS(Qt::CTRL | Qt::Key_Y), [actions] { actions->Redo(); });
    b.action("CutCmd", 5, KS(Qt::CTRL | Qt::Key_X), [actions] { actions->Cut(); });
    b.action("CopyCmd", 6, KS(Qt::CTRL | Qt::Key_C), [actions] { actions->Copy(); });
    b.action("CopyContentCmd", 6, KS(Qt::CTRL | Qt::ALT | Qt::Key_C), [actions] { actions->CopyContent(); });
    b.action("PasteCmd", 7, KS(Qt::CTRL | Qt::Key_V), [actions] { actions->Paste(); });
    b.action("DeleteCmd", 51, KS(), [actions] { actions->Delete(); });
    b.action("DeletePageCmd", 12, KS(), [actions] { actions->DeletePage(); });
    b.action("SelectAllCmd", -1, KS(Qt::CTRL | Qt::Key_A), [actions] { actions->SelectAll(); });
    b.action("SelectAllOfTypeCmd", -1, KS(), [actions] { actions->SelectAllOfType(false); });
    b.action("SelectAllOfTypeOnPageMI", -1, KS(), [actions] { actions->SelectAllOfType(true); });
    b.action("GroupCmd", 17, KS(), [actions] { actions->Group(); });
    b.action("UngroupCmd", 16, KS(), [actions] { actions->Ungroup(); });
    b.action("EditCmd", -1, KS(), [actions] { actions->Edit(); });
    b.action("BringToFrontCmd", 14, KS(), [actions] { actions->BringToFront(); });
    b.action("SendToBackCmd", 15, KS(), [actions] { actions->SendToBack(); });
    b.action("NewPageCmd", 10, KS(), [actions] { actions->NewPage(); });
    b.action("NewDialogCmd", 11, KS(), [actions] { actions->NewDialog(); });
    b.action("AddChildMI", -1, KS(), [actions] { actions->AddChildBand(); });
    b.action("TabOrderMI", -1, KS(), [] {});
    b.action("RevertInheritedMI", -1, KS(), [actions] { actions->RevertInherited(false); });
    b.action("RevertInheritedChildMI", -1, KS(), [actions] { actions->RevertInherited(true); });
    // Shift+Ins, Ctrl+Ins and Shift+Del on a page.
    b.action("PasteInsCmd", -1, KS(Qt::SHIFT | Qt::Key_Insert), [actions] { actions->Paste(); });
    // The Insert and Delete keys get actions of their own, because each action here takes a single
    // shortcut.
    b.action("CopyInsCmd", -1, KS(Qt::CTRL | Qt::Key_Insert), [actions] { actions->Copy(); });
    b.action("CutDelCmd", -1, KS(Qt::SHIFT | Qt::Key_Delete), [actions] { actions->Cut(); });
    b.action("ShowCodeCmd", -1, KS(Qt::CTRL | Qt::Key_E), [form] { form->SelectTab(0); });

    // Edit menu, after the File menu.
    QMenuBar *bar = form->MainMenu();
    auto *edit = new QMenu(QStringLiteral("&Edit"), bar);
    edit->setObjectName(QStringLiteral("EditMenu"));
    auto add = [form](QMenu *m, const char *name) {
        // A name without a command is left out of the menu without notice.
        if (QAction *a = vdxDesignerAction(form, QString::fromLatin1(name)))
            m->addAction(a);
    };
    // An empty name in the list stands for a separator, here and in the page popup.
    for (const char *n : {"UndoCmd", "RedoCmd", "", "CutCmd", "CopyCmd", "CopyContentCmd", "PasteCmd", "DeleteCmd",
                          "DeletePageCmd", "SelectAllCmd", "GroupCmd", "UngroupCmd", "EditCmd", "", "BringToFrontCmd",
                          "SendToBackCmd"}) {
        if (!*n)
            edit->addSeparator();
        else
            add(edit, n);
    }
    QAction *fileAction = form->FileMenu() ? form->FileMenu()->menuAction() : nullptr;
    const QList<QAction *> top = bar->actions();
    const int fileAt = top.indexOf(fileAction);
    // The menu that follows File, or null when File is last or absent; insertMenu then appends
    // Edit at the end. With File and Help in the bar, Edit goes between them.
    QAction *before = fileAt >= 0 && fileAt + 1 < top.size() ? top.at(fileAt + 1) : nullptr;
    bar->insertMenu(before, edit);
    // New Page and New Dialog lead the File menu.
    if (QMenu *file = form->FileMenu()) {
        // The former first entry, or null for an empty menu, which makes the inserts append. All
        // three go in front of it, so they keep the order in which they are inserted.
        QAction *first = file->actions().value(0);
        file->insertAction(first, vdxDesignerAction(form, QStringLiteral("NewPageCmd")));
        file->insertAction(first, vdxDesignerAction(form, QStringLiteral("NewDialogCmd")));
        file->insertSeparator(first);
    }

    // View menu: toolbar and tool-window switches.
    auto *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    QMenu *toolbars = view->addMenu(QStringLiteral("Toolbars"));
    toolbars->setObjectName(QStringLiteral("ToolbarsCmd"));
    for (auto [cmd, tbName] : {std::pair{"StandardTBCmd", "StandardTB"}, std::pair{"TextTBCmd", "TextTB"},
                               std::pair{"FrameTBCmd", "FrameTB"}, std::pair{"AlignTBCmd", "AlignTB"},
                               std::pair{"ExtraTBCmd", "ExtraToolsTB"}}) {
        QToolBar *tb = toolbar(form, tbName);
        if (!tb)
            continue;
        QAction *a = toolbars->addAction(QString::fromLatin1(cmd));
        a->setObjectName(QString::fromLatin1(cmd));
        a->setCheckable(true);
        // Names the toolbar this item controls; the handler that refreshes the check marks reads
        // it when the menu opens.
        a->setProperty("Switches", QString::fromLatin1(tbName));
        QObject::connect(a, &QAction::toggled, tb, [tb](bool on) { tb->setVisible(on); });
    }
    for (const char *cmd : {"InspectorTBCmd", "DataTreeTBCmd", "ReportTreeTBCmd", "WatchTBCmd", "BreakPointsTBCmd"}) {
        // Registered with an empty handler, as the real one, connected below, needs the action
        // itself to correct its check mark.
        QAction *a = b.action(cmd, -1, qstrcmp(cmd, "InspectorTBCmd") == 0 ? KS(Qt::Key_F11) : KS(), [] {});
        a->setCheckable(true);
        toolbars->addAction(a);
        // The window's own state decides: F11 works whatever the check mark says.
        QObject::connect(a, &QAction::triggered, form, [form, a, cmd] {
            QWidget *w = toolWindow(form, cmd);
            if (!w)
                return;
            // Visibility is asked relative to the window, so the answer also holds while the
            // window itself is not on screen.
            const bool on = !w->isVisibleTo(form);
            showToolWindow(form, cmd, on);
            const QSignalBlocker block(a);
            // The click has already toggled the check mark, perhaps from an outdated state; it is
            // set to what was really done.
            a->setChecked(on);
        });
    }
    // Handled apart from the list above, since its item is named StyleToolBarCmd and the toolbar
    // comes from vdxBuildDesignerStyles.
    if (QToolBar *styles = toolbar(form, "StylesDockTB")) {
        QAction *a = toolbars->addAction(QStringLiteral("StyleToolBarCmd"));
        a->setObjectName(QStringLiteral("StyleToolBarCmd"));
        a->setCheckable(true);
        a->setProperty("Switches", QStringLiteral("StylesDockTB"));
        QObject::connect(a, &QAction::toggled, styles, [styles](bool on) { styles->setVisible(on); });
    }
    QObject::connect(toolbars, &QMenu::aboutToShow, form, [form, toolbars] {
        for (QAction *a : toolbars->actions()) {
            // Refreshing a check mark must not fire toggled, which would show or hide the toolbar
            // in turn.
            const QSignalBlocker block(a);
            if (QToolBar *tb = toolbar(form, qPrintable(a->property("Switches").toString()))) {
                a->setChecked(tb->isVisibleTo(form));
            } else {
                QWidget *w = toolWindow(form, qPrintable(a->objectName()));
                // A tool window the designer does not have is left out of the menu; the test is
                // repeated each time, so one made later appears.
                a->setVisible(w != nullptr);
                a->setChecked(w && w->isVisibleTo(form));
            }
        }
    });

    // Context menus of the page and the tabs.
    if (QMenu *popup = form->PagePopup) {
        for (const char *n : {"EditCmd", "AddChildMI"})
            add(popup, n);
        // These two separators stand together on purpose: buildEditorItems finds them by name and
        // puts the component editor's items between them.
        popup->addSeparator()->setObjectName(QStringLiteral("SepMI12"));
        popup->addSeparator()->setObjectName(QStringLiteral("SepMI8"));
        for (const char *n : {"CutCmd", "CopyCmd", "CopyContentCmd", "PasteCmd", "DeleteCmd", "SelectAllCmd",
                              "SelectAllOfTypeCmd", "SelectAllOfTypeOnPageMI", "", "BringToFrontCmd", "SendToBackCmd",
                              "TabOrderMI", "RevertInheritedMI", "RevertInheritedChildMI"}) {
            if (!*n)
                popup->addSeparator();
            else
                add(popup, n);
        }
        // The general update comes first, so that what buildEditorItems then decides about the
        // Edit command stands when the popup appears.
        QObject::connect(popup, &QMenu::aboutToShow, form, [form, popup] {
            vdxUpdateDesignerControls(form);
            buildEditorItems(form, popup);
        });
    }
    if (QMenu *tabs = form->TabPopup)
        for (const char *n : {"NewPageCmd", "NewDialogCmd", "DeletePageCmd"})
            add(tabs, n);

    // Toolbars as the default layout places them: Standard, Align and Frame
    // in the first row, Styles and Text in the second; a narrow window wraps them.
    buildStandardToolbar(b, form);
    buildTextToolbar(b, form);
    buildFrameToolbar(b, form);
    buildAlignToolbar(b, form);
    if (auto *rows = qobject_cast<QBoxLayout *>(form->DockTop()->layout())) {
        auto *flow = new TvdxToolbarFlowLayout;
        flow->setObjectName(QStringLiteral("ToolbarRows"));
        // The flag says whether the toolbar starts a new row. The order here is the order on
        // screen and need not be the order of building.
        for (auto [name, newRow] : {std::pair{"StandardTB", true}, std::pair{"AlignTB", false},
                                    std::pair{"FrameTB", false}, std::pair{"StylesDockTB", true},
                                    std::pair{"TextTB", false}, std::pair{"ExtraToolsTB", false}})
            if (QToolBar *tb = toolbar(form, name)) {
                flow->AddToolbar(tb, newRow);
                // The wizard toolbar is left alone, because buildWizardButtons, called next, shows
                // it only when it has buttons.
                if (qstrcmp(name, "ExtraToolsTB") != 0)
                    tb->show();
            }
        rows->addLayout(flow);
    }
    buildWizardButtons(b, form);
    buildPalette(form);
    // The palette is adjusted at each change of page, after its buttons have been built above.
    QObject::connect(form, &TvdxDesignerForm::pageChanged, form, [form] { vdxUpdatePaletteForPage(form); });
    // A text box of the window that takes the focus gets the clipboard commands.
    QObject::connect(qApp, &QApplication::focusChanged, form, [form](QWidget *, QWidget *now) {
        // Other windows' boxes and widgets that take no text are ignored.
        if (!now || !form->isAncestorOf(now) || !(qobject_cast<QLineEdit *>(now) || qobject_cast<QComboBox *>(now)))
            return;
        // With nothing selected on the page these commands may be disabled, and a disabled
        // action's shortcut does not fire; a focused text box still needs them.
        for (const char *name : {"CutCmd", "CopyCmd", "PasteCmd"})
            if (QAction *a = vdxDesignerAction(form, QString::fromLatin1(name)))
                a->setEnabled(true);
    });
    // Paste follows the system clipboard while the window is active.
    auto *timer = new QTimer(form);
    timer->setObjectName(QStringLiteral("PasteTimer"));
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, form, [form] {
        // Checked once a second and only for the active window. Without a shown page Paste stays
        // enabled; with one, it needs a clipboard that reports something to paste.
        if (form->isActiveWindow())
            if (QAction *a = vdxDesignerAction(form, QStringLiteral("PasteCmd")))
                a->setEnabled(!form->Page() || (form->Clipboard() && form->Clipboard()->PasteAvailable()));
    });
    timer->start();

    vdxApplyToolbarGradient(form);
    vdxBuildDialogCommands(form);
    vdxBuildViewCommands(form);
    vdxBuildCodeToolbar(form);
    // Runs after the builders above, so that the commands they made exist when the window is
    // localized.
    vdxLocalizeDesigner(form);
    vdxApplyDesignerRestrictions(form);
    vdxBuildLanguageMenu(form);
    // The last step, so that the first state shown takes in the commands, toolbars and
    // restrictions set up before it.
    vdxUpdateDesignerControls(form);
}
