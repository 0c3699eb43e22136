// The designer window's preferences: its settings, the recent files and the
// default layout of tool windows, toolbars and dock sites, read from and
// written to the report's settings store; and the unit conversions.
#include "designer/shell/vdxDesgn.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "designer/controls/vdxToolbarButtons.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "preview/vdxDock.h"
#include "preview/vdxDockState.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_report.h"

#include <QRegularExpression>
#include <QToolBar>
#include <cmath>

namespace vdxDesgn_prefs_cpp {

// Moves the designer's settings between the live form and a key/value store, and converts lengths
// between millimetres and the current units. Loading passes each setting through a reader that
// falls back to a default on missing or bad text, while toolbars and dock sites fall back a whole
// section at a time to the default store. Saving writes the same keys and text formats, so a
// change to a key or format has to be made on both sides. Restoring the defaults is a load from an
// in-memory store built from the layout text. FOldUnits, not FUnits, is the unit that gets stored.
const QString kSection = QStringLiteral("Form5.TvdxDesignerForm");

// A float key: a missing, non-numeric or out-of-range value, and for the
// grid sizes a stored 0, take the default.
long double readFloatKey(TCustomIniFile *store, const QString &key, long double def, long double lo, long double hi,
                         bool zeroIsMissing)
{
    const QString text = store->ReadString(kSection, key, QString()).trimmed();
    if (text.isEmpty())
        return def;
    bool ok = false;
    // A decimal comma is accepted as well as a point: "0,25" and "0.25" both read as 0.25. The
    // limits are inclusive, and text that parses to infinity or NaN is refused before it can reach
    // a setting.
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < lo || v > hi || (zeroIsMissing && v == 0))
        return def;
    return v;
}

// Missing text needs no test of its own, because toInt fails on an empty string and the default is
// returned. So does "1.5", which is not a whole number. The limits are inclusive.
int readIntKey(TCustomIniFile *store, const QString &key, int def, int lo, int hi)
{
    const QString text = store->ReadString(kSection, key, QString()).trimmed();
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi)
        return def;
    return v;
}

// Reads a number first and a word second: 0 is false, any other integer such as -1 is true, and
// "true" or "false" count in any case. Other text gives the default rather than false.
bool readBoolKey(TCustomIniFile *store, const QString &key, bool def)
{
    const QString text = store->ReadString(kSection, key, QString()).trimmed();
    if (text.isEmpty())
        return def;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        return v != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

// Each name is used twice: as the object name that findChild looks up and as the tail of the
// "ToolBar5." section. Renaming a toolbar therefore also cuts it off from its stored placement.
const QStringList &prefsToolbarNames()
{
    static const QStringList names{QStringLiteral("StandardTB"), QStringLiteral("AlignTB"),
                                   QStringLiteral("StylesDockTB"), QStringLiteral("TextTB"),
                                   QStringLiteral("FrameTB"), QStringLiteral("ExtraToolsTB")};
    return names;
}

// Whether every tool window there is still has its standard name.
bool prefsStandardToolNames(TvdxDesignerForm *form)
{
    // The names belong to the parent widget of each tool, not to the tool itself. A tool that is
    // null or has no parent does not count against the result.
    const std::pair<TvdxDesignerToolWindow *, const char *> tools[] = {{form->Inspector(), "vdxObjectInspector"},
                                                                       {form->DataTree(), "vdxDataTreeForm"},
                                                                       {form->ReportTree(), "vdxReportTreeForm"}};
    for (const auto &[tool, name] : tools) {
        QWidget *w = tool ? tool->parentWidget() : nullptr;
        if (w && w->objectName() != QLatin1String(name))
            return false;
    }
    // One widget with the standard name settles the matter. Only without one are the children
    // scanned, and then a watch form under another name makes the answer false, while having no
    // watch form at all is fine.
    if (QWidget *watch = form->findChild<QWidget *>(QStringLiteral("vdxWatchForm")); !watch)
        for (QWidget *w : form->findChildren<QWidget *>())
            if (w->inherits("TvdxWatchForm") && w->objectName() != QLatin1String("vdxWatchForm"))
                return false;
    return true;
}

// An INI file (not the in-memory default store).
bool isIniFile(const TCustomIniFile *store) { return !dynamic_cast<const TMemIniFile *>(store); }

// Enclosed in single quotes, inner quotes doubled, so leading and trailing blanks survive.
QString quoteIni(const QString &s)
{
    // For example, it's becomes 'it''s'. unquoteIni reverses this.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString unquoteIni(const QString &s)
{
    // Text without a quote at both ends comes back unchanged, so a value that was written without
    // quotes can be read by the same call. The length test keeps a single quote character from
    // counting as both the opening and the closing one.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))
        return s.mid(1, s.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return s;
}

// Written as a signed 32-bit decimal, so 0xFF000005 is stored as -16777211, the form the default
// layout text uses too.
QString colorText(TColor c) { return QString::number(qint32(c)); }

// Takes the signed and the unsigned spelling of the same 32 bits: -16777211 and 4278190085 both
// give 0xFF000005. The value is parsed as 64 bits so that the unsigned one does not overflow. Only
// decimal text is understood; anything else gives the default.
TColor readColorKey(TCustomIniFile *store, const QString &key, TColor def)
{
    const QString text = store->ReadString(kSection, key, QString()).trimmed();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > UINT32_MAX)
        return def;
    return TColor(quint32(v));
}


// The list as one line: entries with blanks, commas or quotes in double
// quotes (inner quotes doubled), separated by commas.
QString listToCommaText(const QStringList &list)
{
    // An empty entry is written as "" because commaTextToList would otherwise lose it at the end
    // of the line. The entries a b and c come out as "a b",c and an empty list as empty text.
    QStringList parts;
    for (const QString &s : list) {
        if (s.isEmpty() || s.contains(QLatin1Char(' ')) || s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')))
            parts.append(QLatin1Char('"') + QString(s).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                         QLatin1Char('"'));
        else
            parts.append(s);
    }
    return parts.join(QLatin1Char(','));
}

// Reverses listToCommaText in one pass, with i at the start of an entry on each turn of the outer
// loop. The text "a ""b""",c gives the entries a "b" and c. Empty text gives an empty list.
QStringList commaTextToList(const QString &text)
{
    QStringList list;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // Two quotes in a row inside a quoted entry stand for one quote character; a
                    // single one ends the entry. If the closing quote is absent, the entry runs to
                    // the end of the text.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
            // Anything between a closing quote and the next comma is dropped.
            while (i < n && text.at(i) != QLatin1Char(','))
                ++i;
        } else {
            while (i < n && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        list.append(item);
        // Steps over the comma. After a trailing comma this reaches the end of the text, so "a,"
        // gives one entry, not two.
        ++i;
    }
    return list;
}

// The tool windows that are forms of their own (the inspector, the trees)
// keep their own keys (the inspector's divider, the data tree's flags) in
// their sections. Where they dock and whether they show comes with the dock
// sites' records, which the dock manager lays out.
TvdBaseForm *toolForm(TvdxDesignerToolWindow *tool)
{
    // Null when there is no tool or when its parent is not a TvdBaseForm, so callers have to test
    // the result.
    return tool ? qobject_cast<TvdBaseForm *>(tool->parentWidget()) : nullptr;
}

// The inspector always, the trees outside a prepared-page designer.
QList<TvdBaseForm *> toolForms(TvdxDesignerForm *form)
{
    QList<TvdBaseForm *> list;
    for (TvdxDesignerToolWindow *tool : {form->Inspector(), form->DataTree(), form->ReportTree()})
        if (TvdBaseForm *f = toolForm(tool); f && (!form->IsPreviewDesigner || tool == form->Inspector()))
            list.append(f);
    return list;
}

// The default layout's widths were chosen for another font: the tool
// windows docked in a site it sized widen the site until their columns
// show whole (the inspector's names and values side by side).
void fitSiteToTools(TvdxDesignerForm *form, TvdxDockSite *site)
{
    // need becomes the largest width asked for by a tool inside this site, and widest the window
    // that asked for it. Tools docked elsewhere are skipped, so their default layout is not
    // touched here.
    int need = 0;
    QWidget *widest = nullptr;
    for (TvdxDesignerToolWindow *tool : {form->Inspector(), form->DataTree(), form->ReportTree()}) {
        QWidget *w = toolForm(tool) ? tool->parentWidget() : tool;
        if (!w || !site->isAncestorOf(w))
            continue;
        if (const int n = tool->FitDefaultLayout(); n > need) {
            need = n;
            widest = w;
        }
    }
    if (!widest || need >= 5000)
        return;
    // The site only ever grows here; a site already wider than need keeps its size. The layout has
    // to be redone at once, because the next step measures the width the window really got.
    site->SetSiteSize(std::max(site->SiteSize(), need));
    site->Relayout();
    // The site's frame around the window takes its share too.
    if (const int missing = need - widest->width(); missing > 0 && missing < 200) {
        // If a window needs 200 and got 194 after the first layout, the site is widened by the
        // missing 6. A gap of 200 or more is left alone.
        site->SetSiteSize(site->SiteSize() + missing);
        site->Relayout();
    }
    // SavedSize is the width an emptied site comes back to, so it has to follow the fitted size.
    site->SavedSize = site->SiteSize();
}

// Watch expressions as comma text: every store here is INI text, whose
// lines are its records, so an expression over several lines is kept on one.
// Blank entries are dropped.
QStringList readWatchList(TCustomIniFile *store)
{
    QStringList list;
    for (const QString &e : commaTextToList(store->ReadString(kSection, QStringLiteral("WatchList"), QString())))
        if (!e.trimmed().isEmpty())
            list.append(e);
    return list;
}

void writeWatchList(TCustomIniFile *store, const QStringList &list)
{
    QStringList lines;
    for (const QString &e : list) {
        QString one = e;
        // \r\n comes first in the pattern so that a Windows line end turns into one blank, not
        // two. The line breaks are not restored on loading.
        one.replace(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")), QStringLiteral(" "));
        if (!one.trimmed().isEmpty())
            lines.append(one);
    }
    store->WriteString(kSection, QStringLiteral("WatchList"), listToCommaText(lines));
}

} // namespace vdxDesgn_prefs_cpp
using namespace vdxDesgn_prefs_cpp;

// An existing watch form holds the current expressions and takes precedence; FWatchList answers
// only while there is none.
QStringList TvdxDesignerForm::WatchList() const
{
    if (auto *watches = findChild<TvdxWatchForm *>())
        return watches->Expressions();
    return FWatchList;
}

// The field is set even when a watch form exists, so both hold the same list right after the call.
// Later edits in the form are seen through WatchList(), not through the field.
void TvdxDesignerForm::SetWatchList(const QStringList &list)
{
    FWatchList = list;
    if (auto *watches = findChild<TvdxWatchForm *>())
        watches->SetExpressions(list);
}

// One string of INI lines separated by semicolons, so no value in it may contain a semicolon.
// Section names must match what the loader builds: kSection, "ToolBar5." plus the toolbar's name,
// and "Dock5." plus the site's object name.
QString TvdxDesignerForm::DefaultLayoutText()
{
    return QStringLiteral(
        "[Form5.TvdxObjectInspector];Width=159;SplitPos=75;Split1Pos=65;Dock5=LeftDockSite2;"
        "[Form5.TvdxDesignerForm];EditAfterInsert=1;Maximized=1;ToolsColor=-16777211;"
        "[Form5.TvdxDataTreeForm];Width=143;Dock5=RightDockSite;"
        "[Form5.TvdxReportTreeForm];Width=159;Dock5=LeftDockSite2;"
        "[Form5.TvdxWatchForm];Height=100;Dock5=CodeDockSite;"
        "[Form5.TvdxBreakPointsForm];Dock5=CodeDockSite;"
        "[ToolBar5.StandardTB];Float=0;Visible=1;Left=11;Top=2;Width=491;Height=23;Dock5=DockTop;"
        "[ToolBar5.TextTB];Float=0;Visible=1;Left=387;Top=30;Width=552;Height=23;Dock5=DockTop;"
        "[ToolBar5.FrameTB];Float=0;Visible=1;Left=913;Top=2;Width=339;Height=23;Dock5=DockTop;"
        "[ToolBar5.AlignTB];Float=0;Visible=1;Left=515;Top=2;Width=385;Height=23;Dock5=DockTop;"
        "[ToolBar5.StylesDockTB];Float=0;Visible=1;Left=11;Top=30;Width=363;Height=23;Dock5=DockTop;"
        "[ToolBar5.ExtraToolsTB];Visible=0;"
        "[Dock5.LeftDockSite2];Width=160;"
        "[Dock5.RightDockSite];Width=160");
}

// Builds a new store on each call, and the caller owns it. As a TMemIniFile it fails the isIniFile
// test, which makes LoadFormPreferences fit the dock sites to their tools when this is the store
// being loaded.
std::unique_ptr<TCustomIniFile> TvdxDesignerForm::GetDefaultPreferences()
{
    auto store = std::make_unique<TMemIniFile>();
    store->SetStrings(DefaultLayoutText().split(QLatin1Char(';')));
    return store;
}

// Applies a store to the live form; a null store changes nothing. defaultStore may be null, in
// which case a missing section is looked up in store itself and yields the defaults given here.
void TvdxDesignerForm::LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    if (!store)
        return;
    SetScale(readFloatKey(store, QStringLiteral("Scale"), 1, 0, 20, false));
    SetShowGrid(readBoolKey(store, QStringLiteral("ShowGrid"), true));
    SetGridAlign(readBoolKey(store, QStringLiteral("GridAlign"), true));
    SetShowRulers(readBoolKey(store, QStringLiteral("ShowRulers"), true));
    SetShowGuides(readBoolKey(store, QStringLiteral("ShowGuides"), true));
    SetAutoGuidesH(readBoolKey(store, QStringLiteral("AutoGuidesH"), true));
    SetAutoGuidesV(readBoolKey(store, QStringLiteral("AutoGuidesV"), true));
    SetAutoGuides(readBoolKey(store, QStringLiteral("AutoGuides"), false));
    SetStickToGuides(readBoolKey(store, QStringLiteral("StickToGuides"), true));
    SetGuidesAsAnchor(readBoolKey(store, QStringLiteral("GuidesAsAnchor"), true));
    // The default of 0 serves as a marker for a missing, bad or zero key, and then the accuracy
    // the form already has is kept.
    const long double stick = readFloatKey(store, QStringLiteral("StickAccuracy"), 0, 0, 1e6, true);
    if (stick > 0)
        SetStickAccuracy(stick);
    FGridSize[0] = readFloatKey(store, QStringLiteral("Grid1"), 0.1L, 0, 1e4, true);
    FGridSize[1] = readFloatKey(store, QStringLiteral("Grid2"), 0.1L, 0, 1e4, true);
    FGridSize[2] = readFloatKey(store, QStringLiteral("Grid3"), 4, 0, 1e4, true);
    FGridSize[3] = readFloatKey(store, QStringLiteral("Grid4"), 4, 0, 1e4, true);
    // A number outside duCM to duChars falls back to duCM, so the cast cannot produce a value
    // outside that range.
    const auto units = TvdxDesignerUnits(readIntKey(store, QStringLiteral("Units"), duCM, duCM, duChars));
    FOldUnits = units;
    SetUnits(units);
    FScriptFontName = store->ReadString(kSection, QStringLiteral("ScriptFontName"), QStringLiteral("Courier New"));
    FScriptFontSize = readIntKey(store, QStringLiteral("ScriptFontSize"), 10, 1, 200);
    MemoFontName = store->ReadString(kSection, QStringLiteral("MemoFontName"), QStringLiteral("Arial"));
    MemoFontSize = readIntKey(store, QStringLiteral("MemoFontSize"), 10, 1, 200);
    UseObjectFont = readBoolKey(store, QStringLiteral("UseObjectFont"), true);
    SetWorkspaceColor(readColorKey(store, QStringLiteral("WorkspaceColor"), TColor(0xFF000005)));
    SetIntersections(readBoolKey(store, QStringLiteral("Intersections"), false));
    SetIntersectionsColor(readColorKey(store, QStringLiteral("IntersectionsColor"), 9467112));
    // The tools' colour of the default layout applies where the store has none.
    TColor tools = TColor(0xFF000005);
    if (defaultStore)
        tools = TColor(quint32(defaultStore->ReadInteger(kSection, QStringLiteral("ToolsColor"), -16777211)));
    SetToolsColor(readColorKey(store, QStringLiteral("ToolsColor"), tools));
    FWorkspace->SetGridLCD(readBoolKey(store, QStringLiteral("GridLCD"), false));
    FEditAfterInsert = readBoolKey(store, QStringLiteral("EditAfterInsert"), true);
    // The outer single quotes come off before the comma text is split; in the other order they
    // would end up in the first and last file names.
    const QString recent = unquoteIni(store->ReadString(kSection, QStringLiteral("RecentFiles"), QString()));
    FRecentFiles.clear();
    for (const QString &f : commaTextToList(recent))
        if (!f.isEmpty())
            FRecentFiles.append(f);
    // At most eight entries are kept, dropped from the front: of ten stored names the first two
    // go.
    while (FRecentFiles.size() > 8)
        FRecentFiles.removeFirst();
    UpdateRecentFiles(QString());
    FWorkspace->SetFreeBandsPlacement(readBoolKey(store, QStringLiteral("FreeBands"), false));
    FWorkspace->SetGapBetweenBands(readIntKey(store, QStringLiteral("BandsGap"), 4, 0, 10000));
    FWorkspace->SetShowBandCaptions(readBoolKey(store, QStringLiteral("ShowBandCaptions"), true));
    FWorkspace->SetEnableHint(readBoolKey(store, QStringLiteral("EnableHintWorkspace"), true));
    FDropFields = readBoolKey(store, QStringLiteral("DropFields"), true);
    FShowStartup = readBoolKey(store, QStringLiteral("ShowStartup"), true);
    SetWatchList(readWatchList(store));
    // Each tool window has its own try block, so a standard exception from one does not keep the
    // others, or the settings below, from loading.
    for (TvdBaseForm *tool : toolForms(this))
        try {
            tool->LoadFormPrefType(store, defaultStore, vdPtFormCustom);
        } catch (const std::exception &) {
        }
    // The in-place editors switched on or off.
    try {
        vdxInPlaceEditorRegistry().LoadFromIni(*store);
    } catch (const Exception &) {
    }
    // Called after the registry has been read, and also when that read ended in an Exception.
    FWorkspace->CreateInPlaceEditorsList();
    // Toolbars: placement from the store, else from the default layout.
    const int ppi = GetWindowPPI(this);
    for (const QString &name : prefsToolbarNames()) {
        QToolBar *tb = findChild<QToolBar *>(name);
        if (!tb)
            continue;
        const QString sec = QStringLiteral("ToolBar5.") + name;
        // The choice is made per section, not per key: once the store has the section, a key
        // absent from it takes the literal default below and not the value from the default
        // layout.
        TCustomIniFile *src = store->SectionExists(sec) || !defaultStore ? store : defaultStore;
        tb->setProperty("Left", src->ReadInteger(sec, QStringLiteral("Left"), 0));
        tb->setProperty("Top", src->ReadInteger(sec, QStringLiteral("Top"), 0));
        tb->setProperty("LayoutWidth", src->ReadInteger(sec, QStringLiteral("Width"), 0));
        if (src->SectionExists(sec))
            vdxRestoreToolbarState(src, tb, ppi);
        // A toolbar the commands left empty stays out of sight.
        tb->setVisible(src->ReadBool(sec, QStringLiteral("Visible"), true) && !tb->actions().isEmpty());
        vdxSetToolbarButtonSize(tb);
    }
    if (!IsPreviewDesigner)
        for (TvdxDockSite *site : {FLeftDockSite1, FLeftDockSite2, FRightDockSite, FCodeDockSite}) {
            // Sites use the same per-section choice as toolbars, but one without a section in the
            // chosen store is skipped and stays as it is.
            const QString sec = QStringLiteral("Dock5.") + site->objectName();
            TCustomIniFile *src = store->SectionExists(sec) || !defaultStore ? store : defaultStore;
            if (!src->SectionExists(sec))
                continue;
            // Remembered before the restore, which works on the same site, so that the former
            // value can be put back below.
            const int saved = site->SavedSize;
            vdxRestoreDockSiteState(src, site);
            // Without a stored size the width is what an emptied site comes back to.
            const int w = src->ReadInteger(sec, QStringLiteral("Width"), 0);
            // With Width=160 and no Size, as in the default layout, SavedSize becomes 160. A width
            // of 0 or less, or of 5000 or more, brings back the remembered value.
            if (src->ReadString(sec, QStringLiteral("Size"), QString()).isEmpty())
                site->SavedSize = w > 0 && w < 5000 ? w : saved;
            // Only sizes from the default layout or an in-memory store are fitted. Widths read
            // from the user's own INI file are applied as they were saved.
            if (src != store || !isIniFile(store))
                fitSiteToTools(this, site);
        }
    // Loaded at show time: the report's views are built now.
    if (PreferencesLoadEvent() != peAtCreate && FReloadCount == 0)
        ReloadReport();
    // The base class loads last, whereas SaveFormPreferences calls it first.
    TvdxCustomDesigner::LoadFormPreferences(store, defaultStore);
}

// Writes the keys LoadFormPreferences reads. Exceptions of the two caught kinds end the save
// quietly, so the caller gets no sign that the rest was skipped.
void TvdxDesignerForm::SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    if (!store)
        return;
    // A store that cannot be written keeps what it had: nothing is erased or reset.
    try {
        TvdxCustomDesigner::SaveFormPreferences(store, defaultStore);
        // Saving also acts on the live form: if the current units differ from FOldUnits, the
        // designer is switched back to FOldUnits, the value written under Units below.
        if (FUnits != FOldUnits)
            SetUnits(FOldUnits);
        const bool ini = isIniFile(store);
        store->WriteFloat(kSection, QStringLiteral("Scale"), double(FScale));
        store->WriteBool(kSection, QStringLiteral("ShowGrid"), FShowGrid);
        store->WriteBool(kSection, QStringLiteral("GridAlign"), FGridAlign);
        store->WriteBool(kSection, QStringLiteral("ShowRulers"), FShowRulers);
        store->WriteBool(kSection, QStringLiteral("ShowGuides"), FShowGuides);
        store->WriteBool(kSection, QStringLiteral("AutoGuidesH"), FAutoGuidesH);
        store->WriteBool(kSection, QStringLiteral("AutoGuidesV"), FAutoGuidesV);
        store->WriteBool(kSection, QStringLiteral("AutoGuides"), FAutoGuides);
        // The keys count from 1 and the array from 0, so Grid1 holds FGridSize[0] and Grid4 holds
        // FGridSize[3].
        for (int i = 0; i < 4; ++i)
            store->WriteFloat(kSection, QStringLiteral("Grid%1").arg(i + 1), double(FGridSize[i]));
        store->WriteInteger(kSection, QStringLiteral("Units"), int(FOldUnits));
        store->WriteString(kSection, QStringLiteral("ScriptFontName"), FScriptFontName);
        store->WriteInteger(kSection, QStringLiteral("ScriptFontSize"), FScriptFontSize);
        store->WriteString(kSection, QStringLiteral("MemoFontName"), MemoFontName);
        store->WriteInteger(kSection, QStringLiteral("MemoFontSize"), MemoFontSize);
        store->WriteBool(kSection, QStringLiteral("UseObjectFont"), UseObjectFont);
        store->WriteString(kSection, QStringLiteral("WorkspaceColor"), colorText(FWorkspaceColor));
        store->WriteBool(kSection, QStringLiteral("Intersections"), FIntersections);
        store->WriteString(kSection, QStringLiteral("IntersectionsColor"), colorText(FIntersectionsColor));
        store->WriteString(kSection, QStringLiteral("ToolsColor"), colorText(FToolsColor));
        store->WriteBool(kSection, QStringLiteral("GridLCD"), FWorkspace->GridLCD());
        store->WriteBool(kSection, QStringLiteral("EditAfterInsert"), FEditAfterInsert);
        const QString recent = listToCommaText(FRecentFiles);
        // The single quotes are added only for an INI file; an in-memory store gets the bare comma
        // text. The loader accepts both, since unquoteIni leaves unquoted text alone.
        store->WriteString(kSection, QStringLiteral("RecentFiles"), ini ? quoteIni(recent) : recent);
        store->WriteBool(kSection, QStringLiteral("FreeBands"), FWorkspace->FreeBandsPlacement());
        store->WriteInteger(kSection, QStringLiteral("BandsGap"), FWorkspace->GapBetweenBands());
        store->WriteBool(kSection, QStringLiteral("EnableHintWorkspace"), FWorkspace->EnableHint());
        store->WriteFloat(kSection, QStringLiteral("StickAccuracy"), double(StickAccuracy()));
        store->WriteBool(kSection, QStringLiteral("ShowBandCaptions"), FWorkspace->ShowBandCaptions());
        store->WriteBool(kSection, QStringLiteral("DropFields"), FDropFields);
        store->WriteBool(kSection, QStringLiteral("ShowStartup"), FShowStartup);
        // Goes through WatchList() rather than FWatchList, so expressions edited in an open watch
        // form are the ones saved.
        writeWatchList(store, WatchList());
        store->WriteBool(kSection, QStringLiteral("StickToGuides"), FStickToGuides);
        store->WriteBool(kSection, QStringLiteral("GuidesAsAnchor"), FGuidesAsAnchor);
        // A prepared-page designer writes none of the tool window, in-place editor, toolbar or
        // dock sections, so those already in the store are not overwritten from here.
        if (!IsPreviewDesigner) {
            for (TvdBaseForm *tool : toolForms(this))
                tool->SaveFormPrefType(store, defaultStore, vdPtFormCustom);
            vdxInPlaceEditorRegistry().SaveToIni(*store);
            // The ratio of the window's resolution to 96 per inch, for example 1.5 at 144, handed
            // to the toolbar and dock writers.
            const double scale = GetWindowPPI(this) / 96.0;
            for (const QString &name : prefsToolbarNames())
                if (QToolBar *tb = findChild<QToolBar *>(name))
                    vdxSaveToolbarState(store, tb, scale);
            // The dock layout names the tool windows: it is only kept while
            // they have the names the next start gives them.
            if (prefsStandardToolNames(this))
                for (TvdxDockSite *site : {FLeftDockSite1, FLeftDockSite2, FRightDockSite, FCodeDockSite})
                    vdxSaveDockSiteState(store, site, scale);
        }
        // Comes last and inside the try block, so an exception from any write above skips it.
        store->UpdateFile();
    } catch (const Exception &) {
    } catch (const std::exception &) {
    }
}

// Puts the defaults into the live form. The given store only loses the three editor sections; the
// default values are not written to it here.
void TvdxDesignerForm::RestoreFormPreferences(TCustomIniFile *store)
{
    if (!store)
        return;
    for (const char *s : {"Form5.TvdxMemoEditorForm", "Form5.TvdxRichEditorForm", "Form5.TvdxSQLEditorForm"})
        if (store->SectionExists(QString::fromLatin1(s)))
            store->EraseSection(QString::fromLatin1(s));
    std::unique_ptr<TCustomIniFile> def = GetDefaultPreferences();
    // Keys the layout text does not name take the loader's own defaults, so this also sets the
    // scale to 1 and empties the recent files and the watch list. No second store is needed,
    // because this one is the default layout.
    LoadFormPreferences(def.get(), nullptr);
}

// ---------------------------------------------------------------------------
long double TvdxDesignerForm::mmToUnits(long double mm, bool x) const
{
    switch (FUnits) {
    case duCM:
        return mm / 10;
    case duInches:
        return mm / 25.4L;
    case duPixels:
        return mm * 96 / 25.4L;
    case duChars:
        return std::nearbyint(mm * 3.77953L / (x ? 9.6L : 17));
    }
    return mm;
}

// The inverse of mmToUnits, except that characters are rounded to whole cells before converting.
// 100 mm across becomes 39 characters and comes back as about 99.06 mm, so repeated conversion in
// duChars does not keep the exact length.
long double TvdxDesignerForm::UnitsTomm(long double value, bool x) const
{
    switch (FUnits) {
    case duCM:
        return value * 10;
    case duInches:
        return value * 25.4L;
    case duPixels:
        return value / 96 * 25.4L;
    case duChars:
        return std::nearbyint(value) * (x ? 9.6L : 17) / 3.77953L;
    }
    return value;
}

QPointF TvdxDesignerForm::GetDefaultObjectSize() const
{
    // The sizes are pixels at 96 per inch, not values in FUnits, chosen to be round in the current
    // unit: 2.5 by 0.5 cm, 1 by 0.2 inch, 80 by 16 pixels, or 10 characters by 1 line with cells
    // of 9.6 by 17.
    switch (FUnits) {
    case duCM:
        return QPointF(94.48825, 18.89765);
    case duInches:
        return QPointF(96, 19.2);
    case duPixels:
        return QPointF(80, 16);
    case duChars:
        return QPointF(96, 17);
    }
    return QPointF(80, 16);
}
