// The windowless test designer with the calls the designer's dialogs make:
// Lock and ReloadReport counted, the script read from the report, and every
// SetSelection recorded.
#pragma once
#include "DesignerTestSupport.h"

#include <QPoint>
#include <QStringList>

class PeripheryTestDesigner : public EditingTestDesigner {
public:
    using EditingTestDesigner::EditingTestDesigner;

    struct Selection {
        TvdxComponent *Component;
        QString PropName;
        QPoint Start, End;
    };
    QList<Selection> Selections;
    int Locks = 0, Reloads = 0;

    void Lock() override { ++Locks; }
    void ReloadReport() override
    {
        ++Reloads;
        if (Report() && Report()->PagesCount() > 0)
            SetPage(Report()->Pages(Report()->PagesCount() > 1 ? 1 : 0));
        else
            SetPage(nullptr);
    }
    QStringList GetCode() override { return Report() ? Report()->ScriptText() : QStringList(); }
    void SetSelection(TvdxComponent *c, const QString &prop, QPoint start, QPoint end) override
    {
        Selections.append({c, prop, start, end});
    }
};
