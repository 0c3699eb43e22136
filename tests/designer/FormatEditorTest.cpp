// The display-format dialog on a real memo of a real report: expressions and
// their formats, categories and samples, OK written to the saved template and
// read back, Cancel leaving the template byte for byte, and the expression
// scan on broken and large texts.
#include "common/TestSupport.h"
#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/format/vdxFormatEditorForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_format.h"
#include "report/vdxClass_memo.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The point is in the widget's own coordinates; the global position is derived from it, so the two
// in each event agree.
void formatEdClick(QWidget *w, QPoint at)
{
    const QPointF p(at);
    const QPointF g(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void formatEdClick(QWidget *w) { formatEdClick(w, w->rect().center()); }

void formatEdClickRow(QListWidget *list, int row)
{
    // A list widget takes item clicks through its viewport, and visualItemRect answers in viewport
    // coordinates, so the events go there and not to the list itself. The row must exist, since
    // item(row) is null otherwise.
    formatEdClick(list->viewport(), list->visualItemRect(list->item(row)).center());
}

// The events carry no text, only the key code, which suits keys that act rather than insert, such
// as Delete and Down.
void formatEdKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Clears the edit with Delete on the full selection, then types each character. An empty text
// therefore just leaves the edit cleared, which the separator test uses.
void formatEdType(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    formatEdKey(edit, Qt::Key_Delete);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

class FormatEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 100);
        auto *m = new TvdxMemoView(band);
        m->SetName(QStringLiteral("Memo1"));
        m->SetBounds(10, 10, 200, 20);
    }

    // Looks the memo up by name on each call instead of keeping a pointer.
    TvdxMemoView *memo() { return qobject_cast<TvdxMemoView *>(report.FindObject(QStringLiteral("Memo1"))); }

    // Appends to the memo's own list, so the order of calls decides which expression a format
    // belongs to: the first call serves the first expression. Separators left out are set to
    // empty.
    void addFormat(TvdxFormat::TvdxFormatKind kind, const QString &str, const QString &dec = QString(),
                   const QString &thousands = QString())
    {
        TvdxFormat *f = memo()->Formats()->AddFormat();
        f->SetKind(kind);
        f->SetFormatStr(str);
        f->SetDecimalSeparator(dec);
        f->SetThousandSeparator(thousands);
    }

    // Save, load into a fresh report, and answer that report's memo.
    TvdxMemoView *reloaded()
    {
        // Works on the saved bytes, so the tests see only what reached the template. The memo
        // returned lives in fresh, not in the report being edited, and is null when the name is
        // not found.
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        return qobject_cast<TvdxMemoView *>(fresh.FindObject(QStringLiteral("Memo1")));
    }

    QStringList comboItems(const TvdxFormatEditorForm &form)
    {
        QStringList r;
        for (int i = 0; i < form.ComboBox1->count(); ++i)
            r << form.ComboBox1->itemText(i);
        return r;
    }

    TvdxReport report;
    TvdxReport fresh;
};

TEST_F(FormatEditorTest, ThreeExpressionsKeepTheFirstThreeOfFiveFormats)
{
    // The nested brackets make one expression, so this text has three: [a], [b[c]] and [d]. The x
    // between them is plain text.
    memo()->SetText(QStringLiteral("[a] x [b[c]] [d]"));
    // Gives the formats %1.2f to %5.2f, so each can be told by its number; the last two have no
    // expression to serve.
    for (int i = 1; i <= 5; ++i)
        addFormat(TvdxFormat::fkNumeric, QStringLiteral("%") + QString::number(i) + QStringLiteral(".2f"), QStringLiteral("."));
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    form.show();
    EXPECT_EQ(comboItems(form), (QStringList{"[a]", "[b[c]]", "[d]"}));
    EXPECT_TRUE(form.ComboBox1->isEnabled());
    EXPECT_TRUE(form.ExpressionL->isEnabled());
    EXPECT_EQ(form.FormatE->text(), "%1.2f");
    formatEdClick(form.OkB);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    TvdxMemoView *back = reloaded();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Formats()->Count(), 3);
    // Index 0 must hold %1.2f and index 2 must hold %3.2f: the surplus is cut from the end and the
    // order is kept.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back->Formats()->GetItem(i)->FormatStr(), QStringLiteral("%") + QString::number(i + 1) + QStringLiteral(".2f"));
}

TEST_F(FormatEditorTest, NoExpressionTakesTheDisplayFormatAndDisablesTheList)
{
    // Without brackets there is nothing to list, yet the memo's first format is still edited. The
    // second has no use and is gone after OK.
    memo()->SetText(QStringLiteral("plain text"));
    addFormat(TvdxFormat::fkDateTime, QStringLiteral("dd mmm yyyy"));
    addFormat(TvdxFormat::fkNumeric, QStringLiteral("%g"));
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    form.show();
    EXPECT_EQ(form.ComboBox1->count(), 0);
    EXPECT_FALSE(form.ComboBox1->isEnabled());
    EXPECT_FALSE(form.ExpressionL->isEnabled());
    // The category rows follow the order of the format kinds, so a kind's number is also its row.
    EXPECT_EQ(form.CategoryLB->currentRow(), int(TvdxFormat::fkDateTime));
    EXPECT_EQ(form.FormatE->text(), "dd mmm yyyy");
    // The sample row of that format is the selected one.
    ASSERT_GE(form.FormatLB->currentRow(), 0);
    // The row shows the sample text, while the edit above holds the format string that produces
    // it.
    EXPECT_EQ(form.FormatLB->currentItem()->text(), "28 nov 2002");
    formatEdClick(form.OkB);
    TvdxMemoView *back = reloaded();
    ASSERT_EQ(back->Formats()->Count(), 1);
    EXPECT_EQ(back->Formats()->GetItem(0)->Kind(), TvdxFormat::fkDateTime);
    EXPECT_EQ(back->Formats()->GetItem(0)->FormatStr(), "dd mmm yyyy");
}

TEST_F(FormatEditorTest, AMemoWithoutFormatsIsNotGivenOneByOpening)
{
    memo()->SetText(QStringLiteral("plain"));
    const QByteArray before = designerTemplateText(&report);
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    form.show();
    // The dialog needs a format to show, so it makes one in its own list; the memo's list must
    // stay empty, as checked below.
    EXPECT_EQ(form.EditedFormats()->Count(), 1);
    formatEdClick(form.CancelB);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(memo()->Formats()->Count(), 0);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST_F(FormatEditorTest, TextCategoryEmptiesFormatAndBothSeparators)
{
    memo()->SetText(QStringLiteral("[Price]"));
    // Starts with a format string and both separators filled, so that each of them has something
    // to lose when the category changes.
    addFormat(TvdxFormat::fkNumeric, QStringLiteral("%2.2n"), QStringLiteral(","), QStringLiteral("."));
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    form.show();
    EXPECT_TRUE(form.SeparatorE->isEnabled());
    // Row 0 is the text category, which has no samples and disables both edits.
    formatEdClickRow(form.CategoryLB, 0);
    EXPECT_EQ(form.CategoryLB->currentRow(), 0);
    EXPECT_FALSE(form.FormatE->isEnabled());
    EXPECT_FALSE(form.SeparatorE->isEnabled());
    EXPECT_EQ(form.FormatLB->count(), 0);
    formatEdClick(form.OkB);
    TvdxFormat *f = reloaded()->DisplayFormat();
    EXPECT_EQ(f->Kind(), TvdxFormat::fkText);
    EXPECT_EQ(f->FormatStr(), "");
    EXPECT_EQ(f->DecimalSeparator(), "");
    EXPECT_EQ(f->ThousandSeparator(), "");
}

// Samples come from numbered resources of the form "sample;format". Row 2 is fkNumber3,
// "1,234.50;%2.2n": the part before the semicolon is the row's text, the part after it goes to the
// format edit when the row is clicked.
TEST_F(FormatEditorTest, NumberSamplesSkipAbsentKeysAndFillTheFormatString)
{
    memo()->SetText(QStringLiteral("[Price]"));
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    form.show();
    formatEdClickRow(form.CategoryLB, 1);
    // Guards the count that follows: with no fifth key the list must end at four rows, without a
    // blank one.
    ASSERT_FALSE(GetResources()->Contains(QStringLiteral("fkNumber5")));
    ASSERT_EQ(form.FormatLB->count(), 4);
    EXPECT_EQ(form.FormatLB->item(2)->text(), "1,234.50");
    EXPECT_TRUE(form.SeparatorE->isEnabled());
    formatEdClickRow(form.FormatLB, 2);
    EXPECT_EQ(form.FormatE->text(), "%2.2n");
    // Boolean and date/time samples, in number order.
    formatEdClickRow(form.CategoryLB, 3);
    ASSERT_EQ(form.FormatLB->count(), 4);
    // The row keeps its format string as user data, apart from the text shown.
    EXPECT_EQ(form.FormatLB->item(1)->data(Qt::UserRole).toString(), "No,Yes");
    EXPECT_FALSE(form.SeparatorE->isEnabled());
    formatEdClickRow(form.CategoryLB, 2);
    EXPECT_EQ(form.FormatLB->count(), 7);
    // Returns to the number category, so the separator typed below is saved with a numeric format.
    formatEdClickRow(form.CategoryLB, 1);
    formatEdClickRow(form.FormatLB, 2);
    // A new format has no separator of its own: the edit shows none.
    EXPECT_EQ(form.SeparatorE->text(), "");
    formatEdType(form.SeparatorE, QStringLiteral(","));
    formatEdClick(form.OkB);
    TvdxFormat *f = reloaded()->DisplayFormat();
    EXPECT_EQ(f->Kind(), TvdxFormat::fkNumeric);
    EXPECT_EQ(f->FormatStr(), "%2.2n");
    EXPECT_EQ(f->DecimalSeparator(), ",");
}

TEST_F(FormatEditorTest, SeparatorEditStoresFirstCharacterOrNothing)
{
    memo()->SetText(QStringLiteral("[A] [B]"));
    // Both formats start with a comma, so emptying one and still finding a comma in the other
    // shows that they are kept apart.
    addFormat(TvdxFormat::fkNumeric, QStringLiteral("%g"), QStringLiteral(","));
    addFormat(TvdxFormat::fkNumeric, QStringLiteral("%g"), QStringLiteral(","));
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    form.show();
    formatEdType(form.SeparatorE, QString());
    // Choosing the second expression stores the first.
    form.ComboBox1->setFocus();
    formatEdKey(form.ComboBox1, Qt::Key_Down);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 1);
    // The edit was emptied for the first expression; the comma now shown comes from the second
    // one's format.
    EXPECT_EQ(form.SeparatorE->text(), ",");
    // Two characters are typed, and only the full stop is expected in the saved format.
    formatEdType(form.SeparatorE, QStringLiteral(".;"));
    formatEdType(form.FormatE, QStringLiteral("%2.3f"));
    // OK must also store the expression being shown, as no further choice in the list does it for
    // the second one.
    formatEdClick(form.OkB);
    TvdxMemoView *back = reloaded();
    EXPECT_EQ(back->Formats()->GetItem(0)->DecimalSeparator(), "");
    EXPECT_EQ(back->Formats()->GetItem(1)->DecimalSeparator(), ".");
    EXPECT_EQ(back->Formats()->GetItem(1)->FormatStr(), "%2.3f");
}

TEST_F(FormatEditorTest, CancelLeavesTheTemplateByteForByte)
{
    memo()->SetText(QStringLiteral("[a] [b]"));
    // Four formats for two expressions: OK would cut the surplus, so Cancel has to show that the
    // memo still saves all four.
    for (int i = 0; i < 4; ++i)
        addFormat(TvdxFormat::fkNumeric, QStringLiteral("%g"));
    const QByteArray before = designerTemplateText(&report);
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    form.show();
    formatEdClickRow(form.CategoryLB, 0);
    formatEdClick(form.CancelB);
    EXPECT_EQ(designerTemplateText(&report), before);
}

// A hosting memo editor runs the show step each time its tab opens: what was
// edited on the tab stays.
TEST_F(FormatEditorTest, ShowingAgainKeepsTheEditedFormats)
{
    memo()->SetText(QStringLiteral("[a]"));
    addFormat(TvdxFormat::fkNumeric, QStringLiteral("%g"));
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    // Runs the show step directly, without showing the dialog, as a host would.
    form.ShowStep();
    formatEdClickRow(form.CategoryLB, 3);
    formatEdClickRow(form.FormatLB, 1);
    form.ComboBox1->setFocus();
    formatEdKey(form.ComboBox1, Qt::Key_Down); // one expression: stays, stores nothing
    // Writes the edited formats to the memo without OK and without closing anything.
    form.Commit();
    EXPECT_EQ(memo()->Formats()->GetItem(0)->FormatStr(), "No,Yes");
    // The new text has a second expression. The next show step must add a format for it and leave
    // the first, with its "No,Yes", untouched.
    form.SetMemoText(QStringLiteral("[a] [b]"));
    form.ShowStep();
    EXPECT_EQ(form.CategoryLB->currentRow(), 3);
    EXPECT_EQ(form.FormatE->text(), "No,Yes");
    EXPECT_EQ(form.EditedFormats()->Count(), 2);
}

TEST_F(FormatEditorTest, OtherDelimitersAndQuotedTokens)
{
    memo()->SetExpressionDelimiters(QStringLiteral("<%,%>"));
    // With these delimiters [b] is plain text. In the second expression the %> between single
    // quotes does not close it, and in the third the inner pair is matched before the outer one
    // closes.
    memo()->SetText(QStringLiteral("<%a%> [b] <%'%>'%> <%c<%d%>%>"));
    TvdxFormatEditorForm form;
    form.SetMemo(memo());
    form.show();
    EXPECT_EQ(comboItems(form), (QStringList{"<%a%>", "<%'%>'%>", "<%c<%d%>%>"}));
}

TEST(FormatEditorScan, DelimiterSplit)
{
    // The comma parts the opening from the closing delimiter. Without a comma the whole text
    // counts as the closing one, so "[" gives an empty opening and "[" as closing; a lone comma
    // gives two empty ones.
    struct Case {
        QString delims, open, close;
    } cases[] = {{"[,]", "[", "]"}, {"<%,%>", "<%", "%>"}, {"[", "", "["}, {",", "", ""}, {"", "", ""}};
    for (const Case &c : cases) {
        QString o, cl;
        vdxSplitExpressionDelimiters(c.delims, o, cl);
        EXPECT_EQ(o, c.open) << c.delims.toStdString();
        EXPECT_EQ(cl, c.close) << c.delims.toStdString();
    }
}

TEST(FormatEditorScan, BrokenTextsEndWithoutHanging)
{
    struct Case {
        QString text, open, close;
        int count;
    } cases[] = {
        {"[a] [b", "[", "]", 2},   // unbalanced: the rest counts as one
        {"[", "[", "]", 0},        // a lone token at the end
        {"]]]][", "[", "]", 0},
        {"[a]", "", "]", 0},       // empty tokens find nothing
        {"[a]", "[", "", 0},
        {"", "[", "]", 0},
        {"[\"]\"]", "[", "]", 1},  // a quoted close token does not close
        {"[[[[", "[", "]", 1},
    };
    // The last case shows the unbalanced rule at its limit: four opening tokens give one
    // expression, while a single one with nothing after it gives none.
    for (const Case &c : cases)
        EXPECT_EQ(vdxScanExpressions(c.text, c.open, c.close).size(), c.count) << c.text.toStdString();
}

TEST(FormatEditorScan, TenThousandExpressions)
{
    // Builds one long text in which every expression differs, so the last one found, [v9999],
    // proves that the scan reached the end and lost nothing on the way.
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("[v%1] ").arg(i);
    const QStringList found = vdxScanExpressions(text, QStringLiteral("["), QStringLiteral("]"));
    ASSERT_EQ(found.size(), 10000);
    EXPECT_EQ(found.last(), "[v9999]");
}

TEST(FormatEditorStrings, KeysResolveWithTheirTexts)
{
    TvdStringResources *res = GetResources();
    // A null text means that only the key's presence is checked; the others must match word for
    // word.
    const std::pair<const char *, const char *> keys[] = {
        {"4500", "Display Format"}, {"4401", "Expression:"},     {"fkNumber3", "1,234.50;%2.2n"},
        {"fkText", nullptr},        {"fkNumber", nullptr},       {"fkDateTime", nullptr},
        {"fkBoolean", nullptr},     {"4501", nullptr},           {"4502", nullptr},
        {"4503", nullptr},          {"4504", nullptr},           {"fkBoolean1", "0,1;0,1"},
        {"fkDateTime7", "02:14am, November 28, 2002;hh:mm am/pm, mmmm dd, yyyy"}};
    for (const auto &[key, text] : keys) {
        EXPECT_TRUE(res->Contains(QLatin1String(key))) << key;
        if (text) {
            EXPECT_EQ(res->Get(QLatin1String(key)), QLatin1String(text)) << key;
        }
    }
}

} // namespace
