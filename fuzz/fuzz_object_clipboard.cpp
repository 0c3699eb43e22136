// Pastes arbitrary text as designer objects onto a report, a dot-matrix, a
// dialog and a data page (the first byte picks the page; the rest follows the
// clipboard header). A paste that fails leaves the report as it was; what is
// pasted copies and pastes again.
#include "fuzz/FuzzApplication.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxDMPClass.h"
#include "tests/designer/DesignerTestSupport.h"

#include <cstdint>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 20, 700, 60);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    auto *dmp = new TvdxDMPPage(&report);
    dmp->SetName(QStringLiteral("DMPPage1"));
    auto *dialog = new TvdxDialogPage(&report);
    dialog->SetName(QStringLiteral("DialogPage1"));
    auto *dataPage = new TvdxDataPage(&report);
    dataPage->SetName(QStringLiteral("Data"));
    TvdxPage *pages[] = {page, dmp, dialog, dataPage};

    EditingTestDesigner d(&report);
    d.Clipboard.ShowErrors = false;
    d.SetPage(pages[data[0] % 4]);
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    d.ClipText.SetText(QStringLiteral("#VD3 clipboard#\n\r") + body);
    const QByteArray before = designerTemplateText(&report);
    d.Clipboard.Paste();
    if (d.Clipboard.LastError().startsWith(QLatin1String("Nothing was pasted"))) {
        if (designerTemplateText(&report) != before)
            __builtin_trap();
        return 0;
    }
    // What was pasted goes round once more.
    d.Clipboard.Copy();
    d.Clipboard.Paste();
    return 0;
}
