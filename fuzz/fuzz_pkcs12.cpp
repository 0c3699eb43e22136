// PKCS#12 files on arbitrary bytes: load, check the password "pw" against
// the MAC and parse certificates and keys, as the PDF signature does.
#include "export/pdf/crypto/vdxCipher.h"
#include "export/pdf/crypto/vdxPDFPFX.h"
#include "fuzz/FuzzApplication.h"

#include <QBuffer>
#include <QByteArray>
#include <cstddef>
#include <cstdint>

// libcrypto loads its ciphers (RC2 from the legacy provider) once, before
// the first input.
VD_FUZZ_INITIALIZE(TvdxRC2Cipher(QByteArray(5, 'k'), QByteArray(8, '\0')).DecodeToStr(QByteArray(8, '\0')),
                   TvdxDES3Cipher(QByteArray(24, 'k'), QByteArray(8, '\0')).DecodeToStr(QByteArray(8, '\0')))

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TLogList log;
    TvdxPKCS12Document doc(&log);
    try {
        doc.LoadFromStream(buf);
        if (doc.IsCheckPassword("pw")) {
            doc.Parse();
            if (doc.Chain()) {
                doc.Chain()->DistinguishedName();
                doc.Chain()->CommonName();
            }
        }
    } catch (const ESignException &) {
    }
    return 0;
}
