// The message boxes the window shows for real (not through the headless
// provider) carry the icon theme's pictures, drawn for the screen's pixels,
// as every other picture of the program is.
#include "DesignerWindowFixture.h"
#include "core/vdIconTheme.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>

namespace {

using DesignerMessageBoxTest = DesignerWindowFixture;

// The real boxes, offscreen; the file dialog answered with a file.
struct ShownWithFileAnswer : QtUiProvider {
    bool Headless() const override { return false; }
    QString OpenFileName(const QString &, const QString &, const QString &) override { return file; }
    QString file;
};

TEST_F(DesignerMessageBoxTest, AnErrorBoxShowsTheThemesPicture)
{
    ShownWithFileAnswer shown;
    TvdScopedUiProvider scopedShown(&shown);
    shown.file = dir.file(QStringLiteral("broken.vd3"));
    ASSERT_TRUE(vdtest::writeFile(shown.file, "<?xml version=\"1.0\"?><nonsense"));

    QImage icon, styleIcon;
    qreal ratio = 0;
    QString text;
    const QDeadlineTimer deadline(vdtest::kEventDeadlineMs);
    // Looks at each box once its modal loop runs and presses its button,
    // until the command has returned.
    // The timer dies with the test, so no look is left pending on its frame.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (deadline.hasExpired())
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    d->reject();
            return;
        }
        if (!box->text().startsWith(QLatin1String("Couldn't load file"))) {
            box->reject();
            return;
        }
        text = box->text();
        icon = box->iconPixmap().toImage();
        ratio = box->devicePixelRatioF();
        const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
        styleIcon = box->style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, box).pixmap(size).toImage();
        saveGrab(box->grab().toImage(), QStringLiteral("error-box.png"));
        QAbstractButton *ok = box->buttons().value(0);
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        else
            box->reject();
    });
    poll.start();
    QTest::keyClick(form, Qt::Key_O, Qt::ControlModifier);
    poll.stop();
    ASSERT_EQ(text, QStringLiteral("Couldn't load file: ") + shown.file +
                        QStringLiteral("\nInvalid file format: the file is cut short (it ends inside its first tag)"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.devicePixelRatio(), ratio);
    const QImage theme = vdRenderIcon(QStringLiteral("dialog-error"), 32, icon.width());
    ASSERT_FALSE(theme.isNull()) << "the icon theme has no dialog-error";
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              theme.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_NE(icon.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              styleIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
