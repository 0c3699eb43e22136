// Group conditions come from templates. The group dialog splits them into a
// data set and a field only when the whole text is alias."field": a split
// gives back the text exactly, and anything else stays an expression.
#include "designer/editors/band/vdxGroupEditorForm.h"
#include "fuzz/FuzzApplication.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString condition = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString alias, field;
    if (!vdxSplitGroupCondition(condition, alias, field))
        return 0;
    if (alias.isEmpty() || field.isEmpty() || field.contains(u'"'))
        std::abort();
    if (alias + QStringLiteral(".\"") + field + u'"' != condition)
        std::abort();
    return 0;
}
