// Block ciphers that open password-protected PKCS#12 content: triple DES
// (encrypt-decrypt-encrypt) and RC2, both in CBC mode with PKCS#5 padding;
// and the RC4 stream cipher of the PDF security handler. The ciphers and the
// chaining are libcrypto's; RC2 and RC4 come from its legacy provider, loaded
// into a library context of our own.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <openssl/types.h>

class TvdxCipher {
public:
    virtual ~TvdxCipher() = default;

    // Copy of Str, padded and encrypted; empty for empty input.
    QByteArray EncodeToStr(const QByteArray &str);
    // Copy of Str, decrypted and unpadded (invalid padding stays); empty for
    // empty input.
    QByteArray DecodeToStr(const QByteArray &str);

    virtual void SetKeyAndVector(const QByteArray &key, const QByteArray &initVector) = 0;
    virtual void AddPadding(QByteArray &) {}
    virtual void RemovePadding(QByteArray &) {}
    virtual void DecryptBuffer(uint8_t *buf, size_t len) = 0;
    virtual void EncryptBuffer(uint8_t *buf, size_t len) = 0;

protected:
    uint32_t FKeyLen = 0;
};

class TvdxBlockCipher : public TvdxCipher {
public:
    virtual int BlockSize() const = 0;
    virtual int InitVectorSize() const = 0;
    // One block on its own (no chaining).
    void DecryptBlock(uint8_t *block);
    void EncryptBlock(uint8_t *block);

    void SetKeyAndVector(const QByteArray &key, const QByteArray &initVector) override;
    void AddPadding(QByteArray &s) override;
    void RemovePadding(QByteArray &s) override;
    // CBC over the whole blocks; a partial last block is chained as if
    // zero-filled and cut back to its length.
    void DecryptBuffer(uint8_t *buf, size_t len) override;
    void EncryptBuffer(uint8_t *buf, size_t len) override;

protected:
    // The libcrypto cipher in CBC or ECB mode; nullptr leaves data unchanged.
    virtual const EVP_CIPHER *EvpCipher(bool cbc) const = 0;
    // Key length and cipher parameters on a context that has its cipher
    // but no key yet; false when libcrypto refuses them.
    virtual bool ConfigureContext(EVP_CIPHER_CTX *) const { return true; }

    QByteArray FKey;
    uint8_t FInitVector[64] = {};

private:
    // Len must be a multiple of the block size.
    void Run(bool cbc, bool encrypt, const uint8_t *iv, uint8_t *buf, size_t len) const;
};

// Triple DES: a 24-octet key K1 K2 K3 or a 16-octet key K1 K2 (K3 = K1).
// Other key lengths leave data unchanged.
class TvdxDES3Cipher : public TvdxBlockCipher {
public:
    TvdxDES3Cipher(const QByteArray &key, const QByteArray &initVector);
    int BlockSize() const override { return 8; }
    int InitVectorSize() const override { return 8; }

protected:
    const EVP_CIPHER *EvpCipher(bool cbc) const override;
};

// RC2 (RFC 2268) with effective key bits = 8 x key length; keys of 1 to 128
// octets (longer keys are cut, an empty one counts as one zero octet).
class TvdxRC2Cipher : public TvdxBlockCipher {
public:
    TvdxRC2Cipher(const QByteArray &key, const QByteArray &initVector);
    int BlockSize() const override { return 8; }
    int InitVectorSize() const override { return 8; }
    void SetKeyAndVector(const QByteArray &key, const QByteArray &initVector) override;

protected:
    const EVP_CIPHER *EvpCipher(bool cbc) const override;
    bool ConfigureContext(EVP_CIPHER_CTX *ctx) const override;
};

// AES in CBC mode: a key of 16, 24 or 32 octets (AES-128, -192, -256); other
// key lengths leave data unchanged.
class TvdxAESCipher : public TvdxBlockCipher {
public:
    TvdxAESCipher(const QByteArray &key, const QByteArray &initVector);
    int BlockSize() const override { return 16; }
    int InitVectorSize() const override { return 16; }

protected:
    const EVP_CIPHER *EvpCipher(bool cbc) const override;
};

// Camellia of 128, 192 or 256 bits, as PKCS#12 files may protect their keys.
class TvdxCamelliaCipher : public TvdxBlockCipher {
public:
    TvdxCamelliaCipher(const QByteArray &key, const QByteArray &initVector);
    int BlockSize() const override { return 16; }
    int InitVectorSize() const override { return 16; }

protected:
    const EVP_CIPHER *EvpCipher(bool cbc) const override;
};

// The library context the ciphers above come from: libcrypto's default
// and legacy algorithms, kept apart from the process's own defaults.
OSSL_LIB_CTX *vdxCryptoLibContext();

// RC4 under a key of 1 to 256 octets, the key stream begun afresh, XORed
// over Length bytes; Source and Target may be the same buffer. Raises
// ESignException when libcrypto cannot give the cipher.
void RC4Crypt(const uint8_t *key, int keyLength, const uint8_t *source, uint8_t *target, int64_t length);
