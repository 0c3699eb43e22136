/*
 * Builds the page dialog in code, loads one report page into its controls and writes them back
 * when the dialog is accepted. The page keeps lengths in millimetres; the edits hold text in the
 * designer's unit, with toUnits and toMM as the bridge. The constructor creates the widgets, then
 * sets the captions, then loads the page, and that order matters because the duplex list gets its
 * items with the captions. Later clicks on paper, orientation or column count rewrite the edits
 * that depend on them, with m_updating marking changes made while loading. Closing runs through
 * done, where commit can refuse.
 */
#include "designer/editors/page/vdxPageEditorForm.h"

#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace vdxPageEditorFormImpl {

// Code of the entry a paper falls back to when the printer does not list it, and the one assumed
// when the list has no current item.
constexpr int CustomPaper = 256;
constexpr int DefaultBin = 7;

// Reads a length as typed: either decimal separator, blanks ignored.
bool pageEdNumber(const QString &text, double &value)
{
    // A text that cannot be parsed leaves value as it was, which sizeChanged relies on by starting
    // from 0. A parsed infinity or NaN is turned down by the finite test, after value has been
    // overwritten.
    try {
        value = StrToFloatLoose(text);
        return std::isfinite(value);
    } catch (const Exception &) {
        return false;
    }
}

QLineEdit *pageEdEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *pageEdBox(QWidget *parent, const char *name)
{
    auto *b = new QCheckBox(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace vdxPageEditorFormImpl

using namespace vdxPageEditorFormImpl;

// A null designer or a current page of another class leaves m_page null. The dialog still opens
// then, with the page fields unfilled, and OK closes it without writing.
TvdxPageEditorForm::TvdxPageEditorForm(TvdxDesignerForm *designer, TvdxPrinters *printers)
    : TvdxBaseDialog(designer), m_designer(designer), m_printers(printers ? printers : vdxGlobalPrinters())
{
    setObjectName(QStringLiteral("vdxPageEditorForm"));
    m_page = designer ? qobject_cast<TvdxReportPage *>(designer->Page()) : nullptr;
    Tabs = new QTabWidget(this);
    auto *paper = new QWidget;
    auto *other = new QWidget;
    Tabs->addTab(paper, QString());
    Tabs->addTab(other, QString());
    // Eleven labels of the paper tab, six of the other tab, then the second tray's.
    for (int i = 0; i < 17; ++i)
        Labels << new QLabel(i < 11 ? paper : other);
    for (int i = 0; i < 7; ++i)
        UnitLabels << new QLabel(i < 6 ? paper : other);

    SizeCB = new QComboBox(paper);
    SizeCB->setObjectName(QStringLiteral("SizeCB"));
    WidthE = pageEdEdit(paper, "WidthE");
    HeightE = pageEdEdit(paper, "HeightE");
    PortraitRB = new QRadioButton(paper);
    PortraitRB->setObjectName(QStringLiteral("PortraitRB"));
    LandscapeRB = new QRadioButton(paper);
    LandscapeRB->setObjectName(QStringLiteral("LandscapeRB"));
    PortraitImg = new QLabel(paper);
    PortraitImg->setObjectName(QStringLiteral("PortraitImg"));
    PortraitImg->setText(QStringLiteral("\u25af"));
    LandscapeImg = new QLabel(paper);
    LandscapeImg->setObjectName(QStringLiteral("LandscapeImg"));
    LandscapeImg->setText(QStringLiteral("\u25ad"));
    for (QLabel *img : {PortraitImg, LandscapeImg}) {
        QFont f = img->font();
        f.setPointSize(28);
        img->setFont(f);
    }
    MarginLeftE = pageEdEdit(paper, "MarginLeftE");
    MarginRightE = pageEdEdit(paper, "MarginRightE");
    MarginTopE = pageEdEdit(paper, "MarginTopE");
    MarginBottomE = pageEdEdit(paper, "MarginBottomE");
    Tray1CB = new QComboBox(paper);
    Tray1CB->setObjectName(QStringLiteral("Tray1CB"));
    Tray2CB = new QComboBox(paper);
    Tray2CB->setObjectName(QStringLiteral("Tray2CB"));

    ColumnsNumberE = pageEdEdit(other, "ColumnsNumberE");
    ColumnsNumberE->setReadOnly(true);
    UpDown1 = new QSpinBox(other);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(0, 100);
    ColumnWidthE = pageEdEdit(other, "ColumnWidthE");
    ColumnPositionsM = new QPlainTextEdit(other);
    ColumnPositionsM->setObjectName(QStringLiteral("ColumnPositionsM"));
    ColumnPositionsM->setMaximumHeight(90);
    PrintOnPrevCB = pageEdBox(other, "PrintOnPrevCB");
    MirrorMarginsCB = pageEdBox(other, "MirrorMarginsCB");
    EndlessWidthCB = pageEdBox(other, "EndlessWidthCB");
    EndlessHeightCB = pageEdBox(other, "EndlessHeightCB");
    LargeHeightCB = pageEdBox(other, "LargeHeightCB");
    DuplexCB = new QComboBox(other);
    DuplexCB->setObjectName(QStringLiteral("DuplexCB"));
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);

    // Paper tab: size, width, height | orientation | margins | trays.
    auto *pg = new QGridLayout(paper);
    int r = 0;
    pg->addWidget(Labels[0], r, 0, 1, 4); // size group
    pg->addWidget(SizeCB, ++r, 0, 1, 4);
    pg->addWidget(Labels[1], ++r, 0);
    pg->addWidget(WidthE, r, 1);
    pg->addWidget(UnitLabels[0], r, 2);
    pg->addWidget(Labels[2], ++r, 0);
    pg->addWidget(HeightE, r, 1);
    pg->addWidget(UnitLabels[1], r, 2);
    pg->addWidget(Labels[3], ++r, 0, 1, 4); // orientation group
    auto *orient = new QHBoxLayout;
    orient->addWidget(PortraitRB);
    orient->addWidget(LandscapeRB);
    orient->addWidget(PortraitImg);
    orient->addWidget(LandscapeImg);
    orient->addStretch();
    pg->addLayout(orient, ++r, 0, 1, 4);
    pg->addWidget(Labels[4], ++r, 0, 1, 4); // margins group
    const std::pair<QLineEdit *, int> margins[] = {{MarginLeftE, 5}, {MarginTopE, 6}, {MarginRightE, 7}, {MarginBottomE, 8}};
    int u = 2;
    ++r;
    for (int i = 0; i < 4; ++i) {
        const int row = r + i / 2;
        const int col = (i % 2) * 3;
        pg->addWidget(Labels[margins[i].second], row, col);
        pg->addWidget(margins[i].first, row, col + 1);
        pg->addWidget(UnitLabels[u++], row, col + 2);
    }
    r += 2;
    pg->addWidget(Labels[9], r, 0, 1, 4); // paper source
    pg->addWidget(Labels[10], ++r, 0);
    pg->addWidget(Tray1CB, r, 1, 1, 5);
    // Appended after the first seventeen, so this label is Labels[17], the index UpdateResouces
    // uses for its caption.
    auto *tray2L = new QLabel(paper);
    tray2L->setObjectName(QStringLiteral("Tray2L"));
    Labels << tray2L;
    pg->addWidget(tray2L, ++r, 0);
    pg->addWidget(Tray2CB, r, 1, 1, 5);
    pg->setRowStretch(++r, 1);

    auto *og = new QGridLayout(other);
    r = 0;
    og->addWidget(Labels[11], r, 0, 1, 3); // columns group
    og->addWidget(Labels[12], ++r, 0);
    auto *cols = new QHBoxLayout;
    cols->addWidget(ColumnsNumberE);
    cols->addWidget(UpDown1);
    og->addLayout(cols, r, 1);
    og->addWidget(Labels[13], ++r, 0);
    og->addWidget(ColumnWidthE, r, 1);
    og->addWidget(UnitLabels[6], r, 2);
    og->addWidget(Labels[14], ++r, 0);
    og->addWidget(ColumnPositionsM, r, 1);
    og->addWidget(Labels[15], ++r, 0, 1, 3); // other options group
    for (QCheckBox *b : {PrintOnPrevCB, MirrorMarginsCB, EndlessWidthCB, EndlessHeightCB, LargeHeightCB})
        og->addWidget(b, ++r, 0, 1, 3);
    og->addWidget(Labels[16], ++r, 0);
    og->addWidget(DuplexCB, r, 1);
    og->setRowStretch(++r, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Tabs, 1);
    main->addLayout(buttons);

    // Only these six edits filter typed keys; column width and positions accept any text and are
    // checked when the dialog is accepted.
    for (QLineEdit *e : {WidthE, HeightE, MarginLeftE, MarginRightE, MarginTopE, MarginBottomE})
        e->installEventFilter(this);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // clicked, unlike toggled, is not sent by setChecked, so loading the page does not come
    // through here; FormShow calls orientationClicked itself.
    connect(PortraitRB, &QRadioButton::clicked, this, [this] { orientationClicked(); });
    connect(LandscapeRB, &QRadioButton::clicked, this, [this] { orientationClicked(); });
    // activated comes only from a choice by the user, even of the item already shown. The
    // setCurrentIndex call below therefore does not lead to sizeChanged, which would replace the
    // size being typed.
    connect(SizeCB, &QComboBox::activated, this, [this] { sizeChanged(); });
    for (QLineEdit *e : {WidthE, HeightE})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!m_updating)
                SizeCB->setCurrentIndex(0);
        });
    // valueChanged also fires for setValue. While FormShow loads the page, m_updating holds back
    // the recalculation, so only the number is copied.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) {
        ColumnsNumberE->setText(QString::number(v));
        if (!m_updating)
            columnsChanged();
    });
    UpdateResouces();
    FormShow();
}

void TvdxPageEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(2700));
    Tabs->setTabText(0, GetResStr(2701));
    Tabs->setTabText(1, GetResStr(2716));
    // 2702 size, 2703 width, 2704 height, 2705 orientation, 2706/2707 radios,
    // 2708 margins, 2709..2712 left/top/right/bottom, 2711 is the source.
    const int paperKeys[] = {2702, 2703, 2704, 2705, 2708, 2709, 2710, 2712, 2713, 2711, 2714};
    for (int i = 0; i < 11; ++i)
        Labels[i]->setText(GetResStr(paperKeys[i]));
    Labels[17]->setText(GetResStr(2715));
    PortraitRB->setText(GetResStr(2706));
    LandscapeRB->setText(GetResStr(2707));
    const int otherKeys[] = {2717, 2718, 2719, 2720, 2721, 2727};
    for (int i = 0; i < 6; ++i)
        Labels[11 + i]->setText(GetResStr(otherKeys[i]));
    PrintOnPrevCB->setText(GetResStr(2722));
    MirrorMarginsCB->setText(GetResStr(2723));
    EndlessWidthCB->setText(GetResStr(2724));
    EndlessHeightCB->setText(GetResStr(2725));
    LargeHeightCB->setText(GetResStr(2726));
    const int index = DuplexCB->currentIndex();
    DuplexCB->clear();
    // The order must match the values of TvdxDuplexMode, because FormShow and commit cast between
    // that enum and the item index.
    for (const char *key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl"})
        DuplexCB->addItem(GetResStrByName(QLatin1String(key)));
    DuplexCB->setCurrentIndex(qMax(0, index));
    // Without a designer the lengths stay in millimetres.
    QString unit = QStringLiteral("mm");
    if (m_designer) {
        switch (m_designer->Units()) {
        case duCM: unit = GetResStrByName(QStringLiteral("uCm")); break;
        case duInches: unit = GetResStrByName(QStringLiteral("uInch")); break;
        case duPixels: unit = GetResStrByName(QStringLiteral("uPix")); break;
        case duChars: unit = GetResStrByName(QStringLiteral("uChar")); break;
        }
    }
    for (QLabel *l : UnitLabels)
        l->setText(unit);
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// x picks the horizontal or the vertical conversion: widths, side margins and columns pass true,
// heights and the top and bottom margins pass false. A value must go through toUnits and toMM with
// the same flag.
double TvdxPageEditorForm::toUnits(double mm, bool x) const
{
    return m_designer ? double(m_designer->mmToUnits(mm, x)) : mm;
}

double TvdxPageEditorForm::toMM(double units, bool x) const
{
    return m_designer ? double(m_designer->UnitsTomm(units, x)) : units;
}

QString TvdxPageEditorForm::unitsText(double mm, bool x) const { return FloatToShortStr(toUnits(mm, x)); }

void TvdxPageEditorForm::FormShow()
{
    // Held over the whole load, so the spin box signal and the final orientationClicked call
    // recalculate no size or column text.
    m_updating = true;
    TvdxCustomPrinter *printer = nullptr;
    if (m_page && m_page->Report()) {
        // The report's printer must become current before Printer() is read below, since papers
        // and trays are taken from the current one. A printer that is not in the list leaves the
        // current choice alone.
        const int i = m_printers->IndexOf(m_page->Report()->PrintOptions()->Printer());
        if (i >= 0)
            m_printers->SetPrinterIndex(i);
    }
    printer = m_printers->Printer();
    SizeCB->clear();
    Tray1CB->clear();
    Tray2CB->clear();
    if (printer) {
        for (const TvdxNamedNumber &p : printer->Papers())
            SizeCB->addItem(p.name, p.number);
        for (const TvdxNamedNumber &b : printer->Bins()) {
            Tray1CB->addItem(b.name, b.number);
            Tray2CB->addItem(b.name, b.number);
        }
    }
    // Makes sure a lookup of CustomPaper succeeds, with or without a printer, so the fallback for
    // an unlisted paper below gets a valid index.
    if (SizeCB->findData(CustomPaper) < 0)
        SizeCB->insertItem(0, QStringLiteral("Custom"), CustomPaper);
    if (Tray1CB->findData(DefaultBin) < 0) {
        Tray1CB->insertItem(0, QStringLiteral("Default"), DefaultBin);
        Tray2CB->insertItem(0, QStringLiteral("Default"), DefaultBin);
    }
    if (m_page) {
        const int size = SizeCB->findData(m_page->PaperSize());
        SizeCB->setCurrentIndex(size >= 0 ? size : SizeCB->findData(CustomPaper));
        WidthE->setText(unitsText(double(m_page->PaperWidth()), true));
        HeightE->setText(unitsText(double(m_page->PaperHeight()), false));
        const bool landscape = m_page->Orientation() == TvdxReportPage::poLandscape;
        PortraitRB->setChecked(!landscape);
        LandscapeRB->setChecked(landscape);
        // Remembers which orientation the width and height texts belong to; sizeChanged compares
        // with it to tell a real turn from a repeated click.
        m_landscapeShown = landscape;
        MarginLeftE->setText(unitsText(double(m_page->LeftMargin()), true));
        MarginRightE->setText(unitsText(double(m_page->RightMargin()), true));
        MarginTopE->setText(unitsText(double(m_page->TopMargin()), false));
        MarginBottomE->setText(unitsText(double(m_page->BottomMargin()), false));
        const int bin1 = Tray1CB->findData(m_page->Bin());
        Tray1CB->setCurrentIndex(bin1 >= 0 ? bin1 : Tray1CB->findData(DefaultBin));
        const int bin2 = Tray2CB->findData(m_page->BinOtherPages());
        Tray2CB->setCurrentIndex(bin2 >= 0 ? bin2 : Tray2CB->findData(DefaultBin));
        // A count outside the spin box range is brought to its nearest end: a page with 120
        // columns shows 100.
        UpDown1->setValue(qBound(UpDown1->minimum(), m_page->Columns(), UpDown1->maximum()));
        // Set by hand because setValue sends no signal when the value does not change, as with a
        // page of 0 columns in a new spin box.
        ColumnsNumberE->setText(QString::number(UpDown1->value()));
        ColumnWidthE->setText(unitsText(double(m_page->ColumnWidth()), true));
        QStringList positions;
        for (const QString &p : m_page->ColumnPositions()) {
            double mm = 0;
            // A position that is no number is skipped rather than shown as 0.
            if (pageEdNumber(p, mm))
                positions << unitsText(mm, true);
        }
        ColumnPositionsM->setPlainText(positions.join(QLatin1Char('\n')));
        PrintOnPrevCB->setChecked(m_page->PrintOnPreviousPage());
        MirrorMarginsCB->setChecked(m_page->MirrorMargins());
        EndlessWidthCB->setChecked(m_page->EndlessWidth());
        EndlessHeightCB->setChecked(m_page->EndlessHeight());
        LargeHeightCB->setChecked(m_page->LargeDesignHeight());
        DuplexCB->setCurrentIndex(int(m_page->Duplex()));
    }
    // Runs with m_updating still set, so it only shows the matching picture and sizeChanged
    // returns at once.
    orientationClicked();
    m_updating = false;
}

void TvdxPageEditorForm::orientationClicked()
{
    PortraitImg->setVisible(PortraitRB->isChecked());
    LandscapeImg->setVisible(LandscapeRB->isChecked());
    sizeChanged();
}

// Brings width and height in line with the chosen paper and orientation. A fixed paper gets its
// size from the printer; a custom one keeps its texts and at most swaps them. Width 100 and height
// 200 in portrait become 200 and 100 on a click on landscape, and a second click there finds
// nothing turned.
void TvdxPageEditorForm::sizeChanged()
{
    if (m_updating)
        return;
    const bool landscape = !PortraitRB->isChecked();
    const bool turned = landscape != m_landscapeShown;
    // Updated before the branches, so it stays right for fixed papers too and a later switch to
    // custom does not cause a swap.
    m_landscapeShown = landscape;
    const int code = SizeCB->currentData().isValid() ? SizeCB->currentData().toInt() : CustomPaper;
    m_updating = true;
    if (code == CustomPaper) {
        // Custom sizes swap only on a real change of orientation, not when
        // "Custom" or the checked radio is chosen again.
        if (turned) {
            const QString w = WidthE->text();
            WidthE->setText(HeightE->text());
            HeightE->setText(w);
        }
    } else if (TvdxCustomPrinter *p = m_printers->Printer()) {
        double w = 0, h = 0;
        pageEdNumber(WidthE->text(), w);
        pageEdNumber(HeightE->text(), h);
        // The printer works out the size for this code and direction and is asked for the result
        // right after. The two direction names are the unqualified ones the printer takes, not
        // those of TvdxReportPage used elsewhere in the dialog.
        p->SetViewParams(code, toMM(w, true), toMM(h, false), landscape ? poLandscape : poPortrait);
        WidthE->setText(unitsText(p->PaperWidth(), true));
        HeightE->setText(unitsText(p->PaperHeight(), false));
    }
    m_updating = false;
}

// Spreads the columns evenly over the width between the side margins. With a width of 210, margins
// of 10 and 10 and two columns, in millimetres, the column width is (210 - 10 - 10) / 2 = 95 and
// the positions are 0 and 95, without the left margin. A count of 0 is treated as one column,
// which also avoids a division by zero.
void TvdxPageEditorForm::columnsChanged()
{
    const int n = qMax(1, UpDown1->value());
    double w = 0, l = 0, r = 0;
    if (!pageEdNumber(WidthE->text(), w) || !pageEdNumber(MarginLeftE->text(), l) ||
        !pageEdNumber(MarginRightE->text(), r))
        return;
    const double columnMM = (toMM(w, true) - toMM(l, true) - toMM(r, true)) / n;
    ColumnWidthE->setText(unitsText(columnMM, true));
    QStringList positions;
    for (int i = 0; i < n; ++i)
        positions << unitsText(i * columnMM, true);
    ColumnPositionsM->setPlainText(positions.join(QLatin1Char('\n')));
}

// Returning true swallows the key. A digit, a point and a comma pass, a minus sign or a letter
// does not, and editing keys, keys without text and Ctrl combinations go through. Pasted text is
// not looked at here, which is why commit has to check the numbers again.
bool TvdxPageEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        auto *k = static_cast<QKeyEvent *>(event);
        const QString t = k->text();
        const bool editing = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Left ||
                             k->key() == Qt::Key_Right || k->key() == Qt::Key_Home || k->key() == Qt::Key_End ||
                             k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || t.isEmpty() ||
                             (k->modifiers() & Qt::ControlModifier);
        const bool allowed = t.size() == 1 && (t[0].isDigit() || t[0] == QLatin1Char('.') || t[0] == QLatin1Char(','));
        if (!editing && !allowed)
            return true;
    }
    return TvdxBaseDialog::eventFilter(watched, event);
}

// Needs m_page, which done tests first. A false result means the user has already been told why.
bool TvdxPageEditorForm::commit()
{
    // Everything is read and checked first, so a bad number changes nothing.
    double w = 0, h = 0, l = 0, r = 0, t = 0, b = 0, columnWidth = 0;
    QStringList positions;
    const bool landscape = !PortraitRB->isChecked();
    // Compared with the orientation stored in the page, not with the one last shown, since the
    // fallback sizes below come from the page. For a 210 by 297 portrait page turned to landscape,
    // a blank width reads as 297 and a blank height as 210.
    const bool turns = landscape != (m_page->Orientation() == TvdxReportPage::poLandscape);
    // The fallback is given in the designer's unit because the results are converted to
    // millimetres later, the same as typed values. A negative number gets the same message as a
    // text that is no number.
    auto read = [](QLineEdit *e, double fallbackUnits, double &v) {
        const QString text = e->text().trimmed();
        if (text.isEmpty()) {
            v = fallbackUnits;
            return true;
        }
        if (pageEdNumber(text, v) && v >= 0)
            return true;
        ShowErrorMsg(QStringLiteral("'%1' is not a valid floating point value").arg(e->text()));
        e->setFocus();
        return false;
    };
    // A blank size is the page's own, in the new orientation.
    const double pw = double(turns ? m_page->PaperHeight() : m_page->PaperWidth());
    const double ph = double(turns ? m_page->PaperWidth() : m_page->PaperHeight());
    if (!read(WidthE, toUnits(pw, true), w) || !read(HeightE, toUnits(ph, false), h) || !read(MarginLeftE, 0, l) ||
        !read(MarginRightE, 0, r) || !read(MarginTopE, 0, t) || !read(MarginBottomE, 0, b))
        return false;
    // Read without the lambda: neither the fallback for a blank text nor the test for negative
    // numbers applies to the column width.
    if (!pageEdNumber(ColumnWidthE->text(), columnWidth)) {
        ShowErrorMsg(QStringLiteral("'%1' is not a valid floating point value").arg(ColumnWidthE->text()));
        return false;
    }
    for (const QString &line : ColumnPositionsM->toPlainText().split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        double p = 0;
        if (!pageEdNumber(line, p)) {
            ShowErrorMsg(QStringLiteral("'%1' is not a valid floating point value").arg(line));
            return false;
        }
        // Positions are stored as texts in millimetres, which FormShow parses again before showing
        // them in the designer's unit.
        positions << FloatToShortStr(toMM(p, true));
    }
    const int paper = SizeCB->currentData().isValid() ? SizeCB->currentData().toInt() : CustomPaper;
    const int bin1 = Tray1CB->currentData().isValid() ? Tray1CB->currentData().toInt() : DefaultBin;
    const int bin2 = Tray2CB->currentData().isValid() ? Tray2CB->currentData().toInt() : DefaultBin;

    // The page itself comes first, then the pages of its subreports. contains keeps a page shared
    // by two subreports from being written twice. Only the objects of m_page are searched, not
    // those of the pages added.
    QList<TvdxReportPage *> pages{m_page};
    for (TvdxComponent *c : m_page->AllObjects())
        if (auto *s = qobject_cast<TvdxSubreport *>(c))
            if (s->SubPage() && !pages.contains(s->SubPage()))
                pages << s->SubPage();
    for (TvdxReportPage *p : pages) {
        p->SetOrientation(landscape ? TvdxReportPage::poLandscape : TvdxReportPage::poPortrait);
        p->SetSizeAndDimensions(paper, toMM(w, true), toMM(h, false));
        p->SetLeftMargin(toMM(l, true));
        p->SetRightMargin(toMM(r, true));
        p->SetTopMargin(toMM(t, false));
        p->SetBottomMargin(toMM(b, false));
        p->SetBin(bin1);
        p->SetBinOtherPages(bin2);
        p->SetColumns(UpDown1->value());
        p->SetColumnWidth(toMM(columnWidth, true));
        p->SetColumnPositions(positions);
        p->SetPrintOnPreviousPage(PrintOnPrevCB->isChecked());
        p->SetMirrorMargins(MirrorMarginsCB->isChecked());
        p->SetEndlessWidth(EndlessWidthCB->isChecked());
        p->SetEndlessHeight(EndlessHeightCB->isChecked());
        p->SetLargeDesignHeight(LargeHeightCB->isChecked());
        p->SetDuplex(TvdxReportPage::TvdxDuplexMode(qMax(0, DuplexCB->currentIndex())));
    }
    return true;
}

// accept and reject both end here. Returning without the base call keeps the dialog open with the
// user's entries, so a bad number can be corrected; a rejected dialog skips commit.
void TvdxPageEditorForm::done(int result)
{
    if (result == QDialog::Accepted && m_page && !commit())
        return;
    TvdxBaseDialog::done(result);
}
