/*
 * Turns a page's paper size, margins and columns, kept in millimetres, into the pixel geometry the
 * report works with. The paper setters change the millimetre fields and then refresh Width and
 * Height through UpdateDimensions, while a paper code is first looked up through the service that
 * vdxPaperService returns. AlignChildren borrows Width and Height for the area inside the margins
 * while it lays out the bands, then puts the full paper size back. Draw paints just the background
 * view, which also holds the page's colour and frame. vdxPageSizeFault tests the same millimetre
 * fields before a page is printed.
 */
#include "report/vdxClass_page.h"

#include <algorithm>

#include "core/vdFormatSettings.h"
#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <cmath>

namespace {

// The paper codes of the printer driver's table that templates name most.
bool tablePaperSize(int code, long double &width, long double &height)
{
    // Sizes are in millimetres and upright, except Ledger, which is Tabloid lying on its side.
    // SetPaperSize swaps the two sides for a landscape page, so a new entry should be upright too.
    struct Paper {
        int code;
        long double w, h;
    };
    static const Paper papers[] = {
        {1, 215.9L, 279.4L}, // Letter
        {3, 279.4L, 431.8L}, // Tabloid
        {4, 431.8L, 279.4L}, // Ledger
        {5, 215.9L, 355.6L}, // Legal
        {7, 184.15L, 266.7L}, // Executive
        {8, 297, 420},       // A3
        {9, 210, 297},       // A4
        {11, 148, 210},      // A5
        {12, 250, 354},      // B4
        {13, 182, 257},      // B5
        {20, 104.775L, 241.3L}, // Envelope #10
        {27, 110, 220},      // Envelope DL
        {28, 162, 229},      // Envelope C5
        {66, 420, 594},      // A2
        {70, 105, 148},      // A6
    };
    // An unknown code leaves width and height untouched, and the false result makes SetPaperSize
    // keep the paper it had.
    for (const Paper &p : papers)
        if (p.code == code) {
            width = p.w;
            height = p.h;
            return true;
        }
    return false;
}

// Saturates: a page size no file should hold still gives a usable int.
int roundPx(long double v) { return vdxRoundPx(double(v)); }

} // namespace

long double vdxRoundPaperSize(long double value) { return RoundHalfEven(double(value * 1e8L)) / 1e8L; }

// Height is judged before width and the first fault found is returned, so a page wrong in both
// directions reports its height.
QString vdxPageSizeFault(const TvdxReportPage *page)
{
    // Sizes in the messages are rounded to two decimals; the tests below use the unrounded values.
    const auto mm = [](long double v) { return FloatToStr(std::nearbyint(double(v) * 100) / 100); };
    const QString name = page->Name();
    const struct {
        bool endless;
        long double paper, margins;
        const char *side, *edges;
    } sides[] = {
        {page->EndlessHeight(), page->PaperHeight(), page->TopMargin() + page->BottomMargin(), "high", "top and bottom"},
        {page->EndlessWidth(), page->PaperWidth(), page->LeftMargin() + page->RightMargin(), "wide", "left and right"},
    };
    for (const auto &s : sides) {
        if (s.endless)
            continue;
        // Written as a negated comparison so that a NaN paper size, which compares false with
        // everything, is refused as well.
        if (!(s.paper <= vdxMaxPaperMM))
            return QStringLiteral("Page \"%1\" is too large: its paper is %2 mm %3, and a page is at most %4 mm")
                .arg(name, mm(s.paper), QLatin1String(s.side), mm(vdxMaxPaperMM));
        // Compared in pixels with a small slack, so rounding noise does not pass for room. Paper
        // of 20 mm with margins of 10 and 10 leaves 0 and is refused; A4 height with the same
        // margins leaves 277 mm and passes.
        if (s.paper * vdxMMToPixels - s.margins * vdxMMToPixels <= 1e-4L)
            return QStringLiteral("Page \"%1\" has no room: its paper is %2 mm %3 and its %4 margins take %5 mm")
                .arg(name, mm(s.paper), QLatin1String(s.side), QLatin1String(s.edges), mm(s.margins));
    }
    return QString();
}

TvdxPaperService &vdxPaperService()
{
    // Built on the first call and shared by every caller. Without a replacement, the default paper
    // is A4 portrait.
    static TvdxPaperService service{
        tablePaperSize,
        [](int &code, long double &width, long double &height, int &orientation) {
            code = 9;
            width = 210;
            height = 297;
            orientation = 0;
        },
    };
    return service;
}

// ---------------------------------------------------------------------------
TvdxPage::TvdxPage(TvdComponent *owner) : TvdxReportComponent(owner)
{
    // Adds to the inherited style flags; assigning the one flag alone would drop the others.
    SetvdComponentStyle(vdComponentStyle() | csAcceptsVdxComponents);
}

void TvdxPage::Draw(Canvas &, double, double, double, double) {}

// Names are compared with the published property names letter by letter, so renaming a property
// means changing it here too. Other names go to the base class.
bool TvdxPage::IsPropertyStored(const char *propName) const
{
    if (qstrcmp(propName, "HGuides") == 0)
        return !m_hGuides.isEmpty();
    if (qstrcmp(propName, "VGuides") == 0)
        return !m_vGuides.isEmpty();
    return TvdxReportComponent::IsPropertyStored(propName);
}

void TvdxPage::ClearGuides()
{
    m_hGuides.clear();
    m_vGuides.clear();
}

// ---------------------------------------------------------------------------
TvdxReportPage::TvdxReportPage(TvdComponent *owner)
    : TvdxPage(owner), m_backPicture(std::make_unique<TvdxPictureView>(nullptr))
{
    m_backPicture->SetColor(clNone);
    m_backPicture->SetKeepAspectRatio(false);
    m_orientation = poPortrait;
    // Needs m_orientation to be set already, because the lookup swaps the sides for landscape. A4
    // gives 210 × 297 mm, which is 794 × 1123 pixels.
    SetPaperSize(9);
    m_bin = m_binOtherPages = 7;
    SetBaseName(QStringLiteral("Page"));
}

TvdxReportPage::~TvdxReportPage()
{
    if (m_subReport)
        m_subReport->PageGone();
    // Subreports on this page that show it go with it: they must not reach
    // back into a page half gone (others see their guard cleared).
    for (TvdxComponent *c : GetAllObjects())
        if (auto *s = qobject_cast<TvdxSubreport *>(c); s && s->SubPage() == this)
            s->PageGone();
}

TvdxReportPage *TvdxReportPage::CreateInPreview(TvdComponent *owner, TvdxReport *report)
{
    auto *page = new TvdxReportPage(owner);
    page->m_report = report;
    return page;
}

QString TvdxReportPage::GetDescription() const { return GetResStrByName(QStringLiteral("obRepPage")); }

void TvdxReportPage::SetPaperWidth(long double value)
{
    m_paperWidth = vdxRoundPaperSize(value);
    // 256 is the first code SetPaperSize does not look up, so a side set by hand detaches the page
    // from its named paper. A4 with its width set to 200 becomes 200 × 297 with code 256.
    m_paperSize = 256;
    UpdateDimensions();
}

void TvdxReportPage::SetPaperHeight(long double value)
{
    m_paperHeight = vdxRoundPaperSize(value);
    m_paperSize = 256;
    UpdateDimensions();
}

void TvdxReportPage::SetPaperSize(int value)
{
    m_paperSize = value;
    // Codes from 256 up leave the stored sides alone and return before UpdateDimensions; callers
    // that changed the sides refresh the pixels themselves.
    if (value >= 256)
        return;
    long double w = 0, h = 0;
    auto &service = vdxPaperService();
    if (service.paperSize && service.paperSize(value, w, h)) {
        // The service is asked for upright sizes, so A4 on a landscape page is stored as 297 ×
        // 210.
        if (m_orientation == poLandscape)
            std::swap(w, h);
        m_paperWidth = w;
        m_paperHeight = h;
    }
    UpdateDimensions();
}

void TvdxReportPage::SetOrientation(TPrinterOrientation value)
{
    if (value != m_orientation) {
        std::swap(m_paperWidth, m_paperHeight);
        // Copies are needed because the margins trade places. Left, right, top, bottom of 1, 2, 3,
        // 4 become 3, 4, 2, 1 in landscape, and the other branch turns them back into 1, 2, 3, 4.
        const long double l = m_leftMargin, r = m_rightMargin, t = m_topMargin, b = m_bottomMargin;
        if (value == poLandscape) {
            m_leftMargin = t;
            m_rightMargin = b;
            m_topMargin = r;
            m_bottomMargin = l;
        } else {
            m_leftMargin = b;
            m_rightMargin = t;
            m_topMargin = l;
            m_bottomMargin = r;
        }
        m_orientation = value;
        UpdateDimensions();
    }
    m_orientation = value;
}

void TvdxReportPage::SetDefaults()
{
    m_leftMargin = m_rightMargin = m_topMargin = m_bottomMargin = 10;
    int code = 9, orientation = 0;
    long double w = 210, h = 297;
    if (auto &def = vdxPaperService().defaultPaper)
        def(code, w, h, orientation);
    m_paperWidth = w;
    m_paperHeight = h;
    // Assigned directly, since SetOrientation would swap the sides and turn the margins. It must
    // come before SetPaperSize, which reads it; the sides stored above survive when the code is
    // unknown or 256 and up.
    m_orientation = orientation ? poLandscape : poPortrait;
    SetPaperSize(code);
    UpdateDimensions();
}

void TvdxReportPage::SetSizeAndDimensions(int aSize, long double aWidth, long double aHeight)
{
    m_paperWidth = vdxRoundPaperSize(aWidth);
    m_paperHeight = vdxRoundPaperSize(aHeight);
    // Called after the sides are stored, so a known code wins over them: code 9 with 100 × 100
    // gives A4, code 256 keeps 100 × 100.
    SetPaperSize(aSize);
    UpdateDimensions();
}

void TvdxReportPage::UpdateDimensions()
{
    SetWidth(roundPx(m_paperWidth * vdxMMToPixels));
    SetHeight(roundPx(m_paperHeight * vdxMMToPixels));
}

void TvdxReportPage::SetMarginOffset(int pageIndex)
{
    // With margins of 20 left and 10 right, index 0 starts at 75.59 pixels and index 1 at 37.80.
    if (m_mirrorMargins && pageIndex % 2 == 1)
        SetLeft(m_rightMargin * vdxMMToPixels);
    else
        SetLeft(m_leftMargin * vdxMMToPixels);
    SetTop(m_topMargin * vdxMMToPixels);
}

void TvdxReportPage::ClearMarginOffset()
{
    SetLeft(0);
    SetTop(0);
}

void TvdxReportPage::SetColumns(int value)
{
    m_columns = value;
    m_columnPositions.clear();
    if (value <= 0)
        return;
    // Uses the paper and margins of this moment. A4 with 10 mm margins and 2 columns gives (210 -
    // 20) / 2 = 95 mm and the positions 0 and 95.
    m_columnWidth = (m_paperWidth - m_leftMargin - m_rightMargin) / value;
    // A hostile template may ask for billions of columns; past this count
    // they are narrower than any label, and the engine places the rest by
    // width anyway.
    constexpr int kMaxColumnPositions = 1000;
    for (int i = 0; i < std::min(value, kMaxColumnPositions); ++i)
        m_columnPositions.append(FloatToStr(double(i * m_columnWidth)));
}

void TvdxReportPage::SetPageCount(int v)
{
    if (v >= 1)
        m_pageCount = v;
}

// Colour and frame live in the background view, so they are painted with it, and Draw leaves them
// out when it skips the view.
int TvdxReportPage::Color() const { return m_backPicture->Color(); }
void TvdxReportPage::SetColor(int v) { m_backPicture->SetColor(v); }
TvdxFrame *TvdxReportPage::Frame() const { return m_backPicture->Frame(); }
void TvdxReportPage::SetFrame(TvdxFrame *v) { m_backPicture->SetFrame(v); }

void TvdxReportPage::Notification(TvdComponent *component, Operation operation)
{
    TvdxPage::Notification(component, operation);
    if (operation == opRemove)
        m_dataSet.Removed(component);
}

bool TvdxReportPage::IsPropertyStored(const char *propName) const
{
    if (qstrcmp(propName, "ColumnPositions") == 0)
        return !m_columnPositions.isEmpty();
    return TvdxPage::IsPropertyStored(propName);
}

TvdxBand *TvdxReportPage::FindBand(const QMetaObject *bandClass) const
{
    // Derived classes match too. The result is null when no child matches, or when the first match
    // is not a band.
    for (TvdxComponent *c : Objects().List())
        if (c->metaObject()->inherits(bandClass))
            return qobject_cast<TvdxBand *>(c);
    return nullptr;
}

void TvdxReportPage::AlignChildren(bool ignoreInvisible, TvdxMirrorControlModes modes)
{
    // From here to the final UpdateDimensions, Width and Height mean the area inside the margins,
    // which the bands are measured against.
    SetWidth((m_paperWidth - m_leftMargin - m_rightMargin) * vdxMMToPixels);
    SetHeight((m_paperHeight - m_topMargin - m_bottomMargin) * vdxMMToPixels);
    TvdxPage::AlignChildren(ignoreInvisible, modes);
    for (TvdxComponent *c : Objects().List()) {
        auto *band = qobject_cast<TvdxBand *>(c);
        if (!band)
            continue;
        if (band->Vertical()) {
            // Bands named in this condition keep the full width. On A4 with 10 mm margins and 2
            // columns, a page header at Left 0 gets 718.11 pixels and a column band 359.06.
            band->SetHeight(Height() - band->Top());
        } else if (m_columns > 1 && !qobject_cast<TvdxNullBand *>(band) && !qobject_cast<TvdxReportSummary *>(band)
                   && !qobject_cast<TvdxPageHeader *>(band) && !qobject_cast<TvdxPageFooter *>(band)
                   && !qobject_cast<TvdxReportTitle *>(band) && !qobject_cast<TvdxOverlay *>(band)) {
            band->SetWidth(m_columnWidth * vdxMMToPixels);
        } else {
            band->SetWidth(Width() - band->Left());
        }
        // The children are aligned last, once the band has its final size.
        band->ApplyMirrorMode(modes);
        band->AlignChildren(ignoreInvisible, modes);
    }
    UpdateDimensions();
}

void TvdxReportPage::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxPictureView *bp = m_backPicture.get();
    if (m_backPictureStretched) {
        bp->SetWidth((m_paperWidth - m_leftMargin - m_rightMargin) * vdxMMToPixels);
        bp->SetHeight((m_paperHeight - m_topMargin - m_bottomMargin) * vdxMMToPixels);
    } else {
        bp->SetWidth(bp->GraphicWidth());
        bp->SetHeight(bp->GraphicHeight());
    }
    if (!m_backPictureVisible || (IsPrinting() && !m_backPicturePrintable))
        return;
    // The margin is scaled with the page but the offset is already in canvas units: at scale 2, a
    // 10 mm margin adds 75.59 to offsetX.
    bp->Draw(canvas, scaleX, scaleY, offsetX + scaleX * double(m_leftMargin * vdxMMToPixels),
             offsetY + scaleY * double(m_topMargin * vdxMMToPixels));
}

// ---------------------------------------------------------------------------
TvdxDataPage::TvdxDataPage(TvdComponent *owner) : TvdxPage(owner)
{
    // A data page has no paper to derive a size from, so it starts with a fixed one.
    SetWidth(1000);
    SetHeight(1000);
}

QString TvdxDataPage::GetDescription() const { return GetResStrByName(QStringLiteral("obDataPage")); }
