/*
 * Encrypts and decrypts buffers in place with libcrypto's triple DES, RC2, AES and Camellia, and
 * runs RC4 from a source to a target. A string goes from EncodeToStr or DecodeToStr through the
 * padding methods and EncryptBuffer or DecryptBuffer, which split off a partial tail and hand
 * whole blocks to Run. Run gets the cipher from the derived class and works on a fresh context, so
 * no chaining state passes from one call to the next. The ciphers come from one shared table built
 * on first use; one missing there ends in ESignException.
 */
#include "export/pdf/crypto/vdxCipher.h"

#include "export/pdf/crypto/vdxHelpers.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vdxCipherImpl {

// RC2 and RC4 live in libcrypto's legacy provider. It is loaded into a library
// context of our own so that the rest of the process keeps the default
// algorithm set. Fetched once; never freed (process lifetime).
struct TEvpCiphers {
    OSSL_LIB_CTX *lib = nullptr;
    // A pointer stays null when its fetch failed, so the code that picks a cipher tests it before
    // use.
    const EVP_CIPHER *des3Cbc = nullptr, *des3Ecb = nullptr;
    const EVP_CIPHER *des2Cbc = nullptr, *des2Ecb = nullptr;
    const EVP_CIPHER *rc2Cbc = nullptr, *rc2Ecb = nullptr;
    const EVP_CIPHER *rc4 = nullptr;
    // The index is the key size: 0, 1 and 2 for keys of 16, 24 and 32 octets.
    const EVP_CIPHER *aesCbc[3] = {}, *aesEcb[3] = {}; // 128, 192, 256 bits
    const EVP_CIPHER *camelliaCbc[3] = {}, *camelliaEcb[3] = {};
};

const TEvpCiphers &evpCiphers()
{
    // A function-local static: the first caller builds the table, and C++ makes other threads wait
    // until it is complete.
    static const TEvpCiphers ciphers = [] {
        TEvpCiphers c;
        OSSL_LIB_CTX *lib = c.lib = OSSL_LIB_CTX_new();
        if (!lib)
            return c;
        // Loading a provider explicitly turns off libcrypto's automatic fallback to the default
        // one in this context. With "legacy" alone, the DES, AES and Camellia fetches below would
        // find nothing.
        OSSL_PROVIDER_load(lib, "default");
        OSSL_PROVIDER_load(lib, "legacy");
        c.des3Cbc = EVP_CIPHER_fetch(lib, "DES-EDE3-CBC", nullptr);
        c.des3Ecb = EVP_CIPHER_fetch(lib, "DES-EDE3-ECB", nullptr);
        c.des2Cbc = EVP_CIPHER_fetch(lib, "DES-EDE-CBC", nullptr);
        c.des2Ecb = EVP_CIPHER_fetch(lib, "DES-EDE-ECB", nullptr);
        c.rc2Cbc = EVP_CIPHER_fetch(lib, "RC2-CBC", nullptr);
        c.rc2Ecb = EVP_CIPHER_fetch(lib, "RC2-ECB", nullptr);
        c.rc4 = EVP_CIPHER_fetch(lib, "RC4", nullptr);
        const char *aes[3][2] = {{"AES-128-CBC", "AES-128-ECB"}, {"AES-192-CBC", "AES-192-ECB"},
                                 {"AES-256-CBC", "AES-256-ECB"}};
        const char *camellia[3][2] = {{"CAMELLIA-128-CBC", "CAMELLIA-128-ECB"},
                                      {"CAMELLIA-192-CBC", "CAMELLIA-192-ECB"},
                                      {"CAMELLIA-256-CBC", "CAMELLIA-256-ECB"}};
        for (int i = 0; i < 3; ++i) {
            c.aesCbc[i] = EVP_CIPHER_fetch(lib, aes[i][0], nullptr);
            c.aesEcb[i] = EVP_CIPHER_fetch(lib, aes[i][1], nullptr);
            c.camelliaCbc[i] = EVP_CIPHER_fetch(lib, camellia[i][0], nullptr);
            c.camelliaEcb[i] = EVP_CIPHER_fetch(lib, camellia[i][1], nullptr);
        }
        return c;
    }();
    return ciphers;
}

[[noreturn]] void cipherFailed(const char *what)
{
    // Empties this thread's libcrypto error queue, so that a later, unrelated check does not pick
    // up the stale entry.
    ERR_clear_error();
    throw ESignException(QStringLiteral("Cipher not available: %1").arg(QLatin1String(what)));
}

// Lets unique_ptr release the context on every way out, including the exceptions cipherFailed
// throws.
struct TCipherCtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

} // namespace vdxCipherImpl

// ---- TvdxCipher / CBC --------------------------------------------------------------------------

QByteArray TvdxCipher::EncodeToStr(const QByteArray &str)
{
    // Without this test AddPadding would turn empty input into a whole block of padding.
    if (str.isEmpty())
        return QByteArray();
    QByteArray s = str;
    AddPadding(s);
    // The non-const data() detaches the copy from Str, so encrypting in place leaves the caller's
    // bytes alone.
    EncryptBuffer(reinterpret_cast<uint8_t *>(s.data()), size_t(s.size()));
    return s;
}

QByteArray TvdxCipher::DecodeToStr(const QByteArray &str)
{
    if (str.isEmpty())
        return QByteArray();
    QByteArray s = str;
    DecryptBuffer(reinterpret_cast<uint8_t *>(s.data()), size_t(s.size()));
    // Padding can be judged only on plain text, so this comes after decryption.
    RemovePadding(s);
    return s;
}

void TvdxBlockCipher::SetKeyAndVector(const QByteArray &key, const QByteArray &initVector)
{
    FKey = key;
    // Clearing first means a short vector is extended with zeros; a long one is cut to
    // InitVectorSize.
    std::memset(FInitVector, 0, sizeof FInitVector);
    std::memcpy(FInitVector, initVector.constData(), size_t(std::min<qsizetype>(initVector.size(), InitVectorSize())));
}

void TvdxBlockCipher::AddPadding(QByteArray &s)
{
    const int bs = BlockSize();
    // Always 1 to BlockSize octets, each holding the count. With blocks of 8, 13 octets get three
    // octets of 3, and 16 octets get a full block of eight 8s, so the last octet of the result is
    // a count in either case.
    const int n = bs - int(s.size() % bs);
    s.append(QByteArray(n, char(n)));
}

void TvdxBlockCipher::RemovePadding(QByteArray &s)
{
    if (s.isEmpty())
        return;
    const int v = uint8_t(s.back());
    // The count must fit both a block and the string; the second limit also keeps the loop below
    // from starting before the first octet.
    if (v == 0 || v > BlockSize() || v > s.size())
        return;
    for (qsizetype i = s.size() - v; i < s.size(); ++i)
        if (uint8_t(s[i]) != v)
            return;
    s.chop(v);
}

// Runs libcrypto over whole blocks in place. A null cipher, which the derived classes return for
// an unsupported key length, leaves the buffer as it is.
void TvdxBlockCipher::Run(bool cbc, bool encrypt, const uint8_t *iv, uint8_t *buf, size_t len) const
{
    const EVP_CIPHER *cipher = EvpCipher(cbc);
    if (!cipher || !len)
        return;
    std::unique_ptr<EVP_CIPHER_CTX, vdxCipherImpl::TCipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    const int enc = encrypt ? 1 : 0;
    // The order matters: the cipher is set first without a key, then ConfigureContext fixes the
    // key length, and only then is the key read, since libcrypto takes as many octets as the
    // context's key length says. Padding is off because AddPadding and RemovePadding do that work;
    // otherwise libcrypto would add a block on encryption and hold back the last one on
    // decryption.
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, enc, nullptr) != 1
        || !ConfigureContext(ctx.get())
        || EVP_CipherInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char *>(FKey.constData()),
                              cbc ? iv : nullptr, enc, nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        vdxCipherImpl::cipherFailed(EVP_CIPHER_get0_name(cipher));
    // In place: libcrypto's block ciphers allow output == input. Whole
    // blocks in pieces that an int counts.
    size_t done = 0;
    while (done < len) {
        // 2^30 fits an int and is a multiple of both block sizes, 8 and 16, so each piece comes
        // out at full length. A buffer of 2.5 GiB goes as 1, 1 and 0.5 GiB, with the chaining
        // carried on in the context.
        const size_t piece = std::min<size_t>(len - done, size_t(1) << 30);
        int outLen = 0;
        if (EVP_CipherUpdate(ctx.get(), buf + done, &outLen, buf + done, int(piece)) != 1 || size_t(outLen) != piece)
            vdxCipherImpl::cipherFailed(EVP_CIPHER_get0_name(cipher));
        done += piece;
    }
    int finalLen = 0;
    // With padding off and whole blocks only, nothing may be left over; any output here would land
    // past the end of the data.
    if (EVP_CipherFinal_ex(ctx.get(), buf + len, &finalLen) != 1 || finalLen != 0)
        vdxCipherImpl::cipherFailed(EVP_CIPHER_get0_name(cipher));
}

// ECB mode takes no vector, so the result depends on the key and this block alone.
void TvdxBlockCipher::EncryptBlock(uint8_t *block) { Run(false, true, nullptr, block, size_t(BlockSize())); }

void TvdxBlockCipher::DecryptBlock(uint8_t *block) { Run(false, false, nullptr, block, size_t(BlockSize())); }

void TvdxBlockCipher::EncryptBuffer(uint8_t *buf, size_t len)
{
    const size_t bs = size_t(BlockSize());
    // With blocks of 8, a length of 20 gives 16 whole octets and a tail of 4.
    const size_t whole = len - len % bs;
    Run(true, true, FInitVector, buf, whole);
    if (whole < len) {
        // The vector of the tail is the last cipher block.
        uint8_t iv[64], block[64] = {};
        // Run has already encrypted in place, so the octets before the tail are cipher text. With
        // no whole block the chain starts at the initial vector.
        std::memcpy(iv, whole ? buf + whole - bs : FInitVector, bs);
        std::memcpy(block, buf + whole, len - whole);
        Run(true, true, iv, block, bs);
        // Only as many octets as the tail had go back, so the buffer does not grow.
        std::memcpy(buf + whole, block, len - whole);
    }
}

void TvdxBlockCipher::DecryptBuffer(uint8_t *buf, size_t len)
{
    const size_t bs = size_t(BlockSize());
    const size_t whole = len - len % bs;
    uint8_t iv[64];
    // Saved before Run, which overwrites the cipher text with plain text; the tail needs the last
    // cipher block as its vector.
    std::memcpy(iv, whole ? buf + whole - bs : FInitVector, bs);
    Run(true, false, FInitVector, buf, whole);
    if (whole < len) {
        uint8_t block[64] = {};
        std::memcpy(block, buf + whole, len - whole);
        Run(true, false, iv, block, bs);
        std::memcpy(buf + whole, block, len - whole);
    }
}

// ---- the library context ------------------------------------------------------------------------

OSSL_LIB_CTX *vdxCryptoLibContext() { return vdxCipherImpl::evpCiphers().lib; }

// ---- triple DES ---------------------------------------------------------------------------------

TvdxDES3Cipher::TvdxDES3Cipher(const QByteArray &key, const QByteArray &initVector)
{
    // EvpCipher later chooses between the two-key and three-key form by this length.
    FKeyLen = uint32_t(key.size());
    SetKeyAndVector(key, initVector);
}

const EVP_CIPHER *TvdxDES3Cipher::EvpCipher(bool cbc) const
{
    const auto &c = vdxCipherImpl::evpCiphers();
    const EVP_CIPHER *cipher = nullptr;
    if (FKeyLen == 24)
        cipher = cbc ? c.des3Cbc : c.des3Ecb;
    else if (FKeyLen == 16)
        cipher = cbc ? c.des2Cbc : c.des2Ecb;
    else
        return nullptr;
    // A missing cipher raises, unlike an unsupported key length, which returns nullptr and makes
    // Run do nothing.
    if (!cipher)
        vdxCipherImpl::cipherFailed("triple DES");
    return cipher;
}

// ---- RC2 ------------------------------------------------------------------------------------------

TvdxRC2Cipher::TvdxRC2Cipher(const QByteArray &key, const QByteArray &initVector)
{
    FKeyLen = uint32_t(key.size());
    // Within the constructor this call reaches the override below, so the key is already cut or
    // replaced here.
    SetKeyAndVector(key, initVector);
}

void TvdxRC2Cipher::SetKeyAndVector(const QByteArray &key, const QByteArray &initVector)
{
    // Keeps FKey at 1 to 128 octets: a key of 200 octets keeps its first 128.
    TvdxBlockCipher::SetKeyAndVector(key.isEmpty() ? QByteArray(1, '\0') : key.left(128), initVector);
}

const EVP_CIPHER *TvdxRC2Cipher::EvpCipher(bool cbc) const
{
    const auto &c = vdxCipherImpl::evpCiphers();
    const EVP_CIPHER *cipher = cbc ? c.rc2Cbc : c.rc2Ecb;
    if (!cipher)
        vdxCipherImpl::cipherFailed("RC2");
    return cipher;
}

// Run calls this between choosing the cipher and setting the key. A 5-octet key gives a length of
// 5 and 40 effective bits.
bool TvdxRC2Cipher::ConfigureContext(EVP_CIPHER_CTX *ctx) const
{
    size_t keyLen = size_t(FKey.size());
    size_t keyBits = keyLen * 8;
    // The parameters hold pointers to keyLen and keyBits, so both must live until the set call
    // returns.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &keyLen),
        OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &keyBits),
        OSSL_PARAM_construct_end(),
    };
    return EVP_CIPHER_CTX_set_params(ctx, params) == 1;
}

// ---- AES ------------------------------------------------------------------------------------------

TvdxAESCipher::TvdxAESCipher(const QByteArray &key, const QByteArray &initVector)
{
    FKeyLen = uint32_t(key.size());
    SetKeyAndVector(key, initVector);
}

const EVP_CIPHER *TvdxAESCipher::EvpCipher(bool cbc) const
{
    // A key of 24 octets gives index 1, the 192-bit cipher; any other length than these three
    // gives -1 and no cipher.
    const int index = FKeyLen == 16 ? 0 : FKeyLen == 24 ? 1 : FKeyLen == 32 ? 2 : -1;
    if (index < 0)
        return nullptr;
    const auto &c = vdxCipherImpl::evpCiphers();
    const EVP_CIPHER *cipher = cbc ? c.aesCbc[index] : c.aesEcb[index];
    if (!cipher)
        vdxCipherImpl::cipherFailed("AES");
    return cipher;
}

// ---- Camellia -------------------------------------------------------------------------------------

TvdxCamelliaCipher::TvdxCamelliaCipher(const QByteArray &key, const QByteArray &initVector)
{
    FKeyLen = uint32_t(key.size());
    SetKeyAndVector(key, initVector);
}

const EVP_CIPHER *TvdxCamelliaCipher::EvpCipher(bool cbc) const
{
    // The same mapping as for AES: 32 octets give index 2, the 256-bit cipher.
    const int index = FKeyLen == 16 ? 0 : FKeyLen == 24 ? 1 : FKeyLen == 32 ? 2 : -1;
    if (index < 0)
        return nullptr;
    const auto &c = vdxCipherImpl::evpCiphers();
    const EVP_CIPHER *cipher = cbc ? c.camelliaCbc[index] : c.camelliaEcb[index];
    if (!cipher)
        vdxCipherImpl::cipherFailed("Camellia");
    return cipher;
}

// ---- RC4 ------------------------------------------------------------------------------------------

void RC4Crypt(const uint8_t *key, int keyLength, const uint8_t *source, uint8_t *target, int64_t length)
{
    // Tested before the key, so an empty run succeeds whatever key is passed.
    if (length <= 0)
        return;
    const EVP_CIPHER *cipher = vdxCipherImpl::evpCiphers().rc4;
    if (!cipher || !key || keyLength < 1 || keyLength > 256)
        vdxCipherImpl::cipherFailed("RC4");
    std::unique_ptr<EVP_CIPHER_CTX, vdxCipherImpl::TCipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    size_t keyLen = size_t(keyLength);
    // The length must be in the context before the key is set; otherwise libcrypto would read its
    // default number of key octets, not keyLength.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &keyLen),
        OSSL_PARAM_construct_end(),
    };
    // The direction flag is 1 for both uses: RC4 XORs the key stream, so a second pass under the
    // same key restores the data.
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, 1, nullptr) != 1
        || EVP_CIPHER_CTX_set_params(ctx.get(), params) != 1
        || EVP_CipherInit_ex2(ctx.get(), nullptr, key, nullptr, 1, nullptr) != 1)
        vdxCipherImpl::cipherFailed("RC4");
    // One key stream over all pieces; the pieces are what an int counts.
    int64_t done = 0;
    // A stream cipher holds nothing back, so each update returns its full piece and no final call
    // is needed.
    while (done < length) {
        const int piece = int(std::min<int64_t>(length - done, int64_t(1) << 30));
        int outLen = 0;
        if (EVP_CipherUpdate(ctx.get(), target + done, &outLen, source + done, piece) != 1 || outLen != piece)
            vdxCipherImpl::cipherFailed("RC4");
        done += piece;
    }
}
