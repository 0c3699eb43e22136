// Whatever text is committed into whatever row of the inspector's merged
// list for a memo and a picture, the editors either take it or refuse it with
// an error, and every row still reads back afterwards.
#include "FuzzApplication.h"
#include "report/inspector/vdxPropertyList.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <cstddef>
#include <cstdint>
#include <functional>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxMasterData(page);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    auto *picture = new TvdxPictureView(band);
    picture->SetName(QStringLiteral("Picture1"));
    auto list = vdxCreatePropertyList({memo, picture}, nullptr, QString());
    if (!list)
        return 0;
    std::function<void(TvdxPropertyList *)> commitAll = [&](TvdxPropertyList *l) {
        for (int i = 0; i < l->Count(); ++i) {
            TvdxPropertyItem *item = l->GetPropertyItem(i);
            if (TvdxPropertyEditor *ed = item->Editor()) {
                try {
                    ed->SetValue(text);
                } catch (const Exception &) {
                    // Refused with a message: what the inspector shows.
                }
                (void)ed->GetValue();
            }
            if (item->SubProperty())
                commitAll(item->SubProperty());
        }
    };
    commitAll(list.get());
    return 0;
}
