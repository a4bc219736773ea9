// Where a tile repeated over the screen can show anything: the cells of the tile its
// quads reach, and the screen's cells that are open to it (its mask lets it through and
// nothing drawn later paints them over). A scene laying a sparse tile (its dust) over
// the screen feeds the rasteriser only the cells where both hold; elsewhere the tile
// holds nothing and the pixels would stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "backgrounds/SparseCover.h"
#include "render/SpriteShape.h" // CScreenRect
#include "render/VertexBuffer.h"

namespace scene {

// The screen as quads over the cells of `cells` that show (the whole screen without a
// grid): the mask's coordinates first, over [0, 1] x [0, maskBottom], the tile's second,
// each screen pixel reading the centre of the tile pixel that stands for it.
void AppendTiledScreen(const CoverGrid* cells, int tileWidth, int tileHeight, int width, int height,
                       float maskBottom, float z, std::vector<CVertex>& vertices, std::vector<uint16_t>& indices);

// A mask of `maskWidth` x `maskHeight` texels (0xAARRGGBB, row by row, repeating past
// its edges) as a filter reads it at each pixel centre of a `width` x `height` screen when
// it lies over the screen with the coordinates of AppendTiledScreen: laid over the screen
// texel for pixel, it shows what the mask shows stretched, read texel by texel.
std::vector<uint32_t> MaskOnScreen(const std::vector<uint32_t>& mask, int maskWidth, int maskHeight, int width,
                                   int height, float maskBottom);

// The side in pixels of the cells a tile of that size is cut into: the largest that
// divides both its sides and lines up with the rasteriser's 4 x 4 blocks, at most
// `largest`; 0 when no such cell is worth cutting (a side not a multiple of 4).
int TileCoverCell(int tileWidth, int tileHeight, int largest);

// The cells (`cell` pixels a side, row by row) of a `tileWidth` x `tileHeight` tile
// that holds a pixel centre of one of `quads` (four vertices each, upright, in the
// screen's units as the tile's own projection places them); quads reaching past the
// tile's edges are cut there.
std::vector<uint8_t> ReachedTileCells(const std::vector<CVertex>& quads, int tileWidth, int tileHeight, int cell);

// The cells of a `width` x `height` screen (`cell` pixels a side, row by row) open to a
// tile laid over it: where the mask's grid shows (everywhere without one) and no
// rectangle of `hidden` (the screen's units, y up) holds the cell whole. A rectangle
// is taken a unit in from each side first, as what paints over it is filtered there.
std::vector<uint8_t> OpenScreenCells(const CoverGrid* mask, const std::vector<CScreenRect>& hidden, int cell,
                                     int width, int height);

// The open cells of the screen where the tile, repeated from the screen's top left
// corner, has a reached cell (every open cell without `tileCells`), merged into
// rectangles of pixels.
struct TiledCells
{
    const std::vector<uint8_t>* tileCells;
    const std::vector<uint8_t>* openCells;
    int cell, tileWidth, tileHeight, width, height;
};
std::vector<TexelRect> TiledCellRects(const TiledCells& cells);

// What laying quads over these rectangles of pixels costs the software rasteriser, in
// pixels shaded: their pixels, and for each quad what its set-up and the part-covered
// blocks along its edges cost.
double LayingCost(const std::vector<TexelRect>& rects);

// The rectangles of pixels of a `width` x `height` screen as quads laying a
// `tileWidth` x `tileHeight` tile repeated from the top left corner: each vertex with
// the mask's coordinates first (over [0, 1] x [0, maskBottom] across the screen) and
// the tile's second (every pixel centre reading its tile texel's centre).
void AppendTiledRects(const std::vector<TexelRect>& rects, int tileWidth, int tileHeight, int width, int height,
                      float maskBottom, float z, std::vector<CVertex>& vertices, std::vector<uint16_t>& indices);

} // namespace scene
