/*
 * Fits report memos, lines, printer commands and page sizes onto a grid of character cells,
 * vd1CharX wide and vd1CharY high. Position and size setters convert the incoming value to cells,
 * round or truncate it, and hand the multiple to the base class. Font style flows down from the
 * page: changing it there makes children that keep the parent font fetch it again by walking up
 * their parents. Command objects hold text that is parsed into raw bytes on request. The classes
 * are registered during static initialization, before main or when the library loads.
 */
#include "report/vdxDMPClass.h"
#include "platform/Exception.h"
#include "core/vdxRes.h"
#include "report/vdFont.h"
#include "report/vdxDsgnIntf.h"
#include <cmath>

namespace {

// NaN and infinity become 0, so a bad coordinate lands on cell 0. With the default rounding mode
// ties go to the even cell: 2.5 gives 2, 3.5 gives 4.
double dmpRound(double v) { return std::isfinite(v) ? std::nearbyint(v) : 0; }
double dmpTrunc(double v) { return std::isfinite(v) ? std::trunc(v) : 0; }

[[noreturn]] void badInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void badCode(int code)
{
    throw EConvertError(QStringLiteral("Printer code %1 is outside 0..255").arg(code));
}

} // namespace

TvdxDMPMemoView::TvdxDMPMemoView(TvdComponent *owner) : TvdxCustomMemoView(owner) { resetFontOptions(); }

QString TvdxDMPMemoView::GetDescription() const { return GetResStrByName(QStringLiteral("obDMPText")); }

// Overwrites name, size and the whole style set, so earlier font choices are lost; bold, italic
// and underline are the only variations carried over.
void vdxDMPResetFont(TvdFont &f, TvdxDMP::TvdxDMPFontStyles fontStyle)
{
    f.SetName(QStringLiteral("Courier New"));
    f.SetSize(12);
    TvdFont::TFontStyles style;
    if (fontStyle.testFlag(TvdxDMP::fsxBold))
        style |= TvdFont::fsBold;
    if (fontStyle.testFlag(TvdxDMP::fsxItalic))
        style |= TvdFont::fsItalic;
    if (fontStyle.testFlag(TvdxDMP::fsxUnderline))
        style |= TvdFont::fsUnderline;
    f.SetStyle(style);
}

namespace {

// Starts at the parent and climbs until the first page, so objects nested in other containers are
// covered. Gives nullptr for a null argument or an object not yet placed on a page.
TvdxDMPPage *dmpPageOf(TvdxComponent *c)
{
    for (TvdxComponent *p = c ? c->Parent() : nullptr; p; p = p->Parent())
        if (auto *page = qobject_cast<TvdxDMPPage *>(p))
            return page;
    return nullptr;
}

} // namespace

void TvdxDMPMemoView::resetFontOptions()
{
    if (TvdFont *f = Font())
        vdxDMPResetFont(*f, m_fontStyle);
    // Extra spacing or inner gaps would move text off the character grid, so they are reset along
    // with the font.
    SetCharSpacing(0);
    SetLineSpacing(1);
    SetGapX(0);
    SetGapY(0);
}

void TvdxDMPMemoView::SetFontStyle(TvdxDMP::TvdxDMPFontStyles v)
{
    m_fontStyle = v;
    resetFontOptions();
    // An explicit style detaches the memo from its parent's font; otherwise the next style change
    // on the page would replace it.
    TvdxCustomMemoView::SetParentFont(false);
}

void TvdxDMPMemoView::SetParentFont(bool value)
{
    TvdxCustomMemoView::SetParentFont(value);
    if (!value)
        return;
    // Without a page above it the memo keeps its current style, although the parent-font flag has
    // already been passed to the base class.
    if (TvdxDMPPage *page = dmpPageOf(this)) {
        m_fontStyle = page->FontStyle();
        resetFontOptions();
    }
}

void TvdxDMPMemoView::PaintFrame()
{
    if (!canvas() || ObjAsMetafile())
        return;
    const TRect r = FrameRect(scaleX(), scaleY(), m_offsetX, m_offsetY);
    Frame()->Draw(*canvas(), r.Left, r.Top, r.Right, r.Bottom, scaleX(), scaleY());
}

bool TvdxDMPMemoView::IsPropertyStored(const char *propName) const
{
    // An inherited style is not stored, because SetParentFont can take it from the page again.
    if (qstrcmp(propName, "FontStyle") == 0)
        return !ParentFont();
    return TvdxCustomMemoView::IsPropertyStored(propName);
}

void TvdxDMPMemoView::SetLeft(long double value)
{
    const double cells = double(value) / vd1CharX;
    // Right-aligned memos truncate while others round: 3.7 cells becomes 3 when right-aligned and
    // 4 otherwise.
    TvdxCustomMemoView::SetLeft((Align() == baRight ? dmpTrunc(cells) : dmpRound(cells)) * vd1CharX);
}

void TvdxDMPMemoView::SetTop(long double value)
{
    TvdxCustomMemoView::SetTop(dmpRound(double(value) / vd1CharY) * vd1CharY);
}

void TvdxDMPMemoView::SetWidth(long double value)
{
    TvdxCustomMemoView::SetWidth(dmpRound(double(value) / vd1CharX) * vd1CharX);
}

void TvdxDMPMemoView::SetHeight(long double value)
{
    TvdxCustomMemoView::SetHeight(dmpRound(double(value) / vd1CharY) * vd1CharY);
}

void TvdxDMPMemoView::SetBoundsDirect(double left, double top, double width, double height)
{
    // Qualified base calls bypass this class's snapping setters, so the bounds are passed on
    // exactly as given. Callers wanting grid positions must supply them.
    TvdxCustomMemoView::SetLeft(left);
    TvdxCustomMemoView::SetTop(top);
    TvdxCustomMemoView::SetWidth(width);
    TvdxCustomMemoView::SetHeight(height);
}

double TvdxDMPMemoView::CalcHeight()
{
    // Rounds to the nearest cell, the same rule SetHeight applies, so a measured height of 2.4
    // cells is reported as 2.
    return dmpRound(TvdxCustomMemoView::CalcHeight() / vd1CharY) * vd1CharY;
}

double TvdxDMPMemoView::CalcWidth()
{
    return dmpRound(TvdxCustomMemoView::CalcWidth() / vd1CharX) * vd1CharX;
}

QString TvdxDMPMemoView::GetoutBoundText() const
{
    // Height and width become whole rows and columns. A memo 3 rows high and 10 columns wide
    // holding 5 lines yields the first 3, each cut to 10 characters and ended with CR LF. A
    // negative width yields empty lines.
    const int lines = int(dmpRound(double(Height()) / vd1CharY));
    const int columns = int(dmpRound(double(Width()) / vd1CharX));
    const QStringList memo = Memo();
    QString s;
    for (int i = 0; i < lines && i < memo.size(); ++i)
        s += memo[i].left(std::max(columns, 0)) + QStringLiteral("\r\n");
    return s;
}

TRect TvdxDMPMemoView::FrameRect(double scaleX, double scaleY, double offsetX, double offsetY) const
{
    // The frame runs half a cell outside the memo on every side, through the middle of the
    // neighbouring cells; a memo 10 cells wide gets a frame spanning 11. Scale and offset are
    // applied before rounding to whole pixels.
    const double l = double(AbsLeft()) - vd1CharX / 2, t = double(AbsTop()) - vd1CharY / 2;
    const double r = double(AbsLeft() + Width()) + vd1CharX / 2, b = double(AbsTop() + Height()) + vd1CharY / 2;
    return TRect(int(dmpRound(l * scaleX + offsetX)), int(dmpRound(t * scaleY + offsetY)), int(dmpRound(r * scaleX + offsetX)),
                 int(dmpRound(b * scaleY + offsetY)));
}

// ---------------------------------------------------------------------------
TvdxDMPLineView::TvdxDMPLineView(TvdComponent *owner) : TvdxCustomLineView(owner) {}

QString TvdxDMPLineView::GetDescription() const { return GetResStrByName(QStringLiteral("obDMPLine")); }

void TvdxDMPLineView::SetFontStyle(TvdxDMP::TvdxDMPFontStyles v)
{
    m_fontStyle = v;
    if (TvdFont *f = Font())
        vdxDMPResetFont(*f, v);
    TvdxCustomLineView::SetParentFont(false);
}

bool TvdxDMPLineView::IsPropertyStored(const char *propName) const
{
    if (qstrcmp(propName, "FontStyle") == 0)
        return !ParentFont();
    return TvdxCustomLineView::IsPropertyStored(propName);
}

void TvdxDMPLineView::SetParentFont(bool value)
{
    TvdxCustomLineView::SetParentFont(value);
    if (!value)
        return;
    if (TvdxDMPPage *page = dmpPageOf(this)) {
        m_fontStyle = page->FontStyle();
        if (TvdFont *f = Font())
            vdxDMPResetFont(*f, m_fontStyle);
    }
}

void TvdxDMPLineView::SetLeft(long double value)
{
    const double x = double(value);
    const double cells = x / vd1CharX;
    double left;
    // Vertical strokes sit at cell centres. At 3.2 cells a line goes to 3.5, but with right
    // alignment to 2.5, half a cell before the rounded edge. Negative positions truncate toward
    // zero and then step back half a cell, so -2.3 becomes -2.5.
    if (x < 0)
        left = dmpTrunc(cells) * vd1CharX - vd1CharX / 2;
    else if (Align() == baRight)
        left = dmpRound(cells) * vd1CharX - vd1CharX / 2;
    else
        left = dmpTrunc(cells) * vd1CharX + vd1CharX / 2;
    TvdxCustomLineView::SetLeft(left);
}

void TvdxDMPLineView::SetTop(long double value)
{
    // Drops the fraction, then moves to the middle of that row: 2.9 cells becomes 2.5.
    TvdxCustomLineView::SetTop(dmpTrunc(double(value) / vd1CharY) * vd1CharY + vd1CharY / 2);
}

void TvdxDMPLineView::SetWidth(long double value)
{
    const double cells = double(value) / vd1CharX;
    // A width-aligned line truncates so that it does not grow beyond the width it was given: 9.6
    // cells becomes 9, against 10 for other alignments.
    TvdxCustomLineView::SetWidth((Align() == baWidth ? dmpTrunc(cells) : dmpRound(cells)) * vd1CharX);
}

// ---------------------------------------------------------------------------
TvdxDMPPage::TvdxDMPPage(TvdComponent *owner) : TvdxReportPage(owner) { resetFontOptions(); }

void TvdxDMPPage::resetFontOptions()
{
    if (TvdFont *f = Font())
        vdxDMPResetFont(*f, m_fontStyle);
}

void TvdxDMPPage::SetFontStyle(TvdxDMP::TvdxDMPFontStyles v)
{
    // Must be set before the loop below, since each child's SetParentFont(true) reads the style
    // back from this page. Children with their own font are skipped.
    m_fontStyle = v;
    resetFontOptions();
    const QList<TvdxComponent *> all = AllObjects();
    for (TvdxComponent *c : all)
        if (c->ParentFont())
            c->SetParentFont(true);
}

void TvdxDMPPage::SetDefaults()
{
    // While the flag is set, the paper setters just forward to the base class, so defaults are not
    // snapped midway. It is cleared on the exception path too; left set, it would disable snapping
    // for good.
    m_settingDefaults = true;
    try {
        TvdxReportPage::SetDefaults();
    } catch (...) {
        m_settingDefaults = false;
        throw;
    }
    m_settingDefaults = false;
    // Margins are one character cell on each side, divided by vd01cm to get the unit the paper
    // sizes use.
    SetLeftMargin(vd1CharX / vd01cm);
    SetRightMargin(vd1CharX / vd01cm);
    SetTopMargin(vd1CharY / vd01cm);
    SetBottomMargin(vd1CharY / vd01cm);
    SetPaperDimensionsDirect(vdxDMPPaperWidth(double(PaperWidth())), vdxDMPPaperHeight(double(PaperHeight())));
}

void TvdxDMPPage::SetPaperWidth(long double value)
{
    TvdxReportPage::SetPaperWidth(value);
    if (m_settingDefaults)
        return;
    // Reads back the width the base class stored, rounds it to whole cells and writes it directly,
    // leaving the height as it is.
    SetPaperDimensionsDirect(vdxDMPPaperWidth(double(PaperWidth()), true), PaperHeight());
}

void TvdxDMPPage::SetPaperHeight(long double value)
{
    TvdxReportPage::SetPaperHeight(value);
    if (m_settingDefaults)
        return;
    SetPaperDimensionsDirect(PaperWidth(), vdxDMPPaperHeight(double(PaperHeight()), true));
}

void TvdxDMPPage::SetPaperSize(int value)
{
    TvdxReportPage::SetPaperSize(value);
    if (m_settingDefaults)
        return;
    // Choosing a paper size can alter both dimensions, so both are snapped again.
    SetPaperDimensionsDirect(vdxDMPPaperWidth(double(PaperWidth()), true),
                             vdxDMPPaperHeight(double(PaperHeight()), true));
}

// ---------------------------------------------------------------------------
TvdxDMPCommand::TvdxDMPCommand(TvdComponent *owner) : TvdxView(owner) {}

QString TvdxDMPCommand::GetDescription() const { return GetResStrByName(QStringLiteral("obDMPCmd")); }

void TvdxDMPCommand::SetLeft(long double value) { TvdxView::SetLeft(dmpRound(double(value) / vd1CharX) * vd1CharX); }

void TvdxDMPCommand::SetTop(long double value) { TvdxView::SetTop(dmpRound(double(value) / vd1CharY) * vd1CharY); }

// Accepts two notations. A leading # means decimal codes, so "#27#64" gives bytes 27 and 64;
// anything else is read as hex pairs, so "1B40" gives the same two bytes. An empty command gives
// no bytes.
QByteArray TvdxDMPCommand::ToChr() const
{
    QByteArray bytes;
    if (m_command.startsWith(u'#')) {
        const QStringList codes = m_command.mid(1).split(u'#');
        for (const QString &c : codes) {
            bool ok = false;
            const int code = c.trimmed().toInt(&ok);
            // Empty parts fail here as well, so "#" alone or a trailing # throws instead of being
            // skipped.
            if (!ok)
                badInteger(c);
            if (code < 0 || code > 255)
                badCode(code);
            bytes.append(char(code));
        }
        return bytes;
    }
    // Advances two characters at a time and needs a full pair, so a single leftover digit adds no
    // byte.
    for (qsizetype i = 0; i + 1 < m_command.size(); i += 2) {
        const QString pair = m_command.mid(i, 2);
        bool ok = false;
        const int code = pair.toInt(&ok, 16);
        // toInt accepts a sign, so "-1" would otherwise pass as a number. Two plain hex digits
        // cannot exceed 255, which is why no range check follows.
        if (!ok || pair.startsWith(u'-') || pair.startsWith(u'+'))
            badInteger(QStringLiteral("$") + pair);
        bytes.append(char(code));
    }
    return bytes;
}

// ---------------------------------------------------------------------------
double vdxDMPPaperWidth(double mm, bool round)
{
    // Converts to cells, makes the count whole and converts back: 80.6 cells becomes 81 when
    // rounding and 80 when truncating.
    const double cells = mm * vd01cm / vd1CharX;
    return (round ? dmpRound(cells) : dmpTrunc(cells)) * vd1CharX / vd01cm;
}

double vdxDMPPaperHeight(double mm, bool round)
{
    const double cells = mm * vd01cm / vd1CharY;
    return (round ? dmpRound(cells) : dmpTrunc(cells)) * vd1CharY / vd01cm;
}

// Truncates so that just the columns fitting completely are counted.
int vdxDMPColumns(double mm) { return int(dmpTrunc(mm * vd01cm / vd1CharX)); }

namespace {

void registerDMPClasses()
{
    vdRegisterClass<TvdxDMPPage>();
    TvdxObjectCollection &reg = vdxObjectRegistry();
    reg.RegisterObject1<TvdxDMPMemoView>(QImage(), QString(), QString(), 0, 2, vdxCategory(ctDMP));
    reg.RegisterObject1<TvdxDMPLineView>(QImage(), QString(), QString(), 0, 5, vdxCategory(ctDMP));
    reg.RegisterObject1<TvdxDMPCommand>(QImage(), QString(), QString(), 0, 21, vdxCategory(ctDMP));
}

} // namespace

// Runs during static initialization, so registerDMPClasses must not depend on other static objects
// already being constructed.
Q_CONSTRUCTOR_FUNCTION(registerDMPClasses)
