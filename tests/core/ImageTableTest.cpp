// The pictures of the shared image lists: every index a window uses holds a
// picture of the list's size that is not blank, at each density and at twice
// the pixels for a high-density screen; no two indices show one picture unless
// they mean the same; and the greyed twins are the pictures greyed.
#include "core/vdIconTheme.h"
#include "core/vdImageList.h"
#include "core/vdxImageTable.h"
#include "core/vdxRes.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {

struct ListCase {
    TvdxImageListKind kind;
    const char *name;
    TvdImageList *(TvdxImageResources::*list)();
};

const ListCase kLists[] = {
    {TvdxImageListKind::MainButtons, "main buttons", &TvdxImageResources::MainButtonImages},
    {TvdxImageListKind::Objects, "object images", &TvdxImageResources::ObjectImages},
    {TvdxImageListKind::PreviewButtons, "preview buttons", &TvdxImageResources::PreviewButtonImages},
    {TvdxImageListKind::Wizard, "wizard images", &TvdxImageResources::WizardImages},
};

// Indices of one list that show one picture on purpose: they mean the same.
struct Sharing {
    TvdxImageListKind kind;
    std::set<int> indices;
    const char *why;
};
const Sharing kSharings[] = {
    {TvdxImageListKind::MainButtons, {51, 81, 88, 98, 147}, "delete, in the Edit menu and in the editors"},
    {TvdxImageListKind::MainButtons, {89, 146}, "add a style, in the style editor and on the styles toolbar"},
    {TvdxImageListKind::MainButtons, {122, 134}, "search: an empty name filter and Find"},
    {TvdxImageListKind::Objects, {1, 40}, "a band, on the palette and in the report tree"},
};

int opaquePixels(const QImage &img)
{
    int n = 0;
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            n += qAlpha(argb.pixel(x, y)) > 40;
    return n;
}

QImage plain(const QImage &img)
{
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    out.setDevicePixelRatio(1);
    return out;
}

TEST(ImageTable, EntriesAreOrderedAndWithinTheirLists)
{
    for (const ListCase &c : kLists) {
        int last = -1;
        for (const TvdxImageTableEntry &e : vdxImageTable(c.kind)) {
            EXPECT_GT(e.index, last) << c.name;
            EXPECT_LT(e.index, vdxImageListSize(c.kind)) << c.name;
            EXPECT_EQ(vdxImageTableEntry(c.kind, e.index), &e) << c.name << " " << e.index;
            EXPECT_TRUE(*e.meaning) << c.name << " " << e.index;
            last = e.index;
        }
        EXPECT_EQ(vdxImageTableEntry(c.kind, vdxImageListSize(c.kind)), nullptr);
    }
    EXPECT_FALSE(vdIconThemeDirs().isEmpty()) << "the breeze icon theme is not installed (scripts/install-deps.sh)";
}

// At 100 %, 150 % and 200 % each used index holds a picture of the list's
// tile size with something on it; its greyed twin (main buttons) is grey.
TEST(ImageTable, EveryUsedIndexHoldsAPictureAtEachDensity)
{
    for (int ppi : {96, 144, 192}) {
        TvdxImageResources res;
        res.SetImagesPPI(ppi);
        for (const ListCase &c : kLists) {
            TvdImageList *list = (res.*c.list)();
            const int tile = vdxImageTileSize(c.kind) * ppi / 96;
            ASSERT_EQ(list->Width(), tile);
            ASSERT_EQ(list->Count(), vdxImageListSize(c.kind));
            for (const TvdxImageTableEntry &e : vdxImageTable(c.kind)) {
                const QImage img = list->Image(e.index);
                EXPECT_EQ(img.size(), QSize(tile, tile)) << c.name << " " << e.index;
                // A glyph covers a fair part of its tile, never all of it.
                const int ink = opaquePixels(img);
                EXPECT_GE(ink, tile * tile / 40) << c.name << " " << e.index << " " << e.icon << " at " << ppi;
                EXPECT_LT(ink, tile * tile) << c.name << " " << e.index << " " << e.icon;
            }
        }
        // The greyed twins follow the main buttons, pixel for pixel greyed.
        for (int index : {5, 20, 56, 133}) {
            const QImage main = res.MainButtonImages()->Image(index);
            EXPECT_EQ(plain(res.DisabledButtonImages()->Image(index)), plain(vdGreyImage(main))) << index;
        }
    }
}

// A high-density screen asks an icon for twice the pixels: they are drawn
// from the SVG at that size (as SetImagesPPI(192) draws them), not enlarged.
TEST(ImageTable, IconsAreDrawnAnewForHighDensityScreens)
{
    TvdxImageResources res;
    TvdImageList *main = res.MainButtonImages();
    for (int index : {20, 25, 45, 133}) {
        const QIcon icon = main->Icon(index);
        const QImage twice = plain(icon.pixmap(QSize(16, 16), 2.0).toImage());
        ASSERT_EQ(twice.size(), QSize(32, 32)) << index;
        const TvdxImageTableEntry *e = vdxImageTableEntry(TvdxImageListKind::MainButtons, index);
        EXPECT_EQ(twice, plain(vdRenderIcon(QString::fromLatin1(e->icon), 16, 32))) << index;
        const QImage enlarged = plain(main->Image(index).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        EXPECT_NE(twice, enlarged) << index;
        // The disabled form is the same picture greyed.
        EXPECT_EQ(plain(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage()), plain(vdGreyImage(main->Image(index))));
    }
    TvdxImageResources dense;
    dense.SetImagesPPI(192);
    EXPECT_EQ(plain(dense.MainButtonImages()->Image(20)), plain(main->Icon(20).pixmap(QSize(16, 16), 2.0).toImage()));
}

// Two indices of a list show one picture only where the sharing table says
// they mean the same.
TEST(ImageTable, DifferentMeaningsShowDifferentPictures)
{
    TvdxImageResources res;
    for (const ListCase &c : kLists) {
        TvdImageList *list = (res.*c.list)();
        std::map<QByteArray, std::vector<int>> byPicture;
        for (const TvdxImageTableEntry &e : vdxImageTable(c.kind)) {
            const QImage img = plain(list->Image(e.index));
            byPicture[QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()))].push_back(
                e.index);
        }
        for (const auto &[picture, indices] : byPicture) {
            if (indices.size() < 2)
                continue;
            bool deliberate = false;
            for (const Sharing &s : kSharings)
                deliberate |= s.kind == c.kind && std::all_of(indices.begin(), indices.end(),
                                                              [&](int i) { return s.indices.count(i) > 0; });
            std::string list;
            for (int i : indices)
                list += std::to_string(i) + " (" + vdxImageTableEntry(c.kind, i)->meaning + ") ";
            EXPECT_TRUE(deliberate) << c.name << " share one picture: " << list;
        }
    }
}

// Our own icons are found in the program and drawn in the theme's text colour.
TEST(ImageTable, OwnIconsAreBuiltIn)
{
    int own = 0;
    for (const ListCase &c : kLists)
        for (const TvdxImageTableEntry &e : vdxImageTable(c.kind))
            if (QByteArray(e.icon).startsWith("vd:")) {
                ++own;
                EXPECT_FALSE(vdIconFile(QString::fromLatin1(e.icon), 16).isEmpty()) << e.icon;
            }
    EXPECT_GT(own, 0);
    EXPECT_TRUE(vdIconFile(QStringLiteral("vd:no-such-icon"), 16).isEmpty());
    EXPECT_TRUE(vdRenderIcon(QStringLiteral("no-such-icon-anywhere"), 16, 16).isNull());
}

} // namespace
