// Dust that repeats over the screen with one period, drawn as one repeat a frame: before
// the frame's first draw its layers are composed into a small picture of one repeat (the
// tile), and the scene lays the tile over the screen through the dust's mask in one pass,
// a few quads in place of the thousands of small ones its motes take. The scene owns
// its tile. The layers either hide what lies under them ("over", the museum's dust) or
// add their light to it (the treasury's).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backgrounds/SceneParts.h"
#include "backgrounds/SparseCover.h"
#include "backgrounds/TileLayers.h"
#include "engine/RefPtr.h"
#include "render/SpriteShape.h" // CScreenRect
#include "render/VertexBuffer.h"

class CDevice;
class CIndexBuffer;
class CTexture;

namespace scene {

// One repeat in pixels of dust repeating `repeats` times across the 1024 units of the
// screen (and as often in 1024 units down) on a `width` x `height` viewport: false when
// it is not a whole number of pixels either way.
bool DustTileSize(float repeats, int width, int height, int& tileWidth, int& tileHeight);

// Whether a layer shows whole repeats of its picture over a tile of that many pixels of
// a `width` x `height` screen: its coordinates then differ by whole numbers a tile apart.
bool LayerRepeatsOnTile(const RepeatingLayer& layer, int tileWidth, int tileHeight, int width, int height);

// How the dust's layers meet each other and the screen: each "over" what lies under it,
// its colour weighed by its cover, or its colour times its cover added to it.
enum class DustBlend
{
    kOver,
    kAdded,
};

class DustTile
{
public:
    // `name` is the tile's texture in the device's list.
    explicit DustTile(std::string name, DustBlend blend = DustBlend::kOver) : m_name(std::move(name)), m_blend(blend)
    {
    }

    // Motes drawn white, their picture giving their cover alone (off: its colour too).
    void SetWhite(bool white) { m_white = white; }

    // Where the mask lets the dust through (screen cells) and where the screen lies on it.
    void SetMask(const CoverGrid& cells, float maskBottom);

    // Laid over the screen cut to cells (off, the default: over the whole screen, or the
    // cells the mask lets through): leaving out the rectangles of SetHidden and, where
    // the layers' pieces leave enough of the screen out to pay for the quads, the cells
    // they do not reach this frame; "over" dust goes over the whole screen in one quad
    // where what the cells leave out pays for none of their quads.
    void SetCutToCells(bool on);
    // The rectangles of the screen (units, y up) that draws later in the frame paint over
    // entirely: the dust is not laid there.
    void SetHidden(const std::vector<CScreenRect>& rects);

    // Composes the layers of `dust` into the tile, each blended onto the ones before as
    // they blend onto the screen, its colour premultiplied by its cover. Call it before the
    // frame's first draw (drawing into a texture, render/DeviceMerging.h).
    // False, and nothing drawn, when the tile cannot serve: a repeat is not whole pixels
    // on the viewport, a layer does not repeat with it, no render target can be made or a
    // call fails. A tile that already holds these layers is not drawn again.
    // With `pieces`, only the pieces of the picture that hold motes are drawn (while
    // they are not too many); they are built once and then moved with their layers.
    // While the device warms up it goes through its draws and is left as it was.
    bool Render(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer, const CRefPtr<CIndexBuffer>& indexBuffer,
                const CRefPtr<CTexture>& dust, const std::vector<RepeatingLayer>& layers, float repeats,
                const DustPieces* pieces = nullptr);
    // Whether this frame's dust is in the tile, not yet laid over the screen.
    bool Ready() const { return m_ready; }
    // This frame's tile, taken by a pass of the scene's own that lays it over the screen
    // in place of Draw (it serves this frame only); null when it is not ready.
    const CRefPtr<CTexture>* Take()
    {
        if (!m_ready)
            return nullptr;
        m_ready = false;
        return &m_texture;
    }
    // Lays the tile over the screen through the mask (without a mask, the whole tile),
    // blended "over" what lies there or added to it; depth writing is then `zWriteAfter`,
    // the other render states and the stages' sampling are put back, and the stages are
    // texture times diffuse. 0, or the negative result of a buffer that would not lock.
    HRESULT Draw(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer, const CRefPtr<CIndexBuffer>& indexBuffer,
                 const CRefPtr<CTexture>& mask, float z, DWORD zWriteAfter);
    // Drops the tile's texture and the mask laid over the screen from the device's list
    // (the scene is left).
    void Release(CDevice& device);

    // How often the layers' quads were built, and the tile drawn (a warm-up's frame, which
    // draws nothing, not counted): between builds the quads move with their layers, and a
    // tile holding the layers is not drawn again.
    int LayerBuilds() const { return m_layers.Builds(); }
    int TileDraws() const { return m_tileDraws; }

private:
    // Render's work once the tile's size is known: the layers' quads followed, the tile
    // drawn unless it holds them.
    bool Compose(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer, const CRefPtr<CIndexBuffer>& indexBuffer,
                 const CRefPtr<CTexture>& dust, const std::vector<RepeatingLayer>& layers, const DustPieces* pieces,
                 const D3DVIEWPORT8& screen, int tileWidth, int tileHeight);
    bool MakeTexture(CDevice& device, int width, int height);
    // Drops the tile's texture from the device's list; what it held goes with it.
    void LetTextureGo(CDevice& device);
    bool HoldsLayers(const std::vector<RepeatingLayer>& layers, const CTexture& dust) const;
    HRESULT DrawLayers(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                       const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& dust);
    void FindReachedCells();
    void BuildScreen(bool masked, float z);
    void AppendScreen(bool masked, float z);
    // The mask "over" dust reads: made once a viewport at the screen's size, read texel
    // for pixel (the device then reads the nearest texel in place of filtering a small
    // mask stretched over the screen, the same pixels at a fraction of the work); `mask`
    // itself where that cannot be made.
    const CRefPtr<CTexture>& MaskRead(CDevice& device, const CRefPtr<CTexture>& mask);
    bool MakeScreenMask(CDevice& device, const CTexture& mask);
    void LetScreenMaskGo(CDevice& device);
    // Where the screen lies on the mask read: all of a mask made at the screen's size.
    float MaskBottomRead() const { return m_screenMask.IsValid() ? 1.0f : m_maskBottom; }

    std::string m_name;
    DustBlend m_blend;
    bool m_white = false;
    CRefPtr<CTexture> m_texture;
    int m_tileWidth = 0, m_tileHeight = 0;
    int m_width = 0, m_height = 0; // the viewport the tile was composed for
    bool m_ready = false;
    CoverGrid m_cells;
    float m_maskBottom = 1.0f;
    // The quads drawing the layers into the tile, followed from frame to frame.
    TileLayerQuads m_layers;
    int m_tileDraws = 0;
    // What the tile holds: these layers of the dust picture of that generation, drawn
    // into the tile's texture of that generation (a texture made again holds nothing).
    std::vector<RepeatingLayer> m_drawnLayers;
    uint64_t m_drawnTile = 0, m_drawnDust = 0;
    bool m_drawnWhite = false;
    // Laying the tile over cells: the tile's cells its pieces reach (empty: every cell),
    // the screen's cells open to it and the rectangles painted over later.
    bool m_cutToCells = false;
    int m_cell = 0;
    std::vector<uint8_t> m_reached, m_open;
    std::vector<CScreenRect> m_hidden;
    // The screen's quads, built again when the viewport, the tile, the mask, the cells
    // the motes reach or the hidden rectangles change.
    std::vector<CVertex> m_screenVertices;
    std::vector<uint16_t> m_screenIndices;
    bool m_screenStale = true;
    bool m_screenMasked = false;
    float m_screenMaskBottom = 1.0f;
    int m_screenKey[4] = {};
    // The mask at the screen's size, and what it was made from: the mask of that
    // generation on that viewport (tried once: a key without a texture failed).
    CRefPtr<CTexture> m_screenMask;
    uint64_t m_screenMaskOf = 0;
    int m_screenMaskKey[2] = {};
    float m_screenMaskOfBottom = 0.0f;
    float m_screenMaskSpan[2] = {1.0f, 1.0f}; // of its texture across and down
};

} // namespace scene
