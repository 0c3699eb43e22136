/*
 * Edits the items of a list control as plain text, one item per line. vdxEditListControlItems()
 * runs a session: it builds the form, loads the view's items, keeps a copy of them and shows the
 * form modally; OkBClick() writes the memo to the view, and an unconfirmed end puts the copy back.
 * The property editor and the two component editors all lead there and differ in the caption key
 * they pass. Fields and expressions are inserted with the view's own delimiters, while an
 * aggregate goes in as its dialog returns it.
 */
#include "designer/editors/vdxListControlEditor.h"

#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "designer/editors/memo/vdxEditSysMemo.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/trees/vdxDataTree.h"
#include "objects/controls/vdxComboBox.h"
#include "objects/controls/vdxListBox.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"
#include "report/vdFont.h"

#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vdxListControlEditor_cpp {

// The hint and caption come from the string resource tagged on the button.
QToolButton *toolButton(QToolBar *bar, const char *name, int image, int hintKey, bool caption)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    // Kept on the button so that UpdateResouces() can look up the text again at any time without a
    // table of its own.
    b->setProperty("HintKey", hintKey);
    b->setAutoRaise(true);
    b->setIcon(vdxDesignerButtonImage(image));
    // A button whose image is missing falls back to its text, even when no caption was asked for;
    // otherwise it would be blank.
    b->setToolButtonStyle(b->icon().isNull() ? Qt::ToolButtonTextOnly
                          : caption          ? Qt::ToolButtonTextBesideIcon
                                             : Qt::ToolButtonIconOnly);
    bar->addWidget(b);
    return b;
}

} // namespace vdxListControlEditor_cpp

TvdxListControlEditorForm::TvdxListControlEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseFormEditorDataTree(designer, parent)
{
    using namespace vdxListControlEditor_cpp;
    setMinimumSize(520, 352);
    auto *layout = new QVBoxLayout(FClientPanel);
    layout->setContentsMargins(2, 2, 0, 2);

    MainToolBar = new QToolBar(FClientPanel);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    LoadB = toolButton(MainToolBar, "LoadB", 1, 3951, true);
    MainToolBar->addSeparator();
    CancelB = toolButton(MainToolBar, "CancelB", 55, 2, true);
    OkB = toolButton(MainToolBar, "OkB", 56, 1, true);
    layout->addWidget(MainToolBar);

    PageControl1 = new QTabWidget(FClientPanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setMinimumHeight(252);
    TextTS = new QWidget(PageControl1);
    TextTS->setObjectName(QStringLiteral("TextTS"));
    auto *pageLayout = new QVBoxLayout(TextTS);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(TextTS);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ExprB = toolButton(ToolBar, "ExprB", 70, 3961, false);
    AggregateB = toolButton(ToolBar, "AggregateB", 85, 3962, false);
    pageLayout->addWidget(ToolBar);
    FMemo = new QPlainTextEdit(TextTS);
    FMemo->setObjectName(QStringLiteral("Memo"));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Key presses reach the memo before the form, so Ctrl+A has to be caught by a filter.
    FMemo->installEventFilter(this);
    pageLayout->addWidget(FMemo, 1);
    PageControl1->addTab(TextTS, QString());
    PageControl1->setCurrentWidget(TextTS);
    layout->addWidget(PageControl1, 1);
    resize(809, 482);
    if (designer)
        setWindowIcon(designer->windowIcon());

    connect(OkB, &QToolButton::clicked, this, &TvdxListControlEditorForm::OkBClick);
    connect(CancelB, &QToolButton::clicked, this, &TvdxListControlEditorForm::CancelBClick);
    connect(LoadB, &QToolButton::clicked, this, &TvdxListControlEditorForm::LoadBClick);
    connect(ExprB, &QToolButton::clicked, this, &TvdxListControlEditorForm::ExprBClick);
    connect(AggregateB, &QToolButton::clicked, this, &TvdxListControlEditorForm::AggregateBClick);
    // Must come last: it goes through all five buttons and the tab, whose pointers have no value
    // until they are created above.
    UpdateResouces();
}

void TvdxListControlEditorForm::UpdateResouces()
{
    TvdxBaseFormEditorDataTree::UpdateResouces();
    setWindowTitle(GetResStr(FCaptionKey));
    for (QToolButton *b : {LoadB, CancelB, OkB, ExprB, AggregateB}) {
        const QString text = GetResStr(b->property("HintKey").toInt());
        b->setToolTip(text);
        b->setText(text);
    }
    PageControl1->setTabText(PageControl1->indexOf(TextTS), GetResStr(3905));
}

void TvdxListControlEditorForm::SetCaptionKey(int key)
{
    FCaptionKey = key;
    setWindowTitle(GetResStr(key));
}

void TvdxListControlEditorForm::SetListControlView(TvdxCustomListControlView *view)
{
    // Held in a QPointer, so it turns null if the view is destroyed while the form exists; the
    // methods below test it for that reason.
    FListControlView = view;
    FMemo->setPlainText(view ? view->Items().join(QLatin1Char('\n')) : QString());
    // Without a designer the tree lists what the view's own report holds.
    if (view && !FDataTree->Report() && view->Report()) {
        // A tree that already has a report keeps it.
        FDataTree->SetReport(view->Report());
        FDataTree->UpdateItems();
    }
}

void TvdxListControlEditorForm::showEvent(QShowEvent *event)
{
    // Serves callers that show the form without having run FormShow() themselves; the flag also
    // keeps a later show from reloading the items over the user's text.
    if (!FShown)
        FormShow();
    TvdxBaseFormEditorDataTree::showEvent(event);
}

void TvdxListControlEditorForm::FormShow()
{
    FShown = true;
    applyMemoFont();
    FMemo->setPlainText(FListControlView ? FListControlView->Items().join(QLatin1Char('\n')) : QString());
    // The delimiters are read at this moment, so the view has to be set before FormShow() runs.
    AcceptDataTreeDrops(FMemo, Delimiters());
    FMemo->setFocus();
    QTextCursor c = FMemo->textCursor();
    c.movePosition(QTextCursor::Start);
    FMemo->setTextCursor(c);
    FMemo->ensureCursorVisible();
}

void TvdxListControlEditorForm::applyMemoFont()
{
    TvdFont *viewFont = FListControlView ? FListControlView->Font() : nullptr;
    QFont font = FMemo->font();
    QPalette palette = FMemo->palette();
    if (FDesigner && FDesigner->UseObjectFont && viewFont) {
        // The object's face and size, in black whatever its own colour.
        font.setFamily(viewFont->Name());
        // A font height may be negative and Qt needs a positive pixel size: -13 gives 13, and 0
        // gives 1.
        font.setPixelSize(std::max(1, std::abs(viewFont->Height())));
        font.setBold(viewFont->Style().testFlag(TvdFont::fsBold));
        font.setItalic(viewFont->Style().testFlag(TvdFont::fsItalic));
        palette.setColor(QPalette::Text, Qt::black);
    } else if (FDesigner && !FDesigner->MemoFontName.isEmpty()) {
        // Reached when the object's font is switched off or there is no view to take it from. A
        // size of zero or less leaves the memo's current size.
        font.setFamily(FDesigner->MemoFontName);
        if (FDesigner->MemoFontSize > 0)
            font.setPointSize(FDesigner->MemoFontSize);
    }
    FMemo->setFont(font);
    FMemo->setPalette(palette);
}

QString TvdxListControlEditorForm::Delimiters() const
{
    return FListControlView ? FListControlView->ExpressionDelimiters() : QStringLiteral("[,]");
}

void TvdxListControlEditorForm::AggregateBClick()
{
    TvdxSysMemoEditorForm dialog(FDesigner, this);
    // Set ahead of FormShow(), so that the dialog already knows it when it fills its controls.
    dialog.AggregateOnly = true;
    dialog.FormShow();
    if (vdUiProvider().ShowModal(dialog) != mrOk)
        return;
    // A host that confirms unseen still takes what the controls describe.
    if (dialog.result() != QDialog::Accepted)
        dialog.FormHideOk();
    // An empty text is skipped because inserting it would still delete the memo's selection.
    if (!dialog.Text.isEmpty())
        FMemo->insertPlainText(dialog.Text);
}

QString TvdxListControlEditorForm::ExpressionText(const QString &expression, const QString &delimiters)
{
    if (expression.isEmpty())
        return QString();
    QString e = expression;
    // The count tells one bracketed name from several: <Total> becomes Total, but <A>+<B> also
    // starts and ends with brackets and would turn into A>+<B, so its two opening brackets keep it
    // whole.
    if (e.startsWith(QLatin1Char('<')) && e.endsWith(QLatin1Char('>')) && e.count(QLatin1Char('<')) == 1)
        e = e.mid(1, e.size() - 2);
    // Splits at the first comma: "[,]" gives "[" and "]", so Total becomes [Total]. Without a
    // comma the whole string goes in front and nothing is put behind; the closing part is cut at
    // 255 characters.
    const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
    const QString open = comma < 0 ? delimiters : delimiters.left(comma);
    const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1).left(255);
    return open + e + close;
}

void TvdxListControlEditorForm::OkBClick()
{
    if (FListControlView)
        FListControlView->SetItemsText(FMemo->toPlainText());
    // Called after the items are written, so an Accepted result means the view already holds them.
    accept();
}

void TvdxListControlEditorForm::CancelBClick() { reject(); }

void TvdxListControlEditorForm::LoadBClick()
{
    const QString file = vdUiProvider().OpenFileName(QString(), QString(),
                                                     QStringLiteral("HTML|*.htm; *.html|Any File|*.*"));
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        vdUiProvider().MessageBox(f.errorString(), GetResStrByName(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
        return;
    }
    // Replaces the whole memo, including its undo history, and reads the bytes as UTF-8. The view
    // does not change until OK.
    FMemo->setPlainText(QString::fromUtf8(f.readAll()));
}

void TvdxListControlEditorForm::ExprBClick()
{
    if (!FDesigner)
        return;
    // An empty expression comes back as an empty text and not as "[]", so the test below leaves
    // the memo alone.
    const QString text = ExpressionText(FDesigner->InsertExpression(QString()), Delimiters());
    if (!text.isEmpty())
        FMemo->insertPlainText(text);
}

void TvdxListControlEditorForm::DataTreeDblClick()
{
    const QString field = FDataTree->GetFieldName(-1);
    if (field.isEmpty())
        return;
    const QTextCursor c = FMemo->textCursor();
    // Only the caret's own line and the position within it are passed, so an expression open on
    // another line has no influence on the enclosing.
    FMemo->insertPlainText(EncloseFieldInDelimiters(field, c.block().text(), Delimiters(), c.positionInBlock()));
    // The double-click left the focus in the tree; typing should go on in the memo.
    FMemo->setFocus();
}

void TvdxListControlEditorForm::ExprMemoDragDrop(const QPoint &point)
{
    InsertFieldAtPoint(FMemo, FDataTree, point, Delimiters());
}

bool TvdxListControlEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FMemo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // The modifier is tested as a bit, so Ctrl+Shift+A selects everything too. Returning true
        // keeps the memo from handling the key again.
        if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_A) {
            FMemo->selectAll();
            return true;
        }
    }
    return TvdxBaseFormEditorDataTree::eventFilter(watched, event);
}

void TvdxListControlEditorForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        GetStringResources()->Help(this);
        return;
    }
    TvdxBaseFormEditorDataTree::keyPressEvent(event);
}

bool vdxEditListControlItems(TvdxCustomListControlView *view, TvdxCustomDesigner *designer, int captionKey)
{
    if (!view)
        return false;
    TvdxListControlEditorForm form(designer, designer);
    form.SetCaptionKey(captionKey);
    form.SetListControlView(view);
    // Loads the memo and sets FShown, so the show event that follows does not load it a second
    // time.
    form.FormShow();
    const QStringList before = view->Items();
    if (vdUiProvider().ShowModal(form) == mrOk && form.result() != QDialog::Rejected) {
        // A host that confirms without the button still takes the memo.
        if (form.result() != QDialog::Accepted)
            view->SetItemsText(form.Memo()->toPlainText());
        return true;
    }
    // Puts back the list copied before the dialog ran.
    view->SetItems(before);
    return false;
}

bool TvdxItemsProperty::Edit()
{
    // A component of another class becomes null in the cast, and the call then returns false
    // without opening a form.
    return vdxEditListControlItems(qobject_cast<TvdxCustomListControlView *>(Component()), Designer(), 3900);
}

bool TvdxListBoxEditor::Edit()
{
    return vdxEditListControlItems(qobject_cast<TvdxCustomListControlView *>(FComponent), FDesigner, 3940);
}

bool TvdxComboBoxEditor::Edit()
{
    return vdxEditListControlItems(qobject_cast<TvdxCustomListControlView *>(FComponent), FDesigner, 3941);
}

namespace {
TvdxComponentEditor *newListBoxEditor(TvdxComponent *c, TvdxCustomDesigner *d, QMenu *m)
{
    return new TvdxListBoxEditor(c, d, m);
}
TvdxComponentEditor *newComboBoxEditor(TvdxComponent *c, TvdxCustomDesigner *d, QMenu *m)
{
    return new TvdxComboBoxEditor(c, d, m);
}

void registerListControlEditors()
{
    vdxPropertyEditorRegistry().Register("QStringList", &TvdxCustomListControlView::staticMetaObject,
                                         QStringLiteral("Items"), &vdxNewPropertyEditor<TvdxItemsProperty>);
    // The two classes are registered separately because their editors pass different caption keys,
    // 3940 and 3941.
    vdxComponentEditorRegistry().Register(&TvdxListBoxView::staticMetaObject, &newListBoxEditor);
    vdxComponentEditorRegistry().Register(&TvdxComboBoxView::staticMetaObject, &newComboBoxEditor);
}
} // namespace

// Runs while the binary is being loaded, which can be before main(), so the registration must not
// depend on an application object.
Q_CONSTRUCTOR_FUNCTION(registerListControlEditors)
