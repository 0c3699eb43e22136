/*
 * Builds a dialog with a client panel and a data tree on either side of a splitter, and turns tree
 * items into text in a memo. A drop reaches eventFilter, is screened by vdxHandleDataTreeDrop and
 * ends in InsertFieldAtPoint, which asks EncloseFieldInDelimiters for the text. The tree panel's
 * width is loaded at the first show and saved in done(); FLPanelWidth holds it while the splitter
 * has no usable sizes.
 */
#include "designer/editors/base/vdxBaseFormEditorDataTree.h"

#include "designer/trees/vdxDataTree.h"
#include "platform/IniFile.h"
#include "report/vdxClass_engine.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace vdxBaseFormEditorDataTreeImpl {
// Whether delim ends at the 1-based position p of line, read left to right
// (so "<%" matches at the "%" of "a<%").
bool delimiterEndsAt(const QString &line, int p, const QString &delim)
{
    // p counts the characters up to and including the delimiter's last one, so for "<%" in "a<%" p
    // = 3 gives start = 1. An empty delimiter matches nowhere, which keeps a missing closing
    // delimiter out of the count.
    const int start = p - int(delim.size());
    return !delim.isEmpty() && start >= 0 && QStringView(line).mid(start, delim.size()) == delim;
}
} // namespace vdxBaseFormEditorDataTreeImpl

TvdxBaseFormEditorDataTree::TvdxBaseFormEditorDataTree(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), FDesigner(designer)
{
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setChildrenCollapsible(false);
    root->addWidget(FSplitter);
    FClientPanel = new QWidget(FSplitter);
    FClientPanel->setObjectName(QStringLiteral("FClientPanel"));
    FLPanel = new QWidget(FSplitter);
    FLPanel->setObjectName(QStringLiteral("FLPanel"));
    FSplitter->addWidget(FClientPanel);
    FSplitter->addWidget(FLPanel);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    auto *treeLayout = new QVBoxLayout(FLPanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);

    // The tree form lives inside the panel as a plain child; it lays its tabs
    // and pages out on every resize.
    FDataTree = new TvdxDataTreeForm(FLPanel);
    FDataTree->setObjectName(QStringLiteral("FDataTreeEditors"));
    FDataTree->setParent(FLPanel, Qt::Widget);
    treeLayout->addWidget(FDataTree);
    FDataTree->SetReport(designer ? designer->Report() : nullptr);
    FDataTree->UpdateItems();
    FDataTree->OnDblClick = [this] { DataTreeDblClick(); };
    applyLPanelWidth();
}

TvdxBaseFormEditorDataTree::~TvdxBaseFormEditorDataTree() = default;

QString TvdxBaseFormEditorDataTree::EncloseFieldInDelimiters(const QString &field, const QString &lineText,
                                                             const QString &delimiters, int caretColumn)
{
    using namespace vdxBaseFormEditorDataTreeImpl;
    QString result = field;
    if (delimiters.isEmpty())
        return result;
    // The first comma splits the pair: "[,]" gives "[" and "]". Without a comma the whole text
    // opens and nothing closes.
    const int comma = int(delimiters.indexOf(u','));
    const QString open = comma < 0 ? delimiters : delimiters.left(comma);
    const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1);
    int count = 0;
    // Walks from the caret back to the start of the line, adding one per opening delimiter and
    // taking one off per closing one. With "[a] + [b" and the caret at its end the count is 1 - 1
    // + 1 = 1, so the caret is inside an expression. Other lines are not looked at.
    for (int p = std::min(caretColumn, int(lineText.size())); p >= 1; --p) {
        if (delimiterEndsAt(lineText, p, open))
            ++count;
        else if (delimiterEndsAt(lineText, p, close))
            --count;
    }
    // The angle brackets are replaced, not kept: outside an expression "<x>" becomes "[x]". A text
    // that starts with "<" is taken to end with ">", as its last character is dropped unchecked.
    if (count < 1 && result.startsWith(u'<'))
        result = open + result.mid(1, result.size() - 2) + close;
    return result;
}

void TvdxBaseFormEditorDataTree::InsertFieldAtPoint(QPlainTextEdit *memo, TvdxDataTreeForm *tree,
                                                    const QPoint &point, const QString &delimiters)
{
    if (!memo || !tree)
        return;
    // The point is in viewport coordinates, as a drop on the viewport delivers it. The cursor
    // found has no selection, so setting it below also drops the memo's old selection and the
    // insertion overwrites nothing.
    QTextCursor c = memo->cursorForPosition(point);
    const QString field = tree->GetFieldName(-1);
    const QString text = EncloseFieldInDelimiters(field, c.block().text(), delimiters, c.positionInBlock());
    memo->setTextCursor(c);
    memo->insertPlainText(text);
    memo->setFocus();
}

bool TvdxBaseFormEditorDataTree::DataTreeDragAccepted() const { return !FDataTree->GetFieldName(-1).isEmpty(); }

void TvdxBaseFormEditorDataTree::AcceptDataTreeDrops(QPlainTextEdit *memo, const QString &delimiters)
{
    // One memo is served at a time, and null ends the routing. The previous memo must still exist
    // at this call, as its pointer is not tracked.
    if (FDropMemo)
        FDropMemo->viewport()->removeEventFilter(this);
    FDropMemo = memo;
    FDropDelimiters = delimiters;
    if (memo) {
        memo->setAcceptDrops(true);
        memo->viewport()->installEventFilter(this);
    }
}

bool vdxHandleDataTreeDrop(QEvent *event, TvdxDataTreeForm *tree, const std::function<void(const QPoint &)> &insert)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // QDragEnterEvent derives from QDragMoveEvent and that from QDropEvent, so one cast serves
        // all three types.
        auto *e = static_cast<QDropEvent *>(event);
        // A drag the window system delivers without its source still carries
        // the tree's own data.
        const bool fromTree = tree && (tree->IsDataTree(e->source())
                                       || (!e->source() && e->mimeData()
                                           && e->mimeData()->hasFormat(QLatin1String(vdxDataTreeMimeType))));
        // A refused drag still counts as handled, so the text control's own drop handling does not
        // get it, even when it carries plain text from elsewhere.
        if (!fromTree || tree->GetFieldName(-1).isEmpty()) {
            e->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop)
            insert(e->position().toPoint());
        e->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

bool TvdxBaseFormEditorDataTree::eventFilter(QObject *watched, QEvent *event)
{
    if (FDropMemo && watched == FDropMemo->viewport() &&
        vdxHandleDataTreeDrop(event, FDataTree, [this](const QPoint &p) {
            InsertFieldAtPoint(FDropMemo, FDataTree, p, FDropDelimiters);
        }))
        return true;
    return QDialog::eventFilter(watched, event);
}

QString TvdxBaseFormEditorDataTree::PreferencesSection() const
{
    // metaObject() is virtual, so a derived dialog with its own Q_OBJECT gets its own section and
    // thus its own stored width.
    return QStringLiteral("Form5.") + QString::fromLatin1(metaObject()->className());
}

void TvdxBaseFormEditorDataTree::LoadPreferences(TCustomIniFile *store)
{
    if (!store)
        return;
    // Stored as shown, not scaled; a nonsensical width keeps the default.
    const int w = store->ReadInteger(PreferencesSection(), QStringLiteral("FLPanelWidth"), 300);
    SetLPanelWidth(w > 0 && w < 10000 ? w : 300);
}

void TvdxBaseFormEditorDataTree::SavePreferences(TCustomIniFile *store)
{
    if (store)
        store->WriteInteger(PreferencesSection(), QStringLiteral("FLPanelWidth"), LPanelWidth());
}

int TvdxBaseFormEditorDataTree::LPanelWidth() const
{
    // Before the first layout the splitter knows no sizes yet.
    const QList<int> sizes = FSplitter->sizes();
    return isVisible() && sizes.size() == 2 && sizes[1] > 0 ? sizes[1] : FLPanelWidth;
}

void TvdxBaseFormEditorDataTree::SetLPanelWidth(int width)
{
    FLPanelWidth = width;
    applyLPanelWidth();
}

void TvdxBaseFormEditorDataTree::applyLPanelWidth()
{
    // Leaves the client side at least 200: a splitter still 100 wide with a panel width of 300 is
    // given 200 and 300, which QSplitter fits to its real width in proportion.
    const int total = std::max(FSplitter->width(), FLPanelWidth + 200);
    FSplitter->setSizes({total - FLPanelWidth, FLPanelWidth});
}

void TvdxBaseFormEditorDataTree::showEvent(QShowEvent *event)
{
    // Loading waits for the first show because a virtual call from the constructor would not reach
    // a derived LoadPreferences. Later shows do not read the store again.
    if (!FPrefsLoaded) {
        FPrefsLoaded = true;
        if (FDesigner)
            LoadPreferences(FDesigner->GetPreferencesStorage(false).get());
    }
    QDialog::showEvent(event);
    // The splitter may have had no real width when the constructor applied the sizes.
    applyLPanelWidth();
}

void TvdxBaseFormEditorDataTree::done(int result)
{
    // Must come before QDialog::done, which hides the dialog: LPanelWidth reads the splitter only
    // while the dialog is visible.
    FLPanelWidth = LPanelWidth();
    if (FDesigner)
        if (auto store = FDesigner->GetPreferencesStorage(false)) {
            SavePreferences(store.get());
            store->UpdateFile();
        }
    QDialog::done(result);
}
