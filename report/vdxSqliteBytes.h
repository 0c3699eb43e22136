#pragma once

#include <QtEndian>
#include <cstdint>

// SQLite's files keep their integers big-endian; a write-ahead log's checksums
// may be either way round.
inline std::uint32_t sqliteBe16(const unsigned char *p) { return qFromBigEndian<quint16>(p); }
inline std::uint32_t sqliteBe32(const unsigned char *p) { return qFromBigEndian<quint32>(p); }
inline std::uint32_t sqliteLe32(const unsigned char *p) { return qFromLittleEndian<quint32>(p); }
