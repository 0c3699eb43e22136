// Undo and redo through whole snapshots of a real report: counts, template
// text after undo and redo, saving, pictures through the picture cache,
// snapshots that fail to write or load, and the preview-page designer.
#include "common/TestSupport.h"
#include "designer/DesignerTestSupport.h"
#include "platform/Exception.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Drives the undo list through a designer: a test edits an object, SetModified(true) stores the
// design as it then stands, and UndoCommand and RedoCommand load stored designs back into the
// report. The last undo entry is the current design, so one entry means nothing to undo, and the
// one beneath it is where undo goes. SetPage and ReportLoaded come before the first edit, because
// ReportLoaded takes the opening snapshot. Loading replaces the report's objects, so tests find
// them again by name and judge the result by comparing template text.
QByteArray undoPngBytes(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    // The format is named because a memory buffer has no file suffix for QImage to take it from.
    img.save(&b, "PNG");
    return b.data();
}

// A report page whose loads fail while the flag is set: a new page of its
// class, made to take a snapshot, then cannot read it.
class TvdxUndoFailingPage : public TvdxReportPage {
    Q_OBJECT
public:
    // Q_INVOKABLE lets Qt's meta-object system call the constructor, so a page can be made from
    // the class alone.
    Q_INVOKABLE explicit TvdxUndoFailingPage(TvdComponent *owner = nullptr) : TvdxReportPage(owner) {}
    // Static, because the page that has to fail is created inside the undo step, where a test has
    // no pointer to it. It outlives a test, so whoever sets it must clear it.
    static inline bool FailLoads = false;
    void LoadFromStream(QIODevice &stream) override
    {
        // Thrown before the base class reads anything, so the failed page has taken nothing from
        // the snapshot.
        if (FailLoads)
            throw Exception(QStringLiteral("page unreadable"));
        TvdxReportPage::LoadFromStream(stream);
    }
};

// A report page with a title band and two memos, loaded as a designer opens it.
class UndoFixture : public ::testing::Test {
protected:
    // Each object is made with its parent, giving report, page, band and memos. The local pointers
    // are not kept, since the closing reload builds the report anew.
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 100);
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        memo->SetText(QStringLiteral("Opened"));
        auto *memo2 = new TvdxMemoView(band);
        memo2->SetName(QStringLiteral("Memo2"));
        memo2->SetBounds(300, 10, 200, 20);
        reload();
    }

    // Through the template, so the report is what loading gives.
    void reload()
    {
        // The buffer reads straight from this array, so the array has to stay alive and unchanged
        // until loading ends.
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        report.LoadFromStream(in);
    }

    // Looks the memo up on each call, because a pointer from before an undo or redo belongs to the
    // design that was replaced. An object of another class gives null.
    TvdxMemoView *memo(const QString &name = QStringLiteral("Memo1"))
    {
        return qobject_cast<TvdxMemoView *>(report.FindObject(name));
    }
    TvdxPage *page() { return qobject_cast<TvdxPage *>(report.FindObject(QStringLiteral("Page1"))); }

    // Its FailSave and FailLoad flags make one save or load fail; the tests set them and go on to
    // a working step without clearing them.
    FaultyUndoReport report;
};

// The undo and redo counts run 1/0 when opened, 2/0 after the edit, 1/1 after undo and 2/0 after
// redo.
TEST_F(UndoFixture, CountsUndoRedoAndTemplateText)
{
    EditingTestDesigner d(&report);
    d.SetPage(page());
    d.ReportLoaded();
    EXPECT_EQ(d.Undo.UndoCount(), 1) << "an opened report has one snapshot and nothing to undo";
    EXPECT_EQ(d.Undo.RedoCount(), 0);
    EXPECT_FALSE(d.UndoCommand());
    const QByteArray opened = designerTemplateText(&report);

    memo()->SetText(QStringLiteral("Changed"));
    // The edit has to come first: this call stores the report as it is now, so an edit made later
    // would be missing from the snapshot.
    d.SetModified(true);
    EXPECT_EQ(d.Undo.UndoCount(), 2);
    EXPECT_EQ(d.Undo.RedoCount(), 0);
    const QByteArray changed = designerTemplateText(&report);
    // Without a real difference between the two texts, the comparisons after undo and redo would
    // prove nothing.
    ASSERT_NE(opened, changed);

    ASSERT_TRUE(d.UndoCommand()) << d.Undo.LastError().toStdString();
    EXPECT_EQ(d.Undo.UndoCount(), 1);
    EXPECT_EQ(d.Undo.RedoCount(), 1);
    EXPECT_EQ(designerTemplateText(&report), opened);
    ASSERT_TRUE(memo());
    // Trimmed because a memo's text keeps a closing line break.
    EXPECT_EQ(memo()->Text().trimmed(), QStringLiteral("Opened"));
    EXPECT_FALSE(report.Reloading());
    EXPECT_EQ(d.Page(), page()) << "the designer shows the reloaded page";

    ASSERT_TRUE(d.RedoCommand()) << d.Undo.LastError().toStdString();
    EXPECT_EQ(designerTemplateText(&report), changed) << "undo then redo gives the same template text";
    EXPECT_EQ(d.Undo.UndoCount(), 2) << "redo pushes exactly one undo entry";
    EXPECT_EQ(d.Undo.RedoCount(), 0);
    EXPECT_EQ(d.Undo.UndoEntry(1), changed) << "the last snapshot is the current design";
}

// Three snapshots, Opened, One and Two, become one undo and two redo entries after two undos. The
// edit to Three then drops both redo entries and leaves Opened and Three.
TEST_F(UndoFixture, ChangeAfterUndoClearsRedo)
{
    EditingTestDesigner d(&report);
    d.SetPage(page());
    d.ReportLoaded();
    memo()->SetText(QStringLiteral("One"));
    d.SetModified(true);
    memo()->SetText(QStringLiteral("Two"));
    d.SetModified(true);
    ASSERT_TRUE(d.UndoCommand());
    ASSERT_TRUE(d.UndoCommand());
    EXPECT_EQ(d.Undo.RedoCount(), 2);
    memo()->SetText(QStringLiteral("Three"));
    d.SetModified(true);
    EXPECT_EQ(d.Undo.RedoCount(), 0);
    EXPECT_EQ(d.Undo.UndoCount(), 2);
    EXPECT_FALSE(d.RedoCommand());
}

TEST_F(UndoFixture, SavingAddsNoStep)
{
    EditingTestDesigner d(&report);
    d.SetPage(page());
    d.ReportLoaded();
    memo()->SetText(QStringLiteral("Changed"));
    d.SetModified(true);
    ASSERT_EQ(d.Undo.UndoCount(), 2);
    // Saving clears the modified flag but must not store the unchanged design a second time.
    const QByteArray saved = d.SaveCommand();
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_EQ(d.Undo.UndoCount(), 2);
    EXPECT_FALSE(d.Modified());
}

// AddUndo puts a second copy of the current design on the list, so the entries are Opened,
// Designed, Designed. GetUndo drops the last and loads the one beneath, which is Designed again;
// without the extra copy it would go back to Opened.
TEST_F(UndoFixture, PreviewRunPutsTheDesignBack)
{
    EditingTestDesigner d(&report);
    d.SetPage(page());
    d.ReportLoaded();
    memo()->SetText(QStringLiteral("Designed"));
    d.SetModified(true);
    const QByteArray designed = designerTemplateText(&report);
    const int count = d.Undo.UndoCount();
    // Before the run an extra snapshot; the run may change anything.
    ASSERT_TRUE(d.Undo.AddUndo(&report));
    memo()->SetText(QStringLiteral("Changed by a script"));
    // Removes a whole object, which only rebuilding the report from the snapshot can bring back.
    delete report.FindObject(QStringLiteral("Memo2"));
    ASSERT_TRUE(d.Undo.GetUndo(&report));
    EXPECT_EQ(designerTemplateText(&report), designed);
    EXPECT_EQ(d.Undo.UndoCount(), count) << "the extra snapshot is gone";
    EXPECT_TRUE(report.FindObject(QStringLiteral("Memo2")));
}

TEST(UndoBuffer, EmptyBufferRefusesQuietly)
{
    TvdxUndoBuffer b;
    // Removing from an empty list must do nothing, leaving the count at 0 and not below it.
    b.RemoveLastUndo();
    b.RemoveLastRedo();
    EXPECT_EQ(b.UndoCount(), 0);
    TvdxReport r;
    EXPECT_FALSE(b.GetUndo(&r)) << "fewer than two entries: nothing to undo, no index error";
    EXPECT_FALSE(b.GetRedo(&r));
    EXPECT_FALSE(b.LastError().isEmpty());
    ASSERT_TRUE(b.AddUndo(&r));
    // A single entry is the current design itself, so undo refuses and keeps it.
    EXPECT_FALSE(b.GetUndo(&r));
    EXPECT_EQ(b.UndoCount(), 1);
}

TEST_F(UndoFixture, PicturesComeBackFromTheCache)
{
    auto *band = qobject_cast<TvdxBand *>(report.FindObject(QStringLiteral("ReportTitle1")));
    ASSERT_TRUE(band);
    auto *pic = new TvdxPictureView(band);
    pic->SetName(QStringLiteral("Picture1"));
    pic->SetBounds(500, 0, 40, 40);
    // The two pictures differ in size, 5 by 7 and 9 by 3, so the width alone tells which one came
    // back.
    QByteArray red = undoPngBytes(5, 7, Qt::red);
    QBuffer rb(&red);
    rb.open(QIODevice::ReadOnly);
    ASSERT_EQ(pic->LoadPictureFromStream(rb, true), vdS_OK);

    EditingTestDesigner d(&report);
    d.SetPage(page());
    d.ReportLoaded();
    const QByteArray full = designerTemplateText(&report);
    const QByteArray snapshot = d.Undo.UndoEntry(0);
    EXPECT_TRUE(snapshot.contains("ImageIndex=\"1\"")) << snapshot.constData();
    // The full text must exceed the snapshot by more than the PNG's size less 64 bytes, a margin
    // for small additions such as the index. With an 80-byte PNG, the snapshot has to be over 16
    // bytes shorter.
    EXPECT_LT(snapshot.size() + red.size(), full.size() + 64) << "the snapshot carries no picture data";
    // A snapshot writes the index in place of the picture, while an ordinary save needs the
    // picture itself, so the switch must not last beyond the snapshot.
    EXPECT_TRUE(pic->IsPictureStored()) << "the flags are back after the snapshot";
    EXPECT_FALSE(pic->IsImageIndexStored());

    QByteArray blue = undoPngBytes(9, 3, Qt::blue);
    QBuffer bb(&blue);
    bb.open(QIODevice::ReadOnly);
    ASSERT_EQ(pic->LoadPictureFromStream(bb, true), vdS_OK);
    // Snapshots carry only the index, so the new picture must be in the cache under its own index
    // before SetModified takes one. Otherwise redo could not find the blue picture.
    pic->SetImageIndex(d.Cache.AddPicture(pic->Picture()->Graphic()));
    d.SetModified(true);
    ASSERT_TRUE(d.UndoCommand()) << d.Undo.LastError().toStdString();
    auto *back = qobject_cast<TvdxPictureView *>(report.FindObject(QStringLiteral("Picture1")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GraphicWidth(), 5) << "the undone picture comes from the cache by its index";
    EXPECT_EQ(back->GraphicHeight(), 7);
    EXPECT_EQ(back->ImageIndex(), 1);
    ASSERT_TRUE(d.RedoCommand());
    back = qobject_cast<TvdxPictureView *>(report.FindObject(QStringLiteral("Picture1")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GraphicWidth(), 9);
}

TEST_F(UndoFixture, SnapshotThatFailsToWriteIsDropped)
{
    EditingTestDesigner d(&report);
    d.SetPage(page());
    d.ReportLoaded();
    report.FailSave = true;
    memo()->SetText(QStringLiteral("Changed"));
    d.SetModified(true);
    EXPECT_EQ(d.Undo.UndoCount(), 1) << "no partly written snapshot joins the list";
    EXPECT_TRUE(d.Undo.LastError().contains(QStringLiteral("disk full"))) << d.Undo.LastError().toStdString();
    // The earlier failure is used up, so the same edit is now stored and the count goes from 1 to
    // 2.
    d.SetModified(true);
    EXPECT_EQ(d.Undo.UndoCount(), 2);
    ASSERT_TRUE(d.UndoCommand());
    EXPECT_EQ(memo()->Text().trimmed(), QStringLiteral("Opened"));
}

TEST_F(UndoFixture, FailedUndoRestoresTheLastSnapshotAndSaysSo)
{
    EditingTestDesigner d(&report);
    d.SetPage(page());
    d.ReportLoaded();
    memo()->SetText(QStringLiteral("Changed"));
    d.SetModified(true);
    const QByteArray changed = designerTemplateText(&report);

    // Only the next load fails. The undo step uses that up on the older snapshot, then loads the
    // last one again, which succeeds and puts the design back.
    report.FailLoad = true;
    EXPECT_FALSE(d.UndoCommand());
    EXPECT_TRUE(d.Undo.LastError().contains(QStringLiteral("broken snapshot"))) << d.Undo.LastError().toStdString();
    EXPECT_TRUE(d.Undo.LastError().contains(QStringLiteral("restored")));
    EXPECT_EQ(designerTemplateText(&report), changed) << "the design is the one before the failed undo";
    EXPECT_EQ(d.Undo.UndoCount(), 2);
    EXPECT_EQ(d.Undo.RedoCount(), 0);
    EXPECT_FALSE(report.Reloading());

    // The same for redo.
    ASSERT_TRUE(d.UndoCommand());
    const QByteArray opened = designerTemplateText(&report);
    report.FailLoad = true;
    EXPECT_FALSE(d.RedoCommand());
    EXPECT_EQ(designerTemplateText(&report), opened);
    // A failed redo keeps its entry, so the same redo can be tried again and succeeds below.
    EXPECT_EQ(d.Undo.RedoCount(), 1);
    EXPECT_EQ(d.Undo.UndoCount(), 1);
    ASSERT_TRUE(d.RedoCommand());
    EXPECT_EQ(designerTemplateText(&report), changed);
}

// With the second constructor argument true, a snapshot holds one page and not the report. Undo
// therefore puts a new page object in place of the old, and the page count and index must not
// change.
TEST_F(UndoFixture, PreviewPageDesignerReplacesThePage)
{
    TvdxPage *original = page();
    const int index = report.Objects().IndexOf(original);
    const int pages = report.PagesCount();
    EditingTestDesigner d(&report, true);
    d.SetPage(original);
    d.ReportLoaded();
    EXPECT_TRUE(d.Undo.UndoEntry(0).startsWith("<?xml") || d.Undo.UndoEntry(0).contains("TvdxReportPage"));
    EXPECT_FALSE(d.Undo.UndoEntry(0).contains("<TvdxReport ")) << "the snapshot is of the page";
    memo()->SetText(QStringLiteral("Changed"));
    d.SetModified(true);
    ASSERT_TRUE(d.UndoCommand()) << d.Undo.LastError().toStdString();
    // Taken from the designer again, since the pointer held in original is the page that was
    // replaced.
    TvdxPage *now = d.Page();
    ASSERT_TRUE(now);
    EXPECT_EQ(report.PagesCount(), pages);
    EXPECT_EQ(report.Objects().IndexOf(now), index) << "the new page stands where the old one stood";
    EXPECT_TRUE(qobject_cast<TvdxReportPage *>(now));
    TvdxMemoView *m = nullptr;
    for (TvdxComponent *c : now->AllObjects())
        if (c->Name() == QLatin1String("Memo1"))
            m = qobject_cast<TvdxMemoView *>(c);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Text().trimmed(), QStringLiteral("Opened"));
    ASSERT_TRUE(d.RedoCommand()) << d.Undo.LastError().toStdString();
    // Cleared so that a memo found before the redo cannot satisfy the check below.
    m = nullptr;
    for (TvdxComponent *c : d.Page()->AllObjects())
        if (c->Name() == QLatin1String("Memo1"))
            m = qobject_cast<TvdxMemoView *>(c);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Text().trimmed(), QStringLiteral("Changed"));
    EXPECT_EQ(d.Undo.UndoCount(), 2);
}

// Builds its own report, because the page must be of the class whose loads can be made to fail.
TEST(UndoBuffer, PreviewPageKeptWhenTheNewPageCannotLoad)
{
    // The class has to be known before undo makes a new page of it.
    vdRegisterClass<TvdxUndoFailingPage>();
    TvdxReport report;
    auto *page = new TvdxUndoFailingPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *memo = new TvdxMemoView(page);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetText(QStringLiteral("Opened"));
    EditingTestDesigner d(&report, true);
    d.SetPage(page);
    d.ReportLoaded();
    memo->SetText(QStringLiteral("Changed"));
    d.SetModified(true);
    const QByteArray changed = designerTemplateText(page);

    TvdxUndoFailingPage::FailLoads = true;
    EXPECT_FALSE(d.UndoCommand());
    // Cleared at once, or the second undo below and later loads of this class would fail too.
    TvdxUndoFailingPage::FailLoads = false;
    EXPECT_EQ(d.Page(), page) << "the old page stays until a new one has loaded";
    EXPECT_EQ(report.Objects().IndexOf(page), 0);
    // The memo pointer is still good here because the failed undo left the old page and its
    // objects in place.
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Changed"));
    EXPECT_EQ(designerTemplateText(page), changed);
    EXPECT_EQ(d.Undo.UndoCount(), 2);
    EXPECT_EQ(d.Undo.RedoCount(), 0) << "the redo snapshot of the failed step is dropped";
    EXPECT_TRUE(d.Undo.LastError().contains(QStringLiteral("page unreadable")));

    ASSERT_TRUE(d.UndoCommand()) << d.Undo.LastError().toStdString();
    // The new page is loaded while the old one still exists, so the two cannot share an address.
    EXPECT_NE(d.Page(), page);
    EXPECT_TRUE(qobject_cast<TvdxUndoFailingPage *>(d.Page())) << "the new page is of the old one's class";
}

} // namespace

#include "UndoBufferTest.moc"
