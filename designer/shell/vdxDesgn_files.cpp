// The designer window's file commands: a new report, opening and saving
// templates, the recent files, the caption and the template list.
#include "designer/shell/vdxDesgn.h"

#include "core/vdResources.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <cmath>

QString TvdxDesignerForm::ReportFileTitle() const
{
    const QString name = FReport ? FReport->FileName() : QString();
    if (name.isEmpty())
        return QStringLiteral("Untitled.") + FTemplateExt;
    return QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

void TvdxDesignerForm::UpdateCaption() { setWindowTitle(QStringLiteral("Vendari - ") + ReportFileTitle()); }

void TvdxDesignerForm::UpdateRecentFiles(const QString &fileName)
{
    if (!fileName.isEmpty()) {
        FRecentFiles.removeAll(fileName);
        FRecentFiles.append(fileName);
        while (FRecentFiles.size() > 8)
            FRecentFiles.removeFirst();
    }
    const QList<QAction *> actions = FFileMenu->actions();
    QAction *sep = nullptr;
    for (QAction *a : actions) {
        if (a->property("Tag").toInt() == 100) {
            FFileMenu->removeAction(a);
            delete a;
        } else if (a->objectName() == QLatin1String("SepMI4"))
            sep = a;
    }
    if (!CheckOp(drDontShowRecentFiles))
        return;
    for (int i = FRecentFiles.size() - 1; i >= 0; --i) {
        const QString name = FRecentFiles.at(i);
        auto *a = new QAction(name, FFileMenu);
        a->setProperty("Tag", 100);
        connect(a, &QAction::triggered, this, [this, name] {
            if (CheckOp(drDontLoadReport))
                LoadFile(name, true);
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

// Geometry the design surface can show: finite and within ten metres; child
// bands that never come back to themselves.
bool designIsSound(TvdxReport *report)
{
    auto fine = [](long double v, long double limit) { return std::isfinite(v) && std::fabs(v) <= limit; };
    for (TvdxComponent *c : report->GetAllObjects()) {
        if (!fine(c->Left(), 1e6L) || !fine(c->Top(), 1e6L) || !fine(c->Width(), 1e6L) || !fine(c->Height(), 1e6L))
            return false;
        if (auto *p = qobject_cast<TvdxReportPage *>(c))
            for (long double mm : {p->PaperWidth(), p->PaperHeight(), p->LeftMargin(), p->TopMargin(),
                                   p->RightMargin(), p->BottomMargin()})
                if (!fine(mm, 1e5L))
                    return false;
        if (auto *b = qobject_cast<TvdxBand *>(c)) {
            QSet<TvdxBand *> seen{b};
            for (TvdxBand *ch = b->Child(); ch; ch = ch->Child()) {
                if (seen.contains(ch))
                    return false;
                seen.insert(ch);
            }
        }
    }
    return true;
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

void TvdxDesignerForm::LoadFile(const QString &fileName, bool useOnLoadEvent)
{
    Q_UNUSED(useOnLoadEvent)
    if (!FReport || !CheckOp(drDontLoadReport))
        return;
    QString name = fileName;
    if (name.isEmpty()) {
        name = vdUiProvider().OpenFileName(QString(), FTemplatePath,
                                                 GetStringResources()->Get(2471));
        if (name.isEmpty())
            return;
    }
    if (Modified()) {
        const int answer = AskSaveChanges();
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES && !SaveFile(false, useOnLoadEvent))
            return;
    }
    const int silent = FReport->SilentMode();
    FReport->SetSilentMode(int(TvdxEngineOptions::simSilent));
    Lock();
    bool loaded = false;
    try {
        loaded = FReport->LoadFromFile(name);
    } catch (const Exception &) {
        loaded = false;
    } catch (const std::exception &) {
        loaded = false;
    }
    FReport->SetSilentMode(silent);
    if (loaded && !designIsSound(FReport))
        loaded = false;
    if (!loaded) {
        // Every failed load leaves two empty pages and no file name, so Save
        // cannot overwrite the file that could not be read.
        ClearToEmptyPages();
        FReport->SetFileName(QString());
        TvdStringResources *res = GetStringResources();
        vdUiProvider().MessageBox(res->Get(QStringLiteral("dsCantLoad")), res->Get(QStringLiteral("mbError")),
                                        MB_OK | MB_ICONERROR);
    }
    ReloadReport();
}

bool TvdxDesignerForm::SaveFile(bool saveAs, bool useOnSaveEvent)
{
    if (!FReport || !CheckOp(drDontSaveReport))
        return false;
    if (FInspector)
        FInspector->CommitEdit();
    return IOTransportSave(saveAs, useOnSaveEvent);
}

bool TvdxDesignerForm::IOTransportSave(bool saveAs, bool useOnSaveEvent)
{
    QStringList lines = FCodeWindow->Lines();
    for (QString &l : lines) {
        int n = l.size();
        while (n > 0 && l.at(n - 1).unicode() < 33)
            --n;
        l.truncate(n);
    }
    FReport->SetScriptText(lines);
    if (useOnSaveEvent && OnSaveReport) {
        // The host's answer is the result: a refused save leaves the design modified.
        const bool saved = OnSaveReport(FReport, saveAs);
        if (saved) {
            UpdateRecentFiles(FReport->FileName());
            UpdateCaption();
            SetModified(false);
            if (FUndoBuffer)
                FUndoBuffer->RemoveLastUndo();
        }
        return saved;
    }
    QString name = FReport->FileName();
    if (saveAs || name.isEmpty()) {
        QString folder = FTemplatePath;
        if (!name.isEmpty())
            folder = QFileInfo(name).absolutePath();
        name = vdUiProvider().SaveFileName(QString(), folder + QLatin1Char('/') + ReportFileTitle(),
                                                 GetStringResources()->Get(QStringLiteral("dsRepFilter")));
        if (name.isEmpty())
            return false;
        if (QFileInfo(name).suffix().isEmpty())
            name += QLatin1Char('.') + FTemplateExt;
    }
    try {
        FReport->SaveToFile(name);
    } catch (const Exception &e) {
        TvdStringResources *res = GetStringResources();
        vdUiProvider().MessageBox(e.message(), res->Get(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
        return false;
    } catch (const std::exception &e) {
        TvdStringResources *res = GetStringResources();
        vdUiProvider().MessageBox(QString::fromLocal8Bit(e.what()), res->Get(QStringLiteral("mbError")),
                                        MB_OK | MB_ICONERROR);
        return false;
    }
    // The recent files and the caption change only after a successful write.
    FReport->SetFileName(name);
    UpdateRecentFiles(name);
    UpdateCaption();
    SetModified(false);
    if (FUndoBuffer)
        FUndoBuffer->RemoveLastUndo();
    UpdateControls();
    return true;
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
