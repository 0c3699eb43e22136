// A chunk-oriented hash family, independent of TvdxHash: the PDF writer
// keys its image streams with TCryptoMD5. The digests are libcrypto's.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <openssl/types.h>

class QIODevice;

class TCryptoHash {
public:
    virtual ~TCryptoHash();
    TCryptoHash(const TCryptoHash &) = delete;
    TCryptoHash &operator=(const TCryptoHash &) = delete;

    void Push(uint8_t b) { Push(&b, 1); }
    void Push(const void *data, size_t size);
    void Push(const QByteArray &bytes) { Push(bytes.constData(), size_t(bytes.size())); }
    // The whole stream from position 0, a piece at a time.
    void Push(QIODevice &stream);
    // Length 0 and the algorithm's initial state.
    void Reset();
    // Size must equal DigestSize. Consumes the state: Reset before reuse
    // (until then further pushes and digests start from an empty message).
    void GetDigest(void *digest, int size);
    virtual int DigestSize() const = 0;
    // The message block size of both algorithms.
    int ChunkSize() const { return 64; }
    // Bytes pushed since Reset.
    int64_t Length() const { return FLength; }

protected:
    explicit TCryptoHash(const EVP_MD *md);

private:
    const EVP_MD *FMd;
    EVP_MD_CTX *FCtx = nullptr;
    int64_t FLength = 0;
};

class TCryptoMD5 : public TCryptoHash {
public:
    TCryptoMD5();
    int DigestSize() const override { return 16; }
};

class TCryptoSHA1 : public TCryptoHash {
public:
    TCryptoSHA1();
    int DigestSize() const override { return 20; }
};
