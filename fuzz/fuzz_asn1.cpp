// ASN.1 on arbitrary bytes: read a document, re-encode every value and read
// the encoding back (it must give an equal tree), copy it, and run the
// certificate and key readers over the containers found.
#include "export/pdf/crypto/vdxASN1.h"
#include "export/pdf/crypto/vdxHelpers.h"
#include "export/pdf/crypto/vdxPDFX509Certificate.h"
#include "fuzz/FuzzApplication.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TvdxASN1Document doc;
    try {
        doc.LoadFromBytes(bytes);
    } catch (const ESignException &) {
        // Values read before the fault stay and are checked below.
    }
    for (int i = 0; i < doc.Count(); ++i) {
        TvdxASN1Base *v = doc.GetItems(i);
        const QByteArray der = v->ToAnsi();
        if (der.size() != v->TotalSize())
            std::abort();
        std::unique_ptr<TvdxASN1Base> back;
        try {
            back = ReadASN1Object(der);
        } catch (const ESignException &) {
            std::abort(); // our own encoding must read
        }
        if (!back || !back->IsEqual(v) || !v->CreateCopy()->IsEqual(v))
            std::abort();
        v->DataToWide();
        if (auto *c = AsContainer(v)) {
            try {
                TvdxX509Certificate cert;
                cert.Load(c);
                cert.DistinguishedName();
                cert.CommonName();
            } catch (const ESignException &) {
            }
            try {
                TvdxRSAPrivateKey key;
                key.Read(c, nullptr);
            } catch (const ESignException &) {
            }
        }
    }
    try {
        ReadASN1Object(bytes, 1);
    } catch (const ESignException &) {
    }
    return 0;
}
