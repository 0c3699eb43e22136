/*
 * Builds a dialog that edits three fills side by side, one per tab, and draws the active one as a
 * sample. User changes go straight from a control into its fill, and the sample is then repainted
 * from that fill. In the other direction loadControls copies the fills into the controls, with
 * m_updating set so that the controls' signals do not write back. The caller passes a fill in
 * through SetFill and reads the result through Fill, which follows the active tab.
 */
#include "designer/editors/fill/vdxFillEditorForm.h"

#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "designer/controls/vdxColorComboBox.h"
#include "platform/QPainterCanvas.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_fill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace vdxFillEditorFormImpl {

// The row number in the combo box is cast directly to the brush style and back, so the order here
// must stay that of the enum. The strings are resource names, translated in UpdateResouces.
const char *const BrushKeys[] = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                 "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
// Row order must match TvdxGradientStyle, for the same cast.
const char *const GradientKeys[] = {"gsHorizontal", "gsVertical",   "gsElliptic",
                                    "gsRectangle",  "gsVertCenter", "gsHorizCenter"};
// Row order must match TvdxGlassFillOrientation.
const char *const GlassKeys[] = {"foVertical", "foHorizontal", "foVerticalMirror", "foHorizontalMirror"};

// Paints the form's sample.
class FillSampleBox : public QWidget {
public:
    FillSampleBox(TvdxFillEditorForm *form, QWidget *parent) : QWidget(parent), m_form(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The image is rendered anew on each paint and nothing is cached, so a plain update() is
        // enough to show a changed fill.
        QPainter p(this);
        p.drawImage(0, 0, m_form->SampleImage());
    }

private:
    TvdxFillEditorForm *m_form;
};

// Ten significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, and 1.0 as 1.
QString blendText(double v) { return QString::number(v, 'g', 10); }

} // namespace vdxFillEditorFormImpl

using namespace vdxFillEditorFormImpl;

// The fills are created before any widget because the handlers and the closing loadControls call
// dereference them.
TvdxFillEditorForm::TvdxFillEditorForm(QWidget *parent)
    : TvdxBaseDialog(parent), m_brush(std::make_unique<TvdxBrushFill>()),
      m_gradient(std::make_unique<TvdxGradientFill>()), m_glass(std::make_unique<TvdxGlassFill>())
{
    setObjectName(QStringLiteral("vdxFillEditorForm"));
    // This editor has neither a help topic nor a mirrored layout.
    SetHelpOnF1(false);
    SetMirrorsRightToLeft(false);
    Tabs = new QTabWidget(this);
    BrushTS = new QWidget;
    GradientTS = new QWidget;
    GlassTS = new QWidget;
    Tabs->addTab(BrushTS, QString());
    Tabs->addTab(GradientTS, QString());
    Tabs->addTab(GlassTS, QString());
    for (int i = 0; i < 12; ++i)
        Labels << new QLabel(this);

    BrushStyleCB = new QComboBox(BrushTS);
    BrushBackColorCB = new TvdxColorComboBox(BrushTS);
    BrushForeColorCB = new TvdxColorComboBox(BrushTS);
    for (TvdxColorComboBox *c : {BrushBackColorCB, BrushForeColorCB})
        c->SetShowColorName(true);
    auto *brushForm = new QFormLayout(BrushTS);
    brushForm->addRow(Labels[0], BrushStyleCB);
    brushForm->addRow(Labels[1], BrushBackColorCB);
    brushForm->addRow(Labels[2], BrushForeColorCB);

    GradientStyleCB = new QComboBox(GradientTS);
    GradientStartColorCB = new TvdxColorComboBox(GradientTS);
    GradientEndColorCB = new TvdxColorComboBox(GradientTS);
    for (TvdxColorComboBox *c : {GradientStartColorCB, GradientEndColorCB})
        c->SetShowColorName(true);
    auto *gradientForm = new QFormLayout(GradientTS);
    gradientForm->addRow(Labels[3], GradientStyleCB);
    gradientForm->addRow(Labels[4], GradientStartColorCB);
    gradientForm->addRow(Labels[5], GradientEndColorCB);

    GlassOrientationCB = new QComboBox(GlassTS);
    GlassColorCB = new TvdxColorComboBox(GlassTS);
    GlassColorCB->SetShowColorName(true);
    GlassBlendE = new QLineEdit(GlassTS);
    GlassBlendE->setObjectName(QStringLiteral("GlassBlendE"));
    GlassHatchCB = new QCheckBox(GlassTS);
    auto *glassForm = new QFormLayout(GlassTS);
    glassForm->addRow(Labels[6], GlassOrientationCB);
    glassForm->addRow(Labels[7], GlassColorCB);
    glassForm->addRow(Labels[8], GlassBlendE);
    glassForm->addRow(GlassHatchCB);

    PaintBox1 = new FillSampleBox(this, this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setFixedSize(120, 80);
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);
    auto *top = new QHBoxLayout;
    top->addWidget(Tabs, 1);
    top->addWidget(PaintBox1, 0, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    // Every control writes its fill at once and repaints the sample.
    auto changed = [this](auto write) {
        // The generic parameter pack swallows the arguments, so one wrapper fits signals with an
        // int, a bool or nothing as well as the OnColorChanged callbacks.
        return [this, write](auto &&...) {
            // Set while code, not the user, changes the controls; without this test a refill would
            // overwrite the fills.
            if (m_updating)
                return;
            write();
            PaintBox1->update();
        };
    };
    // currentIndex is -1 when no row is selected; qMax turns that into 0, the first style, so the
    // cast never sees a negative value.
    connect(BrushStyleCB, &QComboBox::currentIndexChanged, this,
            changed([this] { m_brush->SetStyle(TvdxCustomFill::TBrushStyle(qMax(0, BrushStyleCB->currentIndex()))); }));
    BrushBackColorCB->OnColorChanged = changed([this] { m_brush->SetBackColor(BrushBackColorCB->Color()); });
    BrushForeColorCB->OnColorChanged = changed([this] { m_brush->SetForeColor(BrushForeColorCB->Color()); });
    connect(GradientStyleCB, &QComboBox::currentIndexChanged, this, changed([this] {
                m_gradient->SetGradientStyle(TvdxGradientFill::TvdxGradientStyle(qMax(0, GradientStyleCB->currentIndex())));
            }));
    GradientStartColorCB->OnColorChanged = changed([this] { m_gradient->SetStartColor(GradientStartColorCB->Color()); });
    GradientEndColorCB->OnColorChanged = changed([this] { m_gradient->SetEndColor(GradientEndColorCB->Color()); });
    connect(GlassOrientationCB, &QComboBox::currentIndexChanged, this, changed([this] {
                m_glass->SetOrientation(
                    TvdxGlassFill::TvdxGlassFillOrientation(qMax(0, GlassOrientationCB->currentIndex())));
            }));
    GlassColorCB->OnColorChanged = changed([this] { m_glass->SetColor(GlassColorCB->Color()); });
    connect(GlassHatchCB, &QCheckBox::toggled, this, changed([this] { m_glass->SetHatch(GlassHatchCB->isChecked()); }));
    // Fires on Enter or when the edit loses focus. A bad number is ignored silently here: the fill
    // keeps its last good blend and the typed text stays in the edit.
    connect(GlassBlendE, &QLineEdit::editingFinished, this, changed([this] { readBlend(false); }));
    // Fill() depends on the current tab, so switching tabs changes the sample although no fill was
    // edited.
    connect(Tabs, &QTabWidget::currentChanged, PaintBox1, [this] { PaintBox1->update(); });
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // Must run before loadControls: it creates the combo rows, and selecting a row in an empty
    // combo box has no effect.
    UpdateResouces();
    loadControls();
}

TvdxFillEditorForm::~TvdxFillEditorForm() = default;

// Can run again at any time to change the language; the selected rows survive it. Resource numbers
// are consecutive: tabs take 6101 to 6103 and the labels 6104 to 6112.
void TvdxFillEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    // Clearing and refilling a combo box emits currentIndexChanged, which would otherwise reset
    // the style in the fill to the first row.
    m_updating = true;
    setWindowTitle(GetResStr(6100));
    for (int i = 0; i < 3; ++i)
        Tabs->setTabText(i, GetResStr(6101 + i));
    for (int i = 0; i < 9; ++i)
        Labels[i]->setText(GetResStr(6104 + i));
    GlassHatchCB->setText(GetResStr(6113));
    const auto fill = [](QComboBox *cb, const auto &keys) {
        // clear() drops the selection, so the row is remembered and restored afterwards. On the
        // first call it is -1, and loadControls selects the real row.
        const int at = cb->currentIndex();
        cb->clear();
        for (const char *k : keys)
            cb->addItem(GetResStrByName(QLatin1String(k)));
        cb->setCurrentIndex(at);
    };
    fill(BrushStyleCB, BrushKeys);
    fill(GradientStyleCB, GradientKeys);
    fill(GlassOrientationCB, GlassKeys);
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
    m_updating = false;
}

void TvdxFillEditorForm::loadControls()
{
    // setCurrentIndex and setChecked emit the same signals as a user's edit, so the handlers are
    // held off until all controls agree with the fills.
    m_updating = true;
    BrushStyleCB->setCurrentIndex(int(m_brush->Style()));
    BrushBackColorCB->SetColor(m_brush->BackColor());
    BrushForeColorCB->SetColor(m_brush->ForeColor());
    GradientStyleCB->setCurrentIndex(int(m_gradient->GradientStyle()));
    GradientStartColorCB->SetColor(m_gradient->StartColor());
    GradientEndColorCB->SetColor(m_gradient->EndColor());
    GlassOrientationCB->setCurrentIndex(int(m_glass->Orientation()));
    GlassColorCB->SetColor(m_glass->Color());
    GlassBlendE->setText(blendText(m_glass->Blend()));
    GlassHatchCB->setChecked(m_glass->Hatch());
    m_updating = false;
    // The handlers that normally repaint were held off above, so the sample is refreshed here.
    PaintBox1->update();
}

// Returns the live object, not a copy. The dialog keeps ownership, so a caller must copy what it
// needs before the form is destroyed.
TvdxCustomFill *TvdxFillEditorForm::Fill() const
{
    switch (Tabs->currentIndex()) {
    case 1: return m_gradient.get();
    case 2: return m_glass.get();
    default: return m_brush.get();
    }
}

// A null fill or one of another kind matches no branch: the fills and the tab stay as they were
// and the controls are merely reloaded.
void TvdxFillEditorForm::SetFill(const TvdxCustomFill *fill)
{
    if (auto *b = qobject_cast<const TvdxBrushFill *>(fill)) {
        m_brush->Assign(b);
        Tabs->setCurrentIndex(0);
    } else if (auto *g = qobject_cast<const TvdxGradientFill *>(fill)) {
        m_gradient->Assign(g);
        // In simple mode the gradient is still copied, but the brush tab stays in front, so Fill()
        // returns the brush.
        Tabs->setCurrentIndex(m_simple ? 0 : 1);
    } else if (auto *gl = qobject_cast<const TvdxGlassFill *>(fill)) {
        m_glass->Assign(gl);
        Tabs->setCurrentIndex(m_simple ? 0 : 2);
    }
    loadControls();
}

void TvdxFillEditorForm::SetIsSimpleFill(bool value)
{
    m_simple = value;
    // The brush tab is selected before the others are hidden, so Fill() cannot go on returning a
    // fill whose tab is gone. Passing false shows the tabs again without changing the selection.
    if (value)
        Tabs->setCurrentIndex(0);
    Tabs->setTabVisible(1, !value);
    Tabs->setTabVisible(2, !value);
}

// Moves the typed blend into the glass fill and tells whether it was a usable number. On failure
// the fill is not touched; complain decides whether the user gets a message.
bool TvdxFillEditorForm::readBlend(bool complain)
{
    double v = 0;
    bool ok = true;
    try {
        v = StrToFloatLoose(GlassBlendE->text());
        // Text may convert to infinity or NaN without an exception, so those are refused
        // separately.
        ok = std::isfinite(v);
    } catch (const Exception &) {
        ok = false;
    }
    if (ok) {
        m_glass->SetBlend(v);
    } else if (complain) {
        vdUiProvider().MessageBox(GetResStrByName(QStringLiteral("prInvProp")), GetResStrByName(QStringLiteral("mbError")),
                                  MB_OK | MB_ICONERROR);
    }
    return ok;
}

QImage TvdxFillEditorForm::SampleImage() const
{
    const int w = PaintBox1->width();
    const int h = PaintBox1->height();
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels, which would show through wherever the fill paints
    // nothing.
    img.fill(Qt::white);
    {
        // The inner block ends the canvas before the QPainter below opens on the same image; Qt
        // allows one active painter per paint device.
        QPainterCanvas canvas(img);
        Fill()->Draw(canvas, 0, 0, w, h, 1, 1);
    }
    QPainter p(&img);
    const TColor shadow = ColorToRGB(clBtnShadow);
    // TColor keeps red in the lowest byte, so 0x0000FF becomes QColor(255, 0, 0).
    p.setPen(QColor(shadow & 0xFF, (shadow >> 8) & 0xFF, (shadow >> 16) & 0xFF));
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel beyond the given size. For the 120
    // by 80 box, 119 by 79 puts the right and bottom edges on the last column and row.
    p.drawRect(0, 0, w - 1, h - 1);
    return img;
}

// OK and Cancel both end here through accept and reject. The blend is checked only when the glass
// tab is active, so bad text on another tab's page does not block OK, and Cancel always passes.
void TvdxFillEditorForm::done(int result)
{
    // The blend is read on OK too, not only when its edit loses focus; a bad
    // one keeps the dialog open.
    if (result == QDialog::Accepted && Fill() == m_glass.get() && !readBlend(true))
        return;
    TvdxBaseDialog::done(result);
}
