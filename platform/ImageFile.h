// Pictures saved like every other file: encoded whole first, then written
// through an atomic save, so a full disk reports its reason and leaves the
// old file (or none) instead of a cut picture.
#pragma once
#include <QString>

class QImage;

// Empty on success, else the reason ("No space left on device", "File too
// large", or why the picture could not be encoded). The format comes from
// the name's suffix when none is given (PNG when the suffix says nothing).
QString vdSaveImageFile(const QImage &image, const QString &fileName, const char *format = nullptr);
