// scenetool [out.png] [width height]: draws a test scene through the game's device wrapper
// in the 1024 x 768 virtual screen and writes the back buffer as a PNG, so that a person
// can look at what the OpenGL device draws: blend modes over a gradient, an alpha-tested
// disc, wrapped and clamped checkers, depth-ordered quads and a letterboxed viewport.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d8/backend.h"
#include "platform/d3dx8.h"
#include "platform/win32.h"
#include "platform/win32/sdl_window.h"
#include "render/Device.h"
#include "tools/common/GraphicsHost.h"
#include "tools/common/ImageWrite.h"

namespace {

// Holds the device and the two dynamic buffers that every quad is written into and drawn from;
// Quad needs all three set before it is called.
struct Scene
{
    CRefPtr<CDevice> device;
    CRefPtr<CVertexBuffer> vertices;
    CRefPtr<CIndexBuffer> indices;
};

// One quad in virtual-screen units (origin at the centre, y up), drawn at once.
void Quad(Scene& s, float x0, float y0, float x1, float y1, float z, DWORD colour, float u1 = 1, float v1 = 1)
{
    void* vp = nullptr;
    void* ip = nullptr;
    // Each quad locks room for exactly 4 vertices and 6 indices. If the index lock fails, the
    // vertex buffer is unlocked first so the two buffers stay balanced.
    if (FAILED(s.vertices->Lock(4, &vp, false)))
        return;
    if (FAILED(s.indices->Lock(6, &ip, false)))
    {
        s.vertices->Unlock();
        return;
    }
    auto* v = static_cast<CVertex*>(vp);
    // The last four values write the corner's texture coordinate into both slots, so u1 = v1 = 3
    // repeats a texture three times across the quad.
    v[0] = {x0, y0, z, colour, 0, 0, 0, 0};
    v[1] = {x1, y0, z, colour, u1, 0, u1, 0};
    v[2] = {x1, y1, z, colour, u1, v1, u1, v1};
    v[3] = {x0, y1, z, colour, 0, v1, 0, v1};
    auto* i = static_cast<WORD*>(ip);
    // The indices must point at the place the vertices landed in the shared buffer: if lockStart
    // is 8, the quad's indices become 8, 9, 10, 8, 10, 11.
    WORD base = static_cast<WORD>(s.vertices->lockStart);
    // Two triangles, 0-1-2 and 0-2-3, cover the rectangle; culling is off, so their winding does
    // not matter.
    const WORD order[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k)
        i[k] = static_cast<WORD>(base + order[k]);
    s.vertices->Unlock();
    s.indices->Unlock();
    s.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, s.vertices->lockStart, 4, s.indices->lockStart, 2);
}

} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : "scene.png";
    // Width and height are read only when both are given; a lone width falls back to 800 x 600.
    int width = argc > 3 ? std::atoi(argv[2]) : 800;
    int height = argc > 3 ? std::atoi(argv[3]) : 600;
    tools::GraphicsWindow host("scenetool", "scenetool", width, height);
    if (!host.Ready())
        return tools::kExitNotDrawn;
    HWND window = host.window;

    int status = tools::kExitOk;
    {
        Scene s;
        s.device = CRefPtr<CDevice>(new CDevice(host.d3d, 0));
        // X8R8G8B8 stays the format if GetDesktopFormat leaves the value untouched.
        D3DFORMAT desktop = D3DFMT_X8R8G8B8;
        s.device->GetDesktopFormat(&desktop);
        // The D16 depth buffer is what lets the bottom row's quads sort by depth.
        HRESULT hr = s.device->Create(width, height, desktop, false, false, window, D3DFMT_D16, 1,
                                      D3DMULTISAMPLE_NONE, D3DSWAPEFFECT_DISCARD, 0);
        if (FAILED(hr))
        {
            std::fprintf(stderr, "scenetool: device creation failed (0x%08x)\n", static_cast<unsigned>(hr));
            return tools::kExitNotDrawn;
        }
        CDevice& d = *s.device;
        s.vertices = d.CreateVertexBuffer(4096, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kVertexFormat, D3DPOOL_DEFAULT);
        s.indices = d.CreateIndexBuffer(6144, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);

        CRefPtr<CTexture> checker = tools::PaintTexture(d, "Checker", 64, 64, [](int x, int y) {
            // Squares are 8 pixels wide: at (8, 0), 1 + 0 is odd, so that pixel takes the light
            // colour.
            return ((x / 8 + y / 8) % 2) ? 0xFFF0E0C0u : 0xFF4060A0u;
        });
        CRefPtr<CTexture> disc = tools::PaintTexture(d, "Disc", 64, 64, [](int x, int y) {
            float dx = x - 31.5f, dy = y - 31.5f;
            float r = std::sqrt(dx * dx + dy * dy) / 32.0f;
            // Alpha falls linearly from the centre: r = 0.5 gives 127, and r ≥ 1 gives 0.
            DWORD a = r >= 1 ? 0 : static_cast<DWORD>(255 * (1 - r));
            return (a << 24) | 0xFFD040u;
        });

        // The same disc with its colour premultiplied by its alpha, for the modes that
        // read the source colour (mul, screen): black outside the disc leaves the
        // background alone.
        CRefPtr<CTexture> glow = tools::PaintTexture(d, "Glow", 64, 64, [](int x, int y) {
            float dx = x - 31.5f, dy = y - 31.5f;
            float r = std::sqrt(dx * dx + dy * dy) / 32.0f;
            float a = r >= 1 ? 0.0f : 1 - r;
            auto c = [a](DWORD v) { return static_cast<DWORD>(v * a); };
            // Each channel is scaled by the same alpha; at r = 0.5 the pixel is alpha 127, red
            // 127, green 104, blue 32.
            return (c(255) << 24) | (c(0xFF) << 16) | (c(0xD0) << 8) | c(0x40);
        });

        // Letterbox: the 4:3 virtual screen centred in the back buffer.
        DWORD w = static_cast<DWORD>(std::floor(height * 1024.0 / 768.0 + 0.5));
        // For 1280 x 720 the box is 960 wide with X = 160. For 800 x 600 it is 800 wide and no
        // bars remain; a screen narrower than 4:3 is capped at the full width.
        if (w > static_cast<DWORD>(width))
            w = width;
        D3DVIEWPORT8 full{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 1};
        D3DVIEWPORT8 box{(width - w) / 2, 0, w, static_cast<DWORD>(height), 0, 1};
        D3DXMATRIX projection, identity;
        // The 1024 x 768 orthographic view maps virtual units onto the box, and the -1000..1000
        // depth range covers the z values of -100 to 100 used below.
        D3DXMatrixOrthoLH(&projection, 1024, 768, -1000, 1000);
        D3DXMatrixIdentity(&identity);

        d.device->BeginScene();
        d.SetViewport(&full);
        // The whole buffer is cleared black first, so the bars outside the box stay black; only
        // the box's clear also resets depth.
        d.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        d.SetViewport(&box);
        d.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202830, 1, 0);
        d.SetTransform(D3DTS_WORLD, &identity);
        d.SetTransform(D3DTS_VIEW, &identity);
        d.SetTransform(D3DTS_PROJECTION, &projection);
        d.SetRenderState(D3DRS_LIGHTING, 0);
        d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d.SetStreamSource(s.vertices);
        d.SetIndices(s.indices, 0);
        d.SetVertexShader(kVertexFormat);

        // Top band: a horizontal gradient strip of vertex colours.
        d.SetTexture(0, CRefPtr<CTexture>());
        for (int i = 0; i < 16; ++i)
        {
            // A step of 17 runs red from 0 to 255 and green from 255 down to 0 over the 16 strips.
            // Sixteen 64-unit strips span the full 1024 units.
            DWORD c = 0xFF000000 | (i * 17) << 16 | (255 - i * 17) << 8 | 0x80;
            Quad(s, -512.5f + i * 64, 384.5f, -512.5f + (i + 1) * 64, 256.5f, 0, c);
        }

        // Blend modes over the gradient's colours: normal, add, mul, screen.
        const DWORD blends[4][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                    {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                                    {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
                                    {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR}};
        for (int i = 0; i < 16; ++i)
        {
            DWORD c = 0xFF000000 | (i * 17) << 16 | (255 - i * 17) << 8 | 0x80;
            // This band sits at z 10, behind the blended discs at z -10, so the discs pass the
            // depth test over it.
            Quad(s, -512.5f + i * 64, 256.5f, -512.5f + (i + 1) * 64, 96.5f, 10, c);
        }
        d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        // Blended quads write no depth here, and writing is turned back on afterwards.
        d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
        for (int m = 0; m < 4; ++m)
        {
            d.SetRenderState(D3DRS_SRCBLEND, blends[m][0]);
            d.SetRenderState(D3DRS_DESTBLEND, blends[m][1]);
            // Four 192-unit discs start 256 units apart: the first spans -480.5 to -288.5 and the
            // last 287.5 to 479.5.
            float x = -480.5f + m * 256;
            // The modes with INVSRCCOLOR as the destination factor read the source colour, so they
            // take the premultiplied glow.
            d.SetTexture(0, blends[m][1] == D3DBLEND_INVSRCCOLOR ? glow : disc);
            Quad(s, x, 240.5f, x + 192, 112.5f, -10, 0xFFFFFFFF);
        }
        d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        d.SetRenderState(D3DRS_ZWRITEENABLE, 1);

        // Middle left: the disc alpha-tested at reference 128 (a hard edge).
        d.SetTexture(0, disc);
        d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        d.SetRenderState(D3DRS_ALPHAREF, 128);
        // Only alpha above 128 survives, that is r below about 0.5, so the disc shows a hard edge
        // at half its painted radius.
        d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        Quad(s, -480.5f, 64.5f, -224.5f, -191.5f, 0, 0xFFFFFFFF);
        d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);

        // Middle: the checker wrapped three times, then clamped.
        d.SetTexture(0, checker);
        Quad(s, -192.5f, 64.5f, 63.5f, -191.5f, 0, 0xFFFFFFFF, 3, 3);
        // Both addresses clamp for the second checker and switch back to wrap after it, so later
        // draws see wrap again.
        d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        d.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        Quad(s, 95.5f, 64.5f, 351.5f, -191.5f, 0, 0xFFFFFFFF, 3, 3);
        d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        d.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);

        // Bottom: depth order independent of draw order (red is nearest).
        d.SetTexture(0, CRefPtr<CTexture>());
        // Under this left-handed projection a smaller z is nearer. Red (-100) is drawn first, yet
        // should cover blue (100) and green (0) where they overlap.
        Quad(s, -400.5f, -220.5f, 0.5f, -360.5f, -100, 0xFFE03030);
        Quad(s, -200.5f, -260.5f, 200.5f, -380.5f, 100, 0xFF3030E0);
        Quad(s, 0.5f, -240.5f, 400.5f, -340.5f, 0, 0xFF30E030);

        // A clear limited to a small viewport (a yellow square at the right).
        D3DVIEWPORT8 corner{box.X + box.Width * 7 / 8, box.Height * 5 / 12, box.Width / 16, box.Width / 16, 0, 1};
        // The corner viewport lies 7/8 across and 5/12 down the box, a square box.Width/16 wide.
        // An 800 x 600 box gives a 50-pixel square at (700, 250).
        d.SetViewport(&corner);
        d.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFE000, 1, 0);
        d.SetViewport(&box);
        d.device->EndScene();

        std::vector<uint32_t> pixels;
        // The back buffer is read before Present, since the discard swap effect gives no promise
        // of its contents afterwards.
        if (!platform::ReadBackBuffer(d.device, 0, 0, width, height, pixels))
        {
            std::fprintf(stderr, "scenetool: the back buffer cannot be read\n");
            status = tools::kExitNotDrawn;
        }
        else
        {
            if (!tools::WriteArgbPng(out, pixels, width, height))
            {
                std::fprintf(stderr, "scenetool: cannot write %s\n", out.c_str());
                status = tools::kExitNotDrawn;
            }
            else
                std::printf("scenetool: wrote %s (%d x %d)\n", out.c_str(), width, height);
        }
        d.device->Present(nullptr, nullptr, window, nullptr);
    }
    // A failed read or write has already set kExitNotDrawn; otherwise the tool exits with kExitOk.
    return status;
}
