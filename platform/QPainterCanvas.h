// Canvas back end that draws through a QPainter: onto a QImage, a widget or a
// printer. Antialiasing is off by default so that pixels come out as GDI
// would put them.
#pragma once
#include "platform/Canvas.h"
#include <QGlyphRun>
#include <QPen>
#include <QPainter>
#include <memory>
#include <optional>
#include <utility>

struct InkPlane;

class QPainterCanvas : public Canvas {
public:
    // Draws on the image (kind Bitmap) at the given resolution.
    explicit QPainterCanvas(QImage &image, int logPixels = 96);
    // Draws through an active painter that the caller owns (a widget's or a
    // printer's); the painter's current transform maps this canvas's device
    // units to the device.
    QPainterCanvas(QPainter &painter, CanvasKind kind, int logPixelsX, int logPixelsY);
    ~QPainterCanvas() override;

    // The painter's transform as it stands now maps device units again (a
    // printer's next page, or the painter begun on a new device, with no clip
    // of its own): the canvas's clip, world transform and hints go back on it.
    void rebase();
    // For a canvas made on an image: draws on as a canvas just made there
    // would (fresh state, no saved states, the painter as begun, nothing
    // touched), without beginning the painter again; the ink plane stays.
    void restart();
    void setAntialiasing(bool on);
    bool antialiasing() const { return m_antialias; }
    // The painter itself: what is drawn through it directly is not tracked,
    // so the whole device counts as drawn from then on.
    QPainter &painter();
    // Opaque black and white upright rectangles where the image is still
    // white go to plane as bits (see InkPlane); plane has the image's size
    // and lives as long as the image's page. Only for a canvas that draws
    // on an RGB32 image of its own painter.
    void setInkPlane(InkPlane *plane);
    // Draws img stretched over dest (logical units), blended over what is
    // there at full opacity; only dest counts as drawn, unlike through painter().
    void drawImage(const QRectF &dest, const QImage &img);
    // The size dest (logical units) has on the device as things stand.
    QSizeF deviceSize(const QRectF &dest) const;
    // Device pixels the drawing calls so far may have changed: never fewer
    // than they changed, possibly more (unbounded after painter()).
    QRect touchedRect() const;

    void LineTo(int x, int y) override;
    void Polyline(std::span<const TPoint> points) override;
    void PolyBezier(std::span<const TPoint> points) override;
    void Polygon(std::span<const TPoint> points) override;
    void PolyPolygon(std::span<const TPoint> points, std::span<const int> counts) override;
    void Rectangle(const TRect &r) override;
    void RoundRect(const TRect &r, int cornerWidth, int cornerHeight) override;
    void Ellipse(const TRect &r) override;
    void Arc(const TRect &r, TPoint start, TPoint end) override;
    void Pie(const TRect &r, TPoint start, TPoint end) override;
    void Chord(const TRect &r, TPoint start, TPoint end) override;
    void FillRect(const TRect &r) override;
    void FrameRect(const TRect &r) override;
    void DrawPath(const QPainterPath &path, bool stroke, bool fill) override;
    void ExtTextOut(int x, int y, unsigned options, const TRect *rect, const QString &text,
                    std::span<const int> dx = {}) override;
    int TextSubdivision() const override;
    void ExtTextOutFine(std::unique_ptr<CanvasKeptText> &kept, int x, int y, unsigned options, const TRect *rect,
                        const QString &text, std::span<const int> dx, int divisor) override;
    void ExtTextOutKept(std::unique_ptr<CanvasKeptText> &kept, int x, int y, unsigned options, const TRect *rect,
                        const QString &text, std::span<const int> dx = {}) override;
    void StretchDIBits(const TRect &dest, const QImage &image, const TRect &src, std::uint32_t rop = SRCCOPY) override;
    void AlphaBlend(const TRect &dest, const QImage &image, const TRect &src, int constantAlpha,
                    bool perPixelAlpha) override;

    using Canvas::Ellipse;
    using Canvas::Polygon;
    using Canvas::Polyline;
    using Canvas::Rectangle;

protected:
    QRect deviceBounds() const override { return m_bounds; }
    void clipChanged() override;
    void transformChanged() override;

private:
    void init();
    // Marks r (in the painter's current coordinates), widened by margin
    // there, as drawn.
    void touch(const QRectF &r, double margin = 0);
    // The device rectangle d is about to be painted in the image: the ink
    // plane makes it white there first and moves its bits there into it.
    void inkToImage(const QRect &d);
    // Fills the polygon into the ink plane when it is an opaque black or
    // white upright rectangle over white image pixels; false otherwise.
    bool inkFill(std::span<const TPoint> points, const QRegion *deviceClip);
    // Sets the text's glyphs as bits of the ink plane when it is plain black
    // text of black-and-white glyphs over white image pixels; false (nothing
    // drawn) otherwise.
    bool inkText(const TextPlacement &tp, unsigned options, const TRect *rect);
    // The painter's clip in device pixels when the canvas knows it.
    const QRegion *painterDeviceClip() const;
    // Moves the current position past the text when the alignment asks.
    void updateTextPosition(const TextPlacement &tp);
    // Room an outline drawn with the current pen takes beyond its path.
    double penReach() const;
    // Pen and brush of the state set on the painter; false when nothing shows.
    bool usePen();
    bool useBrush();
    QPen makePen() const;
    QBrush makeBrush() const;
    void applyMode(PenMode mode);
    // The rectangle a shape outline runs on (GDI's exclusive edges, inside-frame pens).
    QRectF shapeRect(const TRect &r) const;
    void arcShape(const TRect &r, TPoint start, TPoint end, int kind);
    void drawShape(const QPainterPath &path);
    struct PlacedText;
    // The glyph runs of a placement, looked up once.
    std::unique_ptr<PlacedText> placed(TextPlacement tp, int x, int y, const QString &text,
                                       std::span<const int> dx, int divisor = 1, unsigned options = 0) const;
    // ExtTextOutKept with dx in 1/divisor units, on the painter.
    void drawKept(std::unique_ptr<CanvasKeptText> &kept, int x, int y, unsigned options, const TRect *rect,
                  const QString &text, std::span<const int> dx, int divisor);
    // Draws placed text with its baseline starting at origin.
    void drawPlaced(const PlacedText &pt, const QPointF &origin, unsigned options, const TRect *rect);
    // Whether nothing of the text drawn at origin can reach past the
    // logical rectangle r (then clipping to it changes no pixel).
    bool inkWithin(const PlacedText &pt, const QPointF &origin, const QRectF &r) const;
    // Draws one part of the text at at (the painter's coordinates; the
    // origin of a painter already moved there is the null point).
    void drawGlyphs(const PlacedText &pt, size_t part, const QPointF &at);
    // Takes back the clip drawPlaced added for one text.
    void unclip();

    std::unique_ptr<QPainter> m_own;
    bool m_ownSaved = false; // m_own holds its state as begun, saved
    QRect m_bounds;  // the image, when this canvas owns its painter
    QPainter *m_p = nullptr;
    QTransform m_base;
    // The painter's own clip when it came to us (a widget's paint region).
    std::optional<QRegion> m_baseClip;
    bool m_antialias = false;
    QRect m_touched;
    bool m_touchedAll = false;
    QImage *m_image = nullptr; // the image of an own painter
    InkPlane *m_ink = nullptr;
    // Whether the painter as it stands lets inkFill work, and its transform.
    enum class InkPainter { Unknown, Usable, Unusable };
    InkPainter m_inkPainter = InkPainter::Unknown;
    QTransform m_inkTransform;
    bool m_inkShift = false;   // the transform moves by whole pixels
    bool m_inkClipped = false; // the painter clips
    // The brush colour inkFill last saw, and its pixel.
    std::optional<std::pair<TColor, QRgb>> m_inkColor;
    // The last pen made, handed out again while the state asks for the
    // same: making one allocates, and painting asks for one per line.
    mutable std::optional<CanvasPen> m_madeOf;
    mutable QPen m_made;
};

// Device pixels per unit of the painter as it stands (a high-density
// screen's ratio): the same along both axes, else 1. Drawing a page in
// device pixels places everything at that resolution instead of scaling
// whole logical pixels up.
double PainterDeviceScale(const QPainter &painter);
