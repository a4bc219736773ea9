// CBackgroundMuseum: the living picture behind the board at the museum's levels.
// Over its painting, dust drifts through the light of the room (layers of a dust
// texture scrolling in four directions, seen only through a mask) and a fan of light
// rays turns slowly about the high window; five gems light up as the museum's levels
// are won, and with the fifth a treasure map unrolls. Owned by the background
// manager, which switches it on and off; its tuning is section "Museum" of
// "Background.cfg".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backgrounds/DustTile.h"
#include "backgrounds/KeptPicture.h"
#include "backgrounds/SceneParts.h"
#include "backgrounds/SparseCover.h"
#include "engine/RefPtr.h"
#include "render/SpriteShape.h" // CUV, CScreenRect
#include "render/VertexBuffer.h"

class CSpriteShape;
class CTexture;

class CBackgroundMuseum : public scene::SceneResources
{
public:
    enum
    {
        kLastStage = 5,
        kMaxDustLayers = 16, // more would only cost fill rate
    };
    // The kept picture is laid only where it holds this many frames or more at 60 a
    // second before the dust has drifted far enough to change a pixel by a level: at
    // fewer it would be composed nearly every frame, dearer than the tile laid over the
    // painting.
    static constexpr int kKeptFramesAtLeast = 3;

    CBackgroundMuseum();
    ~CBackgroundMuseum();

    void LoadSettings(const char* path);
    // Lays out the dust layers at random start offsets.
    void Init();
    // True when every picture of the scene is held; a missing one leaves an empty handle.
    bool LoadTextures(std::string folder);
    bool UnloadTextures();
    void Start();
    void Stop();
    void Update(float dt);
    void SetStage(int32_t newStage, int32_t newQuiet);
    // Before the frame's first draw: composes this frame's dust into its tile, which
    // Render then lays over the screen (where the tile cannot serve, Render draws the
    // layers as before).
    void PrepareDust();
    // Draws the dust layers: 0, or the negative result of a buffer that would not lock.
    int32_t Render();
    // The rectangles of the screen that the frame's later draws paint over entirely (the
    // forms' opaque parts): the dust laid over the screen is not laid there (the kept
    // picture holds all of it).
    void SetCovered(const std::vector<CScreenRect>& rects) { covered = rects; }

    // Tuning (built-in values until LoadSettings).
    std::string dustTextureFile;
    std::string dustMaskTextureFile;
    std::string flareRaysTextureFile;
    float dustSizeFactor;
    int32_t dustLayersCount;
    std::vector<CUV> dustVelocities; // texture units a second, one per layer
    float flareCenter[2];
    float flareRaysSize[2];
    float flareRaysSpin;
    uint32_t flareRaysColor;

    // The dust geometry: four vertices and six indices per layer, the layers' current
    // texture offsets and the three far corners of each layer's texture rectangle.
    std::vector<CVertex> dustVertices;
    std::vector<uint16_t> dustIndices;
    std::vector<CUV> dustOffsets;
    std::vector<CUV> dustCornerUV;

    // The dust as the pieces its motes need: the rectangles of the dust picture that hold
    // its motes and the cells of the screen its mask lets through, found when the
    // pictures load. Without them (a picture that cannot be read) the layers are drawn
    // whole.
    bool dustInPieces = false;
    size_t dustMaxQuads; // past it the layers are drawn whole
    std::vector<scene::TexelRect> dustRects;
    scene::CoverGrid dustShows;
    int32_t dustWidth = 0, dustHeight = 0;
    std::vector<CVertex> dustPieceVertices;
    std::vector<uint16_t> dustPieceIndices;
    // The pieces are built again whenever the dust moved (every frame it drifts).
    bool dustPiecesStale = true;
    bool dustPiecesFit = false;
    bool dustPiecesMasked = false; // built with the mask's cells (the mask was in the device)
    // One repeat of every layer composed each frame and laid over the screen in one pass,
    // over the cells its motes reach; off, the layers are drawn as their pieces.
    bool dustThroughTile = true;
    scene::DustTile dustTile{"MuseumDustTile"};
    // The painting with its dust composed into a picture the window's size, laid over the
    // screen as a still copy and composed again only when the dust has drifted far enough
    // to change a pixel by more than a step (off: the tile laid over the painting every
    // frame).
    bool dustKept = true;
    scene::KeptPicture keptDust{"MuseumDustKept", 0.0f};
    // How sharply the dust changes a pixel as it drifts (levels a texel of its picture,
    // through the brightest of the mask), found when the pictures load.
    float dustStepLevels = 255.0f;

    CRefPtr<CSpriteShape> backgroundShape;
    CRefPtr<CSpriteShape> flareRaysShape;

private:
    // The scene's own textures: names, files, loaders and handles.
    scene::SceneTextures Textures();
    void ScrollDust(float dt);
    void WriteDustCoordinates(size_t layer);
    void FindDustPieces();
    // The pieces of every layer at the layers' current offsets; false when there are
    // more than one draw can take.
    bool BuildDustPieces();
    bool DustHeld() const;
    // The dust's layers as they stand.
    std::vector<scene::RepeatingLayer> DustLayers() const;
    // What the kept picture is made from: the painting, the dust and the mask, as read.
    std::vector<uint64_t> KeptFrom() const;
    // The painting and this frame's tile laid over it composed into the kept picture.
    bool ComposeKept(const D3DVIEWPORT8& screen);
    // Whether the kept picture pays on this viewport (its slack set for it).
    bool KeepingPaysOn(const D3DVIEWPORT8& screen);
    void FindDustStep();
    HRESULT DrawPainting();
    std::vector<CScreenRect> covered;
    bool keptReady = false;
    bool DustPiecesReady();
    void AddLayerPieces(size_t layer);

    CRefPtr<CTexture> backgroundTexture;
    CRefPtr<CTexture> dustTexture;
    CRefPtr<CTexture> dustMaskTexture;
    CRefPtr<CTexture> flareRaysTexture;
};
