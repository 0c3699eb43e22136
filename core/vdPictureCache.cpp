/*
 * Stores pictures as bytes appended to memory or temporary-file segments, hands them out by index
 * starting at 1, and writes them to and reads them from XML. A picture added to the cache may
 * first be matched by digest against those already stored, so a duplicate gets the earlier index,
 * and is then possibly scaled and appended. A second store of the same kind holds thumbnails, and
 * one index serves both, so thumbnails have to be appended in picture order. Decoded graphics are
 * shared through a list of weak references, which lets them live as long as their holders.
 * Clearing or reloading restarts the numbering, so the shared list and the digests are reset along
 * with the pictures.
 */
#include "core/vdPictureCache.h"
#include "core/vdPictureGraphics.h"
#include "core/vdXML.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRecursiveMutex>
#include <QTemporaryFile>
#include <optional>

// ---------------------------------------------------------------------------------------
// TvdxPictureHashMap

TvdxPictureHashMap::TvdxPictureHashMap(bool realHash)
{
    SetRealHash(realHash);
}

// Switching on keeps a map that already exists; switching off drops it with its digests, and
// FindOrAddGraphic then merely counts.
void TvdxPictureHashMap::SetRealHash(bool value)
{
    if (value) {
        if (!FMap)
            FMap = std::make_unique<TvdDataHashMap>();
    } else {
        FMap.reset();
    }
    FRealHash = value;
}

QString TvdxPictureHashMap::DigestOf(const QByteArray &savedBytes)
{
    return MD5HexOfString(savedBytes);
}

// Looks a graphic up by the digest of its saved bytes and adds it when unknown. phmIndex answers
// with the position in the map, phmData with the number stored beside the digest, which for a
// duplicate is the first one's number, not intData.
int TvdxPictureHashMap::FindOrAddGraphic(const TGraphic *g, TvdPictureHashMapResultType resultType, int intData)
{
    // Without a map nothing is compared: the result is a running number from 0, and resultType and
    // intData are not used.
    if (!FMap)
        return FCount++;
    // A null graphic is digested as empty bytes, so all null graphics count as the same picture.
    const QString digest = DigestOf(g ? g->SaveToBytes() : QByteArray());
    const int found = FMap->FindPicture(digest);
    if (found < 0) {
        FIsLastNew = true;
        // Taken before the add, while the count still equals the position of the entry about to be
        // added.
        const int position = FMap->Count();
        FMap->AddPicture(digest, intData);
        return resultType == phmIndex ? position : intData;
    }
    FIsLastNew = false;
    return resultType == phmIndex ? found : FMap->GetData(found);
}

// With hashing off every picture counts as new, so a caller testing this goes on to store it.
bool TvdxPictureHashMap::GetIsLastNew() const
{
    return FMap ? FIsLastNew : true;
}

// Records the digest of bytes already stored, without a lookup and without touching the last-new
// flag; does nothing when hashing is off.
void TvdxPictureHashMap::AddDigest(const QByteArray &savedBytes, int intData)
{
    if (FMap)
        FMap->AddPicture(DigestOf(savedBytes), intData);
}

// Empties the map but keeps the hashing mode; the running number starts at 0 again.
void TvdxPictureHashMap::Clear()
{
    if (FMap)
        FMap->Clear();
    FCount = 0;
    FIsLastNew = false;
}

// ---------------------------------------------------------------------------------------
// TvdxInternalPictureCache

namespace {

// Value of one hexadecimal digit, or -1 for any other character; "a" and "A" both give 10.
int cacheHexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Two digits per byte, either case; an odd last digit is ignored.
QByteArray decodeHexStream(const QString &text)
{
    // The halving drops an odd last digit: "4AF" has 3 characters, so one byte, 0x4A, is made.
    QByteArray bytes(text.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int hi = cacheHexValue(text.at(2 * i));
        const int lo = cacheHexValue(text.at(2 * i + 1));
        // The message counts characters from 1: at i = 2 the pair is characters 5 and 6, so a bad
        // low digit is reported as 2 * 2 + 2 = 6.
        if (hi < 0 || lo < 0)
            throw EConvertError(QStringLiteral("Invalid picture data in the picture cache at character %1")
                                    .arg(hi < 0 ? 2 * i + 1 : 2 * i + 2));
        bytes[i] = char(hi << 4 | lo);
    }
    // The unpaired last digit adds no byte but must still be a hexadecimal digit.
    if (text.size() % 2 && cacheHexValue(text.back()) < 0)
        throw EConvertError(QStringLiteral("Invalid picture data in the picture cache at character %1").arg(text.size()));
    return bytes;
}

// Reads an integer attribute. A missing or empty one keeps current, surrounding blanks are
// accepted, and other text raises EConvertError.
int sizeAttr(const TvdXMLItem *item, const char *name, int current)
{
    const QString text = item->GetProp(QLatin1String(name));
    if (text.isEmpty())
        return current;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

TvdxInternalPictureCache::TvdxInternalPictureCache() = default;

TvdxInternalPictureCache::~TvdxInternalPictureCache()
{
    Clear();
}

// Takes effect only while no segment exists; later calls are silently ignored until Clear.
void TvdxInternalPictureCache::SetTempDir(const QString &value)
{
    QMutexLocker lock(&FCrit);
    if (FCacheStreamList.empty())
        FTempDir = value;
}

// Ignored once a segment exists, because Clear pairs segments with temporary file names by
// position and a mix of memory and file segments would break that pairing.
void TvdxInternalPictureCache::SetUseFileCache(bool value)
{
    QMutexLocker lock(&FCrit);
    if (FCacheStreamList.empty())
        FUseFileCache = value;
}

QStringList TvdxInternalPictureCache::TempFiles() const
{
    QMutexLocker lock(&FCrit);
    return FTempFile;
}

int TvdxInternalPictureCache::SegmentCount() const
{
    QMutexLocker lock(&FCrit);
    return int(FCacheStreamList.size());
}

int TvdxInternalPictureCache::Count() const
{
    QMutexLocker lock(&FCrit);
    return int(FItems.size());
}

bool TvdxInternalPictureCache::IsExist(int imageIndex) const
{
    QMutexLocker lock(&FCrit);
    return imageIndex >= 1 && imageIndex <= int(FItems.size()) && !FCacheStreamList.empty();
}

// The recorded size, which may differ from that of the stored bytes: addScaledPicture records the
// unscaled size here. An index out of range gives a default TSize.
TSize TvdxInternalPictureCache::GetSize(int imageIndex) const
{
    QMutexLocker lock(&FCrit);
    if (imageIndex < 1 || imageIndex > int(FItems.size()))
        return TSize();
    const TvdxCacheItem &item = FItems[size_t(imageIndex - 1)];
    return TSize(item.Width, item.Height);
}

void TvdxInternalPictureCache::SetSize(int imageIndex, int width, int height)
{
    QMutexLocker lock(&FCrit);
    if (imageIndex < 1 || imageIndex > int(FItems.size()))
        return;
    FItems[size_t(imageIndex - 1)].Width = width;
    FItems[size_t(imageIndex - 1)].Height = height;
}

// Appends an empty segment, which becomes the one newItem writes to. The caller holds FCrit.
void TvdxInternalPictureCache::addSegment()
{
    if (FUseFileCache) {
        QString dir = FTempDir.isEmpty() ? QDir::tempPath() : FTempDir;
        dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        auto file = std::make_unique<QTemporaryFile>(dir + QStringLiteral("vdPicXXXXXX.tmp"));
        if (!file->open())
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(QDir::toNativeSeparators(dir + QStringLiteral("vdPic.tmp")), file->errorString()));
        // The name is read after open, because QTemporaryFile settles its unique name only then.
        FTempFile.append(file->fileName());
        FCacheStreamList.push_back(std::move(file));
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        FCacheStreamList.push_back(std::move(buffer));
    }
}

// Appends an item that starts at the end of the last segment and returns its position from 0, one
// less than the public index. The caller holds FCrit.
int TvdxInternalPictureCache::newItem()
{
    // The limit is checked before a picture is added, so a segment may outgrow it by its last
    // picture; no picture is split over two segments.
    if (FCacheStreamList.empty() || FCacheStreamList.back()->size() > SegmentLimit)
        addSegment();
    TvdxCacheItem item;
    item.Segment = int(FCacheStreamList.size()) - 1;
    QIODevice &segment = *FCacheStreamList.back();
    item.Offset = segment.size();
    // Marks the item as unreadable until its writer has finished and resets this to 0.
    item.Loading = 1;
    // Reads leave the device anywhere in the segment, so the position is set back to the end
    // before writing.
    segment.seek(item.Offset);
    FItems.push_back(item);
    return int(FItems.size()) - 1;
}

// Stores the graphic's saved bytes and returns the index from 1, or 0 when there is no graphic or
// both its sides are 0.
int TvdxInternalPictureCache::AddPicture(const TGraphic *aGraphic)
{
    if (!aGraphic || (aGraphic->Width() == 0 && aGraphic->Height() == 0))
        return 0;
    // Adding moves the last segment's position, which reads use too.
    QMutexLocker lock(&FCrit);
    const int i = newItem();
    QIODevice &segment = *FCacheStreamList[size_t(FItems[size_t(i)].Segment)];
    try {
        aGraphic->SaveToStream(segment);
    } catch (...) {
        // Nothing half-written stays behind.
        const qint64 offset = FItems[size_t(i)].Offset;
        // Both the item and its bytes must go: a picture ends where the next one in its segment
        // starts, so leftover bytes would be read as part of the picture before them.
        FItems.pop_back();
        if (auto *buffer = qobject_cast<QBuffer *>(&segment))
            buffer->buffer().truncate(offset);
        else if (auto *file = qobject_cast<QFile *>(&segment))
            file->resize(offset);
        throw;
    }
    // File segments keep the bytes on disk, not in the device's buffer.
    if (auto *file = qobject_cast<QFileDevice *>(&segment))
        file->flush();
    TvdxCacheItem &item = FItems[size_t(i)];
    item.Width = aGraphic->Width();
    item.Height = aGraphic->Height();
    item.Loading = 0;
    return i + 1;
}

// Reads the bytes of one picture; the caller holds the store's lock. No value means there is no
// readable picture under that index, which differs from a picture of zero bytes.
static std::optional<QByteArray> TvdxInternalPictureCacheRead(std::vector<TvdxCacheItem> &items,
                                                        std::vector<std::unique_ptr<QIODevice>> &segments, int imageIndex)
{
    if (imageIndex < 1 || imageIndex > int(items.size()) || segments.empty())
        return std::nullopt;
    const TvdxCacheItem &item = items[size_t(imageIndex - 1)];
    if (item.Loading == 1)
        return std::nullopt;
    QIODevice &segment = *segments[size_t(item.Segment)];
    qint64 end = segment.size();
    // No length is stored; the next item's offset marks the end, or the segment's size for its
    // last picture. With offsets 0 and 300 in a segment of 750 bytes, picture 1 has 300 bytes and
    // picture 2 has 450.
    if (size_t(imageIndex) < items.size() && items[size_t(imageIndex)].Segment == item.Segment)
        end = items[size_t(imageIndex)].Offset;
    if (!segment.seek(item.Offset))
        return std::nullopt;
    return segment.read(std::max<qint64>(0, end - item.Offset));
}

// For callers that hold FCrit already; a picture that cannot be read comes back as an empty array.
QByteArray TvdxInternalPictureCache::readLocked(int imageIndex)
{
    return TvdxInternalPictureCacheRead(FItems, FCacheStreamList, imageIndex).value_or(QByteArray());
}

QByteArray TvdxInternalPictureCache::GetBytes(int imageIndex)
{
    QMutexLocker lock(&FCrit);
    return readLocked(imageIndex);
}

// Copies the bytes under the lock and decodes them after releasing it, so a slow decode does not
// hold up other users of the store. Decoding errors reach the caller; an unknown index gives null
// and leaves picture as it was.
TGraphic *TvdxInternalPictureCache::GetPicture(TPicture &picture, int imageIndex)
{
    std::optional<QByteArray> bytes;
    {
        QMutexLocker lock(&FCrit);
        bytes = TvdxInternalPictureCacheRead(FItems, FCacheStreamList, imageIndex);
    }
    if (!bytes)
        return nullptr;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    GetGraphicFormats()->LoadFromStream(picture, buffer);
    return picture.Graphic();
}

// Leaves aGraphic unchanged when the index is unknown; decoding errors reach the caller.
void TvdxInternalPictureCache::GetPicture(TGraphic *aGraphic, int imageIndex)
{
    if (!aGraphic)
        return;
    std::optional<QByteArray> bytes;
    {
        QMutexLocker lock(&FCrit);
        bytes = TvdxInternalPictureCacheRead(FItems, FCacheStreamList, imageIndex);
    }
    if (!bytes)
        return;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    aGraphic->LoadFromStream(buffer);
}

// The caller owns the result. A picture that fails to decode gives null, just like an unknown
// index, which GetCachedBitmap and buildThumbnails rely on.
std::unique_ptr<TGraphic> TvdxInternalPictureCache::GetPicture(int imageIndex)
{
    std::optional<QByteArray> bytes;
    {
        QMutexLocker lock(&FCrit);
        bytes = TvdxInternalPictureCacheRead(FItems, FCacheStreamList, imageIndex);
    }
    if (!bytes)
        return nullptr;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        return GetGraphicFormats()->LoadFromStream(buffer);
    } catch (...) {
        return nullptr;
    }
}

void TvdxInternalPictureCache::Clear()
{
    QMutexLocker lock(&FCrit);
    while (!FCacheStreamList.empty()) {
        // The device is closed and destroyed before its file is removed, since some platforms
        // refuse to delete an open file. Memory segments have no file name to take.
        FCacheStreamList.front()->close();
        FCacheStreamList.erase(FCacheStreamList.begin());
        if (!FTempFile.isEmpty())
            QFile::remove(FTempFile.takeFirst());
    }
    FTempFile.clear();
    FItems.clear();
}

// Writes one "item" per picture in index order, so that loading gives the same indices back. The
// bytes go into "stream" as hexadecimal text, the recorded size into a "size" child.
void TvdxInternalPictureCache::SaveToXML(TvdXMLItem *item)
{
    item->Clear();
    QMutexLocker lock(&FCrit);
    for (int i = 1; i <= int(FItems.size()); ++i) {
        const QByteArray bytes = readLocked(i);
        TvdXMLItem *child = item->Add(QStringLiteral("item"));
        child->SetProp(QStringLiteral("stream"), QString::fromLatin1(bytes.toHex().toUpper()));
        TvdXMLItem *size = child->Add(QStringLiteral("size"));
        const TvdxCacheItem &ci = FItems[size_t(i - 1)];
        size->SetProp(QStringLiteral("w"), QString::number(ci.Width));
        size->SetProp(QStringLiteral("h"), QString::number(ci.Height));
    }
}

// Replaces the whole content; the child at position c becomes picture c + 1. When a child raises
// an error, the pictures loaded before it stay.
void TvdxInternalPictureCache::LoadFromXML(TvdXMLItem *item)
{
    Clear();
    for (int c = 0; c < item->Count(); ++c) {
        const TvdXMLItem *child = item->Items(c);
        // Decoded before anything is stored: bad data leaves no half-written picture.
        const QByteArray bytes = decodeHexStream(child->GetProp(QStringLiteral("stream")));
        QMutexLocker lock(&FCrit);
        const int i = newItem();
        QIODevice &segment = *FCacheStreamList[size_t(FItems[size_t(i)].Segment)];
        segment.write(bytes);
        TvdxCacheItem &ci = FItems[size_t(i)];
        try {
            if (child->Count() > 0) {
                // The first child is taken as the size whatever its name.
                const TvdXMLItem *size = child->Items(0);
                ci.Width = sizeAttr(size, "w", ci.Width);
                ci.Height = sizeAttr(size, "h", ci.Height);
            }
        } catch (...) {
            // The bytes are complete even when the size is invalid, so the picture is made
            // readable before the error goes on.
            ci.Loading = 0;
            throw;
        }
        ci.Loading = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Shared cached graphics

struct TvdxAutoRefGraphic::SharedList {
    struct Entry {
        // Tells whose entry this is while that graphic is being destroyed, when the weak reference
        // has already expired.
        TvdxAutoRefGraphic *raw = nullptr;
        // Weak, so the list does not keep a graphic alive once its last holder lets go.
        std::weak_ptr<TvdxAutoRefGraphic> weak;
    };
    // Recursive because GetCachedBitmap calls itself for the original while holding it.
    QRecursiveMutex lock;
    QMap<int, Entry> entries;
};

// Takes over the graphic but does not enter itself in the list; GetCachedBitmap does that.
TvdxAutoRefGraphic::TvdxAutoRefGraphic(std::shared_ptr<SharedList> parentList, std::unique_ptr<TGraphic> graphic,
                                       int index, TvdxCachedGraphicType cacheType, TSize originalSize)
    : FParentList(std::move(parentList)), FGraphic(std::move(graphic)), FOriginalWidth(originalSize.cx),
      FOriginalHeight(originalSize.cy), FIndex(index), FCacheType(cacheType)
{
}

TvdxAutoRefGraphic::~TvdxAutoRefGraphic()
{
    // Sharing the list keeps it and its lock alive for graphics that outlive the cache.
    if (FParentList) {
        QMutexLocker lock(&FParentList->lock);
        // Only our own entry: after a Clear the index may belong to a newer graphic.
        auto it = FParentList->entries.find(FIndex);
        // GetCachedBitmap may also have replaced the entry between the last release and this
        // point; that newer entry must stay.
        if (it != FParentList->entries.end() && it->raw == this)
            FParentList->entries.erase(it);
    }
    FIndex = -1;
}

// ---------------------------------------------------------------------------------------
// TvdxPictureCache

TvdxPictureCache::TvdxPictureCache()
    : FCahcedBitmap(std::make_shared<TvdxAutoRefGraphic::SharedList>()),
      FPictureCacheOptions(std::make_unique<TvdxPictureCacheOptions>()), FHashMap(false)
{
}

TvdxPictureCache::~TvdxPictureCache()
{
    QMutexLocker lock(&FCahcedBitmap->lock);
    FCahcedBitmap->entries.clear();
}

// Copies the values, so the caller keeps its object. The hash mode is checked even for null, which
// picks up changes made to the options directly.
void TvdxPictureCache::SetPictureCacheOptions(const TvdxPictureCacheOptions *value)
{
    if (value && value != FPictureCacheOptions.get())
        FPictureCacheOptions->Assign(value);
    syncHashMode();
}

// Brings the digest map in line with the options. AddPicture, Clear and LoadFromXML call it too,
// since the options can change without notice to the cache.
void TvdxPictureCache::syncHashMode()
{
    const bool wanted = FPictureCacheOptions->CalculateHash();
    if (wanted == FHashMap.RealHash())
        return;
    FHashMap.SetRealHash(wanted);
    // Pictures stored before hashing started are known from their bytes.
    if (wanted)
        for (int i = 1; i <= FPictureCache.Count(); ++i)
            FHashMap.AddDigest(FPictureCache.GetBytes(i), i);
}

// Appends the graphic to the store, reduced by the percentage the options give for its type and
// size, and returns its index there.
int TvdxPictureCache::addScaledPicture(const TGraphic *graphic, TvdxInternalPictureCache &store,
                                       TvdxCachedGraphicType type)
{
    const int width = graphic->Width();
    const int height = graphic->Height();
    const int p = FPictureCacheOptions->GetPercentFor(type, width, height);
    // p is the part taken away: 800 x 600 with p = 75 becomes 200 x 150. The 64-bit product keeps
    // large sides from overflowing.
    int w = int(qint64(width) * (100 - p) / 100);
    int h = int(qint64(height) * (100 - p) / 100);
    // A side that rounds down to 0 keeps its full length: 3 * 25 / 100 is 0, so the width stays 3.
    if (w == 0)
        w = width;
    if (h == 0)
        h = height;
    std::unique_ptr<TGraphic> scaled;
    if ((w != width || h != height) && FPictureCacheOptions->CachedImagesBuildType() != tbtNone)
        scaled = GetGraphicFormats()->ScaleGraphicToNew(graphic, w, h);
    const int index = store.AddPicture(scaled ? scaled.get() : graphic);
    // The store recorded the reduced size; it is overwritten so that GetSize reports the size
    // before scaling.
    if (scaled && index > 0)
        store.SetSize(index, width, height);
    return index;
}

// Returns the index of the picture, or 0 for a null or empty graphic. With hashing on, a picture
// whose digest is known is not stored again.
int TvdxPictureCache::AddPicture(const TGraphic *aGraphic)
{
    syncHashMode();
    if (!aGraphic || aGraphic->Empty())
        return 0;
    // The digest map keeps the index each picture was stored under.
    const int next = FPictureCache.Count() + 1;
    // Registers the index before the picture is stored: with 4 pictures present, next is 5, and a
    // later duplicate gets 5 back.
    const int known = FHashMap.FindOrAddGraphic(aGraphic, phmData, next);
    if (!FHashMap.GetIsLastNew())
        return known;
    const int b = addScaledPicture(aGraphic, FPictureCache, cgOriginal);
    // The index returned here is the thumbnail store's, yet it is used for both stores, so they
    // must grow in step.
    if (FPictureCacheOptions->CachedImagesBuildType() == tbtAtPrepare)
        return addScaledPicture(aGraphic, FThumbnailCache, cgThumbnail);
    return b;
}

// Fills the first destination given, or makes a new graphic when there is none. With a destination
// the result is null even on success, so null does not mean failure there.
std::unique_ptr<TGraphic> TvdxPictureCache::GetPictureTo(TPicture *aPicture, TGraphic *aGraphic, int imageIndex)
{
    if (aPicture) {
        FPictureCache.GetPicture(*aPicture, imageIndex);
        return nullptr;
    }
    if (aGraphic) {
        FPictureCache.GetPicture(aGraphic, imageIndex);
        return nullptr;
    }
    return FPictureCache.GetPicture(imageIndex);
}

void TvdxPictureCache::GetGraphic(TGraphic *aGraphic, int imageIndex)
{
    GetPictureTo(nullptr, aGraphic, imageIndex);
}

std::unique_ptr<TGraphic> TvdxPictureCache::GetGraphic(int imageIndex)
{
    return GetPictureTo(nullptr, nullptr, imageIndex);
}

void TvdxPictureCache::GetPicture(TPicture &aPicture, int imageIndex)
{
    GetPictureTo(&aPicture, nullptr, imageIndex);
}

bool TvdxPictureCache::ThumbnailsEnabled() const
{
    return FPictureCacheOptions->CachedImagesBuildType() != tbtNone;
}

TSize TvdxPictureCache::GetOriginalSize(TvdxCachedGraphicType, int imageIndex) const
{
    return FPictureCache.GetSize(imageIndex);
}

// While FIsUpdating is set thumbnails count as absent, which sends GetCachedBitmap to the
// originals.
std::unique_ptr<TGraphic> TvdxPictureCache::getGraphicOfType(TvdxCachedGraphicType type, int imageIndex)
{
    if (type == cgThumbnail)
        return FIsUpdating ? nullptr : FThumbnailCache.GetPicture(imageIndex);
    return FPictureCache.GetPicture(imageIndex);
}

// Returns the shared decoded graphic of an index, decoding it when nobody holds one. There is one
// entry per index, whatever the type, so asking for another type changes the graphic for all its
// holders.
IvdxCachedGraphicRef TvdxPictureCache::GetCachedBitmap(TvdxCachedGraphicType cacheType, int imageIndex)
{
    if (imageIndex <= 0)
        return nullptr;
    QMutexLocker lock(&FCahcedBitmap->lock);
    std::shared_ptr<TvdxAutoRefGraphic> existing;
    auto it = FCahcedBitmap->entries.find(imageIndex);
    // An entry can outlast its graphic for a moment while the last holder lets go; lock then gives
    // null and the insert below replaces the entry.
    if (it != FCahcedBitmap->entries.end())
        existing = it->weak.lock();
    if (!existing) {
        if (std::unique_ptr<TGraphic> g = getGraphicOfType(cacheType, imageIndex)) {
            auto shared = std::make_shared<TvdxAutoRefGraphic>(FCahcedBitmap, std::move(g), imageIndex, cacheType,
                                                               FPictureCache.GetSize(imageIndex));
            FCahcedBitmap->entries.insert(imageIndex, {shared.get(), shared});
            return shared;
        }
        if (cacheType != cgOriginal) {
            IvdxCachedGraphicRef original = GetCachedBitmap(cgOriginal, imageIndex);
            // The original is marked with the requested type, so the next request for that type
            // finds a match and does not search for the thumbnail again.
            if (original)
                original->SetCacheType(cacheType);
            return original;
        }
        return nullptr;
    }
    if (existing->GetCacheType() != cacheType) {
        // When the requested type cannot be had, the graphic is returned as it is, with its old
        // type.
        if (std::unique_ptr<TGraphic> g = getGraphicOfType(cacheType, imageIndex)) {
            existing->ReplaceGraphic(std::move(g));
            existing->SetCacheType(cacheType);
        }
    }
    return existing;
}

// The flag is reset before the handler runs, so thumbnails are available again to what the handler
// asks for.
void TvdxPictureCache::thumbnailsUpdated(TvdxThumbnailsUpdateState state)
{
    if (state == tusClear)
        FIsUpdating = false;
    if (OnThumbnailUpdated)
        OnThumbnailUpdated(this, state);
}

// The flag set here lasts until Clear or the end of buildThumbnails.
void TvdxPictureCache::BuildFinished()
{
    // The preview-time build itself has nothing to do: thumbnails are then served from the originals.
    if (FPictureCacheOptions->CachedImagesBuildType() == tbtAtPreview)
        FIsUpdating = true;
}

// Adds the thumbnails still missing, in index order. The flag is reset on success and on error, as
// thumbnails would otherwise stay hidden.
void TvdxPictureCache::buildThumbnails()
{
    FIsUpdating = true;
    try {
        for (int i = 1; i <= FPictureCache.Count(); ++i) {
            if (FThumbnailCache.IsExist(i))
                continue;
            std::unique_ptr<TGraphic> g = FPictureCache.GetPicture(i);
            // Stops instead of skipping: thumbnails are numbered as they are appended, so without
            // one for picture 3 the thumbnail of picture 4 would get index 3.
            if (!g)
                break;
            addScaledPicture(g.get(), FThumbnailCache, cgThumbnail);
        }
    } catch (...) {
        FIsUpdating = false;
        throw;
    }
    FIsUpdating = false;
}

void TvdxPictureCache::Clear()
{
    {
        QMutexLocker lock(&FCahcedBitmap->lock);
        // Graphics still held elsewhere stay valid but are no longer found, so a reused index is
        // decoded afresh.
        FCahcedBitmap->entries.clear();
    }
    FPictureCache.Clear();
    FThumbnailCache.Clear();
    thumbnailsUpdated(tusClear);
    // Indices start again at 1, so no digest may point at a picture that is gone.
    FHashMap.Clear();
    syncHashMode();
}

void TvdxPictureCache::SaveToXML(TvdXMLItem *item)
{
    FPictureCache.SaveToXML(item->FindItem(QStringLiteral("picturecache")));
    const TvdxThumbnailBuildType buildType = FPictureCacheOptions->CachedImagesBuildType();
    // Thumbnails are written for these two build types only; for tbtAtSave the missing ones are
    // made now.
    if (buildType == tbtAtPrepare || buildType == tbtAtSave) {
        if (buildType == tbtAtSave)
            buildThumbnails();
        FThumbnailCache.SaveToXML(item->FindItem(QStringLiteral("thumbnailcache")));
    }
}

// Each section is optional: one that is absent leaves the matching store as it is.
void TvdxPictureCache::LoadFromXML(TvdXMLItem *item)
{
    syncHashMode();
    const int pictures = item->Find(QStringLiteral("picturecache"));
    if (pictures >= 0) {
        {
            QMutexLocker lock(&FCahcedBitmap->lock);
            FCahcedBitmap->entries.clear();
        }
        FPictureCache.LoadFromXML(item->Items(pictures));
        // The loaded pictures are known to the de-duplication map under their indices.
        FHashMap.Clear();
        for (int i = 1; FHashMap.RealHash() && i <= FPictureCache.Count(); ++i)
            FHashMap.AddDigest(FPictureCache.GetBytes(i), i);
    }
    const int thumbnails = item->Find(QStringLiteral("thumbnailcache"));
    if (thumbnails >= 0) {
        FThumbnailCache.LoadFromXML(item->Items(thumbnails));
        // Thumbnails that came with the data would count as disabled under tbtNone; after the
        // switch ThumbnailsEnabled returns true.
        if (FPictureCacheOptions->CachedImagesBuildType() == tbtNone)
            FPictureCacheOptions->SetCachedImagesBuildType(tbtOriginal);
    }
}
