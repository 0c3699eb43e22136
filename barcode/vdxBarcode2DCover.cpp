#include "barcode/vdxBarcode2DCover.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The greedy search takes rectangles in falling order of area, and among
// equal areas in column-major order of their top-left cells: taking one only
// shrinks the others, so the key of the rectangle taken never grows. That
// gives two stages with the same result as the plain search:
// - Areas above Small: the cells that start such a rectangle are keyed with
//   a bound of their best one and taken largest key first; a cell whose best
//   is then smaller than its key is keyed anew while it stays above Small.
// - Each area n from Small down to 2: now no cell's best exceeds n, so a
//   cell's best is n exactly where a rectangle of area n starts, the
//   narrowest shape first. Such rectangles starting in one column cannot
//   overlap (together they would hold a larger one), so a sweep takes them a
//   column at a time.
// The grid is held as columns of bits: a sweep handles a whole column at
// once and a run down from a cell is one bit count.

namespace {

using Word = std::uint64_t;

constexpr int Small = 4;
// Light columns after the last: searches to the right stop there.
constexpr int Margin = Small + 2;

// W words per column; 0 for a count known only at run time.
template <size_t W> class TCover {
public:
    void run(const T2DBooleanArray &matrix, int cols, int rows, int offset, std::vector<TvdxVectorPrimitive> &rects,
             std::vector<int> &dotsR, std::vector<int> &dotsL)
    {
        m_cols = cols;
        m_rows = rows;
        m_words = W ? W : (size_t(rows) + 63) / 64;
        m_bits.assign((size_t(cols) + Margin) * m_words, 0);
        m_temp.resize(4 * m_words);
        pack(matrix);
        takeLarge(offset, rects);
        sweep<4>(offset, rects);
        sweep<3>(offset, rects);
        sweep<2>(offset, rects);
        for (int c = 0; c < cols; ++c) {
            const Word *col = column(c);
            for (size_t j = 0; j < words(); ++j)
                for (Word bits = col[j]; bits; bits &= bits - 1) {
                    dotsR.push_back(c + offset);
                    dotsL.push_back(int(j * 64) + std::countr_zero(bits) + offset);
                }
        }
    }

private:
    size_t words() const { return W ? W : m_words; }
    Word *column(int c) { return m_bits.data() + size_t(c) * words(); }
    const Word *column(int c) const { return m_bits.data() + size_t(c) * words(); }

    // Word j of a column moved s rows up (bit r holds row r + s), 0 < s < 64.
    Word up(const Word *col, size_t j, int s) const
    {
        return (col[j] >> s) | (j + 1 < words() ? col[j + 1] << (64 - s) : 0);
    }
    // Word j of a bit set moved s rows down (bit r holds row r - s).
    static Word down(const Word *set, size_t j, int s) { return (set[j] << s) | (j ? set[j - 1] >> (64 - s) : 0); }
    // Word j of the cells of col that start a dark run of h or more.
    Word runs(const Word *col, size_t j, int h) const
    {
        Word v = col[j];
        for (int s = 1; s < h; ++s)
            v &= up(col, j, s);
        return v;
    }

    bool dark(int c, int r) const { return (column(c)[size_t(r) >> 6] >> (r & 63)) & 1; }

    // The matrix's cells as bits, eight bytes at a time.
    void pack(const T2DBooleanArray &matrix)
    {
        for (int c = 0; c < m_cols; ++c) {
            const std::uint8_t *src = matrix.Data() + size_t(c) * size_t(matrix.Rows());
            Word *col = column(c);
            int r = 0;
            for (; r + 8 <= m_rows; r += 8) {
                Word eight;
                std::memcpy(&eight, src + r, 8);
                // Cells are 0 or 1: the product gathers them in its top byte.
                col[size_t(r) >> 6] |= ((eight * 0x0102040810204080ull) >> 56) << (r & 63);
            }
            for (; r < m_rows; ++r)
                if (src[r])
                    col[size_t(r) >> 6] |= Word(1) << (r & 63);
        }
    }

    // Length of the dark run down from row r of col (0 for a light cell).
    int runFrom(const Word *col, int r) const
    {
        if constexpr (W == 1)
            return std::countr_one(col[0] >> r);
        size_t j = size_t(r) >> 6;
        const int b = r & 63;
        const Word light = ~(col[j] >> b);
        const int n = light ? std::countr_zero(light) : 64;
        if (n < 64 - b)
            return n;
        int run = 64 - b;
        for (++j; j < words(); ++j) {
            if (const Word l = ~col[j])
                return run + std::countr_zero(l);
            run += 64;
        }
        return run;
    }

    // The best rectangle from dark cell (c, r): its area, its width and
    // height (above bit 16) into wh.
    int scan(int c, int r, std::uint32_t &wh) const
    {
        const size_t j = size_t(r) >> 6;
        const Word bit = Word(1) << (r & 63);
        int limit = runFrom(column(c), r), area = limit, w = 1, h = limit;
        for (int k = c + 1, count = 2; column(k)[j] & bit; ++k, ++count) {
            limit = std::min(limit, runFrom(column(k), r));
            if (area < count * limit) {
                area = count * limit;
                w = count;
                h = limit;
            }
        }
        wh = std::uint32_t(w) | (std::uint32_t(h) << 16);
        return area;
    }

    void clear(int c, int r, int w, int h)
    {
        for (int k = c; k < c + w; ++k) {
            Word *col = column(k);
            for (int row = r; row < r + h;) {
                const int b = row & 63, n = std::min(64 - b, r + h - row);
                col[size_t(row) >> 6] &= ~((n == 64 ? ~Word(0) : (Word(1) << n) - 1) << b);
                row += n;
            }
        }
    }

    // The cells of column c that are not dominated. A cell whose left
    // neighbour runs down at least as far, or whose upper neighbour runs
    // right at least as far, has a strictly larger rectangle beside it: it
    // cannot be the largest while that neighbour stands.
    void undominated(int c, Word *out) const
    {
        const Word *a = column(c);
        // Left: cells whose run down meets a cell with a light left
        // neighbour, carried up the run from word to word.
        const Word *b = c > 0 ? column(c - 1) : nullptr;
        bool carry = false;
        for (size_t j = words(); j-- > 0;) {
            const Word g0 = a[j];
            Word p = b ? g0 & ~b[j] : g0;
            if (carry && ~g0) {
                // The run that reaches the word's last row.
                const int z = 63 - std::countl_zero(~g0);
                p |= z == 63 ? 0 : ~Word(0) << (z + 1);
            } else if (carry)
                p = g0;
            Word g = g0;
            for (int s = 1; s < 64; s <<= 1) {
                p |= g & (p >> s);
                g &= g >> s;
            }
            carry = p & 1;
            out[j] = p;
        }
        // Upper: cells whose row runs right past the end of the row above.
        for (size_t j = 0; j < words(); ++j) {
            auto above = [&](const Word *col) { return (col[j] << 1) | (j ? col[j - 1] >> 63 : 0); };
            Word cont = a[j] & above(a), dom = cont;
            for (int k = c + 1; cont; ++k) {
                const Word *n = column(k);
                const Word on = cont & n[j], up = above(n);
                dom &= ~(on & ~up);
                cont = on & up;
            }
            out[j] &= ~dom;
        }
    }

    // Clearing rectangle (c, r, w, h) shortens the neighbours of cells left
    // out as dominated: those right of it (whose left neighbours ran into
    // it) and below it (whose upper neighbours ran into it) are keyed anew.
    void relist(int c, int r, int w, int h)
    {
        const int right = c + w, below = r + h;
        if (right < m_cols) {
            int top = r;
            while (top > 0 && dark(right - 1, top - 1))
                --top;
            for (int y = top; y < below; ++y)
                if (dark(right, y))
                    key(right, y);
        }
        if (below < m_rows) {
            int left = c;
            while (left > 0 && dark(left - 1, below - 1))
                --left;
            for (int x = left; x < right; ++x)
                if (dark(x, below))
                    key(x, below);
        }
    }

    // Puts a dark cell on the heap by its best rectangle, when that is larger
    // than Small.
    void key(int c, int r)
    {
        std::uint32_t wh;
        const int a = scan(c, r, wh);
        if (a > Small) {
            m_heap.push_back(keyOf(a, (std::uint32_t(c) << m_shift) | std::uint32_t(r)));
            std::push_heap(m_heap.begin(), m_heap.end());
        }
    }

    static std::uint64_t keyOf(int area, std::uint32_t at)
    {
        return (std::uint64_t(area) << 32) | (0xFFFFFFFFu - at);
    }

    // Cells of word j of column c that start a w x h rectangle, the
    // column's own cells taken from first.
    template <int w, int h> Word starts(const Word *first, int c, size_t j) const
    {
        Word all = runs(first, j, h);
        for (int k = 1; k < w; ++k)
            all &= runs(column(c + k), j, h);
        return all;
    }

    // Rectangles larger than Small. Cells that start one are listed by an
    // upper bound of their best area (the run to the right times the run
    // down) and scanned when taken from the lists: a cell covered before
    // then costs no scan, as most cells inside a large block are.
    void takeLarge(int offset, std::vector<TvdxVectorPrimitive> &rects)
    {
        m_shift = std::bit_width(unsigned(m_rows));
        const size_t cells = size_t(m_cols) << m_shift;
        if (m_next.size() < cells)
            m_next.resize(cells);
        int maxArea = 0;
        // Lists in column-major order, built backwards.
        for (int c = m_cols - 1; c >= 0; --c) {
            const Word *d0 = column(c);
            Word *free = m_temp.data();
            undominated(c, free);
            for (size_t j = words(); j-- > 0;) {
                static_assert(Small == 4, "the shapes below start the rectangles of area 5");
                Word start = free[j] & (starts<1, 5>(d0, c, j) | starts<2, 3>(d0, c, j) |
                                        starts<3, 2>(d0, c, j) | starts<5, 1>(d0, c, j));
                while (start) {
                    const int b = 63 - std::countl_zero(start);
                    start &= ~(Word(1) << b);
                    const int r = int(j * 64) + b;
                    const Word bit = Word(1) << b;
                    int across = 1;
                    while (column(c + across)[j] & bit)
                        ++across;
                    const int area = across * runFrom(d0, r);
                    if (area > maxArea) {
                        if (size_t(area) >= m_head.size())
                            m_head.resize(size_t(area) + 1, -1);
                        maxArea = area;
                    }
                    const std::uint32_t at = (std::uint32_t(c) << m_shift) | std::uint32_t(r);
                    m_next[at] = m_head[size_t(area)];
                    m_head[size_t(area)] = std::int32_t(at);
                }
            }
        }
        if (!maxArea)
            return;
        m_heap.clear();
        int area = maxArea;
        std::int32_t node = m_head[size_t(area)];
        const std::uint32_t rowMask = (std::uint32_t(1) << m_shift) - 1;
        for (;;) {
            while (node < 0 && area > Small + 1)
                node = m_head[size_t(--area)];
            // The larger of the lists' head and the heap's top.
            std::uint32_t at;
            int key;
            if (!m_heap.empty() && (node < 0 || m_heap.front() > keyOf(area, std::uint32_t(node)))) {
                std::pop_heap(m_heap.begin(), m_heap.end());
                at = 0xFFFFFFFFu - std::uint32_t(m_heap.back());
                key = int(m_heap.back() >> 32);
                m_heap.pop_back();
            } else if (node >= 0) {
                at = std::uint32_t(node);
                key = area;
                node = m_next[at];
            } else
                break;
            const int c = int(at >> m_shift), r = int(at & rowMask);
            if (!dark(c, r))
                continue;
            // Every other key is at most this one: a best still as large is
            // the rectangle to take.
            std::uint32_t wh;
            const int a = scan(c, r, wh);
            if (a < key) {
                // Smaller rectangles are left to the sweeps.
                if (a > Small) {
                    m_heap.push_back(keyOf(a, at));
                    std::push_heap(m_heap.begin(), m_heap.end());
                }
                continue;
            }
            const int w = int(wh & 0xFFFF), h = int(wh >> 16);
            rects.push_back({c + offset, r + offset, w, h});
            clear(c, r, w, h);
            relist(c, r, w, h);
        }
        std::fill(m_head.begin(), m_head.begin() + maxArea + 1, -1);
    }

    // Rectangles of area n once no cell's best is larger, column by column.
    template <int n> void sweep(int offset, std::vector<TvdxVectorPrimitive> &rects)
    {
        static_assert(n >= 2 && n <= 4);
        // The shapes of area n, narrowest first.
        constexpr int shapes = n == 4 ? 3 : 2;
        constexpr int widths[3] = {1, n == 4 ? 2 : n, n};
        Word *left = m_temp.data();
        Word *start = m_temp.data() + words(); // per shape
        for (int c = 0; c < m_cols; ++c) {
            Word *d0 = column(c);
            Word any = 0;
            for (size_t j = 0; j < words(); ++j)
                any |= left[j] = d0[j];
            if (!any)
                continue;
            Word found = 0;
            auto take = [&](auto shape) {
                constexpr int s = decltype(shape)::value, w = widths[s], h = n / w;
                Word *mine = start + size_t(s) * words();
                Word some = 0;
                for (size_t j = 0; j < words(); ++j)
                    some |= mine[j] = starts<w, h>(left, c, j);
                found |= some;
                if (!some)
                    return;
                for (size_t j = 0; j < words(); ++j) {
                    Word taken = mine[j];
                    for (int t = 1; t < h; ++t)
                        taken |= down(mine, j, t);
                    left[j] &= ~taken;
                    for (int k = 1; k < w; ++k)
                        column(c + k)[j] &= ~taken;
                }
            };
            take(std::integral_constant<int, 0>());
            take(std::integral_constant<int, 1>());
            if constexpr (shapes == 3)
                take(std::integral_constant<int, 2>());
            if (!found)
                continue;
            for (size_t j = 0; j < words(); ++j) {
                Word all = 0;
                for (int s = 0; s < shapes; ++s)
                    all |= start[size_t(s) * words() + j];
                for (; all; all &= all - 1) {
                    const int b = std::countr_zero(all);
                    int s = 0;
                    while (!((start[size_t(s) * words() + j] >> b) & 1))
                        ++s;
                    rects.push_back({c + offset, int(j * 64) + b + offset, widths[s], n / widths[s]});
                }
                d0[j] = left[j];
            }
        }
    }

    int m_cols = 0, m_rows = 0;
    size_t m_words = 1;
    std::vector<Word> m_bits; // column c in words [c * m_words, (c + 1) * m_words)
    std::vector<Word> m_temp;
    int m_shift = 0;                  // a listed cell is column << m_shift | row
    std::vector<std::int32_t> m_next;  // next listed cell of the same area, or -1
    std::vector<std::int32_t> m_head;  // first keyed cell of each area, or -1; all -1 between runs
    std::vector<std::uint64_t> m_heap; // keys of cells scanned and found smaller
};

} // namespace

void CoverWithRectangles(const T2DBooleanArray &matrix, int cols, int rows, int offset,
                         std::vector<TvdxVectorPrimitive> &rects, std::vector<int> &dotsR, std::vector<int> &dotsL)
{
    cols = std::min(cols, matrix.Columns());
    rows = std::min(rows, matrix.Rows());
    if (cols <= 0 || rows <= 0)
        return;
    // One word per column covers the usual symbols; two and three the large
    // ones. Each cover is room only, per thread: each run starts it anew.
    switch ((rows + 63) / 64) {
    case 1: {
        thread_local TCover<1> cover;
        cover.run(matrix, cols, rows, offset, rects, dotsR, dotsL);
        break;
    }
    case 2: {
        thread_local TCover<2> cover;
        cover.run(matrix, cols, rows, offset, rects, dotsR, dotsL);
        break;
    }
    case 3: {
        thread_local TCover<3> cover;
        cover.run(matrix, cols, rows, offset, rects, dotsR, dotsL);
        break;
    }
    default: {
        thread_local TCover<0> cover;
        cover.run(matrix, cols, rows, offset, rects, dotsR, dotsL);
        break;
    }
    }
}
