/*
 * Shows the designer window's preferences and writes them back on OK. The values are copied from
 * the window, its workspace and its code memo into the controls, and the three colours into
 * members that act as pending copies. OK first checks the numbers and writes nothing while one of
 * them is wrong, which also keeps the dialog open. Restoring the defaults takes another way: it
 * changes the window at once and closes the dialog without writing the controls. Workspace and
 * code memo may be absent, so code that uses them tests for that.
 */
#include "designer/periphery/options/vdxOptionsEditor.h"

#include "core/vdBaseForm.h"
#include "core/vdFormatSettings.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/Exception.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vdxOptionsEditor {

QString res(int id) { return GetResStr(id); }

// Twelve significant digits hide the noise of binary fractions, so 0.1 is shown as "0.1". The 'g'
// format also drops trailing zeros, and the decimal sign is a point whatever the locale.
QString decimalText(long double v) { return QString::number(double(v), 'g', 12); }

// These are only suggestions. The box is editable, and ApplyValues accepts other whole sizes from
// 1 up.
const int kFontSizes[] = {8, 9, 10, 11, 12, 14};

QComboBox *sizeBox(QWidget *parent)
{
    auto *cb = new QComboBox(parent);
    cb->setEditable(true);
    for (int s : kFontSizes)
        cb->addItem(QString::number(s));
    return cb;
}

QComboBox *fontBox(QWidget *parent)
{
    auto *cb = new QComboBox(parent);
    cb->setEditable(true);
    cb->addItems(QFontDatabase::families());
    return cb;
}

// The search ignores case, so "tahoma" selects the listed "Tahoma". A value that is not listed,
// such as size 13, is put in as free text, which needs an editable box.
void setComboText(QComboBox *cb, const QString &text)
{
    const int i = cb->findText(text, Qt::MatchFixedString);
    if (i >= 0)
        cb->setCurrentIndex(i);
    else
        cb->setEditText(text);
}

QPixmap swatch(TColor color, QSize size)
{
    QPixmap pm(size);
    // A new pixmap has undefined contents, so it is cleared before the painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(toQColor(clGray));
    p.setBrush(toQColor(color));
    // The outline of a rectangle reaches one pixel past its width and height. For a swatch of 161
    // by 21 the rectangle is 160 by 20, which keeps the right and bottom edges inside.
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return pm;
}

// A number read under a label; the label names it in the message.
struct NumberError {
    QString label, text;
};

} // namespace vdxOptionsEditor

TvdxOptionsEditor::TvdxOptionsEditor(TvdxDesignerForm *owner) : TvdxBaseDialog(owner), FOwner(owner)
{
    setObjectName(QStringLiteral("TvdxOptionsEditor"));
    setProperty("Tag", 3000);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The order matters: the controls must exist before their texts can be set and their values
    // loaded.
    buildUi();
    UpdateResouces();
    LoadValues();
}

// The size at 96 PPI is 161 by 21 and grows with the density; at 192 PPI it is 322 by 42.
QSize TvdxOptionsEditor::SwatchSize(int ppi) { return QSize(RoundInt(161.0 * ppi / 96), RoundInt(21.0 * ppi / 96)); }

void TvdxOptionsEditor::buildUi()
{
    using namespace vdxOptionsEditor;
    auto check = [](int id, QWidget *parent) { return vdxTag(new QCheckBox(parent), id); };
    auto *outer = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    outer->addLayout(columns);

    auto *grid = vdxTag(new QGroupBox(this), 3001);
    auto *gl = new QGridLayout(grid);
    CMRB = vdxTag(new QRadioButton(grid), 3018);
    InchesRB = vdxTag(new QRadioButton(grid), 3019);
    PixelsRB = vdxTag(new QRadioButton(grid), 3020);
    CME = new QLineEdit(grid);
    InchesE = new QLineEdit(grid);
    PixelsE = new QLineEdit(grid);
    DialogFormE = new QLineEdit(grid);
    gl->addWidget(vdxTag(new QLabel(grid), 3002), 0, 0);
    gl->addWidget(vdxTag(new QLabel(grid), 3003), 0, 1);
    int row = 1;
    // Each turn puts a radio button, its edit and its unit label on one row. The rows are 1 to 3,
    // so row is 4 for the dialog grid below, and the check boxes follow from row 5.
    for (auto [rb, e, unit] : {std::tuple{CMRB, CME, 3013}, std::tuple{InchesRB, InchesE, 3014},
                               std::tuple{PixelsRB, PixelsE, 3015}}) {
        gl->addWidget(rb, row, 0);
        gl->addWidget(e, row, 1);
        gl->addWidget(vdxTag(new QLabel(grid), unit), row, 2);
        ++row;
    }
    gl->addWidget(vdxTag(new QLabel(grid), 3004), row, 0);
    gl->addWidget(DialogFormE, row, 1);
    gl->addWidget(vdxTag(new QLabel(grid), 3016), row++, 2);
    ShowGridCB = check(3021, grid);
    AlignGridCB = check(3022, grid);
    GuidesStickCB = check(6598, grid);
    GuidesAsAnchorCB = check(6599, grid);
    for (QCheckBox *cb : {ShowGridCB, AlignGridCB, GuidesStickCB, GuidesAsAnchorCB})
        gl->addWidget(cb, row++, 0, 1, 3);
    left->addWidget(grid);

    auto *fonts = vdxTag(new QGroupBox(this), 3006);
    auto *fl = new QGridLayout(fonts);
    CodeWindowFontCB = fontBox(fonts);
    CodeWindowSizeCB = sizeBox(fonts);
    MemoEditorFontCB = fontBox(fonts);
    MemoEditorSizeCB = sizeBox(fonts);
    fl->addWidget(vdxTag(new QLabel(fonts), 3007), 0, 0);
    fl->addWidget(vdxTag(new QLabel(fonts), 3009), 0, 1);
    fl->addWidget(CodeWindowFontCB, 1, 0);
    fl->addWidget(CodeWindowSizeCB, 1, 1);
    fl->addWidget(vdxTag(new QLabel(fonts), 3008), 2, 0);
    fl->addWidget(vdxTag(new QLabel(fonts), 3010), 2, 1);
    fl->addWidget(MemoEditorFontCB, 3, 0);
    fl->addWidget(MemoEditorSizeCB, 3, 1);
    ObjectFontCB = check(3024, fonts);
    fl->addWidget(ObjectFontCB, 4, 0, 1, 2);
    left->addWidget(fonts);

    auto *colors = vdxTag(new QGroupBox(this), 3011);
    auto *cl = new QGridLayout(colors);
    WorkspaceB = vdxTag(new QPushButton(colors), 3025);
    ToolB = vdxTag(new QPushButton(colors), 3026);
    IntersectionsB = vdxTag(new QPushButton(colors), 3107);
    // The three labels have no text. They show the colours as pixmaps, which SetSwatchColors
    // draws.
    WorkspacePB = new QLabel(colors);
    ToolPB = new QLabel(colors);
    IntersectionsPB = new QLabel(colors);
    cl->addWidget(WorkspaceB, 0, 0);
    cl->addWidget(WorkspacePB, 0, 1);
    cl->addWidget(ToolB, 1, 0);
    cl->addWidget(ToolPB, 1, 1);
    cl->addWidget(IntersectionsB, 2, 0);
    cl->addWidget(IntersectionsPB, 2, 1);
    LCDCB = check(3027, colors);
    cl->addWidget(LCDCB, 3, 0, 1, 2);
    right->addWidget(colors);

    auto *other = vdxTag(new QGroupBox(this), 3005);
    auto *ol = new QGridLayout(other);
    EditAfterInsCB = check(3023, other);
    FreeBandsCB = check(3028, other);
    GapE = new QLineEdit(other);
    BandsCaptionsCB = check(3032, other);
    StartupCB = check(3030, other);
    EGuidAcc = new QLineEdit(other);
    EnableWorkspaceHints = check(6610, other);
    ol->addWidget(EditAfterInsCB, 0, 0, 1, 3);
    ol->addWidget(FreeBandsCB, 1, 0, 1, 3);
    ol->addWidget(vdxTag(new QLabel(other), 3012), 2, 0);
    ol->addWidget(GapE, 2, 1);
    ol->addWidget(vdxTag(new QLabel(other), 3017), 2, 2);
    ol->addWidget(BandsCaptionsCB, 3, 0, 1, 3);
    ol->addWidget(StartupCB, 4, 0, 1, 3);
    ol->addWidget(vdxTag(new QLabel(other), 6710), 5, 0);
    ol->addWidget(EGuidAcc, 5, 1);
    ol->addWidget(EnableWorkspaceHints, 6, 0, 1, 3);
    right->addWidget(other);

    auto *code = vdxTag(new QGroupBox(this), 6593);
    auto *kl = new QGridLayout(code);
    ShowScriptVARCB = check(6594, code);
    ShowADDVARCB = check(6595, code);
    ShowRttiVARCB = check(6596, code);
    TBE = new QLineEdit(code);
    // This caption is a fixed text without a tag, unlike the other check boxes here.
    MultiBCB = new QCheckBox(QStringLiteral("MultiByte support"), code);
    EnableCodeWindowHint = check(6609, code);
    kl->addWidget(ShowScriptVARCB, 0, 0, 1, 2);
    kl->addWidget(ShowADDVARCB, 1, 0, 1, 2);
    kl->addWidget(ShowRttiVARCB, 2, 0, 1, 2);
    kl->addWidget(vdxTag(new QLabel(code), 6597), 3, 0);
    kl->addWidget(TBE, 3, 1);
    kl->addWidget(MultiBCB, 4, 0, 1, 2);
    kl->addWidget(EnableCodeWindowHint, 5, 0, 1, 2);
    outer->addWidget(code);

    auto *buttons = new QHBoxLayout;
    RestoreDefaultsB = vdxTag(new QPushButton(this), 3031);
    OkB = vdxTag(new QPushButton(this), 1);
    OkB->setDefault(true);
    CancelB = vdxTag(new QPushButton(this), 2);
    buttons->addWidget(RestoreDefaultsB);
    buttons->addStretch(1);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    outer->addLayout(buttons);

    // OK goes to this class's accept, which can refuse to close. Cancel goes straight to reject
    // and writes nothing.
    connect(OkB, &QPushButton::clicked, this, &TvdxOptionsEditor::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(RestoreDefaultsB, &QPushButton::clicked, this, &TvdxOptionsEditor::RestoreDefaults);
    // The member itself is passed by reference, so chooseColor changes the pending colour that
    // ApplyValues writes later.
    connect(WorkspaceB, &QPushButton::clicked, this, [this] { chooseColor(WorkspaceColor); });
    connect(ToolB, &QPushButton::clicked, this, [this] { chooseColor(ToolsColor); });
    connect(IntersectionsB, &QPushButton::clicked, this, [this] { chooseColor(IntersectionsColor); });
}

// The code window can be the memo itself or a widget that contains it, and both are tried. The
// result is null without an owner, a code window or a memo inside it, and callers have to test for
// that.
TvdxSyntaxMemo *TvdxOptionsEditor::codeMemo() const
{
    if (!FOwner || !FOwner->CodeWindow())
        return nullptr;
    if (auto *m = qobject_cast<TvdxSyntaxMemo *>(FOwner->CodeWindow()))
        return m;
    return FOwner->CodeWindow()->findChild<TvdxSyntaxMemo *>();
}

void TvdxOptionsEditor::LoadValues()
{
    using namespace vdxOptionsEditor;
    if (!FOwner)
        return;
    TDesignerWorkspace *ws = FOwner->Workspace();
    // Without a workspace the centimetre grid is assumed, which leaves the unit controls enabled.
    const TvdxGridType gt = ws ? ws->GridType() : gt1cm;
    const bool units = gt != gtDialog && gt != gtChar;
    // Dialog and character grids do not use the three units, so their controls are disabled.
    // ApplyValues reads this state back from CMRB to decide whether the sizes are checked and
    // written.
    for (QWidget *w : std::initializer_list<QWidget *>{CMRB, InchesRB, PixelsRB, CME, InchesE, PixelsE})
        w->setEnabled(units);
    CMRB->setChecked(FOwner->Units() == duCM);
    InchesRB->setChecked(FOwner->Units() == duInches);
    PixelsRB->setChecked(FOwner->Units() == duPixels);
    CME->setText(decimalText(FOwner->GridSize1()));
    InchesE->setText(decimalText(FOwner->GridSize2()));
    PixelsE->setText(decimalText(FOwner->GridSize3()));
    DialogFormE->setText(decimalText(FOwner->GridSize4()));
    ShowGridCB->setChecked(FOwner->ShowGrid());
    AlignGridCB->setChecked(FOwner->GridAlign());
    GuidesStickCB->setChecked(FOwner->StickToGuides());
    GuidesAsAnchorCB->setChecked(FOwner->GuidesAsAnchor());
    setComboText(CodeWindowFontCB, FOwner->ScriptFontName());
    setComboText(CodeWindowSizeCB, QString::number(FOwner->ScriptFontSize()));
    setComboText(MemoEditorFontCB, FOwner->MemoFontName);
    setComboText(MemoEditorSizeCB, QString::number(FOwner->MemoFontSize));
    ObjectFontCB->setChecked(FOwner->UseObjectFont);
    EditAfterInsCB->setChecked(FOwner->EditAfterInsert());
    if (ws) {
        LCDCB->setChecked(ws->GridLCD());
        FreeBandsCB->setChecked(ws->FreeBandsPlacement());
        GapE->setText(QString::number(ws->GapBetweenBands()));
        BandsCaptionsCB->setChecked(ws->ShowBandCaptions());
        EnableWorkspaceHints->setChecked(ws->EnableHint());
    }
    StartupCB->setChecked(FOwner->ShowStartup());
    // Offered only where the window offers connections.
    const QAction *conn = FOwner->findChild<QAction *>(QStringLiteral("ConnectionsMI"));
    // Hiding the box does not change its check mark. ApplyValues therefore writes back the value
    // that was loaded above.
    StartupCB->setVisible(conn && conn->isVisible());
    EGuidAcc->setText(decimalText(FOwner->StickAccuracy()));
    if (TvdxSyntaxMemo *memo = codeMemo()) {
        const TvdxCompletionListTypes t = memo->ShowInCodeComplition();
        // The value is a set of bits, one for each box; ApplyValues puts it together again in the
        // same way.
        ShowScriptVARCB->setChecked(t & cltScript);
        ShowADDVARCB->setChecked(t & cltAddon);
        ShowRttiVARCB->setChecked(t & cltRtti);
        TBE->setText(QString::number(memo->TabStops()));
        MultiBCB->setChecked(memo->MultiByteLang());
        EnableCodeWindowHint->setChecked(memo->EnableHint());
    } else {
        // Without a code memo the number only fills the disabled edit. ApplyValues skips this
        // group when there is no memo.
        TBE->setText(QStringLiteral("2"));
        for (QWidget *w : std::initializer_list<QWidget *>{ShowScriptVARCB, ShowADDVARCB, ShowRttiVARCB, TBE, MultiBCB,
                                                           EnableCodeWindowHint})
            w->setEnabled(false);
    }
    // The colours are taken over before the swatches are drawn from them.
    WorkspaceColor = FOwner->WorkspaceColor();
    ToolsColor = FOwner->ToolsColor();
    IntersectionsColor = FOwner->IntersectionsColor();
    SetSwatchColors();
}

void TvdxOptionsEditor::SetSwatchColors()
{
    // The size follows the window's density at the moment of the call, so the swatches have to be
    // drawn again to match another density.
    const QSize size = SwatchSize(GetWindowPPI(this));
    WorkspacePB->setPixmap(vdxOptionsEditor::swatch(WorkspaceColor, size));
    ToolPB->setPixmap(vdxOptionsEditor::swatch(ToolsColor, size));
    IntersectionsPB->setPixmap(vdxOptionsEditor::swatch(IntersectionsColor, size));
}

// The parameter is one of the three colour members. A cancelled dialog leaves it alone; otherwise
// the member and its swatch change, while the designer keeps its old colour until OK.
void TvdxOptionsEditor::chooseColor(TColor &color)
{
    QColorDialog dlg(toQColor(color), this);
    // The first custom colour slot is set to the button face colour each time, replacing what was
    // in it.
    dlg.setCustomColor(0, toQColor(clBtnFace));
    if (vdUiProvider().ShowModal(dlg) != mrOk)
        return;
    color = fromQColor(dlg.currentColor());
    SetSwatchColors();
}

// Works in two passes: reading and checking the numbers, then writing. As long as the first pass
// finds a problem, the designer keeps its old settings. The result is true when the dialog may
// close, which includes the case without an owner.
bool TvdxOptionsEditor::ApplyValues()
{
    using namespace vdxOptionsEditor;
    if (!FOwner)
        return true;
    // Every number first: a bad one stops before anything is written.
    QStringList problems;
    auto gridSize = [&problems](QLineEdit *e, const QString &label) {
        double v = 0;
        try {
            v = StrToFloatLoose(e->text());
        } catch (const Exception &) {
            v = 0;
        }
        // Written as a negated comparison so that NaN is refused too. Text that cannot be read has
        // become 0 by now and fails here as well, together with "0" and "-1".
        if (!(v > 0) || !std::isfinite(v)) {
            problems << QStringLiteral("%1 '%2' is not a grid size above 0").arg(label, e->text());
            return 0.0;
        }
        return v;
    };
    // The minimum depends on the field: 0 is a valid gap between bands but not a font size or a
    // tab width. The value returned after a problem is only a filler, because the method stops
    // before it would be used.
    auto integer = [&problems](const QString &text, const QString &label, int min) {
        int v = 0;
        if (!TryStrToInt(text.trimmed(), v) || v < min) {
            problems << QStringLiteral("%1 '%2' is not a whole number of %3 or more").arg(label, text).arg(min);
            return min;
        }
        return v;
    };
    // The state of the radio button tells whether LoadValues found a grid with units. If not, the
    // three sizes are neither checked nor written, and their variables stay 0.
    const bool units = CMRB->isEnabled();
    const double grid4 = gridSize(DialogFormE, res(3004));
    double grid1 = 0, grid2 = 0, grid3 = 0;
    if (units) {
        grid1 = gridSize(CME, res(3018));
        grid2 = gridSize(InchesE, res(3019));
        grid3 = gridSize(PixelsE, res(3020));
    }
    const int gap = integer(GapE->text(), res(3012), 0);
    double stick = 0;
    // Zero is allowed for the accuracy, while negative and infinite values are refused.
    if (!TryStrToFloat(EGuidAcc->text().trimmed(), stick) || !std::isfinite(stick) || stick < 0)
        problems << QStringLiteral("%1 '%2' is not a number").arg(res(6710), EGuidAcc->text());
    const int codeSize = integer(CodeWindowSizeCB->currentText(), res(3007), 1);
    const int memoSize = integer(MemoEditorSizeCB->currentText(), res(3008), 1);
    TvdxSyntaxMemo *memo = codeMemo();
    // The tab width is checked only with a memo, since otherwise its edit is disabled and the user
    // could not correct it.
    const int tabs = memo ? integer(TBE->text(), res(6597), 1) : 0;
    // The problems are collected and shown in one message, a line for each, so several wrong
    // fields can be corrected in one go.
    if (!problems.isEmpty()) {
        vdUiProvider().MessageBox(problems.join(QLatin1Char('\n')), windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }

    // The index here is one less than the number in the getters: LoadValues read this size as
    // GridSize4, and indexes 0 to 2 match GridSize1 to GridSize3.
    FOwner->SetGridSize(3, grid4);
    if (units) {
        FOwner->SetGridSize(0, grid1);
        FOwner->SetGridSize(1, grid2);
        FOwner->SetGridSize(2, grid3);
        // Pixels are the fallback when neither centimetres nor inches are checked.
        FOwner->SetUnits(CMRB->isChecked() ? duCM : InchesRB->isChecked() ? duInches : duPixels);
    }
    FOwner->SetShowGrid(ShowGridCB->isChecked());
    FOwner->SetGridAlign(AlignGridCB->isChecked());
    FOwner->SetEditAfterInsert(EditAfterInsCB->isChecked());
    TDesignerWorkspace *ws = FOwner->Workspace();
    if (ws)
        ws->SetShowBandCaptions(BandsCaptionsCB->isChecked());
    FOwner->SetShowStartup(StartupCB->isChecked());
    if (ws) {
        ws->SetEnableHint(EnableWorkspaceHints->isChecked());
        ws->SetFreeBandsPlacement(FreeBandsCB->isChecked());
        ws->SetGapBetweenBands(gap);
    }
    FOwner->SetStickAccuracy(stick);
    FOwner->SetScriptFont(CodeWindowFontCB->currentText(), codeSize);
    if (memo) {
        // The font goes to the owner above and to the open memo here, so both hold the same name
        // and size.
        memo->SetEditorFont(QFont(CodeWindowFontCB->currentText(), codeSize));
        memo->SetMultiByteLang(MultiBCB->isChecked());
    }
    FOwner->MemoFontName = MemoEditorFontCB->currentText();
    FOwner->MemoFontSize = memoSize;
    FOwner->UseObjectFont = ObjectFontCB->isChecked();
    FOwner->SetStickToGuides(GuidesStickCB->isChecked());
    FOwner->SetGuidesAsAnchor(GuidesAsAnchorCB->isChecked());
    if (memo) {
        // The set starts from zero, so a cleared box really removes its bit. With the script and
        // RTTI boxes checked the value is cltScript | cltRtti.
        TvdxCompletionListTypes t = 0;
        if (ShowScriptVARCB->isChecked())
            t |= cltScript;
        if (ShowADDVARCB->isChecked())
            t |= cltAddon;
        if (ShowRttiVARCB->isChecked())
            t |= cltRtti;
        memo->SetShowInCodeComplition(t);
        memo->SetEnableHint(EnableCodeWindowHint->isChecked());
        memo->SetTabStops(tabs);
    }
    // Up to this point a colour chosen in the dialog exists only in the members.
    FOwner->SetWorkspaceColor(WorkspaceColor);
    FOwner->SetToolsColor(ToolsColor);
    FOwner->SetIntersectionsColor(IntersectionsColor);
    if (ws)
        ws->SetGridLCD(LCDCB->isChecked());
    return true;
}

// Closes the dialog only after the values were written. When ApplyValues refuses them it stays
// open with the user's entries in place.
void TvdxOptionsEditor::accept()
{
    if (ApplyValues())
        TvdxBaseDialog::accept();
}

void TvdxOptionsEditor::RestoreDefaults()
{
    if (FOwner) {
        // The owned object must live until LoadFormPreferences has read from it, as only its raw
        // pointer is passed on.
        std::unique_ptr<TCustomIniFile> defaults = FOwner->GetDefaultPreferences();
        FOwner->LoadFormPreferences(defaults.get(), nullptr);
        WorkspaceColor = FOwner->WorkspaceColor();
        ToolsColor = FOwner->ToolsColor();
        IntersectionsColor = FOwner->IntersectionsColor();
    }
    // The defaults are in force already. Closing by reject keeps ApplyValues from running, which
    // would write the old contents of the controls over them.
    reject();
}

void vdxShowOptionsEditor(TvdxDesignerForm *owner)
{
    TvdxOptionsEditor dlg(owner);
    // The answer is not needed here, because accept and RestoreDefaults have done their writing
    // before the dialog closes.
    vdUiProvider().ShowModal(dlg);
}
