/*
 * Start stores the key and Crypt hands it whole to RC4Crypt on each call, so the object keeps no
 * stream position; until a key is accepted, Crypt passes the data through unchanged.
 */
#include "export/pdf/security/vdxRC4.h"

#include "export/pdf/crypto/vdxCipher.h"

#include <algorithm>

void TvdxRC4::Start(const uint8_t *key, int keyLength)
{
    if (keyLength < 1 || keyLength > 256 || !key)
        return;
    std::copy(key, key + keyLength, FKey);
    FKeyLength = keyLength;
}

void TvdxRC4::Crypt(const uint8_t *source, uint8_t *target, int64_t length) const
{
    if (FKeyLength == 0) {
        // Never started: the key stream of an all-zero permutation is zeros.
        if (source != target)
            std::copy(source, source + length, target);
        return;
    }
    RC4Crypt(FKey, FKeyLength, source, target, length);
}
