// The designer window's file commands: a new report, opening and saving
// templates, the recent files, the caption and the template list.
#include "designer/shell/vdxDesgn.h"

#include "core/vdResources.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_view.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "designer/settings/vdxDesigner.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QSet>
#include <cerrno>
#include <cmath>

namespace vdxDesgn_files_cpp {

// Errors of a load are kept in the report's list while it reads, whatever
// its silent mode says, and shown by the window once it knows whether the
// design opened: in one box either way. Afterwards the report holds the
// engine options the template itself says (its silent mode among them), so a
// save writes them back unchanged; a load that read nothing puts the mode
// from before back.
class TvdxLoadErrorsHeld {
public:
    explicit TvdxLoadErrorsHeld(TvdxReport *report) : m_report(report), m_saved(report->SilentMode())
    {
        report->TakeTemplateEngineOptions();
        report->SetSilentMode(int(TvdxEngineOptions::simSilent));
    }
    ~TvdxLoadErrorsHeld() { Restore(); }
    TvdxLoadErrorsHeld(const TvdxLoadErrorsHeld &) = delete;
    TvdxLoadErrorsHeld &operator=(const TvdxLoadErrorsHeld &) = delete;
    void Restore()
    {
        if (!m_report)
            return;
        if (const auto read = m_report->TakeTemplateEngineOptions())
            m_report->EngineOptions()->Assign(read.get());
        else
            m_report->SetSilentMode(m_saved);
        m_report = nullptr;
    }

private:
    TvdxReport *m_report;
    int m_saved;
};

} // namespace vdxDesgn_files_cpp
using namespace vdxDesgn_files_cpp;

QString TvdxDesignerForm::ReportFileTitle() const
{
    const QString name = FReport ? FReport->FileName() : QString();
    if (name.isEmpty())
        return QStringLiteral("Untitled.") + FTemplateExt;
    return QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

void TvdxDesignerForm::UpdateCaption() { setWindowTitle(QStringLiteral("Vendari - ") + ReportFileTitle()); }

namespace vdxDesgn_files_cpp {

// A file as the recent list keeps it: its absolute path, so that a designer
// started in another folder opens it too.
QString filesAbsoluteName(const QString &fileName)
{
    if (fileName.isEmpty())
        return fileName;
    const QString slashes = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir::current().absoluteFilePath(slashes));
}

} // namespace vdxDesgn_files_cpp

void TvdxDesignerForm::UpdateRecentFiles(const QString &fileName)
{
    if (!fileName.isEmpty()) {
        // An entry kept by an older session under a relative name gives way
        // to the same file's absolute one.
        const QString name = filesAbsoluteName(fileName);
        FRecentFiles.removeIf([&](const QString &kept) { return filesAbsoluteName(kept) == name; });
        FRecentFiles.append(name);
        while (FRecentFiles.size() > 8)
            FRecentFiles.removeFirst();
    }
    const QList<QAction *> actions = FFileMenu->actions();
    QAction *sep = nullptr;
    QList<QAction *> shown;
    for (QAction *a : actions) {
        if (a->property("Tag").toInt() == 100)
            shown << a;
        else if (a->objectName() == QLatin1String("SepMI4"))
            sep = a;
    }
    const bool show = CheckOp(drDontShowRecentFiles);
    // As many entries as before (every open after the eighth file): they
    // take the names, newest first, instead of being made anew.
    if (show && shown.size() == FRecentFiles.size()) {
        for (int i = 0; i < shown.size(); ++i) {
            const QString &name = FRecentFiles.at(FRecentFiles.size() - 1 - i);
            shown[i]->setText(name);
            shown[i]->setData(name);
        }
        return;
    }
    for (QAction *a : shown) {
        FFileMenu->removeAction(a);
        delete a;
    }
    if (!show)
        return;
    for (int i = FRecentFiles.size() - 1; i >= 0; --i) {
        const QString name = FRecentFiles.at(i);
        auto *a = new QAction(name, FFileMenu);
        a->setProperty("Tag", 100);
        a->setData(name);
        connect(a, &QAction::triggered, this, [this, a] {
            if (CheckOp(drDontLoadReport))
                LoadFile(a->data().toString(), true);
        });
        FFileMenu->insertAction(sep, a);
    }
}

QStringList TvdxDesignerForm::RecentFileMenuCaptions() const
{
    QStringList list;
    for (QAction *a : FFileMenu->actions())
        if (a->property("Tag").toInt() == 100)
            list.append(a->text());
    return list;
}

void TvdxDesignerForm::SetReportDefaults()
{
    if (!FReport)
        return;
    FReport->SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    FReport->SetScriptText(FCodeWindow->Lines());
}

void TvdxDesignerForm::ClearToEmptyPages()
{
    FReport->Clear();
    auto *data = new TvdxDataPage(FReport);
    data->SetName(QStringLiteral("Data"));
    auto *page = new TvdxReportPage(FReport);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
}

namespace vdxDesgn_files_cpp {

// Geometry the design surface can show (finite and within ten metres) and
// child bands that never come back to themselves; what is wrong otherwise.
// What the reader could not take (an unknown class, a bad value, a
// reference to nothing) is shown as its errors; references it could not
// resolve are kept for the next save.
QString designFault(TvdxReport *report)
{
    auto fine = [](long double v, long double limit) { return std::isfinite(v) && std::fabs(v) <= limit; };
    auto outOfRange = [](TvdxComponent *c) {
        return QStringLiteral("Invalid file format: %1 has a position or size out of range")
            .arg(c->Name().isEmpty() ? c->ClassName() : c->Name());
    };
    TvdxChildChains chains;
    for (TvdxComponent *c : report->GetAllObjects()) {
        if (!fine(c->Left(), 1e6L) || !fine(c->Top(), 1e6L) || !fine(c->Width(), 1e6L) || !fine(c->Height(), 1e6L))
            return outOfRange(c);
        if (auto *p = qobject_cast<TvdxReportPage *>(c))
            for (long double mm : {p->PaperWidth(), p->PaperHeight(), p->LeftMargin(), p->TopMargin(),
                                   p->RightMargin(), p->BottomMargin()})
                if (!fine(mm, vdxMaxPaperMM))
                    return outOfRange(c);
        if (auto *b = qobject_cast<TvdxBand *>(c)) {
            bool cycle = false;
            if (const QString fault = chains.Fault(b, &cycle); cycle)
                return QStringLiteral("Invalid file format: ") + fault;
        }
    }
    return QString();
}

} // namespace vdxDesgn_files_cpp
using namespace vdxDesgn_files_cpp;

void TvdxDesignerForm::NewReportCmd()
{
    if (!CheckOp(drDontCreateReport) || !FReport)
        return;
    if (Modified()) {
        const int answer = AskSaveChanges();
        if (answer == IDCANCEL)
            return;
        // A failed save keeps the design as it is.
        if (answer == IDYES && !SaveFile(false, true))
            return;
    }
    long double h = 0;
    switch (FUnits) {
    case duCM:
        h = 6 * 3.77953L;
        break;
    case duInches:
        h = 28.8L;
        break;
    case duPixels:
        h = 20;
        break;
    case duChars:
        h = 17;
        break;
    }
    const long double b = FWorkspace->BandHeader();
    FWorkspace->SetInsertion(nullptr, 0, 0, 0);
    Lock();
    ClearToEmptyPages();
    FReport->SetFileName(QString());
    SetReportDefaults();
    auto *page = qobject_cast<TvdxReportPage *>(FReport->Pages(1));
    auto *title = new TvdxReportTitle(page);
    title->SetName(QStringLiteral("ReportTitle1"));
    title->SetBounds(0, b, 0, h);
    auto *master = new TvdxMasterData(page);
    master->SetName(QStringLiteral("MasterData1"));
    master->SetBounds(0, 2 * b + 2 * h, 0, h);
    auto *footer = new TvdxPageFooter(page);
    footer->SetName(QStringLiteral("PageFooter1"));
    footer->SetBounds(0, 3 * b + 4 * h, 0, h);
    auto *memo = new TvdxMemoView(footer);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetHAlign(TvdxCustomMemoView::haRight);
    memo->SetText(QStringLiteral("[Page#]"));
    memo->SetBounds((page->PaperWidth() - page->LeftMargin() - page->RightMargin() - 20) * 3.77953L, 0, 75.5906L,
                    18.89765L);
    ReloadPages(-2);
    UpdateCaption();
    SetModified(false);
}

namespace vdxDesgn_files_cpp {

// Days since 1899-12-30, the report options' time stamps.
double filesNowDays()
{
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// Why a file cannot be read at all, in the system's words; empty when it can.
QString filesUnreadable(const QString &path)
{
    QFile f;
    return vdOpenForReading(f, path);
}

// Why a template did not open: a file that cannot be read says that alone.
QStringList filesCantLoadCauses(const QString &fileName, QStringList causes)
{
    if (!fileName.isEmpty())
        if (const QString why = filesUnreadable(fileName); !why.isEmpty())
            causes = QStringList{why};
    causes.removeDuplicates();
    causes.removeAll(QString());
    return causes;
}

// One box for a template that did not open: which file, and why.
void filesShowCantLoad(const QString &fileName, const QStringList &causes)
{
    TvdStringResources *res = GetStringResources();
    QString text = res->Get(QStringLiteral("dsCantLoad"));
    if (!fileName.isEmpty())
        text += QStringLiteral(": ") + QDir::toNativeSeparators(filesAbsoluteName(fileName));
    if (!causes.isEmpty())
        text += QLatin1Char('\n') + causes.join(QLatin1Char('\n'));
    vdUiProvider().MessageBox(text, res->Get(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
}

void filesShowError(const QString &text)
{
    vdUiProvider().MessageBox(text, GetStringResources()->Get(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
}

// Runs a load or save step, turning what it throws into a message.
template <class F>
bool filesGuarded(F &&step, QString &error)
{
    try {
        return step();
    } catch (const Exception &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

void filesAfterUpdate(TvdxDesignerForm *form, TvdxDesignerUpdateEvent kind, TvdxReport *report)
{
    if (TvdxDesigner *settings = TvdxDesigner::Live(); settings && settings->OnAfterUpdateReport)
        settings->OnAfterUpdateReport(form, kind, report);
}

} // namespace vdxDesgn_files_cpp

void TvdxDesignerForm::FillFilterList()
{
    FFilterList.clear();
    QList<QPair<QString, TvdxCustomIOTransport *>> list;
    vdxFillIOTransportList(list, fvDesigner);
    for (const auto &[text, transport] : list)
        FFilterList.append({text, transport});
}

QStringList TvdxDesignerForm::FilterDescriptions() const
{
    QStringList list;
    for (const auto &entry : FFilterList)
        list.append(entry.first);
    return list;
}

bool TvdxDesignerForm::LoadFile(const QString &fileName, bool useOnLoadEvent)
{
    if (!FReport || !CheckOp(drDontLoadReport))
        return false;
    TvdxDesigner *settings = TvdxDesigner::Live();
    QString name = fileName;
    if (name.isEmpty()) {
        if (useOnLoadEvent && settings && settings->OnLoadReport) {
            Lock();
            const bool handled = settings->OnLoadReport(FReport);
            if (handled)
                ReloadReport();
            else
                ReloadPages(-2);
            filesAfterUpdate(this, fduLoadReport, FReport);
            return handled;
        }
        QString folder = settings && !settings->OpenDir().isEmpty() ? settings->OpenDir() : FTemplatePath;
        name = vdUiProvider().OpenFileName(QString(), folder, GetStringResources()->Get(2471));
        if (name.isEmpty())
            return false;
    }
    if (Modified()) {
        const int answer = AskSaveChanges();
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES && !SaveFile(false, useOnLoadEvent))
            return false;
    }
    if (useOnLoadEvent && settings && settings->OnLoadRecentReport) {
        // The host reads the file; a report it leaves as it was is shown again.
        bool handled = false;
        const bool shown = OpenTemplate(
            [&] {
                handled = settings->OnLoadRecentReport(FReport, name);
                return true;
            },
            [&] { return handled; }, [&] { return name; });
        filesAfterUpdate(this, fduLoadReport, FReport);
        return shown;
    }
    const bool shown = OpenTemplate([&] { return FReport->LoadFromFile(name); }, {}, [&] { return name; });
    filesAfterUpdate(this, fduLoadReport, FReport);
    return shown;
}

void TvdxDesignerForm::LoadFilter(TvdxCustomIOTransport *aFilter, const QString &fileName, bool useOnLoadEvent)
{
    if (!FReport || !CheckOp(drDontLoadReport))
        return;
    TvdxDesigner *settings = TvdxDesigner::Live();
    if (!fileName.isEmpty() || (useOnLoadEvent && settings && settings->OnLoadReport)) {
        LoadFile(fileName, useOnLoadEvent);
        return;
    }
    if (!aFilter)
        return;
    if (settings)
        aFilter->DefaultPath = settings->OpenDir();
    if (aFilter->DefaultPath.isEmpty())
        aFilter->DefaultPath = FTemplatePath;
    if (Modified()) {
        const int answer = AskSaveChanges();
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES && !SaveFile(false, useOnLoadEvent))
            return;
    }
    aFilter->SetReport(FReport);
    aFilter->DefaultExt = QLatin1Char('.') + FTemplateExt;
    aFilter->FileName = FReport->FileName().isEmpty() ? QString() : ReportFileTitle();
    aFilter->SetFilterString(GetStringResources()->Get(2471));
    aFilter->CreatedFrom = fvDesigner;
    // The transport decides whether anything is read (the user may cancel
    // its dialog). A read that starts names the report's file, so with no
    // name before, no name after means nothing was read.
    const bool read = OpenTemplate(
        [&] {
            FReport->ClearErrors();
            FReport->SetFileName(QString());
            return FReport->ProcessIOTransport(aFilter, QString(), faRead);
        },
        [&] { return !FReport->FileName().isEmpty() || !FReport->Errors().isEmpty(); },
        // The file chosen, also when no stream of it could be had.
        [&] { return FReport->FileName().isEmpty() ? aFilter->FileName : FReport->FileName(); });
    if (read || !FReport->Errors().isEmpty())
        filesAfterUpdate(this, fduLoadReport, FReport);
}

namespace vdxDesgn_files_cpp {

// The design as it stood before a load: what a load that fails puts back.
struct TvdxDesignBefore {
    QByteArray snapshot; // empty: it could not be written
    QString fileName;
    int pageIndex = -2;
    QStringList selected;
};

} // namespace vdxDesgn_files_cpp

bool TvdxDesignerForm::OpenTemplate(const std::function<bool()> &read, const std::function<bool()> &started,
                                    const std::function<QString()> &fileName)
{
    TvdxDesignBefore before;
    before.fileName = FReport->FileName();
    for (int i = 0; Page() && i < FReport->PagesCount(); ++i)
        if (FReport->Pages(i) == Page())
            before.pageIndex = i;
    for (int i = 0; i < FSelectedObjects->Count(); ++i)
        if (TvdxComponent *c = FSelectedObjects->Items(i); c != Page() && c != FReport)
            before.selected << c->Name();
    if (FInspector)
        FInspector->CommitEdit();
    FReport->SetScriptText(FCodeWindow->Lines());
    try {
        QBuffer buffer(&before.snapshot);
        buffer.open(QIODevice::WriteOnly);
        FReport->SaveToStream(buffer, true, false, false);
    } catch (const std::exception &) {
        before.snapshot.clear();
    }

    TvdxLoadErrorsHeld held(FReport);
    Lock();
    QString error;
    FReport->ClearErrors();
    const bool loaded = filesGuarded(read, error);
    held.Restore();
    const bool tried = !started || started() || !error.isEmpty();
    const QString fault = tried && loaded ? designFault(FReport) : QString();
    // What the read said, before a design put back reads its own.
    QStringList said = FReport->Errors();
    if (!error.isEmpty())
        said << error;
    if (tried && loaded && fault.isEmpty()) {
        const QString message = said.isEmpty() ? QString() : FReport->ErrorMessage();
        ReloadReport();
        // What the reader could not take, over the design that opened.
        if (!message.isEmpty())
            filesShowError(message);
        return true;
    }
    const QString triedName = fileName ? fileName() : FReport->FileName();
    if (tried) {
        // The design open before comes back as it was, under its own name.
        if (!before.snapshot.isEmpty())
            RestoreDesign(before.snapshot, before.fileName);
        else {
            ClearToEmptyPages();
            FReport->SetFileName(QString());
        }
        if (!fault.isEmpty())
            said << fault;
        said = filesCantLoadCauses(triedName, said);
        emit designNotLoaded(triedName, said);
        filesShowCantLoad(triedName, said);
    } else {
        // Nothing was read (a dialog cancelled): the report is as it was.
        FReport->SetFileName(before.fileName);
    }
    if (before.snapshot.isEmpty() && tried) {
        ReloadReport();
        return false;
    }
    ReloadPages(before.pageIndex);
    ReloadObjects(true);
    reselectByName(before.selected);
    UpdateCaption();
    return false;
}

void TvdxDesignerForm::RestoreDesign(const QByteArray &snapshot, const QString &fileName)
{
    // Read back without a word: its errors were said when it was opened.
    FReport->SetSilentMode(int(TvdxEngineOptions::simSilent));
    FReport->SetReloading(true);
    QByteArray copy = snapshot;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        FReport->LoadFromStream(buffer);
    } catch (const std::exception &) {
        // What was read of it stays.
    }
    FReport->SetReloading(false);
    if (const auto read = FReport->TakeTemplateEngineOptions())
        FReport->EngineOptions()->Assign(read.get());
    FReport->SetFileName(fileName);
    // Undo snapshots carry pictures as indexes of the window's cache.
    if (FPictureCache)
        for (TvdxComponent *c : FReport->GetAllObjects())
            if (qobject_cast<TvdxPictureView *>(c))
                AddPictureToCache(c);
}

namespace vdxDesgn_files_cpp {

// The local file a drag brings (one only), else empty.
QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return QString();
    return data->urls().first().toLocalFile();
}

} // namespace vdxDesgn_files_cpp

void TvdxDesignerForm::dragEnterEvent(QDragEnterEvent *e) { dragMoveEvent(e); }

void TvdxDesignerForm::dragMoveEvent(QDragMoveEvent *e)
{
    if (FReport && CheckOp(drDontLoadReport) && !droppedFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void TvdxDesignerForm::dropEvent(QDropEvent *e)
{
    const QString file = droppedFile(e->mimeData());
    if (!FReport || !CheckOp(drDontLoadReport) || file.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // Opened once the drag has ended: the save question and the load's
    // messages are modal windows the drag source should not wait under.
    QMetaObject::invokeMethod(this, [this, file] { LoadFile(file, true); }, Qt::QueuedConnection);
}

void TvdxDesignerForm::OpenCmd(int transportIndex)
{
    if (!FReport || !CheckOp(drDontLoadReport))
        return;
    if (transportIndex < 0 || transportIndex >= FFilterList.size() || !FFilterList.at(transportIndex).second) {
        LoadFile(QString(), true);
        return;
    }
    TvdxCustomIOTransport *registered = FFilterList.at(transportIndex).second;
    std::unique_ptr<TvdxCustomIOTransport> copy(registered->CreateFilterClone(fvDesigner));
    LoadFilter(copy.get(), QString(), true);
    if (FFilterList.at(transportIndex).second)
        registered->AssignSharedProperties(copy.get());
}

bool TvdxDesignerForm::SaveWithTransport(int transportIndex)
{
    if (!FReport || transportIndex < 0 || transportIndex >= FFilterList.size() ||
        !FFilterList.at(transportIndex).second)
        return false;
    TvdxCustomIOTransport *registered = FFilterList.at(transportIndex).second;
    std::unique_ptr<TvdxCustomIOTransport> copy(registered->CreateFilterClone(fvDesigner));
    const bool saved = IOTransport(copy.get(), true, false);
    if (FFilterList.at(transportIndex).second)
        registered->AssignSharedProperties(copy.get());
    return saved;
}

bool TvdxDesignerForm::SaveFile(bool saveAs, bool useOnSaveEvent)
{
    if (!FReport || !CheckOp(drDontSaveReport))
        return false;
    if (FInspector)
        FInspector->CommitEdit();
    vdxInitIOTransportClasses();
    TvdxIOTransportClass cls = vdxDefaultIOTransportClass();
    if ((saveAs || FReport->FileName().isEmpty()) && vdxDialogIOTransportClass())
        cls = vdxDialogIOTransportClass();
    std::unique_ptr<TvdxCustomIOTransport> transport(cls ? cls(nullptr, true) : nullptr);
    if (transport)
        transport->CreatedFrom = fvDesigner;
    return IOTransport(transport.get(), saveAs, useOnSaveEvent);
}

namespace vdxDesgn_files_cpp {

// Objects counted as designed for a while, as those of the page shown are.
class TvdxDesignedFor {
public:
    explicit TvdxDesignedFor(const QList<TvdxComponent *> &objects)
    {
        for (TvdxComponent *c : objects) {
            m_objects.append({c, c->IsDesigning()});
            c->SetIsDesigning(true);
        }
    }
    ~TvdxDesignedFor()
    {
        for (const auto &[c, was] : m_objects)
            if (c)
                c->SetIsDesigning(was);
    }
    TvdxDesignedFor(const TvdxDesignedFor &) = delete;
    TvdxDesignedFor &operator=(const TvdxDesignedFor &) = delete;

private:
    QList<std::pair<QPointer<TvdxComponent>, bool>> m_objects;
};

struct TvdxPlace {
    long double left, top, width, height;
    explicit TvdxPlace(const TvdxComponent *c) : left(c->Left()), top(c->Top()), width(c->Width()), height(c->Height()) {}
};

// Apart as the difference write tells values apart.
bool apart(long double a, long double b) { return std::fabs(double(a - b)) >= 1e-6; }

} // namespace vdxDesgn_files_cpp

// The design derives values from what the ancestor holds: bands stacked under
// their captions, pages and aligned objects given their widths, objects that
// size themselves as they draw. Those values are not the user's. The
// ancestor's copy, against which a save writes the differences, is derived the
// same way, and so is every inherited object, on the page shown or not: what
// stays different is what the user changed.
void TvdxDesignerForm::deriveWithAncestor()
{
    TvdxReport *ancestor = FReport ? FReport->ParentReportObject() : nullptr;
    if (!ancestor)
        return;
    // The ancestor's objects by name, as its look-up finds them (the first of
    // a name, in any letter case), found once for the whole report.
    QHash<QString, TvdxComponent *> named;
    for (TvdxComponent *c : ancestor->GetAllObjects())
        if (const QString key = c->Name().toCaseFolded(); !key.isEmpty() && !named.contains(key))
            named.insert(key, c);
    const auto theirsNamed = [&named](const TvdxComponent *c) { return named.value(c->Name().toCaseFolded()); };
    QList<std::pair<TvdxReportPage *, TvdxReportPage *>> pages;
    QList<std::pair<TvdxView *, TvdxView *>> views;
    QList<TvdxComponent *> objects;
    for (int i = 0; i < FReport->PagesCount(); ++i) {
        auto *page = qobject_cast<TvdxReportPage *>(FReport->Pages(i));
        auto *theirs = page && page->IsAncestor() ? qobject_cast<TvdxReportPage *>(theirsNamed(page)) : nullptr;
        if (!theirs)
            continue;
        pages.append(std::make_pair(page, theirs));
        const QList<TvdxComponent *> own = page->GetAllObjects();
        objects << page << own << theirs << theirs->GetAllObjects();
        for (TvdxComponent *c : own)
            if (auto *view = qobject_cast<TvdxView *>(c); view && view->IsAncestor())
                if (auto *their = qobject_cast<TvdxView *>(theirsNamed(view)))
                    views.append(std::make_pair(view, their));
    }
    TvdxDesignedFor designed(objects);
    const auto layOut = [&] {
        for (const auto &[page, theirs] : pages) {
            FWorkspace->LayOutPage(page);
            FWorkspace->LayOutPage(theirs);
        }
    };
    layOut();
    for (const auto &[view, theirs] : views) {
        view->GetRealBounds();
        const TvdxPlace stored(theirs);
        theirs->GetRealBounds();
        // An object that keeps its right edge or its centre as it sizes
        // itself moves with its size: put elsewhere by the user, its place
        // holds only with the size it had, so both are compared with the
        // ancestor as stored.
        const bool sizingMoves = apart(theirs->Left(), stored.left) || apart(theirs->Top(), stored.top);
        if (sizingMoves && (apart(view->Left(), theirs->Left()) || apart(view->Top(), theirs->Top())))
            theirs->SetBounds(stored.left, stored.top, stored.width, stored.height);
    }
    // Sized objects are aligned anew, as the next layout of the page would.
    layOut();
}

bool TvdxDesignerForm::IOTransport(TvdxCustomIOTransport *aFilter, bool saveAs, bool useOnSaveEvent)
{
    if (!FReport)
        return false;
    QStringList lines = FCodeWindow->Lines();
    for (QString &l : lines) {
        int n = l.size();
        while (n > 0 && l.at(n - 1).unicode() < 33)
            --n;
        l.truncate(n);
    }
    FReport->SetScriptText(lines);
    if (FReport->ReportOptions())
        FReport->ReportOptions()->SetLastChange(filesNowDays());
    deriveWithAncestor();
    TvdxDesigner *settings = TvdxDesigner::Live();
    auto hostSave = OnSaveReport;
    if (!hostSave && settings && settings->OnSaveReport)
        hostSave = settings->OnSaveReport;
    bool saved = false, failed = false;
    if (useOnSaveEvent && hostSave) {
        // The host's answer is the result: a refused save leaves the design modified.
        QString error;
        saved = filesGuarded([&] { return hostSave(FReport, saveAs); }, error);
        if (!error.isEmpty())
            filesShowError(error);
        failed = !error.isEmpty();
    } else {
        const QString before = FReport->FileName();
        QString error;
        if (!saveAs && !before.isEmpty()) {
            saved = filesGuarded([&] { FReport->SaveToFile(before); return true; }, error);
        } else if (aFilter) {
            aFilter->SetReport(FReport);
            aFilter->DefaultExt = QLatin1Char('.') + FTemplateExt;
            aFilter->FileName = ReportFileTitle();
            aFilter->SetFilterString(GetStringResources()->Get(QStringLiteral("dsRepFilter")));
            aFilter->OverwritePrompt = true;
            QString folder = settings ? settings->SaveDir() : QString();
            if (folder.isEmpty() && !before.isEmpty())
                folder = QFileInfo(QString(before).replace(QLatin1Char('\\'), QLatin1Char('/'))).absolutePath();
            if (folder.isEmpty())
                folder = FTemplatePath;
            aFilter->DefaultPath = folder;
            saved = filesGuarded([&] { return FReport->SaveToFilter(aFilter, QString()); }, error);
        }
        if (!saved) {
            // A cancelled or failed write names no new file.
            FReport->SetFileName(before);
            if (!error.isEmpty())
                filesShowError(error);
            failed = !error.isEmpty();
        }
    }
    if (saved) {
        // The recent files and the caption change only after a successful write.
        UpdateRecentFiles(FReport->FileName());
        UpdateCaption();
        // Unmodified without the undo snapshot that would be dropped again
        // at once: saving adds no undo step.
        setModified(false, false, false);
        UpdateControls();
    }
    if (saved || failed)
        emit designSaved(saved);
    filesAfterUpdate(this, fduSaveReport, FReport);
    return saved;
}

void TvdxDesignerForm::GetTemplateList(QStringList &list)
{
    list.clear();
    QString folder = FTemplatePath.trimmed();
    if (folder.isEmpty() || folder == QLatin1String("."))
        folder = QCoreApplication::applicationDirPath();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.") + FTemplateExt}, QDir::Files | QDir::Hidden | QDir::System,
                               QDir::Name);
    for (const QString &n : names)
        list.append(folder + n);
}
