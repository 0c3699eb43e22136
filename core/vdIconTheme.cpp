/*
 * Finds the SVG file behind an icon name and draws it into a square image. vdRenderIcon chooses a
 * design size and asks vdIconFile for the path; paths, including failed lookups, stay in one table
 * behind a mutex, while the drawn images are not kept. The folder list is built once per process,
 * so a later change of XDG_DATA_DIRS has no effect.
 */
#include "core/vdIconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a function that must be
// found in the global one.
static void vdInitIconResources()
{
    // The icons live in a static library: make sure they are linked in.
    static const bool done = [] {
        Q_INIT_RESOURCE(vdIcons);
        return true;
    }();
    (void)done;
}

namespace {

// Searched in this order: the first context holding the name wins within a theme folder.
const char *const kContexts[] = {"actions", "places", "mimetypes", "status", "devices",
                                 "apps",    "categories", "emblems", "preferences"};
// Must stay ascending; vdRenderIcon walks it both ways to meet the closest size first.
const int kDesigns[] = {16, 22, 32, 48, 64};

QMutex &lookupLock()
{
    static QMutex lock;
    return lock;
}

// name + design size -> file (empty when there is none).
QHash<QString, QString> &lookupCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

QString findFile(const QString &name, int designSize)
{
    // A "vd:" name stops here and is not looked for in the theme: "vd:zoom" at 16 is
    // :/vdicons/16/zoom.svg.
    if (name.startsWith(QLatin1String("vd:"))) {
        vdInitIconResources();
        // Our own icons: a 32-pixel design where one is drawn, else the 16-pixel one.
        const QString own = QStringLiteral(":/vdicons/%1/%2.svg").arg(designSize).arg(name.mid(3));
        return QFileInfo::exists(own) ? own : QString();
    }
    for (const QString &dir : vdIconThemeDirs())
        for (const char *context : kContexts) {
            const QString file =
                QStringLiteral("%1/%2/%3/%4.svg").arg(dir, QLatin1String(context)).arg(designSize).arg(name);
            if (QFileInfo::exists(file))
                return file;
        }
    return QString();
}

QImage draw(const QString &file, int side, int pixels)
{
    QSvgRenderer svg(file);
    if (!svg.isValid())
        return QImage();
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Equal margins around the picture: 22 in 24 starts at 1.
    const double at = (pixels - side) / 2.0;
    svg.render(&p, QRectF(at, at, side, side));
    return img;
}

} // namespace

QStringList vdIconThemeDirs()
{
    static const QStringList dirs = [] {
        QStringList out;
        QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS"));
        if (data.isEmpty())
            data = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString &base : data.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QString dir = QDir(base).filePath(QStringLiteral("icons/breeze"));
            if (QFileInfo(dir).isDir() && !out.contains(dir))
                out << dir;
        }
        return out;
    }();
    return dirs;
}

QString vdIconFile(const QString &name, int designSize)
{
    const QString key = name + QLatin1Char('@') + QString::number(designSize);
    // Held during the file search too, so two threads do not search for the same key at once.
    QMutexLocker lock(&lookupLock());
    QHash<QString, QString> &cache = lookupCache();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QString file = findFile(name, designSize);
    cache.insert(key, file);
    return file;
}

QImage vdRenderIcon(const QString &name, int baseSize, int pixels)
{
    // baseSize must not be zero, since it divides below.
    if (name.isEmpty() || pixels <= 0)
        return QImage();
    // At whole multiples the list's own design, so that 200 % looks as 100 % does.
    if (pixels % baseSize == 0)
        if (const QString base = vdIconFile(name, baseSize); !base.isEmpty())
            return draw(base, pixels, pixels);
    if (const QString exact = vdIconFile(name, pixels); !exact.isEmpty())
        return draw(exact, pixels, pixels);
    // For 24 pixels the 22 design passes, as 2 * 8 = 16 is within 24; for 32 it fails, as 10 * 8 =
    // 80 is not.
    for (int i = int(std::size(kDesigns)) - 1; i >= 0; --i) {
        const int d = kDesigns[i];
        if (d < pixels && (pixels - d) * 8 <= pixels)
            if (const QString near = vdIconFile(name, d); !near.isEmpty())
                return draw(near, d, pixels);
    }
    for (int d : kDesigns)
        if (d > pixels)
            if (const QString larger = vdIconFile(name, d); !larger.isEmpty())
                return draw(larger, pixels, pixels);
    // Last resort, scaling up: at 100 pixels the 64 design is tried first.
    for (int i = int(std::size(kDesigns)) - 1; i >= 0; --i)
        if (const QString smaller = vdIconFile(name, kDesigns[i]); !smaller.isEmpty())
            return draw(smaller, pixels, pixels);
    return QImage();
}
