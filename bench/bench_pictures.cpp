// Decoding and drawing large PNG and JPEG pictures through the picture
// registry, against Qt's own load-and-draw of the same bytes in the same run;
// and the memory a picture of the largest size takes drawn small, against
// Qt's whole decode of it.
#include "BenchSupport.h"
#include "core/vdPictureGraphics.h"
#include "platform/QPainterCanvas.h"
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <malloc.h>

namespace {

constexpr int kSide = 2000;

QImage makePicture(bool alpha)
{
    QImage img(kSide, kSide, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y) {
        QRgb *p = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) & 15);
            const int r = (x * 255 / kSide + noise) & 255, g = (y * 255 / kSide) & 255;
            const int b = int(127 + 120 * std::sin((x + y) / 90.0));
            const int a = alpha ? ((x / 50 + y / 50) % 2 ? 255 : 96 + (x & 63)) : 255;
            p[x] = qRgba(r, g, b, a);
        }
    }
    return img;
}

QByteArray encode(const QImage &img, const char *fmt)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, fmt, fmt[0] == 'J' ? 85 : -1);
    return out;
}

const QByteArray &pngBytes()
{
    static const QByteArray b = encode(makePicture(true), "PNG");
    return b;
}

const QByteArray &jpegBytes()
{
    static const QByteArray b = encode(makePicture(false), "JPG");
    return b;
}

using Clock = std::chrono::steady_clock;

double ours(const QByteArray &bytes, QImage &target)
{
    const auto t0 = Clock::now();
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    auto g = GetGraphicFormats()->LoadFromStream(buf);
    QPainterCanvas canvas(target);
    GetGraphicFormats()->Draw(canvas, g.get(), TRect(0, 0, kSide, kSide), gqDefault);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The peer: Qt's own road to the same pixels, the whole picture decoded
// from the same bytes and drawn at the same place and size.
double qt(const QByteArray &bytes, QImage &target)
{
    const auto t0 = Clock::now();
    const QImage img = QImage::fromData(bytes);
    QPainter p(&target);
    p.drawImage(QRect(0, 0, kSide, kSide), img);
    p.end();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void run(benchmark::State &state, const QByteArray &bytes)
{
    QImage target(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    double sumOurs = 0, sumQt = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Each in turn first: neither always finds the other's heap and
        // caches warm.
        double a = 0, b = 0;
        for (int k = 0; k < 2; ++k) {
            target.fill(Qt::white);
            if ((k == 0) == oursFirst)
                a = ours(bytes, target);
            else
                b = qt(bytes, target);
        }
        oursFirst = !oursFirst;
        sumOurs += a;
        sumQt += b;
        state.SetIterationTime(a);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1000 * sumOurs / n;
    state.counters["qt_ms"] = 1000 * sumQt / n;
    state.counters["ratio_to_qt"] = sumOurs / sumQt;
}

void BM_PngDecodeDraw(benchmark::State &state) { run(state, pngBytes()); }
void BM_JpegDecodeDraw(benchmark::State &state) { run(state, jpegBytes()); }

// 8,192 x 8,192: the largest picture a file is decoded into.
constexpr int kLargest = 8192;

QByteArray largestPicture(const char *fmt)
{
    QImage img(kLargest, kLargest, QImage::Format_RGB32);
    for (int y = 0; y < kLargest; ++y) {
        QRgb *p = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < kLargest; ++x)
            p[x] = qRgb((x / 64) & 255, (y / 64) & 255, ((x ^ y) >> 5) & 255);
    }
    return encode(img, fmt);
}

// Starts a new peak: afterwards VmHWM is the peak from here on.
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Growth of the peak resident memory while work runs, in MiB.
template <class Work> double peakGrowth(Work &&work)
{
    malloc_trim(0);
    const double before = vdbench::procStatusMiB("VmRSS:");
    resetPeakMemory();
    work();
    return vdbench::procStatusMiB("VmHWM:") - before;
}

// Loaded from its file and drawn into a 400 x 400 field, as a label draws it.
// The peer is Qt's road to the same drawing: the whole picture decoded, then
// drawn small; ours may decode at about the size drawn, which is what the
// peak memory shows.
void peakRun(benchmark::State &state, const char *fmt)
{
    const QByteArray bytes = largestPicture(fmt);
    // Qt refuses pictures past 128 MiB decoded unless told otherwise.
    QImageReader::setAllocationLimit(0);
    double oursMiB = 0, qtMiB = 0;
    for (auto _ : state) {
        oursMiB = std::max(oursMiB, peakGrowth([&] {
            QImage target(400, 400, QImage::Format_RGB32);
            target.fill(Qt::white);
            QByteArray copy = bytes;
            QBuffer buf(&copy);
            buf.open(QIODevice::ReadOnly);
            auto g = GetGraphicFormats()->LoadFromStream(buf);
            QPainterCanvas canvas(target);
            GetGraphicFormats()->Draw(canvas, g.get(), TRect(0, 0, 400, 400), gqDefault);
        }));
        qtMiB = std::max(qtMiB, peakGrowth([&] {
            QImage target(400, 400, QImage::Format_RGB32);
            target.fill(Qt::white);
            const QImage img = QImage::fromData(bytes);
            QPainter p(&target);
            p.drawImage(QRect(0, 0, 400, 400), img);
        }));
    }
    state.counters["file_MiB"] = double(bytes.size()) / (1024 * 1024);
    state.counters["ours_peak_MiB"] = oursMiB;
    state.counters["qt_peak_MiB"] = qtMiB;
    state.counters["peak_ratio_to_qt"] = qtMiB > 0 ? oursMiB / qtMiB : 0;
}

void BM_LargestPngDrawnSmallPeakMemory(benchmark::State &state) { peakRun(state, "PNG"); }
void BM_LargestJpegDrawnSmallPeakMemory(benchmark::State &state) { peakRun(state, "JPG"); }

} // namespace

BENCHMARK(BM_LargestPngDrawnSmallPeakMemory)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestJpegDrawnSmallPeakMemory)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JpegDecodeDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
