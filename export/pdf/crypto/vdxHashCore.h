// The compression functions of MD5 and SHA-1, shared by both hash families
// of the PDF export (they differ only in how they frame the message).
#pragma once
#include <cstdint>

// One 64-byte block into the four MD5 chaining words.
void MD5CompressBlock(uint32_t state[4], const uint8_t *block);
// One 64-byte block into the five SHA-1 chaining words; W is scratch of 80 words.
void SHA1CompressBlock(uint32_t state[5], const uint8_t *block, uint32_t *w);

inline uint32_t LoadBE32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void StoreBE32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline uint32_t LoadLE32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void StoreLE32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
