// The treasury's light in a small picture of the screen: before the frame, the two
// sheets of sun rays are drawn through the light mask into a picture a fraction of the
// screen's size, which then holds in its colour the rays as the mask lets them through
// and in its alpha the mask's weight (its colour times its alpha). The rays and the mask
// are soft, so that picture stretched over the screen shows what they show drawn at full
// size; the dust's tile is then added over the screen through it in one pass that reads
// two small pictures a pixel, in place of the rays' two sheets, the mask and the tile.
// The scene owns its light.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/RefPtr.h"
#include "render/SpriteShape.h" // CPiece, CScreenRect
#include "render/VertexBuffer.h"

class CDevice;
class CIndexBuffer;
class CTexture;

namespace scene {

// Screen columns a column of the light picture stands for.
constexpr int kLightColumnsEach = 4;

// The light picture's size on a `width` x `height` viewport: a quarter of its pixels
// across (the rays' picture and the mask change slowly across the screen) and every row
// down (the rays' picture wraps down the screen at a row, and the mask at the top, in a
// step a pixel high).
inline int LightWidth(int width) { return (width + kLightColumnsEach - 1) / kLightColumnsEach; }
inline int LightHeight(int height) { return height; }

// Whether a mask weighs colour as it weighs alpha: every texel grey, its colour equal to
// its alpha (so the weight the light keeps in its alpha serves every colour channel).
bool MaskIsGrey(const CTexture& mask);

class TreasuryLight
{
public:
    // The mask the light is seen through; a mask that is not grey cannot be folded.
    void SetMask(const CRefPtr<CTexture>& mask);

    // Draws the two sheets of rays (their eight vertices as the scene draws them, the
    // mask's coordinates second) through the mask into the light picture. Call it before
    // the frame's first draw. False, and nothing drawn, when the light cannot serve: no
    // grey mask, no render target, or a call fails.
    bool Render(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer, const CRefPtr<CIndexBuffer>& indexBuffer,
                const CRefPtr<CTexture>& rays, const CVertex* sheets);
    // Whether this frame's light is drawn, not yet laid over the screen.
    bool Ready() const { return m_ready; }
    // The rectangles of the screen (units, y up) that draws later in the frame paint
    // over entirely: the light is not added there.
    void SetHidden(std::vector<CScreenRect> rects) { m_hidden = std::move(rects); }
    // Adds the light over the screen quad `screen` (its corners, the scene's first sheet's
    // place) and with it the tile (one repeat of the dust, `tile`, read texel for pixel),
    // weighed by the mask; depth writing is then `zWriteAfter`, the stages' sampling is put
    // back and the other states are left as the rays leave them. 0, or the negative result
    // of a buffer that would not lock.
    HRESULT Draw(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer, const CRefPtr<CIndexBuffer>& indexBuffer,
                 const CRefPtr<CTexture>& tile, const CVertex* screen, DWORD zWriteAfter);
    // Drops the light picture from the device's list (the scene is left).
    void Release(CDevice& device);

private:
    bool MakeTexture(CDevice& device, int width, int height);
    HRESULT DrawSheets(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                       const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& rays, const CVertex* sheets);
    void DrawWeight(CDevice& device, const CVertexBuffer& vertexBuffer, const CIndexBuffer& indexBuffer);

    CRefPtr<CTexture> m_mask;
    bool m_maskGrey = false;
    CRefPtr<CTexture> m_texture;
    int m_width = 0, m_height = 0;
    // The mask's weight is in the picture's alpha (drawn once for each new picture).
    bool m_weighed = false;
    uint64_t m_generation = 0; // the picture's as the last frame's draw left it
    bool m_ready = false;
    std::vector<CVertex> m_screen;
    std::vector<CScreenRect> m_hidden;
    std::vector<CVertex> m_pieces;
};

// The pieces of an upright screen quad (corners top-left, top-right, bottom-right,
// bottom-left) that the rectangles leave open, each taken in a little from its edges
// so that no pixel beside it is left out: the whole quad when it is not upright.
std::vector<CPiece> PiecesOpen(const CVertex quad[4], const std::vector<CScreenRect>& hidden);

} // namespace scene
