// vd-barcode linear --type Code128 --text AB12345 [--checksum] [--ratio R]
//   [--rotation DEG] [--tokens | --modules | --png FILE [--module N] [--height H] [--no-text]]
// vd-barcode 2d ... and vd-barcode preset ...: see their command files.
// Encodes one linear symbol and prints its escaped text, its module string or
// the rewritten text, or draws it into a PNG file.
#include "BarTypeNames.h"
#include "LinearRender.h"
#include "ToolCli.h"
#include "barcode/vdxBarcode.h"
#include "barcode/vdxBarcode2DTypes.h"
#include "platform/CodePage.h"

#include "Barcode2DCommand.h"
#include "PresetCommand.h"
#include "platform/ImageFile.h"
#include <QGuiApplication>
#include <QMetaEnum>
#include <cstdio>

namespace {

const char kBarcodeUsage[] =
    "usage: vd-barcode linear --type TYPE --text TEXT [--checksum] [--ratio R] [--rotation DEG]\n"
    "                  [--tokens | --modules | --png FILE [--module N] [--height H] [--no-text]]\n"
    "       vd-barcode 2d --type TYPE --text TEXT [--set Property=Value]... [--matrix] [--png FILE --module N]\n"
    "       vd-barcode preset swiss|ru|epc [--set PATH=TEXT]... [--png FILE [--module N]]\n"
    "  TYPE is a symbology's name (EAN13, Code128, QR, DataMatrix, ...) or the template's\n"
    "  value name (bcCodeEAN13, bcCodeQR, ...); vd-barcode linear|2d|preset --help says more\n";

const char kLinearUsage[] =
    "usage: vd-barcode linear --type TYPE --text TEXT [--checksum] [--ratio R] [--rotation DEG]\n"
    "                  [--tokens | --modules | --png FILE [--module N] [--height H] [--no-text]]\n"
    "  TYPE is a linear symbology (EAN13, Code128, Code39, ...) or its value name (bcCodeEAN13)\n"
    "  prints the text as encoded; --tokens the Code 128 code sets, --modules the module\n"
    "  widths; --png draws the symbol\n";

} // namespace

int main(int argc, char **argv)
{
    // Each command has its own usage.
    const QByteArray named = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    // Chosen from the raw argument, because Begin needs the usage text before the Qt application
    // exists. Anything but the three commands, no argument included, gets the general text.
    const char *usage = named == "linear" ? kLinearUsage
                        : named == "2d"   ? kBarcode2DUsage
                        : named == "preset" ? kBarcodePresetUsage
                                            : kBarcodeUsage;
    // A result of 0 or more is an exit code and ends the program here; a negative one means carry
    // on.
    if (const int rc = vdtool::Begin("vd-barcode", usage, argc, argv); rc >= 0)
        return rc;
    vdtool::Init();
    QGuiApplication app(argc, argv);
    const QStringList args = vdtool::Arguments(argc, argv);
    const QString command = args.size() >= 2 ? args[1] : QString();
    // mid(2) drops the program name and the command, so each command parses from its own first
    // word. Its exit code passes through FinishOutput.
    if (command == QLatin1String("2d"))
        return vdtool::FinishOutput(RunBarcode2DCommand(args.mid(2)));
    if (command == QLatin1String("preset"))
        return vdtool::FinishOutput(RunPresetCommand(args.mid(2)));
    if (command != QLatin1String("linear"))
        return vdtool::Usage(command.isEmpty() ? QStringLiteral("say what to encode: linear, 2d or preset")
                                               : QStringLiteral("unknown command ") + command);

    // The options are written straight into the symbol and the render settings as they are read;
    // encoding waits until all are known, so their order does not matter.
    TvdxBarcode bc;
    QString png;
    LinearRenderOptions render;
    bool tokens = false, modules = false;
    const QMetaEnum types = QMetaEnum::fromType<TvdxBarcode::TvdxBarcodeType>();
    for (int i = 2; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Moves the index on to the value, so it may be called once per option and only after
        // hasValue was tested.
        auto value = [&]() { return args[++i]; };
        QString problem;
        // Takes the next word through value(), so it advances the index too. On failure the reason
        // is in problem, which the caller passes to Usage.
        auto number = [&](const QString &option, double min, double max, bool whole, double *v) {
            return vdtool::ReadNumber(option, value(), min, max, whole, v, &problem);
        };
        if (a == QLatin1String("--type") && hasValue) {
            const QString name = value();
            const int t = FindBarType(types, name);
            if (t < 0) {
                // A name known among the 2D types is answered with the command that takes it,
                // instead of the list of linear types.
                if (FindBarType(QMetaEnum::fromType<TvdxBarcode2DType>(), name) >= 0)
                    return vdtool::Usage(QStringLiteral("%1 is a 2D symbology: vd-barcode 2d --type %1").arg(name));
                return vdtool::Usage(
                    QStringLiteral("unknown linear type %1; one of: %2").arg(name, BarTypeNames(types)));
            }
            bc.SetTyp(TvdxBarcode::TvdxBarcodeType(t));
        } else if (a == QLatin1String("--text") && hasValue) {
            // The symbol holds its text as ANSI bytes, so output further down decodes it again
            // before printing UTF-8.
            bc.Text = EncodeAnsi(value());
        } else if (a == QLatin1String("--checksum")) {
            bc.Checksum = true;
        } else if (a == QLatin1String("--ratio") && hasValue) {
            // The number goes directly into the symbol's field; the range 1 to 10 is checked by
            // the reader.
            if (!number(a, 1, 10, false, &bc.Ratio))
                return vdtool::Usage(problem);
        } else if (a == QLatin1String("--rotation") && hasValue) {
            if (!number(a, -360, 360, false, &bc.Angle))
                return vdtool::Usage(problem);
        } else if (a == QLatin1String("--tokens")) {
            tokens = true;
        } else if (a == QLatin1String("--modules")) {
            modules = true;
        } else if (a == QLatin1String("--png") && hasValue) {
            if (!vdtool::TakeOneFile(a, value(), png, problem))
                return vdtool::Usage(problem);
        } else if (a == QLatin1String("--module") && hasValue) {
            // The reader fills a double, so a local takes it first. Whole numbers are demanded, so
            // the cast to int loses nothing.
            double v = 0;
            if (!number(a, 1, 100, true, &v))
                return vdtool::Usage(problem);
            render.module = int(v);
        } else if (a == QLatin1String("--height") && hasValue) {
            double v = 0;
            if (!number(a, 1, 10000, true, &v))
                return vdtool::Usage(problem);
            render.height = int(v);
        } else if (a == QLatin1String("--no-text")) {
            render.showText = false;
        } else {
            return vdtool::Usage(vdtool::IsOption(a) && !hasValue ? a + QStringLiteral(" needs a value")
                                                                 : QStringLiteral("unknown argument ") + a);
        }
    }
    // Only a missing option is refused here. An explicit --text "" passes this test and goes on to
    // the encoder.
    if (bc.Text.isEmpty() && !args.contains(QLatin1String("--text")))
        return vdtool::Usage(QStringLiteral("--text TEXT is needed"));

    try {
        // The output forms are tried in a fixed order: tokens, modules, picture, text. With
        // --tokens and --png together, the tokens are printed and no picture is written.
        if (tokens) {
            if (!TvdxBarcode::IsCode128Family(bc.Typ()))
                return vdtool::Usage(QStringLiteral("--tokens needs a Code 128 type"));
            // Called for what it leaves in the symbol, not for its result: the tokens are read
            // from there in the next step, so the order matters.
            bc.MakeModules();
            std::printf("%s\n", DecodeAnsi(bc.Code128Tokens()).toUtf8().constData());
        } else if (modules) {
            std::printf("%s\n", bc.MakeModules().constData());
        } else if (!png.isEmpty()) {
            vdtool::StopOnSignalKeeping(png);
            // The picture is rendered completely before the file is written, so an exception in
            // encoding skips the save.
            const QImage image = RenderLinear(bc, render);
            if (const QString why = vdSaveImageFile(image, png); !why.isEmpty())
                return vdtool::Fail(QStringLiteral("cannot write %1: %2").arg(png, why));
        } else {
            // The modules are not printed, but encoding must run before bc.Text is read, because
            // it can rewrite the text. It also lets unencodable text end in an error rather than
            // be echoed.
            const QByteArray m = bc.MakeModules();
            Q_UNUSED(m)
            std::printf("%s\n", DecodeAnsi(bc.Text).toUtf8().constData());
        }
    } catch (const Exception &e) {
        // Exceptions from encoding or rendering end here as a message and a failure code.
        return vdtool::Fail(e.message());
    }
    // Reached only when output succeeded; the error paths above return their own codes.
    return vdtool::FinishOutput();
}
