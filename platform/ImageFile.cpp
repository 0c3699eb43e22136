/*
 * Encodes a picture into memory in full and only then hands the bytes to the atomic save, so an
 * encoding failure returns before the target file is touched.
 */
#include "platform/ImageFile.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

QString vdSaveImageFile(const QImage &image, const QString &fileName, const char *format)
{
    QByteArray fmt(format ? format : "");
    if (fmt.isEmpty()) {
        fmt = QFileInfo(fileName).suffix().toLower().toLatin1();
        // A suffix no image writer knows falls back to png; a format given by the caller skips
        // this check.
        if (fmt.isEmpty() || !QImageWriter::supportedImageFormats().contains(fmt))
            fmt = "png";
    }
    if (image.isNull())
        return QStringLiteral("there is no picture to save");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, fmt);
    if (!writer.write(image))
        return writer.errorString();
    buffer.close();
    const TvdSaveResult r = vdAtomicSaveBytes(fileName, bytes);
    return r.ok() ? QString() : r.reason;
}
