/*
 * Edits a memo's conditional highlights in a private collection and copies it back on Commit().
 * Row i of the list box stands for item i of the collection, so adding, deleting and moving change
 * the collection first and then rebuild the rows with loadList(). Selecting a row or changing a
 * flag goes through updateControls(), which shows the current highlight and repaints the sample.
 * Both functions set m_updating so that the signals they cause are not taken for user input.
 */
#include "designer/editors/highlight/vdxHighlightEditorForm.h"

#include "core/vdxRes.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/editors/style/vdxStyleEditor.h"
#include "platform/QPainterCanvas.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_highlight.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vdxHighlightEditorFormImpl {

// Leaves the drawing to the form's SampleImage(), so the same picture can also be had without a
// paint event. The form is an ancestor of this widget and therefore outlives it.
class HighlightSampleBox : public QWidget {
public:
    HighlightSampleBox(TvdxHighlightEditorForm *form, QWidget *parent) : QWidget(parent), m_form(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_form->SampleImage());
    }

private:
    TvdxHighlightEditorForm *m_form;
};

QToolButton *highlightToolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    return b;
}

} // namespace vdxHighlightEditorFormImpl

using namespace vdxHighlightEditorFormImpl;

TvdxHighlightEditorForm::TvdxHighlightEditorForm(QWidget *parent)
    : TvdxBaseDialog(parent), m_highlights(std::make_unique<TvdxHighlightCollection>())
{
    setObjectName(QStringLiteral("vdxHighlightEditorForm"));
    ConditionsGB = new QGroupBox(this);
    ConditionsGB->setObjectName(QStringLiteral("ConditionsGB"));
    HighlightsLB = new QListWidget(ConditionsGB);
    HighlightsLB->setObjectName(QStringLiteral("HighlightsLB"));
    AddB = new QPushButton(ConditionsGB);
    DeleteB = new QPushButton(ConditionsGB);
    EditB = new QPushButton(ConditionsGB);
    UpB = highlightToolButton(ConditionsGB, "UpB", QStringLiteral("\u25b2"));
    DownB = highlightToolButton(ConditionsGB, "DownB", QStringLiteral("\u25bc"));
    StyleGB = new QGroupBox(this);
    StyleGB->setObjectName(QStringLiteral("StyleGB"));
    FrameCB = new QCheckBox(StyleGB);
    FillCB = new QCheckBox(StyleGB);
    FontCB = new QCheckBox(StyleGB);
    VisibleCB = new QCheckBox(StyleGB);
    FrameB = highlightToolButton(StyleGB, "FrameB", QStringLiteral("\u25a3"));
    FillB = highlightToolButton(StyleGB, "FillB", QStringLiteral("\u25a7"));
    FontB = highlightToolButton(StyleGB, "FontB", QStringLiteral("A"));
    PaintBox1 = new HighlightSampleBox(this, StyleGB);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setMinimumSize(160, 50);
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);

    auto *condButtons = new QVBoxLayout;
    for (QPushButton *b : {AddB, DeleteB, EditB})
        condButtons->addWidget(b);
    auto *upDown = new QHBoxLayout;
    upDown->addWidget(UpB);
    upDown->addWidget(DownB);
    upDown->addStretch();
    condButtons->addLayout(upDown);
    condButtons->addStretch();
    auto *condLayout = new QHBoxLayout(ConditionsGB);
    condLayout->addWidget(HighlightsLB, 1);
    condLayout->addLayout(condButtons);
    auto *styleGrid = new QGridLayout(StyleGB);
    styleGrid->addWidget(FrameCB, 0, 0);
    styleGrid->addWidget(FrameB, 0, 1);
    styleGrid->addWidget(FillCB, 1, 0);
    styleGrid->addWidget(FillB, 1, 1);
    styleGrid->addWidget(FontCB, 2, 0);
    styleGrid->addWidget(FontB, 2, 1);
    styleGrid->addWidget(VisibleCB, 3, 0, 1, 2);
    styleGrid->addWidget(PaintBox1, 0, 2, 4, 1);
    styleGrid->setColumnStretch(2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addWidget(ConditionsGB, 1);
    main->addWidget(StyleGB);
    main->addLayout(buttons);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddB, &QPushButton::clicked, this, [this] { add(); });
    connect(EditB, &QPushButton::clicked, this, [this] { edit(); });
    connect(DeleteB, &QPushButton::clicked, this, [this] { remove(); });
    connect(UpB, &QToolButton::clicked, this, [this] { move(-1); });
    connect(DownB, &QToolButton::clicked, this, [this] { move(1); });
    connect(FrameB, &QToolButton::clicked, this, [this] { editFrame(); });
    connect(FillB, &QToolButton::clicked, this, [this] { editFill(); });
    connect(FontB, &QToolButton::clicked, this, [this] { editFont(); });
    // Clearing and filling the list also changes the current row. Those signals are ignored,
    // because loadList() calls updateControls() once at the end.
    connect(HighlightsLB, &QListWidget::currentRowChanged, this, [this] {
        if (!m_updating)
            updateControls();
    });
    // Pairs each check box with the setter it drives, so one handler serves all four.
    const std::pair<QCheckBox *, void (TvdxHighlight::*)(bool)> flags[] = {{FrameCB, &TvdxHighlight::SetApplyFrame},
                                                                          {FillCB, &TvdxHighlight::SetApplyFill},
                                                                          {FontCB, &TvdxHighlight::SetApplyFont},
                                                                          {VisibleCB, &TvdxHighlight::SetVisible}};
    for (const auto &[box, setter] : flags) {
        auto set = setter;
        connect(box, &QCheckBox::toggled, this, [this, set](bool on) {
            // Looked up at the time of the click, so the box always acts on the row selected then.
            // No selection means nothing to set.
            TvdxHighlight *h = CurrentHighlight();
            if (m_updating || !h)
                return;
            (h->*set)(on);
            // Needed to enable or disable the tool button beside the box and to repaint the
            // sample.
            updateControls();
        });
    }
    UpdateResouces();
    updateControls();
}

TvdxHighlightEditorForm::~TvdxHighlightEditorForm() = default;

void TvdxHighlightEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(4600));
    ConditionsGB->setTitle(GetResStr(4601));
    AddB->setText(GetResStr(4602));
    DeleteB->setText(GetResStr(4603));
    EditB->setText(GetResStr(4604));
    StyleGB->setTitle(GetResStr(4605));
    FrameCB->setText(GetResStr(4606));
    FillCB->setText(GetResStr(4607));
    FontCB->setText(GetResStr(4608));
    VisibleCB->setText(GetResStr(4609));
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// Loads a copy of the memo's highlights and drops edits not yet committed; a null memo gives an
// empty list. A single highlight with an empty condition is shown as no rows, and Commit() does
// the reverse by adding one highlight to an empty list.
void TvdxHighlightEditorForm::SetMemoView(TvdxCustomMemoView *memo)
{
    m_memo = memo;
    m_highlights->Clear();
    if (memo)
        m_highlights->Assign(memo->Highlights());
    // A lone highlight without a condition is what a memo holds by default.
    if (m_highlights->Count() == 1 && m_highlights->GetItem(0)->Condition().isEmpty())
        m_highlights->Clear();
    loadList(0);
}

// Returns null when no row is selected or the row has no item. The highlight belongs to
// m_highlights, so do not keep the pointer across a delete or a reload.
TvdxHighlight *TvdxHighlightEditorForm::CurrentHighlight() const
{
    const int row = HighlightsLB->currentRow();
    return row >= 0 && row < m_highlights->Count() ? m_highlights->GetItem(row) : nullptr;
}

void TvdxHighlightEditorForm::loadList(int select)
{
    m_updating = true;
    HighlightsLB->clear();
    for (int i = 0; i < m_highlights->Count(); ++i)
        HighlightsLB->addItem(m_highlights->GetItem(i)->Condition());
    // An empty list is skipped because qBound() would get an upper limit of -1, below its lower
    // one. Otherwise an index out of range is pulled to the nearest row.
    if (HighlightsLB->count() > 0)
        HighlightsLB->setCurrentRow(qBound(0, select, HighlightsLB->count() - 1));
    m_updating = false;
    updateControls();
}

void TvdxHighlightEditorForm::updateControls()
{
    m_updating = true;
    TvdxHighlight *h = CurrentHighlight();
    const int row = HighlightsLB->currentRow();
    const bool has = h != nullptr;
    // AddB is missing here on purpose, since it has to work on an empty list too.
    for (QWidget *w : std::initializer_list<QWidget *>{DeleteB, EditB, UpB, DownB, FrameCB, FillCB, FontCB, VisibleCB,
                                                       FrameB, FillB, FontB})
        w->setEnabled(has);
    if (h) {
        FrameCB->setChecked(h->ApplyFrame());
        FillCB->setChecked(h->ApplyFill());
        FontCB->setChecked(h->ApplyFont());
        VisibleCB->setChecked(h->Visible());
        // Narrows what the loop above enabled: a tool button needs its flag, and the arrows need a
        // neighbour. With three rows, row 0 can only move down and row 2 only up.
        FrameB->setEnabled(h->ApplyFrame());
        FillB->setEnabled(h->ApplyFill());
        FontB->setEnabled(h->ApplyFont());
        UpB->setEnabled(row > 0);
        DownB->setEnabled(row < HighlightsLB->count() - 1);
    }
    m_updating = false;
    PaintBox1->update();
}

// Asks the Designer set by the caller, or else the designer of the memo's report. With neither,
// the result is empty, which add() and edit() take as no answer.
QString TvdxHighlightEditorForm::askExpression(const QString &start)
{
    TvdxCustomDesigner *d = Designer;
    if (!d && m_memo && m_memo->Report())
        d = m_memo->Report()->Designer();
    return d ? d->InsertExpression(start) : QString();
}

void TvdxHighlightEditorForm::add()
{
    const QString cond = askExpression(QStringLiteral("Value = 0"));
    if (cond.isEmpty())
        return;
    // The highlight is created only once there is a condition, so giving up leaves no blank entry
    // behind.
    m_highlights->AddHighlight()->SetCondition(cond);
    loadList(m_highlights->Count() - 1);
}

void TvdxHighlightEditorForm::edit()
{
    TvdxHighlight *h = CurrentHighlight();
    if (!h)
        return;
    const QString cond = askExpression(h->Condition());
    if (cond.isEmpty())
        return;
    h->SetCondition(cond);
    // Changing the text in place keeps the selection without a reload. The current item exists,
    // because CurrentHighlight() has just found its row.
    HighlightsLB->currentItem()->setText(cond);
    PaintBox1->update();
}

void TvdxHighlightEditorForm::remove()
{
    const int row = HighlightsLB->currentRow();
    if (row < 0 || row >= m_highlights->Count())
        return;
    m_highlights->Delete(row);
    // Selects the item that moved into the gap, or the new last one. Deleting row 2 of three
    // leaves two items, so row 1 is selected; deleting the only item passes -1, and loadList()
    // then selects nothing.
    loadList(qMin(row, m_highlights->Count() - 1));
}

// Moves the current highlight by delta places and keeps it selected. A step past either end does
// nothing.
void TvdxHighlightEditorForm::move(int delta)
{
    const int row = HighlightsLB->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= m_highlights->Count())
        return;
    m_highlights->GetItem(row)->SetIndex(to);
    loadList(to);
}

void TvdxHighlightEditorForm::editFrame()
{
    TvdxHighlight *h = CurrentHighlight();
    if (!h)
        return;
    TvdxFrameEditorForm dlg;
    dlg.SetFrame(h->Frame());
    // dlg.Frame() belongs to the dialog and dies with it, so SetFrame() has to run while dlg is in
    // scope.
    if (vdUiProvider().ShowModal(dlg) == mrOk)
        h->SetFrame(dlg.Frame());
    updateControls();
}

void TvdxHighlightEditorForm::editFill()
{
    TvdxHighlight *h = CurrentHighlight();
    if (!h)
        return;
    // Works like editFrame(): the highlight changes only if the dialog ends with mrOk.
    TvdxFillEditorForm dlg;
    dlg.SetFill(h->Fill());
    if (vdUiProvider().ShowModal(dlg) == mrOk)
        h->SetFill(dlg.Fill());
    updateControls();
}

void TvdxHighlightEditorForm::editFont()
{
    TvdxHighlight *h = CurrentHighlight();
    if (!h)
        return;
    // The font dialog works on a copy, so cancelling leaves the highlight's font alone.
    TvdFont font;
    font.Assign(h->Font());
    if (vdxPlatformFontDialog(this, &font))
        h->SetFont(&font);
    updateControls();
}

// Draws a temporary memo with the current highlight applied, without testing its condition here.
// With no highlight selected the image stays white.
QImage TvdxHighlightEditorForm::SampleImage() const
{
    // At least one pixel each way, since a QImage of zero size is null and could not be painted
    // on.
    const int w = qMax(1, PaintBox1->width());
    const int hgt = qMax(1, PaintBox1->height());
    QImage img(w, hgt, QImage::Format_RGB32);
    img.fill(Qt::white);
    TvdxHighlight *h = CurrentHighlight();
    if (!h)
        return img;
    // 96 dpi gives scale 1 and 120 dpi gives 1.25. The lower limit keeps the divisions below away
    // from zero.
    const double scale = qMax(0.01, PaintBox1->logicalDpiX() / 96.0);
    TvdxMemoView sample;
    sample.SetText(QStringLiteral("Sample"));
    sample.SetHAlign(TvdxCustomMemoView::haCenter);
    sample.SetVAlign(TvdxCustomMemoView::vaCenter);
    sample.ApplyHighlight(h);
    // Sizes are turned from pixels into memo units, leaving 2 units free on each side. A box of
    // 160 by 50 gives 156 by 46 at scale 1, and 124 by 36 at scale 1.25.
    sample.SetBounds(2, 2, RoundInt(w / scale) - 4, RoundInt(hgt / scale) - 4);
    QPainterCanvas canvas(img);
    sample.Draw(canvas, scale, scale, 0, 0);
    return img;
}

void TvdxHighlightEditorForm::Commit()
{
    if (!m_memo)
        return;
    // The extra highlight goes into the private list as well, so a second Commit() does not add
    // another.
    if (m_highlights->Count() == 0)
        m_highlights->AddHighlight();
    m_memo->Highlights()->Assign(m_highlights.get());
}

void TvdxHighlightEditorForm::done(int result)
{
    // Commits before the base class closes the dialog, so the memo is up to date when the caller
    // gets the result.
    if (result == QDialog::Accepted)
        Commit();
    TvdxBaseDialog::done(result);
}
