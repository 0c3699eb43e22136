// File names as the system keeps them: bytes. Most are UTF-8 and read as
// text. A name with bytes that are no UTF-8 (made under another encoding)
// keeps each such byte as a code unit of its own, U+DC80 + byte, which no
// text holds alone: the name reaches the system as it was given, and a file
// is written and read under exactly its name. Qt's own file classes turn such
// units into U+FFFD, another name: what opens, looks at or renames a file by
// a name a user gave goes through these.
#pragma once
#include <QByteArray>
#include <QString>

class QFile;

QString vdFileNameFromBytes(const QByteArray &bytes);
QByteArray vdFileNameBytes(const QString &name);

// Whether the name is a regular file (links followed).
bool vdIsRegularFile(const QString &name);
// What an existing name that is no regular file names (links followed): "a
// folder", "a FIFO", "a device", "a socket"; empty for a regular file and for
// a name that names nothing.
QString vdOddFileKind(const QString &name);

// Opens a regular file for reading into file, without waiting: a FIFO, a
// device or a folder is refused by what it is ("Is a FIFO"), as a FIFO with
// no writer would have the open wait for good. Empty on success, else why
// (the system's words).
QString vdOpenForReading(QFile &file, const QString &name);

// The name made absolute against the current folder, as the system has it.
QString vdAbsoluteFileName(const QString &name);
// The file at the end of the name, links and "." and ".." resolved; empty
// when it is not there.
QString vdCanonicalFileName(const QString &name);
// The name as a "file:" URI, every byte but the plain ones escaped.
QString vdFileUri(const QString &name);
