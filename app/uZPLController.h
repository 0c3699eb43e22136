// The commands of the main window: settings, report selection, ZPL export
// and raw printing, the ZPL text box and the PDF post-processing runs. The
// window builds the controls and hands them over; every prompt goes through
// the platform's UiProvider and every outside service through the
// interfaces of uDemoServices.h, so the commands run headless in tests.
#pragma once
#include "app/uDemoServices.h"
#include "app/uDemoSettings.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTemporaryFile;

// The controls the commands read and write (owned by the window).
struct TZplControls {
    QComboBox *Printers = nullptr;
    QPushButton *Print = nullptr;
    QTabWidget *PageControl = nullptr;
    QPushButton *DesignR = nullptr;
    QPushButton *ShowR = nullptr;
    QLabel *LRepName = nullptr;
    QLabel *LPDFName = nullptr;
    QComboBox *Density = nullptr;
    QLineEdit *PrinterInit = nullptr;
    QLineEdit *CodePage = nullptr;
    QLineEdit *PrinterFinish = nullptr;
    QLineEdit *PageInit = nullptr;
    QLineEdit *FontScale = nullptr;
    QLineEdit *Font = nullptr;
    QCheckBox *PrintAB = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QStatusBar *Status = nullptr;  // says where the last job's output went, or that it was stopped
};

// Where the commands find their files and services (not owned).
struct TZplEnvironment {
    QString ConfigPath;          // config.ini
    QString DatabaseFile;        // the sample database the data sets read
    QString ExeFolder;           // initial folder of the open dialogs
    QString DocumentsFolder;     // initial folder of the save dialogs
    TDemoScriptSettings Scripts;
    IZplExporter *Exporter = nullptr;
    IRawZplSink *Sink = nullptr;
    IPrinterNames *Printers = nullptr;
    IReportCommands *Reports = nullptr;
    IShellOpener *Shell = nullptr;
    // Shows a PDF in the window's viewer (the TSWeb tab).
    std::function<void(const QString &pdfPath)> ShowPdf;
};

// The text of the ZPL box as sent: lines joined with CR LF, nothing added.
QString vdMemoTextForPrinter(const QString &memoText);
// ZPL bytes (UTF-8, CR LF) as the box shows them.
QString vdZplToMemoText(const QByteArray &zpl);
// Jobs longer than this show only their start in the box.
constexpr qint64 vdMaxMemoZplBytes = 16 * 1024 * 1024;
// The box text for the first bytes of a job of total bytes: the whole lines
// among them, then a line saying how much was not shown.
QString vdZplMemoHead(const QByteArray &head, qint64 total);
// The font scale as a number: the locale's format, else "," or "." as the
// decimal mark. Throws EConvertError for other text and for values <= 0.
double vdParseFontScale(const QString &text);
// path with its extension (the part from the last dot of the file name) replaced.
QString vdChangeFileExt(const QString &path, const QString &ext);
// What the status line says after Select Report wrote the report's PDF: its
// full path.
QString vdPdfWrittenStatusText(const QString &pdfPath);
// What the status line says after ZPL text went to a queue: the number of
// labels (each ends with ^XZ) and the queue.
QString vdPrintedStatusText(const QString &zplText, const QString &queue);

class TZplController : public QObject {
    Q_OBJECT
public:
    TZplController(const TZplControls &controls, const TZplEnvironment &env, QObject *parent = nullptr);
    ~TZplController() override;

    // Commands as the buttons run them: failures end in the error box.
    void FormCreate();
    void FormClose();
    void SelectRClick();
    void DesignRClick();
    void ShowRClick();
    void PrintClick();
    void ShowZPLClick();
    void LoadFFClick();
    void Button1Click(); // "Export"
    void Button2Click(); // "Select PDF"
    void Button3Click(); // "Export - Print"

    // The settings routines (raise on a refused write).
    void LoadSettings();
    void SaveSettings();
    TZplPrinterSettings CurrentSettings() const;
    void ApplySettings(const TZplPrinterSettings &s);

    bool IsPreparedReport() const { return m_isPreparedReport; }
    bool Previewing() const { return m_preview; }
    QString ReportFileName() const { return m_reportFileName; }
    QString PDFExportPath() const { return m_pdfExportPath; }
    QString ModifiedPDFPath() const { return m_modifiedPdfPath; }
    const TZplEnvironment &Environment() const { return m_env; }

    // Shows an error in the error box (caption "Error").
    static void ShowError(const QString &text);

private:
    void guarded(const std::function<void()> &command);
    void doPrint();
    void doSelectReport();
    void exportToMemoAndSend();
    void sendMemo();
    QString withQueueProblem(const QString &status) const;
    // Shows status (and the queue's problem) after a job went out, and keeps
    // looking at the queue while it has yet to try the device.
    void showSent(const QString &status);
    void lookAtQueueAgain();
    void selectReportFile(const QString &path);
    // The files a PDF made from the report must not replace: the report,
    // the files it reads (ancestors, linked pictures) and the database.
    QList<TvdInputFile> reportInputs(const QString &reportFile) const;
    // The name to write what the scripts make of a PDF under, asked for in
    // the Save As dialog; empty when cancelled, refused (thrown) when it is
    // one of inputs. The caller holds them as the files being read
    // (TvdReadFilesScope) until the script's output has taken its name.
    QString saveProcessedPdf(const QList<TvdInputFile> &inputs);
    QString fixPdfExtension(const QString &path) const;
    void message(const QString &text);

    TZplControls m_c;
    TZplEnvironment m_env;
    bool m_isPreparedReport = false;
    bool m_preview = false;
    QString m_reportFileName;
    QString m_pdfExportPath;
    QString m_modifiedPdfPath;
    // The last job when it was too large for the box, and what the box showed of it.
    std::unique_ptr<QTemporaryFile> m_spool;
    QString m_spoolShown;
    // Looks at the queue of the last job on the event loop, so the window
    // never waits for the print system.
    QTimer m_queueWatch;
    QDeadlineTimer m_queueWatchEnd;
    QString m_sentStatus; // the status the watch adds the problem to
    // Why the labels just made went the engine's slower way, and what they
    // lack, said in the status line with them; empty when neither.
    QString m_engineNote;
};
