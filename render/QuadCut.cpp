/*
 * Removes hole rectangles from a quad on a grid of kQuadCutGrid cells each way. Each hole is
 * turned into whole cells, and the quad is split along every hole edge into bands and cells. Each
 * band's free cells are joined into runs, and every run becomes one piece, given as fractions of
 * the quad from its top-left corner.
 */
#include "render/QuadCut.h"

#include <algorithm>
#include <cmath>

namespace {

// A hole as grid lines of the quad: columns [x0, x1), rows [y0, y1) from the top.
struct GridHole
{
    int x0, y0, x1, y1;
};

// Rounds inward after the one-unit shrink, so the grid hole always lies within the shrunk hole.
// Example: a quad from x 0 to 512 (cells of 2 units) and a hole from 10 to 100 give x0 = ceil(11 /
// 2) = 6 and x1 = floor(99 / 2) = 49. A quad with no width or height (NaN included), or a hole
// that covers no whole cell, yields false.
bool ToGrid(const CScreenRect& quad, const CScreenRect& hole, GridHole& out)
{
    const float w = quad.right - quad.left, h = quad.top - quad.bottom;
    if (!(w > 0.0f) || !(h > 0.0f))
        return false;
    const float n = float(kQuadCutGrid);
    out.x0 = std::max(0, int(std::ceil((hole.left + 1.0f - quad.left) / w * n)));
    out.x1 = std::min(kQuadCutGrid, int(std::floor((hole.right - 1.0f - quad.left) / w * n)));
    out.y0 = std::max(0, int(std::ceil((quad.top - (hole.top - 1.0f)) / h * n)));
    out.y1 = std::min(kQuadCutGrid, int(std::floor((quad.top - (hole.bottom + 1.0f)) / h * n)));
    return out.x0 < out.x1 && out.y0 < out.y1;
}

} // namespace

std::vector<CPiece> PiecesAround(const CScreenRect& quad, const std::vector<CScreenRect>& holes)
{
    std::vector<GridHole> cut;
    std::vector<int> xs{0, kQuadCutGrid}, ys{0, kQuadCutGrid};
    for (const CScreenRect& hole : holes)
    {
        GridHole g{};
        if (!ToGrid(quad, hole, g))
            continue;
        cut.push_back(g);
        xs.insert(xs.end(), {g.x0, g.x1});
        ys.insert(ys.end(), {g.y0, g.y1});
    }
    std::vector<CPiece> pieces;
    if (cut.empty())
        return pieces;
    for (std::vector<int>* lines : {&xs, &ys})
    {
        std::sort(lines->begin(), lines->end());
        lines->erase(std::unique(lines->begin(), lines->end()), lines->end());
    }
    auto inHole = [&](int x, int y) {
        return std::any_of(cut.begin(), cut.end(),
                           [&](const GridHole& g) { return g.x0 <= x && x < g.x1 && g.y0 <= y && y < g.y1; });
    };
    const float n = float(kQuadCutGrid);
    // Band by band between the rows' lines, runs of cells outside every hole.
    for (size_t j = 0; j + 1 < ys.size(); ++j)
        for (size_t i = 0; i + 1 < xs.size();)
        {
            // Every hole edge is one of the lines, so a cell between neighbouring lines lies
            // wholly inside or outside each hole, and testing its top-left corner decides.
            if (inHole(xs[i], ys[j]))
            {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end + 1 < xs.size() && !inHole(xs[end], ys[j]))
                ++end;
            pieces.push_back(CPiece{float(xs[i]) / n, float(ys[j]) / n, float(xs[end]) / n, float(ys[j + 1]) / n});
            i = end;
        }
    if (pieces.empty()) // all of it covered: one empty piece draws nothing
        pieces.push_back(CPiece{0.0f, 0.0f, 0.0f, 0.0f});
    return pieces;
}
