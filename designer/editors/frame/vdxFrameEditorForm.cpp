/*
 * Edits one frame, its four lines and its drop shadow, on a private TvdxFrame that the sample
 * control draws directly. The style, width and colour boxes on the line side act as a pen:
 * changing them alters nothing until a line is toggled or the button for all lines is pressed. The
 * shadow controls write to the frame at once. Edits made through the controls end in refresh(),
 * which reads the frame back into the buttons, the shadow controls and the sample. While that
 * runs, m_updating stops the shadow handlers from writing the same values back. The caller reads
 * Frame() after OK.
 */
#include "designer/editors/frame/vdxFrameEditorForm.h"

#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "designer/controls/vdxColorComboBox.h"
#include "designer/controls/vdxFrameControls.h"
#include "platform/UiProvider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vdxFrameEditorFormImpl {

// Only suggestions: the box is editable, so other widths can be typed. The decimal comma is
// accepted by vdxParseFrameWidth().
const char *const WidthItems[] = {"0,1", "0,5", "1", "1,5", "2", "3", "4", "5"};

QComboBox *widthCombo(QWidget *parent, const char *name)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QLatin1String(name));
    cb->setEditable(true);
    for (const char *item : WidthItems)
        cb->addItem(QLatin1String(item));
    return cb;
}

QToolButton *lineButton(QWidget *parent, const char *name, const QString &text, bool checkable)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setCheckable(checkable);
    b->setFixedSize(28, 28);
    return b;
}

// Gives up to ten significant digits with a decimal point and no trailing zeros: 1.5 becomes "1.5"
// and 2.0 becomes "2". The list spells the same width "1,5", so compare widths as parsed numbers,
// not as texts.
QString widthText(double w) { return QString::number(w, 'g', 10); }

} // namespace vdxFrameEditorFormImpl

using namespace vdxFrameEditorFormImpl;

// Writes value only on success, so a caller's variable keeps its old content after false. Zero is
// a valid width; negative, infinite and NaN results are refused, and a conversion exception is
// turned into false.
bool vdxParseFrameWidth(const QString &text, double &value)
{
    try {
        const double v = StrToFloatLoose(text);
        if (!std::isfinite(v) || v < 0)
            return false;
        value = v;
        return true;
    } catch (const Exception &) {
        return false;
    }
}

TvdxFrameEditorForm::TvdxFrameEditorForm(QWidget *parent) : TvdxBaseDialog(parent), m_frame(std::make_unique<TvdxFrame>())
{
    setObjectName(QStringLiteral("vdxFrameEditorForm"));
    FrameGB = new QGroupBox(this);
    // These two act once and hold no state. The four side buttons below are checkable because each
    // shows whether its line is on.
    FrameAllB = lineButton(FrameGB, "FrameAllB", QStringLiteral("\u25a3"), false);
    FrameNoB = lineButton(FrameGB, "FrameNoB", QStringLiteral("\u25a1"), false);
    FrameTopB = lineButton(FrameGB, "FrameTopB", QStringLiteral("\u2594"), true);
    FrameBottomB = lineButton(FrameGB, "FrameBottomB", QStringLiteral("\u2581"), true);
    FrameLeftB = lineButton(FrameGB, "FrameLeftB", QStringLiteral("\u258f"), true);
    FrameRightB = lineButton(FrameGB, "FrameRightB", QStringLiteral("\u2595"), true);
    FrameSample = new TvdxFrameSampleControl(FrameGB);
    FrameSample->setObjectName(QStringLiteral("FrameSample"));
    FrameSample->setMinimumSize(140, 100);
    // The sample holds a plain pointer to the private frame. For that reason SetFrame() copies
    // into m_frame and does not replace the object.
    FrameSample->Frame = m_frame.get();
    ShadowCB = new QCheckBox(FrameGB);
    ShadowCB->setObjectName(QStringLiteral("ShadowCB"));
    ShadowWidthL = new QLabel(FrameGB);
    ShadowWidthCB = widthCombo(FrameGB, "ShadowWidthCB");
    ShadowColorL = new QLabel(FrameGB);
    ShadowColorCB = new TvdxColorComboBox(FrameGB);
    ShadowColorCB->setObjectName(QStringLiteral("ShadowColorCB"));

    LineGB = new QGroupBox(this);
    LineStyleL = new QLabel(LineGB);
    LineStyle = new TvdxLineStyleControl(LineGB);
    LineStyle->setObjectName(QStringLiteral("LineStyle"));
    LineStyle->setMinimumSize(90, 6 * LineStyle->RowHeight() + 10);
    LineWidthL = new QLabel(LineGB);
    LineWidthCB = widthCombo(LineGB, "LineWidthCB");
    LineColorL = new QLabel(LineGB);
    LineColorCB = new TvdxColorComboBox(LineGB);
    LineColorCB->setObjectName(QStringLiteral("LineColorCB"));
    HintL = new QLabel(this);
    HintL->setWordWrap(true);
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);

    auto *buttonsRow = new QHBoxLayout;
    for (QToolButton *b : {FrameAllB, FrameNoB, FrameTopB, FrameBottomB, FrameLeftB, FrameRightB})
        buttonsRow->addWidget(b);
    buttonsRow->addStretch();
    auto *frameGrid = new QGridLayout(FrameGB);
    frameGrid->addLayout(buttonsRow, 0, 0, 1, 2);
    frameGrid->addWidget(FrameSample, 1, 0, 1, 2);
    frameGrid->addWidget(ShadowCB, 2, 0, 1, 2);
    frameGrid->addWidget(ShadowWidthL, 3, 0);
    frameGrid->addWidget(ShadowWidthCB, 3, 1);
    frameGrid->addWidget(ShadowColorL, 4, 0);
    frameGrid->addWidget(ShadowColorCB, 4, 1);
    auto *lineGrid = new QGridLayout(LineGB);
    lineGrid->addWidget(LineStyleL, 0, 0, 1, 2);
    lineGrid->addWidget(LineStyle, 1, 0, 1, 2);
    lineGrid->addWidget(LineWidthL, 2, 0);
    lineGrid->addWidget(LineWidthCB, 2, 1);
    lineGrid->addWidget(LineColorL, 3, 0);
    lineGrid->addWidget(LineColorCB, 3, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(FrameGB, 3);
    top->addWidget(LineGB, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(HintL, 1);
    bottom->addWidget(OkB);
    bottom->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(bottom);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    const std::pair<QToolButton *, TvdxFrame::TvdxFrameType> toggles[] = {{FrameTopB, TvdxFrame::ftTop},
                                                                           {FrameBottomB, TvdxFrame::ftBottom},
                                                                           {FrameLeftB, TvdxFrame::ftLeft},
                                                                           {FrameRightB, TvdxFrame::ftRight}};
    for (const auto &[button, line] : toggles) {
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
        const TvdxFrame::TvdxFrameType l = line;
        // The clicked signal comes from the user only, whereas setChecked() in refresh() emits
        // toggled, so refreshing never re-enters LineToggled(). Qt has already flipped the button
        // when down arrives.
        connect(button, &QToolButton::clicked, this, [this, l](bool down) { LineToggled(l, down); });
    }
    FrameSample->OnFrameLineClicked = [this](TvdxFrame::TvdxFrameType line, bool state) { LineToggled(line, state); };
    // The pen width is checked first, so a bad number leaves the frame as it was.
    connect(FrameAllB, &QToolButton::clicked, this, [this] {
        double w = 0;
        if (!penWidth(w))
            return;
        m_frame->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
        m_frame->SetStyle(TvdxFrame::TvdxFrameStyle(LineStyle->Style()));
        m_frame->SetWidth(w);
        m_frame->SetColor(LineColorCB->Color());
        refresh();
    });
    // Clears only the line flags; this handler leaves the pen and the shadow settings alone.
    connect(FrameNoB, &QToolButton::clicked, this, [this] {
        m_frame->SetTyp({});
        refresh();
    });
    // The toggled signal also fires when refresh() calls setChecked(), so the m_updating test is
    // needed here.
    connect(ShadowCB, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        m_frame->SetDropShadow(on);
        refresh();
    });
    // Runs on every keystroke and stores each text that parses: typing "25" stores 2 and then 25.
    connect(ShadowWidthCB, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        double w = 0;
        // A text still being typed is checked again on OK.
        if (m_updating || !vdxParseFrameWidth(text, w))
            return;
        m_frame->SetShadowWidth(w);
        refresh();
    });
    ShadowColorCB->OnColorChanged = [this](QObject *) {
        if (m_updating)
            return;
        m_frame->SetShadowColor(ShadowColorCB->Color());
        refresh();
    };
    // Both calls use the controls created above, so they have to stay at the end.
    UpdateResouces();
    showFrame();
}

TvdxFrameEditorForm::~TvdxFrameEditorForm() = default;

void TvdxFrameEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(5200));
    FrameGB->setTitle(GetResStr(5201));
    LineGB->setTitle(GetResStr(5202));
    ShadowCB->setText(GetResStr(5203));
    ShadowWidthL->setText(GetResStr(5215));
    LineWidthL->setText(GetResStr(5215));
    ShadowColorL->setText(GetResStr(5214));
    LineColorL->setText(GetResStr(5214));
    LineStyleL->setText(GetResStr(5211));
    HintL->setText(GetResStr(5216));
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// A null frame keeps the current content and just shows it again.
void TvdxFrameEditorForm::SetFrame(const TvdxFrame *frame)
{
    if (frame)
        m_frame->Assign(frame);
    showFrame();
}

// Loads the pen boxes from the frame. This is kept apart from refresh() so that a pen the user has
// picked survives each toggle.
void TvdxFrameEditorForm::showFrame()
{
    m_updating = true;
    LineWidthCB->setEditText(widthText(m_frame->Width()));
    LineColorCB->SetColor(m_frame->Color());
    LineStyle->SetStyle(int(m_frame->Style()));
    // The flag is a plain bool, not a counter: refresh() sets it again and leaves it false.
    m_updating = false;
    refresh();
}

void TvdxFrameEditorForm::refresh()
{
    m_updating = true;
    const TvdxFrame::TvdxFrameTypes typ = m_frame->Typ();
    FrameTopB->setChecked(typ.testFlag(TvdxFrame::ftTop));
    FrameBottomB->setChecked(typ.testFlag(TvdxFrame::ftBottom));
    FrameLeftB->setChecked(typ.testFlag(TvdxFrame::ftLeft));
    FrameRightB->setChecked(typ.testFlag(TvdxFrame::ftRight));
    ShadowCB->setChecked(m_frame->DropShadow());
    double shown = 0;
    // The text is rewritten only when its number differs from the frame. With a shadow width of
    // 1.5, a typed "1,50" stays as it is instead of changing under the cursor; text that does not
    // parse is replaced by the stored width.
    if (!vdxParseFrameWidth(ShadowWidthCB->currentText(), shown) || shown != m_frame->ShadowWidth())
        ShadowWidthCB->setEditText(widthText(m_frame->ShadowWidth()));
    ShadowColorCB->SetColor(m_frame->ShadowColor());
    const bool shadow = m_frame->DropShadow();
    for (QWidget *w : std::initializer_list<QWidget *>{ShadowWidthCB, ShadowWidthL, ShadowColorCB, ShadowColorL})
        w->setEnabled(shadow);
    m_updating = false;
    FrameSample->update();
}

// The result is a line of the private frame, so changes through it are edits of that frame. A
// value that is not exactly one side gives null.
TvdxFrameLine *TvdxFrameEditorForm::lineOf(TvdxFrame::TvdxFrameType line) const
{
    switch (line) {
    case TvdxFrame::ftLeft: return m_frame->LeftLine();
    case TvdxFrame::ftRight: return m_frame->RightLine();
    case TvdxFrame::ftTop: return m_frame->TopLine();
    case TvdxFrame::ftBottom: return m_frame->BottomLine();
    }
    return nullptr;
}

bool TvdxFrameEditorForm::penWidth(double &width)
{
    if (vdxParseFrameWidth(LineWidthCB->currentText(), width))
        return true;
    vdUiProvider().MessageBox(GetResStrByName(QStringLiteral("prInvProp")), GetResStrByName(QStringLiteral("mbError")),
                              MB_OK | MB_ICONERROR);
    return false;
}

// Switches a line on with the current pen, or off if it already has that pen. Example: the top
// line has width 1 and the width box says 2. Clicking the pressed top button keeps the line and
// makes it 2 wide; a second click hides it.
void TvdxFrameEditorForm::LineToggled(TvdxFrame::TvdxFrameType line, bool show)
{
    TvdxFrameLine *l = lineOf(line);
    double w = 0;
    // The clicked button has already changed its look, so refresh() sets it back to what the frame
    // holds.
    if (!l || !penWidth(w)) {
        refresh();
        return;
    }
    const auto style = TvdxFrame::TvdxFrameStyle(LineStyle->Style());
    const TColor color = LineColorCB->Color();
    TvdxFrame::TvdxFrameTypes typ = m_frame->Typ();
    if (!show && l->Style() == style && l->Width() == w && l->Color() == color) {
        typ.setFlag(line, false);
    } else {
        // A shown line in another pen is restyled rather than hidden.
        typ.setFlag(line, true);
        l->SetStyle(style);
        l->SetWidth(w);
        l->SetColor(color);
    }
    m_frame->SetTyp(typ);
    refresh();
}

void TvdxFrameEditorForm::done(int result)
{
    // Cancel skips the check, so a bad width cannot keep the user in the dialog.
    if (result == QDialog::Accepted) {
        double w = 0;
        // A shadow width that is no number keeps the dialog open.
        if (m_frame->DropShadow() && !vdxParseFrameWidth(ShadowWidthCB->currentText(), w)) {
            vdUiProvider().MessageBox(GetResStrByName(QStringLiteral("prInvProp")),
                                      GetResStrByName(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
            return;
        }
        // w was filled by the check above only if the shadow is on. Without this test a frame with
        // no shadow would get width 0.
        if (m_frame->DropShadow())
            m_frame->SetShadowWidth(w);
    }
    TvdxBaseDialog::done(result);
}
