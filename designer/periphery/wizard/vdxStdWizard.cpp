/*
 * Makes a new report from choices taken in a step-by-step dialog: a database data set, its fields,
 * groups, layout and style. The form keeps the choices in its widgets; fields go from FieldsLB to
 * SelectedFieldsLB, are copied to AvailableFieldsLB, and those picked for grouping move on to
 * GroupsLB. Finish gathers them through Choice and hands them to vdxBuildWizardReport, which
 * clears the report and lays out pages, bands and texts. Four wizard classes run either this form
 * or a plain reset to an empty report, for normal and dot-matrix reports. A static object
 * registers them at program start and removes them at exit.
 */
#include "designer/periphery/wizard/vdxStdWizard.h"

#include "core/vdxRes.h"
#include "designer/periphery/wizard/vdxWizardLayout.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/Exception.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_styles.h"
#include "report/vdxDMPClass.h"
#include "report/vdxDsgnIntf.h"

#include <QBuffer>
#include <QPainter>
#include <QPixmap>
#include <functional>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vdxStdWizard {

// Report lengths are in 1/96 inch: 96 / 25.4 is about 3.7795 units per millimetre, so a band of 7
// mm is about 26.5 units high.
constexpr double kMM = 3.77953;
constexpr double kCM = 37.7953;

QString res(int id) { return GetResStr(id); }

// One style set of the built-in sheet: the six styles in the order the
// report uses them.
struct SheetStyle {
    // Both texts go into the XML as they stand, so they must already be valid there: attribute
    // values quoted and special characters escaped.
    const char *name;
    const char *attrs;
};

// The blank at the end separates these attributes from the ones appended after them.
const char *const kFont = "Font.Name=\"Arial\" Font.Charset=\"1\" ";

QByteArray styleItem(const char *name, const char *attrs)
{
    QByteArray out = "<item Name=\"";
    out += name;
    out += "\" ";
    out += kFont;
    out += attrs;
    out += "/>";
    return out;
}

// Font.Height -13 is 10 pt; the titles are -16.
QByteArray styleSet(const char *name, const SheetStyle (&items)[6])
{
    // The parameter is a reference to an array of exactly six, so a set with a style too few in
    // its declared size does not compile.
    QByteArray out = "<style Name=\"";
    out += name;
    out += "\">";
    for (const SheetStyle &s : items)
        out += styleItem(s.name, s.attrs);
    out += "</style>";
    return out;
}

// Scratch text objects that measure like the report's: unnamed, outside any
// report, styled like the column they measure.
TvdxCustomMemoView *newText(TvdComponent *parent, bool dotMatrix)
{
    // The parent may be null, as it is for measuring; then the caller has to free the object.
    if (dotMatrix)
        return new TvdxDMPMemoView(parent);
    return new TvdxMemoView(parent);
}

TvdxCustomMemoView *addText(TvdxReport *report, TvdComponent *band, bool dotMatrix)
{
    // Unlike the scratch objects, a text on a band needs a name that is unique in the report,
    // hence the report as an extra argument.
    TvdxCustomMemoView *m = newText(band, dotMatrix);
    m->CreateUniqueName(report);
    return m;
}

template <class B>
B *addBand(TvdxReport *report, TvdxPage *page, double top, double height)
{
    // The page is passed as the parent in the constructor; the top is the caller's own running
    // position and is not worked out from the bands already there.
    auto *b = new B(page);
    b->CreateUniqueName(report);
    b->SetTop(top);
    b->SetHeight(height);
    return b;
}

// One preview row: the style's fill, its font colour and weight.
void previewRow(QPainter &p, TvdxStyles *styles, const char *style, const QRect &r, const QString &text,
                int align = Qt::AlignLeft)
{
    // Without a style sheet, or when the set lacks this style, the row is drawn as plain black
    // text of 12 pixels, with no fill and no lines.
    TvdxStyleItem *s = styles ? styles->Find(QString::fromLatin1(style)) : nullptr;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    QColor ink(Qt::black);
    if (s) {
        if (s->Color() != clNone)
            p.fillRect(r, toQColor(s->Color()));
        // The sheets give negative heights, such as -13, so the absolute value is the pixel size.
        // The lower limit of 8 also keeps out a height of 0, which QFont does not accept as a
        // pixel size.
        f.setPixelSize(std::max(8, std::abs(s->Font()->Height())));
        f.setBold(s->Font()->Style() & TvdFont::fsBold);
        ink = toQColor(s->Font()->Color());
        const auto typ = s->Frame()->Typ();
        // A frame width below 1 is still drawn as a line one pixel wide.
        p.setPen(QPen(Qt::black, std::max(1.0, double(s->Frame()->Width()))));
        if (typ & TvdxFrame::ftTop)
            p.drawLine(r.topLeft(), r.topRight());
        if (typ & TvdxFrame::ftBottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    // The pen is set again because the frame lines may have left it black and of another width.
    p.setFont(f);
    p.setPen(ink);
    p.drawText(r.adjusted(3, 0, -3, 0), align | Qt::AlignVCenter, text);
}

// A picture drawn at 96 PPI, scaled to a density.
QPixmap densityPicture(QSize size, int ppi, const QColor &background, const std::function<void(QPainter &)> &draw)
{
    // At 120 PPI the factor is 1.25, so a 48 by 48 picture becomes 60 by 60 pixels. The painter is
    // scaled by the same factor, which lets the drawing functions keep to 96 PPI coordinates. A
    // density of 0 or less counts as 96.
    const double f = ppi > 0 ? ppi / 96.0 : 1.0;
    QPixmap pm(RoundInt(size.width() * f), RoundInt(size.height() * f));
    pm.fill(background);
    QPainter p(&pm);
    p.scale(f, f);
    draw(p);
    return pm;
}

// The style step's picture: a small customer list in the chosen styles.
void stylePreview(QPainter &p, TvdxStyles *styles, QSize size)
{
    p.setPen(Qt::black);
    // drawRect covers one pixel more than the given width and height, so one is taken off to keep
    // the right and bottom edges inside the picture.
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    // This leaves 10 pixels at each side: a picture 280 wide has rows 260 wide.
    const int w = size.width() - 20, x = 10;
    previewRow(p, styles, "Title", QRect(x, 10, w, 26), QStringLiteral("Customers"), Qt::AlignHCenter);
    // The line style is drawn first, over the full width and without text, so that the two header
    // cells come on top of it.
    previewRow(p, styles, "Header line", QRect(x, 42, w, 20), QString());
    previewRow(p, styles, "Header", QRect(x, 42, w / 2, 20), QStringLiteral("Company"));
    // The right half takes what the left one leaves, so an odd width loses no pixel: 261 splits
    // into 130 and 131.
    previewRow(p, styles, "Header", QRect(x + w / 2, 42, w - w / 2, 20), QStringLiteral("Address"));
    previewRow(p, styles, "Group header", QRect(x, 66, w, 20), QStringLiteral("A"));
    const char *rows[3][2] = {{"Alder Supplies", "12 Mill Road"},
                              {"Ash & Birch Ltd", "4 Quay Street"},
                              {"Aspen Trading", "77 High Street"}};
    int y = 88;
    for (const auto &r : rows) {
        previewRow(p, styles, "Data", QRect(x, y, w / 2, 18), QString::fromUtf8(r[0]));
        previewRow(p, styles, "Data", QRect(x + w / 2, y, w - w / 2, 18), QString::fromUtf8(r[1]));
        y += 18;
    }
    // Three rows of 18 bring y from 88 to 142, so the footer starts at 144 and ends well inside
    // the 190 pixels the form gives this picture.
    previewRow(p, styles, "Group footer", QRect(x, y + 2, w, 20), QStringLiteral("Count: 3"));
}

// The layout step's picture: a title over either columns of sample rows
// (tabular) or labelled values per record (columnar).
void layoutPreview(QPainter &p, TvdxStyles *styles, bool columnar, QSize size)
{
    p.setPen(Qt::black);
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    const int w = size.width() - 20, x = 10;
    previewRow(p, styles, "Title", QRect(x, 10, w, 24), QStringLiteral("Report"), Qt::AlignHCenter);
    // The tabular picture uses all six rows but only the first two columns; the columnar one uses
    // all four columns of the first two rows.
    const char *rows[6][4] = {{"Alder Supplies", "12 Mill Road", "555-0101", "555-0201"},
                              {"Ash & Birch Ltd", "4 Quay Street", "555-0102", "555-0202"},
                              {"Aspen Trading", "77 High Street", "555-0103", "555-0203"},
                              {"Beech Office", "9 Park Lane", "555-0104", "555-0204"},
                              {"Cedar Works", "31 Dock Road", "555-0105", "555-0205"},
                              {"Elm & Co", "2 Market Square", "555-0106", "555-0206"}};
    int y = 40;
    if (!columnar) {
        previewRow(p, styles, "Header", QRect(x, y, w / 2, 18), QStringLiteral("Company"));
        previewRow(p, styles, "Header", QRect(x + w / 2, y, w - w / 2, 18), QStringLiteral("Address"));
        y += 20;
        for (const auto &r : rows) {
            previewRow(p, styles, "Data", QRect(x, y, w / 2, 16), QString::fromUtf8(r[0]));
            previewRow(p, styles, "Data", QRect(x + w / 2, y, w - w / 2, 16), QString::fromUtf8(r[1]));
            y += 16;
        }
        return;
    }
    const char *labels[4] = {"Company", "Address", "Phone", "FAX"};
    // Each record takes 4 lines of 16 and a gap of 6, so two records run from 40 to 180 and fit
    // the height of 200 used by the form.
    for (int rec = 0; rec < 2; ++rec) {
        for (int i = 0; i < 4; ++i) {
            previewRow(p, styles, "Header", QRect(x, y, 70, 16), QString::fromLatin1(labels[i]));
            // The value starts 76 pixels in: 70 for the label and a gap of 6.
            previewRow(p, styles, "Data", QRect(x + 76, y, w - 76, 16), QString::fromUtf8(rows[rec][i]));
            y += 16;
        }
        y += 6;
    }
}

// A sheet of paper standing or lying.
void orientationPicture(QPainter &p, bool landscape)
{
    // Both sheets are the same 40 by 28 shape, one of them turned, and both fit the 48 by 48
    // picture made in updatePictures.
    const QRect sheet = landscape ? QRect(4, 12, 40, 28) : QRect(10, 4, 28, 40);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(Qt::gray);
    // Text lines stand 5 pixels apart and stop short of the lower edge: the lying sheet gets four,
    // at 18, 23, 28 and 33, and the standing one six.
    for (int y = sheet.top() + 6; y < sheet.bottom() - 3; y += 5)
        p.drawLine(sheet.left() + 4, y, sheet.right() - 4, y);
}

} // namespace vdxStdWizard

QByteArray vdxWizardBuiltInStyleSheet()
{
    using vdxStdWizard::SheetStyle;
    using vdxStdWizard::styleSet;
    // Colours are colour numbers (536870911 = none); style 1 = bold; frame 4 =
    // top line, 8 = bottom line.
    static const SheetStyle vendari[6] = {
        {"Title", "Font.Color=\"16777215\" Font.Height=\"-16\" Font.Style=\"1\" Fill.BackColor=\"8421504\""},
        {"Header", "Font.Color=\"128\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"536870911\""},
        {"Group header", "Font.Color=\"128\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"16053492\""},
        {"Data", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\""},
        {"Group footer", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"536870911\""},
        {"Header line", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\" "
                        "Frame.Typ=\"8\" Frame.Width=\"2\""}};
    // This set has no fills at all; a line below the group header and one above the group footer
    // mark the groups instead.
    static const SheetStyle standard[6] = {
        {"Title", "Font.Color=\"0\" Font.Height=\"-16\" Font.Style=\"1\" Fill.BackColor=\"536870911\""},
        {"Header", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"536870911\""},
        {"Group header", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\" "
                         "Frame.Typ=\"8\""},
        {"Data", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\""},
        {"Group footer", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\" "
                         "Frame.Typ=\"4\""},
        {"Header line", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\" "
                        "Frame.Typ=\"8\" Frame.Width=\"2\""}};
    // The fills are greys: 14211288 is 0xD8D8D8 for the title, and 15790320 is the lighter
    // 0xF0F0F0 for the two kinds of header.
    static const SheetStyle softGray[6] = {
        {"Title", "Font.Color=\"0\" Font.Height=\"-16\" Font.Style=\"1\" Fill.BackColor=\"14211288\""},
        {"Header", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"15790320\""},
        {"Group header", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"15790320\""},
        {"Data", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\""},
        {"Group footer", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\" "
                         "Frame.Typ=\"4\""},
        {"Header line", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\" "
                        "Frame.Width=\"2\""}};
    // Title and header are white on black; the group header is the only style here with a coloured
    // fill.
    static const SheetStyle corporate[6] = {
        {"Title", "Font.Color=\"16777215\" Font.Height=\"-16\" Font.Style=\"1\" Fill.BackColor=\"0\""},
        {"Header", "Font.Color=\"16777215\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"0\""},
        {"Group header", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"52479\""},
        {"Data", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\""},
        {"Group footer", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"1\" Fill.BackColor=\"536870911\""},
        {"Header line", "Font.Color=\"0\" Font.Height=\"-13\" Font.Style=\"0\" Fill.BackColor=\"536870911\" "
                        "Frame.Width=\"2\""}};
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><stylesheet>";
    out += styleSet("Vendari", vendari);
    out += styleSet("Standard", standard);
    out += styleSet("Soft gray", softGray);
    out += styleSet("Corporate", corporate);
    out += "</stylesheet>";
    return out;
}

// Tries the sheet in the folder first. The built-in one is used when the folder is empty, the file
// is missing, loading throws, or the file loads but holds no style set.
void vdxLoadWizardStyleSheet(TvdxStyleScheme &scheme, const QString &folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("wizstyle.xml"));
    // An empty folder must be ruled out because QDir takes an empty path as the current directory,
    // and a sheet lying there by chance would then be picked up.
    if (!folder.isEmpty() && QFileInfo(file).isFile()) {
        try {
            scheme.LoadFromFile(file);
            if (scheme.Count() > 0)
                return;
        } catch (const std::exception &) {
            // A broken sheet is left for the built-in one.
        }
    }
    QByteArray text = vdxWizardBuiltInStyleSheet();
    // The buffer works on the byte array itself and keeps no copy, so the array has to live until
    // loading is done. This load is outside the try block: an exception from it reaches the
    // caller.
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    scheme.LoadFromStream(buffer);
}

void vdxBuildWizardReport(TvdxReport *report, const TvdxStdWizardChoice &choice)
{
    using namespace vdxStdWizard;
    // Works on the report in place and in a fixed order: reset, pages, data set, paper, bands from
    // top to bottom, styles. An exception on the way leaves the report partly built, and Finish
    // then shows it in that state.
    const bool dmp = choice.DotMatrix;
    report->Clear();
    report->SetFileName(QString());
    report->SetDotMatrixReport(dmp);
    auto *dataPage = new TvdxDataPage(report);
    dataPage->SetName(QStringLiteral("Data"));
    TvdxReportPage *page = dmp ? new TvdxDMPPage(report) : new TvdxReportPage(report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    report->DataSets()->Clear();
    TvdxDataSet *ds = choice.DataSet;
    // Without a data set the report is still built: the column and group lists below stay empty
    // and the bands carry no field texts.
    if (ds)
        report->DataSets()->Add(ds);

    // The orientation has to be set before the paper width is read below, so that W is the width
    // of the sheet as it lies.
    page->SetOrientation(choice.Landscape ? TvdxReportPage::poLandscape : TvdxReportPage::poPortrait);
    // Paper and margins are in millimetres, W in 1/96 inch: paper 210 wide with margins of 10
    // gives 190 * 96 / 25.4, about 718.
    const double W = double(page->PaperWidth() - page->LeftMargin() - page->RightMargin()) * 96 / 25.4;

    // Dropping the names when there is no data set also protects the measuring loop, which calls
    // the data set for each column without a test.
    const QStringList columns = ds ? choice.Columns : QStringList();
    const QStringList groups = ds ? choice.Groups : QStringList();
    // A dot-matrix report takes no style set even if the choice holds one; styleOf then returns
    // null for every name.
    TvdxStyles *styles = dmp ? nullptr : choice.Style;
    auto styleOf = [styles](const char *name) -> TvdxCustomStyleItem * {
        return styles ? styles->Find(QString::fromLatin1(name)) : nullptr;
    };

    // Measuring: header width of the name, data width of as many "0" as the
    // field displays.
    QList<double> h, d;
    {
        // One header text and one data text serve all the fields. They have no parent, so the
        // smart pointers free them at the end of this block.
        std::unique_ptr<TvdxCustomMemoView> header(newText(nullptr, dmp)), data(newText(nullptr, dmp));
        header->ApplyStyle(styleOf("Header"));
        data->ApplyStyle(styleOf("Data"));
        for (const QString &f : columns) {
            header->SetText(f);
            h.append(header->CalcWidth());
            // A field that displays 5 characters is measured as 00000. The lower limit of 0 keeps
            // a negative display width from reaching the QString constructor as a length.
            data->SetText(QString(std::max(0, ds->GetDisplayWidth(f)), QLatin1Char('0')));
            d.append(data->CalcWidth());
        }
    }
    // Both lists run parallel to the columns, so Widths[i], h[i] and d[i] all belong to
    // columns[i].
    const TvdxWizardWidths widths = vdxWizardColumnWidths(h, d, W, choice.FitWidth);

    // Report title.
    auto *title = addBand<TvdxReportTitle>(report, page, 0, 7 * kMM);
    TvdxCustomMemoView *m = addText(report, title, dmp);
    // The text takes its width from the band through this alignment, which is why only a height is
    // set.
    m->SetAlign(TvdxView::baWidth);
    m->SetHeight(6 * kMM);
    m->SetHAlign(TvdxCustomMemoView::haCenter);
    m->SetVAlign(TvdxCustomMemoView::vaCenter);
    m->SetText(QStringLiteral("Report"));
    m->SetStyle(QStringLiteral("Title"));
    // T is the top for the next band. The steps of 30 are a little more than the 26.5 units of a 7
    // mm band, so the bands do not overlap.
    double T = 30;

    // Page header: the column titles over a line.
    if (!choice.Columnar) {
        // Only the tabular layout has this band; the columnar one repeats the field names beside
        // the values in each record.
        auto *header = addBand<TvdxPageHeader>(report, page, T, 7 * kMM);
        TvdxCustomMemoView *line = addText(report, header, dmp);
        // The height starts at 0 because the number of title rows is known only after the columns
        // have been wrapped below.
        line->SetBounds(0, 0, W, 0);
        line->SetStyle(QStringLiteral("Header line"));
        int rows = 1;
        // Columns that do not fit the page width go on to further rows: at[i] is the place of
        // column i, and rows receives how many rows were needed. The data band wraps the same
        // widths, so titles and values break at the same columns.
        const QList<QPointF> at = vdxWizardWrapColumns(widths.Widths, W, 6 * kMM, &rows);
        for (int i = 0; i < columns.size(); ++i) {
            TvdxCustomMemoView *t = addText(report, header, dmp);
            t->SetBounds(at[i].x(), at[i].y(), widths.Widths[i], 6 * kMM);
            t->SetText(columns[i]);
            t->SetStyle(QStringLiteral("Header"));
        }
        // One row gives 6 mm and two rows give 12 mm, about 45.4 units.
        const double height = (rows - 1) * 6 * kMM + 6 * kMM;
        header->SetHeight(height);
        // The line object exists for its style, and a dot-matrix report has none, so it is removed
        // there; otherwise it spans all the title rows.
        if (dmp)
            delete line;
        else
            line->SetHeight(height);
        // Here the real height is added, since wrapped titles can need far more than the usual
        // step of 30.
        T += height;
    }

    // Group headers, outermost first.
    const QString alias = ds ? ds->UserName() : QString();
    for (const QString &g : groups) {
        auto *gh = addBand<TvdxGroupHeader>(report, page, T, 7 * kMM);
        // The condition is the data set's user name and the quoted field: Customers and City give
        // Customers."City". The quotes let a field name contain blanks.
        gh->SetCondition(alias + QLatin1String(".\"") + g + QLatin1Char('"'));
        T += 30;
        TvdxCustomMemoView *t = addText(report, gh, dmp);
        t->SetAlign(TvdxView::baWidth);
        t->SetHeight(6 * kMM);
        t->SetVAlign(TvdxCustomMemoView::vaCenter);
        // The header shows the value of the field it groups by, through the data link and not
        // through an expression in its text.
        t->SetDataSet(ds);
        t->SetDataField(g);
        t->SetStyle(QStringLiteral("Group header"));
    }

    // The data rows.
    auto *master = addBand<TvdxMasterData>(report, page, T, 5 * kMM);
    master->SetDataSet(ds);
    T += 30;
    // This start value is replaced in both branches below, by the wrapped rows or by the lines of
    // one record.
    double bandHeight = 5 * kMM;
    if (!choice.Columnar) {
        int rows = 1;
        const QList<QPointF> at = vdxWizardWrapColumns(widths.Widths, W, 5 * kMM, &rows);
        for (int i = 0; i < columns.size(); ++i) {
            TvdxCustomMemoView *t = addText(report, master, dmp);
            t->SetBounds(at[i].x(), at[i].y(), widths.Widths[i], 5 * kMM);
            t->SetDataSet(ds);
            t->SetDataField(columns[i]);
            t->SetStyle(QStringLiteral("Data"));
        }
        bandHeight = (rows - 1) * 5 * kMM + 5 * kMM;
    } else {
        // Each field has a line of its own, 5 mm high. The labels share the width of the widest
        // name, the values start 5 mm to the right of it and keep their measured width, so the
        // fit-to-width choice does not change them.
        for (int i = 0; i < columns.size(); ++i) {
            const double y = i * 5 * kMM;
            TvdxCustomMemoView *label = addText(report, master, dmp);
            label->SetBounds(0, y, widths.MaxHeader, 5 * kMM);
            label->SetText(columns[i]);
            label->SetStyle(QStringLiteral("Header"));
            TvdxCustomMemoView *value = addText(report, master, dmp);
            value->SetBounds(widths.MaxHeader + 5 * kMM, y, d[i], 5 * kMM);
            value->SetDataSet(ds);
            value->SetDataField(columns[i]);
            value->SetStyle(QStringLiteral("Data"));
        }
        // One line more than there are fields leaves 5 mm between records: four fields make a band
        // of 25 mm.
        bandHeight = columns.size() * 5 * kMM + 5 * kMM;
    }
    master->SetHeight(bandHeight);
    T += bandHeight;

    // Empty group footers, one per group.
    double footerTop = 1000;
    // The tops run upwards while those of the headers run downwards: three groups give 1000, 970
    // and 940, so the footer made first stands lowest. This mirrors the outermost-first order of
    // the headers.
    for (int i = 0; i < groups.size(); ++i, footerTop -= 30)
        addBand<TvdxGroupFooter>(report, page, footerTop, 0);

    // Page footer: a separator, date and time, page number.
    auto *footer = addBand<TvdxPageFooter>(report, page, 1000, 7 * kMM);
    // The separator is a text without height, of which only the top frame line shows.
    TvdxCustomMemoView *sep = addText(report, footer, dmp);
    sep->SetAlign(TvdxView::baWidth);
    sep->SetHeight(0);
    sep->Frame()->SetTyp(TvdxFrame::ftTop);
    sep->Frame()->SetWidth(2);
    TvdxCustomMemoView *date = addText(report, footer, dmp);
    date->SetBounds(0, 1, 2 * kCM, 6 * kMM);
    // The 2 cm are only a starting width; with auto width the text can grow to hold both date and
    // time.
    date->SetAutoWidth(true);
    date->SetText(QStringLiteral("[Date] [Time]"));
    TvdxCustomMemoView *pageNo = addText(report, footer, dmp);
    pageNo->SetBounds(100, 1, 2 * kCM, 6 * kMM);
    pageNo->SetAlign(TvdxView::baRight);
    pageNo->SetHAlign(TvdxCustomMemoView::haRight);
    pageNo->SetText(QStringLiteral("Page [Page#]"));

    // Until here the texts have only been given style names. Applying the set comes last, when all
    // the objects that use those names exist.
    if (styles) {
        report->Styles()->Assign(styles);
        report->Styles()->Apply();
    }
}

// ---------------------------------------------------------------------------
TvdxStdWizardForm::TvdxStdWizardForm(QWidget *owner, TvdxCustomDesigner *designer, TvdxReport *report, bool dotMatrix)
    : TvdxBaseDialog(owner), FDesigner(designer), FReport(report), FDotMatrix(dotMatrix),
      FStyleSheet(std::make_unique<TvdxStyleScheme>())
{
    setObjectName(QStringLiteral("TvdxStdWizardForm"));
    setProperty("Tag", 5600);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The sheet must be loaded before the style list is filled and before a picture is drawn, as
    // both read from it.
    vdxLoadWizardStyleSheet(*FStyleSheet, QCoreApplication::applicationDirPath());
    // The widgets have to exist before anything below: filling the data sets, setting the captions
    // and choosing a step all use them.
    buildUi();
    fillDataSets();
    QStringList names;
    FStyleSheet->GetList(names);
    StyleLB->addItems(names);
    if (StyleLB->count() > 0)
        StyleLB->setCurrentRow(0);
    // The captions are set before SetStep, which takes the text for its label from them.
    UpdateResouces();
    SetStep(0);
    // Draws the pictures once in any case, also when the style list is empty and no change of row
    // has triggered it.
    updatePictures();
}

void TvdxStdWizardForm::UpdateResouces()
{
    using vdxStdWizard::res;
    TvdxBaseDialog::UpdateResouces();
    // There is one caption per page, in page order. Cutting the list to the number of pages drops
    // the style caption in the dot-matrix form, which has four steps and not five.
    FStepTexts = {res(5606), res(5607), res(5608), res(5609), res(5610)};
    FStepTexts = FStepTexts.mid(0, StepCount());
    StepLabel->setText(FStepTexts.value(CurrentStep()));
}

void TvdxStdWizardForm::UpdateFormPPI(int newPPI)
{
    // The base class goes first because the pictures are drawn for the density CurrentFormPPI
    // returns. They are fixed pixmaps, so a new density means drawing them again.
    TvdxBaseDialog::UpdateFormPPI(newPPI);
    updatePictures();
}

void TvdxStdWizardForm::updatePictures()
{
    using namespace vdxStdWizard;
    const int ppi = CurrentFormPPI();
    // Redraws all three pictures on each call, whichever choice has changed. The drawing functions
    // run inside densityPicture, so the lambdas may capture local variables by reference.
    OrientationPB->setPixmap(densityPicture(QSize(48, 48), ppi, Qt::transparent,
                                            [this](QPainter &p) { orientationPicture(p, LandscapeRB->isChecked()); }));
    // The layout picture uses the first set of the sheet, whatever style is chosen; only the style
    // picture follows the list.
    TvdxStyles *first = FStyleSheet->Count() > 0 ? FStyleSheet->GetItems(0) : nullptr;
    const QSize layoutSize(260, 200);
    LayoutPB->setPixmap(densityPicture(layoutSize, ppi, Qt::white, [&](QPainter &p) {
        layoutPreview(p, FDotMatrix ? nullptr : first, ColumnarRB->isChecked(), layoutSize);
    }));
    // With no current row, as in an empty list, this is null and the preview falls back to plain
    // text.
    TvdxStyles *chosen = StyleLB->currentItem() ? FStyleSheet->Find(StyleLB->currentItem()->text()) : nullptr;
    const QSize styleSize(280, 190);
    StylePB->setPixmap(
        densityPicture(styleSize, ppi, Qt::white, [&](QPainter &p) { stylePreview(p, chosen, styleSize); }));
}

TvdxStdWizardForm::~TvdxStdWizardForm() = default;

void TvdxStdWizardForm::buildUi()
{
    using vdxStdWizard::res;
    auto button = [this](int id) {
        auto *b = vdxTag(new QPushButton(this), id);
        // Qt turns buttons in a dialog into auto-default ones, so Enter in a list could press one
        // of them; that is switched off for each button here.
        b->setAutoDefault(false);
        return b;
    };
    auto arrow = [this](const QString &t) {
        auto *b = new QPushButton(t, this);
        b->setAutoDefault(false);
        b->setFixedWidth(28);
        return b;
    };
    auto *outer = new QVBoxLayout(this);
    StepLabel = new QLabel(this);
    QFont bold = StepLabel->font();
    bold.setBold(true);
    StepLabel->setFont(bold);
    outer->addWidget(StepLabel);
    Pages = new QStackedWidget(this);
    outer->addWidget(Pages, 1);

    // Data.
    auto *data = new QWidget;
    auto *dl = new QGridLayout(data);
    DatasetsCB = new QComboBox(data);
    NewTableB = button(5630);
    NewQueryB = button(5631);
    dl->addWidget(DatasetsCB, 0, 0, 1, 2);
    dl->addWidget(NewTableB, 1, 0);
    dl->addWidget(NewQueryB, 1, 1);
    dl->setRowStretch(2, 1);
    // The order in which pages are added is the order of the steps: the page index is the step
    // number and the index of the caption.
    Pages->addWidget(data);

    // Fields.
    auto *fields = new QWidget;
    auto *fl = new QGridLayout(fields);
    FieldsLB = new QListWidget(fields);
    // Several fields can be moved at once. The lists of the group step keep single selection,
    // because their methods work on the current row.
    FieldsLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SelectedFieldsLB = new QListWidget(fields);
    SelectedFieldsLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddFieldB = button(5611);
    AddAllFieldsB = button(5612);
    RemoveFieldB = button(5613);
    RemoveAllFieldsB = button(5614);
    FieldUpB = arrow(QStringLiteral("\u25B2"));
    FieldDownB = arrow(QStringLiteral("\u25BC"));
    fl->addWidget(vdxTag(new QLabel(fields), 5618), 0, 0);
    fl->addWidget(vdxTag(new QLabel(fields), 5617), 0, 2);
    fl->addWidget(FieldsLB, 1, 0, 5, 1);
    fl->addWidget(AddFieldB, 1, 1);
    fl->addWidget(AddAllFieldsB, 2, 1);
    fl->addWidget(RemoveFieldB, 3, 1);
    fl->addWidget(RemoveAllFieldsB, 4, 1);
    fl->addWidget(SelectedFieldsLB, 1, 2, 5, 1);
    fl->addWidget(FieldUpB, 1, 3);
    fl->addWidget(FieldDownB, 2, 3);
    Pages->addWidget(fields);

    // Groups.
    auto *grp = new QWidget;
    auto *gl = new QGridLayout(grp);
    AvailableFieldsLB = new QListWidget(grp);
    GroupsLB = new QListWidget(grp);
    AddGroupB = button(5615);
    RemoveGroupB = button(5616);
    GroupUpB = arrow(QStringLiteral("\u25B2"));
    GroupDownB = arrow(QStringLiteral("\u25BC"));
    gl->addWidget(vdxTag(new QLabel(grp), 5618), 0, 0);
    gl->addWidget(vdxTag(new QLabel(grp), 5619), 0, 2);
    gl->addWidget(AvailableFieldsLB, 1, 0, 4, 1);
    gl->addWidget(AddGroupB, 1, 1);
    gl->addWidget(RemoveGroupB, 2, 1);
    gl->addWidget(GroupsLB, 1, 2, 4, 1);
    gl->addWidget(GroupUpB, 1, 3);
    gl->addWidget(GroupDownB, 2, 3);
    Pages->addWidget(grp);

    // Layout.
    auto *lay = new QWidget;
    auto *ll = new QGridLayout(lay);
    // Radio buttons exclude each other within one parent, so each pair needs its own group box; in
    // a common parent, choosing a layout would clear the orientation.
    auto *orient = vdxTag(new QGroupBox(lay), 5620);
    auto *ol = new QVBoxLayout(orient);
    PortraitRB = vdxTag(new QRadioButton(orient), 5622);
    LandscapeRB = vdxTag(new QRadioButton(orient), 5623);
    PortraitRB->setChecked(true);
    ol->addWidget(PortraitRB);
    ol->addWidget(LandscapeRB);
    auto *layout = vdxTag(new QGroupBox(lay), 5621);
    auto *lyl = new QVBoxLayout(layout);
    TabularRB = vdxTag(new QRadioButton(layout), 5624);
    ColumnarRB = vdxTag(new QRadioButton(layout), 5625);
    TabularRB->setChecked(true);
    lyl->addWidget(TabularRB);
    lyl->addWidget(ColumnarRB);
    FitWidthCB = vdxTag(new QCheckBox(lay), 5626);
    FitWidthCB->setChecked(true);
    OrientationPB = new QLabel(orient);
    ol->addWidget(OrientationPB);
    LayoutPB = new QLabel(lay);
    ll->addWidget(orient, 0, 0);
    ll->addWidget(layout, 1, 0);
    ll->addWidget(FitWidthCB, 2, 0);
    ll->addWidget(LayoutPB, 0, 1, 4, 1);
    ll->setRowStretch(3, 1);
    // One button of each pair is enough: its toggled signal comes both when it is switched on and
    // when it is switched off.
    connect(LandscapeRB, &QRadioButton::toggled, this, &TvdxStdWizardForm::updatePictures);
    connect(ColumnarRB, &QRadioButton::toggled, this, &TvdxStdWizardForm::updatePictures);
    Pages->addWidget(lay);

    // Style.
    auto *style = new QWidget;
    auto *sl = new QVBoxLayout(style);
    auto *sh = new QHBoxLayout;
    StyleLB = new QListWidget(style);
    StylePB = new QLabel(style);
    sh->addWidget(StyleLB, 1);
    sh->addWidget(StylePB, 2);
    sl->addLayout(sh);
    connect(StyleLB, &QListWidget::currentRowChanged, this, &TvdxStdWizardForm::updatePictures);
    Pages->addWidget(style);

    // The dot-matrix form has no style step, but its list and picture are still filled and drawn
    // elsewhere, so the page is taken out and not deleted. removeWidget leaves the widget alive;
    // the form becomes its parent, to free it, and it is hidden.
    if (FDotMatrix) {
        Pages->removeWidget(style);
        style->setParent(this);
        style->hide();
    }

    auto *buttons = new QHBoxLayout;
    BackB = button(5627);
    NextB = button(5628);
    FinishB = button(5629);
    auto *cancel = vdxTag(new QPushButton(this), 2);
    cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(BackB);
    buttons->addWidget(NextB);
    buttons->addWidget(FinishB);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    // The activated signal comes only from the user's choice, not from setCurrentIndex, so
    // SelectDataSet does not trigger itself.
    connect(DatasetsCB, &QComboBox::activated, this, [this](int i) { SelectDataSet(i); });
    connect(NewTableB, &QPushButton::clicked, this, [this] { runDatabaseWizard("TvdxDBTableWizard"); });
    connect(NewQueryB, &QPushButton::clicked, this, [this] { runDatabaseWizard("TvdxDBQueryWizard"); });
    connect(AddFieldB, &QPushButton::clicked, this, &TvdxStdWizardForm::AddField);
    connect(AddAllFieldsB, &QPushButton::clicked, this, &TvdxStdWizardForm::AddAllFields);
    connect(RemoveFieldB, &QPushButton::clicked, this, &TvdxStdWizardForm::RemoveField);
    connect(RemoveAllFieldsB, &QPushButton::clicked, this, &TvdxStdWizardForm::RemoveAllFields);
    connect(FieldUpB, &QPushButton::clicked, this, &TvdxStdWizardForm::FieldUp);
    connect(FieldDownB, &QPushButton::clicked, this, &TvdxStdWizardForm::FieldDown);
    connect(AddGroupB, &QPushButton::clicked, this, &TvdxStdWizardForm::AddGroup);
    connect(RemoveGroupB, &QPushButton::clicked, this, &TvdxStdWizardForm::RemoveGroup);
    connect(GroupUpB, &QPushButton::clicked, this, &TvdxStdWizardForm::GroupUp);
    connect(GroupDownB, &QPushButton::clicked, this, &TvdxStdWizardForm::GroupDown);
    connect(BackB, &QPushButton::clicked, this, &TvdxStdWizardForm::Back);
    connect(NextB, &QPushButton::clicked, this, &TvdxStdWizardForm::Next);
    connect(FinishB, &QPushButton::clicked, this, &TvdxStdWizardForm::Finish);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 380);
}

void TvdxStdWizardForm::fillDataSets()
{
    // Rebuilds the combo box and FDataSets together. Entry i of one belongs to entry i of the
    // other, so whatever adds to one must add to the other.
    FDataSets.clear();
    DatasetsCB->clear();
    QList<QPair<QString, TvdxDataSet *>> list;
    if (FReport)
        FReport->GetActiveDataSetList(list);
    // Sorted by name without regard to case; the stable sort keeps names that compare equal in the
    // order the report gave them.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    // Only database data sets are offered; other active ones of the report are passed over.
    for (const auto &p : list)
        if (qobject_cast<TvdxCustomDBDataSet *>(p.second)) {
            FDataSets.append(p.second);
            DatasetsCB->addItem(p.second->UserName());
        }
    // Runs in the empty case too, since selecting -1 is what clears the field and group lists.
    SelectDataSet(FDataSets.isEmpty() ? -1 : 0);
}

void TvdxStdWizardForm::SelectDataSet(int index)
{
    // An index past the end becomes -1, which means no data set. Each call reloads the fields, so
    // picking the same data set again discards the chosen fields and groups.
    if (index >= FDataSets.size())
        index = -1;
    DatasetsCB->setCurrentIndex(index);
    loadFields();
}

bool TvdxStdWizardForm::SelectDataSet(const QString &userName)
{
    // The name is compared without regard to case. If none matches, the result is false and the
    // current choice stays as it was.
    for (int i = 0; i < FDataSets.size(); ++i)
        if (FDataSets[i]->UserName().compare(userName, Qt::CaseInsensitive) == 0) {
            SelectDataSet(i);
            return true;
        }
    return false;
}

TvdxDataSet *TvdxStdWizardForm::ChosenDataSet() const
{
    const int i = DatasetsCB->currentIndex();
    // The combo box gives -1 when nothing is chosen; callers get null then and must test for it.
    return i >= 0 && i < FDataSets.size() ? FDataSets[i] : nullptr;
}

void TvdxStdWizardForm::loadFields()
{
    // Puts the field choice back to its start: all fields on the left, none selected, no groups.
    FieldsLB->clear();
    SelectedFieldsLB->clear();
    resetGroups();
    if (TvdxDataSet *ds = ChosenDataSet()) {
        QStringList names;
        // A failing data set brings up a message and does not end the wizard; names already put in
        // the list before the failure are still offered.
        try {
            ds->GetFieldList(names);
        } catch (const Exception &e) {
            vdUiProvider().MessageBox(e.message(), vdxStdWizard::res(5600), MB_OK | MB_ICONERROR);
        }
        FieldsLB->addItems(names);
        if (FieldsLB->count() > 0)
            FieldsLB->setCurrentRow(0);
    }
}

void TvdxStdWizardForm::resetGroups()
{
    // Copies the selected fields and drops every group, so each change to the selected fields,
    // even of their order, undoes the group step.
    AvailableFieldsLB->clear();
    for (int i = 0; i < SelectedFieldsLB->count(); ++i)
        AvailableFieldsLB->addItem(SelectedFieldsLB->item(i)->text());
    GroupsLB->clear();
}

namespace vdxStdWizard {

// The text of a row removed from a list (the item itself freed).
QString takeText(QListWidget *list, int row)
{
    // takeItem passes the item to the caller, and the smart pointer frees it after the text is
    // read. A row outside the list gives an empty text.
    std::unique_ptr<QListWidgetItem> item(list->takeItem(row));
    return item ? item->text() : QString();
}

// Moves the selected items, top to bottom, to the end of the other list and
// selects what now stands where the first one stood.
void moveSelected(QListWidget *from, QListWidget *to)
{
    int first = -1;
    // The index does not advance after a removal, because the next row has moved into its place.
    // With A, B, C, D and the middle two selected, both leave from index 1 and D, now at 1,
    // becomes the selected row.
    for (int i = 0; i < from->count();) {
        if (from->item(i)->isSelected()) {
            if (first < 0)
                first = i;
            to->addItem(vdxStdWizard::takeText(from, i));
        } else
            ++i;
    }
    if (first < 0)
        return;
    from->clearSelection();
    if (from->count() > 0) {
        // When the last rows were moved, no row stands at that index any more, so the new last one
        // is taken.
        from->setCurrentRow(std::min(first, from->count() - 1));
        from->currentItem()->setSelected(true);
    }
}

void swapRows(QListWidget *list, int a, int b)
{
    // Only the texts change places; the items, the current row and the selection stay where they
    // are. Both rows must exist, as the items are used without a test.
    const QString ta = list->item(a)->text();
    list->item(a)->setText(list->item(b)->text());
    list->item(b)->setText(ta);
}

} // namespace vdxStdWizard

void TvdxStdWizardForm::AddField()
{
    vdxStdWizard::moveSelected(FieldsLB, SelectedFieldsLB);
    resetGroups();
}

void TvdxStdWizardForm::RemoveField()
{
    vdxStdWizard::moveSelected(SelectedFieldsLB, FieldsLB);
    resetGroups();
}

void TvdxStdWizardForm::AddAllFields()
{
    // Reloading first brings back fields that were already selected, so the result is the full
    // list in the data set's own order and not the remaining fields behind the earlier ones.
    loadFields();
    while (FieldsLB->count() > 0)
        SelectedFieldsLB->addItem(vdxStdWizard::takeText(FieldsLB, 0));
    resetGroups();
}

void TvdxStdWizardForm::RemoveAllFields()
{
    // The reload alone empties the selected list; the selection it leaves on the first field is
    // then cleared.
    loadFields();
    FieldsLB->clearSelection();
}

void TvdxStdWizardForm::FieldUp()
{
    const int i = SelectedFieldsLB->currentRow();
    // Rules out both the first row and -1, the value without a current row.
    if (i > 0) {
        vdxStdWizard::swapRows(SelectedFieldsLB, i, i - 1);
        // The order of the selected fields becomes the order of the report's columns, so the copy
        // for the group step has to be made again.
        resetGroups();
    }
}

void TvdxStdWizardForm::FieldDown()
{
    const int i = SelectedFieldsLB->currentRow();
    if (i >= 0 && i + 1 < SelectedFieldsLB->count()) {
        vdxStdWizard::swapRows(SelectedFieldsLB, i, i + 1);
        // swapRows moves only the text, so the current row must follow it for a second press to
        // move the same field on.
        SelectedFieldsLB->setCurrentRow(i + 1);
        resetGroups();
    }
}

void TvdxStdWizardForm::AddGroup()
{
    const int i = AvailableFieldsLB->currentRow();
    if (i < 0)
        return;
    // Taking the field out of the available list also takes it out of the columns, since Choice
    // reads the columns from there: a grouped field appears in its group header only.
    GroupsLB->addItem(vdxStdWizard::takeText(AvailableFieldsLB, i));
    // The current row stays at the same place, or on the last row if that place is gone, so
    // repeated presses add one field after another.
    if (AvailableFieldsLB->count() > 0)
        AvailableFieldsLB->setCurrentRow(std::min(i, AvailableFieldsLB->count() - 1));
}

void TvdxStdWizardForm::RemoveGroup()
{
    const int i = GroupsLB->currentRow();
    if (i < 0)
        return;
    // The field goes to the end of the available list, so its column comes last and not where it
    // was before.
    AvailableFieldsLB->addItem(vdxStdWizard::takeText(GroupsLB, i));
    if (GroupsLB->count() > 0)
        GroupsLB->setCurrentRow(std::min(i, GroupsLB->count() - 1));
}

void TvdxStdWizardForm::GroupUp()
{
    const int i = GroupsLB->currentRow();
    if (i > 0)
        vdxStdWizard::swapRows(GroupsLB, i, i - 1);
}

void TvdxStdWizardForm::GroupDown()
{
    const int i = GroupsLB->currentRow();
    // The row order is the nesting order of the groups: row 0 becomes the outermost header.
    if (i >= 0 && i + 1 < GroupsLB->count()) {
        vdxStdWizard::swapRows(GroupsLB, i, i + 1);
        GroupsLB->setCurrentRow(i + 1);
    }
}

bool TvdxStdWizardForm::ChooseFields(const QStringList &names)
{
    // Starts from an unselected list, so the names given replace an earlier choice and their order
    // becomes the column order. An unknown name ends the call with false, and the fields found
    // before it remain selected.
    loadFields();
    for (const QString &n : names) {
        // MatchFixedString compares the whole text without regard to case.
        const auto found = FieldsLB->findItems(n, Qt::MatchFixedString);
        if (found.isEmpty())
            return false;
        // Both loadFields and the previous AddField leave a row selected, and AddField moves every
        // selected row, so without this a field nobody named would go along.
        FieldsLB->clearSelection();
        found.first()->setSelected(true);
        AddField();
    }
    return true;
}

bool TvdxStdWizardForm::ChooseGroups(const QStringList &names)
{
    // Needs the fields chosen first, because it searches only those not yet grouped; a name given
    // twice is therefore not found the second time, and the result is false.
    for (const QString &n : names) {
        const auto found = AvailableFieldsLB->findItems(n, Qt::MatchFixedString);
        if (found.isEmpty())
            return false;
        // AddGroup works on the current row, not on the selection, so setting the current item is
        // enough.
        AvailableFieldsLB->setCurrentItem(found.first());
        AddGroup();
    }
    return true;
}

bool TvdxStdWizardForm::SelectStyle(const QString &name)
{
    const auto found = StyleLB->findItems(name, Qt::MatchFixedString);
    if (found.isEmpty())
        return false;
    // The change of row also redraws the style picture through the signal connected in buildUi.
    StyleLB->setCurrentItem(found.first());
    return true;
}

// Five steps, or four in the dot-matrix form, where buildUi takes the style page out.
int TvdxStdWizardForm::StepCount() const { return Pages->count(); }

int TvdxStdWizardForm::CurrentStep() const { return Pages->currentIndex(); }

void TvdxStdWizardForm::SetStep(int index)
{
    // Next on the last step and Back on the first stay where they are, so neither needs a test of
    // its own.
    index = std::clamp(index, 0, StepCount() - 1);
    Pages->setCurrentIndex(index);
    StepLabel->setText(FStepTexts.value(index));
    // The group step starts on the first field left.
    if (Pages->widget(index) == AvailableFieldsLB->parentWidget() && AvailableFieldsLB->count() > 0 &&
        AvailableFieldsLB->currentRow() < 0)
        AvailableFieldsLB->setCurrentRow(0);
    updateNavigation();
}

void TvdxStdWizardForm::Next() { SetStep(CurrentStep() + 1); }

void TvdxStdWizardForm::Back() { SetStep(CurrentStep() - 1); }

// Finish is left alone here: it can be pressed on an early step, and the later steps then count
// with their preset values.
void TvdxStdWizardForm::updateNavigation()
{
    BackB->setEnabled(CurrentStep() > 0);
    NextB->setEnabled(CurrentStep() < StepCount() - 1);
}

void TvdxStdWizardForm::runDatabaseWizard(const char *className)
{
    // Looks up the wizard by class name at run time. If no class of that name is registered, the
    // loop ends and the button does nothing.
    TvdxWizardCollection &reg = vdxWizardRegistry();
    for (int i = 0; i < reg.Count(); ++i) {
        TvdxWizardClass cls = reg.GetWizardItem(i)->ClassRef;
        if (!cls || qstrcmp(cls->className(), className) != 0)
            continue;
        // The wizard is made without an owner, so the smart pointer alone frees it on each way
        // out.
        std::unique_ptr<TvdxCustomWizard> w(vdxCreateWizard(cls, nullptr, FDesigner));
        if (!w || !FReport)
            return;
        // The new data set is the first the wizard adds to the report; the
        // report's own list is left as it was.
        const int before = FReport->DataSets()->Count();
        // Both conditions count: the wizard must report success and the list must have grown, or
        // item number before would not exist.
        if (w->Execute() && FReport->DataSets()->Count() > before) {
            // The pointer has to be read before the entries are removed. With 2 entries before and
            // 4 after, entry 2 is the new one, and then entries 3 and 2 are deleted, from the end
            // so that the indexes stay valid.
            TvdxDataSet *added = FReport->DataSets()->GetItem(before)->DataSet();
            while (FReport->DataSets()->Count() > before)
                FReport->DataSets()->Delete(FReport->DataSets()->Count() - 1);
            // The refill sorts the list and selects its first entry, so the new data set must be
            // searched for and selected again; if it is not among the entries, the first one stays
            // selected.
            fillDataSets();
            const int at = FDataSets.indexOf(added);
            if (at >= 0)
                SelectDataSet(at);
        }
        return;
    }
}

TvdxStdWizardChoice TvdxStdWizardForm::Choice() const
{
    TvdxStdWizardChoice c;
    c.DataSet = ChosenDataSet();
    // Columns come from the available list and not from the selected one, which leaves out the
    // fields used as groups.
    for (int i = 0; i < AvailableFieldsLB->count(); ++i)
        c.Columns << AvailableFieldsLB->item(i)->text();
    for (int i = 0; i < GroupsLB->count(); ++i)
        c.Groups << GroupsLB->item(i)->text();
    c.Landscape = LandscapeRB->isChecked();
    c.Columnar = ColumnarRB->isChecked();
    c.FitWidth = FitWidthCB->isChecked();
    c.DotMatrix = FDotMatrix;
    // The row is tested first because without one there is no current item to read a name from.
    // The style then keeps the default value of the choice.
    if (!FDotMatrix && StyleLB->currentRow() >= 0)
        c.Style = FStyleSheet->Find(StyleLB->currentItem()->text());
    return c;
}

void TvdxStdWizardForm::Finish()
{
    // Without a report there is nothing to build, and the form simply closes as accepted.
    if (FReport) {
        if (FDesigner)
            FDesigner->Lock();
        // The failure is kept as text so that the designer can be reloaded first; the message
        // comes only after that.
        QString failure;
        try {
            vdxBuildWizardReport(FReport, Choice());
            // The cast gives null for a missing designer and for one of another kind, so the
            // defaults are set only in the full designer form.
            if (auto *form = qobject_cast<TvdxDesignerForm *>(FDesigner))
                form->SetReportDefaults();
        } catch (const Exception &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        // The designer shows whatever was built, also after a failure.
        if (FDesigner)
            FDesigner->ReloadReport();
        if (!failure.isEmpty()) {
            vdUiProvider().MessageBox(failure, vdxStdWizard::res(5600), MB_OK | MB_ICONERROR);
            // After a failure the wizard counts as cancelled, although the old report has already
            // been replaced.
            reject();
            return;
        }
    }
    accept();
}

// ---------------------------------------------------------------------------
namespace vdxStdWizard {

bool runForm(TvdxCustomWizard *wizard, bool dotMatrix)
{
    TvdxCustomDesigner *designer = wizard->Designer();
    TvdxStdWizardForm form(designer, designer, wizard->Report(), dotMatrix);
    // Both answers are needed: a provider may return mrOk without the form having been accepted,
    // and in this code only Finish accepts it, after the build.
    return vdUiProvider().ShowModal(form) == mrOk && form.result() == QDialog::Accepted;
}

// An empty report of the kind; the designer shows it also when a step fails.
bool emptyReport(TvdxCustomWizard *wizard, bool dotMatrix)
{
    TvdxCustomDesigner *designer = wizard->Designer();
    TvdxReport *report = wizard->Report();
    if (!report)
        return false;
    if (designer)
        designer->Lock();
    // Makes the same two pages as vdxBuildWizardReport, but with no bands and no data sets. If a
    // step throws, the later ones are skipped and the report keeps what was made up to then.
    try {
        report->Clear();
        report->SetFileName(QString());
        report->SetDotMatrixReport(dotMatrix);
        auto *data = new TvdxDataPage(report);
        data->SetName(QStringLiteral("Data"));
        TvdxReportPage *page = dotMatrix ? new TvdxDMPPage(report) : new TvdxReportPage(report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
    } catch (const std::exception &) {
    }
    if (designer)
        designer->ReloadReport();
    // The result says only that there was a report to reset; it is true after a failed step as
    // well.
    return true;
}

} // namespace vdxStdWizard

TvdxStdWizard::TvdxStdWizard(TvdComponent *owner, TvdxCustomDesigner *designer) : TvdxCustomWizard(owner, designer) {}
QString TvdxStdWizard::GetDescription() { return GetResStrByName(QStringLiteral("wzStd")); }
bool TvdxStdWizard::Execute() { return vdxStdWizard::runForm(this, false); }

TvdxStdEmptyWizard::TvdxStdEmptyWizard(TvdComponent *owner, TvdxCustomDesigner *designer)
    : TvdxCustomWizard(owner, designer)
{
}
QString TvdxStdEmptyWizard::GetDescription() { return GetResStrByName(QStringLiteral("wzStdEmpty")); }
bool TvdxStdEmptyWizard::Execute() { return vdxStdWizard::emptyReport(this, false); }

TvdxDotMatrixWizard::TvdxDotMatrixWizard(TvdComponent *owner, TvdxCustomDesigner *designer)
    : TvdxCustomWizard(owner, designer)
{
}
QString TvdxDotMatrixWizard::GetDescription() { return GetResStrByName(QStringLiteral("wzDMP")); }
bool TvdxDotMatrixWizard::Execute() { return vdxStdWizard::runForm(this, true); }

TvdxDMPEmptyWizard::TvdxDMPEmptyWizard(TvdComponent *owner, TvdxCustomDesigner *designer)
    : TvdxCustomWizard(owner, designer)
{
}
QString TvdxDMPEmptyWizard::GetDescription() { return GetResStrByName(QStringLiteral("wzDMPEmpty")); }
bool TvdxDMPEmptyWizard::Execute() { return vdxStdWizard::emptyReport(this, true); }

// With a null owner the new wizard belongs to the caller, as in runDatabaseWizard. The result is
// null when there is no class or when it cannot be created this way.
TvdxCustomWizard *vdxCreateWizard(TvdxWizardClass cls, TvdComponent *owner, TvdxCustomDesigner *designer)
{
    if (!cls)
        return nullptr;
    // newInstance finds only constructors marked as invokable and matches them by these argument
    // types, so a wizard class needs one that takes an owner and a designer in this order;
    // otherwise it returns null.
    QObject *o = cls->newInstance(Q_ARG(TvdComponent *, owner), Q_ARG(TvdxCustomDesigner *, designer));
    auto *w = qobject_cast<TvdxCustomWizard *>(o);
    // An object that is not a wizard is freed here because nobody else would get hold of it;
    // deleting null does nothing.
    if (!w)
        delete o;
    return w;
}

void vdxRegisterStdWizards()
{
    TvdxWizardCollection &reg = vdxWizardRegistry();
    // The two wizards that run the form are registered with 1, the two that make an empty report
    // with 0. A class added here must also be added to vdxUnregisterStdWizards.
    reg.Register1(&TvdxStdWizard::staticMetaObject, 1);
    reg.Register1(&TvdxStdEmptyWizard::staticMetaObject, 0);
    reg.Register1(&TvdxDotMatrixWizard::staticMetaObject, 1);
    reg.Register1(&TvdxDMPEmptyWizard::staticMetaObject, 0);
}

void vdxUnregisterStdWizards()
{
    // Removes the same four classes, so that the registry keeps no pointers to their meta-objects
    // after shutdown.
    TvdxWizardCollection &reg = vdxWizardRegistry();
    reg.Unregister(&TvdxStdWizard::staticMetaObject);
    reg.Unregister(&TvdxStdEmptyWizard::staticMetaObject);
    reg.Unregister(&TvdxDotMatrixWizard::staticMetaObject);
    reg.Unregister(&TvdxDMPEmptyWizard::staticMetaObject);
}

namespace vdxStdWizard {

// The four wizards are there from start-up on and leave at shutdown.
struct StartupRegistration {
    StartupRegistration() { vdxRegisterStdWizards(); }
    ~StartupRegistration() { vdxUnregisterStdWizards(); }
};
// Being a static object, it is built before main starts and destroyed at exit. Nothing else refers
// to it, so the wizards are registered only if this unit is linked into the program.
const StartupRegistration s_startupRegistration;

} // namespace vdxStdWizard
