// Gallery of the shared controls: every control in one window.
//   vd-widgets                 shows the window
//   vd-widgets --grab OUT.png  renders it offscreen to a PNG and exits
#include "ToolCli.h"
#include "core/vdImageList.h"
#include "platform/IniFile.h"
#include "preview/vdxComboBox.h"
#include "preview/vdxComboEdit.h"
#include "preview/vdxDock.h"
#include "preview/vdxFilterEdit.h"
#include "preview/vdxFontComboBox.h"
#include "preview/vdxPopupForm.h"
#include "preview/vdxScrollWin.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"
#include "preview/vdxUnicodeMemo.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// A scrolling window that draws a grid of numbered cells.
class GridWin : public TvdxScrollWin {
public:
    // The content is 2000 x 2000 whatever the window size; the page sizes follow in resizeEvent.
    GridWin()
    {
        SetHorzRange(2000);
        SetVertRange(2000);
        SmallChange = 20;
        LargeChange = 200;
    }

protected:
    void Paint(QPainter &p) override
    {
        TvdxScrollWin::Paint(p);
        p.setPen(QColor(180, 180, 180));
        // Lines stay fixed to the content, 50 pixels apart, so the first starts at or just before
        // the edge. At position 120 the remainder is 20, and lines fall at -20, 30 and 80, which
        // are 100, 150 and 200 in the content.
        for (int y = -(VertPosition() % 50); y < viewport()->height(); y += 50)
            p.drawLine(0, y, viewport()->width(), y);
        for (int x = -(HorzPosition() % 50); x < viewport()->width(); x += 50)
            p.drawLine(x, 0, x, viewport()->height());
        p.setPen(Qt::black);
        // Drawn at a fixed place in the viewport, so the numbers stay in view while the grid moves
        // under them.
        p.drawText(6, 16, QStringLiteral("%1, %2").arg(HorzPosition()).arg(VertPosition()));
    }
    // The scroll page is the visible part, so it must follow every change of the viewport size.
    void resizeEvent(QResizeEvent *e) override
    {
        TvdxScrollWin::resizeEvent(e);
        SetHorzPage(viewport()->width());
        SetVertPage(viewport()->height());
    }
    // Paint works everything out from the two positions, so a change of either needs the whole
    // viewport redrawn.
    void HorzPositionChanged() override { viewport()->update(); }
    void VertPositionChanged() override { viewport()->update(); }
};

// Built on the first call and kept until the process ends. Callers share the one list and must not
// delete it. The indexes 0 to 3 are red, green, blue and grey, in the order of the colours array.
TvdImageList *toolImages()
{
    static TvdImageList list = [] {
        TvdImageList l(16, 16);
        const QColor colours[] = {QColor(200, 60, 60), QColor(60, 160, 60), QColor(60, 90, 200), QColor(90, 90, 90)};
        for (const QColor &c : colours) {
            QImage img(16, 16, QImage::Format_ARGB32);
            // A new QImage has undefined pixels; without this the corners around the disc would
            // show garbage.
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(c);
            p.setPen(Qt::NoPen);
            p.drawEllipse(2, 2, 12, 12);
            // Ends the painting before the image is handed to the list, so no painter is still
            // active on it.
            p.end();
            l.Add(img);
        }
        return l;
    }();
    return &list;
}

// The first name in each row becomes a top-level item and the other three its children. Giving the
// parent to the constructor both inserts the item and hands over its ownership.
void fillTree(TvdxTreeView *tree)
{
    const char *groups[][4] = {{"Data", "Invoice", "Customer", "Article"},
                               {"Report", "Page1", "MasterData1", "PageFooter1"},
                               {"Variables", "Date", "Page#", "TotalPages#"}};
    for (const auto &g : groups) {
        auto *top = new QTreeWidgetItem(tree, QStringList{QString::fromLatin1(g[0])});
        for (int i = 1; i < 4; ++i)
            new QTreeWidgetItem(top, QStringList{QString::fromLatin1(g[i])});
    }
    tree->expandAll();
}

// The layout makes the box the parent of the label and of w. The box itself has no parent yet, so
// the caller must put it into a layout, as main does with the grid, or it is never freed.
QWidget *labelled(const QString &caption, QWidget *w)
{
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(new QLabel(caption));
    l->addWidget(w);
    return box;
}

} // namespace

int main(int argc, char **argv)
{
    static const char usage[] = "usage: vd-widgets [--grab OUT.png]\n"
                                "  shows the shared controls; --grab draws them offscreen into a PNG and exits\n";
    if (const int rc = vdtool::Begin("vd-widgets", usage, argc, argv); rc >= 0)
        return rc;
    const vdtool::TWindowCommand command = vdtool::ReadWindowCommand(argc, argv);
    if (!vdtool::InitWindowTool(command))
        return 1;
    QApplication app(argc, argv);
    if (const int rc = vdtool::WindowCommandExit(command); rc >= 0)
        return rc;
    const QString grabTo = command.grabTo;

    // Declared after the application object, so the window and the controls it owns are destroyed
    // first, while the application still exists.
    QWidget window;
    window.setObjectName(QStringLiteral("Gallery"));
    window.setWindowTitle(QStringLiteral("Shared controls"));
    auto *outer = new QHBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Left: a dock site with two tool windows.
    auto *site = new TvdxDockSite(&window, daLeft);
    site->setObjectName(QStringLiteral("LeftDock"));
    site->TopParentWin = &window;
    outer->addWidget(site);
    auto *treeForm = new TvdxDockForm(&window);
    treeForm->setObjectName(QStringLiteral("ReportTree"));
    treeForm->setWindowTitle(QStringLiteral("Report tree"));
    auto *treeLayout = new QVBoxLayout(treeForm);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    auto *treePanel = new TvdxTreePanel(treeForm);
    // The numbers given to AddButton below are indexes into this list.
    treePanel->SetToolImageList(toolImages());
    treePanel->ToolPanel()->AddButton(0, QStringLiteral("Add"));
    // The buttons cover the different kinds: plain, check, separator and drop-down.
    treePanel->ToolPanel()->AddButton(1, QStringLiteral("Edit"), 0, fbsCheckButton);
    treePanel->ToolPanel()->AddCustomButton(fbkSeparator);
    treePanel->ToolPanel()->AddButton(2, QStringLiteral("More"), 0, fbsDropDownButton);
    // Index 3 is the grey disc, which no button of this panel uses.
    treePanel->SetFilterUnactiveImageIndex(3);
    treePanel->TreeView()->SetDrawExpandButton(true);
    fillTree(treePanel->TreeView());
    treeLayout->addWidget(treePanel);
    treeForm->resize(220, 240);
    auto *memoForm = new TvdxDockForm(&window);
    memoForm->setObjectName(QStringLiteral("Notes"));
    memoForm->setWindowTitle(QStringLiteral("Notes"));
    auto *memoLayout = new QVBoxLayout(memoForm);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    auto *memo = new TUnicodeMemo(memoForm);
    // Accented Latin, Greek and Japanese text shows whether the memo copes with more than one
    // script.
    memo->setPlainText(QString::fromUtf8("Unicode memo: Grüße, Ελληνικά, 日本語"));
    memoLayout->addWidget(memo);
    memoForm->resize(220, 140);
    // Both forms are filled and sized before they are docked, the tree first and the notes second.
    // The site's width of 230 is set last, slightly more than the 220 of the forms.
    site->DockDrop(treeForm);
    site->DockDrop(memoForm);
    site->SetSiteSize(230);

    // Right: the input controls and the scrolling window.
    auto *right = new QWidget;
    auto *grid = new QGridLayout(right);
    auto *combo = new TvdxComboBox;
    combo->addItems({QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("Page width")});
    // Index 1 is "100%".
    combo->setCurrentIndex(1);
    combo->setFixedWidth(140);
    grid->addWidget(labelled(QStringLiteral("Combo box"), combo), 0, 0);
    auto *comboEdit = new TvdxComboEdit;
    comboEdit->setText(QStringLiteral("[Invoice.\"Total\"]"));
    comboEdit->setFixedWidth(180);
    grid->addWidget(labelled(QStringLiteral("Combo edit"), comboEdit), 0, 1);
    auto *filter = new TvdxFilterEdit;
    filter->SetText(QStringLiteral("inv"));
    filter->setFixedSize(160, 22);
    grid->addWidget(labelled(QStringLiteral("Filter edit"), filter), 1, 0);
    auto *fontBox = new TvdxFontComboBox;
    // The box takes ownership of the ini object, which is created without a file name. It is set
    // before Loaded is called.
    fontBox->SetIniFile(std::make_unique<TMemIniFile>());
    fontBox->Loaded();
    fontBox->setFixedWidth(180);
    grid->addWidget(labelled(QStringLiteral("Font box"), fontBox), 1, 1);
    auto *strip = new TvdxToolPanel;
    strip->SetImageList(toolImages());
    // Both radio buttons pass the same group number, 1, and the first starts pressed.
    strip->AddButton(0, QStringLiteral("One"), 0, fbsRadioButton, 1)->IsDown = true;
    strip->AddButton(1, QStringLiteral("Two"), 0, fbsRadioButton, 1);
    strip->AddCustomButton(fbkSeparator);
    strip->AddButton(2, QStringLiteral("Menu"), 0, fbsDropDownButton);
    // Measured after the last button has been added; earlier, the width would leave some of them
    // out.
    strip->setMinimumWidth(strip->ButtonsWidth());
    grid->addWidget(labelled(QStringLiteral("Tool strip"), strip), 2, 0);
    auto *popupField = new QPushButton(QStringLiteral("Open popup"));
    // The button is also the context object, so the connection ends with it and the captured
    // pointer cannot outlive it.
    QObject::connect(popupField, &QPushButton::clicked, popupField, [popupField] {
        // The click that closes an open popup may also reach this button. Without this check it
        // would open the popup again at once, and the button could not be used to close it.
        if (vdxPopupJustClosed())
            return;
        auto *popup = new TvdxPopupForm(popupField);
        // A popup is placed in screen coordinates, so the button's bottom left corner is mapped to
        // them and the popup opens right below.
        popup->move(popupField->mapToGlobal(QPoint(0, popupField->height())));
        popup->resize(200, 28);
        popup->show();
        popup->activateWindow();
    });
    grid->addWidget(labelled(QStringLiteral("Popup form"), popupField), 2, 1);
    auto *scroll = new GridWin;
    scroll->setMinimumSize(340, 160);
    // Takes one row and both columns.
    grid->addWidget(labelled(QStringLiteral("Scroll window"), scroll), 3, 0, 1, 2);
    // The stretch of 1 gives extra width to this side, while the dock site, added without a
    // stretch, keeps its own.
    outer->addWidget(right, 1);
    window.resize(760, 460);

    if (grabTo.isEmpty()) {
        window.show();
        return app.exec();
    }
    window.show();
    // Lets the layout and resize events through first, so GridWin has its page sizes before it is
    // scrolled.
    app.processEvents();
    // The picture shows a scrolled window rather than the start position: the corner text reads
    // "40, 120", horizontal first.
    scroll->SetVertPosition(120);
    scroll->SetHorzPosition(40);
    const QImage image = window.grab().toImage();
    // An empty reason means the file was written; otherwise it becomes part of the error message.
    if (const QString why = vdSaveImageFile(image, grabTo); !why.isEmpty())
        return vdtool::Fail(QStringLiteral("cannot write %1: %2").arg(grabTo, why));
    return 0;
}
