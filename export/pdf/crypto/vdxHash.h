// Message digests of the signature code: MD5, SHA-1 and SHA-256 behind one
// Initialize / Update / Finalize interface, and the hash class of a digest
// algorithm's object identifier.
#pragma once
#include "export/pdf/crypto/vdxOIDNames.h"

#include <QByteArray>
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

class TvdxMD5Hash : public TvdxHash {
public:
    static constexpr uint32_t kDigestSize = 16;
    TvdxMD5Hash() { Initialize(); }
    void Initialize() override;
    void Update(const void *buf, size_t len) override;
    void Finalize() override;
    uint32_t DigestSize() const override { return kDigestSize; }

private:
    void Transform(const uint8_t *block);
    uint32_t FCount[2] = {}; // bit length, low word first
    uint32_t FState[4] = {};
    uint8_t FBuffer[64] = {};
    uint32_t FBufLen = 0;
};

class TvdxSHA1Hash : public TvdxHash {
public:
    static constexpr uint32_t kDigestSize = 20;
    TvdxSHA1Hash() { Initialize(); }
    void Initialize() override;
    void Update(const void *buf, size_t len) override;
    void Finalize() override;
    uint32_t DigestSize() const override { return kDigestSize; }

private:
    void Compress(const uint8_t *block);
    int64_t Size = 0; // bytes
    uint32_t CA = 0, CB = 0, CC = 0, CD = 0, CE = 0;
    uint8_t Buffer[64] = {};
    uint32_t W[80] = {};
    uint32_t BufSize = 0;
};

class TvdxSHA256Hash : public TvdxHash {
public:
    static constexpr uint32_t kDigestSize = 32;
    TvdxSHA256Hash() { Initialize(); }
    void Initialize() override;
    void Update(const void *buf, size_t len) override;
    void Finalize() override;
    uint32_t DigestSize() const override { return kDigestSize; }

private:
    void Compress(const uint8_t *block);
    uint32_t FLenHi = 0, FLenLo = 0; // bit length
    uint32_t FIndex = 0;
    uint32_t FHash[8] = {};
    uint8_t FBuffer[64] = {};
};

// A hash algorithm as a class: its digest size without an instance, and a
// new instance.
struct TvdxHashClass {
    uint32_t (*DigestSize)();
    std::unique_ptr<TvdxHash> (*Create)();
};

// MD5, SHA-1 and SHA-256 by their identifiers; nullptr for any other.
const TvdxHashClass *HashClassByOID(TOIDName oid);
