/*
 * Builds a small fixed-size dialog with two exclusive answers and leaves the choice in its radio
 * buttons. The constructor places the controls by hand, loads their texts, sizes the radio buttons
 * to those texts and last turns the layout over for right-to-left reading. A caller runs it as a
 * QDialog and, once it is accepted, looks at which radio button is checked.
 */
#include "report/vdxInheritError.h"
#include "core/vdxRes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// An empty text and the id itself as text both count as a missing resource: 6001 answered as
// "6001" gives the fallback.
QString inheritRes(int id, const char *fallback)
{
    const QString t = GetResStr(id);
    return t.isEmpty() || t == QString::number(id) ? QString::fromLatin1(fallback) : t;
}

} // namespace

TvdxInheritErrorForm::TvdxInheritErrorForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("vdxInheritErrorForm"));
    setFixedSize(256, 152);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    PaintBox1 = new QLabel(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(12, 16, 32, 32);
    PaintBox1->setAlignment(Qt::AlignCenter);
    PaintBox1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(32, 32));

    MessageL = new QLabel(this);
    MessageL->setObjectName(QStringLiteral("MessageL"));
    MessageL->setGeometry(60, 16, 185, 41);
    MessageL->setWordWrap(true);

    DeleteRB = new QRadioButton(this);
    DeleteRB->setObjectName(QStringLiteral("DeleteRB"));
    DeleteRB->move(12, 68);
    DeleteRB->setChecked(true);
    RenameRB = new QRadioButton(this);
    RenameRB->setObjectName(QStringLiteral("RenameRB"));
    RenameRB->move(12, 88);

    OkB = new QPushButton(this);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->setGeometry(48, 120, 75, 25);
    OkB->setDefault(true);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    CancelB = new QPushButton(this);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    CancelB->setGeometry(128, 120, 75, 25);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);

    // The texts come first: adjustSize measures them, and the mirroring needs the final widths.
    UpdateResouces();
    DeleteRB->adjustSize();
    RenameRB->adjustSize();
    if (layoutDirection() == Qt::RightToLeft)
        mirrorChildren();
}

void TvdxInheritErrorForm::UpdateResouces()
{
    setWindowTitle(inheritRes(6000, "Inherit error"));
    OkB->setText(inheritRes(1, "OK"));
    CancelB->setText(inheritRes(2, "Cancel"));
    MessageL->setText(inheritRes(6001, "Base and inherited reports have duplicate objects. What should we do?"));
    DeleteRB->setText(inheritRes(6002, "Delete duplicates"));
    RenameRB->setText(inheritRes(6003, "Rename duplicates"));
}

// The new x is 256 - x - width: OkB, at 48 and 75 wide, goes to 133 and CancelB from 128 to 53. A
// second call would turn the layout back.
void TvdxInheritErrorForm::mirrorChildren()
{
    // Placed by hand, so the positions turn over by hand.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        w->move(width() - w->x() - w->width(), w->y());
}
