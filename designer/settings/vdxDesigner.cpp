/*
 * Keeps one process-wide stack of settings components and lets the newest decide which designer
 * commands are allowed. The constructor pushes a component and the destructor takes it out, so
 * Live() looks at the end of the list and CheckOp() tests the restrictions found there.
 * CreatePreviewPageSettings() puts a stricter component on top.
 */
#include "designer/settings/vdxDesigner.h"

#include "report/vdFont.h"

#include <QPointer>

namespace {

// Known to the class registry, so that form streaming finds the component.
const bool designerSettingsClassRegistered = [] {
    vdRegisterClass<TvdxDesigner>();
    return true;
}();

// Every settings component alive, oldest first; the last one is live. Held
// guarded, so one freed elsewhere never answers.
QList<QPointer<TvdxDesigner>> &designerSettingsStack()
{
    // Built on first call, so a component constructed during static initialisation still finds a
    // usable list.
    static QList<QPointer<TvdxDesigner>> stack;
    return stack;
}

} // namespace

TvdxDesigner::TvdxDesigner(TvdComponent *owner)
    : TvdComponent(owner), FDefaultScriptLanguage(QStringLiteral("VevuvaRirivo")), FDefaultFont(std::make_unique<TvdFont>()),
      FTemplatesExt(QStringLiteral("vd3"))
{
    Q_UNUSED(designerSettingsClassRegistered)
    FDefaultFont->SetName(QStringLiteral("Arial"));
    FDefaultFont->SetSize(10);
    designerSettingsStack().append(QPointer<TvdxDesigner>(this));
}

TvdxDesigner::~TvdxDesigner()
{
    // Only this one goes: an earlier component still alive is live again.
    QList<QPointer<TvdxDesigner>> &stack = designerSettingsStack();
    // Runs backwards so that removeAt() cannot shift an entry not yet visited.
    for (qsizetype i = stack.size() - 1; i >= 0; --i)
        if (!stack.at(i) || stack.at(i) == this)
            stack.removeAt(i);
}

TvdxDesigner *TvdxDesigner::Live()
{
    QList<QPointer<TvdxDesigner>> &stack = designerSettingsStack();
    while (!stack.isEmpty() && !stack.last())
        stack.removeLast();
    return stack.isEmpty() ? nullptr : stack.last().data();
}

bool TvdxDesigner::CheckOp(TvdxDesignerRestriction op)
{
    TvdxDesigner *live = Live();
    return !live || !live->Restrictions().Contains(op);
}

TvdxDesignerRestrictions TvdxDesigner::PreviewPageRestrictions()
{
    return {drDontDeletePage,   drDontCreatePage,    drDontCreateReport,       drDontLoadReport,
            drDontPreviewReport, drDontEditVariables, drDontChangeReportOptions};
}

std::unique_ptr<TvdxDesigner> TvdxDesigner::CreatePreviewPageSettings(TvdComponent *owner)
{
    // Has to be read before the new component exists: its constructor appends it to the stack, and
    // Live() would then return it with an empty set.
    TvdxDesigner *previous = Live();
    auto settings = std::make_unique<TvdxDesigner>(owner);
    TvdxDesignerRestrictions r = PreviewPageRestrictions();
    if (previous)
        r = r + previous->Restrictions();
    settings->SetRestrictions(r);
    return settings;
}

void TvdxDesigner::SetDefaultFont(TvdFont *v)
{
    if (v && v != FDefaultFont.get())
        FDefaultFont->Assign(v);
}

void TvdxDesigner::SetTemplatesExt(const QString &v)
{
    // Turns ".vd3" into "vd3", while a lone "." is kept and "..vd3" loses only its first dot.
    FTemplatesExt = v.size() > 1 && v.startsWith(QLatin1Char('.')) ? v.mid(1) : v;
}
