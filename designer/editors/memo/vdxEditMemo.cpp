/*
 * Edits a memo object's text in a dialog and writes it back only when Apply is called. FormShow
 * loads the text, keeps a copy of it and of the saved form of the memo, and hosts the format and
 * highlight editors on their tabs. done then reads the text back and finishes the hosted editors,
 * after which Apply compares against the two copies. The hosted editors come from replaceable
 * factories, so this dialog knows them only through TvdxMemoHostedEditor. Expressions, aggregates
 * and tree fields are all inserted at the caret.
 */
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/vdxEditorDialogRegistration.h"

#include "designer/editors/format/vdxFormatEditorForm.h"
#include "designer/editors/memo/vdxEditSysMemo.h"
#include "designer/editors/style/vdxStyleText.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"
#include "core/vdxXMLSerializer.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QString vdxEncloseExpression(const QString &expr, const QString &delimiters)
{
    // The part before the first comma opens and the rest closes: "[,]" gives "[" and "]". Without
    // a comma the whole string opens and nothing closes. If both parts are empty, as for "" or
    // ",", square brackets are used.
    const int comma = delimiters.indexOf(QLatin1Char(','));
    QString open = comma < 0 ? delimiters : delimiters.left(comma);
    QString close = comma < 0 ? QString() : delimiters.mid(comma + 1);
    if (open.isEmpty() && close.isEmpty()) {
        open = QStringLiteral("[");
        close = QStringLiteral("]");
    }
    QString s = expr;
    // The count keeps expressions of several fields whole: <DS."A"> becomes DS."A", but
    // <DS."A">+<DS."B"> also starts and ends with angle brackets, and stripping those would break
    // both fields.
    if (s.startsWith(QLatin1Char('<')) && s.endsWith(QLatin1Char('>')) && s.count(QLatin1Char('<')) == 1)
        s = s.mid(1, s.size() - 2);
    return open + s + close;
}

namespace vdxEditMemoImpl {
// The display-format editor, embedded whole in the tab without its buttons.
class HostedFormatEditor : public TvdxMemoHostedEditor {
public:
    void Host(QWidget *tab, TvdxCustomMemoView *view, const QString &text) override
    {
        m_form = new TvdxFormatEditorForm(tab);
        // Without the window flags the form is laid out inside the tab. Its own buttons are hidden
        // because the surrounding dialog decides between OK and Cancel.
        m_form->setWindowFlags(Qt::Widget);
        m_form->OkB->hide();
        m_form->CancelB->hide();
        m_form->SetMemo(view);
        m_form->SetMemoText(text);
        // A tab that already has a layout keeps it, since a widget can hold only one.
        auto *layout = tab->layout() ? tab->layout() : new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_form);
        m_form->show();
    }
    void Refresh(const QString &text) override
    {
        if (!m_form)
            return;
        m_form->SetMemoText(text);
        m_form->ShowStep();
    }
    void Finish(bool ok) override
    {
        // Only OK commits, but the form is deleted either way. The QPointer turns null with the
        // deletion, or if the tab destroyed the form earlier, so a second Finish does nothing.
        if (m_form && ok)
            m_form->Commit();
        delete m_form.data();
    }

private:
    QPointer<TvdxFormatEditorForm> m_form;
};
} // namespace vdxEditMemoImpl

TvdxMemoHostedEditorFactory &vdxMemoFormatEditor()
{
    // A static inside the function exists from the first call on, whatever the order in which
    // source files are initialised. The returned reference lets other code replace the factory.
    static TvdxMemoHostedEditorFactory factory = [](TvdxCustomDesigner *) -> std::unique_ptr<TvdxMemoHostedEditor> {
        return std::make_unique<vdxEditMemoImpl::HostedFormatEditor>();
    };
    return factory;
}

TvdxMemoHostedEditorFactory &vdxMemoHighlightEditor()
{
    // Starts out empty, which FormShow tests before it calls the factory.
    static TvdxMemoHostedEditorFactory factory;
    return factory;
}

TvdxMemoEditorForm::TvdxMemoEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseFormEditorDataTree(designer, parent)
{
    setMinimumSize(520, 352);
    auto *root = new QVBoxLayout(FClientPanel);
    PageControl1 = new QTabWidget(this);
    TextTS = new QWidget;
    FormatTS = new QWidget;
    HighlightTS = new QWidget;
    PageControl1->addTab(TextTS, QString());
    PageControl1->addTab(FormatTS, QString());
    PageControl1->addTab(HighlightTS, QString());
    auto *textLayout = new QVBoxLayout(TextTS);
    textLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(TextTS);
    auto button = [this](const QString &text) {
        auto *b = new QToolButton(ToolBar);
        b->setText(text);
        b->setAutoRaise(true);
        ToolBar->addWidget(b);
        return b;
    };
    ExprB = button(QStringLiteral("[ ]"));
    AggregateB = button(QStringLiteral("\u03A3"));
    WordWrapB = button(QStringLiteral("\u21B5"));
    WordWrapB->setCheckable(true);
    textLayout->addWidget(ToolBar);
    Memo = new QPlainTextEdit(TextTS);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->installEventFilter(this);
    textLayout->addWidget(Memo, 1);
    root->addWidget(PageControl1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkB = new QPushButton(FClientPanel);
    CancelB = new QPushButton(FClientPanel);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    root->addLayout(buttons);
    resize(820, 352);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(ExprB, &QToolButton::clicked, this, [this] { InsertExpression(); });
    connect(AggregateB, &QToolButton::clicked, this, [this] { InsertAggregate(); });
    // toggled also fires when LoadPreferences checks the button from code, which clicked would not
    // do.
    connect(WordWrapB, &QToolButton::toggled, this, [this](bool on) { SetWordWrap(on); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // The format editor gets the text as typed so far, not the text stored in the view.
        // FFormat is null until FormShow has hosted an editor, and again after done.
        if (index == PageControl1->indexOf(FormatTS) && FFormat)
            FFormat->Refresh(Memo->toPlainText());
    });
    UpdateResouces();
}

void TvdxMemoEditorForm::UpdateResouces()
{
    TvdxBaseFormEditorDataTree::UpdateResouces();
    setWindowTitle(vdxStyleResText("3900", "Memo"));
    PageControl1->setTabText(PageControl1->indexOf(TextTS), vdxStyleResText("3905", "Text"));
    PageControl1->setTabText(PageControl1->indexOf(FormatTS), vdxStyleResText("3906", "Format"));
    PageControl1->setTabText(PageControl1->indexOf(HighlightTS), vdxStyleResText("3907", "Highlight"));
    ExprB->setToolTip(vdxStyleResText("3901", "Insert Expression"));
    AggregateB->setToolTip(vdxStyleResText("3902", "Insert Aggregate"));
    WordWrapB->setToolTip(vdxStyleResText("3904", "Word Wrap"));
    OkB->setText(vdxStyleResText("1", "OK"));
    CancelB->setText(vdxStyleResText("2", "Cancel"));
}

// The memo as saved: what the dialog may have changed in it.
static QString memoState(TvdxCustomMemoView *memo)
{
    // Without a memo both snapshots are empty and compare as equal.
    if (!memo)
        return QString();
    TvdxXMLSerializer ser;
    ser.SetOwner(memo->Report());
    return ser.ObjToXML(memo);
}

void TvdxMemoEditorForm::showEvent(QShowEvent *event)
{
    // A caller may have run FormShow before showing the dialog. Loading again here, or when the
    // dialog is hidden and shown once more, would overwrite typed text.
    if (!FShown)
        FormShow();
    TvdxBaseFormEditorDataTree::showEvent(event);
}

void TvdxMemoEditorForm::FormShow()
{
    FShown = true;
    // Needed even though toggled calls SetWordWrap: a button whose state never changed has sent no
    // signal.
    SetWordWrap(WordWrapB->isChecked());
    Memo->setPlainText(PrintedText());
    // As the box holds it: its line breaks are not the memo's.
    FShownText = Memo->toPlainText();
    // Taken before the hosted editors get the view, so what they write to it later counts as a
    // change in Apply.
    FShownState = memoState(MemoView);
    AcceptDataTreeDrops(Memo, Delimiters());
    // The test keeps a repeated FormShow from hosting a second editor on a tab. done resets both
    // pointers, so a call after it hosts new ones.
    if (MemoView && !FFormat && !FHighlight) {
        // Opened on its own, without the designer that registers it.
        if (!vdxMemoHighlightEditor())
            vdxRegisterEditorDialogs();
        // The factory may be unset or may return null. Either way the pointer stays null and the
        // tab is disabled below.
        if (vdxMemoFormatEditor())
            if ((FFormat = vdxMemoFormatEditor()(FDesigner)))
                FFormat->Host(FormatTS, MemoView, MemoView->Text());
        if (vdxMemoHighlightEditor())
            if ((FHighlight = vdxMemoHighlightEditor()(FDesigner)))
                FHighlight->Host(HighlightTS, MemoView, MemoView->Text());
    }
    PageControl1->setTabEnabled(PageControl1->indexOf(FormatTS), FFormat != nullptr);
    PageControl1->setTabEnabled(PageControl1->indexOf(HighlightTS), FHighlight != nullptr);
    QTextCursor c = Memo->textCursor();
    c.movePosition(QTextCursor::Start);
    Memo->setTextCursor(c);
    Memo->setFocus();
}

QString TvdxMemoEditorForm::PrintedText() const
{
    if (!MemoView)
        return QString();
    // A bound field is shown as an expression: data set Orders and field Total with the delimiters
    // "[,]" give [Orders."Total"].
    if (MemoView->IsDataField())
        return vdxEncloseExpression(
            QStringLiteral("%1.\"%2\"").arg(MemoView->DataSet()->UserName(), MemoView->DataField()), Delimiters());
    return MemoView->Text();
}

// done fills Text after Cancel too, so this must be called only for an accepted dialog.
bool TvdxMemoEditorForm::Apply()
{
    // Never shown: nothing was seen, so nothing was meant to change.
    if (!MemoView || !FShown)
        return false;
    // Both sides went through the edit box, so a difference comes from editing and not from
    // converted line breaks. A bound memo whose text was left alone therefore keeps its field.
    if (Text != FShownText) {
        MemoView->SetText(Text);
        MemoView->SetDataField(QString());
    }
    // Comparing the saved forms also catches what the hosted editors changed while the text stayed
    // the same. Text typed and then restored counts as no change.
    return memoState(MemoView) != FShownState;
}

void TvdxMemoEditorForm::done(int result)
{
    // The text is read and the hosted editors are finished before the base class ends the dialog,
    // so that a caller running Apply right afterwards sees the final state of both.
    Text = Memo->toPlainText();
    // The hosted editors apply or drop their edits with the dialog.
    for (auto *hosted : {&FFormat, &FHighlight})
        if (*hosted) {
            (*hosted)->Finish(result == QDialog::Accepted);
            hosted->reset();
        }
    TvdxBaseFormEditorDataTree::done(result);
}

bool TvdxMemoEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        // Enter alone is passed on and makes a line break, so accepting from the keyboard takes
        // Ctrl.
        if (ctrl && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (ctrl && k->key() == Qt::Key_A) {
            Memo->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TvdxMemoEditorForm::InsertExpression()
{
    if (!FDesigner)
        return;
    // The expression editor starts empty, and an empty answer, which Cancel gives too, leaves the
    // memo untouched. Price*2 comes back bare and is inserted as [Price*2] under the default
    // delimiters.
    const QString s = FDesigner->InsertExpression(QString());
    if (s.isEmpty())
        return;
    Memo->insertPlainText(vdxEncloseExpression(s, Delimiters()));
}

QString TvdxMemoEditorForm::Delimiters() const
{
    return MemoView ? MemoView->ExpressionDelimiters() : QStringLiteral("[,]");
}

void TvdxMemoEditorForm::DataTreeDblClick()
{
    const QString field = FDataTree->GetFieldName(-1);
    if (field.isEmpty())
        return;
    // The enclosing gets the caret's whole line and the column in it. A block is a paragraph, so a
    // line that is merely wrapped on screen is still passed in one piece.
    const QTextCursor c = Memo->textCursor();
    Memo->insertPlainText(EncloseFieldInDelimiters(field, c.block().text(), Delimiters(), c.positionInBlock()));
    Memo->setFocus();
}

void TvdxMemoEditorForm::LoadPreferences(TCustomIniFile *store)
{
    TvdxBaseFormEditorDataTree::LoadPreferences(store);
    // Checking the button applies the wrap through its toggled signal. Without a stored value
    // wrapping is off.
    if (store)
        WordWrapB->setChecked(store->ReadBool(PreferencesSection(), QStringLiteral("WordWrap"), false));
}

void TvdxMemoEditorForm::SavePreferences(TCustomIniFile *store)
{
    TvdxBaseFormEditorDataTree::SavePreferences(store);
    if (store)
        store->WriteBool(PreferencesSection(), QStringLiteral("WordWrap"), WordWrapB->isChecked());
}

void TvdxMemoEditorForm::InsertAggregate()
{
    TvdxSysMemoEditorForm dialog(FDesigner, this);
    // Must be set before FormShow, which reads it to hide the other choices. FormShow is called
    // here so that RunAggregate gets a filled dialog; showEvent then does not fill it again.
    dialog.AggregateOnly = true;
    dialog.FormShow();
    const bool ok = RunAggregate ? RunAggregate(dialog) : vdUiProvider().ShowModal(dialog) == mrOk;
    if (!ok)
        return;
    // A dialog closed by accept has already stored its text in done. RunAggregate may return true
    // without closing it, and then the text has to be built here.
    if (dialog.result() != QDialog::Accepted)
        dialog.FormHideOk();
    // The text already carries its square brackets from FormHideOk, so it is not enclosed again.
    Memo->insertPlainText(dialog.Text);
}

void TvdxMemoEditorForm::SetWordWrap(bool on)
{
    Memo->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Wrapped lines fit the width, so the horizontal bar is needed only without wrapping.
    Memo->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}
