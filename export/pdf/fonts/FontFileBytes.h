// The bytes of font files, read once per file while its size and
// modification time stay the same: every export and every font of an
// export that uses the file share them.
#pragma once
#include <QByteArray>
#include <QString>

// The whole file; empty with the reason in error when it cannot be read.
// The bytes are shared and must not be written: a caller that changes
// them works on a copy of its own.
QByteArray vdxFontFileBytes(const QString &path, QString &error);
