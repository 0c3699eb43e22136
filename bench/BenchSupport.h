// Small pieces the benchmarks share: process memory figures and the long
// prepared report of one-band pages.
#pragma once

#include "engine/vdxPreviewPages.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"

#include <QFile>
#include <QIODevice>
#include <QList>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <malloc.h>
#include <vector>

namespace vdbench {

// A text of words (printing supplies numbered 0-96) at least chars long.
inline QString words(qsizetype chars)
{
    QString text;
    text.reserve(chars + 64);
    for (int i = 0; text.size() < chars; ++i)
        text += QStringLiteral("label%1 printer ribbon ").arg(i % 97);
    return text;
}

// An output that counts what it is given and keeps its first `keep` bytes.
class CountingSink : public QIODevice {
public:
    explicit CountingSink(qint64 keep = 0) : m_keep(keep) { open(QIODevice::WriteOnly); }
    qint64 bytes = 0;
    QByteArray head;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (head.size() < m_keep)
            head.append(data, qsizetype(std::min(len, m_keep - head.size())));
        bytes += len;
        return len;
    }

private:
    qint64 m_keep;
};

// A value of /proc/self/status ("VmRSS:", "VmHWM:"), in MiB.
inline double procStatusMiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Hands memory freed earlier back to the system and starts the peak of
// resident memory ("VmHWM:") again from the current value.
inline void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A page of the report ("Page1", of the default paper, A4, unless sizes in
// mm are given) holding one band of the given kind and name, over the whole
// page unless bounds are given. Both are owned by the report.
template <typename Band> struct PageBand {
    TvdxReportPage *page;
    Band *band;
};
template <typename Band = TvdxBand>
PageBand<Band> addPageBand(TvdxReport &report, const QString &bandName = QStringLiteral("Band1"), QRectF bounds = {},
                  double widthMm = 0, double heightMm = 0)
{
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    if (widthMm > 0 && heightMm > 0) {
        page->SetPaperWidth(widthMm);
        page->SetPaperHeight(heightMm);
    }
    auto *band = new Band(page);
    band->SetName(bandName);
    if (bounds.isEmpty())
        bounds = QRectF(0, 0, std::round(double(page->PaperWidth()) * 96 / 25.4),
                        std::round(double(page->PaperHeight()) * 96 / 25.4));
    band->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    return {page, band};
}

// The report's store of prepared pages, emptied, with Page as the source
// of the pages added to it.
inline TvdxPreviewPages &startStore(TvdxReport &report, TvdxReportPage *page)
{
    report.Engine()->FinalPass = true;
    auto &store = *dynamic_cast<TvdxPreviewPages *>(report.PreviewPages());
    store.Initialize();
    store.AddSourcePage(page);
    return store;
}

// Writes `pages` pages into the report's store as the engine does: each page
// one band of four text objects with the row's texts. The page, band and
// memos are owned by `report`.
inline TvdxPreviewPages &fillLongReport(TvdxReport &report, int pages)
{
    const auto [page, band] = addPageBand(report, QStringLiteral("MasterData1"), QRectF(0, 0, 378, 94));
    QList<TvdxMemoView *> memos;
    for (int i = 0; i < 4; ++i) {
        auto *m = new TvdxMemoView(band);
        m->SetName(QStringLiteral("Memo%1").arg(i + 1));
        m->SetBounds(8, 4 + i * 22, 360, 20);
        memos.append(m);
    }
    auto &store = startStore(report, page);
    for (int p = 0; p < pages; ++p) {
        store.AddPage(page);
        for (int i = 0; i < 4; ++i)
            memos[i]->SetText(QStringLiteral("Row %1 field %2").arg(p).arg(i));
        store.AddObject(band);
    }
    return store;
}

// The median of v; 0 when empty.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace vdbench
