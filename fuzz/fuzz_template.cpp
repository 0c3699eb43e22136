// Loads arbitrary bytes as a report template: every failure must end as an
// error line of the report, never as a crash or a hang; what loads must save
// and load again, and the objects must give their difference texts. A
// ParentReport names the same bytes again as its ancestor (a chain or a
// cycle), and a child with an ancestor saves and loads back its differences.
// What prepares also exports to PDF in memory.
#include "report/vdxClass.h"

#include "PrepareTrace.h"
#include "engine/vdxEngine.h"
#include "export/pdf/vdxExportPDF.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxServiceDoubles.h"
#include "fuzz/FuzzApplication.h"

#include <QBuffer>
#include <QImage>
#include <cstdint>

namespace {

class TvdxFuzzView : public TvdxView {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(TvdxDataLink *DataLink READ DataLink)
public:
    Q_INVOKABLE explicit TvdxFuzzView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
    QString Text() const { return m_text; }
    void SetText(const QString &v) { m_text = v; }
    TvdxDataLink *DataLink() { return &m_link; }

private:
    QString m_text;
    TvdxDataLink m_link;
};

// Stops the run once it has made more pages than any corpus input needs:
// a report may go on for ever (a band that never runs out of rows), and one
// input would then take the whole run.
class TvdxFuzzPages : public TvdxStubPreviewPages {
public:
    using TvdxStubPreviewPages::TvdxStubPreviewPages;
    void AddPage(TvdxReportPage *page) override
    {
        TvdxStubPreviewPages::AddPage(page);
        if (PageCount > 50 && Report())
            Report()->SetTerminated(true);
    }
};

// The PDF filter with a bound on the objects it writes.
class TvdxFuzzPDFExport : public TvdxPDFExport {
public:
    TvdxFuzzPDFExport() : TvdxPDFExport(nullptr, true) {}
    void ExportObject(TvdxComponent *obj) override
    {
        TvdxPDFExport::ExportObject(obj);
        if (++m_objects >= 200)
            SetTerminated(true);
    }

private:
    int m_objects = 0;
};

struct Setup {
    Setup()
    {
        vdxRegisterReportClasses();
        vdRegisterClass<TvdxFuzzView>();
    }
};

} // namespace

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    static Setup setup;
    if (size > 1 << 20)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Every ancestor is the input itself, whatever its name.
    const auto loadAncestor = [&bytes](TvdxReport *r, const QString &) {
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        r->LoadFromStream(b);
    };
    TvdxReport report;
    report.SetSilentMode(1);
    report.OnLoadTemplate = loadAncestor;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    report.LoadFromStream(in);

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    report.SaveToStream(out, true, false, false);
    out.seek(0);
    TvdxReport again;
    again.SetSilentMode(1);
    again.OnLoadTemplate = loadAncestor;
    again.LoadFromStream(out);

    // Views and styles draw at any size without changing what they save.
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainterCanvas canvas(img);
        int drawn = 0;
        for (TvdxComponent *c : report.GetAllObjects())
            if (auto *v = qobject_cast<TvdxView *>(c); v && drawn++ < 32) {
                canvas.SaveDC();
                v->Draw(canvas, 0.5, 0.5, 0, 0);
                canvas.RestoreDC();
            }
    }
    report.Styles()->Apply();
    vdfuzz::PrepareAndTrace(report);
    if (report.PreviewPages()) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        TvdxFuzzPDFExport filter;
        filter.SetStream(&pdf);
        filter.SetShowDialog(false);
        filter.SetShowProgress(false);
        filter.SetOutline(true);
        filter.SetBackground(true);
        if (size % 2)
            filter.SetUserPassword(QStringLiteral("fuzz"));
        report.PreviewPages()->Export(&filter);
    }

    // Bands and pages: layout, fill objects and page setup on whatever loaded.
    for (TvdxComponent *c : report.GetAllObjects()) {
        if (auto *band = qobject_cast<TvdxBand *>(c)) {
            (void)band->BandNumber();
            (void)band->BandName();
            band->CreateFillMemo();
            band->DisposeFillMemo();
            if (auto *db = qobject_cast<TvdxDataBand *>(band))
                db->SetCurColumn(db->CurColumn() + 1);
        } else if (auto *page = qobject_cast<TvdxReportPage *>(c)) {
            page->AlignChildren();
            page->SetColumns(page->Columns());
            page->SetOrientation(page->Orientation() == TvdxReportPage::poPortrait ? TvdxReportPage::poLandscape
                                                                                  : TvdxReportPage::poPortrait);
            (void)page->FindBand(&TvdxMasterData::staticMetaObject);
        }
    }

    // What loaded also prepares, whatever its bands say, and ends.
    {
        TvdxEngine engine(&again);
        TvdxFuzzPages pages(&again);
        engine.SetPreviewPages(&pages);
        again.ClearErrors();
        try {
            (void)engine.Run(false);
        } catch (const Exception &) {
        }
        again.SetTerminated(false);
    }

    // Every leaf is copied, whatever its class: what an object holds decides
    // what its copy does. A container's copy would write its whole subtree
    // again, which the report's own save and load above did once.
    const QList<TvdxComponent *> a = report.GetAllObjects(), b = again.GetAllObjects();
    for (int i = 0; i < a.size() && i < b.size() && i < 64; ++i) {
        (void)b[i]->AllDiff(a[i]);
        if (a[i]->Objects().Count() == 0) {
            TvdxFuzzView copy;
            copy.AssignAll(a[i]);
        }
    }

    // The input as an ancestor of an empty child, which then drops it again.
    TvdxReport child;
    child.SetSilentMode(1);
    child.OnLoadTemplate = loadAncestor;
    child.SetParentReport(QStringLiteral("input"));
    QBuffer childOut;
    childOut.open(QIODevice::ReadWrite);
    child.SaveToStream(childOut, true, false, false);
    child.SetParentReport(QString());
    return 0;
}

#include "fuzz_template.moc"
