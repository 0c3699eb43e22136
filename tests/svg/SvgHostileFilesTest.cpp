// Files no drawing should come from: vd-svg2png names the cause and exits
// non-zero, as the peer renderer does, where it once wrote an empty or
// partial picture with exit 0 (or ran for minutes past 4 GB on entities).
#include "SvgToolSupport.h"
#include "common/HostileSvg.h"
#include "svg/vdSVGGraphic.h"

#include <QBuffer>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(SvgHostileFiles, APictureNamesWhyItCannotBeRead)
{
    for (const vdtest::HostileSvg &h : vdtest::hostileSvgs()) {
        SCOPED_TRACE(h.what);
        QByteArray bytes = h.file;
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        TvdxSVGGraphic g;
        int changes = 0;
        g.OnChange = [&] { ++changes; };
        try {
            g.LoadFromStream(b);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The SVG image is not valid: ") + QLatin1String(h.why)))
                << e.message().toStdString();
        }
        EXPECT_TRUE(g.Empty());
        EXPECT_EQ(changes, 1);
    }
    // A whole drawing, and the blank text an empty picture stores, load without a word.
    for (const QByteArray &whole : {vdtest::goodSvg(), QByteArray("\xEF\xBB\xBF"), QByteArray()}) {
        QByteArray bytes = whole;
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        TvdxSVGGraphic g;
        EXPECT_NO_THROW(g.LoadFromStream(b));
        EXPECT_EQ(g.Empty(), whole.size() <= 3);
    }
}

#ifdef VD_SVG2PNG_TOOL
TEST(SvgHostileFiles, Svg2pngRefusesThemAsThePeerDoes)
{
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    vdtest::TempDir dir;
    const QString in = dir.file(QStringLiteral("in.svg")), out = dir.file(QStringLiteral("out.png"));
    ASSERT_TRUE(vdtest::writeFile(in, vdtest::goodSvg()));
    QString error;
    ASSERT_TRUE(svgtest::runTool(QStringLiteral(VD_SVG2PNG_TOOL), {in, out, "40", "20"}, &error)) << qPrintable(error);
    ASSERT_TRUE(QFile::remove(out));
    for (const vdtest::HostileSvg &h : vdtest::hostileSvgs()) {
        SCOPED_TRACE(h.what);
        ASSERT_TRUE(vdtest::writeFile(in, h.file));
        EXPECT_FALSE(svgtest::runTool(QStringLiteral(VD_SVG2PNG_TOOL), {in, out, "40", "20"}, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("The SVG image is not valid: ") + QLatin1String(h.why)))
            << qPrintable(error);
        EXPECT_FALSE(QFileInfo::exists(out));
        // The peer refuses each of them too.
        if (!rsvg.isEmpty()) {
            EXPECT_FALSE(svgtest::runTool(rsvg, {in, QStringLiteral("-o"), dir.file(QStringLiteral("rsvg.png"))}));
        }
    }
}
#endif
