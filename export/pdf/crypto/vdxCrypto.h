// A chunk-oriented hash family, independent of TvdxHash: the PDF writer
// keys its image streams with TCryptoMD5.
#pragma once
#include <QByteArray>
#include <cstdint>

class QIODevice;

class TCryptoHash {
public:
    virtual ~TCryptoHash() = default;

    void Push(uint8_t b);
    void Push(const void *data, size_t size);
    void Push(const QByteArray &bytes) { Push(bytes.constData(), size_t(bytes.size())); }
    // The whole stream from position 0, a chunk at a time.
    void Push(QIODevice &stream);
    // Length 0 and the algorithm's initial state.
    virtual void Reset();
    // Size must equal DigestSize. Consumes the state: Reset before reuse.
    virtual void GetDigest(void *digest, int size) = 0;
    virtual int DigestSize() const = 0;
    int ChunkSize() const { return int(FChunk.size()); }

protected:
    explicit TCryptoHash(int chunkSize);
    // Compresses one full chunk.
    virtual void TransformChunk(const uint8_t *chunk) = 0;
    // 0x80, zeros, and the bit length (mod 2^32) in the last N bytes of the
    // chunk, little- or big-endian; then the chunk is transformed.
    virtual void PadAndFinish(int n, bool littleEndian);

    QByteArray FChunk;
    int64_t FLength = 0; // bytes pushed since Reset

private:
    uint8_t *chunk() { return reinterpret_cast<uint8_t *>(FChunk.data()); }
};

class TCryptoMD5 : public TCryptoHash {
public:
    TCryptoMD5();
    void Reset() override;
    void GetDigest(void *digest, int size) override;
    int DigestSize() const override { return 16; }

protected:
    void TransformChunk(const uint8_t *chunk) override;

private:
    uint32_t FState[4] = {};
};

class TCryptoSHA1 : public TCryptoHash {
public:
    TCryptoSHA1();
    void Reset() override;
    void GetDigest(void *digest, int size) override;
    int DigestSize() const override { return 20; }

protected:
    void TransformChunk(const uint8_t *chunk) override;

private:
    uint32_t FState[5] = {};
    uint32_t FSchedule[80] = {};
};
