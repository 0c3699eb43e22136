/*
 * Gives the editors one way to the units, script and code page of different designers, and looks
 * up editor dialogs by name. The designer functions try IvdxEditorsHost first, then
 * TvdxDesignerForm, and then use the report or a neutral result. A dialog must be in the
 * vdxEditorDialogs table before vdxRunEditorDialog can run it.
 */
#include "designer/editors/base/vdxEditorsHost.h"

#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

TvdxDesignerUnits vdxEditorUnits(TvdxCustomDesigner *designer)
{
    // A null designer fails both casts and gets pixels.
    if (auto *host = dynamic_cast<IvdxEditorsHost *>(designer))
        return host->EditorUnits();
    if (auto *form = qobject_cast<TvdxDesignerForm *>(designer))
        return form->Units();
    return duPixels;
}

QStringList vdxEditorScript(TvdxCustomDesigner *designer)
{
    if (auto *host = dynamic_cast<IvdxEditorsHost *>(designer))
        return host->EditorScript();
    if (auto *form = qobject_cast<TvdxDesignerForm *>(designer))
        return form->GetCode();
    return designer && designer->Report() ? designer->Report()->ScriptText() : QStringList();
}

void vdxSetEditorScript(TvdxCustomDesigner *designer, const QStringList &lines)
{
    if (auto *host = dynamic_cast<IvdxEditorsHost *>(designer)) {
        host->SetEditorScript(lines);
        return;
    }
    if (auto *form = qobject_cast<TvdxDesignerForm *>(designer)) {
        form->CodeWindow()->SetLines(lines);
        form->CodeWindow()->SetModified(true);
        return;
    }
    if (designer && designer->Report())
        designer->Report()->SetScriptText(lines);
}

void vdxEditorShowCode(TvdxCustomDesigner *designer, int line, int column)
{
    if (auto *host = dynamic_cast<IvdxEditorsHost *>(designer)) {
        host->ShowCodeAt(line, column);
        return;
    }
    if (qobject_cast<TvdxDesignerForm *>(designer))
        designer->SetSelection(nullptr, QString(), QPoint(column, line), QPoint(column, line));
}

QHash<QString, TvdxEditorDialog> &vdxEditorDialogs()
{
    // Created at the first call, so static initialisers elsewhere can register in any order.
    static QHash<QString, TvdxEditorDialog> dialogs;
    return dialogs;
}

bool vdxRunEditorDialog(const QString &kind, TvdxCustomDesigner *designer, TvdxComponent *component)
{
    const auto it = vdxEditorDialogs().constFind(kind);
    // An empty std::function counts as no dialog, since calling it would throw.
    if (it == vdxEditorDialogs().constEnd() || !*it || !component)
        return false;
    return (*it)(designer, component);
}
