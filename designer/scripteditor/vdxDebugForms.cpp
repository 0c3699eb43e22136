/*
 * Provides the script debugger's windows: a dialog that evaluates an expression or edits a watch,
 * a list of watches and variables, and a list of breakpoints. The watch and breakpoint windows
 * rebuild their rows from the data behind them after a change, and a row's number is the index
 * into that data. The watch window opens the dialog through its OnEditExpression callback and
 * evaluates through FScript. The breakpoint window works directly on the breakpoints of the
 * attached editor and is told of changes by a callback. Both tool windows re-read their texts
 * through a TextsFollower, which lives as long as the window.
 */
#include "designer/scripteditor/vdxDebugForms.h"

#include "core/vdResources.h"
#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "designer/editors/style/vdxStyleButton.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "platform/UiProvider.h"
#include "script/ov_iinterpreter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Strings get apostrophes so that the text '5' can be told from the number 5. A value that cannot
// be turned into text shows the error message instead of passing the exception on to the window.
QString vdxDebugValueText(const Variant &v)
{
    if (v.isBool())
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.isString())
        return QLatin1Char('\'') + VarToStr(v) + QLatin1Char('\'');
    if (v.isNull())
        return QStringLiteral("Null");
    try {
        return VarToStr(v);
    } catch (const Exception &e) {
        return e.message();
    }
}

// ---------------------------------------------------------------- evaluate

TvdxEvaluateForm::TvdxEvaluateForm(QWidget *owner, bool isWatch)
    : TvdxBaseDialog(owner), m_isWatch(isWatch), m_captionKey(isWatch ? 5901 : 5500)
{
    auto *lay = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    ExpressionE = new QLineEdit(this);
    // The label stays against its field whatever height the dialog has.
    Label1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Label1->setBuddy(ExpressionE);
    Label2 = new QLabel(this);
    ResultM = new QPlainTextEdit(this);
    ResultM->setReadOnly(true);
    auto *buttons = new QHBoxLayout;
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    lay->addWidget(Label1);
    lay->addWidget(ExpressionE);
    lay->addWidget(Label2);
    lay->addWidget(ResultM);
    lay->addLayout(buttons);
    // Accepting does not evaluate or check the expression; the caller reads it from ExpressionE
    // afterwards.
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // Only the watch form has visible buttons, so only there may Return press OK. Cancel never
    // takes over as the default, or Return could discard the input.
    OkB->setDefault(isWatch);
    OkB->setAutoDefault(isWatch);
    CancelB->setAutoDefault(false);
    // The filter sees the keys before the field and the dialog do.
    ExpressionE->installEventFilter(this);
    resize(360, isWatch ? 110 : 240);
    // Sets texts on the labels and buttons, so it has to follow their creation.
    UpdateResouces();
}

void TvdxEvaluateForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(m_captionKey));
    Label1->setText(GetResStr(5501));
    Label2->setText(GetResStr(5502));
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// The key is kept, not just the text, so a later UpdateResouces puts up the same caption in the
// new language.
void TvdxEvaluateForm::SetCaptionKey(int key)
{
    m_captionKey = key;
    setWindowTitle(GetResStr(key));
}

// Runs at each showing: the old result goes, and the expression is selected so that typing
// replaces it.
void TvdxEvaluateForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    ExpressionE->selectAll();
    ResultM->clear();
    OkB->setVisible(m_isWatch);
    CancelB->setVisible(m_isWatch);
    ResultM->setVisible(!m_isWatch);
    Label2->setVisible(!m_isWatch);
    // Without the result the dialog ends below its buttons: the room the
    // memo left would go between the label and its field.
    if (m_isWatch) {
        // The smallest height the layout allowed still counts the memo.
        layout()->activate();
        // The width stays as it is; only the height is taken from the hint, which is right only
        // after the widgets above have been hidden.
        resize(width(), sizeHint().height());
    }
}

void TvdxEvaluateForm::Evaluate()
{
    if (!FScript) {
        // The same text stands in the watch list for an enabled watch that cannot be evaluated at
        // the moment.
        ResultM->setPlainText(GetResStr(6590));
        return;
    }
    Variant v;
    try {
        v = FScript->Evaluate(ExpressionE->text());
    } catch (const Exception &ex) {
        v = Variant(ex.message());
        // The message is shown directly, because vdxDebugValueText would put it in apostrophes
        // like a string result.
        ResultM->setPlainText(ex.message());
        ExpressionE->selectAll();
        return;
    }
    ResultM->setPlainText(vdxDebugValueText(v));
    ExpressionE->selectAll();
}

bool TvdxEvaluateForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ExpressionE && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // In evaluate mode Return computes and the dialog stays open for the next expression. In
        // watch mode the key is passed on, so that the default OK button accepts the dialog.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !m_isWatch) {
            Evaluate();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

namespace vdxDebugFormsImpl {

// Re-reads a tool window's texts when the string resources change. Queued:
// texts may change while the window is still being built.
class TextsFollower : public IvdStringResourcesChangedListener {
public:
    TextsFollower(QWidget *window, std::function<void()> update) : m_window(window), m_update(std::move(update))
    {
        // Registration and removal are tied to the object's life, so the resources do not keep a
        // pointer to a follower that is gone.
        GetStringResources()->AddListener(this);
    }
    ~TextsFollower() override { GetStringResources()->RemoveListener(this); }
    void StringResourcesChanged(TvdStringResources *) override
    {
        // Several changes in a row lead to one update: while a call is queued, further notices are
        // dropped, since that call will read the latest texts anyway.
        if (m_pending)
            return;
        m_pending = true;
        // The window is the context of the queued call. Qt drops the call if the window is
        // destroyed first, and with it goes the use of this follower, which the window owns.
        QMetaObject::invokeMethod(
            m_window,
            [this] {
                // Reset before the update, so that a change arriving during it queues another one.
                m_pending = false;
                m_update();
            },
            Qt::QueuedConnection);
    }

private:
    QWidget *m_window;
    std::function<void()> m_update;
    bool m_pending = false;
};

} // namespace vdxDebugFormsImpl

// ---------------------------------------------------------------- watches

TvdxWatchForm::TvdxWatchForm(QWidget *owner) : QWidget(owner, Qt::Tool)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *tb = new QToolBar(this);
    AddB = vdxStyleToolButton(tb, "AddB", 97, QStringLiteral("+"), QString());
    DeleteB = vdxStyleToolButton(tb, "DeleteB", 98, QStringLiteral("-"), QString());
    EditB = vdxStyleToolButton(tb, "EditB", 68, QStringLiteral("..."), QString());
    WatchLBCB = new QListWidget(this);
    WatchLB = new QTableWidget(1, 3, this);
    WatchLB->horizontalHeader()->setStretchLastSection(true);
    WatchLB->verticalHeader()->hide();
    ListTB = new QTabBar(this);
    ListTB->setShape(QTabBar::RoundedSouth);
    // The first tab added becomes current and signals it. The connection to currentChanged is made
    // further down, so the lists are not filled while the window is half built.
    ListTB->addTab(QString());
    ListTB->addTab(QString());
    lay->addWidget(tb);
    lay->addWidget(WatchLBCB);
    lay->addWidget(WatchLB);
    lay->addWidget(ListTB);
    connect(AddB, &QToolButton::clicked, this, &TvdxWatchForm::AddClick);
    connect(DeleteB, &QToolButton::clicked, this, &TvdxWatchForm::DeleteClick);
    connect(EditB, &QToolButton::clicked, this, &TvdxWatchForm::EditClick);
    connect(WatchLBCB, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    connect(WatchLBCB, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // UpdateWatches sets check marks itself, and each of them raises this signal. Without the
        // guard, filling the list would start another fill from inside.
        if (m_filling)
            return;
        const int row = WatchLBCB->row(item);
        if (row >= 0 && row < m_watches.size()) {
            m_watches[row].enabled = item->checkState() == Qt::Checked;
            UpdateWatches();
        }
    });
    connect(ListTB, &QTabBar::currentChanged, this, [this] { UpdateWatches(); });
    // Default way to ask for an expression; it can be replaced from outside. The text is changed
    // only when the dialog is accepted, and the answer false tells the callers to leave the
    // watches alone.
    OnEditExpression = [this](QString &expression) {
        TvdxEvaluateForm f(parentWidget(), true);
        f.setObjectName(QStringLiteral("WatchExpressionForm"));
        f.SetCaptionKey(m_editing ? 5903 : 5901);
        f.FScript = FScript;
        f.ExpressionE->setText(expression);
        if (vdUiProvider().ShowModal(f) != QDialog::Accepted)
            return false;
        expression = f.ExpressionE->text();
        return true;
    };
    resize(320, 200);
    m_texts = std::make_unique<vdxDebugFormsImpl::TextsFollower>(this, [this] { UpdateResouces(); });
    UpdateResouces();
}

TvdxWatchForm::~TvdxWatchForm() = default;

void TvdxWatchForm::UpdateResouces()
{
    setWindowTitle(GetResStr(2481));
    AddB->setToolTip(GetResStr(5901));
    DeleteB->setToolTip(GetResStr(5902));
    EditB->setToolTip(GetResStr(5903));
    WatchLB->setHorizontalHeaderLabels({GetResStrByName(QStringLiteral("qpName")), GetResStr(3002),
                                        GetResStrByName(QStringLiteral("qpValue"))});
    ListTB->setTabText(0, GetResStr(6591));
    ListTB->setTabText(1, GetResStr(6592));
    // The "disabled" and "not accessible" values are texts too.
    UpdateWatches();
}

// The expression is neither checked nor compared with the others, so the same one can be listed
// twice.
void TvdxWatchForm::AddWatch(const QString &expression)
{
    m_watches.append({expression, true});
    UpdateWatches();
}

// Only the expressions are given out. Passing the list back to SetExpressions therefore switches
// each watch on again.
QStringList TvdxWatchForm::Expressions() const
{
    QStringList list;
    for (const Watch &w : m_watches)
        list.append(w.expression);
    return list;
}

void TvdxWatchForm::SetExpressions(const QStringList &expressions)
{
    m_watches.clear();
    for (const QString &e : expressions)
        m_watches.append({e, true});
    UpdateWatches();
}

void TvdxWatchForm::AddClick()
{
    QString e;
    // Set before the callback, which chooses its caption by this flag.
    m_editing = false;
    if (OnEditExpression && OnEditExpression(e))
        AddWatch(e);
}

void TvdxWatchForm::EditClick()
{
    const int row = WatchLBCB->currentRow();
    // With nothing selected the row is -1, and the click has no effect.
    if (row < 0 || row >= m_watches.size())
        return;
    // The dialog works on a copy, so cancelling leaves the watch as it was.
    QString e = m_watches[row].expression;
    m_editing = true;
    if (OnEditExpression && OnEditExpression(e)) {
        m_watches[row].expression = e;
        UpdateWatches();
    }
}

void TvdxWatchForm::DeleteClick()
{
    const int row = WatchLBCB->currentRow();
    if (row < 0 || row >= m_watches.size())
        return;
    m_watches.removeAt(row);
    // The rebuild selects the same row number again. Of three watches, deleting row 1 selects the
    // former row 2, now row 1; deleting row 2 leaves 2 outside the new count of 2, so no row is
    // restored.
    UpdateWatches();
}

void TvdxWatchForm::SetColor(const QColor &c)
{
    QPalette p = WatchLBCB->palette();
    p.setColor(QPalette::Base, c);
    WatchLBCB->setPalette(p);
    WatchLB->setPalette(p);
}

// Rebuilds the page of the current tab and hides the other, which is filled when its tab is
// chosen. The first page shows the watches, the second the variables of the running script.
void TvdxWatchForm::UpdateWatches()
{
    const bool watchesTab = ListTB->currentIndex() <= 0;
    AddB->setEnabled(watchesTab);
    DeleteB->setEnabled(watchesTab);
    EditB->setEnabled(watchesTab);
    WatchLBCB->setVisible(watchesTab);
    WatchLB->setVisible(!watchesTab);
    m_filling = true;
    if (watchesTab) {
        // Read before clear, which loses the current row.
        const int row = WatchLBCB->currentRow();
        WatchLBCB->clear();
        for (const Watch &w : m_watches) {
            QString value;
            // Tested first, so a disabled watch is not evaluated even while the script runs. This
            // matters for expressions that call functions with effects of their own.
            if (!w.enabled)
                value = GetResStr(6589);
            else if (FScript && FScriptRunning)
                value = vdxDebugValueText(FScript->Evaluate(w.expression));
            else
                value = GetResStr(6590);
            // Passing the list to the constructor appends the item and hands over its ownership,
            // so the items stay in the order of m_watches.
            auto *item = new QListWidgetItem(w.expression + QStringLiteral(": ") + value, WatchLBCB);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(w.enabled ? Qt::Checked : Qt::Unchecked);
        }
        if (row >= 0 && row < WatchLBCB->count())
            WatchLBCB->setCurrentRow(row);
    } else {
        WatchLB->setRowCount(0);
        TovScript *running = FScript ? FScript->ProgRunning() : nullptr;
        if (running) {
            for (int i = 0; i < running->Count(); ++i) {
                auto *v = dynamic_cast<TovVariable *>(running->Items(i));
                if (!v)
                    continue;
                // The row is counted apart from i, because items that are not variables are
                // skipped. If item 0 is skipped, item 1 goes to row 0.
                const int r = WatchLB->rowCount();
                WatchLB->insertRow(r);
                WatchLB->setItem(r, 0, new QTableWidgetItem(v->Name()));
                WatchLB->setItem(r, 1, new QTableWidgetItem(v->GetFullTypeName()));
                QString text;
                try {
                    // Converted without vdxDebugValueText, so strings appear on this page without
                    // apostrophes. A variable that fails shows its message and the others are
                    // still listed.
                    text = VarToStr(v->RawValue());
                } catch (const Exception &e) {
                    text = e.message();
                }
                WatchLB->setItem(r, 2, new QTableWidgetItem(text));
            }
        }
        // An empty table keeps one blank row, as it has when first built.
        if (WatchLB->rowCount() == 0)
            WatchLB->setRowCount(1);
    }
    m_filling = false;
}

// ---------------------------------------------------------------- breakpoints

namespace vdxDebugFormsImpl {

// The enabled column: a circle, light red with a red outline or grey with black.
class BreakPointCircleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        // The circle needs the flag under UserRole. The blank row of an empty list has none and is
        // painted as an ordinary cell.
        if (index.column() != 0 || index.data(Qt::UserRole).isNull()) {
            QStyledItemDelegate::paint(p, opt, index);
            return;
        }
        const bool enabled = index.data(Qt::UserRole).toBool();
        const QRect r = opt.rect;
        // The painter is shared with the other cells, so the pen, brush and smoothing must be put
        // back afterwards.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(enabled ? QColor(Qt::red) : QColor(Qt::black));
        p->setBrush(enabled ? QColor(255, 83, 83) : QColor(128, 128, 128));
        // The circle has a fixed size and place in the cell and does not grow with the row.
        p->drawEllipse(QRect(r.left() + 2, r.top() + 3, 11, 11));
        p->restore();
    }
};

} // namespace vdxDebugFormsImpl

TvdxBreakPointsForm::TvdxBreakPointsForm(QWidget *owner) : QWidget(owner, Qt::Tool)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *tb = new QToolBar(this);
    DeleteB = vdxStyleToolButton(tb, "DeleteB", 98, QStringLiteral("-"), QString());
    EditB = vdxStyleToolButton(tb, "EditB", 68, QStringLiteral("..."), QString());
    ToggleEnableB = vdxStyleToolButton(tb, "ToggleEnableB", 94, QStringLiteral("o"), QString());
    BreakPGR = new QTableWidget(1, 3, this);
    BreakPGR->horizontalHeader()->setStretchLastSection(true);
    BreakPGR->verticalHeader()->hide();
    BreakPGR->setColumnWidth(0, 85);
    BreakPGR->setColumnWidth(1, 64);
    BreakPGR->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells cannot be typed into, as the table is only a copy; changes go through the buttons to
    // the breakpoint itself.
    BreakPGR->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate, so the table is given as its parent to
    // delete it.
    BreakPGR->setItemDelegate(new vdxDebugFormsImpl::BreakPointCircleDelegate(BreakPGR));
    lay->addWidget(tb);
    lay->addWidget(BreakPGR);
    connect(DeleteB, &QToolButton::clicked, this, &TvdxBreakPointsForm::DeleteClick);
    connect(EditB, &QToolButton::clicked, this, &TvdxBreakPointsForm::EditClick);
    connect(ToggleEnableB, &QToolButton::clicked, this, &TvdxBreakPointsForm::ToggleEnableClick);
    connect(BreakPGR, &QTableWidget::cellDoubleClicked, this, [this](int, int col) {
        if (col == 0)
            ToggleEnableClick();
    });
    resize(320, 200);
    m_texts = std::make_unique<vdxDebugFormsImpl::TextsFollower>(this, [this] { UpdateResouces(); });
    UpdateResouces();
}

// Takes the callback back from an editor that outlives this window. The table still exists at this
// point, which the UpdateList inside SetSynMemo needs.
TvdxBreakPointsForm::~TvdxBreakPointsForm() { SetSynMemo(nullptr); }

void TvdxBreakPointsForm::UpdateResouces()
{
    setWindowTitle(GetResStr(2482));
    DeleteB->setToolTip(GetResStr(5902));
    EditB->setToolTip(GetResStr(5903));
    BreakPGR->setHorizontalHeaderLabels({GetResStr(6586), GetResStr(5202), GetResStr(4601)});
}

void TvdxBreakPointsForm::SetSynMemo(TvdxSyntaxMemo *memo)
{
    // The former editor is released before the pointer changes, or it would go on calling this
    // window.
    if (m_memo)
        m_memo->OnBreakPointsChanged = nullptr;
    m_memo = memo;
    if (m_memo) {
        m_memo->OnBreakPointsChanged = [this] { UpdateList(); };
        // An editor that goes first is forgotten, not reached from here later.
        connect(m_memo, &QObject::destroyed, this, [this, memo] {
            // The connection of an editor shown earlier may still exist; the comparison keeps its
            // end from detaching the present one.
            if (m_memo == memo) {
                m_memo = nullptr;
                UpdateList();
            }
        });
    }
    UpdateList();
}

void TvdxBreakPointsForm::SetColor(const QColor &c)
{
    QPalette p = BreakPGR->palette();
    p.setColor(QPalette::Base, c);
    BreakPGR->setPalette(p);
}

void TvdxBreakPointsForm::UpdateList()
{
    const int count = m_memo ? int(m_memo->BreakPoints().size()) : 0;
    // At least one row remains. With no breakpoints it is blank, and selectedIndex does not accept
    // it because 0 is not below the count of 0.
    BreakPGR->setRowCount(std::max(1, count));
    for (int r = 0; r < BreakPGR->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            BreakPGR->setItem(r, c, new QTableWidgetItem);
    for (int i = 0; i < count; ++i) {
        const TvdxBreakPoint *bp = m_memo->BreakPoints()[size_t(i)].get();
        BreakPGR->item(i, 0)->setText(bp->Enabled ? QStringLiteral("-1") : QStringLiteral("0"));
        // This flag draws the circle; the delegate does not paint the text -1 or 0 set above.
        BreakPGR->item(i, 0)->setData(Qt::UserRole, bp->Enabled);
        BreakPGR->item(i, 1)->setText(QString::number(bp->Line));
        BreakPGR->item(i, 2)->setText(bp->Condition);
    }
}

int TvdxBreakPointsForm::selectedIndex() const
{
    if (!m_memo)
        return -1;
    const int row = BreakPGR->currentRow();
    // Rows are filled in the order of BreakPoints(), so the row number serves as the index there.
    return row >= 0 && row < int(m_memo->BreakPoints().size()) ? row : -1;
}

void TvdxBreakPointsForm::DeleteClick()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    // The editor deletes by line number, not by position in the list, hence the lookup first.
    m_memo->DeleteBreakPoint(m_memo->BreakPoints()[size_t(i)]->Line);
    UpdateList();
    m_memo->UpdateView();
}

void TvdxBreakPointsForm::EditClick()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    TvdxBreakPoint *bp = m_memo->BreakPoints()[size_t(i)].get();
    QString value = bp->Condition;
    // Cancelling leaves the condition untouched. A new one is stored as typed, without a check
    // here.
    if (!vdUiProvider().InputQuery(GetResStr(6587), GetResStr(6588), value))
        return;
    bp->Condition = value;
    BreakPGR->item(i, 2)->setText(value);
}

void TvdxBreakPointsForm::ToggleEnableClick()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    TvdxBreakPoint *bp = m_memo->BreakPoints()[size_t(i)].get();
    bp->Enabled = !bp->Enabled;
    // The rebuild replaces the items, which brings the new flag to the circle. The row is then
    // selected again, so repeated clicks act on the same breakpoint.
    UpdateList();
    BreakPGR->selectRow(i);
    m_memo->UpdateView();
}
