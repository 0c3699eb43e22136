// The object clipboard on a real report with a recording clipboard: the text
// written for a selection, pasting back onto report, dialog, data and
// dot-matrix pages, names, one-per-page bands, pictures through the cache,
// the designer's own hooks, and clipboard texts that must change nothing.
#include "barcode/vdxBarCodeCompositeView.h"
#include "common/TestSupport.h"
#include "core/vdXML.h"
#include "platform/Exception.h"
#include "designer/DesignerTestSupport.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_shape.h"
#include "report/vdxDMPClass.h"

#include <QImage>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The elements after the header, read the way a paste reads them.
std::vector<std::unique_ptr<TvdXMLItem>> clipElements(const QString &text)
{
    // Gives the top-level elements of a clipboard text in their order; nested elements stay inside
    // their parent item. The header is cut off by length alone, so a caller should check first
    // that it is there.
    std::vector<std::unique_ptr<TvdXMLItem>> out;
    // 17 is the length of the header: the 15 characters of #VD3 clipboard# plus the two line
    // characters. body must outlive the buffer and the reader, because QBuffer works on the array
    // it is given, not on a copy.
    QByteArray body = text.mid(17).toUtf8();
    QBuffer b(&body);
    b.open(QIODevice::ReadOnly);
    TvdXMLReader reader(b);
    // The text holds several roots one after another, so the reader is called again until its
    // position reaches the end.
    while (reader.Position() < reader.Size()) {
        auto item = std::make_unique<TvdXMLItem>();
        reader.ReadRootItem(item.get());
        // A read that yields no element name ends the loop, so a trailing remnant is not counted
        // and cannot keep the loop going.
        if (item->Name().isEmpty())
            break;
        out.push_back(std::move(item));
    }
    return out;
}

// A view that fails as the serializer finishes making it.
class TvdxPasteFailingView : public TvdxView {
    Q_OBJECT
public:
    // An invokable constructor lets the class be created through its meta-object; the paste has
    // just a class name from the text to go by.
    Q_INVOKABLE explicit TvdxPasteFailingView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
    // The throw comes after construction, so an object already exists when the paste has to give
    // up. The test using this class looks for the message in LastError.
    void Loaded() override { throw Exception(QStringLiteral("cannot be made")); }
};

// Page1: a page header and a title band at top 40 holding two memos; Page2:
// an empty report page; a dialog page; a dot-matrix page.
class ClipboardFixture : public ::testing::Test {
protected:
    // Builds the report in memory, then writes it out and loads it again, so the tests work on
    // objects that came through the serializer. Bounds are relative to the parent: Memo1 at top 40
    // in a band at top 40 has an absolute top of 80.
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *header = new TvdxPageHeader(page);
        header->SetName(QStringLiteral("PageHeader1"));
        header->SetBounds(0, 0, 700, 30);
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 40, 700, 100);
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(120, 40, 200, 20);
        memo->SetText(QStringLiteral("Total"));
        auto *memo2 = new TvdxMemoView(band);
        memo2->SetName(QStringLiteral("Memo2"));
        memo2->SetBounds(340, 10, 100, 20);
        auto *page2 = new TvdxReportPage(&report);
        page2->SetName(QStringLiteral("Page2"));
        auto *dialog = new TvdxDialogPage(&report);
        dialog->SetName(QStringLiteral("DialogPage1"));
        auto *dmp = new TvdxDMPPage(&report);
        dmp->SetName(QStringLiteral("DMPPage1"));
        // bytes has to live until the load is done, as the buffer reads straight from it. The
        // pointers above are not used after the load; tests look objects up by name instead and
        // should go on doing so.
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        report.LoadFromStream(in);
    }

    // Gives null for an object of another class as well as for a name not found. Callers that use
    // the result at once rely on the names set in SetUp.
    template <class T = TvdxComponent>
    T *find(const QString &name)
    {
        return qobject_cast<T *>(report.FindObject(name));
    }

    // Counts nested objects too, not just those lying directly on the page. The page must exist.
    int objectCount(const QString &page) { return int(find<TvdxPage>(page)->AllObjects().size()); }

    // GoogleTest makes a new fixture for each test, so changes to this report do not carry over.
    // The designers are locals of the test bodies and are gone before it is destroyed.
    TvdxReport report;
};

// Positions in the text are relative to the top left corner of the selection. With one memo at
// absolute 120, 80 that corner is the memo's own, so Left is written as 120 - 120 = 0 and Top as
// 80 - 80 = 0.
TEST_F(ClipboardFixture, OneMemoIsWrittenAtTheCorner)
{
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    TvdxMemoView *memo = find<TvdxMemoView>(QStringLiteral("Memo1"));
    ASSERT_EQ(double(memo->AbsLeft()), 120);
    ASSERT_EQ(double(memo->AbsTop()), 80);
    d.Select({memo});
    d.Clipboard.Copy();
    const QString text = d.ClipText.Value;
    ASSERT_TRUE(text.startsWith(QStringLiteral("#VD3 clipboard#\n\r"))) << text.toStdString();
    // The header itself holds a line feed, so the search begins behind it.
    EXPECT_FALSE(text.mid(17).contains(QLatin1Char('\n'))) << "no line breaks between or inside elements";
    const auto elements = clipElements(text);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->Name(), QStringLiteral("TvdxMemoView"));
    EXPECT_EQ(elements[0]->GetProp(QStringLiteral("Name")), QStringLiteral("Memo1"));
    EXPECT_EQ(elements[0]->GetPropAsFloat(QStringLiteral("Left")), 0);
    EXPECT_EQ(elements[0]->GetPropAsFloat(QStringLiteral("Top")), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Total")));
    EXPECT_EQ(double(memo->Left()), 120) << "the copied object itself does not move";
    EXPECT_TRUE(d.Clipboard.PasteAvailable());
}

// The objects of a band follow it as separate elements, not nested in it. The corner is the
// band's, at 0, 40, so Memo1 at absolute 120, 80 is written as 120, 40 and Memo2 at 340, 50 as
// 340, 10. On the paste these offsets put the memos back on the new band.
TEST_F(ClipboardFixture, BandComesWithItsObjectsAndPastesBackAtTheirOffsets)
{
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    d.Select({find(QStringLiteral("ReportTitle1"))});
    d.Clipboard.Copy();
    const auto elements = clipElements(d.ClipText.Value);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0]->Name(), QStringLiteral("TvdxReportTitle"));
    EXPECT_EQ(elements[1]->GetProp(QStringLiteral("Name")), QStringLiteral("Memo1"));
    EXPECT_EQ(elements[1]->GetPropAsFloat(QStringLiteral("Left")), 120);
    EXPECT_EQ(elements[1]->GetPropAsFloat(QStringLiteral("Top")), 40) << "relative to the selection's corner";
    EXPECT_EQ(elements[2]->GetProp(QStringLiteral("Name")), QStringLiteral("Memo2"));

    TvdxPage *page2 = find<TvdxPage>(QStringLiteral("Page2"));
    d.SetPage(page2);
    ASSERT_TRUE(d.Clipboard.Paste()) << d.Clipboard.LastError().toStdString();
    ASSERT_EQ(page2->Objects().Count(), 1);
    auto *band = qobject_cast<TvdxReportTitle *>(page2->Objects().Items(0));
    ASSERT_TRUE(band);
    ASSERT_EQ(band->Objects().Count(), 2) << "the memos are placed on the pasted band";
    EXPECT_EQ(double(band->Objects().Items(0)->Left()), 120);
    EXPECT_EQ(double(band->Objects().Items(0)->Top()), 40);
    EXPECT_EQ(double(band->Objects().Items(1)->Left()), 340);
    EXPECT_EQ(double(band->Objects().Items(1)->Top()), 10);
    // Page1 still holds Memo1 and both pages belong to the same report, so the pasted memo cannot
    // keep that name.
    EXPECT_NE(band->Objects().Items(0)->Name(), QStringLiteral("Memo1")) << "a name in use is replaced";
    EXPECT_FALSE(band->Objects().Items(0)->Name().isEmpty());
    ASSERT_EQ(d.SelectedObjects()->Count(), 1) << "only objects placed on the page itself are selected";
    EXPECT_EQ(d.SelectedObjects()->Items(0), band);
    // The band and its two memos make 3; the page was empty before the paste.
    EXPECT_EQ(d.Objects().size(), 3) << "the designer's list was rebuilt";
}

// Once an object of the band is selected along with it, the selection is taken literally: Memo1
// lies on the same band but is not selected, so two elements are written instead of three.
TEST_F(ClipboardFixture, BandWithOneSelectedObjectWritesOnlyThatObject)
{
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    d.Select({find(QStringLiteral("ReportTitle1")), find(QStringLiteral("Memo2"))});
    d.Clipboard.Copy();
    const auto elements = clipElements(d.ClipText.Value);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]->Name(), QStringLiteral("TvdxReportTitle"));
    EXPECT_EQ(elements[1]->GetProp(QStringLiteral("Name")), QStringLiteral("Memo2"));
}

// The page already has its page header, so the pasted one is left out without failing the paste.
// Memo2 goes on the page itself, as its band was not copied with it, and the direct children grow
// from 2 to 3.
TEST_F(ClipboardFixture, SecondPageHeaderIsDroppedTheRestPlaced)
{
    EditingTestDesigner d(&report);
    TvdxPage *page1 = find<TvdxPage>(QStringLiteral("Page1"));
    d.SetPage(page1);
    d.Select({find(QStringLiteral("PageHeader1")), find(QStringLiteral("Memo2"))});
    d.Clipboard.Copy();
    const int before = page1->Objects().Count();
    ASSERT_TRUE(d.Clipboard.Paste());
    int headers = 0;
    for (TvdxComponent *c : page1->Objects().List())
        headers += qobject_cast<TvdxPageHeader *>(c) ? 1 : 0;
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(page1->Objects().Count(), before + 1) << "the memo is placed on the page";
    ASSERT_EQ(d.SelectedObjects()->Count(), 1);
    EXPECT_TRUE(qobject_cast<TvdxMemoView *>(d.SelectedObjects()->Items(0)));
    EXPECT_NE(d.SelectedObjects()->Items(0)->Name(), QStringLiteral("Memo2"));
}

// A copied name is kept if it is free in the target report. The other report has no Memo1, so the
// name survives and a lookup in that report finds the new object.
TEST_F(ClipboardFixture, PastingIntoANewReportKeepsTheName)
{
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    d.Select({find(QStringLiteral("Memo1"))});
    d.Clipboard.Copy();

    TvdxReport other;
    auto *page = new TvdxReportPage(&other);
    page->SetName(QStringLiteral("Page1"));
    EditingTestDesigner d2(&other);
    d2.SetPage(page);
    // Hands the recorded text to the second designer, as a clipboard shared by two designers
    // would.
    d2.ClipText = d.ClipText;
    ASSERT_TRUE(d2.Clipboard.Paste());
    ASSERT_EQ(page->Objects().Count(), 1);
    EXPECT_EQ(page->Objects().Items(0)->Name(), QStringLiteral("Memo1"));
    // trimmed() keeps the check independent of a line break around the stored text.
    EXPECT_EQ(qobject_cast<TvdxMemoView *>(page->Objects().Items(0))->Text().trimmed(), QStringLiteral("Total"));
    EXPECT_EQ(other.FindObject(QStringLiteral("Memo1")), page->Objects().Items(0));
}

// The first paste places the title band with its two memos; the next two find a title band there
// already and add just their memos, which gives 1 + 3 * 2 = 7 objects on Page2.
TEST_F(ClipboardFixture, RepeatedPastesGiveDistinctNames)
{
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    d.Select({find(QStringLiteral("ReportTitle1"))});
    d.Clipboard.Copy();
    TvdxPage *page2 = find<TvdxPage>(QStringLiteral("Page2"));
    d.SetPage(page2);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(d.Clipboard.Paste());
    const QStringList names = lowerCaseNames(&report);
    EXPECT_TRUE(allDistinct(names)) << "no two objects share a name: " << names.join(u',').toStdString();
    EXPECT_EQ(page2->AllObjects().size(), 7) << "the title band once, the memos three times";
    // A lookup by name has to lead back to the same object; if two shared a name, it would return
    // the wrong one for one of them.
    for (TvdxComponent *c : page2->AllObjects())
        EXPECT_EQ(report.FindObject(c->Name()), c) << c->Name().toStdString();
}

// A fresh name must not be one that an object later in the same paste
// already holds (in any case): renaming onto it threw out of the paste.
TEST(ClipboardNames, FreshNamesAvoidThoseOfObjectsStillBeingPasted)
{
    // No fixture here: the report is built by hand and not reloaded, and Memo1 is taken before the
    // paste begins.
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 20, 700, 60);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    EditingTestDesigner d(&report);
    d.Clipboard.ShowErrors = false;
    d.SetPage(page);
    // The first two elements carry no name and need fresh ones, while the text of the last
    // mentions MeMo2, which equals Memo2 but for letter case. A name made for the earlier memo
    // must therefore avoid those still to come as well as those in the report.
    d.ClipText.SetText(QStringLiteral("#VD3 clipboard#\n\r<TvdxReportTitle Height=\"100\"/>"
                                      "<TvdxMemoView Width=\"700\" Height=\"30\"/>"
                                      "<TvdxPageHeader Name=\"Phgemo\"3Name=\"MeMo2\" Left=\"120\" Top=\"-0\"5\"20\"/>"));
    // The return value is not checked: what counts is that nothing is thrown and that no two names
    // clash afterwards, whatever was placed.
    EXPECT_NO_THROW(d.Clipboard.Paste()) << d.Clipboard.LastError().toStdString();
    const QStringList names = lowerCaseNames(&report);
    EXPECT_TRUE(allDistinct(names)) << "no two objects share a name: " << names.join(u',').toStdString();
}

// One clipboard text, a band with two memos, is pasted on three kinds of page and each takes its
// own part: the dialog page nothing, the dot-matrix page the band, the data page the memos. The
// result of Paste says that designer objects were on the clipboard, not that one was placed.
TEST_F(ClipboardFixture, PageKindsTakeOnlyWhatTheyHold)
{
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    d.Select({find(QStringLiteral("ReportTitle1"))});
    d.Clipboard.Copy();

    TvdxPage *dialog = find<TvdxPage>(QStringLiteral("DialogPage1"));
    d.SetPage(dialog);
    ASSERT_TRUE(d.Clipboard.Paste()) << "designer objects were held, though none fit";
    EXPECT_EQ(dialog->Objects().Count(), 0);
    ASSERT_EQ(d.SelectedObjects()->Count(), 1);
    EXPECT_EQ(d.SelectedObjects()->Items(0), dialog) << "with nothing placed the page is selected";

    TvdxPage *dmp = find<TvdxPage>(QStringLiteral("DMPPage1"));
    d.SetPage(dmp);
    ASSERT_TRUE(d.Clipboard.Paste());
    ASSERT_EQ(dmp->Objects().Count(), 1) << "a dot-matrix page takes the band, not the memos";
    EXPECT_TRUE(qobject_cast<TvdxBand *>(dmp->Objects().Items(0)));
    EXPECT_EQ(dmp->Objects().Items(0)->Objects().Count(), 0);

    // SetUp makes no data page, so it is searched for by class instead of by name. Its objects are
    // counted first because it need not be empty.
    TvdxPage *data = nullptr;
    for (int i = 0; i < report.PagesCount(); ++i)
        if (qobject_cast<TvdxDataPage *>(report.Pages(i)))
            data = report.Pages(i);
    ASSERT_TRUE(data);
    const int dataBefore = data->Objects().Count();
    d.SetPage(data);
    ASSERT_TRUE(d.Clipboard.Paste());
    EXPECT_EQ(data->Objects().Count(), dataBefore + 2) << "a data page takes the memos but not the band";

    struct Case {
        const QMetaObject *page;
        const QMetaObject *cls;
        bool accepted;
    };
    // Asks the rule directly, without a clipboard. A dot-matrix memo is refused on a report page
    // and a plain memo on a dot-matrix page, so neither passes for the other.
    const Case cases[] = {
        {&TvdxReportPage::staticMetaObject, &TvdxMemoView::staticMetaObject, true},
        {&TvdxReportPage::staticMetaObject, &TvdxReportTitle::staticMetaObject, true},
        {&TvdxReportPage::staticMetaObject, &TvdxDMPMemoView::staticMetaObject, false},
        {&TvdxReportPage::staticMetaObject, &TvdxDialogControl::staticMetaObject, false},
        {&TvdxReportPage::staticMetaObject, &TvdxReportPage::staticMetaObject, false},
        {&TvdxReportPage::staticMetaObject, &TvdxReport::staticMetaObject, false},
        {&TvdxDMPPage::staticMetaObject, &TvdxDMPMemoView::staticMetaObject, true},
        {&TvdxDMPPage::staticMetaObject, &TvdxDMPCommand::staticMetaObject, true},
        {&TvdxDMPPage::staticMetaObject, &TvdxMemoView::staticMetaObject, false},
        {&TvdxDialogPage::staticMetaObject, &TvdxDialogControl::staticMetaObject, true},
        {&TvdxDialogPage::staticMetaObject, &TvdxMemoView::staticMetaObject, false},
        {&TvdxDataPage::staticMetaObject, &TvdxDialogComponent::staticMetaObject, true},
        {&TvdxDataPage::staticMetaObject, &TvdxShapeView::staticMetaObject, true},
        {&TvdxDataPage::staticMetaObject, &TvdxDMPMemoView::staticMetaObject, false},
        {&TvdxDataPage::staticMetaObject, &TvdxReportTitle::staticMetaObject, false},
    };
    for (const Case &c : cases) {
        // newInstance needs an invokable constructor and matches the argument by its type name, so
        // Q_ARG must name the type as the constructor declares it; otherwise the result is null.
        // The page gets no owner, so the unique_ptr deletes it.
        std::unique_ptr<QObject> page(c.page->newInstance(Q_ARG(TvdComponent *, nullptr)));
        ASSERT_TRUE(page) << c.page->className();
        EXPECT_EQ(TvdxClipboard::PageAccepts(qobject_cast<TvdxPage *>(page.get()), c.cls), c.accepted)
            << c.page->className() << " " << c.cls->className();
    }
}

// Text without the exact header is left to the designer: PasteAvailable then follows the
// designer's own flag, and Paste calls its hook and returns false.
TEST_F(ClipboardFixture, OtherTextGoesToTheDesignersHooks)
{
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    d.ClipText.SetText(QStringLiteral("#vd3 clipboard#\n\r<TvdxMemoView Name=\"X\"/>"));
    EXPECT_FALSE(d.Clipboard.PasteAvailable()) << "the header is compared with its letter case";
    d.InternalPasteAvailable = true;
    EXPECT_TRUE(d.Clipboard.PasteAvailable());
    const int before = objectCount(QStringLiteral("Page1"));
    EXPECT_FALSE(d.Clipboard.Paste());
    EXPECT_EQ(d.InternalPastes, 1);
    EXPECT_EQ(objectCount(QStringLiteral("Page1")), before);

    // A contained object (a table cell, say) is the designer's to copy.
    TvdxMemoView *memo = find<TvdxMemoView>(QStringLiteral("Memo1"));
    // Read, add one flag, write back: the memo's other style flags stay as they were.
    TvdxComponent::TvdxComponentStyle style = memo->vdComponentStyle();
    style.setFlag(TvdxComponent::csContained);
    memo->SetvdComponentStyle(style);
    d.Select({memo});
    // Taken just before the copy, so the SetText above does not matter. An unchanged count shows
    // that the copy was handed on without touching the clipboard text.
    const int writes = d.ClipText.Writes;
    d.Clipboard.Copy();
    EXPECT_EQ(d.InternalCopies, 1);
    EXPECT_EQ(d.ClipText.Writes, writes);
}

// The text refers to a picture by its index in the cache instead of carrying the image. Copy and
// paste use the same designer here, so index 1 means the same picture to both.
TEST_F(ClipboardFixture, PicturesTravelAsCacheIndexes)
{
    auto *pic = new TvdxPictureView(find<TvdxPage>(QStringLiteral("Page1")));
    pic->SetName(QStringLiteral("Picture1"));
    pic->SetBounds(10, 300, 40, 40);
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::green);
    // The inner scope below ends the writing buffer before a second one opens the same bytes for
    // reading.
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    QBuffer pb(&png);
    pb.open(QIODevice::ReadOnly);
    ASSERT_EQ(pic->LoadPictureFromStream(pb, true), vdS_OK);
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    // Has to come before the copy: the text can carry an index only once the picture has one,
    // which the next line makes sure of.
    d.ReportLoaded();
    ASSERT_EQ(pic->ImageIndex(), 1);
    d.Select({pic});
    d.Clipboard.Copy();
    EXPECT_TRUE(d.ClipText.Value.contains(QStringLiteral("ImageIndex=\"1\""))) << d.ClipText.Value.toStdString();
    EXPECT_LT(d.ClipText.Value.size(), 400) << "no picture data on the clipboard";
    // Looks at the source object after the copy: leaving the image out of the text must not switch
    // off its storing.
    EXPECT_TRUE(pic->IsPictureStored());

    TvdxPage *page2 = find<TvdxPage>(QStringLiteral("Page2"));
    d.SetPage(page2);
    ASSERT_TRUE(d.Clipboard.Paste());
    ASSERT_EQ(page2->Objects().Count(), 1);
    auto *back = qobject_cast<TvdxPictureView *>(page2->Objects().Items(0));
    ASSERT_TRUE(back);
    // 6 by 4 is the size of the image made above, so the index led to the real picture and not to
    // an empty view.
    EXPECT_EQ(back->GraphicWidth(), 6);
    EXPECT_EQ(back->GraphicHeight(), 4);
}

// Unlike a band, whose objects become elements of their own, a container is written as one element
// with its children nested in it: two bars give one root with a count of 2.
TEST_F(ClipboardFixture, ContainerTravelsWholeWithItsChildren)
{
    auto *band = find<TvdxBand>(QStringLiteral("ReportTitle1"));
    auto *composite = new TvdxBarCodeCompositeView(band);
    composite->SetName(QStringLiteral("Composite1"));
    composite->SetBounds(500, 20, 120, 60);
    composite->SetBarCount(2);
    ASSERT_EQ(composite->BarCount(), 2);
    EditingTestDesigner d(&report);
    d.SetPage(find<TvdxPage>(QStringLiteral("Page1")));
    d.Select({composite});
    d.Clipboard.Copy();
    const auto elements = clipElements(d.ClipText.Value);
    ASSERT_EQ(elements.size(), 1u) << d.ClipText.Value.toStdString();
    EXPECT_EQ(elements[0]->Name(), QStringLiteral("TvdxBarCodeCompositeView"));
    // With no name in the text the paste has to make one, which is why the pasted container is
    // checked below for a name that is not Composite1.
    EXPECT_FALSE(elements[0]->PropExists(QStringLiteral("Name"))) << "the container's element carries no name";
    EXPECT_EQ(elements[0]->Count(), 2) << "its children nested in it";
    EXPECT_FALSE(d.ClipText.Value.mid(17).contains(QLatin1Char('\n')));

    TvdxPage *page2 = find<TvdxPage>(QStringLiteral("Page2"));
    d.SetPage(page2);
    ASSERT_TRUE(d.Clipboard.Paste()) << d.Clipboard.LastError().toStdString();
    ASSERT_EQ(page2->Objects().Count(), 1);
    auto *back = qobject_cast<TvdxBarCodeCompositeView *>(page2->Objects().Items(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->BarCount(), 2);
    EXPECT_FALSE(back->Name().isEmpty());
    EXPECT_NE(back->Name(), QStringLiteral("Composite1"));
    for (TvdxComponent *c : back->Objects().List())
        EXPECT_FALSE(c->Name().isEmpty()) << "every nested object gets a name";
}

// Texts with the header that cannot be pasted whole: the report stays as it
// was and the reason is given.
TEST_F(ClipboardFixture, BadTextChangesNothingAndSaysWhy)
{
    // 200 opening and 200 closing tags balance, so the text is well formed and its depth is what
    // gets it refused.
    QString deep;
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("<TvdxMemoView>");
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("</TvdxMemoView>");
    struct Case {
        const char *what;
        QString body;
    };
    // The unknown class shows that a paste is all or nothing: the memo Fresh would be accepted by
    // itself, yet must not stay. In the UTF-8 case fromUtf8 turns the bad bytes into replacement
    // characters, and the text also ends in an unclosed tag.
    const Case cases[] = {
        {"unclosed tag", QStringLiteral("<TvdxMemoView Name=\"A\" Left=\"1\"")},
        {"unclosed element", QStringLiteral("<TvdxMemoView Name=\"A\"><TvdxMemoView/>")},
        {"stray end tag", QStringLiteral("</TvdxMemoView>")},
        {"mismatched end", QStringLiteral("<TvdxMemoView Name=\"A\"></TvdxLineView>")},
        {"unknown class after a good one",
         QStringLiteral("<TvdxMemoView Name=\"Fresh\" Left=\"0\" Top=\"0\"/><TvdxNoSuchView Name=\"B\"/>")},
        {"deep nesting", deep},
        {"invalid UTF-8", QString::fromUtf8("<TvdxMemoView Name=\"\xff\xfe\" Left=\"\xc3\"/><\xff")},
        {"not a number position", QStringLiteral("<TvdxMemoView Name=\"N\" Left=\"nan\" Top=\"0\"/>")},
    };
    for (const Case &c : cases) {
        // A new designer for each case, so LastError cannot be left over from the case before.
        EditingTestDesigner d(&report);
        TvdxPage *page = find<TvdxPage>(QStringLiteral("Page2"));
        d.SetPage(page);
        // The text of the whole report is compared, which also shows changes outside Page2, such
        // as a renamed object.
        const QByteArray before = designerTemplateText(&report);
        d.ClipText.SetText(QStringLiteral("#VD3 clipboard#\n\r") + c.body);
        // True means that the header was recognised; the failure is told by LastError.
        EXPECT_TRUE(d.Clipboard.Paste()) << c.what;
        EXPECT_EQ(designerTemplateText(&report), before) << c.what;
        EXPECT_EQ(page->Objects().Count(), 0) << c.what;
        EXPECT_TRUE(d.Clipboard.LastError().startsWith(QStringLiteral("Nothing was pasted")))
            << c.what << ": " << d.Clipboard.LastError().toStdString();
    }
}

TEST_F(ClipboardFixture, ObjectThatFailsAsItIsMadeLeavesNothingBehind)
{
    // The class must be registered before the paste, which has to find it by the name in the text.
    vdRegisterClass<TvdxPasteFailingView>();
    EditingTestDesigner d(&report);
    TvdxPage *page = find<TvdxPage>(QStringLiteral("Page2"));
    d.SetPage(page);
    const QByteArray before = designerTemplateText(&report);
    const int reportChildren = report.Objects().Count();
    // The failing element comes second, so the memo before it has to be given up too.
    d.ClipText.SetText(QStringLiteral("#VD3 clipboard#\n\r<TvdxMemoView Name=\"A\"/><TvdxPasteFailingView/>"));
    EXPECT_TRUE(d.Clipboard.Paste());
    EXPECT_TRUE(d.Clipboard.LastError().contains(QStringLiteral("cannot be made"))) << d.Clipboard.LastError().toStdString();
    // A half-made object could be left as a child of the report rather than of the page, so both
    // are counted.
    EXPECT_EQ(report.Objects().Count(), reportChildren);
    EXPECT_EQ(page->Objects().Count(), 0);
    EXPECT_EQ(designerTemplateText(&report), before);
}

// Known classes that the page does not hold are skipped and counted, whereas an unknown class
// stops the whole paste. Three refused objects give the 3 in the message, and with nothing placed
// the page itself ends up selected.
TEST_F(ClipboardFixture, PagesAndReportsAreNotPasted)
{
    EditingTestDesigner d(&report);
    TvdxPage *page = find<TvdxPage>(QStringLiteral("Page2"));
    d.SetPage(page);
    const QByteArray before = designerTemplateText(&report);
    d.ClipText.SetText(QStringLiteral("#VD3 clipboard#\n\r<TvdxReport Name=\"R\"/><TvdxReportPage Name=\"P\"/>"
                                      "<TvdxDialogPage Name=\"D\"/>"));
    EXPECT_TRUE(d.Clipboard.Paste());
    EXPECT_EQ(designerTemplateText(&report), before);
    EXPECT_EQ(page->Objects().Count(), 0);
    ASSERT_EQ(d.SelectedObjects()->Count(), 1);
    EXPECT_EQ(d.SelectedObjects()->Items(0), page);
    EXPECT_EQ(d.Clipboard.LastError(), QStringLiteral("3 of the copied objects cannot be placed on this page"));

    // A report page hidden inside a pasted container is refused as a whole.
    d.ClipText.SetText(QStringLiteral("#VD3 clipboard#\n\r<TvdxMemoView Name=\"M\"><TvdxReportPage/></TvdxMemoView>"));
    // A memo alone would fit this page, but the page nested in it rules it out, and it is not
    // placed without its child either.
    EXPECT_TRUE(d.Clipboard.Paste());
    EXPECT_EQ(designerTemplateText(&report), before);
}

} // namespace

#include "ClipboardTest.moc"
