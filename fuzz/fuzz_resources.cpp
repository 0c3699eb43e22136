// Packed strips, string-resource documents and INI texts from untrusted bytes:
// errors are exceptions, never crashes.
#include "core/vdGZip.h"
#include "core/vdResources.h"
#include "platform/IniFile.h"
#include "fuzz/FuzzApplication.h"

#include <QBuffer>
#include <cstdint>

// Runs the same bytes through three independent readers, each in its own block with fresh objects,
// so a rejection by one does not keep the next from running.
VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        QBuffer src(&bytes);
        src.open(QIODevice::ReadOnly);
        QBuffer dst;
        dst.open(QIODevice::ReadWrite);
        try {
            GUnzipStream(src, dst);
        } catch (const Exception &) {
        }
    }
    {
        // The lookup after the catch runs even when loading threw, so a partly filled table must
        // still answer it.
        TvdStringResources res;
        QBuffer src(&bytes);
        src.open(QIODevice::ReadOnly);
        try {
            res.LoadFromStream(src);
        } catch (const Exception &) {
        }
        (void)res.Get(QStringLiteral("K1"));
    }
    {
        // Nothing is caught here: an exception from INI parsing would end the run as a crash.
        TMemIniFile ini;
        ini.SetIniText(QString::fromUtf8(bytes));
        for (const QString &section : ini.ReadSections())
            (void)ini.ReadSectionValuesEx(section);
        (void)ini.IniText();
    }
    return 0;
}
