/*
 * Connects the ASN.1 identifiers of a certificate file with OpenSSL: it finds digests, gives
 * algorithms readable names and decrypts password-protected content. The lookups pass through
 * objectOf, which turns an identifier into OpenSSL's own object. LibcryptoPbeDecrypt parses the
 * algorithm, lets missingPart name what the library lacks, lets schemeCost measure the work, and
 * only then derives the key and decrypts. Digests and ciphers are fetched from the context of
 * vdxCryptoLibContext, which the decryption uses too.
 */
#include "export/pdf/crypto/vdxAlgorithms.h"

#include "export/pdf/crypto/vdxASN1.h"
#include "export/pdf/crypto/vdxCipher.h"

#include "export/pdf/crypto/vdxHelpers.h"
#include "export/pdf/crypto/vdxPDFPFX.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {

using TObject = std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)>;

TObject objectOf(const TvdxASN1ObjectID *oid)
{
    if (!oid)
        return TObject(nullptr, &ASN1_OBJECT_free);
    // OpenSSL wants the complete element with identifier and length, not just the content octets.
    // The call moves the pointer it is given, hence the separate p.
    const QByteArray der = oid->ToAnsi();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return TObject(d2i_ASN1_OBJECT(nullptr, &p, long(der.size())), &ASN1_OBJECT_free);
}

int nidOf(const TvdxASN1ObjectID *oid)
{
    const TObject o = objectOf(oid);
    return o ? OBJ_obj2nid(o.get()) : NID_undef;
}

TvdxEvpMd digestOfNid(int nid)
{
    const char *name = nid == NID_undef ? nullptr : OBJ_nid2sn(nid);
    if (!name)
        return nullptr;
    // The fetch answers null when no loaded provider offers the digest, and callers get that null.
    // Of those found, SHA-512 with its 64 octets just passes the size test below, while SHAKE is
    // dropped for its variable output.
    TvdxEvpMd md(EVP_MD_fetch(vdxCryptoLibContext(), name, nullptr));
    // A MAC key is derived in blocks of the digest: a digest of no fixed
    // size cannot take part, nor one longer than the hash code keeps.
    if (md && ((EVP_MD_get_flags(md.get()) & EVP_MD_FLAG_XOF) || EVP_MD_get_size(md.get()) <= 0
               || EVP_MD_get_size(md.get()) > 64 || EVP_MD_get_block_size(md.get()) <= 0))
        md.reset();
    return md;
}

} // namespace

void TvdxEvpMdFree::operator()(EVP_MD *md) const { EVP_MD_free(md); }

TvdxEvpMd DigestOfOID(const TvdxASN1ObjectID *oid) { return digestOfNid(nidOf(oid)); }

namespace {

using TAlgor = std::unique_ptr<X509_ALGOR, decltype(&X509_ALGOR_free)>;

// Gives the long name with the dotted number, such as "sha256 (2.16.840.1.101.3.4.2.1)", the
// number alone when OpenSSL has no name for it, and "?" for a null object.
QString objectName(const ASN1_OBJECT *o)
{
    char dotted[128] = {};
    if (!o || OBJ_obj2txt(dotted, int(sizeof dotted), o, 1) <= 0)
        return QStringLiteral("?");
    const int nid = OBJ_obj2nid(o);
    const char *name = nid == NID_undef ? nullptr : OBJ_nid2ln(nid);
    return name ? QStringLiteral("%1 (%2)").arg(QLatin1String(name), QLatin1String(dotted)) : QLatin1String(dotted);
}

// What of a scheme libcrypto lacks, named; empty when it has it all.
QString missingPart(const X509_ALGOR *algorithm)
{
    const ASN1_OBJECT *scheme = nullptr;
    int type = 0;
    const void *parameter = nullptr;
    // The pointers handed out here still belong to the algorithm and must not be freed.
    X509_ALGOR_get0(&scheme, &type, &parameter, algorithm);
    // An older scheme fixes cipher and digest by its one identifier, so a single table lookup
    // settles it. PBES2 names its cipher, key derivation and digest separately, and each is looked
    // at in turn.
    if (OBJ_obj2nid(scheme) != NID_pbes2) {
        if (!EVP_PBE_find(EVP_PBE_TYPE_OUTER, OBJ_obj2nid(scheme), nullptr, nullptr, nullptr))
            return objectName(scheme);
        return QString();
    }
    // Unreadable parameters are not a missing part. The empty answer passes them on to schemeCost,
    // which answers -1 for them, so the caller reports invalid data instead of an unsupported
    // algorithm.
    if (type != V_ASN1_SEQUENCE)
        return QString();
    const auto *params = static_cast<const ASN1_STRING *>(parameter);
    const unsigned char *p = ASN1_STRING_get0_data(params);
    std::unique_ptr<PBE2PARAM, decltype(&PBE2PARAM_free)> pbe2(d2i_PBE2PARAM(nullptr, &p, ASN1_STRING_length(params)),
                                                              &PBE2PARAM_free);
    if (!pbe2)
        return QString();
    const ASN1_OBJECT *cipher = nullptr;
    X509_ALGOR_get0(&cipher, nullptr, nullptr, pbe2->encryption);
    const int cipherNid = OBJ_obj2nid(cipher);
    const char *cipherName = cipherNid == NID_undef ? nullptr : OBJ_nid2sn(cipherNid);
    EVP_CIPHER *fetched = cipherName ? EVP_CIPHER_fetch(vdxCryptoLibContext(), cipherName, nullptr) : nullptr;
    // Only whether the fetch succeeded matters; after this the pointer is compared with null and
    // not followed.
    EVP_CIPHER_free(fetched);
    if (!fetched)
        return objectName(cipher);
    const ASN1_OBJECT *kdf = nullptr;
    int kdfType = 0;
    const void *kdfParameter = nullptr;
    X509_ALGOR_get0(&kdf, &kdfType, &kdfParameter, pbe2->keyfunc);
    // The parameters of scrypt name no digest, so there is nothing further to look up.
    if (OBJ_obj2nid(kdf) == NID_id_scrypt)
        return QString();
    if (OBJ_obj2nid(kdf) != NID_id_pbkdf2)
        return objectName(kdf);
    if (kdfType != V_ASN1_SEQUENCE)
        return QString();
    const auto *kdfParams = static_cast<const ASN1_STRING *>(kdfParameter);
    const unsigned char *q = ASN1_STRING_get0_data(kdfParams);
    std::unique_ptr<PBKDF2PARAM, decltype(&PBKDF2PARAM_free)> pbkdf2(
        d2i_PBKDF2PARAM(nullptr, &q, ASN1_STRING_length(kdfParams)), &PBKDF2PARAM_free);
    // The digest may be left out, which the standard defines as HMAC with SHA-1; then no
    // identifier is there to check.
    if (!pbkdf2 || !pbkdf2->prf)
        return QString();
    const ASN1_OBJECT *prf = nullptr;
    X509_ALGOR_get0(&prf, nullptr, nullptr, pbkdf2->prf);
    if (!EVP_PBE_find(EVP_PBE_TYPE_PRF, OBJ_obj2nid(prf), nullptr, nullptr, nullptr))
        return objectName(prf);
    return QString();
}

// The work a scheme asks for: its iteration count (or, for scrypt, the
// product of its cost and block size), -1 when its parameters are not read.
int64_t schemeCost(const X509_ALGOR *algorithm)
{
    const ASN1_OBJECT *scheme = nullptr;
    int type = 0;
    const void *parameter = nullptr;
    X509_ALGOR_get0(&scheme, &type, &parameter, algorithm);
    if (type != V_ASN1_SEQUENCE)
        return -1;
    // Sets p and returns the length. It is called in a statement of its own before each parse,
    // because C++ does not fix the order in which the arguments of one call are evaluated.
    auto bytes = [](const void *v, const unsigned char *&p) {
        p = ASN1_STRING_get0_data(static_cast<const ASN1_STRING *>(v));
        return long(ASN1_STRING_length(static_cast<const ASN1_STRING *>(v)));
    };
    // An absent number and one that does not fit 64 bits both give -1, which the caller refuses.
    auto integer = [](const ASN1_INTEGER *i) {
        int64_t v = -1;
        return i && ASN1_INTEGER_get_int64(&v, i) == 1 ? v : int64_t(-1);
    };
    const unsigned char *p = nullptr;
    if (OBJ_obj2nid(scheme) != NID_pbes2) {
        const long n = bytes(parameter, p);
        std::unique_ptr<PBEPARAM, decltype(&PBEPARAM_free)> pbe(d2i_PBEPARAM(nullptr, &p, n), &PBEPARAM_free);
        // Without an iteration count the work is taken as a single round.
        return pbe ? (pbe->iter ? integer(pbe->iter) : 1) : -1;
    }
    const long n = bytes(parameter, p);
    std::unique_ptr<PBE2PARAM, decltype(&PBE2PARAM_free)> pbe2(d2i_PBE2PARAM(nullptr, &p, n), &PBE2PARAM_free);
    if (!pbe2)
        return -1;
    const ASN1_OBJECT *kdf = nullptr;
    int kdfType = 0;
    const void *kdfParameter = nullptr;
    X509_ALGOR_get0(&kdf, &kdfType, &kdfParameter, pbe2->keyfunc);
    if (kdfType != V_ASN1_SEQUENCE)
        return -1;
    const long m = bytes(kdfParameter, p);
    if (OBJ_obj2nid(kdf) == NID_id_scrypt) {
        std::unique_ptr<SCRYPT_PARAMS, decltype(&SCRYPT_PARAMS_free)> scrypt(d2i_SCRYPT_PARAMS(nullptr, &p, m),
                                                                            &SCRYPT_PARAMS_free);
        if (!scrypt)
            return -1;
        const int64_t cost = integer(scrypt->costParameter), block = integer(scrypt->blockSize);
        const int64_t parallel = integer(scrypt->parallelizationParameter);
        if (cost < 0 || block < 0 || parallel < 0 || block > 64 || parallel > 64)
            return -1;
        return cost * block * parallel;
    }
    std::unique_ptr<PBKDF2PARAM, decltype(&PBKDF2PARAM_free)> pbkdf2(d2i_PBKDF2PARAM(nullptr, &p, m),
                                                                    &PBKDF2PARAM_free);
    return pbkdf2 ? integer(pbkdf2->iter) : -1;
}

} // namespace

QByteArray LibcryptoPbeDecrypt(const QByteArray &algorithm, const QByteArray &cipherText, const QByteArray &password)
{
    const auto *p = reinterpret_cast<const unsigned char *>(algorithm.constData());
    TAlgor algor(d2i_X509_ALGOR(nullptr, &p, long(algorithm.size())), &X509_ALGOR_free);
    if (!algor)
        throw ESignException(QStringLiteral("Invalid Encrypted Data."));
    // Comes before the cost test so that an algorithm the library lacks is reported by name, as
    // ESignUnsupported, and not as damaged data.
    const QString missing = missingPart(algor.get());
    if (!missing.isEmpty())
        throw ESignUnsupported(QStringLiteral("Unsupported encryption %1: the certificate file cannot be read")
                                   .arg(missing));
    // A file must not keep the signer busy for minutes.
    const int64_t cost = schemeCost(algor.get());
    // Refused before any key is derived, since the derivation is where the time goes. A cost of -1
    // stands for parameters that could not be read.
    if (cost < 0 || cost > kPKCS12MaxIterations)
        throw ESignException(QStringLiteral("Invalid Encrypted Data."));
    unsigned char *out = nullptr;
    int outLength = 0;
    // A failed decryption, for instance after a wrong password, leaves entries in OpenSSL's error
    // queue. The mark lets them be removed without touching older ones, so later code does not
    // take them for its own.
    ERR_set_mark();
    // The 0 selects decryption. OpenSSL allocates the output buffer, which has to be released
    // below.
    const unsigned char *done = PKCS12_pbe_crypt_ex(
        algor.get(), password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(cipherText.constData()),
        int(cipherText.size()), &out, &outLength, 0, vdxCryptoLibContext(), nullptr);
    ERR_pop_to_mark();
    if (!done)
        throw ESignException(QStringLiteral("The encrypted content does not decrypt"));
    const QByteArray plain(reinterpret_cast<const char *>(out), outLength);
    // The plain text may hold private keys, so OpenSSL's buffer is overwritten before it is freed;
    // the returned copy is then the caller's to look after.
    OPENSSL_clear_free(out, size_t(outLength));
    return plain;
}

// The temporary object lives until the whole expression is done, long enough for objectName to
// build its own string from it.
QString AlgorithmName(const TvdxASN1ObjectID *oid) { return objectName(objectOf(oid).get()); }
