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
#include <gtest/gtest.h>

namespace {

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
        for (int id = 2600; id <= 2603; ++id)
            m_saved << GetStringResources()->Get(id);
        m_previousOpener = vdxSetAboutOpener([this](const QString &a) { Opened << a; });
    }
    void TearDown() override
    {
        for (int id = 2600; id <= 2603; ++id)
            GetStringResources()->AddOrSet(QString::number(id), m_saved[id - 2600]);
        vdxSetAboutOpener(m_previousOpener);
    }
    QStringList Opened;

private:
    QStringList m_saved;
    TvdxAboutOpener m_previousOpener;
};

TEST_F(AboutBoxTest, TextsAreRegisteredAtStartUp)
{
    // The application object of the test runner ran the start-up hook.
    TvdStringResources *res = GetStringResources();
    EXPECT_EQ(res->Get(2600), QStringLiteral("About Vendari"));
    EXPECT_EQ(res->Get(2601), QStringLiteral("Visit our webpage for more info:"));
    EXPECT_EQ(res->Get(2602), QStringLiteral("Sales:"));
    EXPECT_EQ(res->Get(2603), QStringLiteral("Support:"));

    TvdxAboutForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About Vendari"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Vendari"));
    EXPECT_EQ(form.Label10->text(), QString(QChar(0x00AE)));
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_TRUE(form.Label2->font().bold());
    EXPECT_TRUE(form.Label1->alignment() & Qt::AlignRight);
    EXPECT_EQ(form.Label4->text(), QStringLiteral("Visit our webpage for more info:"));
    EXPECT_EQ(form.Label6->text(), QStringLiteral("Sales:"));
    EXPECT_EQ(form.Label8->text(), QStringLiteral("Support:"));
    EXPECT_TRUE(form.Label3->text().contains(QString::number(QDate::currentDate().year())));
    EXPECT_TRUE(form.Label3->wordWrap());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.Button1->isDefault());
    EXPECT_FALSE(form.Image1->pixmap().isNull());
    // Placeholder addresses only.
    for (const QLabel *l : {static_cast<QLabel *>(form.Label5), static_cast<QLabel *>(form.Label7),
                            static_cast<QLabel *>(form.Label9)})
        EXPECT_TRUE(l->text().contains(QStringLiteral("example.com"))) << l->text().toStdString();
}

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
    const QRect link = form.Label5->geometry().translated(form.Label5->parentWidget()->pos());
    int navy = 0, white = 0;
    for (int y = link.top(); y <= link.bottom(); ++y)
        for (int x = link.left(); x <= link.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.blue() > 60 && c.red() < 60 && c.green() < 60)
                ++navy;
            if (c == Qt::white)
                ++white;
        }
    EXPECT_GT(navy, 10);
    EXPECT_GT(white, navy);
    // The plain label above it is not navy.
    const QRect plain = form.Label4->geometry().translated(form.Label4->parentWidget()->pos());
    int plainNavy = 0;
    for (int y = plain.top(); y <= plain.bottom(); ++y)
        for (int x = plain.left(); x <= plain.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.blue() > 60 && c.red() < 30 && c.green() < 30)
                ++plainNavy;
        }
    EXPECT_EQ(plainNavy, 0);
}

TEST_F(AboutBoxTest, ShowAboutBoxShowsModallyAndFrees)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    QPointer<QDialog> seen;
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
    EXPECT_THROW(ShowAboutBox(&owner), std::runtime_error);
    EXPECT_TRUE(seen.isNull());
}

TEST_F(AboutBoxTest, OkButtonAccepts)
{
    TvdxAboutForm form;
    aboutShow(form);
    aboutClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
