/*
 * Turns ZPL into images by trading JSON lines with a Node child process that stays up between
 * calls. The first render starts the process, and a failed start is remembered and handed to each
 * later caller as a skip or an error. A call writes one request and reads one answer line before
 * it returns, so nothing but order pairs the two.
 */
#include "ZplRender.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace vdtest {

namespace {

// One renderer per test process, started on first use: loading Node and the
// renderer costs more than most renders. It ends when our stdin pipe closes.
struct RendererProcess {
    QProcess *process = nullptr; // never freed: it must outlive every test
    QString skip;
    QString error;
};

RendererProcess &renderer()
{
    static RendererProcess r;
    // A process, a skip or an error each settles the matter for the whole run, so a failed start
    // is not tried again.
    if (r.process || !r.skip.isEmpty() || !r.error.isEmpty())
        return r;
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // The path starts at the test data folder: with data in /src/tests/data, cleanPath gives
    // /src/tools/node/node_modules.
    const QString modules = QDir::cleanPath(dataPath(QStringLiteral("../../tools/node/node_modules")));
    if (node.isEmpty()) {
        r.skip = QStringLiteral("node is not installed");
        return r;
    }
    if (!QFileInfo::exists(modules + QStringLiteral("/zpl-renderer-js/package.json"))) {
        r.skip = QStringLiteral("zpl-renderer-js is not installed (scripts/install-deps.sh)");
        return r;
    }
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), modules);
    p->setProcessEnvironment(env);
    // Error output goes to the test's own stderr, which keeps it out of the answers read from
    // stdout.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(node, {dataPath(QStringLiteral("zpl/render_zpl.cjs")), QStringLiteral("--serve")});
    if (!p->waitForStarted(vdtest::kEventDeadlineMs)) {
        r.error = QStringLiteral("cannot start the renderer: ") + p->errorString();
        delete p;
        return r;
    }
    r.process = p;
    return r;
}

} // namespace

ZplRenderResult RenderZpl(const QByteArray &zpl, double widthMm, double heightMm, int dpmm)
{
    ZplRenderResult result;
    RendererProcess &r = renderer();
    if (!r.process) {
        result.skip = r.skip;
        result.error = r.error;
        return result;
    }
    QJsonObject q;
    q.insert(QStringLiteral("zpl"), QString::fromLatin1(zpl.toBase64()));
    q.insert(QStringLiteral("w"), widthMm);
    q.insert(QStringLiteral("h"), heightMm);
    q.insert(QStringLiteral("dpmm"), dpmm);
    // Compact JSON holds no line break, so the added one marks the end of the request. Base64
    // carries ZPL bytes that a JSON string could not hold unchanged.
    r.process->write(QJsonDocument(q).toJson(QJsonDocument::Compact) + '\n');
    r.process->waitForBytesWritten(vdtest::kEventDeadlineMs);
    QByteArray line;
    while (!line.endsWith('\n')) {
        // A process that has ended may still have output buffered, so its end counts only once
        // nothing is left to read.
        if (r.process->state() != QProcess::Running && r.process->bytesAvailable() == 0) {
            result.error = QStringLiteral("the renderer ended");
            return result;
        }
        if (!r.process->canReadLine() && !r.process->waitForReadyRead(120000)) {
            result.error = QStringLiteral("the renderer did not answer");
            return result;
        }
        line += r.process->readLine();
    }
    const QJsonObject answer = QJsonDocument::fromJson(line).object();
    if (answer.contains(QStringLiteral("error"))) {
        result.error = QStringLiteral("renderer failed: ") + answer.value(QStringLiteral("error")).toString();
        return result;
    }
    for (const QJsonValue &png : answer.value(QStringLiteral("labels")).toArray()) {
        QImage img;
        img.loadFromData(QByteArray::fromBase64(png.toString().toLatin1()), "PNG");
        // An image that does not decode ends the list without an error: if the second of three is
        // bad, the result holds one label.
        if (img.isNull())
            break;
        result.labels.append(img.convertToFormat(QImage::Format_RGB32));
    }
    return result;
}

} // namespace vdtest
