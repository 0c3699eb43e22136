// The rulers beside the design surface: ticks and labels in the designer's
// units, the mouse position marker, guide pointers and the hover guide with
// its position label. Self-drawn; sizes follow the control's PPI.
#pragma once
#include "preview/vdxDPIAware.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum TvdxRulerUnits { ruCM, ruInches, ruPixels, ruChars };
enum TvdxRulerPointerAction { rpAdd, rpDelete };

// One tick as painted: ruler pixel along the ruler, its kind (the line length
// at 96 PPI: 2 small, 4 medium; 6 a label tick) and the label of a label tick.
struct TvdxRulerTick {
    double Pos = 0;
    int Kind = 0;
    QString Label;
};

class TvdxRuler : public TvdxDPIAwarePanel {
    Q_OBJECT
public:
    using TvdxNotifyEvent = std::function<void(QObject *sender)>;
    using TvdxUpdateVirtualLines = std::function<void(QObject *sender, double position)>;
    using TvdxPointerChanged = std::function<void(QObject *sender, TvdxRulerPointerAction action, double position)>;
    using TvdxPointerCheck = std::function<bool(QObject *sender, double position)>;

    explicit TvdxRuler(QWidget *parent = nullptr);

    TvdxRulerUnits Units() const { return FUnits; }
    void SetUnits(TvdxRulerUnits v);
    double Scale() const { return FScale; }
    void SetScale(double v);
    int Offset() const { return FOffset; }
    void SetOffset(int v);
    int Start() const { return FStart; }
    void SetStart(int v);
    int Size() const { return FSize; }
    void SetSize(int v);
    double Position() const { return FPosition; }
    void SetPosition(double v);
    // Not owned: one entry per guide, its page position in unscaled pixels.
    QStringList *Guides() const { return FGuides; }
    void SetGuides(QStringList *v);
    // Linked guides (the entry's associated object): by index into Guides.
    QList<int> LinkedGuides;
    bool EditMode = false;
    // A ruler aligned to the left is vertical.
    bool Vertical = false;

    TvdxNotifyEvent OnPointerAdded;
    TvdxUpdateVirtualLines OnUpdateVirtualLines;
    TvdxPointerChanged OnPointerChanged;
    TvdxPointerCheck OnPointerCheck;
    // A move with the button held drags the ruler off to make a guide: this
    // is called once per press; without it the ruler starts a drag whose
    // data (MimeType) says "h" or "v", for the design surface to take.
    TvdxNotifyEvent OnStartDrag;
    static constexpr const char *MimeType = "application/x-vdx-ruler";

    // The ticks the next paint draws (labels already widened).
    QList<TvdxRulerTick> Ticks() const;
    // One tick step in ruler pixels.
    double TickStep() const;
    // The hover label of a page position in unscaled pixels: " 2.00 cm ".
    static QString HoverText(TvdxRulerUnits units, double pixels, bool vertical);
    double HoverPosition() const { return FHover; }
    // The guide text of a position: whole numbers plainly, others with two decimals.
    static QString GuideText(double position);
    // A guide entry read back with "." or ","; 0 when it is no number.
    static double GuideValue(const QString &text);

    void MouseLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int length() const { return Vertical ? height() : width(); }
    double origin() const;
    int scaled(double v) const;
    void press(Qt::MouseButton button, bool doublePress);
    int hoveredGuide() const;

    TvdxRulerUnits FUnits = ruCM;
    double FScale = 1;
    int FOffset = 0;
    int FStart = 0;
    int FSize = 0;
    double FPosition = 0;
    QStringList *FGuides = nullptr;
    double FHover = 0;
    bool FMouseDown = false;
    bool FDragging = false;
    QPoint FLastPoint{-1, -1};
};
