// In-place editor marks on the live design surface: the objects under the
// mouse show their editors' marks (a data band's field button, a combo box's
// drop-down, a data link's button, the master data caption's drop mark) where
// the editors place them, and lose them when the mouse leaves; a click on a
// mark does what its editor does. Plain drawing, as printing and export do
// it, never carries a mark.
#include "designer/DesignerWindowFixture.h"
#include "objects/controls/vdxComboBox.h"
#include "platform/QPainterCanvas.h"
#include "preview/vdxPopupForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_datalink.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"

#include <QListWidget>
#include <QTreeWidget>

namespace {

class InPlaceMarksWindow : public DesignerWindowFixture {
protected:
    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        items.SetName(QStringLiteral("ItemsDS"));
        items.SetUserName(QStringLiteral("Items"));
        items.SetFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Zip")});
        report->DataSets()->Add(&items);

        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 100, 600, 120);
        band->SetDataSet(&items);
        field = memoAt(QStringLiteral("Memo1"), 10, 10, 200, 30);
        field->SetIndexTag(1);
        second = memoAt(QStringLiteral("Memo2"), 230, 10, 120, 30);
        second->SetIndexTag(2);
        // Outside the data band: the link button is its only mark.
        auto *title = new TvdxReportTitle(page);
        title->SetName(QStringLiteral("ReportTitle1"));
        title->SetBounds(0, 0, 600, 80);
        linked = new TvdxMemoView(title);
        linked->SetName(QStringLiteral("Memo3"));
        linked->SetBounds(10, 10, 200, 50);
        linked->DataLink()->SetLink(QStringLiteral("file:///nowhere/picture.png"));
        combo = new TvdxComboBoxView(band);
        combo->SetName(QStringLiteral("ComboBox1"));
        combo->SetBounds(380, 10, 160, 24);
        combo->SetItems({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
        reload();
        move(nowhere());
    }
    void TearDown() override
    {
        closePopups();
        DesignerWindowFixture::TearDown();
    }
    TvdxMemoView *memoAt(const QString &name, double l, double t, double w, double h)
    {
        auto *m = new TvdxMemoView(band);
        m->SetName(name);
        m->SetBounds(l, t, w, h);
        return m;
    }
    // Bare paper below the bands: nothing under the mouse.
    QPoint nowhere() const { return at(300, 900); }
    QPoint centre(TvdxComponent *c) const
    {
        return at(double(c->AbsLeft() + c->Width() / 2), double(c->AbsTop() + c->Height() / 2));
    }
    // The drop-down button of a list editor: at the object's right edge, two
    // pixels down, `size` square.
    static QRect buttonOf(TvdxView *v, int size) { return QRect(v->FX1() - size, v->FY() + 2, size, size); }
    static QRect linkButtonOf(TvdxView *v)
    {
        return QRect(v->FX() + (v->FX1() - v->FX()) / 2 - 8, v->FY() + (v->FY1() - v->FY()) / 2 - 8, 16, 16);
    }
    QRect captionOf(TvdxBand *b) const
    {
        const double s = double(ws->Scale());
        return QRect(QPoint(int(std::lround(double(b->AbsLeft()) * s)),
                            int(std::lround(double(b->AbsTop() - b->BandDesignHeader()) * s))),
                     QPoint(int(std::lround(double(b->AbsLeft() + b->Width()) * s)) - 1,
                            int(std::lround(double(b->AbsTop()) * s)) - 1));
    }
    // Data-tree nodes of the items' fields, selected in this order.
    void selectFields(const QStringList &names)
    {
        tree.setObjectName(QStringLiteral("DataTree"));
        tree.setSelectionMode(QAbstractItemView::MultiSelection);
        auto *root = new QTreeWidgetItem(&tree, QStringList{items.UserName()});
        root->setData(0, Qt::UserRole + 1, QVariant::fromValue<QObject *>(&items));
        for (const QString &f : names) {
            auto *n = new QTreeWidgetItem(root, QStringList{f});
            n->setData(0, Qt::UserRole + 1, QVariant::fromValue<QObject *>(&items));
            n->setSelected(true);
        }
    }
    static TvdxPopupForm *openPopup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TvdxPopupForm *>(w); p && p->isVisible())
                return p;
        return nullptr;
    }
    static void closePopups()
    {
        while (TvdxPopupForm *p = openPopup())
            delete p;
    }
    // Picks a row of the open popup list with a real click.
    static bool pick(const QString &text)
    {
        TvdxPopupForm *p = openPopup();
        auto *list = p ? p->findChild<QListWidget *>() : nullptr;
        if (!list)
            return false;
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        const QPoint pos = list->visualItemRect(found.first()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pos);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

    TvdxUserDataSet items;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *field = nullptr, *second = nullptr, *linked = nullptr;
    TvdxComboBoxView *combo = nullptr;
    QTreeWidget tree;
};

TEST_F(InPlaceMarksWindow, HoveredObjectsShowTheirEditorsMarks)
{
    struct Case {
        const char *name;
        TvdxView *object;
        std::function<QRect()> mark;
    };
    const Case cases[] = {
        {"data band field button", field, [this] { return buttonOf(field, 16); }},
        {"combo box drop-down", combo, [this] { return buttonOf(combo, (combo->FY1() - combo->FY() - 1) & ~1); }},
        {"data link button", linked, [this] { return linkButtonOf(linked); }},
    };
    const QImage idle = grab();
    for (const Case &c : cases) {
        move(centre(c.object));
        const QImage hovered = grab();
        saveGrab(hovered, QStringLiteral("inplace_mark_%1.png").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        const QRect mark = c.mark();
        ASSERT_FALSE(mark.isEmpty()) << c.name;
        // The mark covers a good part of its square and nothing else changed.
        EXPECT_GT(changedPixels(idle, hovered, mark), mark.width() * mark.height() / 4) << c.name;
        EXPECT_EQ(changedPixels(idle, hovered), changedPixels(idle, hovered, mark)) << c.name;
        // Leaving the object takes the mark away.
        move(nowhere());
        EXPECT_EQ(changedPixels(idle, grab()), 0) << c.name;
    }
}

TEST_F(InPlaceMarksWindow, MasterDataCaptionShowsTheDropMarkWhileFieldsAreDraggedOverIt)
{
    selectFields({QStringLiteral("Name")});
    const QRect strip = captionOf(band);
    ASSERT_GT(strip.height(), 4);
    const QImage idle = grab();
    auto grey = [&](const QImage &img) {
        int n = 0;
        for (int y = strip.top() + 1; y < strip.bottom(); ++y)
            for (int x = strip.left() + 1; x < strip.right(); ++x)
                n += QColor(img.pixel(x, y)) == QColor(0x80, 0x80, 0x80);
        return n;
    };
    ASSERT_EQ(grey(idle), 0);
    // The workspace takes the drag at its frame corner, 8 pixels up and left.
    const QPoint over = strip.center() + QPoint(8, 8);
    ASSERT_TRUE(ws->DragOverAt(&tree, nullptr, over.x(), over.y()));
    const QImage dragged = grab();
    saveGrab(dragged, QStringLiteral("inplace_mark_band_drop.png"));
    // The checkered grey covers about half the strip.
    EXPECT_GT(grey(dragged), strip.width() * strip.height() / 4);

    // Dropping there binds the object tagged 1 to the field and the mark goes.
    ASSERT_TRUE(ws->DropAt(&tree, nullptr, over.x(), over.y()));
    EXPECT_EQ(field->DataSet(), &items);
    EXPECT_EQ(field->DataField(), QStringLiteral("Name"));
    EXPECT_EQ(grey(grab()), 0);
    EXPECT_TRUE(form->Modified());
}

TEST_F(InPlaceMarksWindow, MarksStayOutOfPlainDrawing)
{
    move(centre(combo));
    ASSERT_NE(combo->ComponentEditors(), nullptr);
    auto draw = [&](bool interactive) {
        QImage img(700, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainterCanvas canvas(img);
        if (interactive)
            combo->InteractiveDraw(canvas, 1, 1, 0, 0, false, 0);
        else
            combo->Draw(canvas, 1, 1, 0, 0);
        return img;
    };
    const QImage onSurface = draw(true);
    const QImage plain = draw(false);
    const QRect mark = buttonOf(combo, (combo->FY1() - combo->FY() - 1) & ~1);
    EXPECT_GT(changedPixels(onSurface, plain, mark), 0);
    // Printing and export draw with Draw: the same as with no editor attached.
    move(nowhere());
    EXPECT_EQ(changedPixels(plain, draw(false)), 0);
    EXPECT_EQ(changedPixels(plain, draw(true)), 0);
}

TEST_F(InPlaceMarksWindow, ClickingAMarkDoesWhatItsEditorDoes)
{
    // The combo box's drop-down opens its list; a row picked there is its item.
    // The button is where the window last drew the object: hover, let it
    // paint, then aim, as a user does.
    move(centre(combo));
    grab();
    const QRect comboButton = buttonOf(combo, (combo->FY1() - combo->FY() - 1) & ~1);
    move(comboButton.center());
    QTest::mousePress(ws, Qt::LeftButton, {}, comboButton.center());
    ASSERT_NE(openPopup(), nullptr);
    release(comboButton.center());
    EXPECT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), combo);
    ASSERT_TRUE(pick(QStringLiteral("Blue")));
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), QStringLiteral("Blue"));
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(openPopup(), nullptr);

    // The field button lists the band's fields; the choice binds the object.
    move(centre(field));
    grab();
    const QRect fieldButton = buttonOf(field, 16);
    move(fieldButton.center());
    QTest::mousePress(ws, Qt::LeftButton, {}, fieldButton.center());
    ASSERT_NE(openPopup(), nullptr);
    release(fieldButton.center());
    ASSERT_TRUE(pick(QStringLiteral("City")));
    EXPECT_EQ(field->DataSet(), &items);
    EXPECT_EQ(field->DataField(), QStringLiteral("City"));

    // A press beside the button is the workspace's: the object is selected, nothing opens.
    move(centre(second));
    QTest::mouseClick(ws, Qt::LeftButton, {}, centre(second));
    EXPECT_EQ(openPopup(), nullptr);
    EXPECT_EQ(form->SelectedObjects()->Items(0), second);
    EXPECT_TRUE(second->DataField().isEmpty());
}

} // namespace
