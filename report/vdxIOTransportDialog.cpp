/*
 * Lets the user pick a file and, through the dialog's filter list, the transport that handles it.
 * OpenFilter fills a request, offers clones of the registered transports as extra filters and runs
 * the replaceable dialog runner. If a clone's filter is chosen, the clone becomes FFilter, and
 * stream calls go to it until CloseFilter drops it; otherwise the inherited file handling does the
 * work. One shared instance is created and registered by vdxInitDialogIOTransport and taken down
 * by vdxDoneDialogIOTransport.
 */
#include "report/vdxIOTransportDialog.h"

#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_report.h"

#include <exception>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
QString dialogToSlashes(QString p) { return p.replace(u'\\', u'/'); }

// "Desc|*.a;*.b|Desc2|*.c" as Qt filters "Desc (*.a *.b)".
QStringList splitFilter(const QString &filter, QList<QStringList> &patterns)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts are read in pairs, so a last description without patterns is dropped. Both lists grow
    // together, which keeps patterns[i] in step with filter i.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList pats = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        patterns.append(pats);
        out.append(parts[i].contains(u'(') ? parts[i] : parts[i] + QStringLiteral(" (") + pats.join(u' ') + u')');
    }
    return out;
}

TvdxFileDialogAnswer defaultRunner(const TvdxFileDialogRequest &r)
{
    QList<QStringList> patterns;
    const QString qtFilter = splitFilter(r.filter, patterns).join(QStringLiteral(";;"));
    QString start = r.initialDir;
    if (!r.fileName.isEmpty())
        start = start.isEmpty() ? r.fileName : start + u'/' + r.fileName + r.defaultExt;
    TvdxFileDialogAnswer a;
    a.fileName = r.save ? vdUiProvider().SaveFileName(QString(), start, qtFilter)
                        : vdUiProvider().OpenFileName(QString(), start, qtFilter);
    // An empty name is how the provider reports a cancelled dialog.
    a.accepted = !a.fileName.isEmpty();
    const QString name = QFileInfo(a.fileName).fileName();
    // The provider returns only a name, so the filter is inferred from it: the first group with a
    // matching pattern wins, counted from 1. With "A|*.a;*.b|B|*.c", x.c gives 2.
    for (int i = 0; i < patterns.size(); ++i)
        for (const QString &pat : patterns[i])
            if (QRegularExpression::fromWildcard(pat, Qt::CaseInsensitive).match(name).hasMatch()) {
                a.filterIndex = i + 1;
                return a;
            }
    return a;
}

TvdxFilterVisibleState fileFilterPlace(TvdxFilterVisibleState createdFrom)
{
    switch (createdFrom) {
    case fvDesigner:
        return fvDesignerFileFilter;
    case fvPreview:
        return fvPreviewFileFilter;
    case fvExport:
        return fvExportFileFilter;
    default:
        return fvOther;
    }
}

std::unique_ptr<TvdxCustomIOTransport> &dialogInstance()
{
    static std::unique_ptr<TvdxCustomIOTransport> instance;
    return instance;
}
} // namespace

TvdxFileDialogRunner &vdxFileDialogRunner()
{
    // Handed out by reference, so a caller can put another runner in place of the default.
    static TvdxFileDialogRunner runner = defaultRunner;
    return runner;
}

TvdxIOTransportFileDialog::TvdxIOTransportFileDialog(TvdComponent *owner, bool noRegister)
    : TvdxIOTransportFile(owner, noRegister)
{
    FVisibility = fvDesigner | fvPreview | fvExport;
}

TvdxIOTransportFileDialog::~TvdxIOTransportFileDialog() = default;

QString TvdxIOTransportFileDialog::GetDescription() { return GetResStr(163); }

bool TvdxIOTransportFileDialog::OpenFilter()
{
    // A filter left from an earlier run would otherwise keep receiving the stream calls when this
    // run ends with the transport's own pattern.
    FFilter.reset();
    FSaveDialog = std::make_unique<TvdxFileDialogRequest>();
    TvdxFileDialogRequest &dlg = *FSaveDialog;
    dlg.save = FilterAccess == faWrite;
    dlg.overwritePrompt = OverwritePrompt;
    dlg.defaultExt = DefaultExt;
    if (FileName.isEmpty() && FReport) {
        const QString reportFile = FReport->property("FileName").toString();
        if (!reportFile.isEmpty())
            FileName = QFileInfo(dialogToSlashes(reportFile)).completeBaseName() + DefaultExt;
    }
    {
        // The request carries the name without its last extension, as defaultExt travels
        // separately: "dir/a.b.c" becomes "a.b".
        const QString name = QFileInfo(dialogToSlashes(FileName)).fileName();
        const int dot = name.lastIndexOf(u'.');
        dlg.fileName = dot >= 0 ? name.left(dot) : name;
    }

    // The other transports offered as file filters at this place, as clones.
    const TvdxFilterVisibleState place = fileFilterPlace(CreatedFrom);
    // The clones belong to this call: the chosen one is moved out, the others are destroyed on
    // return.
    std::vector<std::unique_ptr<TvdxCustomIOTransport>> clones;
    QString filter = FilterString();
    auto &registry = vdxIOTransportRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
        TvdxCustomIOTransport *t = registry.Items(i)->IOTransport;
        if (t == this || !(t->Visibility() & place))
            continue;
        // Clones are stored in the order their filters are appended. Each FilterString has to be a
        // single description and pattern pair, or the index taken from the answer picks the wrong
        // clone.
        clones.emplace_back(t->CreateFilterClone(CreatedFrom));
        const QString part = clones.back()->FilterString();
        filter = filter.isEmpty() ? part : filter + u'|' + part;
    }
    dlg.filter = filter;

    // For a bare name path() answers ".", so the test for a slash is what lets DefaultPath apply.
    const QString folder = QFileInfo(dialogToSlashes(FileName)).path();
    if ((FileName.contains(u'/') || FileName.contains(u'\\')) && !folder.isEmpty())
        dlg.initialDir = folder;
    else if (!DefaultPath.isEmpty())
        dlg.initialDir = DefaultPath;

    const TvdxFileDialogAnswer answer = vdxFileDialogRunner()(dlg);
    if (!answer.accepted)
        return false;
    FileName = answer.fileName;
    if (dlg.save) {
        // A name without an extension takes the chosen filter's (a dialog of
        // the provider has added it already and asked about that file).
        const QList<QStringList> patterns = vdFileFilterPatterns(dlg.filter);
        // value() gives an empty list for an index out of range, so an answer without a filter
        // does not read past the patterns.
        QString extension = vdFilterExtension(patterns.value(answer.filterIndex - 1));
        if (extension.isEmpty() && DefaultExt.size() > 1)
            extension = DefaultExt.startsWith(u'.') ? DefaultExt.mid(1) : DefaultExt;
        FileName = vdWithSaveExtension(dialogToSlashes(answer.fileName), extension);
        // The dialog asked about the name as typed. If the extension changed it, the new name may
        // be another existing file, so the refusal and the replace question are made here.
        if (FileName != dialogToSlashes(answer.fileName) &&
            (vdRefuseOverReadFile(vdUiProvider(), FileName) ||
             (QFileInfo::exists(FileName) && !vdConfirmReplace(vdUiProvider(), FileName))))
            return false;
    }
    BasePath = QFileInfo(dialogToSlashes(FileName)).path();
    // Filter 1 is this transport's own pattern; the clones follow.
    const int cloneIndex = answer.filterIndex - 2;
    // Answer 3 gives cloneIndex 1, the second clone; answers 1 and 0 give negative values and stay
    // with this transport.
    if (cloneIndex < 0 || cloneIndex >= int(clones.size()))
        return true;
    FFilter = std::move(clones[size_t(cloneIndex)]);
    FFilter->FilterAccess = FilterAccess;
    FFilter->SetReport(FReport);
    const QFileInfo chosen(dialogToSlashes(FileName));
    // The last extension is swapped for the chosen filter's: "out.a" with DefaultExt ".b" becomes
    // "out.b".
    FileName = QDir(chosen.path()).filePath(chosen.completeBaseName() + FFilter->DefaultExt);
    FFilter->BasePath = BasePath;
    FFilter->FileName = FileName;
    return FFilter->OpenFilter();
}

void TvdxIOTransportFileDialog::CloseFilter()
{
    // The chosen filter is closed and forgotten even when committing fails.
    std::exception_ptr failure;
    // The error is held back so that the chosen filter is still closed, then rethrown at the end.
    try {
        TvdxIOTransportFile::CloseFilter();
    } catch (...) {
        failure = std::current_exception();
    }
    // Moved out of the member first, so FFilter is already empty if closing the filter throws.
    std::unique_ptr<TvdxCustomIOTransport> filter = std::move(FFilter);
    if (filter)
        filter->CloseFilter();
    filter.reset();
    FSaveDialog.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QIODevice *TvdxIOTransportFileDialog::GetStream(const QString &aFileName)
{
    return FFilter ? FFilter->GetStream(aFileName) : TvdxIOTransportFile::GetStream(aFileName);
}

void TvdxIOTransportFileDialog::FreeStream(QIODevice *aStream, const QString &aFileName)
{
    // A stream must go back to the transport that gave it, so FFilter may not change between
    // GetStream and FreeStream.
    if (FFilter)
        FFilter->FreeStream(aStream, aFileName);
    else
        TvdxIOTransportFile::FreeStream(aStream, aFileName);
}

bool TvdxIOTransportFileDialog::DoFilterProcessStream(QIODevice *aStream, QObject *processingObject)
{
    return FFilter ? FFilter->DoFilterProcessStream(aStream, processingObject)
                   : TvdxIOTransportFile::DoFilterProcessStream(aStream, processingObject);
}

void vdxInitDialogIOTransport()
{
    // A class set beforehand is kept, and a second call finds the instance and changes nothing.
    if (!vdxDialogIOTransportClass())
        vdxDialogIOTransportClass() = &vdxNewIOTransport<TvdxIOTransportFileDialog>;
    auto &instance = dialogInstance();
    if (instance)
        return;
    instance.reset(vdxDialogIOTransportClass()(nullptr, true));
    vdxIOTransportRegistry().Register(instance.get());
}

void vdxDoneDialogIOTransport()
{
    auto &instance = dialogInstance();
    if (!instance)
        return;
    // The registry was given a plain pointer, so the entry is removed before the instance is
    // destroyed.
    vdxIOTransportRegistry().Unregister(instance.get());
    instance.reset();
}
