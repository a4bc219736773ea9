// The cells of a tile its quads reach and the screen's cells open to it.
#include "backgrounds/TileCover.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "backgrounds/SceneParts.h"
#include "backgrounds/TileLayers.h"

namespace scene {

namespace {

constexpr float kUnitsAcross = 2.0f * kHalfWidth, kUnitsDown = 2.0f * kHalfHeight;
// A pixel centre this close to a quad's edge may go either way: it counts as reached.
constexpr float kEdgeSlack = 1e-3f;

// Where the screen's units fall on a viewport `size` pixels across (or down), as the
// coordinate of pixel edges: pixel n spans [n, n + 1], its centre at n + 0.5.
float EdgeX(float x, int size) { return (x + kHalfWidth) * float(size) / kUnitsAcross + 0.5f; }
float EdgeY(float y, int size) { return (kHalfHeight - y) * float(size) / kUnitsDown + 0.5f; }
float UnitX(float edge, int size) { return (edge - 0.5f) * kUnitsAcross / float(size) - kHalfWidth; }
float UnitY(float edge, int size) { return kHalfHeight - (edge - 0.5f) * kUnitsDown / float(size); }

// The pixels whose centres lie in [from, to] (edge coordinates), kept to [0, size).
bool CentresWithin(float from, float to, int size, int& first, int& last)
{
    first = std::max(0, int(std::ceil(from - 0.5f - kEdgeSlack)));
    last = std::min(size - 1, int(std::floor(to - 0.5f + kEdgeSlack)));
    return first <= last;
}

void MarkCells(std::vector<uint8_t>& cells, int columns, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
    {
        const auto row = cells.begin() + std::ptrdiff_t(y) * columns;
        std::fill(row + x0, row + x1 + 1, uint8_t(1));
    }
}

// The cells of `count` (`cell` pixels each, the last cut at `size`) whose pixel centres
// all lie in [from, to] (edge coordinates): first and last, none when last < first.
void CellsWithin(float from, float to, int cell, int count, int size, int& first, int& last)
{
    first = count;
    last = -1;
    for (int c = 0; c < count; ++c)
    {
        const float lowest = float(c * cell) + 0.5f, highest = float(std::min((c + 1) * cell, size)) - 0.5f;
        if (lowest >= from && highest <= to)
        {
            first = std::min(first, c);
            last = c;
        }
    }
}

// Closes the cells whose every pixel centre lies in the rectangle taken a unit in from
// each side.
void CloseHidden(const CScreenRect& r, int cell, int width, int height, int columns, int rows,
                 std::vector<uint8_t>& cells)
{
    int cx0 = 0, cx1 = -1, cy0 = 0, cy1 = -1;
    CellsWithin(EdgeX(r.left + 1.0f, width), EdgeX(r.right - 1.0f, width), cell, columns, width, cx0, cx1);
    CellsWithin(EdgeY(r.top - 1.0f, height), EdgeY(r.bottom + 1.0f, height), cell, rows, height, cy0, cy1);
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            cells[size_t(cy) * size_t(columns) + size_t(cx)] = 0;
}

void AppendPixelRect(int x0, int y0, int x1, int y1, int tileWidth, int tileHeight, int width, int height,
                     float maskBottom, float z, std::vector<CVertex>& vertices, std::vector<uint16_t>& indices)
{
    const uint16_t base = uint16_t(vertices.size());
    const int corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners)
    {
        CVertex v{};
        v.x = UnitX(float(c[0]), width);
        v.y = UnitY(float(c[1]), height);
        v.z = z;
        // The mask over the whole screen's quad (from half a unit left and up), the tile
        // read at the pixel edges so that each centre reads its texel's centre.
        v.u = (v.x - kOffsetX + kHalfWidth) / kUnitsAcross;
        v.v = (kHalfHeight + kOffsetY - v.y) / kUnitsDown * maskBottom;
        v.u2 = float(c[0]) / float(tileWidth);
        v.v2 = float(c[1]) / float(tileHeight);
        vertices.push_back(v);
    }
    const uint16_t quad[6] = {base,         uint16_t(base + 1), uint16_t(base + 2),
                              base,         uint16_t(base + 2), uint16_t(base + 3)};
    indices.insert(indices.end(), quad, quad + 6);
}

// The screen's rectangles (fractions across and down) where the cells show.
std::vector<std::array<float, 4>> ShownRects(const CoverGrid* cells)
{
    if (!cells || cells->Empty() || cells->Columns() <= 0 || cells->Rows() <= 0)
        return {{0.0f, 0.0f, 1.0f, 1.0f}};
    std::vector<std::array<float, 4>> rects;
    const float columns = float(cells->Columns()), rows = float(cells->Rows());
    for (const TexelRect& r : MergeCells(cells->Cells(), cells->Columns(), cells->Rows()))
        rects.push_back({float(r.x0) / columns, float(r.y0) / rows, float(r.x1) / columns, float(r.y1) / rows});
    return rects;
}

} // namespace

void AppendTiledScreen(const CoverGrid* cells, int tileWidth, int tileHeight, int width, int height,
                       float maskBottom, float z, std::vector<CVertex>& vertices, std::vector<uint16_t>& indices)
{
    const float shiftX = ShapeShiftX(width), shiftY = ShapeShiftY(height);
    for (const auto& r : ShownRects(cells))
    {
        const size_t first = vertices.size();
        for (const auto& corner : kQuadCorners)
        {
            const float fx = r[corner[0] ? 2 : 0], fy = r[corner[1] ? 3 : 1];
            // The vertex in the viewport's pixels, and the tile texel whose centre the
            // screen pixel centres read.
            const float x = fx * float(width) - shiftX, y = fy * float(height) - shiftY;
            CVertex v{};
            v.x = -kHalfWidth + kOffsetX + fx * kUnitsAcross;
            v.y = kHalfHeight + kOffsetY - fy * kUnitsDown;
            v.z = z;
            v.u = fx;
            v.v = fy * maskBottom;
            v.u2 = (x + 0.5f) / float(tileWidth);
            v.v2 = (y + 0.5f) / float(tileHeight);
            vertices.push_back(v);
        }
        AppendQuadIndices(first, indices);
    }
}

std::vector<uint32_t> MaskOnScreen(const std::vector<uint32_t>& mask, int maskWidth, int maskHeight, int width,
                                   int height, float maskBottom)
{
    if (maskWidth <= 0 || maskHeight <= 0 || width <= 0 || height <= 0 ||
        mask.size() < size_t(maskWidth) * size_t(maskHeight))
        return {};
    // Where a pixel centre reads the mask: the two texels around it either way (wrapping)
    // and how far it lies towards the second.
    struct Tap
    {
        int first, second;
        float towards;
    };
    // Pixel i's centre lies at i + `shift` in the screen's fractions times its pixels.
    auto taps = [](int pixels, int texels, float span, float shift) {
        std::vector<Tap> out(static_cast<size_t>(pixels));
        for (int i = 0; i < pixels; ++i)
        {
            const float at = (float(i) + shift) / float(pixels) * span * float(texels) - 0.5f;
            const float below = std::floor(at);
            const int first = ((int(below) % texels) + texels) % texels;
            out[size_t(i)] = {first, (first + 1) % texels, at - below};
        }
        return out;
    };
    const std::vector<Tap> across = taps(width, maskWidth, 1.0f, ShapeShiftX(width));
    const std::vector<Tap> down = taps(height, maskHeight, maskBottom, ShapeShiftY(height));
    std::vector<uint32_t> screen(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
    {
        const Tap& row = down[size_t(y)];
        const uint32_t* upper = &mask[size_t(row.first) * size_t(maskWidth)];
        const uint32_t* lower = &mask[size_t(row.second) * size_t(maskWidth)];
        for (int x = 0; x < width; ++x)
        {
            const Tap& column = across[size_t(x)];
            uint32_t texel = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                auto channel = [shift](uint32_t v) { return float((v >> shift) & 255u); };
                const float top = channel(upper[column.first]) +
                                  (channel(upper[column.second]) - channel(upper[column.first])) * column.towards;
                const float bottom = channel(lower[column.first]) +
                                     (channel(lower[column.second]) - channel(lower[column.first])) * column.towards;
                const float value = top + (bottom - top) * row.towards;
                texel |= uint32_t(std::lround(std::clamp(value, 0.0f, 255.0f))) << shift;
            }
            screen[size_t(y) * size_t(width) + size_t(x)] = texel;
        }
    }
    return screen;
}

int TileCoverCell(int tileWidth, int tileHeight, int largest)
{
    for (int cell = largest; cell >= 4; cell /= 2)
        if (cell > 0 && tileWidth % cell == 0 && tileHeight % cell == 0)
            return cell;
    return 0;
}

std::vector<uint8_t> ReachedTileCells(const std::vector<CVertex>& quads, int tileWidth, int tileHeight, int cell)
{
    if (cell <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return {};
    const int columns = (tileWidth + cell - 1) / cell, rows = (tileHeight + cell - 1) / cell;
    std::vector<uint8_t> cells(size_t(columns) * size_t(rows), 0);
    for (size_t q = 0; q + 3 < quads.size(); q += 4)
    {
        float left = quads[q].x, right = left, top = quads[q].y, bottom = top;
        for (size_t c = 1; c < 4; ++c)
        {
            left = std::min(left, quads[q + c].x);
            right = std::max(right, quads[q + c].x);
            top = std::max(top, quads[q + c].y);
            bottom = std::min(bottom, quads[q + c].y);
        }
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (CentresWithin(EdgeX(left, tileWidth), EdgeX(right, tileWidth), tileWidth, x0, x1) &&
            CentresWithin(EdgeY(top, tileHeight), EdgeY(bottom, tileHeight), tileHeight, y0, y1))
            MarkCells(cells, columns, x0 / cell, y0 / cell, x1 / cell, y1 / cell);
    }
    return cells;
}

std::vector<uint8_t> OpenScreenCells(const CoverGrid* mask, const std::vector<CScreenRect>& hidden, int cell,
                                     int width, int height)
{
    if (cell <= 0 || width <= 0 || height <= 0)
        return {};
    const int columns = (width + cell - 1) / cell, rows = (height + cell - 1) / cell;
    std::vector<uint8_t> cells(size_t(columns) * size_t(rows), 0);
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx)
        {
            const int x0 = cx * cell, y0 = cy * cell;
            const int x1 = std::min(x0 + cell, width), y1 = std::min(y0 + cell, height);
            // The mask's grid in fractions of the whole screen's quad.
            cells[size_t(cy) * size_t(columns) + size_t(cx)] =
                !mask || mask->Shows(float(x0) / float(width), float(y0) / float(height), float(x1) / float(width),
                                     float(y1) / float(height));
        }
    for (const CScreenRect& r : hidden)
        CloseHidden(r, cell, width, height, columns, rows, cells);
    return cells;
}

std::vector<TexelRect> TiledCellRects(const TiledCells& c)
{
    std::vector<TexelRect> rects;
    if (c.cell <= 0 || c.tileWidth % c.cell != 0 || c.tileHeight % c.cell != 0 || !c.openCells)
        return rects;
    const int columns = (c.width + c.cell - 1) / c.cell, rows = (c.height + c.cell - 1) / c.cell;
    const int tileColumns = c.tileWidth / c.cell, tileRows = c.tileHeight / c.cell;
    const bool everyTileCell = !c.tileCells;
    if (c.openCells->size() != size_t(columns) * size_t(rows) ||
        (!everyTileCell && c.tileCells->size() != size_t(tileColumns) * size_t(tileRows)))
        return rects;
    std::vector<uint8_t> marks(c.openCells->size(), 0);
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx)
        {
            const size_t at = size_t(cy) * size_t(columns) + size_t(cx);
            marks[at] = (*c.openCells)[at] &&
                        (everyTileCell ||
                         (*c.tileCells)[size_t(cy % tileRows) * size_t(tileColumns) + size_t(cx % tileColumns)]);
        }
    for (const TexelRect& r : MergeCells(marks, columns, rows))
        rects.push_back(TexelRect{r.x0 * c.cell, r.y0 * c.cell, std::min(r.x1 * c.cell, c.width),
                                  std::min(r.y1 * c.cell, c.height)});
    return rects;
}

double LayingCost(const std::vector<TexelRect>& rects)
{
    // Measured on the museum's dust at 640 x 480: laid over the 305 rectangles of 8-pixel
    // cells its motes reach (0.93 of the screen) it cost 30 % more than over the whole
    // screen, over the 2,969 of 4-pixel cells (0.62) 57 % more: a quad costs about what a
    // thousand pixels of it shaded do.
    constexpr double kQuadPixels = 1024.0;
    double cost = 0.0;
    for (const TexelRect& r : rects)
        cost += double(r.x1 - r.x0) * double(r.y1 - r.y0) + kQuadPixels;
    return cost;
}

void AppendTiledRects(const std::vector<TexelRect>& rects, int tileWidth, int tileHeight, int width, int height,
                      float maskBottom, float z, std::vector<CVertex>& vertices, std::vector<uint16_t>& indices)
{
    for (const TexelRect& r : rects)
        AppendPixelRect(r.x0, r.y0, r.x1, r.y1, tileWidth, tileHeight, width, height, maskBottom, z, vertices, indices);
}

} // namespace scene
