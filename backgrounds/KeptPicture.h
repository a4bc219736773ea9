// A scene's still picture with its slow dust, composed into a picture the window's size
// and kept there: composed again only when the dust has drifted far enough to change a
// pixel by more than a step, or when anything it was made from changes (the window's
// size, a picture read again, the device reset). Between compositions the scene lays the
// kept picture over the screen as a plain opaque copy, which the device puts back from
// its own copy while it stays the same (render/DeviceMerging.h). The dust's positions
// still follow the clock every frame; only the picture of them waits.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backgrounds/SceneParts.h"
#include "engine/RefPtr.h"
#include "render/VertexBuffer.h"

class CDevice;
class CIndexBuffer;
class CTexture;

namespace scene {

// How far (in pixels of a `width` x `height` viewport) a layer repeating `repeats` times
// across the screen stands from where it stood: its texture offset's move, the shorter
// way round the repeat.
float LayerDriftPixels(const RepeatingLayer& now, const RepeatingLayer& then, float repeats, int width);

// How sharply a dust picture (0xAARRGGBB texels, `width` x `height`, repeating) changes
// a pixel as it drifts: its largest step between neighbouring texels, colour
// premultiplied by alpha and alpha itself, in levels a texel, times the most the mask
// lets through (0..1). A picture that cannot be read gives 255 (any step).
float DustStepLevels(const std::vector<uint32_t>& texels, int width, int height, float maskMost);
// The most a mask (0xAARRGGBB texels) lets through: its largest alpha, 0..1.
float MaskMost(const std::vector<uint32_t>& texels);
// How far (pixels) dust of that step may drift before a pixel of it changes by more
// than a level, with `texelsPerPixel` of its picture to a pixel of the screen.
float DustSlackPixels(float stepLevels, float texelsPerPixel);
// Whether keeping a picture of dust that drifts `pixelsASecond` saves work: at 60
// frames a second it must hold for `frames` frames or more before its slack is spent.
bool KeepingPays(float slackPixels, float pixelsASecond, int frames);

class KeptPicture
{
public:
    // `name` is the kept picture's texture in the device's list; `slackPixels` how far a
    // layer may drift before the picture is composed again.
    KeptPicture(std::string name, float slackPixels) : m_name(std::move(name)), m_slack(slackPixels) {}

    // Whether the kept picture shows `layers` (within the slack) over the viewport
    // `screen`, made from pictures of these generations (the painting, the dust, the
    // mask ...), in a texture the device still holds as it was drawn.
    bool Holds(const D3DVIEWPORT8& screen, const std::vector<uint64_t>& pictures,
               const std::vector<RepeatingLayer>& layers, float repeats) const;

    // Sets the kept picture (made first at the viewport's size) as the device's target,
    // cleared; false, and the back buffer still the target, when it cannot be. While the
    // device warms up (which draws nothing) the picture goes on holding what it held.
    bool Begin(CDevice& device, const D3DVIEWPORT8& screen);
    // The back buffer the target again and `screen` its viewport; with `drawn`, the
    // picture holds what was drawn from those pictures at those layers (not while the
    // device warms up: what it held stands). Whether it was composed.
    bool End(CDevice& device, const D3DVIEWPORT8& screen, bool drawn, std::vector<uint64_t> pictures,
             std::vector<RepeatingLayer> layers);

    // Draws the kept picture over the whole viewport, texel for pixel, replacing what lies
    // there (no blend, no tests, no depth); the render states and the first stage's
    // sampling are put back after it. 0, or the negative result of a buffer that would not
    // lock.
    HRESULT Draw(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer, const CRefPtr<CIndexBuffer>& indexBuffer,
                 float z);

    // Forgets what it holds (composed again at the next frame).
    void Forget() { m_held = false; }
    // Drops the texture from the device's list (the scene is left).
    void Release(CDevice& device);

    // How often it was composed.
    int Compositions() const { return m_compositions; }
    float Slack() const { return m_slack; }
    void SetSlack(float pixels) { m_slack = pixels; }

private:
    std::string m_name;
    float m_slack;
    CRefPtr<CTexture> m_texture;
    int m_width = 0, m_height = 0;
    bool m_held = false;
    uint64_t m_heldGeneration = 0;
    std::vector<uint64_t> m_pictures;
    std::vector<RepeatingLayer> m_layers;
    int m_compositions = 0;
};

} // namespace scene
