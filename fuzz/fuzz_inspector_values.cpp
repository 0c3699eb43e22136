// Whatever text is typed into whatever row of the object inspector over a
// memo and a picture (their merged list, every nested row open, the
// designer's own value editors), offscreen: the editors take it or refuse it
// with a message, nothing escapes the grid, and every row still reads back.
// The first byte picks which rows the rest is typed into, every kRowStride-th
// from its own first row: an input costs a few commits, not one for each of
// the hundreds of rows, and kRowStride inputs reach every row.
#include "FuzzApplication.h"
#include "designer/editors/property/vdxStandardPropertyEditors.h"
#include "designer/inspector/vdxInsp.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cstddef>
#include <cstdint>
#include <functional>

VD_FUZZ_INITIALIZE()

namespace {

// The window's side the inspector talks to.
class FuzzInspectorDesigner : public TvdxCustomDesigner {
public:
    explicit FuzzInspectorDesigner(TvdxReport *report) : TvdxCustomDesigner(nullptr, report) {}
    void DisableInspectorUpdate() override {}
    void EnableInspectorUpdate() override {}
    void UpdateInspector() override {}
    void ReloadObjects(bool) override {}
    void Lock() override {}
    void UpdateDataTree() override {}
    void UpdatePage() override {}
    bool IsDataTree(QObject *) override { return false; }
    QString GetDataSelectedAsExp() override { return QString(); }
};

void expandAll(TvdxPropertyList *list)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        item->Expanded = true;
        expandAll(item->SubProperty());
    }
}

// Every row's value, read through its editor.
void readAll(TvdxPropertyList *list)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        if (item->Editor())
            (void)item->Editor()->GetValue();
        if (item->Expanded)
            readAll(item->SubProperty());
    }
}

constexpr int kRowStride = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    static const bool registered = (vdxRegisterStandardPropertyEditors(), true);
    (void)registered;
    if (size < 1 || size > 1 << 16)
        return 0;
    const int firstRow = data[0] % kRowStride;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxMasterData(page);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    auto *picture = new TvdxPictureView(band);
    picture->SetName(QStringLiteral("Picture1"));
    FuzzInspectorDesigner designer(&report);
    TvdxObjectInspector insp(&designer);
    insp.resize(260, 600);
    // As the window does after a change: the row is shown afresh.
    insp.OnModify = [&insp] { insp.SetItemIndex(insp.ItemIndex()); };
    insp.Inspect({memo, picture});
    expandAll(insp.PropertyList());
    insp.UpdateProperties();
    expandAll(insp.PropertyList());
    for (int r = firstRow; r < insp.RowCount(); r += kRowStride) {
        insp.SetItemIndex(r);
        TvdxPropertyItem *item = insp.RowItem(r);
        QLineEdit *edit = insp.Edit1();
        // Dialog rows open their editor on Enter rather than take the text.
        if (!item || !item->Editor() || edit->isReadOnly() || (item->Editor()->GetAttributes() & paDialog))
            continue;
        edit->setText(text);
        edit->setModified(true);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
        // The row shows what its property holds now.
        if (edit->text() != item->Editor()->GetValue())
            __builtin_trap();
    }
    readAll(insp.PropertyList());
    return 0;
}
