// What a player sees on a board of the treasury at 640 x 480: a level laid out with
// every line-of-four bonus on a token of every colour (and a row of gems), at each of
// the bonuses' strengths, played from the quest's shop as a player reaches it. The
// frame is saved to look at ("board_bonuses_level<n>.png") and read back: every cell
// must read as its token's colour, whatever bonus rides on the token.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "backgrounds/BackgroundManager.h"
#include "bonuses/Bonus.h"
#include "bonuses/BonusManager.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game_harness.h"
#include "ui/CommandIds.h"
#include "hud/QuestLayout.h"
#include "quest_script.h"
#include "saves/QuestSave.h"
#include "screens/Shop.h"
#include "tests/support/token_hues.h"

namespace fs = std::filesystem;

// Named: the test files are compiled a few to a unit.
namespace looks
{

const char kPlayer[] = "Looker";
const int kLevel = 30; // the treasury's first level

// Row r holds colour (c + 2r) mod 7 in column c: no line and no move, every colour in
// every row and in the last column. Rows 0 to 5 carry one bonus kind each on columns
// 0 to 6 (the last column is bare), row 6 carries gems; the bottom row is bare and
// holds the board's one move.
const int kKindOfRow[6] = {kBonusTNT, kBonusScore, kBonusTime, kBonusFlash, kBonusSolidarity, kBonusAdviser};
const char* const kKindName[8] = {"", "gem", "TNT", "flash", "time", "adviser", "score", "solidarity"};
const char kBottomRow[] = "11213456";

int ColourAt(int column, int row)
{
    return row == 7 ? kBottomRow[column] - '0' : (column + 2 * row) % 7;
}

// Every bonus of the level at the given strength.
std::string LevelFile(int bonusLevel)
{
    std::ostringstream s;
    s << "# Every bonus on every colour.\nGEMSCOUNT 500\nSET { 0 1 2 3 4 5 6 }\nSTEEL 0 0\nLOCK 0 0\nBEGIN {\n";
    for (int r = 0; r < 8; ++r)
    {
        s << "  \"";
        for (int c = 0; c < 8; ++c)
            s << ColourAt(c, r);
        s << "\"\n";
    }
    s << "}\nBONUS {\n";
    for (int digit = 0; digit < 6; ++digit)
        s << "  LEVEL " << digit << " " << bonusLevel << "\n";
    for (int r = 0; r < 8; ++r)
        s << "  \"" << (r < 6 ? std::string(7, char('0' + r)) + "-" : std::string(8, '-')) << "\"\n";
    s << "}\nGEMS {\n";
    for (int r = 0; r < 8; ++r)
        s << "  \"" << (r == 6 ? "ggggggg-" : "--------") << "\"\n";
    s << "}\n";
    return s.str();
}

// The build's game folder made of links, with the level replaced.
std::string GameFolderWithLevel(const std::string& name, int bonusLevel)
{
    const fs::path source(ORB_GAME_DIR);
    const fs::path target = fs::path(::testing::TempDir()) / name;
    fs::remove_all(target);
    const std::string level = "Data/Lvl/l" + std::to_string(kLevel) + ".lvl";
    for (const auto& entry : fs::recursive_directory_iterator(source))
    {
        const fs::path relative = fs::relative(entry.path(), source);
        if (entry.is_directory())
            fs::create_directories(target / relative);
        else if (relative.generic_string() != level)
            fs::create_symlink(entry.path(), target / relative);
    }
    std::ofstream(target / level, std::ios::binary) << LevelFile(bonusLevel);
    return target.string();
}

bool MainMenu(CGame& g)
{
    return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu");
}

bool BoardAtRest(CGame& g)
{
    if (!g.flow.In(kStatePlaying, kSubStateNormalPlay) || !g.Board()->InputOpen() || g.LevelNumber() != kLevel ||
        !g.Board()->IsIdle(true))
        return false;
    const CRefPtr<CBonusManager>& bonuses = g.Board()->BonusManager();
    return bonuses && bonuses->AllPlaced();
}

// What the script saw: the scene behind the board and the board's layout.
struct Looked
{
    bool finished = false;
    std::string stuck;
    int32_t scene = 0;
    CQuestLayout layout;
};

// Continues the quest from the shop to the level, as a player would, and saves the
// frame two seconds after the board has come to rest.
Looked LookAtTheBoard(GameHarness& h, const std::string& shot)
{
    Looked looked;
    int restingSince = 0;
    QuestScript script(h);
    script.Add({"main menu", MainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    script.Add({"continue", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "StartQuest", kIdContinueQuest); }});
    script.Add({"shop",
                [](CGame& g) {
                    return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop");
                },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map",
                [](CGame& g) {
                    return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) &&
                           QuestScript::FormShown(g, "Map");
                },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
    // The bonuses have landed and the level's title has gone.
    script.Wait("the board at rest", [&](CGame& g) {
        if (!BoardAtRest(g))
            return (restingSince = 0) != 0;
        restingSince = restingSince ? restingSince : h.Tick();
        return h.Tick() - restingSince >= 100;
    });
    script.Add({"looked at", [](CGame&) { return true; }, [&](GameHarness& g) {
                    looked.scene = g.Game()->Backgrounds()->currentScene;
                    looked.layout = g.Game()->QuestLayout();
                    g.SaveFrameAt(g.Tick() + 1, shot);
                    g.CloseWhen([&shot](GameHarness& gh) { return gh.frames.count(shot) > 0; });
                }});
    looked.finished = script.Run(6000) == 0 && script.Finished();
    looked.stuck = script.Stuck();
    return looked;
}

// Each bonus cell and what it reads as, one line each; `wrong` counts the cells that
// read as another colour than their token's. The bare tokens of the last column, one
// of each colour, tell what each colour reads as on this board.
std::string ReadTheBonuses(const GameHarness::Frame& frame, const CQuestLayout& layout, int& wrong)
{
    const token_hues::BoardPicture board{frame.pixels,  frame.width,      frame.height,      layout.boardX,
                                         layout.boardY, layout.cellWidth, layout.cellHeight, layout.radius};
    std::array<token_hues::CellReading, 7> bare{};
    for (int r = 0; r < 7; ++r)
        bare[size_t(ColourAt(7, r))] = board.Read(7, r);
    const token_hues::Palette palette = token_hues::Palette::From(bare);
    std::ostringstream table;
    wrong = 0;
    for (int colour = 0; colour < 7; ++colour)
        if (palette.Classify(bare[size_t(colour)]) != colour)
        {
            table << "a bare " << token_hues::kColourName[colour] << " token reads as another colour\n";
            ++wrong;
        }
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
        {
            const int colour = ColourAt(c, r);
            const int read = palette.Classify(board.Read(c, r));
            table << kKindName[r < 6 ? kKindOfRow[r] : kBonusGem] << " on " << token_hues::kColourName[colour]
                  << ": reads as " << (read >= 0 ? token_hues::kColourName[read] : "nothing") << "\n";
            wrong += read != colour;
        }
    return table.str();
}

} // namespace looks

// The bonuses' strength, 0 to 3: each has pictures of its own.
class TreasuryBoardLooks : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(BonusLevels, TreasuryBoardLooks, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

TEST_P(TreasuryBoardLooks, EveryBonusLetsItsTokensColourShow)
{
    const int bonusLevel = GetParam();
    GameHarness h(looks::GameFolderWithLevel("looks_bonus_level" + std::to_string(bonusLevel), bonusLevel));
    h.DrawEvery(8);
    SaveQuestInShop(h, looks::kPlayer, looks::kLevel - 1, kShopAsPlayed, [](CQuestSave& record) { record.stars = 0; });
    const std::string shot = fs::absolute("board_bonuses_level" + std::to_string(bonusLevel) + ".png").string();
    const looks::Looked looked = looks::LookAtTheBoard(h, shot);
    ASSERT_TRUE(looked.finished) << "stuck at: " << looked.stuck;
    ASSERT_EQ(1u, h.frames.count(shot));
    EXPECT_EQ(CBackgroundManager::kSceneTreasury, looked.scene);
    ASSERT_EQ(640, h.frames[shot].width);
    int wrong = 0;
    const std::string table = looks::ReadTheBonuses(h.frames[shot], looked.layout, wrong);
    EXPECT_EQ(0, wrong) << table;
}
