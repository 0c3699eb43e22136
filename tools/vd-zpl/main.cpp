// vd-zpl: exports a template to ZPL, lists the printers, and sends ZPL to a
// file or a label printer's queue as one raw job.
//
//   vd-zpl TEMPLATE.vd3 [--db FILE] [--dataset NAME=SOURCE]... [--vector] [--density NAME] (-o FILE | -P QUEUE)...
//   vd-zpl --raw FILE (-o FILE | -P QUEUE)...
//   vd-zpl --printers
//
// With --db each table of the SQLite file is a data set named like the
// table, its rows in rowid order; --dataset binds a data set the template
// names to a table or a query. --density takes a name of the density table
// ("d8_dpmm_203_dpi", the default); --vector writes commands instead of one
// bitmap per label.
#include "ToolCli.h"
#include "ToolReport.h"
#include "app/startup/vdObjectKinds.h"
#include "export/zpl/vdxExportZPL.h"
#include "export/zpl/vdxZplRawJob.h"
#include "platform/Exception.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMetaEnum>
#include <QSaveFile>
#include <QTextStream>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

const char kUsage[] =
    "usage: vd-zpl TEMPLATE.vd3 [--db FILE] [--dataset NAME=SOURCE]... [--vector] [--density NAME]\n"
    "              (-o FILE | -P QUEUE)...\n"
    "       vd-zpl --raw FILE (-o FILE | -P QUEUE)...\n"
    "       vd-zpl --printers\n"
    "  --db FILE         each table of the SQLite file is a data set of its name\n" VD_TOOL_DATASET_USAGE
    "  --vector          ZPL commands instead of one bitmap per label\n"
    "  --density NAME    a density of the table (d8_dpmm_203_dpi, the default)\n"
    "  -o FILE           writes the ZPL to a file\n"
    "  -P QUEUE          sends it to a printer queue as one raw job\n";

QString mm(double v) { return QString::number(v, 'g', 10); }

QString namedList(const TvdxNamedNumbers &list)
{
    QStringList parts;
    for (const TvdxNamedNumber &e : list)
        parts << QStringLiteral("%1 (%2)").arg(e.name).arg(e.number);
    return parts.join(QStringLiteral(", "));
}

void listPrinters()
{
    TvdxPrinters *printers = vdxGlobalPrinters();
    const QString def = printers->GetDefaultPrinterName().trimmed();
    if (!printers->HasPhysicalPrinters())
        out() << "no printers installed; geometry from the virtual printer\n";
    for (int i = 0; i < printers->Count(); ++i) {
        TvdxCustomPrinter *p = printers->Items(i);
        p->Init();
        const bool isDefault = printers->HasPhysicalPrinters() ? p->Name().compare(def, Qt::CaseInsensitive) == 0
                                                               : true;
        out() << (isDefault ? "* " : "  ") << p->Name() << (isDefault ? " (default)" : "") << "\n";
        if (!p->Initialized()) {
            out() << "    not readable" << (p->LastError().isEmpty() ? QString() : ": " + p->LastError()) << "\n";
            continue;
        }
        if (p->Paper() == 0) // the virtual printer answers geometry once a paper is chosen
            p->SetViewParams(p->DefPaper(), p->DefPaperWidth(), p->DefPaperHeight(), p->DefOrientation());
        out() << "    papers: " << namedList(p->Papers()) << "\n";
        out() << "    bins: " << namedList(p->Bins()) << "\n";
        out() << "    dpi: " << p->DPI().x() << " x " << p->DPI().y() << "\n";
        out() << "    paper: " << p->Paper() << ", " << mm(p->PaperWidth()) << " x " << mm(p->PaperHeight())
              << " mm\n";
        out() << "    margins: left " << mm(p->LeftMargin()) << ", top " << mm(p->TopMargin()) << ", right "
              << mm(p->RightMargin()) << ", bottom " << mm(p->BottomMargin()) << " mm\n";
    }
    out().flush();
}

struct Options {
    QString templ, db, raw, output, queue;
    QStringList dataSets; // NAME=SOURCE
    bool vector = false;
    int density = TvdxZPLExport::d8_dpmm_203_dpi;
    bool printers = false;
};

// The template prepared over the data and exported; false with the message in error.
bool exportTemplate(const Options &o, QByteArray &zpl, QString &error)
{
    vdtool::TDataSets data;
    for (const QString &spec : o.dataSets)
        if (!data.AddBinding(spec, error))
            return false;
    if (!data.Open(o.db, error))
        return false;

    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    if (!vdtool::LoadTemplate(report, o.templ, error))
        return false;
    data.AddTo(report);
    bool prepared = false;
    try {
        prepared = report.PrepareReport(true);
    } catch (const Exception &e) {
        report.AddError(e.message());
    }
    if (!prepared) {
        error = QStringLiteral("preparing failed: %1%2")
                    .arg(report.ErrorMessage().trimmed(), vdtool::UnboundDataSetHint(report));
        return false;
    }

    TvdxZPLExport filter(nullptr, true);
    filter.SetPrintAsBitmap(!o.vector);
    filter.SetFZplDensity(TvdxZPLExport::TZplDensity(o.density));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    filter.SetStream(&buffer);
    const bool ok = report.Export(&filter);
    filter.SetStream(nullptr);
    if (!ok) {
        error = QStringLiteral("export failed%1")
                    .arg(report.Errors().isEmpty() ? QString() : QStringLiteral(": ") + report.ErrorMessage());
        return false;
    }
    zpl = buffer.data();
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
        if (a == QLatin1String("--dataset")) {
            QString spec;
            if (!value(spec) || !vdtool::TDataSets().AddBinding(spec, error))
                return false;
            o.dataSets << spec;
        } else if (a == QLatin1String("--printers")) {
            o.printers = true;
        } else if (a == QLatin1String("--vector")) {
            o.vector = true;
        } else if (a == QLatin1String("-P")) {
            if (!value(o.queue))
                return false;
        } else if (a == QLatin1String("-o")) {
            if (!value(o.output))
                return false;
        } else if (a == QLatin1String("--raw")) {
            if (!value(o.raw))
                return false;
        } else if (a == QLatin1String("--db")) {
            if (!value(o.db))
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
    if (!o.templ.isEmpty() && !o.raw.isEmpty()) {
        error = QStringLiteral("give a template or --raw, not both");
        return false;
    }
    if ((!o.templ.isEmpty() || !o.raw.isEmpty()) && o.output.isEmpty() && o.queue.isEmpty()) {
        error = QStringLiteral("say where the ZPL goes: -o FILE or -P QUEUE");
        return false;
    }
    if (o.templ.isEmpty() && o.raw.isEmpty() && !o.printers) {
        error = QStringLiteral("no template, --raw FILE or --printers given");
        return false;
    }
    if (!o.dataSets.isEmpty() && o.db.isEmpty()) {
        error = QStringLiteral("--dataset needs --db FILE");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    vdtool::Init("vd-zpl", kUsage);
    // Widgets: templates may hold dialog pages.
    QApplication app(argc, argv);
    vdRegisterObjectKinds();
    if (vdtool::WantsHelp(app.arguments().mid(1)))
        return vdtool::Help();
    Options o;
    QString error;
    if (!parse(app.arguments(), o, error))
        return vdtool::Usage(error);

    if (o.printers)
        listPrinters();
    if (o.templ.isEmpty() && o.raw.isEmpty())
        return 0;

    QByteArray bytes;
    if (!o.raw.isEmpty()) {
        QFile in(o.raw);
        if (!in.open(QIODevice::ReadOnly))
            return vdtool::Fail("cannot open " + o.raw + ": " + in.errorString());
        bytes = in.readAll();
        // Raw jobs carry text; bytes that are no UTF-8 would not arrive as they are.
        if (QString::fromUtf8(bytes).toUtf8() != bytes)
            return vdtool::Fail(o.raw + " is not UTF-8 text");
    } else if (!exportTemplate(o, bytes, error)) {
        return vdtool::Fail(error);
    }

    if (!o.output.isEmpty()) {
        QSaveFile file(o.output);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return vdtool::Fail("cannot write " + o.output + ": " + file.errorString());
    }
    if (!o.queue.isEmpty()) {
        // The ZPL is UTF-8; it goes out as the same bytes.
        try {
            SendZplToPrinter(vdxGlobalPrinters()->IndexOf(o.queue), o.queue, QString::fromUtf8(bytes));
        } catch (const EZplPrintError &e) {
            return vdtool::Fail(o.queue + ": " + e.Describe());
        } catch (const Exception &e) {
            return vdtool::Fail(o.queue + ": " + e.message());
        }
    }
    return 0;
}
