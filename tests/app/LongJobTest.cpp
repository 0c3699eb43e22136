// A long job of the demo's window shows its progress window to its end, the
// window behind it painting meanwhile, and stops from it (a click on Cancel,
// or Esc) at the point it shows, the export under way included: nothing is
// written or printed, an older file stays as it was, and the status line
// says that the job was stopped. Select Report's PDF says where it went.
#include "DemoRoads.h"
#include "app/uLibraryServices.h"
#include "designer/RunStopSupport.h"
#include "report/vdxClass_bases.h"

#include <QDirIterator>
#include <QStatusBar>
#include <QTimer>

namespace {

// A job run to its end.
constexpr int kLines = 60;
// A job to be stopped: enough pages that it still runs long after the window
// first shows a page past the first (its text changes at most every 50 ms,
// events go through every 15 ms) on the fastest machine. A page prepares
// faster than it exports as a PDF page, and a label faster still.
constexpr int kStopLines = 300;
constexpr int kPreparingStopLines = 3000;
constexpr int kLabelLines = 30000;

// What the job is run over.
enum class Source {
    Labels,      // the sample label template: its pages go out as they are made
    WholeFirst,  // the same with the page count on its labels: prepared whole, then exported
    Prepared,    // the labels as a prepared report (.vp3)
    Own,         // the window's own report (Export - Print)
};

struct StopCase {
    const char *name;
    DemoJob job;
    int lines; // of the window's database
    Source source;
    const char *at; // the window shows this and a page number of 2 or more when stopped
    TvdxRunStopper::How how;

    friend void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }
};

const char *const kExporting = "Exporting page ";
const char *const kPreparing = "Preparing page ";

// The page a progress text names after prefix, 0 when it names none.
int pageShown(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()).section(u' ', 0, 0).toInt() : 0;
}

// How often a progress window showed, and what it said last (its latest
// text, painted or not) when it went.
class ProgressWatch : public QObject {
public:
    int shown = 0;
    QString lastWords;
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (auto *p = qobject_cast<TvdxProgress *>(object)) {
            if (event->type() == QEvent::Show)
                ++shown;
            else if (event->type() == QEvent::Hide)
                lastWords = p->Message();
        }
        return false;
    }
};

class LongJob : public DemoJobTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 is not installed";
        if (const QString missing = jobToolsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        DemoJobTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(copySampleDatabase());
        ASSERT_NO_FATAL_FAILURE(configureCopyScript());
    }

    // What the window said in boxes, the question whether to replace an
    // older PDF left out.
    std::string said() const
    {
        QStringList r;
        for (const QString &m : messages())
            if (!m.endsWith(QStringLiteral("Do you want to replace it?")))
                r << m;
        return r.join(u'\n').toStdString();
    }

    // The window over the library, shown and active as after a user's start.
    TfrmZPL &shown()
    {
        TfrmZPL &w = openForJobs();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, vdtest::kEventDeadlineMs));
        return w;
    }

    QString labels()
    {
        const QString path = dir.file(QStringLiteral("serial-label.vd3"));
        if (!QFileInfo::exists(path))
            EXPECT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"), path));
        return path;
    }

    QString source(TfrmZPL &w, Source s)
    {
        switch (s) {
        case Source::Labels:
        case Source::Own:
            return labels();
        case Source::WholeFirst: {
            QByteArray templ = vdtest::readFile(labels());
            const QByteArray label = "Text=\"nr.:\"";
            EXPECT_TRUE(templ.contains(label));
            templ.replace(label, "Text=\"nr. of [TOTALPAGES#]:\"");
            const QString path = dir.file(QStringLiteral("serial-total.vd3"));
            EXPECT_TRUE(vdtest::writeFile(path, templ));
            return path;
        }
        case Source::Prepared: {
            const QString path = dir.file(QStringLiteral("serial-label.vp3"));
            const auto report = vdLoadReportFile(labels(), false, w.Data()->ComponentOwner());
            EXPECT_TRUE(report->PrepareReport(true));
            EXPECT_GT(report->PreviewPages()->Count(), 2);
            report->PreviewPages()->SaveToFile(path);
            return path;
        }
        }
        return QString();
    }

    // The files under the test's folder, the settings file left out (Print
    // saves it first).
    QStringList files() const
    {
        QStringList names;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            if (QFileInfo(name).fileName() != QLatin1String("config.ini"))
                names << name;
        }
        names.sort();
        return names;
    }

    // Clicks the job's button through the window system.
    static void press(TfrmZPL &w, QPushButton *button)
    {
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, button->mapTo(&w, button->rect().center()));
    }

    static QPushButton *buttonOf(TfrmZPL &w, DemoJob job)
    {
        switch (job) {
        case DemoJob::Print: return w.Print;
        case DemoJob::ShowZpl: return w.ShowZPL;
        case DemoJob::SelectReportPdf: return w.SelectR;
        case DemoJob::ExportPrint: return w.Button3;
        default: return nullptr;
        }
    }

    static TvdxProgress *shownProgress()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TvdxProgress *>(top); p && p->isVisible())
                return p;
        return nullptr;
    }
};

class LongJobStop : public LongJob, public ::testing::WithParamInterface<StopCase> {};

TEST_P(LongJobStop, TheProgressShowsAndItsStopEndsTheJobLeavingNothing)
{
    const StopCase &c = GetParam();
    ASSERT_TRUE(growTo(c.lines));
    TfrmZPL &w = shown();
    reportFile = source(w, c.source);
    const bool pdf = c.job == DemoJob::SelectReportPdf || c.job == DemoJob::ExportPrint;
    const QByteArray older = "%PDF-1.4\n%older\n";
    QString output;
    switch (c.job) {
    case DemoJob::SelectReportPdf:
        // Chosen again, its PDF beside it replaced as asked.
        output = vdChangeFileExt(reportFile, QStringLiteral(".pdf"));
        ASSERT_TRUE(vdtest::writeFile(output, older));
        ui.QueueText(reportFile);
        ui.QueueAnswer(IDYES);
        break;
    case DemoJob::ExportPrint:
        output = w.Controller()->Environment().Scripts.ReportPDF;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(output).absolutePath()));
        ASSERT_TRUE(vdtest::writeFile(output, older));
        break;
    default:
        ASSERT_NO_FATAL_FAILURE(choose(w));
        w.PageControl1->setCurrentIndex(0);
        w.Memo1->setPlainText(QStringLiteral("earlier"));
        break;
    }
    const QStringList before = files();
    ui.ClearPrompts();

    vdtest::PaintCounter painted;
    w.installEventFilter(&painted);
    int paintsAtPoint = -1;
    QStringList texts;
    TvdxRunStopper stopper(c.how, [] {
        if (TvdxProgress *p = shownProgress())
            p->CancelB()->click();
    });
    stopper.When = [&](TvdxProgress *progress) {
        const QString text = progress->LMessage()->text();
        if (texts.isEmpty() || texts.last() != text)
            texts << text;
        if (pageShown(text, QLatin1String(c.at)) < 2)
            return false;
        // The window behind keeps painting while the job runs.
        if (paintsAtPoint < 0) {
            paintsAtPoint = painted.paints;
            w.update();
            return false;
        }
        return painted.paints > paintsAtPoint;
    };
    stopper.OnShown = [&](TvdxProgress *progress) {
        vdtestExpectProgressOf(progress, &w);
        vdtestSaveGrab(vdtestStackedWindows({&w, progress}), QStringLiteral("demo-long-job-%1.png").arg(c.name));
    };
    press(w, buttonOf(w, c.job));
    w.removeEventFilter(&painted);

    EXPECT_TRUE(stopper.Shown()) << "the job ended before its window showed \"" << c.at
                                 << "2\" or more, the window behind painting meanwhile; it showed: "
                                 << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(stopper.Forced()) << "the stop did not end the job";
    if (c.how == TvdxRunStopper::How::Esc) {
        EXPECT_TRUE(stopper.HadKeys()) << "the progress window had not the keys";
    }
    const std::string stopped = pdf ? "The PDF export was stopped" : "The ZPL export was stopped";
    EXPECT_EQ(said(), stopped);
    EXPECT_EQ(w.StatusBar->currentMessage().toStdString(), stopped);
    if (pdf) {
        const QByteArray now = vdtest::readFile(output);
        EXPECT_TRUE(now == older) << "the older PDF was not kept: " << output.toStdString() << " holds "
                                  << now.left(8).toStdString() << "... of " << now.size() << " bytes";
    } else {
        EXPECT_TRUE(sink.jobs.isEmpty()) << "a stopped job was printed";
        EXPECT_EQ(w.Memo1->toPlainText().toStdString(), "earlier");
    }
    EXPECT_EQ(files().join(u'\n').toStdString(), before.join(u'\n').toStdString()) << "a file was left behind";
    EXPECT_EQ(shownProgress(), nullptr);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(QApplication::activeWindow(), &w) << "the window has not the keys again";
}

const StopCase kStopCases[] = {
    {"SelectReportLabels", DemoJob::SelectReportPdf, kStopLines, Source::Labels, kExporting,
     TvdxRunStopper::How::CancelClick},
    {"SelectReportLabelsByEsc", DemoJob::SelectReportPdf, kStopLines, Source::Labels, kExporting,
     TvdxRunStopper::How::Esc},
    {"SelectReportPreparedWholeWhilePreparing", DemoJob::SelectReportPdf, kPreparingStopLines, Source::WholeFirst,
     kPreparing, TvdxRunStopper::How::CancelClick},
    {"SelectReportPreparedWhole", DemoJob::SelectReportPdf, kStopLines, Source::WholeFirst, kExporting,
     TvdxRunStopper::How::Esc},
    {"SelectReportPreparedReport", DemoJob::SelectReportPdf, kStopLines, Source::Prepared, kExporting,
     TvdxRunStopper::How::CancelClick},
    {"ExportPrint", DemoJob::ExportPrint, kStopLines, Source::Own, kExporting, TvdxRunStopper::How::CancelClick},
    {"Print", DemoJob::Print, kLabelLines, Source::Labels, kExporting, TvdxRunStopper::How::Esc},
    {"ShowZpl", DemoJob::ShowZpl, kLabelLines, Source::Labels, kExporting, TvdxRunStopper::How::CancelClick},
};

INSTANTIATE_TEST_SUITE_P(Roads, LongJobStop, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

// Select Report after a print: one progress window from the job's start to
// its end, which says last that the report's last page went into the PDF;
// the status line then says where the PDF went instead of what the print did.
TEST_F(LongJob, SelectReportShowsItsProgressToTheEndAndSaysWhereThePdfWent)
{
    ASSERT_TRUE(growTo(kLines));
    TfrmZPL &w = shown();
    reportFile = labels();
    ASSERT_NO_FATAL_FAILURE(choose(w));
    press(w, w.Print);
    ASSERT_EQ(w.StatusBar->currentMessage().toStdString(), std::to_string(kLines) + " labels sent to Labels");

    ProgressWatch watch;
    qApp->installEventFilter(&watch);
    const QString pdf = vdChangeFileExt(reportFile, QStringLiteral(".pdf"));
    ui.ClearPrompts();
    ui.QueueText(reportFile);
    ui.QueueAnswer(IDYES);
    press(w, w.SelectR);
    qApp->removeEventFilter(&watch);

    EXPECT_EQ(said(), "");
    EXPECT_EQ(watch.shown, 1) << "the job's progress window was not one from start to end";
    EXPECT_EQ(pageShown(watch.lastWords, kExporting), kLines) << watch.lastWords.toStdString();
    EXPECT_EQ(vdtest::readPdfPages(pdf).size(), kLines);
    EXPECT_EQ(w.StatusBar->currentMessage().toStdString(),
              "PDF written to " + QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()).toStdString());
    vdtestSaveGrab(w.grab().toImage(), QStringLiteral("demo-after-select-pdf.png"));
}

// The window closed while its job's pages are being exported: the job goes
// on to its end (the PDF is written), and then the program ends.
TEST_F(LongJob, ClosedDuringTheExportTheProgramEndsOnceTheJobIsOver)
{
    ASSERT_TRUE(growTo(kLines));
    TfrmZPL &w = shown();
    reportFile = labels();
    const QString pdf = vdChangeFileExt(reportFile, QStringLiteral(".pdf"));
    bool closed = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (TvdxProgress *p = shownProgress(); p && pageShown(p->LMessage()->text(), kExporting) > 0) {
            closed = w.close();
            watch.stop();
        }
    });
    QTimer::singleShot(0, &w, [&] {
        ui.QueueText(reportFile);
        watch.start();
        press(w, w.SelectR);
    });
    // Only a program that runs on meets this (gone with the test).
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(5); });
    deadline.start(vdtest::kEventDeadlineMs);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(closed) << "the window was not closed during the export";
    EXPECT_EQ(vdtest::readPdfPages(pdf).size(), kLines);
}

} // namespace
