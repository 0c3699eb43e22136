// vd-zxdecode FILE [--code39-extended] [--format | --bytes] [--single]: prints
// each barcode zxing-cpp finds in the image, one decoded text per line;
// --bytes writes the first symbol's content bytes unchanged instead. Exits 1
// when the image holds no barcode it can read or cannot be read at all.
#include "ToolCli.h"
#include "ZxingDecode.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

namespace {

const char kUsage[] = "usage: vd-zxdecode FILE [--code39-extended] [--format | --bytes] [--single]\n"
                      "  prints the text of each barcode in the image, one a line; exits 1 when it\n"
                      "  finds none or cannot read the image\n"
                      "  --format   the symbology before each text\n"
                      "  --bytes    the first symbol's content bytes, unchanged\n"
                      "  --single   reads one symbol only\n";

} // namespace

// Runs in three stages: parse the arguments, load the image, then decode and print. Each stage
// returns early on failure, so the decoder sees only an image that loaded.
int main(int argc, char **argv)
{
    // A negative result means carry on; zero or above is already the exit status, returned before
    // any QGuiApplication exists.
    if (const int rc = vdtool::Begin("vd-zxdecode", kUsage, argc, argv); rc >= 0)
        return rc;
    vdtool::Init();
    QGuiApplication app(argc, argv);
    const QStringList args = vdtool::Arguments(argc, argv).mid(1);
    QString file;
    ZxingOptions options;
    bool verbose = false, bytes = false;
    // Options may stand before or after the file name. The IsOption test has to follow the known
    // names, or it would reject them too; what is left is the file, and a second one is a usage
    // error.
    for (const QString &a : args) {
        if (a == QLatin1String("--code39-extended"))
            options.code39Extended = true;
        else if (a == QLatin1String("--format"))
            verbose = true;
        else if (a == QLatin1String("--bytes"))
            bytes = true;
        else if (a == QLatin1String("--single"))
            options.single = true;
        else if (vdtool::IsOption(a))
            return vdtool::Usage(QStringLiteral("unknown option ") + a);
        else if (!file.isEmpty())
            return vdtool::Usage(QStringLiteral("unexpected argument ") + a);
        else
            file = a;
    }
    if (file.isEmpty())
        return vdtool::Usage(QStringLiteral("no image given"));
    QImageReader reader(file);
    const QImage image = reader.read();
    // Opening the file again separates two causes: if that fails, the message gives the file
    // error, otherwise the reader's own complaint about the content.
    if (image.isNull()) {
        QFile f(file);
        const QString why = !f.open(QIODevice::ReadOnly) ? f.errorString() : reader.errorString();
        return vdtool::Fail(QStringLiteral("cannot read %1: %2").arg(file, why));
    }
    const auto results = ZxingDecode(image, options);
    // Tested before the text loop, so --bytes wins when --format is given as well.
    if (bytes) {
        if (results.isEmpty())
            return 1;
        // Written by length with no newline added, so zero bytes inside the content do not cut it
        // short.
        const QByteArray &b = results.first().bytes;
        std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
        return vdtool::FinishOutput();
    }
    for (const auto &r : results) {
        if (verbose)
            std::printf("%s %s %s\n", qPrintable(r.format), qPrintable(r.symbology), r.text.toUtf8().constData());
        else
            std::printf("%s\n", r.text.toUtf8().constData());
    }
    // With no results the loop prints nothing and 1 is passed on as the status.
    return vdtool::FinishOutput(results.isEmpty() ? 1 : 0);
}
