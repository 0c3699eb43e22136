// The demo's sample database made in a test's folder and bound to a
// template's data set, and the designer window over it, both as vd-design
// makes them from its command line (--db FILE --dataset NAME=QUERY FILE).
#pragma once
#include "common/TestSupport.h"
#include "ToolDataOptions.h"
#include "ToolReport.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

// The sample database as DIR/products.sqlite, its rows read by Binding.
inline void vdxOpenSampleData(const vdtest::TempDir &dir, const QString &binding, vdtool::TDataSets &data)
{
    const QString db = dir.file(QStringLiteral("products.sqlite"));
    ASSERT_TRUE(vdtest::runSqlite(db, vdtest::readFile(QStringLiteral(VD_SOURCE_DIR "/samples/products.sql"))));
    const QStringList args{QStringLiteral("--db"), db, QStringLiteral("--dataset"), binding};
    vdtool::TDataOptions options;
    for (int i = 0; i < args.size(); ++i)
        ASSERT_TRUE(options.Take(args, i));
    QString error;
    ASSERT_TRUE(data.Open(options, error)) << error.toStdString();
}

// A window as vd-design shows it over a report of the data sets' owner.
struct vdxSampleDataWindow {
    TvdxReport report;
    std::unique_ptr<TvdxDesignerForm> form;
    explicit vdxSampleDataWindow(TvdComponent *owner) : report(owner)
    {
        form.reset(vdCreateForm<TvdxDesignerForm>(nullptr, &report, false));
        form->FreeOnClose = false;
        report.SetDesigner(form.get());
        form->show();
        QApplication::processEvents();
    }
    // What vd-design does with its file: the window opens it, and the data
    // sets join the template.
    void open(const QString &file, const vdtool::TDataSets &data)
    {
        ASSERT_TRUE(form->LoadFile(file));
        data.LinkTo(report);
        form->UpdateDataTree();
        QApplication::processEvents();
    }
};
