// Memo texts and expression delimiters come from templates. The display-format
// dialog scans them for expressions: any input ends, finds no more
// expressions than open tokens, and gives each one back with its tokens.
#include "designer/editors/format/vdxFormatEditorForm.h"
#include "fuzz/FuzzApplication.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

VD_FUZZ_INITIALIZE()

// First line: the delimiters ("[,]"); the rest: the memo text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString all = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nl = all.indexOf(u'\n');
    const QString delimiters = nl < 0 ? QStringLiteral("[,]") : all.left(nl);
    const QString text = nl < 0 ? all : all.mid(nl + 1);
    QString open, close;
    vdxSplitExpressionDelimiters(delimiters, open, close);
    if (close.size() > 255)
        std::abort();
    const QStringList found = vdxScanExpressions(text, open, close);
    if (open.isEmpty() || close.isEmpty()) {
        if (!found.isEmpty())
            std::abort();
        return 0;
    }
    if (found.size() > text.count(open))
        std::abort();
    for (const QString &e : found)
        if (!e.startsWith(open) || !e.endsWith(close) || e.size() > text.size() + close.size())
            std::abort();
    return 0;
}
