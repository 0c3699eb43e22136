// ZPL II export: one label per prepared page, from "^XA" to "^XZ". Objects
// become ZPL commands (text fields, boxes, ellipses, diagonal lines, the
// printer's own barcodes, graphic fields), or, in bitmap mode, the whole page
// is drawn into one black-and-white bitmap sent as a compressed "^GFA" field.
// Field data is written in the character set the label's "^CI" selects;
// labels whose commands select none start with "^CI28" (UTF-8).
#pragma once
#include "export/zpl/vdxZplGraphic.h"
#include "platform/InkPlane.h"
#include "report/vdxExportBaseDialog.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainterCanvas;

class TvdxBarCodeView;
class TvdxBarcode2DView;
class TvdxCustomMemoView;
class TvdxLineView;
class TvdxPictureView;
class TvdxShapeView;
class TvdxView;
class TvdxZplLabelPlan;

// The output could not be opened or written.
VD_DECLARE_EXCEPTION(EZPLExportError, Exception)

// One row of the density table.
struct TZplScale {
    double dpp;       // printer dots per report pixel
    double module1D;  // module factor of linear barcodes
    qint32 module2D;  // module of 2D barcodes
    qint32 reserved;  // always 0
};

class TvdxZPLExport : public TvdxBaseDialogExportFilter {
    Q_OBJECT
public:
    enum TZplDensity { d6_dpmm_152_dpi, d8_dpmm_203_dpi, d12_dpmm_300_dpi, d24_dpmm_600_dpi, test1to1 };
    Q_ENUM(TZplDensity)

private:
    Q_PROPERTY(bool PrintAsBitmap READ PrintAsBitmap WRITE SetPrintAsBitmap)
    Q_PROPERTY(bool BMillimeters READ BMillimeters WRITE SetBMillimeters)
    Q_PROPERTY(bool BreakLines READ BreakLines WRITE SetBreakLines)
    Q_PROPERTY(double FontScale READ FontScale WRITE SetFontScale)
    Q_PROPERTY(TZplDensity ZplDensity READ ZplDensity WRITE SetFZplDensity)
    Q_PROPERTY(bool HexText READ HexText WRITE SetHexText)
    Q_CLASSINFO("default:PrintAsBitmap", "True")
    Q_CLASSINFO("default:BMillimeters", "False")
    Q_CLASSINFO("default:BreakLines", "True")
    Q_CLASSINFO("default:ZplDensity", "d8_dpmm_203_dpi")
    Q_CLASSINFO("default:HexText", "False")

public:
    explicit TvdxZPLExport(TvdComponent *owner = nullptr, bool noRegister = false);
    ~TvdxZPLExport() override;

    bool Start() override;
    void StartPage(TvdxComponent *page, int index) override;
    void ExportObject(TvdxComponent *obj) override;
    // Labels have no page background: the object would be passed over.
    bool ExportsPageBackground() const override { return false; }
    // Vector labels take each object as the engine places it.
    bool ExportsPlacedObjects() const override { return !FPrintAsBitmap; }
    void ReleasePlacedPage(int index, int totalPages, bool stopped) override;
    void FinishPage(TvdxComponent *page, int index) override;
    void Finish() override;
    void ClearResources() override;
    // Label jobs simple enough go straight from the rows (see
    // vdxZplLabelPlan.h); off, every job goes through the engine.
    bool TakesWholeJob(TvdxReport *report) override;
    void BuildWholeJob(TvdxReport *report) override;
    void EndWholeJob(TvdxReport *report) override;
    bool DirectLabels() const { return FDirectLabels; }
    void SetDirectLabels(bool v) { FDirectLabels = v; }
    // Whether the last job was written straight from the rows.
    bool LastJobDirect() const { return FLastJobDirect; }
    // Why the last job went through the engine instead, in one line a user
    // can act on; empty when it went straight or was never offered.
    QString LastJobEngineReason() const { return FEngineReason; }
    // A label job whose data sets gave no row prints nothing (not blank
    // labels): the refusal, naming them; empty when the last job had rows.
    QString WhyNothingToExport(TvdxReport *report) override;
    QString LastJobNoRows() const { return FNoRows; }
    // Vector labels of the last export with a barcode the printer has no
    // command for: one line per such barcode, naming it and its type.
    QStringList Warnings() const override { return FWarnings; }
    QString GetDescription() override;
    TvdxExportDialogClass ExportDialogClass() override;

    bool PrintAsBitmap() const { return FPrintAsBitmap; }
    void SetPrintAsBitmap(bool v) { FPrintAsBitmap = v; }
    bool BMillimeters() const { return FBMillimeters; }
    void SetBMillimeters(bool v) { FBMillimeters = v; }
    bool BreakLines() const { return FBreakLines; }
    void SetBreakLines(bool v) { FBreakLines = v; }
    double FontScale() const { return FFontScale; }
    void SetFontScale(double v) { FFontScale = v; }
    TZplDensity ZplDensity() const { return FZplDensity; }
    // Also selects the row of the density table.
    void SetFZplDensity(TZplDensity value);
    int ScaleIndex() const { return FScaleIndex; }
    bool HexText() const { return FHexText; }
    void SetHexText(bool v) { FHexText = v; }

    // Raw printer commands, written as given.
    QString PrinterInit;   // once before the first label
    QString PrinterFinish; // once after the last label
    QString PageInit;      // after each label's first line
    QString CodePage = QStringLiteral("^CI28");
    QString PrinterFont = QStringLiteral("A");

    // A printer keeps this many bytes of one field's data.
    static constexpr qsizetype FieldBytes = 3072;

    // The density table, by TZplDensity ordinal (out of range: the d8 row).
    static const TZplScale &DensityRow(int index);
    // Text for a field block, where "\&", "\(" and "\\" are commands: a
    // backslash before "&", "(", another backslash or a line break is sent
    // as "\\". Everything else, "$" included, is sent as it is.
    static QString EscapeZplText(const QString &s);
    // "_" and two upper-case hex digits for each UTF-8 byte.
    static QByteArray ToZplHex(const QString &s);
    // Field data with "^", "~", "_" and control characters as "_XX" escapes
    // (with highBytes, bytes from 0x80 on too); empty when the data needs no
    // "^FH".
    static QByteArray FieldHexEscaped(const QByteArray &bytes, bool highBytes = false);
    // "N", "R", "I" or "B" for a rotation in whole degrees.
    static QString OrientationLetter(int rotation);

    // The first line of every label: "^XA", "^CI28" unless CodePage holds a
    // "^CI" of its own, then CodePage.
    QString LabelStart() const;

    // The page bitmap of bitmap mode (between StartPage and FinishPage);
    // plain black and white bars drawn on white are not in it but kept as
    // bits until the label is written.
    const QImage &PageImage() const { return FPageImage; }

protected:
    void WriteZplText(const QString &s);
    void WriteZplLine(const QString &s);
    void WriteFieldOrigin(qint64 x, qint64 y);
    void WriteZplField(const QString &data, const QString &prefix);
    void WriteGraphicField(const TvdxMonoBitmap &b);
    // Sends what is buffered to the output; raises when the write fails.
    void Flush();
    // The memo's text as field data: escaped, line breaks as "\&".
    static QString memoText(TvdxCustomMemoView *memo);
    // The same for a memo's text (its lines joined by CR LF).
    static QString memoFieldText(QString text);
    // The page-count and copy-name markers of a text filled in as the
    // export loop fills them in on an exported text object.
    static QString filledMarkers(const QString &text, int totalPages);
    // A memo's text longer than a printer keeps of one field goes as the
    // lines its box shows, as far as the printer keeps them: those, and true.
    // False, with shown untouched, when the whole text fits. Counted as
    // written, escapes included.
    bool cutToField(TvdxCustomMemoView *memo, QString &shown) const;
    // Barcode data past one field (as written: in the label's character set,
    // "^FH" escapes and the prefix of the field included) prints no symbol,
    // and neither does empty data: raises EZPLExportError naming the object.
    void checkBarcodeData(const TvdxComponent *barcode, const QString &data, const QString &prefix = QString()) const;
    // The bytes WriteZplField writes between "^FD" and "^FS" for the data.
    qsizetype writtenFieldBytes(const QString &data, const QString &prefix = QString()) const;
    // No UTF-16 unit of field data (a memo's line breaks and backslashes
    // included) is written as more bytes than this.
    qsizetype writtenBytesPerUnit() const { return FHexText ? 9 : 3; }
    // The longest start of a memo's text whose field (memoFieldText) fits one field.
    QString withinField(const QString &text) const;

private:
    friend class TvdxZplLabelPlan;
    // While set, WriteZplField writes nothing but notes where its field
    // would go: a label plan takes the commands around it.
    struct FieldCapture {
        qsizetype at = -1;
        QString prefix;
        int count = 0;
    };
    FieldCapture *FCapture = nullptr;
    bool FDirectLabels = true;
    bool FLastJobDirect = false;
    QString FEngineReason;
    QString FNoRows;
    std::unique_ptr<TvdxZplLabelPlan> FPlan;
    QStringList FWarnings;
    // The barcodes warned of, by name and type: once per job, not per label.
    QSet<QString> FWarned;
    // Notes a barcode that prints as shown instead of as a symbol.
    void warnNotDrawn(const TvdxComponent *barcode, const char *type, const QString &shown);

    void writeAll(QIODevice *out, const QByteArray &data);
    // A full buffer goes out; a placed page is held whole until it is final.
    void flushWhenFull()
    {
        if (FBuffer.size() >= 64 * 1024 && !PlacingPages())
            Flush();
    }
    static bool isPageBackground(TvdxComponent *obj);
    qint64 D(double v) const;
    qint64 X(double v) const;
    qint64 Y(double v) const;
    const TZplScale &scale() const { return DensityRow(FScaleIndex); }
    void writeOrientation(int rotation);
    // Ends a line written straight into the buffer, as WriteZplLine does.
    void endZplLine();
    void writeFontLine(qint64 height, qint64 width);
    void writeBox(const char *cmd, qint64 w, qint64 h, qint64 t, const char *orientation = nullptr);

    // The commands an object writes before its field data follow from a
    // handful of numbers (position, size, font, density...): the bytes of
    // the last object with the same numbers are written again, unformatted.
    struct HeadKey {
        std::array<double, 8> in; // what an object's head follows from
        // Bit for bit: a zero of the other sign only makes the head again.
        bool operator==(const HeadKey &o) const { return std::memcmp(in.data(), o.in.data(), sizeof in) == 0; }
    };
    // The filter's settings and printer font the heads were made with:
    // others, as a label starts, empty FHeads.
    std::array<double, 7> FHeadSettings{};
    QString FHeadFont;
    void checkHeadSettings();
    struct Head {
        // Objects of pages built and freed one after another can come back at
        // the address of another kind: the class is part of what must match.
        const QMetaObject *kind = nullptr;
        HeadKey key;
        QByteArray bytes;
    };
    // What Write writes, or the bytes it wrote before for Obj when Key is the
    // same, to be written before the object's field data; while a plan
    // captures, written at once (and nothing is returned).
    template <class Write> QByteArrayView objectHead(const TvdxComponent *obj, const HeadKey &key, Write &&write);
    void writeHead(QByteArrayView head);
    std::unordered_map<const void *, Head> FHeads;
    // The first lines of a label, as made for these settings, and the
    // character set they leave the field data in.
    struct LabelHead {
        QString codePage, pageInit;
        bool breakLines = true;
        bool made = false;
        QByteArray bytes;
        int charset = 28;
    };
    LabelHead FLabelHead;
    // Placed pages not yet final: the bytes written (without the label's
    // end), where the label's first lines end, and the texts whose
    // page-count markers wait for the count at the page's release.
    struct HeldField {
        qsizetype at;
        QString text;
        // A text past one field: a copy of its memo where it stands, to cut
        // the text with its markers filled in to what the box shows.
        std::shared_ptr<TvdxCustomMemoView> box;
    };
    struct HeldPage {
        int index = 0;
        QByteArray bytes;
        qsizetype headEnd = 0;
        std::vector<HeldField> fields;
    };
    std::deque<HeldPage> FHeld;
    std::vector<HeldField> FHeldFields; // of the page being placed
    qsizetype FHeadEnd = 0;
    bool FPlacedOpen = false; // a placed page started and not finished
    QByteArray FSpareBuffer; // a released page's room, for the next page

    void exportMemo(TvdxCustomMemoView *memo);
    void exportFrame(TvdxView *view);
    void exportLine(TvdxLineView *line);
    void exportShape(TvdxShapeView *shape);
    void exportPicture(TvdxPictureView *picture);
    void exportBarcode(TvdxBarCodeView *barcode);
    void exportBarcode2D(TvdxBarcode2DView *barcode);
    // The module a 2D symbol is printed with, in dots (from its zoom).
    qint64 module2D(TvdxBarcode2DView *barcode) const;
    // The object's field width and height in dots, exchanged for 90 and 270.
    void fieldSize(TvdxView *view, int rotation, qint64 &fw, qint64 &fh) const;

    bool FPrintAsBitmap = true;
    bool FBMillimeters = false;
    bool FBreakLines = true;
    double FFontScale = 1.4;
    TZplDensity FZplDensity = d8_dpmm_203_dpi;
    int FScaleIndex = d8_dpmm_203_dpi;
    bool FHexText = false;
    // The "^CI" number field data is written in (from StartPage on).
    int FCharset = 28;

    QIODevice *Exp = nullptr;
    TvdxCustomIOTransport *FTransport = nullptr; // the one Exp came from
    QByteArray FBuffer;
    bool FWriteFailed = false;
    TvdxComponent *FPage = nullptr;
    double leftMargin = 0;
    double topMargin = 0;
    QImage FPageImage;
    // The last label's page image, kept for the next label of the same size.
    QImage FSpareImage;
    // The spare image is white already: the last field made it so.
    bool FSpareWhite = false;
    // The page image's bars and cells as bits, with the pixels this label's
    // drawing may have changed in the image, object by object (all others
    // are white there).
    InkPlane FInk;
    // One canvas draws every object of a label (started afresh for each),
    // ended before the page image is taken; declared after the image so
    // that it goes first.
    std::unique_ptr<QPainterCanvas> FPageCanvas;
};
