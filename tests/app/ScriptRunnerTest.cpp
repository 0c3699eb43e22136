/*
 * Exercises the running of external Python scripts at two levels: direct calls to
 * RunExternalScript, and the window's export and select buttons that lead to it. Small fixture
 * scripts stand in for the real ones, and fakes record dialogs, message boxes, report calls and
 * opened URLs. A window test writes config.ini first, then opens the window, queues the dialog
 * answers in the order they will be asked for, triggers the handler, and finally compares the
 * recorded messages and the files left in the temporary directory. Button1Click uses the first
 * configured script, while Button2Click and Button3Click use the second.
 */
#include "DemoFakes.h"
#include "app/uLibraryServices.h"
#include "app/uScriptRunner.h"

#ifdef VD_HAVE_QTPDF
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#endif
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture scripts: each takes INPUT OUTPUT like the real ones.
const char *kCopy = "import shutil, sys\nshutil.copyfile(sys.argv[1], sys.argv[2])\nprint('copied')\n";
// Writes to both streams and then fails, so a single run shows that standard output and standard
// error are gathered into one text and that the exit code survives.
const char *kExit3 = "import sys\nsys.stdout.write('partial ')\nsys.stderr.write('trouble')\nsys.exit(3)\n";
// Reports success but never touches its output argument, which separates a zero exit code from a
// file that was really made.
const char *kNothing = "import sys\nsys.exit(0)\n";
// The four characters take 2, 3, 4 and 1 bytes in UTF-8, 10 in all, and 500 repeats give the
// total. Decoding the output piece by piece could split a character at a chunk boundary and
// corrupt it.
const char *kLong = "import sys\nsys.stdout.buffer.write(('ä€𝄞x' * 500).encode('utf-8'))\n"; // 5,000 bytes
// Sleeps past the per-test watchdog: only the time limit ends it in time.
const char *kHang = "import time\ntime.sleep(3600)\n";
// Writes to whatever output path it is handed and prints that path, so the file that appears shows
// which name the script was given.
const char *kArgs = "import sys\nopen(sys.argv[2], 'w').write('x')\nprint(sys.argv[2])\n";

// Searches the PATH for python3; an empty result means that none was found.
bool havePython()
{
    return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

} // namespace

// Adds the fixture scripts and the configuration to the window test base. The helpers work in the
// base's temporary directory, so they can be used only from a test body, after SetUp has run.
class ScriptRunner : public DemoWindowTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so the base setup is not run and the test body is
        // skipped rather than failed.
        if (!havePython())
            GTEST_SKIP() << "python3 is not installed";
        DemoWindowTest::SetUp();
    }

    // Writes a fixture script into the test directory and returns its full path. The check is
    // EXPECT because ASSERT needs a function returning void; a failed write is recorded and the
    // path is still returned.
    QString script(const char *name, const char *body)
    {
        const QString path = dir.file(QString::fromUtf8(name));
        EXPECT_TRUE(vdtest::writeFile(path, body));
        return path;
    }

    // Writes config.ini's Scripts section before the window opens.
    void configure(const QString &first, const QString &second, int limit = 120)
    {
        // The three-argument arg() fills %1 to %3 in one pass, so text inside one path is not
        // taken for a later placeholder; the limit then fills %4.
        const QString text = QStringLiteral("[Scripts]\nFirstScript=%1\nSecondScript=%2\nReportPDF=%3\nTimeLimit=%4\n")
                                 .arg(first, second, dir.file(QStringLiteral("out/Report.pdf")))
                                 .arg(limit);
        // A failed ASSERT leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(vdtest::writeFile(configPath(), text.toUtf8()));
    }

    // Selects a report whose PDF exists beside it.
    void selectReportWithPdf(TfrmZPL &w)
    {
        // Must exist before the selection below. It shares the base name of label.vd3, which this
        // helper does not create.
        ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("label.pdf")), "%PDF-1.4\n%fixture\n"));
        ui.QueueText(dir.file(QStringLiteral("label.vd3")));
        ui.QueueAnswer(IDNO); // keep the fixture PDF
        w.Controller()->SelectRClick();
        // Drops the prompts caused by the selection, so that a test can count messages from index
        // 0 for the action it is about.
        ui.ClearPrompts();
    }
};

TEST_F(ScriptRunner, ShowsCommandExitCodeAndOutput)
{
    const QString s = script("exit3.py", kExit3);
    const QString out = dir.file(QStringLiteral("o.pdf"));
    // The input name contains a space on purpose: the script gets it as one argument, and the
    // reported command line shows it in quotes.
    const TScriptRunResult r = RunExternalScript(QStringLiteral("python3"), s, QStringLiteral("in put.pdf"), out);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_FALSE(r.Succeeded());
    const QStringList m = messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], QStringLiteral("Command: \"python3\" \"%1\" \"in put.pdf\" \"%2\"").arg(s, out));
    EXPECT_EQ(m[1], QStringLiteral("Python Script Exit Code: 3"));
    EXPECT_EQ(m[2], QStringLiteral("Python Script Output: partial trouble"));
}

TEST_F(ScriptRunner, LongMultiByteOutputArrivesWhole)
{
    const QString s = script("long.py", kLong);
    const TScriptRunResult r = RunExternalScript(QStringLiteral("python3"), s, QStringLiteral("a"), dir.file("b"));
    EXPECT_EQ(r.Output.toUtf8().size(), 5000);
    EXPECT_EQ(r.Output, QString::fromUtf8("ä€𝄞x").repeated(500));
    EXPECT_EQ(messages().last(), QStringLiteral("Python Script Output: ") + r.Output);
}

// Both failures are thrown as EScriptRunError instead of being returned in the result. FAIL() is
// reached only if the call returns normally.
TEST_F(ScriptRunner, MissingInterpreterOrScriptIsAClearError)
{
    const QString s = script("copy.py", kCopy);
    try {
        RunExternalScript(QStringLiteral("no-such-python-here"), s, "a", dir.file("b"));
        FAIL();
    } catch (const EScriptRunError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Python interpreter not found: no-such-python-here"));
    }
    try {
        RunExternalScript(QStringLiteral("python3"), dir.file("missing.py"), "a", dir.file("b"));
        FAIL();
    } catch (const EScriptRunError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Script file not found: "))) << e.message().toStdString();
    }
}

TEST_F(ScriptRunner, TimeLimitEndsAHungScript)
{
    const QString s = script("hang.py", kHang);
    const TScriptRunResult r = RunExternalScript(QStringLiteral("python3"), s, "a", dir.file("b"), 500);
    EXPECT_TRUE(r.TimedOut);
    EXPECT_FALSE(r.Succeeded());
    // The notice about the stopped script takes the place that the exit code line has in a normal
    // run, after the command line.
    EXPECT_TRUE(messages()[1].contains(QStringLiteral("was stopped"))) << messages()[1].toStdString();
}

TEST_F(ScriptRunner, ExportWithoutAReportSaysSoWithoutADialog)
{
    TfrmZPL &w = open();
    w.Controller()->Button1Click();
    EXPECT_EQ(messages(), QStringList{"No PDF is selected to process. Please select a PDF first."});
    // messages() covers message boxes only, so the count of all prompts is what proves that no
    // file dialog came up.
    EXPECT_EQ(ui.Prompts().size(), 1);
}

TEST_F(ScriptRunner, ExportRunsTheFirstScriptOnAPdfName)
{
    configure(script("args.py", kArgs), script("copy.py", kCopy));
    TfrmZPL &w = open();
    selectReportWithPdf(w);
    ui.QueueText(dir.file(QStringLiteral("result.txt")));
    w.Controller()->Button1Click();
    // The recorded prompt joins the suggested file name and the filter with a bar. The suggestion
    // lies in the directory of the selected report.
    EXPECT_EQ(prompts(QStringLiteral("SaveFileName")), QStringList{dir.file("ProcessedOutput.pdf") + "|PDF File (*.pdf)"});
    // The typed name ended in .txt; its extension is replaced rather than added to, so result.txt
    // becomes result.pdf before the script runs.
    EXPECT_EQ(w.Controller()->ModifiedPDFPath(), dir.file(QStringLiteral("result.pdf")));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("result.pdf"))));
    EXPECT_EQ(messages().last(), QStringLiteral("PDF created successfully."));
}

// Exit code 0 is not enough for success. The old file must be gone as well, or its mere existence
// would pass for fresh output.
TEST_F(ScriptRunner, AStaleOutputIsNoSuccess)
{
    configure(script("nothing.py", kNothing), script("copy.py", kCopy));
    TfrmZPL &w = open();
    selectReportWithPdf(w);
    const QString out = dir.file(QStringLiteral("result.pdf"));
    ASSERT_TRUE(vdtest::writeFile(out, "%PDF old"));
    ui.QueueText(out);
    ui.QueueAnswer(IDYES); // replace it
    w.Controller()->Button1Click();
    const QStringList m = messages();
    // The five are the replace question, the command line, the exit code, the empty output and the
    // verdict.
    ASSERT_EQ(m.size(), 5);
    EXPECT_EQ(m[0], QStringLiteral("result.pdf already exists.\nDo you want to replace it?"));
    EXPECT_EQ(m[2], QStringLiteral("Python Script Exit Code: 0"));
    EXPECT_EQ(m[3], QStringLiteral("Python Script Output: "));
    EXPECT_EQ(m[4], QStringLiteral("Failed to create PDF."));
    // The script never touches this path, so it is the export that removed the old file.
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ScriptRunner, SelectPdfProcessesTheChosenFile)
{
    configure(script("nothing.py", kNothing), script("copy.py", kCopy));
    TfrmZPL &w = open();
    const QString in = dir.file(QStringLiteral("in.pdf"));
    ASSERT_TRUE(vdtest::writeFile(in, "%PDF-1.4\n"));
    ui.QueueText(in);
    // Answers the save dialog, which follows the open dialog. The name has no extension, and the
    // result is expected as processed.pdf.
    ui.QueueText(dir.file(QStringLiteral("processed")));
    w.Controller()->Button2Click();
    // isVisibleTo asks whether the label would show if the window did, so the check works without
    // showing the window.
    EXPECT_TRUE(w.LPDFName->isVisibleTo(&w));
    EXPECT_EQ(w.LPDFName->text(), QStringLiteral("in.pdf"));
    // Equal bytes show that copy.py, the second script, did the work; nothing.py would have left
    // no file.
    EXPECT_EQ(vdtest::readFile(dir.file(QStringLiteral("processed.pdf"))), QByteArray("%PDF-1.4\n"));
    EXPECT_EQ(messages().last(), QStringLiteral("PDF processed successfully."));
    EXPECT_TRUE(w.Controller()->PDFExportPath().isEmpty());
    // A cancelled open dialog hides the name again.
    ui.QueueText(QString());
    w.Controller()->Button2Click();
    EXPECT_FALSE(w.LPDFName->isVisibleTo(&w));
}

// Select PDF takes a PDF only: a template, a text named .pdf, a file that
// is gone, a device or a FIFO (that would hold the window while it waits
// for bytes) is refused with the file named, before anything is asked or run.
TEST_F(ScriptRunner, SelectPdfRefusesAFileThatIsNoPdf)
{
    configure(script("nothing.py", kNothing), script("copy.py", kCopy));
    TfrmZPL &w = open();
    w.show();
    const QString label = dir.file(QStringLiteral("product-label.vd3"));
    ASSERT_TRUE(vdtest::writeFile(label, vdtest::readFile(QStringLiteral(VD_SOURCE_DIR "/samples/product-label.vd3"))));
    const QString text = dir.file(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(vdtest::writeFile(text, "just some notes\n"));
    // A FIFO that would give a PDF's first bytes: held open here, so that
    // a read of it finds them at once rather than waiting (more than a
    // buffered read asks for, less than the pipe holds).
    const QString fifo = dir.file(QStringLiteral("fifo.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for both reading and writing does not wait for a peer on Linux. O_NONBLOCK
    // makes a write that does not fit fall short or fail instead of hanging the test. The
    // descriptor stays open until the loop ends, because closing the last one discards the bytes
    // in the pipe.
    const int held = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    // 9 bytes of header and 40,000 spaces make 40,009 bytes, below the 65,536 a Linux pipe holds
    // by default.
    const QByteArray pdfStart = "%PDF-1.4\n" + QByteArray(40000, ' ');
    ASSERT_EQ(::write(held, pdfStart.constData(), size_t(pdfStart.size())), pdfStart.size());
    const struct {
        QString chosen;
        QString says;
    } cases[] = {
        {label, label + QStringLiteral(" is not a PDF file; please select a PDF.")},
        {text, text + QStringLiteral(" is not a PDF file; please select a PDF.")},
        {dir.file(QStringLiteral("gone.pdf")), QStringLiteral("Cannot open ") + dir.file(QStringLiteral("gone.pdf"))},
        {QStringLiteral("/dev/zero"), QStringLiteral("Cannot open /dev/zero: Is a device")},
        {fifo, QStringLiteral("Cannot open %1: Is a FIFO").arg(fifo)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        // Each case starts with an empty record, so exactly one message means one refusal and
        // nothing carried over from the case before.
        ui.ClearPrompts();
        ui.QueueText(c.chosen);
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        ASSERT_EQ(messages().size(), 1);
        // Compares only the start, since a reason may follow the file name, as for the missing
        // file.
        EXPECT_TRUE(messages().first().startsWith(c.says)) << messages().first().toStdString();
        EXPECT_TRUE(prompts(QStringLiteral("SaveFileName")).isEmpty());
        EXPECT_FALSE(w.LPDFName->isVisibleTo(&w));
    }
    ::close(held);
}

TEST_F(ScriptRunner, ExportPrintShowsAndOpensTheProcessedPdf)
{
    configure(script("nothing.py", kNothing), script("copy.py", kCopy));
    // Stands in for the report's own PDF output and must be set before the click. The processed
    // file should carry these same bytes, as copy.py only copies them.
    reports.writeOwnPdf = [](const QString &p) { vdtest::writeFile(p, "%PDF-1.4\n%own\n"); };
    TfrmZPL &w = open();
    w.Controller()->Button3Click();
    // The processed name comes from the configured ReportPDF: out/Report.pdf becomes
    // out/Report_processed.pdf.
    const QString out = dir.file(QStringLiteral("out/Report_processed.pdf"));
    EXPECT_EQ(reports.calls, QStringList{"own " + dir.file("out/Report.pdf")});
    EXPECT_EQ(vdtest::readFile(out), QByteArray("%PDF-1.4\n%own\n"));
    EXPECT_EQ(w.ShownPdf(), out);
    EXPECT_EQ(shell.urls, QList<QUrl>{QUrl::fromLocalFile(out)});
    // Showing the PDF does not switch the tab; the user stays on the first one.
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
}

// A viewer that could not be started is said in a box naming the cause,
// the desktop's own opener included when its xdg-open is missing.
TEST_F(ScriptRunner, ExportPrintSaysWhyNoViewerStarted)
{
    configure(script("nothing.py", kNothing), script("copy.py", kCopy));
    reports.writeOwnPdf = [](const QString &p) { vdtest::writeFile(p, "%PDF-1.4\n%own\n"); };
    // Makes the fake opener answer with this reason. It still records the URL, so the test can see
    // that the opening was tried.
    shell.refusal = QStringLiteral("no viewer here");
    TfrmZPL &w = open();
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    const QString out = dir.file(QStringLiteral("out/Report_processed.pdf"));
    EXPECT_EQ(shell.urls, QList<QUrl>{QUrl::fromLocalFile(out)});
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages().last(), QStringLiteral("Cannot show %1: no viewer here").arg(out));

    const QByteArray path = qgetenv("PATH");
    // The real opener is used here, with a PATH holding only the test directory, where no xdg-open
    // exists. PATH belongs to the whole process, so it is put back before the check; later tests
    // look up python3 and xdg-open through it.
    qputenv("PATH", dir.path().toLocal8Bit());
    const QString why = TDesktopShellOpener().OpenUrl(QUrl::fromLocalFile(out));
    qputenv("PATH", path);
    EXPECT_TRUE(why.contains(QStringLiteral("xdg-open"))) << why.toStdString();
}

// Export - Print hands the processed PDF to the desktop's opener, which the
// install script brings (xdg-utils): the opener the demo looks for is there
// and answers as xdg-utils' own.
TEST(DesktopOpener, TheOpenerExportPrintNeedsIsInstalled)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    ASSERT_FALSE(opener.isEmpty()) << "no xdg-open: scripts/install-deps.sh installs xdg-utils";
    QProcess p;
    p.start(opener, {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("xdg-open ")) << opener.toStdString();
}

#ifdef VD_HAVE_QTPDF
TEST_F(ScriptRunner, TheProcessedPdfShowsInTheViewerOfItsTab)
{
    configure(script("nothing.py", kNothing), script("copy.py", kCopy));
    // A real two-page PDF stands in for the report's.
    reports.writeOwnPdf = [](const QString &p) {
        QPdfWriter writer(p);
        // Declared after the writer and therefore destroyed before it: painting ends first, and
        // the file is complete when the lambda returns and the script copies it.
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("page one"));
        writer.newPage();
        painter.drawText(100, 100, QStringLiteral("page two"));
    };
    TfrmZPL &w = open();
    w.show();
    w.Controller()->Button3Click();
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    w.PageControl1->setCurrentIndex(2);
    // The viewer is looked up by type inside the third tab. The pointer, like w, is no longer
    // valid once the window is reset at the end.
    auto *view = w.PageControl1->widget(2)->findChild<QPdfView *>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->document(), nullptr);
    EXPECT_EQ(view->document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(view->document()->pageCount(), 2);
    // The window goes with the document loaded.
    window.reset();
}
#endif

TEST_F(ScriptRunner, ExportPrintWithoutOutputSaysSo)
{
    // Both scripts exit with 0 and write nothing, so only the check for the output file can catch
    // the failure.
    configure(script("nothing.py", kNothing), script("nothing2.py", kNothing));
    reports.writeOwnPdf = [](const QString &p) { vdtest::writeFile(p, "%PDF-1.4\n"); };
    TfrmZPL &w = open();
    w.Controller()->Button3Click();
    EXPECT_EQ(messages().last(),
              QStringLiteral("PDF file does not exist: ") + dir.file(QStringLiteral("out/Report_processed.pdf")));
    EXPECT_TRUE(shell.urls.isEmpty());
}

TEST_F(ScriptRunner, TheWindowKeepsProcessingEventsWhileAScriptRuns)
{
    // The script ends well once its input file appears, and only the window's
    // own timer writes it: events must run while the script waits.
    const QString go = dir.file(QStringLiteral("go"));
    // Polls for its first argument up to 6,000 times at 0.02 seconds, about 120 seconds, then
    // exits with 1. The bound keeps it from running forever if the file never comes.
    const QString s = script("waits.py", "import os, sys, time\n"
                                         "for _ in range(6000):\n"
                                         "    if os.path.exists(sys.argv[1]):\n"
                                         "        sys.exit(0)\n"
                                         "    time.sleep(0.02)\n"
                                         "sys.exit(1)\n");
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only the first tick writes the file; later ticks just count.
        if (++ticks == 1)
            vdtest::writeFile(go, "go");
    });
    timer.start();
    // The timer can fire only if this call runs the event loop while it waits. If it blocked, the
    // file would never appear and the exit code could not be 0.
    const TScriptRunResult r = RunExternalScript(QStringLiteral("python3"), s, go, dir.file("b"));
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_GT(ticks, 0);
}

TEST_F(ScriptRunner, MissingInterpreterOrScriptIsNamedByTheWindow)
{
    struct Case {
        const char *interpreter;
        bool scriptThere;
        const char *message; // start of the error box text
    };
    // Each case breaks one thing only: a missing interpreter with a script that exists, then a
    // real interpreter with a missing script.
    const Case cases[] = {{"no-such-python-here", true, "Python interpreter not found: no-such-python-here"},
                          {"python3", false, "Script file not found: "}};
    for (const Case &c : cases) {
        const QString second = c.scriptThere ? script("copy.py", kCopy) : dir.file(QStringLiteral("gone.py"));
        const QString text = QStringLiteral("[Scripts]\nInterpreter=%1\nSecondScript=%2\nReportPDF=%3\n")
                                 .arg(QString::fromUtf8(c.interpreter), second, dir.file(QStringLiteral("Report.pdf")));
        // Written before open() in each round, so that the new window starts with this case's
        // settings.
        ASSERT_TRUE(vdtest::writeFile(configPath(), text.toUtf8()));
        reports.writeOwnPdf = [](const QString &p) { vdtest::writeFile(p, "%PDF-1.4\n"); };
        TfrmZPL &w = open();
        // Opening the window may have left prompts behind; clearing them lets the two expected
        // messages be counted exactly.
        ui.ClearPrompts();
        w.Controller()->Button3Click();
        const QStringList m = messages();
        ASSERT_EQ(m.size(), 2) << m.join('\n').toStdString(); // the command line, then the error
        EXPECT_TRUE(m[1].startsWith(QString::fromUtf8(c.message))) << m[1].toStdString();
        EXPECT_TRUE(shell.urls.isEmpty());
        // The window works on.
        w.PageControl1->setCurrentIndex(1);
        w.Controller()->PrintClick();
        // One print job after the error shows that the failed run left the controller usable.
        EXPECT_EQ(sink.jobs.size(), 1);
        // Jobs and window are both reset, so the next case counts from zero and opens a fresh
        // window.
        sink.jobs.clear();
        window.reset();
    }
}
