/*
 * Builds a small fixed-width dialog in code, with a painted logo, text labels, link labels and an
 * OK button. A click on a link goes from the label's mouse handler through Target() to
 * openAddress(), which uses the installed opener or, when there is none, the desktop. The opener
 * is shared by the whole process and replaced through vdxSetAboutOpener(). The string texts are
 * registered before the constructor tags its labels, and the constructor fills in and measures the
 * dialog last.
 */
#include "designer/periphery/about/vdxAboutForm.h"

#include "core/vdResources.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

const char *TvdxAboutForm::WebAddress = "https://www.example.com";
const char *TvdxAboutForm::SalesAddress = "sales@example.com";
const char *TvdxAboutForm::SupportAddress = "support@example.com";

namespace vdxAboutForm {

// The static is made on first use, so it is ready for a caller that runs during start-up. The
// reference lets vdxSetAboutOpener() replace the same object that openAddress() reads.
TvdxAboutOpener &opener()
{
    static TvdxAboutOpener o;
    return o;
}

void openAddress(const QString &address)
{
    if (opener())
        opener()(address);
    else
        QDesktopServices::openUrl(QUrl(address));
}

QPixmap logo()
{
    QPixmap pm(48, 48);
    // A new pixmap has undefined content, so it is cleared first. The corners outside the rounded
    // square stay transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x4E, 0x96));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    // Two strokes, from (12, 12) down to (24, 38) and up to (36, 12), which stay inside the square
    // even with the pen 5 wide.
    QPainterPath v;
    v.moveTo(12, 12);
    v.lineTo(24, 38);
    v.lineTo(36, 12);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
    return pm;
}

} // namespace vdxAboutForm

TvdxAboutOpener vdxSetAboutOpener(TvdxAboutOpener opener)
{
    // Moving leaves the shared function in an unspecified state, so it is assigned again right
    // away. A caller can pass the returned opener back in to undo its change.
    TvdxAboutOpener previous = std::move(vdxAboutForm::opener());
    vdxAboutForm::opener() = std::move(opener);
    return previous;
}

void vdxRegisterAboutStrings()
{
    static const struct {
        const char *key;
        const char *text;
    } texts[] = {
        {"2600", "About Vendari"},
        {"2601", "Visit our webpage for more info:"},
        {"2602", "Sales:"},
        {"2603", "Support:"},
    };
    TvdStringResources *res = GetStringResources();
    // Existing keys are left alone, which makes repeated calls harmless and keeps a translation
    // loaded earlier.
    for (const auto &t : texts)
        if (!res->Contains(QLatin1String(t.key)))
            res->AddOrSet(QLatin1String(t.key), QLatin1String(t.text));
}

// Qt calls the function when the application object is constructed.
Q_COREAPP_STARTUP_FUNCTION(vdxRegisterAboutStrings)

TvdxAboutLink::TvdxAboutLink(const QString &text, int tag, QWidget *parent) : QLabel(text, parent), Tag(tag)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80)); // navy
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
}

// Tags other than 2 return the text unchanged, even 0, for which a click opens nothing.
QString TvdxAboutLink::Target() const
{
    return Tag == 2 ? QStringLiteral("mailto:") + text() : text();
}

// Opens on release, not on press. The label still gets the release after the mouse was dragged off
// it, so the position test lets a user cancel by moving away.
void TvdxAboutLink::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Tag != 0)
        vdxAboutForm::openAddress(Target());
}

QString TvdxAboutForm::VersionText()
{
    return QStringLiteral("Version 2023.2");
}

// The year is padded to four digits: 2024 gives "1998-2024" and 87 would give "1998-0087".
QString TvdxAboutForm::NoticeText(int year)
{
    return QStringLiteral("Copyright (c) 1998-") + QString::number(year).rightJustified(4, QLatin1Char('0')) +
           QStringLiteral(" Vendari Software. All rights reserved.");
}

TvdxAboutForm::TvdxAboutForm(QWidget *owner) : TvdxBaseDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Has to come before UpdateResouces() below, so that the ids 2600 to 2603 have texts by then.
    vdxRegisterAboutStrings();
    setProperty("Tag", 2600);
    setObjectName(QStringLiteral("vdxAboutForm"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    // Without margins the raised frame runs along the window's edge, where it stands in for the
    // border a frameless window lacks.
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Raised);
    bevel->setLineWidth(1);
    outer->addWidget(bevel);

    auto *col = new QVBoxLayout(bevel);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);

    auto *head = new QHBoxLayout;
    Image1 = new QLabel(bevel);
    Image1->setPixmap(vdxAboutForm::logo());
    head->addWidget(Image1, 0, Qt::AlignTop);
    head->addStretch(1);
    auto *titles = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    nameRow->addStretch(1);
    Label1 = new QLabel(QStringLiteral("Vendari"), bevel);
    QFont big = font();
    big.setPointSize(16);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    nameRow->addWidget(Label1);
    Label10 = new QLabel(QString(QChar(0x00AE)), bevel);
    nameRow->addWidget(Label10, 0, Qt::AlignTop);
    nameRow->setSpacing(1);
    titles->addLayout(nameRow);
    Label2 = new QLabel(VersionText(), bevel);
    QFont bold = font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titles->addWidget(Label2);
    head->addLayout(titles);
    col->addLayout(head);

    // The closing year comes from the computer's clock each time the box is built.
    Label3 = new QLabel(NoticeText(QDate::currentDate().year()), bevel);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label3->setWordWrap(true);
    col->addWidget(Label3);

    // Created without text, only with a resource id, as are the captions of the two mail links.
    Label4 = vdxTag(new QLabel(bevel), 2601);
    col->addWidget(Label4);
    Label5 = new TvdxAboutLink(QString::fromLatin1(WebAddress), 1, bevel);
    col->addWidget(Label5);

    auto *mail = new QGridLayout;
    Label6 = vdxTag(new QLabel(bevel), 2602);
    Label7 = new TvdxAboutLink(QString::fromLatin1(SalesAddress), 2, bevel);
    Label8 = vdxTag(new QLabel(bevel), 2603);
    Label9 = new TvdxAboutLink(QString::fromLatin1(SupportAddress), 2, bevel);
    mail->addWidget(Label6, 0, 0);
    mail->addWidget(Label7, 0, 1);
    mail->addWidget(Label8, 1, 0);
    mail->addWidget(Label9, 1, 1);
    mail->setColumnStretch(1, 1);
    col->addLayout(mail);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), bevel);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    col->addLayout(buttons);

    // The order matters: the texts and the fixed width must be set before adjustSize() can work
    // out the height, which depends on how the notice wraps.
    UpdateResouces();
    setFixedWidth(300);
    adjustSize();
    // Centres the box in the part of the screen that task bars leave free. An area of 1920 x 1040
    // at the origin has its centre at (959, 519), and a box of 300 x 260 at (149, 129), so the box
    // moves to (810, 390). Without any screen it is not moved.
    if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowAboutBox(QWidget *owner)
{
    TvdxAboutForm form(owner);
    vdUiProvider().ShowModal(form);
}
