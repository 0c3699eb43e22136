/*
 * Edits a digital signature view on a private copy, with a preview above two tabs of settings.
 * SetSignature makes the copy and LoadControls fills the controls from it; from then on the
 * handlers write each change into the copy and request a repaint of the preview. While
 * LoadControls runs, m_loading keeps those handlers from writing back. The original is touched
 * only on OK, when done() assigns the copy to it, so cancelling needs no undo. At the end the
 * dialog is registered as the component editor for TvdxDigitalSignatureView.
 */
#include "designer/periphery/picture/vdxSignatureEditor.h"

#include "core/vdGraphic.h"
#include "core/vdxRes.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/periphery/picture/vdxPictureEditor.h"
#include "platform/QPainterCanvas.h"
#include "platform/UiProvider.h"
#include "report/vdFont.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_signature.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vdxSignatureEditorImpl {

const char *const TagProperty = "Tag";

// Hands back the pointer it was given with its concrete type, so a control can be created, named
// and tagged in one expression.
template <class W>
W *tagged(W *w, const char *name, int tag)
{
    w->setObjectName(QLatin1String(name));
    w->setProperty(TagProperty, tag);
    return w;
}

QFont toQFont(const TvdFont &f)
{
    QFont q(f.Name());
    // Qt accepts only point sizes above zero, so a size of 0 or less becomes 1.
    q.setPointSize(std::max(1, f.Size()));
    q.setBold(f.Style().testFlag(TvdFont::fsBold));
    q.setItalic(f.Style().testFlag(TvdFont::fsItalic));
    q.setUnderline(f.Style().testFlag(TvdFont::fsUnderline));
    q.setStrikeOut(f.Style().testFlag(TvdFont::fsStrikeOut));
    return q;
}

void fromQFont(const QFont &q, TvdFont &f)
{
    f.SetName(q.family());
    // pointSize() is -1 for a font measured in pixels; the former size is kept then.
    if (q.pointSize() > 0)
        f.SetSize(q.pointSize());
    // Starts out empty, so a style switched off in the dialog is cleared in the target as well.
    TvdFont::TFontStyles style;
    style.setFlag(TvdFont::fsBold, q.bold());
    style.setFlag(TvdFont::fsItalic, q.italic());
    style.setFlag(TvdFont::fsUnderline, q.underline());
    style.setFlag(TvdFont::fsStrikeOut, q.strikeOut());
    f.SetStyle(style);
}

} // namespace vdxSignatureEditorImpl

using namespace vdxSignatureEditorImpl;

// ---------------------------------------------------------------------------
TvdxSignaturePreview::TvdxSignaturePreview(TvdxSignatureEditorForm *form, QWidget *parent)
    : QWidget(parent), m_form(form)
{
    // The background is filled with the palette's Window colour, which is why white is set under
    // that role.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// The factor that fits the copy into the widget, never above 1. A 480 x 120 copy in a 240 x 120
// widget gives min(1, 0.5, 1) = 0.5. Zero means there is nothing to draw: no copy, or a side below
// 1, which also keeps the divisions sound.
double TvdxSignaturePreview::Scale() const
{
    const TvdxDigitalSignatureView *copy = m_form->Copy();
    if (!copy || copy->Width() < 1 || copy->Height() < 1)
        return 0;
    return std::min({1.0, double(width()) / double(copy->Width()), double(height()) / double(copy->Height())});
}

// The scaled copy, centred. With the factor 0.5 from above, 480 x 120 becomes 240 x 60 at (0, 30).
QRectF TvdxSignaturePreview::TargetRect() const
{
    const double scale = Scale();
    if (scale <= 0)
        return {};
    const double w = double(m_form->Copy()->Width()) * scale, h = double(m_form->Copy()->Height()) * scale;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void TvdxSignaturePreview::paintEvent(QPaintEvent *)
{
    TvdxDigitalSignatureView *copy = m_form->Copy();
    const double scale = Scale();
    if (!copy || scale <= 0)
        return;
    const QRectF target = TargetRect();
    QPainter p(this);
    QPainterCanvas canvas(p, CanvasKind::Screen, logicalDpiX(), logicalDpiY());
    // Drawn at a scale: the copy's own size and place stay as they are.
    try {
        // The offset takes the copy's own scaled position off again, so it lands on the target
        // wherever it sits on its page. With AbsLeft 100, scale 0.5 and a target left of 0 the
        // offset is -50, and 100 * 0.5 - 50 = 0.
        copy->Draw(canvas, scale, scale, target.left() - double(copy->AbsLeft()) * scale,
                   target.top() - double(copy->AbsTop()) * scale);
    } catch (const Exception &) {
        // A copy that cannot draw leaves the box blank.
    }
}

// ---------------------------------------------------------------------------
TvdxSignatureEditorForm::TvdxSignatureEditorForm(QWidget *owner) : TvdxBaseDialog(owner)
{
    // Controls come first, then their texts, then the connections. No copy exists until
    // SetSignature is called, so each handler that uses m_copy tests it first.
    setObjectName(QStringLiteral("vdxSignatureEditorForm"));
    setProperty(TagProperty, 6720);

    SignatureGroupBox = tagged(new QGroupBox(this), "SignatureGroupBox", 6721);
    SamplePaintBox = new TvdxSignaturePreview(this, SignatureGroupBox);
    SamplePaintBox->setObjectName(QStringLiteral("SamplePaintBox"));
    SamplePaintBox->setMinimumSize(240, 120);
    auto *previewLayout = new QVBoxLayout(SignatureGroupBox);
    previewLayout->addWidget(SamplePaintBox);

    Tabs = new QTabWidget(this);
    // Created without a parent; addTab makes the tab widget its owner. The customization page
    // below works the same way.
    auto *general = tagged(new QWidget, "GeneralTab", 6740);
    KeepAspectCheckBox = tagged(new QCheckBox(general), "KeepAspectCheckBox", 6741);
    CustomizableCheckBox = tagged(new QCheckBox(general), "CustomizableCheckBox", 6742);
    FillButton = tagged(new QPushButton(general), "FillButton", 6743);
    FrameButton = tagged(new QPushButton(general), "FrameButton", 6744);
    ImportPictureButton = tagged(new QPushButton(general), "ImportPictureButton", 6726);
    auto *generalLayout = new QGridLayout(general);
    generalLayout->addWidget(KeepAspectCheckBox, 0, 0);
    generalLayout->addWidget(CustomizableCheckBox, 1, 0);
    generalLayout->addWidget(FillButton, 0, 1);
    generalLayout->addWidget(FrameButton, 1, 1);
    generalLayout->addWidget(ImportPictureButton, 2, 1);
    generalLayout->setRowStretch(3, 1);
    Tabs->addTab(general, QString());

    auto *custom = tagged(new QWidget, "CustomizationTab", 6745);
    auto *graphicGB = tagged(new QGroupBox(custom), "GraphicGroupBox", 6722);
    // The three radio buttons share graphicGB as parent, which is what makes Qt treat them as one
    // exclusive group. Moving one to another parent would let two be checked at once.
    gtNoRadioButton = tagged(new QRadioButton(graphicGB), "gtNoRadioButton", 6723);
    gtImportedRadioButton = tagged(new QRadioButton(graphicGB), "gtImportedRadioButton", 6724);
    gtNameRadioButton = tagged(new QRadioButton(graphicGB), "gtNameRadioButton", 6725);
    ImpotrGraphicButton = new QToolButton(graphicGB);
    ImpotrGraphicButton->setObjectName(QStringLiteral("ImpotrGraphicButton"));
    ImpotrGraphicButton->setText(QStringLiteral("..."));
    auto *graphicLayout = new QGridLayout(graphicGB);
    graphicLayout->addWidget(gtNoRadioButton, 0, 0);
    graphicLayout->addWidget(gtImportedRadioButton, 1, 0);
    graphicLayout->addWidget(ImpotrGraphicButton, 1, 1);
    graphicLayout->addWidget(gtNameRadioButton, 2, 0);

    auto *textGB = tagged(new QGroupBox(custom), "TextGroupBox", 6735);
    NameCheckBox = tagged(new QCheckBox(textGB), "NameCheckBox", 6727);
    LocationCheckBox = tagged(new QCheckBox(textGB), "LocationCheckBox", 6728);
    DistinguishedNameCheckBox = tagged(new QCheckBox(textGB), "DistinguishedNameCheckBox", 6729);
    LogoCheckBox = tagged(new QCheckBox(textGB), "LogoCheckBox", 6730);
    ImportLogoButton = new QToolButton(textGB);
    ImportLogoButton->setObjectName(QStringLiteral("ImportLogoButton"));
    ImportLogoButton->setText(QStringLiteral("..."));
    DateCheckBox = tagged(new QCheckBox(textGB), "DateCheckBox", 6731);
    ReasonCheckBox = tagged(new QCheckBox(textGB), "ReasonCheckBox", 6732);
    ProgramVersionCheckBox = tagged(new QCheckBox(textGB), "ProgramVersionCheckBox", 6733);
    LabelsCheckBox = tagged(new QCheckBox(textGB), "LabelsCheckBox", 6734);
    auto *textLayout = new QGridLayout(textGB);
    textLayout->addWidget(NameCheckBox, 0, 0);
    textLayout->addWidget(LocationCheckBox, 1, 0);
    textLayout->addWidget(DistinguishedNameCheckBox, 2, 0);
    textLayout->addWidget(LogoCheckBox, 3, 0);
    textLayout->addWidget(ImportLogoButton, 3, 1);
    textLayout->addWidget(DateCheckBox, 0, 2);
    textLayout->addWidget(ReasonCheckBox, 1, 2);
    textLayout->addWidget(ProgramVersionCheckBox, 2, 2);
    textLayout->addWidget(LabelsCheckBox, 3, 2);

    auto *layoutGB = tagged(new QGroupBox(custom), "LayoutGroupBox", 6736);
    RTLCheckBox = tagged(new QCheckBox(layoutGB), "RTLCheckBox", 6737);
    FontButton = tagged(new QPushButton(layoutGB), "FontButton", 0);
    auto *layoutLayout = new QHBoxLayout(layoutGB);
    layoutLayout->addWidget(RTLCheckBox);
    layoutLayout->addWidget(FontButton, 1);

    auto *customLayout = new QVBoxLayout(custom);
    auto *customTop = new QHBoxLayout;
    customTop->addWidget(graphicGB);
    customTop->addWidget(textGB, 1);
    customLayout->addLayout(customTop);
    customLayout->addWidget(layoutGB);
    Tabs->addTab(custom, QString());

    OkButton = tagged(new QPushButton(this), "OkButton", 1);
    OkButton->setDefault(true);
    CancelButton = tagged(new QPushButton(this), "CancelButton", 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *main = new QVBoxLayout(this);
    main->addWidget(SignatureGroupBox, 1);
    main->addWidget(Tabs);
    main->addLayout(buttons);
    resize(520, 460);

    SetHelpOnF1(false);
    // Sets tooltips on buttons created above, so it cannot move further up.
    UpdateResouces();

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // toggled also fires when code calls setChecked, not just on a click; storeFlags therefore
    // tests m_loading.
    for (QCheckBox *cb : {NameCheckBox, LocationCheckBox, DistinguishedNameCheckBox, LogoCheckBox, DateCheckBox,
                          ReasonCheckBox, ProgramVersionCheckBox, LabelsCheckBox, RTLCheckBox})
        connect(cb, &QCheckBox::toggled, this, [this] { storeFlags(); });
    // Choosing one radio button toggles two, the new one and the old one, so storeFlags runs
    // twice. That does no harm, as each run writes the complete state.
    for (QRadioButton *rb : {gtNoRadioButton, gtImportedRadioButton, gtNameRadioButton})
        connect(rb, &QRadioButton::toggled, this, [this] { storeFlags(); });
    // This option and the next belong to the view itself and not to its CustomData, so they have
    // handlers of their own outside storeFlags.
    connect(KeepAspectCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading || !m_copy)
            return;
        if (m_copy->KeepAspectRatio() != on)
            m_copy->SetKeepAspectRatio(on);
        changed();
    });
    connect(CustomizableCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading || !m_copy)
            return;
        if (m_copy->Customizable() != on)
            m_copy->SetCustomizable(on);
        changed();
    });
    // The number picks the target in ImportPicture: 0 the view's own picture, 1 the name picture,
    // 2 the logo.
    connect(ImportPictureButton, &QPushButton::clicked, this, [this] { ImportPicture(0); });
    connect(ImpotrGraphicButton, &QToolButton::clicked, this, [this] { ImportPicture(1); });
    connect(ImportLogoButton, &QToolButton::clicked, this, [this] { ImportPicture(2); });
    connect(FillButton, &QPushButton::clicked, this, &TvdxSignatureEditorForm::EditFill);
    connect(FrameButton, &QPushButton::clicked, this, &TvdxSignatureEditorForm::EditFrame);
    connect(FontButton, &QPushButton::clicked, this, &TvdxSignatureEditorForm::EditFont);
}

TvdxSignatureEditorForm::~TvdxSignatureEditorForm() = default;

// Returns a reference to one function object shared by all forms, so assigning to it replaces the
// font dialog for the whole program. The default is built on the first call.
TvdxSignatureEditorForm::TvdxFontDialog &TvdxSignatureEditorForm::FontDialog()
{
    static TvdxFontDialog dialog = [](QWidget *parent, TvdFont &font) {
        // Without a screen nobody could answer the dialog, so it reports a cancel.
        if (QtUiProvider::IsHeadless())
            return false;
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, toQFont(font), parent);
        // The font passed in is written only after OK; on cancel it stays exactly as it came.
        if (ok)
            fromQFont(chosen, font);
        return ok;
    };
    return dialog;
}

void TvdxSignatureEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    ImpotrGraphicButton->setToolTip(GetResStr(6726));
    ImportLogoButton->setToolTip(GetResStr(6726));
    // FontButton gets only a hint here; its caption is the font's name, set by LoadControls.
    FontButton->setToolTip(GetResStr(6397));
}

// Keeps a borrowed pointer to the original, which must live until the dialog is done, and starts a
// fresh copy. Null drops the copy: the controls then keep their state, and the handlers do
// nothing.
void TvdxSignatureEditorForm::SetSignature(TvdxDigitalSignatureView *signature)
{
    m_signature = signature;
    m_copy.reset();
    if (signature) {
        m_copy = std::make_unique<TvdxDigitalSignatureView>();
        m_copy->Assign(signature);
        m_copy->SetvdComponentState(signature->vdComponentState());
    }
    LoadControls();
}

void TvdxSignatureEditorForm::LoadControls()
{
    if (!m_copy)
        return;
    // Without this flag the first setChecked that changes a box would run storeFlags, which writes
    // all controls, and those not yet loaded would overwrite the copy with stale values. There
    // must be no return before the flag is cleared below.
    m_loading = true;
    const TvdxCustomSignatureData *d = m_copy->CustomData();
    KeepAspectCheckBox->setChecked(m_copy->KeepAspectRatio());
    CustomizableCheckBox->setChecked(m_copy->Customizable());
    // Qt ignores unchecking the active button of an exclusive group, so the false calls may have
    // no effect; the one true call moves the selection and switches the old button off.
    gtNoRadioButton->setChecked(d->GraphicType() == TvdxCustomSignatureData::gtNo);
    gtImportedRadioButton->setChecked(d->GraphicType() == TvdxCustomSignatureData::gtImported);
    gtNameRadioButton->setChecked(d->GraphicType() == TvdxCustomSignatureData::gtName);
    NameCheckBox->setChecked(d->ShowName());
    LocationCheckBox->setChecked(d->ShowLocation());
    DistinguishedNameCheckBox->setChecked(d->ShowDistinguishedName());
    LogoCheckBox->setChecked(d->ShowLogo());
    DateCheckBox->setChecked(d->ShowDate());
    ReasonCheckBox->setChecked(d->ShowReason());
    ProgramVersionCheckBox->setChecked(d->ShowProgramVersion());
    LabelsCheckBox->setChecked(d->ShowLabels());
    RTLCheckBox->setChecked(d->RTL());
    FontButton->setText(m_copy->Font()->Name());
    QFont f = toQFont(*m_copy->Font());
    // The caption shows the signature's font face and style at the button's own size, so a 48
    // point font does not blow the button up. The 9 applies when the button's font is measured in
    // pixels and pointSize() is -1.
    f.setPointSize(FontButton->font().pointSize() > 0 ? FontButton->font().pointSize() : 9);
    FontButton->setFont(f);
    m_loading = false;
    // The handlers were muted during loading, so the repaint is requested here.
    SamplePaintBox->update();
}

// Writes all flags from the controls, not just the one toggled, so the controls must already
// mirror the copy. A new check box needs a line here, one in LoadControls and a place in the
// connect list.
void TvdxSignatureEditorForm::storeFlags()
{
    if (m_loading || !m_copy)
        return;
    TvdxCustomSignatureData *d = m_copy->CustomData();
    d->SetShowName(NameCheckBox->isChecked());
    d->SetShowLocation(LocationCheckBox->isChecked());
    d->SetShowDistinguishedName(DistinguishedNameCheckBox->isChecked());
    d->SetShowLogo(LogoCheckBox->isChecked());
    d->SetShowDate(DateCheckBox->isChecked());
    d->SetShowReason(ReasonCheckBox->isChecked());
    d->SetShowProgramVersion(ProgramVersionCheckBox->isChecked());
    d->SetShowLabels(LabelsCheckBox->isChecked());
    d->SetRTL(RTLCheckBox->isChecked());
    // With no radio button checked the graphic type stays as it was.
    if (gtNoRadioButton->isChecked())
        d->SetGraphicType(TvdxCustomSignatureData::gtNo);
    else if (gtImportedRadioButton->isChecked())
        d->SetGraphicType(TvdxCustomSignatureData::gtImported);
    else if (gtNameRadioButton->isChecked())
        d->SetGraphicType(TvdxCustomSignatureData::gtName);
    changed();
}

void TvdxSignatureEditorForm::changed()
{
    // update() only queues a repaint, so several changes within one event end in a single drawing.
    SamplePaintBox->update();
}

// Runs the picture dialog on one of the copy's three pictures. Its OK changes only the copy; the
// original follows when this dialog is accepted too.
void TvdxSignatureEditorForm::ImportPicture(int which)
{
    if (!m_copy)
        return;
    // Any value other than 0 or 1 means the logo.
    TPicture *picture = which == 0   ? m_copy->Picture()
                        : which == 1 ? m_copy->CustomData()->NamePicture()
                                     : m_copy->CustomData()->LogoPicture();
    if (!picture || !vdxEditPicture(picture))
        return;
    // Only the view's own picture goes to the designer's cache, and only when the dialog was
    // opened with a designer. The copy is what gets registered, since the original still holds the
    // old picture.
    if (which == 0 && ReportDesigner)
        ReportDesigner->AddPictureToCache(m_copy.get());
    changed();
}

void TvdxSignatureEditorForm::EditFill()
{
    if (!m_copy)
        return;
    TvdxFillEditorForm form(this);
    form.SetFill(m_copy->Fill());
    // An accepted dialog that returns no fill is treated like a cancel, because both calls below
    // need one.
    if (vdUiProvider().ShowModal(form) != mrOk || !form.Fill())
        return;
    // The user may have switched to another kind of fill, so the type is derived from the result
    // and set before the fill itself.
    m_copy->SetFillType(vdxGetFillType(form.Fill()));
    m_copy->SetFill(form.Fill());
    changed();
}

// The frame dialog's result is put into the copy only after mrOk.
void TvdxSignatureEditorForm::EditFrame()
{
    if (!m_copy)
        return;
    TvdxFrameEditorForm form(this);
    form.SetFrame(m_copy->Frame());
    if (vdUiProvider().ShowModal(form) != mrOk)
        return;
    m_copy->SetFrame(form.Frame());
    changed();
}

void TvdxSignatureEditorForm::EditFont()
{
    if (!m_copy)
        return;
    // The dialog works on a local font, so cancelling leaves the copy's font alone.
    TvdFont font;
    font.Assign(m_copy->Font());
    // An empty function object means there is no dialog to ask, and nothing changes.
    if (!FontDialog() || !FontDialog()(this, font))
        return;
    m_copy->Font()->Assign(&font);
    // Renews the button's caption and typeface, which show the font just chosen.
    LoadControls();
    changed();
}

// QDialog's accept() and reject() both end here, which makes it the one place where the form
// writes back. The assignment comes before the base call, so the original is up to date when the
// dialog closes.
void TvdxSignatureEditorForm::done(int result)
{
    if (result == QDialog::Accepted && m_signature && m_copy)
        m_signature->Assign(m_copy.get());
    TvdxBaseDialog::done(result);
}

bool vdxEditSignature(TvdxDigitalSignatureView *signature, TvdxCustomDesigner *designer)
{
    if (!signature)
        return false;
    TvdxSignatureEditorForm form;
    form.SetSignature(signature);
    // May be null; ImportPicture then skips the picture cache.
    form.ReportDesigner = designer;
    if (vdUiProvider().ShowModal(form) != mrOk)
        return false;
    // Answered without the dialog closing itself: write the copy back here.
    if (form.result() != QDialog::Accepted)
        signature->Assign(form.Copy());
    return true;
}

// A component of another class makes the cast null, and vdxEditSignature answers that with false.
bool TvdxSignatureEditor::Edit()
{
    return vdxEditSignature(qobject_cast<TvdxDigitalSignatureView *>(FComponent), FDesigner);
}

namespace vdxSignatureEditorImpl {

// Ties the editor to the class through its meta-object and passes a function that creates the
// editor when needed.
void registerSignatureEditor()
{
    vdxComponentEditorRegistry().Register(&TvdxDigitalSignatureView::staticMetaObject,
                                          &vdxNewComponentEditor<TvdxSignatureEditor>);
}

// Runs the registration while the program or library is being loaded, so no start-up code has to
// call it. It must not rely on a QApplication existing yet.
Q_CONSTRUCTOR_FUNCTION(registerSignatureEditor)

} // namespace vdxSignatureEditorImpl
