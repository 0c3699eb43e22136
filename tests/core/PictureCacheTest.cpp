// The picture cache: de-duplication, reductions and thumbnails, shared decoded
// graphics, its XML, temporary-file segments and a reader beside a writer.
#include "core/vdGIFGraphics.h"
#include "core/vdPictureCache.h"
#include "core/vdXML.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::unique_ptr<TBitmap> bitmap(int w, int h, TColor color)
{
    auto b = std::make_unique<TBitmap>(w, h, pf24bit);
    b->Fill(color);
    return b;
}

// The test pictures are filled with one colour, so the centre pixel is enough to identify them,
// even after scaling.
TColor pictureCacheColorOf(const TGraphic &g)
{
    const QImage image = g.ToImage();
    const QRgb p = image.pixel(image.width() / 2, image.height() / 2);
    return RGBColor(qRed(p), qGreen(p), qBlue(p));
}

// The remainders keep each channel below 255. Red repeats after 251 pictures, but green then
// differs: 1 gives (1, 7, 13) and 252 gives (1, 246, 216). So all 300 pictures of the thread test
// have colours of their own.
TColor colorFor(int i)
{
    return RGBColor(i % 251, (i * 7) % 253, (i * 13) % 255);
}

// Lends the children of root to a document, saves it and gives them back in the same order, so
// root can still be loaded from afterwards. Only the name of root is carried over, not its
// attributes.
QString xmlText(TvdXMLItem *root)
{
    // Through a real document, so the text is what a prepared report holds.
    TvdXMLDocument doc;
    doc.Root()->SetName(root->Name());
    // The loop ends because AddItem takes the item away from its former parent, which lowers
    // Count.
    while (root->Count() > 0)
        doc.Root()->AddItem(root->Items(0));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    doc.SaveToStream(out);
    // This has to happen before doc goes out of scope, or the items would still belong to it.
    while (doc.Root()->Count() > 0)
        root->AddItem(doc.Root()->Items(0));
    return QString::fromUtf8(bytes);
}

} // namespace

TEST(PictureCache, AddAnswersIndicesAndDeduplicatesWithHashOn)
{
    TvdxPictureCache cache;
    // Indices start at 1, so 0 says that nothing was stored. A bitmap without pixels gets the same
    // answer as null.
    EXPECT_EQ(cache.AddPicture(nullptr), 0);
    TBitmap empty;
    EXPECT_EQ(cache.AddPicture(&empty), 0);

    auto red = bitmap(10, 8, clRed);
    auto blue = bitmap(10, 8, clBlue);
    EXPECT_EQ(cache.AddPicture(red.get()), 1);
    EXPECT_EQ(cache.AddPicture(red.get()), 2); // hash off: a new copy each time
    EXPECT_EQ(cache.Count(), 2);

    TvdxPictureCache hashed;
    hashed.PictureCacheOptions()->SetCalculateHash(true);
    EXPECT_EQ(hashed.AddPicture(red.get()), 1);
    EXPECT_EQ(hashed.AddPicture(blue.get()), 2);
    // A second object with the same pixels, so the match has to come from the content and not from
    // the pointer.
    auto redAgain = bitmap(10, 8, clRed);
    EXPECT_EQ(hashed.AddPicture(redAgain.get()), 1);
    EXPECT_EQ(hashed.AddPicture(blue.get()), 2);
    EXPECT_EQ(hashed.Count(), 2);

    auto back = hashed.GetGraphic(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pictureCacheColorOf(*back), clBlue);
    EXPECT_EQ(hashed.GetOriginalSize(cgOriginal, 2), TSize(10, 8));

    // Out of range: nothing, and no exception.
    EXPECT_EQ(hashed.GetGraphic(0), nullptr);
    EXPECT_EQ(hashed.GetGraphic(3), nullptr);
    EXPECT_EQ(hashed.GetCachedBitmap(cgOriginal, 0), nullptr);
    TBitmap untouched(3, 3);
    // This overload loads into a graphic the caller already has, and an index out of range must
    // leave that graphic as it was.
    hashed.GetGraphic(&untouched, 7);
    EXPECT_EQ(untouched.Width(), 3);
}

TEST(PictureCache, ClearEmptiesTheDeduplicationMap)
{
    TvdxPictureCache cache;
    cache.PictureCacheOptions()->SetCalculateHash(true);
    auto red = bitmap(4, 4, clRed);
    auto blue = bitmap(4, 4, clBlue);
    cache.AddPicture(red.get());
    cache.AddPicture(blue.get());
    int cleared = 0;
    // Set after both pictures are added, so the count covers just the Clear.
    cache.OnThumbnailUpdated = [&](TvdxPictureCache *sender, TvdxThumbnailsUpdateState state) {
        EXPECT_EQ(sender, &cache);
        EXPECT_EQ(state, tusClear);
        ++cleared;
    };
    cache.Clear();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(cache.Count(), 0);
    // Blue was index 2 before the Clear; now it must be stored again as 1.
    EXPECT_EQ(cache.AddPicture(blue.get()), 1);
    // Reading the picture back shows that index 1 now leads to the new blue data and not to the
    // red that used to be there.
    auto back = cache.GetGraphic(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pictureCacheColorOf(*back), clBlue);
}

TEST(PictureCache, ReductionPercentAndBounds)
{
    TvdxPictureCacheOptions options;
    options.OriginalQualityReducer()->SetReducePercent(50);
    options.OriginalQualityReducer()->SetMinWidth(32);
    options.OriginalQualityReducer()->SetMinHeight(32);
    // It is enough for one side to reach its minimum of 32: 20 x 40 is reduced because of its
    // height and 32 x 1 because of its width, while 31 x 31 misses on both and answers 0.
    struct Case { int w, h, percent; };
    const Case cases[] = {{20, 40, 50}, {20, 20, 0}, {40, 20, 50}, {100, 60, 50}, {31, 31, 0}, {32, 1, 50}};
    for (const Case &c : cases)
        EXPECT_EQ(options.GetPercentFor(cgOriginal, c.w, c.h), c.percent) << c.w << "x" << c.h;
    // The two reducers are separate, so settings for originals do not affect thumbnails.
    EXPECT_EQ(options.GetPercentFor(cgThumbnail, 100, 60), 0);

    TvdxPictureConverterOptions fresh;
    EXPECT_EQ(fresh.MinWidth(), 0);
    // A new object answers 0, but a value set below 32 is raised to 32. The percentage is likewise
    // cut off at 100.
    fresh.SetMinWidth(5);
    EXPECT_EQ(fresh.MinWidth(), 32);
    fresh.SetReducePercent(150);
    EXPECT_EQ(fresh.ReducePercent(), 100);

    TvdxPictureCacheOptions copy;
    // The nested reducer has to be copied too, not just the options object's own values.
    copy.Assign(&options);
    EXPECT_EQ(copy.OriginalQualityReducer()->ReducePercent(), 50);
    EXPECT_THROW(copy.Assign(&fresh), EConvertError);
}

TEST(PictureCache, StoredSizeFollowsBuildType)
{
    // The percentage is the part taken away: 25 percent off 100 x 60 leaves 75 x 45. With tbtNone
    // it is ignored.
    struct Case { TvdxThumbnailBuildType type; int percent; TSize stored; };
    const Case cases[] = {
        {tbtNone, 50, TSize(100, 60)},
        {tbtOriginal, 50, TSize(50, 30)},
        {tbtOriginal, 100, TSize(100, 60)}, // a target of 0 keeps the original size
        {tbtAtSave, 25, TSize(75, 45)},
    };
    for (const Case &c : cases) {
        TvdxPictureCache cache;
        cache.PictureCacheOptions()->SetCachedImagesBuildType(c.type);
        cache.PictureCacheOptions()->OriginalQualityReducer()->SetReducePercent(c.percent);
        auto picture = bitmap(100, 60, clGreen);
        ASSERT_EQ(cache.AddPicture(picture.get()), 1);
        auto back = cache.GetGraphic(1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(TSize(back->Width(), back->Height()), c.stored) << int(c.type) << " " << c.percent;
        // The original size is what the picture had before reduction, so layout does not depend on
        // how small the stored copy is.
        EXPECT_EQ(cache.GetOriginalSize(cgOriginal, 1), TSize(100, 60));
    }
}

TEST(PictureCache, SharedGraphicsPerIndex)
{
    TvdxPictureCache cache;
    auto red = bitmap(40, 40, clRed);
    cache.AddPicture(red.get());
    // As long as somebody holds the decoded graphic, further requests for the same index get the
    // same object.
    IvdxCachedGraphicRef a = cache.GetCachedBitmap(cgOriginal, 1);
    IvdxCachedGraphicRef b = cache.GetCachedBitmap(cgOriginal, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetOriginalSize(), TSize(40, 40));
    const TGraphic *first = a->GetGraphic(cgOriginal);
    // With both references gone, the next request must still deliver a usable graphic.
    a.reset();
    b.reset();
    IvdxCachedGraphicRef c = cache.GetCachedBitmap(cgOriginal, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pictureCacheColorOf(*c->GetGraphic(cgNone)), clRed);
    (void)first;

    // A graphic held across a Clear, and beyond the cache's life, stays usable.
    auto cache2 = std::make_unique<TvdxPictureCache>();
    cache2->AddPicture(red.get());
    IvdxCachedGraphicRef held = cache2->GetCachedBitmap(cgOriginal, 1);
    cache2->Clear();
    auto blue = bitmap(8, 8, clBlue);
    cache2->AddPicture(blue.get());
    // Index 1 was given out again after the Clear. The cache must answer with the new picture here
    // and not with the object that is still held for the old one.
    IvdxCachedGraphicRef fresh = cache2->GetCachedBitmap(cgOriginal, 1);
    EXPECT_NE(fresh, held);
    // Both objects were handed out for index 1, so a release that went by the index alone would
    // remove the entry of fresh. The next line asks again to prove it is still there.
    held.reset(); // must not drop the newer entry
    EXPECT_EQ(cache2->GetCachedBitmap(cgOriginal, 1), fresh);
    // The reference keeps the decoded picture alive without its cache.
    cache2.reset();
    EXPECT_EQ(pictureCacheColorOf(*fresh->GetGraphic(cgOriginal)), clBlue);
}

TEST(PictureCache, ThumbnailsServedFromOriginalsAtPreview)
{
    TvdxPictureCache cache;
    cache.PictureCacheOptions()->SetCachedImagesBuildType(tbtAtPreview);
    EXPECT_TRUE(cache.ThumbnailsEnabled());
    auto red = bitmap(64, 64, clRed);
    cache.AddPicture(red.get());
    cache.BuildFinished();
    // With this build type no smaller copy exists, so the thumbnail request is met with the
    // original at its full 64 pixels.
    IvdxCachedGraphicRef thumb = cache.GetCachedBitmap(cgThumbnail, 1);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetCacheType(), cgThumbnail);
    EXPECT_EQ(thumb->GetGraphic(cgThumbnail)->Width(), 64);
    // The same object serves both requests and its cache type changes to that of the latest one.
    // The check for cgThumbnail above therefore has to come before this call.
    IvdxCachedGraphicRef original = cache.GetCachedBitmap(cgOriginal, 1);
    EXPECT_EQ(original, thumb);
    EXPECT_EQ(original->GetCacheType(), cgOriginal);
}

TEST(PictureCache, ThumbnailsAtPrepareAndAtSave)
{
    {
        TvdxPictureCache cache;
        cache.PictureCacheOptions()->SetCachedImagesBuildType(tbtAtPrepare);
        cache.PictureCacheOptions()->ThumbnailQualityReducer()->SetReducePercent(75);
        auto pic = bitmap(80, 40, clYellow);
        EXPECT_EQ(cache.AddPicture(pic.get()), 1);
        // With tbtAtPrepare the thumbnail is made while the picture is added. Taking 75 percent
        // off the width of 80 leaves 20.
        EXPECT_EQ(cache.Thumbnails().Count(), 1);
        IvdxCachedGraphicRef thumb = cache.GetCachedBitmap(cgThumbnail, 1);
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->GetGraphic(cgThumbnail)->Width(), 20);
        EXPECT_EQ(thumb->GetOriginalSize(), TSize(80, 40));
    }
    {
        TvdxPictureCache cache;
        cache.PictureCacheOptions()->SetCachedImagesBuildType(tbtAtSave);
        cache.PictureCacheOptions()->ThumbnailQualityReducer()->SetReducePercent(50);
        auto a = bitmap(80, 40, clYellow);
        auto b = bitmap(60, 60, clBlue);
        cache.AddPicture(a.get());
        cache.AddPicture(b.get());
        // With tbtAtSave nothing is made yet; it is SaveToXML that fills the thumbnail store.
        EXPECT_EQ(cache.Thumbnails().Count(), 0);
        TvdXMLItem root;
        root.SetName(QStringLiteral("preparedreport"));
        cache.SaveToXML(&root);
        const int t = root.Find(QStringLiteral("thumbnailcache"));
        ASSERT_GE(t, 0);
        ASSERT_EQ(root.Items(t)->Count(), 2);
        // Picture numbers start at 1 and XML items at 0, so both lines look at the blue picture.
        // Its thumbnail is 30 wide, but the size written beside it is the original 60.
        EXPECT_EQ(cache.Thumbnails().GetPicture(2)->Width(), 30);
        EXPECT_EQ(root.Items(t)->Items(1)->Items(0)->GetProp(QStringLiteral("w")), QStringLiteral("60"));
    }
    {
        // tbtOriginal keeps no thumbnails, so the saved tree must not have an element for them at
        // all.
        TvdxPictureCache cache;
        cache.PictureCacheOptions()->SetCachedImagesBuildType(tbtOriginal);
        auto a = bitmap(10, 10, clYellow);
        cache.AddPicture(a.get());
        TvdXMLItem root;
        cache.SaveToXML(&root);
        EXPECT_GE(root.Find(QStringLiteral("picturecache")), 0);
        EXPECT_LT(root.Find(QStringLiteral("thumbnailcache")), 0);
    }
}

TEST(PictureCache, XmlRoundTripKeepsBytesAndSizes)
{
    TvdxPictureCache cache;
    cache.PictureCacheOptions()->SetCachedImagesBuildType(tbtAtPrepare);
    auto a = bitmap(12, 7, clRed);
    TvdxGIFGraphic gif;
    {
        QByteArray bytes = vdtest::readFile(vdtest::dataPath(QStringLiteral("gif/animated.gif")));
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        gif.LoadFromStream(in);
    }
    ASSERT_EQ(cache.AddPicture(a.get()), 1);
    ASSERT_EQ(cache.AddPicture(&gif), 2);
    TvdXMLItem root;
    root.SetName(QStringLiteral("preparedreport"));
    cache.SaveToXML(&root);
    const QString text = xmlText(&root);
    // 424D is the hexadecimal form of "BM", the letters that open a BMP file, so the bitmap is
    // stored as a whole file.
    EXPECT_TRUE(text.contains(QStringLiteral("<picturecache><item stream=\"424D"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<size w=\"12\" h=\"7\"/>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<thumbnailcache>")));

    TvdxPictureCache loaded;
    loaded.LoadFromXML(&root);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Originals().GetBytes(1), cache.Originals().GetBytes(1));
    // The GIF must come back byte for byte, as encoding it anew could lose frames or timing.
    EXPECT_EQ(loaded.Originals().GetBytes(2), gif.SaveToBytes());
    EXPECT_EQ(loaded.GetOriginalSize(cgOriginal, 1), TSize(12, 7));
    // The saving cache used tbtAtPrepare, and that setting does not travel with the pictures.
    EXPECT_EQ(loaded.PictureCacheOptions()->CachedImagesBuildType(), tbtOriginal);
    auto g = loaded.GetGraphic(2);
    ASSERT_NE(g, nullptr);
    // Confirms the class before the static_cast on the next line relies on it.
    EXPECT_EQ(g->ClassName(), QStringLiteral("TvdxGIFGraphic"));
    EXPECT_EQ(static_cast<TvdxGIFGraphic *>(g.get())->GIFImage().NumFrames(), 3);
    TPicture picture;
    loaded.GetPicture(picture, 1);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 12);
}

TEST(PictureCache, LoadRebuildsTheDeduplicationMap)
{
    auto red = bitmap(6, 6, clRed);
    auto blue = bitmap(6, 6, clBlue);
    // Hashing is off here, so the map cannot come from the saving side; the loading cache has to
    // work out the hashes itself.
    TvdxPictureCache source;
    source.AddPicture(red.get());
    source.AddPicture(blue.get());
    TvdXMLItem root;
    source.SaveToXML(&root);

    TvdxPictureCache cache;
    cache.PictureCacheOptions()->SetCalculateHash(true);
    cache.LoadFromXML(&root);
    // Asked for in reverse order, so the answers 2 and 1 come from the content and not from
    // counting. Green is new and continues at 3.
    EXPECT_EQ(cache.AddPicture(blue.get()), 2);
    EXPECT_EQ(cache.AddPicture(red.get()), 1);
    EXPECT_EQ(cache.Count(), 2);
    auto green = bitmap(6, 6, clGreen);
    EXPECT_EQ(cache.AddPicture(green.get()), 3);
}

TEST(PictureCache, HexAndSizeAttributes)
{
    // The bytes field is what must be stored after the load, even when it raises. In the "x5" case
    // the stream is read before the size, so its two bytes are already there when the bad width is
    // met.
    struct Case { QString stream; QString w; bool ok; int bytes; };
    const Case cases[] = {
        {QStringLiteral("424d0A"), QStringLiteral("5"), true, 3},
        {QStringLiteral("424D0"), QStringLiteral("5"), true, 2}, // odd digit count: half, rounded down
        {QStringLiteral("42ZZ"), QStringLiteral("5"), false, 0},
        {QStringLiteral("42 4D"), QStringLiteral("5"), false, 0},
        {QStringLiteral("424D"), QStringLiteral("x5"), false, 2},
        {QString(), QString(), true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stream.toStdString());
        TvdXMLItem root;
        TvdXMLItem *pc = root.Add(QStringLiteral("picturecache"));
        TvdXMLItem *item = pc->Add(QStringLiteral("item"));
        item->SetProp(QStringLiteral("stream"), c.stream);
        TvdXMLItem *size = item->Add(QStringLiteral("size"));
        size->SetProp(QStringLiteral("w"), c.w);
        size->SetProp(QStringLiteral("h"), QStringLiteral("4"));
        TvdxPictureCache cache;
        if (c.ok) {
            cache.LoadFromXML(&root);
        } else {
            EXPECT_THROW(cache.LoadFromXML(&root), EConvertError);
        }
        EXPECT_EQ(cache.Originals().GetBytes(1).size(), c.bytes);
        // The empty case has no width to compare, so just its byte count is checked.
        if (c.ok && !c.w.isEmpty()) {
            EXPECT_EQ(cache.GetOriginalSize(cgOriginal, 1), TSize(5, 4));
        }
    }
}

TEST(PictureCache, TemporaryFileSegments)
{
    vdtest::TempDir dir;
    QStringList files;
    {
        // The inner block ends the cache's life before the last check, which expects the
        // destructor to delete the temporary file.
        TvdxPictureCache cache;
        cache.SetTempDir(dir.path());
        cache.SetUseFileCache(true);
        auto red = bitmap(30, 20, clRed);
        auto blue = bitmap(20, 30, clBlue);
        EXPECT_EQ(cache.AddPicture(red.get()), 1);
        cache.SetUseFileCache(false); // too late: ignored
        cache.SetTempDir(QStringLiteral("/nonexistent"));
        EXPECT_TRUE(cache.UseFileCache());
        EXPECT_EQ(cache.AddPicture(blue.get()), 2);
        files = cache.Originals().TempFiles();
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(QFileInfo(files[0]).fileName().startsWith(QStringLiteral("vdPic")));
        EXPECT_EQ(QFileInfo(files[0]).absolutePath(), QDir(dir.path()).absolutePath());
        // Both pictures share one file and lie end to end, with nothing written between or around
        // them.
        EXPECT_EQ(QFileInfo(files[0]).size(), red->SaveToBytes().size() + blue->SaveToBytes().size());
        // Read in the opposite order to writing, so each picture must be found by its recorded
        // position.
        EXPECT_EQ(pictureCacheColorOf(*cache.GetGraphic(2)), clBlue);
        EXPECT_EQ(pictureCacheColorOf(*cache.GetGraphic(1)), clRed);
        EXPECT_EQ(cache.Thumbnails().TempFiles().size(), 0);
        cache.Clear();
        EXPECT_FALSE(QFile::exists(files[0]));
        // After the Clear has deleted the file, the next picture must open a new one.
        cache.AddPicture(red.get());
        files = cache.Originals().TempFiles();
        ASSERT_EQ(files.size(), 1);
    }
    EXPECT_FALSE(QFile::exists(files[0]));

    TvdxPictureCache broken;
    broken.SetTempDir(dir.file(QStringLiteral("missing/folder")));
    broken.SetUseFileCache(true);
    auto red = bitmap(3, 3, clRed);
    // A missing folder is not noticed when the directory is set, but when the first picture needs
    // the file. The failed call must not leave an entry behind, hence the count of 0.
    EXPECT_THROW(broken.AddPicture(red.get()), EFCreateError);
    EXPECT_EQ(broken.Count(), 0);
}

TEST(PictureCache, ReaderThreadBesideWriter)
{
    for (bool fileMode : {false, true}) {
        SCOPED_TRACE(fileMode);
        vdtest::TempDir dir;
        TvdxPictureCache cache;
        cache.SetTempDir(dir.path());
        cache.SetUseFileCache(fileMode);
        // Called while only one thread is running, before the reader starts to decode.
        GetGraphicFormats();
        constexpr int total = 300;
        std::atomic<bool> done{false};
        std::atomic<int> checked{0};
        // The reader only counts its failures; they are judged in the main thread after the join.
        std::atomic<int> wrong{0};
        std::thread reader([&] {
            unsigned seed = 1;
            // Runs until the writer has finished and at least 50 pictures were checked, so a fast
            // writer cannot end the test before the reader has done its share.
            while (!done.load() || checked.load() < 50) {
                const int count = cache.Count();
                // An empty cache has no index to choose, and the remainder below would divide by
                // zero.
                if (count == 0)
                    continue;
                seed = seed * 1103515245u + 12345u;
                // Gives 1 to count. Count may grow meanwhile, but since pictures are only added
                // here, the chosen index stays valid.
                const int index = int(seed % unsigned(count)) + 1;
                std::unique_ptr<TGraphic> g = cache.GetGraphic(index);
                // Colour and width both follow from the index, so a picture taken from the wrong
                // place or half written shows up. Index 10, for example, must be 8 wide. The
                // writer below uses the same formulas.
                if (!g || pictureCacheColorOf(*g) != colorFor(index) || g->Width() != 5 + index % 7)
                    ++wrong;
                ++checked;
            }
        });
        for (int i = 1; i <= total; ++i) {
            auto b = bitmap(5 + i % 7, 4, colorFor(i));
            ASSERT_EQ(cache.AddPicture(b.get()), i);
        }
        done = true;
        reader.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GE(checked.load(), 50);
        EXPECT_EQ(cache.Count(), total);
    }
}

TEST(PictureCache, OptionsArePublishedInOrder)
{
    QStringList names;
    for (const TvdPropInfo &p : vdPublishedProperties(&TvdxPictureCacheOptions::staticMetaObject))
        names << QString::fromLatin1(p.name());
    // The order is part of what is tested, since the published list follows the declarations;
    // moving a property breaks this check.
    EXPECT_EQ(names, QStringList({QStringLiteral("CalculateHash"), QStringLiteral("OriginalQualityReducer"),
                                  QStringLiteral("CachedImagesBuildType"), QStringLiteral("ThumbnailQualityReducer")}));
    const TvdPropInfo *build = vdFindProperty(&TvdxPictureCacheOptions::staticMetaObject, QStringLiteral("CachedImagesBuildType"));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(QString::fromLatin1(vdPropEnum(*build).valueToKey(tbtAtSave)), QStringLiteral("tbtAtSave"));
    EXPECT_EQ(vdPropertyDefault(&TvdxPictureCacheOptions::staticMetaObject, *build), std::optional<qint64>(0));

    names.clear();
    for (const TvdPropInfo &p : vdPublishedProperties(&TvdxPictureConverterOptions::staticMetaObject))
        names << QString::fromLatin1(p.name());
    EXPECT_EQ(names, QStringList({QStringLiteral("MinWidth"), QStringLiteral("MaxWidth"), QStringLiteral("MinHeight"),
                                  QStringLiteral("MaxHeight"), QStringLiteral("ReducePercent")}));
    const TvdPropInfo *minWidth = vdFindProperty(&TvdxPictureConverterOptions::staticMetaObject, QStringLiteral("MinWidth"));
    ASSERT_NE(minWidth, nullptr);
    // This is the published default. An object that was just created answers 0 for MinWidth, as
    // ReductionPercentAndBounds checks, so the two numbers are separate.
    EXPECT_EQ(vdPropertyDefault(&TvdxPictureConverterOptions::staticMetaObject, *minWidth), std::optional<qint64>(32));

    // Setting the cache's options copies them and switches hashing on at once.
    TvdxPictureCache cache;
    auto red = bitmap(5, 5, clRed);
    // Stored while hashing is still off, so no hash is asked for at this point.
    cache.AddPicture(red.get());
    TvdxPictureCacheOptions options;
    options.SetCalculateHash(true);
    cache.SetPictureCacheOptions(&options);
    EXPECT_TRUE(cache.PictureCacheOptions()->CalculateHash());
    // Answering 1 instead of 2 means that switching the option on also took in the picture that
    // was already stored.
    EXPECT_EQ(cache.AddPicture(red.get()), 1);
}
