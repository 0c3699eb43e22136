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
#include <QToolBar>
#include <QToolButton>

namespace vdxCommandStates_cpp {

QComboBox *stateBox(TvdxDesignerForm *form, const char *name)
{
    return static_cast<QComboBox *>(vdxDesignerNamed(form, QLatin1StringView(name), QComboBox::staticMetaObject));
}

void enableAction(TvdxDesignerForm *form, const char *name, bool on)
{
    if (auto *a = static_cast<QAction *>(vdxDesignerNamed(form, QLatin1StringView(name), QAction::staticMetaObject)))
        a->setEnabled(on);
}

void enableButton(TvdxDesignerForm *form, const char *name, bool on)
{
    auto *w = static_cast<QWidget *>(vdxDesignerNamed(form, QLatin1StringView(name), QWidget::staticMetaObject));
    if (!w)
        return;
    w->setEnabled(on);
    // A tool button that goes grey is released.
    if (auto *b = qobject_cast<QToolButton *>(w); b && !on && b->isCheckable())
        b->setChecked(false);
}

void setDown(TvdxDesignerForm *form, const char *name, bool down)
{
    if (auto *b = static_cast<QToolButton *>(vdxDesignerNamed(form, QLatin1StringView(name), QToolButton::staticMetaObject)))
        b->setChecked(down);
}

bool hasProperty(const QObject *o, const char *name) { return o && o->metaObject()->indexOfProperty(name) >= 0; }

TvdxFrame *stateFrameOf(TvdxComponent *c)
{
    if (auto *v = qobject_cast<TvdxView *>(c))
        return v->Frame();
    if (auto *p = qobject_cast<TvdxReportPage *>(c))
        return p->Frame();
    return nullptr;
}

QString frameWidthText(double w)
{
    const QString text = QString::number(w);
    return text.contains(QLatin1Char('.')) ? QString(text).replace(QLatin1Char('.'), QLocale().decimalPoint()) : text;
}

// Captions (actions and menus) and hints (buttons and boxes) by resource id.
struct TvdxCaptionEntry {
    const char *name;
    int id;
};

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

void vdxUpdateDesignerControls(TvdxDesignerForm *form)
{
    TvdxDesignerActions *actions = TvdxDesignerActions::Of(form);
    if (!actions)
        return;
    actions->UpdatingControls = true;
    TvdxSelectedObjectsList *sel = form->SelectedObjects();
    TvdxPage *page = form->Page();
    TvdxComponent *p = sel->Count() > 0 ? sel->Items(0) : nullptr;
    const int n = sel->Count();
    const bool hasFont = hasProperty(p, "Font"), hasFrame = hasProperty(p, "Frame"), hasColor = hasProperty(p, "Color"),
               hasFill = hasProperty(p, "Fill");
    QComboBox *fontName = stateBox(form, "FontNameCB"), *fontSize = stateBox(form, "FontSizeCB"),
              *frameWidth = stateBox(form, "FrameWidthCB"), *styleBox = stateBox(form, "StyleCB");
    // The style box lists the report's styles before it shows the selection's.
    vdxUpdateDesignerStyles(form);
    static const char *const hAlign[] = {"TextAlignLeftB", "TextAlignCenterB", "TextAlignRightB", "TextAlignBlockB"};
    static const char *const vAlign[] = {"TextAlignTopB", "TextAlignMiddleB", "TextAlignBottomB"};
    static const char *const lines[] = {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB"};
    if (n == 1) {
        if (hasFont) {
            if (fontName)
                fontName->setEditText(p->Font()->Name());
            if (fontSize)
                fontSize->setEditText(QString::number(p->Font()->Size()));
            const TvdFont::TFontStyles st = p->Font()->Style();
            setDown(form, "BoldB", st.testFlag(TvdFont::fsBold));
            setDown(form, "ItalicB", st.testFlag(TvdFont::fsItalic));
            setDown(form, "UnderlineB", st.testFlag(TvdFont::fsUnderline));
        }
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(p)) {
            const int h = memo->HAlign() == TvdxCustomMemoView::haLeft     ? 0
                          : memo->HAlign() == TvdxCustomMemoView::haCenter ? 1
                          : memo->HAlign() == TvdxCustomMemoView::haRight  ? 2
                                                                            : 3;
            const int v = memo->VAlign() == TvdxCustomMemoView::vaTop ? 0 : memo->VAlign() == TvdxCustomMemoView::vaCenter ? 1 : 2;
            for (int i = 0; i < 4; ++i)
                setDown(form, hAlign[i], i == h);
            for (int i = 0; i < 3; ++i)
                setDown(form, vAlign[i], i == v);
        }
        if (auto *view = qobject_cast<TvdxView *>(p); view && !qobject_cast<TvdxDMPMemoView *>(p) && styleBox) {
            const int at = view->Style().isEmpty() ? 0 : styleBox->findText(view->Style(), Qt::MatchFixedString);
            styleBox->setCurrentIndex(at < 0 ? 0 : at);
        }
        if (frameWidth) {
            // Filled again only when the list differs (another decimal point):
            // refilling the box on every update cost more than the rest of it.
            static const double widths[] = {0.1, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
            bool same = frameWidth->count() == int(std::size(widths));
            for (int i = 0; same && i < frameWidth->count(); ++i)
                same = frameWidth->itemText(i) == frameWidthText(widths[i]);
            if (!same) {
                frameWidth->clear();
                for (double w : widths)
                    frameWidth->addItem(frameWidthText(w));
            }
        }
        if (TvdxFrame *frame = stateFrameOf(p)) {
            static const TvdxFrame::TvdxFrameType types[] = {TvdxFrame::ftTop, TvdxFrame::ftBottom, TvdxFrame::ftLeft,
                                                             TvdxFrame::ftRight};
            for (int i = 0; i < 4; ++i)
                setDown(form, lines[i], frame->Typ().testFlag(types[i]));
            if (frameWidth)
                frameWidth->setEditText(frameWidthText(frame->Width()));
        }
    } else {
        for (QComboBox *b : {fontName, fontSize, frameWidth})
            if (b)
                b->setEditText(QString());
        for (const char *name : {"BoldB", "ItalicB", "UnderlineB", "FrameEditB"})
            setDown(form, name, false);
        for (const char *name : hAlign)
            setDown(form, name, false);
        for (const char *name : vAlign)
            setDown(form, name, false);
        for (const char *name : lines)
            setDown(form, name, false);
    }

    // Enabling groups.
    const bool dmpPage = qobject_cast<TvdxDMPPage *>(p) != nullptr;
    const bool shown = page != nullptr;
    const bool font = hasFont && !dmpPage && shown;
    const bool memo = qobject_cast<TvdxCustomMemoView *>(p) && shown;
    const bool lineOrShape = qobject_cast<TvdxCustomLineView *>(p) || qobject_cast<TvdxShapeView *>(p);
    const bool linesGroup = hasFrame && !lineOrShape && !dmpPage && shown;
    const bool frame = hasFrame && !dmpPage && shown;
    const bool colour = hasColor && !dmpPage && shown;
    const bool dmp = qobject_cast<TvdxDMPMemoView *>(p) || qobject_cast<TvdxDMPLineView *>(p) ||
                     qobject_cast<TvdxDMPCommand *>(p) || dmpPage;
    const bool many = n > 1;
    const bool notdmp = !qobject_cast<TvdxDMPPage *>(page);
    for (const char *name : {"FontNameCB", "FontSizeCB", "BoldB", "ItalicB", "UnderlineB", "FontColorB"})
        enableButton(form, name, (font || many) && notdmp);
    enableButton(form, "FontB", font || dmp || many);
    for (const char *name : hAlign)
        enableButton(form, name, memo || many);
    for (const char *name : vAlign)
        enableButton(form, name, memo || many);
    for (const char *name : {"StyleCB", "HighlightB", "RotateB"})
        enableButton(form, name, (memo || many) && notdmp);
    for (const char *name : lines)
        enableButton(form, name, linesGroup || many);
    for (const char *name : {"FrameAllB", "FrameNoB", "FrameEditB"})
        enableButton(form, name, linesGroup || many);
    for (const char *name : {"FrameColorB", "FrameStyleB", "FrameWidthCB"})
        enableButton(form, name, (frame || many) && notdmp);
    enableButton(form, "FillColorB", colour && notdmp);
    enableButton(form, "FillEditB", hasFill);
    const bool reportPage = qobject_cast<TvdxReportPage *>(page) != nullptr;
    for (const char *name : {"HandToolB", "ZoomToolB", "TextToolB"})
        enableButton(form, name, reportPage);

    // Dot-matrix reports: the font button opens the printer's styles, checked by bits 0 to 8.
    if (QToolButton *fontB = vdxDesignerButton(form, QStringLiteral("FontB")))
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
            const QList<QAction *> items = dmpMenu->actions();
            for (int i = 0; i < items.size(); ++i)
                items[i]->setChecked(bits & (1 << i));
        }
    if (QComboBox *zoom = stateBox(form, "ScaleCB"); zoom && !zoom->hasFocus() && zoom->currentText().isEmpty())
        zoom->setEditText(form->ZoomText());

    // Inheritance and same-type selection.
    const bool inherited = form->Report() && form->Report()->IsAncestor();
    for (const char *name : {"RevertInheritedMI", "RevertInheritedChildMI"})
        if (auto *a = static_cast<QAction *>(vdxDesignerNamed(form, QLatin1StringView(name), QAction::staticMetaObject))) {
            a->setVisible(inherited);
            a->setEnabled(p && p->IsAncestor());
        }
    const bool oneNonPage = n == 1 && !qobject_cast<TvdxPage *>(p);
    enableAction(form, "SelectAllOfTypeCmd", oneNonPage);
    enableAction(form, "SelectAllOfTypeOnPageMI", oneNonPage);

    // Commands.
    TvdxDesignerUndo *undo = form->UndoBuffer();
    const int undoCount = undo ? undo->UndoCount() : 0, redoCount = undo ? undo->RedoCount() : 0;
    enableAction(form, "UndoCmd", undoCount > 1);
    enableAction(form, "RedoCmd", redoCount > 0 && shown);
    const bool code = !shown;
    const bool someObject = n > 0 && p != page;
    enableAction(form, "CutCmd", code || someObject);
    enableAction(form, "CopyCmd", code || someObject);
    enableAction(form, "PasteCmd", code || (form->Clipboard() && form->Clipboard()->PasteAvailable()));
    TvdxReport *report = form->Report();
    enableAction(form, "DeletePageCmd", report && report->PagesCount() > 2 && shown &&
                                            !qobject_cast<TvdxDataPage *>(page) && form->CheckOp(drDontDeletePage) &&
                                            !page->IsAncestor());
    enableAction(form, "PageSettingsCmd", reportPage && form->CheckOp(drDontChangePageOptions));
    enableAction(form, "SaveCmd", form->Modified() && form->CheckOp(drDontSaveReport));
    const bool objectSelected = n > 0 && shown && p != page;
    // Fit to grid is a button only.
    for (const char *name : {"DeleteCmd", "BringToFrontCmd", "SendToBackCmd"})
        enableAction(form, name, objectSelected);
    enableButton(form, "SetToGridB", objectSelected);
    const bool groupable = objectSelected && !qobject_cast<TvdxReport *>(p);
    enableAction(form, "GroupCmd", groupable);
    enableAction(form, "UngroupCmd", groupable);
    enableAction(form, "SelectAllCmd", !(shown && form->Objects().size() <= 2));
    enableAction(form, "EditCmd", n == 1 && shown);
    enableButton(form, "ScaleCB", reportPage);
    if (QAction *a = vdxDesignerAction(form, QStringLiteral("TabOrderMI")))
        a->setVisible(qobject_cast<TvdxDialogPage *>(page) != nullptr);
    if (QAction *a = vdxDesignerAction(form, QStringLiteral("AddChildMI")))
        a->setVisible(actions->CanAddChildBand());

    // Captions with the step counts.
    TvdStringResources *res = GetStringResources();
    if (QAction *a = vdxDesignerAction(form, QStringLiteral("UndoCmd")))
        a->setText(res->Get(2405) + QStringLiteral(" (") + QString::number(std::max(undoCount - 1, 0)) + QLatin1Char(')'));
    if (QAction *a = vdxDesignerAction(form, QStringLiteral("RedoCmd")))
        a->setText(res->Get(2406) + QStringLiteral(" (") + QString::number(redoCount) + QLatin1Char(')'));
    // A run in progress keeps the design locked whatever changed meanwhile.
    if (form->ScriptRunning())
        vdxLockDesignForRun(form, true);
    actions->UpdatingControls = false;
}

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

void vdxApplyDesignerRestrictions(TvdxDesignerForm *form)
{
    vdxPaintColorBars(form);
    enableAction(form, "NewPageCmd", form->CheckOp(drDontCreatePage));
    if (QAction *a = vdxDesignerAction(form, QStringLiteral("NewDialogCmd")))
        a->setEnabled(a->isEnabled() && form->CheckOp(drDontCreatePage));
    enableAction(form, "NewReportCmd", form->CheckOp(drDontCreateReport));
    enableAction(form, "NewItemCmd", form->CheckOp(drDontCreateReport));
    enableAction(form, "SaveAsCmd", form->CheckOp(drDontSaveReport));
    enableAction(form, "OpenCmd", form->CheckOp(drDontLoadReport));
    enableAction(form, "ReportOptionsCmd", form->CheckOp(drDontChangeReportOptions));
    enableAction(form, "ReportStylesCmd", form->CheckOp(drDontChangeReportOptions));
    enableAction(form, "ReportDataCmd", form->CheckOp(drDontEditReportData));
    enableAction(form, "VariablesCmd", form->CheckOp(drDontEditVariables));
    enableAction(form, "PreviewCmd", form->CheckOp(drDontPreviewReport));
}

void vdxBuildLanguageMenu(TvdxDesignerForm *form)
{
    const QStringList languages = TvdStringResources::RegistredLanguages();
    auto *view = form->findChild<QMenu *>(QStringLiteral("ViewMenu"));
    if (!view || languages.size() <= 1 || form->findChild<QMenu *>(QStringLiteral("LanguageMenu")))
        return;
    view->addSeparator();
    QMenu *menu = view->addMenu(GetStringResources()->Get(2475));
    menu->setObjectName(QStringLiteral("LanguageMenu"));
    auto *group = new QActionGroup(menu);
    const QString current = GetStringResources()->Language();
    for (const QString &lang : languages) {
        QAction *a = menu->addAction(lang);
        a->setCheckable(true);
        a->setChecked(lang == current);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, form, [form, lang] {
            GetStringResources()->SetLanguage(lang);
            vdxLocalizeDesigner(form);
            vdxUpdateDesignerControls(form);
        });
    }
}
