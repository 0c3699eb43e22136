/*
 * Builds a number edit with up and down buttons whose clicks rewrite its text through Step.
 */
#include "designer/editors/barcode/vdxBarcodeZoom.h"

#include "core/vdFormatSettings.h"
#include "core/vdUtils.h"
#include "platform/Exception.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>

QHBoxLayout *TvdxBarcodeZoomEdit::Make(QWidget *parent)
{
    Edit = new QLineEdit(parent);
    Edit->setObjectName(QStringLiteral("ZoomE"));
    Up = new QToolButton(parent);
    Up->setText(QStringLiteral("\u25b4"));
    Down = new QToolButton(parent);
    Down->setText(QStringLiteral("\u25be"));
    // The lambdas hold the edit's pointer, not this, so the struct may go; with Edit as context,
    // the connections end with it.
    QLineEdit *edit = Edit;
    QObject::connect(Up, &QToolButton::clicked, Edit, [edit] { Step(edit, 1); });
    QObject::connect(Down, &QToolButton::clicked, Edit, [edit] { Step(edit, -1); });
    auto *row = new QHBoxLayout;
    row->addWidget(Edit);
    row->addWidget(Up);
    row->addWidget(Down);
    row->addStretch();
    return row;
}

void TvdxBarcodeZoomEdit::Step(QLineEdit *edit, int delta)
{
    double z = 1;
    try {
        z = StrToFloatLoose(edit->text());
    } catch (const Exception &) {
    }
    if (!std::isfinite(z))
        z = 1;
    // The fraction goes before the step: 2.7 steps up to 3 or down to 1, and 1 stepped down stays
    // 1.
    edit->setText(FloatToStr(std::max(1.0, std::floor(z) + delta)));
}
