#include "engine/vdxPagesGoStraight.h"

#include "report/vdxClass_band.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_shape.h"
#include "report/vdxClass_view.h"

#include <QMetaProperty>

namespace {

// Settings under which the engine moves, splits or revisits what it placed,
// or changes a placed object when it is exported.
const char *const kRevisiting[] = {"KeepChild",    "KeepFooter",    "KeepHeader", "KeepTogether",
                                   "AllowSplit",   "EndlessHeight", "EndlessWidth", "PrintOnPreviousPage",
                                   "AutoWidth",    "SuppressRepeated"};

bool refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// A script handler set on the object: it runs while later objects are placed.
QString eventHandler(const QObject *obj)
{
    const QMetaObject *meta = obj->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.metaType().id() != QMetaType::QString || !QByteArrayView(p.name()).startsWith("On"))
            continue;
        if (!p.read(obj).toString().trimmed().isEmpty())
            return QString::fromLatin1(p.name());
    }
    return QString();
}

// Kinds whose export reads the object and nothing beside it (pictures load
// their graphic from the page's cache); barcodes live in a layer above. A
// 2D symbol of another type than these takes another size when its page is
// built from the records, and its labels have always shown that size.
bool placedKind(const TvdxComponent *c)
{
    if (c->inherits("TvdxBarcode2DView")) {
        const QString type = c->property("BarType").toString();
        return type == QLatin1String("bcCodeQR") || type == QLatin1String("bcCodeDataMatrix")
               || type == QLatin1String("bcCodeAztec");
    }
    return qobject_cast<const TvdxCustomMemoView *>(c) || qobject_cast<const TvdxLineView *>(c)
           || qobject_cast<const TvdxShapeView *>(c) || c->inherits("TvdxBarCodeView");
}

// Nothing but the empty main block.
bool emptyScript(const QStringList &lines)
{
    QString all;
    for (const QString &line : lines)
        for (const QChar ch : line)
            if (!ch.isSpace())
                all += ch.toLower();
    return all.isEmpty() || all == QLatin1String("beginend.");
}

} // namespace

bool vdxPagesGoStraight(TvdxReport *report, TvdxCustomExportFilter *filter, QString *why)
{
    if (!report || !filter || !filter->ExportsPlacedObjects())
        return refuse(why, QStringLiteral("the output takes whole pages"));
    if (filter->DataOnly() || filter->SuppressPageHeadersFooters())
        return refuse(why, QStringLiteral("the output leaves out bands"));
    if (!emptyScript(report->ScriptText()))
        return refuse(why, QStringLiteral("the report has a script"));
    if (const QString handler = eventHandler(report); !handler.isEmpty())
        return refuse(why, QStringLiteral("the report has a handler for %1").arg(handler));
    for (TvdxComponent *c : report->GetAllObjects()) {
        if (const QString handler = eventHandler(c); !handler.isEmpty())
            return refuse(why, QStringLiteral("%1 has a handler for %2").arg(c->Name(), handler));
        for (const char *name : kRevisiting)
            if (c->property(name).toBool())
                return refuse(why, QStringLiteral("%1 has %2 set").arg(c->Name(), QLatin1String(name)));
        if (c->property("Columns").toInt() > 1)
            return refuse(why, QStringLiteral("%1 has columns").arg(c->Name()));
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(c); memo && memo->Duplicates() != TvdxCustomMemoView::dmShow)
            return refuse(why, QStringLiteral("%1 merges or hides repeated values").arg(c->Name()));
        if (qobject_cast<TvdxPage *>(c)) {
            if (c->metaObject() != &TvdxReportPage::staticMetaObject && !qobject_cast<TvdxDataPage *>(c))
                return refuse(why, QStringLiteral("%1 is no report page").arg(c->Name()));
            continue;
        }
        if (qobject_cast<TvdxBand *>(c)) {
            if (!qobject_cast<TvdxReportPage *>(c->Parent()))
                return refuse(why, QStringLiteral("%1 is not on a report page").arg(c->Name()));
            continue;
        }
        if (!qobject_cast<TvdxView *>(c))
            continue;
        // The objects the export takes one by one, straight in a band.
        if (!placedKind(c))
            return refuse(why, QStringLiteral("%1 is of a kind kept as a record").arg(c->Name()));
        if (!qobject_cast<TvdxBand *>(c->Parent()) || !c->Objects().List().isEmpty())
            return refuse(why, QStringLiteral("%1 is not straight in a band").arg(c->Name()));
    }
    return true;
}
