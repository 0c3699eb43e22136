// vd-zpl: exports a template to ZPL, lists the printers, and sends ZPL to a
// file or a label printer's queue as one raw job.
//
//   vd-zpl TEMPLATE.vd3 [--db FILE] [--dataset NAME=SOURCE]... [--vector] [--density NAME] (-o FILE | -P QUEUE)...
//   vd-zpl --raw FILE (-o FILE | -P QUEUE)...
//   vd-zpl --printers
//
// With --db each table of the SQLite file is a data set named like the
// table, its rows in rowid order (a table WITHOUT ROWID in its primary
// key's); --dataset binds a data set the template names to a table or a
// query. --density takes a name of the density table
// ("d8_dpmm_203_dpi", the default); --vector writes commands instead of one
// bitmap per label.
//
// Labels stream to every file and queue named as they are made, so jobs of
// any length run in little memory; on a terminal a progress line shows the
// labels done and the rate. Ctrl+C stops the job: no file is written and no
// queue gets anything.
#include "ToolCli.h"
#include "ToolReport.h"
#include "app/startup/vdObjectKinds.h"
#include "export/zpl/vdxExportZPL.h"
#include "export/zpl/vdxZplRawJob.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "platform/Interrupt.h"
#include "platform/CupsPrinterBackend.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const char kUsage[] =
    "usage: vd-zpl TEMPLATE.vd3 [--db FILE] [--dataset NAME=SOURCE]... [--vector] [--density NAME]\n"
    "              (-o FILE | -P QUEUE)...\n"
    "       vd-zpl --raw FILE (-o FILE | -P QUEUE)...\n"
    "       vd-zpl --printers\n"
    VD_TOOL_DATA_USAGE
    "  --vector                        ZPL commands instead of one bitmap per label\n"
    "  --density NAME                  a density of the table (d8_dpmm_203_dpi, the default)\n"
    "  -o FILE                         writes the ZPL to a file\n"
    "  -P QUEUE                        sends it to a printer queue as one raw job\n";

QString mm(double v) { return QString::number(v, 'g', 10); }

QString namedList(const TvdxNamedNumbers &list)
{
    QStringList parts;
    for (const TvdxNamedNumber &e : list)
        parts << QStringLiteral("%1 (%2)").arg(e.name).arg(e.number);
    return parts.join(QStringLiteral(", "));
}

// The printers and their geometry; 1 when the print server cannot be asked
// or the list does not reach standard output.
int listPrinters()
{
    TvdxPrinters *printers = vdxGlobalPrinters();
    const QString def = printers->GetDefaultPrinterName().trimmed();
    // Made whole first: a stream straight onto standard output would lose
    // the cause of a write that fails.
    QString list;
    QTextStream out(&list);
    // An empty list from a server that is down is no list at all.
    const QString unasked = printers->HasPhysicalPrinters() ? QString() : vdCupsServerProblem();
    if (!unasked.isEmpty())
        vdtool::Fail(unasked + QStringLiteral("; geometry from the virtual printer"));
    else if (!printers->HasPhysicalPrinters())
        out << "no printers installed; geometry from the virtual printer\n";
    for (int i = 0; i < printers->Count(); ++i) {
        TvdxCustomPrinter *p = printers->Items(i);
        p->Init();
        const bool isDefault = printers->HasPhysicalPrinters() ? p->Name().compare(def, Qt::CaseInsensitive) == 0
                                                               : true;
        out << (isDefault ? "* " : "  ") << p->Name() << (isDefault ? " (default)" : "") << "\n";
        if (!p->Initialized()) {
            out << "    not readable" << (p->LastError().isEmpty() ? QString() : ": " + p->LastError()) << "\n";
            continue;
        }
        if (p->Paper() == 0) // the virtual printer answers geometry once a paper is chosen
            p->SetViewParams(p->DefPaper(), p->DefPaperWidth(), p->DefPaperHeight(), p->DefOrientation());
        out << "    papers: " << namedList(p->Papers()) << "\n";
        out << "    bins: " << namedList(p->Bins()) << "\n";
        out << "    dpi: " << p->DPI().x() << " x " << p->DPI().y() << "\n";
        out << "    paper: " << p->Paper() << ", " << mm(p->PaperWidth()) << " x " << mm(p->PaperHeight())
              << " mm\n";
        out << "    margins: left " << mm(p->LeftMargin()) << ", top " << mm(p->TopMargin()) << ", right "
              << mm(p->RightMargin()) << ", bottom " << mm(p->BottomMargin()) << " mm\n";
    }
    out.flush();
    const QByteArray bytes = list.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return vdtool::FinishOutput(unasked.isEmpty() ? 0 : 1);
}

// Writes what it is given to every output in turn, gathered into pieces of
// 64 KiB: a label is a few hundred bytes, and a system call each cost a
// quarter of a quick job. On a live output (a device, a FIFO, standard
// output) bytes wait at most a tenth of a second, so a printer behind it
// still gets slow labels as they come. The first refusal fails the write
// (or the closing Drain) with that output's reason.
class VdZplTee : public QIODevice {
public:
    VdZplTee(std::vector<QIODevice *> outputs, bool live) : m_outputs(std::move(outputs)), m_live(live)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Writes out what is gathered; false once any write was refused.
    bool Drain()
    {
        if (m_failed)
            return false;
        if (m_pending.isEmpty())
            return true;
        for (QIODevice *out : m_outputs)
            if (out->write(m_pending) != m_pending.size()) {
                setErrorString(out->errorString());
                m_failed = true;
                break;
            }
        m_pending.resize(0);
        return !m_failed;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (m_failed)
            return -1;
        if (m_pending.isEmpty())
            m_waiting.start();
        m_pending.append(data, len);
        if (m_pending.size() >= kPiece || (m_live && m_waiting.elapsed() >= kMaxWaitMs))
            if (!Drain())
                return -1;
        return len;
    }

private:
    static constexpr qsizetype kPiece = 64 * 1024;
    static constexpr qint64 kMaxWaitMs = 100;
    std::vector<QIODevice *> m_outputs;
    QByteArray m_pending;
    bool m_live;
    QElapsedTimer m_waiting;
    bool m_failed = false;
};

// The progress line on a terminal: labels done and the rate, a few times a second.
class VdZplProgress {
public:
    VdZplProgress() : m_tty(::isatty(STDERR_FILENO) == 1) { m_clock.start(); }
    ~VdZplProgress() { Done(); }
    void Labels(qint64 n)
    {
        m_labels = n;
        if (m_tty && (m_shown.isValid() ? m_shown.elapsed() >= 200 : m_clock.elapsed() >= 200))
            show();
    }
    void Done()
    {
        if (m_tty && m_shown.isValid()) {
            show();
            QTextStream err(stderr);
            err << Qt::endl;
        }
        m_tty = false;
    }

private:
    void show()
    {
        const double seconds = std::max<qint64>(m_clock.elapsed(), 1) / 1000.0;
        QTextStream err(stderr);
        err << "\rvd-zpl: " << m_labels << " labels, " << qint64(double(m_labels) / seconds)
                            << " labels/s " << Qt::flush;
        m_shown.start();
    }
    bool m_tty;
    qint64 m_labels = 0;
    QElapsedTimer m_clock, m_shown;
};

// Where the ZPL goes: every file (each written whole or not at all) and
// every queue's raw job (each printed whole or not at all), the same bytes.
struct Outputs {
    std::vector<std::unique_ptr<TvdAtomicFile>> files;
    std::vector<std::unique_ptr<TvdxZplRawJobStream>> jobs;
    std::unique_ptr<VdZplTee> tee;
    QStringList inPlace; // the files that replaced the old ones
};

// "A was written", "A and B were not written".
QString filesThat(const QStringList &names, const char *state)
{
    return QStringLiteral("%1 %2 %3")
        .arg(names.join(QStringLiteral(" and ")), names.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
             QLatin1String(state));
}

// What the outputs hold once anything is in place or queued ("A was
// written, B was not written, queue Q has job 12 (cancel Q-12 withdraws
// it)"); empty while nothing is. A file the line names already is left out.
QString madeSoFar(const Outputs &outputs, const QString &named = QString())
{
    QStringList queued, notQueued;
    for (const auto &job : outputs.jobs) {
        if (!job->Committed())
            notQueued << job->Queue();
        else if (job->JobId() > 0)
            queued << QStringLiteral("queue %1 has job %2 (cancel %1-%2 withdraws it)")
                          .arg(job->Queue())
                          .arg(job->JobId());
        else
            queued << QStringLiteral("queue %1 has its job").arg(job->Queue());
    }
    if (outputs.inPlace.isEmpty() && queued.isEmpty())
        return QString();
    QStringList unwritten;
    for (const auto &file : outputs.files)
        if (!outputs.inPlace.contains(file->fileName()) && file->fileName() != named)
            unwritten << file->fileName();
    QStringList parts;
    if (!outputs.inPlace.isEmpty())
        parts << filesThat(outputs.inPlace, "written");
    if (!unwritten.isEmpty())
        parts << filesThat(unwritten, "not written");
    parts << queued;
    if (queued.isEmpty() && !notQueued.isEmpty())
        parts << QStringLiteral("nothing was printed");
    else if (!notQueued.isEmpty())
        parts << QStringLiteral("%1 %2 got no job")
                     .arg(notQueued.size() == 1 ? QStringLiteral("queue") : QStringLiteral("queues"),
                          notQueued.join(QStringLiteral(" and ")));
    return parts.join(QStringLiteral(", "));
}

// What a stop leaves, as it stands.
QString stopLine(const Outputs &outputs)
{
    const QString made = madeSoFar(outputs);
    return QStringLiteral("stopped; ") + (made.isEmpty() ? QStringLiteral("nothing was written or printed") : made);
}

// A failure after an output was made says what stands, as a stop does.
QString failedAfter(const QString &failure, const Outputs &outputs, const QString &failedFile = QString())
{
    const QString made = madeSoFar(outputs, failedFile);
    return made.isEmpty() ? failure : failure + QStringLiteral("; ") + made;
}

struct Options {
    QString templ, raw;
    QStringList files, queues; // every output named, in order
    vdtool::TDataOptions data;
    bool vector = false;
    int density = TvdxZPLExport::d8_dpmm_203_dpi;
    bool printers = false;
};

// Nothing half-made stays: no file not yet in place is written, every job is withdrawn.
void dropAll(Outputs &outputs)
{
    for (const auto &job : outputs.jobs)
        job->Discard();
    for (const auto &file : outputs.files)
        file->discard();
}

// Ctrl+C or SIGTERM: nothing half-made stays, and the tool ends without
// freeing what it built.
[[noreturn]] void stopped(Outputs &outputs)
{
    dropAll(outputs);
    vdtool::Stopped(stopLine(outputs));
}

// The template read over its data, before any output is opened: an output
// that is a file the template reads (an ancestor, a linked picture) is
// refused now. Answers -1, or the exit code (the cause said).
int loadTemplate(const Options &o, vdtool::TDataSets &data, std::unique_ptr<TvdxReport> &report)
{
    QString error;
    if (!data.Open(o.data, error)) {
        // A stop while a locked file was waited for is no failure of the data.
        if (vdInterruptRequested())
            vdtool::Stopped(stopLine(Outputs()));
        return vdtool::Fail(error);
    }
    // Made with the data sets' owner: the template finds them by name.
    report = std::make_unique<TvdxReport>(data.Owner());
    if (!vdtool::LoadTemplate(*report, o.templ, error))
        return vdtool::Fail(error);
    data.AddTo(*report);
    return vdtool::RefuseOutputOverReport(*report);
}

// The template prepared over the data and exported to the outputs; false with the message in error.
bool exportTemplate(TvdxReport &report, Outputs &outputs, const Options &o, QString &error)
{
    QIODevice &out = *outputs.tee;
    TvdxZPLExport filter(nullptr, true);
    filter.SetPrintAsBitmap(!o.vector);
    filter.SetFZplDensity(TvdxZPLExport::TZplDensity(o.density));
    filter.SetShowProgress(false);
    filter.SetStream(&out);
    VdZplProgress progress;
    report.OnProgress = [&progress](TvdxReport *r, TvdxReport::TvdxProgressType type, int page) {
        if (type == TvdxReport::ptExporting)
            progress.Labels(page);
        if (vdInterruptRequested())
            r->SetTerminated(true);
    };
    bool ok = false;
    try {
        ok = report.PrepareAndExport(&filter);
    } catch (const Exception &e) {
        report.AddError(e.message());
    }
    progress.Done();
    report.OnProgress = nullptr;
    filter.SetStream(nullptr);
    if (vdInterruptRequested())
        stopped(outputs);
    if (ok) {
        // Labels of a template the quick road refuses take longer; the user
        // can change what is named. A run that failed says only its cause.
        if (!filter.LastJobEngineReason().isEmpty())
            vdtool::Fail(QStringLiteral("labels went through the report engine, which is slower: ")
                             + filter.LastJobEngineReason(),
                         0);
        // Labels that carry a barcode's stand-in instead of its symbol are
        // written as they should be, but the user hears of each such barcode.
        for (const QString &warning : filter.Warnings())
            vdtool::Fail(QStringLiteral("warning: %1 (leave out --vector)").arg(warning), 0);
    } else {
        error = QStringLiteral("export failed%1%2")
                    .arg(report.Errors().isEmpty() ? QString() : QStringLiteral(": ") + report.ErrorMessage().trimmed(),
                         vdtool::UnboundDataSetHint(report));
        return false;
    }
    return true;
}

// Bytes at the end of data that start a UTF-8 sequence the data cuts short.
qsizetype vdZplCutSequence(const QByteArray &data)
{
    for (qsizetype back = 1; back <= 3 && back <= data.size(); ++back) {
        const uchar c = uchar(data[data.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Copies the raw ZPL file (named name) to out in pieces; it must be UTF-8 text.
bool copyRaw(QFile &in, const QString &name, QIODevice &out, QString &error)
{
    QByteArray carry;
    while (!in.atEnd()) {
        if (vdInterruptRequested()) {
            error = QStringLiteral("stopped");
            return false;
        }
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            error = "cannot read " + name + ": " + in.errorString();
            return false;
        }
        // Raw jobs carry text; bytes that are no UTF-8 would not arrive as they are.
        QByteArray text = carry + chunk;
        carry = text.right(vdZplCutSequence(text));
        text.chop(carry.size());
        if (QString::fromUtf8(text).toUtf8() != text) {
            error = name + " is not UTF-8 text";
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            error = out.errorString();
            return false;
        }
    }
    if (!carry.isEmpty()) {
        error = name + " is not UTF-8 text";
        return false;
    }
    // An empty job would print nothing and pass for done.
    if (in.pos() == 0) {
        error = name + " is empty: there is nothing to print";
        return false;
    }
    return true;
}

bool parse(const QStringList &args, Options &o, QString &error)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &v) {
            if (i + 1 >= args.size()) {
                error = a + QStringLiteral(" needs a value");
                return false;
            }
            v = args[++i];
            return true;
        };
        if (o.data.Take(args, i)) {
            continue;
        } else if (a == QLatin1String("--printers")) {
            o.printers = true;
        } else if (a == QLatin1String("--vector")) {
            o.vector = true;
        } else if (a == QLatin1String("-P")) {
            QString queue;
            if (!value(queue))
                return false;
            // Each queue gets one job: a second would print the labels again.
            if (o.queues.contains(queue, Qt::CaseInsensitive)) {
                error = QStringLiteral("the queue %1 is named twice").arg(queue);
                return false;
            }
            o.queues << queue;
        } else if (a == QLatin1String("-o")) {
            QString file;
            if (!value(file))
                return false;
            o.files << file;
        } else if (a == QLatin1String("--raw")) {
            QString file;
            if (!value(file) || !vdtool::TakeOneFile(a, file, o.raw, error))
                return false;
        } else if (a == QLatin1String("--density")) {
            QString name;
            if (!value(name))
                return false;
            const QMetaEnum e = QMetaEnum::fromType<TvdxZPLExport::TZplDensity>();
            bool ok = false;
            o.density = e.keyToValue(name.toLatin1().constData(), &ok);
            if (!ok) {
                QStringList names;
                for (int k = 0; k < e.keyCount(); ++k)
                    names << QString::fromLatin1(e.key(k));
                error = QStringLiteral("unknown density %1 (one of %2)").arg(name, names.join(QStringLiteral(", ")));
                return false;
            }
        } else if (vdtool::IsOption(a)) {
            error = QStringLiteral("unknown option ") + a;
            return false;
        } else if (!o.templ.isEmpty()) {
            error = QStringLiteral("unexpected argument ") + a;
            return false;
        } else {
            o.templ = a;
        }
    }
    if (!o.data.Check(error))
        return false;
    if (!o.templ.isEmpty() && !o.raw.isEmpty()) {
        error = QStringLiteral("give a template or --raw, not both");
        return false;
    }
    if ((!o.templ.isEmpty() || !o.raw.isEmpty()) && o.files.isEmpty() && o.queues.isEmpty()) {
        error = QStringLiteral("say where the ZPL goes: -o FILE or -P QUEUE");
        return false;
    }
    if (o.templ.isEmpty() && o.raw.isEmpty() && !o.printers) {
        error = QStringLiteral("no template, --raw FILE or --printers given");
        return false;
    }
    return true;
}

// The tool's work, once the application exists; answers the exit code.
int run(const Options &o)
{
    QString error;
    if (o.printers) {
        const int rc = listPrinters();
        if (rc != 0 || (o.templ.isEmpty() && o.raw.isEmpty()))
            return rc;
    }

    // Opened by the bytes of its name; a pipe is read as it comes (--raw <(...)).
    QFile raw;
    if (!o.raw.isEmpty()) {
        const int fd = ::open(vdFileNameBytes(o.raw).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return vdtool::Fail("cannot open " + o.raw + ": " + qt_error_string(errno));
        if (!raw.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return vdtool::Fail("cannot open " + o.raw + ": " + raw.errorString());
        }
    }

    // The template first: what it reads is known before any output opens.
    vdtool::TDataSets data;
    std::unique_ptr<TvdxReport> report;
    if (!o.templ.isEmpty())
        if (const int rc = loadTemplate(o, data, report); rc >= 0)
            return rc;

    // Every output opens next; each gets the bytes as they are made, and
    // each is kept only when the whole job went well.
    Outputs outputs;
    std::vector<QIODevice *> devices;
    bool live = false;
    const auto notOpened = [&outputs](int rc) {
        dropAll(outputs);
        return rc;
    };
    for (const QString &name : o.files) {
        auto file = std::make_unique<TvdAtomicFile>(name);
        if (!file->open())
            return notOpened(vdtool::CannotWrite(name, file->failureText()));
        live = live || file->writesInPlace();
        devices.push_back(file.get());
        outputs.files.push_back(std::move(file));
    }
    for (const QString &queue : o.queues) {
        try {
            outputs.jobs.push_back(std::make_unique<TvdxZplRawJobStream>(vdxGlobalPrinters()->IndexOf(queue), queue));
        } catch (const EZplPrintError &e) {
            return notOpened(vdtool::Fail(queue + ": " + e.Describe()));
        } catch (const Exception &e) {
            return notOpened(vdtool::Fail(queue + ": " + e.message()));
        }
        devices.push_back(outputs.jobs.back().get());
    }
    outputs.tee = std::make_unique<VdZplTee>(devices, live);

    // A file size limit then refuses the write with a reason instead of
    // killing the job, and the partial file is removed like on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    vdtool::StopOnSignal(stopLine(outputs));
    // The file in place changes what a stop leaves, before the stop is said.
    vdOnFileInPlace([&outputs](const QString &name) {
        for (const auto &file : outputs.files)
            if (name == file->fileName() && !outputs.inPlace.contains(name)) {
                outputs.inPlace << name;
                vdSetInterruptLine(stopLine(outputs).toStdString());
                return;
            }
    });
    bool made = report ? exportTemplate(*report, outputs, o, error) : copyRaw(raw, o.raw, *outputs.tee, error);
    // The last piece: a refusal now cuts the job as one during it does.
    if (made && !vdInterruptRequested() && !outputs.tee->Drain()) {
        error = (o.raw.isEmpty() ? QStringLiteral("export failed: Cannot write the ZPL output: ") : QString())
                + outputs.tee->errorString();
        made = false;
    }
    // The handler stays while the file and the job are handed over: a
    // signal then leaves neither half done.
    if (vdInterruptRequested())
        stopped(outputs);
    if (!made) {
        dropAll(outputs);
        return vdtool::Fail(error);
    }
    // A name that leads onto a file the job read by now (a link made
    // meanwhile) keeps every output from being made, not just its own.
    for (const auto &file : outputs.files)
        if (const QString refusal = file->refusalAtCommit(); !refusal.isEmpty()) {
            dropAll(outputs);
            return vdtool::Fail(refusal);
        }
    // Each file takes its name; one that cannot (a full disk) keeps the files
    // after it and the jobs from being made.
    for (const auto &file : outputs.files)
        if (!file->commit()) {
            const QString failure = file->failureText();
            dropAll(outputs);
            return vdtool::CannotWrite(file->fileName(), failedAfter(failure, outputs, file->fileName()));
        }
    if (!outputs.jobs.empty()) {
        // A signal while the jobs are handed over is answered once it is known
        // whether the first queue has its job.
        std::optional<TvdInterruptShield> handover(std::in_place);
        // A signal that came before the hand-over withdraws the jobs.
        if (vdInterruptRequested())
            stopped(outputs);
        for (size_t i = 0; i < outputs.jobs.size(); ++i) {
            const QString &queue = o.queues[qsizetype(i)];
            try {
                outputs.jobs[i]->Commit();
            } catch (const Exception &e) {
                // The jobs not yet handed over go; those handed over are the queues'.
                dropAll(outputs);
                if (vdInterruptRequested())
                    stopped(outputs);
                const auto *printError = dynamic_cast<const EZplPrintError *>(&e);
                return vdtool::Fail(
                    failedAfter(queue + ": " + (printError ? printError->Describe() : e.message()), outputs));
            }
        }
        // Spooled is not printed: a queue that will not print its job now (it
        // stays there) is named and fails the run. Each wait ends once the job
        // has printed or a problem shows; a job still on its way after it is
        // no news.
        // A stop during the waits says where each job stands as its queue
        // last said it (the first look is had before a stop is answered):
        // never that it will print, which is not known until it has.
        QStringList standings(qsizetype(outputs.jobs.size()), vdxZplJobStanding(nullptr));
        const auto waitLine = [&] {
            QStringList jobs;
            for (size_t i = 0; i < outputs.jobs.size(); ++i)
                jobs << QStringLiteral("job %1 in queue %2: %3 (cancel %2-%1 withdraws it)")
                            .arg(outputs.jobs[i]->JobId())
                            .arg(o.queues[qsizetype(i)], standings[qsizetype(i)]);
            return QStringLiteral("stopped waiting for news of ") + jobs.join(QStringLiteral("; "));
        };
        vdSetInterruptLine(waitLine().toStdString());
        QStringList problems;
        // Each job gets its first look even when a stop came during the
        // hand-over: a stop ends the wait after one look, never before it.
        for (size_t i = 0; i < outputs.jobs.size(); ++i) {
            const QString problem = vdxZplQueueProblem(
                o.queues[qsizetype(i)], outputs.jobs[i]->JobId(), 10000, [&](const TvdxZplQueueLook &look) {
                    standings[qsizetype(i)] = vdxZplJobStanding(&look);
                    vdSetInterruptLine(waitLine().toStdString());
                    handover.reset();
                });
            if (!problem.isEmpty())
                problems << problem;
        }
        handover.reset();
        const QString waitStopped = waitLine();
        vdRemoveInterruptHandler();
        // Ctrl+C now ends only the wait: the jobs stay the queues'.
        if (vdInterruptRequested())
            vdtool::Stopped(waitStopped);
        for (const QString &problem : problems)
            vdtool::Fail(problem, 0);
        if (!problems.isEmpty())
            return 1;
    }
    return vdtool::Finished(0);
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-zpl", kUsage, argc, argv); rc >= 0)
        return rc;
    Options o;
    if (QString error; !parse(vdtool::Arguments(argc, argv), o, error))
        return vdtool::Usage(error);
    // Nothing is read yet: a job written over a file it reads would leave neither.
    QList<vdtool::TInputFile> inputs = o.data.Inputs();
    inputs.prepend({QStringLiteral("ZPL file"), o.raw});
    inputs.prepend({QStringLiteral("template"), o.templ});
    if (const int rc = vdtool::RefuseOutputOverInput(o.files, inputs); rc >= 0)
        return rc;
    vdtool::StopOnSignal(stopLine(Outputs()));
    vdtool::Init();
    // Widgets: templates may hold dialog pages.
    QApplication app(argc, argv);
    vdRegisterObjectKinds();
    // Everything is written and handed over when run returns; Qt is left
    // standing (its teardown would start fontconfig only to stop it).
    vdtool::Leave(run(o));
}
