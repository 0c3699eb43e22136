#include "engine/vdxShiftLinks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace {

constexpr double kEps = 1e-4;
// Boxes lower than this may sit above another box that comes before them in
// the list (keys are rounded to the hundredth): they are checked one by one.
constexpr double kThin = 0.02;
// Boxes taller than this hide whatever lies fully below them.
constexpr double kSolid = 2e-4;
// Margin of the coverage proof that ends a search early.
constexpr double kMargin = 1e-3;
constexpr double kNone = -std::numeric_limits<double>::infinity();

double height(const TvdxRectArea &r) { return r.Bottom - r.Top; }

bool finite(const TvdxRectArea &r)
{
    return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom);
}

// The greatest index among the boxes whose coordinate lies in (lo, hi].
class MaxIndexByValue {
public:
    void Build(std::vector<std::pair<double, int>> values)
    {
        std::sort(values.begin(), values.end());
        m_values.clear();
        m_table.assign(1, {});
        for (const auto &v : values) {
            m_values.push_back(v.first);
            m_table[0].push_back(v.second);
        }
        const size_t n = m_values.size();
        for (size_t w = 1; 2 * w <= n; w *= 2) {
            const std::vector<int> &prev = m_table.back();
            std::vector<int> next(n - 2 * w + 1);
            for (size_t i = 0; i < next.size(); ++i)
                next[i] = std::max(prev[i], prev[i + w]);
            m_table.push_back(std::move(next));
        }
    }
    int Max(double lo, double hi) const
    {
        const size_t a = size_t(std::upper_bound(m_values.begin(), m_values.end(), lo) - m_values.begin());
        const size_t b = size_t(std::upper_bound(m_values.begin(), m_values.end(), hi) - m_values.begin());
        if (a >= b)
            return -1;
        size_t level = 0;
        while ((size_t(2) << level) <= b - a)
            ++level;
        return std::max(m_table[level][a], m_table[level][b - (size_t(1) << level)]);
    }

private:
    std::vector<double> m_values;
    std::vector<std::vector<int>> m_table;
};

// Prefix maxima over positions, reset cheaply between searches.
class PrefixMax {
public:
    explicit PrefixMax(size_t n) : m_tree(n + 1, kNone) {}
    void Raise(size_t pos, double value)
    {
        for (size_t p = pos + 1; p < m_tree.size(); p += p & (~p + 1))
            if (value > m_tree[p]) {
                if (m_tree[p] == kNone)
                    m_touched.push_back(p);
                m_tree[p] = value;
            }
    }
    double Max(size_t count) const
    {
        double m = kNone;
        for (size_t p = count; p > 0; p -= p & (~p + 1))
            m = std::max(m, m_tree[p]);
        return m;
    }
    void Reset()
    {
        for (size_t p : m_touched)
            m_tree[p] = kNone;
        m_touched.clear();
    }

private:
    std::vector<double> m_tree;
    std::vector<size_t> m_touched;
};

} // namespace

TvdxShiftLinks vdxShiftLinks(const std::vector<TvdxShiftBox> &boxes, const std::function<bool()> &stop)
{
    const int n = int(boxes.size());
    TvdxShiftLinks out;
    out.children.resize(size_t(n));
    out.kept.assign(size_t(n), 0);
    if (n == 0)
        return out;
    out.kept[0] = 1;

    auto rect = [&](int i) -> const TvdxRectArea & { return boxes[size_t(i)].rect; };

    // Skipping rows needs Top inside the container and on the page to differ
    // by one offset; ending early needs boxes of no negative width.
    bool canSkip = true, canEnd = true;
    const double offset = n > 1 ? rect(1).Top - boxes[1].relTop : 0;
    for (int i = 1; i < n; ++i) {
        const TvdxRectArea &r = rect(i);
        if (!finite(r) || !std::isfinite(boxes[size_t(i)].relTop)) {
            canSkip = canEnd = false;
            break;
        }
        if (std::fabs(r.Top - boxes[size_t(i)].relTop - offset) > 1e-6)
            canSkip = false;
        if (r.Right < r.Left)
            canEnd = false;
    }
    if (!finite(rect(0)) || rect(0).Right < rect(0).Left)
        canEnd = false;

    std::vector<int> thin; // list positions of the thin boxes
    std::vector<double> lowestTopFrom(size_t(n) + 1, std::numeric_limits<double>::infinity());
    for (int i = n - 1; i >= 1; --i)
        lowestTopFrom[size_t(i)] = std::min(lowestTopFrom[size_t(i) + 1], rect(i).Top);
    for (int i = 1; i < n; ++i)
        if (!(height(rect(i)) >= kThin))
            thin.push_back(i);

    // Boxes by Left, for the prefix maxima of Right.
    std::vector<std::pair<double, int>> byLeft;
    byLeft.reserve(size_t(n));
    for (int i = 1; i < n; ++i)
        byLeft.emplace_back(rect(i).Left, i);
    std::sort(byLeft.begin(), byLeft.end());
    std::vector<double> sortedLeft;
    std::vector<size_t> leftRank(size_t(n), 0);
    sortedLeft.reserve(byLeft.size());
    for (size_t p = 0; p < byLeft.size(); ++p) {
        sortedLeft.push_back(byLeft[p].first);
        leftRank[size_t(byLeft[p].second)] = p;
    }
    MaxIndexByValue byRightEdge, byLeftEdge;
    if (canEnd) {
        std::vector<std::pair<double, int>> rights, lefts;
        for (int i = 1; i < n; ++i) {
            rights.emplace_back(rect(i).Right, i);
            lefts.emplace_back(rect(i).Left, i);
        }
        byRightEdge.Build(std::move(rights));
        byLeftEdge.Build(std::move(lefts));
    }

    PrefixMax solidRight(byLeft.size());
    using Pending = std::pair<double, int>; // (Bottom - eps, box): hides boxes whose Top reaches it
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
    std::vector<int> blockers, solid, odd;
    struct Cover {
        double lo, hi, bottom;
    };
    std::vector<Cover> cover;
    long polls = 0;

    for (int i = 0; i < n; ++i) {
        if (!out.kept[size_t(i)])
            continue;
        const TvdxRectArea &a = rect(i);
        blockers.clear();
        solid.clear();
        odd.clear();
        cover.clear();
        solidRight.Reset();
        pending = {};
        double activeUpTo = kNone;
        size_t nextCoverCheck = 1;
        bool covered = false;
        double coverBottom = 0;
        int mustReach = -1; // a box near A's edges beyond which the search may not end

        // Whether j is hidden from i by a box between them (the caller keeps
        // the boxes between that lie clear of A).
        auto exactlyHidden = [&](int k, int j, const TvdxRectArea &span) {
            const TvdxRectArea &b = rect(j), &kr = rect(k);
            const bool heights = (boxes[size_t(k)].positiveHeight && boxes[size_t(j)].positiveHeight)
                                 || b.Top - kr.Top > 1e-4;
            return heights && !kr.InterceptsY(b) && span.InterceptsX(kr);
        };
        auto hidden = [&](int j) {
            const TvdxRectArea &b = rect(j);
            const TvdxRectArea span(std::max(a.Left, b.Left), 0, std::min(a.Right, b.Right), 0);
            if (!canSkip || !(height(b) >= kThin)) {
                for (int k : blockers)
                    if (exactlyHidden(k, j, span))
                        return true;
                return false;
            }
            for (int k : odd)
                if (exactlyHidden(k, j, span))
                    return true;
            // A solid box lying above b hides it when it overlaps the span.
            // The boxes whose bottom b's top reaches are active; a top a
            // little higher than the last one (keys are rounded) is checked
            // one by one.
            if (b.Top < activeUpTo) {
                for (int k : solid)
                    if (exactlyHidden(k, j, span))
                        return true;
                return false;
            }
            while (!pending.empty() && pending.top().first <= b.Top) {
                const int k = pending.top().second;
                pending.pop();
                solidRight.Raise(leftRank[size_t(k)], rect(k).Right);
            }
            activeUpTo = b.Top;
            const size_t count =
                size_t(std::lower_bound(sortedLeft.begin(), sortedLeft.end(), span.Right - 1e-4) - sortedLeft.begin());
            return solidRight.Max(count) > span.Left + 1e-4;
        };
        auto addBlocker = [&](int k) {
            blockers.push_back(k);
            const TvdxRectArea &kr = rect(k);
            if (!canSkip || !(height(kr) > kSolid)) {
                odd.push_back(k);
                return;
            }
            solid.push_back(k);
            pending.emplace(kr.Bottom - 1e-4, k);
            if (!canEnd || covered)
                return;
            cover.push_back({kr.Left + kMargin, kr.Right - kMargin, kr.Bottom});
            if (solid.size() < nextCoverCheck)
                return;
            nextCoverCheck *= 2;
            // Does the union of the covering boxes span A (less its edges)?
            const bool narrow = a.Right - a.Left < 5 * kMargin;
            const double from = narrow ? a.Left : a.Left + 2 * kMargin;
            const double to = narrow ? a.Right : a.Right - 2 * kMargin;
            std::vector<Cover> c;
            for (const Cover &e : cover)
                if (e.hi > from && e.lo < to)
                    c.push_back(e);
            std::sort(c.begin(), c.end(), [](const Cover &x, const Cover &y) { return x.lo < y.lo; });
            double reach = from, best = kNone, bottom = kNone;
            size_t idx = 0;
            for (;;) {
                while (idx < c.size() && c[idx].lo < reach) {
                    best = std::max(best, c[idx].hi);
                    bottom = std::max(bottom, c[idx].bottom);
                    ++idx;
                }
                if (!(best > reach))
                    return;
                reach = best;
                if (reach > to)
                    break;
            }
            covered = true;
            coverBottom = bottom;
            // Boxes that overlap A only within its edge strips are not
            // proven hidden by the cover: the search goes on past them.
            // (A box that only touches A's edge is no child of A and does not count.)
            if (!narrow)
                mustReach = std::max(byRightEdge.Max(a.Left + 0.9e-4, a.Left + 2 * kMargin + 1e-6),
                                     byLeftEdge.Max(a.Right - 2 * kMargin - 1e-6, a.Right - 0.9e-4));
        };
        auto visit = [&](int j) {
            const TvdxRectArea &b = rect(j);
            if (!(a.InterceptsY(b) || !(b.Top > a.Top) || !a.InterceptsX(b)) && !hidden(j)) {
                out.children[size_t(i)].push_back(j);
                out.kept[size_t(j)] = 1;
            }
            if (!b.InterceptsY(a))
                addBlocker(j);
        };

        int start = i + 1;
        if (canSkip && i > 0) {
            // Boxes of a lower key than this start above A's bottom; only the
            // thin ones among them can lie clear of A.
            const double bottom = boxes[size_t(i)].relTop + height(a) - 1e-4;
            const double threshold = std::nearbyint(bottom * 100) - 2;
            if (std::isfinite(threshold)) {
                auto first = std::lower_bound(boxes.begin() + i + 1, boxes.end(), threshold,
                                              [](const TvdxShiftBox &x, double t) { return double(x.key) < t; });
                start = int(first - boxes.begin());
            }
            for (auto t = std::upper_bound(thin.begin(), thin.end(), i); t != thin.end() && *t < start; ++t)
                visit(*t);
        }
        for (int j = start; j < n; ++j) {
            if (stop && (++polls & 1023) == 0 && stop()) {
                out.stopped = true;
                return out;
            }
            if (covered && j > mustReach && lowestTopFrom[size_t(j)] >= coverBottom - 0.5e-4)
                break;
            visit(j);
        }
    }
    return out;
}
