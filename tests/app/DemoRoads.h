// The window's jobs that read the database, each run as a user runs it (a
// click on its button), and what each made: its labels or pages, with their
// texts.
#pragma once
#include "DemoFakes.h"
#include "app/uZPLController.h"
#include "common/PdfPages.h"
#include "designer/DesignerMenuClick.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "preview/control/vdxPreview.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <ostream>

// DesignReport: the pages of File > Preview in the designer that Design Report opens.
enum class DemoJob { Print, ShowZpl, SelectReportPdf, ShowReport, ExportPrint, DesignReport };

inline const char *demoJobName(DemoJob job)
{
    switch (job) {
    case DemoJob::Print: return "Print";
    case DemoJob::ShowZpl: return "ShowZpl";
    case DemoJob::SelectReportPdf: return "SelectReportPdf";
    case DemoJob::ShowReport: return "ShowReport";
    case DemoJob::ExportPrint: return "ExportPrint";
    case DemoJob::DesignReport: return "DesignReport";
    }
    return "";
}

inline void PrintTo(DemoJob job, std::ostream *os) { *os << demoJobName(job); }

// What a job made: labels or pages (0: nothing), what they say, and the
// messages the window gave meanwhile (the question whether to replace an
// older PDF left out).
struct DemoMade {
    int units = 0;
    QString text;
    QStringList said;
};

class DemoJobTest : public DemoWindowTest {
protected:
    // What every job needs that this machine lacks (python3 for Export -
    // Print's script, the PDF readers); empty when nothing.
    static QString jobToolsMissing()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            return QStringLiteral("python3 is not installed");
        return vdtest::PdfToolsMissing();
    }

    // The window over the library's export and reports and a printer of the
    // fake sink, shown, its labels written as texts (to be read back).
    TfrmZPL &openForJobs()
    {
        library.exporter = true;
        library.reports = true;
        printers.names = {QStringLiteral("Labels")};
        TfrmZPL &w = open();
        w.PrintAB->setChecked(false);
        return w;
    }

    // The window's database: a copy of the sample one, for the test to change.
    void copySampleDatabase()
    {
        databaseFile = dir.file(QStringLiteral("products.sqlite"));
        QFile::remove(databaseFile);
        ASSERT_TRUE(QFile::copy(sampleDatabase(), databaseFile));
        QFile::setPermissions(databaseFile, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Lines after the sample's twelve in the window's database (the copy),
    // copies of its first under names of their own.
    bool growTo(int lines)
    {
        return vdtest::runSqlite(databaseFile,
                                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 13 UNION ALL SELECT i + 1 FROM n WHERE "
                                                "i < %1) INSERT INTO DetailTable SELECT i, InvoiceID, Position, 'Line ' "
                                                "|| i, Quantity, Price, Amount, CertificateCode FROM n, DetailTable "
                                                "WHERE DetailID = 1;\n")
                                     .arg(lines)
                                     .toUtf8());
    }

    // Export - Print hands its PDF to a script that copies it (python3): a
    // [Scripts] section added to the settings file.
    void configureCopyScript()
    {
        const QString copy = dir.file(QStringLiteral("copy.py"));
        ASSERT_TRUE(vdtest::writeFile(copy, "import shutil, sys\nshutil.copyfile(sys.argv[1], sys.argv[2])\n"));
        const QByteArray before = QFileInfo::exists(configPath()) ? vdtest::readFile(configPath()) : QByteArray();
        ASSERT_TRUE(vdtest::writeFile(configPath(), before + QStringLiteral("[Scripts]\nInterpreter=python3\n"
                                                                            "SecondScript=%1\nReportPDF=%2\n")
                                                                 .arg(copy, dir.file(QStringLiteral("out/Report.pdf")))
                                                                 .toUtf8()));
    }

    static void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

    // The report the report jobs run (set by the test, chosen by SelectReportPdf).
    QString reportFile;

    // Chooses the report without writing its PDF (an older one is kept), for
    // the jobs that come after.
    void choose(TfrmZPL &w)
    {
        ASSERT_TRUE(vdtest::writeFile(vdChangeFileExt(reportFile, QStringLiteral(".pdf")), "%PDF-1.4\n%older\n"));
        ui.QueueText(reportFile);
        ui.QueueAnswer(IDNO);
        click(w.SelectR);
        ASSERT_EQ(w.Controller()->ReportFileName(), reportFile);
        ui.ClearPrompts();
    }

    DemoMade run(TfrmZPL &w, DemoJob job)
    {
        ui.ClearPrompts();
        DemoMade made;
        const QString pdf = vdChangeFileExt(reportFile, QStringLiteral(".pdf"));
        const QString ownPdf = w.Controller()->Environment().Scripts.ReportPDF;
        switch (job) {
        case DemoJob::Print: {
            const qsizetype before = sink.jobs.size();
            w.PageControl1->setCurrentIndex(0);
            click(w.Print);
            if (sink.jobs.size() > before)
                made = zplMade(sink.jobs.last().text);
            break;
        }
        case DemoJob::ShowZpl: {
            const QString earlier = QStringLiteral("earlier");
            w.PageControl1->setCurrentIndex(0);
            w.Memo1->setPlainText(earlier);
            click(w.ShowZPL);
            if (w.Memo1->toPlainText() != earlier)
                made = zplMade(w.Memo1->toPlainText());
            break;
        }
        case DemoJob::SelectReportPdf:
            QFile::remove(pdf);
            ui.QueueText(reportFile);
            click(w.SelectR);
            made = pdfMade(pdf);
            break;
        case DemoJob::ShowReport:
            TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
                made = previewMade(form);
                return int(mrOk);
            };
            click(w.ShowR);
            TvdxPreviewForm::ShowModalHook() = nullptr;
            break;
        case DemoJob::DesignReport:
            TvdxDesignerForm::ShowModalHook() = [&](TvdxDesignerForm *form) {
                form->show();
                QApplication::processEvents();
                TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *preview) {
                    made = previewMade(preview);
                    return int(mrOk);
                };
                vdxClickMenuPath(form, {form->FileMenu()}, vdxDesignerAction(form, QStringLiteral("PreviewCmd")));
                TvdxPreviewForm::ShowModalHook() = nullptr;
                form->SetModified(false);
                return int(mrOk);
            };
            click(w.DesignR);
            TvdxDesignerForm::ShowModalHook() = {};
            break;
        case DemoJob::ExportPrint:
            QFile::remove(ownPdf);
            click(w.Button3);
            made = pdfMade(ownPdf);
            break;
        }
        for (const QString &m : prompts(QStringLiteral("MessageBox")))
            if (!m.endsWith(QStringLiteral("Do you want to replace it?")) && !m.startsWith(QStringLiteral("Command: ")) &&
                !m.startsWith(QStringLiteral("Python Script ")))
                made.said << m;
        return made;
    }

private:
    // The pages a preview window shows once its report is built in it (or
    // its run said why not), with the texts of their memos.
    DemoMade previewMade(TvdxPreviewForm *form)
    {
        TvdxPreview *preview = form->PreviewControl();
        const qsizetype said = ui.Prompts().size();
        vdtest::waitUntil([&] {
            return !preview->Running() && (preview->PageCount() > 0 || ui.Prompts().size() > said);
        });
        DemoMade made;
        made.units = preview->PageCount();
        TvdxCustomPreviewPages *pages = preview->PreviewPages();
        for (int i = 0; pages && i < made.units; ++i)
            for (TvdxComponent *c : pages->GetPage(i)->AllObjects())
                if (auto *memo = qobject_cast<TvdxCustomMemoView *>(c))
                    made.text += memo->Text().trimmed() + u'\n';
        return made;
    }

    static DemoMade zplMade(const QString &zpl)
    {
        DemoMade made;
        made.units = int(zpl.count(QStringLiteral("^XZ")));
        made.text = zpl;
        return made;
    }

    static DemoMade pdfMade(const QString &pdf)
    {
        DemoMade made;
        if (!QFileInfo::exists(pdf))
            return made;
        const QList<vdtest::PdfPage> pages = vdtest::readPdfPages(pdf);
        EXPECT_FALSE(pages.isEmpty()) << "unreadable: " << pdf.toStdString();
        made.units = int(pages.size());
        for (const vdtest::PdfPage &page : pages) {
            for (const vdtest::PdfWord &word : page.words)
                made.text += word.text + u' ';
            made.text += u'\n';
        }
        return made;
    }
};
