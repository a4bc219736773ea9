// Taking the quest record in play: the frame a board settles copies the game's quest
// state (counters, clock, lives, gems, the board's tokens) into the record in memory.
// It runs once a move, on top of that frame's work, so it must stay far below a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "board/Cap.h"
#include "board/CapsManager.h"
#include "board/Level.h"
#include "board/LevelParams.h"
#include "field/PlayField.h"
#include "game/GameFlow.h"
#include "game/GameParts.h"
#include "game/QuestKeeper.h"
#include "hud/QuestLayout.h"
#include "platform/crt.h"
#include "platform/d3d8/backend.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/Trophies.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "tests/support/recording_screen.h"

namespace
{

// A full board at rest in a level of the quest, and the keeper that takes its record.
struct RestingLevel : test_support::RecordingScreen
{
    RestingLevel() : RecordingScreen(640, 480)
    {
        crt::srand(17);
        caps = CRefPtr<CCapsManager>(new CCapsManager(device, vertexBuffer, indexBuffer));
        rules.Set(kGameModeQuest, 6);
        board = CRefPtr<CPlayField>(new CPlayField(caps, &layout, nullptr, &rules, &fillRate));
        board->Reset(CPlayField::kPlayNormal);
        board->SetColourSet({0, 1, 2, 3, 4, 5, 6});
        CPlayFieldTestState(*board).SetSteel(0.0f, board->SteelCount());
        board->SetLevel(CRefPtr<CLevel>(new CLevel()));
        board->RequestFill(CPlayField::kFillLevel);
        for (int i = 0; i < 600 && !(board->FillPending() == 0 && board->IsIdle(true)); ++i)
            board->Update(1.0f / 60.0f, 0.0f, 0.0f);
        board->ClearEvents();
        flow.Enter(kStatePlaying, kSubStateNormalPlay, kPhaseStart);
        keeper.reset(new CQuestKeeper(QuestKeeperParts{playersFolder, player, trophies, shop, hiscores, board, rules,
                                                       clock, quest, flow, nullptr, nullptr, nullptr}));
        keeper->QuestBegins();
        keeper->LevelBegins();
    }

    ~RestingLevel()
    {
        keeper.reset();
        board.Reset();
        caps.Reset();
        platform::UseGLBackend();
    }

    CRefPtr<CCapsManager> caps;
    CQuestLayout layout;
    CLevelParams rules;
    float fillRate = 0.0f;
    std::string playersFolder;
    CRefPtr<CPlayerSettings> player;
    CRefPtr<CTrophies> trophies{new CTrophies()};
    CRefPtr<CShop> shop{new CShop()};
    CHiscoresTable hiscores;
    CRefPtr<CPlayField> board;
    CLevelClock clock;
    CQuestProgress quest;
    CGameFlow flow;
    std::unique_ptr<CQuestKeeper> keeper;
};

// The record taken as a settled board takes it, the shop's part with it once a level.
void BM_QuestRecordTaken(benchmark::State& state)
{
    RestingLevel level;
    for (auto _ : state)
    {
        level.keeper->RefreshInPlay();
        benchmark::DoNotOptimize(level.keeper->Record());
    }
    int tokens = 0;
    for (const auto& row : level.board->Cells())
        for (const CRefPtr<CCap>& token : row)
            tokens += token ? 1 : 0;
    state.counters["tokens"] = tokens;
}
BENCHMARK(BM_QuestRecordTaken);

} // namespace
