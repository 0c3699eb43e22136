// The designer's two-part tooltip: a dark blue header that may carry simple
// font markup (a lighter prefix, then the header text) over a white body,
// both laid out by the report's own text renderer.
#pragma once
#include <QString>
#include <QWidget>
#include <memory>

class TvdxDrawText;

class TBaseHintData {
public:
    TBaseHintData(const QString &vHeaderPrefix, const QString &vHeaderText, bool vMultiPaint = false)
        : FHeaderPrefix(vHeaderPrefix), FHeaderText(vHeaderText), FMultiPaint(vMultiPaint)
    {
    }
    virtual ~TBaseHintData() = default;

    const QString &HeaderPrefix() const { return FHeaderPrefix; }
    const QString &HeaderText() const { return FHeaderText; }
    bool MultiPaint() const { return FMultiPaint; }
    // The prefix in the light colour $C0DCC0, then the header text.
    QString FullText() const;

private:
    QString FHeaderPrefix;
    QString FHeaderText;
    bool FMultiPaint;
};

class TBaseHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TBaseHintWindow(QWidget *parent = nullptr);
    ~TBaseHintWindow() override;

    // Takes the data (the previous one is freed), lays the texts out and shows the window.
    void ActivateHintData(const QRect &vRect, const QString &AHint, TBaseHintData *AData);
    // Sizes the window to the texts, keeping the rectangle's left and top, and shows it.
    virtual void ActivateHint(const QRect &vRect, const QString &AHint);
    void ResetText();
    TBaseHintData *HintData() const { return FData.get(); }
    int HeaderHeight() const { return FHeaderHeight; }
    // Widths and height of the laid-out texts in pixels.
    int HeaderWidth();
    int BodyWidth();
    int BodyHeight();

    static constexpr unsigned HeaderColor = 0xA36215; // as $BBGGRR

    // The process's hint: one window, made on first use and reused; each
    // call hands over new data (owned). The window opens at pos (screen).
    // A subclass's hint passes its class and a maker: a window of another
    // class is replaced.
    using TvdxHintWindowMaker = TBaseHintWindow *(*)();
    static TBaseHintWindow *ShowHint(const QPoint &pos, const QString &body, TBaseHintData *data,
                                     const QMetaObject *windowClass = &staticMetaObject,
                                     TvdxHintWindowMaker make = nullptr);
    static void HideHint();

protected:
    virtual void PreparePlainText();
    void paintEvent(QPaintEvent *event) override;
    TvdxDrawText &BodyText() const { return *FBody; }

private:
    void setupDrawText(TvdxDrawText &dt, unsigned color, int fontSize, int topPos);

    std::unique_ptr<TBaseHintData> FData;
    std::unique_ptr<TvdxDrawText> FHeader;
    std::unique_ptr<TvdxDrawText> FBody;
    int FHeaderHeight = 0;
    QString FHint;
};
