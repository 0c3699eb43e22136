// Measuring, drawing and page parts of text objects through the shared text
// layout.
#include "report/vdxClass_memo.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxDrawText.h"
#include "report/vdxMemoPart.h"
#include "platform/TextShaping.h"
#include "report/vdxVectorCanvas.h"
#include "report/vdxClass_dataset.h"
#include <algorithm>
#include <cmath>
#include "platform/Rounding.h"

namespace {

const TRect kHugeBox(0, 0, 10000, 10000);

} // namespace

TvdxDrawText &TvdxCustomMemoView::DrawTextObject() const { return vdxGlobalDrawText(); }

double TvdxCustomMemoView::ExtraWidth() const
{
    const TvdxFrame &f = *Frame();
    double r = 2 * m_gapX;
    if (f.Typ().testFlag(TvdxFrame::ftLeft))
        r += (f.Width() - 1) / 2;
    if (f.Typ().testFlag(TvdxFrame::ftRight))
        r += f.Width() / 2;
    if (f.DropShadow())
        r += f.ShadowWidth();
    return r;
}

double TvdxCustomMemoView::ExtraHeight() const
{
    const TvdxFrame &f = *Frame();
    double r = 2 * m_gapY;
    if (f.Typ().testFlag(TvdxFrame::ftTop))
        r += (f.Width() - 1) / 2;
    if (f.Typ().testFlag(TvdxFrame::ftBottom))
        r += f.Width() / 2;
    if (f.DropShadow())
        r += f.ShadowWidth();
    return r;
}

namespace {

// The text's box inside a view's frame and gaps, from the view's place.
TRect textRectAt(const TvdxFrame &f, double absLeft, double absTop, double width, double height, double gapX,
                 double gapY, double scaleX, double scaleY, double offsetX, double offsetY)
{
    const auto typ = f.Typ();
    const double w = f.Width();
    const int insetL = RoundInt((scaleX * w - 1) / 2), insetR = RoundInt(scaleX * w / 2);
    const int insetT = RoundInt((scaleY * w - 1) / 2), insetB = RoundInt(scaleY * w / 2);
    const double shadow = f.DropShadow() ? f.ShadowWidth() : 0;
    const int x0 = RoundInt(offsetX + scaleX * absLeft);
    const int y0 = RoundInt(offsetY + scaleY * absTop);
    const int x1 = x0 + RoundInt(scaleX * (width - shadow));
    const int y1 = y0 + RoundInt(scaleY * (height - shadow));
    const int gx = RoundInt(scaleX * gapX), gy = RoundInt(scaleY * gapY);
    TRect r;
    r.Left = x0 + gx + (typ.testFlag(TvdxFrame::ftLeft) ? insetL : 0);
    r.Top = y0 + gy + (typ.testFlag(TvdxFrame::ftTop) ? insetT : 0);
    r.Right = x1 - (typ.testFlag(TvdxFrame::ftRight) ? insetR : 0) - gx + 1;
    r.Bottom = y1 - (typ.testFlag(TvdxFrame::ftBottom) ? insetB : 0) - gy + 1;
    return r;
}

} // namespace

TRect TvdxCustomMemoView::CalcTextRect(double scaleX, double scaleY, double offsetX, double offsetY) const
{
    return textRectAt(*Frame(), double(AbsLeft()), double(AbsTop()), double(Width()), double(Height()), m_gapX,
                      m_gapY, scaleX, scaleY, offsetX, offsetY);
}

void TvdxCustomMemoView::configureCommon(TvdxDrawText &dt, bool mono)
{
    dt.SetUseDefaultCharset(UseDefaultCharset());
    dt.SetUseMonoFont(mono);
    if (Font())
        dt.SetFont(*Font());
    dt.SetOptions(WordWrap(), AllowHTMLTags(), RTLReading(), WordBreak(), Clipped(), Wysiwyg(), m_rotation);
    dt.SetGaps(m_paragraphGap, m_charSpacing, m_lineSpacing);
}

void TvdxCustomMemoView::setDrawDimensions(TvdxDrawText &dt, double scaleX, double scaleY, double offsetX,
                                           double offsetY)
{
    const double printScale = IsPrinting() ? m_printScale : 1;
    const bool scaled = scaleX != 1 || scaleY != 1 || offsetX != 0 || offsetY != 0;
    dt.SetDimensions(scaleX, scaleY, printScale, m_textRect, scaled ? m_scaledRect : m_textRect);
}

void TvdxCustomMemoView::configureDrawText(TvdxDrawText &dt, double scaleX, double scaleY, double offsetX,
                                           double offsetY)
{
    setDrawDimensions(dt, scaleX, scaleY, offsetX, offsetY);
    dt.SetText(m_memo, FirstParaBreak(), 0);
    dt.SetParaBreaks(FirstParaBreak(), LastParaBreak());
}

void TvdxCustomMemoView::layoutInBox(TvdxDrawText &dt, const TRect &box)
{
    dt.SetDimensions(1, 1, 1, box, box);
    dt.SetText(m_memo, false, 0);
}

void TvdxCustomMemoView::applyAutoWidth(TvdxDrawText &dt)
{
    if (IsDesigning() || !AutoWidth())
        return;
    layoutInBox(dt, kHugeBox);
    const double oldWidth = double(Width());
    const int r = ReducedAngle();
    const double newWidth = (r == 90 || r == 270 ? dt.CalcHeight() : dt.CalcWidth()) + ExtraWidth();
    if (m_hAlign == haRight)
        SetLeft(oldWidth + double(Left()) - newWidth);
    else if (m_hAlign == haCenter)
        SetLeft((oldWidth - newWidth) / 2 + double(Left()));
    SetWidth(newWidth);
}

void TvdxCustomMemoView::PrepareDrawBounds(double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    configureCommon(dt, false);
    applyAutoWidth(dt);
    // Both boxes from one look at the place: finding it walks up the parents.
    const double l = double(AbsLeft()), t = double(AbsTop()), w = double(Width()), h = double(Height());
    m_scaledRect = textRectAt(*Frame(), l, t, w, h, m_gapX, m_gapY, scaleX, scaleY, offsetX, offsetY);
    m_textRect = textRectAt(*Frame(), l, t, w, h, m_gapX, m_gapY, 1, 1, 0, 0);
}

void TvdxCustomMemoView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    PrepareDrawBounds(scaleX, scaleY, offsetX, offsetY);
    // A view being recorded for a vector export gets its text only.
    if (VectorCanvas())
        TvdxStretcheable::PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    else
        TvdxStretcheable::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    drawTextContent(canvas, scaleX, scaleY, offsetX, offsetY);
}

void TvdxCustomMemoView::drawTextContent(Canvas &canvas, double scaleX, double scaleY, double offsetX,
                                         double offsetY)
{
    TvdxDrawText &dt = DrawTextObject();
    const QStringList saved = m_memo;
    if (!IsDesigning())
        ExtractMacros();
    else if (IsDataField())
        m_memo = QStringList{QStringLiteral("[%1.\"%2\"]").arg(DataSet()->UserName(), DataField())};
    TvdxDrawTextLocker lock(dt);
    configureCommon(dt, DrawAsMask());
    // A clipped box shows only some of the lines: from the top only the
    // first are laid out; in any other alignment or rotation, or recorded
    // for a vector export, all are counted and only those that can show
    // kept (a huge field would cost time and memory for nothing).
    if (!VectorCanvas() && Clipped() && m_vAlign == vaTop && m_rotation == 0)
        dt.BudgetForClip(m_textRect.Bottom - m_textRect.Top + 1, m_textRect.Right - m_textRect.Left,
                         !RTLReading() && (m_hAlign == haLeft || m_hAlign == haBlock));
    else if (Clipped())
        budgetForBox(dt);
    // The designer repaints the same texts on every scroll step: each keeps
    // what it drew until its text, font, box size or the scale changes.
    const bool keep = IsDesigning() && !VectorCanvas();
    if (keep)
        setDrawDimensions(dt, scaleX, scaleY, offsetX, offsetY);
    else
        configureDrawText(dt, scaleX, scaleY, offsetX, offsetY);
    const CanvasPen savedPen = canvas.pen();
    if (m_underlinesTextMode != ulmNone && m_rotation == 0) {
        CanvasPen pen;
        pen.color = Frame()->Color();
        pen.width = FFrameWidth();
        pen.style = PenStyle::Solid;
        canvas.setPen(pen);
    }
    struct Detach {
        TvdxDrawText &dt;
        TVectorCanvas *old;
        ~Detach() { dt.SetVC(old); }
    } detach{dt, dt.VC()};
    dt.SetVC(VectorCanvas());
    try {
        if (keep) {
            std::unique_ptr<TvdxDrawnText> &drawn = rare().drawnText;
            if (!drawn)
                drawn = std::make_unique<TvdxDrawnText>();
            dt.DrawTextKept(canvas, *drawn, m_memo, FirstParaBreak(), LastParaBreak(), ::TvdxHAlign(m_hAlign),
                            ::TvdxVAlign(m_vAlign), ::TvdxUnderlinesTextMode(m_underlinesTextMode));
        } else {
            if (m_rare)
                m_rare->drawnText.reset();
            dt.DrawText(canvas, ::TvdxHAlign(m_hAlign), ::TvdxVAlign(m_vAlign),
                        ::TvdxUnderlinesTextMode(m_underlinesTextMode), -1);
        }
    } catch (...) {
        canvas.setPen(savedPen);
        m_memo = saved;
        throw;
    }
    canvas.setPen(savedPen);
    m_memo = saved;
}

void TvdxCustomMemoView::budgetForBox(TvdxDrawText &dt) const
{
    // The box with its frame and gaps, where an export clips to the frame.
    const double w = double(Width()), h = double(Height());
    const double margin = 2 * (Frame()->Width() + std::fabs(m_gapX) + std::fabs(m_gapY)) + 4;
    dt.BudgetForBox(::TvdxVAlign(m_vAlign), w + margin, h + margin);
}

QStringList TvdxCustomMemoView::ShownLines()
{
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    PrepareDrawBounds(1, 1, 0, 0);
    const double lh = dt.LineHeight();
    const int r = ReducedAngle();
    const double across = r == 90 || r == 270 ? m_textRect.Right - m_textRect.Left : m_textRect.Bottom - m_textRect.Top + 1;
    budgetForBox(dt);
    configureDrawText(dt, 1, 1, 0, 0);
    QStringList lines = dt.Lines();
    // Of the lines kept, those whole in the box, from where the alignment
    // puts the text.
    const int fit = lh > 0 ? std::max(1, TruncInt(across / lh)) : int(lines.size());
    if (lines.size() <= fit)
        return lines;
    const int total = dt.LineCount(), first = dt.FirstLine();
    int from = 0;
    if (m_vAlign == vaBottom)
        from = total - fit;
    else if (m_vAlign == vaCenter)
        from = (total - fit) / 2;
    from = std::clamp(from - first, 0, int(lines.size()) - fit);
    return lines.mid(from, fit);
}

TVectorCanvas *TvdxCustomMemoView::GetVectorCanvas(ShapingFaces *faces)
{
    auto vc = std::make_unique<TVectorCanvas>();
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainterCanvas canvas(scratch);
    canvas.ShapeFrom(faces);
    SetVectorCanvas(vc.get());
    try {
        Draw(canvas, 1, 1, 0, 0);
    } catch (...) {
        SetVectorCanvas(nullptr);
        throw;
    }
    SetVectorCanvas(nullptr);
    return vc.release();
}

double TvdxCustomMemoView::CalcHeight()
{
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    configureCommon(dt, false);
    const int r = ReducedAngle();
    const bool sideways = r == 90 || r == 270;
    if (!sideways && !AutoWidth())
        PrepareDrawBounds(1, 1, 0, 0);
    // The height wants the number of lines only.
    if (!sideways)
        dt.SetCountOnly();
    layoutInBox(dt, sideways || AutoWidth() ? kHugeBox : m_textRect);
    return RoundInt((sideways ? dt.CalcWidth() : dt.CalcHeight()) + ExtraHeight());
}

double TvdxCustomMemoView::CalcWidth()
{
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    configureCommon(dt, false);
    const int r = ReducedAngle();
    const bool sideways = r == 90 || r == 270;
    if (sideways) {
        m_textRect = CalcTextRect(1, 1, 0, 0);
        layoutInBox(dt, m_textRect);
    } else
        layoutInBox(dt, kHugeBox);
    return RoundInt((sideways ? dt.CalcHeight() : dt.CalcWidth()) + ExtraWidth());
}

bool TvdxCustomMemoView::HasOutboundContent()
{
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    PrepareDrawBounds(1, 1, 0, 0);
    configureDrawText(dt, 1, 1, 0, 0);
    return dt.CalcWidth() >= double(Width()) || dt.CalcHeight() >= double(Height());
}

void TvdxCustomMemoView::UpdateBounds()
{
    TvdxStretcheable::UpdateBounds();
    if (!AutoWidth())
        return;
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    configureCommon(dt, false);
    applyAutoWidth(dt);
}

namespace {

// Less than this of the text is never looked at for one page.
constexpr qsizetype kMinPartWindow = 1024;

bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// Appends the lines of a text as a layout writes them out: each followed by
// CR LF, an empty one as a blank.
void appendLaidOut(QString &out, QStringView text)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    auto line = [&](qsizetype end) {
        if (end == start)
            out += u' ';
        else
            out += text.mid(start, end - start);
        out += QLatin1String("\r\n");
    };
    for (qsizetype i = 0; i < n;) {
        if (!isLineBreak(text[i])) {
            ++i;
            continue;
        }
        line(i);
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = ++i;
    }
    if (start < n)
        line(n);
}

qsizetype lastComplexCharacter(TvdxMemoPart &p)
{
    if (p.lastComplex == -2) {
        p.lastComplex = -1;
        for (qsizetype i = p.source.size(); i-- > 0;)
            if (p.source[i].unicode() >= 0x0590) {
                p.lastComplex = i;
                break;
            }
    }
    return p.lastComplex;
}

// Whether a page may look at the rest only up to `cut`, a place after a
// blank inside a paragraph: the paragraph's lines before its last one are
// then laid out as they are in the whole rest. The paragraph's start is
// measured alike only when both are shaped, or neither, and read in the
// same direction; tags may open before the cut and close after it.
bool mayCutInside(TvdxMemoPart &p, qsizetype cut, bool tags)
{
    if (tags)
        return false;
    const QStringView source(p.source);
    qsizetype from = cut;
    while (from > p.pos && !isLineBreak(source[from - 1]))
        --from;
    QString paragraph;
    if (from == p.pos) {
        const qsizetype headBreak = std::max(p.head.lastIndexOf(u'\n'), p.head.lastIndexOf(u'\r'));
        paragraph = QStringView(p.head).mid(headBreak + 1).toString();
    }
    paragraph += source.mid(from, cut - from);
    if (NeedsShaping(paragraph))
        return FirstStrongDirection(paragraph).has_value();
    return lastComplexCharacter(p) < cut;
}

// Where the text a page looks at may end, at or after `target` in source:
// after a line break, or after a blank inside a paragraph where that cuts
// nothing the page's lines depend on; the end of source at the latest.
qsizetype partCut(TvdxMemoPart &p, qsizetype target, bool tags)
{
    const QStringView source(p.source);
    const qsizetype n = source.size();
    if (target >= n)
        return n;
    bool inside = true;
    for (qsizetype k = target; k < n; ++k) {
        const QChar c = source[k];
        if (isLineBreak(c))
            return c == u'\r' && k + 1 < n && source[k + 1] == u'\n' ? k + 2 : k + 1;
        if (inside && c == u' ' && k + 1 < n && !isLineBreak(source[k + 1])) {
            if (mayCutInside(p, k + 1, tags))
                return k + 1;
            inside = false;
        }
    }
    return n;
}

} // namespace

void TvdxCustomMemoView::SetPartMemo(const QString &text)
{
    if (!m_part)
        m_part = std::make_unique<TvdxMemoPart>();
    *m_part = TvdxMemoPart();
    m_part->source = text;
}

QString TvdxCustomMemoView::PartMemo() const
{
    if (!m_part)
        return QString();
    const TvdxMemoPart &p = *m_part;
    if (!p.laidOut)
        return p.pos == 0 ? p.source : p.source.mid(p.pos);
    QString s = p.head;
    appendLaidOut(s, QStringView(p.source).mid(p.pos));
    return s;
}

bool TvdxCustomMemoView::HasPartMemo() const
{
    return m_part && (!m_part->head.isEmpty() || m_part->pos < m_part->source.size());
}

void TvdxCustomMemoView::InitPart()
{
    SetPartMemo(Text());
    SetFirstParaBreak(false);
    SetLastParaBreak(false);
}

double TvdxCustomMemoView::DrawPart()
{
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    if (!m_part)
        m_part = std::make_unique<TvdxMemoPart>();
    TvdxMemoPart &p = *m_part;
    const qsizetype n = p.source.size();
    // The lines the box takes are known before the text is: the page looks
    // at the start of the rest, enough for them and one more, and at more
    // only when that was not enough. An automatic width depends on the
    // whole rest.
    qsizetype want = n;
    int need = 0;
    if (!(AutoWidth() && !IsDesigning())) {
        PrepareDrawBounds(1, 1, 0, 0);
        const double lh = dt.LineHeight();
        const double fit = (m_textRect.Bottom - m_textRect.Top + 1) / lh;
        if (lh > 0 && fit < 1e6) {
            need = std::max(0, TruncInt(fit)) + 2;
            want = std::max(std::max(p.window, kMinPartWindow) - p.head.size(), kMinPartWindow / 16);
        }
    }
    qsizetype cut = n;
    QString window;
    for (;;) {
        cut = partCut(p, p.pos + want, AllowHTMLTags());
        window = p.head;
        window += QStringView(p.source).mid(p.pos, cut - p.pos);
        SetText(window);
        PrepareDrawBounds(1, 1, 0, 0);
        configureDrawText(dt, 1, 1, 0, 0);
        if (cut >= n || dt.Lines().size() >= need)
            break;
        want = std::max(want * 2, cut - p.pos + 1);
    }
    bool paraBreak = false;
    QString rest = dt.GetOutBoundsText(paraBreak);
    SetText(dt.GetInBoundsText());
    SetLastParaBreak(paraBreak);
    // The layout ended the paragraph cut short with a line break of its own.
    if (cut < n && !isLineBreak(p.source[cut - 1]) && rest.endsWith(QLatin1String("\r\n")))
        rest.chop(2);
    p.window = std::max(kMinPartWindow, 2 * (window.size() - rest.size()));
    p.head = std::move(rest);
    p.pos = cut;
    p.laidOut = true;
    const double unused = dt.UnusedSpace();
    if (unused == 0)
        return double(Height());
    return 2 * m_gapY + unused;
}

QString TvdxCustomMemoView::WrapText(bool wrapWords, QList<int> *flags)
{
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainterCanvas canvas(scratch);
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    PrepareDrawBounds(1, 1, 0, 0);
    configureDrawText(dt, 1, 1, 0, 0);
    const QString result = wrapWords ? dt.WrappedText() : dt.DeleteTags(Text());
    if (flags) {
        flags->clear();
        const QStringList lines = result.split(QStringLiteral("\r\n"));
        if (lines.size() == dt.Lines().size())
            *flags = dt.LineFlags();
    }
    return result;
}
