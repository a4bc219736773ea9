// The main-menu scene fed in pieces: the sky strip only where its mask lets it show,
// the painting only where the sky's mask does not hide it entirely, and the decorations
// and the front foliage only where their pictures are not transparent. Each piece shows
// exactly what the whole quad shows there; what is left out would be invisible.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "backgrounds/BackgroundMainMenu.h"
#include "backgrounds/SparseCover.h"
#include "render/Device.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "render/Texture.h"

namespace
{
// The grids the sky strip and the painting are cut in: powers of two, so that the
// pieces' corners and coordinates are exact fractions of the whole quads'.
const int kSkyColumns = 64, kSkyRows = 32;
const int kBackColumns = 64, kBackRows = 64;
// How many ways each way a cell is split where forms cover part of the screen (a power
// of two, as the grids).
const int kCoverSplit = 4;
// The grid the still decorations are cut in, each way.
const int kSpriteCells = 32;
// The grid the front foliage is cut in, across and down.
const int kFrontColumns = 16, kFrontRows = 8;
// The scene's shapes sit half a pixel up-left of their tuned place.
const float kPieceOffsetX = -0.5f, kPieceOffsetY = 0.5f;
// The sky is alpha-tested above this mask value; mask texels a sample can reach beyond
// the one it reads (the filter, the half-pixel offset).
const uint8_t kSkyAlphaRef = 1;
const int kMaskPad = 1;
// The narrowest screen the scene is shown on, in pixels across its 1024 units.
const float kMenuNarrowestScreen = 640.0f;
// Pictures are cut in tiles of this many texels a side: fewer, larger pieces.
const int kPictureTile = 8;
// Pieces covering more of a frame than this are not worth their extra triangles.
const float kWorthCutting = 0.85f;

// Whether a rectangle (centred, y up) lies inside the covered ones, a pixel's width in
// from their edges: inside one, or cut by their edges into parts that each lie inside one
// (a decoration's opaque part comes as several rectangles side by side).
bool Covered(const std::vector<CScreenRect>& covered, float left, float top, float right, float bottom)
{
    std::vector<float> xs{left, right}, ys{bottom, top};
    for (const CScreenRect& c : covered)
    {
        const CScreenRect r{c.left + 1.0f, c.top - 1.0f, c.right - 1.0f, c.bottom + 1.0f};
        if (left >= r.left && right <= r.right && top <= r.top && bottom >= r.bottom)
            return true;
        if (r.left >= right || r.right <= left || r.bottom >= top || r.top <= bottom)
            continue;
        for (float x : {r.left, r.right})
            if (x > left && x < right)
                xs.push_back(x);
        for (float y : {r.bottom, r.top})
            if (y > bottom && y < top)
                ys.push_back(y);
    }
    if (xs.size() == 2 && ys.size() == 2)
        return false;
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j)
        {
            const float x = (xs[i] + xs[i + 1]) / 2, y = (ys[j] + ys[j + 1]) / 2;
            if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1])
                continue;
            const bool inside = std::any_of(covered.begin(), covered.end(), [&](const CScreenRect& c) {
                return x > c.left + 1.0f && x < c.right - 1.0f && y > c.bottom + 1.0f && y < c.top - 1.0f;
            });
            if (!inside)
                return false;
        }
    return true;
}

// How the covered rectangles, each a pixel's width in from its edges, meet the cells of a
// grid of `across` x `down` laid over `area` (y up), row by row: a cell inside one is
// kInsideOne, one that meets one kMet, the others (most of them) none. Only the cells
// near each rectangle are looked at.
enum CellCover : uint8_t
{
    kMetByNone,
    kMet,
    kInsideOne,
};
std::vector<uint8_t> CoverOfCells(const std::vector<CScreenRect>& covered, const CScreenRect& area, int across,
                                  int down)
{
    const float cw = (area.right - area.left) / float(across), ch = (area.top - area.bottom) / float(down);
    // A grid of no width or height: every cell is looked at whole.
    if (!(cw > 0.0f) || !(ch > 0.0f))
        return std::vector<uint8_t>(size_t(across) * size_t(down), kMet);
    std::vector<uint8_t> cover(size_t(across) * size_t(down), kMetByNone);
    // The cells from..to (a cell's width beyond each end), within the grid.
    auto range = [](float from, float to, int count) {
        if (!(from <= to))
            return std::make_pair(0, 0);
        return std::make_pair(int(std::clamp(std::floor(from) - 1.0f, 0.0f, float(count))),
                              int(std::clamp(std::ceil(to) + 1.0f, 0.0f, float(count))));
    };
    for (const CScreenRect& c : covered)
    {
        const CScreenRect r{c.left + 1.0f, c.top - 1.0f, c.right - 1.0f, c.bottom + 1.0f};
        const auto columns = range((r.left - area.left) / cw, (r.right - area.left) / cw, across);
        const auto rows = range((area.top - r.top) / ch, (area.top - r.bottom) / ch, down);
        for (int j = rows.first; j < rows.second; ++j)
            for (int i = columns.first; i < columns.second; ++i)
            {
                // The cell's edges as the pieces take them.
                const float left = area.left + float(i) * cw, right = area.left + float(i + 1) * cw;
                const float top = area.top - float(j) * ch, bottom = area.top - float(j + 1) * ch;
                uint8_t& cell = cover[size_t(j) * size_t(across) + size_t(i)];
                if (left >= r.left && right <= r.right && top <= r.top && bottom >= r.bottom)
                    cell = kInsideOne;
                else if (r.left < right && r.right > left && r.bottom < top && r.top > bottom)
                    cell = std::max<uint8_t>(cell, kMet);
            }
    }
    return cover;
}

// The marked cells of a grid laid over the rectangle `area` (y up), less what the covered
// rectangles hide, as pieces of the rectangle. Where rectangles are covered, the cells are
// split `kCoverSplit` ways each way first: a form's edges rarely meet the grid's lines.
std::vector<CPiece> CellPieces(const std::vector<uint8_t>& marks, int columns, int rows, const CScreenRect& area,
                               const std::vector<CScreenRect>& covered)
{
    const int split = covered.empty() ? 1 : kCoverSplit, across = columns * split, down = rows * split;
    std::vector<uint8_t> fine(size_t(across) * size_t(down));
    const float cw = (area.right - area.left) / float(across), ch = (area.top - area.bottom) / float(down);
    const std::vector<uint8_t> cover = CoverOfCells(covered, area, across, down);
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i)
        {
            const size_t at = size_t(j) * size_t(across) + size_t(i);
            // A cell met by rectangles but inside none of them may still lie inside them
            // together: only those are cut by their edges.
            fine[at] = marks[size_t(j / split) * size_t(columns) + size_t(i / split)] && cover[at] != kInsideOne &&
                       !(cover[at] == kMet && Covered(covered, area.left + float(i) * cw, area.top - float(j) * ch,
                                                      area.left + float(i + 1) * cw, area.top - float(j + 1) * ch));
        }
    std::vector<CPiece> pieces;
    for (const scene::TexelRect& r : scene::MergeCells(fine, across, down))
        pieces.push_back(CPiece{float(r.x0) / float(across), float(r.y0) / float(down), float(r.x1) / float(across),
                                float(r.y1) / float(down)});
    return pieces;
}
} // namespace

void CBackgroundMainMenu::FindPieces()
{
    piecesFound = false;
    skyPieces.clear();
    backPieces.clear();
    decorationPieces.assign(size_t(kSprites), std::vector<CPiece>());
    decorationMarks.assign(size_t(kSprites), std::vector<uint8_t>());
    UINT w = 0, h = 0;
    if (!device.IsValid() || !elements.IsValid() || !elements->ReadFileAlpha(device->device, elementsAlpha, w, h))
        elementsAlpha.clear();
    elementsWidth = int(w);
    elementsHeight = int(h);
    decorationCores.clear();
    if (!elementsAlpha.empty())
    {
        elementsShows = scene::AlphaCounts(elementsAlpha, elementsWidth, elementsHeight, 0);
        elementsOpaque = scene::AlphaCounts(elementsAlpha, elementsWidth, elementsHeight, 254);
        FindDecorationMarks();
        for (int i : {kSpriteLantern, kSpriteFace, kSpriteMap})
            FindDecorationCore(i);
        FindFoliageCells();
    }
    else
        foliageShown.clear();
    FindSkyPieces();
    std::vector<uint8_t>().swap(elementsAlpha);
    elementsShows = scene::AlphaCounts();
    elementsOpaque = scene::AlphaCounts();
    FindFrontPieces();
}

// The front foliage sways and rocks: its leaning quad is cut in the cells of a grid
// that can show, each drawn on its own, so that neighbours meet at the same corners
// (pieces meeting a neighbour's edge part way would leave pixels between them).
void CBackgroundMainMenu::FindFrontPieces()
{
    frontCells.clear();
    std::vector<uint8_t> alpha;
    UINT w = 0, h = 0;
    if (!device.IsValid() || !foliageTexture.IsValid() || !foliageTexture->ReadFileAlpha(device->device, alpha, w, h))
        return;
    const MainMenuSettings& s = settings;
    const float r = s.frontSize[0] / 512.0f * float(w), b = s.frontSize[1] / 256.0f * float(h);
    const float x0 = std::min(0.0f, r), y0 = std::min(0.0f, b), cw = std::fabs(r) / kFrontColumns,
                ch = std::fabs(b) / kFrontRows;
    size_t shown = 0;
    const scene::AlphaCounts visible(alpha, int(w), int(h), 0);
    frontCells.assign(size_t(kFrontColumns) * kFrontRows, 0);
    for (int j = 0; j < kFrontRows; ++j)
        for (int i = 0; i < kFrontColumns; ++i)
        {
            const bool shows = visible.Any(x0 + float(i) * cw, y0 + float(j) * ch, x0 + float(i + 1) * cw,
                                           y0 + float(j + 1) * ch, kMaskPad);
            frontCells[size_t(j) * kFrontColumns + size_t(i)] = shows;
            shown += shows;
        }
    if (float(shown) > kWorthCutting * float(frontCells.size()))
        frontCells.clear();
}

// The rippling foliage's parts that can show, on a grid of kFoliageSplit x kFoliageSplit
// parts a cell: a part reads its picture's rectangle moved by at most the ripple's
// amplitude, through the filter (and the mip levels the narrowest screen reads); a part
// that finds only transparent texels there is not drawn.
void CBackgroundMainMenu::FindFoliageCells()
{
    const MainMenuSettings& s = settings;
    const int across = s.foliageCells[0] * kFoliageSplit, down = s.foliageCells[1] * kFoliageSplit;
    const float W = float(elementsWidth), H = float(elementsHeight);
    const float texelsPerPixel = s.foliageTForm[2] * W / (s.foliageForm[2] * kMenuNarrowestScreen / 1024.0f);
    const int levels = elements->levels > 1 ? scene::FilterLevels(std::fabs(texelsPerPixel)) + 1 : 1;
    const int pad = int(std::ceil(std::max(std::fabs(s.foliageTNoise[0]) * W, std::fabs(s.foliageTNoise[1]) * H))) +
                    (1 << levels) + kMaskPad;
    const float du = s.foliageTForm[2] / float(across), dv = s.foliageTForm[3] / float(down);
    foliageShown.assign(size_t(across) * size_t(down), 1);
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i)
        {
            const float x0 = (s.foliageTForm[0] + float(i) * du) * W, x1 = x0 + du * W;
            const float y0 = (s.foliageTForm[1] + float(j) * dv) * H, y1 = y0 + dv * H;
            foliageShown[size_t(j) * size_t(across) + size_t(i)] =
                elementsShows.Any(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), pad);
        }
}

// Writes the foliage's parts that can show as quads; returns their count. A cell is
// drawn as two triangles split from its top-left corner to its bottom-right, each
// mapping the picture by its own corners: a part above that diagonal takes the upper
// triangle's mapping, one below the lower's, one on it is split along it (a triangle
// written as a quad whose last two corners meet). The parts tile the cell along the same
// lines, so they show the pixels the whole cell shows.
size_t CBackgroundMainMenu::WriteFoliageQuads(CVertex* out) const
{
    const int columns = settings.foliageCells[0], rows = settings.foliageCells[1];
    const int across = columns * kFoliageSplit;
    size_t quads = 0;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns && size_t(j * columns + i) < cells.size(); ++i)
        {
            CVertex q[4];
            uint16_t unused[6];
            cells[size_t(j * columns + i)]->WriteQuad(q, unused, 0);
            // The grid point a/split across and b/split down, mapped as the upper triangle
            // (q0 + (q1 - q0) a + (q2 - q1) b) or the lower (q0 + (q2 - q3) a + (q3 - q0) b).
            auto at = [&](int a, int b, bool upper) {
                const float fa = float(a) / kFoliageSplit, fb = float(b) / kFoliageSplit;
                const CVertex &ea0 = upper ? q[0] : q[3], &ea1 = upper ? q[1] : q[2];
                const CVertex &eb0 = upper ? q[1] : q[0], &eb1 = upper ? q[2] : q[3];
                CVertex v = q[0];
                v.x = a == kFoliageSplit ? q[1].x : q[0].x + (q[1].x - q[0].x) * fa;
                v.y = b == kFoliageSplit ? q[3].y : q[0].y + (q[3].y - q[0].y) * fb;
                v.u = q[0].u + (ea1.u - ea0.u) * fa + (eb1.u - eb0.u) * fb;
                v.v = q[0].v + (ea1.v - ea0.v) * fa + (eb1.v - eb0.v) * fb;
                v.u2 = q[0].u2 + (ea1.u2 - ea0.u2) * fa + (eb1.u2 - eb0.u2) * fb;
                v.v2 = q[0].v2 + (ea1.v2 - ea0.v2) * fa + (eb1.v2 - eb0.v2) * fb;
                return v;
            };
            auto shown = [&](int a, int b) {
                const size_t part = size_t(j * kFoliageSplit + b) * size_t(across) + size_t(i * kFoliageSplit + a);
                return part >= foliageShown.size() || foliageShown[part] != 0;
            };
            bool whole = true;
            for (int b = 0; b < kFoliageSplit; ++b)
                for (int a = 0; a < kFoliageSplit; ++a)
                    whole = whole && shown(a, b);
            if (whole) // the cell as it is
            {
                std::copy_n(q, 4, out + 4 * quads++);
                continue;
            }
            // Row by row: runs of parts that show below the diagonal and above it, each
            // one quad under its triangle's mapping, and the part on the diagonal.
            auto run = [&](int from, int to, int b, bool upper) {
                for (int a = from; a < to;)
                {
                    if (!shown(a, b))
                    {
                        ++a;
                        continue;
                    }
                    int end = a + 1;
                    while (end < to && shown(end, b))
                        ++end;
                    const CVertex quad[4] = {at(a, b, upper), at(end, b, upper), at(end, b + 1, upper),
                                             at(a, b + 1, upper)};
                    std::copy_n(quad, 4, out + 4 * quads++);
                    a = end;
                }
            };
            for (int b = 0; b < kFoliageSplit; ++b)
            {
                run(0, b, b, false);
                if (shown(b, b))
                {
                    const CVertex tl = at(b, b, true), tr = at(b + 1, b, true), br = at(b + 1, b + 1, true);
                    const CVertex tl2 = at(b, b, false), br2 = at(b + 1, b + 1, false), bl = at(b, b + 1, false);
                    const CVertex upperPart[4] = {tl, tr, br, br}, lowerPart[4] = {tl2, br2, bl, bl};
                    std::copy_n(upperPart, 4, out + 4 * quads++);
                    std::copy_n(lowerPart, 4, out + 4 * quads++);
                }
                run(b + 1, kFoliageSplit, b, true);
            }
        }
    return quads;
}

// The parts of a decoration (centred, y up) it paints over entirely wherever it sways:
// its grid's cells where every texel a sample can read is opaque, less the sway. The
// sky and the painting under them cannot show.
void CBackgroundMainMenu::FindDecorationCore(int i)
{
    const MainMenuSettings& s = settings;
    const float* t = s.spriteT[i];
    const float aw = float(elementsWidth), ah = float(elementsHeight);
    const float l = t[0] * aw, tp = t[1] * ah, r = t[2] * aw, b = t[3] * ah;
    const float width = s.spriteSize[i][0], height = s.spriteSize[i][1];
    if (!(width > 0.0f) || !(height > 0.0f) || r == l || b == tp)
        return;
    const float texelsPerPixel = std::fabs(r - l) / (width * kMenuNarrowestScreen / 1024.0f);
    const int levels = elements->levels > 1 ? scene::FilterLevels(texelsPerPixel) + 1 : 1;
    const int pad = (1 << levels) + kMaskPad;
    std::vector<uint8_t> marks(size_t(kSpriteCells) * kSpriteCells);
    for (int j = 0; j < kSpriteCells; ++j)
        for (int k = 0; k < kSpriteCells; ++k)
        {
            const float x0 = l + (r - l) * float(k) / kSpriteCells, x1 = l + (r - l) * float(k + 1) / kSpriteCells;
            const float y0 = tp + (b - tp) * float(j) / kSpriteCells, y1 = tp + (b - tp) * float(j + 1) / kSpriteCells;
            marks[size_t(j) * kSpriteCells + size_t(k)] =
                elementsOpaque.All(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), pad);
        }
    // A swinging one's lower edge moves by up to one and a half times its displacement.
    const float swayX = i == kSpriteMap ? 1.5f * std::fabs(s.mapDisp[0]) : 0.0f;
    const float swayY = i == kSpriteMap ? 1.5f * std::fabs(s.mapDisp[1]) + 1.0f : 0.0f;
    const float left = s.spritePos[i][0] - width / 2 + kPieceOffsetX, top = s.spritePos[i][1] + height / 2 + kPieceOffsetY;
    const float cw = width / kSpriteCells, ch = height / kSpriteCells;
    // The covered check keeps a unit in from a rectangle's edges, for a form's; a core's
    // cells already hold the filter's reach, so each is laid a unit out (and those side by
    // side meet).
    const float out = 1.0f;
    for (const scene::TexelRect& c : scene::MergeCells(marks, kSpriteCells, kSpriteCells))
    {
        const CScreenRect core{left + float(c.x0) * cw + swayX - out, top - float(c.y0) * ch - swayY + out,
                               left + float(c.x1) * cw - swayX + out, top - float(c.y1) * ch + swayY - out};
        if (core.left < core.right && core.bottom < core.top)
            decorationCores.push_back(core);

    }
}

// The decorations' cells that can show: a grid over each still one; the swinging ones
// (whose quads lean) cut to their picture's tiles.
void CBackgroundMainMenu::FindDecorationMarks()
{
    const float aw = float(elementsWidth), ah = float(elementsHeight);
    for (int i = 0; i < kSprites; ++i)
    {
        const float* t = settings.spriteT[i];
        if (i == kSpriteEye || i == kSpriteLips) // their frames change
            continue;
        if (i == kSpriteHair1 || i == kSpriteHair2 || i == kSpriteMap)
        {
            decorationPieces[size_t(i)] = PicturePieces(t, settings.spriteSize[i][0]);
            continue;
        }
        std::vector<uint8_t>& marks = decorationMarks[size_t(i)];
        marks.assign(size_t(kSpriteCells) * kSpriteCells, 0);
        const float l = t[0] * aw, tp = t[1] * ah, r = t[2] * aw, b = t[3] * ah;
        for (int j = 0; j < kSpriteCells; ++j)
            for (int k = 0; k < kSpriteCells; ++k)
            {
                const float x0 = l + (r - l) * float(k) / kSpriteCells, x1 = l + (r - l) * float(k + 1) / kSpriteCells;
                const float y0 = tp + (b - tp) * float(j) / kSpriteCells, y1 = tp + (b - tp) * float(j + 1) / kSpriteCells;
                marks[size_t(j) * kSpriteCells + size_t(k)] =
                    elementsShows.Any(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), kMaskPad);
            }
    }
}

// The sky quad in a grid of cells, those its mask lets show kept; the painting in a grid
// over the screen, the cells left out that lie inside the sky where its mask is opaque
// over every texel a sample reads: the sky covers them whole.
void CBackgroundMainMenu::FindSkyPieces()
{
    std::vector<uint8_t> mask;
    UINT maskWidth = 0, maskHeight = 0;
    if (!device.IsValid() || !skyMask.IsValid() || !skyMask->ReadFileAlpha(device->device, mask, maskWidth, maskHeight))
        return;
    const MainMenuSettings& s = settings;
    const float left = s.skyPos[0], top = s.skyPos[1], w = s.skySize[0], h = s.skySize[1];
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    const float mu = 1.0f - s.skyMaskTSize[0], mv = s.skyMaskTSize[1];
    const int mw = int(maskWidth), mh = int(maskHeight);
    const scene::AlphaCounts maskShows(mask, mw, mh, kSkyAlphaRef), maskOpaque(mask, mw, mh, 254);
    // Whether the mask's texels under fractions of the sky quad, across and down, let
    // anything through, or are all opaque.
    auto reads = [&](const scene::AlphaCounts& counts, bool all, float s0, float t0, float s1, float t1) {
        const float x0 = (mu + s0 * (1.0f - mu)) * float(mw), x1 = (mu + s1 * (1.0f - mu)) * float(mw);
        const float ya = std::min(t0, t1) * mv * float(mh), yb = std::max(t0, t1) * mv * float(mh);
        return all ? counts.All(std::min(x0, x1), ya, std::max(x0, x1), yb, kMaskPad)
                   : counts.Any(std::min(x0, x1), ya, std::max(x0, x1), yb, kMaskPad);
    };
    std::vector<uint8_t> marks(size_t(kSkyColumns) * kSkyRows);
    for (int j = 0; j < kSkyRows; ++j)
        for (int i = 0; i < kSkyColumns; ++i)
        {
            const float s0 = float(i) / kSkyColumns, t0 = float(j) / kSkyRows;
            const float s1 = float(i + 1) / kSkyColumns, t1 = float(j + 1) / kSkyRows;
            marks[size_t(j) * kSkyColumns + size_t(i)] =
                reads(maskShows, false, s0, t0, s1, t1) &&
                !UnderOpaqueFoliage(left + s0 * w, top - t0 * h, left + s1 * w, top - t1 * h);
        }
    skyMarks = marks;

    // The sky hides the painting only where its own picture is opaque too.
    const bool skyOpaque = backTexture.IsValid() && FormatWithoutAlpha(backTexture->desc.Format);
    const float cw = 1024.0f / kBackColumns, ch = 768.0f / kBackRows;
    marks.assign(size_t(kBackColumns) * kBackRows, 1);
    for (int j = 0; j < kBackRows && skyOpaque; ++j)
        for (int i = 0; i < kBackColumns; ++i)
        {
            const float x0 = -512.0f + float(i) * cw, x1 = x0 + cw, y0 = 384.0f - float(j) * ch, y1 = y0 - ch;
            // A pixel's width inside the sky's edges, whatever the rasteriser does there.
            if (x0 < left + 1.0f || x1 > left + w - 1.0f || y0 > top - 1.0f || y1 < top - h + 1.0f)
                continue;
            if (reads(maskOpaque, true, (x0 - left) / w, (top - y0) / h, (x1 - left) / w, (top - y1) / h))
                marks[size_t(j) * kBackColumns + size_t(i)] = 0;
        }
    for (int j = 0; j < kBackRows; ++j)
        for (int i = 0; i < kBackColumns; ++i)
        {
            const float x0 = -512.0f + float(i) * cw, y0 = 384.0f - float(j) * ch;
            if (UnderOpaqueFoliage(x0, y0, x0 + cw, y0 - ch))
                marks[size_t(j) * kBackColumns + size_t(i)] = 0;
        }
    backMarks = marks;
    piecesFound = true;
    BuildCellPieces();
}

// The sky's and the painting's pieces: their grids' cells that can show and are not
// covered this frame.
void CBackgroundMainMenu::BuildCellPieces()
{
    if (!piecesFound)
        return;
    const MainMenuSettings& s = settings;
    const float skyLeft = s.skyPos[0] + kPieceOffsetX, skyTop = s.skyPos[1] + kPieceOffsetY;
    // The decorations drawn over the sky and the painting hide them as the forms do.
    std::vector<CScreenRect> hidden = covered;
    hidden.insert(hidden.end(), decorationCores.begin(), decorationCores.end());
    skyPieces = CellPieces(skyMarks, kSkyColumns, kSkyRows,
                           CScreenRect{skyLeft, skyTop, skyLeft + s.skySize[0], skyTop - s.skySize[1]}, hidden);
    backPieces = CellPieces(backMarks, kBackColumns, kBackRows,
                            CScreenRect{kPieceOffsetX - 512.0f, kPieceOffsetY + 384.0f, kPieceOffsetX + 512.0f,
                                        kPieceOffsetY - 384.0f},
                            hidden);
    for (size_t i = 0; i < decorationMarks.size() && i < decorationPieces.size(); ++i)
        if (!decorationMarks[i].empty())
        {
            const float x = s.spritePos[i][0] + kPieceOffsetX, y = s.spritePos[i][1] + kPieceOffsetY;
            const float hw = s.spriteSize[i][0] / 2, hh = s.spriteSize[i][1] / 2;
            decorationPieces[i] =
                CellPieces(decorationMarks[i], kSpriteCells, kSpriteCells, CScreenRect{x - hw, y + hh, x + hw, y - hh},
                           covered);
            if (decorationPieces[i].empty()) // nothing of it shows: one empty piece draws nothing
                decorationPieces[i].push_back(CPiece{0.0f, 0.0f, 0.0f, 0.0f});
        }
}

void CBackgroundMainMenu::SetCovered(const std::vector<CScreenRect>& rects)
{
    std::vector<CScreenRect> worth;
    for (const CScreenRect& r : rects)
        if ((r.right - r.left) * (r.top - r.bottom) >= kLeastAreaLeftOut)
            worth.push_back(r);
    auto same = [](const CScreenRect& a, const CScreenRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    if (worth.size() == covered.size() && std::equal(worth.begin(), worth.end(), covered.begin(), same))
        return;
    covered = std::move(worth);
    BuildCellPieces();
    GivePieces();
}

// Whether the rippling foliage, drawn over the painting and the sky, paints the
// rectangle (centred, y up) over entirely: it lies inside the foliage's rectangle, and
// every texel its ripple and its filter can read there is opaque.
bool CBackgroundMainMenu::UnderOpaqueFoliage(float x0, float y0, float x1, float y1) const
{
    const MainMenuSettings& s = settings;
    const float fl = s.foliageForm[0], ft = s.foliageForm[1], fw = s.foliageForm[2], fh = s.foliageForm[3];
    if (elementsAlpha.empty() || !(fw > 0.0f) || !(fh > 0.0f) || x0 < fl + 1.0f || x1 > fl + fw - 1.0f ||
        y0 > ft - 1.0f || y1 < ft - fh + 1.0f)
        return false;
    const float W = float(elementsWidth), H = float(elementsHeight);
    auto texelX = [&](float x) { return (s.foliageTForm[0] + (x - fl) / fw * s.foliageTForm[2]) * W; };
    auto texelY = [&](float y) { return (s.foliageTForm[1] + (ft - y) / fh * s.foliageTForm[3]) * H; };
    // The ripple moves a sample by at most the noise amplitude; the filter reads one more.
    const int pad = int(std::ceil(std::max(std::fabs(s.foliageTNoise[0]) * W, std::fabs(s.foliageTNoise[1]) * H))) +
                    kMaskPad + 1;
    const float ax = texelX(x0), bx = texelX(x1), ay = texelY(y0), by = texelY(y1);
    return elementsOpaque.All(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), pad);
}

// The parts of a frame of the elements' picture (left, top, right, bottom as fractions)
// drawn `width` units wide that hold every texel a sample can read where the picture is not
// transparent, as fractions of the frame; empty when cutting would not pay.
std::vector<CPiece> CBackgroundMainMenu::PicturePieces(const float frame[4], float width) const
{
    std::vector<CPiece> pieces;
    const std::vector<uint8_t>& alpha = elementsAlpha;
    const UINT pw = UINT(elementsWidth), ph = UINT(elementsHeight);
    if (alpha.empty() || !(width > 0.0f))
        return pieces;
    const float l = frame[0] * float(pw), t = frame[1] * float(ph), r = frame[2] * float(pw), b = frame[3] * float(ph);
    // A frame beyond the picture's own size shows it repeated: cutting it would not pay,
    // and would read the picture once a repeat.
    if (r == l || b == t || std::fabs(r - l) > float(pw) || std::fabs(b - t) > float(ph))
        return pieces;
    const scene::TexelRect part{int(std::floor(std::min(l, r))), int(std::floor(std::min(t, b))),
                                int(std::ceil(std::max(l, r))), int(std::ceil(std::max(t, b)))};
    const float texelsPerPixel = std::fabs(r - l) / (width * kMenuNarrowestScreen / 1024.0f);
    const int levels = elements->levels > 1 ? scene::FilterLevels(texelsPerPixel) + 1 : 1;
    float area = 0.0f;
    for (const scene::TexelRect& q : scene::VisibleRectsWithin(alpha, int(pw), int(ph), part, levels, kPictureTile))
    {
        CPiece p{(float(q.x0) - l) / (r - l), (float(q.y0) - t) / (b - t), (float(q.x1) - l) / (r - l),
                 (float(q.y1) - t) / (b - t)};
        p = CPiece{std::clamp(std::min(p.left, p.right), 0.0f, 1.0f), std::clamp(std::min(p.top, p.bottom), 0.0f, 1.0f),
                   std::clamp(std::max(p.left, p.right), 0.0f, 1.0f), std::clamp(std::max(p.top, p.bottom), 0.0f, 1.0f)};
        if (p.left < p.right && p.top < p.bottom)
        {
            pieces.push_back(p);
            area += (p.right - p.left) * (p.bottom - p.top);
        }
    }
    if (area > kWorthCutting)
        pieces.clear();
    // A frame with nothing visible keeps one empty piece: nothing of it is drawn.
    if (pieces.empty() && area == 0.0f)
        pieces.push_back(CPiece{0.0f, 0.0f, 0.0f, 0.0f});
    return pieces;
}

// The shapes take their pieces (or none, drawing whole) as they are now.
void CBackgroundMainMenu::GivePieces()
{
    const bool use = inPieces && piecesFound;
    if (background.IsValid())
        background->pieces = use ? backPieces : std::vector<CPiece>();
    for (size_t i = 0; i < decorations.size() && i < decorationPieces.size(); ++i)
        if (decorations[i].IsValid())
            decorations[i]->pieces = use ? decorationPieces[i] : std::vector<CPiece>();
    // The foliage in parts is drawn with the sky and the leaves: the list keeps its
    // cells hidden meanwhile.
    const int32_t cellsShown = FoliageInParts() ? 0 : 1;
    for (const CRefPtr<CSpriteShape>& cell : cells)
        if (cell.IsValid() && cell->visible != cellsShown && spriteList.IsValid())
            spriteList->SetVisible(cell, cellsShown);
    if (front.IsValid())
    {
        // No cell shown leaves a grid of empty cells: nothing of it is drawn.
        front->pieceColumns = kFrontColumns;
        front->pieceCells = use ? frontCells : std::vector<uint8_t>();
    }
}

void CBackgroundMainMenu::DrawInPieces(bool on)
{
    inPieces = on;
    GivePieces();
}

// Writes the sky's quads as drawn: its pieces, or the whole quad; returns their count.
size_t CBackgroundMainMenu::WriteSkyQuads(CVertex* out) const
{
    const CVertex* sky = reinterpret_cast<const CVertex*>(vertices.data());
    if (!inPieces || !piecesFound)
    {
        std::copy_n(sky, 4, out);
        return 1;
    }
    for (const CPiece& p : skyPieces)
    {
        CutQuadPiece(sky, p, out);
        out += 4;
    }
    return skyPieces.size();
}
