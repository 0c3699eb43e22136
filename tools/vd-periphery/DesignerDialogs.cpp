/*
 * Builds a designer dialog by name, over a report and a designer window made just for it. The host
 * loads the optional file and opens the designer on it before the requested panel or dialog is
 * placed inside. The caller gets the host as a plain QDialog, and destroying it takes down the
 * dialog, the designer and the report in that order.
 */
#include "DesignerDialogs.h"

#include "designer/periphery/connections/vdxConnEditor.h"
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "designer/periphery/newitem/vdxNewItemForm.h"
#include "designer/periphery/options/vdxOptionsEditor.h"
#include "designer/periphery/wizard/vdxStdWizard.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdxClass.h"

#include <QVBoxLayout>
#include <cstdio>

const char *const vdPeripheryDesignerDialogNames = "find, options, newitem, wizard, dmpwizard, connections";

namespace {

// A dialog that keeps the design and its window alive while it is shown.
class DesignerHost : public QDialog {
public:
    explicit DesignerHost(const QString &file)
    {
        vdxRegisterReportClasses();
        vdxRegisterStdWizards();
        // A file that fails to load is reported on standard error only; the designer still opens
        // on the report.
        if (!file.isEmpty() && !report.LoadFromFile(file))
            std::fprintf(stderr, "vd-periphery: cannot load %s\n", qPrintable(file));
        designer = vdCreateForm<TvdxDesignerForm>(nullptr, &report, false);
        // The destructor deletes the designer, so the form must not free itself when it closes.
        designer->FreeOnClose = false;
        designer->SetPreferences(0);
        report.SetDesigner(designer);
        designer->ReloadReport();
    }
    // QWidget would delete the children by itself, but only after this body has run and the report
    // member is gone. Deleting them here, and then the designer, keeps the report alive for both.
    ~DesignerHost() override
    {
        // The dialogs go before the window they work on.
        qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        delete designer;
    }
    TvdxReport report;
    TvdxDesignerForm *designer = nullptr;
};

// Shows the inner dialog in place of the host (grab and exec see it).
class Forwarding : public DesignerHost {
public:
    using DesignerHost::DesignerHost;
    void adopt(QDialog *dialog)
    {
        setWindowTitle(dialog->windowTitle());
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        // Qt::Widget drops the window flags, so the dialog is laid out inside the host instead of
        // opening as a window of its own.
        dialog->setParent(this, Qt::Widget);
        l->addWidget(dialog);
        // Passes the result code on, so exec on the host returns what the inner dialog ended with.
        connect(dialog, &QDialog::finished, this, &QDialog::done);
        // Takes the larger value in each direction: a hint of 400x300 and a size of 300x500 give
        // 400x500.
        resize(dialog->sizeHint().expandedTo(dialog->size()));
    }
};

} // namespace

std::unique_ptr<QDialog> vdPeripheryDesignerDialog(const QString &name, const QString &file)
{
    // Built before the name is tested, so even an unknown name loads the file and creates a
    // designer before null is returned.
    auto host = std::make_unique<Forwarding>(file);
    if (name == QLatin1String("find")) {
        auto *panel = new TvdxSearchDesignForm(host.get());
        panel->SetDesigner(host->designer);
        auto *l = new QVBoxLayout(host.get());
        l->addWidget(panel);
        host->setWindowTitle(GetResStr(316));
        host->resize(260, 520);
    } else if (name == QLatin1String("options"))
        host->adopt(new TvdxOptionsEditor(host->designer));
    else if (name == QLatin1String("newitem"))
        host->adopt(new TvdxNewItemForm(host->designer));
    else if (name == QLatin1String("wizard") || name == QLatin1String("dmpwizard"))
        host->adopt(new TvdxStdWizardForm(nullptr, host->designer, &host->report, name == QLatin1String("dmpwizard")));
    else if (name == QLatin1String("connections")) {
        auto *dlg = new TvdxConnEditorForm;
        dlg->Report = &host->report;
        host->adopt(dlg);
    } else
        return nullptr;
    return host;
}
