/*
 * Extends the common export form with the PDF options: more controls on the export tab, and tabs
 * for document information, security, viewer settings and signatures. The constructor builds the
 * controls, InitDialog sets the tab captions and fills the combo boxes, InitControlsFromFilter
 * shows a filter's settings and InitFilterFromDialog writes them back. InitDialog has to run
 * before InitControlsFromFilter, because the combo boxes are set by item text and an empty one has
 * nothing to match. Signature entries are edited in the dialog's own FSignatureInfoList, whose
 * indexes must match the rows of DescriptionListBox and the marks in FAddedRows. OK tries the
 * certificates first and reports success only when none of them fails.
 */
#include "export/pdf/dialogs/vdxExportPDFDialog.h"

#include "core/vdFormatSettings.h"
#include "core/vdxRes.h"
#include "export/pdf/crypto/vdxPDFSignature.h"
#include "export/pdf/signature/vdxPDFSignatureError.h"
#include "export/pdf/signature/vdxPDFSignatureInfo.h"
#include "export/pdf/vdxExportPDF.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {

// Names, tags and places a control that already exists and returns it with its own type, so that
// creation, setup and assignment to a field fit in one expression. A tag of 0 leaves the "Tag"
// property unset; the edits, combo boxes and tab pages use that.
template <class W>
W *pdfDialogControl(W *w, int tag, const char *name, const QRect &geometry)
{
    w->setObjectName(QLatin1String(name));
    if (tag)
        w->setProperty("Tag", tag);
    w->setGeometry(geometry);
    return w;
}

// The room the PDF options take below the page range.
constexpr int kPdfDialogExtraHeight = 88;

} // namespace

// Nothing is created here: the result is the address of a factory function instantiated for this
// dialog class.
TvdxExportDialogClass TvdxPDFExport::ExportDialogClass()
{
    return &vdxNewExportDialog<TvdxPDFExportDialog>;
}

// The base constructor must have made PageControl1, GroupQuality and the buttons by now, since
// they are resized and moved here. Apart from "+", "-" and "...", no captions are set in this
// constructor. Signals are connected at the end, when the controls and the signature list that the
// handlers use exist.
TvdxPDFExportDialog::TvdxPDFExportDialog(QWidget *owner) : TvdxBaseExportDialog(owner)
{
    setObjectName(QStringLiteral("vdxPDFExportDialog"));
    setProperty("Tag", 8700);

    // The common form grows to hold the export options.
    const int extra = kPdfDialogExtraHeight;
    setFixedSize(width(), height() + extra);
    PageControl1->resize(PageControl1->width(), PageControl1->height() + extra);
    GroupQuality->resize(GroupQuality->width(), GroupQuality->height() + extra);
    // These two move down by the same 88 pixels that GroupQuality grew, which keeps their distance
    // to it; the OK and Cancel buttons do the same below.
    for (QWidget *w : {static_cast<QWidget *>(GroupBox1), static_cast<QWidget *>(OpenCB)})
        w->move(w->x(), w->y() + extra);
    for (QWidget *w : {static_cast<QWidget *>(OkB), static_cast<QWidget *>(CancelB)})
        w->move(w->x(), w->y() + extra);

    // Controls created with the group as parent are owned by it, and their geometry counts from
    // the group's corner, not from the page's.
    QGroupBox *g = GroupQuality;
    PDFStandardLabel = pdfDialogControl(new QLabel(g), 8710, "PDFStandardLabel", {12, 22, 100, 17});
    PDFStandardComboBox = pdfDialogControl(new QComboBox(g), 0, "PDFStandardComboBox", {116, 20, 100, 21});
    PDFVersionLabel = pdfDialogControl(new QLabel(g), 8711, "PDFVersionLabel", {12, 48, 100, 17});
    PDFVersionComboBox = pdfDialogControl(new QComboBox(g), 0, "PDFVersionComboBox", {116, 46, 100, 21});
    CompressedCB = pdfDialogControl(new QCheckBox(g), 8712, "CompressedCB", {12, 76, 150, 17});
    EmbeddedCB = pdfDialogControl(new QCheckBox(g), 8702, "EmbeddedCB", {12, 98, 150, 17});
    PrintOptCB = pdfDialogControl(new QCheckBox(g), 8703, "PrintOptCB", {12, 120, 150, 17});
    OutlineCB = pdfDialogControl(new QCheckBox(g), 8704, "OutlineCB", {12, 142, 150, 17});
    BackgrCB = pdfDialogControl(new QCheckBox(g), 8705, "BackgrCB", {176, 76, 150, 17});
    TransparentCB = pdfDialogControl(new QCheckBox(g), 8709, "TransparentCB", {176, 98, 150, 17});
    IFormsCB = pdfDialogControl(new QCheckBox(g), 8713, "IFormsCB", {176, 120, 150, 17});
    FSubsetLabel = pdfDialogControl(new QLabel(g), 8714, "FSubsetLabel", {176, 142, 150, 17});
    FSubsetED = pdfDialogControl(new QLineEdit(g), 0, "FSubsetED", {176, 162, 152, 21});
    QualityLabel = pdfDialogControl(new QLabel(g), 8602, "QualityLabel", {12, 166, 100, 17});
    QualityEdit = pdfDialogControl(new QLineEdit(g), 0, "QualityEdit", {116, 164, 40, 21});

    // The page starts without a parent or a size; addTab hands it to the tab widget, which owns it
    // and lays it out from then on. Its caption stays empty until InitDialog.
    InfoPage = pdfDialogControl(new QWidget, 0, "InfoPage", {});
    PageControl1->addTab(InfoPage, QString());
    auto *infoGroup = pdfDialogControl(new QGroupBox(InfoPage), 8971, "InfoGB", {4, 4, 340, 190});
    // Each row holds the address of a member pointer, so the loop below can fill the field itself.
    // The labels of this tab are not kept in fields; they are reachable only as children of the
    // group.
    const struct {
        QLineEdit **edit;
        int tag;
        const char *label, *name;
    } infos[] = {{&TitleE, 8973, "TitleL", "TitleE"},         {&AuthorE, 8974, "AuthorL", "AuthorE"},
                 {&SubjectE, 8975, "SubjectL", "SubjectE"},   {&KeywordsE, 8976, "KeywordsL", "KeywordsE"},
                 {&CreatorE, 8977, "CreatorL", "CreatorE"},   {&ProducerE, 8978, "ProducerL", "ProducerE"}};
    // Six rows at a step of 27 start at y = 22 and end with the one at 157, whose edit reaches 178
    // and so fits the group's height of 190.
    int y = 22;
    for (const auto &i : infos) {
        pdfDialogControl(new QLabel(infoGroup), i.tag, i.label, {12, y + 2, 90, 17});
        *i.edit = pdfDialogControl(new QLineEdit(infoGroup), 0, i.name, {106, y, 222, 21});
        y += 27;
    }

    SecurityPage = pdfDialogControl(new QWidget, 0, "SecurityPage", {});
    PageControl1->addTab(SecurityPage, QString());
    SecGB = pdfDialogControl(new QGroupBox(SecurityPage), 8979, "SecGB", {4, 4, 340, 80});
    pdfDialogControl(new QLabel(SecGB), 8964, "OwnPassL", {12, 24, 120, 17});
    OwnPassE = pdfDialogControl(new QLineEdit(SecGB), 0, "OwnPassE", {136, 22, 192, 21});
    pdfDialogControl(new QLabel(SecGB), 8965, "UserPassL", {12, 51, 120, 17});
    UserPassE = pdfDialogControl(new QLineEdit(SecGB), 0, "UserPassE", {136, 49, 192, 21});
    for (QLineEdit *e : {OwnPassE, UserPassE})
        e->setEchoMode(QLineEdit::Password);
    PermGB = pdfDialogControl(new QGroupBox(SecurityPage), 8980, "PermGB", {4, 90, 340, 112});
    PrintCB = pdfDialogControl(new QCheckBox(PermGB), 8966, "PrintCB", {12, 22, 316, 17});
    ModCB = pdfDialogControl(new QCheckBox(PermGB), 8967, "ModCB", {12, 44, 316, 17});
    CopyCB = pdfDialogControl(new QCheckBox(PermGB), 8968, "CopyCB", {12, 66, 316, 17});
    AnnotCB = pdfDialogControl(new QCheckBox(PermGB), 8969, "AnnotCB", {12, 88, 316, 17});

    ViewerPage = pdfDialogControl(new QWidget, 0, "ViewerPage", {});
    PageControl1->addTab(ViewerPage, QString());
    auto *viewerGroup = pdfDialogControl(new QGroupBox(ViewerPage), 8982, "ViewerGB", {4, 4, 340, 158});
    const struct {
        QCheckBox **box;
        int tag;
        const char *name;
    } viewers[] = {{&HideToolbarCB, 8983, "HideToolbarCB"},   {&HideMenubarCB, 8984, "HideMenubarCB"},
                   {&HideWindowUICB, 8985, "HideWindowUICB"}, {&FitWindowCB, 8986, "FitWindowCB"},
                   {&CenterWindowCB, 8987, "CenterWindowCB"}, {&PrintScalingCB, 8988, "PrintScalingCB"}};
    // Six boxes at a step of 22 run from y = 22 to 132; the last one ends at 149, inside the
    // group's 158.
    y = 22;
    for (const auto &v : viewers) {
        *v.box = pdfDialogControl(new QCheckBox(viewerGroup), v.tag, v.name, {12, y, 316, 17});
        y += 22;
    }

    SignaturePage = pdfDialogControl(new QWidget, 0, "SignaturePage", {});
    PageControl1->addTab(SignaturePage, QString());
    DescriptionLabel = pdfDialogControl(new QLabel(SignaturePage), 8728, "DescriptionLabel", {8, 6, 240, 17});
    DescriptionListBox = pdfDialogControl(new QListWidget(SignaturePage), 0, "DescriptionListBox", {8, 24, 250, 120});
    AutoFillButton = pdfDialogControl(new QPushButton(SignaturePage), 8729, "AutoFillButton", {266, 24, 78, 25});
    AddButton = pdfDialogControl(new QPushButton(SignaturePage), 0, "AddButton", {266, 55, 36, 25});
    DeleteButton = pdfDialogControl(new QPushButton(SignaturePage), 0, "DeleteButton", {308, 55, 36, 25});
    AddButton->setText(QStringLiteral("+"));
    DeleteButton->setText(QStringLiteral("-"));
    auto *addInfo = pdfDialogControl(new QGroupBox(SignaturePage), 8727, "AddInfoGB", {4, 152, 340, 104});
    // Unlike on the information tab, the labels are kept in fields too, because
    // SelectSignatureEntry enables and disables them together with their edits.
    const struct {
        QLabel **label;
        QLineEdit **edit;
        int tag;
        const char *labelName, *editName;
    } signEdits[] = {{&LocationL, &LocationE, 8719, "LocationL", "LocationE"},
                     {&ReasonL, &ReasonE, 8720, "ReasonL", "ReasonE"},
                     {&ContactL, &ContactE, 8721, "ContactL", "ContactE"}};
    y = 22;
    for (const auto &e : signEdits) {
        *e.label = pdfDialogControl(new QLabel(addInfo), e.tag, e.labelName, {12, y + 2, 90, 17});
        *e.edit = pdfDialogControl(new QLineEdit(addInfo), 0, e.editName, {106, y, 222, 21});
        y += 27;
    }
    auto *certificate = pdfDialogControl(new QGroupBox(SignaturePage), 8722, "CertificateGB", {4, 262, 340, 80});
    CertificateFileL = pdfDialogControl(new QLabel(certificate), 8723, "CertificateFileL", {12, 24, 90, 17});
    CertificateFileE = pdfDialogControl(new QLineEdit(certificate), 0, "CertificateFileE", {106, 22, 192, 21});
    CertificateFileB = pdfDialogControl(new QPushButton(certificate), 0, "CertificateFileB", {302, 21, 26, 23});
    CertificateFileB->setText(QStringLiteral("..."));
    CertificatePasswordL = pdfDialogControl(new QLabel(certificate), 8724, "CertificatePasswordL", {12, 51, 90, 17});
    CertificatePasswordE = pdfDialogControl(new QLineEdit(certificate), 0, "CertificatePasswordE", {106, 49, 222, 21});
    CertificatePasswordE->setEchoMode(QLineEdit::Password);
    // Must exist before the connections below are used: the row, edit and button handlers read it
    // without a null check.
    FSignatureInfoList = std::make_unique<TSignatureInfoList>();

    // The activated signal comes only from a choice by the user, not from setCurrentText. Code
    // that sets the standard therefore has to call PDFStandardComboBoxChange itself, as
    // InitControlsFromFilter does. The same holds for clicked and setChecked with IFormsCBClick.
    connect(PDFStandardComboBox, &QComboBox::activated, this, [this] { PDFStandardComboBoxChange(); });
    connect(IFormsCB, &QCheckBox::clicked, this, [this] { IFormsCBClick(); });
    // This signal also fires when code moves the current row, so the handler has to cope with
    // calls from within SelectSignatureEntry and with row -1.
    connect(DescriptionListBox, &QListWidget::currentRowChanged, this, [this] { DescriptionListBoxClick(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(AutoFillButton, &QPushButton::clicked, this, [this] { AutoFillButtonClick(); });
    connect(CertificateFileB, &QPushButton::clicked, this, [this] { CertificateFileBClick(); });
    // textChanged fires for setText as well as for typing. CertificateFileBClick relies on that to
    // store the chosen path, while SelectSignatureEntry has to block it.
    for (QLineEdit *e : {LocationE, ReasonE, ContactE, CertificateFileE, CertificatePasswordE})
        connect(e, &QLineEdit::textChanged, this, [this] { DataEditChange(); });
    // OK closes only once the certificates were checked.
    disconnect(OkB, &QPushButton::clicked, this, nullptr);
    // Has to follow the disconnect, which drops every connection from this button's clicked signal
    // to the dialog and would take this one along.
    connect(OkB, &QPushButton::clicked, this, [this] { OkBClick(); });
}

// Defined here, where the included headers give the full type of TSignatureInfoList, which the
// smart pointer needs to delete it.
TvdxPDFExportDialog::~TvdxPDFExportDialog() = default;

void TvdxPDFExportDialog::fitTabs()
{
    // Every tab in sight: the form grows by what the captions lack, the
    // groups with it, and what sits at the right edge moves along.
    const int grow = PageControl1->tabBar()->sizeHint().width() + 8 - PageControl1->width();
    // Nothing to do when the captions fit. This also makes a repeated call harmless: after
    // growing, the tab control is exactly as wide as the hint plus 8, so the next difference is 0.
    // For example, a hint of 410 and a width of 352 give 410 + 8 - 352 = 66, and the second call
    // gives 418 - 418 = 0.
    if (grow <= 0)
        return;
    setFixedSize(width() + grow, height());
    PageControl1->resize(PageControl1->width() + grow, PageControl1->height());
    for (QWidget *w : {static_cast<QWidget *>(OkB), static_cast<QWidget *>(CancelB),
                       static_cast<QWidget *>(AutoFillButton), static_cast<QWidget *>(AddButton),
                       static_cast<QWidget *>(DeleteButton)})
        w->move(w->x() + grow, w->y());
    DescriptionListBox->resize(DescriptionListBox->width() + grow, DescriptionListBox->height());
    for (int i = 0; i < PageControl1->count(); ++i)
        for (QGroupBox *g : PageControl1->widget(i)->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly)) {
            // The old width, taken before the resize, because the children below still have their
            // old positions and are compared with it.
            const int right = g->width();
            g->resize(g->width() + grow, g->height());
            // Edits and boxes reaching the group's right side stretch; a button there moves.
            for (QWidget *c : g->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // In a group 340 wide the limit is 324. An edit at x = 106 with width 222 has its
                // right side at 327 and stretches; a combo box at 116 with width 100 ends at 215
                // and stays. CertificateFileE ends at 297 and is skipped too, which is why it gets
                // its width separately at the end.
                if (c->geometry().right() < right - 16)
                    continue;
                if (qobject_cast<QPushButton *>(c))
                    c->move(c->x() + grow, c->y());
                else
                    c->resize(c->width() + grow, c->height());
            }
        }
    // The file edit ends where its "..." button starts.
    CertificateFileE->resize(CertificateFileB->x() - 4 - CertificateFileE->x(), CertificateFileE->height());
}

// The captions come first because fitTabs measures them. The combo boxes are cleared before they
// are filled, so a second call does not double their items.
void TvdxPDFExportDialog::InitDialog()
{
    PageControl1->setTabText(PageControl1->indexOf(ExportPage), GetResStr(107));
    PageControl1->setTabText(PageControl1->indexOf(InfoPage), GetResStr(8972));
    PageControl1->setTabText(PageControl1->indexOf(SecurityPage), GetResStr(8962));
    PageControl1->setTabText(PageControl1->indexOf(ViewerPage), GetResStr(8981));
    PageControl1->setTabText(PageControl1->indexOf(SignaturePage), GetResStr(8716));
    fitTabs();
    TvdxBaseExportDialog::InitDialog();
    FSubsetED->setToolTip(GetResStr(8715));
    PDFStandardComboBox->clear();
    // Relies on the standards being consecutive from psNone to psPDFA_3b; a value placed after the
    // last one would not be offered. The item text is also the key: PDFStandardFromStr turns it
    // back into the value, and the versions below work the same way.
    for (int s = int(TPDFStandard::psNone); s <= int(TPDFStandard::psPDFA_3b); ++s)
        PDFStandardComboBox->addItem(PDFStandardText(TPDFStandard(s)));
    PDFVersionComboBox->clear();
    for (int v = int(TPDFVersion::pv14); v <= int(TPDFVersion::pv17); ++v)
        PDFVersionComboBox->addItem(PDFVersionText(TPDFVersion(v)));
}

void TvdxPDFExportDialog::InitControlsFromFilter(TvdxBaseDialogExportFilter *filter)
{
    TvdxBaseExportDialog::InitControlsFromFilter(filter);
    // Null for a filter of another type. The PDF controls then keep their state, and
    // AutoFillButtonClick falls back to the list's own Init.
    FPDFFilter = qobject_cast<TvdxPDFExport *>(filter);
    if (!FPDFFilter)
        return;
    TvdxPDFExport &f = *FPDFFilter;
    // A report without a visible outline has none to export.
    if (TvdxReport *report = f.Report()) {
        // The live state of an open preview wins over the stored option. Without a preview, or
        // when it has no such property, the variant is invalid and PreviewOptions decides. The
        // result goes into the filter, from which OutlineCB is set further down.
        const QVariant shown = report->Preview() ? report->Preview()->property("OutlineVisible") : QVariant();
        f.SetOutline(shown.isValid() ? shown.toBool() : report->PreviewOptions()->OutlineVisible());
    } else {
        f.SetOutline(true);
    }
    PDFStandardComboBox->setCurrentText(PDFStandardText(f.PDFStandard()));
    // Applies the locks of the chosen standard now, as setCurrentText did not trigger the handler.
    // It also sets the version, so the filter's own version may only be put in afterwards, and
    // only when the standard is not PDF/A.
    PDFStandardComboBoxChange();
    if (!f.IsPDFA())
        PDFVersionComboBox->setCurrentText(PDFVersionText(f.PDFVersion()));

    CompressedCB->setChecked(f.Compressed());
    EmbeddedCB->setChecked(f.EmbeddedFonts());
    PrintOptCB->setChecked(f.PrintOptimized());
    OutlineCB->setChecked(f.Outline());
    // With no outline to export the box is not just unchecked but locked, so the user cannot ask
    // for one.
    OutlineCB->setEnabled(f.Outline());
    BackgrCB->setChecked(f.Background());
    QualityEdit->setText(QString::number(f.Quality()));
    TransparentCB->setChecked(f.Transparency());
    IFormsCB->setChecked(f.InteractiveForms());
    FSubsetED->setText(f.InteractiveFormsFontSubset());

    TitleE->setText(f.Title());
    AuthorE->setText(f.Author());
    SubjectE->setText(f.Subject());
    KeywordsE->setText(f.Keywords());
    CreatorE->setText(f.Creator());
    ProducerE->setText(f.Producer());

    OwnPassE->setText(f.OwnerPassword());
    UserPassE->setText(f.UserPassword());
    const TvdxPDFEncBits flags = f.ProtectionFlags();
    PrintCB->setChecked(flags.testFlag(vdxPDF::ePrint));
    ModCB->setChecked(flags.testFlag(vdxPDF::eModify));
    CopyCB->setChecked(flags.testFlag(vdxPDF::eCopy));
    AnnotCB->setChecked(flags.testFlag(vdxPDF::eAnnot));

    HideToolbarCB->setChecked(f.HideToolbar());
    HideMenubarCB->setChecked(f.HideMenubar());
    HideWindowUICB->setChecked(f.HideWindowUI());
    FitWindowCB->setChecked(f.FitWindow());
    CenterWindowCB->setChecked(f.CenterWindow());
    PrintScalingCB->setChecked(f.PrintScaling());

    PageControl1->setTabVisible(PageControl1->indexOf(SignaturePage), true);
    // The dialog's list is tied to the filter before it is initialised, and the rows are then
    // rebuilt from it. Later edits stay in this list until InitFilterFromDialog copies them out.
    FSignatureInfoList->SetPDFExport(FPDFFilter);
    FSignatureInfoList->Init();
    RefillSignatureList();
    // Needed again although PDFStandardComboBoxChange already called it: at that time IFormsCB did
    // not yet have the filter's value.
    IFormsCBClick();
}

// Brings the dependent controls in line with the chosen standard. Any standard but psNone sets the
// version and locks it along with the interactive forms. Enabled and visible states are set both
// ways, so going back to psNone unlocks everything, but check marks forced meanwhile are not
// restored.
void TvdxPDFExportDialog::PDFStandardComboBoxChange()
{
    const TPDFStandard standard = PDFStandardFromStr(PDFStandardComboBox->currentText());
    const bool none = standard == TPDFStandard::psNone;
    if (!none)
        PDFVersionComboBox->setCurrentText(PDFVersionText(VersionForStandard(standard, TPDFVersion::pv17)));
    PDFVersionComboBox->setEnabled(none);
    IFormsCB->setEnabled(none);
    // PDF/A forbids encryption, so the password and permission groups disappear, and it requires
    // embedded fonts, so that box is checked and locked.
    const bool pdfa = IsPDFAStandard(standard);
    SecGB->setVisible(!pdfa);
    PermGB->setVisible(!pdfa);
    if (pdfa)
        EmbeddedCB->setChecked(true);
    EmbeddedCB->setEnabled(!pdfa);
    // Only PDF/A-1 rules out transparency; parts 2 and 3 leave the choice to the user.
    const bool pdfa1 = IsPDFA1Standard(standard);
    if (pdfa1)
        TransparentCB->setChecked(false);
    TransparentCB->setEnabled(!pdfa1);
    IFormsCBClick();
}

void TvdxPDFExportDialog::IFormsCBClick()
{
    FSubsetED->setEnabled(IFormsCB->isChecked());
}

void TvdxPDFExportDialog::InitFilterFromDialog(TvdxBaseDialogExportFilter *filter)
{
    TvdxBaseExportDialog::InitFilterFromDialog(filter);
    auto *pdf = qobject_cast<TvdxPDFExport *>(filter);
    if (!pdf)
        return;
    TvdxPDFExport &f = *pdf;
    f.SetOwnerPassword(OwnPassE->text());
    f.SetUserPassword(UserPassE->text());
    // Starts with no flags and takes each one from its box, so an unchecked box withholds that
    // permission whatever the filter held before.
    TvdxPDFEncBits flags;
    flags.setFlag(vdxPDF::ePrint, PrintCB->isChecked());
    flags.setFlag(vdxPDF::eModify, ModCB->isChecked());
    flags.setFlag(vdxPDF::eCopy, CopyCB->isChecked());
    flags.setFlag(vdxPDF::eAnnot, AnnotCB->isChecked());
    f.SetProtectionFlags(flags);
    // The standard first, so that the version and the fonts see it.
    f.SetPDFStandard(PDFStandardFromStr(PDFStandardComboBox->currentText()));
    f.SetPDFVersion(PDFVersionFromStr(PDFVersionComboBox->currentText()));
    f.SetCompressed(CompressedCB->isChecked());
    f.SetEmbeddedFonts(EmbeddedCB->isChecked());
    f.SetPrintOptimized(PrintOptCB->isChecked());
    f.SetOutline(OutlineCB->isChecked());
    f.SetBackground(BackgrCB->isChecked());
    f.SetQuality(StrToInt(QualityEdit->text()));
    f.SetTitle(TitleE->text());
    f.SetAuthor(AuthorE->text());
    f.SetSubject(SubjectE->text());
    f.SetKeywords(KeywordsE->text());
    f.SetCreator(CreatorE->text());
    f.SetProducer(ProducerE->text());
    f.SetPrintScaling(PrintScalingCB->isChecked());
    f.SetFitWindow(FitWindowCB->isChecked());
    f.SetHideMenubar(HideMenubarCB->isChecked());
    f.SetCenterWindow(CenterWindowCB->isChecked());
    f.SetHideWindowUI(HideWindowUICB->isChecked());
    f.SetHideToolbar(HideToolbarCB->isChecked());
    f.SetTransparency(TransparentCB->isChecked());
    FSignatureInfoList->SetPDFExport(&f);
    FSignatureInfoList->SetOldDigitalSignDataToExport();
    TSignatureInfoList &target = *f.SignatureInfoList();
    // Emptied first, so that a second run replaces the entries instead of adding them again.
    // Copying in index order keeps the default entry at 0.
    target.Clear();
    for (int i = 0; i < FSignatureInfoList->Count(); ++i)
        target.AddData(FSignatureInfoList->GetData(i));
    // Last: the rules for forms look at the final standard and version.
    f.SetInteractiveForms(IFormsCB->isChecked());
    f.SetInteractiveFormsFontSubset(FSubsetED->text());
}

// ------------------------------------------------------------ signature tab

QString TvdxPDFExportDialog::SignatureRowText(int index) const
{
    // Gives texts such as "Approval (Visible)" for an entry with that description, or its name in
    // place of a missing description. Entry 0 always reads "Default (Unknown)".
    const TSignatureData d = FSignatureInfoList->GetData(index);
    QString text = index == 0 ? QStringLiteral("Default") : !d.Description.isEmpty() ? d.Description : d.Name;
    QString kind = QStringLiteral("Unknown");
    // An entry added by hand reads "Unknown" whatever its kind says. The value() call returns
    // false for an index past the end, so a row without a mark counts as not added.
    if (index > 0 && !FAddedRows.value(index)) {
        switch (d.Kind) {
        case TvdxDigitalSignatureView::skInvisible: kind = QStringLiteral("Invisible"); break;
        case TvdxDigitalSignatureView::skVisible: kind = QStringLiteral("Visible"); break;
        case TvdxDigitalSignatureView::skEmpty: kind = QStringLiteral("Empty"); break;
        }
    }
    return text + QStringLiteral(" (") + kind + QLatin1Char(')');
}

// Rebuilds the rows and the marks from the list and selects the default entry. All marks start as
// false, so entries added by hand before lose theirs. Each mark is appended before the row text is
// made, since the text depends on it.
void TvdxPDFExportDialog::RefillSignatureList()
{
    DescriptionListBox->clear();
    FAddedRows.clear();
    for (int i = 0; i < FSignatureInfoList->Count(); ++i) {
        FAddedRows.append(false);
        DescriptionListBox->addItem(SignatureRowText(i));
    }
    SelectSignatureEntry(0);
}

// Shows one entry in the edits and makes it the current row. An index outside the list is ignored,
// which covers both an empty list and the -1 of a list box without a current row.
void TvdxPDFExportDialog::SelectSignatureEntry(int index)
{
    if (index < 0 || index >= FSignatureInfoList->Count())
        return;
    const TSignatureData d = FSignatureInfoList->GetData(index);
    // Showing an entry is no edit of it.
    const QList<QLineEdit *> edits = {LocationE, ReasonE, ContactE, CertificateFileE, CertificatePasswordE};
    const QStringList values = {d.Location, d.Reason, d.ContactInfo, d.CertificatePath,
                                QString::fromUtf8(d.CertificatePassword)};
    for (int i = 0; i < edits.size(); ++i) {
        // Without the block, the first setText would run DataEditChange while the other edits
        // still show the previous entry. As the current row is changed only at the end, that
        // mixture could be stored in the entry being left.
        const QSignalBlocker block(edits[i]);
        edits[i]->setText(values[i]);
    }
    // An entry of kind skEmpty can be selected but not edited; DataEditChange and OkBClick skip
    // that kind as well.
    const bool editable = d.Kind != TvdxDigitalSignatureView::skEmpty;
    for (QWidget *w : std::initializer_list<QWidget *>{LocationE, ReasonE, ContactE, CertificateFileE,
                                                       CertificatePasswordE, LocationL, ReasonL, ContactL,
                                                       CertificateFileL, CertificatePasswordL, CertificateFileB})
        w->setEnabled(editable);
    DeleteButton->setEnabled(index != 0);
    // When this changes the row, the signal leads back here with the same index. The inner call
    // sets a row that is already current, which emits nothing, so the recursion ends after one
    // round.
    DescriptionListBox->setCurrentRow(index);
}

void TvdxPDFExportDialog::DescriptionListBoxClick() { SelectSignatureEntry(DescriptionListBox->currentRow()); }

// Runs on each change of text and writes all five edits to the current entry. The data is worked
// on as a local copy and takes effect only through SetData. The row text needs no update, since it
// depends on the description, name and kind, which stay as they are.
void TvdxPDFExportDialog::DataEditChange()
{
    const int i = DescriptionListBox->currentRow();
    if (i < 0 || i >= FSignatureInfoList->Count())
        return;
    TSignatureData d = FSignatureInfoList->GetData(i);
    if (d.Kind == TvdxDigitalSignatureView::skEmpty)
        return;
    d.Location = LocationE->text();
    d.Reason = ReasonE->text();
    d.ContactInfo = ContactE->text();
    d.CertificatePath = CertificateFileE->text();
    // Kept as UTF-8 bytes; SelectSignatureEntry decodes them the same way when it shows the entry
    // again.
    d.CertificatePassword = CertificatePasswordE->text().toUtf8();
    FSignatureInfoList->SetData(i, d);
}

void TvdxPDFExportDialog::AddButtonClick()
{
    // Offered as the initial name and replaced by what the user enters. Cancelling or clearing it
    // adds nothing.
    QString name = QStringLiteral("DigitalSignature");
    if (!vdUiProvider().InputQuery(GetResStrByName(QStringLiteral("Input")),
                                   GetResStrByName(QStringLiteral("SignatureObjectName")), name)
        || name.isEmpty())
        return;
    int existing = -1;
    // Names are not doubled: when the name is taken, its index comes back in existing and that
    // entry is selected instead.
    if (FSignatureInfoList->IsFind(name, existing)) {
        SelectSignatureEntry(existing);
        return;
    }
    FSignatureInfoList->Add(TSignatureInfo::CreateUnknown(nullptr, name));
    // The mark has to be there before SignatureRowText runs for the new row, or the text would
    // show the entry's kind instead of "Unknown".
    FAddedRows.append(true);
    DescriptionListBox->addItem(SignatureRowText(FSignatureInfoList->Count() - 1));
    SelectSignatureEntry(FSignatureInfoList->Count() - 1);
}

void TvdxPDFExportDialog::DeleteButtonClick()
{
    const int i = DescriptionListBox->currentRow();
    // The default entry stays.
    if (i <= 0 || i >= FSignatureInfoList->Count())
        return;
    // List, marks and rows all lose the same index; leaving one out would shift every later row
    // against its data. takeItem only detaches the item, so it is deleted here.
    FSignatureInfoList->Delete(i);
    FAddedRows.removeAt(i);
    delete DescriptionListBox->takeItem(i);
    // Selects the entry that moved up, or the new last one. Deleting index 3 of 4 leaves 3 entries
    // and gives min(3, 2) = 2; deleting index 1 keeps 1. Entry 0 cannot be deleted, so one always
    // remains.
    SelectSignatureEntry(std::min(i, FSignatureInfoList->Count() - 1));
}

void TvdxPDFExportDialog::AutoFillButtonClick()
{
    if (FPDFFilter)
        FPDFFilter->FillSignatureInfoList(*FSignatureInfoList);
    else
        FSignatureInfoList->Init();
    // The list may have changed as a whole, so rows and marks are rebuilt and the selection
    // returns to the default entry.
    RefillSignatureList();
}

void TvdxPDFExportDialog::CertificateFileBClick()
{
    // The file dialog opens in the folder of the current path, so "certs/my.pfx" gives "certs";
    // with no path it gets an empty folder.
    const QString name = vdUiProvider().OpenFileName(
        QString(), CertificateFileE->text().isEmpty() ? QString() : QFileInfo(CertificateFileE->text()).path(),
        QStringLiteral("All Supported Certificates (*.pfx *.p12);;PFX Certificate File (*.pfx);;"
                       "P12 Certificate File (*.p12)"));
    // An empty name means no choice and keeps the old path. Otherwise setText triggers
    // DataEditChange, which stores the path in the current entry.
    if (!name.isEmpty())
        CertificateFileE->setText(name);
}

// Tries the certificates in list order and stops at the first that fails, so the user gets one
// message at a time, with the signature tab open at the entry concerned. The filter is not touched
// here.
void TvdxPDFExportDialog::OkBClick()
{
    for (int i = 0; i < FSignatureInfoList->Count(); ++i) {
        const TSignatureData d = FSignatureInfoList->GetData(i);
        // Entries without a certificate path are accepted as they are; there is no file to check.
        if (d.Kind == TvdxDigitalSignatureView::skEmpty || d.CertificatePath.isEmpty())
            continue;
        bool fails = false;
        // Checked separately so that the message for a missing file can name its path.
        if (!QFileInfo::exists(d.CertificatePath)) {
            ShowErrorMsg(GetResStrByName(QStringLiteral("dsCantLoad")) + QStringLiteral(": ") + d.CertificatePath);
            fails = true;
        } else {
            try {
                // Built only to see whether the certificate loads with this password. It lives
                // until the end of the try block, because ShowSignatureError still needs it.
                TvdxPDFSignature signature(d.CertificatePath, d.CertificatePassword);
                if (signature.Status() != ssOK) {
                    ShowSignatureError(signature, mbOK);
                    fails = true;
                }
            } catch (const Exception &e) {
                // A file that is there but cannot be read.
                ShowErrorMsg(e.message());
                fails = true;
            }
        }
        if (fails) {
            PageControl1->setCurrentWidget(SignaturePage);
            SelectSignatureEntry(i);
            // Refuses the OK, so the user can correct the selected entry and press it again; the
            // entries after it are checked only then.
            SetModalResult(mrNone);
            return;
        }
    }
    SetModalResult(mrOk);
}
