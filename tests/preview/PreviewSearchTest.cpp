// Text search: the record walker on hand-built metafile bytes, snippets, and
// searches over real prepared pages.
#include "PreviewTestSupport.h"

#include "platform/EmfRecorderCanvas.h"
#include "platform/UiProvider.h"
#include "preview/search/vdxEmfTextRecords.h"
#include "preview/search/vdxSearchForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>
#include <climits>

namespace {

// One metafile record: type, size, then the body as given.
QByteArray emfRecord(quint32 type, const QByteArray &body)
{
    // The size field counts its own eight header bytes as well as the body, so a body of 80 bytes
    // gives a size of 88.
    QByteArray r(8, '\0');
    qToLittleEndian<quint32>(type, r.data());
    qToLittleEndian<quint32>(quint32(8 + body.size()), r.data() + 4);
    return r + body;
}

void put32(QByteArray &b, int at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }

// A text record as the recorder writes one: bounds, then the EMRTEXT with
// the string at offString (wide or 8-bit).
QByteArray textRecord(const QString &text, TRect bounds, bool wide = true, qint32 nChars = INT_MIN, qint32 offString = 76)
{
    // Offsets in the body are record offsets less the eight header bytes that emfRecord puts in
    // front. The 68 fixed bytes thus end at record offset 76, which is the default offString.
    QByteArray body(68, '\0'); // up to and including offDx
    put32(body, 0, bounds.Left);
    put32(body, 4, bounds.Top);
    put32(body, 8, bounds.Right);
    put32(body, 12, bounds.Bottom);
    // INT_MIN stands for "take the real length", so a test can still write any other count, even a
    // negative one such as -5, into the record as given.
    put32(body, 36, nChars == INT_MIN ? qint32(text.size()) : nChars);
    put32(body, 40, offString);
    QByteArray str;
    if (wide)
        for (QChar c : text) {
            char u[2];
            qToLittleEndian<quint16>(c.unicode(), u);
            str.append(u, 2);
        }
    else
        str = text.toLatin1();
    // The record is filled up to a multiple of four bytes while nChars keeps the true length:
    // "plain" takes 5 bytes and is stored in 8, "Grand TOTAL" takes 22 and is stored in 24.
    while (str.size() % 4)
        str.append('\0');
    return emfRecord(wide ? 84 : 83, body + str);
}

QList<TvdxEmfTextRecord> walk(const QByteArray &emf)
{
    QList<TvdxEmfTextRecord> out;
    // The visitor's result steers the walk: true goes on to the next record, false stops.
    // Collecting everything therefore needs true each time; the count the walker returns is
    // dropped here.
    vdxWalkEmfTextRecords(emf, [&](const TvdxEmfTextRecord &r) {
        out << r;
        return true;
    });
    return out;
}

} // namespace

TEST(PreviewTextRecords, TheWalkerReadsWideAndEightBitRecordsAndCountsEveryRecord)
{
    QByteArray emf = emfRecord(1, QByteArray(80, '\0')); // a header-like record
    emf += textRecord(QStringLiteral("Grand TOTAL"), TRect(10, 20, 90, 34));
    emf += emfRecord(39, QByteArray(12, '\0')); // a brush
    emf += textRecord(QStringLiteral("plain"), TRect(1, 2, 3, 4), false);
    // This record ends the walk even though bytes follow, so the text appended after it must not
    // turn up in the results.
    emf += emfRecord(14, QByteArray(12, '\0')); // end of file
    emf += textRecord(QStringLiteral("after the end"), TRect());
    const QList<TvdxEmfTextRecord> records = walk(emf);
    ASSERT_EQ(records.size(), 2);
    // Index is the zero-based place among all records, not only the text ones: header 0, first
    // text 1, brush 2, second text 3.
    EXPECT_EQ(records[0].Index, 1);
    EXPECT_EQ(records[0].Text, QStringLiteral("Grand TOTAL"));
    EXPECT_EQ(records[0].Bounds, TRect(10, 20, 90, 34));
    EXPECT_EQ(records[1].Index, 3);
    EXPECT_EQ(records[1].Text, QStringLiteral("plain"));
    // Five are counted: header, text, brush, text and end of file. In the stopped walk below the
    // count is 2, the header plus the text record whose visitor returned false.
    EXPECT_EQ(vdxWalkEmfTextRecords(emf, [](const TvdxEmfTextRecord &) { return true; }), 5);
    // Stopping at the first record visited.
    EXPECT_EQ(vdxWalkEmfTextRecords(emf, [](const TvdxEmfTextRecord &) { return false; }), 2);
}

TEST(PreviewTextRecords, StringsOutsideTheirRecordAreNeverRead)
{
    struct Case {
        const char *what;
        qint32 nChars;
        qint32 offString;
    };
    // Each case spoils one or both fields of a record holding "abc", which is 84 bytes long: 8 of
    // header, 68 fixed and 8 of padded string. From offset 76 there is room for four wide
    // characters, so 1000 cannot fit, and doubling 0x7FFFFFFF would overflow 32 bits. Offset 4
    // points at the size field, and 88 lies beyond the 84 bytes.
    const Case cases[] = {
        {"count past the record", 1000, 76},
        {"huge count", 0x7FFFFFFF, 76},
        {"negative count", -5, 76},
        {"offset past the record", 3, 5000},
        {"offset into the header", 3, 4},
        {"offset at the end", 3, 88},
    };
    for (const Case &c : cases) {
        QByteArray emf = textRecord(QStringLiteral("abc"), TRect(), true, c.nChars, c.offString);
        emf += textRecord(QStringLiteral("next"), TRect());
        const QList<TvdxEmfTextRecord> records = walk(emf);
        // A bad string drops only its own record. The size field is still right, so the walk finds
        // the next record, and the dropped one keeps its number: "next" has index 1, not 0.
        ASSERT_EQ(records.size(), 1) << c.what;
        EXPECT_EQ(records[0].Text, QStringLiteral("next")) << c.what;
        EXPECT_EQ(records[0].Index, 1) << c.what;
    }
    // A record that claims more bytes than there are ends the walk.
    QByteArray cut = textRecord(QStringLiteral("abc"), TRect());
    // The record still claims 84 bytes but only 80 are left.
    cut.chop(4);
    EXPECT_TRUE(walk(cut).isEmpty());
    QByteArray tiny(8, '\0');
    qToLittleEndian<quint32>(84, tiny.data());
    // A size below eight cannot lead to the start of a next record, so the walk has to end here;
    // the well-formed "x" record behind it stays unreported.
    qToLittleEndian<quint32>(4, tiny.data() + 4); // smaller than its own header
    EXPECT_TRUE(walk(tiny + textRecord(QStringLiteral("x"), TRect())).isEmpty());
    EXPECT_TRUE(walk(QByteArray()).isEmpty());
}

TEST(PreviewTextRecords, SnippetsShowUpToTenCharactersEachSide)
{
    const QString abc = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(vdxMakeFoundSnippet(abc, 3, 2), QStringLiteral("abcdefghijklmno"));
    // Positions count from 1. The hit "op" starts at 15, so the snippet begins ten letters earlier
    // at position 5, "e", and runs on for ten letters after the hit, to "z".
    EXPECT_EQ(vdxMakeFoundSnippet(abc, 15, 2), QStringLiteral("efghijklmnopqrstuvwxyz"));
    // The result is a one-based position, which leaves 0 free to mean "not found"; an empty search
    // text also gives 0 rather than matching everywhere.
    EXPECT_EQ(vdxSearchTextPos(abc, QStringLiteral("cd"), true), 3);
    EXPECT_EQ(vdxSearchTextPos(QStringLiteral("Grand TOTAL"), QStringLiteral("total"), false), 7);
    EXPECT_EQ(vdxSearchTextPos(QStringLiteral("Grand TOTAL"), QStringLiteral("total"), true), 0);
    EXPECT_EQ(vdxSearchTextPos(abc, QString(), false), 0);
}

TEST(PreviewTextRecords, TheRecorderWritesWhatTheWalkerReads)
{
    // The other tests build their bytes by hand, so they would still pass if the recorder's layout
    // drifted away from the walker's. This one ties the two together.
    EmfRecorderCanvas canvas(200, 100);
    canvas.TextOut(10, 10, QStringLiteral("first line"));
    canvas.TextOut(10, 40, QStringLiteral("second"));
    const QList<TvdxEmfTextRecord> records = walk(canvas.finish());
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].Text, QStringLiteral("first line"));
    EXPECT_EQ(records[1].Text, QStringLiteral("second"));
    EXPECT_LT(records[0].Bounds.Top, records[1].Bounds.Top);
}

// ---------------------------------------------------------------------------
// Three prepared pages; page 2 shows "Grand TOTAL" twice in one memo and
// "total" in another.
class PreviewSearchTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Set up before the report and the preview do any work, so that a message box ends up in
        // ui.Prompts(), where notFoundBoxes counts it.
        scoped = std::make_unique<TvdScopedUiProvider>(&ui);
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        // The pages are filled by hand below instead of by PrepareReport, so the test sets the
        // final pass itself.
        report.Engine()->FinalPass = true;
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxBand(page);
        band->SetName(QStringLiteral("Band1"));
        band->SetBounds(0, 0, 700, 100);
        memo1 = new TvdxMemoView(band);
        memo1->SetName(QStringLiteral("Memo1"));
        memo1->SetBounds(10, 10, 400, 20);
        memo2 = new TvdxMemoView(band);
        memo2->SetName(QStringLiteral("Memo2"));
        memo2->SetBounds(10, 50, 400, 20);
        TvdxCustomPreviewPages *pages = report.PreviewPages();
        pages->AddSourcePage(page);
        const QStringList first = {QStringLiteral("nothing here"), QStringLiteral("Grand TOTAL and TOTAL"),
                                   QStringLiteral("the end")};
        const QStringList second = {QStringLiteral("alpha"), QStringLiteral("sub total"), QStringLiteral("omega")};
        // One band with two memos serves all three pages. The texts must be set before AddObject
        // puts the band on the current page; set later, they would show up one page too late.
        for (int i = 0; i < 3; ++i) {
            pages->AddPage(page);
            memo1->SetText(first[i]);
            memo2->SetText(second[i]);
            pages->AddObject(band);
        }
        pages->Finish();
        preview = std::make_unique<TvdxPreview>();
        preview->resize(800, 600);
        preview->show();
        report.SetPreview(preview.get());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The report outlives the preview, so it has to let go of the control before the control
        // is destroyed; otherwise it would keep a dangling pointer.
        report.SetPreview(nullptr);
        preview.reset();
        scoped.reset();
        WidgetTest::TearDown();
    }
    int notFoundBoxes() const
    {
        // Counts over the whole test, not since the last call, so a later search that fails with a
        // box raises the number further.
        int n = 0;
        for (const auto &p : ui.Prompts())
            n += p.kind == QLatin1String("MessageBox") && p.text == QLatin1String("Text not found");
        return n;
    }

    // Declared before the scope object that points to it, because members are destroyed in reverse
    // order and the provider has to go last.
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> scoped;
    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxBand *band = nullptr;
    TvdxMemoView *memo1 = nullptr, *memo2 = nullptr;
    std::unique_ptr<TvdxPreview> preview;
};

TEST_F(PreviewSearchTest, CaseDecidesAndEachRecordIsOneHit)
{
    ASSERT_TRUE(preview->FindText(QStringLiteral("total"), true, false));
    EXPECT_EQ(preview->PageNo(), 2);
    // A hit must have a rectangle with some width, not just a page number.
    EXPECT_GT(preview->SearchState().FoundRect.Right, preview->SearchState().FoundRect.Left);
    // "TOTAL" twice in one memo is one hit; the next one is the other memo.
    preview->FindNext();
    EXPECT_TRUE(preview->FindTextFound());
    EXPECT_EQ(preview->PageNo(), 2);
    // Kept as the mark of the second memo's record: the restarted search must give a smaller
    // number, and the case-sensitive one exactly this number.
    const int second = preview->SearchState().LastFoundRecord;
    preview->FindNext();
    EXPECT_FALSE(preview->FindTextFound());
    EXPECT_EQ(notFoundBoxes(), 1);
    // After "Text not found" find-next starts again at page 1.
    preview->FindNext();
    EXPECT_TRUE(preview->FindTextFound());
    EXPECT_EQ(preview->PageNo(), 2);
    EXPECT_LT(preview->SearchState().LastFoundRecord, second);

    // Case-sensitive: "total" only in "sub total".
    ASSERT_TRUE(preview->FindText(QStringLiteral("total"), true, true));
    // Both memos are on page 2, so the page number could not tell them apart. The record number
    // shows that the capitals in the first memo were passed over.
    EXPECT_EQ(preview->SearchState().LastFoundRecord, second);
    EXPECT_FALSE(preview->FindText(QStringLiteral("TOTALLY"), true, false));
}

TEST_F(PreviewSearchTest, ThePanelListsEveryHitAndItsNodesMoveThePage)
{
    preview->SetFindFmVisible(true);
    TvdxSearchForm *form = preview->SearchFrm();
    ASSERT_TRUE(form->isVisible());
    form->edtFind->setText(QStringLiteral("e"));
    form->chkFindAll->setChecked(true);
    form->btnFind->click();
    // Listing all hits selects none of them, so no hit is current yet. That is not a failed search
    // either, hence no message box.
    EXPECT_FALSE(preview->FindTextFound());
    EXPECT_EQ(notFoundBoxes(), 0);
    QTreeWidget *tree = form->trvFind;
    // "nothing here", "the end", "omega" hold an "e": pages 1 and 3.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Pages 1"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Pages 3"));
    // "the end" and "omega" give one child each; the two letters "e" in "the end" lie in one
    // record and make one hit. Page 2 has no node, so a node's index does not give its page
    // number.
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(preview->PageNo(), 3);
    // A child node stands for a single hit: choosing it goes to the page and also makes that hit
    // current, which the listing had left unset.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(preview->PageNo(), 1);
    EXPECT_TRUE(preview->FindTextFound());
    // Hiding the panel clears the hit.
    preview->SetFindFmVisible(false);
    EXPECT_FALSE(preview->FindTextFound());
}

TEST_F(PreviewSearchTest, EachPreviewKeepsItsOwnSearch)
{
    // A second control with no report, alive during the search, would show the text if the search
    // state were shared between controls.
    TvdxPreview other;
    ASSERT_TRUE(preview->FindText(QStringLiteral("omega"), true, false));
    EXPECT_EQ(preview->PageNo(), 3);
    EXPECT_FALSE(other.FindTextFound());
    EXPECT_TRUE(other.SearchState().Text.isEmpty());
    EXPECT_EQ(preview->SearchState().Text, QStringLiteral("omega"));
}

TEST_F(PreviewSearchTest, TheHitIsFoundOnThePageAsDrawn)
{
    ASSERT_TRUE(preview->FindText(QStringLiteral("the end"), true, false));
    EXPECT_EQ(preview->PageNo(), 3);
    // The rectangle is measured from the corner of the sheet, not from the printable area, so the
    // margins, turned from millimetres into pixels, are added to the memo's place.
    const TRect hit = preview->SearchState().FoundRect;
    // Memo 1 sits at 10, 10 below the page's margins.
    const long double left = page->LeftMargin() * vdxMMFactor, top = page->TopMargin() * vdxMMFactor;
    EXPECT_NEAR(hit.Left, double(left + 10), 4);
    EXPECT_NEAR(hit.Top, double(top + 10), 6);
}
