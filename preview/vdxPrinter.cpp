/*
 * Runs one print queue through a backend: it reads the queue's media, trays and sides into
 * numbered papers and bins, and turns painted pages into PDF jobs, a print file or raw bytes. Init
 * fills FMode, the device mode the rest works from; the parameter setters change it,
 * UpdateDeviceCaps derives paper size and margins from it, and JobOptions translates it back into
 * the queue's own names. A page job goes BeginDoc, then BeginPage for each page, then EndDoc or
 * Abort. Its pages collect in runs, one PDF for each stretch of equal job options, and the runs
 * are submitted together at the end. Errors are left in FLastError for the caller to read.
 */
#include "preview/vdxPrinter.h"
#include "core/vdThreading.h"
#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "preview/vdxPrinterPropertiesDlg.h"
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

const QString kInvalidPrinter = QStringLiteral("Printer selected is not valid");
// Resolution assumed for queues that state none (raw queues), the system's
// own measuring resolution.
constexpr int kAssumedDpi = 600;

// Duplex numbers here are 1 for one-sided, 2 for long edge and 3 for short edge. A text that is
// neither two-sided form counts as one-sided, so the result can go straight into the device mode.
int sidesToDuplex(const QString &sides)
{
    if (sides == QLatin1String("two-sided-long-edge"))
        return 2;
    if (sides == QLatin1String("two-sided-short-edge"))
        return 3;
    return 1;
}

QString duplexToSides(int d)
{
    switch (d) {
    case 2: return QStringLiteral("two-sided-long-edge");
    case 3: return QStringLiteral("two-sided-short-edge");
    default: return QStringLiteral("one-sided");
    }
}

// The size a self-describing medium name states ("iso_a5_148x210mm",
// "na_letter_8.5x11in"), in tenths of a millimetre: a queue's measured size
// can be off by a fraction (sizes kept in points).
bool nominalSize(const QString &id, int &width, int &length)
{
    // The size must follow an underscore and end the name or stand before a dot, so digits
    // elsewhere in a name are not taken for a size. Without a match the caller's width and length
    // stay as they were.
    static const QRegularExpression re(QStringLiteral("_([0-9.]+)x([0-9.]+)(mm|in)(?:\\.|$)"));
    const QRegularExpressionMatch m = re.match(id);
    if (!m.hasMatch())
        return false;
    // Tenths of a millimetre in one unit: 8.5x11in gives 8.5 * 254 = 2159 and 11 * 254 = 2794, and
    // 148x210mm gives 1480 and 2100.
    const double unit = m.captured(3) == QLatin1String("in") ? 254 : 10;
    width = int(RoundHalfEven(m.captured(1).toDouble() * unit));
    length = int(RoundHalfEven(m.captured(2).toDouble() * unit));
    return width > 0 && length > 0;
}

// Rounds to whole device pixels: 210 mm at 600 dpi is 4960.6 and becomes 4961.
int toPixels(double mm, int dpi) { return int(RoundHalfEven(mm / 25.4 * dpi)); }

// The 'g' format drops trailing zeros, so 210.0 is written as 210 and 215.9 stays 215.9 in a
// custom medium's name.
QString mmText(double mm) { return QString::number(mm, 'g', 10); }

} // namespace

// ---- TvdxCustomPrinter ---------------------------------------------------------

TvdxCustomPrinter::TvdxCustomPrinter(const QString &AName, const QString &APort)
    : FName(AName), FPort(APort)
{
    // Both lists start with their general entry, so they are not empty before Init, and NumberOf
    // has this entry to fall back on for an unknown name.
    FBins << TvdxNamedNumber{GetResStrByName(QStringLiteral("prDefault")), vdxDefaultBin};
    FPapers << TvdxNamedNumber{GetResStrByName(QStringLiteral("prCustom")), vdxCustomPaper};
}

TvdxCustomPrinter::~TvdxCustomPrinter() = default;

// The copy is a new instance that runs its own Init, so the device mode set up on this printer is
// not shared with it. One that cannot be initialised is reported by an exception and not returned.
std::unique_ptr<TvdxCustomPrinter> TvdxCustomPrinter::CreateCopy() const
{
    std::unique_ptr<TvdxCustomPrinter> copy = NewInstance(FName, FPort);
    copy->Assign(this);
    copy->Init();
    if (!copy->Initialized())
        throw Exception(copy->LastError().isEmpty() ? kInvalidPrinter : copy->LastError());
    copy->FIsCopy = true;
    return copy;
}

void TvdxCustomPrinter::Assign(const TvdxCustomPrinter *APrinter)
{
    if (!APrinter)
        return;
    FBin = APrinter->FBin;
    FFileName = APrinter->FFileName;
    FTitle = APrinter->FTitle;
}

// Position of the first entry with that number, or -1; callers use a negative result to tell that
// the printer does not offer a paper.
int TvdxCustomPrinter::IndexOfNumber(const TvdxNamedNumbers &list, int number)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].number == number)
            return i;
    return -1;
}

// Compares without regard to case. An unknown name does not fail: it yields the first entry's
// number, which is the default bin or the custom paper for the lists built here, and 0 for an
// empty list.
int TvdxCustomPrinter::NumberOf(const TvdxNamedNumbers &list, const QString &name)
{
    for (const TvdxNamedNumber &e : list)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.number;
    return list.isEmpty() ? 0 : list.first().number;
}

int TvdxCustomPrinter::BinIndex(int ABin) const { return IndexOfNumber(FBins, ABin); }
int TvdxCustomPrinter::PaperIndex(int APaper) const { return IndexOfNumber(FPapers, APaper); }
int TvdxCustomPrinter::BinNameToNumber(const QString &ABin) const { return NumberOf(FBins, ABin); }
int TvdxCustomPrinter::PaperNameToNumber(const QString &APaper) const { return NumberOf(FPapers, APaper); }

// ---- TvdxPrinter ---------------------------------------------------------------

TvdxPrinter::TvdxPrinter(const QString &AName, const QString &APort, PrinterBackend *backend)
    : TvdxCustomPrinter(AName, APort), FBackend(backend ? backend : &vdPrinterBackend())
{
}

// A job still open is dropped, not submitted: EndJob(false) discards its output, and a raw job is
// cancelled before its sink is closed.
TvdxPrinter::~TvdxPrinter()
{
    if (FPainter || FWriter)
        EndJob(false);
    if (FRaw) {
        FRaw->Cancel();
        FRaw->Close();
    }
    ReleaseDevice();
}

std::unique_ptr<TvdxCustomPrinter> TvdxPrinter::NewInstance(const QString &AName, const QString &APort) const
{
    return std::make_unique<TvdxPrinter>(AName, APort, FBackend);
}

// An empty FMode is the sign of a printer without a device; the setters, Settings and JobOptions
// check it and do nothing then.
void TvdxPrinter::ReleaseDevice()
{
    FCanvas.reset();
    FHandle = 0;
    FMode.reset();
}

// Reads the queue once; later calls return at once after a success. A failure leaves FInitialized
// false, so the next call starts over.
void TvdxPrinter::Init()
{
    if (FInitialized)
        return;
    FLastError.clear();
    PrinterDefaults defaults;
    if (!backend().Defaults(FName, defaults))
        return; // unreadable: stays uninitialised, tried again next time
    FHandle = 1;
    FDefaults = defaults;
    FMedia = backend().Media(FName);
    FSources = backend().Sources(FName);
    FSides = backend().Sides(FName);
    FResolutions = backend().Resolutions(FName);
    FQualities = backend().Qualities(FName);

    // Paper codes: the table's code where the size matches one, else codes
    // past the custom size; each code once.
    FMediaCodes.clear();
    int nextCode = vdxCustomPaper + 1;
    for (const PrinterMedia &m : FMedia) {
        // Media sizes come in hundredths of a millimetre and are rounded to tenths: 14798 becomes
        // 1480. A size stated in the medium's name then replaces the measured one.
        int w = (m.width + 5) / 10, l = (m.length + 5) / 10;
        nominalSize(m.id, w, l);
        int code = vdxPaperCodeForSize(w, l);
        // With two media of the same size, the first takes the table's code and the second gets
        // vdxCustomPaper + 1, so a code leads back to one medium.
        if (code == 0 || FMediaCodes.contains(code))
            code = nextCode++;
        // FMediaCodes runs parallel to FMedia: entry i is the code of medium i, and lookups go
        // from the code to the medium by this index.
        FMediaCodes << code;
    }

    TvdxDeviceMode mode;
    mode.fields = DM_ORIENTATION | DM_PAPERSIZE;
    // Paper 9 is A4; it stands only when the queue lists no media. Otherwise the queue's default
    // medium is taken, or its first one when the default is not in the list.
    mode.paperSize = 9;
    int idx = -1;
    for (int i = 0; i < FMedia.size(); ++i)
        if (FMedia[i].id == defaults.media) {
            idx = i;
            break;
        }
    if (idx < 0 && !FMedia.isEmpty())
        idx = 0;
    if (idx >= 0)
        mode.paperSize = FMediaCodes[idx];
    mode.orientation = defaults.landscape ? 2 : 1;
    // Trays: "auto" is the default bin, the others count from 257.
    FSourceBins.clear();
    // Only trays other than "auto" use up a number: auto, tray A, tray B become the default bin,
    // 257 and 258. FSourceBins runs parallel to FSources.
    int nextBin = vdxFirstSourceBin;
    for (const PrinterSource &src : FSources)
        FSourceBins << (src.id == QLatin1String("auto") ? vdxDefaultBin : nextBin++);
    mode.defaultSource = vdxDefaultBin;
    for (int i = 0; i < FSources.size(); ++i)
        if (FSources[i].id == defaults.source)
            mode.defaultSource = FSourceBins[i];
    mode.duplex = sidesToDuplex(defaults.sides);
    FMode = mode;

    // Needs the finished mode, and fills FPaperWidth and FPaperHeight, which are stored as
    // defaults below. On failure the mode is dropped again, so the printer stays unusable until an
    // Init succeeds.
    if (!UpdateDeviceCaps()) {
        ReleaseDevice();
        return;
    }
    // The defaults are kept apart from the mode because jobs overwrite the mode: SetPrintParams
    // falls back on them, and EndDoc puts tray and duplex back.
    FDefPaper = FMode->paperSize;
    FDefBin = FMode->defaultSource;
    FDefDuplex = FMode->duplex;
    FPaper = FDefPaper;
    FDefPaperWidth = FPaperWidth;
    FDefPaperHeight = FPaperHeight;
    FDefOrientation = FMode->orientation == 1 ? poPortrait : poLandscape;
    FOrientation = FDefOrientation;

    // The lists grow only after the last point where Init can fail, so a repeated attempt does not
    // enter a paper or tray twice. A paper past the limit is not listed, and the setters then
    // treat its code as custom.
    for (int i = 0; i < FMedia.size() && i < 1024; ++i)
        if (FMediaCodes[i] != vdxCustomPaper)
            FPapers << TvdxNamedNumber{FMedia[i].displayName, FMediaCodes[i]};
    for (int i = 0; i < FSources.size() && i < 256; ++i)
        if (FSourceBins[i] != vdxDefaultBin)
            FBins << TvdxNamedNumber{FSources[i].displayName, FSourceBins[i]};

    // -1 means that no tray or duplex mode was chosen by hand, so SetPrintParams goes by the
    // page's request and the defaults.
    FBin = -1;
    FDuplex = -1;
    FInitialized = true;
}

// Gives the mode's page size and unprintable margins in millimetres, turned for landscape. It
// tries an explicit custom size, then the queue's own medium, then the paper table, then a
// fallback. Only the queue's medium brings margins; with the others they stay 0. False without a
// mode or when no size was found.
bool TvdxPrinter::PageOfMode(double &w, double &h, double &l, double &t, double &r, double &b) const
{
    if (!FMode)
        return false;
    const TvdxDeviceMode &m = *FMode;
    l = t = r = b = 0;
    bool found = false;
    // A custom size counts only when its field flag is set and both sides are positive; otherwise
    // the search goes on. The values are tenths of a millimetre for the upright sheet.
    if (m.paperSize == vdxCustomPaper && (m.fields & DM_PAPERLENGTH) && m.paperLength > 0 && m.paperWidth > 0) {
        w = m.paperWidth / 10.0;
        h = m.paperLength / 10.0;
        found = true;
    }
    if (!found) {
        const int i = FMediaCodes.indexOf(m.paperSize);
        if (i >= 0) {
            const PrinterMedia &pm = FMedia[i];
            w = pm.width / 100.0;
            h = pm.length / 100.0;
            l = pm.left / 100.0;
            t = pm.top / 100.0;
            r = pm.right / 100.0;
            b = pm.bottom / 100.0;
            found = true;
        }
    }
    if (!found)
        found = vdxLookupPaperSize(m.paperSize, w, h);
    if (!found) // a custom code without a size: the queue's first paper, else A4
        found = FMedia.isEmpty() ? vdxLookupPaperSize(9, w, h)
                                 : (w = FMedia[0].width / 100.0, h = FMedia[0].length / 100.0, true);
    // All the sources above give the upright sheet, so landscape is applied once, here: 210 x 297
    // becomes 297 x 210.
    if (m.orientation == 2) {
        std::swap(w, h);
        // Turned a quarter counter-clockwise: the bottom edge comes to the left.
        const double ol = l, ot = t, orr = r, ob = b;
        // Margins of left 3, top 5, right 4 and bottom 12 become left 12, top 3, right 5 and
        // bottom 4.
        l = ob;
        t = ol;
        r = ot;
        b = orr;
    }
    return found;
}

TvdxDeviceCaps TvdxPrinter::QueryDeviceCaps() const
{
    TvdxDeviceCaps c;
    double w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
    if (!PageOfMode(w, h, l, t, r, b))
        return c;
    // The resolution chosen in the properties, else the queue's.
    const int dpiX = FMode->resolutionX > 0 ? FMode->resolutionX : FDefaults.dpiX;
    const int dpiY = FMode->resolutionY > 0 ? FMode->resolutionY : FDefaults.dpiY;
    // A queue that states no resolution gets the assumed one, and a missing vertical value follows
    // the horizontal, so neither is 0 in the divisions and scalings that follow.
    c.logPixelsX = dpiX > 0 ? dpiX : kAssumedDpi;
    c.logPixelsY = dpiY > 0 ? dpiY : c.logPixelsX;
    c.physicalWidth = toPixels(w, c.logPixelsX);
    c.physicalHeight = toPixels(h, c.logPixelsY);
    c.physicalOffsetX = toPixels(l, c.logPixelsX);
    c.physicalOffsetY = toPixels(t, c.logPixelsY);
    // The printable width is the sheet less both margins, each rounded on its own: A4 at 600 dpi
    // with 5 mm margins gives 4961 - 118 - 118 = 4725.
    c.horzRes = c.physicalWidth - c.physicalOffsetX - toPixels(r, c.logPixelsX);
    c.vertRes = c.physicalHeight - c.physicalOffsetY - toPixels(b, c.logPixelsY);
    return c;
}

// Brings the resolution, paper size and margins in line with FMode, so it has to run after a
// change of the mode that affects them. When the geometry is refused, the paper size and margins
// keep their former values, but FDPI is already the new one.
bool TvdxPrinter::UpdateDeviceCaps(QString *error)
{
    const TvdxDeviceCaps caps = QueryDeviceCaps();
    FDPI = QPoint(caps.logPixelsX, caps.logPixelsY);
    TvdxPageGeometry g;
    if (!vdxGeometryFromDeviceCaps(caps, g)) {
        FLastError = kInvalidPrinter;
        if (error)
            *error = kInvalidPrinter;
        // A worker thread must not open a window: the caller reports it.
        if (IsGuiThread())
            ShowErrorMsg(kInvalidPrinter);
        return false;
    }
    FPaperWidth = g.paperWidth;
    FPaperHeight = g.paperHeight;
    FLeftMargin = g.left;
    FTopMargin = g.top;
    FRightMargin = g.right;
    FBottomMargin = g.bottom;
    return true;
}

// Sets the current paper for measuring and viewing. A paper the printer does not list is taken as
// custom: the mode gets a real paper to stand in for it, while the reported size is the one passed
// in.
void TvdxPrinter::SetViewParams(int APaperSize, double APaperWidth, double APaperHeight,
                                TPrinterOrientation AOrientation)
{
    if (!FMode)
        return;
    int code = APaperSize;
    if (code != vdxCustomPaper && PaperIndex(code) < 0)
        code = vdxCustomPaper;
    // -1 comes from the call below when the printer lists no paper at all. Letting it in here,
    // with the custom code, ends the recursion.
    if (code != vdxCustomPaper || APaperSize == -1) {
        FMode->fields = DM_ORIENTATION | DM_PAPERSIZE;
        FMode->paperSize = code;
        FMode->orientation = AOrientation == poLandscape ? 2 : 1;
        if (!UpdateDeviceCaps())
            return;
    } else {
        int fallback = PaperIndex(9) >= 0 ? 9 : -1;
        if (FPapers.size() > 1 && fallback == -1)
            for (const TvdxNamedNumber &p : FPapers)
                if (p.number != vdxCustomPaper) {
                    fallback = p.number;
                    break;
                }
        SetViewParams(fallback, 0, 0, AOrientation);
        FPaperHeight = APaperHeight;
        FPaperWidth = APaperWidth;
    }
    FPaper = code;
    FOrientation = AOrientation;
}

// Prepares the mode for the pages to come. BeginPage reads it for each page, so a call between two
// pages can change size, tray or sides, and with them the job the next page goes into.
void TvdxPrinter::SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight,
                                 TPrinterOrientation AOrientation, int ABin, TvdxDuplexMode ADuplex,
                                 int ACopies)
{
    if (!FMode)
        return;
    TvdxDeviceMode &m = *FMode;
    m.fields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_COLLATE;
    int code = APaperSize;
    if (PaperIndex(code) < 0)
        code = vdxCustomPaper;
    if (code == vdxCustomPaper) {
        m.fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        // The mode stores custom sizes upright, in tenths of a millimetre. A landscape page of 297
        // x 210 is stored as length 2970 and width 2100, and PageOfMode turns it back; without the
        // swap it would be turned twice.
        if (AOrientation == poPortrait) {
            m.paperLength = int(RoundHalfEven(APaperHeight * 10));
            m.paperWidth = int(RoundHalfEven(APaperWidth * 10));
        } else {
            m.paperLength = int(RoundHalfEven(APaperWidth * 10));
            m.paperWidth = int(RoundHalfEven(APaperHeight * 10));
        }
    } else {
        m.paperLength = 0;
        m.paperWidth = 0;
    }
    m.paperSize = code;
    m.orientation = AOrientation == poLandscape ? 2 : 1;
    m.copies = ACopies;
    m.collate = 0;
    // A tray asked for by the page wins; otherwise the one chosen in the properties counts, and
    // then the queue's default.
    m.defaultSource = ABin == vdxDefaultBin ? (FBin != -1 ? FBin : FDefBin) : ABin;
    // The enum lies one below the duplex numbers: 1 becomes 2 (long edge), 2 becomes 3 (short
    // edge), and 3 becomes 4, which is mapped to 1 (one-sided). dmNone leaves the choice to the
    // queue's default.
    int d = ADuplex == TvdxPrintOptions::dmNone ? FDefDuplex : int(ADuplex) + 1;
    if (d == 4)
        d = 1;
    // A duplex mode changed in the properties overrides the report's, until EndDoc clears it.
    if (FDuplex != -1)
        d = FDuplex;
    if (d != 1)
        m.fields |= DM_DUPLEX;
    m.duplex = d;
    // The current paper and orientation follow only when the geometry was accepted.
    if (UpdateDeviceCaps()) {
        FPaper = code;
        FOrientation = AOrientation;
    }
}

// Empty for a custom size and for a code no medium of the queue has; JobOptions then describes the
// paper by its measurements.
QString TvdxPrinter::MediaForPaper(int code) const
{
    const int i = FMediaCodes.indexOf(code);
    return i >= 0 ? FMedia[i].id : QString();
}

// The mode in the print system's option names. BeginPage also compares these maps to decide
// whether a page may join the current run, so an option added here can split a job.
QMap<QString, QString> TvdxPrinter::JobOptions() const
{
    QMap<QString, QString> o;
    if (!FMode)
        return o;
    const TvdxDeviceMode &m = *FMode;
    const QString media = MediaForPaper(m.paperSize);
    if (!media.isEmpty()) {
        o.insert(QStringLiteral("media"), media);
    } else {
        double w = 0, h = 0, l, t, r, b;
        if (PageOfMode(w, h, l, t, r, b)) {
            // The option names the upright sheet, so the turn made by PageOfMode is undone: a
            // landscape page of 297 x 210 asks for Custom.210x297mm.
            if (m.orientation == 2)
                std::swap(w, h);
            o.insert(QStringLiteral("media"), QStringLiteral("Custom.%1x%2mm").arg(mmText(w), mmText(h)));
        }
    }
    // The default bin sends no tray at all, which leaves the choice to the queue.
    const int src = m.defaultSource == vdxDefaultBin ? -1 : FSourceBins.indexOf(m.defaultSource);
    if (src >= 0)
        o.insert(QStringLiteral("media-source"), FSources[src].id);
    o.insert(QStringLiteral("sides"), duplexToSides(m.duplex));
    if (m.copies > 1) {
        o.insert(QStringLiteral("copies"), QString::number(m.copies));
        // Copies the print system makes are the uncollated ones: each page
        // as often as asked before the next.
        o.insert(QStringLiteral("multiple-document-handling"), QStringLiteral("separate-documents-uncollated-copies"));
    }
    // Sent only when the field flag is set, so the queue's own resolution is not repeated as a
    // request. 600 by 600 gives "600dpi", 600 by 1200 gives "600x1200dpi".
    if ((m.fields & DM_YRESOLUTION) && m.resolutionX > 0 && m.resolutionY > 0)
        o.insert(QStringLiteral("printer-resolution"),
                 m.resolutionX == m.resolutionY ? QStringLiteral("%1dpi").arg(m.resolutionX)
                                                : QStringLiteral("%1x%2dpi").arg(m.resolutionX).arg(m.resolutionY));
    if ((m.fields & DM_PRINTQUALITY) && m.quality > 0)
        o.insert(QStringLiteral("print-quality"), QString::number(m.quality));
    return o;
}

// ---- page job ----------------------------------------------------------------

namespace {

QString jobTitle(const QString &title) { return title.isEmpty() ? QStringLiteral("Vendari Document") : title; }

QPageLayout layoutOf(QSizeF mm)
{
    // The size arrives already turned, so the layout is portrait for landscape pages too.
    // ExactMatch keeps the size from snapping to a similar standard one, and the margins are zero
    // because PlaceOrigin shifts the drawing itself.
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF());
}

// The PDF of a print to file: a regular file is replaced only when the job
// ends well; a device or FIFO, and "-" (standard output), are written in place.
std::unique_ptr<QIODevice> openPrintFile(const QString &path, QString &error)
{
    const QFileInfo info(path);
    if (path == QLatin1String("-") || (info.exists() && !info.isFile() && !info.isDir())) {
        // Standard output is opened from its existing handle, so closing this object does not
        // close stdout for the rest of the process.
        auto f = std::make_unique<QFile>(path == QLatin1String("-") ? QString() : path);
        const bool open = path == QLatin1String("-") ? f->open(stdout, QIODevice::WriteOnly)
                                                      : f->open(QIODevice::WriteOnly);
        if (!open) {
            error = vdSaveCreateMessage(path, f->errorString());
            return nullptr;
        }
        return f;
    }
    auto f = std::make_unique<TvdAtomicFile>(path);
    if (!f->open()) {
        error = vdSaveCreateMessage(path, f->failureText());
        return nullptr;
    }
    return f;
}

} // namespace

// Falls back to the assumed resolution for both axes unless both are positive, since PlaceOrigin
// divides by the horizontal one.
QPoint TvdxPrinter::JobDpi() const
{
    return FDPI.x() > 0 && FDPI.y() > 0 ? FDPI : QPoint(kAssumedDpi, kAssumedDpi);
}

// Opens the output, puts a PDF writer on it and starts the painter, which must exist and be
// inactive. An empty FFileName means a temporary file for the queue. The members for output and
// page count are set only once the painter has begun.
bool TvdxPrinter::StartRun(double w, double h)
{
    std::unique_ptr<QIODevice> out;
    if (FFileName.isEmpty()) {
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vdjob-XXXXXX.pdf"));
        if (!file->open()) {
            FLastError = QStringLiteral("Cannot create the print file: ") + file->errorString();
            return false;
        }
        out = std::move(file);
    } else {
        QString error;
        out = openPrintFile(FFileName, error);
        if (!out) {
            FLastError = error;
            return false;
        }
    }
    const QPoint dpi = JobDpi();
    FWriter = std::make_unique<QPdfWriter>(out.get());
    FWriter->setTitle(jobTitle(FTitle));
    FWriter->setCreator(QStringLiteral("Vendari"));
    // The writer has a single resolution, so it takes the vertical one; PlaceOrigin stretches the
    // horizontal axis where the two differ.
    FWriter->setResolution(dpi.y());
    FWriter->setPageLayout(layoutOf(QSizeF(w, h)));
    if (!FPainter->begin(FWriter.get())) {
        FLastError = QStringLiteral("Cannot write the print file");
        FWriter.reset();
        // Discarded, so that a file already at that path is not replaced by an empty print.
        if (auto *atomic = dynamic_cast<TvdAtomicFile *>(out.get()))
            atomic->discard();
        return false;
    }
    // The writer holds a plain pointer to this device. Moving the owner leaves the device where it
    // is, but the writer has to be gone before FOut is reset.
    FOut = std::move(out);
    FRunSize = QSizeF(w, h);
    FRunPages = 0;
    return true;
}

// Closes the current PDF. With keep, a print file is committed or a temporary one joins FRuns;
// without it, atomic and temporary output is thrown away. With no output open it changes nothing,
// so it may be called again.
bool TvdxPrinter::FinishRun(bool keep)
{
    bool ok = true;
    if (FPainter && FPainter->isActive() && !FPainter->end()) {
        ok = false;
        if (FLastError.isEmpty())
            FLastError = QStringLiteral("The print file could not be written");
    }
    // The painter is ended first and the writer dropped next, so that the PDF is complete before
    // the output is flushed or committed below.
    FWriter.reset();
    if (!FOut)
        return ok;
    if (auto *atomic = dynamic_cast<TvdAtomicFile *>(FOut.get())) {
        if (keep && ok) {
            if (!atomic->commit()) {
                FLastError = vdSaveWriteMessage(FFileName, atomic->failureText());
                ok = false;
            }
        } else {
            atomic->discard();
        }
    } else {
        // What is left is a plain or a temporary file, both of them QFileDevice, so the static
        // cast holds.
        auto *file = static_cast<QFileDevice *>(FOut.get());
        if (!file->flush() || file->error() != QFileDevice::NoError) {
            FLastError = FFileName.isEmpty() ? QStringLiteral("Cannot write the print file: ") + file->errorString()
                                             : vdSaveWriteMessage(FFileName, file->errorString());
            ok = false;
        }
        auto *temp = dynamic_cast<QTemporaryFile *>(file);
        // A run without pages is not kept: its temporary file goes when FOut is reset.
        if (temp && keep && ok && FRunPages > 0) {
            // Closed (the file stays until the run is dropped): a job of many
            // runs holds no descriptor for each.
            temp->close();
            // Ownership moves from FOut to the run; without the release the reset below would
            // delete the file as well. FRunOptions still belongs to this run, because BeginPage
            // sets the next run's options only afterwards.
            FOut.release();
            FRuns.push_back({std::unique_ptr<QTemporaryFile>(temp), FRunOptions});
        }
    }
    FOut.reset();
    FRunPages = 0;
    return ok;
}

// Moves the origin to the printable area's corner, so that drawing is in printer pixels counted
// from the margins.
void TvdxPrinter::PlaceOrigin(double left, double top)
{
    const QPoint dpi = JobDpi();
    FPainter->resetTransform();
    // At 600 x 1200 dpi the writer counts 1200 units to the inch, so x is doubled: 600 horizontal
    // pixels then cover one inch. The shift comes after the scaling and is therefore given in
    // unscaled horizontal pixels.
    if (dpi.x() != dpi.y())
        FPainter->scale(double(dpi.y()) / dpi.x(), 1.0);
    FPainter->translate(toPixels(left, dpi.x()), toPixels(top, dpi.y()));
    if (FCanvas)
        FCanvas->rebase();
}

// Starts a page job. Failure is not returned: FPrinting is then false and FLastError holds the
// reason. The first PDF is opened here, before the first page, so that the canvas exists for
// measuring and drawing.
void TvdxPrinter::BeginDoc()
{
    FLastError.clear();
    FRuns.clear();
    // Pages go to a queue as a PDF; a queue that hands every byte to its
    // device as it is (a label printer's) would print that PDF as text.
    if (FFileName.isEmpty() && backend().TakesOnlyRawData(FName)) {
        FLastError = QStringLiteral("The printer \"%1\" takes only raw data, such as a label printer's ZPL: "
                                    "pages sent to it would print as garbage. Print labels to it with the "
                                    "label print (ZPL), or choose a printer with a driver for pages.")
                         .arg(FName);
        FPrinting = false;
        return;
    }
    FPrinting = true;
    double w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
    if (!PageOfMode(w, h, l, t, r, b)) {
        FLastError = kInvalidPrinter;
        FPrinting = false;
        return;
    }
    FPainter = std::make_unique<QPainter>();
    if (!StartRun(w, h)) {
        FPainter.reset();
        FPrinting = false;
        return;
    }
    FRunOptions = JobOptions();
    PlaceOrigin(l, t);
    const QPoint dpi = JobDpi();
    FCanvas = std::make_unique<TvdxPrinterCanvas>(this, *FPainter, dpi.x(), dpi.y());
}

void TvdxPrinter::BeginPage()
{
    // After an error the remaining pages are skipped, and EndDoc still has to be called to close
    // the job.
    if (!FPainter || !FLastError.isEmpty())
        return;
    double w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
    if (!PageOfMode(w, h, l, t, r, b))
        return;
    const QSizeF size(w, h);
    const QMap<QString, QString> options = JobOptions();
    // The print system takes paper, tray and sides per job: a page that
    // changes any of them starts a job of its own. A file holds every page.
    const bool newRun = FRunPages > 0 && FFileName.isEmpty() && options != FRunOptions;
    // A run's first page has the size its PDF began with; settings changed
    // between the start of the job and its first page begin it again (a
    // device written in place cannot take that back).
    const bool restartable = dynamic_cast<QTemporaryFile *>(FOut.get()) || dynamic_cast<TvdAtomicFile *>(FOut.get());
    const bool restart = FRunPages == 0 && size != FRunSize && restartable;
    if (newRun || restart) {
        // Pages of a finished run are kept, while a restarted one has no pages yet and is dropped.
        if (!FinishRun(newRun) || !StartRun(w, h)) {
            // The job has failed (EndDoc reports it); the rest of its drawing goes nowhere.
            FinishRun(false);
            // The painter must stay active, since the caller goes on drawing through the canvas
            // until it notices the error.
            FPainter->begin(&FNowhere);
            if (FCanvas)
                FCanvas->rebase();
            return;
        }
    } else if (FRunPages > 0) {
        // The layout has to be set before newPage, which starts the page with it. A run's first
        // page needs neither, because the writer opens with one.
        FWriter->setPageLayout(layoutOf(size));
        FWriter->newPage();
    }
    // The first page decides the options of its run; later pages join a queue's run only when
    // theirs are equal.
    if (FRunPages == 0)
        FRunOptions = options;
    ++FRunPages;
    // Repeated for each page, because its paper and orientation may bring other margins.
    PlaceOrigin(l, t);
}

// Nothing to close here: a page ends when BeginPage starts the next one or when its run is
// finished.
void TvdxPrinter::EndPage() {}

// Sends the runs in page order, one job each. A print to file leaves FRuns empty, so nothing is
// sent for it.
void TvdxPrinter::SubmitRuns()
{
    QList<int> sent;
    for (const Run &run : FRuns) {
        QString error;
        const int job = backend().SubmitFile(FName, jobTitle(FTitle), run.file->fileName(),
                                             QStringLiteral("application/pdf"), run.options, &error);
        // Job number 0 is the backend's refusal; other numbers are remembered so that the jobs can
        // be withdrawn.
        if (job == 0) {
            FLastError = error.isEmpty() ? QStringLiteral("The print job was not accepted") : error;
            // A refused job prints nothing: the runs already sent are withdrawn.
            for (int id : sent)
                backend().CancelJob(FName, id);
            return;
        }
        sent << job;
    }
}

void TvdxPrinter::EndJob(bool submit)
{
    // After an earlier error the output is not kept, even when a submit was asked for. This comes
    // before the painter is released, because FinishRun ends it.
    const bool written = FinishRun(submit && FLastError.isEmpty());
    // The canvas was built on a reference to the painter, so it goes first.
    FCanvas.reset();
    FPainter.reset();
    if (submit && written && FLastError.isEmpty())
        SubmitRuns();
    // Deletes the temporary files, so the backend must be done with them by the time SubmitFile
    // returns.
    FRuns.clear();
}

// Finishes and submits the job, then puts tray and duplex back to the defaults so that one job's
// choices do not reach the next. FLastError is left for the caller.
void TvdxPrinter::EndDoc()
{
    EndJob(true);
    FPrinting = false;
    FBin = -1;
    FDuplex = -1;
    if (FMode) {
        FMode->fields |= DM_DEFAULTSOURCE | DM_DUPLEX;
        FMode->defaultSource = FDefBin;
        FMode->duplex = FDefDuplex;
    }
}

void TvdxPrinter::Abort()
{
    // Nothing goes to the print system; a file printed to keeps what it held.
    EndJob(false);
    // Called for its resets. The output and the runs are already gone, so its own EndJob finds
    // nothing to submit.
    EndDoc();
}

// ---- raw job -------------------------------------------------------------------

void TvdxPrinter::BeginRAWDoc()
{
    // The steps stop at the first that fails. The sink is kept even then, since EndRAWDoc cancels
    // and closes it.
    FLastError.clear();
    FRaw = backend().CreateRawSink();
    FRawOk = FRaw->Open(FName) && FRaw->CreateJob(FTitle) && FRaw->StartDocument();
    if (!FRawOk)
        FLastError = FRaw->LastError();
}

void TvdxPrinter::WriteRAWDoc(const QByteArray &buf)
{
    if (!FRaw || !FRawOk)
        return;
    // A short write counts as a failure, and later data is dropped so that nothing follows a gap.
    if (FRaw->Write(buf) != buf.size()) {
        FRawOk = false;
        FLastError = FRaw->LastError();
    }
}

// Finishes the document, or cancels it when a step failed, and closes the sink either way. The
// first error text is kept, as it names the cause.
void TvdxPrinter::EndRAWDoc()
{
    if (!FRaw)
        return;
    if (FRawOk && !FRaw->FinishDocument())
        FRawOk = false;
    if (!FRawOk) {
        if (FLastError.isEmpty())
            FLastError = FRaw->LastError();
        FRaw->Cancel();
    }
    FRaw->Close();
    FRaw.reset();
}

// ---- properties ----------------------------------------------------------------

TvdxPrinterSettings TvdxPrinter::Settings() const
{
    TvdxPrinterSettings settings;
    if (!FMode)
        return settings;
    const TvdxDeviceMode &m = *FMode;
    for (const TvdxNamedNumber &p : FPapers)
        if (p.number != vdxCustomPaper)
            settings.papers << p;
    settings.bins = FBins;
    // Different side names can map to the same number, so each mode is listed once; a queue that
    // names none offers one-sided.
    for (const QString &sides : FSides)
        if (!settings.duplexModes.contains(sidesToDuplex(sides)))
            settings.duplexModes << sidesToDuplex(sides);
    if (settings.duplexModes.isEmpty())
        settings.duplexModes << 1;
    settings.qualities = FQualities;
    for (const PrinterResolution &r : FResolutions)
        settings.resolutions << QPoint(r.x, r.y);
    settings.paper = m.paperSize;
    settings.bin = m.defaultSource;
    settings.duplex = m.duplex;
    // Quality and resolution show the queue's defaults until one has been chosen.
    settings.quality = m.quality > 0 ? m.quality : FDefaults.quality;
    settings.resolution = m.resolutionX > 0 ? QPoint(m.resolutionX, m.resolutionY)
                                            : QPoint(FDefaults.dpiX, FDefaults.dpiY);
    return settings;
}

// Compares the choice with what the dialog was opened with, so that duplex, quality, resolution
// and paper left untouched do not become requests of their own.
void TvdxPrinter::ApplySettings(const TvdxPrinterSettings &chosen, const TvdxPrinterSettings &shown)
{
    if (!FMode)
        return;
    TvdxDeviceMode &m = *FMode;
    m.fields |= DM_DEFAULTSOURCE | DM_DUPLEX;
    m.defaultSource = chosen.bin;
    m.duplex = chosen.duplex;
    // FDefBin is the tray EndDoc restores, so the one chosen here outlasts the next job, whereas
    // FDuplex holds only until EndDoc.
    FBin = FDefBin = chosen.bin;
    if (chosen.duplex != shown.duplex)
        FDuplex = chosen.duplex;
    if (chosen.quality != shown.quality && chosen.quality > 0) {
        m.fields |= DM_PRINTQUALITY;
        m.quality = chosen.quality;
    }
    if (chosen.resolution != shown.resolution && chosen.resolution.x() > 0 && chosen.resolution.y() > 0) {
        m.fields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        m.resolutionX = chosen.resolution.x();
        m.resolutionY = chosen.resolution.y();
    }
    // The paper chosen becomes the printer's current paper, as a driver's
    // dialog sets it (the sheet "Default" of the modes that print on sheets).
    if (chosen.paper != shown.paper && PaperIndex(chosen.paper) >= 0)
        SetViewParams(chosen.paper, 0, 0, FOrientation);
    // The resolution may have changed without the paper, and the geometry depends on both.
    UpdateDeviceCaps();
}

void TvdxPrinter::PropertiesDlg()
{
    if (!FMode)
        return;
    // Kept unchanged beside the copy the dialog edits, as the base for telling what was altered. A
    // cancelled dialog applies nothing.
    const TvdxPrinterSettings shown = Settings();
    TvdxPrinterSettings chosen = shown;
    if (vdxPrinterPropertiesDialog(FName, chosen))
        ApplySettings(chosen, shown);
}
