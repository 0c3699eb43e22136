/*
 * Gives report bands their design-time look, hit testing, child links and column position, and
 * gives the subreport view its link to a page. The fill, frame and gap parts are made on demand;
 * CreateFillMemo turns them into a hidden memo that heads the band's object list until
 * DisposeFillMemo deletes it. Child links are guarded at two points: SetChild refuses one that
 * closes a circle, while TvdxChildChains also reports chains that run too deep and remembers the
 * lengths it has found. The pointers to the child band and the fill memo are cleared in the
 * notification methods, so destroying or removing those objects must reach them.
 */
#include "report/vdxClass_band.h"

#include "core/vdPersistent.h"
#include "core/vdVariant.h"
#include "core/vdXML.h"
#include "core/vdxCrossCast.h"
#include "core/vdxRes.h"
#include "platform/Canvas.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"
#include "report/vdxDMPClass.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int rnd(double v) { return vdxRoundPx(v); }

// Positions on a dot-matrix page are whole character cells.
long double snap(long double value, long double cell) { return RoundHalfEven(double(value / cell)) * cell; }

TColor bandTitleColorOf(const TvdxBand *band) { return band->GetBandTitleColor(); }

// Replaces the canvas font as a whole, so a rotation set before the call is lost and has to be set
// again after it.
void drawTitleFont(Canvas &canvas, double scaleY, bool bold)
{
    CanvasFont f;
    f.name = QStringLiteral("Tahoma");
    // 8 points at 96 pixels per inch, scaled like the band.
    f.height = -rnd(8.0 * 96.0 / 72.0 * scaleY);
    f.weight = bold ? FW_BOLD : FW_NORMAL;
    canvas.setFont(f);
}

// The text, or as much of its start as fits into width pixels followed by
// an ellipsis; empty when not even that fits.
QString elided(const Canvas &canvas, const QString &text, int width)
{
    if (canvas.TextWidth(text) <= width)
        return text;
    const QString dots(QChar(0x2026));
    // Tries the longest start first, so the first one that fits is the one to show. A negative
    // width, which Draw can pass for a very narrow band, also ends in the empty string.
    for (qsizetype n = text.size() - 1; n > 0; --n) {
        const QString shorter = text.left(n).trimmed() + dots;
        if (canvas.TextWidth(shorter) <= width)
            return shorter;
    }
    return QString();
}

} // namespace

// ---------------------------------------------------------------------------
void TvdxFillGaps::Assign(const TvdPersistent *source)
{
    // A null source or one of another class leaves the gaps as they are.
    if (auto *s = qobject_cast<const TvdxFillGaps *>(source)) {
        m_top = s->m_top;
        m_left = s->m_left;
        m_bottom = s->m_bottom;
        m_right = s->m_right;
    }
}

// ---------------------------------------------------------------------------
TvdxBand::TvdxBand(TvdComponent *owner)
    : TvdxReportComponent(owner)
{
    SetvdComponentStyle(vdComponentStyle() | csAcceptsVdxComponents);
}

TvdxBand::~TvdxBand()
{
    // The fill object is a child: it goes with the children.
    m_fillMemo = nullptr;
    m_child = nullptr;
}

// Const, yet it fills m_fill. A null m_fill means the fill was never asked for, which
// CreateFillMemo reads as the default. A second call would destroy the fill made before, along
// with pointers to it.
TvdxCustomFill *TvdxBand::makeFill() const
{
    m_fill = std::make_unique<TvdxBrushFill>();
    return m_fill.get();
}

TvdxFillGaps *TvdxBand::makeFillGap() const
{
    m_fillGap = std::make_unique<TvdxFillGaps>();
    return m_fillGap.get();
}

TvdxFrame *TvdxBand::makeFrame() const
{
    m_frame = std::make_unique<TvdxFrame>();
    return m_frame.get();
}

// The number is the position in vdxBandClasses. A class derived from a listed one gets that one's
// number, and the later entry wins where several match; TvdxGroupHeader gives 12. A class outside
// the table gives 0, the number of TvdxReportTitle too.
int TvdxBand::BandNumber() const
{
    const auto &classes = vdxBandClasses();
    for (int i = int(classes.size()) - 1; i >= 0; --i)
        if (metaObject()->inherits(classes[i]))
            return i;
    return 0;
}

// Cuts the first "Tvdx" and the first "Band" out of the class name: TvdxMasterData becomes
// MasterData, TvdxDataBand4 becomes Data4. Draw uses the result as the key of the title text, so
// renaming a class changes which resource is looked up.
QString TvdxBand::BandName() const
{
    QString name = ClassName();
    if (const int i = name.indexOf(QLatin1String("Tvdx")); i >= 0)
        name.remove(i, 4);
    if (const int i = name.indexOf(QLatin1String("Band")); i >= 0)
        name.remove(i, 4);
    return name;
}

QString TvdxBand::GetDescription() const { return GetResStrByName(QStringLiteral("obBand")); }

TColor TvdxBand::GetBandTitleColor() const { return TColor(0xFF00000F); }

namespace {

// A child band is shown from inside its parent's output.
constexpr qsizetype kMaxChildChain = 1000;

QString bandName(const TvdxBand *b) { return b->Name().isEmpty() ? b->ClassName() : b->Name(); }

// The link of b followed by the walks below: to when b is from.
const TvdxBand *nextBand(const TvdxBand *b, const TvdxBand *from, const TvdxBand *to)
{
    // Lets a walk follow a link that m_child does not hold yet. With from null no band matches,
    // and the walk keeps to the stored links.
    return b == from ? to : b->Child();
}

// "Child bands in a cycle: A → B → C → B": the chain from start until
// repeated comes round the second time.
QString cycleFault(const TvdxBand *start, const TvdxBand *from, const TvdxBand *to, const TvdxBand *repeated)
{
    QStringList names;
    bool once = false;
    for (const TvdxBand *b = start; b; b = nextBand(b, from, to)) {
        names << bandName(b);
        // The name is already in the list when this is tested, so the repeated band also closes
        // the text. For A, B, C, B the first B sets once and the second ends the loop.
        if (b == repeated) {
            if (once)
                break;
            once = true;
        }
    }
    return QStringLiteral("Child bands in a cycle: %1").arg(names.join(QStringLiteral(" → ")));
}

QString deepFault(const TvdxBand *start, qsizetype limit)
{
    return QStringLiteral("Child bands chained deeper than %1 levels below %2").arg(limit).arg(bandName(start));
}

// The walk of vdxChildChainFault from start, with to taken as the child
// of from (a link about to be made), as deep as limit. Walked is the chain
// as followed, when it ends in time.
QString childChainFault(const TvdxBand *start, const TvdxBand *from, const TvdxBand *to, bool *cycle,
                        qsizetype limit = kMaxChildChain, QList<const TvdxBand *> *walked = nullptr,
                        const QHash<const TvdxBand *, qsizetype> *sound = nullptr, qint64 *links = nullptr)
{
    if (cycle)
        *cycle = false;
    QSet<const TvdxBand *> seen;
    for (const TvdxBand *b = start; b; b = nextBand(b, from, to)) {
        if (links)
            ++*links;
        // The rest of a chain found sound before ends, this many bands on.
        if (sound)
            if (const auto it = sound->constFind(b); it != sound->cend()) {
                // Seen holds the bands before b, and the stored length counts b itself, so the sum
                // less one is the number of levels below start. With a limit of 1000, 400 bands
                // seen and a length of 601 give exactly 1000 and pass; a length of 602 is a fault.
                if (seen.size() + *it - 1 > limit)
                    return deepFault(start, limit);
                break;
            }
        // Tested ahead of the depth, but a circle longer than limit is still reported as too deep,
        // because the walk stops before coming round. Callers that must find any circle pass the
        // largest qsizetype as limit.
        if (seen.contains(b)) {
            if (cycle)
                *cycle = true;
            return cycleFault(start, from, to, b);
        }
        // The start does not count as a level: with a limit of 1000 a chain of 1001 bands passes
        // and the next band is the fault.
        if (seen.size() > limit)
            return deepFault(start, limit);
        seen.insert(b);
        if (walked)
            walked->append(b);
    }
    return QString();
}

// The first band of the chain that leads to band: the one no band of its
// parent names as its child.
const TvdxBand *chainHead(const TvdxBand *band)
{
    // Climbs from child to parent band by searching the siblings for one that names head as its
    // child. With A → B → C stored and C about to take B, the climb from C goes over B to A, and
    // the message then reads A → B → C → B. Skipping band itself keeps the climb from running for
    // ever should the stored links already form a ring through it.
    const TvdxBand *head = band;
    for (bool found = true; found && head->Parent();) {
        found = false;
        for (TvdxComponent *c : head->Parent()->Objects().List())
            if (auto *b = qobject_cast<TvdxBand *>(c); b && b != band && b->Child() == head) {
                head = b;
                found = true;
                break;
            }
    }
    return head;
}

} // namespace

QString vdxChildChainFault(const TvdxBand *band, const TvdxBand *child, bool *cycle)
{
    // Judges the link as if it were made, without changing band. A band given as its own child
    // comes round at the second step and counts as a cycle; a null child stands for no link at
    // all.
    return childChainFault(band, band, child, cycle);
}

// Checks the stored chain below band and remembers the length found for each band on it, so bands
// sharing a tail do not walk it again. SetChild does not update these lengths: an instance holds
// good only while the links and the bands stay as they are.
QString TvdxChildChains::Fault(const TvdxBand *band, bool *cycle)
{
    if (cycle)
        *cycle = false;
    if (!band || m_sound.contains(band))
        return QString();
    QList<const TvdxBand *> walked;
    // A faulty chain leaves nothing in m_sound, so asking again walks it again and gives the text
    // once more.
    const QString fault = childChainFault(band, nullptr, nullptr, cycle, kMaxChildChain, &walked, &m_sound, &m_links);
    if (!fault.isEmpty())
        return fault;
    // From the end: each band's chain is one longer than its child's.
    const TvdxBand *last = walked.isEmpty() ? nullptr : walked.last();
    // A last band that still has a child means the walk stopped at a band already known, so
    // counting goes on from its length. If C is known with 3 and A → B → C is walked, B gets 4 and
    // A gets 5. Where the chain simply ended, counting starts from 0.
    qsizetype length = last && last->Child() ? m_sound.value(last->Child()) : 0;
    for (qsizetype i = walked.size() - 1; i >= 0; --i)
        m_sound.insert(walked[i], ++length);
    return QString();
}

void TvdxBand::SetChild(TvdxChild *value)
{
    // However long the chain: a link that closes a circle is never made.
    bool cycle = false;
    childChainFault(this, this, value, &cycle, std::numeric_limits<qsizetype>::max());
    // Everything up to the throw leaves m_child untouched, so a refused link keeps the old child.
    // While the report loads, the fault is also recorded there with the names of the chain; the
    // exception follows in either case.
    if (cycle) {
        // A template that links its bands in a circle is refused where it
        // runs; the chain is named from the band that starts it.
        if (TvdxReport *report = Report(); report && report->IsLoading())
            report->AddTemplateFault(
                childChainFault(chainHead(this), this, value, nullptr, std::numeric_limits<qsizetype>::max()));
        throw Exception(GetResStrByName(QStringLiteral("clCirRefNotAllow")));
    }
    // The notification moves along with the link: the old child no longer reports to this band,
    // and the new one does, which is what lets Notification clear m_child.
    if (m_child)
        m_child->RemoveFreeNotification(this);
    m_child = value;
    if (value)
        value->FreeNotification(this);
}

// A new type means a new fill object: the old one's settings are lost and pointers to it go stale.
// If vdxCreateFill returns null, the old fill stays.
void TvdxBand::SetFillType(TvdxCustomFill::TvdxFillType v)
{
    if (v != FillType())
        if (TvdxCustomFill *f = vdxCreateFill(v))
            m_fill.reset(f);
}

// The band keeps a fill of its own and takes over the settings of v, not the object. The type is
// matched first so that Assign works between fills of one type. Null changes nothing.
void TvdxBand::SetFill(TvdxCustomFill *v)
{
    if (!v)
        return;
    if (vdxGetFillType(v) != FillType())
        if (TvdxCustomFill *f = vdxCreateFill(vdxGetFillType(v)))
            m_fill.reset(f);
    Fill()->Assign(v);
}

void TvdxBand::CreateFillMemo()
{
    if (vdxCrossCast<TvdxNullBand>(this))
        return;
    // Parts never made are the defaults: nothing to print.
    auto *brush = vdxCrossCast<TvdxBrushFill>(m_fill.get());
    const bool defaultFill = !m_fill
                             || (brush && brush->BackColor() == clNone && brush->ForeColor() == 0
                                 && brush->Style() == TvdxCustomFill::bsSolid);
    if (defaultFill && (!m_frame || !m_frame->Typ()))
        return;
    // A memo from an earlier call is used again and given the present fill, frame and size, so
    // calling this repeatedly does not pile up memos.
    if (!m_fillMemo)
        m_fillMemo = new TvdxMemoView(this);
    TvdxView *m = m_fillMemo;
    m->SetAlign(TvdxView::baHidden);
    m->SetParent(this);
    m->SetFillType(FillType());
    m->SetFill(Fill());
    m->SetFrame(Frame());
    const TvdxFillGaps *gap = FillGap();
    // The gaps shrink the memo from both sides and shift it: a band 100 high with a top gap of 5
    // and a bottom gap of 10 gets a memo 85 high at top 5.
    m->SetHeight(Height() - gap->Top() - gap->Bottom());
    m->SetWidth(Width() - gap->Left() - gap->Right());
    m->SetTop(gap->Top());
    m->SetLeft(gap->Left());
    // The memo has to come ahead of the band's other objects in the list. Index 0 needs no move,
    // and -1, not found, allows none.
    const int at = Objects().IndexOf(m);
    if (at > 0)
        Objects().Move(at, 0);
}

// The field is cleared before the delete, so nothing that the deletion sets off can reach the
// dying memo through it. Without a memo this does nothing.
void TvdxBand::DisposeFillMemo()
{
    TvdxView *m = m_fillMemo;
    m_fillMemo = nullptr;
    delete m;
}

// Asked on every move of a band: the class is found once per page class,
// not by its name along the whole chain.
bool TvdxBand::onDotMatrixPage() const { return vdxCrossCast<TvdxDMPPage>(Parent()) != nullptr; }

// Cells are 9.6 wide: a left of 20 is 2.08 cells and becomes 19.2. Off a dot-matrix page the value
// passes unchanged.
void TvdxBand::SetLeft(long double value)
{
    if (onDotMatrixPage())
        value = snap(value, 9.6L);
    TvdxReportComponent::SetLeft(value);
}

void TvdxBand::SetTop(long double value)
{
    if (onDotMatrixPage())
        value = snap(value, 17);
    TvdxReportComponent::SetTop(value);
}

// Rows are 17 high and ties go to the even row, so 8.5 becomes 0 while 25.5 becomes 34. A height
// below half a row therefore ends as 0.
void TvdxBand::SetHeight(long double value)
{
    if (onDotMatrixPage())
        value = snap(value, 17);
    TvdxReportComponent::SetHeight(value);
}

bool TvdxBand::IsContain(double x, double y) const
{
    // Margins around the band in its own units; a band without width or height gets 4 so that it
    // can still be hit. The title area then replaces the margin on its side: a horizontal band of
    // height 0 with a title of 20 answers from 20 above its top to 5 below it.
    double l = 0, t = 0, r = 2, b = 0;
    if (Width() == 0)
        l = r = 4;
    else if (Height() == 0)
        t = b = 4;
    if (m_vertical)
        l = double(m_bandDesignHeader);
    else
        t = double(m_bandDesignHeader);
    const double al = double(AbsLeft()), at = double(AbsTop());
    return al - l <= x && x <= al + double(Width()) + r && at - t <= y && y <= at + double(Height()) + b + 1;
}

TvdxComponent *TvdxBand::GetContainedComponent(double x, double y, TvdxComponent *isCanContain)
{
    TvdxComponent *answer = nullptr;
    // Moved aside (-10000) it is asking its parent already: it answers as any
    // component then, or the lookup would come back here for ever.
    if (m_vertical && TvdxComponent::Left() > -10000 && Parent() && Parent()->IsContain(x, y)) {
        // The band cannot be the container of itself, so there is no answer for it here.
        if (isCanContain == this)
            return nullptr;
        const long double oldLeft = TvdxComponent::Left();
        // Puts the band back on every way out, an exception included. The base class setter is
        // named outright to bypass the snapping in SetLeft, so the exact old position returns.
        struct Restore {
            TvdxBand *b;
            long double v;
            ~Restore() { b->TvdxReportComponent::SetLeft(v); }
        } restore{this, oldLeft};
        TvdxReportComponent::SetLeft(-10000);
        answer = Parent()->GetContainedComponent(x, y, isCanContain);
        // A vertical band lies over the others. If only a page or another band is found beneath
        // it, the vertical band is the answer; an object found there goes first. A caller looking
        // for a container gets what lies beneath.
        if ((qobject_cast<TvdxPage *>(answer) || qobject_cast<TvdxBand *>(answer)) && !isCanContain)
            answer = this;
    } else {
        answer = TvdxReportComponent::GetContainedComponent(x, y, isCanContain);
    }
    // Outside the designer a band does not answer for itself, though objects found on it still do.
    if (answer == this && !IsDesigning())
        return nullptr;
    return answer;
}

void TvdxBand::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    if (!IsDesigning())
        return;
    const int x = rnd(offsetX + scaleX * double(AbsLeft()));
    const int y = rnd(offsetY + scaleY * double(AbsTop()));
    const int x1 = rnd(offsetX + scaleX * double(AbsLeft() + Width()));
    const int y1 = rnd(offsetY + scaleY * double(AbsTop() + Height()));
    Fill()->Draw(canvas, x, y, x1, y1, scaleX, scaleY);

    CanvasPen pen;
    pen.color = 0x808080;
    canvas.setPen(pen);
    CanvasBrush clear;
    clear.style = BrushStyle::Clear;
    canvas.setBrush(clear);
    const double head = double(m_bandDesignHeader);
    if (m_vertical) {
        // Drawing also moves the band: a vertical one is put at top 0 and, further down, a
        // horizontal one at left 0. The base setter keeps snapping out of it.
        TvdxReportComponent::SetTop(0);
        const int left = rnd(scaleX * (double(Left()) - head));
        canvas.Rectangle(TRect(left, 0, rnd(scaleX * double(Left() + Width())) + 1, rnd(scaleY * double(Height()))));
        if (head != 0) {
            CanvasBrush b;
            b.color = bandTitleColorOf(this);
            canvas.setBrush(b);
            canvas.FillRect(TRect(left + 1, 1, rnd(scaleX * double(Left())), rnd(scaleY * double(Height()))));
            // Read bottom-up: the name first, then the kind in bold above it.
            canvas.SetBkMode(BkMode::Transparent);
            drawTitleFont(canvas, scaleY, false);
            canvas.font().escapement = canvas.font().orientation = 900;
            // Turned text runs upward from its start, so the start lies as far down as the text is
            // long. A name 50 pixels wide runs from y 54 up to 4, and a title 60 wide from 116 up
            // to 56, clear of the name.
            const int nameY = canvas.TextWidth(Name()) + 4;
            canvas.TextOut(left + 2, nameY, Name());
            drawTitleFont(canvas, scaleY, true);
            canvas.font().escapement = canvas.font().orientation = 900;
            const QString title = GetResStrByName(BandName()) + QStringLiteral(": ");
            canvas.TextOut(left + 2, canvas.TextWidth(title) + nameY + 2, title);
        }
    } else {
        TvdxReportComponent::SetLeft(0);
        const int top = rnd(scaleY * (double(Top()) - head));
        canvas.Rectangle(TRect(0, top, rnd(scaleX * double(Width())) + 1, rnd(scaleY * double(Top() + Height())) + 1));
        if (head != 0) {
            CanvasBrush b;
            b.color = bandTitleColorOf(this);
            canvas.setBrush(b);
            const int right = rnd(scaleX * double(Width()));
            canvas.FillRect(TRect(1, top + 1, right, rnd(scaleY * double(Top()))));
            canvas.SetBkMode(BkMode::Transparent);
            // The note stands at the right end; the kind and the name end
            // before it, shortened where the band is narrow.
            int limit = right - 3;
            drawTitleFont(canvas, scaleY, false);
            if (const QString note = elided(canvas, DesignCaptionNote(), right - 9); !note.isEmpty()) {
                // With right at 300 and a note 40 pixels wide, the note starts at 257 and limit
                // becomes 251, which leaves the title 245 pixels from its start at 6. A note that
                // does not fit at all leaves limit near the right edge.
                const int noteX = right - canvas.TextWidth(note) - 3;
                canvas.TextOut(noteX, top + 3, note);
                limit = noteX - 6;
            }
            drawTitleFont(canvas, scaleY, true);
            const QString title = elided(canvas, GetResStrByName(BandName()), limit - 6);
            canvas.TextOut(6, top + 2, title);
            // The name goes on where the bold kind ended.
            const int after = 6 + canvas.TextWidth(title);
            // The width of the kind had to be taken while the bold font was set; from here on
            // elided measures the name in the normal one.
            drawTitleFont(canvas, scaleY, false);
            // A shortened kind has used up the room, so the name follows only a kind shown in
            // full.
            if (title == GetResStrByName(BandName()))
                canvas.TextOut(after, top + 2, elided(canvas, QStringLiteral(": ") + Name(), limit - after));
        }
    }
}

void TvdxBand::Notification(TvdComponent *component, Operation operation)
{
    TvdxReportComponent::Notification(component, operation);
    if (operation == opRemove && component == m_child)
        m_child = nullptr;
}

void TvdxBand::ObjectListNotify(TvdxComponent *item, TvdxObjectsNotifyList::Action action)
{
    TvdxReportComponent::ObjectListNotify(item, action);
    // Covers a memo that is taken out of the list or deleted by other hands than DisposeFillMemo,
    // which would otherwise leave the field dangling.
    if (action != TvdxObjectsNotifyList::lnAdded && item == m_fillMemo)
        m_fillMemo = nullptr;
}

// ---------------------------------------------------------------------------
TvdxDataBand::TvdxDataBand(TvdComponent *owner) : TvdxBand(owner) {}

QString TvdxDataBand::GetDescription() const { return GetResStrByName(QStringLiteral("obDataBand")); }

TColor TvdxDataBand::GetBandTitleColor() const { return Vertical() ? TColor(0xEEBB00) : TColor(0x30A7E0); }

// Moves the band to a column, counted from 1; going past the last one wraps to the first, where
// MaxY starts again from 0. With 3 columns of width 100 and gap 10, column 3 puts the band at left
// 220 and a value of 4 brings it back to 0.
void TvdxDataBand::SetCurColumn(int value)
{
    if (value > m_columns)
        value = 1;
    m_curColumn = value;
    if (m_curColumn == 1)
        MaxY = 0;
    // Stored directly: the column move must not drag anchored children.
    TvdxReportComponent::SetLeft((m_columnWidth + m_columnGap) * (m_curColumn - 1));
}

// A count of 0 or less is stored without making the virtual dataset or touching its range.
void TvdxDataBand::SetRowCount(int value)
{
    m_rowCount = value;
    if (value > 0)
        VirtualDataSet()->SetRangeEndCount(value);
}

TvdxUserDataSet *TvdxDataBand::VirtualDataSet()
{
    if (!m_virtualDataSet) {
        // Made without an owner because the unique_ptr deletes it; a second owner would delete it
        // again.
        m_virtualDataSet = std::make_unique<TvdxUserDataSet>(nullptr);
        m_virtualDataSet->SetRangeEnd(TvdxDataSet::reCount);
    }
    return m_virtualDataSet.get();
}

void TvdxDataBand::Notification(TvdComponent *component, Operation operation)
{
    TvdxBand::Notification(component, operation);
    if (operation == opRemove)
        m_dataSet.Removed(component);
}

QString TvdxDataBand::DesignCaptionNote() const
{
    // The dataset's alias goes before the row count, and a count of 0 leaves the title without a
    // note.
    if (DataSet() && Report())
        return Report()->GetAlias(DataSet());
    return m_rowCount != 0 ? QString::number(m_rowCount) : QString();
}

void TvdxDataBand::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxBand::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    if (!IsDesigning() || Vertical())
        return;
    if (m_columns > 1) {
        CanvasPen pen;
        pen.style = PenStyle::Dot;
        canvas.setPen(pen);
        CanvasBrush clear;
        clear.style = BrushStyle::Clear;
        canvas.setBrush(clear);
        const double cw = double(m_columnWidth), gap = double(m_columnGap);
        // A hostile template may ask for billions of columns; no design
        // shows more than this many outlines.
        constexpr int kMaxDrawnColumns = 1000;
        // Outline i starts at i times width plus gap, the positions SetCurColumn gives the band:
        // with width 100 and gap 10 the second runs from 110 to 210 before scaling.
        for (int i = 0; i < std::min(m_columns, kMaxDrawnColumns); ++i)
            canvas.Rectangle(TRect(rnd(scaleX * i * (cw + gap)), rnd(scaleY * double(Top())),
                                   rnd(scaleX * (i * (cw + gap) + cw)), rnd(scaleY * double(Top() + Height()))));
    }
}

// ---------------------------------------------------------------------------
QString TvdxGroupHeader::Diff(TvdxComponent *aComponent)
{
    // The drill name is added to every record while drill-down is on, whether or not the base
    // class found a difference. Its leading space separates it from the attributes before it.
    QString s = TvdxBand::Diff(aComponent);
    // Escaped like any attribute: a name holding a quote must not break the record.
    if (m_drillDown)
        s += QLatin1String(" DrillName=\"") + EscapeXMLAttr(m_drillName) + QLatin1Char('"');
    return s;
}

// ---------------------------------------------------------------------------
TvdxSubreport::TvdxSubreport(TvdComponent *owner) : TvdxView(owner)
{
    SetvdComponentStyle(vdComponentStyle() & ~TvdxComponentStyle(csPreviewVisible));
    Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(15));
    TvdFont font;
    font.SetName(QStringLiteral("Tahoma"));
    font.SetSize(8);
    SetFont(&font);
    SetColor(0xC0C0C0);
}

TvdxSubreport::~TvdxSubreport()
{
    // The page may have been given to another subreport since; its back link is cleared only while
    // it still points here.
    if (m_page && m_page->SubReport() == this)
        m_page->SetSubReport(nullptr);
}

QString TvdxSubreport::GetDescription() const { return GetResStrByName(QStringLiteral("obSubRep")); }

TvdxReportPage *TvdxSubreport::SubPage() const { return m_page.data(); }

// Keeps both ends of the link in step: the page left behind loses its back link if that is still
// this subreport, and the new page gets one. Null just unlinks.
void TvdxSubreport::SetSubPage(TvdxReportPage *value)
{
    if (m_page && m_page != value && m_page->SubReport() == this)
        m_page->SetSubReport(nullptr);
    m_page = value;
    if (value)
        value->SetSubReport(this);
}

void TvdxSubreport::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    CanvasFont f;
    f.name = Font()->Name();
    f.height = -rnd(Font()->Size() * 96.0 / 72.0 * scaleY);
    canvas.setFont(f);
    canvas.SetBkMode(BkMode::Transparent);
    // Written after the base class has drawn, so the name lies on top of the view.
    canvas.TextOut(FX() + 2, FY() + 2, Name());
}

// ---------------------------------------------------------------------------
const QList<const QMetaObject *> &vdxBandClasses()
{
    // The order is part of the contract, since BandNumber returns the index: inserting or moving
    // an entry renumbers the bands after it. TvdxBand and TvdxDataBand serve as bases and are not
    // listed.
    static const QList<const QMetaObject *> classes = {
        &TvdxReportTitle::staticMetaObject,  &TvdxReportSummary::staticMetaObject,
        &TvdxPageHeader::staticMetaObject,   &TvdxPageFooter::staticMetaObject,
        &TvdxHeader::staticMetaObject,       &TvdxFooter::staticMetaObject,
        &TvdxMasterData::staticMetaObject,   &TvdxDetailData::staticMetaObject,
        &TvdxSubdetailData::staticMetaObject, &TvdxDataBand4::staticMetaObject,
        &TvdxDataBand5::staticMetaObject,    &TvdxDataBand6::staticMetaObject,
        &TvdxGroupHeader::staticMetaObject,  &TvdxGroupFooter::staticMetaObject,
        &TvdxChild::staticMetaObject,        &TvdxColumnHeader::staticMetaObject,
        &TvdxColumnFooter::staticMetaObject, &TvdxOverlay::staticMetaObject,
    };
    return classes;
}

// Kept by hand beside vdxBandClasses: a new band class needs a line here and an entry there. The
// base classes and TvdxSubreport, which is a view, are registered here without having a band
// number of their own.
void vdxRegisterBandClasses()
{
    vdRegisterClass<TvdxBand>();
    vdRegisterClass<TvdxNullBand>();
    vdRegisterClass<TvdxDataBand>();
    vdRegisterClass<TvdxReportTitle>();
    vdRegisterClass<TvdxReportSummary>();
    vdRegisterClass<TvdxPageHeader>();
    vdRegisterClass<TvdxPageFooter>();
    vdRegisterClass<TvdxHeader>();
    vdRegisterClass<TvdxFooter>();
    vdRegisterClass<TvdxMasterData>();
    vdRegisterClass<TvdxDetailData>();
    vdRegisterClass<TvdxSubdetailData>();
    vdRegisterClass<TvdxDataBand4>();
    vdRegisterClass<TvdxDataBand5>();
    vdRegisterClass<TvdxDataBand6>();
    vdRegisterClass<TvdxGroupHeader>();
    vdRegisterClass<TvdxGroupFooter>();
    vdRegisterClass<TvdxChild>();
    vdRegisterClass<TvdxColumnHeader>();
    vdRegisterClass<TvdxColumnFooter>();
    vdRegisterClass<TvdxOverlay>();
    vdRegisterClass<TvdxSubreport>();
}
