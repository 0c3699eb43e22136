// The real designer window over a report title holding Memo1 and, when a
// test asks for one, a data set of the report's own: the set-up the window
// tests that work on a text object share.
#pragma once
#include "designer/DesignerWindowFixture.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"

#include <QStringList>

class TitleWindowFixture : public DesignerWindowFixture {
protected:
    struct TitleDesign {
        double titleHeight = 60;
        double memoWidth = 300;
        QString memoText = QStringLiteral("original");
        // The fields of the data set Customers (CustomersDS); none, no data set.
        QStringList customerFields;
    };

    // The title ReportTitle1 across the page, Memo1 on it at (20, 10), 30
    // high, and the data set on the report's data page (saved with the
    // template). Not shown yet: the test adds what it needs, then shows.
    void buildTitle(const TitleDesign &design)
    {
        if (!design.customerFields.isEmpty()) {
            for (int i = 0; i < report->PagesCount() && !dataPage; ++i)
                dataPage = qobject_cast<TvdxDataPage *>(report->Pages(i));
            ASSERT_TRUE(dataPage);
            customers = new TvdxUserDataSet(dataPage);
            customers->SetName(QStringLiteral("CustomersDS"));
            customers->SetUserName(QStringLiteral("Customers"));
            customers->SetFields(design.customerFields);
            report->DataSets()->Add(customers);
        }
        title = new TvdxReportTitle(page);
        title->SetName(QStringLiteral("ReportTitle1"));
        title->SetBounds(0, 0, 700, design.titleHeight);
        memo1 = new TvdxMemoView(title);
        memo1->SetName(QStringLiteral("Memo1"));
        memo1->SetBounds(20, 10, design.memoWidth, 30);
        memo1->SetText(design.memoText);
    }
    // The window at the size the tests' points are taken for, showing what
    // was built, active and done with the events that brings.
    void showActive()
    {
        form->resize(1200, 800);
        form->ReloadReport();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        QApplication::processEvents();
    }
    TvdxSyntaxMemo *codeEditor() const { return form->CodeWindow()->findChild<TvdxSyntaxMemo *>(); }

    TvdxDataPage *dataPage = nullptr;
    TvdxUserDataSet *customers = nullptr;
    TvdxReportTitle *title = nullptr;
    TvdxMemoView *memo1 = nullptr;
};
