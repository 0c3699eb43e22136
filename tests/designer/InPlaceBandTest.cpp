// The drop target on a master data band's caption and the data-link button:
// the caption strip at the host's scale and offsets, fields dropped on it
// bound to the band's objects tagged 1, 2..., a data set outside the report
// binding nothing, and the centred link button loading through the protocol
// registry (a modification in the designer, a message when it fails).
#include "common/TestSupport.h"
#include "designer/EditorsTestHost.h"
#include "designer/editors/inplace/vdxInPlaceTextEditors.h"
#include "designer/editors/inplace/vdxInPlaceEditors.h"
#include "engine/vdxDataLinkProtocols.h"
#include "platform/QPainterCanvas.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"
#include "core/vdGraphic.h"

#include <QBuffer>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the in-place editors directly, without a designer window: each test builds an editor on a
// bare host widget, attaches a component and hands it coordinates with a parameter record. The
// fixture supplies one master data band with tagged memos, a data set opened with the report, and
// one that is never added to it. A drop on the band takes two calls, because DoCustomDragDrop acts
// only after DoCustomDragOver has accepted. Results come back in return values, in the record's
// Refresh, Modified and OnFinish, and in the memos' bindings. The band editor needs SetComponent
// and SetOffset before a hit test; the link button needs its picture drawn once.
class InPlaceBandFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        customers.Open(dir, report, QStringLiteral("Name TEXT, City TEXT, Zip TEXT"));
        stranger.SetUserName(QStringLiteral("Stranger"));
        page = new TvdxReportPage(&report);
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 100, 700, 60);
        band->SetBandDesignHeader(20);
        // Creating the memos in the order 2, 1, 0 makes creation order differ from tag order, so
        // binding by creation order would fail the tests. The array index is the tag: memos[2]
        // sits at x = 10 + 200 = 210.
        for (int tag : {2, 1, 0}) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Memo%1").arg(tag));
            m->SetBounds(10 + 100 * tag, 5, 90, 20);
            m->SetIndexTag(tag);
            memos[tag] = m;
        }
        // Unregistering first gives the same starting point whether or not an earlier test in the
        // process registered the editors. The instances are created last because they come from
        // the registry.
        vdxUnregisterInPlaceEditors();
        vdxRegisterInPlaceEditors();
        editors.reset(vdxInPlaceEditorRegistry().CreateEditorsInstances(evDesigner, &host));
    }
    // Field nodes as the data tree makes them, selected in this order.
    void selectFields(TvdxDataSet *ds, const QStringList &fields)
    {
        auto *root = new QTreeWidgetItem(&tree, QStringList{ds->UserName()});
        root->setData(0, Qt::UserRole + 1, QVariant::fromValue<QObject *>(ds));
        // Multi-selection lets several nodes stay selected together, and the order of the
        // setSelected calls is what the drop tests rely on.
        tree.setSelectionMode(QAbstractItemView::MultiSelection);
        for (const QString &f : fields) {
            auto *n = new QTreeWidgetItem(root, QStringList{f});
            n->setData(0, Qt::UserRole + 1, QVariant::fromValue<QObject *>(ds));
            n->setSelected(true);
        }
    }
    TvdxInteractiveEventsParams params()
    {
        // Each call returns a fresh record, so Modified or Refresh set by one step can't satisfy a
        // check on the next. EditorsList only borrows the fixture's pointer.
        TvdxInteractiveEventsParams p;
        p.Sender = &host;
        p.EditorsList = editors.get();
        return p;
    }

    HeadlessUiProvider ui;
    // Must follow ui, whose address it takes; it is then also destroyed first.
    TvdScopedUiProvider scoped{&ui};
    vdtest::TempDir dir;
    EditorsCustomers customers;
    TvdxUserDataSet stranger;
    // Declared after the data sets, so it is destroyed before them.
    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memos[3] = {};
    QWidget host;
    QTreeWidget tree;
    std::unique_ptr<TvdxComponentEditorsList> editors;
};

TEST_F(InPlaceBandFixture, TheCaptionStripUsesTheHostsScaleAndOffsets)
{
    TvdxInPlaceBandEditor editor(&TvdxMasterData::staticMetaObject, &host);
    editor.SetComponent(band);
    editor.SetOffset(30, 40, 2);
    // Caption from y = (100 - 20) * 2 + 40 = 200 to 100 * 2 + 40 = 240,
    // x from 30 to 1430.
    EXPECT_EQ(editor.CaptionRect(), QRectF(QPointF(30, 200), QPointF(1430, 240)));
    selectFields(&customers.set, {QStringLiteral("Name")});
    // Points on the top, bottom and left edges (y = 200, y = 240, x = 30) are refused, while
    // (1429, 239) is just inside. With the offsets left out, the strip would be x 0 to 1400 and y
    // 160 to 200, so (15, 220) and (100, 180) catch a forgotten x or y offset.
    const struct {
        int x, y;
        bool accept;
    } cases[] = {{100, 220, true}, {100, 200, false}, {100, 240, false}, {30, 220, false},
                 {1429, 239, true}, {100, 180, false}, {15, 220, false}};
    for (const auto &c : cases) {
        auto p = params();
        // Starts as the opposite of the expected answer, so the editor has to write the flag both
        // when it accepts and when it refuses.
        bool accept = !c.accept;
        EXPECT_EQ(editor.DoCustomDragOver(&tree, c.x, c.y, 0, accept, p), c.accept) << c.x << "," << c.y;
        EXPECT_EQ(accept, c.accept) << c.x << "," << c.y;
        EXPECT_EQ(editor.DrawDragDrop(), c.accept);
        EXPECT_TRUE(p.Refresh);
    }
    QObject notATree;
    auto p = params();
    // Starts true at a point inside the strip, so only the wrong source type can explain the
    // refusal.
    bool accept = true;
    EXPECT_FALSE(editor.DoCustomDragOver(&notATree, 100, 220, 0, accept, p));
    EXPECT_FALSE(accept);
}

TEST_F(InPlaceBandFixture, FieldsDroppedOnTheCaptionBindTheTaggedObjectsInOrder)
{
    memos[0]->SetText(QStringLiteral("untouched"));
    TvdxInPlaceBandEditor editor(&TvdxMasterData::staticMetaObject, &host);
    editor.SetComponent(band);
    // At scale 1 without offsets the caption runs from y = 80 to 100, which puts (50, 90) in the
    // middle of it.
    editor.SetOffset(0, 0, 1);
    selectFields(&customers.set, {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Zip")});
    auto p = params();
    bool accept = false;
    ASSERT_TRUE(editor.DoCustomDragOver(&tree, 50, 90, 0, accept, p));
    EXPECT_TRUE(editor.DoCustomDragDrop(&tree, 50, 90, p));
    EXPECT_FALSE(editor.DrawDragDrop());
    // Fields go out in selection order, the first to tag 1 and the second to tag 2.
    EXPECT_EQ(memos[1]->DataSet(), &customers.set);
    EXPECT_EQ(memos[1]->DataField(), "Name");
    EXPECT_EQ(memos[2]->DataSet(), &customers.set);
    EXPECT_EQ(memos[2]->DataField(), "City");
    // The third field has no object tagged 3; the untagged object keeps its own.
    EXPECT_EQ(memos[0]->DataSet(), nullptr);
    EXPECT_EQ(memos[0]->Text(), "untouched\r\n");
    EXPECT_TRUE(p.Modified);

    // A drop without an accepted drag-over does nothing.
    memos[1]->SetDataField(QString());
    auto again = params();
    // The first drop used up the accepted drag, so the same point is now refused; the field
    // cleared above would be "Name" again if it were not.
    EXPECT_FALSE(editor.DoCustomDragDrop(&tree, 50, 90, again));
    EXPECT_EQ(memos[1]->DataField(), QString());
}

TEST_F(InPlaceBandFixture, AFieldOfADataSetOutsideTheReportBindsNothing)
{
    memos[1]->SetText(QStringLiteral("kept"));
    TvdxInPlaceDataFiledEditor field(&TvdxMemoView::staticMetaObject, &host);
    field.SetComponent(memos[1]);
    selectFields(&stranger, {QStringLiteral("Name")});
    auto p = params();
    // The field editor is asked to drop without a drag-over, so the refusal comes from the data
    // set alone.
    EXPECT_FALSE(field.DoCustomDragDrop(&tree, 5, 5, p));
    EXPECT_EQ(memos[1]->DataSet(), nullptr);
    EXPECT_EQ(memos[1]->Text(), "kept\r\n");
    EXPECT_FALSE(p.Modified);

    TvdxInPlaceBandEditor editor(&TvdxMasterData::staticMetaObject, &host);
    editor.SetComponent(band);
    editor.SetOffset(0, 0, 1);
    bool accept = false;
    auto q = params();
    // The drag-over is still accepted for a foreign data set; only the drop finds that nothing can
    // be bound and returns false.
    ASSERT_TRUE(editor.DoCustomDragOver(&tree, 50, 90, 0, accept, q));
    EXPECT_FALSE(editor.DoCustomDragDrop(&tree, 50, 90, q));
    EXPECT_EQ(memos[1]->DataField(), QString());
}

// Serves "pic://WxH" as a PNG of that size.
class InPlaceBandPictureProtocol : public TvdxCustomDatalinkProtocol {
public:
    bool LoadBy(QString &link, QIODevice &stream, QObject *) override
    {
        const QStringList size = link.mid(6).split(QLatin1Char('x'));
        if (size.size() != 2)
            return false;
        QImage image(size[0].toInt(), size[1].toInt(), QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        image.save(&png, "PNG");
        stream.write(png.data());
        return true;
    }
};

TEST_F(InPlaceBandFixture, TheCentredLinkButtonLoadsThePicture)
{
    vdxDataLinkProtocolRegistry()->Register(std::make_shared<InPlaceBandPictureProtocol>(), QStringLiteral("pic"));
    auto *picture = new TvdxPictureView(band);
    picture->SetName(QStringLiteral("Picture1"));
    picture->SetBounds(400, 5, 60, 40);
    {
        // The button sits on the rectangle the last drawing used.
        QImage image(800, 600, QImage::Format_ARGB32);
        QPainterCanvas canvas(image);
        picture->Draw(canvas, 1, 1, 0, 0);
    }
    TvdxInPlaceDataLinkEditor editor(&TvdxPictureView::staticMetaObject, &host);
    editor.SetComponent(picture);

    auto p = params();
    editor.InitializeUI(p);
    EXPECT_FALSE(editor.DrawButtonFlag()); // no link yet
    picture->DataLink()->SetLink(QStringLiteral("pic://7x5"));
    // The button flag is worked out in InitializeUI, so setting a link needs another call before
    // the button shows.
    editor.InitializeUI(p);
    EXPECT_TRUE(editor.DrawButtonFlag());
    // The picture was drawn from (400, 105) to (460, 145), as the band starts at y = 100. Its
    // centre is (430, 125), and half of 16 taken off each way gives (422, 117).
    EXPECT_EQ(editor.ButtonRect(), QRect(422, 117, 16, 16));

    int finished = 0;
    p.OnFinish = [&](QObject *, bool, bool modified) { finished += modified ? 1 : 0; };
    // Beside the button: nothing loads.
    EXPECT_FALSE(editor.DoMouseUp(438, 117, mbLeft, 0, p));
    // x = 438 is 422 + 16, the first column to the right of the button.
    EXPECT_EQ(finished, 0);
    // The return value is false even when the click loads the picture; success shows in OnFinish
    // and Modified.
    EXPECT_FALSE(editor.DoMouseUp(425, 120, mbLeft, 0, p));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(p.Modified);
    ASSERT_TRUE(picture->Picture());
    EXPECT_EQ(picture->Picture()->Width(), 7);

    // A link no protocol takes reaches the UI provider and changes nothing.
    picture->DataLink()->SetLink(QStringLiteral("nope://x"));
    // A new record is needed because p.Modified is already true from the successful load.
    auto q = params();
    EXPECT_FALSE(editor.DoMouseUp(425, 120, mbLeft, 0, q));
    EXPECT_FALSE(q.Modified);
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_TRUE(ui.Prompts().last().text.contains("nope://x"));
    // The registry is shared beyond this fixture, so the test protocol is taken out again for
    // later tests.
    vdxDataLinkProtocolRegistry()->Unregister(QStringLiteral("pic"));
}

} // namespace
