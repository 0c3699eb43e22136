// Message digests of the signature code: MD5, SHA-1 and SHA-256 behind one
// Initialize / Update / Finalize interface, and the hash class of a digest
// algorithm's object identifier.
#pragma once
#include "export/pdf/crypto/vdxOIDNames.h"

#include <QByteArray>
#include <openssl/types.h>
#include <array>
#include <cstdint>
#include <memory>

using TvdxHashDigest = std::array<uint8_t, 64>;

class TvdxHash {
public:
    virtual ~TvdxHash() = default;

    // Starts a new message (the constructors of the algorithms do it).
    virtual void Initialize() = 0;
    // Any length; 0 adds nothing.
    virtual void Update(const void *buf, size_t len) = 0;
    // Pads, processes the last block or two, writes the digest.
    virtual void Finalize() = 0;
    virtual uint32_t DigestSize() const = 0;

    void UpdateByAnsi(const QByteArray &s) { Update(s.constData(), size_t(s.size())); }
    // Size bytes of the digest; -1 means DigestSize.
    void MoveDigestTo(void *destination, int size = -1) const;
    QByteArray DigestToAnsi() const;
    QByteArray DigestFromAnsiToAnsi(const QByteArray &s);
    // Count times replaces S by its digest; the digest stays in FDigest.
    // Count 0 hashes nothing and leaves FDigest as it was.
    QByteArray Iterate(const QByteArray &s, int count);

    const TvdxHashDigest &Digest() const { return FDigest; }

protected:
    TvdxHashDigest FDigest{};
};

// The digests themselves come from libcrypto; these classes only give them
// the interface the signature code was written against.
class TvdxEvpHash : public TvdxHash {
public:
    ~TvdxEvpHash() override;
    TvdxEvpHash(const TvdxEvpHash &) = delete;
    TvdxEvpHash &operator=(const TvdxEvpHash &) = delete;

    void Initialize() override;
    void Update(const void *buf, size_t len) override;
    void Finalize() override;

protected:
    explicit TvdxEvpHash(const EVP_MD *md);

private:
    const EVP_MD *FMd;
    EVP_MD_CTX *FCtx = nullptr;
};

class TvdxMD5Hash : public TvdxEvpHash {
public:
    static constexpr uint32_t kDigestSize = 16;
    static const EVP_MD *Md();
    TvdxMD5Hash();
    uint32_t DigestSize() const override { return kDigestSize; }
};

class TvdxSHA1Hash : public TvdxEvpHash {
public:
    static constexpr uint32_t kDigestSize = 20;
    static const EVP_MD *Md();
    TvdxSHA1Hash();
    uint32_t DigestSize() const override { return kDigestSize; }
};

class TvdxSHA256Hash : public TvdxEvpHash {
public:
    static constexpr uint32_t kDigestSize = 32;
    static const EVP_MD *Md();
    TvdxSHA256Hash();
    uint32_t DigestSize() const override { return kDigestSize; }
};

class TvdxSHA384Hash : public TvdxEvpHash {
public:
    static constexpr uint32_t kDigestSize = 48;
    static const EVP_MD *Md();
    TvdxSHA384Hash();
    uint32_t DigestSize() const override { return kDigestSize; }
};

class TvdxSHA512Hash : public TvdxEvpHash {
public:
    static constexpr uint32_t kDigestSize = 64;
    static const EVP_MD *Md();
    TvdxSHA512Hash();
    uint32_t DigestSize() const override { return kDigestSize; }
};

// Any digest libcrypto gives (not owned; it must outlive the hash), of at
// most 64 octets.
class TvdxDigestHash : public TvdxEvpHash {
public:
    explicit TvdxDigestHash(const EVP_MD *md);
    uint32_t DigestSize() const override { return FSize; }

private:
    uint32_t FSize;
};

// A hash algorithm as a class: its digest size without an instance, and a
// new instance.
struct TvdxHashClass {
    uint32_t (*DigestSize)();
    std::unique_ptr<TvdxHash> (*Create)();
    // The libcrypto digest behind it.
    const EVP_MD *(*Md)();
};

// MD5, SHA-1, SHA-256, SHA-384 and SHA-512 by their identifiers; nullptr
// for any other.
const TvdxHashClass *HashClassByOID(TOIDName oid);
