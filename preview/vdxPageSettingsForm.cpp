/*
 * Edits the paper size, orientation and margins of a report page in centimetres or inches, while
 * page and printer work in millimetres. The report and page are set first, then FormShow loads the
 * boxes, the dialog runs, and FormHide checks the boxes and writes the page.
 * vdxExecutePageSettings performs this sequence. In between, choosing a paper or turning the page
 * makes the printer object work out a new size for the width and height boxes. FUpdating is set
 * while code fills the controls, so that their handlers do not recompute in the middle of it.
 */
#include "preview/vdxPageSettingsForm.h"

#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace {
QString pageSettingsRes(const char *key) { return GetResStrByName(QString::fromLatin1(key)); }
} // namespace

// Without a printers object the global one is used. The pointer is not owned, so the object must
// outlive the form.
TvdxPageSettingsForm::TvdxPageSettingsForm(QWidget *parent, TvdxPrinters *printers)
    : QDialog(parent), FPrinters(printers ? printers : vdxGlobalPrinters())
{
    setWindowTitle(pageSettingsRes("400"));
    SizeCB = new QComboBox(this);
    WidthE = new QLineEdit(this);
    HeightE = new QLineEdit(this);
    MarginLeftE = new QLineEdit(this);
    MarginTopE = new QLineEdit(this);
    MarginRightE = new QLineEdit(this);
    MarginBottomE = new QLineEdit(this);
    PortraitRB = new QRadioButton(pageSettingsRes("410"), this);
    LandscapeRB = new QRadioButton(pageSettingsRes("411"), this);
    ApplyToCurRB = new QRadioButton(pageSettingsRes("413"), this);
    ApplyToAllRB = new QRadioButton(pageSettingsRes("414"), this);
    PortraitRB->setChecked(true);
    ApplyToCurRB->setChecked(true);
    // Labels 0 and 1 belong to width and height, 2 to 5 to the margins in the order of the boxes
    // array below, hence the i + 2 there.
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("UnitL%1").arg(i + 1));
        FUnitLabels << l;
    }
    UnitL1 = FUnitLabels[0];

    auto *sizeG = new QGroupBox(pageSettingsRes("403"), this);
    auto *sg = new QGridLayout(sizeG);
    sg->addWidget(SizeCB, 0, 0, 1, 3);
    sg->addWidget(new QLabel(pageSettingsRes("401"), this), 1, 0);
    sg->addWidget(WidthE, 1, 1);
    sg->addWidget(FUnitLabels[0], 1, 2);
    sg->addWidget(new QLabel(pageSettingsRes("402"), this), 2, 0);
    sg->addWidget(HeightE, 2, 1);
    sg->addWidget(FUnitLabels[1], 2, 2);
    // Radio buttons exclude each other within one parent. The layout moves these two into the
    // group box, so orientation and the apply-to choice are independent of each other.
    auto *orientG = new QGroupBox(pageSettingsRes("404"), this);
    auto *og = new QVBoxLayout(orientG);
    og->addWidget(PortraitRB);
    og->addWidget(LandscapeRB);
    auto *marginsG = new QGroupBox(pageSettingsRes("409"), this);
    auto *mg = new QGridLayout(marginsG);
    // Captions and boxes are paired by position, so a change of order in one array needs the same
    // change in the other.
    const char *keys[] = {"405", "406", "407", "408"};
    QLineEdit *boxes[] = {MarginLeftE, MarginTopE, MarginRightE, MarginBottomE};
    for (int i = 0; i < 4; ++i) {
        mg->addWidget(new QLabel(pageSettingsRes(keys[i]), this), i, 0);
        mg->addWidget(boxes[i], i, 1);
        mg->addWidget(FUnitLabels[i + 2], i, 2);
    }
    auto *otherG = new QGroupBox(pageSettingsRes("412"), this);
    auto *ot = new QVBoxLayout(otherG);
    ot->addWidget(ApplyToCurRB);
    ot->addWidget(ApplyToAllRB);
    auto *okB = new QPushButton(pageSettingsRes("1"), this);
    auto *cancelB = new QPushButton(pageSettingsRes("2"), this);
    okB->setObjectName(QStringLiteral("OKB"));
    cancelB->setObjectName(QStringLiteral("CancelB"));
    okB->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okB);
    buttons->addWidget(cancelB);
    auto *grid = new QGridLayout(this);
    grid->addWidget(sizeG, 0, 0);
    grid->addWidget(orientG, 0, 1);
    grid->addWidget(marginsG, 1, 0);
    grid->addWidget(otherG, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // OK only ends the dialog. The page is written later, when the caller passes the result to
    // FormHide.
    connect(okB, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelB, &QPushButton::clicked, this, &QDialog::reject);
    // PortraitRB toggles when either button of the pair is chosen, so one connection serves both.
    connect(PortraitRB, &QRadioButton::toggled, this, [this] { PortraitRBClick(); });
    connect(SizeCB, &QComboBox::activated, this, [this] { SizeCBClick(); });
    // textEdited reports typing but not setText, so sizes filled in by code do not switch the
    // paper to custom.
    connect(WidthE, &QLineEdit::textEdited, this, [this] { WidthEChange(); });
    connect(HeightE, &QLineEdit::textEdited, this, [this] { WidthEChange(); });
}

bool TvdxPageSettingsForm::NeedRebuild() const { return ApplyToAllRB->isChecked(); }

// The inverse of toMM, and both must group the units alike: 210 mm shows as 21 and reads back as
// 210, and 25.4 mm shows as 1 inch. Pixels and characters are shown in centimetres.
double TvdxPageSettingsForm::toDisplay(double mm) const
{
    switch (FUnits) {
    case duCM:
    case duPixels:
    case duChars: return mm / 10;
    case duInches: return mm / 25.4;
    default: return 0;
    }
}

double TvdxPageSettingsForm::toMM(double display) const
{
    switch (FUnits) {
    case duCM:
    case duPixels:
    case duChars: return display * 10;
    case duInches: return display * 25.4;
    default: return 0;
    }
}

// Must follow the grouping in toDisplay, or the label would name another unit than the number
// beside it.
QString TvdxPageSettingsForm::unitText() const
{
    switch (FUnits) {
    case duCM:
    case duPixels:
    case duChars: return pageSettingsRes("uCm");
    case duInches: return pageSettingsRes("uInch");
    default: return QString();
    }
}

// Swallows printable keys other than ASCII digits, point and comma, so a minus sign cannot be
// typed. Backspace and shortcuts carry no printable text and pass. Pasted text therefore gets past
// this filter, and FormHide has to check the boxes again.
bool TvdxPageSettingsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // isDigit also accepts digits of other scripts, hence the extra limit to codes below 128.
        if (!text.isEmpty() && text.at(0).isPrint())
            for (QChar c : text)
                if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u',')
                    return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TvdxPageSettingsForm::FormShow()
{
    // Held until the end of the load. Checking a radio button below triggers its handler, which
    // would otherwise replace the page's own size with the printer's.
    FUpdating = true;
    FUnits = duCM;
    if (FReport) {
        // Without a report, a store or a stored value the unit is centimetres. The unique_ptr
        // frees the store right after the read.
        if (std::unique_ptr<TCustomIniFile> store = FReport->GetIniFile())
            FUnits = store->ReadInteger(QStringLiteral("Form5.TvdxDesignerForm"), QStringLiteral("Units"), 0);
    }
    for (QLabel *l : FUnitLabels)
        l->setText(unitText());
    SizeCB->clear();
    TvdxCustomPrinter *p = FPrinters->Printer();
    // Each item carries its paper number as data, which the findData calls here and in
    // WidthEChange search for.
    if (p)
        for (const TvdxNamedNumber &paper : p->Papers())
            SizeCB->addItem(paper.name, paper.number);
    if (FPage) {
        const int i = SizeCB->findData(FPage->PaperSize());
        // A paper this printer does not list is shown as custom. If there is no custom entry
        // either, nothing is selected.
        SizeCB->setCurrentIndex(i >= 0 ? i : SizeCB->findData(vdxCustomPaper));
        WidthE->setText(FloatToShortStr(toDisplay(double(FPage->PaperWidth()))));
        HeightE->setText(FloatToShortStr(toDisplay(double(FPage->PaperHeight()))));
        MarginLeftE->setText(FloatToShortStr(toDisplay(double(FPage->LeftMargin()))));
        MarginTopE->setText(FloatToShortStr(toDisplay(double(FPage->TopMargin()))));
        MarginRightE->setText(FloatToShortStr(toDisplay(double(FPage->RightMargin()))));
        MarginBottomE->setText(FloatToShortStr(toDisplay(double(FPage->BottomMargin()))));
        if (FPage->Orientation() == TvdxReportPage::poLandscape)
            LandscapeRB->setChecked(true);
        else
            PortraitRB->setChecked(true);
    }
    for (QLineEdit *e : {WidthE, HeightE, MarginLeftE, MarginTopE, MarginRightE, MarginBottomE}) {
        e->removeEventFilter(this);
        e->installEventFilter(this);
    }
    // FUpdating is still set, so this only brings the picture in line with the orientation and
    // leaves the sizes as loaded.
    PortraitRBClick();
    FUpdating = false;
}

void TvdxPageSettingsForm::PortraitRBClick()
{
    // The picture is optional: findChild returns null when no child has this name.
    if (QWidget *img = findChild<QWidget *>(QStringLiteral("PortraitImg")))
        img->setVisible(PortraitRB->isChecked());
    SizeCBClick();
}

// Hands the sizes in the boxes, the chosen paper and the orientation to the printer object, then
// shows the size it reports. Both boxes must hold numbers, otherwise nothing changes.
void TvdxPageSettingsForm::SizeCBClick()
{
    if (FUpdating)
        return;
    TvdxCustomPrinter *p = FPrinters->Printer();
    if (!p)
        return;
    double w = 0, h = 0;
    try {
        w = toMM(StrToFloatLoose(WidthE->text()));
        h = toMM(StrToFloatLoose(HeightE->text()));
    } catch (const Exception &) {
        return; // not a number yet: nothing to recompute
    }
    FUpdating = true;
    const int code = p->PaperNameToNumber(SizeCB->currentText());
    const TPrinterOrientation orientation = PortraitRB->isChecked() ? poPortrait : poLandscape;
    // Custom paper passes its sides swapped, so boxes of 100 by 200 mm go in as 200 and 100. A
    // listed paper passes them as they stand.
    if (code == vdxCustomPaper)
        p->SetViewParams(code, h, w, orientation);
    else
        p->SetViewParams(code, w, h, orientation);
    WidthE->setText(FloatToShortStr(toDisplay(p->PaperWidth())));
    HeightE->setText(FloatToShortStr(toDisplay(p->PaperHeight())));
    FUpdating = false;
}

void TvdxPageSettingsForm::WidthEChange()
{
    if (FUpdating)
        return;
    // A typed size belongs to the custom paper, or to the first entry if there is none.
    // setCurrentIndex does not raise activated, so SizeCBClick does not overwrite what is being
    // typed.
    const int i = SizeCB->findData(vdxCustomPaper);
    SizeCB->setCurrentIndex(i >= 0 ? i : 0);
}

int TvdxPageSettingsForm::FormHide(int modalResult)
{
    // Any result but OK, or a form without a page, passes through with nothing written.
    if (modalResult != mrOk || !FPage)
        return modalResult;
    // Every box is read before the page changes, so a bad one changes nothing.
    auto read = [this](QLineEdit *e, double fallbackMM, double &mm) {
        // An empty box takes the fallback and counts as good. Text that is not a number, a
        // negative value and an infinite one are refused.
        const QString t = e->text().trimmed();
        if (t.isEmpty()) {
            mm = fallbackMM;
            return true;
        }
        try {
            mm = toMM(StrToFloatLoose(t));
            return std::isfinite(mm) && mm >= 0;
        } catch (const Exception &) {
            return false;
        }
    };
    // This is compared with the page's orientation as an int below, so the two enums must number
    // portrait and landscape alike.
    const TPrinterOrientation orientation = PortraitRB->isChecked() ? poPortrait : poLandscape;
    // An empty size box keeps the page's size in the chosen orientation.
    const bool turns = int(orientation) != int(FPage->Orientation());
    double w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
    // When the orientation changes, the fallback sides swap: a 210 by 297 page turned to landscape
    // falls back to a width of 297.
    const double pw = double(turns ? FPage->PaperHeight() : FPage->PaperWidth());
    const double ph = double(turns ? FPage->PaperWidth() : FPage->PaperHeight());
    QLineEdit *bad = nullptr;
    // The chain stops at the first bad box, which is the one the message quotes.
    if (!read(WidthE, pw, w))
        bad = WidthE;
    else if (!read(HeightE, ph, h))
        bad = HeightE;
    else if (!read(MarginLeftE, 0, l))
        bad = MarginLeftE;
    else if (!read(MarginTopE, 0, t))
        bad = MarginTopE;
    else if (!read(MarginRightE, 0, r))
        bad = MarginRightE;
    else if (!read(MarginBottomE, 0, b))
        bad = MarginBottomE;
    // Answering mrCancel makes the caller treat the dialog as not confirmed. The page is still
    // untouched, since its setters come below.
    if (bad) {
        ShowErrorMsg(QStringLiteral("'%1' is not a valid floating point value").arg(bad->text()));
        return mrCancel;
    }
    TvdxCustomPrinter *p = FPrinters->Printer();
    FPage->SetOrientation(orientation == poLandscape ? TvdxReportPage::poLandscape : TvdxReportPage::poPortrait);
    FPage->SetPaperWidth(w);
    FPage->SetPaperHeight(h);
    // Without a printer the paper name cannot be turned into a number, so the page is marked as
    // custom.
    FPage->SetPaperSize(p ? p->PaperNameToNumber(SizeCB->currentText()) : vdxCustomPaper);
    FPage->SetLeftMargin(l);
    FPage->SetTopMargin(t);
    FPage->SetRightMargin(r);
    FPage->SetBottomMargin(b);
    // Comes last so that the children are aligned to the final size and margins.
    FPage->AlignChildren();
    return modalResult;
}

bool vdxExecutePageSettings(TvdxReport *report, TvdxReportPage *page, bool &needRebuild, TvdxPrinters *printers)
{
    // Widgets need a QApplication, so a program without one gets false instead of a dialog.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    TvdxPageSettingsForm form(QApplication::activeWindow(), printers);
    form.SetReport(report);
    form.SetPage(page);
    form.FormShow();
    // FormHide can turn an OK into a cancel, so its answer decides, not the dialog's. On false
    // needRebuild keeps the caller's value.
    if (form.FormHide(vdUiProvider().ShowModal(form)) != mrOk)
        return false;
    needRebuild = form.NeedRebuild();
    return true;
}
