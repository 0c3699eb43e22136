/*
 * Builds a small prepared report in memory, writes it out and reads it back into a fresh report,
 * then compares bytes, dictionary, settings and built pages. build() fills the store, saved()
 * turns it into bytes, parsed() opens those as plain XML and loaded() feeds them to another
 * report; objectLines() makes pages comparable as text. Other tests damage good bytes to tell what
 * stops a load from what only spoils a page. The rest watch which pages stay cached while others
 * are fetched, pinned or cleared.
 */
#include "StoreFixture.h"

#include "core/vdXML.h"
#include "engine/vdxTraceExport.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_styles.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_page.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QImage>
#include <cmath>
#include <functional>

namespace {

// Every object of a built page as the trace export writes it.
QStringList objectLines(TvdxComponent *c)
{
    // Walks depth first, a parent before its children, so the order of the lines shows the nesting
    // as well. The starting object gets no line of its own.
    QStringList lines;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(TvdxComponent *)> walk = [&](TvdxComponent *o) {
        for (TvdxComponent *child : o->Objects().List()) {
            lines << TvdxTraceExport::ObjectLine(child);
            walk(child);
        }
    };
    walk(c);
    return lines;
}

// Saves through the same stream call that a file would use, so two stores can be compared byte for
// byte. The store should be finished before this.
QByteArray saved(TvdxCustomPreviewPages *pages)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    pages->SaveToStream(b);
    return b.data();
}

// The element of that name under the root of a saved file.
std::unique_ptr<TvdXMLDocument> parsed(const QByteArray &bytes)
{
    auto doc = std::make_unique<TvdXMLDocument>();
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    doc->LoadFromStream(b);
    return doc;
}

} // namespace

// Adds a fixed three-page report and a way to load bytes into a second report to what the store
// fixture sets up.
struct PreparedFile : StoreFixture {
    // Three pages of the band, with five memos on it so that the alias
    // numbering has met its sentinels.
    void build()
    {
        for (int i = 3; i <= 5; ++i) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Memo%1").arg(i));
            // The lefts are 230, 290 and 350; at a width of 50 this leaves a gap of 10, so the
            // memos do not overlap.
            m->SetBounds(230 + 60 * (i - 3), 0, 50, 20);
            m->SetText(QStringLiteral("m%1").arg(i));
        }
        // The memos are on the band by now, so the dictionary of the source page names all five.
        // AddPage() then makes pages from this source.
        store().AddSourcePage(page);
        store().AddPage(page);
        // Each page gets its own band top, 20, 70 and 90, so pages read back in the wrong order
        // would show.
        placeBand(20, QStringLiteral("first"));
        // Added while the first page is the current one; tests later find it on page 1, counted
        // from 1.
        store().AddAnchor(QStringLiteral("top"));
        store().AddPage(page);
        // The markup characters test that text is escaped when written and restored when read.
        placeBand(70, QStringLiteral("second & <third>"));
        store().AddPage(page);
        placeBand(90);
        store().Finish();
    }

    // A report that loads Bytes; the load's outcome is left to the caller.
    std::unique_ptr<TvdxReport> loaded(const QByteArray &bytes, bool partial = false)
    {
        // An exception from the load passes through to the caller, and the half-loaded report is
        // freed on the way.
        auto r = std::make_unique<TvdxReport>();
        QBuffer b;
        b.setData(bytes);
        b.open(QIODevice::ReadOnly);
        r->PreviewPages()->LoadFromStream(b, partial);
        return r;
    }

    // Removed with all its files when the fixture goes.
    QTemporaryDir dir;
};

TEST_F(PreparedFile, ReportElementHoldsExactlyTheFourSettings)
{
    build();
    report.PreviewOptions()->SetOutlineVisible(true);
    report.PreviewOptions()->SetOutlineWidth(150);
    // Quotes, an ampersand and angle brackets would each break the attribute if written unescaped.
    report.ReportOptions()->SetName(QStringLiteral("Sales \"Q1\" & <more>"));
    auto doc = parsed(saved(report.PreviewPages()));
    TvdXMLItem *r = doc->Root()->FindItem("report");
    ASSERT_EQ(r->Count(), 1);
    EXPECT_EQ(r->Items(0)->Name(), "TvdxReport");
    // The whole attribute text is compared, so a setting that is added, dropped or moved fails the
    // test.
    EXPECT_EQ(r->Items(0)->Text(), "DotMatrixReport=\"0\" PreviewOptions.OutlineVisible=\"1\" "
                                   "PreviewOptions.OutlineWidth=\"150\" ReportOptions.Name=\"" +
                                       EscapeXMLAttr("Sales \"Q1\" & <more>") + "\"");

    // The same settings must reach the options of the report that loads the file.
    auto other = loaded(saved(report.PreviewPages()));
    EXPECT_TRUE(other->PreviewOptions()->OutlineVisible());
    EXPECT_EQ(other->PreviewOptions()->OutlineWidth(), 150);
    EXPECT_EQ(other->ReportOptions()->Name(), "Sales \"Q1\" & <more>");
}

TEST_F(PreparedFile, DictionaryIsSortedWithItsSentinelsAndEscaped)
{
    build();
    const QByteArray bytes = saved(report.PreviewPages());
    auto doc = parsed(bytes);
    TvdXMLItem *d = doc->Root()->FindItem("dictionary");
    QStringList names;
    for (int i = 0; i < d->Count(); ++i)
        names << d->Items(i)->Name();
    // Sorted by character code: b before m, and digits before letters, so mA comes after m5. The
    // sentinels m0 and mA frame the five memo aliases; the single band has only b1.
    EXPECT_EQ(names, (QStringList{"b1", "m0", "m1", "m2", "m3", "m4", "m5", "mA"}));
    EXPECT_TRUE(bytes.contains("<m1 name=\"Page0.Memo1\"/>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<m0 name=\"\"/>"));
    EXPECT_TRUE(bytes.contains("<b1 name=\"Page0.MasterData1\"/>"));

    auto other = loaded(bytes);
    // The dictionary is reached through the concrete class. The cast to a reference throws if the
    // report holds another kind of store.
    auto &theirs = dynamic_cast<TvdxPreviewPages &>(*other->PreviewPages());
    EXPECT_EQ(theirs.Dictionary().Names(), names);
    // The sentinels have empty names and stand for no object, so a lookup gives null and the load
    // still succeeds.
    EXPECT_EQ(theirs.Dictionary().GetObject("m0"), nullptr);
    EXPECT_EQ(theirs.Dictionary().GetObject("mA"), nullptr);
    ASSERT_NE(theirs.Dictionary().GetObject("m4"), nullptr);
    EXPECT_EQ(theirs.Dictionary().GetObject("m4")->Name(), "Memo4");

    // The name is an attribute: other spacing and character references read alike.
    QByteArray spaced = bytes;
    // &#46; is the character reference for a dot, so the value still reads Page0.Memo1.
    spaced.replace("<m1 name=\"Page0.Memo1\"/>", "<m1   name=\"Page0&#46;Memo1\" />");
    auto third = loaded(spaced);
    auto &pages3 = dynamic_cast<TvdxPreviewPages &>(*third->PreviewPages());
    ASSERT_NE(pages3.Dictionary().GetObject("m1"), nullptr);
    EXPECT_EQ(pages3.Dictionary().GetObject("m1")->Name(), "Memo1");
}

TEST_F(PreparedFile, SaveLoadSaveIsByteIdenticalAndPagesBuildAlike)
{
    build();
    const QByteArray first = saved(report.PreviewPages());
    EXPECT_EQ(first.count("ld=\"0\""), 1);
    auto other = loaded(first);
    TvdxCustomPreviewPages *theirs = other->PreviewPages();
    ASSERT_EQ(theirs->Count(), 3);
    // Compared before any page is built from the loaded store, so the bytes show what the load
    // itself kept.
    EXPECT_EQ(saved(theirs), first);
    for (int i = 0; i < 3; ++i) {
        TvdxReportPage *a = store().GetPage(i);
        ASSERT_NE(a, nullptr);
        const QStringList mine = objectLines(a);
        TvdxReportPage *b = theirs->GetPage(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(objectLines(b), mine) << "page " << i;
        // The band and its five memos. Without this count, two pages that both came out empty
        // would agree.
        EXPECT_EQ(mine.size(), 6);
    }
    // The anchor was added as "top", so the lookup ignores case.
    EXPECT_EQ(theirs->GetAnchorPage("TOP"), 1);
    EXPECT_TRUE(objectLines(theirs->GetPage(1)).join('\n').contains("second & <third>"));
}

TEST_F(PreparedFile, PartialLoadingFromAFileTheStoreKeeps)
{
    build();
    const QString file = dir.filePath("three.vp3");
    store().SaveToFile(file);
    // Called on the spot, so the QFile closes before the store opens the same path.
    const QByteArray first = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_EQ(first, saved(report.PreviewPages()));

    TvdxReport other;
    auto &theirs = dynamic_cast<TvdxPreviewPages &>(*other.PreviewPages());
    // Set before the load, so the small cache holds from the first page on.
    other.PreviewOptions()->SetPagesInCache(1);
    // The last argument asks for partial loading; the middle one decides whether a missing file
    // throws.
    ASSERT_TRUE(theirs.LoadFromFile(file, false, true));
    // Right after a partial load one page item is still unread. Fetching page 2 below has to read
    // it from the file.
    EXPECT_FALSE(theirs.PagesItem()->Items(2)->Loaded());
    EXPECT_TRUE(theirs.PagesItem()->Items(1)->Loaded());
    ASSERT_NE(theirs.GetPage(2), nullptr);
    EXPECT_EQ(objectLines(theirs.GetPage(2)), objectLines(store().GetPage(2)));

    // Page 0 pinned stays beside page 1; page 2 then evicts page 1.
    theirs.GetPage(0);
    // LockPage() takes no page number: it pins the page fetched last, so nothing may be fetched
    // between the two calls.
    theirs.LockPage();
    theirs.GetPage(1);
    EXPECT_TRUE(theirs.PageCached(0));
    EXPECT_TRUE(theirs.PageCached(1));
    theirs.GetPage(2);
    EXPECT_TRUE(theirs.PageCached(0));
    EXPECT_FALSE(theirs.PageCached(1));
    // Ends the pin taken by LockPage() above.
    theirs.UnlockPage();

    // Written over its own source: the unread page comes through.
    theirs.SaveToFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
}

TEST_F(PreparedFile, MissingFileAnswersFalseAndLeavesTheStoreEmpty)
{
    build();
    // The store is full at this point, so the checks below prove that a failed load also removes
    // the old pages and source pages.
    EXPECT_FALSE(store().LoadFromFile(dir.filePath("none.vp3")));
    EXPECT_EQ(store().Count(), 0);
    EXPECT_TRUE(store().SourcePages().isEmpty());
    // With the second argument true the same failure is thrown instead of answered.
    EXPECT_THROW(store().LoadFromFile(dir.filePath("none.vp3"), true), Exception);
}

TEST_F(PreparedFile, StylesAreReadWhereverTheyStand)
{
    build();
    auto *style = report.Styles()->Add();
    style->SetName(QStringLiteral("Title"));
    report.Styles()->SetStyleBookMode(TvdxStyles::fsbPreview);
    // build() finished the store before the style existed; finishing again takes the style in.
    store().Finish();
    ASSERT_TRUE(store().IsStylesActive());
    const QByteArray bytes = saved(report.PreviewPages());
    ASSERT_TRUE(bytes.contains("<styles"));

    // Moved to the front of the root.
    auto doc = parsed(bytes);
    TvdXMLItem *root = doc->Root();
    TvdXMLItem *styles = root->Items(root->Find("styles"));
    // The item is already a child of the root, so this changes its place and not the number of
    // items.
    root->InsertItem(0, styles);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    doc->SaveToStream(b);
    // The same checks run on both orders, and each loaded report must also be able to save itself
    // again.
    for (const QByteArray &file : {bytes, b.data()}) {
        auto other = loaded(file);
        EXPECT_TRUE(other->PreviewPages()->IsStylesActive());
        EXPECT_NE(other->PreviewPages()->FindStyle("Title"), nullptr);
        EXPECT_FALSE(saved(other->PreviewPages()).isEmpty());
    }
}

// Untrusted files: an error that says what is wrong, or a page that does not
// build; never a crash, a hang or a huge allocation.
TEST_F(PreparedFile, BadFilesGiveAnErrorOrAPageThatDoesNotBuild)
{
    build();
    const QByteArray good = saved(report.PreviewPages());
    struct Case {
        const char *what;
        QByteArray from, to;
        bool loads;
    };
    // 5000 levels take only 45,000 bytes, 4 for each opening and 5 for each closing tag, so a
    // small file asks for very deep recursion.
    const QByteArray deep = QByteArray("<m1>").repeated(5000) + QByteArray("</m1>").repeated(5000);
    // Damage to the root, the XML or the dictionary must stop the load. Damage inside the page
    // records is met when a page is built, so there the load succeeds.
    const Case cases[] = {
        {"page of no source page", "page0>", "page-1>", true},
        {"source page out of range", "page0>", "page99999>", true},
        {"unknown alias", "<m1 ", "<zz9 ", true},
        {"report class as record", "<m1 ", "<TvdxReport ", true},
        {"page class as record", "<m2 ", "<TvdxReportPage ", true},
        {"bad numbers", "t=\"70\"", "t=\"7e999999\" l=\"abc\" w=\"-nan\"", true},
        {"deep nesting", "</b1>", deep + "</b1>", true},
        {"dictionary names a missing page", "name=\"Page0.Memo1\"", "name=\"Page7.Memo1\"", false},
        {"dictionary names a missing object", "name=\"Page0.Memo1\"", "name=\"Page0.Nothing\"", false},
        {"dictionary name of the wrong form", "name=\"Page0.Memo1\"", "name=\"Memo1\"", false},
        {"dictionary page index not a number", "name=\"Page0.Memo1\"", "name=\"PageX.Memo1\"", false},
        {"another root", "<preparedreport>", "<report2>", false},
        {"malformed", "</previewpages>", "</previewpage>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bad = good;
        // Each case has to find its text; otherwise the undamaged file would be tested.
        ASSERT_TRUE(bad.contains(c.from));
        // Only the first match is replaced, which leaves the other pages whole. For "page0>" the
        // first closing tag is renamed as well, so the XML stays well formed and the load gets as
        // far as the page number.
        bad.replace(bad.indexOf(c.from), c.from.size(), c.to);
        // A renamed element is renamed where it closes too.
        if (c.from == "page0>")
            bad.replace(bad.indexOf("</page0>"), 8, "</" + c.to);
        auto r = std::make_unique<TvdxReport>();
        QBuffer b;
        b.setData(bad);
        b.open(QIODevice::ReadOnly);
        if (!c.loads) {
            // Only the library's own Exception counts as a proper refusal; another type escapes
            // and fails the test.
            try {
                r->PreviewPages()->LoadFromStream(b);
                ADD_FAILURE() << "loaded";
            } catch (const Exception &e) {
                EXPECT_FALSE(e.message().isEmpty());
            }
            // A refused file must not leave some of its pages behind.
            EXPECT_EQ(r->PreviewPages()->Count(), 0);
            continue;
        }
        ASSERT_NO_THROW(r->PreviewPages()->LoadFromStream(b));
        // GetPage() may answer null for a damaged page, which is accepted. A page that does build
        // must not hold a report as one of its objects.
        for (int i = 0; i < r->PreviewPages()->Count(); ++i)
            if (TvdxReportPage *p = r->PreviewPages()->GetPage(i)) {
                for (TvdxComponent *o : p->AllObjects())
                    EXPECT_EQ(qobject_cast<TvdxReport *>(o), nullptr);
            }
        // The export goes over the same pages again, so it too has to cope with one that does not
        // build. Its answer is not checked.
        TvdxTraceExport trace;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        trace.SetStream(&out);
        r->PreviewPages()->Export(&trace);
    }
}

// Coordinates and sizes a file holds beyond any page are held within range
// as the page builds, and each such value is one of the file's errors.
TEST_F(PreparedFile, StoredSizesOutOfRangeAreHeldAndReported)
{
    const QByteArray bytes =
        vdtest::readFile(QStringLiteral(VD_SOURCE_DIR "/fuzz/corpus/fuzz_prepared_report/bad_pages.vp3"));
    ASSERT_FALSE(bytes.isEmpty());
    TvdxReport r;
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    ASSERT_NO_THROW(r.PreviewPages()->LoadFromStream(b));
    TvdxReportPage *p = nullptr;
    // Takes the first page that builds and is wider than 1000, which passes over the pages of
    // usual size.
    for (int i = 0; i < r.PreviewPages()->Count() && !p; ++i)
        if (TvdxReportPage *built = r.PreviewPages()->GetPage(i); built && built->PaperWidth() > 1000)
            p = built;
    ASSERT_NE(p, nullptr);
    EXPECT_LE(double(p->PaperWidth()), 1e7);
    // The width must still be huge: the value is held at a limit and not swapped for a common page
    // size.
    EXPECT_GT(double(p->Width()), 1e6);
    EXPECT_LE(double(p->Width()), 1e8);
    for (TvdxComponent *o : p->AllObjects())
        for (const long double v : {o->Left(), o->Top(), o->Width(), o->Height()})
            EXPECT_TRUE(std::isfinite(double(v)) && std::fabs(double(v)) <= 1e7) << double(v);
    const QString errors = r.Errors().join(u'\n');
    // The message quotes the stored value and the property, so a user can find the place in the
    // file.
    EXPECT_TRUE(errors.contains(QStringLiteral("1e308")) && errors.contains(QStringLiteral("PaperWidth")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("-1e300"))) << errors.toStdString();
    // Drawn at any scale, the page's rectangles stay within int.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    // A coordinate held at 1e7 becomes 4e8 at scale 40, below the int limit of 2147483647. The
    // fourth page is drawn if there is one, else the first.
    for (const double scale : {1e-5, 1.0, 40.0})
        r.PreviewPages()->DrawPage(r.PreviewPages()->Count() > 3 ? 3 : 0, canvas, scale, scale, 0, 0);
}

TEST_F(PreparedFile, PinHandleKeepsItsPageThroughOtherFetches)
{
    build();
    report.PreviewOptions()->SetPagesInCache(1);
    {
        // With room for one page, the three fetches below would push page 0 out if it were not
        // pinned. The inner scope ends the pin.
        TvdxPinnedPage pin(store(), 0);
        ASSERT_NE(pin.Page(), nullptr);
        const QStringList lines = objectLines(pin.Page());
        store().GetPage(1);
        store().GetPage(2);
        store().GetPage(1);
        // The handle is asked again instead of using a pointer taken before the fetches.
        ASSERT_NE(pin.Page(), nullptr);
        EXPECT_EQ(objectLines(pin.Page()), lines);
        EXPECT_TRUE(store().PageCached(0));
    }
    // Unpinned, it goes like any other page (one eviction per build).
    store().GetPage(2);
    store().GetPage(1);
    EXPECT_FALSE(store().PageCached(0));
    // The report has three pages, so index 9 has none: the handle is empty and does not throw.
    TvdxPinnedPage none(store(), 9);
    EXPECT_EQ(none.Page(), nullptr);
    // Cleared under the handle: the handle answers none.
    TvdxPinnedPage pin(store(), 1);
    store().Clear();
    EXPECT_EQ(pin.Page(), nullptr);
}
