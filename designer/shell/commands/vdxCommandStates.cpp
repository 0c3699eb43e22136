/*
 * Brings the designer window's menus, toolbars and boxes in line with the design: the selected
 * object, the shown page, the undo buffer, the report's restrictions and a script run. The full
 * update writes values first, then enables, then locks; a smaller one handles only saving and the
 * undo steps. Both reach the controls through StateControls, whose lookup tables live as long as
 * their window. Captions and hints come from two tables of names, and since writing the captions
 * wipes the undo and redo counts, a language change is followed by a full update.
 */
#include "designer/shell/commands/vdxCommandStates.h"

#include "core/vdResources.h"
#include "designer/shell/commands/vdxCodeToolbar.h"
#include "designer/shell/commands/vdxDesignerActions.h"
#include "designer/shell/commands/vdxDesignerStyleBox.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdFont.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_shape.h"
#include "report/vdxDMPClass.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <cstdint>

namespace vdxCommandStates_cpp {

// The controls an update sets, each found once per window and kept by the
// address of its name (the names here are literals): an update sets about a
// hundred, and even the window's cached lookup by name took three quarters of
// it. A control gone or renamed since is looked up again (a rename lets go
// of it: comparing the name on every use copied it each time).
class StateControls {
public:
    // Built anew for each update and cheap to make, because only a reference to the window's
    // lasting table is fetched. It must not outlive the window, which takes the table with it.
    explicit StateControls(TvdxDesignerForm *form) : m_form(form), m_found(foundOf(form)) {}

    QObject *named(const char *name, const QMetaObject &type)
    {
        // A reference into the table, so assigning to it below is what remembers the control. The
        // type is part of the key: a name from hAlign takes one slot as a QToolButton in setDown
        // and another as a QWidget in enableButton.
        QPointer<QObject> &slot = m_found.slot(name, &type);
        if (!slot) {
            // A name that finds nothing leaves the slot null, so the next call searches again and
            // a control built later is still picked up.
            slot = vdxDesignerNamed(m_form, QLatin1StringView(name), type);
            if (slot)
                QObject::connect(slot, &QObject::objectNameChanged, m_form, [&slot] { slot.clear(); });
        }
        return slot;
    }
    QComboBox *box(const char *name) { return static_cast<QComboBox *>(named(name, QComboBox::staticMetaObject)); }
    QAction *action(const char *name) { return static_cast<QAction *>(named(name, QAction::staticMetaObject)); }
    QToolButton *button(const char *name)
    {
        return static_cast<QToolButton *>(named(name, QToolButton::staticMetaObject));
    }

    void enableAction(const char *name, bool on)
    {
        if (QAction *a = action(name))
            a->setEnabled(on);
    }
    void enableButton(const char *name, bool on)
    {
        // Looked up as a plain widget, so the same call serves combo boxes such as FontNameCB as
        // well as tool buttons; a missing control is passed over.
        auto *w = static_cast<QWidget *>(named(name, QWidget::staticMetaObject));
        if (!w)
            return;
        w->setEnabled(on);
        // A tool button that goes grey is released.
        if (auto *b = qobject_cast<QToolButton *>(w); b && !on && b->isCheckable())
            b->setChecked(false);
    }
    // setChecked does nothing on a button that is not checkable, so such names may be passed too.
    // Call this before enableButton for the same name, or a disabled button could end up pressed
    // again.
    void setDown(const char *name, bool down)
    {
        if (QToolButton *b = button(name))
            b->setChecked(down);
    }

private:
    // Open addressing over the names' addresses: a few hundred slots for
    // the hundred or so controls, never removed (the names are literals).
    class Found {
    public:
        QPointer<QObject> &slot(const char *name, const QMetaObject *type)
        {
            // The mask stands in for a modulo and needs a power of two: 512 entries give 511.
            const size_t mask = std::size(m_entries) - 1;
            // A name stored at 4104 and a type at 8192 give 1026 and 512, together 1538, and the
            // mask leaves entry 2. If that is taken the search goes on to 3, and after 511 it
            // wraps to 0. Equal text at another address is another key, which costs a second
            // search but finds the same control.
            size_t i = ((reinterpret_cast<uintptr_t>(name) >> 2) ^ (reinterpret_cast<uintptr_t>(type) >> 4)) & mask;
            for (;; i = (i + 1) & mask) {
                Entry &e = m_entries[i];
                if (e.name == name && e.type == type)
                    return e.object;
                // Entries stop being handed out at 511 of 512, so at least one stays empty and a
                // search for an unknown key ends.
                if (!e.name && m_used < mask) {
                    ++m_used;
                    e.name = name;
                    e.type = type;
                    return e.object;
                }
                if (!e.name)
                    return m_spare;
            }
        }

    private:
        struct Entry {
            const char *name = nullptr;
            const QMetaObject *type = nullptr;
            QPointer<QObject> object;
        };
        // A fixed array, since callers and the rename handlers hold references to its entries: a
        // container that grows would leave them dangling.
        Entry m_entries[512];
        size_t m_used = 0;
        // Past the table's room (never with the names here): looked up each time.
        QPointer<QObject> m_spare;
    };
    static Found &foundOf(TvdxDesignerForm *form)
    {
        // Held by pointer, so a rehash of the map moves the pointer and not the table that m_found
        // and the rename handlers refer to.
        static QHash<const QObject *, std::shared_ptr<Found>> windows;
        std::shared_ptr<Found> &found = windows[form];
        if (!found) {
            // Without the removal a later window at the same address would inherit the dead one's
            // table, and the map would keep an entry for every window ever opened.
            QObject::connect(form, &QObject::destroyed, [form] { windows.remove(form); });
            found = std::make_shared<Found>();
        }
        return *found;
    }

    TvdxDesignerForm *m_form;
    Found &m_found;
};

// Looks at declared properties, those in the class's meta-object, and not at ones added with
// setProperty. Null has none, so a true result also means that the object can be dereferenced.
bool hasProperty(const QObject *o, const char *name) { return o && o->metaObject()->indexOfProperty(name) >= 0; }

TvdxFrame *stateFrameOf(TvdxComponent *c)
{
    if (auto *v = qobject_cast<TvdxView *>(c))
        return v->Frame();
    if (auto *p = qobject_cast<TvdxReportPage *>(c))
        return p->Frame();
    return nullptr;
}

// QString::number writes a point whatever the locale and drops trailing zeros: where the locale
// uses a comma, 0.5 becomes "0,5", while 2.0 is just "2".
QString frameWidthText(double w)
{
    const QString text = QString::number(w);
    return text.contains(QLatin1Char('.')) ? QString(text).replace(QLatin1Char('.'), QLocale().decimalPoint()) : text;
}

// The frame width box's list as the locale writes it, made again only when
// the decimal point changes: every update compares the box with it.
const QStringList &frameWidthTexts()
{
    static const double widths[] = {0.1, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
    // Keyed by the decimal point by value: no window is named in it.
    thread_local QString point;
    thread_local QStringList texts;
    const QString now = QLocale().decimalPoint();
    if (texts.isEmpty() || now != point) {
        point = now;
        texts.clear();
        for (double w : widths)
            texts.append(frameWidthText(w));
    }
    return texts;
}

// Text set in an editable box only when it differs: setting even the same
// text lays the line out again.
void showEditText(QComboBox *box, const QString &text)
{
    if (box && box->currentText() != text)
        box->setEditText(text);
}

// Save, Undo and Redo as the design stands, the two steps counted in their captions.
void updateUndoSave(StateControls &c, TvdxDesignerForm *form)
{
    TvdxDesignerUndo *undo = form->UndoBuffer();
    const int undoCount = undo ? undo->UndoCount() : 0, redoCount = undo ? undo->RedoCount() : 0;
    // One entry in the buffer leaves nothing to undo: 1 shows (0) with the command off, 3 shows
    // (2). The max below keeps an empty or absent buffer from showing (-1). Redo needs no such
    // shift, but is off while no page is shown.
    c.enableAction("UndoCmd", undoCount > 1);
    c.enableAction("RedoCmd", redoCount > 0 && form->Page() != nullptr);
    c.enableAction("SaveCmd", form->Modified() && form->CheckOp(drDontSaveReport));
    TvdStringResources *res = GetStringResources();
    if (QAction *a = c.action("UndoCmd"))
        a->setText(res->Get(2405) + QStringLiteral(" (") + QString::number(std::max(undoCount - 1, 0)) + QLatin1Char(')'));
    if (QAction *a = c.action("RedoCmd"))
        a->setText(res->Get(2406) + QStringLiteral(" (") + QString::number(redoCount) + QLatin1Char(')'));
}

// Captions (actions and menus) and hints (buttons and boxes) by resource id.
struct TvdxCaptionEntry {
    const char *name;
    int id;
};

// A name has to be the object name of an action, menu or toolbar; one that matches nothing is
// skipped without notice. Two names may share an id, as OpenCmd and OpenMI do with 2422.
const TvdxCaptionEntry commandCaptions[] = {
    {"UndoCmd", 2405},        {"RedoCmd", 2406},          {"CutCmd", 2407},           {"CopyCmd", 2408},
    {"CopyContentCmd", 160},  {"PasteCmd", 2409},         {"GroupCmd", 2410},         {"UngroupCmd", 2411},
    {"DeleteCmd", 2412},      {"DeletePageCmd", 2413},    {"SelectAllCmd", 2414},     {"EditCmd", 2415},
    {"BringToFrontCmd", 2416}, {"SendToBackCmd", 2417},   {"NewPageCmd", 2420},       {"NewDialogCmd", 2421},
    {"TabOrderMI", 2404},     {"SelectAllOfTypeCmd", 6300}, {"SelectAllOfTypeOnPageMI", 6301},
    {"RevertInheritedMI", 6302}, {"RevertInheritedChildMI", 6303},
    {"FindCmd", 2380},        {"FindNextCmd", 2381},      {"ReplaceCmd", 2382},       {"ReportMenu", 2383},
    {"ReportDataCmd", 2384},  {"ReportOptionsCmd", 2385}, {"OptionsCmd", 2400},       {"NewItemCmd", 2418},
    {"OpenCmd", 2422},        {"OpenMI", 2422},           {"SaveCmd", 2423},          {"SaveAsCmd", 2424},
    {"SaveAsMI", 2424},       {"VariablesCmd", 2425},     {"PageSettingsCmd", 2426},  {"ConnectionsMI", 2474},
    {"EdConfigCmd", 6600},    {"NewReportCmd", 2419},     {"PreviewCmd", 2427},
    {"AddChildMI", 2478},     {"ToolbarsCmd", 2388},      {"StandardTBCmd", 2389},    {"TextTBCmd", 2390},
    {"FrameTBCmd", 2391},     {"AlignTBCmd", 2392},       {"ExtraTBCmd", 2393},       {"StyleToolBarCmd", 2386},
    {"InspectorTBCmd", 2394}, {"DataTreeTBCmd", 2395},    {"ReportTreeTBCmd", 2396},  {"WatchTBCmd", 2481},
    {"BreakPointsTBCmd", 2482}, {"ReportStylesCmd", 2386}, {"ReportTitleMI", 2429},
    {"ReportSummaryMI", 2430}, {"PageHeaderMI", 2431},    {"PageFooterMI", 2432},     {"HeaderMI", 2433},
    {"FooterMI", 2434},       {"MasterDataMI", 2435},     {"DetailDataMI", 2436},     {"SubdetailDataMI", 2437},
    {"Data4levelMI", 2438},   {"Data5levelMI", 2439},     {"Data6levelMI", 2440},     {"GroupHeaderMI", 2441},
    {"GroupFooterMI", 2442},  {"ChildMI", 2443},          {"ColumnHeaderMI", 2444},   {"ColumnFooterMI", 2445},
    {"OverlayMI", 2446},      {"VerticalbandsMI", 2447},  {"HeaderMI1", 2448},        {"FooterMI1", 2449},
    {"MasterDataMI1", 2450},  {"DetailDataMI1", 2451},    {"SubdetailDataMI1", 2452}, {"GroupHeaderMI1", 2453},
    {"GroupFooterMI1", 2454}, {"ChildMI1", 2455},         {"R0MI", 2456},             {"R45MI", 2457},
    {"R90MI", 2458},          {"R180MI", 2459},           {"R270MI", 2460},           {"BoldMI", 2462},
    {"ItalicMI", 2463},       {"UnderlineMI", 2464},      {"SuperScriptMI", 2465},    {"SubScriptMI", 2466},
    {"CondensedMI", 2467},    {"WideMI", 2468},           {"N12cpiMI", 2469},         {"N15cpiMI", 2470},
    {"ShowRulersCmd", 2397},  {"ShowGuidesCmd", 2398},    {"AutoGuidesCmd", 2483},    {"HelpMenu", 2401},
    {"HelpContentsCmd", 2402}, {"AboutCmd", 2403},
    {"EditMenu", 2379},       {"ViewMenu", 2387},         {"AlignTB", 2307},          {"TextTB", 2320},
    {"FrameTB", 2337},        {"StandardTB", 2349},       {"ExtraToolsTB", 2371},
};

const TvdxCaptionEntry controlHints[] = {
    {"AlignLeftsB", 2308},    {"AlignHorzCentersB", 2309}, {"AlignRightsB", 2310},   {"AlignTopsB", 2311},
    {"AlignVertCentersB", 2312}, {"AlignBottomsB", 2313}, {"SpaceHorzB", 2314},      {"SpaceVertB", 2315},
    {"CenterHorzB", 2316},    {"CenterVertB", 2317},      {"SameWidthB", 2318},      {"SameHeightB", 2319},
    {"StyleCB", 2321},        {"FontNameCB", 2322},       {"FontSizeCB", 2323},      {"BoldB", 2324},
    {"ItalicB", 2325},        {"UnderlineB", 2326},       {"FontColorB", 2327},      {"HighlightB", 2328},
    {"RotateB", 2329},        {"TextAlignLeftB", 2330},   {"TextAlignCenterB", 2331}, {"TextAlignRightB", 2332},
    {"TextAlignBlockB", 2333}, {"TextAlignTopB", 2334},    {"TextAlignMiddleB", 2335}, {"TextAlignBottomB", 2336},
    {"FrameTopB", 2338},      {"FrameBottomB", 2339},     {"FrameLeftB", 2340},      {"FrameRightB", 2341},
    {"FrameAllB", 2342},      {"FrameNoB", 2343},         {"FrameEditB", 2344},      {"FillColorB", 2345},
    {"FillEditB", 2479},      {"FrameColorB", 2346},      {"FrameStyleB", 2347},     {"FrameWidthCB", 2348},
    {"NewB", 2350},           {"OpenB", 2351},            {"SaveB", 2352},           {"PreviewB", 2353},
    {"PageSettingsB", 2357},  {"NewPageB", 2354},       {"NewDialogB", 2355},       {"DeletePageB", 2356},     {"CutB", 2359},
    {"CopyB", 2360},          {"PasteB", 2361},           {"UndoB", 2363},           {"RedoB", 2364},
    {"GroupB", 2365},         {"UngroupB", 2366},         {"ShowGridB", 2367},       {"AlignToGridB", 2368},
    {"SetToGridB", 2369},     {"ScaleCB", 2370},          {"IntersectionsSelectionB", 6711},
    {"ObjectSelectB", 2372},  {"HandToolB", 2373},        {"ZoomToolB", 2374},       {"TextToolB", 2375},
    {"FormatToolB", 2376},    {"ObjectBandB", 2377},      {"FontB", 2461},
};

} // namespace vdxCommandStates_cpp
using namespace vdxCommandStates_cpp;

// The order of the steps matters: values and pressed states first, then enabling, which releases
// the checkable buttons it greys, then the commands, and last the run lock, which the enabling
// steps would otherwise undo. A window without an actions object is left untouched.
void vdxUpdateDesignerControls(TvdxDesignerForm *form)
{
    TvdxDesignerActions *actions = TvdxDesignerActions::Of(form);
    if (!actions)
        return;
    // Stays raised through the whole update and is lowered on the last line, so a return added in
    // between would leave it set.
    actions->UpdatingControls = true;
    StateControls c(form);
    TvdxSelectedObjectsList *sel = form->SelectedObjects();
    TvdxPage *page = form->Page();
    // The tests below look at the first selected object. It is null with nothing selected, which
    // the casts and hasProperty turn into false.
    TvdxComponent *p = sel->Count() > 0 ? sel->Items(0) : nullptr;
    const int n = sel->Count();
    const bool hasFont = hasProperty(p, "Font"), hasFrame = hasProperty(p, "Frame"), hasColor = hasProperty(p, "Color"),
               hasFill = hasProperty(p, "Fill");
    QComboBox *fontName = c.box("FontNameCB"), *fontSize = c.box("FontSizeCB"),
              *frameWidth = c.box("FrameWidthCB"), *styleBox = c.box("StyleCB");
    // The style box lists the report's styles before it shows the selection's.
    vdxUpdateDesignerStyles(form);
    static const char *const hAlign[] = {"TextAlignLeftB", "TextAlignCenterB", "TextAlignRightB", "TextAlignBlockB"};
    static const char *const vAlign[] = {"TextAlignTopB", "TextAlignMiddleB", "TextAlignBottomB"};
    static const char *const lines[] = {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB"};
    // Values are shown for a single object. What that object lacks is not reset here: without a
    // Font the old font name stays in its box, and the enabling below greys it.
    if (n == 1) {
        if (hasFont) {
            showEditText(fontName, p->Font()->Name());
            showEditText(fontSize, QString::number(p->Font()->Size()));
            const TvdFont::TFontStyles st = p->Font()->Style();
            c.setDown("BoldB", st.testFlag(TvdFont::fsBold));
            c.setDown("ItalicB", st.testFlag(TvdFont::fsItalic));
            c.setDown("UnderlineB", st.testFlag(TvdFont::fsUnderline));
        }
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(p)) {
            // Index into hAlign; whatever is not left, centre or right counts as block. haRight
            // gives 2, so TextAlignRightB goes down and the other three come up.
            const int h = memo->HAlign() == TvdxCustomMemoView::haLeft     ? 0
                          : memo->HAlign() == TvdxCustomMemoView::haCenter ? 1
                          : memo->HAlign() == TvdxCustomMemoView::haRight  ? 2
                                                                            : 3;
            const int v = memo->VAlign() == TvdxCustomMemoView::vaTop ? 0 : memo->VAlign() == TvdxCustomMemoView::vaCenter ? 1 : 2;
            for (int i = 0; i < 4; ++i)
                c.setDown(hAlign[i], i == h);
            for (int i = 0; i < 3; ++i)
                c.setDown(vAlign[i], i == v);
        }
        if (auto *view = qobject_cast<TvdxView *>(p); view && !qobject_cast<TvdxDMPMemoView *>(p) && styleBox) {
            // Entry 0 stands for no style, and also serves a style the box does not list, for
            // which findText gives -1.
            const int at = view->Style().isEmpty() ? 0 : styleBox->findText(view->Style(), Qt::MatchFixedString);
            styleBox->setCurrentIndex(at < 0 ? 0 : at);
        }
        if (frameWidth) {
            // Filled again only when the list differs (another decimal point):
            // refilling the box on every update cost more than the rest of it.
            const QStringList &widths = frameWidthTexts();
            bool same = frameWidth->count() == widths.size();
            for (int i = 0; same && i < frameWidth->count(); ++i)
                same = frameWidth->itemText(i) == widths.at(i);
            // Refilling changes the edit text too, because the first item added to an empty box
            // becomes current, so the object's own width has to be written after this.
            if (!same) {
                frameWidth->clear();
                frameWidth->addItems(widths);
            }
        }
        if (TvdxFrame *frame = stateFrameOf(p)) {
            // Same order as lines, so that index 2 is FrameLeftB there and ftLeft here.
            static const TvdxFrame::TvdxFrameType types[] = {TvdxFrame::ftTop, TvdxFrame::ftBottom, TvdxFrame::ftLeft,
                                                             TvdxFrame::ftRight};
            for (int i = 0; i < 4; ++i)
                c.setDown(lines[i], frame->Typ().testFlag(types[i]));
            showEditText(frameWidth, frameWidthText(frame->Width()));
        }
    } else {
        for (QComboBox *b : {fontName, fontSize, frameWidth})
            showEditText(b, QString());
        for (const char *name : {"BoldB", "ItalicB", "UnderlineB", "FrameEditB"})
            c.setDown(name, false);
        for (const char *name : hAlign)
            c.setDown(name, false);
        for (const char *name : vAlign)
            c.setDown(name, false);
        for (const char *name : lines)
            c.setDown(name, false);
    }

    // Enabling groups.
    const bool dmpPage = qobject_cast<TvdxDMPPage *>(p) != nullptr;
    const bool shown = page != nullptr;
    const bool font = hasFont && !dmpPage && shown;
    const bool memo = qobject_cast<TvdxCustomMemoView *>(p) && shown;
    const bool lineOrShape = qobject_cast<TvdxCustomLineView *>(p) || qobject_cast<TvdxShapeView *>(p);
    // A line or shape with a Frame gets false here but can get true in the next flag: its side
    // buttons go off while frame colour, style and width stay available.
    const bool linesGroup = hasFrame && !lineOrShape && !dmpPage && shown;
    const bool frame = hasFrame && !dmpPage && shown;
    const bool colour = hasColor && !dmpPage && shown;
    const bool dmp = qobject_cast<TvdxDMPMemoView *>(p) || qobject_cast<TvdxDMPLineView *>(p) ||
                     qobject_cast<TvdxDMPCommand *>(p) || dmpPage;
    // With several objects the first one's class no longer decides: the groups tested with many go
    // on whatever kinds are selected.
    const bool many = n > 1;
    // Asks the page, not the selection: on a dot-matrix page the font boxes, frame colour and
    // style box are off even for several objects, and FontB is left as the way to the font. With
    // no page it is true.
    const bool notdmp = !qobject_cast<TvdxDMPPage *>(page);
    for (const char *name : {"FontNameCB", "FontSizeCB", "BoldB", "ItalicB", "UnderlineB", "FontColorB"})
        c.enableButton(name, (font || many) && notdmp);
    c.enableButton("FontB", font || dmp || many);
    for (const char *name : hAlign)
        c.enableButton(name, memo || many);
    for (const char *name : vAlign)
        c.enableButton(name, memo || many);
    for (const char *name : {"StyleCB", "HighlightB", "RotateB"})
        c.enableButton(name, (memo || many) && notdmp);
    for (const char *name : lines)
        c.enableButton(name, linesGroup || many);
    for (const char *name : {"FrameAllB", "FrameNoB", "FrameEditB"})
        c.enableButton(name, linesGroup || many);
    for (const char *name : {"FrameColorB", "FrameStyleB", "FrameWidthCB"})
        c.enableButton(name, (frame || many) && notdmp);
    c.enableButton("FillColorB", colour && notdmp);
    c.enableButton("FillEditB", hasFill);
    const bool reportPage = qobject_cast<TvdxReportPage *>(page) != nullptr;
    for (const char *name : {"HandToolB", "ZoomToolB", "TextToolB"})
        c.enableButton(name, reportPage);

    // Dot-matrix reports: the font button opens the printer's styles, checked by bits 0 to 8.
    if (QToolButton *fontB = c.button("FontB"))
        if (auto *dmpMenu = fontB->findChild<QMenu *>(QStringLiteral("DMPPopup"))) {
            const bool dmpReport = form->Report() && form->Report()->DotMatrixReport();
            fontB->setMenu(dmpReport ? dmpMenu : nullptr);
            fontB->setPopupMode(dmpReport ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
            int bits = 0;
            if (auto *m = qobject_cast<TvdxDMPMemoView *>(p))
                bits = int(m->FontStyle());
            else if (auto *l = qobject_cast<TvdxDMPLineView *>(p))
                bits = int(l->FontStyle());
            else if (auto *dp = qobject_cast<TvdxDMPPage *>(p))
                bits = int(dp->FontStyle());
            // Item i stands for bit i: a value of 5 checks items 0 and 2, and 0, as with nothing
            // selected, clears them all. A separator counts as an action too, so inserting or
            // reordering items shifts the mapping.
            const QList<QAction *> items = dmpMenu->actions();
            for (int i = 0; i < items.size(); ++i)
                items[i]->setChecked(bits & (1 << i));
        }
    // An empty box is filled, and not while the user is in it, so a zoom being typed is left
    // alone.
    if (QComboBox *zoom = c.box("ScaleCB"); zoom && !zoom->hasFocus() && zoom->currentText().isEmpty())
        zoom->setEditText(form->ZoomText());

    // Inheritance and same-type selection.
    const bool inherited = form->Report() && form->Report()->IsAncestor();
    for (const char *name : {"RevertInheritedMI", "RevertInheritedChildMI"})
        if (auto *a = c.action(name)) {
            a->setVisible(inherited);
            a->setEnabled(p && p->IsAncestor());
        }
    const bool oneNonPage = n == 1 && !qobject_cast<TvdxPage *>(p);
    c.enableAction("SelectAllOfTypeCmd", oneNonPage);
    c.enableAction("SelectAllOfTypeOnPageMI", oneNonPage);

    // Commands.
    updateUndoSave(c, form);
    const bool code = !shown;
    const bool someObject = n > 0 && p != page;
    // On the code page cutting, copying and pasting stay on whatever is selected in the design. On
    // a design page, a selection that starts with the page itself offers no object to cut or copy.
    c.enableAction("CutCmd", code || someObject);
    c.enableAction("CopyCmd", code || someObject);
    c.enableAction("PasteCmd", code || (form->Clipboard() && form->Clipboard()->PasteAvailable()));
    TvdxReport *report = form->Report();
    // Three pages is the least from which one can be deleted. The order of the tests counts: shown
    // has to come before page->IsAncestor(), as page is null on the code page.
    c.enableAction("DeletePageCmd", report && report->PagesCount() > 2 && shown &&
                                            !qobject_cast<TvdxDataPage *>(page) && form->CheckOp(drDontDeletePage) &&
                                            !page->IsAncestor());
    c.enableAction("PageSettingsCmd", reportPage && form->CheckOp(drDontChangePageOptions));
    const bool objectSelected = n > 0 && shown && p != page;
    // Fit to grid is a button only.
    for (const char *name : {"DeleteCmd", "BringToFrontCmd", "SendToBackCmd"})
        c.enableAction(name, objectSelected);
    c.enableButton("SetToGridB", objectSelected);
    const bool groupable = objectSelected && !qobject_cast<TvdxReport *>(p);
    c.enableAction("GroupCmd", groupable);
    c.enableAction("UngroupCmd", groupable);
    c.enableAction("SelectAllCmd", !(shown && form->Objects().size() <= 2));
    c.enableAction("EditCmd", n == 1 && shown);
    c.enableButton("ScaleCB", reportPage);
    if (QAction *a = c.action("TabOrderMI"))
        a->setVisible(qobject_cast<TvdxDialogPage *>(page) != nullptr);
    if (QAction *a = c.action("AddChildMI"))
        a->setVisible(actions->CanAddChildBand());

    // A run in progress keeps the design locked whatever changed meanwhile.
    if (form->ScriptRunning())
        vdxLockDesignForRun(form, true);
    actions->UpdatingControls = false;
}

// Touches three actions instead of the whole window and leaves UpdatingControls alone; enough when
// just the undo buffer or the modified flag has changed.
void vdxUpdateDesignerUndoSave(TvdxDesignerForm *form)
{
    // A run in progress keeps the design locked; its end sets every state.
    if (form->ScriptRunning())
        return;
    StateControls c(form);
    updateUndoSave(c, form);
}

// Can run again after the language changes. It writes UndoCmd and RedoCmd without their counts, so
// an update has to follow to put them back.
void vdxLocalizeDesigner(TvdxDesignerForm *form)
{
    TvdStringResources *res = GetStringResources();
    for (const TvdxCaptionEntry &e : commandCaptions) {
        const QString name = QString::fromLatin1(e.name);
        const QString text = res->Get(e.id);
        if (QAction *a = vdxDesignerAction(form, name))
            a->setText(text);
        else if (auto *m = form->findChild<QMenu *>(name))
            m->setTitle(text);
        else if (auto *tb = form->findChild<QToolBar *>(name))
            tb->setWindowTitle(text);
    }
    for (const TvdxCaptionEntry &e : controlHints)
        if (QWidget *w = form->findChild<QWidget *>(QString::fromLatin1(e.name)))
            w->setToolTip(res->Get(e.id));
}

// SaveCmd, DeletePageCmd and PageSettingsCmd are absent because the updates above test their
// restrictions together with the state of the design; setting them here from CheckOp alone would
// lose that state.
void vdxApplyDesignerRestrictions(TvdxDesignerForm *form)
{
    vdxPaintColorBars(form);
    StateControls c(form);
    c.enableAction("NewPageCmd", form->CheckOp(drDontCreatePage));
    // Only narrows: a command that is already off stays off, where the lines around it set the
    // state outright.
    if (QAction *a = vdxDesignerAction(form, QStringLiteral("NewDialogCmd")))
        a->setEnabled(a->isEnabled() && form->CheckOp(drDontCreatePage));
    c.enableAction("NewReportCmd", form->CheckOp(drDontCreateReport));
    c.enableAction("NewItemCmd", form->CheckOp(drDontCreateReport));
    c.enableAction("SaveAsCmd", form->CheckOp(drDontSaveReport));
    c.enableAction("OpenCmd", form->CheckOp(drDontLoadReport));
    c.enableAction("ReportOptionsCmd", form->CheckOp(drDontChangeReportOptions));
    c.enableAction("ReportStylesCmd", form->CheckOp(drDontChangeReportOptions));
    c.enableAction("ReportDataCmd", form->CheckOp(drDontEditReportData));
    c.enableAction("VariablesCmd", form->CheckOp(drDontEditVariables));
    c.enableAction("PreviewCmd", form->CheckOp(drDontPreviewReport));
}

void vdxBuildLanguageMenu(TvdxDesignerForm *form)
{
    const QStringList languages = TvdStringResources::RegistredLanguages();
    auto *view = form->findChild<QMenu *>(QStringLiteral("ViewMenu"));
    // One language leaves nothing to choose, and the test for LanguageMenu keeps a second call
    // from adding the menu twice.
    if (!view || languages.size() <= 1 || form->findChild<QMenu *>(QStringLiteral("LanguageMenu")))
        return;
    view->addSeparator();
    QMenu *menu = view->addMenu(GetStringResources()->Get(2475));
    menu->setObjectName(QStringLiteral("LanguageMenu"));
    // A QActionGroup is exclusive by default, so picking a language unchecks the one before.
    auto *group = new QActionGroup(menu);
    const QString current = GetStringResources()->Language();
    for (const QString &lang : languages) {
        QAction *a = menu->addAction(lang);
        a->setCheckable(true);
        a->setChecked(lang == current);
        group->addAction(a);
        // lang is captured by value because the list is gone by the time an item is clicked. The
        // language is set before the captions are read, and the update comes last to restore the
        // undo and redo counts.
        QObject::connect(a, &QAction::triggered, form, [form, lang] {
            GetStringResources()->SetLanguage(lang);
            vdxLocalizeDesigner(form);
            vdxUpdateDesignerControls(form);
        });
    }
}
