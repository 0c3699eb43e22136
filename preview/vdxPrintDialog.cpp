/*
 * Builds the dialog in code, fills it from a report's print options and writes the choices back on
 * OK. vdxExecutePrintDialog drives it: it sets AReport and ADuplexMode, calls FormShow, lets the
 * UI provider run the window and passes the result to FormHide, whose answer is the one that
 * counts. The printer list is live state: PrintersCBClick switches the current printer at once,
 * and FormHide goes back to OldIndex when the window ends with anything but OK. The sheet list
 * belongs to that printer and is rebuilt with each switch. The duplex choice travels in
 * ADuplexMode, not through the options.
 */
#include "preview/vdxPrintDialog.h"

#include "core/vdBaseForm.h"
#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString printDialogRes(const char *key) { return GetResStrByName(QString::fromLatin1(key)); }

constexpr int kMaxCopies = 1000;

} // namespace

// The order of the steps matters: object names are set before UpdateResouces looks the labels up
// by them, the two pictures exist before UpdateFormPPI scales them, and the printer list is filled
// before PrintersCBClick reads it.
TvdxPrintDialog::TvdxPrintDialog(QWidget *parent, TvdxPrinters *printers)
    : QDialog(parent), FPrinters(printers ? printers : vdxGlobalPrinters())
{
    PrintersCB = new QComboBox(this);
    PropButton = new QPushButton(this);
    WhereL1 = new QLabel(this);
    FileCB = new QCheckBox(this);
    AllRB = new QRadioButton(this);
    CurPageRB = new QRadioButton(this);
    PageNumbersRB = new QRadioButton(this);
    PageNumbersE = new QLineEdit(this);
    CopiesE = new QLineEdit(this);
    CollateCB = new QCheckBox(this);
    CopiesPB = new QWidget(this);
    CopiesPB->setObjectName(QStringLiteral("CopiesPB"));
    PrintPagesCB = new QComboBox(this);
    OrderCB = new QComboBox(this);
    DuplexCB = new QComboBox(this);
    PrintModeCB = new QComboBox(this);
    PagPageSizeCB = new QComboBox(this);
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    auto *nameL = new QLabel(this), *whereL = new QLabel(this), *descrL = new QLabel(this);
    auto *copiesL = new QLabel(this), *printL = new QLabel(this), *orderL = new QLabel(this);
    auto *duplexL = new QLabel(this), *sizeL = new QLabel(this);
    auto *printerG = new QGroupBox(this), *pagesG = new QGroupBox(this), *copiesG = new QGroupBox(this);
    auto *otherG = new QGroupBox(this), *scaleG = new QGroupBox(this);
    nameL->setObjectName(QStringLiteral("NameL"));
    whereL->setObjectName(QStringLiteral("WhereL"));
    descrL->setObjectName(QStringLiteral("DescrL"));
    copiesL->setObjectName(QStringLiteral("CopiesL"));
    printL->setObjectName(QStringLiteral("PrintL"));
    orderL->setObjectName(QStringLiteral("OrderL"));
    duplexL->setObjectName(QStringLiteral("DuplexL"));
    sizeL->setObjectName(QStringLiteral("PagSizeL"));
    printerG->setObjectName(QStringLiteral("Label12"));
    pagesG->setObjectName(QStringLiteral("Label1"));
    copiesG->setObjectName(QStringLiteral("Label2"));
    otherG->setObjectName(QStringLiteral("OtherGB"));
    scaleG->setObjectName(QStringLiteral("ScaleGB"));
    descrL->setWordWrap(true);

    auto *pg = new QGridLayout(printerG);
    pg->addWidget(nameL, 0, 0);
    pg->addWidget(PrintersCB, 0, 1);
    pg->addWidget(PropButton, 0, 2);
    pg->addWidget(whereL, 1, 0);
    pg->addWidget(WhereL1, 1, 1);
    pg->addWidget(FileCB, 1, 2);
    auto *pa = new QGridLayout(pagesG);
    pa->addWidget(AllRB, 0, 0, 1, 2);
    pa->addWidget(CurPageRB, 1, 0, 1, 2);
    pa->addWidget(PageNumbersRB, 2, 0);
    pa->addWidget(PageNumbersE, 2, 1);
    pa->addWidget(descrL, 3, 0, 1, 2);
    auto *cg = new QGridLayout(copiesG);
    cg->addWidget(copiesL, 0, 0);
    cg->addWidget(CopiesE, 0, 1);
    cg->addWidget(CopiesPB, 1, 0);
    cg->addWidget(CollateCB, 1, 1);
    auto *og = new QGridLayout(otherG);
    og->addWidget(printL, 0, 0);
    og->addWidget(PrintPagesCB, 0, 1);
    og->addWidget(orderL, 1, 0);
    og->addWidget(OrderCB, 1, 1);
    og->addWidget(duplexL, 2, 0);
    og->addWidget(DuplexCB, 2, 1);
    auto *sg = new QGridLayout(scaleG);
    sg->addWidget(PrintModeCB, 0, 0, 1, 2);
    sg->addWidget(sizeL, 1, 0);
    sg->addWidget(PagPageSizeCB, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *grid = new QGridLayout(this);
    grid->addWidget(printerG, 0, 0, 1, 2);
    grid->addWidget(pagesG, 1, 0);
    grid->addWidget(copiesG, 1, 1);
    grid->addWidget(otherG, 2, 0);
    grid->addWidget(scaleG, 2, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);

    AllRB->setChecked(true);
    CollateCB->setChecked(true);
    // The pattern lets through an empty field and numbers up to 9999. FormHide brings the value
    // into range, so 5000 becomes 1000 and an empty field becomes 1.
    CopiesE->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), CopiesE));
    CopiesE->setText(QStringLiteral("1"));
    OkB->setDefault(true);
    PageNumbersE->installEventFilter(this);
    CopiesPB->installEventFilter(this);
    FCollate = CollatePicture(true);
    FNonCollate = CollatePicture(false);
    UpdateFormPPI(vdScreenPPI());
    connect(CollateCB, &QCheckBox::toggled, CopiesPB, qOverload<>(&QWidget::update));

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // Qt sends activated only for a choice made by the user. Code that sets the index itself must
    // call the handler too, as FormShow does for the print mode.
    connect(PrintersCB, &QComboBox::activated, this, [this] { PrintersCBClick(); });
    connect(PrintModeCB, &QComboBox::activated, this, [this] { PrintModeCBClick(); });
    connect(PropButton, &QPushButton::clicked, this, [this] { PropButtonClick(); });
    connect(PageNumbersRB, &QRadioButton::clicked, this, [this] {
        if (isVisible())
            PageNumbersE->setFocus();
    });
    // textEdited is not sent for setText, so FormShow can fill the field without moving the radio
    // button off "all pages".
    connect(PageNumbersE, &QLineEdit::textEdited, this, [this] { PageNumbersRB->setChecked(true); });

    UpdateResouces();
    if (layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);

    // FormCreate: the printers, the current one selected.
    PrintersCB->addItems(FPrinters->Printers());
    // A printer list that gives no names but has printers still shows its first one, so the box is
    // not left empty.
    if (PrintersCB->count() == 0 && FPrinters->Count() > 0)
        PrintersCB->addItem(FPrinters->Items(0)->Name());
    PrintersCB->setCurrentIndex(std::max(0, FPrinters->PrinterIndex()));
    PrintersCBClick();
    // The index FormHide returns to. It is read after PrintersCBClick, which has already made the
    // printer shown in the box the current one.
    OldIndex = FPrinters->PrinterIndex();
}

// The names looked up here must match those given in the constructor: findChild answers null for
// an unknown name, and the result is used directly.
void TvdxPrintDialog::UpdateResouces()
{
    setWindowTitle(printDialogRes("200"));
    findChild<QGroupBox *>(QStringLiteral("Label12"))->setTitle(printDialogRes("201"));
    findChild<QLabel *>(QStringLiteral("NameL"))->setText(printDialogRes("212"));
    PropButton->setText(printDialogRes("209"));
    findChild<QLabel *>(QStringLiteral("WhereL"))->setText(printDialogRes("208"));
    FileCB->setText(printDialogRes("210"));
    findChild<QGroupBox *>(QStringLiteral("Label1"))->setTitle(printDialogRes("202"));
    AllRB->setText(printDialogRes("3"));
    CurPageRB->setText(printDialogRes("4"));
    PageNumbersRB->setText(printDialogRes("5"));
    findChild<QLabel *>(QStringLiteral("DescrL"))->setText(printDialogRes("9"));
    findChild<QGroupBox *>(QStringLiteral("Label2"))->setTitle(printDialogRes("205"));
    findChild<QLabel *>(QStringLiteral("CopiesL"))->setText(printDialogRes("203"));
    CollateCB->setText(printDialogRes("204"));
    findChild<QGroupBox *>(QStringLiteral("OtherGB"))->setTitle(printDialogRes("207"));
    findChild<QLabel *>(QStringLiteral("PrintL"))->setText(printDialogRes("206"));
    findChild<QLabel *>(QStringLiteral("OrderL"))->setText(printDialogRes("211"));
    findChild<QLabel *>(QStringLiteral("DuplexL"))->setText(printDialogRes("216"));
    findChild<QGroupBox *>(QStringLiteral("ScaleGB"))->setTitle(printDialogRes("213"));
    findChild<QLabel *>(QStringLiteral("PagSizeL"))->setText(printDialogRes("214"));
    OkB->setText(printDialogRes("1"));
    CancelB->setText(printDialogRes("2"));

    // Refilling keeps the selection by position. On the first call the boxes are empty and the
    // index is -1, so they stay without a selection until FormShow; the readers of these boxes
    // take -1 as the first entry.
    auto refill = [](QComboBox *box, std::initializer_list<const char *> keys) {
        const int i = box->currentIndex();
        box->clear();
        for (const char *k : keys)
            box->addItem(printDialogRes(k));
        box->setCurrentIndex(i);
    };
    // The keys stand in the order of the enum values, because FormShow and FormHide cast between
    // index and enum. A new entry must take the same place in both.
    refill(PrintPagesCB, {"ppAll", "ppOdd", "ppEven"});
    refill(OrderCB, {"poDirect", "poReverse"});
    refill(DuplexCB, {"dupDefault", "dupVert", "dupHorz", "dupSimpl"});
    refill(PrintModeCB, {"pmDefault", "pmSplit", "pmJoin", "pmScale"});
}

// Collated gives 2 stacks of 3 sheets, each 30 x 36, in an image of 68 x 36. Not collated gives 3
// stacks of 2 sheets, each 25 x 31, in an image of 91 x 31.
QImage TvdxPrintDialog::CollatePicture(bool collated)
{
    // Sheets 20 x 26 with a folded corner, stacked 5 pixels apart.
    constexpr int sheetW = 20, sheetH = 26, step = 5, gap = 8;
    const int stacks = collated ? 2 : 3, perStack = collated ? 3 : 2;
    const int stackW = sheetW + step * (perStack - 1), stackH = sheetH + step * (perStack - 1);
    QImage image(stacks * stackW + (stacks - 1) * gap, stackH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(10);
    p.setFont(f);
    for (int s = 0; s < stacks; ++s) {
        // The back sheet first, so the front one covers it.
        for (int k = perStack - 1; k >= 0; --k) {
            // Collated sheets count up from front to back within a stack, 1, 2, 3. Otherwise both
            // sheets of a stack carry the stack's number, giving 1 1, 2 2, 3 3.
            const int number = collated ? k + 1 : s + 1;
            const QRect r(s * (stackW + gap) + k * step, k * step, sheetW - 1, sheetH - 1);
            const QPolygon outline({r.topLeft(), QPoint(r.right() - 5, r.top()), QPoint(r.right(), r.top() + 5),
                                    r.bottomRight(), r.bottomLeft()});
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawPolygon(outline);
            p.drawText(r, Qt::AlignCenter, QString::number(number));
        }
    }
    return image;
}

// Scales from the pictures at 96 each time, so repeated changes do not blur them further. Null
// scaled copies mean "use the original", which is also what a density of 0 or less gets.
void TvdxPrintDialog::UpdateFormPPI(int newPPI)
{
    FCollateScale = QImage();
    FNonCollateScale = QImage();
    if (newPPI > 0 && newPPI != 96) {
        const QSize size(MulDiv(FCollate.width(), newPPI, 96), MulDiv(FCollate.height(), newPPI, 96));
        FCollateScale = FCollate.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        FNonCollateScale = FNonCollate.scaled(MulDiv(FNonCollate.width(), newPPI, 96),
                                              MulDiv(FNonCollate.height(), newPPI, 96), Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
    }
    const QImage &wide = FNonCollateScale.isNull() ? FNonCollate : FNonCollateScale;
    const QImage &other = FCollateScale.isNull() ? FCollate : FCollateScale;
    // The box is large enough for either picture, so the layout does not move when collation is
    // switched. At 96 that is 91 x 36, at 192 it is 182 x 72.
    CopiesPB->setFixedSize(std::max(wide.width(), other.width()), std::max(wide.height(), other.height()));
    CopiesPB->update();
}

// The reference points at a member image, and the next UpdateFormPPI may replace what it holds.
const QImage &TvdxPrintDialog::ShownCollatePicture() const
{
    if (CollateCB->isChecked())
        return FCollateScale.isNull() ? FCollate : FCollateScale;
    return FNonCollateScale.isNull() ? FNonCollate : FNonCollateScale;
}

void TvdxPrintDialog::CopiesPBPaint()
{
    QPainter p(CopiesPB);
    p.fillRect(CopiesPB->rect(), palette().color(QPalette::Window));
    p.drawImage(0, 0, ShownCollatePicture());
}

// Stands in for two small subclasses. The copies box is painted from here because a widget may be
// painted only during its own paint event, and answering true keeps its default painting from
// following.
bool TvdxPrintDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CopiesPB && event->type() == QEvent::Paint) {
        CopiesPBPaint();
        return true;
    }
    if (watched == PageNumbersE && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Keys without printable text, such as the arrows or Backspace, go on to the field. Of the
        // printable ones only 0 to 9, comma and hyphen pass, enough for "1-3,5"; the test below
        // 128 keeps out the digits of other scripts.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            for (QChar c : text)
                if (!(c.isDigit() && c.unicode() < 128) && c != u',' && c != u'-')
                    return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The sheet list starts with the default entry and leaves out the custom paper. A paper before the
// custom one therefore moves up by one, and for a paper after it the two shifts cancel out. With
// the printer's papers A, custom, B, paper A is at 1 and B at 2. A paper the printer lacks has
// index -1 and ends at 0, the default entry. The count takes the custom paper to be in the
// printer's list.
int TvdxPrintDialog::SheetIndexOf(int paperCode) const
{
    TvdxCustomPrinter *p = FPrinters->Printer();
    if (!p)
        return 0;
    const int i = p->PaperIndex(paperCode), c = p->PaperIndex(vdxCustomPaper);
    return i > c ? i : i + 1;
}

void TvdxPrintDialog::PrintersCBClick()
{
    // The chosen sheet is turned into its paper code while the old printer is still current, since
    // the names in the box are that printer's.
    TvdxCustomPrinter *before = FPrinters->Printer();
    const int remembered =
        PagPageSizeCB->currentIndex() > 0 && before ? before->PaperNameToNumber(PagPageSizeCB->currentText()) : -1;
    // The switch takes effect in the shared list at once, so the port, the papers and the
    // properties dialog all belong to the printer shown.
    if (PrintersCB->currentIndex() >= 0 && PrintersCB->currentIndex() < FPrinters->Count())
        FPrinters->SetPrinterIndex(PrintersCB->currentIndex());
    TvdxCustomPrinter *p = FPrinters->Printer();
    WhereL1->setText(p ? p->Port() : QString());
    PagPageSizeCB->clear();
    PagPageSizeCB->addItem(printDialogRes("pgDefault"));
    if (p)
        for (const TvdxNamedNumber &paper : p->Papers())
            if (paper.number != vdxCustomPaper)
                PagPageSizeCB->addItem(paper.name);
    // The sheet is found again by its code, as position and name may differ between printers. If
    // the new printer lacks it, the default entry is selected.
    if (remembered != -1 && p && p->PaperIndex(remembered) >= 0)
        PagPageSizeCB->setCurrentIndex(SheetIndexOf(remembered));
    else
        PagPageSizeCB->setCurrentIndex(0);
}

// In the default mode no sheet is chosen, so the list goes back to its first entry and is
// disabled. An index of -1, nothing selected yet, counts as the default mode too.
void TvdxPrintDialog::PrintModeCBClick()
{
    if (PrintModeCB->currentIndex() <= int(TvdxPrintOptions::pmDefault)) {
        PagPageSizeCB->setCurrentIndex(0);
        PagPageSizeCB->setEnabled(false);
        return;
    }
    PagPageSizeCB->setEnabled(true);
    if (PagPageSizeCB->currentIndex() == 0) {
        TvdxCustomPrinter *p = FPrinters->Printer();
        // The other modes need a real sheet in place of the default entry. Paper code 9 is
        // proposed if the printer has it; otherwise nothing is selected, and FormHide then writes
        // the custom paper code.
        PagPageSizeCB->setCurrentIndex(p && p->PaperIndex(9) >= 0 ? SheetIndexOf(9) : -1);
    }
}

void TvdxPrintDialog::PropButtonClick()
{
    TvdxCustomPrinter *p = FPrinters->Printer();
    if (!p)
        return;
    p->PropertiesDlg();
    // The printer's two-sided setting (1 simplex, 2 long edge, 3 short edge)
    // in the order of the duplex list.
    const int d = p->Duplex() == 1 ? 3 : p->Duplex() - 1;
    if (d > 0) {
        ADuplexMode = TvdxDuplexMode(d);
        DuplexCB->setCurrentIndex(d);
    }
}

void TvdxPrintDialog::FormShow()
{
    // AReport has to be set before this call; without it the controls keep the state the
    // constructor gave them.
    if (!AReport)
        return;
    TvdxPrintOptions *o = AReport->PrintOptions();
    CopiesE->setText(QString::number(std::clamp(o->Copies(), 1, kMaxCopies)));
    CollateCB->setChecked(o->Collate());
    PageNumbersE->setText(o->PageNumbers());
    // With no page numbers stored, "all pages" stays checked from the constructor.
    if (!o->PageNumbers().isEmpty())
        PageNumbersRB->setChecked(true);
    PrintPagesCB->setCurrentIndex(int(o->PrintPages()));
    OrderCB->setCurrentIndex(o->Reverse() ? 1 : 0);
    PrintModeCB->setCurrentIndex(int(o->PrintMode()));
    DuplexCB->setCurrentIndex(int(ADuplexMode));
    // Runs before the stored sheet is selected, because it enables the list and may put its own
    // proposal there, which the stored sheet then replaces.
    PrintModeCBClick();
    if (o->PrintMode() != TvdxPrintOptions::pmDefault)
        PagPageSizeCB->setCurrentIndex(SheetIndexOf(o->PrintOnSheet()));
}

int TvdxPrintDialog::FormHide(int modalResult)
{
    int result = modalResult;
    TvdxCustomPrinter *p = FPrinters->Printer();
    if (result == mrOk && p) {
        // Clears the name left by an earlier print to file; otherwise an ordinary print would go
        // to that file again.
        p->SetFileName(QString());
        if (FileCB->isChecked()) {
            // The file holds a PDF: that is the filter a bare name takes its
            // extension from; the printer files' own filter follows.
            const QString chosen = vdUiProvider().SaveFileName(
                printDialogRes("507"), QString(), QStringLiteral("PDF (*.pdf)|*.pdf|") + printDialogRes("510"));
            if (chosen.isEmpty()) {
                // The print is cancelled; the printer chosen stays current.
                return mrCancel;
            }
            // The file holds a PDF: the name is the user's, ".pdf" added only
            // to a name without an extension.
            const bool bare = QFileInfo(chosen).suffix().isEmpty();
            // "report" and "report." both become "report.pdf", while "report.prn" stays as it is.
            const QString file = !bare ? chosen : chosen + (chosen.endsWith(u'.') ? QStringLiteral("pdf") : QStringLiteral(".pdf"));
            // A name made here is refused like one the file dialog was given.
            if (file != chosen && vdRefuseOverReadFile(vdUiProvider(), file, printDialogRes("507")))
                return mrCancel;
            p->SetFileName(file);
        }
    }
    if (result != mrOk) {
        // The list may have changed while the dialog was open, so the remembered index is checked
        // before use.
        if (OldIndex >= 0 && OldIndex < FPrinters->Count())
            FPrinters->SetPrinterIndex(OldIndex);
        return result;
    }
    if (!AReport)
        return result;
    TvdxPrintOptions *o = AReport->PrintOptions();
    bool ok = false;
    const int copies = CopiesE->text().trimmed().toInt(&ok);
    // Text that is no number counts as one copy, and 0 is raised to 1.
    o->SetCopies(ok ? std::clamp(copies, 1, kMaxCopies) : 1);
    o->SetCollate(CollateCB->isChecked());
    if (AllRB->isChecked()) {
        o->SetPageNumbers(QString());
    } else if (CurPageRB->isChecked()) {
        TvdxCustomPreviewPages *pages = AReport->Preview() ? AReport->PreviewPages() : nullptr;
        // The preview counts pages from 0 and the options from 1: with the third page shown,
        // CurPreviewPage is 2 and "3" is written. Without a preview the first page is taken.
        o->SetPageNumbers(QString::number(pages ? pages->CurPreviewPage + 1 : 1));
    } else {
        o->SetPageNumbers(PageNumbersE->text());
    }
    o->SetPrintPages(TvdxPrintOptions::TvdxPrintPages(std::max(0, PrintPagesCB->currentIndex())));
    // The caller reads this member after OK. A box without a selection gives -1, which std::max
    // turns into the first entry, here as for the other lists.
    ADuplexMode = TvdxDuplexMode(std::max(0, DuplexCB->currentIndex()));
    o->SetReverse(OrderCB->currentIndex() == 1);
    o->SetPrintMode(TvdxPrintOptions::TvdxPrintMode(std::max(0, PrintModeCB->currentIndex())));
    // The sheet is stored as a paper code, not as a list position. The default entry, no selection
    // and a missing printer are all stored as the custom paper code.
    o->SetPrintOnSheet(p && PagPageSizeCB->currentIndex() > 0 ? p->PaperNameToNumber(PagPageSizeCB->currentText())
                                                              : vdxCustomPaper);
    return result;
}

bool vdxExecutePrintDialog(TvdxReport *report, TvdxDuplexMode &duplex, TvdxPrinters *printers)
{
    // A dialog needs a widgets application. In a program with only a core or GUI application, or
    // with none, the print counts as not confirmed.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    TvdxPrintDialog dlg(QApplication::activeWindow(), printers);
    dlg.AReport = report;
    dlg.ADuplexMode = duplex;
    dlg.FormShow();
    // FormHide runs after a cancel as well, because it also brings the previous printer back. Its
    // answer is used instead of the window's, since it can turn OK into Cancel.
    const int result = dlg.FormHide(vdUiProvider().ShowModal(dlg));
    if (result != mrOk)
        return false;
    duplex = dlg.ADuplexMode;
    return true;
}
