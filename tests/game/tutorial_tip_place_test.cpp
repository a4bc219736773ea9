// The tips that ask for a swap leave the swap in sight: on the shipped Tutorial form
// and the levels' own boards, the note of every such tip stays clear of the swap's
// two cells, of the line of tokens the swap makes and of the pointers over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "tests/game/game_with_board.h"
#include "tests/screens/interface_fixture.h"
#include "ui/KMStatic.h"

namespace {

using namespace screens_test;

class TutorialTipPlace : public ShippedInterfaceTest
{
protected:
    void SetUp() override
    {
        MakeShippedInterface(TestName());
        if (IsSkipped())
            return;
        ASSERT_EQ(1, ui->Load(folders, layout, params));
        game.reset(new CGame(CRefPtr<CRenderer>()));
        game->AdoptForTest(CRefPtr<CPlayerSettings>(new CPlayerSettings("Ada")));
        caps = FitOutForPlay(*game);
        game->AdoptForTest(ui);
        game->Folders().levels = ORB_DATA_SRC_DIR "/Data/Lvl/";
    }

    // The level's own board, laid out and settled as its start lays it out.
    void LayOut(int level, const char* file)
    {
        CPlayField& board = *game->Board();
        board.Reset(CPlayField::kPlayNormal);
        board.SetupLevelRules(level);
        ASSERT_EQ(1, board.LoadLevel(file));
        board.RequestFill(CPlayField::kFillLevel);
        for (int i = 0; i < 400 && !board.IsIdle(true); ++i)
            board.Update(0.05f, -999.0f, -999.0f);
        ASSERT_TRUE(board.IsIdle(true));
        board.ClearEvents();
    }

    // The cells of the line of three or more that the swap of a and b makes.
    std::vector<std::pair<int, int>> LineOf(int c1, int r1, int c2, int r2) const
    {
        const CPlayField& board = *game->Board();
        auto colour = [&](int c, int r) {
            if (c == c1 && r == r1)
                c = c2, r = r2;
            else if (c == c2 && r == r2)
                c = c1, r = r1;
            if (c < 0 || r < 0 || c >= 8 || r >= 8 || !board.Cells()[size_t(r)][size_t(c)])
                return -1;
            return int(board.Cells()[size_t(r)][size_t(c)]->colour);
        };
        std::vector<std::pair<int, int>> line;
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r)
            {
                const int k = colour(c, r);
                const bool across = k >= 0 && ((colour(c - 1, r) == k && colour(c + 1, r) == k) ||
                                               (colour(c - 1, r) == k && colour(c - 2, r) == k) ||
                                               (colour(c + 1, r) == k && colour(c + 2, r) == k));
                const bool down = k >= 0 && ((colour(c, r - 1) == k && colour(c, r + 1) == k) ||
                                             (colour(c, r - 1) == k && colour(c, r - 2) == k) ||
                                             (colour(c, r + 1) == k && colour(c, r + 2) == k));
                if (across || down)
                    line.push_back({c, r});
            }
        return line;
    }

    CInterface::TipRect CellRect(int c, int r) const
    {
        const CPlayField& board = *game->Board();
        const Vec3 at = board.CellToScreen(c, r, true);
        const float w = board.CellWidth() / 2, h = board.CellHeight() / 2;
        return {at.x - w, at.y - h, at.x + w, at.y + h};
    }

    std::unique_ptr<CGame> game;
    CRefPtr<CCapsManager> caps;
};

TEST_F(TutorialTipPlace, EveryTipWithASwapLeavesItsCellsItsLineAndItsPointersInSight)
{
    struct Case
    {
        const char* name;
        int level;
        const char* file;
        TutorialTip tip;
        int page, c1, r1, c2, r2;
    } cases[] = {
        {"1-1", 1, "l1.lvl", TutorialTip::Base, CPlayField::kTipBasePageMessage, 3, 4, 4, 4},
        {"1-2 first", 2, "l2.lvl", TutorialTip::Bonus, CPlayField::kTipBonusPageFirst, 1, 5, 2, 5},
        {"1-2 second", 2, "l2.lvl", TutorialTip::Bonus, CPlayField::kTipBonusPageSecond, 5, 4, 6, 4},
        {"totem first", 6, "Totem.lvl", TutorialTip::Totem, CPlayField::kTipTotemPageFirst, 1, 6, 2, 6},
        {"totem second", 6, "Totem.lvl", TutorialTip::Totem, CPlayField::kTipTotemPageSecond, 5, 4, 6, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayOut(c.level, c.file);
        if (HasFatalFailure())
            return;
        const std::vector<std::pair<int, int>> line = LineOf(c.c1, c.r1, c.c2, c.r2);
        ASSERT_GE(line.size(), 3u) << "the level lays out the tip's swap";
        game->ShowTutorialStep(c.tip, c.page);
        const CInterface::TipRect note = ui->TipNoteRect();
        ASSERT_GT(note.right - note.left, 0.0f);
        std::vector<std::pair<int, int>> cells = line;
        cells.push_back({c.c1, c.r1});
        cells.push_back({c.c2, c.r2});
        for (const auto& [col, row] : cells)
            EXPECT_FALSE(note.Overlaps(CellRect(col, row))) << "covers cell " << col << ", " << row;
        const std::vector<CInterface::TipRect> pointers = ui->TipPointerRects();
        EXPECT_GE(pointers.size(), 3u) << "the arrow, the swap-these and the click-here pointers show";
        for (const CInterface::TipRect& p : pointers)
            EXPECT_FALSE(note.Overlaps(p)) << "under a pointer at " << p.left << ", " << p.top;
        // The note stays on the board.
        const CPlayField& board = *game->Board();
        EXPECT_GE(note.left, board.Origin()[0] - 1.0f);
        EXPECT_LE(note.right, board.Origin()[0] + 8 * board.CellWidth() + 1.0f);
        EXPECT_LE(note.top, board.Origin()[1] + 1.0f);
        EXPECT_GE(note.bottom, board.Origin()[1] - 8 * board.CellHeight() - 1.0f);
    }
}

// A wrong swap's tip shows on the note that the swap tips use: the note carries the
// wrong swap's own text, never the text of the tip shown before it.
TEST_F(TutorialTipPlace, TheWrongSwapTipShowsItsOwnTextOnTheNote)
{
    LayOut(1, "l1.lvl");
    if (HasFatalFailure())
        return;
    game->ShowTutorialStep(TutorialTip::Base, CPlayField::kTipBasePageMessage);
    game->ShowTutorialStep(TutorialTip::Wrong, 0);
    CRefPtr<CKMWindow> note = ui->Widget(FormId::Tutorial, 100);
    ASSERT_TRUE(note);
    char wrong[256] = "";
    GetStringById(kStringTipWrong, wrong, sizeof(wrong));
    // The label keeps the text as laid out: its line breaks and spaces aside, the same.
    auto letters = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }), s.end());
        return s;
    };
    EXPECT_EQ(letters(wrong), letters(static_cast<CKMStatic*>(note.Get())->MainText()->text));
}

}  // namespace
