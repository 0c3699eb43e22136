/*
 * Finds the objects of a list that touch a vertical span without testing each one on every query.
 * Between rebuilds the index if the list or the geometry stamp has changed, then gathers
 * candidates from FEverywhere and from the equal-height rows the span covers. The rows lie end to
 * end in FEntries, with FRowStarts marking where each begins. Results are positions in the list,
 * held in a member that the next call overwrites.
 */
#include "designer/workspace/vdxDesgnPaintIndex.h"

#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_component.h"

#include <algorithm>
#include <cmath>

bool TvdxDesgnPaintIndex::current(const QList<TvdxComponent *> &list)
{
    if (!FBuilt || FStamp != vdxGeometryStamp() || FList.size() != list.size())
        return false;
    // FList shares its data with the caller's list and a write to either detaches it, so the same
    // address means the same content.
    if (FList.constData() == list.constData())
        return true;
    // The same objects in a list made anew (the band layout makes one after
    // every gesture and change).
    if (!std::equal(FList.cbegin(), FList.cend(), list.cbegin()))
        return false;
    // Keeping the new list lets the next call with it stop at the address test.
    FList = list;
    return true;
}

void TvdxDesgnPaintIndex::build(const QList<TvdxComponent *> &list)
{
    FList = list;
    FBuilt = true;
    const qsizetype n = list.size();
    FBounds.assign(size_t(n), QRectF());
    FEverywhere.clear();
    FBands.clear();
    std::vector<int> placed;
    placed.reserve(size_t(n));
    double top = 0, bottom = 0;
    bool any = false;
    // Neighbours in the list mostly share their class and their parent.
    const QMetaObject *meta = nullptr;
    bool report = false, band = false;
    const TvdxComponent *parent = nullptr;
    long double parentLeft = 0, parentTop = 0;
    for (qsizetype i = 0; i < n; ++i) {
        TvdxComponent *c = list.at(i);
        c->SetIsDesigning(true);
        if (const QMetaObject *m = c->metaObject(); m != meta) {
            meta = m;
            report = m->inherits(&TvdxReportComponent::staticMetaObject);
            band = m->inherits(&TvdxBand::staticMetaObject);
        }
        // Other components keep an empty rectangle and enter no row, so no query returns them.
        if (!report)
            continue;
        if (band)
            FBands.push_back(int(i));
        // The parent's origin is worked out once for a run of siblings: AbsTop 130 with Top 30
        // gives 100, so a sibling with Top 50 lies at 150.
        if (i == 0 || c->Parent() != parent) {
            parent = c->Parent();
            parentLeft = c->AbsLeft() - c->Left();
            parentTop = c->AbsTop() - c->Top();
        }
        const double l = double(parentLeft + c->Left()), t = double(parentTop + c->Top());
        const QRectF r = QRectF(l, t, double(c->Width()), double(c->Height())).normalized();
        FBounds[size_t(i)] = r;
        if (!std::isfinite(r.top()) || !std::isfinite(r.bottom()) || !std::isfinite(r.left()) ||
            !std::isfinite(r.right())) {
            FEverywhere.push_back(int(i));
            continue;
        }
        placed.push_back(int(i));
        top = any ? std::min(top, r.top()) : r.top();
        bottom = any ? std::max(bottom, r.bottom()) : r.bottom();
        any = true;
    }
    // About 8 objects to a row where they are spread evenly.
    const int rows = int(std::clamp<qsizetype>(qsizetype(placed.size()) / 8, 1, 16384));
    FTop = top;
    // With 80 objects over a height of 1000 there are 10 rows of 100, and an object from 150 to
    // 320 is entered in rows 1, 2 and 3. The fallback of 1 avoids dividing by zero when there is
    // no height.
    FRow = bottom > top ? (bottom - top) / rows : 1;
    auto rowOf = [&](double y) { return int(std::clamp(std::floor((y - FTop) / FRow), 0.0, double(rows - 1))); };
    std::vector<int> counts(size_t(rows) + 1, 0);
    std::vector<int> listed;
    listed.reserve(placed.size());
    for (int i : placed) {
        const QRectF &r = FBounds[size_t(i)];
        const int r0 = rowOf(r.top()), r1 = rowOf(r.bottom());
        // A band or a page-high object: in every answer rather than in
        // every row.
        if (rows > 8 && r1 - r0 > rows / 4) {
            FEverywhere.push_back(i);
            continue;
        }
        listed.push_back(i);
        for (int k = r0; k <= r1; ++k)
            ++counts[size_t(k) + 1];
    }
    // Running sums turn counts per row into start offsets: 2, 0 and 3 entries become 0, 2, 2, 5.
    for (int k = 0; k < rows; ++k)
        counts[size_t(k) + 1] += counts[size_t(k)];
    // Copied before the fill below, which advances counts as write positions.
    FRowStarts = counts;
    FEntries.assign(size_t(counts.back()), 0);
    for (int i : listed) {
        const QRectF &r = FBounds[size_t(i)];
        for (int k = rowOf(r.top()), last = rowOf(r.bottom()); k <= last; ++k)
            FEntries[size_t(counts[size_t(k)]++)] = i;
    }
    FSeen.assign(size_t(n), 0);
    FQuery = 0;
    FStamp = vdxGeometryStamp();
}

const std::vector<int> &TvdxDesgnPaintIndex::Between(const QList<TvdxComponent *> &list, double top, double bottom)
{
    if (!current(list))
        build(list);
    FFound.clear();
    // A new query number makes all old marks in FSeen stale without clearing them; only when it
    // wraps to 0 must they be reset.
    if (++FQuery == 0) {
        std::fill(FSeen.begin(), FSeen.end(), 0);
        FQuery = 1;
    }
    auto take = [&](int i) {
        ++FVisits;
        const QRectF &r = FBounds[size_t(i)];
        // An object is met once in each row it spans, so the mark keeps it from being listed
        // twice. Rows are coarse, hence the exact test; touching edges count.
        if (FSeen[size_t(i)] == FQuery || r.bottom() < top || r.top() > bottom)
            return;
        FSeen[size_t(i)] = FQuery;
        FFound.push_back(i);
    };
    for (int i : FEverywhere) {
        // Of no finite place: the paint decides.
        if (!std::isfinite(FBounds[size_t(i)].top())) {
            ++FVisits;
            FSeen[size_t(i)] = FQuery;
            FFound.push_back(i);
        } else {
            take(i);
        }
    }
    const int rows = int(FRowStarts.size()) - 1;
    if (rows > 0 && bottom >= top) {
        auto rowOf = [&](double y) { return int(std::clamp(std::floor((y - FTop) / FRow), 0.0, double(rows - 1))); };
        const int r0 = rowOf(top), r1 = rowOf(bottom);
        for (int k = r0; k <= r1; ++k)
            for (int e = FRowStarts[size_t(k)]; e < FRowStarts[size_t(k) + 1]; ++e)
                take(FEntries[size_t(e)]);
    }
    // Candidates arrive row by row; sorting puts them back in list order.
    std::sort(FFound.begin(), FFound.end());
    return FFound;
}
