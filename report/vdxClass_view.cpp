/*
 * Gives a report view its shared behaviour: lazily made parts, painting, styles, expression
 * expansion, mirroring and diffing. Draw first calls PrepareDrawBounds, which stores the canvas,
 * scale and pixel rectangle that the paint and highlight methods then read instead of working them
 * out again. GetVectorGraphic paints through flags that change what PaintFill and PaintFrame do.
 * For printing, BeforePrint saves the tag and link value, GetData overwrites them with expanded
 * text for the current row, and AfterPrint puts the saved ones back, so the three must run in that
 * order.
 */
#include "report/vdxClass_view.h"

#include "core/vdGraphicUtils.h"
#include "core/vdUtils.h"
#include "core/vdVariant.h"
#include "core/vdXML.h"
#include "core/vdxCrossCast.h"
#include "core/vdxUtils.h"
#include "platform/Canvas.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_datalink.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"
#include "report/vdxCornerMarks.h"
#include "report/vdxDiffText.h"

#include <QHash>
#include <cmath>
#include <typeinfo>
#include <utility>

namespace {



// Channels raised by a step, each stopping at 255.
TColor lighter(TColor c, int step)
{
    // System colours have to be resolved to real RGB before the channels can be split. With a step
    // of 0x20, a channel of 0x40 becomes 0x60, while 0xF0 would reach 272 and stays at 255.
    c = ColorToRGB(c);
    return RGBColor(std::min(255, GetRValue(c) + step), std::min(255, GetGValue(c) + step),
                    std::min(255, GetBValue(c) + step));
}

// Draws nothing on a canvas that is not painter based.
void checkered(Canvas &canvas, const TRect &r, TColor color)
{
    if (auto *qc = dynamic_cast<QPainterCanvas *>(&canvas))
        FillCheckeredRect(qc->painter(), r.toQRect(), color);
}

// A string result as a literal of the report's script language.
QString scriptLiteral(const QString &text, const QString &language)
{
    // An empty language name counts as this one, and case is ignored. Quotes inside the text are
    // doubled, so it's becomes 'it''s'.
    if (language.isEmpty() || language.compare(QLatin1String("VevuvaRirivo"), Qt::CaseInsensitive) == 0) {
        QString t = text;
        t.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    QString t = text;
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // for a quote would itself be doubled and the literal would end early.
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

bool isStringVariant(const Variant &v)
{
    const int t = v.varType();
    return t == varString || t == varOleStr || t == varUString;
}

} // namespace

// ---- processing --------------------------------------------------------------

void TvdxObjectProcessing::Assign(const TvdPersistent *source)
{
    // A null source or one of another class leaves both fields as they are.
    if (auto *s = qobject_cast<const TvdxObjectProcessing *>(source)) {
        m_processAt = s->m_processAt;
        m_groupLevel = s->m_groupLevel;
    }
}

// ---- view: settings ------------------------------------------------------------

TvdxView::TvdxView(TvdComponent *owner)
    : TvdxReportComponent(owner)
{
    SetvdComponentStyle(vdComponentStyle() | csDefaultDiff);
}

TvdxView::~TvdxView() = default;

// Replaces, and so destroys, any frame already held; call it only while m_frame is empty, or
// pointers handed out earlier dangle. The view keeps ownership of the result. The same holds for
// the three makers below.
TvdxFrame *TvdxView::makeFrame() const
{
    m_frame = std::make_unique<TvdxFrame>();
    return m_frame.get();
}

TvdxHyperlink *TvdxView::makeHyperlink() const
{
    m_hyperlink = std::make_unique<TvdxHyperlink>();
    return m_hyperlink.get();
}

TvdxCustomFill *TvdxView::makeFill() const
{
    // A view starts with a brush fill; SetFillType swaps in another class later.
    m_fill = std::make_unique<TvdxBrushFill>();
    return m_fill.get();
}

TvdxObjectProcessing *TvdxView::makeProcessing() const
{
    m_processing = std::make_unique<TvdxObjectProcessing>();
    return m_processing.get();
}

// The first letter narrows the choice before any string compare, so propName must not be null. A
// new part needs its case here and in vdxUnmadePart; names not handled here go to the base class.
const TvdPersistent *TvdxView::PeekPart(const char *propName) const
{
    switch (propName[0]) {
    case 'F':
        if (qstrcmp(propName, "Frame") == 0)
            return frameRead();
        if (qstrcmp(propName, "Fill") == 0)
            return fillRead();
        break;
    case 'H':
        if (qstrcmp(propName, "Hyperlink") == 0)
            return hyperlinkRead();
        break;
    case 'P':
        if (qstrcmp(propName, "Processing") == 0)
            return processingRead();
        break;
    }
    return TvdxReportComponent::PeekPart(propName);
}

const TvdPersistent *TvdxView::vdxUnmadePart(const char *propName) const
{
    switch (propName[0]) {
    case 'F':
        if (qstrcmp(propName, "Frame") == 0)
            return m_frame ? nullptr : frameRead();
        if (qstrcmp(propName, "Fill") == 0)
            return m_fill ? nullptr : fillRead();
        break;
    case 'H':
        if (qstrcmp(propName, "Hyperlink") == 0)
            return m_hyperlink ? nullptr : hyperlinkRead();
        break;
    case 'P':
        if (qstrcmp(propName, "Processing") == 0)
            return m_processing ? nullptr : processingRead();
        break;
    }
    return TvdxReportComponent::vdxUnmadePart(propName);
}

TvdxDataSetRef *TvdxView::dataSetRef()
{
    // Made on the first write. The getters test m_dataSet themselves, so reading the data set of
    // an unbound view allocates nothing.
    if (!m_dataSet)
        m_dataSet = std::make_unique<TvdxDataSetRef>(this);
    return m_dataSet.get();
}

void TvdxView::SetFillType(TvdxFillType v)
{
    // The same type keeps the present fill object with all its settings.
    if (v == FillType())
        return;
    // Changing the type destroys the old fill and its settings, so a pointer taken from Fill()
    // earlier is no longer valid. If no fill can be created for the type, the old one stays.
    if (TvdxCustomFill *f = vdxCreateFill(v))
        m_fill.reset(f);
}

void TvdxView::SetFill(TvdxCustomFill *v)
{
    if (!v)
        return;
    // The type is matched first so that Assign copies between fills of the same class. Fill() is
    // fetched afterwards because this call may have replaced the object. The caller keeps v.
    SetFillType(vdxGetFillType(v));
    Fill()->Assign(v);
}

TvdxView::TBrushStyle TvdxView::BrushStyle() const
{
    // Any fill other than a brush reports bsClear, and SetBrushStyle leaves such a fill untouched.
    if (auto *b = qobject_cast<const TvdxBrushFill *>(fillRead()))
        return b->Style();
    return TvdxCustomFill::bsClear;
}

void TvdxView::SetBrushStyle(TBrushStyle v)
{
    if (auto *b = qobject_cast<TvdxBrushFill *>(Fill()))
        b->SetStyle(v);
}

TColor TvdxView::Color() const
{
    // Each fill class keeps its main colour under a different accessor; a fill of any other class
    // gives clNone.
    const TvdxCustomFill *fill = fillRead();
    if (auto *b = qobject_cast<const TvdxBrushFill *>(fill))
        return b->BackColor();
    if (auto *g = qobject_cast<const TvdxGradientFill *>(fill))
        return g->GetColor();
    if (auto *g = qobject_cast<const TvdxGlassFill *>(fill))
        return g->Color();
    return clNone;
}

void TvdxView::SetColor(int v)
{
    if (auto *b = qobject_cast<TvdxBrushFill *>(Fill()))
        b->SetBackColor(v);
    else if (auto *g = qobject_cast<TvdxGlassFill *>(Fill()))
        g->SetColor(v);
}

TvdxDataSet *TvdxView::DataSet() const { return m_dataSet ? m_dataSet->DataSet() : nullptr; }

void TvdxView::SetDataSet(TvdxDataSet *v) { dataSetRef()->SetDataSet(v); }

QString TvdxView::DataSetName() const { return m_dataSet ? m_dataSet->Name() : QString(); }

void TvdxView::SetDataSetName(const QString &v) { dataSetRef()->SetName(v); }

void TvdxView::Notification(TvdComponent *component, Operation operation)
{
    TvdxReportComponent::Notification(component, operation);
    // A view that never had a data set reference has nothing to release, so none is made here.
    if (operation == opRemove && m_dataSet)
        m_dataSet->Removed(component);
}

void TvdxView::SetURL(const QString &v)
{
    // An empty string is ignored and leaves the present link in place.
    if (v.isEmpty())
        return;
    // The first character picks the kind and is dropped from the value: @12 gives page number 12,
    // #top gives the anchor top. At most 255 characters follow the marker; a plain URL is not cut.
    if (v.startsWith(QLatin1Char('@'))) {
        Hyperlink()->SetKind(TvdxHyperlink::hkPageNumber);
        Hyperlink()->SetValue(v.mid(1, 255));
    } else if (v.startsWith(QLatin1Char('#'))) {
        Hyperlink()->SetKind(TvdxHyperlink::hkAnchor);
        Hyperlink()->SetValue(v.mid(1, 255));
    } else {
        Hyperlink()->SetKind(TvdxHyperlink::hkURL);
        Hyperlink()->SetValue(v);
    }
}

// Testing m_frame first avoids making a frame just to ask. The result is in report units, not
// pixels.
double TvdxView::ShadowSize() const { return m_frame && Frame()->DropShadow() ? Frame()->ShadowWidth() : 0; }

// ---- drawing -------------------------------------------------------------------

void TvdxView::PrepareDrawBounds(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    // Only the address is kept, so the canvas must outlive every paint call that follows.
    m_canvas = &canvas;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    const double l = double(AbsLeft()), t = double(AbsTop());
    m_fx = vdxRoundPx(offsetX + scaleX * l);
    m_fy = vdxRoundPx(offsetY + scaleY * t);
    // The far edges are rounded from their absolute position, not by adding a rounded width to
    // m_fx, so views that share an edge meet on the same pixel. At scale 1, left 10.4 and width
    // 10.4 give 21, where 10 + 10 would give 20.
    m_fx1 = vdxRoundPx(offsetX + scaleX * (l + double(Width())));
    m_fy1 = vdxRoundPx(offsetY + scaleY * (t + double(Height())));
    const TvdxFrame *frame = frameRead();
    // The shadow is taken out of the view's own rectangle: a shadow of 4 at scale 2 moves the
    // right and bottom edges in by 8 pixels. m_fdx and m_fdy are computed afterwards and so
    // exclude it.
    if (frame->DropShadow()) {
        m_fx1 -= vdxRoundPx(scaleX * frame->ShadowWidth());
        m_fy1 -= vdxRoundPx(scaleY * frame->ShadowWidth());
    }
    m_fdx = m_fx1 - m_fx;
    m_fdy = m_fy1 - m_fy;
    m_frameWidth = vdxRoundPx(scaleX * frame->Width());
}

void TvdxView::PaintFill()
{
    // The canvas is null until PrepareDrawBounds has run. In a metafile the fill appears only if
    // GetVectorGraphic was asked for it.
    if (!m_canvas || (m_objAsMetafile && !m_drawFillOnMetaFile))
        return;
    const double w = Frame()->Width();
    // The fill reaches under half the frame line on each side that has one, so no gap shows
    // between them. A scaled line width of 2 pixels adds 1 on each such side; an odd width adds
    // one more pixel on the right and bottom.
    const int hx = vdxRoundPx(w * m_scaleX / 2), hy = vdxRoundPx(w * m_scaleY / 2);
    const auto typ = Frame()->Typ();
    int x = m_fx, y = m_fy, x1 = m_fx1, y1 = m_fy1;
    if (typ.testFlag(TvdxFrame::ftLeft))
        x -= hx;
    if (typ.testFlag(TvdxFrame::ftRight))
        x1 += hx + vdxRoundPx(w * m_scaleX) % 2;
    if (typ.testFlag(TvdxFrame::ftTop))
        y -= hy;
    if (typ.testFlag(TvdxFrame::ftBottom))
        y1 += hy + vdxRoundPx(w * m_scaleY) % 2;
    Fill()->Draw(*m_canvas, x, y, x1, y1, m_scaleX, m_scaleY);
}

void TvdxView::PaintFrame()
{
    // Metafiles carry neither the frame nor the editor overlay.
    if (!m_canvas || m_objAsMetafile)
        return;
    Frame()->Draw(*m_canvas, m_fx, m_fy, m_fx1, m_fy1, m_scaleX, m_scaleY);
    // The attached in-place editors draw over the object, on the host's surface only.
    if (EditorsOverlayDue())
        DrawEditorsOverlay(*m_canvas, QRect(QPoint(m_fx, m_fy), QPoint(m_fx1, m_fy1)), m_scaleX, m_offsetX, m_offsetY);
}

namespace {
// Set by a painter for the length of its paint on this thread, then given back.
thread_local TvdxCornerMarkPainter *t_cornerMarkPainter = nullptr;
} // namespace

// Returns the painter set before, which the caller must set again when its paint ends; this lets
// paints nest. Other threads do not see the change.
TvdxCornerMarkPainter *vdxSetCornerMarkPainter(TvdxCornerMarkPainter *painter)
{
    return std::exchange(t_cornerMarkPainter, painter);
}

TvdxCornerMarkPainter *vdxCornerMarkPainter() { return t_cornerMarkPainter; }

void TvdxView::drawCornerMarks()
{
    TvdxReport *r = Report();
    // Marks belong to the designer alone; data pages and views whose frame type is 0xF go without
    // them.
    if (!m_canvas || !r || !r->IsDesigning() || qobject_cast<TvdxDataPage *>(Page())
        || Frame()->Typ() == TvdxFrame::TvdxFrameTypes(0xF))
        return;
    Canvas &c = *m_canvas;
    c.setPen(CanvasPen{});
    // The painter may decline by returning false, and the strokes below are then drawn instead.
    if (t_cornerMarkPainter && t_cornerMarkPainter->DrawCornerMarks(c, m_fx, m_fy, m_fx1, m_fy1)) {
        // Where the last stroke would have left the pen.
        c.MoveTo(m_fx1, m_fy1 - 4);
        return;
    }
    auto line = [&](int x1, int y1, int x2, int y2) { vdxDrawWideStroke(c, x1, y1, x2, y2, 1); };
    // Two strokes for each corner, one along each edge. The last must end where the MoveTo above
    // leaves the pen, so change both together.
    line(m_fx, m_fy + 3, m_fx, m_fy);
    line(m_fx, m_fy, m_fx + 4, m_fy);
    line(m_fx, m_fy1 - 3, m_fx, m_fy1);
    line(m_fx, m_fy1, m_fx + 4, m_fy1);
    line(m_fx1 - 3, m_fy, m_fx1, m_fy);
    line(m_fx1, m_fy, m_fx1, m_fy + 4);
    line(m_fx1 - 3, m_fy1, m_fx1, m_fy1);
    line(m_fx1, m_fy1, m_fx1, m_fy1 - 4);
}

void TvdxView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    // The bounds come first because the other steps read them. The fill lies at the bottom and the
    // frame is painted over the corner marks.
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    PaintFill();
    drawCornerMarks();
    PaintFrame();
}

// Works on the rectangle left by the last PrepareDrawBounds. A local frame is used so the view's
// own frame settings stay as they are.
void TvdxView::Highlighting(Canvas &canvas, TColor aColor)
{
    TvdxFrame f;
    f.SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    f.SetColor(lighter(aColor, 0x20));
    f.Draw(canvas, m_fx, m_fy, m_fx1, m_fy1, m_scaleX, m_scaleY);
    checkered(canvas, TRect(m_fx, m_fy, m_fx1 + 1, m_fy1 + 1), aColor);
}

// The scale, offset and colour arguments are ignored; position comes from the bounds stored by the
// last PrepareDrawBounds.
void TvdxView::DrawHighlight(Canvas &canvas, double, double, double, double, TColor)
{
    CanvasPen pen;
    pen.color = clRed;
    pen.style = PenStyle::Dash;
    canvas.setPen(pen);
    // A clear brush lets the view's content show through the dashed outline.
    canvas.brush().style = BrushStyle::Clear;
    if (IsDesigning())
        canvas.Rectangle(m_fx, m_fy, m_fx1 + 1, m_fy1 + 1);
    else
        checkered(canvas, TRect(m_fx + 1, m_fy + 1, m_fx1, m_fy1), clSkyBlue);
    TvdxReport *r = Report();
    if (!r || !r->IsDesigning())
        return;
    // The box sits at the right edge and takes the smaller dimension as its width: a view of 100
    // by 20 pixels gets one from m_fx1 - 20 to m_fx1 - 2.
    const int side = std::min(m_fdx, m_fdy);
    const TRect sq(m_fx1 - side, m_fy + 2, m_fx1 - 2, m_fy1 - 2);
    canvas.setBrush(CanvasBrush{clWhite, BrushStyle::Solid});
    canvas.pen().color = clGray;
    canvas.pen().style = PenStyle::Dot;
    canvas.Rectangle(sq);
    if (IndexTag() != 0) {
        // Saving and restoring the canvas state keeps the clip and text settings from reaching
        // later drawing. Long numbers are cut at the box; a tag of 0 shows none.
        canvas.SaveDC();
        canvas.IntersectClipRect(sq);
        canvas.SetTextColor(clRed);
        canvas.SetBkMode(BkMode::Transparent);
        canvas.TextOut(sq.Left + 1, sq.Top, QString::number(IndexTag()));
        canvas.RestoreDC();
    }
}

// The caller owns the returned metafile. On an exception it is deleted here and the exception
// passes on.
TvdxMetafile *TvdxView::GetVectorGraphic(bool drawFill, double aScaleX, double aScaleY, ShapingFaces *faces)
{
    auto *mf = new TvdxMetafile();
    // Both flags must be cleared on every way out, or later screen painting would skip the fill
    // and frame.
    m_objAsMetafile = true;
    m_drawFillOnMetaFile = drawFill;
    try {
        const int extra = inherits("TvdxShapeView") ? 1 : 0;
        double ssx = 1, ssy = 1;
        GetScreenScale(false, ssx, ssy);
        // The screen scale may only shrink the picture: 1.25 is taken as 1, while 0.8 stays.
        ssx = std::min(ssx, 1.0);
        ssy = std::min(ssy, 1.0);
        int dx = 0, dy = 0;
        // dx and dy are how far the real bounds exceed the nominal size. If they cannot be
        // determined, the picture is made at nominal size instead of failing.
        try {
            const TvdRectF rb = GetRealBounds();
            dx = vdxRoundPx(double(rb.Right - rb.Left) - double(Width()));
            dy = vdxRoundPx(double(rb.Bottom - rb.Top) - double(Height()));
        } catch (...) {
            dx = dy = 0;
        }
        mf->SetWidth(std::max(1, vdxRoundPx((dx + double(Width())) * ssx * aScaleX) + extra));
        mf->SetHeight(std::max(1, vdxRoundPx((dy + double(Height())) * ssy * aScaleY) + extra));
        Canvas &c = mf->GetCanvas();
        c.ShapeFrom(faces);
        // The offset cancels the view's position and centres it in the extra space. With AbsLeft
        // 100, dx 4 and scale 2 it is 2 * (2 - 100) = -196, so the left edge lands at 200 - 196 =
        // 4. dx / 2 is an integer division.
        DrawClipped(c, aScaleX, aScaleY, aScaleX * (dx / 2 - double(AbsLeft())), aScaleY * (dy / 2 - double(AbsTop())));
        mf->ReleaseCanvas();
    } catch (...) {
        m_objAsMetafile = m_drawFillOnMetaFile = false;
        delete mf;
        throw;
    }
    m_objAsMetafile = m_drawFillOnMetaFile = false;
    return mf;
}

// ---- styles --------------------------------------------------------------------

void TvdxView::SetStyle(const QString &v)
{
    // The name is kept even without a report or a matching style. In that case the look does not
    // change, since ApplyStyle ignores null.
    m_texts.Set(&TvdxViewTexts::style, v);
    if (TvdxReport *r = Report(); r && r->Styles())
        ApplyStyle(r->Styles()->Find(v));
}

void TvdxView::ApplyStyle(TvdxCustomStyleItem *style)
{
    if (!style)
        return;
    // Each part is copied, so the view stays independent of later style changes until a style is
    // applied again. A part whose flag is off keeps the view's own look.
    if (style->ApplyFill())
        SetFill(style->Fill());
    if (style->ApplyFont())
        SetFont(style->Font());
    if (style->ApplyFrame())
        SetFrame(style->Frame());
}

void TvdxView::AssignToStyle(TvdxCustomStyleItem *style)
{
    if (!style)
        return;
    // The Apply flags are not consulted in this direction: all three parts are copied.
    style->SetFill(Fill());
    style->SetFont(Font());
    style->SetFrame(Frame());
}

// ---- data and printing ---------------------------------------------------------

void TvdxView::ExpandExpressions(QString &text, bool swallowErrors)
{
    TvdxReport *r = Report();
    if (!r)
        return;
    int i = 0;
    for (;;) {
        // The last character never opens an expression.
        while (i < text.size() - 1 && text.at(i) != QLatin1Char('['))
            ++i;
        if (i >= text.size() - 1)
            return;
        // On return i and j are the positions of the opening and closing brackets; equal values
        // mean no complete expression was found, which ends the search.
        int j = i;
        const QString expr = GetBracketedText(text, QStringLiteral("["), QStringLiteral("]"), i, j);
        if (i == j)
            return;
        // Calc may add to the report's error list before it raises, so a copy is needed to undo
        // that.
        const QStringList before = r->Errors();
        QString value;
        try {
            value = VarToStr(r->Calc(expr));
        } catch (const EReportScriptError &) {
            if (!swallowErrors)
                throw;
            // Back to the list as it was before the failed expression.
            r->ClearErrors();
            for (const QString &l : before)
                r->AddError(l);
            // Expressions already replaced stay replaced; the failed one and all text after it
            // remain as written.
            return;
        }
        // For a[1+2]b, i is 1 and j is 5: five characters go, 3 is inserted and i moves to 2.
        // Stepping past the value means brackets inside a result are not evaluated again.
        text.remove(i, j - i + 1);
        text.insert(i, value);
        i += int(value.size());
    }
}

void TvdxView::BeforePrint()
{
    TvdxReportComponent::BeforePrint();
    // GetData expands the tag and link in place, so the originals are saved here. AfterPrint
    // without this call would restore outdated values.
    m_texts.Set(&TvdxViewTexts::tempTag, m_texts.Get(&TvdxViewTexts::tagStr));
    m_texts.Set(&TvdxViewTexts::tempHyperlink, hyperlinkRead()->Value());
    if (TvdxReport *r = Report())
        r->SetSelfForOutput(this);
}

void TvdxView::AfterPrint()
{
    TvdxReportComponent::AfterPrint();
    if (TvdxViewTexts *t = m_texts.Existing())
        t->tagStr = t->tempTag;
    // A link made while printing gets the value a new one had.
    if (m_hyperlink)
        m_hyperlink->SetValue(m_texts.Get(&TvdxViewTexts::tempHyperlink));
}

void TvdxView::GetData()
{
    TvdxReport *r = Report();
    if (!r)
        return;
    r->SetSelfForOutput(this);
    // Most objects have no tag, hint or link: not searched for every row.
    if (TvdxViewTexts *t = m_texts.Existing()) {
        if (t->tagStr.contains(QLatin1Char('[')))
            ExpandExpressions(t->tagStr);
        // A failing expression in a hint is swallowed, whereas one in the tag or the link raises
        // out of GetData.
        if (m_showHint && t->hint.contains(QLatin1Char('[')))
            ExpandExpressions(t->hint, true);
    }

    const QChar sep = hyperlinkRead()->SeparatorChar();
    QString value = hyperlinkRead()->Value();
    if (!value.isEmpty() && value.contains(QLatin1Char('['))) {
        QStringList pieces;
        // Each piece is expanded alone. A trailing separator is cut from it because join puts the
        // separators back. The link is written only after every piece has succeeded.
        SplitBySeparator(pieces, value, sep);
        if (pieces.isEmpty()) {
            ExpandExpressions(value);
        } else {
            for (QString &p : pieces) {
                if (p.endsWith(sep))
                    p.chop(1);
                ExpandExpressions(p);
            }
            value = pieces.join(sep);
        }
        Hyperlink()->SetValue(value);
    }

    // Evaluated after the value, so a link expression overrides whatever the value expanded to.
    const QString expression = hyperlinkRead()->Expression();
    if (!expression.isEmpty()) {
        QStringList exprs;
        SplitBySeparator(exprs, expression, sep);
        if (exprs.isEmpty())
            exprs << expression;
        QStringList texts;
        for (QString e : exprs) {
            // A single expression keeps its last character even if that equals the separator.
            if (e.endsWith(sep) && exprs.size() > 1)
                e.chop(1);
            const Variant v = r->Calc(e);
            // For links other than URLs, string results become quoted script literals while
            // numbers stay bare; a URL takes the plain text.
            if (Hyperlink()->Kind() != TvdxHyperlink::hkURL && isStringVariant(v))
                texts << scriptLiteral(VarToStr(v), r->ScriptLanguage());
            else
                texts << VarToStr(v);
        }
        Hyperlink()->SetValue(texts.join(sep));
    }

    // Content named by a data link loads through the protocol registry. An
    // expression link keeps its value for the print (undone by AfterPrint).
    if (auto *target = vdxCrossCast<IvdxDataLinkObject>(this)) {
        TvdxDataLink *link = GetDataLink();
        if (target->IsExpressionLink() && link && link->Link().contains(QLatin1Char('['))) {
            QString expanded = link->Link();
            ExpandExpressions(expanded);
            link->SetLink(expanded);
        }
        // Asked only after the link has been expanded. An empty answer means there is nothing to
        // load.
        QString text = target->GetLink(TvdxDataLink::dlmOnGetData);
        if (!text.isEmpty())
            vdxLoadDataLink(text, target);
    }
}

void TvdxView::MirrorContent(TvdxMirrorControlModes modes)
{
    TvdxReportComponent::MirrorContent(modes);
    auto swap = [&](TvdxFrame::TvdxFrameType a, TvdxFrame::TvdxFrameType b, TvdxFrameLine *la,
                    TvdxFrameLine *lb) {
        auto typ = Frame()->Typ();
        const bool hasA = typ.testFlag(a), hasB = typ.testFlag(b);
        // When both sides are on or both are off, swapping the flags would change nothing. With
        // only the left side on, mirroring leaves only the right on.
        if (hasA != hasB) {
            typ.setFlag(a, hasB);
            typ.setFlag(b, hasA);
            Frame()->SetTyp(typ);
        }
        // The frame keeps its line objects, so their contents are exchanged through a copy;
        // assigning directly would lose the first line's settings.
        TvdxFrameLine tmp;
        tmp.Assign(la);
        la->Assign(lb);
        lb->Assign(&tmp);
    };
    if (modes.testFlag(mcmRTLAppearance))
        swap(TvdxFrame::ftLeft, TvdxFrame::ftRight, Frame()->LeftLine(), Frame()->RightLine());
    if (modes.testFlag(mcmBTTAppearance))
        swap(TvdxFrame::ftTop, TvdxFrame::ftBottom, Frame()->TopLine(), Frame()->BottomLine());
}

QString TvdxView::Diff(TvdxComponent *aComponent)
{
    QString s = TvdxReportComponent::Diff(aComponent);
    auto *a = qobject_cast<TvdxView *>(aComponent);
    // Against a component that is not a view, only the inherited differences are reported.
    if (!a)
        return s;
    if (m_align != a->m_align)
        vdxDiffAttr(s, "Align", QString::number(int(m_align)));
    // Parts are compared through their read accessors, so a diff does not make frames, fills or
    // links. The values written are this view's, not those of the other.
    s += frameRead()->Diff(a->frameRead());
    if (m_cursor != a->m_cursor)
        vdxDiffAttr(s, "Cursor", QString::number(m_cursor));
    if (m_visibility != a->m_visibility)
        vdxDiffAttr(s, "Visibility", QString::number(int(m_visibility)));
    const QString &tag = m_texts.Get(&TvdxViewTexts::tagStr);
    if (tag != a->m_texts.Get(&TvdxViewTexts::tagStr))
        vdxDiffAttr(s, "TagStr", EscapeXMLAttr(tag));
    // The type is written ahead of the fill's own attributes: setting it replaces the fill object,
    // which would discard attributes applied earlier.
    if (FillType() != a->FillType())
        vdxDiffAttr(s, "FillType", QString::number(int(FillType())));
    s += fillRead()->Diff(a->fillRead(), QStringLiteral("Fill"));
    s += hyperlinkRead()->Diff(a->hyperlinkRead(), QStringLiteral("Hyperlink"));
    if (Editable() != a->Editable())
        vdxDiffAttr(s, "Editable", QString::number(int(Editable())));
    return s;
}
