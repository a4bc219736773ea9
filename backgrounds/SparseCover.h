// Where a mostly transparent picture can show: the rectangles of a repeating picture
// that hold its visible texels, and the cells of the screen a mask lets anything
// through. A scene drawing such a picture over the whole screen feeds the rasteriser
// only these pieces; the pixels outside them would blend with alpha zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scene {

// Texels [x0, x1) x [y0, y1) of a picture.
struct TexelRect
{
    int x0, y0, x1, y1;
};

// Rectangles, disjoint and in row order, that hold every texel a filtered sample of the
// repeating picture can read where its alpha is not zero, reading any of the first
// `levels` mip levels (each the average of 2 x 2 texels of the one above). Runs of
// texels along rows are merged, then runs of equal span down the columns.
std::vector<TexelRect> VisibleRects(const std::vector<uint8_t>& alpha, int width, int height, int levels);

// At most `most` rectangles, disjoint, that hold every texel of `rects` (disjoint
// themselves): rectangles that touch become their bounding box, then the pair whose
// bounding box adds the least area is merged until `most` are left; a merged rectangle
// takes in every other it meets. Fewer pieces for the rasteriser, each a little larger.
std::vector<TexelRect> BoundedRects(std::vector<TexelRect> rects, size_t most);

// The cells of a `columns` x `rows` grid over a picture, row by row, that hold a texel a
// filtered sample (of the first `levels` mip levels) can read from where alpha is not
// zero: 1 where the picture can show. All 1 when the alpha is not known.
std::vector<uint8_t> ShownCells(const std::vector<uint8_t>& alpha, int width, int height, int levels, int columns,
                                int rows);

// The mip levels a sample may read when a pixel spans `texelsPerPixel` texels of level
// 0 (the nearest level is read): that level and the finer ones.
int FilterLevels(float texelsPerPixel);

// A grid over the screen (fractions 0..1 across and down) marking the cells where a
// mask, read over [0, 1] x [0, maskBottom] of its texture, is not transparent.
class CoverGrid
{
public:
    CoverGrid() = default;
    CoverGrid(const std::vector<uint8_t>& alpha, int width, int height, float maskBottom, int columns, int rows,
              int pad);
    // Whether any marked cell meets the rectangle [x0, x1] x [y0, y1] (screen fractions).
    bool Shows(float x0, float y0, float x1, float y1) const;
    bool Empty() const { return m_cells.empty(); }
    // The cells row by row, 1 where the mask can show.
    const std::vector<uint8_t>& Cells() const { return m_cells; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }

private:
    void Mark(float x0, float y0, float x1, float y1);

    int m_columns = 0, m_rows = 0;
    std::vector<uint8_t> m_cells;
};

} // namespace scene

namespace scene {

// The lowest and the highest alpha among some texels of a picture.
struct AlphaSpan
{
    uint8_t lowest, highest;
};

// The lowest and highest alpha a sample taken inside texels [x0, x1) x [y0, y1) (in
// texels, fractions allowed) can read, `pad` texels around included for the filter; the
// picture repeats beyond its edges.
AlphaSpan AlphaSpanOver(const std::vector<uint8_t>& alpha, int width, int height, float x0, float y0, float x1,
                        float y1, int pad);

// How many texels of a picture have alpha above a threshold, summed over rectangles, so
// that whether any or every texel a sample reads inside a rectangle is above it costs a
// few look-ups, however large the rectangle: a grid of many parts, each reading much of
// the picture, no longer reads it once a part.
class AlphaCounts
{
public:
    AlphaCounts() = default;
    AlphaCounts(const std::vector<uint8_t>& alpha, int width, int height, uint8_t above);
    // Over the texels AlphaSpanOver reads for the same arguments: whether any has alpha
    // above the threshold, and whether all have. Unknown (no picture, an empty or
    // reversed rectangle): any, and not all.
    bool Any(float x0, float y0, float x1, float y1, int pad) const;
    bool All(float x0, float y0, float x1, float y1, int pad) const;

private:
    // The texels above the threshold and all the texels the rectangle reads; false when unknown.
    bool Count(float x0, float y0, float x1, float y1, int pad, long long& above, long long& all) const;
    long long Sum(int x0, int y0, int x1, int y1) const;

    int m_width = 0, m_height = 0;
    std::vector<uint32_t> m_sums; // (width + 1) x (height + 1): texels above, up-left of each corner
};

// The marked cells of a `columns` x `rows` grid (row by row) as rectangles of cells,
// disjoint and in row order: runs along each row, a run extending the one above it when
// both span the same columns.
std::vector<TexelRect> MergeCells(const std::vector<uint8_t>& marks, int columns, int rows);

// The rectangles, made of whole tiles of `tile` texels a side laid from the part's
// corner (cut at its far edges), that hold every texel of the part a filtered sample
// can read where the picture's alpha is not zero, reading any of the first `levels` mip
// levels; the picture repeats beyond its edges. Disjoint and in row order.
std::vector<TexelRect> VisibleRectsWithin(const std::vector<uint8_t>& alpha, int width, int height,
                                          const TexelRect& part, int levels, int tile);

} // namespace scene
