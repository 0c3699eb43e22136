// vd-export [--trace] [--save FILE.vp3] [--pdf OUT.pdf [--set Property=Value]...
//           [--signature NAME FILE PASSWORD]... [--attach-xml FILE]] [--pages LIST]
//           [--db FILE] [--dataset NAME=SOURCE]... REPORT
// Prepares a template (or loads a prepared report, REPORT.vp3) and runs the
// trace export filter over its pages, writing one line per filter call to
// standard output; --save writes the prepared report to FILE.vp3; --pdf
// exports it to OUT.pdf with the PDF filter's properties set by name,
// --signature signs the placeholder NAME with the PKCS#12 FILE and
// --attach-xml attaches an invoice XML file (to PDF/A-3 files only); with
// --pdf alone the pages go into the file while the report is prepared. With
// --db each table of FILE is a data set named like the table, its rows in
// rowid order (a table WITHOUT ROWID in its primary key's); --dataset binds
// the data sets the template names.
#include "ToolCli.h"
#include "ToolReport.h"
#include "app/startup/vdObjectKinds.h"
#include "core/vdPersistent.h"
#include "core/vdxXMLSerializer.h"
#include "engine/vdxPreviewPages.h"
#include "engine/vdxTraceExport.h"
#include "export/pdf/vdxExportPDF.h"
#include "platform/AtomicFile.h"
#include "platform/Interrupt.h"
#include "report/vdxClass.h"
#include "report/vdxClass_signature.h"
#include "report/vdxServiceDoubles.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace {

const char kUsage[] =
    "usage: vd-export [--trace] [--save FILE.vp3] [--pdf OUT.pdf [--set Property=Value]...\n"
    "                 [--signature NAME FILE PASSWORD]... [--attach-xml FILE]] [--pages LIST]\n"
    "                 [--db FILE] [--dataset NAME=SOURCE]... TEMPLATE.vd3|PREPARED.vp3\n"
    "  --trace        one line per export-filter call on standard output\n"
    "  --save FILE    writes the prepared report\n"
    "  --pdf FILE     exports it to PDF; --set sets a property of the PDF filter by name;\n"
    "                 --signature signs the placeholder NAME with the PKCS#12 FILE;\n"
    "                 --attach-xml attaches an invoice XML file (PDF/A-3 only)\n"
    "  --pages LIST   the pages to export, such as 1,3-5,8-\n" VD_TOOL_DATA_USAGE;

// Without an engine the pages are the template pages with their bands as
// designed, so the export loop still has something to run over.
void buildDirectly(TvdxReport &report)
{
    TvdxCustomPreviewPages *pages = report.PreviewPages();
    pages->Clear();
    pages->Initialize();
    report.Engine()->FinalPass = true;
    for (int i = 0; i < report.PagesCount(); ++i) {
        auto *page = qobject_cast<TvdxReportPage *>(report.Pages(i));
        if (!page)
            continue;
        pages->AddSourcePage(page);
        pages->AddPage(page);
        for (TvdxComponent *band : page->Objects().List())
            pages->AddObject(band);
    }
    pages->Finish();
}

// The report's preparation (script, data sets, engine) where the report has
// one; the engine alone otherwise.
template <class Report>
bool prepare(Report &report)
{
    if constexpr (requires { report.PrepareReport(true); })
        return report.PrepareReport(true);
    else
        return report.Engine()->Run(false, true);
}

// The parts of a page list ("1", "3-5", "8-") with the first page of each;
// false when the text is no page list.
bool pageParts(const QString &list, QList<QPair<QString, int>> &parts)
{
    static const QRegularExpression part(QStringLiteral("^\\s*([1-9][0-9]{0,8})\\s*(-\\s*([1-9][0-9]{0,8})?\\s*)?$"));
    for (const QString &p : list.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = part.match(p);
        if (!m.hasMatch())
            return false;
        const int from = m.captured(1).toInt();
        if (!m.captured(3).isEmpty() && m.captured(3).toInt() < from)
            return false;
        parts.append({p.trimmed(), from});
    }
    return true;
}

// Sets one published property of the PDF filter from "Name=Value"; the
// version and the standard also take their texts ("1.4", "PDF/A-1b").
// Empty on success, else the reason.
QString setPdfProperty(TvdxPDFExport &filter, const QString &assignment)
{
    const qsizetype eq = assignment.indexOf(u'=');
    if (eq <= 0)
        return QStringLiteral("expected Property=Value, got \"%1\"").arg(assignment);
    const QString name = assignment.left(eq).trimmed();
    QString value = assignment.mid(eq + 1);
    const TvdPropInfo *info = vdFindProperty(filter.metaObject(), name);
    if (!info || !info->prop.isWritable())
        return QStringLiteral("no PDF property %1").arg(name);
    try {
        const QMetaEnum e = info->prop.enumerator();
        bool known = false;
        if (e.isValid())
            e.keyToValue(value.toLatin1().constData(), &known);
        bool number = false;
        value.toInt(&number);
        if (e.isValid() && e.isFlag() && !number) {
            // A set by its names: "[ePrint, eCopy]" or "ePrint|eCopy".
            QString names = value;
            names.remove(u'[').remove(u']').replace(u',', u'|').remove(u' ');
            bool ok = names.isEmpty();
            const int bits = names.isEmpty() ? 0 : e.keysToValue(names.toLatin1().constData(), &ok);
            if (!ok)
                return QStringLiteral("%1 is no set of %2").arg(value, QLatin1String(e.name()));
            value = QString::number(bits);
        } else if (e.isValid() && !known && QLatin1String(e.name()) == QLatin1String("TPDFVersion"))
            value = QLatin1String(e.valueToKey(int(PDFVersionFromStr(value))));
        else if (e.isValid() && !known && QLatin1String(e.name()) == QLatin1String("TPDFStandard"))
            value = QLatin1String(e.valueToKey(int(PDFStandardFromStr(value))));
        TvdxXMLSerializer serializer;
        serializer.XMLToObj(QString::fromLatin1(info->name()) + QStringLiteral("=\"")
                                + value.toHtmlEscaped() + u'"',
                            &filter);
        if (!serializer.Errors().isEmpty())
            return serializer.Errors().join(QStringLiteral("; "));
    } catch (const Exception &ex) {
        return ex.message();
    }
    return QString();
}

// Why the PDF was not written: a refusal to write it over a file the run
// reads (a link made as it ran) says itself, as it does up front.
QString pdfFailure(const TvdxReport &report, const QString &hint = QString())
{
    for (const QString &line : report.Errors())
        if (vdIsOutputRefusal(line.trimmed()))
            return line.trimmed();
    return QStringLiteral("PDF export failed: %1%2").arg(report.ErrorMessage().trimmed(), hint);
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-export", kUsage, argc, argv); rc >= 0)
        return rc;
    const QStringList args = vdtool::Arguments(argc, argv).mid(1);
    QString pagesList, templateFile, saveFile, pdfFile, attachXml;
    QStringList pdfSettings;
    vdtool::TDataOptions dataOptions;
    QList<TSignatureData> signatures;
    bool trace = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (dataOptions.Take(args, i))
            continue;
        const bool oneFile =
            a == QLatin1String("--save") || a == QLatin1String("--pdf") || a == QLatin1String("--attach-xml");
        if (a == QLatin1String("--trace"))
            trace = true;
        else if (oneFile && hasValue) {
            QString &value = a == QLatin1String("--save") ? saveFile : a == QLatin1String("--pdf") ? pdfFile : attachXml;
            // One file each: a second would leave the first unwritten (or unread).
            if (QString twice; !vdtool::TakeOneFile(a, args[++i], value, twice))
                return vdtool::Usage(twice);
        } else if (a == QLatin1String("--set") && hasValue)
            pdfSettings << args[++i];
        else if (a == QLatin1String("--signature") && i + 3 < args.size()) {
            TSignatureData d;
            d.Name = args[++i];
            d.CertificatePath = args[++i];
            d.CertificatePassword = args[++i].toUtf8();
            signatures << d;
        } else if (a == QLatin1String("--signature"))
            return vdtool::Usage(QStringLiteral("--signature needs NAME FILE PASSWORD"));
        else if (a == QLatin1String("--pages") && hasValue)
            pagesList = args[++i];
        else if (vdtool::IsOption(a))
            return vdtool::Usage(hasValue || a == QLatin1String("--trace") ? QStringLiteral("unknown option ") + a
                                                                           : a + QStringLiteral(" needs a value"));
        else if (!templateFile.isEmpty())
            return vdtool::Usage(QStringLiteral("unexpected argument ") + a);
        else
            templateFile = a;
    }
    if (QString error; !dataOptions.Check(error))
        return vdtool::Usage(error);
    if (templateFile.isEmpty())
        return vdtool::Usage(QStringLiteral("no template or prepared report given"));
    if (!trace && saveFile.isEmpty() && pdfFile.isEmpty())
        return vdtool::Usage(QStringLiteral("say what to do: --trace, --save FILE.vp3 or --pdf OUT.pdf"));
    if (!pdfSettings.isEmpty() && pdfFile.isEmpty())
        return vdtool::Usage(QStringLiteral("--set goes with --pdf OUT.pdf"));
    if (!signatures.isEmpty() && pdfFile.isEmpty())
        return vdtool::Usage(QStringLiteral("--signature goes with --pdf OUT.pdf"));
    if (!attachXml.isEmpty() && pdfFile.isEmpty())
        return vdtool::Usage(QStringLiteral("--attach-xml goes with --pdf OUT.pdf"));
    QList<QPair<QString, int>> pageList;
    if (!pagesList.isEmpty() && !pageParts(pagesList, pageList))
        return vdtool::Usage(QStringLiteral("--pages takes page numbers and ranges such as 1,3-5,8-, not \"%1\"")
                                 .arg(pagesList));

    // Nothing is read yet: a file written over one the run reads would leave neither.
    QList<vdtool::TInputFile> inputs = dataOptions.Inputs();
    inputs.prepend({vdtool::IsPreparedReport(templateFile) ? QStringLiteral("prepared report")
                                                            : QStringLiteral("template"),
                    templateFile});
    for (const TSignatureData &d : signatures)
        inputs.append({QStringLiteral("certificate"), d.CertificatePath});
    inputs.append({QStringLiteral("invoice XML file"), attachXml});
    if (const int rc = vdtool::RefuseOutputOverInput({saveFile, pdfFile}, inputs); rc >= 0)
        return rc;

    // From here a signal ends the run within a second, and no file is saved
    // after it; the line names the files in place and those still to come.
    QStringList inPlace, unwritten;
    const auto stopLine = [&inPlace, &unwritten] {
        const auto files = [](const QStringList &names, const char *state) {
            return QStringLiteral("%1 %2 %3")
                .arg(names.join(QStringLiteral(" and ")), names.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                     QLatin1String(state));
        };
        QStringList parts;
        if (!inPlace.isEmpty())
            parts << files(inPlace, "written");
        if (!unwritten.isEmpty())
            parts << files(unwritten, "not written");
        return parts.isEmpty() ? QStringLiteral("stopped") : QStringLiteral("stopped; ") + parts.join(QStringLiteral(", "));
    };
    for (const QString &file : {saveFile, pdfFile})
        if (!file.isEmpty())
            unwritten << file;
    vdtool::StopOnSignal(stopLine());
    vdtool::Init();
    QApplication app(argc, argv);
    vdRegisterObjectKinds();
    // A file in place changes what a stop leaves, before the stop is said.
    vdOnFileInPlace([&](const QString &name) {
        for (qsizetype i = 0; i < unwritten.size(); ++i)
            if (QFileInfo(unwritten[i]).absoluteFilePath() == QFileInfo(name).absoluteFilePath()) {
                inPlace << unwritten.takeAt(i);
                vdSetInterruptLine(stopLine().toStdString());
                return;
            }
    });

    // Settings are checked before anything is prepared.
    TvdxPDFExport pdf(nullptr, true);
    pdf.SetShowDialog(false);
    pdf.SetShowProgress(false);
    // Nobody to ask: a certificate that cannot sign stops the export.
    pdf.SetSignErrorHandling(seCancelExport);
    for (const QString &assignment : pdfSettings) {
        const QString problem = setPdfProperty(pdf, assignment);
        if (!problem.isEmpty())
            return vdtool::Usage(problem);
    }
    // Outside PDF/A the file would go nowhere; PDF/A-1 and 2 refuse it in the export.
    if (!attachXml.isEmpty() && !pdf.IsPDFA())
        return vdtool::Usage(QStringLiteral("--attach-xml goes into PDF/A-3 files: add --set PDFStandard=PDF/A-3b"));
    // Entry 0 stays the default (the filter's DigitalSign properties).
    if (!signatures.isEmpty())
        pdf.SignatureInfoList()->Init();
    for (const TSignatureData &d : signatures)
        pdf.SignatureInfoList()->AddData(d);
    if (!attachXml.isEmpty()) {
        auto xml = std::make_unique<QFile>(attachXml);
        if (!xml->open(QIODevice::ReadOnly))
            return vdtool::Fail(QStringLiteral("cannot read %1: %2").arg(attachXml, xml->errorString()));
        const QFileInfo info(attachXml);
        pdf.AddEmbeddedXML(info.fileName(), QString(), info.lastModified(), std::move(xml));
    }

    // Data sets first: the template finds them by name while it loads.
    QString error;
    vdtool::TDataSets data;
    if (!data.Open(dataOptions, error)) {
        // A stop while a locked file was waited for is no failure of the data.
        if (vdInterruptRequested())
            vdtool::Stopped(stopLine());
        return vdtool::Fail(error);
    }

    // Made with the data sets' owner: the template finds them by name.
    TvdxReport report(data.Owner());
    const bool prepared = vdtool::IsPreparedReport(templateFile);
    if (prepared ? !vdtool::LoadPrepared(report, templateFile, error)
                 : !vdtool::LoadTemplate(report, templateFile, error))
        return vdtool::Fail(error);
    data.AddTo(report);
    // What the template reads besides (its ancestors, its pictures) is known now.
    if (const int rc = vdtool::RefuseOutputOverReport(report); rc >= 0)
        return rc;

    // A signature whose placeholder the report lacks would leave the PDF
    // unsigned without a word: the template's (or the prepared pages')
    // placeholders are checked before anything is prepared or written.
    if (!signatures.isEmpty()) {
        QSet<QString> placeholders;
        auto collect = [&](const QList<TvdxComponent *> &objects) {
            for (TvdxComponent *c : objects)
                if (qobject_cast<TvdxDigitalSignatureView *>(c))
                    placeholders.insert(c->Name());
        };
        if (prepared) {
            TvdxCustomPreviewPages *pages = report.PreviewPages();
            for (int i = 0; i < pages->GetCount(); ++i)
                if (TvdxReportPage *page = pages->GetPage(i))
                    collect(page->AllObjects());
        } else
            collect(report.AllObjects());
        for (const TSignatureData &d : signatures)
            if (!placeholders.contains(d.Name))
                return vdtool::Fail(QStringLiteral("--signature %1: the report has no signature placeholder \"%1\"%2")
                                        .arg(d.Name,
                                             placeholders.isEmpty()
                                                 ? QString()
                                                 : QStringLiteral(" (it has: %1)")
                                                       .arg(QStringList(placeholders.values()).join(QStringLiteral(", ")))));
    }

    // A PDF alone goes out page by page while the report is prepared, so a
    // run of any length holds a few pages; the engine prepares the report
    // whole first where a page depends on later ones.
    if (!prepared && !trace && saveFile.isEmpty() && pagesList.isEmpty() && !pdfFile.isEmpty()
        && !qobject_cast<TvdxStubEngine *>(report.Engine())) {
        pdf.SetFileName(pdfFile);
        bool ok = false;
        try {
            ok = report.PrepareAndExport(&pdf);
        } catch (const Exception &e) {
            report.AddError(e.message());
        }
        // The pages made so far are a cut report: the old file stays.
        if (vdInterruptRequested())
            vdtool::Stopped(stopLine());
        // What went wrong in the file (a picture that did not draw) kept it
        // from being written; a file written is a success, its warnings said.
        if (!ok)
            return vdtool::Fail(pdfFailure(report, vdtool::UnboundDataSetHint(report)));
        for (const QString &warning : pdf.Warnings())
            vdtool::Fail(QStringLiteral("warning: ") + warning, 0);
        return vdtool::Finished(0);
    }

    if (prepared) {
        // Already laid out.
    } else if (qobject_cast<TvdxStubEngine *>(report.Engine()))
        buildDirectly(report);
    else {
        bool ok = false;
        try {
            ok = prepare(report);
        } catch (const Exception &e) {
            report.AddError(e.message());
        }
        if (vdInterruptRequested())
            vdtool::Stopped(stopLine());
        if (!ok)
            return vdtool::Fail(
                QStringLiteral("preparing failed: %1%2")
                    .arg(report.ErrorMessage().trimmed(), vdtool::UnboundDataSetHint(report)));
    }
    if (!report.Errors().isEmpty())
        vdtool::Fail(report.ErrorMessage(), 0);

    // A report without pages is no output: nothing is written.
    const int pageCount = report.PreviewPages()->Count();
    if (pageCount == 0)
        return vdtool::Fail(report.Engine()->NoPageReason());
    // A part that selects no page at all is a mistake, not an empty export.
    for (const auto &part : pageList)
        if (part.second > pageCount)
            return vdtool::Fail(QStringLiteral("--pages %1: page %2 is past the end; the report has %3 page%4")
                                    .arg(pagesList)
                                    .arg(part.second)
                                    .arg(pageCount)
                                    .arg(pageCount == 1 ? QString() : QStringLiteral("s")));

    if (!saveFile.isEmpty()) {
        try {
            report.PreviewPages()->SaveToFile(saveFile);
        } catch (const Exception &e) {
            // A refusal names the file itself.
            return vdtool::Fail(vdIsOutputRefusal(e.message()) ? e.message()
                                                                : QStringLiteral("cannot save %1: %2").arg(saveFile, e.message()));
        }
    }
    if (!pdfFile.isEmpty()) {
        pdf.SetFileName(pdfFile);
        pdf.SetPageNumbers(pagesList);
        // A failure of the file (a signature that could not be made, a
        // picture that did not draw) keeps it from being written.
        if (!report.PreviewPages()->Export(&pdf)) {
            // Stopped half way: the export dropped the file, the old one stays.
            if (vdInterruptRequested())
                vdtool::Stopped(stopLine());
            return vdtool::Fail(pdfFailure(report));
        }
        // Written as asked, with what readers will say of it.
        for (const QString &warning : pdf.Warnings())
            vdtool::Fail(QStringLiteral("warning: ") + warning, 0);
    }
    if (!trace)
        return vdtool::Finished(0);

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return vdtool::Fail(QStringLiteral("cannot write to standard output"));
    TvdxTraceExport filter;
    filter.SetStream(&out);
    filter.SetPageNumbers(pagesList);
    const bool ok = report.PreviewPages()->Export(&filter);
    const bool written = out.flush();
    if (!ok)
        return vdtool::Fail(QStringLiteral("export failed: %1").arg(report.ErrorMessage()));
    if (!written)
        return vdtool::Fail(QStringLiteral("cannot write to standard output: %1").arg(out.errorString()));
    return vdtool::FinishOutput();
}
