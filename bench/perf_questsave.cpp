// perf_questsave <player folder> <level> [score [gems left [seconds left]]]: the
// performance scripts' helper. Writes the player's quest save as if the levels before
// <level> had been won and the player stood in the shop before it, and marks the player a
// veteran whose tutorials are done, so that continuing the quest leads into that level. A
// quest score of 500000 or more earns the score trophy as soon as the level's board first
// rests: the Hall of Trophies opens over the level. With the gems left to collect given,
// the quest save stands inside the level instead (the first autosave still at the shop
// before it), its board a still one (no line to break, one move to make), and continuing
// resumes it there: with none left the level is won as its board first rests. (A save
// inside a level with no board is the level's start, which Continue lays afresh from the
// level's file: its gems left would not count.) With the seconds left on its clock given
// too, nothing falls to hold the clock: left alone, the level is lost to the clock that
// many seconds after it takes input, and the quest goes back to the shop before it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "saves/CounterBlock.h"
#include "saves/Profiles.h"
#include "saves/QuestLength.h"
#include "saves/QuestSave.h"
#include "screens/ShopItems.h"

namespace {

// Colour + 1 of each token, one row per line: no three of a colour in a line, and one
// swap that makes one (the first column's first two tokens: three 3s in the first row),
// so that the board neither breaks anything by itself nor is shuffled for want of a move.
const char* const kStillBoard[CQuestSave::kGridSize] = {
    "13345671",
    "34567123",
    "56712345",
    "71234567",
    "23456712",
    "45671234",
    "67123456",
    "12345671",
};

void LayStillBoard(CQuestSave& record)
{
    for (int row = 0; row < CQuestSave::kGridSize; ++row)
        for (int column = 0; column < CQuestSave::kGridSize; ++column)
            record.grids[0][size_t(row)][size_t(column)] = kStillBoard[row][column] - '0';
}

} // namespace

int main(int argc, char** argv)
{
    const int level = argc >= 3 && argc <= 6 ? std::atoi(argv[2]) : 0;
    if (level < 2 || level > kLastLevel)
    {
        std::fprintf(stderr,
                     "usage: perf_questsave <player folder> <level 2..%d> [quest score [gems left [seconds left]]]\n",
                     kLastLevel);
        return 1;
    }
    const std::string folder = argv[1];
    CQuestSave record;
    record.level = level - 1;
    record.resumePoint = CQuestSave::kResumeShop;
    record.lives = 2;
    record.remainingTime = 240.0f;
    record.gemsToCollect = record.gemsToPlace = 5 * level;
    if (argc >= 4)
        record.counters.questTotals.SetInt(std::atoi(argv[3]), kCounterScore);
    CShopItemTable items;
    items.UnlockForLevel(level);
    for (size_t i = 0; i < record.shopValues.size(); ++i)
        record.shopValues[i] = items.limits[i] >= 0 ? 0 : -1;
    if (!record.Save((folder + "/QuestAS1.sav").c_str()))
        return 1;
    if (argc >= 5)
    {
        record.level = level;
        record.resumePoint = CQuestSave::kResumeInLevel;
        record.gemsToCollect = std::atoi(argv[4]);
        LayStillBoard(record);
    }
    if (argc == 6)
        record.remainingTime = static_cast<float>(std::atof(argv[5]));
    if (!record.Save((folder + "/Quest.sav").c_str()))
        return 1;
    CPlayerSettings settings(folder.substr(folder.find_last_of('/') + 1));
    settings.Load(folder);
    settings.veteran = 1;
    settings.questTutorial = 0;
    for (int32_t& seen : settings.tipsSeen)
        seen = 1;
    return settings.Save(folder) ? 0 : 1;
}
