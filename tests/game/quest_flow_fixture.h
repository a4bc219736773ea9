// QuestFlow: a game object with a board, an interface without forms, the shop and the
// effects, and a player whose folder is the test's own, for the tests of the quest's
// logic without a window.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "board/CapsManager.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "platform/crt.h"
#include "saves/Profiles.h"
#include "tests/game/game_with_board.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/screens/screens_test_util.h"

// A game object with a board, an interface without forms, the shop and the effects,
// and a player whose folder is the test's own: enough for the quest's logic.
class QuestFlow : public ::testing::Test
{
protected:
    static constexpr float kStep = 0.05f;  // one frame of the play update, in seconds

    void SetUp() override
    {
        root = screens_test::TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        game.reset(new CGame(CRefPtr<CRenderer>()));
        game->Folders().players = root + "Players/";
        game->Folders().sharedGameData = root;
        // The high-score table lives in the test's folder too, as the game's in its shared
        // game data: with no path, a score entered would be a save refused for the whole run.
        game->Hiscores().path = root + "Game0.tbl";
        std::filesystem::create_directories(folder());
        game->AdoptForTest(CRefPtr<CPlayerSettings>(new CPlayerSettings("Ada")));
        game->LevelParams().Set(0, 1);
        caps = FitOutForPlay(*game);
        game->flow.SetSubState(kSubStateNormalPlay);
    }

    // A write refused in the test's folder (a folder in a file's place, the folder gone)
    // is kept by the file layer for the rest of the process: it goes with the test, or
    // every later test's save would try it again.
    void TearDown() override { crt::ForgetRefusedWrites(root.c_str()); }

    // Fills the board from the first level's file, as a level start and its first
    // frames do, and lets it settle.
    void FillBoard()
    {
        game->Folders().levels = ORB_DATA_SRC_DIR "/Data/Lvl/";
        CPlayField& board = *game->Board();
        board.Reset(CPlayField::kPlayNormal);
        board.SetupLevelRules(1);
        ASSERT_EQ(1, board.LoadLevel("l1.lvl"));
        board.RequestFill(CPlayField::kFillLevel);
        for (int i = 0; i < 400 && !board.IsIdle(true); ++i)
            board.Update(kStep, -999.0f, -999.0f);
        ASSERT_TRUE(board.IsIdle(true));
        board.ClearEvents();
    }

    // The first level's board filled and in play, a level begun on it with its clock at
    // 100 seconds: where a player's move is made.
    void StartPlay()
    {
        FillBoard();
        game->flow.Enter(kStatePlaying, kSubStateNormalPlay, kPhaseStart);
        game->Board()->OpenInput();
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
        game->PlayScreen().LevelStarts(false);
    }

    std::string folder() const { return root + "Players/Ada"; }
    std::string file(const char* name) const { return folder() + "\\" + name; }
    std::string path(const char* name) const { return folder() + "/" + name; }

    void WriteBytes(const char* name, size_t size)
    {
        std::ofstream out(path(name), std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7 + 3));
    }

    std::string ReadBytes(const char* name)
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void Event(int32_t code, int32_t arg = 0, float seconds = 0.0f)
    {
        CPlayFieldEvent e;
        e.code = code;
        e.arg = arg;
        e.seconds = seconds;
        game->Board()->PushEvent(e);
    }

    // Frames of the play update until `seconds` have passed.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep)
            game->Update(kStep);
    }

    std::string root;
    CRefPtr<CCapsManager> caps;
    std::unique_ptr<CGame> game;
};
