// What a name stands for when it is no regular file: a template, an
// ancestor or a database is read from regular files only, and a FIFO
// opened to be read would wait for a writer for good.
#pragma once
#include <QString>

// "a folder", "a FIFO", "a device", "a socket" or "no regular file" (links
// followed); empty for a regular file and for a name that is not there.
QString vdxNotRegularFileKind(const QString &path);
