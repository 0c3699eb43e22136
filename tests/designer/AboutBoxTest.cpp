/*
 * Drives the about dialog through real widget events and checks what the user would see, partly by
 * reading pixels from a grab of the window. The fixture swaps in an opener that only records
 * addresses, so a click on a link shows up in a list instead of starting a browser. It also saves
 * and restores the shared about texts, which lets a test load a translation without affecting the
 * next one. Forms read those texts when they are built, so the tests change texts first and then
 * construct a form.
 */
#include "designer/periphery/about/vdxAboutForm.h"

#include "core/vdResources.h"
#include "platform/UiProvider.h"

#include <QDate>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sends a press and a release straight to the widget, so both have been handled when the function
// returns. A negative x, as in the default point, means the widget's centre. The release passes
// NoButton as its held buttons because by then the button is up.
void aboutClick(QWidget *w, Qt::MouseButton button, QPoint at = QPoint(-1, -1))
{
    if (at.x() < 0)
        at = w->rect().center();
    const QPointF global = w->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Pending events are processed after show() so that layout and painting have had their turn before
// a test measures or grabs the window.
void aboutShow(QWidget &w)
{
    w.show();
    QApplication::processEvents();
}

// Keeps the process-wide about texts as they were around each test.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The texts are stored in id order, so TearDown finds each one at id - 2600; for example,
        // 2602 is at index 2.
        for (int id = 2600; id <= 2603; ++id)
            m_saved << GetStringResources()->Get(id);
        // The setter hands back the opener that was in place. The new one captures this fixture,
        // so it must not stay installed after the test.
        m_previousOpener = vdxSetAboutOpener([this](const QString &a) { Opened << a; });
    }
    void TearDown() override
    {
        for (int id = 2600; id <= 2603; ++id)
            GetStringResources()->AddOrSet(QString::number(id), m_saved[id - 2600]);
        vdxSetAboutOpener(m_previousOpener);
    }
    // Addresses passed to the opener since the last clear, in call order.
    QStringList Opened;

private:
    QStringList m_saved;
    TvdxAboutOpener m_previousOpener;
};

// The box as it opens: its texts were registered when the program started,
// before any box existed (no bare resource number shows), the copyright names
// this year, the logo and every text are drawn whole inside the window, and
// Enter closes it as OK.
TEST_F(AboutBoxTest, TheBoxShowsItsTextsWholeAndEnterClosesIt)
{
    TvdxAboutForm form;
    aboutShow(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About Vendari"));
    const QList<QLabel *> texts = {form.Label1, form.Label3, form.Label4, form.Label5, form.Label6,
                                   form.Label7, form.Label8, form.Label9};
    for (QLabel *l : texts) {
        SCOPED_TRACE(l->objectName().toStdString());
        bool number = false;
        // toInt sets the flag only when the whole text is a number, so a caption showing a bare
        // "2600" fails while a text that merely contains digits passes.
        l->text().toInt(&number);
        EXPECT_FALSE(l->text().trimmed().isEmpty() || number) << l->text().toStdString();
        // mapTo converts to form coordinates however deeply the label is nested.
        EXPECT_TRUE(form.rect().contains(QRect(l->mapTo(&form, QPoint()), l->size()))) << "inside the window";
        // A wrapped label may hold a text longer than its width, so the one-line measure applies
        // only to the others.
        if (!l->wordWrap()) {
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << "not cut";
        }
    }
    EXPECT_TRUE(form.Label3->text().contains(QString::number(QDate::currentDate().year())));
    // Ink where the texts and the logo are.
    const QImage shot = form.grab().toImage();
    // Counts the distinct colours inside a widget's rectangle of the grab. An area with nothing
    // drawn on it has one colour, so a higher count shows ink. Widget coordinates are used as
    // image coordinates, which needs a device pixel ratio of 1.
    const auto colours = [&](QWidget *w) {
        QSet<QRgb> seen;
        const QRect r(w->mapTo(&form, QPoint()), w->size());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                seen.insert(shot.pixel(x, y));
        return seen.size();
    };
    EXPECT_GT(colours(form.Image1), 8) << "the logo is drawn";
    for (QLabel *l : {form.Label1, form.Label4, form.Label6, form.Label8})
        EXPECT_GT(colours(l), 2) << l->objectName().toStdString();
    // The product name stands right-aligned: its ink ends at the label's right edge.
    const QRect name(form.Label1->mapTo(&form, QPoint()), form.Label1->size());
    // Stays -1 when no ink is found. With a label whose right edge is x = 209, ink must reach at
    // least x = 202 to pass.
    int rightmostInk = -1;
    // The top left corner serves as background, which works because right-aligned text leaves it
    // empty.
    const QRgb background = shot.pixel(name.left(), name.top());
    for (int y = name.top(); y <= name.bottom(); ++y)
        for (int x = name.left(); x <= name.right(); ++x)
            if (shot.pixel(x, y) != background)
                rightmostInk = std::max(rightmostInk, x);
    EXPECT_GT(rightmostInk, name.right() - 8);

    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

// Registering the about texts again fills in only ids that have no text yet, so 2600 and 2602 keep
// the loaded words and 2603 keeps its default. AddStrings, in contrast, overwrites.
TEST_F(AboutBoxTest, ALoadedTranslationWins)
{
    TvdStringResources *res = GetStringResources();
    // Loaded before the about texts are added again: kept.
    res->AddStrings({QStringLiteral("2600=Über Vendari"), QStringLiteral("2602=Verkauf:")});
    vdxRegisterAboutStrings();
    EXPECT_EQ(res->Get(2600), QStringLiteral("Über Vendari"));
    TvdxAboutForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Über Vendari"));
    EXPECT_EQ(form.Label6->text(), QStringLiteral("Verkauf:"));
    EXPECT_EQ(form.Label8->text(), QStringLiteral("Support:"));
    // Loaded after: replaces.
    res->AddStrings({QStringLiteral("2603=Hilfe:")});
    // A new form is needed because the first one was built before 2603 changed.
    TvdxAboutForm second;
    EXPECT_EQ(second.Label8->text(), QStringLiteral("Hilfe:"));
}

TEST_F(AboutBoxTest, LinksOpenAddressOrMailThroughTheOpener)
{
    TvdxAboutForm form;
    aboutShow(form);
    struct Case {
        QLabel *label;
        QString expected; // empty: not a link
    } cases[] = {
        {form.Label5, QStringLiteral("https://www.example.com")},
        {form.Label7, QStringLiteral("mailto:sales@example.com")},
        {form.Label9, QStringLiteral("mailto:support@example.com")},
        {form.Label4, QString()},
        {form.Label6, QString()},
    };
    for (const Case &c : cases) {
        // Without the clear, an address from an earlier label would still be in the list and break
        // the comparison for the next one.
        Opened.clear();
        aboutClick(c.label, Qt::LeftButton);
        if (c.expected.isEmpty())
            EXPECT_TRUE(Opened.isEmpty()) << c.label->text().toStdString();
        else
            EXPECT_EQ(Opened, QStringList{c.expected});
    }
    // A right click opens nothing.
    Opened.clear();
    aboutClick(form.Label5, Qt::RightButton);
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_EQ(form.Label5->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(form.Label5->font().underline());
}

TEST_F(AboutBoxTest, LinksAreDrawnNavyOnWhite)
{
    TvdxAboutForm form;
    aboutShow(form);
    const QImage img = form.grab().toImage();
    // geometry() is relative to the label's parent, so the parent's position is added once. This
    // gives form coordinates only while that parent sits directly on the form.
    const QRect link = form.Label5->geometry().translated(form.Label5->parentWidget()->pos());
    int navy = 0, white = 0;
    for (int y = link.top(); y <= link.bottom(); ++y)
        for (int x = link.left(); x <= link.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Pure navy (0, 0, 128) counts, while white fails on red and the paler blends at glyph
            // edges are mostly left out.
            if (c.blue() > 60 && c.red() < 60 && c.green() < 60)
                ++navy;
            if (c == Qt::white)
                ++white;
        }
    EXPECT_GT(navy, 10);
    // More white than navy means the text stands on a white ground.
    EXPECT_GT(white, navy);
    // The plain label above it is not navy.
    const QRect plain = form.Label4->geometry().translated(form.Label4->parentWidget()->pos());
    int plainNavy = 0;
    for (int y = plain.top(); y <= plain.bottom(); ++y)
        for (int x = plain.left(); x <= plain.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Black or grey text cannot count here: its channels are equal, so blue above 60 rules
            // out red below 30.
            if (c.blue() > 60 && c.red() < 30 && c.green() < 30)
                ++plainNavy;
        }
    EXPECT_EQ(plainNavy, 0);
}

// The handler takes the place of the modal loop: it gets the live dialog, sends Escape and
// returns. The dialog's result is copied there because the dialog is gone once ShowAboutBox
// returns, which the QPointer shows by turning null.
TEST_F(AboutBoxTest, ShowAboutBoxShowsModallyAndFrees)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    QPointer<QDialog> seen;
    // Neither Accepted (1) nor Rejected (0), so the later check also proves that the handler ran.
    int result = -1;
    ui.OnShowModal = [&](QDialog &dialog) {
        seen = &dialog;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &esc);
        result = dialog.result();
        return mrCancel;
    };
    QWidget owner;
    ShowAboutBox(&owner);
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("ShowModal"));
    EXPECT_EQ(ui.Prompts()[0].caption, QStringLiteral("About Vendari"));
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(seen.isNull());

    // Freed also when showing fails.
    ui.OnShowModal = [&](QDialog &dialog) -> int {
        seen = &dialog;
        throw std::runtime_error("no screen");
    };
    // The pointer was already null from the first call; the exception arriving here shows that the
    // handler ran and set it again.
    EXPECT_THROW(ShowAboutBox(&owner), std::runtime_error);
    EXPECT_TRUE(seen.isNull());
}

// Covers the mouse path to the same outcome that Enter gives in the first test.
TEST_F(AboutBoxTest, OkButtonAccepts)
{
    TvdxAboutForm form;
    aboutShow(form);
    aboutClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
