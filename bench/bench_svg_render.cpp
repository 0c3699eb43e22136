// SVG text loaded, prepared and painted into a fixed-size image, beside
// QtSvg (QSvgRenderer onto a QImage) and librsvg (onto a cairo image
// surface) doing the same with the same bytes. Counters x_qtsvg and
// x_librsvg are our time over theirs in the same run.
#include "platform/QPainterCanvas.h"
#include "svg/vdSVGGraphic.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#ifdef VD_HAVE_QTSVG
#include <QSvgRenderer>
#endif
#ifdef VD_HAVE_RSVG
#pragma push_macro("signals")
#undef signals
#include <librsvg/rsvg.h>
#pragma pop_macro("signals")
#endif

namespace {

// Times the whole way from SVG text to pixels. The runner holds one image of this size, clears it
// before each document and has our graphic, then QtSvg, load and paint into it; librsvg draws into
// a surface of its own. Nothing parsed is kept from one paint to the next, so each figure includes
// loading. The ratios come from a second timing after the benchmark loop, one that treats all
// painters alike.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

// One entry per file, in name order, so that runs paint the documents in the same sequence. Files
// that cannot be opened are skipped.
std::vector<QByteArray> fixtures()
{
    std::vector<QByteArray> docs;
    const QDir dir(QStringLiteral(VD_SOURCE_DIR "/tests/data/svg/render"));
    for (const QString &f : dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(f));
        if (file.open(QIODevice::ReadOnly))
            docs.push_back(file.readAll());
    }
    return docs;
}

// A large drawing: shapes, paths, gradients, a pattern, clips and reuse.
QByteArray drawing(int shapes)
{
    // The view box has the 4:3 shape of the 400 by 300 target, so the drawing fills it at a
    // quarter scale. The clip circle spans x 240 to 1360 and y 40 to 1160, which cuts off shapes
    // near the edges.
    QByteArray out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" viewBox=\"0 0 1600 1200\">\n"
                     "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#c03030\"/>"
                     "<stop offset=\"1\" stop-color=\"#3060c0\"/></linearGradient>"
                     "<radialGradient id=\"r\"><stop offset=\"0\" stop-color=\"white\"/>"
                     "<stop offset=\"1\" stop-color=\"#30a050\"/></radialGradient>"
                     "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"16\" height=\"16\">"
                     "<circle cx=\"8\" cy=\"8\" r=\"5\" fill=\"#e0c020\"/></pattern>"
                     "<clipPath id=\"c\"><circle cx=\"800\" cy=\"600\" r=\"560\"/></clipPath>"
                     "<g id=\"star\"><path d=\"M0,-20 L6,-6 L20,-6 L9,3 L13,18 L0,9 L-13,18 L-9,3 L-20,-6 L-6,-6 Z\"/></g>"
                     "</defs>\n<g clip-path=\"url(#c)\">\n";
    // Six fills against four shapes: both cycles keep the parity of i, so rectangles and paths get
    // entries 0, 2 and 4, while circles and stars get 1, 3 and 5. Adding or removing a fill
    // changes that pairing.
    const char *fills[] = {"url(#g)", "url(#r)", "#3060c0", "url(#p)", "#c03030", "none"};
    for (int i = 0; i < shapes; ++i) {
        // Scatters the shapes without random numbers, so every run draws the same picture. Both
        // remainders stay inside the 1600 by 1200 view box: i = 100 gives x = 700 and y = 900.
        const QByteArray x = QByteArray::number((i * 37) % 1500), y = QByteArray::number((i * 53) % 1100);
        const QByteArray fill = fills[i % 6];
        switch (i % 4) {
        case 0:
            out += "<rect x=\"" + x + "\" y=\"" + y + "\" width=\"40\" height=\"30\" rx=\"5\" fill=\"" + fill
                   + "\" stroke=\"black\"/>\n";
            break;
        case 1:
            out += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"18\" fill=\"" + fill
                   + "\" stroke=\"#202080\" stroke-width=\"3\" stroke-dasharray=\"6 3\"/>\n";
            break;
        case 2:
            out += "<path transform=\"translate(" + x + "," + y + ") rotate(" + QByteArray::number(i % 90)
                   + ")\" d=\"M0 0 C 20 -30 40 30 60 0 S 100 -20 120 0 A 20 10 0 0 1 80 20 Q 40 40 0 0 Z\" fill=\""
                   + fill + "\" fill-opacity=\"0.7\" stroke=\"#802080\"/>\n";
            break;
        default:
            // The star's own path names no fill, so it inherits the one set on this use element.
            out += "<use href=\"#star\" x=\"" + x + "\" y=\"" + y + "\" fill=\"" + fill + "\"/>\n";
            break;
        }
    }
    out += "</g>\n</svg>\n";
    return out;
}

// The graphic lives for one call only, so parsing is paid for on every paint, as it is for the
// peers.
void paintOurs(const QByteArray &doc, QImage &target)
{
    TvdxSVGGraphic g;
    g.LoadFromText(QString::fromUtf8(doc));
    QPainterCanvas canvas(target);
    g.Draw(canvas, TRect(0, 0, kWidth, kHeight));
}

// The peers: the same bytes parsed and drawn whole into a cleared picture
// of the same size, as ours is (librsvg's surface comes cleared).
void paintQt(const QByteArray &doc, QImage &target)
{
#ifdef VD_HAVE_QTSVG
    QSvgRenderer r(doc);
    // Declared after the renderer, so it is destroyed first and has finished with target before
    // the caller clears or paints it again.
    QPainter p(&target);
    r.render(&p, QRectF(0, 0, kWidth, kHeight));
#else
    (void)doc;
    (void)target;
#endif
}

void paintRsvg(const QByteArray &doc)
{
#ifdef VD_HAVE_RSVG
    GError *err = nullptr;
    RsvgHandle *h = rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(doc.constData()), gsize(doc.size()), &err);
    if (err)
        g_error_free(err);
    // Without a handle there is nothing to draw, and no surface has been made yet that would need
    // releasing.
    if (!h)
        return;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t *cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(kWidth), double(kHeight)};
    // A fresh error pointer, because GLib expects one that is null on entry; the one above may
    // have been set and freed.
    GError *renderErr = nullptr;
    rsvg_handle_render_document(h, cr, &viewport, &renderErr);
    if (renderErr)
        g_error_free(renderErr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(h);
#else
    (void)doc;
#endif
}

// Seconds per call, over a fixed stretch of time.
double timeOf(const std::function<void()> &f)
{
    using clock = std::chrono::steady_clock;
    int runs = 0;
    const auto start = clock::now();
    // The test comes after the call, so runs is at least 1 and the division below is sound. With f
    // at 200 ms it runs three times, and 600 / 3 is returned.
    do {
        f();
        ++runs;
    } while (clock::now() - start < std::chrono::milliseconds(500));
    return std::chrono::duration<double>(clock::now() - start).count() / runs;
}

void run(benchmark::State &state, const std::vector<QByteArray> &docs)
{
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // Used both for the benchmark loop and for the ratio, so the two measure the same work.
    // Clearing is part of it: without it each document would be painted over the one before.
    auto ours = [&] {
        for (const QByteArray &d : docs) {
            target.fill(0);
            paintOurs(d, target);
        }
    };
    for (auto _ : state)
        ours();
    const double mine = timeOf(ours);
#ifdef VD_HAVE_QTSVG
    state.counters["x_qtsvg"] = mine / timeOf([&] {
        for (const QByteArray &d : docs) {
            target.fill(0);
            paintQt(d, target);
        }
    });
#endif
#ifdef VD_HAVE_RSVG
    // No clearing here: paintRsvg makes a new surface each time, and cairo hands image surfaces
    // out already zeroed.
    state.counters["x_librsvg"] = mine / timeOf([&] {
        for (const QByteArray &d : docs)
            paintRsvg(d);
    });
#endif
    (void)mine;
}

void BM_SvgPaintFixtures(benchmark::State &state) { run(state, fixtures()); }
BENCHMARK(BM_SvgPaintFixtures)->Unit(benchmark::kMillisecond);

// With 2000 shapes there are 500 of each kind. The text is built before run() starts, so it is not
// timed.
void BM_SvgPaintDrawing(benchmark::State &state) { run(state, {drawing(int(state.range(0)))}); }
BENCHMARK(BM_SvgPaintDrawing)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
