// Arbitrary bytes walked as the text records of a page metafile, as the
// preview's search reads them: every string found is searched and cut into
// a snippet, and no read may leave the bytes given.
#include "preview/search/vdxEmfTextRecords.h"
#include "fuzz/FuzzApplication.h"

#include <QByteArrayView>
#include <cstdint>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString what = size > 2 ? QString::fromLatin1(reinterpret_cast<const char *>(data), 2) : QStringLiteral("e");
    int visited = 0;
    vdxWalkEmfTextRecords(bytes, [&](const TvdxEmfTextRecord &r) {
        ++visited;
        for (bool caseSensitive : {false, true}) {
            const int p = vdxSearchTextPos(r.Text, what, caseSensitive);
            if (p > 0)
                (void)vdxMakeFoundSnippet(r.Text, p, int(what.size()));
        }
        return visited < 100000;
    });
    return 0;
}
