// Drawing a one-line label whose text is a huge field (1, 10 and 50 MB of
// words): the clipped box lays out only its first line, so the time stays
// near that of a short text (the peer, a 40-character field). The whole
// 50 MB label through vd-zpl is measured with /usr/bin/time -v (see the
// report); this measures the drawing alone.
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_memo.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

QString words(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 64);
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("label%1 printer ribbon ").arg(i % 97);
    return text;
}

void BM_OneLineLabelOfAHugeField(benchmark::State &state)
{
    const qsizetype bytes = state.range(0);
    TvdxMemoView memo;
    memo.SetBounds(4, 4, 170, 18);
    memo.SetText(words(bytes));
    QImage image(200, 30, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainterCanvas canvas(image);
        memo.Draw(canvas, 1, 1, 0, 0);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["text_MB"] = double(bytes) / (1024 * 1024);
}
BENCHMARK(BM_OneLineLabelOfAHugeField)
    ->Arg(40)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Arg(50 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace
