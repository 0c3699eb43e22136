// Runs a PDF checker (qpdf, poppler's tools) and keeps what it printed.
#pragma once
#include "common/TestSupport.h"
#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace pdftest {

struct ToolResult {
    bool ran = false;   // false when the tool is missing
    int exitCode = -1;  // -2 when it crashed, -3 when it did not finish
    QString output;     // standard output and error, as printed
};

inline ToolResult runTool(const QString &tool, const QStringList &args)
{
    ToolResult r;
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    r.ran = true;
    if (!p.waitForFinished(vdtest::kEventDeadlineMs)) {
        p.kill();
        p.waitForFinished();
        r.exitCode = -3; // a checker that never ends fails the test, it does not skip it
        r.output = tool + QStringLiteral(" did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

// The rows pdffonts lists for Pdf whose font is not embedded, with a row
// saying why when pdffonts fails or a row cannot be read.
inline QStringList unembeddedFonts(const QString &pdf)
{
    const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {pdf});
    if (fonts.exitCode != 0)
        return {QStringLiteral("pdffonts failed: ") + fonts.output};
    // name type encoding emb sub uni object ID: the three flags before the
    // object number.
    static const QRegularExpression flags(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    QStringList out;
    for (const QString &line : fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        const QRegularExpressionMatch m = flags.match(line);
        if (!m.hasMatch() || m.captured(1) != u"yes")
            out << line;
    }
    return out;
}

// The first DER element of Bytes, by the length its own header gives (a
// signature placeholder is padded with zero bytes, and a signature may end in
// a zero byte itself); empty when the header is not a definite length that
// fits inside Bytes.
inline QByteArray firstDerElement(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return {};
    const auto at = [&](qsizetype i) { return quint8(bytes[i]); };
    qsizetype header = 2;
    quint64 length = at(1);
    if (length & 0x80) {
        const int count = int(length & 0x7F);
        if (count == 0 || count > 4 || bytes.size() < 2 + count)
            return {}; // indefinite, or longer than any blob here
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | at(2 + i);
        header += count;
    }
    if (length > quint64(bytes.size() - header))
        return {};
    return bytes.left(header + qsizetype(length));
}

} // namespace pdftest
