/*
 * Lays out the barcode dialog in code and moves values between its controls and the barcode
 * object. SetBarcode comes first: it copies the object into a snapshot and fills the controls.
 * From then on typeChanged and storeText write to the object at once, while expression, check
 * digit, shown text, zoom and rotation stay in the controls until done() writes them. The preview
 * never draws the object itself; each repaint builds a temporary copy with the current control
 * values. The m_updating flag keeps the handlers quiet while code, not the user, fills the
 * controls.
 */
#include "designer/editors/barcode/vdxBarcodeEditorForm.h"
#include "designer/editors/barcode/vdxBarcodeRotation.h"
#include "designer/editors/barcode/vdxBarcodeZoom.h"

#include "barcode/vdxBarcode.h"
#include "barcode/vdxBarcodeView.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vdxBarcodeEditorFormImpl {

// Keeps no image of its own: each paint asks the form for a new one, so calling update() is enough
// to show a changed control. The form is also its parent widget and therefore outlives it.
class BarcodePreviewBox : public QWidget {
public:
    BarcodePreviewBox(TvdxBarcodeEditorForm *form, QWidget *parent) : QWidget(parent), m_form(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_form->PreviewImage());
    }

private:
    TvdxBarcodeEditorForm *m_form;
};

} // namespace vdxBarcodeEditorFormImpl

using namespace vdxBarcodeEditorFormImpl;

TvdxBarcodeEditorForm::TvdxBarcodeEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), m_designer(designer)
{
    setObjectName(QStringLiteral("vdxBarcodeEditorForm"));
    CodeLbl = new QLabel(this);
    CodeE = new QLineEdit(this);
    CodeE->setObjectName(QStringLiteral("CodeE"));
    CodeB = new QToolButton(this);
    CodeB->setObjectName(QStringLiteral("CodeB"));
    CodeB->setText(QStringLiteral("\u2026"));
    TypeLbl = new QLabel(this);
    TypeCB = new QComboBox(this);
    TypeCB->setObjectName(QStringLiteral("TypeCB"));
    ZoomLbl = new QLabel(this);
    // The helper is a local object, so its widget pointers are copied into the form's fields
    // before it goes out of scope.
    TvdxBarcodeZoomEdit zoomEdit;
    QHBoxLayout *zoom = zoomEdit.Make(this);
    ZoomE = zoomEdit.Edit;
    ZoomUpB = zoomEdit.Up;
    ZoomDownB = zoomEdit.Down;
    OptionsGB = new QGroupBox(this);
    CalcCheckSumCB = new QCheckBox(OptionsGB);
    CalcCheckSumCB->setObjectName(QStringLiteral("CalcCheckSumCB"));
    ViewTextCB = new QCheckBox(OptionsGB);
    ViewTextCB->setObjectName(QStringLiteral("ViewTextCB"));
    EditText = new QLineEdit(OptionsGB);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setText(QStringLiteral("123456"));
    // Typing is picked up through eventFilter() rather than a text-changed signal, so setText()
    // calls from code do not write to the barcode.
    EditText->installEventFilter(this);
    RotationGB = new QGroupBox(this);
    Rotation0RB = new QRadioButton(RotationGB);
    Rotation90RB = new QRadioButton(RotationGB);
    Rotation180RB = new QRadioButton(RotationGB);
    Rotation270RB = new QRadioButton(RotationGB);
    Rotation0RB->setObjectName(QStringLiteral("Rotation0RB"));
    Rotation90RB->setObjectName(QStringLiteral("Rotation90RB"));
    Rotation180RB->setObjectName(QStringLiteral("Rotation180RB"));
    Rotation270RB->setObjectName(QStringLiteral("Rotation270RB"));
    ExamplePB = new BarcodePreviewBox(this, this);
    ExamplePB->setObjectName(QStringLiteral("ExamplePB"));
    ExamplePB->setMinimumSize(260, 160);
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);
    // Items are added in enumeration order, so the combo index is the type value. SetBarcode,
    // typeChanged, PreviewImage and done all cast between the two; sorting or filtering this list
    // would select wrong types.
    for (int i = 0; i < TvdxBarcode::TypeCount; ++i)
        TypeCB->addItem(GetResStrByName(QLatin1String(TvdxBarcode::TypeName(TvdxBarcode::TvdxBarcodeType(i)))));

    auto *grid = new QGridLayout;
    grid->addWidget(CodeLbl, 0, 0);
    auto *code = new QHBoxLayout;
    code->addWidget(CodeE, 1);
    code->addWidget(CodeB);
    grid->addLayout(code, 0, 1);
    grid->addWidget(TypeLbl, 1, 0);
    grid->addWidget(TypeCB, 1, 1);
    grid->addWidget(ZoomLbl, 2, 0);
    grid->addLayout(zoom, 2, 1);
    auto *options = new QVBoxLayout(OptionsGB);
    options->addWidget(CalcCheckSumCB);
    options->addWidget(ViewTextCB);
    options->addWidget(EditText);
    auto *rotation = new QVBoxLayout(RotationGB);
    for (QRadioButton *r : {Rotation0RB, Rotation90RB, Rotation180RB, Rotation270RB})
        rotation->addWidget(r);
    auto *groups = new QHBoxLayout;
    groups->addWidget(OptionsGB);
    groups->addWidget(RotationGB);
    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(groups);
    left->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(ExamplePB, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(TypeCB, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    connect(CodeB, &QToolButton::clicked, this, [this] {
        if (!m_designer)
            return;
        // An empty result leaves the expression as it was.
        const QString s = m_designer->InsertExpression(CodeE->text());
        if (!s.isEmpty())
            CodeE->setText(s);
    });
    // These controls only repaint the preview; their values reach the barcode in done(). The
    // clicked signal is not sent by setChecked(), so filling the controls in SetBarcode does not
    // trigger it. qOverload<>() picks the update() without arguments.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{CalcCheckSumCB, ViewTextCB, Rotation0RB,
                                                                       Rotation90RB, Rotation180RB, Rotation270RB})
        connect(b, &QAbstractButton::clicked, ExamplePB, qOverload<>(&QWidget::update));
    // Has to come after all widgets are created, since it sets the text of nearly every one of
    // them.
    UpdateResouces();
}

// Defined here because the header only forward-declares TvdxBarCodeView, and unique_ptr needs the
// complete type to delete the snapshot.
TvdxBarcodeEditorForm::~TvdxBarcodeEditorForm() = default;

void TvdxBarcodeEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(3500));
    CodeLbl->setText(GetResStr(3501));
    TypeLbl->setText(GetResStr(3502));
    ZoomLbl->setText(GetResStr(3503));
    OptionsGB->setTitle(GetResStr(3504));
    RotationGB->setTitle(GetResStr(3505));
    CalcCheckSumCB->setText(GetResStr(3506));
    ViewTextCB->setText(GetResStr(3507));
    rotationRadios().SetCaptions();
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// With null the controls stay as they are, and typeChanged, storeText and done then leave barcodes
// alone.
void TvdxBarcodeEditorForm::SetBarcode(TvdxBarCodeView *barcode)
{
    m_barcode = barcode;
    if (!barcode)
        return;
    m_snapshot = std::make_unique<TvdxBarCodeView>();
    m_snapshot->AssignAll(barcode);
    // Setting the combo index below sends currentIndexChanged, which would run typeChanged in the
    // middle of filling; the flag makes it return at once.
    m_updating = true;
    CodeE->setText(barcode->Expression());
    TypeCB->setCurrentIndex(int(barcode->BarType()));
    CalcCheckSumCB->setChecked(barcode->CalcCheckSum());
    ViewTextCB->setChecked(barcode->ShowText());
    ZoomE->setText(FloatToStr(barcode->Zoom()));
    rotationRadios().Show(barcode->Rotation());
    EditText->setText(barcode->Text());
    m_updating = false;
    ExamplePB->update();
}

TvdxBarcodeRotationRadios TvdxBarcodeEditorForm::rotationRadios() const
{
    return {Rotation0RB, Rotation90RB, Rotation180RB, Rotation270RB};
}

int TvdxBarcodeEditorForm::CheckedRotation() const
{
    return rotationRadios().Checked();
}

void TvdxBarcodeEditorForm::typeChanged()
{
    if (m_updating || !m_barcode)
        return;
    const auto type = TvdxBarcode::TvdxBarcodeType(TypeCB->currentIndex());
    if (type != m_barcode->BarType()) {
        m_barcode->SetBarTypeValue(type);
        // The text is read back after the type change, so the field shows what the object now
        // holds.
        m_updating = true;
        EditText->setText(m_barcode->Text());
        m_updating = false;
    }
    ExamplePB->update();
}

void TvdxBarcodeEditorForm::storeText()
{
    if (m_updating || !m_barcode)
        return;
    m_barcode->SetText(EditText->text());
    ExamplePB->update();
}


// A line edit inserts a character on key press, so by the time of the release its text is already
// current. The event is passed on to the base class in either case, so the field still handles it.
bool TvdxBarcodeEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditText && (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        storeText();
    return TvdxBaseDialog::eventFilter(watched, event);
}

QImage TvdxBarcodeEditorForm::PreviewImage() const
{
    // A size of 0 would give a null image that cannot be painted on, hence the minimum of 1.
    const int w = qMax(1, ExamplePB->width());
    const int h = qMax(1, ExamplePB->height());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (!m_barcode)
        return img;
    TvdxBarCodeView sample;
    // Start from a full copy, then override it with the controls. The text is set again after the
    // type, the zoom field is ignored in favour of 1, and position 0, 0 leaves placement to the
    // offsets passed to Draw.
    sample.AssignAll(m_barcode);
    sample.SetBarTypeValue(TvdxBarcode::TvdxBarcodeType(qMax(0, TypeCB->currentIndex())));
    sample.SetText(m_barcode->Text());
    sample.SetZoom(1);
    sample.SetShowText(ViewTextCB->isChecked());
    sample.SetLeft(0);
    sample.SetTop(0);
    sample.SetRotation(CheckedRotation());
    sample.SetCalcCheckSum(CalcCheckSumCB->isChecked());
    constexpr double scale = 2;
    QPainterCanvas canvas(img);
    // The first draw sizes the object; the second centres it.
    {
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainterCanvas measure(scratch);
        sample.Draw(measure, scale, scale, 0, 0);
    }
    // Half the box minus half the scaled object. In a box 400 wide, an object of width 120 at
    // scale 2 covers 240, so ox is 200 - 120 = 80. An object larger than the box gets a negative
    // offset and is cropped equally on both sides.
    const double ox = w / 2.0 - sample.Width() * scale / 2;
    const double oy = h / 2.0 - sample.Height() * scale / 2;
    sample.Draw(canvas, scale, scale, ox, oy);
    return img;
}

// Accept and reject both end up here, and so does closing with Escape, so this is the one place
// where edits are committed or undone. Returning without calling the base method keeps the dialog
// open.
void TvdxBarcodeEditorForm::done(int result)
{
    if (!m_barcode) {
        TvdxBaseDialog::done(result);
        return;
    }
    if (result == QDialog::Accepted) {
        double zoom = 0;
        try {
            zoom = StrToFloatLoose(ZoomE->text());
        } catch (const Exception &) {
            // Text that is no number joins the range check below as -1. That check needs
            // isfinite() as well, because a NaN compares false with <= 0 and would slip through.
            zoom = -1;
        }
        // A zoom that is no positive number keeps the dialog open, unchanged.
        if (!std::isfinite(zoom) || zoom <= 0) {
            vdUiProvider().MessageBox(GetResStrByName(QStringLiteral("prInvProp")),
                                      GetResStrByName(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
            return;
        }
        // Nothing is written before the zoom has passed. The sample text is missing here because
        // storeText() has already put it into the object.
        m_barcode->SetExpression(CodeE->text());
        m_barcode->SetBarTypeValue(TvdxBarcode::TvdxBarcodeType(TypeCB->currentIndex()));
        m_barcode->SetCalcCheckSum(CalcCheckSumCB->isChecked());
        m_barcode->SetShowText(ViewTextCB->isChecked());
        m_barcode->SetZoom(zoom);
        m_barcode->SetRotation(CheckedRotation());
    } else if (m_snapshot) {
        // Undoes the type and text changes that were applied while the dialog was open.
        m_barcode->AssignAll(m_snapshot.get());
    }
    TvdxBaseDialog::done(result);
}
