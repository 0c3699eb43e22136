/*
 * Shared behaviour of the export filters: registration, file naming, transports and texts made on
 * demand, and the steps around an export. DoStart prepares the picture map, settles the file name,
 * checks it against the report's inputs and then calls the format's Start; DoFinish drops the map
 * before Finish and AfterFinish run. The caller's transport is a borrowed pointer, while the
 * default one is owned here. The path helpers accept both slashes on every platform.
 */
#include "report/vdxClass_export.h"

#include "core/vdPictureCache.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "report/vdxClass_report.h"
#include "report/vdxDsgnIntf.h"
#include "report/vdxReportInputs.h"

#include <QFile>
#include <QFileInfo>

namespace {
bool exportIsSep(QChar c) { return c == u'\\' || c == u'/'; }

// The -1 for a bare name matters: callers add 1 to get the start of the name part, which then
// becomes 0.
int lastSep(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (exportIsSep(path[i]))
            return int(i);
    return -1;
}

// The name part without folder and extension.
QString baseName(const QString &fileName)
{
    QString name = fileName.mid(lastSep(fileName) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}
} // namespace

// The separator stays on the folder: "out/a.pdf" gives "out/".
QString vdxExtractFilePath(const QString &fileName) { return fileName.left(lastSep(fileName) + 1); }

TvdxCustomExportFilter *&vdxDotMatrixExportFilter()
{
    // Returned by reference, so a filter is installed by assigning to the call's result.
    static TvdxCustomExportFilter *filter = nullptr;
    return filter;
}

QString vdxChangeFileExt(const QString &fileName, const QString &ext)
{
    const int sep = lastSep(fileName);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder: in "out.d/report" the dot is at 3 and
    // the separator at 5, so ext is appended. ext must bring its own dot.
    return (dot > sep ? fileName.left(dot) : fileName) + ext;
}

// ---------------------------------------------------------------------------
TvdxCustomExportFilter::TvdxCustomExportFilter(TvdComponent *owner, bool noRegister)
    : TvdComponent(noRegister ? nullptr : owner), FNoRegister(noRegister)
{
    // An unregistered filter also gets no owner, so whoever creates it must delete it.
    if (!FNoRegister)
        vdxExportFilterRegistry().Register(this);
}

TvdxCustomExportFilter::~TvdxCustomExportFilter()
{
    if (!FNoRegister)
        vdxExportFilterRegistry().Unregister(this);
    // The global pointer does not own the filter and would dangle if left set.
    if (vdxDotMatrixExportFilter() == this)
        vdxDotMatrixExportFilter() = nullptr;
    FPictureHashMap.reset();
    FFiles.reset();
    FDefaultIOTransport.reset();
}

// Defined here because the header only forward-declares TvdxReport, and the conversion to QObject
// needs the full class.
QObject *TvdxCustomExportFilter::ReportObject() const { return FReport; }

void TvdxCustomExportFilter::SetFileName(const QString &value)
{
    FFileName = value;
    // Only a transport already assigned receives the name; SetIOTransport copies nothing by
    // itself.
    if (FIOTransport) {
        FIOTransport->BasePath = vdxExtractFilePath(value);
        FIOTransport->FileName = value;
    }
}

bool TvdxCustomExportFilter::ShowDialog() const
{
    return (FShowDialogOptions & doShowExportSettings) && (FShowDialogOptions & doShowSaveDialog);
}

void TvdxCustomExportFilter::SetShowDialog(bool value)
{
    if (value)
        FShowDialogOptions |= doShowExportSettings | doShowSaveDialog;
    else
        FShowDialogOptions &= ~unsigned(doShowExportSettings | doShowSaveDialog);
}

void TvdxCustomExportFilter::SetFiles(QStringList *v)
{
    // Resetting to the list already held would delete it and keep the dead pointer.
    if (v != FFiles.get())
        FFiles.reset(v);
}

int TvdxCustomExportFilter::ShowModal() { return mrOk; }

TvdxCustomIOTransport *TvdxCustomExportFilter::DefaultIOTransport()
{
    if (!FDefaultIOTransport)
        FDefaultIOTransport.reset(CreateDefaultIOTransport());
    return FDefaultIOTransport.get();
}

void TvdxCustomExportFilter::SetDefaultIOTransport(TvdxCustomIOTransport *value)
{
    if (value == FDefaultIOTransport.get())
        return;
    // The caller's transport may point at the one going away.
    if (FIOTransport == FDefaultIOTransport.get())
        FIOTransport = nullptr;
    FDefaultIOTransport.reset(value);
}

TvdxCustomIOTransport *TvdxCustomExportFilter::CreateDefaultIOTransport()
{
    TvdxIOTransportClass cls = nullptr;
    // The dialog transport needs the save dialog option and an installed class, and is ruled out
    // for a slave export or a caller's stream, where no file name is to be asked for.
    if ((FShowDialogOptions & doShowSaveDialog) && vdxDialogIOTransportClass() && !FSlaveExport && !FStream)
        cls = vdxDialogIOTransportClass();
    else
        cls = vdxDefaultIOTransportClass();
    if (!cls)
        cls = &vdxNewIOTransport<TvdxIOTransportFile>;
    return cls(nullptr, true);
}

QString TvdxCustomExportFilter::DefaultExt() const
{
    // A non-empty resource name means the lookup is still pending. Clearing it makes the lookup
    // happen once, and SetDefaultExt clears it too so that an explicit text wins.
    if (!FDefaultExtName.isEmpty()) {
        FDefaultExt = GetResStrByName(FDefaultExtName);
        FDefaultExtName.clear();
    }
    return FDefaultExt;
}

QString TvdxCustomExportFilter::FilterDesc() const
{
    if (!FFilterDescName.isEmpty()) {
        FFilterDesc = GetResStrByName(FFilterDescName);
        FFilterDescName.clear();
    }
    return FFilterDesc;
}

void TvdxCustomExportFilter::PrepareFileName()
{
    if (FSlaveExport && FFileName.isEmpty()) {
        if (FReport && !FReport->FileName().isEmpty()) {
            // Nothing is put between folder and name, so GetTempDir has to end with a separator.
            FFileName = GetTempDir() + vdxChangeFileExt(baseName(FReport->FileName()), DefaultExt());
        } else {
            // The temporary file only reserves a unique stem; the export
            // writes the name with the format's extension instead.
            const QString reserved = NewTempFileName();
            FFileName = vdxChangeFileExt(reserved, DefaultExt());
            if (!reserved.isEmpty() && reserved != FFileName)
                QFile::remove(reserved);
        }
        if (FIOTransport)
            FIOTransport->BasePath = vdxExtractFilePath(FFileName);
    }
    // Only a bare name is moved to the default folder: "a.pdf" with "out" becomes "out/a.pdf",
    // while "x/a.pdf" stays.
    if (!FFileName.isEmpty() && lastSep(FFileName) < 0 && !FDefaultPath.isEmpty()) {
        FFileName = exportIsSep(FDefaultPath.back()) ? FDefaultPath + FFileName
                                                 : FDefaultPath + u'/' + FFileName;
    }
}

bool TvdxCustomExportFilter::DoStart()
{
    if (UsesPictureHashMap())
        FPictureHashMap = std::make_unique<TvdxPictureHashMap>(FCalculatePictureHash);
    // Has to precede the check below, which needs the completed name.
    PrepareFileName();
    // Refused before the file is opened: written over a file the report
    // reads (its template, its database), it would leave neither.
    if (FReport && !FStream && !FSlaveExport)
        vdxRefuseOverReportInput(*FReport, FFileName);
    return Start();
}

void TvdxCustomExportFilter::DoFinish()
{
    // The map is gone before Finish, so an override there finds PictureHashMap() null.
    FPictureHashMap.reset();
    Finish();
    AfterFinish();
}
