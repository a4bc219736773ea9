// The visible rectangles of a repeating picture and the open cells of a mask.
#include "backgrounds/SparseCover.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace scene {

namespace {

// Marks of the texels a filtered sample can read from where alpha is not zero, the
// picture repeating: a texel of mip level L (a block of 2^L texels a side, nonzero when
// any of its texels is) is read by samples from half a texel before it to one and a half
// after, in its own texels.
std::vector<uint8_t> MarkReach(const std::vector<uint8_t>& alpha, int width, int height, int levels)
{
    std::vector<uint8_t> marks(size_t(width) * size_t(height), 0);
    for (int level = 0; level < levels; ++level)
    {
        const int block = 1 << level;
        for (int by = 0; by * block < height; ++by)
            for (int bx = 0; bx * block < width; ++bx)
            {
                bool visible = false;
                for (int y = by * block; y < std::min((by + 1) * block, height) && !visible; ++y)
                    for (int x = bx * block; x < std::min((bx + 1) * block, width) && !visible; ++x)
                        visible = alpha[size_t(y) * size_t(width) + size_t(x)] != 0;
                if (!visible)
                    continue;
                const int from = -(block + 1) / 2, to = block + (block + 1) / 2;
                for (int y = by * block + from; y < by * block + to; ++y)
                    for (int x = bx * block + from; x < bx * block + to; ++x)
                        marks[size_t((y % height + height) % height) * size_t(width) + size_t((x % width + width) % width)] = 1;
            }
    }
    return marks;
}

long long Area(const TexelRect& r)
{
    return (long long)(r.x1 - r.x0) * (long long)(r.y1 - r.y0);
}

TexelRect Bounds(const TexelRect& a, const TexelRect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Whether two rectangles share a texel, or with `touching` an edge or a corner too.
bool Meet(const TexelRect& a, const TexelRect& b, bool touching)
{
    const int reach = touching ? 1 : 0;
    return a.x0 < b.x1 + reach && b.x0 < a.x1 + reach && a.y0 < b.y1 + reach && b.y0 < a.y1 + reach;
}

// Grows rects[i] over every other rectangle it meets (dropping those), until it meets
// none; the rectangles stay disjoint.
void TakeInMet(std::vector<TexelRect>& rects, size_t i, bool touching)
{
    for (bool grew = true; grew;)
    {
        grew = false;
        for (size_t j = 0; j < rects.size(); ++j)
            if (j != i && Meet(rects[i], rects[j], touching))
            {
                rects[i] = Bounds(rects[i], rects[j]);
                rects[j] = rects.back();
                rects.pop_back();
                if (i == rects.size())
                    i = j; // rects[i] was the last one, moved into the gap
                grew = true;
                break;
            }
    }
}

} // namespace

std::vector<TexelRect> BoundedRects(std::vector<TexelRect> rects, size_t most)
{
    // Pieces that touch (the runs of one mote) become one box.
    for (size_t before = 0; before != rects.size();)
    {
        before = rects.size();
        for (size_t i = 0; i < rects.size(); ++i)
            TakeInMet(rects, i, true);
    }
    while (rects.size() > std::max<size_t>(most, 1))
    {
        size_t bestI = 0, bestJ = 1;
        long long bestCost = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                const long long cost = Area(Bounds(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                if (bestCost < 0 || cost < bestCost)
                {
                    bestCost = cost;
                    bestI = i;
                    bestJ = j;
                }
            }
        rects[bestI] = Bounds(rects[bestI], rects[bestJ]);
        rects[bestJ] = rects.back();
        rects.pop_back();
        TakeInMet(rects, bestI == rects.size() ? bestJ : bestI, false);
    }
    std::sort(rects.begin(), rects.end(),
              [](const TexelRect& a, const TexelRect& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
    return rects;
}

std::vector<TexelRect> VisibleRects(const std::vector<uint8_t>& alpha, int width, int height, int levels)
{
    std::vector<TexelRect> rects;
    if (width <= 0 || height <= 0 || levels <= 0 || alpha.size() < size_t(width) * size_t(height))
        return rects;
    const int tile = 1, columns = width, rows = height;
    const std::vector<uint8_t> marks = MarkReach(alpha, width, height, std::min(levels, 12));
    // Runs along each row of tiles; a run below one of the same span extends it.
    std::vector<size_t> open; // the rects that end at the current row
    for (int ty = 0; ty < rows; ++ty)
    {
        std::vector<size_t> next;
        for (int tx = 0; tx < columns;)
        {
            if (!marks[size_t(ty) * size_t(columns) + size_t(tx)])
            {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < columns && marks[size_t(ty) * size_t(columns) + size_t(end)])
                ++end;
            const TexelRect run{tx * tile, ty * tile, std::min(end * tile, width), std::min((ty + 1) * tile, height)};
            auto above = std::find_if(open.begin(), open.end(), [&](size_t i) {
                return rects[i].x0 == run.x0 && rects[i].x1 == run.x1;
            });
            if (above != open.end())
            {
                rects[*above].y1 = run.y1;
                next.push_back(*above);
            }
            else
            {
                next.push_back(rects.size());
                rects.push_back(run);
            }
            tx = end;
        }
        open = std::move(next);
    }
    return rects;
}

std::vector<uint8_t> ShownCells(const std::vector<uint8_t>& alpha, int width, int height, int levels, int columns,
                                int rows)
{
    std::vector<uint8_t> cells(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0)), 0);
    if (width <= 0 || height <= 0 || levels <= 0 || alpha.size() < size_t(width) * size_t(height))
    {
        cells.assign(cells.size(), 1);
        return cells;
    }
    const std::vector<uint8_t> marks = MarkReach(alpha, width, height, std::min(levels, 12));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (marks[size_t(y) * size_t(width) + size_t(x)])
            {
                // A texel on a cell border is read from the cells on both sides.
                const int cx0 = x * columns / width, cx1 = std::min(columns - 1, ((x + 1) * columns - 1) / width);
                const int cy0 = y * rows / height, cy1 = std::min(rows - 1, ((y + 1) * rows - 1) / height);
                for (int cy = cy0; cy <= cy1; ++cy)
                    for (int cx = cx0; cx <= cx1; ++cx)
                        cells[size_t(cy) * size_t(columns) + size_t(cx)] = 1;
            }
    return cells;
}

int FilterLevels(float texelsPerPixel)
{
    // The nearest mip level to the texels a pixel spans, and every finer one.
    int level = 0;
    if (texelsPerPixel > 1.0f)
        level = std::max(0, int(std::lround(std::log2(texelsPerPixel))));
    return std::min(level, 8) + 1;
}

CoverGrid::CoverGrid(const std::vector<uint8_t>& alpha, int width, int height, float maskBottom, int columns,
                     int rows, int pad)
    : m_columns(columns), m_rows(rows), m_cells(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0)), 0)
{
    if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0 || alpha.size() < size_t(width) * size_t(height))
    {
        m_cells.assign(m_cells.size(), 1); // unknown: every cell may show
        return;
    }
    const float usedRows = float(height) * maskBottom;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (!alpha[size_t(y) * size_t(width) + size_t(x)])
                continue;
            // The texel's filter footprint, and its copies where the mask repeats.
            for (int wy = -1; wy <= 1; ++wy)
                for (int wx = -1; wx <= 1; ++wx)
                {
                    const int left = x + wx * width - pad, top = y + wy * height - pad;
                    Mark(float(left) / float(width), float(top) / usedRows, float(left + 1 + 2 * pad) / float(width),
                         float(top + 1 + 2 * pad) / usedRows);
                }
        }
}

void CoverGrid::Mark(float x0, float y0, float x1, float y1)
{
    if (x1 < 0.0f || y1 < 0.0f || x0 > 1.0f || y0 > 1.0f)
        return;
    const int cx0 = std::max(0, int(std::floor(x0 * float(m_columns))));
    const int cx1 = std::min(m_columns - 1, int(std::floor(x1 * float(m_columns))));
    const int cy0 = std::max(0, int(std::floor(y0 * float(m_rows))));
    const int cy1 = std::min(m_rows - 1, int(std::floor(y1 * float(m_rows))));
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            m_cells[size_t(cy) * size_t(m_columns) + size_t(cx)] = 1;
}

bool CoverGrid::Shows(float x0, float y0, float x1, float y1) const
{
    if (m_cells.empty())
        return true;
    const int cx0 = std::max(0, int(std::floor(x0 * float(m_columns))));
    const int cx1 = std::min(m_columns - 1, int(std::floor(x1 * float(m_columns))));
    const int cy0 = std::max(0, int(std::floor(y0 * float(m_rows))));
    const int cy1 = std::min(m_rows - 1, int(std::floor(y1 * float(m_rows))));
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            if (m_cells[size_t(cy) * size_t(m_columns) + size_t(cx)])
                return true;
    return false;
}

} // namespace scene

namespace scene {

namespace {

int Wrapped(int i, int size)
{
    return (i % size + size) % size;
}

} // namespace

AlphaSpan AlphaSpanOver(const std::vector<uint8_t>& alpha, int width, int height, float x0, float y0, float x1,
                        float y1, int pad)
{
    AlphaSpan span{255, 0};
    if (width <= 0 || height <= 0 || alpha.size() < size_t(width) * size_t(height) || !(x0 < x1) || !(y0 < y1))
        return AlphaSpan{0, 255}; // unknown: anything may be read
    // Whole repeats add nothing new: a span wider than the picture reads all of it.
    const int left = int(std::floor(x0)) - pad, right = std::min(int(std::ceil(x1)) + pad, left + width);
    const int top = int(std::floor(y0)) - pad, bottom = std::min(int(std::ceil(y1)) + pad, top + height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const uint8_t a = alpha[size_t(Wrapped(y, height)) * size_t(width) + size_t(Wrapped(x, width))];
            span.lowest = std::min(span.lowest, a);
            span.highest = std::max(span.highest, a);
        }
    return span;
}

AlphaCounts::AlphaCounts(const std::vector<uint8_t>& alpha, int width, int height, uint8_t above)
{
    if (width <= 0 || height <= 0 || alpha.size() < size_t(width) * size_t(height))
        return;
    m_width = width;
    m_height = height;
    const size_t stride = size_t(width) + 1;
    m_sums.assign(stride * (size_t(height) + 1), 0);
    for (int y = 0; y < height; ++y)
    {
        uint32_t row = 0;
        for (int x = 0; x < width; ++x)
        {
            row += alpha[size_t(y) * size_t(width) + size_t(x)] > above ? 1u : 0u;
            m_sums[(size_t(y) + 1) * stride + size_t(x) + 1] = m_sums[size_t(y) * stride + size_t(x) + 1] + row;
        }
    }
}

long long AlphaCounts::Sum(int x0, int y0, int x1, int y1) const
{
    const size_t stride = size_t(m_width) + 1;
    auto at = [&](int x, int y) { return (long long)m_sums[size_t(y) * stride + size_t(x)]; };
    return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
}

namespace {

// Texels [from, to) of a picture `size` texels long that repeats: at most two runs
// inside it, [a0, a1) and [b0, b1) (empty when b0 == b1).
struct WrappedRun
{
    int a0, a1, b0, b1;
};

WrappedRun WrapRun(long long from, long long to, int size)
{
    const int start = int((from % size + size) % size);
    const int length = int(std::min<long long>(to - from, size));
    if (start + length <= size)
        return WrappedRun{start, start + length, 0, 0};
    return WrappedRun{start, size, 0, start + length - size};
}

// A float texel coordinate taken to a whole texel, far values held where the arithmetic
// stays exact (a picture repeats, so only the span and the start modulo the size count).
long long WholeTexel(double v)
{
    return (long long)std::clamp(v, -1e15, 1e15);
}

} // namespace

bool AlphaCounts::Count(float x0, float y0, float x1, float y1, int pad, long long& above, long long& all) const
{
    if (m_sums.empty() || !(x0 < x1) || !(y0 < y1))
        return false;
    // The same texels as AlphaSpanOver: whole repeats add nothing new.
    const long long left = WholeTexel(std::floor(double(x0))) - pad;
    const long long right = std::min(WholeTexel(std::ceil(double(x1))) + pad, left + m_width);
    const long long top = WholeTexel(std::floor(double(y0))) - pad;
    const long long bottom = std::min(WholeTexel(std::ceil(double(y1))) + pad, top + m_height);
    above = all = 0;
    if (right <= left || bottom <= top)
        return true;
    const WrappedRun xs = WrapRun(left, right, m_width), ys = WrapRun(top, bottom, m_height);
    for (const auto& cols : {std::pair<int, int>{xs.a0, xs.a1}, std::pair<int, int>{xs.b0, xs.b1}})
        for (const auto& rows : {std::pair<int, int>{ys.a0, ys.a1}, std::pair<int, int>{ys.b0, ys.b1}})
            if (cols.first < cols.second && rows.first < rows.second)
            {
                above += Sum(cols.first, rows.first, cols.second, rows.second);
                all += (long long)(cols.second - cols.first) * (rows.second - rows.first);
            }
    return true;
}

bool AlphaCounts::Any(float x0, float y0, float x1, float y1, int pad) const
{
    long long above = 0, all = 0;
    return !Count(x0, y0, x1, y1, pad, above, all) || above > 0;
}

bool AlphaCounts::All(float x0, float y0, float x1, float y1, int pad) const
{
    long long above = 0, all = 0;
    return Count(x0, y0, x1, y1, pad, above, all) && above == all;
}

std::vector<TexelRect> MergeCells(const std::vector<uint8_t>& marks, int columns, int rows)
{
    std::vector<TexelRect> rects;
    if (columns <= 0 || rows <= 0 || marks.size() < size_t(columns) * size_t(rows))
        return rects;
    std::vector<size_t> open; // the rectangles that end at the row above
    for (int y = 0; y < rows; ++y)
    {
        std::vector<size_t> next;
        const uint8_t* row = &marks[size_t(y) * size_t(columns)];
        for (int x = 0; x < columns;)
        {
            if (!row[x])
            {
                ++x;
                continue;
            }
            int end = x;
            while (end < columns && row[end])
                ++end;
            auto above = std::find_if(open.begin(), open.end(),
                                      [&](size_t i) { return rects[i].x0 == x && rects[i].x1 == end; });
            if (above != open.end())
            {
                rects[*above].y1 = y + 1;
                next.push_back(*above);
            }
            else
            {
                next.push_back(rects.size());
                rects.push_back(TexelRect{x, y, end, y + 1});
            }
            x = end;
        }
        open = std::move(next);
    }
    return rects;
}

std::vector<TexelRect> VisibleRectsWithin(const std::vector<uint8_t>& alpha, int width, int height,
                                          const TexelRect& part, int levels, int tile)
{
    std::vector<TexelRect> rects;
    if (width <= 0 || height <= 0 || levels <= 0 || tile <= 0 || alpha.size() < size_t(width) * size_t(height) ||
        part.x1 <= part.x0 || part.y1 <= part.y0)
        return rects;
    levels = std::min(levels, 12);
    // The part and the texels its filter reaches, widened to whole blocks of the
    // coarsest level read so that the blocks fall where the picture's own do.
    const int block = 1 << (levels - 1), reach = 2 * block;
    auto down = [block](int v) { return int(std::floor(float(v) / float(block))) * block; };
    const int ox = down(part.x0 - reach), oy = down(part.y0 - reach);
    const int w = down(part.x1 + reach + block - 1) - ox, h = down(part.y1 + reach + block - 1) - oy;
    std::vector<uint8_t> cut(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cut[size_t(y) * size_t(w) + size_t(x)] =
                alpha[size_t(Wrapped(oy + y, height)) * size_t(width) + size_t(Wrapped(ox + x, width))];
    const std::vector<uint8_t> reached = MarkReach(cut, w, h, levels);
    // Tiles over the part, marked where any texel of theirs is reached.
    const int columns = (part.x1 - part.x0 + tile - 1) / tile, rows = (part.y1 - part.y0 + tile - 1) / tile;
    std::vector<uint8_t> tiles(size_t(columns) * size_t(rows), 0);
    for (int y = part.y0; y < part.y1; ++y)
        for (int x = part.x0; x < part.x1; ++x)
            if (reached[size_t(y - oy) * size_t(w) + size_t(x - ox)])
                tiles[size_t((y - part.y0) / tile) * size_t(columns) + size_t((x - part.x0) / tile)] = 1;
    for (const TexelRect& r : MergeCells(tiles, columns, rows))
        rects.push_back(TexelRect{part.x0 + r.x0 * tile, part.y0 + r.y0 * tile, std::min(part.x0 + r.x1 * tile, part.x1),
                                  std::min(part.y0 + r.y1 * tile, part.y1)});
    return rects;
}

} // namespace scene
