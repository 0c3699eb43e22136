#include "designer/editors/vdxListControlEditor.h"

#include "core/vdxRes.h"
#include "designer/editors/memo/vdxEditSysMemo.h"
#include "objects/controls/vdxComboBox.h"
#include "objects/controls/vdxListBox.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vdxListControlEditor_cpp {

QToolButton *toolButton(QToolBar *bar, const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}

// Whether the caret stands between an open and a close delimiter.
bool insideExpression(const QString &text, int caret, const QString &open, const QString &close)
{
    const qsizetype o = text.lastIndexOf(open, caret - 1);
    if (o < 0)
        return false;
    const qsizetype c = close.isEmpty() ? -1 : text.lastIndexOf(close, caret - 1);
    return c < o;
}

} // namespace vdxListControlEditor_cpp

TvdxListControlEditorForm::TvdxListControlEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), FDesigner(designer)
{
    using namespace vdxListControlEditor_cpp;
    setWindowTitle(GetResStr(3900));
    resize(809, 482);
    setMinimumSize(520, 352);
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    FMainToolBar = new QToolBar(this);
    FMainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    FLoadB = toolButton(FMainToolBar, QStringLiteral("LoadB"), GetResStr(3951), GetResStr(3951));
    FMainToolBar->addSeparator();
    FCancelB = toolButton(FMainToolBar, QStringLiteral("CancelB"), GetResStr(2), GetResStr(2));
    FOkB = toolButton(FMainToolBar, QStringLiteral("OkB"), GetResStr(1), GetResStr(1));
    layout->addWidget(FMainToolBar);

    auto *splitter = new QSplitter(this);
    FPageControl = new QTabWidget(splitter);
    FPageControl->setObjectName(QStringLiteral("PageControl1"));
    FPageControl->setMinimumHeight(252);
    auto *textTS = new QWidget(FPageControl);
    textTS->setObjectName(QStringLiteral("TextTS"));
    auto *pageLayout = new QVBoxLayout(textTS);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(textTS);
    bar->setObjectName(QStringLiteral("ToolBar"));
    FExprB = toolButton(bar, QStringLiteral("ExprB"), GetResStr(3961), GetResStr(3961));
    FAggregateB = toolButton(bar, QStringLiteral("AggregateB"), GetResStr(3962), GetResStr(3962));
    pageLayout->addWidget(bar);
    FMemo = new QPlainTextEdit(textTS);
    FMemo->setObjectName(QStringLiteral("Memo"));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setTabChangesFocus(true);
    pageLayout->addWidget(FMemo);
    FPageControl->addTab(textTS, QStringLiteral("Text"));

    FDataTree = new QTreeWidget(splitter);
    FDataTree->setObjectName(QStringLiteral("DataTree"));
    FDataTree->setHeaderHidden(true);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    connect(FOkB, &QToolButton::clicked, this, &TvdxListControlEditorForm::OkBClick);
    connect(FCancelB, &QToolButton::clicked, this, &TvdxListControlEditorForm::CancelBClick);
    connect(FLoadB, &QToolButton::clicked, this, &TvdxListControlEditorForm::LoadBClick);
    connect(FExprB, &QToolButton::clicked, this, &TvdxListControlEditorForm::ExprBClick);
    connect(FAggregateB, &QToolButton::clicked, this, &TvdxListControlEditorForm::AggregateBClick);
    connect(FDataTree, &QTreeWidget::itemDoubleClicked, this, &TvdxListControlEditorForm::DataTreeDblClick);
    auto *selectAll = new QShortcut(QKeySequence::SelectAll, FMemo);
    connect(selectAll, &QShortcut::activated, FMemo, &QPlainTextEdit::selectAll);
}

void TvdxListControlEditorForm::SetListControlView(TvdxCustomListControlView *view)
{
    FListControlView = view;
    FMemo->setPlainText(view ? view->Items().join(QLatin1Char('\n')) : QString());
    QTextCursor c = FMemo->textCursor();
    c.movePosition(QTextCursor::Start);
    FMemo->setTextCursor(c);
    FMemo->setFocus();
    fillDataTree();
}

void TvdxListControlEditorForm::fillDataTree()
{
    FDataTree->clear();
    TvdxReport *report = FListControlView ? FListControlView->Report() : nullptr;
    if (!report)
        return;
    TvdxReportDataSets *sets = report->DataSets();
    for (int i = 0; i < sets->Count(); ++i) {
        TvdxDataSet *ds = sets->GetItem(i)->DataSet();
        if (!ds)
            continue;
        auto *node = new QTreeWidgetItem(FDataTree, QStringList{report->GetAlias(ds)});
        QStringList fields;
        try {
            ds->GetFieldList(fields);
        } catch (...) {
            // A data set that cannot list its fields shows without them.
            fields.clear();
        }
        for (const QString &f : std::as_const(fields)) {
            auto *leaf = new QTreeWidgetItem(node, QStringList{f});
            leaf->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(ds));
        }
        node->setExpanded(true);
    }
}

void TvdxListControlEditorForm::AggregateBClick()
{
    TvdxSysMemoEditorForm dialog(FDesigner, this);
    dialog.AggregateOnly = true;
    dialog.FormShow();
    if (vdUiProvider().ShowModal(dialog) != mrOk)
        return;
    // A host that confirms unseen still takes what the controls describe.
    if (dialog.result() != QDialog::Accepted)
        dialog.FormHideOk();
    if (!dialog.Text.isEmpty())
        insertText(dialog.Text);
}

void TvdxListControlEditorForm::insertText(const QString &text)
{
    FMemo->textCursor().insertText(text);
}

QString TvdxListControlEditorForm::ExpressionText(const QString &expression, const QString &delimiters)
{
    if (expression.isEmpty())
        return QString();
    QString e = expression;
    if (e.startsWith(QLatin1Char('<')) && e.endsWith(QLatin1Char('>')) && e.count(QLatin1Char('<')) == 1)
        e = e.mid(1, e.size() - 2);
    const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
    const QString open = comma < 0 ? delimiters : delimiters.left(comma);
    const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1).left(255);
    return open + e + close;
}

void TvdxListControlEditorForm::OkBClick()
{
    if (FListControlView)
        FListControlView->SetItemsText(FMemo->toPlainText());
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
    FMemo->setPlainText(QString::fromUtf8(f.readAll()));
}

void TvdxListControlEditorForm::ExprBClick()
{
    if (!FDesigner)
        return;
    const QString text = ExpressionText(FDesigner->InsertExpression(QString()),
                                        FListControlView ? FListControlView->ExpressionDelimiters()
                                                         : QStringLiteral("[,]"));
    if (!text.isEmpty())
        insertText(text);
}

void TvdxListControlEditorForm::DataTreeDblClick()
{
    using namespace vdxListControlEditor_cpp;
    QTreeWidgetItem *node = FDataTree->currentItem();
    auto *ds = node ? qobject_cast<TvdxDataSet *>(node->data(0, Qt::UserRole).value<QObject *>()) : nullptr;
    if (!ds)
        return;
    TvdxReport *report = FListControlView ? FListControlView->Report() : nullptr;
    const QString field = QStringLiteral("%1.\"%2\"").arg(report ? report->GetAlias(ds) : ds->UserName(), node->text(0));
    const QString delimiters = FListControlView ? FListControlView->ExpressionDelimiters() : QStringLiteral("[,]");
    const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
    const QString open = comma < 0 ? delimiters : delimiters.left(comma);
    const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1);
    const QString text = FMemo->toPlainText();
    insertText(insideExpression(text, FMemo->textCursor().position(), open, close) ? field : open + field + close);
}

bool vdxEditListControlItems(TvdxCustomListControlView *view, TvdxCustomDesigner *designer, const QString &caption)
{
    if (!view)
        return false;
    TvdxListControlEditorForm form(designer, designer);
    form.setWindowTitle(caption);
    form.SetListControlView(view);
    const QStringList before = view->Items();
    if (vdUiProvider().ShowModal(form) == mrOk && form.result() != QDialog::Rejected) {
        // A host that confirms without the button still takes the memo.
        if (form.result() != QDialog::Accepted)
            view->SetItemsText(form.Memo()->toPlainText());
        return true;
    }
    view->SetItems(before);
    return false;
}

bool TvdxItemsProperty::Edit()
{
    return vdxEditListControlItems(qobject_cast<TvdxCustomListControlView *>(Component()), Designer(), GetResStr(3900));
}

bool TvdxListBoxEditor::Edit()
{
    return vdxEditListControlItems(qobject_cast<TvdxCustomListControlView *>(FComponent), FDesigner, GetResStr(3940));
}

bool TvdxComboBoxEditor::Edit()
{
    return vdxEditListControlItems(qobject_cast<TvdxCustomListControlView *>(FComponent), FDesigner, GetResStr(3941));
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
    vdxComponentEditorRegistry().Register(&TvdxListBoxView::staticMetaObject, &newListBoxEditor);
    vdxComponentEditorRegistry().Register(&TvdxComboBoxView::staticMetaObject, &newComboBoxEditor);
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(registerListControlEditors)
