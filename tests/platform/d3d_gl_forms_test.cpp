// The forms over a moving scene kept by the OpenGL device: still shapes that test and
// write depth (panels, cells, texts, each no farther than the ones before it) are kept
// in runs split by what moves, and put back with the pixels and the depth they draw,
// checked against the same frames drawn with keeping off.
#include <string>
#include <vector>

#include "tests/platform/d3d_gl_fixture.h"

namespace {

// A frame's trace, its kept runs named as "<pictures>: <applied>".
std::string KeptRuns(const std::vector<platform::DrawTrace>& trace)
{
    std::string runs;
    for (const platform::DrawTrace& t : trace)
        if (t.pictures.find("a run of still shapes") != std::string::npos)
            runs += (runs.empty() ? "" : ", ") + t.pictures + ": " + t.applied;
    return runs;
}

} // namespace

// A layer that moves every frame, then forms over it that test and write depth ("less
// or equal"): a panel, a text over it, a nearer button, a gauge that moves, a glow
// that lies behind the panel and moves (its test fails where the panel wrote depth),
// and a nearer label. The still forms are kept in two runs, split by the moving gauge
// and glow, and put back within 2 of drawing every draw as asked; the glow is hidden
// behind the panel as it is then (the kept runs' depth is laid under it). A form that
// changes (the label's colour) is drawn as asked and its run kept again once it holds.
// The promise "Still forms over moving layers" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, StillFormsThatUseDepthArePutBackWithThePixelsAndDepthTheyDraw)
{
    IDirect3DTexture8* shape = MakeTexture(4, 4, {0x00FF0000, 0x30FF8000, 0x41FFFF00, 0x80C0FF40,   //
                                                  0xFF2040FF, 0xC000FF80, 0x3F8080FF, 0x90FFFFFF,   //
                                                  0x10FFFFFF, 0xE0FF40C0, 0x60A0A0A0, 0xFF000000,   //
                                                  0x45403020, 0x00000000, 0xB0204060, 0x7010F0F0});
    auto frame = [&](int step, DWORD label, std::vector<uint32_t>& pixels) {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        ClearAll(0xFF102030);
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(D3D_OK, Quad(4 + step, 4, 100 + step, 120, 0, 0xC0C08040)); // the moving layer
        device->SetRenderState(D3DRS_ZENABLE, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        device->SetRenderState(D3DRS_ALPHAREF, 0);
        device->SetTexture(0, shape);
        EXPECT_EQ(D3D_OK, Quad(10, 10, 90, 90, 0, 0xFFFFFFFF)); // the panel
        EXPECT_EQ(D3D_OK, Quad(20, 16, 68, 40, 0, 0xC0FFE0A0)); // a text over it
        EXPECT_EQ(D3D_OK, Quad(30, 50, 62, 82, -10, 0xFFA0C0FF)); // a nearer button
        EXPECT_EQ(D3D_OK, Quad(96, 10 + step, 120, 30 + step, -10, 0xFFFFFFFF)); // the moving gauge
        EXPECT_EQ(D3D_OK, Quad(60 + step, 60, 124, 124, 50, 0xFF40FF40)); // the moving glow, behind
        EXPECT_EQ(D3D_OK, Quad(40, 94, 112, 118, -20, label)); // a nearer label
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        EXPECT_TRUE(platform::ReadBackBuffer(device, 0, 0, kSize, kSize, pixels));
        device->Present(nullptr, nullptr, nullptr, nullptr);
        std::vector<platform::DrawTrace> trace;
        EXPECT_TRUE(platform::LastFrameTrace(device, trace));
        return KeptRuns(trace);
    };
    const DWORD label = 0xFFFFFFFF, otherLabel = 0xC080FF80;
    std::vector<uint32_t> drawn[7], kept;
    WithoutKeeping([&] {
        for (int step = 0; step < 7; ++step)
            EXPECT_EQ("", frame(step, step < 4 ? label : otherLabel, drawn[step]));
    });
    const std::string panel = "a run of still shapes 3 draws: ", labelRun = "a run of still shapes 1 draws: ";
    const std::string keep = "drawn into the kept tail, ", put = "kept tail put back";
    const struct
    {
        DWORD label;
        std::string runs;
    } frames[] = {{label, ""},
                  {label, ""},
                  {label, panel + keep + panel + put + ", " + labelRun + keep + labelRun + put},
                  {label, panel + put + ", " + labelRun + put},
                  {otherLabel, panel + put},
                  {otherLabel, panel + put},
                  {otherLabel, panel + put + ", " + labelRun + keep + labelRun + put}};
    for (int step = 0; step < 7; ++step)
    {
        SCOPED_TRACE(step);
        EXPECT_EQ(frames[step].runs, frame(step, frames[step].label, kept));
        int wrong = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            wrong += !NearRgb(drawn[step][i], kept[i], 2);
        EXPECT_EQ(0, wrong);
    }
    EXPECT_NE(drawn[3], drawn[4]);
    shape->Release();
}

// A glow added over a bright moving layer saturates there, and a shape laid "over" it
// afterwards covers part of the saturated light: the window clamps between the two, which
// a copy of the two composed apart from the layer cannot do. Such an added shape is drawn
// as asked in its place, every frame, and the picture stays within 2 of no keeping.
TEST_F(GLDeviceTest, AnAddedGlowOverABrightMovingLayerIsNotKept)
{
    auto frame = [&](int step, std::vector<uint32_t>& pixels) {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        ClearAll(0xFF102030);
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(D3D_OK, Quad(4 + step, 4, 100 + step, 120, 0, 0xFFE0E0E0)); // the bright moving layer
        EXPECT_EQ(D3D_OK, Quad(10, 10, 90, 90, 0, 0x80404040)); // a still panel
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        EXPECT_EQ(D3D_OK, Quad(20, 20, 80, 80, 0, 0xC0C0C0C0)); // the glow, saturating
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(D3D_OK, Quad(30, 30, 70, 70, 0, 0x80000000)); // a shade over part of it
        EXPECT_TRUE(platform::ReadBackBuffer(device, 0, 0, kSize, kSize, pixels));
        device->Present(nullptr, nullptr, nullptr, nullptr);
        std::vector<platform::DrawTrace> trace;
        EXPECT_TRUE(platform::LastFrameTrace(device, trace));
        return trace;
    };
    std::vector<uint32_t> drawn[5], kept;
    WithoutKeeping([&] {
        for (int step = 0; step < 5; ++step)
            frame(step, drawn[step]);
    });
    for (int step = 0; step < 5; ++step)
    {
        SCOPED_TRACE(step);
        frame(step, kept);
        int wrong = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            wrong += !NearRgb(drawn[step][i], kept[i], 2);
        EXPECT_EQ(0, wrong);
    }
}
