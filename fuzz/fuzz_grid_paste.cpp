// Pastes arbitrary clipboard texts into a 3 × 3 grid of text objects, copies
// the grid back and pastes that again: no crash, the grid keeps its nine
// objects, and a copy pasted back changes nothing.
#include "designer/editors/inplace/vdxGridContent.h"
#include "fuzz/FuzzApplication.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxMasterData(page);
    band->SetBounds(0, 0, 700, 200);
    QList<TvdxComponent *> grid;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            auto *m = new TvdxMemoView(band);
            m->SetBounds(10 + 110 * c, 30 * r, 100, 20);
            grid << m;
        }
    // Two bytes per character, so that NULs, lone CRs and surrogates occur.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    vdxGridPasteText(grid, text);
    const QString copy = vdxGridCopyText(grid);
    if (vdxGridOrder(grid).size() != 9)
        std::abort();
    vdxGridPasteText(grid, copy);
    if (vdxGridCopyText(grid) != copy)
        std::abort();
    return 0;
}
