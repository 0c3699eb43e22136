#include "app/uZPLController.h"
#include "app/uScriptRunner.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/ReadFiles.h"
#include "platform/UiProvider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QUrl>
#include <cmath>

namespace {

// ZPL files larger than this are no label text the box should hold.
constexpr qint64 kMaxZplFile = 64 * 1024 * 1024;

const char *kNoPdfSelected = "No PDF is selected to process. Please select a PDF first.";

QString reportFilter()
{
    return QStringLiteral("Report File (*.vd3);;Prepared Report File (*.vp3)");
}

QString zplFilter()
{
    return QStringLiteral("ZPL File (*.zpl);;Text File (*.txt)");
}

QString pdfFilter()
{
    return QStringLiteral("PDF File (*.pdf)");
}

// The file's extension with its dot, as written ("" when none).
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString decodeZplFile(const QString &path)
{
    // A FIFO or a device chosen is named, not waited on or read without end.
    QFile f;
    if (const QString why = vdOpenForReading(f, path); !why.isEmpty())
        throw Exception(QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), why));
    if (f.size() > kMaxZplFile)
        throw Exception(QStringLiteral("%1 is too large for the ZPL text (%2 bytes)")
                            .arg(QDir::toNativeSeparators(path)).arg(f.size()));
    const QByteArray bytes = f.readAll();
    // Encoding from a byte-order mark, else UTF-8 (the encoding of our ZPL).
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Exception(QStringLiteral("%1 is not UTF-8 text; the ZPL text was left as it was")
                            .arg(QDir::toNativeSeparators(path)));
    return text;
}

// A file chosen as a PDF must read as one: a template or any other file
// handed to the script would only make it fail. Readers look for the header
// within the first kilobyte.
void checkPdfFile(const QString &path)
{
    QFile f;
    if (const QString why = vdOpenForReading(f, path); !why.isEmpty())
        throw Exception(QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), why));
    if (!f.read(1024).contains("%PDF-"))
        throw Exception(QStringLiteral("%1 is not a PDF file; please select a PDF.").arg(QDir::toNativeSeparators(path)));
}

// A file a command is about to write (or have the script write) that is one
// it reads would leave neither: refused before anything runs.
void refuseOverInput(const QString &output, const QList<TvdInputFile> &inputs)
{
    const QString text = vdOutputOverInputRefusal(output, inputs);
    if (!text.isEmpty())
        throw Exception(vdOutputRefusalSentence(text));
}

} // namespace

// Both conversions run in one pass: QString::replace moves the tail at
// every match, which took seconds on a 16 MB job.
QString vdMemoTextForPrinter(const QString &memoText)
{
    QString t;
    t.reserve(memoText.size() + memoText.count(QLatin1Char('\n')));
    for (const QChar c : memoText) {
        if (c == QLatin1Char('\n'))
            t += QLatin1Char('\r');
        t += c;
    }
    return t;
}

QString vdZplToMemoText(const QByteArray &zpl)
{
    QString t = QString::fromUtf8(zpl);
    QChar *out = t.data();
    const QChar *in = out;
    const QChar *const end = in + t.size();
    for (; in != end; ++in)
        if (!(*in == QLatin1Char('\r') && in + 1 != end && in[1] == QLatin1Char('\n')))
            *out++ = *in;
    t.truncate(out - t.constData());
    return t;
}

QString vdZplMemoHead(const QByteArray &head, qint64 total)
{
    // Whole lines only: no character or command cut in two.
    qsizetype end = head.lastIndexOf('\n');
    end = end < 0 ? 0 : end + 1;
    QString t = vdZplToMemoText(head.left(end));
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('\n')))
        t += QLatin1Char('\n');
    t += QStringLiteral("... %1 of %2 bytes not shown; the whole job is printed.")
             .arg(QLocale::c().toString(total - end), QLocale::c().toString(total));
    return t;
}

double vdParseFontScale(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    double v = QLocale().toDouble(t, &ok);
    if (!ok) {
        QString dotted = t;
        dotted.replace(QLatin1Char(','), QLatin1Char('.'));
        // Only plain decimal numbers: no grouping, no exponent tricks beyond C's.
        if (dotted.count(QLatin1Char('.')) <= 1)
            v = QLocale::c().toDouble(dotted, &ok);
    }
    if (!ok || !std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    if (v <= 0)
        throw EConvertError(QStringLiteral("The font scale must be greater than 0, not '%1'").arg(text));
    return v;
}

QString vdChangeFileExt(const QString &path, const QString &ext)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return path + ext;
    return path.left(path.size() - (name.size() - dot)) + ext;
}

TZplController::~TZplController() = default;

namespace {

// A queue that has not tried the job's device is looked at this often, for
// at most this long (a device that never answers shows within seconds).
constexpr int kQueueLookIntervalMs = 250;
constexpr int kQueueWatchMs = 60000;

QString zplPrintedStatus(qsizetype labels, const QString &queue)
{
    if (labels == 0)
        return QStringLiteral("Sent to %1 (the text holds no complete label)").arg(queue);
    return labels == 1 ? QStringLiteral("1 label sent to %1").arg(queue)
                       : QStringLiteral("%1 labels sent to %2").arg(labels).arg(queue);
}

// Labels of a spooled job, read in pieces: the job may be larger than memory.
qsizetype zplSpoolLabels(QIODevice &spool)
{
    spool.seek(0);
    qsizetype labels = 0;
    QByteArray carry;
    while (!spool.atEnd()) {
        const QByteArray piece = carry + spool.read(1 << 20).toUpper();
        if (piece.size() == carry.size())
            break;
        labels += piece.count("^XZ");
        // The last two bytes may begin a "^XZ" the next piece ends.
        carry = piece.right(2);
        if (carry == "XZ") // the end of a label just counted
            carry.clear();
    }
    spool.seek(0);
    return labels;
}

} // namespace

QString vdPdfWrittenStatusText(const QString &pdfPath)
{
    return QStringLiteral("PDF written to %1").arg(QDir::toNativeSeparators(QFileInfo(pdfPath).absoluteFilePath()));
}

QString vdPrintedStatusText(const QString &zplText, const QString &queue)
{
    return zplPrintedStatus(zplText.count(QLatin1String("^XZ"), Qt::CaseInsensitive), queue);
}


TZplController::TZplController(const TZplControls &controls, const TZplEnvironment &env, QObject *parent)
    : QObject(parent), m_c(controls), m_env(env)
{
    m_queueWatch.setInterval(kQueueLookIntervalMs);
    connect(&m_queueWatch, &QTimer::timeout, this, &TZplController::lookAtQueueAgain);
}

void TZplController::ShowError(const QString &text)
{
    vdUiProvider().MessageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void TZplController::message(const QString &text)
{
    vdUiProvider().MessageBox(text, QStringLiteral("Vendari"), MB_OK);
}

void TZplController::guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const EWindowNotAvailable &e) {
        vdUiProvider().MessageBox(e.message(), QStringLiteral("Vendari"), MB_OK | MB_ICONINFORMATION);
    } catch (const EJobStopped &e) {
        // Said as before, and kept in the status line after the box is gone.
        if (m_c.Status)
            m_c.Status->showMessage(e.message());
        ShowError(e.message());
    } catch (const EZplNothingToPrint &e) {
        // Nothing broke: the status line tells, the ZPL box keeps its text.
        if (m_c.Status)
            m_c.Status->showMessage(e.message());
        else
            message(e.message());
    } catch (const Exception &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

// ------------------------------------------------------------------ settings

TZplPrinterSettings TZplController::CurrentSettings() const
{
    TZplPrinterSettings s;
    s.Density = m_c.Density->currentIndex();
    s.PrinterInit = m_c.PrinterInit->text();
    s.CodePage = m_c.CodePage->text();
    s.PrinterFinish = m_c.PrinterFinish->text();
    s.PageInit = m_c.PageInit->text();
    s.FontScale = m_c.FontScale->text();
    s.Font = m_c.Font->text();
    s.PrintAB = m_c.PrintAB->isChecked();
    return s;
}

void TZplController::ApplySettings(const TZplPrinterSettings &s)
{
    // An index the box does not hold leaves it without a selection.
    m_c.Density->setCurrentIndex(s.Density >= 0 && s.Density < m_c.Density->count() ? s.Density : -1);
    if (m_c.Density->currentIndex() < 0 && m_c.Density->isEditable())
        m_c.Density->setEditText(QString());
    m_c.PrinterInit->setText(s.PrinterInit);
    m_c.CodePage->setText(s.CodePage);
    m_c.PrinterFinish->setText(s.PrinterFinish);
    m_c.PageInit->setText(s.PageInit);
    m_c.FontScale->setText(s.FontScale);
    m_c.Font->setText(s.Font);
    m_c.PrintAB->setChecked(s.PrintAB);
}

void TZplController::LoadSettings()
{
    const TZplSettingsLoad r = vdLoadZplSettings(m_env.ConfigPath);
    ApplySettings(r.Settings);
    if (!r.Problem.isEmpty())
        ShowError(r.Problem + QStringLiteral("; the default printer settings are used."));
}

void TZplController::SaveSettings()
{
    vdSaveZplSettings(m_env.ConfigPath, CurrentSettings());
}

// ------------------------------------------------------------- form events

void TZplController::FormCreate()
{
    m_c.Density->setCurrentIndex(1);
    QStringList names;
    if (m_env.Printers) {
        try {
            names = m_env.Printers->PrinterNames();
        } catch (const Exception &e) {
            ShowError(e.message());
        }
    }
    m_c.Printers->clear();
    m_c.Printers->addItems(names);
    // Without a printer there is nowhere to print to; Show ZPL still works.
    m_c.Print->setEnabled(!names.isEmpty());
    if (!names.isEmpty()) {
        m_c.Printers->setCurrentIndex(0);
    } else {
        m_c.Printers->setCurrentIndex(-1);
        m_c.Printers->setEditText(QStringLiteral("Printers"));
    }
    m_isPreparedReport = false;
    m_preview = false;
    LoadSettings();
}

void TZplController::FormClose()
{
    // The window closes even when the settings cannot be written.
    guarded([this] { SaveSettings(); });
}

// ----------------------------------------------------------------- reports

void TZplController::SelectRClick()
{
    guarded([this] { doSelectReport(); });
}

void TZplController::selectReportFile(const QString &path)
{
    m_reportFileName = path;
    m_c.LRepName->setText(path.isEmpty() ? QString() : QFileInfo(path).fileName());
    m_c.LRepName->setVisible(!path.isEmpty());
    m_isPreparedReport = extensionOf(path) == QLatin1String(".vp3");
    m_c.DesignR->setEnabled(!path.isEmpty() && !m_isPreparedReport);
    m_c.ShowR->setEnabled(!path.isEmpty());
    m_pdfExportPath = path.isEmpty() ? QString() : vdChangeFileExt(path, QStringLiteral(".pdf"));
}

void TZplController::doSelectReport()
{
    const QString path = vdUiProvider().OpenFileName(QStringLiteral("Open"), m_env.ExeFolder, reportFilter());
    if (path.isEmpty())
        return;
    // The PDF goes beside the report: never over it or a file it reads.
    refuseOverInput(vdChangeFileExt(path, QStringLiteral(".pdf")), reportInputs(path));
    const QString before = m_reportFileName;
    const QString beforePdf = m_pdfExportPath;
    selectReportFile(path);
    // What the status line said belongs to the report chosen before.
    if (m_c.Status)
        m_c.Status->clearMessage();
    if (QFileInfo::exists(m_pdfExportPath) &&
        vdUiProvider().MessageBox(QStringLiteral("%1 already exists. Do you want to replace it?")
                                      .arg(QDir::toNativeSeparators(m_pdfExportPath)),
                                  QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_env.Reports)
        throw Exception(QStringLiteral("The PDF export is not available"));
    try {
        m_env.Reports->ExportReportFileToPDF(path, m_pdfExportPath);
    } catch (const EReportLoadError &) {
        // A file that does not load stays no one's choice: the earlier one is
        // chosen again (its PDF path included), so Print never takes it.
        selectReportFile(before);
        m_pdfExportPath = beforePdf;
        throw;
    }
    if (m_c.Status)
        m_c.Status->showMessage(vdPdfWrittenStatusText(m_pdfExportPath));
}

void TZplController::DesignRClick()
{
    guarded([this] {
        if (m_isPreparedReport || m_reportFileName.isEmpty() || !m_env.Reports)
            return;
        m_env.Reports->DesignReport(m_reportFileName);
    });
}

void TZplController::ShowRClick()
{
    guarded([this] {
        if (m_reportFileName.isEmpty() || !m_env.Reports)
            return;
        m_env.Reports->ShowReport(m_reportFileName, m_isPreparedReport);
    });
}

// ------------------------------------------------------------------- print

void TZplController::PrintClick()
{
    guarded([this] { doPrint(); });
}

void TZplController::doPrint()
{
    SaveSettings();
    m_engineNote.clear();
    if (m_c.Status)
        m_c.Status->clearMessage();
    if (m_c.PageControl->currentIndex() != 0) {
        sendMemo();
        return;
    }
    if (m_reportFileName.isEmpty()) {
        doSelectReport();
        return;
    }
    exportToMemoAndSend();
}

void TZplController::exportToMemoAndSend()
{
    TZplExportRequest rq;
    rq.ReportFile = m_reportFileName;
    rq.Prepared = m_isPreparedReport;
    // A density outside the table (a hand-typed or stored index) exports at 8 dpmm.
    const int density = m_c.Density->currentIndex();
    rq.Density = density >= 0 && density <= 3 ? density : 1;
    rq.PrinterInit = m_c.PrinterInit->text();
    rq.PrinterFinish = m_c.PrinterFinish->text();
    rq.CodePage = m_c.CodePage->text();
    rq.PageInit = m_c.PageInit->text();
    rq.FontScale = vdParseFontScale(m_c.FontScale->text());
    rq.PrinterFont = m_c.Font->text();
    rq.PrintAsBitmap = m_c.PrintAB->isChecked();
    if (!m_env.Exporter)
        throw Exception(QStringLiteral("The ZPL export is not available"));
    // The labels go to a spool file as they are made: a job of any length
    // is never held whole in memory.
    m_spool.reset();
    m_spoolShown.clear();
    auto spool = std::make_unique<QTemporaryFile>();
    if (!spool->open())
        throw Exception(QStringLiteral("Cannot create the ZPL spool file: %1").arg(spool->errorString()));
    m_env.Exporter->ExportZplTo(rq, *spool);
    QStringList notes;
    if (const QString why = m_env.Exporter->EngineRoadReason(); !why.isEmpty())
        notes << QStringLiteral("Labels went through the report engine, which is slower: ") + why;
    for (const QString &warning : m_env.Exporter->ExportWarnings())
        notes << QStringLiteral("Warning: %1 (check Print As Bitmap)").arg(warning);
    if (!notes.isEmpty()) {
        m_engineNote = notes.join(QStringLiteral("; "));
        if (m_c.Status)
            m_c.Status->showMessage(m_engineNote);
    }
    if (!spool->flush())
        throw Exception(QStringLiteral("Cannot write the ZPL output: %1").arg(spool->errorString()));
    const qint64 size = spool->size();
    spool->seek(0);
    if (size <= vdMaxMemoZplBytes) {
        m_c.Memo->setPlainText(vdZplToMemoText(spool->readAll()));
        spool.reset();
        if (!m_preview)
            sendMemo();
        return;
    }
    m_c.Memo->setPlainText(vdZplMemoHead(spool->read(vdMaxMemoZplBytes), size));
    m_spoolShown = m_c.Memo->toPlainText();
    m_spool = std::move(spool);
    if (m_preview)
        return;
    sendMemo();
}

// The job is spooled whatever the queue does; a queue that holds it is said beside.
QString TZplController::withQueueProblem(const QString &status) const
{
    const QString problem = m_env.Sink->QueueProblem();
    return problem.isEmpty() ? status : status + QStringLiteral("; ") + problem;
}

void TZplController::showSent(const QString &sent)
{
    m_queueWatch.stop();
    if (!m_c.Status)
        return;
    const QString status = m_engineNote.isEmpty() ? sent : sent + QStringLiteral("; ") + m_engineNote;
    m_c.Status->showMessage(withQueueProblem(status));
    if (m_env.Sink->QueueProblem().isEmpty() && m_env.Sink->QueueUnsettled()) {
        m_sentStatus = status;
        m_queueWatchEnd = QDeadlineTimer(kQueueWatchMs);
        m_queueWatch.start();
    }
}

void TZplController::lookAtQueueAgain()
{
    // A newer message stands in the status line: that job's news is stale.
    if (!m_c.Status || m_c.Status->currentMessage() != m_sentStatus) {
        m_queueWatch.stop();
        return;
    }
    m_env.Sink->LookAtQueueAgain();
    const QString problem = m_env.Sink->QueueProblem();
    if (!problem.isEmpty())
        m_c.Status->showMessage(withQueueProblem(m_sentStatus));
    if (!problem.isEmpty() || !m_env.Sink->QueueUnsettled()) {
        m_queueWatch.stop();
        return;
    }
    // Watched long enough: a job still in the spool is not called sent.
    if (m_queueWatchEnd.hasExpired()) {
        m_queueWatch.stop();
        if (const QString pending = m_env.Sink->QueuePending(); !pending.isEmpty())
            m_c.Status->showMessage(m_sentStatus + QStringLiteral("; ") + pending);
    }
}

void TZplController::sendMemo()
{
    if (!m_env.Sink)
        throw Exception(QStringLiteral("Raw printing is not available"));
    const QString queue = m_c.Printers->currentText();
    // A job too large for the box shows only its start: the whole job goes
    // from its spool file, unless the box was edited since.
    if (m_spool && m_c.Memo->toPlainText() == m_spoolShown) {
        m_spool->seek(0);
        m_env.Sink->SendZplFrom(m_c.Printers->currentIndex(), queue, *m_spool);
        showSent(zplPrintedStatus(zplSpoolLabels(*m_spool), queue));
        return;
    }
    const QString text = vdMemoTextForPrinter(m_c.Memo->toPlainText());
    m_env.Sink->SendZpl(m_c.Printers->currentIndex(), queue, text);
    showSent(vdPrintedStatusText(text, queue));
}

void TZplController::ShowZPLClick()
{
    guarded([this] {
        m_preview = true;
        try {
            doPrint();
        } catch (...) {
            m_preview = false;
            throw;
        }
        m_preview = false;
        m_c.PageControl->setCurrentIndex(1);
    });
}

void TZplController::LoadFFClick()
{
    guarded([this] {
        const QString path = vdUiProvider().OpenFileName(QStringLiteral("Open"), m_env.ExeFolder, zplFilter());
        if (path.isEmpty())
            return;
        m_c.Memo->setPlainText(decodeZplFile(path).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    });
}

// ------------------------------------------------------------------- PDFs

QList<TvdInputFile> TZplController::reportInputs(const QString &reportFile) const
{
    QList<TvdInputFile> inputs;
    if (!reportFile.isEmpty()) {
        inputs.append({QStringLiteral("report"), reportFile});
        if (m_env.Reports)
            inputs += m_env.Reports->ReportInputs(reportFile);
    }
    inputs.append({QStringLiteral("database"), m_env.DatabaseFile});
    return inputs;
}

QString TZplController::saveProcessedPdf(const QList<TvdInputFile> &inputs)
{
    const QString caption = QStringLiteral("Save As");
    // Refused in the dialog, before it asks about replacing a file. The
    // dialog adds ".pdf" to a bare name and asks about that file; a name
    // with another extension becomes a PDF name, asked about here.
    const QString chosen = vdUiProvider().SaveFileName(
        caption, m_env.DocumentsFolder + QStringLiteral("/ProcessedOutput.pdf"), pdfFilter());
    if (chosen.isEmpty())
        return chosen;
    const QString pdf = fixPdfExtension(chosen);
    if (pdf != chosen && (vdRefuseOverReadFile(vdUiProvider(), pdf, caption) ||
                          (QFileInfo::exists(pdf) && !vdConfirmReplace(vdUiProvider(), pdf, caption))))
        return QString();
    refuseOverInput(pdf, inputs);
    return pdf;
}

QString TZplController::fixPdfExtension(const QString &path) const
{
    return extensionOf(path) == QLatin1String(".pdf") ? path : vdChangeFileExt(path, QStringLiteral(".pdf"));
}

void TZplController::Button1Click()
{
    guarded([this] {
        if (m_pdfExportPath.isEmpty()) {
            message(QString::fromLatin1(kNoPdfSelected));
            return;
        }
        if (!QFileInfo::exists(m_pdfExportPath)) {
            message(QStringLiteral("The selected PDF file does not exist. Please verify the file path."));
            return;
        }
        // Nothing goes over a file the job reads: refused in the dialog, and
        // again as the script's output takes its name.
        const QList<TvdInputFile> inputs =
            QList<TvdInputFile>{{QStringLiteral("PDF"), m_pdfExportPath}} + reportInputs(m_reportFileName);
        const TvdReadFilesScope reading(inputs);
        const QString chosen = saveProcessedPdf(inputs);
        if (chosen.isEmpty())
            return;
        m_modifiedPdfPath = chosen;
        const TScriptRunResult r = vdRunScriptInto(m_env.Scripts.Interpreter, m_env.Scripts.FirstScript,
                                                   m_pdfExportPath, m_modifiedPdfPath,
                                                   m_env.Scripts.TimeLimitSeconds * 1000);
        message(r.Succeeded() && QFileInfo::exists(m_modifiedPdfPath) ? QStringLiteral("PDF created successfully.")
                                                                      : QStringLiteral("Failed to create PDF."));
    });
}

void TZplController::Button2Click()
{
    guarded([this] {
        const QString input = vdUiProvider().OpenFileName(QStringLiteral("Open"), m_env.ExeFolder, pdfFilter());
        if (input.isEmpty()) {
            m_c.LPDFName->setVisible(false);
            return;
        }
        try {
            checkPdfFile(input);
        } catch (const Exception &) {
            m_c.LPDFName->setVisible(false);
            throw;
        }
        m_c.LPDFName->setText(QFileInfo(input).fileName());
        m_c.LPDFName->setVisible(true);
        const QList<TvdInputFile> inputs =
            QList<TvdInputFile>{{QStringLiteral("PDF"), input}} + reportInputs(m_reportFileName);
        const TvdReadFilesScope reading(inputs);
        const QString output = saveProcessedPdf(inputs);
        if (output.isEmpty())
            return;
        const TScriptRunResult r = vdRunScriptInto(m_env.Scripts.Interpreter, m_env.Scripts.SecondScript, input,
                                                   output, m_env.Scripts.TimeLimitSeconds * 1000);
        message(r.Succeeded() && QFileInfo::exists(output) ? QStringLiteral("PDF processed successfully.")
                                                           : QStringLiteral("Failed to process PDF."));
    });
}

void TZplController::Button3Click()
{
    guarded([this] {
        const QString reportPdf = m_env.Scripts.ReportPDF;
        if (!m_env.Reports)
            throw Exception(QStringLiteral("The PDF export is not available"));
        const QString output = vdChangeFileExt(reportPdf, QStringLiteral("_processed.pdf"));
        const QList<TvdInputFile> inputs = {{QStringLiteral("PDF"), reportPdf},
                                            {QStringLiteral("database"), m_env.DatabaseFile}};
        refuseOverInput(reportPdf, inputs.mid(1));
        refuseOverInput(output, inputs);
        QDir().mkpath(QFileInfo(reportPdf).absolutePath());
        if (m_c.Status)
            m_c.Status->clearMessage();
        m_env.Reports->ExportOwnReportToPDF(reportPdf);
        const TvdReadFilesScope reading(inputs);
        const TScriptRunResult r = vdRunScriptInto(m_env.Scripts.Interpreter, m_env.Scripts.SecondScript,
                                                   reportPdf, output, m_env.Scripts.TimeLimitSeconds * 1000);
        if (r.Succeeded() && QFileInfo::exists(output)) {
            if (m_env.ShowPdf)
                m_env.ShowPdf(output);
            if (m_env.Shell)
                if (const QString why = m_env.Shell->OpenUrl(QUrl::fromLocalFile(output)); !why.isEmpty())
                    message(QStringLiteral("Cannot show %1: %2").arg(QDir::toNativeSeparators(output), why));
        } else {
            message(QStringLiteral("PDF file does not exist: ") + output);
        }
    });
}
