// An unsigned big integer and the PKCS#1 v1.5 RSA signature made from a
// private key. The arithmetic and the RSA operation are libcrypto's; this
// module checks the key's parts against each other and the result.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <memory>
#include <openssl/types.h>

class TvdxASN1Container;
class TvdxRSAPrivateKey;

enum TValueSign : int { vsLess = -1, vsEqual = 0, vsGreater = 1 };

class TBigWord {
public:
    TBigWord();
    TBigWord(const TBigWord &b);
    TBigWord &operator=(const TBigWord &b);
    TBigWord(TBigWord &&) noexcept = default;
    TBigWord &operator=(TBigWord &&) noexcept = default;
    ~TBigWord();

    static TBigWord CreateDigit(uint32_t value);
    // The first Len octets (0: all) read big-endian; leading zeros allowed.
    static TBigWord CreateASN1(const QByteArray &ansiStr, qsizetype len = 0);

    // 4 x Count octets, big-endian.
    QByteArray ToAnsiString() const;
    // Number of 32-bit digits in use (0 for zero).
    int Count() const;
    bool IsZero() const;
    bool IsOdd() const;
    // Number of significant bits.
    int BitLength() const;

    TValueSign Compare(const TBigWord &b) const;
    void Summa(const TBigWord &b, const TBigWord &c);
    void Add(const TBigWord &b);
    // |B - C|; answers whether B - C is negative.
    bool Difference(const TBigWord &b, const TBigWord &c);
    void Subtract(const TBigWord &b);
    void Product(const TBigWord &b, const TBigWord &c);
    void Multiply(const TBigWord &b);
    // B mod C; a zero C leaves B.
    void Reminder(const TBigWord &b, const TBigWord &c);
    void CalcReminder(const TBigWord &b);
    // A^E mod M; raises on a zero M.
    void PowerAndMod(const TBigWord &a, const TBigWord &e, const TBigWord &m);

    const BIGNUM *Value() const { return FValue.get(); }

private:
    struct TFree {
        void operator()(BIGNUM *b) const;
    };
    std::unique_ptr<BIGNUM, TFree> FValue;
};

// The RSA signature of a DER DigestInfo, as many octets as the modulus has.
// Raises "Small modulus size for Digital Signature" for a key too short for
// it and "RSA Error" for a key whose parts do not agree (the signature is
// checked with the public exponent before it is handed out).
QByteArray RSASign(TvdxRSAPrivateKey *privateKey, TvdxASN1Container *digestInfo);

// Moduli above this many bits are refused.
constexpr int kRSAMaxModulusBits = 8192;
