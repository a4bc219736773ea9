// CBackgroundMainMenu: the living picture behind the main menu. The painting
// "MainBack.jpg" is brought to life by a scrolling sky strip cut by a mask, eight
// decoration sprites (a screen-blended glow, a stone face whose eye and lips move, two
// swaying vines and a hanging map), falling leaves, a rippling foliage grid and a
// front foliage that sways and eases aside while the cursor hovers its zone.
// Tuned by section "MainMenu" of Background.cfg; every key has a built-in default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backgrounds/SparseCover.h"
#include "engine/RefPtr.h"
#include "render/SpriteShape.h"

class CDevice;
class CIndexBuffer;
class CParticleSystemsManager;
class CSoundBank;
class CSpriteBatch;
class CSpriteList;
class CSpriteShape;
class CTexture;
class CVertexBuffer;

// The device's sprite vertex: position, colour, picture and mask coordinates.
struct MainMenuVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
    float u2, v2;
};

struct MainMenuLeaf
{
    float width, height;
    float vx, vy;
    float spinFrequency, spinAmplitude;
    float arcWidth, arcHeight, arcFrequency;
    float x, y, z;
    float angle, spinPhase, arcPhase;
    int32_t picture;
};

// A swinging sprite's sines: the lower edge sways by two terms per axis.
struct MainMenuSway
{
    float phase[4];
    float frequency[4];
};

struct MainMenuSettings
{
    float skyPos[3], skySize[2], skyV, skyTSize[2], skyMaskTSize[2], skySpeed;
    float spritePos[8][3], spriteSize[8][2], spriteT[8][4];
    int32_t spriteZOrder[8];
    float eyeT[4], lipsT1[4], lipsT2[4], leafT[3][4];
    float leafSize[2], leafZone[4], leafSpeed[2], leafRotSpeed, leafRotW, leafArcSize[2], leafArcW;
    int32_t maxLeaves;
    float leafBirthT;
    float foliageForm[4], foliageTForm[4];
    int32_t foliageCells[2];
    float foliageTNoise[2], foliageNoiseW;
    float mapDisp[2], mapW1[2], mapW2[2], hairDisp[2], hairW1[2], hairW2[2];
    float eyeProbability, lipsProbability, lipsMinTime;
    float frontPos[3], frontSize[2];
    int32_t frontZOrder;
    float frontMove[2], frontMoveW[2], frontSkew[2], frontSkewW[2], frontRotA, frontRotW;
    float frontShift[2], frontShiftAngle, frontShiftTime;
    float shiftZone[4]; // left, top, right, bottom, centred with y up
};

class CBackgroundMainMenu
{
public:
    enum
    {
        kSprites = 8,
        kSpriteScreen = 0,
        kSpriteLantern = 1,
        kSpriteHair1 = 2,
        kSpriteFace = 3,
        kSpriteEye = 4,
        kSpriteLips = 5,
        kSpriteHair2 = 6,
        kSpriteMap = 7,
        kFoliageSplit = 4, // the parts a foliage cell is cut in, each way
    };

    CBackgroundMainMenu();
    ~CBackgroundMainMenu();

    void SetResources(CRefPtr<CDevice> d, CRefPtr<CVertexBuffer> vb, CRefPtr<CIndexBuffer> ib);
    void SetShared(CRefPtr<CSpriteList> list, CRefPtr<CParticleSystemsManager> p, CRefPtr<CSpriteBatch> batch,
                   CRefPtr<CSpriteList> frontList);
    void LoadSettings(const char* path);
    void Init();
    // True when every picture of the scene is held; a missing one leaves an empty handle.
    bool LoadTextures(std::string folder);
    bool UnloadTextures();
    void Start();
    void Stop();
    void Update(float dt);
    int32_t Render();

    // The menu's cursor, centred with y up: raises the shift flag inside the zone.
    void Hover(float x, float y);

    MainMenuSettings settings;
    int32_t shiftRequested;
    float shiftAmount; // 0 in place .. 1 fully aside

    CRefPtr<CSoundBank> soundBank;
    CRefPtr<CSpriteList> spriteList;

    // Read by tests and the benchmark.
    const std::vector<MainMenuLeaf>& Leaves() const { return leaves; }
    const std::vector<MainMenuVertex>& Vertices() const { return vertices; }
    size_t Decorations() const { return decorations.size(); }
    size_t FoliageCells() const { return cells.size(); }
    const CRefPtr<CSpriteShape>& Decoration(size_t i) const { return decorations[i]; }
    const CRefPtr<CSpriteShape>& FrontFoliage() const { return front; }
    const CRefPtr<CSpriteShape>& FoliageCell(size_t i) const { return cells[i]; }
    float SkyScroll() const { return skyScroll; }

    // Whether the scene feeds the rasteriser only the parts of its pictures that can
    // show (found from the masks' and pictures' alpha once the textures are held), or
    // their whole quads; the picture is the same. On by default.
    void DrawInPieces(bool on);
    // The screen rectangles (centred, y up) that what is drawn after the scene this
    // frame paints over entirely: the sky and the painting leave them out, but for those
    // smaller than kLeastAreaLeftOut.
    void SetCovered(const std::vector<CScreenRect>& rects);
    // A form smaller than this (units squared, a 64-unit square) is not cut round: a
    // change of cut makes the device keep the painting again (a read-back of the window,
    // a frame of 25-30 ms at 800 x 600), which costs more than the little it saves, and
    // small forms come and go with the pointer (the window's box in the top corner).
    static constexpr float kLeastAreaLeftOut = 64.0f * 64.0f;
    const std::vector<CPiece>& SkyPieces() const { return skyPieces; }
    const std::vector<CPiece>& BackPieces() const { return backPieces; }

private:
    void ReadSkySettings(const char* path);
    void ReadSpriteSettings(const char* path);
    void ReadLeafSettings(const char* path);
    void ReadFoliageSettings(const char* path);
    void ReadFrontSettings(const char* path);
    void BuildSkyQuad();
    void StartDecorations();
    void StartFoliage();
    void StartBackground();
    void StartFront();
    void UpdateSky(float dt);
    void UpdateLeaves(float dt);
    void BirthLeaf(float dt);
    void BuildLeafQuads();
    void UpdateFoliage(float dt);
    void UpdateSways(float dt);
    void UpdateFace(float dt);
    void UpdateFront(float dt);
    void DrawGeometry(UINT skyQuads);
    void DrawFoliage(UINT from, UINT quads);
    void FindPieces();
    void FindSkyPieces();
    void FindDecorationMarks();
    void FindFrontPieces();
    void FindFoliageCells();
    void FindDecorationCore(int i);
    std::vector<CPiece> PicturePieces(const float frame[4], float width) const;
    void GivePieces();
    void BuildCellPieces();
    bool UnderOpaqueFoliage(float x0, float y0, float x1, float y1) const;
    size_t WriteSkyQuads(CVertex* out) const;
    size_t WriteFoliageQuads(CVertex* out) const;
    // Whether the rippling foliage is drawn in its parts that can show, with the sky.
    bool FoliageInParts() const { return inPieces && piecesFound && !foliageShown.empty(); }

    CRefPtr<CDevice> device;
    CRefPtr<CVertexBuffer> vertexBuffer;
    CRefPtr<CIndexBuffer> indexBuffer;
    CRefPtr<CParticleSystemsManager> particles;
    CRefPtr<CSpriteBatch> spriteBatch;
    CRefPtr<CSpriteList> frontList;
    CRefPtr<CTexture> backTexture, skyMask, leafMask, elements, foliageTexture;

    std::vector<MainMenuVertex> vertices; // the sky quad, then four per leaf slot
    std::vector<uint16_t> indices;
    float skyScroll;

    CRefPtr<CSpriteShape> background;
    std::vector<CRefPtr<CSpriteShape>> decorations;
    std::vector<MainMenuLeaf> leaves;
    float birthClock;
    std::vector<CRefPtr<CSpriteShape>> cells; // row by row from the top
    std::vector<std::vector<float>> nodeFrequency, nodePhase; // per row: x, y pairs per node
    std::vector<float> nodeOffset;                            // scratch: the nodes' offsets
    MainMenuSway mapSway, hairSway[2];
    float lipsTimer;
    CRefPtr<CSpriteShape> front;
    float frontPhase[5]; // move x, move y, skew x, skew y, rotation

    // The parts of the sky quad and of the painting that can show, as fractions of their
    // quads; the decorations' and the front foliage's parts of their frames.
    bool inPieces = true, piecesFound = false;
    std::vector<CPiece> skyPieces, backPieces;
    std::vector<uint8_t> frontCells; // of the front foliage's grid, row by row
    std::vector<uint8_t> foliageShown; // of the rippling foliage's grid of parts, row by row
    std::vector<uint8_t> skyMarks, backMarks; // the grids' cells that can show
    std::vector<std::vector<uint8_t>> decorationMarks; // the still ones', else empty
    std::vector<CScreenRect> covered;
    std::vector<CScreenRect> decorationCores; // what the still and swinging decorations hide
    std::vector<uint8_t> elementsAlpha; // of the elements' picture, while pieces are found
    int elementsWidth = 0, elementsHeight = 0;
    // Its texels that show and those that are opaque, counted over rectangles, likewise.
    scene::AlphaCounts elementsShows, elementsOpaque;
    std::vector<std::vector<CPiece>> decorationPieces;
    std::vector<CVertex> drawnVertices; // scratch: the sky's quads and the leaves as drawn
};
