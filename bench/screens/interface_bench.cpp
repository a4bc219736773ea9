// The interface's start-up and per-frame costs with the shipped screens: reading the
// texture catalogue and building the 26 forms (part of the game's start-up), and one
// frame of fades and pointer routing with the play screen shown.
#include "board/LevelParams.h"
#include "engine/DataFolders.h"
#include "engine/Log.h"
#include "platform/d3d8/backend.h"
#include "render/Device.h"
#include "render/Font.h"
#include "screens/Interface.h"
#include "hud/QuestLayout.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Runs a device, buffers and data folders the way the game sets them up, against the recording
// backend at 640 by 480. The player folder is placed under the temp directory.
struct Host
{
    Host()
    {
        SetLogFile((std::filesystem::temp_directory_path() / "interface_bench.log").string().c_str());
        // The backend is chosen before Direct3DCreate8, so the device is created on it.
        platform::UseRecordingBackend();
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        device = CRefPtr<CDevice>(new CDevice(d3d, 0));
        device->Create(640, 480, D3DFMT_X8R8G8B8, false, false, nullptr, D3DFMT_D16, 1, D3DMULTISAMPLE_NONE,
                       D3DSWAPEFFECT_DISCARD, 0);
        vertices = device->CreateVertexBuffer(65536, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kVertexFormat,
                                              D3DPOOL_DEFAULT);
        indices = device->CreateIndexBuffer(65536, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                            D3DPOOL_DEFAULT);
        folders.graphics = ORB_GAME_DIR "/Data/Gfx/";
        folders.forms = ORB_GAME_DIR "/Data/Forms/";
        folders.texts = ORB_GAME_DIR "/Data/Txt/";
        folders.players = (std::filesystem::temp_directory_path() / "interface_bench_players/").string();
        layout.Load(ORB_GAME_DIR "/Data/Config/Skin.cfg");
        // The fonts have no texture; only their size fields are set, in the order 32, 20, 48 that
        // the interface receives them.
        for (int size : {32, 20, 48})
        {
            CRefPtr<CFont> font(new CFont(CRefPtr<CTexture>()));
            font->header[3] = uint32_t(size);
            font->headerFloat3 = float(size);
            fonts.push_back(font);
        }
    }
    // The buffers go before the device, and the Direct3D object is released last.
    ~Host()
    {
        indices.Reset();
        vertices.Reset();
        device.Reset();
        if (d3d)
            d3d->Release();
    }
    // Each call builds a fresh text set and interface, while sharing the same device, buffers and
    // fonts.
    CRefPtr<CInterface> Make()
    {
        CRefPtr<CTextSet> texts(new CTextSet(device, vertices, indices));
        return CRefPtr<CInterface>(new CInterface(nullptr, device, vertices, indices, texts, fonts));
    }

    IDirect3D8* d3d = nullptr;
    CRefPtr<CDevice> device;
    CRefPtr<CVertexBuffer> vertices;
    CRefPtr<CIndexBuffer> indices;
    CDataFolders folders;
    CQuestLayout layout;
    CLevelParams params;
    std::vector<CRefPtr<CFont>> fonts;
};

// One generated picture stands for the whole data folder; without it the benchmark is skipped with
// an error.
bool HaveData(benchmark::State& state)
{
    if (std::filesystem::exists(ORB_GAME_DIR "/Data/Gfx/Buttons.png"))
        return true;
    state.SkipWithError("the game's pictures are not generated in this build");
    return false;
}

void LoadInterface(benchmark::State& state)
{
    if (!HaveData(state))
        return;
    Host host;
    for (auto _ : state)
    {
        // Emptying the device's texture list outside the timed region makes every Load read its
        // textures again, so each iteration measures a full load.
        state.PauseTiming();
        host.device->textures.clear();
        CRefPtr<CInterface> ui = host.Make();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ui->Load(host.folders, host.layout, host.params));
    }
}
BENCHMARK(LoadInterface)->Unit(benchmark::kMillisecond);

void FrameWithPlayScreen(benchmark::State& state)
{
    if (!HaveData(state))
        return;
    Host host;
    CRefPtr<CInterface> ui = host.Make();
    if (!ui->Load(host.folders, host.layout, host.params))
    {
        state.SkipWithError("the interface did not load");
        return;
    }
    // The play form fades in over two seconds, so the early iterations also time the fade.
    ui->FadeInForm(ui->Form(FormId::Quest), 2.0f);
    ui->SetCounter(0, 0);
    float x = -500.0f;
    int score = 0;
    for (auto _ : state)
    {
        // The pointer sweeps from -500 to 500 in steps of 3 and then wraps. The score grows by 25
        // each frame, and the gauge target follows it modulo 1000: a score of 1275 gives 0.275.
        x = x > 500.0f ? -500.0f : x + 3.0f;
        score += 25;
        ui->SetCounter(score, 1);
        ui->SetGaugeTarget(float(score % 1000) / 1000.0f);
        benchmark::DoNotOptimize(ui->Update(x, 0.0f, 1.0f / 60.0f));
    }
}
BENCHMARK(FrameWithPlayScreen);

} // namespace
