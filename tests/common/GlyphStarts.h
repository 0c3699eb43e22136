// Where the glyphs of a line of text begin in a picture, for tests that
// compare the spacing of text drawn at two scales or by two programs.
#pragma once
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace vdtest {

// The first column of each run of columns that hold a dark pixel within the
// box, from the box's left (parts of the box outside the image are light).
inline QList<int> glyphStarts(const QImage &img, const QRect &box)
{
    QList<int> starts;
    bool inRun = false;
    for (int x = box.left(); x <= box.right(); ++x) {
        bool dark = false;
        for (int y = box.top(); y <= box.bottom() && !dark; ++y)
            dark = img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 128;
        if (dark && !inRun)
            starts.append(x - box.left());
        inRun = dark;
    }
    return starts;
}

// "3 11 19 …", for a failure's message.
inline std::string describeStarts(const QList<int> &v)
{
    QStringList s;
    for (int x : v)
        s << QString::number(x);
    return s.join(QLatin1Char(' ')).toStdString();
}

// The largest distance between the starts two lists have in common.
inline int farthestApart(const QList<int> &a, const QList<int> &b)
{
    int d = 0;
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

} // namespace vdtest
