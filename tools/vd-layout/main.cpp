// Wraps a text as text objects do and prints the lines: "flags<TAB>line" per
// wrapped line, then the height, the width (report pixels) and whether a word
// had to be cut.
#include "ToolCli.h"
#include "report/vdFont.h"
#include "report/vdxDrawText.h"
#include "report/vdxTextMeasure.h"
#include <QCommandLineParser>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const char kUsage[] = "usage: vd-layout --width PX [--font F] [--size PT] [--advance N] [--wordbreak] [--tags] [--rtl] TEXT\n"
                      "  lays out a text at 600 ppi as text objects do; TEXT holds paragraphs separated by line breaks\n"
                      "  --width PX     box width in report pixels\n"
                      "  --font F       font family (Arial)\n"
                      "  --size PT      size in points (10)\n"
                      "  --advance N    every character advances N layout pixels\n"
                      "  --wordbreak    breaks words at syllables\n"
                      "  --tags         reads inline tags\n"
                      "  --rtl          right-to-left reading\n";

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-layout", kUsage, argc, argv); rc >= 0)
        return rc;
    vdtool::Init();
    QGuiApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Lays out a text at 600 ppi as text objects do."));
    p.addHelpOption();
    const QCommandLineOption font(QStringLiteral("font"), QStringLiteral("Font family."), QStringLiteral("F"),
                                  QStringLiteral("Arial"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Size in points."), QStringLiteral("PT"),
                                  QStringLiteral("10"));
    const QCommandLineOption advance(QStringLiteral("advance"),
                                     QStringLiteral("Every character advances N layout pixels."), QStringLiteral("N"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Box width in report pixels."),
                                   QStringLiteral("PX"));
    const QCommandLineOption wordBreak(QStringLiteral("wordbreak"), QStringLiteral("Break words at syllables."));
    const QCommandLineOption tags(QStringLiteral("tags"), QStringLiteral("Read inline tags."));
    const QCommandLineOption rtl(QStringLiteral("rtl"), QStringLiteral("Right-to-left reading."));
    p.addOptions({font, size, advance, width, wordBreak, tags, rtl});
    p.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("Paragraphs separated by line breaks."));
    // parse is used instead of process, which would print its own message and end the program.
    // This way a bad option goes out through Usage and --help is tested by hand below.
    if (!p.parse(vdtool::Arguments(argc, argv)))
        return vdtool::Usage(p.errorText());
    if (p.isSet(QStringLiteral("help")))
        return vdtool::Help();
    bool ok = false;
    // A missing --width gives an empty string, which toInt refuses, so ok covers both a missing
    // and a malformed number. Later conversions reuse ok, so it has to be tested before the next
    // one.
    const int w = p.value(width).toInt(&ok);
    if (!ok || p.positionalArguments().isEmpty())
        return vdtool::Usage(QStringLiteral("--width PX and a TEXT are required"));
    const int pt = p.value(size).toInt(&ok);
    // Turns the largest font height from pixels at 96 per inch into points at 72 per inch. The
    // integer division rounds down: a height of 101 would give 7272 / 96 = 75 points.
    const int maxPoints = TvdFont::kMaxHeight * 72 / 96;
    if (!ok || pt <= 0 || pt > maxPoints)
        return vdtool::Usage(QStringLiteral("--size must be a number of points from 1 to %1").arg(maxPoints));

    TvdxDrawText dt;
    TvdxDrawTextLocker lock(dt);
    // Declared outside the if because SetMeasure gets a bare pointer: the object has to live
    // through the layout and the CalcHeight and CalcWidth calls below. Without --advance it stays
    // empty and SetMeasure is not called.
    std::unique_ptr<TvdxFixedAdvanceMeasure> fixed;
    if (p.isSet(advance)) {
        const int n = p.value(advance).toInt(&ok);
        // Zero is accepted as an advance; text that is no number and negative numbers are refused.
        if (!ok || n < 0)
            return vdtool::Usage(QStringLiteral("--advance must be a number of pixels"));
        // The second argument is the point size in pixels at 600 per inch, rounded to a whole
        // number: 10 points give 10 * 600 / 72 = 83.33, so 83.
        fixed = std::make_unique<TvdxFixedAdvanceMeasure>(n, int(std::nearbyint(pt * 600.0 / 72)));
        dt.SetMeasure(fixed.get());
    }
    dt.SetFont(p.value(font), pt, 0, clBlack);
    // Tags, reading direction and syllable breaks follow the command line; the other options are
    // the same for every run.
    dt.SetOptions(true, p.isSet(tags), p.isSet(rtl), p.isSet(wordBreak), false, true, 0);
    dt.SetGaps(0, 0, 0);
    // Only the width comes from the command line. The height is 1 << 20 = 1048576, far more than
    // an ordinary text fills, so it is the width that shapes the lines.
    const TRect box(0, 0, w, 1 << 20);
    dt.SetDimensions(1, 1, 1, box, box);
    // Several plain arguments become one text with a space between them, so the words of a short
    // text need no quotes.
    QString text = p.positionalArguments().join(u' ');
    // Done before the split, which would otherwise leave a carriage return at the end of a
    // paragraph: "a\r\nb" has to give "a" and "b". Two line breaks in a row keep an empty
    // paragraph between them, as split does not drop empty parts.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    dt.SetText(text.split(u'\n'));
    // Lines and LineFlags run in parallel: the same index gives a line and its flags.
    for (int i = 0; i < dt.Lines().size(); ++i)
        std::printf("%d\t%s\n", dt.LineFlags()[i], dt.Lines()[i].toUtf8().constData());
    // Numbers with a point whatever the locale, as --size and --width read them.
    std::printf("height\t%s\nwidth\t%s\nForcedWordBreak\t%d\n", QByteArray::number(dt.CalcHeight(), 'g', 6).constData(),
                QByteArray::number(dt.CalcWidth(), 'g', 6).constData(), dt.ForcedWordBreak() ? 1 : 0);
    return vdtool::FinishOutput();
}
