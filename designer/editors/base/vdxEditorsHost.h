// What the standard editors need from the designer beyond its base class:
// the units positions are shown in, the script and the code page, and the
// editor dialogs other modules provide (format, hyperlink, page, band...).
// The designer window answers through its own members; a test designer
// answers by also deriving from IvdxEditorsHost.
#pragma once
#include "designer/shell/vdxDesgn.h"

#include <QHash>
#include <QPoint>
#include <QStringList>
#include <functional>

class TvdxComponent;
class TvdxCustomDesigner;

class IvdxEditorsHost {
public:
    virtual ~IvdxEditorsHost() = default;
    virtual TvdxDesignerUnits EditorUnits() const = 0;
    virtual QStringList EditorScript() = 0;
    virtual void SetEditorScript(const QStringList &lines) = 0;
    // Shows the code page with the caret at the 1-based line and column.
    virtual void ShowCodeAt(int line, int column) = 0;
};

TvdxDesignerUnits vdxEditorUnits(TvdxCustomDesigner *designer);
QStringList vdxEditorScript(TvdxCustomDesigner *designer);
void vdxSetEditorScript(TvdxCustomDesigner *designer, const QStringList &lines);
void vdxEditorShowCode(TvdxCustomDesigner *designer, int line, int column);

// An editor dialog on a component: edits it in place and answers True when
// closed with OK. Keys: "Memo", "SysMemo", "Format", "Highlight", "Frame",
// "Fill", "Hyperlink", "Picture", "Strings", "PageOptions", "DataBand",
// "Group".
using TvdxEditorDialog = std::function<bool(TvdxCustomDesigner *designer, TvdxComponent *component)>;
QHash<QString, TvdxEditorDialog> &vdxEditorDialogs();
// False (nothing changed) when no dialog of that kind is present.
bool vdxRunEditorDialog(const QString &kind, TvdxCustomDesigner *designer, TvdxComponent *component);
