/*
 * Drives a real main window through its controls and its controller, and checks what arrives at
 * the fakes for dialogs, printer list, exporter, print sink and report library. Config file and
 * printer list must be in place before the window opens, and dialog answers must be queued before
 * the click that asks for them. On the Reports tab, Print saves the settings, exports the chosen
 * report and sends the result; on the ZPL tab it sends the text box without an export. The fakes
 * collect calls over a whole test, so tests clear them where a count is meant for one step. Font
 * scale parsing and line end conversion are tested without a window.
 */
#include "DemoFakes.h"
#include "app/uDemoData.h"
#include "app/uDemoSettings.h"
#include "app/uZPLController.h"
#include "platform/IniFile.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QFileInfo>
#include <QWindow>

using MainWindow = DemoWindowTest;

TEST_F(MainWindow, StartsWithTheDefaultsAndItsCaption)
{
    TfrmZPL &w = open();
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Morvane - Quennet, Inc."));
    EXPECT_EQ(w.CodePage->text(), QStringLiteral("^PW464^LS0"));
    EXPECT_EQ(w.Font->text(), QStringLiteral("U"));
    EXPECT_EQ(w.FontScale->text(), QStringLiteral("1.00")); // the C locale's decimal mark
    EXPECT_TRUE(w.PrintAB->isChecked());
    EXPECT_EQ(w.Density->currentText(), QStringLiteral("8 dpmm (203 dpi)"));
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    // No report is chosen yet, so there is nothing to design or to show.
    EXPECT_FALSE(w.DesignR->isEnabled());
    EXPECT_FALSE(w.ShowR->isEnabled());
    // No printer in the list: nothing to print to.
    EXPECT_FALSE(w.Print->isEnabled());
    // ShowZPL ends in the text box, so unlike Print it does not depend on a printer.
    EXPECT_TRUE(w.ShowZPL->isEnabled());
    const QStringList tabs = {w.PageControl1->tabText(0), w.PageControl1->tabText(1), w.PageControl1->tabText(2),
                              w.PageControl1->tabText(3)};
    EXPECT_EQ(tabs, (QStringList{"Reports", "ZPL text", "TSWeb", "TSPDF"}));
    // The window's own report: the embedded template with its data page and two report pages.
    ASSERT_NE(w.Report(), nullptr);
    EXPECT_TRUE(w.Report()->Errors().isEmpty()) << w.Report()->Errors().join('\n').toStdString();
    EXPECT_EQ(w.Report()->PagesCount(), 3);
    // Neither a database nor a remote connection problem at start.
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST_F(MainWindow, PrinterListFillsTheBoxOrLeavesPrinters)
{
    {
        // The inner scope ends this reference before open() is called a second time with a filled
        // list.
        TfrmZPL &w = open();
        // With index -1 and no items, the word can only be the box's own edit text, not an entry
        // that could be taken for a printer.
        EXPECT_EQ(w.Printers->currentText(), QStringLiteral("Printers"));
        EXPECT_EQ(w.Printers->currentIndex(), -1);
        EXPECT_EQ(w.Printers->count(), 0);
    }
    // The names must be set before open(), which fills the box and selects the first entry.
    printers.names = {QStringLiteral("A-Printer"), QStringLiteral("b-Printer")};
    TfrmZPL &w = open();
    EXPECT_EQ(w.Printers->count(), 2);
    EXPECT_EQ(w.Printers->currentIndex(), 0);
    EXPECT_EQ(w.Printers->currentText(), QStringLiteral("A-Printer"));
}

TEST_F(MainWindow, PrintNeedsAPrinterAndSaysWhereTheLabelsWent)
{
    printers.names = {QStringLiteral("A-Printer"), QStringLiteral("b-Printer")};
    TfrmZPL &w = open();
    EXPECT_TRUE(w.Print->isEnabled());
    EXPECT_TRUE(w.StatusBar->currentMessage().isEmpty());
    // Tab 1 holds the ZPL text, so no report has to be selected before printing.
    w.PageControl1->setCurrentIndex(1);
    w.Printers->setCurrentIndex(1);
    // A label counts when it has both ^XA and ^XZ, in either letter case. Two give the plural, one
    // the singular, and ~JA alone gives the third wording although it is sent all the same.
    const struct {
        const char *memo;
        const char *status;
    } cases[] = {
        {"^XA^FDa^FS^XZ\n^XA^FDb^FS^XZ\n", "2 labels sent to b-Printer"},
        {"^xa^FDa^FS^xz", "1 label sent to b-Printer"},
        {"~JA", "Sent to b-Printer (the text holds no complete label)"},
    };
    for (const auto &c : cases) {
        w.Memo1->setPlainText(QString::fromUtf8(c.memo));
        w.Controller()->PrintClick();
        EXPECT_EQ(w.StatusBar->currentMessage(), QString::fromUtf8(c.status)) << c.memo;
    }
    // A print that fails leaves no word of the one before.
    sink.error = QStringLiteral("print error 0: no printer selected");
    // The sink now fails with this text. The message must be the sink's own error word for word,
    // and the job count stays at the three from the loop because the failed one is not recorded.
    w.Controller()->PrintClick();
    EXPECT_TRUE(w.StatusBar->currentMessage().isEmpty());
    EXPECT_EQ(messages(), QStringList{sink.error});
    EXPECT_EQ(sink.jobs.size(), 3);
}

TEST_F(MainWindow, StoredSettingsReachTheControls)
{
    // Density is written in hexadecimal: 0x2 must be read as 2 and select the 300 dpi entry.
    // FontScale keeps its spelling, so 1.5 is shown as 1.5 and not reformatted to 1.50.
    ASSERT_TRUE(vdtest::writeFile(configPath(), "[Settings]\nDensity=0x2\nPrintAB=0\nFont=0\nFontScale=1.5\n"));
    TfrmZPL &w = open();
    EXPECT_EQ(w.Density->currentText(), QStringLiteral("12 dpmm (300 dpi)"));
    EXPECT_FALSE(w.PrintAB->isChecked());
    EXPECT_EQ(w.Font->text(), QStringLiteral("0"));
    EXPECT_EQ(w.FontScale->text(), QStringLiteral("1.5"));
}

TEST_F(MainWindow, DensityOutsideTheBoxLeavesItEmptyAndExportsAt8Dpmm)
{
    // 7 lies beyond the last entry of the box, so nothing may be selected, yet an export still
    // needs a density.
    ASSERT_TRUE(vdtest::writeFile(configPath(), "[Settings]\nDensity=7\n"));
    printers.names = {QStringLiteral("A-Printer")};
    TfrmZPL &w = open();
    EXPECT_EQ(w.Density->currentIndex(), -1);
    EXPECT_TRUE(w.Density->currentText().isEmpty());
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    w.Controller()->SelectRClick();
    w.Controller()->PrintClick();
    ASSERT_EQ(exporter.calls.size(), 1);
    // The empty selection is exported as 1, the value of the 8 dpmm entry, and neither -1 nor the
    // stored 7 gets through.
    EXPECT_EQ(exporter.calls[0].Density, 1);
}

TEST_F(MainWindow, PrintOnTheZplTabSendsTheTextUnchangedReadingNoSetting)
{
    printers.names = {QStringLiteral("A-Printer"), QStringLiteral("b-Printer")};
    TfrmZPL &w = open();
    w.Printers->setCurrentIndex(1);
    w.PageControl1->setCurrentIndex(1);
    // Settings that would stop an export do not matter here.
    w.FontScale->setText(QStringLiteral("not a number"));
    w.Density->setCurrentIndex(-1);
    // An empty box still makes a job with empty text, the umlaut must survive, and a line end
    // after the last line must be neither lost nor doubled.
    for (const QString &memo : {QString(), QStringLiteral("^XA^FDä^FS^XZ"), QStringLiteral("^XA\n^FDx^FS\n^XZ\n")}) {
        // Cleared in each round so that the count of one and jobs[0] belong to this text alone.
        sink.jobs.clear();
        w.Memo1->setPlainText(memo);
        w.Controller()->PrintClick();
        ASSERT_EQ(sink.jobs.size(), 1);
        EXPECT_EQ(sink.jobs[0].index, 1);
        EXPECT_EQ(sink.jobs[0].name, QStringLiteral("b-Printer"));
        // The box holds "\n" and the printer gets "\r\n". The text is copied first because
        // replace() changes the string it is called on.
        EXPECT_EQ(sink.jobs[0].text, QString(memo).replace("\n", "\r\n"));
    }
    EXPECT_TRUE(exporter.calls.isEmpty());
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST_F(MainWindow, PrintWithoutAReportOnlyOpensTheSelectionDialog)
{
    TfrmZPL &w = open();
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    // With no report chosen, Print asks for one and stops there: the selection takes effect, but
    // nothing is exported or sent until the next click.
    w.Controller()->PrintClick();
    // The prompt is recorded as the start folder, a bar, and then the file filters.
    EXPECT_EQ(prompts(QStringLiteral("OpenFileName")),
              QStringList{dir.path() + "|Report File (*.vd3);;Prepared Report File (*.vp3)"});
    EXPECT_EQ(w.Controller()->ReportFileName(), dir.file(QStringLiteral("label.vd3")));
    EXPECT_TRUE(exporter.calls.isEmpty());
    EXPECT_TRUE(sink.jobs.isEmpty());
    // The window was never shown, so isVisible() would be false for any child. isVisibleTo() tells
    // whether the label would appear together with its window.
    EXPECT_TRUE(w.LRepName->isVisibleTo(&w));
    EXPECT_EQ(w.LRepName->text(), QStringLiteral("label.vd3"));
    // The selection writes the PDF beside the report.
    EXPECT_EQ(reports.calls, QStringList{"pdf " + dir.file("label.vd3") + " " + dir.file("label.pdf")});
}

TEST_F(MainWindow, ExtensionDecidesTemplateOrPreparedReportCaseSensitively)
{
    struct Case {
        const char *name;
        bool prepared;
    };
    // Only a last extension of exactly .vp3 makes a prepared report. a.VP3 fails on letter case,
    // and a.vp3.vd3 counts as a template because its last extension is .vd3.
    const Case cases[] = {{"a.vd3", false}, {"a.vp3", true}, {"a.VP3", false}, {"a.vp3.vd3", false}};
    TfrmZPL &w = open();
    for (const Case &c : cases) {
        ui.QueueText(dir.file(QString::fromUtf8(c.name)));
        w.Controller()->SelectRClick();
        EXPECT_EQ(w.Controller()->IsPreparedReport(), c.prepared) << c.name;
        // A prepared report can be shown but not designed, so DesignR has to switch back on when a
        // template follows one.
        EXPECT_EQ(w.DesignR->isEnabled(), !c.prepared) << c.name;
        EXPECT_TRUE(w.ShowR->isEnabled());
    }
    ui.QueueText(QString()); // a cancelled dialog changes nothing
    w.Controller()->SelectRClick();
    // The last name chosen in the loop is still the current report after the cancel.
    EXPECT_EQ(w.Controller()->ReportFileName(), dir.file(QStringLiteral("a.vp3.vd3")));
}

TEST_F(MainWindow, SelectReportAsksBeforeReplacingItsPdf)
{
    TfrmZPL &w = open();
    // The old PDF has to lie beside the report before the selection, since its presence is what
    // brings up the question.
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("label.pdf")), "%PDF-1.4 old"));
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    ui.QueueAnswer(IDNO);
    w.Controller()->SelectRClick();
    // After No the PDF is not written, but the report stays selected and its PDF path is set. The
    // question itself is counted among the messages.
    EXPECT_TRUE(reports.calls.isEmpty());
    EXPECT_EQ(w.Controller()->PDFExportPath(), dir.file(QStringLiteral("label.pdf")));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("already exists")));
    // Each selection uses up one queued file name and one queued answer, so both are queued again
    // for the second round.
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    ui.QueueAnswer(IDYES);
    w.Controller()->SelectRClick();
    EXPECT_EQ(reports.calls.size(), 1);
}

TEST_F(MainWindow, ShowZplFillsTheTextSwitchesTabAndSendsNothing)
{
    printers.names = {QStringLiteral("A-Printer")};
    TfrmZPL &w = open();
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    w.Controller()->SelectRClick();
    w.PrinterInit->setText(QStringLiteral("~JA"));
    // A comma is typed here although the box starts with a point. It must reach the exporter as
    // the number 1.0, not as 100.
    w.FontScale->setText(QStringLiteral("1,00"));
    w.PrintAB->setChecked(false);
    w.Controller()->ShowZPLClick();
    ASSERT_EQ(exporter.calls.size(), 1);
    const TZplExportRequest &rq = exporter.calls[0];
    EXPECT_EQ(rq.ReportFile, dir.file(QStringLiteral("label.vd3")));
    EXPECT_FALSE(rq.Prepared);
    EXPECT_EQ(rq.Density, 1);
    EXPECT_EQ(rq.PrinterInit, QStringLiteral("~JA"));
    EXPECT_EQ(rq.CodePage, QStringLiteral("^PW464^LS0"));
    EXPECT_EQ(rq.PrinterFont, QStringLiteral("U"));
    EXPECT_DOUBLE_EQ(rq.FontScale, 1.0);
    EXPECT_FALSE(rq.PrintAsBitmap);
    EXPECT_TRUE(sink.jobs.isEmpty());
    EXPECT_FALSE(w.Controller()->Previewing());
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("^XA\n^FDHello^FS\n^XZ\n"));
    // Print on that tab sends the box: the exported bytes again.
    w.Controller()->PrintClick();
    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_EQ(sink.jobs[0].text.toUtf8(), exporter.result);
    // The count is still the one export from ShowZPLClick: Print on this tab took the text from
    // the box.
    EXPECT_EQ(exporter.calls.size(), 1);
}

// A job too large for the box: the box shows its first whole lines and how
// much it left out, and Print sends the whole job, from either tab (a test
// case each: every step over the 16 MB takes seconds).
QByteArray jobTooLargeForTheBox()
{
    // One label is 39 bytes here but 35 characters in the box, because three "\r" fall away and
    // the two bytes of the umlaut become one character. Mixing up the two counts would therefore
    // show in the tests.
    const QByteArray label = "^XA^CI28\r\n^FO21,17^FD\xC3\xA4 label^FS\r\n^XZ\r\n";
    QByteArray job;
    // The loop adds whole labels and stops once the job is more than 1000 bytes over the limit, so
    // it ends at most 1039 bytes over and on a complete ^XZ line.
    while (job.size() <= vdMaxMemoZplBytes + 1000)
        job += label;
    return job;
}

// The window with the job shown in the box.
class MainWindowTooLargeJob : public MainWindow {
protected:
    // GoogleTest makes a new fixture object for each test, so the job is built afresh per test and
    // serves as the reference for what was printed.
    const QByteArray job = jobTooLargeForTheBox();
    // The exporter's result is set before ShowZPLClick() fetches it. On return the ZPL tab is in
    // front and one export has been counted.
    TfrmZPL &showJob()
    {
        printers.names = {QStringLiteral("A-Printer")};
        exporter.result = job;
        TfrmZPL &w = open();
        ui.QueueText(dir.file(QStringLiteral("label.vd3")));
        w.Controller()->SelectRClick();
        w.Controller()->ShowZPLClick();
        return w;
    }
};

TEST_F(MainWindowTooLargeJob, IsSentWholeFromTheBox)
{
    TfrmZPL &w = showJob();
    EXPECT_TRUE(sink.jobs.isEmpty());
    const QString shown = w.Memo1->toPlainText();
    EXPECT_LT(shown.size(), vdMaxMemoZplBytes);
    // The note is the last line and has no line end of its own, so everything up to the last "\n"
    // is text of the job.
    const qsizetype note = shown.lastIndexOf(QLatin1Char('\n'));
    ASSERT_GT(note, 0);
    // Turning the shown part back into printer form makes it comparable byte for byte: it must be
    // a prefix of the job and end after a whole label, not in the middle of one.
    const QByteArray head = vdMemoTextForPrinter(shown.left(note + 1)).toUtf8();
    EXPECT_TRUE(job.startsWith(head));
    EXPECT_TRUE(head.endsWith("^XZ\r\n"));
    // Both numbers count bytes of the job with its "\r\n", not characters of the box, and are
    // written in the C locale whatever the default locale is.
    EXPECT_EQ(shown.mid(note + 1), QStringLiteral("... %1 of %2 bytes not shown; the whole job is printed.")
                                       .arg(QLocale::c().toString(job.size() - head.size()),
                                            QLocale::c().toString(job.size())));
    // Print on the box's tab sends the whole job, not the box.
    w.Controller()->PrintClick();
    ASSERT_EQ(sink.jobs.size(), 1);
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing two texts of many
    // megabytes, as EXPECT_EQ would.
    EXPECT_TRUE(sink.jobs[0].text.toUtf8() == job);
    // An edited box is sent as it stands.
    w.Memo1->setPlainText(QStringLiteral("^XA^XZ"));
    w.Controller()->PrintClick();
    ASSERT_EQ(sink.jobs.size(), 2);
    EXPECT_EQ(sink.jobs[1].text, QStringLiteral("^XA^XZ"));
}

TEST_F(MainWindowTooLargeJob, IsSentWholeFromTheReportsTab)
{
    TfrmZPL &w = showJob();
    ASSERT_EQ(w.PageControl1->currentIndex(), 1);
    ASSERT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("the whole job is printed.")));
    // Print on the reports tab exports again and sends the whole job, not the box.
    w.PageControl1->setCurrentIndex(0);
    w.Controller()->PrintClick();
    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_TRUE(sink.jobs[0].text.toUtf8() == job);
    // One export comes from ShowZPLClick() in showJob(), the second from this Print.
    EXPECT_EQ(exporter.calls.size(), 2);
}

TEST_F(MainWindow, PrintOnTheReportsTabExportsAndSends)
{
    printers.names = {QStringLiteral("A-Printer")};
    TfrmZPL &w = open();
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    w.Controller()->SelectRClick();
    w.Controller()->PrintClick();
    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_EQ(sink.jobs[0].name, QStringLiteral("A-Printer"));
    EXPECT_EQ(sink.jobs[0].text.toUtf8(), exporter.result);
    // Print leaves the Reports tab in front, where ShowZPLClick() would switch to the text.
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    // The first Print wrote every key.
    TIniFile ini(configPath());
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Settings")),
              (QStringList{"Density", "PrinterInit", "CodePage", "PrinterFinish", "PageInit", "FontScale", "Font",
                           "PrintAB"}));
}

TEST_F(MainWindow, FontScaleThatIsNoNumberStopsPrintAfterSaving)
{
    struct Case {
        const char *text;
        double value; // 0: refused
    };
    // Either decimal mark and blanks around the number are accepted. Zero, negative numbers, nan
    // and inf are refused although they can be read as a double, since a scale must be finite and
    // above zero.
    const Case cases[] = {{"1,00", 1.0}, {"1.5", 1.5}, {" 2 ", 2.0}, {"abc", 0}, {"0", 0}, {"-1", 0},
                          {"", 0},       {"1,2,3", 0}, {"nan", 0}, {"inf", 0}};
    TfrmZPL &w = open();
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    w.Controller()->SelectRClick();
    for (const Case &c : cases) {
        // The calls and messages of the round before, and those of the selection, must not count
        // in this round.
        exporter.calls.clear();
        ui.ClearPrompts();
        w.FontScale->setText(QString::fromUtf8(c.text));
        w.Controller()->PrintClick();
        // The text is saved, trimmed, before it is parsed, so a refused entry such as abc is found
        // in the file as well.
        EXPECT_EQ(vdLoadZplSettings(configPath()).Settings.FontScale, QString::fromUtf8(c.text).trimmed()) << c.text;
        if (c.value > 0) {
            ASSERT_EQ(exporter.calls.size(), 1) << c.text;
            EXPECT_DOUBLE_EQ(exporter.calls[0].FontScale, c.value);
        } else {
            EXPECT_TRUE(exporter.calls.isEmpty()) << c.text;
            // A refused scale is reported once, and no export is started.
            EXPECT_EQ(messages().size(), 1) << c.text;
        }
    }
}

TEST_F(MainWindow, UnwritableSettingsStopPrintButNotClosing)
{
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("blocker")), "x"));
    // The setup is filled by hand because the config path differs from the fixture's. It holds
    // plain pointers to the fakes, which the window goes on using after its construction, so they
    // must outlive it.
    TZplSetup s;
    const QString config = dir.file(QStringLiteral("blocker/config.ini"));
    s.ConfigPath = config;
    s.DatabaseFile = sampleDatabase();
    s.ExeFolder = dir.path();
    s.Exporter = &exporter;
    s.Sink = &sink;
    s.Printers = &printers;
    s.Reports = &reports;
    window = std::make_unique<TfrmZPL>(s);
    TfrmZPL &w = *window;
    w.show();
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    w.Controller()->SelectRClick();
    // Drops what the selection recorded, so that the message below comes from Print alone.
    ui.ClearPrompts();
    w.Controller()->PrintClick();
    EXPECT_TRUE(exporter.calls.isEmpty());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Unable to write to %1").arg(config)});
    ui.ClearPrompts();
    // The save fails here again and is reported again, but it must not hold the window open.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Unable to write to %1").arg(config)});
}

TEST_F(MainWindow, ClosingSavesTheSettings)
{
    TfrmZPL &w = open();
    w.show();
    w.PageInit->setText(QStringLiteral("^LH10,10"));
    w.close();
    EXPECT_EQ(vdLoadZplSettings(configPath()).Settings.PageInit, QStringLiteral("^LH10,10"));
}

TEST_F(MainWindow, LoadFromFileReadsZplAndRefusesBrokenText)
{
    TfrmZPL &w = open();
    const QString utf8 = dir.file(QStringLiteral("a.zpl"));
    // The "\r\n" line ends of the file become "\n" in the box, and the two bytes C3 A4 become one
    // umlaut.
    ASSERT_TRUE(vdtest::writeFile(utf8, "^XA\r\n^FD\xc3\xa4^FS\r\n^XZ"));
    ui.QueueText(utf8);
    w.Controller()->LoadFFClick();
    EXPECT_EQ(prompts(QStringLiteral("OpenFileName")), QStringList{dir.path() + "|ZPL File (*.zpl);;Text File (*.txt)"});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("^XA\n^FDä^FS\n^XZ"));

    const QString utf16 = dir.file(QStringLiteral("b.txt"));
    // FF FE is the byte order mark of little-endian UTF-16; the file is recognised by it and not
    // by its extension.
    QByteArray bytes("\xff\xfe", 2);
    const QString text = QStringLiteral("^XA^FDö^FS^XZ");
    // utf16() gives units in the byte order of the machine, which agree with the mark on a
    // little-endian one. Each unit is two bytes, hence the doubled size.
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(vdtest::writeFile(utf16, bytes));
    ui.QueueText(utf16);
    w.Controller()->LoadFFClick();
    EXPECT_EQ(w.Memo1->toPlainText(), text);

    const QString broken = dir.file(QStringLiteral("c.zpl"));
    // FF can never occur in UTF-8, and in the middle of the text FF FE is no byte order mark, so
    // neither reading fits.
    ASSERT_TRUE(vdtest::writeFile(broken, "^XA^FD\xff\xfe\xc3^FS^XZ"));
    ui.ClearPrompts();
    ui.QueueText(broken);
    w.Controller()->LoadFFClick();
    // A refused file leaves the box as it was, here with the text of the UTF-16 file. The same is
    // checked after the missing file and the device.
    EXPECT_EQ(w.Memo1->toPlainText(), text);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("not UTF-8"))) << messages()[0].toStdString();

    ui.QueueText(dir.file(QStringLiteral("missing.zpl")));
    w.Controller()->LoadFFClick();
    // The prompts are not cleared from here on, so the counts run on: two after the missing file,
    // three after the device.
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(w.Memo1->toPlainText(), text);

    // A device is no ZPL file (a FIFO would hold the window while it waits).
    ui.QueueText(QStringLiteral("/dev/null"));
    w.Controller()->LoadFFClick();
    ASSERT_EQ(messages().size(), 3);
    EXPECT_EQ(messages()[2], QStringLiteral("Cannot open /dev/null: Is a device"));
    EXPECT_EQ(w.Memo1->toPlainText(), text);
}

TEST_F(MainWindow, DesignAndShowFollowTheChoice)
{
    TfrmZPL &w = open();
    ui.QueueText(dir.file(QStringLiteral("a.vp3")));
    w.Controller()->SelectRClick();
    // Selecting a report records a PDF call of its own, which is dropped so that only the calls of
    // the next clicks are compared.
    reports.calls.clear();
    // This calls the handler directly, past the disabled button. For a prepared report it must do
    // nothing by itself, so only the show call is recorded.
    w.Controller()->DesignRClick();
    w.Controller()->ShowRClick();
    EXPECT_EQ(reports.calls, QStringList{"show " + dir.file("a.vp3") + " 1"});
    ui.QueueText(dir.file(QStringLiteral("a.vd3")));
    w.Controller()->SelectRClick();
    reports.calls.clear();
    w.Controller()->DesignRClick();
    EXPECT_EQ(reports.calls, QStringList{"design " + dir.file("a.vd3")});
}

TEST_F(MainWindow, BrokenDatabaseIsNamedAndTheWindowStarts)
{
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("bad.sqlite")), "not a database at all, just text"));
    TZplSetup s;
    s.ConfigPath = configPath();
    s.DatabaseFile = dir.file(QStringLiteral("bad.sqlite"));
    s.ExeFolder = dir.path();
    s.Exporter = &exporter;
    s.Sink = &sink;
    s.Printers = &printers;
    s.Reports = &reports;
    window = std::make_unique<TfrmZPL>(s);
    // One message that names the file is all that happens; the constructor goes on and fills the
    // controls with their defaults.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("bad.sqlite"))) << messages()[0].toStdString();
    EXPECT_EQ(window->CodePage->text(), QStringLiteral("^PW464^LS0"));
}

TEST_F(MainWindow, UnreachableRemoteDatabaseGivesTheFailureMessage)
{
    // A loopback port nobody listens on.
    ASSERT_TRUE(vdtest::writeFile(configPath(),
                                  "[Remote]\nServer=127.0.0.1\nPort=1\nDatabase=x\nUser=u\nPassword=p\nTable=t\n"));
    TfrmZPL &w = open();
    // Exactly one message: the remote failure is reported once, and the local database adds none.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("Failed to connect to the remote database: ")))
        << messages()[0].toStdString();
    EXPECT_FALSE(w.Data()->RemoteConnected());
    EXPECT_EQ(w.CodePage->text(), QStringLiteral("^PW464^LS0"));
}

TEST_F(MainWindow, MenuCommands)
{
    TfrmZPL &w = open();
    w.show();
    // The address is replaced before the action is triggered, and the fake shell records it
    // instead of starting a browser.
    w.SiteAddress = QStringLiteral("https://vendari.example/");
    w.aGoToSite->trigger();
    EXPECT_EQ(shell.urls, QList<QUrl>{QUrl(QStringLiteral("https://vendari.example/"))});
    w.aShowAbout->trigger();
    // The library's about box, shown modally through the UI provider.
    EXPECT_TRUE(messages().isEmpty());
    // Modal windows are recorded as prompts of their own kind, apart from messages, so the about
    // box is found by kind and caption.
    QStringList shown;
    for (const auto &p : ui.Prompts())
        if (p.kind == QLatin1String("ShowModal"))
            shown << p.caption;
    EXPECT_EQ(shown, QStringList{QStringLiteral("About Vendari")});
    EXPECT_EQ(w.aExit->text(), QStringLiteral("E&xit"));
    w.aExit->trigger();
    EXPECT_FALSE(w.isVisible());
    // Closing saved the settings.
    EXPECT_TRUE(QFile::exists(configPath()));
}

// On a display without a window manager the keyboard alone closes the
// window: it has the keys as it opens, Alt+F opens File (its captions those
// of the window with their mnemonics), and Exit, by its letter or Return,
// ends it, as Alt+F4 does from anywhere in the window. Closing saves the
// settings.
TEST_F(MainWindow, TheKeyboardAloneClosesTheWindow)
{
    using Key = std::pair<int, Qt::KeyboardModifiers>;
    const struct {
        const char *name;
        QList<Key> keys;
        bool throughFile;
    } cases[] = {
        {"Alt+F4", {{Qt::Key_F4, Qt::AltModifier}}, false},
        {"Alt+F4 in a box", {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_F4, Qt::AltModifier}}, false},
        {"Alt+F, X", {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_X, Qt::NoModifier}}, true},
        {"Alt+F, Return", {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_Return, Qt::NoModifier}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the round before would satisfy the check at the end, so it has to go first.
        QFile::remove(configPath());
        TfrmZPL &w = open();
        w.show();
        // The display hands over the focus some time after show(). Keys sent before that would
        // have no window to go to.
        ASSERT_TRUE(vdtest::waitUntil([&] { return QGuiApplication::focusWindow() == w.windowHandle(); }))
            << "the window has not the keys as it opens";
        QStringList menus;
        for (QAction *a : w.findChild<QMenuBar *>()->actions())
            menus << a->text();
        EXPECT_EQ(menus, (QStringList{"&File", "&Help"}));
        EXPECT_EQ(w.aExit->text().remove(u'&'), QStringLiteral("Exit"));
        EXPECT_EQ(w.aExit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
        for (const Key &k : c.keys) {
            // Where the keyboard goes, as a user's key does.
            QWindow *keys = QGuiApplication::focusWindow();
            ASSERT_TRUE(keys) << "no window has the keys";
            QTest::keyClick(keys, Qt::Key(k.first), k.second);
            QApplication::processEvents();
            if (k.first == Qt::Key_F) {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_TRUE(menu) << "Alt+F opened no menu";
                EXPECT_EQ(menu->objectName(), QStringLiteral("FileMenu"));
                // Exit is the only entry of the menu, which is why Return straight after Alt+F can
                // end the window.
                EXPECT_EQ(menu->actions(), QList<QAction *>{w.aExit});
            }
        }
        EXPECT_FALSE(w.isVisible()) << "the window is still open";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(QFile::exists(configPath())) << "closing did not save the settings";
    }
}

TEST_F(MainWindow, HandTypedDensitySelectsNothingAndExportsAt8Dpmm)
{
    TfrmZPL &w = open();
    ui.QueueText(dir.file(QStringLiteral("label.vd3")));
    w.Controller()->SelectRClick();
    w.Density->setCurrentIndex(3);
    w.Controller()->ShowZPLClick();
    // ShowZPLClick() switched to the text tab, so the first tab is brought back before the second
    // round.
    w.PageControl1->setCurrentIndex(0);
    // setEditText() does not change the current index. Without this line entry 3 would stay
    // selected behind the typed words.
    w.Density->setCurrentIndex(-1);
    w.Density->setEditText(QStringLiteral("300 dpi please"));
    w.Controller()->ShowZPLClick();
    ASSERT_EQ(exporter.calls.size(), 2);
    EXPECT_EQ(exporter.calls[0].Density, 3);
    EXPECT_EQ(exporter.calls[1].Density, 1);
    // The file keeps the empty selection as -1; the 1 is put in for the export only.
    EXPECT_EQ(vdLoadZplSettings(configPath()).Settings.Density, -1);
}

TEST(DemoFontScale, ParsesInTheLocaleThenWithEitherDecimalMark)
{
    struct Case {
        QLocale::Language language;
        const char *text;
        double value; // 0: refused
    };
    // The comma groups thousands in English and the point does so in German, yet "1,00" must give
    // 1 and not 100, and "1.5" must give 1.5 and not 15. "-0,5" and "0,00" are readable numbers
    // but refused as not above zero.
    const Case cases[] = {
        {QLocale::English, "1,00", 1.0}, {QLocale::English, "1.25", 1.25}, {QLocale::English, "0,5", 0.5},
        {QLocale::German, "1,00", 1.0},  {QLocale::German, "1.5", 1.5},    {QLocale::German, "2", 2.0},
        {QLocale::French, "1,25", 1.25}, {QLocale::French, "1.25", 1.25},  {QLocale::German, "1,2,3", 0},
        {QLocale::German, "x1", 0},      {QLocale::English, "-0,5", 0},   {QLocale::French, "0,00", 0},
    };
    // A default-constructed QLocale is the current default. It is kept and set again at the end
    // because the default holds for the whole process and would carry over into later tests.
    const QLocale old;
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(c.language));
        const QString text = QString::fromUtf8(c.text);
        if (c.value > 0) {
            EXPECT_DOUBLE_EQ(vdParseFontScale(text), c.value) << c.text << " " << QLocale().name().toStdString();
        } else {
            EXPECT_THROW(vdParseFontScale(text), EConvertError) << c.text << " " << QLocale().name().toStdString();
        }
    }
    QLocale::setDefault(old);
}

TEST_F(MainWindow, UpperCasePreparedExtensionPrintsAsATemplate)
{
    printers.names = {QStringLiteral("A-Printer")};
    TfrmZPL &w = open();
    // The two names differ only in the case of the extension: the first goes out as a template,
    // the second as a prepared report, and both are printed.
    for (const char *name : {"label.VP3", "label.vp3"}) {
        ui.QueueText(dir.file(QString::fromUtf8(name)));
        w.Controller()->SelectRClick();
        w.Controller()->PrintClick();
    }
    ASSERT_EQ(exporter.calls.size(), 2);
    EXPECT_FALSE(exporter.calls[0].Prepared);
    EXPECT_TRUE(exporter.calls[1].Prepared);
    EXPECT_EQ(sink.jobs.size(), 2);
}

// The box shows lines ending in "\n"; the printer gets "\r\n" back. A lone
// "\r" is data and stays.
TEST(ZplMemoText, LineEndsConvertBothWays)
{
    // Only a "\r" directly before "\n" belongs to the line end: "\r\r\n" loses one and keeps the
    // other, and "end\r" stays whole.
    const struct {
        const char *zpl, *memo;
    } cases[] = {
        {"", ""},
        {"^XA\r\n^XZ\r\n", "^XA\n^XZ\n"},
        {"a\rb\r\n", "a\rb\n"},
        {"\r\r\n", "\r\n"},
        {"end\r", "end\r"},
        {"\xC3\xA4\r\n", "\xC3\xA4\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vdZplToMemoText(QByteArray(c.zpl)), QString::fromUtf8(c.memo)) << c.zpl;
        // The expected text is built from the box's form, so "\r\n" in the box goes back out as
        // "\r\r\n", the bytes it came from.
        EXPECT_EQ(vdMemoTextForPrinter(QString::fromUtf8(c.memo)), QString::fromUtf8(c.memo).replace(QLatin1String("\n"), QLatin1String("\r\n"))) << c.memo;
    }
    // Typed in the box: each line end goes out as "\r\n".
    EXPECT_EQ(vdMemoTextForPrinter(QStringLiteral("^XA\n\n^XZ")), QStringLiteral("^XA\r\n\r\n^XZ"));
}

// The buttons of the Reports tab stand in two rows of common columns and
// keep their places and sizes when Select Report shows the file's name
// beside them; the row once shrank to make room for the name.
TEST_F(MainWindow, TheReportButtonsStayInLineAfterSelectReport)
{
    TfrmZPL &w = open();
    w.show();
    // Lets the layout settle, since positions read before that would not be the final ones.
    QApplication::processEvents();
    QPushButton *const rows[2][3] = {{w.SelectR, w.DesignR, w.ShowR}, {w.Button2, w.Button1, w.Button3}};
    // The six rectangles come out row after row, so index column and index column + 3 are the two
    // buttons that stand above each other.
    auto places = [&] {
        QList<QRect> r;
        for (const auto &row : rows)
            for (QPushButton *b : row)
                r << b->geometry();
        return r;
    };
    // Writes a picture only when VD_GRAB_DIR is set; otherwise it does nothing and no check
    // depends on it.
    auto save = [&](const char *name) {
        if (qEnvironmentVariableIsSet("VD_GRAB_DIR"))
            w.grab().save(qEnvironmentVariable("VD_GRAB_DIR") + QLatin1Char('/') + QLatin1String(name));
    };
    const QList<QRect> before = places();
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(before[column].left(), before[column + 3].left()) << column;
        EXPECT_EQ(before[column].width(), before[column + 3].width()) << column;
    }
    save("demo-before-select.png");
    // The name is long so that its label presses on the button row; a short one might fit without
    // moving anything.
    ui.QueueText(dir.file(QStringLiteral("a-label-template-of-the-warehouse-with-a-long-name.vd3")));
    QTest::mouseClick(w.SelectR, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(w.LRepName->isVisible());
    EXPECT_EQ(places(), before);
    save("demo-after-select.png");
}

// The main window closed while a job's progress window is up (no window
// active when the job began, as after a message box): the program ends once
// the job is over, instead of running on without a window.
TEST_F(MainWindow, ClosedDuringAJobsProgressWindowTheProgramEnds)
{
    library.exporter = true;
    library.reports = true;
    const QString templ = dir.file(QStringLiteral("serial-label.vd3"));
    // The template is copied into the test's folder because its PDF is written beside it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"), templ));
    TfrmZPL &w = open();
    w.show();
    QApplication::processEvents();
    bool closedDuringProgress = false;
    QTimer watch;
    // An interval of 0 fires whenever an event loop has nothing else to do, including while the
    // job processes events under its progress window.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("TvdxProgress") && w.isVisible()) {
                // close() says whether the window accepted the closing. The watch stops here so
                // that it acts once only.
                closedDuringProgress = w.close();
                watch.stop();
            }
    });
    // Runs once exec() has started the event loop. The watch is started before the click because
    // the click does not return until its handler has run the job.
    QTimer::singleShot(0, &w, [&] {
        QApplication::setActiveWindow(nullptr);
        ui.QueueText(templ);
        watch.start();
        QTest::mouseClick(w.SelectR, Qt::LeftButton, {}, w.SelectR->rect().center());
    });
    // Only a program that runs on meets this (gone with the test).
    QTimer deadline;
    deadline.setSingleShot(true);
    // Exit code 5 tells a program that ran on until the deadline from one that ended by itself
    // with 0.
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(5); });
    deadline.start(vdtest::kEventDeadlineMs);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(closedDuringProgress);
    // The PDF on disk shows that the job was finished and not cut off when the window closed.
    EXPECT_TRUE(QFileInfo::exists(vdChangeFileExt(templ, QStringLiteral(".pdf"))));
}
