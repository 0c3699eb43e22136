// qpdf's JSON view of a PDF file: outlines, pages, encryption and every
// object's value, decrypted with the password given.
#pragma once
#include "PdfTools.h"
#include "common/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pdftest {

struct QpdfJson {
    bool ok = false;
    QString error; // what qpdf said when it failed
    QJsonObject root;
    QJsonObject objects; // "obj:N 0 R" -> {"value": ...}

    // The value of object "N 0 R" (a dictionary for most objects).
    QJsonObject object(const QString &ref) const
    {
        const QJsonObject o = objects.value(QStringLiteral("obj:") + ref).toObject();
        if (o.contains(QStringLiteral("stream")))
            return o.value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict")).toObject();
        return o.value(QStringLiteral("value")).toObject();
    }
    QJsonObject trailer() const { return objects.value(QStringLiteral("trailer")).toObject().value("value").toObject(); }
    QJsonObject catalog() const { return object(trailer().value(QStringLiteral("/Root")).toString()); }
    // Page object references in page order.
    QStringList pages() const
    {
        QStringList refs;
        for (const QJsonValue &p : root.value(QStringLiteral("pages")).toArray())
            refs << p.toObject().value(QStringLiteral("object")).toString();
        return refs;
    }
};

// A string value of qpdf's JSON ("u:text" or "b:hex") as text.
inline QString jsonText(const QJsonValue &v)
{
    const QString s = v.toString();
    if (s.startsWith(QLatin1String("u:")))
        return s.mid(2);
    if (s.startsWith(QLatin1String("b:")))
        return QString::fromLatin1(QByteArray::fromHex(s.mid(2).toLatin1()));
    return s;
}

inline QpdfJson qpdfJson(const QString &file, const QString &password = QString())
{
    QpdfJson j;
    QStringList args{QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"),
                     QStringLiteral("--json-key=pages"), QStringLiteral("--json-key=encrypt"),
                     QStringLiteral("--json-key=qpdf"), QStringLiteral("--json-key=acroform")};
    if (!password.isEmpty())
        args << QStringLiteral("--password=") + password;
    args << file;
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        j.error = QStringLiteral("qpdf is not installed");
        return j;
    }
    QProcess p;
    p.start(QStringLiteral("qpdf"), args);
    if (!p.waitForFinished(vdtest::kEventDeadlineMs)) {
        j.error = QStringLiteral("qpdf did not finish");
        return j;
    }
    const QByteArray out = p.readAllStandardOutput();
    j.error = QString::fromUtf8(p.readAllStandardError());
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &pe);
    if (pe.error != QJsonParseError::NoError || p.exitCode() == 2) {
        j.error += QStringLiteral(" (exit %1) ").arg(p.exitCode()) + pe.errorString();
        return j;
    }
    j.root = doc.object();
    const QJsonArray qpdf = j.root.value(QStringLiteral("qpdf")).toArray();
    if (qpdf.size() > 1)
        j.objects = qpdf.at(1).toObject();
    j.ok = true;
    return j;
}

} // namespace pdftest
