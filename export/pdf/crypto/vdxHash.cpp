/*
 * Wraps libcrypto's digests in the Initialize, Update and Finalize interface and finds a hash
 * class by its identifier. Update feeds a context owned by the object, and Finalize stores the
 * result in FDigest, where the copying methods read it. The context is then started again, while
 * FDigest keeps the last result until the next Finalize.
 */
#include "export/pdf/crypto/vdxHash.h"

#include "export/pdf/crypto/vdxHelpers.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

// ---- TvdxHash -------------------------------------------------------------------------------

void TvdxHash::MoveDigestTo(void *destination, int size) const
{
    // A negative size means the whole digest; a larger one is held to the array, so 100 copies 64
    // octets.
    const uint32_t n = size < 0 ? DigestSize() : std::min<uint32_t>(uint32_t(size), uint32_t(FDigest.size()));
    std::memcpy(destination, FDigest.data(), n);
}

QByteArray TvdxHash::DigestToAnsi() const
{
    return QByteArray(reinterpret_cast<const char *>(FDigest.data()), qsizetype(DigestSize()));
}

QByteArray TvdxHash::DigestFromAnsiToAnsi(const QByteArray &s)
{
    // Drops whatever an unfinished message had already fed in.
    Initialize();
    UpdateByAnsi(s);
    Finalize();
    return DigestToAnsi();
}

QByteArray TvdxHash::Iterate(const QByteArray &s, int count)
{
    // A count of 2 gives the digest of the digest of S; 0 or less returns S itself.
    QByteArray cur = s;
    for (int i = 0; i < count; ++i)
        cur = DigestFromAnsiToAnsi(cur);
    return cur;
}

// ---- libcrypto digests ------------------------------------------------------------------------

namespace vdxHashImpl {

[[noreturn]] void digestFailed()
{
    ERR_clear_error();
    throw ESignException(QStringLiteral("Digest failed"));
}

} // namespace vdxHashImpl

TvdxEvpHash::TvdxEvpHash(const EVP_MD *md) : FMd(md)
{
    FCtx = EVP_MD_CTX_new();
    if (!FCtx)
        vdxHashImpl::digestFailed();
    Initialize();
}

TvdxEvpHash::~TvdxEvpHash() { EVP_MD_CTX_free(FCtx); }

void TvdxEvpHash::Initialize()
{
    if (EVP_DigestInit_ex(FCtx, FMd, nullptr) != 1)
        vdxHashImpl::digestFailed();
}

void TvdxEvpHash::Update(const void *buf, size_t len)
{
    // A zero length never reaches libcrypto, so the pointer is not used then.
    if (len && EVP_DigestUpdate(FCtx, buf, len) != 1)
        vdxHashImpl::digestFailed();
}

void TvdxEvpHash::Finalize()
{
    unsigned int n = 0;
    // FDigest has 64 octets, enough for SHA-512, the longest of the named hashes here.
    if (EVP_DigestFinal_ex(FCtx, FDigest.data(), &n) != 1)
        vdxHashImpl::digestFailed();
    // The next message starts afresh, as after construction.
    Initialize();
}

const EVP_MD *TvdxMD5Hash::Md() { return EVP_md5(); }
const EVP_MD *TvdxSHA1Hash::Md() { return EVP_sha1(); }
const EVP_MD *TvdxSHA256Hash::Md() { return EVP_sha256(); }
TvdxMD5Hash::TvdxMD5Hash() : TvdxEvpHash(Md()) {}
TvdxSHA1Hash::TvdxSHA1Hash() : TvdxEvpHash(Md()) {}
TvdxSHA256Hash::TvdxSHA256Hash() : TvdxEvpHash(Md()) {}
const EVP_MD *TvdxSHA384Hash::Md() { return EVP_sha384(); }
const EVP_MD *TvdxSHA512Hash::Md() { return EVP_sha512(); }
TvdxSHA384Hash::TvdxSHA384Hash() : TvdxEvpHash(Md()) {}
TvdxSHA512Hash::TvdxSHA512Hash() : TvdxEvpHash(Md()) {}

// EVP_MD_get_size can report an error as a negative number; the clamp turns that into 0 before it
// becomes unsigned.
TvdxDigestHash::TvdxDigestHash(const EVP_MD *md)
    : TvdxEvpHash(md), FSize(uint32_t(std::clamp(EVP_MD_get_size(md), 0, int(sizeof(TvdxHashDigest)))))
{
}

// ---- classes by identifier --------------------------------------------------------------------

namespace vdxHashImpl {

// One constant per hash type. The lambdas capture nothing, so they convert to the plain function
// pointers TvdxHashClass holds.
template <class H>
const TvdxHashClass hashClassOf = {[]() { return H::kDigestSize; },
                                   []() -> std::unique_ptr<TvdxHash> { return std::make_unique<H>(); }, &H::Md};

} // namespace vdxHashImpl

// The result points to a constant with static lifetime: callers must not free it, but must test it
// for nullptr.
const TvdxHashClass *HashClassByOID(TOIDName oid)
{
    switch (oid) {
    case OID_md5: return &vdxHashImpl::hashClassOf<TvdxMD5Hash>;
    case OID_sha1: return &vdxHashImpl::hashClassOf<TvdxSHA1Hash>;
    case OID_sha256: return &vdxHashImpl::hashClassOf<TvdxSHA256Hash>;
    case OID_sha384: return &vdxHashImpl::hashClassOf<TvdxSHA384Hash>;
    case OID_sha512: return &vdxHashImpl::hashClassOf<TvdxSHA512Hash>;
    default: return nullptr;
    }
}
