// A list of equally sized images with transparency, as toolbars, menus and
// palettes use them.
#pragma once
#include "platform/GraphicsTypes.h"
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <functional>
#include <memory>

class QPainter;
class TBitmap;

// Draws image `index` at a size in device pixels; a null image leaves that
// tile empty. Lists of vector pictures are drawn by one, image by image as
// they are first asked for.
using TvdImageSource = std::function<QImage(int index, const QSize &pixels)>;

class TvdImageList {
public:
    explicit TvdImageList(int width = 16, int height = 16);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Changing the size empties the list.
    void SetSize(int width, int height);
    int Count() const { return static_cast<int>(m_images.size()); }

    // Appends count images that the source draws when each is first used
    // (at the tile size, and sharper for high-density painters and icons).
    void AddFromSource(int count, TvdImageSource source);

    // Images are fitted to the tile size (cropped, or padded with transparency).
    int Add(const QImage &image);
    // Pixels of maskColor become transparent; clNone keeps every pixel.
    int AddMasked(const TBitmap &bitmap, TColor maskColor);
    int AddMasked(const QImage &image, TColor maskColor);
    void Replace(int index, const QImage &image);
    void ReplaceMasked(int index, const QImage &image, TColor maskColor);
    void Delete(int index);
    void Clear();

    // ARGB32 (premultiplied); a null image for an index out of range.
    QImage Image(int index) const;
    // The image for a painter: drawn again at the painter's device pixel
    // ratio when the source can, so that it stays sharp.
    void Draw(QPainter &painter, int x, int y, int index) const;
    // An icon of the image: a source-drawn one is drawn anew at each size
    // asked for; its disabled form is the image greyed.
    QIcon Icon(int index) const;

    // Indices whose image the source has drawn so far, in ascending order.
    QList<int> SourceDrawn() const;

private:
    struct Entry {
        QImage image;                          // empty until first use for a source image
        std::shared_ptr<TvdImageSource> source; // none for a stored image
        int sourceIndex = -1;
    };
    QImage fit(const QImage &image) const;
    const QImage &ensure(int index) const;
    static QImage masked(const QImage &image, TColor maskColor);
    int m_width;
    int m_height;
    mutable QList<Entry> m_images;
    // Images drawn for a painter of a higher density: index -> image.
    mutable QHash<int, QImage> m_dense;
    mutable qreal m_denseRatio = 0;
};

// The disabled form of a picture: each pixel becomes the grey
// 150 + average / 3 (the greyed buttons' rule), its opacity kept.
QImage vdGreyImage(const QImage &image);
