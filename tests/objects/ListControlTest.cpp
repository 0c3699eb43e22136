// The list box and the combo box: items expanded from expressions, the
// selected index and text, storage, the text rectangle, the scroll bar's
// geometry and mouse, drawing to a raster and the copy into a text object.
#include "objects/controls/vdxChBoxRTTI.h"
#include "objects/controls/vdxChBox.h"
#include "objects/controls/vdxComboBox.h"
#include "objects/controls/vdxListBox.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDsgnIntf.h"
#include "tests/common/TestSupport.h"
#include "tests/report/ViewSheet.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using vdtest::whiteImage;

// The numbers in the texts start at 1, so the item at index 7 reads "Item 8" and the one at index
// 3 reads "Item 4".
QStringList twelveItems()
{
    QStringList items;
    for (int i = 1; i <= 12; ++i)
        items << QStringLiteral("Item %1").arg(i);
    return items;
}

// A list box in the preview showing five of its twelve items.
struct ScrolledList {
    vdtest::ViewSheet sheet;
    TvdxListBoxView *view;
    ScrolledList()
    {
        view = sheet.add<TvdxListBoxView>(10, 10, 120, 400, QStringLiteral("ListBox1"));
        view->SetItems(twelveItems());
        // Measure the content once, then keep 5.2 of the 12 lines.
        render();
        // Drawing is what measures the text, so the height is read after the first render.
        // Deriving the view's height from it keeps five lines visible whatever size the font has
        // on the machine.
        const double content = double(view->ContentHeight());
        // The extra 0.2 of a line guards against rounding: five whole lines fit, a sixth does not,
        // and the last possible top line is 12 - 5 = 7.
        view->SetHeight(content * 5.2 / 12);
        render();
    }
    // Draws at scale 1 with no offset, so pixels of the image match the view's own coordinates and
    // the mouse positions used in the tests. Each call also refreshes the line positions and the
    // scroll bar's geometry, which later clicks rely on.
    QImage render(int w = 200, int h = 450)
    {
        QImage img = whiteImage(w, h);
        QPainterCanvas canvas(img);
        view->Draw(canvas, 1, 1, 0, 0);
        return img;
    }
    // Every event gets a new parameter object, so a Modified or Refresh flag set by one event
    // cannot be mistaken for the result of the next.
    TvdxInteractiveEventsParams preview() const
    {
        TvdxInteractiveEventsParams p;
        p.EventSender = esPreview;
        return p;
    }
    // A full press and release followed by a redraw. Without the redraw the thumb would keep its
    // old place, and the next click would be judged against stale geometry.
    void click(int x, int y)
    {
        auto p = preview();
        view->MouseDown(x, y, mbLeft, 8, p);
        auto q = preview();
        view->MouseUp(x, y, mbLeft, 0, q);
        render();
    }
};

// GetData replaces each delimited expression by its value. The expected lists fix the edge cases
// of the scan: where an expression ends, what happens without a closing delimiter, and when a
// value becomes several items.
TEST(ListBoxView, ItemsExpandTheirExpressions)
{
    struct Case {
        const char *name;
        QString delimiters, items;
        QStringList expected;
    };
    // In "['x]y']" the first bracket belongs to a quoted string and does not close the expression.
    // A quote outside an expression is plain text, so "'[1+1]" still expands to "'2". Delimiters
    // need the comma to be split into an opening and a closing part; "[]" has none, and the item
    // stays as it is.
    const Case cases[] = {
        {"one expression", "[,]", "Total: [1+2]", {"Total: 3"}},
        {"two in a row", "[,]", "[1+1][2+2]", {"24"}},
        {"own delimiters", "<%,%>", "<%2*3%>", {"6"}},
        {"line break splits", "[,]", "['a'#13#10'b']", {"a", "b"}},
        {"close inside quotes", "[,]", "['x]y']", {"x]y"}},
        {"quote before expression", "[,]", "'[1+1]", {"'2"}},
        {"unbalanced runs to the end", "[,]", "[1+2", {"3"}},
        {"unbalanced and failing stays", "[,]", "a\r\n[1+", {"a", "[1+"}},
        {"no comma in delimiters", "[]", "[1+2]", {"[1+2]"}},
        {"second item too", "[,]", "a\r\n[3*3]", {"a", "9"}},
    };
    for (const Case &c : cases) {
        // A sheet for each case keeps errors and script state left by one expression away from the
        // next.
        vdtest::ViewSheet sheet;
        auto *v = sheet.add<TvdxListBoxView>(0, 0, 100, 100);
        v->SetExpressionDelimiters(c.delimiters);
        v->SetItemsText(c.items);
        v->GetData();
        EXPECT_EQ(v->Items(), c.expected) << c.name;
    }
    vdtest::ViewSheet sheet;
    // The combo box follows the same rules; with expressions switched off, GetData leaves the text
    // alone.
    auto *off = sheet.add<TvdxComboBoxView>(0, 0, 100, 20);
    off->SetAllowExpressions(false);
    off->SetItemsText(QStringLiteral("[1+2]"));
    off->GetData();
    EXPECT_EQ(off->Items(), QStringList{QStringLiteral("[1+2]")});
}

// Expansion is all or nothing when an expression fails: "[1+1]" could be evaluated on its own, yet
// it is not replaced by "2", because the second item fails. The failure is reported through the
// report's error list and not as an exception.
TEST(ListBoxView, FailingExpressionKeepsTheItemsWithAnErrorLine)
{
    vdtest::ViewSheet sheet;
    auto *v = sheet.add<TvdxListBoxView>(0, 0, 100, 100, QStringLiteral("ListBox1"));
    v->SetItemsText(QStringLiteral("[1+1]\r\n[NoSuchThing]"));
    const QStringList before = v->Items();
    ASSERT_NO_THROW(v->GetData());
    EXPECT_EQ(v->Items(), before);
    EXPECT_FALSE(sheet.report.Errors().isEmpty());
}

// Each printed copy shows its own value; the template keeps its expression.
TEST(ListBoxView, ItemsComeBackAfterPrinting)
{
    vdtest::ViewSheet sheet;
    auto *v = sheet.add<TvdxListBoxView>(0, 0, 100, 100);
    v->SetItemsText(QStringLiteral("[2+2]"));
    // The order matters: BeforePrint comes before GetData overwrites the items, so that AfterPrint
    // can bring back the expression as written.
    v->BeforePrint();
    v->GetData();
    EXPECT_EQ(v->Items(), QStringList{QStringLiteral("4")});
    v->AfterPrint();
    EXPECT_EQ(v->Items(), QStringList{QStringLiteral("[2+2]")});
}

// A master band over three rows: every printed list box holds its own row's
// value, the template keeps its expression for the next run.
TEST(ListBoxView, EachPrintedRowShowsItsOwnValue)
{
    TvdxReport report;
    report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    TvdxUserDataSet ds;
    ds.SetUserName(QStringLiteral("Rows"));
    // Together with the count of 3 this gives a data set of three records without any stored data,
    // so the band prints three times.
    ds.SetRangeEnd(TvdxUserDataSet::reCount);
    ds.SetRangeEndCount(3);
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 20, 400, 30);
    band->SetDataSet(&ds);
    auto *list = new TvdxListBoxView(band);
    list->SetName(QStringLiteral("ListBox1"));
    list->SetBounds(0, 0, 100, 25);
    list->SetItemsText(QStringLiteral("Row [Line#]"));
    auto *combo = new TvdxComboBoxView(band);
    combo->SetName(QStringLiteral("ComboBox1"));
    combo->SetBounds(120, 0, 100, 20);
    // The angle brackets mark the variable inside the expression: row 2 gives 2 * 10 = 20. The
    // plain second item shows that text without an expression passes through beside one that is
    // expanded.
    combo->SetItemsText(QStringLiteral("[<Line#> * 10]\r\nfixed"));
    ASSERT_TRUE(report.PrepareReport(true)) << report.Errors().join(QLatin1Char('\n')).toStdString();
    // Each printed control adds one string with its items joined by a bar. Comparing whole lists
    // therefore checks the number of copies and their order as well as their values.
    QStringList printed, printedCombo;
    for (int i = 0; i < report.PreviewPages()->Count(); ++i)
        if (TvdxReportPage *p = report.PreviewPages()->GetPage(i))
            for (TvdxComponent *c : p->AllObjects()) {
                if (auto *l = qobject_cast<TvdxListBoxView *>(c))
                    printed << l->Items().join(u'|');
                else if (auto *cb = qobject_cast<TvdxComboBoxView *>(c))
                    printedCombo << cb->Items().join(u'|');
            }
    EXPECT_EQ(printed, (QStringList{"Row 1", "Row 2", "Row 3"}));
    EXPECT_EQ(printedCombo, (QStringList{"10|fixed", "20|fixed", "30|fixed"}));
    // The run restores the template from its snapshot: look it up again.
    auto *tmplList = qobject_cast<TvdxListBoxView *>(report.FindObject(QStringLiteral("ListBox1")));
    auto *tmplCombo = qobject_cast<TvdxComboBoxView *>(report.FindObject(QStringLiteral("ComboBox1")));
    ASSERT_TRUE(tmplList && tmplCombo);
    EXPECT_EQ(tmplList->Items(), QStringList{QStringLiteral("Row [Line#]")});
    EXPECT_EQ(tmplCombo->Items(), (QStringList{"[<Line#> * 10]", "fixed"}));
    // The data set is declared after the report and so is destroyed before it. Detaching it keeps
    // the band from holding a pointer to a dead object while the report is torn down.
    if (auto *b = qobject_cast<TvdxMasterData *>(report.FindObject(QStringLiteral("MasterData1"))))
        b->SetDataSet(nullptr);
}

// Expansion that would grow the items past their limit stops where it is:
// the text never grows without bound and nothing is thrown.
TEST(ListBoxView, HugeExpansionStopsAtTheLimit)
{
    vdtest::ViewSheet sheet;
    auto *v = sheet.add<TvdxListBoxView>(0, 0, 100, 100);
    sheet.report.AddFunction(QStringLiteral("function Big: String"));
    // One result of 600000 characters fits below the limit of 1 << 20 = 1048576, a second would
    // bring the total to 1200000. The first item is therefore expanded and the second is not.
    sheet.report.OnUserFunction = [](const QString &, Variant &) { return Variant(QString(600000, u'x')); };
    const QString big = QStringLiteral("[Big]");
    v->SetItemsText(big + QStringLiteral("\r\n") + big + QStringLiteral("\r\n") + big);
    ASSERT_NO_THROW(v->GetData());
    qsizetype total = 0;
    for (const QString &item : v->Items())
        total += item.size();
    EXPECT_LE(total, 1 << 20);
    // The count is asserted before items are read by index; stopping at the limit must not drop
    // the items that were left unexpanded.
    ASSERT_EQ(v->Items().size(), 3);
    EXPECT_EQ(v->Items().at(0).size(), 600000);
    EXPECT_EQ(v->Items().at(1), big) << "left as written";
}

// A bound field takes another path through GetData: the field's value is added after the existing
// items, and "[1+1]" among them stays unexpanded.
TEST(ListBoxView, ItemsFromABoundField)
{
    vdtest::ViewSheet sheet;
    auto *v = sheet.add<TvdxListBoxView>(0, 0, 100, 100);
    TvdxUserDataSet ds;
    ds.SetUserName(QStringLiteral("Data"));
    ds.SetFields({QStringLiteral("Name")});
    // The handler ignores the field name it is asked for, so whatever field is read yields "Ann".
    ds.OnGetValue = [](const QString &, Variant &value) { value = Variant(QStringLiteral("Ann")); };
    v->SetItemsText(QStringLiteral("first\r\n[1+1]"));
    v->SetDataSet(&ds);
    v->SetDataField(QStringLiteral("Name"));
    v->GetData();
    EXPECT_EQ(v->Items(), (QStringList{QStringLiteral("first"), QStringLiteral("[1+1]"), QStringLiteral("Ann")}));
    // The local data set is destroyed before the sheet, so the view must let go of it first.
    v->SetDataSet(nullptr);
}

// Selecting an item copies its text into Text, but the link runs one way: setting Text leaves the
// index alone. An index outside the items is ignored and keeps both values.
TEST(ComboBoxView, ItemIndexAndText)
{
    TvdxComboBoxView c;
    EXPECT_EQ(c.ItemIndex(), -1);
    c.SetItemIndex(0);
    EXPECT_EQ(c.ItemIndex(), -1) << "no items";
    c.SetItemsText(QStringLiteral("one\r\ntwo\r\nthree"));
    c.SetItemIndex(2);
    EXPECT_EQ(c.ItemIndex(), 2);
    EXPECT_EQ(c.Text(), QStringLiteral("three"));
    // With three items the valid indexes are 0 to 2, so 3 is the first one past the end. The value
    // -1 is refused like the others, which means that an existing selection cannot be cleared
    // through this setter.
    for (int bad : {5, 3, -1, -7}) {
        c.SetItemIndex(bad);
        EXPECT_EQ(c.ItemIndex(), 2) << bad;
        EXPECT_EQ(c.Text(), QStringLiteral("three")) << bad;
    }
    c.SetText(QStringLiteral("typed"));
    EXPECT_EQ(c.ItemIndex(), 2);
    EXPECT_EQ(c.DropDownCount(), 6);
    // Values below 2 are raised to 2 and not ignored: after the default of 6, setting 1 gives 2.
    for (int n : {1, 0, -4}) {
        c.SetDropDownCount(n);
        EXPECT_EQ(c.DropDownCount(), 2) << n;
    }
    EXPECT_EQ(c.GetDescription(), QStringLiteral("ComboBox object"));
    EXPECT_EQ(TvdxListBoxView().GetDescription(), QStringLiteral("ListBox object"));
}

// Saving, loading and saving again must give the same bytes. The second half changes the saved
// text by hand to reach values that the setters would not let through.
TEST(ComboBoxView, StoredPropertiesRoundTripAndLoadClamped)
{
    vdtest::ViewSheet sheet;
    auto *c = sheet.add<TvdxComboBoxView>(0, 0, 100, 20, QStringLiteral("ComboBox1"));
    c->SetItemsText(QStringLiteral("a\r\nb\r\nc"));
    c->SetItemIndex(1);
    c->SetDropDownCount(9);
    const QByteArray saved = vdtest::saveBytes(*c);
    const QString plain = QString::fromUtf8(saved);
    EXPECT_TRUE(plain.contains(QStringLiteral("ItemIndex=\"1\""))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("DropDownCount=\"9\""))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("Text=\"b\""))) << plain.toStdString();
    // The delimiters were never changed here, so they are not written. ItemsText is not written
    // under its own name either, though the items themselves do come back on loading.
    EXPECT_FALSE(plain.contains(QStringLiteral("ExpressionDelimiters"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("ItemsText"))) << plain.toStdString();

    vdtest::ViewSheet other;
    // The bounds differ from the saved ones on purpose: the final byte comparison succeeds only if
    // loading restores them too. A separate sheet lets the object keep the same name.
    auto *loaded = other.add<TvdxComboBoxView>(0, 0, 1, 1, QStringLiteral("ComboBox1"));
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    loaded->LoadFromStream(in);
    EXPECT_EQ(loaded->Items(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(loaded->ItemIndex(), 1);
    EXPECT_EQ(loaded->Text(), QStringLiteral("b"));
    EXPECT_EQ(loaded->DropDownCount(), 9);
    EXPECT_EQ(vdtest::saveBytes(*loaded), saved);

    // Out-of-range values load clamped.
    QByteArray bad = saved;
    // The replacement does nothing if the attribute is not found in exactly this form; the checks
    // on the saved text above make sure that it is there.
    bad.replace("ItemIndex=\"1\"", "ItemIndex=\"44\"");
    bad.replace("DropDownCount=\"9\"", "DropDownCount=\"-3\"");
    vdtest::ViewSheet third;
    auto *clamped = third.add<TvdxComboBoxView>(0, 0, 1, 1, QStringLiteral("ComboBox1"));
    QBuffer in2;
    in2.setData(bad);
    in2.open(QIODevice::ReadOnly);
    clamped->LoadFromStream(in2);
    // Loading differs from the setter here: index 44 with three items ends as -1, no selection,
    // where SetItemIndex would keep the index it had.
    EXPECT_EQ(clamped->ItemIndex(), -1);
    EXPECT_EQ(clamped->DropDownCount(), 2);
}

TEST(ListBoxView, RegisteredWithTheirImages)
{
    auto &reg = vdxObjectRegistry();
    // The value -1 stands for a class not found, so a missing registration shows up as a wrong
    // image index below.
    int list = -1, combo = -1;
    for (int i = 0; i < reg.Count(); ++i) {
        const TvdxObjectItem *item = reg.GetObjectItem(i);
        // Meta-objects are compared by address, which matches exactly this class and not one
        // derived from it.
        if (item->ClassRef == &TvdxListBoxView::staticMetaObject)
            list = item->ButtonImageIndex;
        if (item->ClassRef == &TvdxComboBoxView::staticMetaObject)
            combo = item->ButtonImageIndex;
    }
    EXPECT_EQ(list, 86);
    EXPECT_EQ(combo, 87);
    EXPECT_NE(vdFindClass(QStringLiteral("TvdxListBoxView")), nullptr);
    EXPECT_NE(vdFindClass(QStringLiteral("TvdxComboBoxView")), nullptr);
    EXPECT_TRUE(vdxIsPropertyHidden(&TvdxListBoxView::staticMetaObject, QStringLiteral("ItemIndex")));
    EXPECT_TRUE(vdxIsPropertyHidden(&TvdxComboBoxView::staticMetaObject, QStringLiteral("ItemsText")));
}

// (L+px, T+py, R-px+1, B-py+1) inside the frame lines; the combo box keeps
// 20 scaled pixels for its button.
TEST(ComboBoxView, TextRectangleInsideFrameAndButton)
{
    vdtest::ViewSheet sheet;
    auto *c = sheet.add<TvdxComboBoxView>(10, 20, 100, 30);
    EXPECT_EQ(c->CalcTextRect(0, 0, 1, 1), TRect(11, 21, 110, 50));
    // The first two arguments are offsets, the others scales. Left is 10 * 2 + 5 = 25, plus 2
    // gives 27; right is 110 * 2 + 5 = 225, minus 2 plus 1 gives 224. Top and bottom follow in the
    // same way from 47 and 107.
    EXPECT_EQ(c->CalcTextRect(5, 7, 2, 2), TRect(27, 49, 224, 106));
    c->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    c->Frame()->SetWidth(3);
    // Insets Round(1) left/top and Round(1.5) = 2 right/bottom.
    EXPECT_EQ(c->CalcTextRect(0, 0, 1, 1), TRect(12, 22, 108, 48));

    QImage img = whiteImage(300, 300);
    QPainterCanvas canvas(img);
    // GetTextRect has no scale argument and uses that of the last Draw. After drawing at 2 the
    // button takes 20 * 2 = 40 pixels and leaves 60 of 100; after drawing at 1 it leaves 80.
    c->Draw(canvas, 2, 2, 0, 0);
    EXPECT_EQ(c->GetTextRect(TRect(0, 0, 100, 10)), TRect(0, 0, 60, 10));
    c->Draw(canvas, 1, 1, 0, 0);
    EXPECT_EQ(c->GetTextRect(TRect(0, 0, 100, 10)), TRect(0, 0, 80, 10));
}

// Drives the scroll bar on its own, without a list box. Draw computes the thumb's position, so the
// test redraws after a change of the top line before it aims at the thumb again.
TEST(ListBoxView, ScrollBarGeometryAndClicks)
{
    TvdxVerticalScrollBar bar;
    QImage img = whiteImage(120, 60);
    QPainterCanvas canvas(img);
    bar.Init(120, 50, TRect(0, 0, 100, 50), 12);
    bar.Draw(canvas, 1, 1);
    EXPECT_EQ(bar.Rect(), TRect(80, 0, 100, 50));
    EXPECT_EQ(bar.MaxTopLineIndex(), 7);
    // Thumb 50 * 50/120 high, 7 steps over the rest.
    EXPECT_NEAR(double(bar.ScrollBoxBottom() - bar.ScrollBoxTop()), 50 * 50 / 120.0, 1e-3);
    // In numbers, the thumb is about 20.83 high, which leaves about 29.17 for 7 steps of about
    // 4.17 each.
    EXPECT_NEAR(double(bar.ScrollBoxStep()), (50 - 50 * 50 / 120.0) / 7, 1e-6);
    bar.SetTopLineIndex(99);
    EXPECT_EQ(bar.TopLineIndex(), 7);
    bar.SetTopLineIndex(-3);
    EXPECT_EQ(bar.TopLineIndex(), 0);

    // The bar covers x from 80 to 100. The false result tells the caller that the press was not
    // for the bar.
    EXPECT_FALSE(bar.DoMouseDown(50, 45)) << "outside the bar";
    EXPECT_TRUE(bar.DoMouseDown(90, 45)) << "below the thumb";
    EXPECT_EQ(bar.TopLineIndex(), 1);
    bar.DoMouseUp();
    bar.Draw(canvas, 1, 1);
    // After the redraw the thumb starts one step down, at about 4.17, so this aims at pixel row 3,
    // in the narrow gap above it.
    const int above = int(bar.ScrollBoxTop()) - 1;
    EXPECT_TRUE(bar.DoMouseDown(90, above));
    EXPECT_EQ(bar.TopLineIndex(), 0);
    bar.DoMouseUp();

    // Every third notch scrolls one line.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(bar.DoMouseWheel(-120));
    EXPECT_EQ(bar.TopLineIndex(), 0);
    bar.DoMouseWheel(-120);
    EXPECT_EQ(bar.TopLineIndex(), 1);
    for (int i = 0; i < 3; ++i)
        bar.DoMouseWheel(120);
    EXPECT_EQ(bar.TopLineIndex(), 0);

    // Dragging the thumb one step down moves one line.
    bar.Draw(canvas, 1, 1);
    const int mid = int((bar.ScrollBoxTop() + bar.ScrollBoxBottom()) / 2);
    ASSERT_TRUE(bar.DoMouseDown(90, mid));
    // The step of about 4.17 is rounded to a move of 4 pixels, or 0.96 of a step. That must
    // already count as one line, so a drag cannot simply drop the fraction.
    bar.DoMouseMove(90, mid + int(bar.ScrollBoxStep() + 0.5));
    EXPECT_EQ(bar.TopLineIndex(), 1);
    bar.DoMouseUp();
}

// No lines to scroll: a zero step, not a division by zero; a narrow edge
// still draws a one-pixel thumb.
TEST(ListBoxView, ScrollBarWithNothingToScrollOrNoRoom)
{
    TvdxVerticalScrollBar bar;
    QImage img = whiteImage(120, 60);
    img.fill(Qt::white);
    QPainterCanvas canvas(img);
    canvas.SetTextColor(clBlack);
    bar.Init(120, 50, TRect(0, 0, 100, 50), 0);
    bar.Draw(canvas, 1, 1);
    EXPECT_EQ(bar.MaxTopLineIndex(), 0);
    EXPECT_EQ(bar.ScrollBoxStep(), 0);
    ASSERT_TRUE(bar.DoMouseDown(90, 25));
    bar.DoMouseMove(90, 40);
    EXPECT_EQ(bar.TopLineIndex(), 0);
    bar.DoMouseUp();

    QImage thin = whiteImage(120, 60);
    QPainterCanvas thinCanvas(thin);
    thinCanvas.SetTextColor(clBlack);
    TvdxVerticalScrollBar narrow;
    narrow.Init(120, 50, TRect(0, 0, 100, 50), 12);
    narrow.Draw(thinCanvas, 0.1, 1); // a 2-pixel edge
    // At a scale of 0.1 the bar is 20 * 0.1 = 2 pixels wide, at the right edge of the 100 pixels.
    // The scan covers the last five columns, and a single pixel that is not white is enough.
    int dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 95; x < 100; ++x)
            dark += thin.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(dark, 0);
}

// Runs one list through a chain of events, where each part depends on the top line and selection
// left by the one before. Changing an early step shifts the numbers expected later.
TEST(ListBoxView, ScrollsInThePreviewAndSelectsByClick)
{
    ScrolledList s;
    TvdxListBoxView &v = *s.view;
    ASSERT_TRUE(v.IsInteractive());
    ASSERT_TRUE(v.ScrollBar().IsVisible());
    EXPECT_EQ(v.ScrollBar().MaxTopLineIndex(), 7);

    // A click on the second drawn line selects it.
    ASSERT_GE(v.LineY().size(), 3u);
    const int y2 = (v.LineY()[1] + v.LineY()[2]) / 2;
    auto p = s.preview();
    EXPECT_TRUE(v.MouseDown(30, y2, mbLeft, 8, p));
    EXPECT_EQ(v.ItemIndex(), 1);
    EXPECT_TRUE(p.Modified);
    auto up = s.preview();
    v.MouseUp(30, y2, mbLeft, 0, up);

    // Bar clicks below the thumb: one line each, never past 7.
    const int barX = 10 + 120 - 5;
    // Just above the bottom edge, where the press falls below the thumb as long as there are lines
    // left to scroll.
    const int low = int(v.FY1()) - 2;
    for (int i = 0; i < 10; ++i)
        s.click(barX, low);
    EXPECT_EQ(v.TopLineIndex(), 7);
    EXPECT_EQ(v.ItemIndex(), 1) << "the bar does not select";

    // Now the first drawn line is item 8.
    const int y1 = (v.LineY()[0] + v.LineY()[1]) / 2;
    auto q = s.preview();
    v.MouseDown(30, y1, mbLeft, 8, q);
    EXPECT_EQ(v.ItemIndex(), 7);

    // Below the last drawn line nothing changes.
    auto r = s.preview();
    // The last entry is the lower border of the last drawn line. A press beyond it must neither
    // select anything nor report a modification.
    v.MouseDown(30, v.LineY().back() + 1, mbLeft, 8, r);
    EXPECT_EQ(v.ItemIndex(), 7);
    EXPECT_FALSE(r.Modified);

    // The wheel through the component: every third notch.
    for (int i = 0; i < 3; ++i) {
        auto w = s.preview();
        v.MouseWheel(0, 120, QPoint(30, y1), w);
        // A refresh is asked for at each notch, including the first two, which do not scroll yet.
        EXPECT_TRUE(w.Refresh);
    }
    EXPECT_EQ(v.TopLineIndex(), 6);

    // The memo for the form export starts at the first visible item.
    v.ScrollBar().SetTopLineIndex(3);
    TvdxMemoView memo;
    v.FillMemo(&memo);
    EXPECT_EQ(memo.Parent(), v.Parent());
    // FillMemo has put the memo under the list box's parent. It is a local object here, so it is
    // taken out again before it goes out of scope.
    memo.SetParent(nullptr);
    ASSERT_FALSE(memo.Memo().isEmpty());
    EXPECT_EQ(memo.Memo().first(), QStringLiteral("Item 4"));
    // Items 4 to 12 make 9 lines: the memo runs on to the end of the list and is not cut to the
    // five visible ones.
    EXPECT_EQ(memo.Memo().size(), 9);
    EXPECT_FALSE(memo.WordWrap());
    EXPECT_DOUBLE_EQ(memo.GapX(), 2);
}

// The selected line is highlighted and the thumb drawn only when the list
// is interactive; in the designer the text takes the full width.
TEST(ListBoxView, DrawsTheThumbOnlyWhenScrollable)
{
    ScrolledList s;
    s.view->SetItemIndex(0);
    const QImage shown = s.render();
    // Below the highlighted first line and above the corner marks.
    auto barPixels = [&](const QImage &img) {
        int n = 0;
        for (int y = s.view->LineY()[1]; y < int(s.view->FY1()) - 4; ++y)
            for (int x = 10 + 120 - 18; x < 10 + 120 - 2; ++x)
                n += img.pixelColor(x, y) != QColor(Qt::white);
        return n;
    };
    EXPECT_GT(barPixels(shown), 20);
    // Highlighted first line: something not white at its left, past the text.
    int selected = 0;
    // These 40 columns lie to the right of the short item text and to the left of the bar, so what
    // is found here comes from the highlight and not from letters or the thumb.
    for (int x = 60; x < 100; ++x)
        selected += shown.pixelColor(x, (s.view->LineY()[0] + s.view->LineY()[1]) / 2) != QColor(Qt::white);
    EXPECT_GT(selected, 20);

    s.view->SetIsDesigning(true);
    EXPECT_FALSE(s.view->IsInteractive());
    EXPECT_EQ(barPixels(s.render()), 0);

    // All items fit: no bar.
    vdtest::ViewSheet sheet;
    // Two items need far less than the height of 200. With no bar to show, GetTextRect returns the
    // rectangle at its full width.
    auto *few = sheet.add<TvdxListBoxView>(10, 10, 120, 200);
    few->SetItemsText(QStringLiteral("a\r\nb"));
    QImage img = whiteImage(200, 250);
    QPainterCanvas canvas(img);
    few->Draw(canvas, 1, 1, 0, 0);
    EXPECT_FALSE(few->ScrollBar().IsVisible());
    EXPECT_EQ(few->GetTextRect(TRect(0, 0, 100, 10)), TRect(0, 0, 100, 10));
}

// The combo box draws its Text alone and not its list, so its content height stays that of one
// line with or without items.
TEST(ComboBoxView, DrawsItsTextAndMeasuresOneLine)
{
    vdtest::ViewSheet sheet;
    auto *c = sheet.add<TvdxComboBoxView>(10, 10, 150, 24);
    QImage empty = whiteImage(200, 50);
    {
        QPainterCanvas canvas(empty);
        c->Draw(canvas, 1, 1, 0, 0);
    }
    // Even without any text the height of a line is reported, not zero.
    EXPECT_GT(c->ContentHeight(), 5);
    const long double oneLine = c->ContentHeight();
    c->SetItemsText(QStringLiteral("Alpha\r\nBeta"));
    c->SetItemIndex(1);
    QImage img = whiteImage(200, 50);
    {
        QPainterCanvas canvas(img);
        c->Draw(canvas, 1, 1, 0, 0);
    }
    EXPECT_NEAR(double(c->ContentHeight()), double(oneLine), 0.5);
    // The view spans x from 10 to 160 and keeps the last 20 pixels for the button. Ink is expected
    // before x = 140 and none from 141 on, where neither text nor a button may appear in this
    // drawing.
    int ink = 0, inButton = 0;
    for (int y = 10; y < 34; ++y) {
        for (int x = 10; x < 140; ++x)
            ink += img.pixelColor(x, y) != QColor(Qt::white);
        for (int x = 141; x < 160; ++x)
            inButton += img.pixelColor(x, y) != QColor(Qt::white);
    }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(inButton, 0);

    TvdxMemoView memo;
    c->FillMemo(&memo);
    memo.SetParent(nullptr);
    // The memo receives the selected text and none of the other items.
    EXPECT_EQ(memo.Memo(), QStringList{QStringLiteral("Beta")});
}

// Scripts see the mark styles and the selected index and text; writing the
// combo box's text leaves the index.
TEST(ComboBoxView, ScriptBindings)
{
    vdtest::ViewSheet sheet;
    auto *c = sheet.add<TvdxComboBoxView>(0, 0, 100, 20, QStringLiteral("ComboBox1"));
    auto *l = sheet.add<TvdxListBoxView>(0, 30, 100, 50, QStringLiteral("ListBox1"));
    sheet.add<TvdxCheckBoxView>(0, 90, 10, 10, QStringLiteral("CheckBox1"));
    c->SetItemsText(QStringLiteral("x\r\ny\r\nz"));
    l->SetItemsText(QStringLiteral("p\r\nq"));
    TvdxReport &r = sheet.report;
    r.PrepareScript();
    // Each constant takes a decimal digit of its own, so one number checks all four: 0 + 10 * 1 +
    // 100 * 2 + 1000 * 3 = 3210.
    EXPECT_EQ(r.Calc(QStringLiteral("csCross + 10 * csCheck + 100 * csLineCross + 1000 * csPlus")).toInt(), 3210);
    EXPECT_EQ(r.Calc(QStringLiteral("usEmpty + 10 * usCross + 100 * usLineCross + 1000 * usMinus")).toInt(), 3210);

    const QMetaObject *combo = &TvdxComboBoxView::staticMetaObject;
    const QMetaObject *list = &TvdxListBoxView::staticMetaObject;
    // The property functions take names in upper case and the class as an argument. Writing the
    // index here also sets Text to the item "y".
    vdxListControlSetProp(c, combo, QStringLiteral("ITEMINDEX"), Variant(1));
    EXPECT_EQ(r.Calc(QStringLiteral("ComboBox1.ItemIndex")).toInt(), 1);
    EXPECT_EQ(VarToStr(r.Calc(QStringLiteral("ComboBox1.Text"))), QStringLiteral("y"));
    vdxListControlSetProp(c, combo, QStringLiteral("TEXT"), Variant(QStringLiteral("free text")));
    EXPECT_EQ(c->Text(), QStringLiteral("free text"));
    EXPECT_EQ(c->ItemIndex(), 1);
    // Index 9 is out of range for three items. It must not fall back to an item's text either, so
    // the free text written before survives.
    vdxListControlSetProp(c, combo, QStringLiteral("ITEMINDEX"), Variant(9));
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(c->Text(), QStringLiteral("free text"));

    vdxListControlSetProp(l, list, QStringLiteral("ITEMINDEX"), Variant(1));
    EXPECT_EQ(r.Calc(QStringLiteral("ListBox1.ItemIndex")).toInt(), 1);
    // The list box has no Text; other names answer 0.
    vdxListControlSetProp(l, list, QStringLiteral("TEXT"), Variant(QStringLiteral("no")));
    EXPECT_EQ(vdxListControlGetProp(l, list, QStringLiteral("TEXT")).toInt(), 0);
    EXPECT_EQ(vdxListControlGetProp(c, combo, QStringLiteral("NOSUCH")).toInt(), 0);
}

// A running script writes the properties: the combo box's text leaves its
// index, an index out of range changes neither, the list box takes its index.
TEST(ComboBoxView, ScriptAssignmentsKeepTheirRules)
{
    vdtest::ViewSheet sheet;
    auto *c = sheet.add<TvdxComboBoxView>(0, 0, 100, 20, QStringLiteral("ComboBox1"));
    auto *l = sheet.add<TvdxListBoxView>(0, 30, 100, 50, QStringLiteral("ListBox1"));
    c->SetItemsText(QStringLiteral("x\r\ny\r\nz"));
    l->SetItemsText(QStringLiteral("p\r\nq"));
    TvdxReport &r = sheet.report;
    // Index 2 first sets the text to "z", then 'typed' replaces it; the refused index 7 must not
    // bring "z" back. In the list box -4 is refused after 1, so 1 remains.
    r.SetScriptText({QStringLiteral("begin"), QStringLiteral("  ComboBox1.ItemIndex := 2;"),
                     QStringLiteral("  ComboBox1.Text := 'typed';"), QStringLiteral("  ComboBox1.ItemIndex := 7;"),
                     QStringLiteral("  ListBox1.ItemIndex := 1;"), QStringLiteral("  ListBox1.ItemIndex := -4;"),
                     QStringLiteral("end.")});
    // Preparing the script compiles it against the report's objects, and only Execute runs its
    // main block, so the controls are checked after both.
    ASSERT_TRUE(r.PrepareScript()) << r.Errors().join(QLatin1Char('\n')).toStdString();
    r.Script()->Execute();
    EXPECT_EQ(c->ItemIndex(), 2);
    EXPECT_EQ(c->Text(), QStringLiteral("typed"));
    EXPECT_EQ(l->ItemIndex(), 1);
}

// The template with eight marks, a list box and a combo box loads with its
// items and draws through the render tool.
TEST(ListBoxView, ControlsTemplateDrawsThroughTheRenderTool)
{
    const QString file = vdtest::dataPath(QStringLiteral("objects/controls.vd3"));
    TvdxReport report;
    ASSERT_TRUE(report.LoadFromFile(file));
    auto *list = qobject_cast<TvdxListBoxView *>(report.FindObject(QStringLiteral("ListBox1")));
    auto *combo = qobject_cast<TvdxComboBoxView *>(report.FindObject(QStringLiteral("ComboBox1")));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(list->Items().size(), 4);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), QStringLiteral("Blue"));
#ifdef VD_RENDER_TOOL
    vdtest::TempDir dir;
    const QString png = dir.file(QStringLiteral("controls.png"));
    // The tool runs as a process of its own with the template and the image path as arguments. The
    // deadline keeps a hanging tool from blocking the tests, and its error output is shown if the
    // exit code is not 0.
    QProcess tool;
    tool.start(QStringLiteral(VD_RENDER_TOOL), {file, png});
    ASSERT_TRUE(tool.waitForFinished(vdtest::kEventDeadlineMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    QImage img(png);
    ASSERT_FALSE(img.isNull());
    auto count = [&](const QRect &r, auto pred) {
        int n = 0;
        // The right and bottom of a QRect are its last pixels inside, so the loops include them: a
        // rectangle at 12 with width 20 covers 12 to 31.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += pred(img.pixelColor(x, y));
        return n;
    };
    // The colour tests use wide thresholds and not exact values, so that pixels slightly blended
    // by smoothing still count.
    auto red = [](const QColor &c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    auto blue = [](const QColor &c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; };
    auto dark = [](const QColor &c) { return c.lightness() < 128; };
    // Checked marks in red, unchecked in blue; usEmpty draws none.
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(count(QRect(12 + 30 * i, 12, 20, 20), red), 5) << "check box " << i + 1;
    // Marks stand 30 pixels apart from x = 12 on, so the fifth is at 12 + 30 * 4 = 132. The loop
    // below goes on with the sixth.
    EXPECT_EQ(count(QRect(132, 12, 20, 20), blue), 0) << "usEmpty";
    for (int i = 5; i < 8; ++i)
        EXPECT_GT(count(QRect(12 + 30 * i, 12, 20, 20), blue), 3) << "check box " << i + 1;
    EXPECT_GT(count(QRect(12, 52, 140, 70), dark), 30) << "list items";
    EXPECT_GT(count(QRect(182, 52, 120, 18), dark), 10) << "combo text";
#endif
}

} // namespace
