// A TrueType (sfnt) file put together from its tables.
#pragma once
#include <QByteArray>
#include <map>

// The file of the tables in tag order: Version (its first four bytes), the
// table directory, each table on a four-byte bound, and the checksum
// adjustment in "head" (when there is one) set for the whole file.
QByteArray WriteSfntFile(const QByteArray &version, std::map<QByteArray, QByteArray> tables);
