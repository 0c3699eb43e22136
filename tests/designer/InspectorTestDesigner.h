// A small designer standing in for the designer window: it keeps a selection,
// counts modifications and rebuilds its tool windows the way the window does
// after each one.
#pragma once
#include "report/vdxClass_bases.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <functional>

class InspectorTestDesigner : public TvdxCustomDesigner {
public:
    explicit InspectorTestDesigner(TvdxReport *report, bool previewDesigner = false)
        : TvdxCustomDesigner(nullptr, report, previewDesigner)
    {
    }
    void SetModified(bool value) override
    {
        TvdxCustomDesigner::SetModified(value);
        if (value)
            ++modifications;
        if (OnModified)
            OnModified();
    }
    void DisableInspectorUpdate() override { ++FInspectorLock; }
    void EnableInspectorUpdate() override { --FInspectorLock; }
    void UpdateInspector() override {}
    void ReloadObjects(bool) override {}
    void Lock() override {}
    void UpdateDataTree() override {}
    void UpdatePage() override {}
    bool IsDataTree(QObject *source) override { return source && source == dataTree; }
    QString GetDataSelectedAsExp() override { return dataExpression; }
    bool CheckOp(TvdxDesignerRestriction op) override { return !restrictions.contains(op); }

    int modifications = 0;
    std::function<void()> OnModified;
    QObject *dataTree = nullptr;
    QString dataExpression;
    QList<TvdxDesignerRestriction> restrictions;
};
