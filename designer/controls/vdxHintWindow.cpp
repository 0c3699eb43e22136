/*
 * Shows a tooltip with a coloured header over a white body, both measured and drawn by the
 * report's text renderer. ShowHint finds or makes the one shared window and passes the new data to
 * ActivateHintData, which sets up both texts and then calls ActivateHint to size and show the
 * window. The header has to be measured first, since its height decides where the body starts.
 * Both texts are set again before each measuring or drawing, under a lock on the renderer in use.
 */
#include "designer/controls/vdxHintWindow.h"

#include "platform/GraphicsTypes.h"
#include "platform/QPainterCanvas.h"
#include "platform/Rounding.h"
#include "report/vdxDrawText.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QPainter>
#include <QScreen>

namespace {

int hintScreenHalfWidth()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return (s ? s->geometry().width() : 1024) / 2;
}

QStringList hintLines(const QString &text)
{
    QString t = text;
    // The pair has to be replaced before the single "\r", or one Windows line end would become two
    // breaks and add an empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

} // namespace

QString TBaseHintData::FullText() const
{
    // Without a prefix the header goes out as it is, with no empty font tag before it.
    if (FHeaderPrefix.isEmpty())
        return FHeaderText;
    return QStringLiteral("<font color=\"#c0dcc0\">") + FHeaderPrefix + QStringLiteral("</font>") + FHeaderText;
}

TBaseHintWindow::TBaseHintWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), FHeader(std::make_unique<TvdxDrawText>()),
      FBody(std::make_unique<TvdxDrawText>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TBaseHintWindow::~TBaseHintWindow() = default;

void TBaseHintWindow::setupDrawText(TvdxDrawText &dt, unsigned color, int fontSize, int topPos)
{
    dt.SetFont(font().family(), fontSize, 0, TColor(color));
    const TRect r(10, topPos, hintScreenHalfWidth(), 0);
    dt.SetDimensions(1, 1, 1, r, r);
}

// Virtual so that a subclass can choose other options for the body. It runs after the font and
// bounds are set and before the text is.
void TBaseHintWindow::PreparePlainText() { FBody->SetOptions(true, true, false, true, false, true, 0); }

void TBaseHintWindow::ResetText()
{
    // Without data the header is an empty string, which hintLines turns into one empty line.
    FHeader->SetText(hintLines(FData ? FData->FullText() : QString()));
    FBody->SetText(hintLines(FHint));
}

int TBaseHintWindow::HeaderWidth()
{
    TvdxDrawTextLocker lock(*FHeader);
    ResetText();
    return RoundInt(FHeader->CalcWidth());
}

int TBaseHintWindow::BodyWidth()
{
    TvdxDrawTextLocker lock(*FBody);
    ResetText();
    return RoundInt(FBody->CalcWidth());
}

int TBaseHintWindow::BodyHeight()
{
    TvdxDrawTextLocker lock(*FBody);
    ResetText();
    return RoundInt(FBody->CalcHeight());
}

void TBaseHintWindow::ActivateHintData(const QRect &vRect, const QString &AHint, TBaseHintData *AData)
{
    // Takes ownership and frees the previous data, so the caller must pass a new object and not
    // the pointer HintData() returned.
    FData.reset(AData);
    FHint = AHint;
    {
        TvdxDrawTextLocker lock(*FHeader);
        setupDrawText(*FHeader, clWhite, 12, 0);
        FHeader->SetOptions(true, true, false, true, false, true, 0);
        FHeader->SetGaps(0, 0, 0);
        ResetText();
        FHeaderHeight = RoundInt(FHeader->CalcHeight()) + 10;
    }
    {
        TvdxDrawTextLocker lock(*FBody);
        // With a header text 20 pixels high, FHeaderHeight is 30 and the body starts at 40.
        setupDrawText(*FBody, clBlack, 9, FHeaderHeight + 10);
        PreparePlainText();
        FBody->SetGaps(0, 0, 0);
        ResetText();
    }
    ActivateHint(vRect, AHint);
}

void TBaseHintWindow::ActivateHint(const QRect &vRect, const QString &AHint)
{
    FHint = AHint;
    const int w = std::max(HeaderWidth(), BodyWidth());
    const int bodyH = BodyHeight();
    // The extra 20 pixels are the gaps above and below the body: a header of 30 and a body of 40
    // make a window 90 high.
    setGeometry(vRect.left(), vRect.top(), w + 22, bodyH + FHeaderHeight + 20);
    show();
}

void TBaseHintWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (FData && FData->MultiPaint()) {
        TvdxDrawTextLocker lock(*FHeader);
        ResetText();
    }
    p.fillRect(QRect(0, 0, width(), FHeaderHeight), toQColor(TColor(HeaderColor)));
    p.fillRect(QRect(0, FHeaderHeight, width(), height() - FHeaderHeight), Qt::white);
    QPainterCanvas canvas(p, CanvasKind::Screen, 96, 96);
    {
        TvdxDrawTextLocker lock(*FHeader);
        ResetText();
        FHeader->DrawText(canvas, haLeft, vaTop);
    }
    {
        TvdxDrawTextLocker lock(*FBody);
        ResetText();
        FBody->DrawText(canvas, haLeft, vaTop);
    }
}

namespace {

// The QPointer turns null when the window is deleted, which tells ShowHint to make another.
QPointer<TBaseHintWindow> &sharedHintWindow()
{
    static QPointer<TBaseHintWindow> window;
    return window;
}

} // namespace

TBaseHintWindow *TBaseHintWindow::ShowHint(const QPoint &pos, const QString &body, TBaseHintData *data,
                                           const QMetaObject *windowClass, TvdxHintWindowMaker make)
{
    QPointer<TBaseHintWindow> &w = sharedHintWindow();
    // The class must match exactly, so a subclass window is not reused for a plain hint. Deleting
    // it clears the shared pointer, and the next test then creates the replacement.
    if (w && w->metaObject() != windowClass)
        delete w.data();
    if (!w) {
        w = make ? make() : new TBaseHintWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->ActivateHintData(QRect(pos, QSize(1, 1)), body, data);
    return w;
}

void TBaseHintWindow::HideHint()
{
    // Closing also makes Qt delete the window, because ShowHint set WA_DeleteOnClose.
    if (QPointer<TBaseHintWindow> &w = sharedHintWindow())
        w->close();
}
