// The ink of drawn text as a 1-bit picture, and how far two such pictures
// differ, for tests that compare text drawn two ways.
#pragma once
#include <QImage>
#include <QRect>

namespace vdtest {

// Ink of an image, thresholded.
inline QImage ink(const QImage &img)
{
    QImage out(img.size(), QImage::Format_Mono);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.setPixel(x, y, qGray(img.pixel(x, y)) < 128 ? 1 : 0);
    return out;
}

inline QRect inkBox(const QImage &mono)
{
    QRect r;
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            if (mono.pixelIndex(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

// Pixels of either ink with no ink of the other within one pixel (rounding
// and antialiasing move edges by a pixel, another glyph or order moves
// whole strokes); the ink of A goes to Inked.
inline int strayInk(const QImage &a, const QImage &b, int &inked)
{
    auto near = [](const QImage &m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < m.width() && yy < m.height() && m.pixelIndex(xx, yy))
                    return true;
            }
        return false;
    };
    int stray = 0;
    inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            inked += a.pixelIndex(x, y);
            stray += (a.pixelIndex(x, y) && !near(b, x, y)) + (b.pixelIndex(x, y) && !near(a, x, y));
        }
    return stray;
}

} // namespace vdtest
