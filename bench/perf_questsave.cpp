// perf_questsave <player folder> <level> [score [gems left]]: the performance scripts'
// helper. Writes the player's quest save as if the levels before <level> had been won and
// the player stood in the shop before it, and marks the player a veteran whose tutorials
// are done, so that continuing the quest leads into that level. A quest score of 500000 or
// more earns the score trophy as soon as the level's board first rests: the Hall of
// Trophies opens over the level. With the gems left to collect given, the quest save
// stands inside the level instead (the first autosave still at the shop before it), and
// continuing resumes it there: with none left the level is won as its board first rests.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "saves/CounterBlock.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "screens/ShopItems.h"

int main(int argc, char** argv)
{
    const int level = argc >= 3 && argc <= 5 ? std::atoi(argv[2]) : 0;
    if (level < 2 || level > 41)
    {
        std::fprintf(stderr, "usage: perf_questsave <player folder> <level 2..41> [quest score [gems left]]\n");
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
    if (argc == 5)
    {
        record.level = level;
        record.resumePoint = CQuestSave::kResumeInLevel;
        record.gemsToCollect = std::atoi(argv[4]);
    }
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
