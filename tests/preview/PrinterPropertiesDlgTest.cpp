// The printer's settings dialog: what the queue offers, in the words of the
// string resources, and what comes back.
#include "core/vdxRes.h"
#include "preview/vdxPrinterPropertiesDlg.h"
#include "platform/UiProvider.h"
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Texts in row order, so a box can be compared with its expected list in one check.
QStringList items(const QComboBox *box)
{
    QStringList l;
    for (int i = 0; i < box->count(); ++i)
        l << box->itemText(i);
    return l;
}

// An office queue: two papers, two trays, both two-sided modes, two
// qualities and two resolutions.
TvdxPrinterSettings office()
{
    TvdxPrinterSettings s;
    s.papers = {{"A4 (210 x 297 mm)", 9}, {"A5 (148 x 210 mm)", 11}};
    s.bins = {{"Default", 7}, {"Tray 1", 257}, {"Tray 2", 258}};
    s.duplexModes = {1, 2, 3};
    s.qualities = {3, 5};
    s.resolutions = {QPoint(300, 300), QPoint(600, 1200)};
    // Apart from the paper, the current values are not the first ones offered, so a dialog that
    // ignored them and stayed on row 0 would be noticed.
    s.paper = 9;
    s.bin = 258;
    s.duplex = 3;
    s.quality = 5;
    s.resolution = QPoint(600, 1200);
    return s;
}

} // namespace

TEST(PrinterPropertiesDialog, OffersTheQueuesChoicesInResourceWords)
{
    TvdxPrinterPropertiesDialog dlg("Office", office());
    const QString dpi = GetResStrByName("prpDpi");
    // One row per setting: its box, the resource name of its label, the texts offered and the text
    // that must be selected. Equal resolutions on both axes give one number, 300 x 300 reading as
    // "300", while 600 x 1200 shows both.
    struct Row {
        QComboBox *box;
        const char *label;
        QStringList items;
        QString current;
    } rows[] = {
        {dlg.PaperBox(), "prpPaper", {"A4 (210 x 297 mm)", "A5 (148 x 210 mm)"}, "A4 (210 x 297 mm)"},
        {dlg.BinBox(), "prpBin", {"Default", "Tray 1", "Tray 2"}, "Tray 2"},
        {dlg.SidesBox(), "prpSides",
         {GetResStrByName("prpOneSided"), GetResStrByName("prpLongEdge"), GetResStrByName("prpShortEdge")},
         GetResStrByName("prpShortEdge")},
        {dlg.QualityBox(), "prpQuality", {GetResStrByName("prpDraft"), GetResStrByName("prpHigh")},
         GetResStrByName("prpHigh")},
        {dlg.ResolutionBox(), "prpResolution", {"300 " + dpi, "600 x 1200 " + dpi}, "600 x 1200 " + dpi},
    };
    for (const Row &r : rows) {
        // Stops the test before a missing label is dereferenced below.
        ASSERT_NE(dlg.LabelOf(r.box), nullptr) << r.label;
        const QString text = GetResStrByName(r.label);
        EXPECT_NE(text, r.label); // the resource exists
        EXPECT_EQ(dlg.LabelOf(r.box)->text(), text) << r.label;
        EXPECT_EQ(items(r.box), r.items) << r.label;
        EXPECT_EQ(r.box->currentText(), r.current) << r.label;
        EXPECT_TRUE(r.box->isEnabled()) << r.label;
    }
    // The rows above compare the dialog with the same resource lookup it may use itself; this pins
    // one wording literally.
    EXPECT_EQ(GetResStrByName("prpLongEdge"), "Two-sided, long edge");

    // Each box moves to a row other than its current one, and Settings must turn the row back into
    // the queue's number: bin row 1 is 257, sides row 1 is 2, quality row 0 is 3.
    dlg.PaperBox()->setCurrentIndex(1);
    dlg.BinBox()->setCurrentIndex(1);
    dlg.SidesBox()->setCurrentIndex(1);
    dlg.QualityBox()->setCurrentIndex(0);
    dlg.ResolutionBox()->setCurrentIndex(0);
    const TvdxPrinterSettings s = dlg.Settings();
    EXPECT_EQ(s.paper, 11);
    EXPECT_EQ(s.bin, 257);
    EXPECT_EQ(s.duplex, 2);
    EXPECT_EQ(s.quality, 3);
    EXPECT_EQ(s.resolution, QPoint(300, 300));
}

// A queue that offers nothing of a setting shows no row for it; a single
// choice is shown but cannot change; values not on offer come back as they came.
TEST(PrinterPropertiesDialog, RowsOnlyWhereTheQueueOffers)
{
    // Papers, qualities and resolutions are left empty, while bins and sides get one entry each.
    TvdxPrinterSettings raw;
    raw.bins = {{"Default", 7}};
    raw.duplexModes = {1};
    raw.paper = 256;
    raw.bin = 7;
    raw.duplex = 1;
    raw.quality = 4;
    raw.resolution = QPoint(203, 203);
    TvdxPrinterPropertiesDialog dlg("Labels", raw);
    // The boxes exist even without a row, so callers may use the pointers; they are hidden and
    // have no label.
    for (QComboBox *absent : {dlg.PaperBox(), dlg.QualityBox(), dlg.ResolutionBox()}) {
        EXPECT_EQ(dlg.LabelOf(absent), nullptr) << absent->objectName().toStdString();
        EXPECT_TRUE(absent->isHidden());
    }
    for (QComboBox *single : {dlg.BinBox(), dlg.SidesBox()}) {
        ASSERT_NE(dlg.LabelOf(single), nullptr);
        EXPECT_FALSE(single->isEnabled());
    }
    // With no row to choose from, the value passed in is returned unchanged.
    const TvdxPrinterSettings s = dlg.Settings();
    EXPECT_EQ(s.paper, 256);
    EXPECT_EQ(s.quality, 4);
    EXPECT_EQ(s.resolution, QPoint(203, 203));

    // A current value the queue does not list shows its first choice.
    TvdxPrinterSettings other = office();
    // Unlike the empty lists above, these have rows but none for 999 or 0, so row 0 is selected
    // and its number, 7 or 1, replaces the value.
    other.bin = 999;
    other.duplex = 0;
    TvdxPrinterPropertiesDialog d2("Office", other);
    EXPECT_EQ(d2.Settings().bin, 7);
    EXPECT_EQ(d2.Settings().duplex, 1);
}

TEST(PrinterPropertiesDialog, AsksThroughTheUiProvider)
{
    HeadlessUiProvider ui;
    // Declared after ui, so the scope ends before the provider it points to is destroyed.
    TvdScopedUiProvider scope(&ui);
    struct Case {
        const char *name;
        bool confirm;
        bool result;
        int bin, duplex;
    };
    // The handler changes both boxes in either case. Cancelling must leave the caller's 258 and 3,
    // while confirming writes 257 and 1 into the struct.
    const Case cases[] = {{"cancelled", false, false, 258, 3}, {"confirmed", true, true, 257, 1}};
    for (const Case &c : cases) {
        ui.OnShowModal = [&](QDialog &d) {
            // The reference cast throws if another dialog is shown.
            auto &dlg = dynamic_cast<TvdxPrinterPropertiesDialog &>(d);
            dlg.BinBox()->setCurrentIndex(1);
            dlg.SidesBox()->setCurrentIndex(0);
            return c.confirm ? int(mrOk) : int(mrCancel);
        };
        TvdxPrinterSettings s = office();
        EXPECT_EQ(vdxPrinterPropertiesDialog("Office", s), c.result) << c.name;
        EXPECT_EQ(s.bin, c.bin) << c.name;
        EXPECT_EQ(s.duplex, c.duplex) << c.name;
    }
    // Each call shows one modal dialog, the cancelled one included, with the queue's name as
    // caption.
    ASSERT_EQ(ui.Prompts().size(), 2);
    EXPECT_EQ(ui.Prompts()[0].caption, "Office");
}
