// Block ciphers that open password-protected PKCS#12 content: triple DES
// (encrypt-decrypt-encrypt) and RC2, both in CBC mode with PKCS#5 padding.
#pragma once
#include <QByteArray>
#include <cstdint>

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
    virtual void DecryptBlock(uint8_t *block) = 0;
    virtual void EncryptBlock(uint8_t *block) = 0;

    void SetKeyAndVector(const QByteArray &key, const QByteArray &initVector) override;
    void AddPadding(QByteArray &s) override;
    void RemovePadding(QByteArray &s) override;
    void DecryptBuffer(uint8_t *buf, size_t len) override;
    void EncryptBuffer(uint8_t *buf, size_t len) override;

protected:
    uint8_t FInitVector[64] = {};
};

// Triple DES: a 24-octet key K1 K2 K3 or a 16-octet key K1 K2 (K3 = K1).
// Other key lengths leave data unchanged.
class TvdxDES3Cipher : public TvdxBlockCipher {
public:
    TvdxDES3Cipher(const QByteArray &key, const QByteArray &initVector);
    int BlockSize() const override { return 8; }
    int InitVectorSize() const override { return 8; }
    void DecryptBlock(uint8_t *block) override;
    void EncryptBlock(uint8_t *block) override;
    void SetKeyAndVector(const QByteArray &key, const QByteArray &initVector) override;

    // One DES key schedule: 16 subkeys of 48 bits in the order they are used.
    struct TDESSchedule {
        uint64_t K[16];
    };

private:
    TDESSchedule FUserInfo[6] = {};
};

// RC2 (RFC 2268) with effective key bits = 8 x key length; keys of 1 to 128 octets.
class TvdxRC2Cipher : public TvdxBlockCipher {
public:
    TvdxRC2Cipher(const QByteArray &key, const QByteArray &initVector);
    int BlockSize() const override { return 8; }
    int InitVectorSize() const override { return 8; }
    void DecryptBlock(uint8_t *block) override;
    void EncryptBlock(uint8_t *block) override;
    void SetKeyAndVector(const QByteArray &key, const QByteArray &initVector) override;

    // The 128 expanded key octets.
    const uint8_t *KeyBytes() const { return FKey; }

private:
    uint16_t Word(int i) const { return uint16_t(FKey[2 * i] | (FKey[2 * i + 1] << 8)); }
    uint8_t FKey[128] = {};
};
