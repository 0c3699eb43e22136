/*
 * Builds the find panel docked in the preview and keeps the tree of hits. The button, or Enter in
 * the edit, calls the preview's FindButtonClick, which reads the edit and the check boxes from
 * here. AddHit files each hit under its page, and selecting a node passes it to FindResultChange,
 * which reads the position from the node's data. Filling and clearing block the tree's signals, so
 * neither moves the preview.
 */
#include "preview/search/vdxSearchForm.h"

#include "preview/control/vdxPreview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

void TTView::wheelEvent(QWheelEvent *event)
{
    QTreeWidget::wheelEvent(event);
    // Accepted even when the tree cannot scroll further, so the wheel does not pass on to the
    // parent and move something else.
    event->accept();
}

TvdxSearchForm::TvdxSearchForm(TvdxPreview *preview) : TvdxBaseForm(preview), FPreview(preview)
{
    // Docked in the control rather than a window of its own.
    setWindowFlags(Qt::Widget);
    setParent(preview);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(183, 416);
    pnlSearch = new QFrame(this);
    pnlSearch->setGeometry(0, 0, 183, 185);
    lblFind = new QLabel(pnlSearch);
    lblFind->move(8, 8);
    edtFind = new QLineEdit(pnlSearch);
    edtFind->setGeometry(8, 21, 173, 21);
    // The filter sees keys before the edit does, which is how Enter and Ctrl+F get their meaning
    // here.
    edtFind->installEventFilter(this);
    btnFind = new QPushButton(pnlSearch);
    btnFind->setGeometry(70, 154, 103, 25);
    gbSearch = new QGroupBox(pnlSearch);
    gbSearch->setGeometry(8, 48, 165, 87);
    chkBeg = new QCheckBox(gbSearch);
    chkBeg->setGeometry(8, 18, 150, 18);
    chkCase = new QCheckBox(gbSearch);
    chkCase->setGeometry(8, 40, 150, 18);
    chkFindAll = new QCheckBox(gbSearch);
    chkFindAll->setGeometry(8, 62, 150, 18);
    connect(chkFindAll, &QCheckBox::toggled, this, [this] { chkFindAllClick(); });
    trvFind = new TTView(this);
    trvFind->setHeaderHidden(true);
    trvFind->setIndentation(19);
    trvFind->setGeometry(0, 185, 183, 231);
    trvFind->hide();
    connect(btnFind, &QPushButton::clicked, this, [this] {
        if (FPreview)
            FPreview->FindButtonClick();
    });
    connect(trvFind, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // The current item is null when the selection goes away, and there is nothing to show
        // then.
        if (FPreview && item)
            FPreview->FindResultChange(item);
    });
    UpdateResouces();
}

// The tree is emptied with its signals blocked, so its teardown does not call into the preview.
TvdxSearchForm::~TvdxSearchForm() { CleartrvFind(); }

void TvdxSearchForm::UpdateResouces()
{
    lblFind->setText(TvdxPreview::ResText(QStringLiteral("301"), QStringLiteral("Text to find:")));
    // The label is sized to its text, which changes with the language.
    lblFind->adjustSize();
    chkCase->setText(TvdxPreview::ResText(QStringLiteral("305"), QStringLiteral("Case sensitive")));
    btnFind->setText(TvdxPreview::ResText(QStringLiteral("300"), QStringLiteral("Find Text")));
    chkBeg->setText(TvdxPreview::ResText(QStringLiteral("304"), QStringLiteral("Search from beginning")));
    gbSearch->setTitle(TvdxPreview::ResText(QStringLiteral("302"), QStringLiteral("Search options")));
    chkFindAll->setText(TvdxPreview::ResText(QStringLiteral("306"), QStringLiteral("Show all found")));
}

void TvdxSearchForm::resizeEvent(QResizeEvent *event)
{
    TvdxBaseForm::resizeEvent(event);
    // The panel stretches to the width; the tree takes the rest below it.
    const int w = width();
    // The margins match the constructor's: width 183 gives an edit of 173 and the button at 70,
    // width 250 gives 240 and 137. The lower limits keep a very narrow panel from getting negative
    // sizes.
    pnlSearch->setGeometry(0, 0, w, 185);
    edtFind->setGeometry(8, 21, std::max(20, w - 10), edtFind->height());
    btnFind->move(std::max(8, w - 113), 154);
    gbSearch->setGeometry(8, 48, std::max(20, w - 18), 87);
    trvFind->setGeometry(0, 185, w, std::max(0, height() - 185));
}

void TvdxSearchForm::CleartrvFind()
{
    QSignalBlocker block(trvFind);
    trvFind->clear();
}

QTreeWidgetItem *TvdxSearchForm::findPageNode(const QString &caption) const
{
    for (QTreeWidgetItemIterator it(trvFind); *it; ++it)
        if ((*it)->text(0) == caption)
            return *it;
    return nullptr;
}

void TvdxSearchForm::AddHit(int pageIndex, const TRect &rect, const QString &snippet)
{
    QSignalBlocker block(trvFind);
    // The caption counts pages from 1 and the stored index from 0: index 4 shows as "Pages 5".
    // FindResultChange takes the number after the blank, so the caption's form must stay like
    // this.
    const QString caption =
        TvdxPreview::ResText(QStringLiteral("202"), QStringLiteral("Pages")) + QLatin1Char(' ') + QString::number(pageIndex + 1);
    QTreeWidgetItem *page = findPageNode(caption);
    if (!page) {
        page = new QTreeWidgetItem(trvFind);
        page->setText(0, caption);
    }
    auto *hit = new QTreeWidgetItem(page);
    hit->setText(0, snippet);
    hit->setData(0, vdxFoundPageRole, pageIndex);
    // Built from two corner points, since QRect then returns the same right and bottom that were
    // put in; a width and height would shift them by one.
    hit->setData(0, vdxFoundRectRole, QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right, rect.Bottom)));
}

void TvdxSearchForm::chkFindAllClick() { trvFind->setVisible(chkFindAll->isChecked()); }

void TvdxSearchForm::showEvent(QShowEvent *event)
{
    TvdxBaseForm::showEvent(event);
    edtFind->setFocus();
    // With the old text selected, typing replaces it at once.
    edtFind->selectAll();
}

bool TvdxSearchForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtFind && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            edtFindKeyDown(key);
            return true;
        }
        if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_F) {
            // Passed to the form's own handler, so that Ctrl+F closes the panel in the same way
            // wherever the focus is inside it.
            keyPressEvent(key);
            return true;
        }
    }
    return TvdxBaseForm::eventFilter(watched, event);
}

void TvdxSearchForm::edtFindKeyDown(QKeyEvent *) { btnFind->click(); }

void TvdxSearchForm::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_F && FPreview) {
        if (IvdxPreviewHost *host = FPreview->Host())
            host->SetFindDown(false);
        FPreview->SetFindFmVisible(false);
        hide();
        // The focused edit has just been hidden, so the keyboard is given back to the preview.
        FPreview->setFocus();
        return;
    }
    TvdxBaseForm::keyPressEvent(event);
}
