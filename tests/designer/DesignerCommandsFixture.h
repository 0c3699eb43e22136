// A designer window offscreen over a report read from a template file:
// a data page and one report page whose master data band holds four memos
// (Memo1 10,5 50x20; Memo2 40,10 30x10; Memo3 100,30 20x40; Memo4 70,0 10x10).
// Shared by the command, toolbar and command-state tests.
#pragma once
#include "common/TestSupport.h"
#include "core/vdPictureCache.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/shell/commands/vdxDesignerActions.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>


#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>

// Builds a small report in memory, saves it to a temporary directory and opens that file in a
// designer window, so each test starts from a design that was really loaded. SetUp writes the
// template and calls open, which makes the report, the window and its actions object; the helpers
// then select objects, read menu actions and save the design for comparison. The window works on
// the report by pointer, so it must be deleted before the report is replaced or released. A test
// that opens a second template has to do that itself before calling open again.
class DesignerCommandsFixture : public ::testing::Test {
protected:
    using A = TvdxDesignerActions;

    void SetUp() override
    {
        // The provider goes in before a window exists, so prompts raised while loading or showing
        // are recorded in ui.
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        {
            // The inner scope destroys this source report before open runs, so the file is all
            // that reaches the window.
            TvdxReport src;
            auto *data = new TvdxDataPage(&src);
            data->SetName(QStringLiteral("Data"));
            auto *page = new TvdxReportPage(&src);
            page->SetName(QStringLiteral("Page1"));
            page->SetDefaults();
            auto *band = new TvdxMasterData(page);
            band->SetName(QStringLiteral("MasterData1"));
            // Left, top, width and height, as in the table below.
            band->SetBounds(0, 100, 700, 200);
            // Four memos: the fixture of the arranging commands.
            const long double bounds[4][4] = {{10, 5, 50, 20}, {40, 10, 30, 10}, {100, 30, 20, 40}, {70, 0, 10, 10}};
            for (int i = 0; i < 4; ++i) {
                auto *m = new TvdxMemoView(band);
                m->SetName(QStringLiteral("Memo%1").arg(i + 1));
                m->SetMemo({QStringLiteral("Text %1").arg(i + 1)});
                m->SetBounds(bounds[i][0], bounds[i][1], bounds[i][2], bounds[i][3]);
            }
            src.SaveToFile(file());
        }
        open();
    }
    // The template at path (the fixture's file when none) in a new window.
    void open(const QString &path = QString())
    {
        // Assigning here destroys the previous report, so form must no longer refer to it.
        report = std::make_unique<TvdxReport>();
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        // A failed assertion leaves open alone; a test body that called it would carry on with
        // form and actions as they were.
        ASSERT_TRUE(report->LoadFromFile(path.isEmpty() ? file() : path));
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        report->SetDesigner(form);
        // Closing must not free the window, because TearDown deletes it.
        form->FreeOnClose = false;
        form->resize(1024, 768);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        QApplication::processEvents();
        actions = A::Of(form);
        ASSERT_NE(actions, nullptr);
    }
    void TearDown() override
    {
        // Reverse order of creation: window, report, settings root, provider. Deleting a null form
        // is harmless when open stopped early.
        delete form;
        form = nullptr;
        report.reset();
        vdSetSettingsRoot(QString());
        provider.reset();
    }
    QString file() const { return dir.file(QStringLiteral("commands.vd3")); }
    QString templateText() const
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        report->SaveToStream(buf);
        return QString::fromUtf8(buf.data());
    }
    TvdxMemoView *memo(int i) const
    {
        // Looked up by name on each call, so the result is current even after an undo has replaced
        // objects. Numbers start at 1.
        return qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo%1").arg(i)));
    }
    void select(std::initializer_list<TvdxComponent *> list)
    {
        form->SelectedObjects()->Clear();
        for (TvdxComponent *c : list)
            form->SelectedObjects()->Add(c);
        // The list was changed directly, so the window has to be told.
        form->SelectionChanged(nullptr);
    }
    QString actionText(const char *name) const
    {
        QAction *a = vdxDesignerAction(form, QString::fromLatin1(name));
        // A missing action gives a text no caption has, so the comparison fails instead of
        // crashing.
        return a ? a->text() : QStringLiteral("<none>");
    }
    bool actionEnabled(const char *name) const
    {
        QAction *a = vdxDesignerAction(form, QString::fromLatin1(name));
        return a && a->isEnabled();
    }
    // The saved file read into a fresh report.
    std::unique_ptr<TvdxReport> saveAndReread()
    {
        EXPECT_TRUE(form->SaveFile(false));
        auto r = std::make_unique<TvdxReport>();
        // Reads from the name the report holds, which is the child template after a second open.
        EXPECT_TRUE(r->LoadFromFile(report->FileName()));
        return r;
    }
    int memoCount() const
    {
        int n = 0;
        for (TvdxComponent *c : report->AllObjects())
            if (qobject_cast<TvdxMemoView *>(c))
                ++n;
        return n;
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
    A *actions = nullptr;
};
