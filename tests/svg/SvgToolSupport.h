// Running the drawing tools the SVG oracle tests compare, and looking at
// their pictures on white.
#pragma once
#include "common/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace svgtest {

// The picture over white, as the tools' PNGs are compared.
inline QImage onWhite(const QImage &img)
{
    QImage out(img.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, img);
    return out;
}

// Runs a tool to its end; false, with its output in error, when it fails.
inline bool runTool(const QString &program, const QStringList &args, QString *error = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Locale tests point LOCPATH at locales of their own; the tools load
    // the system's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LOCPATH"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool ok = p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitStatus() == QProcess::NormalExit
                    && p.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(p.readAll());
    return ok;
}

} // namespace svgtest
