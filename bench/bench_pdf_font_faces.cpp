// A report of one-line rows exported to PDF in memory in one face of each
// kind the desktop installs (TrueType, OpenType with CFF outlines, a face Qt
// draws from its Type 1 twin, a narrow one, a CJK collection), and beside
// it, in the same run, cairo's PDF surface drawing the same rows in the same
// face. The cairo run of each face reports time_ratio (ours over cairo's)
// and vs_truetype (ours in the face over ours in the TrueType face).
#include "BenchSupport.h"
#include "export/pdf/vdxExportPDF.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <map>

#ifdef VD_HAVE_CAIRO
#include <cairo-pdf.h>
#include <cairo.h>
#endif

namespace {

constexpr int kPages = 40;
constexpr int kRows = 55;
constexpr double kRowH = 18, kLeft = 30, kTop = 40;

struct Face {
    const char *kind;
    const char *family;
    bool cjk;
};

const Face kFaces[] = {
    {"truetype", "DejaVu Sans", false},   {"cff_otf", "C059", false},
    {"type1_twin", "Nimbus Sans", false}, {"narrow", "Nimbus Sans Narrow", false},
    {"ttc", "Noto Sans CJK JP", true},
};

QString rowText(const Face &face, int page, int row)
{
    const int n = page * kRows + row;
    if (face.cjk)
        return QStringLiteral(u"請求書 第%1号 東京都品川区 %2円").arg(n).arg(n * 37 % 100000);
    return QStringLiteral(u"Invoice %1 — Müller & Söhne GmbH, Straße %2: %3,%4 €")
        .arg(n)
        .arg(n % 97)
        .arg(n * 37 % 10000)
        .arg(n % 100, 2, 10, QLatin1Char('0'));
}

// The prepared report: kPages pages of one band of kRows one-line memos.
struct PreparedRows {
    TvdxReport report;

    explicit PreparedRows(const Face &face)
    {
        report.Engine()->FinalPass = true;
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetPaperWidth(210);
        page->SetPaperHeight(297);
        auto *band = new TvdxBand(page);
        band->SetName(QStringLiteral("Band1"));
        band->SetBounds(0, 0, 794, 1100);
        QList<TvdxMemoView *> rows;
        for (int r = 0; r < kRows; ++r) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Row%1").arg(r));
            m->SetBounds(kLeft, kTop + r * kRowH, 700, kRowH);
            m->Font()->SetName(QString::fromLatin1(face.family));
            m->Font()->SetSize(10);
            rows << m;
        }
        auto &store = *dynamic_cast<TvdxPreviewPages *>(report.PreviewPages());
        store.Initialize();
        store.AddSourcePage(page);
        for (int p = 0; p < kPages; ++p) {
            store.AddPage(page);
            for (int r = 0; r < kRows; ++r)
                rows[r]->SetText(rowText(face, p, r));
            store.AddObject(band);
        }
    }
};

std::map<int, double> g_ours; // seconds per face

void BM_OursFace(benchmark::State &state, int index)
{
    PreparedRows rows(kFaces[index]);
    double seconds = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetShowProgress(false);
        vdbench::CountingSink sink;
        f.SetStream(&sink);
        if (!rows.report.PreviewPages()->Export(&f)) {
            state.SkipWithError("the export failed");
            return;
        }
        bytes = sink.bytes;
        seconds += t.nsecsElapsed() / 1e9;
    }
    g_ours[index] = seconds / double(state.iterations());
    state.counters["pages/s"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
    if (index > 0 && g_ours.count(0) && g_ours[0] > 0)
        state.counters["vs_truetype"] = g_ours[index] / g_ours[0];
}

#ifdef VD_HAVE_CAIRO

cairo_status_t countBytes(void *closure, const unsigned char *, unsigned int length)
{
    *static_cast<qint64 *>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

void BM_CairoFace(benchmark::State &state, int index)
{
    const Face &face = kFaces[index];
    double seconds = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bytes = 0;
        cairo_surface_t *s = cairo_pdf_surface_create_for_stream(countBytes, &bytes, 595.28, 841.89);
        cairo_t *cr = cairo_create(s);
        cairo_select_font_face(cr, face.family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 10);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int p = 0; p < kPages; ++p) {
            for (int r = 0; r < kRows; ++r) {
                cairo_move_to(cr, (kLeft + 2) * 0.75, (kTop + r * kRowH + 12) * 0.75);
                cairo_show_text(cr, rowText(face, p, r).toUtf8().constData());
            }
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
        seconds += t.nsecsElapsed() / 1e9;
    }
    seconds /= double(state.iterations());
    state.counters["pages/s"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
    if (g_ours.count(index) && seconds > 0)
        state.counters["time_ratio"] = g_ours[index] / seconds;
}

#endif

// Ours and cairo's for each face in turn, ours in the TrueType face first.
const bool g_registered = [] {
    for (int i = 0; i < int(std::size(kFaces)); ++i) {
        benchmark::RegisterBenchmark((std::string("BM_PdfFace/") + kFaces[i].kind).c_str(), BM_OursFace, i)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
#ifdef VD_HAVE_CAIRO
        benchmark::RegisterBenchmark((std::string("BM_CairoFace/") + kFaces[i].kind).c_str(), BM_CairoFace, i)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
#endif
    }
    return true;
}();

} // namespace
