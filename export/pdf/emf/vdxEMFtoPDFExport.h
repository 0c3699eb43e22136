// Replays an enhanced metafile into PDF page content: geometry, paths,
// pens, solid brushes, clipping and bitmaps become PDF operators, so views
// without a native PDF writer stay vector graphics.
#pragma once
#include "export/pdf/emf/vdxEMFAbstractExport.h"
#include "export/pdf/vdxExportPDFForms.h"

class TPDFGLobalFonts;
class TPDFObjectsHelper;
class TvdFont;

class TEMFtoPDFExport : public TEMFAbstractExport {
public:
    // In: the metafile; Out: the page content; PdfRect: where the picture's
    // frame goes, in points; Poh: the document's objects (not owned).
    TEMFtoPDFExport(QIODevice &in, QIODevice &out, const TPdfRect &pdfRect, TPDFObjectsHelper &poh);

    bool ForceMitterLineJoin = false;
    bool ForceButtLineCap = false;
    bool ForceNullBrush = false;
    bool Transparency = false;
    bool ForceAnsi = false;
    bool Clipped = true;
    // The metafile's text is letter-spaced (a memo with character spacing):
    // it sets no optional ligatures, as the canvas drew it.
    bool LetterSpaced = false;
    int PictureDPI = 0;
    int Precision = 2;
    // Painting operators that fill only name their fill in a comment.
    bool RasterFill = false;
    // The document's fonts, for text records; without them text is skipped.
    TPDFGLobalFonts *Fonts = nullptr;

    // "q" written minus "Q" written since the header.
    int qQBalance() const { return FqQBalance; }

protected:
    void BeforePlay() override;
    void AfterPlay() override;
    void DoRecord(const TEnhMetaObj &rec) override;
    // "%--" + Text; without a text, with comments on, the record's description.
    void Comment(const QString &text) override;

private:
    void Out(const QString &line);     // ends LF
    void OutCRLF(const QString &line); // images and comments
    void q();
    void Q();
    QPointF ToPdf(const QPointF &device) const;
    QPointF Pt(double x, double y) const { return ToPdf(LogToDevice(x, y)); }
    QString PtStr(const QPointF &p) const;
    double Len(double v) const;
    TPdfRect RectOf(double l, double t, double r, double b) const;
    QString ReStr(const TPdfRect &r) const;
    QString FillOp(const char *op) const; // "*" under ALTERNATE

    bool PenNull() const;
    bool BrushNull() const;
    void WritePen();
    void WriteBrush(const TEnhMetaObj *brush = nullptr);
    void BeginFrame(int flags);
    void EndFrame(int flags);
    // The painting operator for stroke (2), fill (4) and close (1).
    QString PaintOperator(int code) const;
    void WriteClipRect(const TPdfRect &r);
    // A tile as pattern: "/Pattern cs" and "/P<n> scn".
    void WritePatternFill(const QImage &tile);

    void DoHeader(const TEnhMetaObj &r);
    void DoPoints(const TEnhMetaObj &r);
    void DoPolyPoly(const TEnhMetaObj &r);
    void DoPolyDraw(const TEnhMetaObj &r);
    void DoRoundRect(const TPdfRect &r, double rx, double ry);
    void DoArc(const TEnhMetaObj &r);
    void ArcPath(double cx, double cy, double rx, double ry, double start, double sweep, bool moveFirst);
    void DoBitmap(const TEnhMetaObj &r);
    void DrawImage(int index, double l, double t, double r, double b);
    // A SRCPAINT bitmap waits one record for the SRCAND one that masks it.
    bool DrawMaskedPair(const TEnhMetaObj &r);
    void FlushPendingPaint();
    void DoClipRegion(const TEnhMetaObj &r);
    void DoFillRgn(const TEnhMetaObj &r);
    // The bitmap at no more than PictureDPI over the destination (logical units).
    QImage ReducedBitmap(const QImage &img, double l, double t, double r, double b) const;

    // Text (EMR_EXTTEXTOUTW).
    void DoExtTextOutW(const TEnhMetaObj &r);
    // LogicalDx: the record's advances are those of Text in its order.
    void WriteTextRecord(const TEnhMetaObj &r, const QString &text, bool rtlReading, bool glyphIndexes,
                         bool logicalDx);
    // The font of the current state: the face, the size in points
    // (PreciseSize) and the factor of a cell height.
    struct TEMFFont {
        QString Name;
        double PreciseSize = 0;
        double DownSizeFactor = 1;
        int Size = 0;
        bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
        uint32_t Color = 0;
        int Charset = 1;
    };
    TEMFFont CreateEMFFont();
    void MakeTvdFont(const TEMFFont &f, TvdFont &font) const;

    QIODevice &FOut;
    TPDFObjectsHelper &FPOH;
    TPdfRect FPDFRect;
    QRect FLastClipRect;
    QPointF FEMFtoPDFFactor{1, 1};
    int FqQBalance = 0;
    uint32_t FLastFill = 0; // a hatched brush repeats the fill before it
    const TEnhMetaObj *FPendingPaint = nullptr;
    // The bounds of the text record being written: logical height and page height.
    double FTextBoundsHeight = 0;
    double FTextBoundsPdfHeight = 0;
};
