// Where the workspace's objects lie, so that painting a part of a page of
// thousands of objects looks at the ones there rather than at every one:
// the page in rows, each listing the objects (by their place in the
// workspace's list) whose bounds reach into it. Made again when the list
// or the geometry of any object has changed since.
#pragma once
#include <QList>
#include <QRectF>
#include <vector>

class TvdxComponent;

class TvdxDesgnPaintIndex {
public:
    // The places in list of the report components whose bounds (absolute,
    // report units) meet the band of the page from top to bottom, in list
    // order. Any object is marked as designed when the list is indexed, as
    // a paint of the whole list marks it.
    const std::vector<int> &Between(const QList<TvdxComponent *> &list, double top, double bottom);
    // The places of the bands in the list Between was last given.
    const std::vector<int> &Bands() const { return FBands; }
    // The bounds of the object at a place Between gave, as indexed.
    const QRectF &Bounds(int place) const { return FBounds[size_t(place)]; }
    // Objects looked at (given a row entry) by the calls so far.
    quint64 Visits() const { return FVisits; }

private:
    bool current(const QList<TvdxComponent *> &list);
    void build(const QList<TvdxComponent *> &list);

    // The list as indexed: its data stays shared with the workspace's list
    // until that one changes, which then no longer has the same data.
    QList<TvdxComponent *> FList;
    bool FBuilt = false;
    quint64 FStamp = 0;
    std::vector<QRectF> FBounds;
    double FTop = 0, FRow = 1;
    // Rows as ranges of FEntries; objects reaching over many rows (or of
    // no finite place) are in every answer.
    std::vector<int> FRowStarts, FEntries, FEverywhere, FBands;
    std::vector<quint32> FSeen;
    quint32 FQuery = 0;
    std::vector<int> FFound;
    quint64 FVisits = 0;
};
