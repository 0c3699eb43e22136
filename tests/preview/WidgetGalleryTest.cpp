// The gallery tool renders every shared control offscreen to a PNG.

#include "common/TestSupport.h"
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef VD_WIDGETS_TOOL
// Runs the gallery tool as a separate process, built in when VD_WIDGETS_TOOL is defined, and
// checks the picture it writes and its exit code.
TEST(WidgetGallery, GrabsToAPng)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("gallery.png");
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the system environment, so the tool keeps its other settings and needs no
    // display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(env);
    tool.start(VD_WIDGETS_TOOL, {"--grab", out});
    ASSERT_TRUE(tool.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 700);
    EXPECT_GE(image.height(), 400);
    // The docked tool window's caption bar at the top left.
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0xCEDCECu);

    QProcess bad;
    bad.setProcessEnvironment(env);
    // The folder does not exist, so saving fails and the exit code must report it.
    bad.start(VD_WIDGETS_TOOL, {"--grab", dir.filePath("missing/folder/x.png")});
    ASSERT_TRUE(bad.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_NE(bad.exitCode(), 0);
}
#endif
