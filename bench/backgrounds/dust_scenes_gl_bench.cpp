// What a frame of a dusty scene's background costs the software rasteriser on the OpenGL
// backend (process CPU time, its threads included, per frame of a 640 x 480 or 800 x 600
// back buffer): the museum's painting, dust and flare rays, or the treasury's picture,
// dust and sun rays, with the dust drawn as its layers' pieces (tile 0) or composed into
// its tile and laid over the screen (tile 1; in the treasury through the sun rays' light
// picture, in one pass). KeptDustFrame: the museum with its dust slowed twentyfold,
// kept in a picture of the window's size (kept 1) or composed each frame (kept 0). Run
// by hand:
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 build/bench/bench_backgrounds --benchmark_filter=DustFrame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "backgrounds/BackgroundManager.h"
#include "engine/RefPtr.h"
#include "platform/d3d8/backend.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h" // CUV
#include "tests/support/offscreen_device.h"

namespace {

void DustFrame(benchmark::State& state, int32_t scene, bool slowKept = false)
{
    if (!std::getenv("SDL_VIDEODRIVER"))
    {
        state.SkipWithError("needs SDL_VIDEODRIVER=offscreen");
        return;
    }
    platform::SetPresentPacing(false);
    const int width = int(state.range(1)), height = width * 3 / 4;
    auto screen = std::make_unique<test_support::OffscreenDevice>(width, height);
    if (!screen->Ready())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const std::string game = std::string(ORB_GAME_DIR) + "/";
    CRefPtr<CSpriteList> list(new CSpriteList(screen->device, screen->vertexBuffer, screen->indexBuffer));
    CRefPtr<CBackgroundManager> manager(new CBackgroundManager());
    manager->SetResources(screen->device, screen->vertexBuffer, screen->indexBuffer);
    manager->SetSharedResources(list, {}, {}, {}, {}, {}, {}, {}, {}, {});
    manager->LoadSettings((game + "Data/Config/Background.cfg").c_str());
    manager->Init(game + "Data/Gfx/");
    manager->enabled = 1;
    manager->SetScene(scene);
    manager->Museum().dustThroughTile = state.range(0) != 0;
    manager->Treasury().dustThroughTile = state.range(0) != 0;
    if (slowKept)
    {
        manager->Museum().dustThroughTile = true;
        manager->Museum().dustKept = state.range(0) != 0;
        for (CUV& v : manager->Museum().dustVelocities)
            v = {v.u / 20.0f, v.v / 20.0f};
    }
    // The game's renderer filters both stages.
    for (DWORD stage = 0; stage < 2; ++stage)
    {
        screen->device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        screen->device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    }
    for (auto _ : state)
    {
        manager->Update(1.0f / 60.0f);
        screen->BeginRendererFrame();
        benchmark::DoNotOptimize(manager->Render());
        screen->EndScene();
        screen->Present();
    }
    manager.Reset();
    list.Reset();
    screen.reset();
}

// Both scenes measured alike: DustFrame/museum/... and DustFrame/treasury/...
void DustFrameArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"tile", "width"})->ArgsProduct({{0, 1}, {640, 800}})->MeasureProcessCPUTime()->Unit(
        benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(DustFrame, museum, CBackgroundManager::kSceneMuseum)->Apply(DustFrameArgs);
BENCHMARK_CAPTURE(DustFrame, treasury, CBackgroundManager::kSceneTreasury)->Apply(DustFrameArgs);

void KeptDustFrameArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kept", "width"})->ArgsProduct({{0, 1}, {640, 800}})->MeasureProcessCPUTime()->Unit(
        benchmark::kMillisecond);
}

void KeptDustFrame(benchmark::State& state)
{
    DustFrame(state, CBackgroundManager::kSceneMuseum, true);
}
BENCHMARK(KeptDustFrame)->Apply(KeptDustFrameArgs);

} // namespace
