// The RC4 stream cipher of the PDF standard security handler; the cipher
// itself is libcrypto's.
#pragma once
#include <cstdint>

class TvdxRC4 {
public:
    // Keeps the key for the calls that follow; a length outside 1..256
    // leaves the previous key.
    void Start(const uint8_t *key, int keyLength);
    // XORs the key stream over Length bytes; Source and Target may be the
    // same buffer. Every call begins the key stream afresh.
    void Crypt(const uint8_t *source, uint8_t *target, int64_t length) const;

private:
    uint8_t FKey[256] = {};
    int FKeyLength = 0;
};
