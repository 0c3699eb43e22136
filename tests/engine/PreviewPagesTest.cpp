/*
 * Exercises the store of prepared report pages through its public calls and then reads the XML
 * records it keeps. A source page is registered first and its objects get short aliases. Pages and
 * bands added afterwards are stored as records named by those aliases and holding the differences,
 * and GetPage builds live objects back from source and record. A page without a registered source
 * is stored whole instead, so AddSourcePage comes before AddPage in most tests. The engine's state
 * (pass, CurY, Running) and the store's CurPage steer what gets written and where.
 */
#include "common/TestSupport.h"
#include "StoreFixture.h"

#include "core/vdFormatSettings.h"
#include "report/vdxClass_options.h"

#include <algorithm>
#include <vector>

using Store = StoreFixture;

// The two pages show both sides of a record: page 0 is written with the band as placed by the
// fixture, page 1 after the band has moved and its text has changed. Both are keyed by alias,
// which is how a record finds its source object again.
TEST_F(Store, SourcePageGivesAliasesAndRecordsOfDifferences)
{
    store().AddSourcePage(page);
    ASSERT_EQ(store().SourcePages().size(), 1);
    EXPECT_EQ(band->AliasName(), "b1");
    EXPECT_EQ(memo1->AliasName(), "m1");
    EXPECT_EQ(memo2->AliasName(), "m2");
    EXPECT_EQ(store().Dictionary().GetSourceName("m2"), "Page0.Memo2");
    // The alias is stored as m1, so looking up M1 also proves that the dictionary ignores case.
    TvdxComponent *src = store().Dictionary().GetObject("M1");
    ASSERT_NE(src, nullptr);
    // The template and its copy in the source page point at each other. Writing goes from template
    // to copy, so the link has to hold in both directions.
    EXPECT_EQ(src->OriginalComponent(), memo1);
    EXPECT_EQ(memo1->OriginalComponent(), src);
    EXPECT_TRUE(src->BaseName().startsWith("TvdxMemoView"));

    addPages(1);
    TvdXMLItem *p0 = pageItem(0);
    EXPECT_EQ(p0->Name(), "page0");
    ASSERT_EQ(p0->Count(), 1);
    EXPECT_EQ(p0->Items(0)->Name(), "b1");
    ASSERT_EQ(p0->Items(0)->Count(), 2);
    EXPECT_EQ(p0->Items(0)->Items(0)->Name(), "m1");

    store().AddPage(page);
    placeBand(50, QStringLiteral("changed"));
    TvdXMLItem *rec = pageItem(1)->Items(0);
    EXPECT_EQ(rec->GetProp("t"), "50");
    EXPECT_TRUE(rec->Items(0)->Text().contains("changed"));
}

TEST_F(Store, SentinelsOnceFourAliasesExist)
{
    // A dictionary of its own keeps the fixture's aliases out of the counts. One object serves for
    // all entries, because only the names matter here.
    TvdxDictionary d;
    TvdxComponent *o = memo1;
    EXPECT_EQ(d.AddUnique("m", "Page0.A", o), "m1");
    EXPECT_EQ(d.AddUnique("m", "Page0.B", o), "m2");
    EXPECT_EQ(d.AddUnique("b", "Page0.C", o), "b1");
    EXPECT_EQ(d.AddUnique("p", "Page0.D", o), "p1");
    EXPECT_EQ(d.Names(), (QStringList{"b1", "m1", "m2", "p1"}));
    // Four names: the next alias of a base brings its two sentinels.
    EXPECT_EQ(d.AddUnique("m", "Page0.E", o), "m3");
    // The sentinels close off the numbers of a base: in sorted order 0 comes before the digits 1
    // to 9, and a letter comes after them. Hence m0, m1, m2, m3, mA.
    EXPECT_EQ(d.Names(), (QStringList{"b1", "m0", "m1", "m2", "m3", "mA", "p1"}));
    EXPECT_EQ(d.AddUnique("m", "Page0.F", o), "m4");
    // The second request past the limit must find m0 already there and not insert it again.
    EXPECT_EQ(d.Names().count("m0"), 1);
    // The dictionary is past four names by now, so the base l gets its sentinels together with its
    // very first alias.
    EXPECT_EQ(d.AddUnique("l", "Page0.G", o), "l1");
    EXPECT_TRUE(d.Names().contains("l0"));
    // A sentinel stands for no object.
    EXPECT_EQ(d.GetSourceName("m0"), "");
    // Sentinels and unknown names answer alike, with a null object and an empty source name, so a
    // caller can't tell them apart by lookup.
    EXPECT_EQ(d.GetObject("mA"), nullptr);
    EXPECT_EQ(d.GetObject("zz9"), nullptr);
    EXPECT_EQ(d.GetSourceName("zz9"), "");
}

namespace {
// The aliases as a plain sorted list makes them: every name kept in
// case-insensitive order, the start of a base's search counted between its
// sentinels.
struct SortedAliases {
    QStringList names;
    // Returns the position of the name, or the place where it would have to be inserted if found
    // comes back false. Both add and addUnique depend on that second meaning.
    int at(const QString &name, bool &found) const
    {
        const auto it = std::lower_bound(names.begin(), names.end(), name, [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        found = it != names.end() && it->compare(name, Qt::CaseInsensitive) == 0;
        return int(it - names.begin());
    }
    // A name already present in any case is ignored, so the first spelling stays in the list.
    void add(const QString &name)
    {
        bool found;
        const int i = at(name, found);
        if (!found)
            names.insert(i, name);
    }
    // Looks for a free number near the count of names already in the base's range, then walks to
    // the nearest gap above a used number. Below four names it simply counts up from 1.
    QString addUnique(const QString &base)
    {
        bool found;
        auto present = [&](int n) {
            at(base + QString::number(n), found);
            return found;
        };
        int n = 1;
        if (names.size() >= 4) {
            add(base + "0");
            add(base + "A");
            // Counts what lies between the sentinels, whether it is a number of this base or not.
            // With m0, m1, m2, m5, mA the indexes differ by 4, so n starts at 3.
            n = at(base + "A", found) - at(base + "0", found) - 1;
            // Gaps and stray names make the count too high, so step down to a number in use. In
            // the example m3 is absent and m2 present, which leaves n at 2.
            while (n > 0 && !present(n))
                --n;
        }
        // Steps up to the first free number: from 2 to 3 in the example. If the range was empty n
        // is 0, the sentinel itself counts as present, and the result is 1.
        while (present(n))
            ++n;
        add(base + QString::number(n));
        return base + QString::number(n);
    }
};
} // namespace

// Each step either adds a name as a loaded file does ("+name") or asks for
// the next alias of a base; every alias and the sorted names match the list.
TEST_F(Store, AliasesMatchTheSortedListWhateverTheOrder)
{
    // The sequences are chosen to upset the count between the sentinels, since that count decides
    // where the search for a free number begins.
    const std::vector<QStringList> cases = {
        // Many of one base among others: the numbers pass 9, 99 and 999.
        [] {
            QStringList s;
            // The test for 7 comes first, so a multiple of both, such as 77, asks for b.
            for (int i = 0; i < 1200; ++i)
                s << (i % 7 == 0 ? "b" : i % 11 == 0 ? "p" : "m");
            return s;
        }(),
        // A loaded dictionary with gaps, its sentinels and a stray name in range.
        {"+m1", "+m2", "+m5", "+m0", "+mA", "+b1", "m", "m", "m", "m", "+m_x", "m", "b"},
        // Bases differing in case share their aliases.
        {"m", "M", "b", "p", "M", "m", "+M9", "m", "M"},
        // One base the prefix of another, and the empty base.
        {"m", "m1", "m", "m1", "m", "", "m1", "", "m", "+m1A", "m1", "", "m"},
        // Names between the sentinels that are no numbers.
        {"+m:1", "+m@", "+m9z", "+ma", "+m", "m", "m", "m", "+m10", "m", "m"},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        // Both sides start empty for each case, so no case depends on the one before it.
        TvdxDictionary d;
        SortedAliases list;
        for (const QString &step : cases[c]) {
            // An empty step has no plus sign and therefore asks for an alias of the empty base,
            // which is a bare number.
            if (step.startsWith('+')) {
                d.Add(step.mid(1), "Page0." + step.mid(1), memo1);
                list.add(step.mid(1));
            } else
                ASSERT_EQ(d.AddUnique(step, "Page0.X", memo1), list.addUnique(step)) << "case " << c;
        }
        // Equal aliases alone would not show a sentinel or stray name put in the wrong place, so
        // the whole sorted list is compared as well.
        EXPECT_EQ(d.Names(), list.names) << "case " << c;
        EXPECT_EQ(d.NamesCount(), list.names.size()) << "case " << c;
    }
}

// The first two pages always stay in memory; only pages from index 2 on may be swapped out. Of
// four pages that makes two, which is also how often the mark appears in the XML.
TEST_F(Store, PagesFromTheThirdOnAreUnloadable)
{
    store().AddSourcePage(page);
    addPages(4);
    EXPECT_EQ(store().Count(), 4);
    EXPECT_FALSE(pageItem(0)->Unloadable());
    EXPECT_FALSE(pageItem(1)->Unloadable());
    EXPECT_TRUE(pageItem(2)->Unloadable());
    EXPECT_EQ(xml().count("ld=\"0\""), 2);
}

TEST_F(Store, WriteOverReusesThePageAndNumbersOnlyNewPages)
{
    store().AddSourcePage(page);
    addPages(2);
    // Stepping back before the first page makes the next AddPage move on to page 0 and reuse it,
    // because the action in force is to write over.
    store().CurPage = -1;
    store().AddPage(page);
    EXPECT_EQ(store().Count(), 2);
    EXPECT_EQ(store().CurPage, 0);
    // The reused page keeps the number it already has. A second entry for it would shift the
    // numbers of the pages behind it.
    EXPECT_EQ(store().RootItem("logicalpagenumbers")->Count(), 2);
    // The add action holds for a single page: AddPage appends at the end and then puts the action
    // back to write over.
    store().AddPageAction = apAdd;
    store().AddPage(page);
    EXPECT_EQ(store().Count(), 3);
    EXPECT_EQ(store().CurPage, 2);
    EXPECT_EQ(store().AddPageAction, apWriteOver);
}

TEST_F(Store, PageOfNoSourcePageIsStoredWhole)
{
    store().AddSourcePage(page);
    TvdxReportPage other;
    other.SetBounds(0, 0, 300, 200);
    // This page was never registered, so there is nothing to record differences against and the
    // record takes the class name.
    store().AddPage(&other);
    EXPECT_EQ(pageItem(0)->Name(), "TvdxReportPage");
    // The band does have an alias from its own source page, yet on this page it is written by
    // class name, and so are its children.
    store().AddObject(band);
    TvdXMLItem *rec = pageItem(0)->Items(0);
    EXPECT_EQ(rec->Name(), "TvdxBand");
    EXPECT_EQ(rec->Items(0)->Name(), "TvdxMemoView");
    TvdxReportPage *built = store().GetPage(0);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->Objects().Count(), 1);
    EXPECT_EQ(built->Objects()[0]->Objects().Count(), 2);
    EXPECT_EQ(built->Objects()[0]->Objects()[1]->Left(), 120);
}

TEST_F(Store, InvisibleObjectsAndObjectsWithoutSourceObject)
{
    store().AddSourcePage(page);
    store().AddPage(page);
    // A hidden object leaves no record at all, so the band's two records below are the first memo
    // and the extra one.
    memo2->SetVisible(false);
    auto *extra = new TvdxMemoView(band); // made after the source page: no source object
    extra->SetName(QStringLiteral("Extra"));
    extra->SetText(QStringLiteral("runtime"));
    store().AddObject(band);
    TvdXMLItem *rec = pageItem(0)->Items(0);
    ASSERT_EQ(rec->Count(), 2);
    EXPECT_EQ(rec->Items(0)->Name(), "m1");
    EXPECT_EQ(rec->Items(1)->Name(), "TvdxMemoView");
    EXPECT_TRUE(rec->Items(1)->Text().contains("runtime"));

    // Registering the late object gives it the next free alias, as m1 and m2 are taken, and a
    // source object to compare with from then on.
    store().AddToSourcePage(extra);
    EXPECT_EQ(extra->AliasName(), "m3");
    EXPECT_NE(extra->OriginalComponent(), nullptr);
    EXPECT_TRUE(store().Dictionary().GetSourceName("m3").startsWith("Page0."));
}

// On a pass that is not final the store records position but not text. The changed text must
// therefore be missing while the new top is there.
TEST_F(Store, FirstPassWritesOnlyBaseDifferences)
{
    store().AddSourcePage(page);
    report.Engine()->FinalPass = false;
    store().AddPage(page);
    placeBand(40, QStringLiteral("text of the first pass"));
    TvdXMLItem *rec = pageItem(0)->Items(0);
    EXPECT_EQ(rec->GetProp("t"), "40");
    EXPECT_FALSE(rec->Items(0)->Text().contains("first pass"));
}

TEST_F(Store, FirstPassPagesClearedKeepAnchorsAndNumbers)
{
    store().AddSourcePage(page);
    // BeginPass notes how far the store has been filled. ClearFirstPassPages goes back to that
    // point, so the call has to come before the first page of the pass.
    store().BeginPass();
    addPages(2);
    store().AddAnchor("a");
    store().Outline()->AddItem("o", 0);
    store().ClearFirstPassPages();
    EXPECT_EQ(store().Count(), 0);
    EXPECT_EQ(store().CurPage, -1);
    // Anchors and logical page numbers outlive the clearing, while the outline is cut back along
    // with the pages.
    EXPECT_EQ(store().RootItem("anchors")->Count(), 1);
    EXPECT_EQ(store().RootItem("logicalpagenumbers")->Count(), 2);
    EXPECT_EQ(store().RootItem("outline")->Count(), 0);

    // A pass that starts on a non-empty store trims back to its marks.
    addPages(1);
    // The mark is set with one page holding one band. The band at 60 still lands on that page, so
    // clearing has to shorten page 0 to one record as well as drop the two pages added later.
    store().BeginPass();
    placeBand(60);
    addPages(2);
    store().ClearFirstPassPages();
    EXPECT_EQ(store().Count(), 1);
    EXPECT_EQ(pageItem(0)->Count(), 1);
    EXPECT_EQ(store().CurPage, 0);
}

TEST_F(Store, CutAndPasteMoveRecordsByTheFirstOnesPlace)
{
    store().AddSourcePage(page);
    addPages(1);
    placeBand(50);
    placeBand(80);
    // The position counts the records that stay. Position 1 keeps the first band and moves those
    // at 50 and 80 into the holding item.
    store().CutObjects(1);
    EXPECT_EQ(store().GetCurPosition(), 1);
    EXPECT_EQ(store().RootItem("cutted")->Count(), 2);
    store().AddPage(page);
    // The first record lands at the paste point and the others keep their distance to it: 50
    // becomes 10, and 80 becomes 80 - 50 + 10 = 40.
    store().PasteObjects(0, 10);
    // Pasting also removes the holding item, so that cut records don't remain in the document.
    EXPECT_EQ(store().XMLDoc()->Root()->Find("cutted"), -1);
    TvdXMLItem *p1 = pageItem(1);
    ASSERT_EQ(p1->Count(), 2);
    EXPECT_EQ(p1->Items(0)->GetProp("t"), "10");
    EXPECT_EQ(p1->Items(1)->GetProp("t"), "40");
    // Nothing moves sideways here, so the record must not gain a left of its own.
    EXPECT_FALSE(p1->Items(0)->PropExists("l"));
    store().DeleteObjects(1);
    EXPECT_EQ(store().GetCurPosition(), 1);
    // Nothing cut: only the holding item would go.
    store().PasteObjects(5, 5);
    EXPECT_EQ(store().GetCurPosition(), 1);
}

TEST_F(Store, PastedNullBandLeftOfZeroKeepsItsLeft)
{
    // A null page gives an empty page record, enough to paste into without any source page.
    store().AddPage(nullptr);
    TvdXMLItem *cut = store().RootItem("cutted");
    // The cut is written by hand to get values the store would not normally produce: a null band
    // in front, a comma as decimal separator and blanks around a number.
    cut->Add("TvdxNullBand")->SetText(R"(l="5" t="7")");
    cut->Add("m1")->SetText(R"(l="3,5" t=" 9 ")");
    store().PasteObjects(0, 100);
    TvdXMLItem *p = pageItem(0);
    ASSERT_EQ(p->Count(), 2);
    // With a null band in front both lefts stay exactly as they were, comma included. The tops
    // still move: 7 becomes 100, and 9 becomes 9 - 7 + 100 = 102.
    EXPECT_EQ(p->Items(0)->GetProp("l"), "5");
    EXPECT_EQ(p->Items(0)->GetProp("t"), "100");
    EXPECT_EQ(p->Items(1)->GetProp("l"), "3,5");
    EXPECT_EQ(p->Items(1)->GetProp("t"), "102");
    // Another first record moves by the difference.
    store().RootItem("cutted")->Add("m1")->SetText(R"(l="-5" t="0")");
    store().PasteObjects(0, 0);
    EXPECT_EQ(pageItem(0)->Items(2)->GetProp("l"), "0");
}

TEST_F(Store, LastYAndBandExists)
{
    store().AddSourcePage(page);
    addPages(1);
    placeBand(100);
    // The result is the lowest edge reached by a band, its top plus its height: 100 + 30.
    EXPECT_EQ(store().GetLastY(), 130);
    EXPECT_EQ(store().GetLastY(0), 130);
    EXPECT_EQ(store().GetLastY(350), 0); // no band in that column
    EXPECT_TRUE(store().BandExists(band));
    TvdxBand other(page);
    EXPECT_FALSE(store().BandExists(&other));
}

TEST_F(Store, PageDimensionsAndLastColumn)
{
    store().AddSourcePage(page);
    addPages(1);
    // Sizes go in as millimetres and are written with at most two decimals, so 150.456 becomes
    // 150.46.
    store().UpdatePageDimension(0, 100, 150.456L);
    EXPECT_EQ(pageItem(0)->GetProp("PaperSize"), "256");
    EXPECT_EQ(pageItem(0)->GetProp("PaperWidth"), "100");
    EXPECT_EQ(pageItem(0)->GetProp("PaperHeight"), "150.46");
    // The size comes back in whole pixels at 96 to the inch: 100 / 25.4 * 96 is 377.95, rounded to
    // 378. The height works out to 569 in the same way.
    EXPECT_EQ(store().GetPageSize(0), QPointF(378, 569));
    // An index without a page gives a null size, not an error.
    EXPECT_EQ(store().GetPageSize(7), QPointF());

    // Values the store would not write itself, so that the check after the first call shows
    // nothing was stored yet.
    int col = -1;
    long double pos = -1;
    store().GetLastColumnPos(col, pos);
    EXPECT_EQ(col, -1);
    store().UpdatePageLastColumn(2, 120.5L, false);
    // Zeros are skipped unless the last argument forces them, so column 2 at 120.5 must survive
    // this call.
    store().UpdatePageLastColumn(0, 0, false); // neither written
    store().GetLastColumnPos(col, pos);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(pos, 120.5L);
    store().UpdatePageLastColumn(0, 0, true);
    store().GetLastColumnPos(col, pos);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(pos, 0);
}

TEST_F(Store, AnchorsFindTheLastAndShiftToTheTargetPage)
{
    store().AddSourcePage(page);
    addPages(1);
    // Anchor tops are whole numbers, and a half goes to the even neighbour: 10.5 is written as 10,
    // not 11.
    report.Engine()->CurY = 10.5L; // halves to even
    store().AddAnchor("Intro");
    report.Engine()->CurY = 30;
    store().AddAnchor("Part");
    report.Engine()->CurY = 60;
    store().AddAnchor("intro");
    // Names are compared without case and the latest match wins, so the anchor at index 2 is found
    // and not the one at index 0.
    EXPECT_EQ(store().FindAnchor("INTRO"), store().FindAnchorRoot()->Items(2));
    EXPECT_EQ(store().RootItem("anchors")->Items(0)->GetProp("top"), "10");
    // Anchor pages are reported from 1 on, and an unknown anchor counts as being on the first
    // page.
    EXPECT_EQ(store().GetAnchorPage("nothing"), 1);
    EXPECT_EQ(store().GetAnchorCurPosition(), 2);

    // A keep block moves the last two anchors onto the next page, at 5.
    addPages(1);
    // The index names the last anchor that stays put. The first one after it goes to 5 and the
    // rest keep their distance, so 30 becomes 5 and 60 becomes 60 - 30 + 5 = 35.
    store().ShiftAnchors(0, 5);
    EXPECT_EQ(store().RootItem("anchors")->Items(0)->GetProp("page"), "0");
    for (int i : {1, 2})
        EXPECT_EQ(store().RootItem("anchors")->Items(i)->GetProp("page"), "1") << i;
    EXPECT_EQ(store().RootItem("anchors")->Items(1)->GetProp("top"), "5");
    EXPECT_EQ(store().RootItem("anchors")->Items(2)->GetProp("top"), "35");
    EXPECT_EQ(store().GetAnchorPage("part"), 2);

    store().ShiftAnchors(7, 0); // past the last: nothing
    // As with shifting, the anchor at the given index stays and those after it go. An index past
    // the end removes nothing.
    store().DeleteAnchors(0);
    EXPECT_EQ(store().RootItem("anchors")->Count(), 1);
    store().DeleteAnchors(3);
    EXPECT_EQ(store().RootItem("anchors")->Count(), 1);
}

TEST_F(Store, OutlineTreeAndShiftOfEveryLaterSibling)
{
    store().AddSourcePage(page);
    addPages(1);
    auto *o = store().Outline();
    // AddItem steps down into the new item, so LevelUp is needed before a sibling can follow.
    // After B.1 it takes two steps to get back to the level of A and B.
    o->LevelRoot();
    o->AddItem("A", 10);
    o->LevelUp();
    o->AddItem("B", 40);
    o->AddItem("B.1", 45);
    o->LevelUp();
    o->LevelUp();
    o->AddItem("C", 70);
    o->LevelRoot();
    EXPECT_EQ(o->Count(), 3);
    QString text;
    int pg = -1, top = -1;
    o->GetItem(1, text, pg, top);
    EXPECT_EQ(text, "B");
    EXPECT_EQ(top, 40);
    TvdXMLItem *a = store().RootItem("outline")->Items(0);
    addPages(1);
    // A is the last item to stay; its later siblings move to the current page with their children.
    // The first of them sets the offset of 40: B goes to 0, B.1 from 45 to 5, C from 70 to 30.
    o->ShiftItems(a, 0);
    TvdXMLItem *root = store().RootItem("outline");
    EXPECT_EQ(root->Items(0)->GetProp("page"), "0");
    EXPECT_EQ(root->Items(1)->GetProp("page"), "1");
    EXPECT_EQ(root->Items(1)->GetProp("top"), "0");
    EXPECT_EQ(root->Items(1)->Items(0)->GetProp("page"), "1");
    EXPECT_EQ(root->Items(1)->Items(0)->GetProp("top"), "5");
    EXPECT_EQ(root->Items(2)->GetProp("page"), "1");
    EXPECT_EQ(root->Items(2)->GetProp("top"), "30");
    o->DeleteItems(a);
    EXPECT_EQ(root->Count(), 1);
    // No result is checked here: a null item merely has to be accepted.
    o->DeleteItems(nullptr);
}

TEST_F(Store, LogicalPageNumbersAndTotals)
{
    store().AddSourcePage(page);
    addPages(2);
    // Only the end of a run tells its length, so the reset writes the total into the run's earlier
    // entries too. That is why the first two pages both carry 2.
    store().ResetLogicalPageNumber(); // a run of two ends
    addPages(3);
    store().ResetLogicalPageNumber();
    QStringList n, t;
    TvdXMLItem *numbers = store().RootItem("logicalpagenumbers");
    for (int i = 0; i < numbers->Count(); ++i) {
        n << numbers->Items(i)->GetProp("n");
        t << numbers->Items(i)->GetProp("t");
    }
    EXPECT_EQ(n, (QStringList{"1", "2", "1", "2", "3"}));
    EXPECT_EQ(t, (QStringList{"2", "2", "3", "3", "3"}));
    // Index 3 is the second page of the second run, hence logical page 2 of 3.
    store().CurPage = 3;
    EXPECT_EQ(store().GetLogicalPageNo(), 2);
    EXPECT_EQ(store().GetLogicalTotalPages(), 3);
    // No number is stored for this index, so the page number falls back to CurPage + 1 and the
    // total to the engine's count.
    store().CurPage = 9;
    report.Engine()->TotalPages = 12;
    EXPECT_EQ(store().GetLogicalPageNo(), 10);
    EXPECT_EQ(store().GetLogicalTotalPages(), 12);
}

TEST_F(Store, BuiltPagesMatchTheirRecordsAndTheCacheKeepsFew)
{
    // Room for a single page makes the next page fetched push out the one before.
    report.PreviewOptions()->SetPagesInCache(1);
    store().AddSourcePage(page);
    store().AddPage(page);
    placeBand(20, QStringLiteral("first"));
    store().AddPage(page);
    placeBand(70, QStringLiteral("second"));
    store().AddPage(page);
    placeBand(90);
    store().Finish();

    TvdxReportPage *p0 = store().GetPage(0);
    ASSERT_NE(p0, nullptr);
    ASSERT_EQ(p0->Objects().Count(), 1);
    TvdxComponent *b = p0->Objects()[0];
    EXPECT_EQ(b->Name(), "MasterData1");
    EXPECT_EQ(b->Top(), 20);
    ASSERT_EQ(b->Objects().Count(), 2);
    auto *m = qobject_cast<TvdxMemoView *>(b->Objects()[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Name(), "Memo1");
    EXPECT_EQ(m->Text().trimmed(), "first");
    EXPECT_EQ(m->Left(), 10);
    // The second memo was never changed, so its text can only come from the source object.
    EXPECT_EQ(qobject_cast<TvdxMemoView *>(b->Objects()[1])->Text().trimmed(), "two");

    // Page 0 leaves the cache with this call, so pointers taken from it are not used again below.
    TvdxReportPage *p1 = store().GetPage(1);
    EXPECT_EQ(p1->Objects()[0]->Top(), 70);
    EXPECT_EQ(store().PageCacheCount(), 1);
    EXPECT_FALSE(store().PageCached(0));

    store().LockPage(); // page 1 pinned
    store().GetPage(0);
    // The pinned page does not use up the limit of one, so page 0 fits beside it. Fetching page 2
    // then replaces page 0, not the pinned page.
    EXPECT_EQ(store().PageCacheCount(), 2);
    store().GetPage(2);
    EXPECT_EQ(store().PageCacheCount(), 2);
    EXPECT_TRUE(store().PageCached(1));
    EXPECT_TRUE(store().PageCached(2));
    // The same address shows that the pinned page was kept and not rebuilt.
    EXPECT_EQ(store().GetPage(1), p1);
    store().UnlockPage();
    store().ClearCache();
    EXPECT_EQ(store().PageCacheCount(), 0);
    EXPECT_EQ(store().GetPage(3), nullptr);
    EXPECT_EQ(store().GetPage(-1), nullptr);
}

TEST_F(Store, RunningEngineBuildsAFreshPageAndSignaturesVisitOnce)
{
    store().AddSourcePage(page);
    addPages(2);
    TvdxReportPage *p0 = store().GetPage(0);
    report.Engine()->Running = true;
    // While the engine runs, the cached page is passed over and another one is built. Only the
    // addresses are compared.
    EXPECT_NE(store().GetPage(0), p0);
    report.Engine()->Running = false;
    // The cache is emptied first so that the next calls really build their pages.
    store().ClearCache();
    store().SignaturePages().Activate();
    EXPECT_NE(store().GetPage(0), nullptr);
    EXPECT_EQ(store().GetPage(1), nullptr); // same source page
}

TEST_F(Store, AppendedReportsKeepTheirPagesAnchorsAndOutline)
{
    store().AddSourcePage(page);
    addPages(3);

    TvdxReport other;
    // The texts are needed in the records, and they are written on the final pass only.
    other.Engine()->FinalPass = true;
    auto *op = new TvdxReportPage(&other);
    op->SetName(QStringLiteral("Page1"));
    auto *ob = new TvdxBand(op);
    ob->SetName(QStringLiteral("Band1"));
    ob->SetBounds(0, 10, 500, 25);
    auto *om = new TvdxMemoView(ob);
    om->SetName(QStringLiteral("Memo1"));
    om->SetText(QStringLiteral("appended"));
    auto &theirs = *dynamic_cast<TvdxPreviewPages *>(other.PreviewPages());
    theirs.AddSourcePage(op);
    theirs.AddPage(op);
    theirs.AddObject(ob);
    theirs.AddAnchor("first");
    theirs.Outline()->AddItem("one", 5);
    theirs.AddPage(op);
    theirs.AddObject(ob);
    theirs.AddAnchor("second");
    // The first outline item is still the current level here; without this step the second would
    // become its child.
    theirs.Outline()->LevelRoot();
    theirs.Outline()->AddItem("two", 6);

    // Page indexes of the appended anchors and outline items move up by the three pages already
    // present: 0 becomes 3 and 1 becomes 4.
    store().AddFrom(&other);
    EXPECT_EQ(store().Count(), 5);
    // This store has no source page for the appended ones, so they arrive written out whole under
    // their class name.
    EXPECT_EQ(pageItem(3)->Name(), "TvdxReportPage");
    EXPECT_FALSE(pageItem(4)->Unloadable());
    TvdXMLItem *anchors = store().RootItem("anchors");
    ASSERT_EQ(anchors->Count(), 2);
    EXPECT_EQ(anchors->Items(0)->GetProp("page"), "3");
    EXPECT_EQ(anchors->Items(1)->GetProp("page"), "4");
    EXPECT_EQ(anchors->Items(1)->GetProp("text"), "second");
    TvdXMLItem *outline = store().RootItem("outline");
    ASSERT_EQ(outline->Count(), 2);
    EXPECT_EQ(outline->Items(0)->GetProp("page"), "3");
    EXPECT_EQ(outline->Items(1)->GetProp("page"), "4");
    // Appending leaves the other store before its first page, while this one keeps its own current
    // page.
    EXPECT_EQ(theirs.CurPage, -1);
    EXPECT_EQ(store().CurPage, 2);

    TvdxReportPage *built = store().GetPage(4);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->Objects().Count(), 1);
    ASSERT_EQ(built->Objects()[0]->Objects().Count(), 1);
    EXPECT_EQ(qobject_cast<TvdxMemoView *>(built->Objects()[0]->Objects()[0])->Text().trimmed(), "appended");
    // An empty store takes pages too.
    TvdxReport third;
    // The same report is appended a second time, which works only if the first time left its pages
    // in place.
    dynamic_cast<TvdxPreviewPages *>(third.PreviewPages())->AddFrom(&other);
    EXPECT_EQ(third.PreviewPages()->Count(), 2);
}

TEST_F(Store, SameBytesWhateverTheDecimalSeparator)
{
    // Starts from a cleared store on each call, so the two results can differ only through the
    // format settings. The fractions go through the source page, a record and the last column.
    auto build = [&] {
        report.PreviewPages()->Clear();
        memo1->SetLeft(10.25L);
        store().AddSourcePage(page);
        store().AddPage(page);
        placeBand(33.75L);
        store().UpdatePageLastColumn(1, 12.5L, true);
        return xml();
    };
    const QByteArray dot = build();
    EXPECT_TRUE(dot.contains("t=\"33.75\""));
    FormatSettings comma;
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    // The comma settings hold until the end of the test and so cover the second build, while the
    // first ran with the defaults.
    ScopedFormatSettings scope(comma);
    EXPECT_EQ(build(), dot);
}

TEST_F(Store, FileCacheSwapsFinishedPagesOutAndBuildsThemBack)
{
    QTemporaryDir tmp;
    report.EngineOptions()->SetUseFileCache(true);
    report.EngineOptions()->SetMaxMemSize(1);
    report.EngineOptions()->SetTempDir(tmp.path());
    // The cache options are set before this call so that the store starts with them in force.
    store().Initialize();
    store().AddSourcePage(page);
    const QString longText(400, QLatin1Char('x'));
    // The texts alone come to 3000 * 400 = 1.2 million characters, enough to push finished pages
    // out. The number at the end of each text identifies its page later.
    for (int i = 0; i < 3000; ++i) {
        store().AddPage(page);
        placeBand(20, longText + QString::number(i));
    }
    int unloaded = 0;
    for (int i = 0; i < store().Count(); ++i)
        unloaded += store().PagesItem()->Items(i)->Loaded() ? 0 : 1;
    EXPECT_GT(unloaded, 1000);
    EXPECT_TRUE(store().PagesItem()->Items(0)->Loaded());
    EXPECT_TRUE(store().PagesItem()->Items(1)->Loaded());
    // The last page may still receive objects, so it has to stay in memory like the first two.
    EXPECT_TRUE(store().PagesItem()->Items(2999)->Loaded());
    TvdxReportPage *p = store().GetPage(1500);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(qobject_cast<TvdxMemoView *>(p->Objects()[0]->Objects()[0])->Text().trimmed(), longText + "1500");
}

TEST_F(Store, PageDimensionsOfASourcePageReachItsTagText)
{
    store().AddSourcePage(page);
    TvdxReportPage stranger;
    store().UpdatePageDimensions(&stranger, 100, 100); // no source page: nothing
    EXPECT_FALSE(store().SourcePages()[0]->BaseName().contains(R"(PaperSize="256")"));
    // This call takes pixels, unlike UpdatePageDimension: 377.953 * 25.4 / 96 gives 100
    // millimetres, and 188.9765 gives 50.
    store().UpdatePageDimensions(page, 377.953L, 188.9765L);
    const QString tag = store().SourcePages()[0]->BaseName();
    EXPECT_TRUE(tag.contains(R"(PaperSize="256")")) << tag.toStdString();
    EXPECT_TRUE(tag.contains(R"(PaperWidth="100")")) << tag.toStdString();
    EXPECT_TRUE(tag.contains(R"(PaperHeight="50")")) << tag.toStdString();
}

// A long fixed text is held by the template and its source object, shared:
// the source's tag text leaves it out, and an object built from a record that
// sets no text of its own takes the source's lines, not a copy.
TEST_F(Store, LongFixedTextStaysOutOfTheSourceTagText)
{
    const QString text = vdtest::words(100000);
    memo2->SetText(text);
    store().AddSourcePage(page);
    auto *src = qobject_cast<TvdxCustomMemoView *>(store().Dictionary().GetObject("m2"));
    ASSERT_NE(src, nullptr);
    // Comparing the addresses of the character data, not the characters, proves that both hold one
    // shared buffer.
    EXPECT_EQ(src->Lines().first().constData(), memo2->Lines().first().constData());
    EXPECT_LT(src->BaseName().size(), 1000) << "the text is written into the tag text";
    EXPECT_TRUE(src->BaseName().startsWith("TvdxMemoView"));

    // A null record leaves the stored one untouched, while an empty string strips its text
    // property and sets nothing instead. An explicitly empty text is a third case and must show as
    // empty, not as the source's text.
    const struct {
        const char *record; // what the record sets besides its bounds
        QString shown;
        bool shared;
    } cases[] = {
        {nullptr, text, false},   // as written: the text again in its record
        {"", text, true},         // no text of its own: the source's
        {R"(u="other")", QStringLiteral("other"), false},
        {R"(u="")", QString(), false},
        {R"(Text="set")", QStringLiteral("set"), false},
        {R"(Memo.Text="listed")", QStringLiteral("listed"), false},
    };
    for (const auto &c : cases) {
        store().AddPage(page);
        store().AddObject(band);
        const int index = store().Count() - 1;
        TvdXMLItem *rec = pageItem(index)->Items(0)->Items(1);
        ASSERT_EQ(rec->Name(), "m2");
        if (c.record) {
            // The text written by the store has to go first, or it would compete with the one the
            // case sets.
            rec->DeleteProp(QStringLiteral("u"));
            rec->SetText(rec->Text() + u' ' + QString::fromUtf8(c.record));
        }
        TvdxReportPage *built = store().GetPage(index);
        ASSERT_NE(built, nullptr);
        auto *shown = qobject_cast<TvdxCustomMemoView *>(built->FindObject(QStringLiteral("Memo2")));
        ASSERT_NE(shown, nullptr);
        const QString record = c.record ? QString::fromUtf8(c.record) : QStringLiteral("(as written)");
        // A text that is not empty comes back with a line break at its end, an empty one without.
        EXPECT_EQ(shown->Text(), c.shown.isEmpty() ? QString() : c.shown + QStringLiteral("\r\n")) << record.toStdString();
        if (c.shared) {
            EXPECT_EQ(shown->Lines().first().constData(), src->Lines().first().constData()) << record.toStdString();
        }
    }
}
