// Steps the quest runs of several files share: a level being played, a new quest through
// its story into level 1, a saved quest continued through its shop (and the map) into
// the next level, and where a continued quest lands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

class CGame;
class GameHarness;
class QuestScript;

// Named: the test build compiles these files in one unit with the other runs, whose own
// helpers may have the same names.
namespace quest_run {

// Level `level` is being played and its board takes the player's moves.
bool Playing(CGame& g, int level);

// Menus, a new quest (not the hard one a veteran is offered), its story pages paged
// through, and level 1 until its board rests.
void NewQuestIntoLevelOne(QuestScript& script, GameHarness& h, const std::string& prefix);

// The main menu's Quest, then the saved quest's dialog and its Continue.
void ContinueSavedQuest(QuestScript& script);

// Menus, the saved quest's dialog, continue, and the shop, where the free star goes on
// the gem-count upgrade; then `spent` runs.
void ContinueAndSpendTheStar(QuestScript& script, const std::string& prefix, std::function<void(GameHarness&)> spent);

// Menus, the saved quest's dialog, continue, the shop, the map, and the next level.
void ContinueIntoLevel(QuestScript& script, int level, const std::string& prefix,
                       std::function<void(CGame&)> beforeLevel = nullptr);

// Where a continued quest finds the player, and what they have.
struct Standing
{
    int subState = 0;
    int level = 0;
    int score = -1;
    int stars = -1;
    int lives = -1;
    int gemTotal = -1;
    int gemsShown = -1;
    // The lives panel: the life icons shown and the counter's number (-1: none read).
    int iconsShown = -1;
    int livesCounter = -1;
    // The sand glass's fill level (0 empty, 1 full).
    double glass = -1.0;
    // The level's clock: the seconds left, and the seconds it starts with.
    float clockLeft = -1.0f;
    float clockFull = -1.0f;
};
Standing Look(CGame& game);

// The life icons the quest panel shows, and the number its lives counter reads.
int IconsShown(CGame& game);
int LivesCounter(CGame& game);

// Where a continued quest lands: a bonus level (at its rules or in play), the shop or a
// level in play.
bool Landed(CGame& g);

// Continue, and a look at where the player lands (later steps may take them further).
void ContinueAndNote(QuestScript& script, Standing& found);

// The game started again on the same folder: Continue, then where the player lands.
Standing ContinueAndLook(GameHarness& h);

// A quest saved in the shop after level `level - 1` with the quest score `score`, the shop
// after the level before kept as the second autosave (its score `beforeScore`), no star
// free in either, and the options naming `player`: a loss in `level` has both to go back to.
void SaveTwoShops(GameHarness& h, const std::string& player, int level, int32_t score, int32_t beforeScore);

// The life-lost box of a loss is up.
bool LossBoxShown(CGame& g);

// Waits, holding the frame, until the file layer's writer thread has made the file's
// queued write (crt::WriteFileAtomicLater): a step whose premise is what the writer did
// waits for the writer itself, however slow a busy machine makes it, not for a count of
// frames; and as no frame passes meanwhile, the steps after it come at the same frames
// whatever the machine's pace. False when the write is still queued after a minute.
bool AwaitLaterWrite(const std::filesystem::path& file);

// A folder's files by name, as they stand: taken at a moment, and put back so that a start
// on the folder is a start after a crash or a lost display at that moment.
using Files = std::map<std::string, std::string>;
Files TakeFolder(const std::filesystem::path& folder);
void PutFolderBack(const std::filesystem::path& folder, const Files& files);

}  // namespace quest_run
