/*
 * Wraps a libcrypto BIGNUM as an unsigned integer and uses it to make RSA PKCS#1 v1.5 signatures.
 * RSASign encodes the DigestInfo, turns the key's ASN.1 integers into TBigWord values and tests
 * them against each other with that arithmetic. Only then do they become one libcrypto key, and a
 * single context signs with it and verifies the result before it is returned. A failed libcrypto
 * call leaves as an exception through one of two helpers that first empty libcrypto's error queue.
 */
#include "export/pdf/crypto/vdxPDFRSA.h"

#include "export/pdf/crypto/vdxASN1.h"
#include "export/pdf/crypto/vdxHelpers.h"
#include "export/pdf/crypto/vdxPDFX509Certificate.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>

namespace vdxRSAImpl {

// libcrypto's error queue is emptied so that its reasons do not surface in
// a later, unrelated call.
[[noreturn]] void rsaError()
{
    ERR_clear_error();
    throw Exception(QStringLiteral("RSA Error"));
}

// Raises the same text as rsaError, but as ESignException; used where a libcrypto call on plain
// numbers fails.
[[noreturn]] void outOfMemory()
{
    ERR_clear_error();
    throw ESignException(QStringLiteral("RSA Error"));
}

// These deleters let unique_ptr own libcrypto objects. The functions below leave by exception at
// many points, and ownership frees the objects on each of those paths.
struct TBnCtxFree {
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
struct TPkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct TPkeyCtxFree {
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
struct TParamBldFree {
    void operator()(OSSL_PARAM_BLD *b) const { OSSL_PARAM_BLD_free(b); }
};
struct TParamFree {
    void operator()(OSSL_PARAM *p) const { OSSL_PARAM_free(p); }
};

// Scratch space for one operation's temporaries. Each caller makes its own, so no state is shared
// between TBigWord objects.
std::unique_ptr<BN_CTX, TBnCtxFree> newBnCtx()
{
    std::unique_ptr<BN_CTX, TBnCtxFree> ctx(BN_CTX_new());
    if (!ctx)
        outOfMemory();
    return ctx;
}

} // namespace vdxRSAImpl

// ---- TBigWord -----------------------------------------------------------------------------------

void TBigWord::TFree::operator()(BIGNUM *b) const { BN_clear_free(b); }

// Starts at zero, the value BN_new gives. A moved-from object holds no BIGNUM at all, so it may
// only be destroyed or move-assigned.
TBigWord::TBigWord() : FValue(BN_new())
{
    if (!FValue)
        vdxRSAImpl::outOfMemory();
}

TBigWord::TBigWord(const TBigWord &b) : FValue(BN_dup(b.Value()))
{
    if (!FValue)
        vdxRSAImpl::outOfMemory();
}

// Copies the number into the BIGNUM already owned here, so the two objects never share one.
TBigWord &TBigWord::operator=(const TBigWord &b)
{
    if (this != &b && !BN_copy(FValue.get(), b.Value()))
        vdxRSAImpl::outOfMemory();
    return *this;
}

TBigWord::~TBigWord() = default;

TBigWord TBigWord::CreateDigit(uint32_t value)
{
    TBigWord r;
    if (!BN_set_word(r.FValue.get(), value))
        vdxRSAImpl::outOfMemory();
    return r;
}

// A length that is zero, negative or beyond the string means the whole string. Octets 01 00 give
// 256, or 1 with a length of 1; an empty string leaves zero.
TBigWord TBigWord::CreateASN1(const QByteArray &ansiStr, qsizetype len)
{
    if (len <= 0 || len > ansiStr.size())
        len = ansiStr.size();
    TBigWord r;
    if (len && !BN_bin2bn(reinterpret_cast<const unsigned char *>(ansiStr.constData()), int(len), r.FValue.get()))
        vdxRSAImpl::outOfMemory();
    return r;
}

int TBigWord::BitLength() const { return BN_num_bits(Value()); }

// Rounds up to whole 32-bit digits: 33 bits give (33 + 31) / 32 = 2, and zero gives 0.
int TBigWord::Count() const { return (BitLength() + 31) / 32; }

bool TBigWord::IsZero() const { return BN_is_zero(Value()); }

bool TBigWord::IsOdd() const { return BN_is_odd(Value()); }

// Pads on the left to whole digits: 256 has 9 significant bits, so one digit, and comes out as 00
// 00 01 00. Zero has no digits and gives an empty array.
QByteArray TBigWord::ToAnsiString() const
{
    QByteArray r(4 * Count(), '\0');
    if (!r.isEmpty())
        BN_bn2binpad(Value(), reinterpret_cast<unsigned char *>(r.data()), int(r.size()));
    return r;
}

TValueSign TBigWord::Compare(const TBigWord &b) const
{
    const int c = BN_cmp(Value(), b.Value());
    return c < 0 ? vsLess : c > 0 ? vsGreater : vsEqual;
}

// BN_add allows the result to be one of its operands, which is what lets Add pass this object as
// both.
void TBigWord::Summa(const TBigWord &b, const TBigWord &c)
{
    if (!BN_add(FValue.get(), b.Value(), c.Value()))
        vdxRSAImpl::outOfMemory();
}

void TBigWord::Add(const TBigWord &b) { Summa(*this, b); }

// Puts the larger operand first so that the stored value stays unsigned: 3 and 5 store 5 - 3 = 2
// and return true. The comparison must come before BN_sub, because this object may itself be an
// operand, as in Subtract.
bool TBigWord::Difference(const TBigWord &b, const TBigWord &c)
{
    const bool negative = b.Compare(c) == vsLess;
    if (!BN_sub(FValue.get(), negative ? c.Value() : b.Value(), negative ? b.Value() : c.Value()))
        vdxRSAImpl::outOfMemory();
    return negative;
}

// Drops the sign that Difference reports: subtracting 5 from 3 leaves 2.
void TBigWord::Subtract(const TBigWord &b) { Difference(*this, b); }

void TBigWord::Product(const TBigWord &b, const TBigWord &c)
{
    auto ctx = vdxRSAImpl::newBnCtx();
    if (!BN_mul(FValue.get(), b.Value(), c.Value(), ctx.get()))
        vdxRSAImpl::outOfMemory();
}

void TBigWord::Multiply(const TBigWord &b) { Product(*this, b); }

// BN_nnmod fails on a zero divisor, so that case is settled first by copying the dividend.
// Otherwise the result lies between 0 and c - 1.
void TBigWord::Reminder(const TBigWord &b, const TBigWord &c)
{
    if (c.IsZero()) {
        *this = b;
        return;
    }
    auto ctx = vdxRSAImpl::newBnCtx();
    if (!BN_nnmod(FValue.get(), b.Value(), c.Value(), ctx.get()))
        vdxRSAImpl::outOfMemory();
}

void TBigWord::CalcReminder(const TBigWord &b) { Reminder(*this, b); }

void TBigWord::PowerAndMod(const TBigWord &a, const TBigWord &e, const TBigWord &m)
{
    if (m.IsZero())
        throw ESignException(QStringLiteral("RSA Error"));
    auto ctx = vdxRSAImpl::newBnCtx();
    if (!BN_mod_exp(FValue.get(), a.Value(), e.Value(), m.Value(), ctx.get()))
        vdxRSAImpl::outOfMemory();
}

// ---- RSASign ------------------------------------------------------------------------------------

namespace vdxRSAImpl {

// Raises for a part the key does not have. The leading zero octet that DER puts before a set top
// bit does not change the value.
TBigWord partOf(TvdxASN1Integer *v)
{
    if (!v)
        rsaError();
    return TBigWord::CreateASN1(v->Data());
}

// Whether A x B mod M is 1.
bool inverseOf(const TBigWord &a, const TBigWord &b, const TBigWord &m)
{
    // With a = 3, b = 7 and m = 20 the product 21 leaves 1, so the answer is true. A modulus of 1
    // leaves 0 and answers false.
    TBigWord r;
    r.Product(a, b);
    r.CalcReminder(m);
    return r.Compare(TBigWord::CreateDigit(1)) == vsEqual;
}

// The key's parts as a libcrypto key.
std::unique_ptr<EVP_PKEY, TPkeyFree> makeKey(const TBigWord &n, const TBigWord &e, const TBigWord &d, const TBigWord &p,
                                             const TBigWord &q, const TBigWord &dP, const TBigWord &dQ,
                                             const TBigWord &qInv)
{
    // The builder only refers to the pushed BIGNUMs until OSSL_PARAM_BLD_to_param copies them, so
    // the arguments must stay alive up to that call.
    std::unique_ptr<OSSL_PARAM_BLD, TParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.Value())
        || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.Value())
        || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_D, d.Value())
        || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.Value())
        || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.Value())
        || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dP.Value())
        || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dQ.Value())
        || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qInv.Value()))
        rsaError();
    std::unique_ptr<OSSL_PARAM, TParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, TPkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1
        || EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1)
        rsaError();
    return std::unique_ptr<EVP_PKEY, TPkeyFree>(key);
}

} // namespace vdxRSAImpl

QByteArray RSASign(TvdxRSAPrivateKey *privateKey, TvdxASN1Container *digestInfo)
{
    using vdxRSAImpl::partOf;
    using vdxRSAImpl::rsaError;
    if (!privateKey || !privateKey->Modulus() || !digestInfo)
        rsaError();
    const QByteArray t = digestInfo->ToAnsi();
    QByteArray modulusOctets = privateKey->Modulus()->Data();
    // k is the modulus length without leading zeros. A 2048-bit modulus is stored in DER as 257
    // octets, the first of them zero, which gives k = 256.
    qsizetype lead = 0;
    while (lead < modulusOctets.size() && modulusOctets[lead] == '\0')
        ++lead;
    const qsizetype k = modulusOctets.size() - lead;
    // The padding needs at least 11 octets: 00 01, eight of FF, and 00. A SHA-1 DigestInfo has 35
    // octets, so k must be 46 or more. The sizes are signed, so a k below 11 gives a negative
    // number instead of wrapping round.
    if (k - 11 < t.size())
        throw ESignException(QStringLiteral("Small modulus size for Digital Signature"));

    const TBigWord n = TBigWord::CreateASN1(modulusOctets);
    const int nBits = n.BitLength();
    if (nBits > kRSAMaxModulusBits)
        throw ESignException(QStringLiteral("Unsupported key size"));
    const TBigWord p = partOf(privateKey->Prime1()), q = partOf(privateKey->Prime2());
    const TBigWord dP = partOf(privateKey->Exponent1()), dQ = partOf(privateKey->Exponent2());
    const TBigWord qInv = partOf(privateKey->Coeficient()), e = partOf(privateKey->PublicExponent());
    const TBigWord d = partOf(privateKey->PrivateExponent());
    // Parts that do not belong together would give a wrong signature, and
    // with it a factor of the modulus: p q = n, e dP = 1 mod p-1,
    // e dQ = 1 mod q-1, qInv q = 1 mod p.
    const TBigWord one = TBigWord::CreateDigit(1);
    // Factors above 1 keep p - 1 and q - 1 from being zero; Reminder would hand back the undivided
    // product for a zero modulus, and the inverse tests would mean nothing.
    if (p.Compare(one) != vsGreater || q.Compare(one) != vsGreater || e.IsZero() || e.Compare(n) != vsLess
        || d.IsZero() || d.Compare(n) != vsLess || dP.Compare(p) != vsLess || dQ.Compare(q) != vsLess
        || qInv.Compare(p) != vsLess)
        rsaError();
    // A toy key that passes: p = 11, q = 3, n = 33, e = 3, dP = 7, dQ = 1, qInv = 4. Here 3 x 7 =
    // 21 leaves 1 mod 10, 3 x 1 leaves 1 mod 2, and 4 x 3 = 12 leaves 1 mod 11.
    TBigWord pq, p1, q1;
    pq.Product(p, q);
    p1.Difference(p, one);
    q1.Difference(q, one);
    if (pq.Compare(n) != vsEqual || !vdxRSAImpl::inverseOf(e, dP, p1) || !vdxRSAImpl::inverseOf(e, dQ, q1)
        || !vdxRSAImpl::inverseOf(qInv, q, p))
        rsaError();

    auto key = vdxRSAImpl::makeKey(n, e, d, p, q, dP, dQ, qInv);
    // Without a digest set, libcrypto pads the DigestInfo as it is (EMSA-PKCS1-v1_5).
    std::unique_ptr<EVP_PKEY_CTX, vdxRSAImpl::TPkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    QByteArray sig(k, '\0');
    // Goes in as the buffer's capacity and comes back as the length written, which must be exactly
    // k.
    size_t sigLen = size_t(sig.size());
    const auto *tbs = reinterpret_cast<const unsigned char *>(t.constData());
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &sigLen, tbs, size_t(t.size())) != 1
        || sigLen != size_t(k))
        rsaError();

    // Checked with the public exponent before anything leaves.
    if (EVP_PKEY_verify_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char *>(sig.constData()), sigLen, tbs,
                           size_t(t.size()))
               != 1)
        rsaError();
    return sig;
}
