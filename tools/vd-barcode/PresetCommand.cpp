/*
 * Turns PATH=TEXT words into properties of a preset object owned by a 2D view's expression preset,
 * lets that build the payload, and prints it. Each path is resolved by reflection first, because
 * the type and holder of the property decide whether the text must be quoted as a script
 * expression. The same payload string is then given to the view as its text when a picture is
 * wanted. Printing comes before drawing, so a failed picture still leaves the payload on standard
 * output.
 */
#include "PresetCommand.h"
#include "ToolCli.h"

#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxRuBankPaymentPreset.h"
#include "core/vdXML.h"
#include "core/vdxXMLSerializer.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_report.h"
#include "platform/ImageFile.h"

#include <QImage>
#include <QMetaProperty>
#include <QTextStream>
#include <cstdio>

const char kBarcodePresetUsage[] =
    "usage: vd-barcode preset swiss|ru|epc [--set PATH=TEXT]... [--png FILE [--module N]]\n"
    "  PATH is a dotted property path of the preset (Creditor.Name, Money.Amount,\n"
    "  RequiredBankingDetails.Payee.Name, RuBankData.Encoding, ...); texts are taken as they are.\n"
    "  Prints the payload as UTF-8, without a line end; a payload without its mandatory\n"
    "  fields is refused.\n";

namespace {

// The fields a Swiss QR bill cannot do without, by their line in the payload
// (header 0-2, IBAN 3, creditor 4-10, ultimate creditor 11-17, amount 18,
// currency 19). The preset itself checks nothing; a bank's reader refuses
// such a bill, so the tool does not print it.
QString missingSwissField(const QString &payload)
{
    const QStringList lines = payload.split(u'\n');
    // A line past the end reads as empty, so a payload cut short counts as lacking its fields.
    // Trimming makes a line of blanks, or one with just a carriage return, empty too.
    auto line = [&](int i) { return i < lines.size() ? lines[i].trimmed() : QString(); };
    const bool combined = line(4) == u"K";
    const struct {
        int line;
        const char *path;
    } mandatory[] = {
        {3, "CreditorInformation.IBAN"}, {5, "Creditor.Name"},
        {combined ? 7 : 8, combined ? "Creditor.AddressLine2" : "Creditor.PostalCode"},
        {combined ? 7 : 9, combined ? "Creditor.AddressLine2" : "Creditor.Town"},
        {10, "Creditor.Country"}, {19, "PaymentAmountInfo.Currency"},
    };
    // The table is in payload order, so the first gap from the top is the one named.
    for (const auto &m : mandatory)
        if (line(m.line).isEmpty())
            return QString::fromLatin1(m.path);
    return QString();
}

// The text as a string expression of the default script language.
QString literal(const QString &text)
{
    // Printable runs go in quotes with inner quotes doubled; control characters are written as #
    // and their code outside the quotes. The text A'B followed by a line feed becomes 'A''B'#10.
    QString out;
    bool open = false;
    for (QChar c : text) {
        if (c.unicode() < 0x20) {
            if (open)
                out += u'\'';
            open = false;
            out += u'#' + QString::number(c.unicode());
            continue;
        }
        if (!open)
            out += u'\'';
        open = true;
        out += c == u'\'' ? QStringLiteral("''") : QString(c);
    }
    if (open)
        out += u'\'';
    // Empty text must still give a valid expression, so it becomes an empty pair of quotes.
    return out.isEmpty() ? QStringLiteral("''") : out;
}

// The property at the end of a dotted path, with the object that holds it.
bool findProperty(QObject *root, const QString &path, QObject *&holder, QMetaProperty &prop)
{
    // Walks one object per part of the path. A middle part that holds no object makes cur null,
    // which ends the loop and counts as not found. The holder is set only on success; prop may
    // have been overwritten by then even if the path fails.
    QObject *cur = root;
    const QStringList parts = path.split(u'.');
    for (qsizetype i = 0; i < parts.size() && cur; ++i) {
        const int index = cur->metaObject()->indexOfProperty(parts[i].toLatin1().constData());
        if (index < 0)
            return false;
        prop = cur->metaObject()->property(index);
        if (i + 1 == parts.size()) {
            holder = cur;
            return true;
        }
        cur = prop.read(cur).value<QObject *>();
    }
    return false;
}

} // namespace

int RunPresetCommand(const QStringList &args)
{
    if (args.isEmpty())
        return vdtool::Usage(QStringLiteral("name a preset: swiss, ru or epc"));
    const QString kind = args.first();
    QString cls = kind == u"swiss" ? QStringLiteral("TvdxSwissPaymentPreset")
                        : kind == u"ru"  ? QStringLiteral("TvdxRuBankPaymentPreset")
                        : kind == u"epc" ? QStringLiteral("TvdxEPCPaymentPreset")
                                         : QString();
    QStringList sets;
    QString png;
    int module = 4;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--set" && hasValue)
            sets << args[++i];
        else if (QString twice; a == u"--png" && hasValue) {
            if (!vdtool::TakeOneFile(a, args[++i], png, twice))
                return vdtool::Usage(twice);
        } else if (a == u"--module" && hasValue)
            module = args[++i].toInt();
        else
            return vdtool::Usage(vdtool::IsOption(a) && !hasValue ? a + QStringLiteral(" needs a value")
                                                                 : QStringLiteral("unknown argument ") + a);
    }
    // Tested after the options, so a bad option is reported before an unknown preset name.
    if (cls.isEmpty())
        return vdtool::Usage(QStringLiteral("unknown preset %1 (swiss, ru or epc)").arg(kind));
    // Text that is no number became 0 in toInt() and is refused here.
    if (module < 1 || module > 100)
        return vdtool::Usage(QStringLiteral("--module takes 1 to 100"));

    // Declared before the view, so it is destroyed after it; GetData takes it when the payload is
    // built.
    TvdxReport report;
    TvdxBarcode2DView view;
    view.SetBarType(bcCodeQR);
    // The preset object is made from the class name and fetched afterwards, so the class must be
    // set before any property is filled.
    view.ExpressionPreset()->SetPresetClass(cls);
    QObject *preset = view.ExpressionPreset()->DataObject();
    if (!preset)
        return vdtool::Usage(QStringLiteral("unknown preset ") + cls);
    // Fixed texts: the Russian preset takes them as they are, the others
    // evaluate expressions.
    if (auto *ru = qobject_cast<TvdxRuBankPaymentPreset *>(preset))
        ru->RuBankData()->SetFieldTypes(vdxRuBank::fdStatic);
    TvdxXMLSerializer serializer;
    for (const QString &s : sets) {
        const qsizetype eq = s.indexOf(u'=');
        QObject *holder = nullptr;
        QMetaProperty prop;
        // The path is checked before the serializer sees it, which also supplies the holder and
        // property for the quoting decision below.
        if (eq <= 0 || !findProperty(preset, s.left(eq), holder, prop))
            return vdtool::Usage(QStringLiteral("--set needs PATH=TEXT with a property of the preset: ") + s);
        QString value = s.mid(eq + 1);
        // Only string properties are quoted; numbers and enumeration names must stay bare to be
        // read. Strings held by a TvdxCustomPresetAttr also go in unchanged. Elsewhere L'Or
        // becomes 'L''Or'.
        if (prop.metaType().id() == QMetaType::QString && !qobject_cast<vdxRuBank::TvdxCustomPresetAttr *>(holder))
            value = literal(value);
        // The XML escaping wraps the script quoting, since the attribute is decoded first and the
        // expression evaluated later.
        serializer.XMLToObj(QStringLiteral("%1=\"%2\"").arg(s.left(eq), EscapeXMLAttr(value)),
                            qobject_cast<TvdPersistent *>(preset));
    }
    if (!serializer.Errors().isEmpty())
        return vdtool::Usage(serializer.Errors().first());
    QString payload;
    try {
        // Building the payload can throw; the exception is turned into a message and a failure
        // code instead of leaving the command.
        payload = view.ExpressionPreset()->GetData(&report);
    } catch (const Exception &e) {
        return vdtool::Fail(e.message());
    }
    if (kind == u"swiss") {
        const QString missing = missingSwissField(payload);
        if (!missing.isEmpty())
            return vdtool::Fail(QStringLiteral("Mandatory property %1 is empty").arg(missing));
    }
    const QByteArray out = payload.toUtf8();
    // Written by length, so nothing is added at the end. The flush puts the payload out before any
    // drawing starts.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    if (png.isEmpty())
        return 0;
    vdtool::StopOnSignalKeeping(png);

    if (auto *qr = dynamic_cast<TvdxBarcodeQR *>(view.Engine()))
        qr->SetPixelSize(module);
    // The module size is set before the text, and the image below is sized from the view's width
    // and height after encoding.
    view.SetText(payload);
    if (!view.ErrorText().isEmpty())
        return vdtool::Fail(view.ErrorText());
    const int margin = 10 * module;
    QImage image(int(view.Width()) + 2 * margin, int(view.Height()) + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The canvas is gone at the end of this block, before the image is saved.
        QPainterCanvas canvas(image);
        view.Draw(canvas, 1, 1, margin, margin);
    }
    if (const QString why = vdSaveImageFile(image, png); !why.isEmpty())
        return vdtool::Fail(QStringLiteral("cannot write ") + png + QStringLiteral(": ") + why);
    return 0;
}
