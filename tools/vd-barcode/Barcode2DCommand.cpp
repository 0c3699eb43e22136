/*
 * Runs in stages: the words are parsed, the type name is resolved, a view is configured, and the
 * text is encoded by its engine. The finished engine is then read back as rows of '0' and '1', or
 * the view is painted into an image with a margin. Property and size settings go in before the
 * text, and the engine's state is read only after the error text was found empty. Each failure
 * returns at once with the code of the message helper.
 */
#include "Barcode2DCommand.h"
#include "BarTypeNames.h"
#include "ToolCli.h"

#include "barcode/vdxBarcode.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeAztec.h"
#include "core/vdxXMLSerializer.h"
#include "platform/QPainterCanvas.h"
#include "platform/ImageFile.h"

#include <QImage>
#include <QMetaEnum>
#include <cstdio>

const char kBarcode2DUsage[] =
    "usage: vd-barcode 2d --type TYPE --text TEXT [--set Property=Value]... [--matrix] [--png FILE --module N]\n"
    "  TYPE is a 2D symbology (QR, DataMatrix, PDF417, Aztec, MaxiCode, ...) or its value name\n"
    "  (bcCodeQR, bcPharmacodeTT, ...); properties are the template's names\n"
    "  (BarProperties.ErrorLevels=ecM, BarProperties.CodePage=1251, Rotation=90, ...).\n";

namespace {

// The module grid of a union engine, from its rectangles and dots.
QStringList moduleRows(const TvdxBarcode2DBase &engine)
{
    // Engines come in two storage forms: lists of rectangles and dots, or a packed bitmap. The
    // cast tells which one to read; an engine of neither form yields a grid of zeros.
    const auto *u = dynamic_cast<const TvdxBarcode2DBaseWithUnion *>(&engine);
    const int cols = engine.SymbolColumns(), rows = engine.SymbolRows();
    QList<QByteArray> grid(rows, QByteArray(cols, '0'));
    if (u) {
        // Cells outside the symbol are dropped here, so a primitive reaching over the edge cannot
        // write outside the grid.
        auto mark = [&](int c, int r) {
            if (c >= 0 && r >= 0 && c < cols && r < rows)
                grid[r][c] = '1';
        };
        // The right and bottom ends are exclusive: Left 3 with Width 2 marks columns 3 and 4.
        // Overlapping rectangles do no harm, since a cell is just set to '1' again.
        for (const TvdxVectorPrimitive &p : u->VectorPrimitives())
            for (int c = p.Left; c < p.Left + p.Width; ++c)
                for (int r = p.Top; r < p.Top + p.Height; ++r)
                    mark(c, r);
        // The two lists run in parallel: one index takes the column from DotsR and the row from
        // DotsL.
        for (size_t i = 0; i < u->DotsR().size(); ++i)
            mark(u->DotsR()[i], u->DotsL()[i]);
    } else if (const auto *raster = dynamic_cast<const TvdxBarcode2DBaseWithOutUnion *>(&engine)) {
        // Rows start on whole bytes, so the width is rounded up: 21 columns take (21 + 7) / 8 = 3
        // bytes.
        const int stride = (cols + 7) / 8;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const size_t at = size_t(r) * size_t(stride) + size_t(c / 8);
                // The leftmost module is the highest bit: column 10 is in byte 1 of its row,
                // shifted by 7 - 2 = 5. Cells past the end of the image stay '0'.
                if (at < raster->Image().size() && (raster->Image()[at] >> (7 - c % 8)) & 1)
                    grid[r][c] = '1';
            }
    }
    QStringList out;
    for (const QByteArray &row : grid)
        out << QString::fromLatin1(row);
    return out;
}

} // namespace

int RunBarcode2DCommand(const QStringList &args)
{
    QString type, text, png;
    bool haveText = false, matrix = false;
    int module = 4;
    QStringList sets;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--type" && hasValue)
            type = args[++i];
        else if (a == u"--text" && hasValue) {
            text = args[++i];
            haveText = true;
        } else if (a == u"--set" && hasValue)
            sets << args[++i];
        else if (a == u"--matrix")
            matrix = true;
        else if (QString twice; a == u"--png" && hasValue) {
            if (!vdtool::TakeOneFile(a, args[++i], png, twice))
                return vdtool::Usage(twice);
        } else if (a == u"--module" && hasValue)
            module = args[++i].toInt();
        else
            return vdtool::Usage(vdtool::IsOption(a) && !hasValue ? a + QStringLiteral(" needs a value")
                                                                 : QStringLiteral("unknown argument ") + a);
    }
    const QMetaEnum types = QMetaEnum::fromType<TvdxBarcode2DType>();
    // An empty name gives -1 as well, so the missing option is tested before the unknown type to
    // get the fitting message.
    const int typeValue = FindBarType(types, type);
    if (type.isEmpty())
        return vdtool::Usage(QStringLiteral("--type TYPE is needed"));
    if (typeValue < 0) {
        // The name is tried among the linear types too, so that a user of the wrong command is
        // pointed to the right one.
        if (FindBarType(QMetaEnum::fromType<TvdxBarcode::TvdxBarcodeType>(), type) >= 0)
            return vdtool::Usage(QStringLiteral("%1 is a linear symbology: vd-barcode linear --type %1").arg(type));
        return vdtool::Usage(QStringLiteral("unknown 2D type %1; one of: %2").arg(type, BarTypeNames(types)));
    }
    if (!haveText)
        return vdtool::Usage(QStringLiteral("--text TEXT is needed"));
    // Also catches a value that is no number, since toInt() turns it into 0.
    if (module < 1 || module > 100)
        return vdtool::Usage(QStringLiteral("--module takes 1 to 100"));
    TvdxBarcode2DView view;
    view.SetBarType(TvdxBarcode2DType(typeValue));
    view.SetShowText(false);
    TvdxXMLSerializer serializer;
    for (const QString &s : sets) {
        // Splits at the first "=", so the value may hold more of them. A missing "=" gives -1 and
        // an empty name gives 0; both are refused.
        const qsizetype eq = s.indexOf(u'=');
        if (eq <= 0)
            return vdtool::Usage(QStringLiteral("--set needs Property=Value: ") + s);
        // The value is placed inside a quoted XML attribute, where a bare quote, "<" or "&" would
        // break the markup.
        QString value = s.mid(eq + 1).toHtmlEscaped();
        serializer.XMLToObj(QStringLiteral("%1=\"%2\"").arg(s.left(eq), value), &view);
    }
    if (!serializer.Errors().isEmpty())
        return vdtool::Usage(serializer.Errors().first());
    // Follows the --set loop, so the module size given here is applied over what the properties
    // left. The way to set it depends on the engine's class.
    if (auto *qr = dynamic_cast<TvdxBarcodeQR *>(view.Engine()))
        qr->SetPixelSize(module);
    else if (auto *aztec = dynamic_cast<TvdxBarcodeAztec *>(view.Engine()))
        aztec->SetPixelSize(module);
    else if (view.Engine()->IsScaled()) {
        // A scaled engine gets just a module width; the height comes from the view, 160 for a
        // module of 4.
        view.Engine()->SetPixelWidth(module);
        view.SetHeight(40 * module);
    } else {
        view.Engine()->SetPixelWidth(module);
        view.Engine()->SetPixelHeight(module);
    }
    // Comes after type, properties and size, so the error text read next belongs to the final
    // settings.
    view.SetText(text);
    if (!view.ErrorText().isEmpty())
        return vdtool::Fail(view.ErrorText());
    // The matrix is the default output; with --png it is printed only if --matrix asks for it.
    if (matrix || png.isEmpty())
        for (const QString &row : moduleRows(*view.Engine()))
            std::printf("%s\n", row.toUtf8().constData());
    if (!png.isEmpty()) {
        vdtool::StopOnSignalKeeping(png);
        // A quiet margin of ten modules on every side.
        const int margin = 10 * module;
        // The margin counts twice in each direction: at module 4 it is 40, so a symbol 84 wide
        // gives an image 164 wide.
        QImage image(int(view.Width()) + 2 * margin, int(view.Height()) + 2 * margin, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the canvas's life before the image is saved.
            QPainterCanvas canvas(image);
            view.SetLeft(0);
            view.SetTop(0);
            view.Draw(canvas, 1, 1, margin, margin);
        }
        if (const QString why = vdSaveImageFile(image, png); !why.isEmpty())
            return vdtool::Fail(QStringLiteral("cannot write ") + png + QStringLiteral(": ") + why);
    }
    return 0;
}
