// Pastes arbitrary texts onto a table's row or column as clipboard text, and
// expands them as list items: the first byte picks what. Whatever the text,
// the table stays a grid (every row as many cells as columns) and the items
// expand or stay, never a crash or a hang.
#include "objects/controls/vdxListBox.h"
#include "objects/table/design/vdxTableObjectClipboard.h"
#include "objects/table/vdxTableObject.h"
#include "report/vdxClass.h"
#include "report/vdxClass_options.h"
#include "fuzz/FuzzApplication.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    const uint8_t mode = data[0] % 4;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TvdxReport report;
    report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxBand(page);
    if (mode < 2) {
        auto *table = new TvdxTableObject(band);
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(3);
        table->SetRowCount(2);
        // The header is added half of the time so that the XML is reached.
        const QString clip = (data[0] & 4) ? vdxTableClipboardHeader() + text : text;
        if (mode == 0)
            vdxPasteTableClipboardText(table->Rows(1), clip);
        else
            vdxPasteTableClipboardText(table->Columns(0), clip);
        for (int y = 0; y < table->RowCount(); ++y)
            if (table->Rows(y)->CellCount() != table->ColumnCount())
                std::abort();
        return 0;
    }
    auto *list = new TvdxListBoxView(band);
    list->SetName(QStringLiteral("ListBox1"));
    if (mode == 3) {
        // The first line names the delimiters.
        const qsizetype nl = text.indexOf(QLatin1Char('\n'));
        list->SetExpressionDelimiters(text.left(nl < 0 ? 0 : nl));
        list->SetItemsText(nl < 0 ? text : text.mid(nl + 1));
    } else {
        list->SetItemsText(text);
    }
    const QStringList before = list->Items();
    list->BeforePrint();
    list->GetData();
    list->AfterPrint();
    if (list->Items() != before)
        std::abort();
    return 0;
}
