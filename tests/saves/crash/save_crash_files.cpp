/*
 * Writes one numbered round of a player's save files and reads them back to judge whether they
 * still agree. WriteRound stores the generation g several times: in the quest save and its
 * autosaves, settings flags, a high-score entry, trophies, best results and two option keys. Every
 * fourth round first ends the quest. CheckFiles runs each checker. It joins into one
 * newline-separated text each file that is missing, damaged or holds values from two rounds. It
 * returns the generation read from the high-score table.
 */
#include "save_crash_files.h"

#include <cstring>

#include "platform/win32.h"
#include "saves/BestResults.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/QuestLength.h"
#include "saves/QuestSave.h"
#include "saves/QuestSlots.h"
#include "saves/Trophies.h"
#include "platform/crt.h"

namespace save_crash {

namespace {

// Round scores start at this base, so a lower score means the round's entry is gone.
const uint32_t kTableBase = 1000000;
const int kBestLevels = 3;
// Every fourth round begins by ending the quest the rounds before played: its three
// files are deleted as the game does then.
bool EndsQuest(uint32_t g) { return g % 4 == 3; }

bool Exists(const std::string& path)
{
    FILE* f = crt::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// The shop after a level the quest has, told by the generation: a save names no level
// past the quest's last.
int32_t LevelOf(uint32_t g) { return 1 + static_cast<int32_t>(g % uint32_t(kLastLevel - 1)); }

// A quest record that says its generation twice, in fields that sit apart.
CQuestSave QuestOf(uint32_t g)
{
    CQuestSave record;
    record.resumePoint = CQuestSave::kResumeShop;
    record.status = CQuestSave::kStatusUnsaved;
    record.questId.Data1 = g;
    // The product is cut to 16 bits, and CheckQuest recomputes it with the same cast; for g =
    // 10000, 70000 becomes 4464.
    record.questId.Data3 = static_cast<uint16_t>(g * 7u);
    record.level = LevelOf(g);
    return record;
}

std::string CheckQuest(const std::string& path, bool mayBeMissing, uint32_t* generation)
{
    CQuestSave record;
    if (!record.Load(path.c_str()))
    {
        // A failed load is followed by a plain open, to tell a damaged file from a missing one.
        FILE* f = crt::fopen(path.c_str(), "rb");
        if (!f && mayBeMissing)
            return std::string();
        if (f)
            std::fclose(f);
        return path + ": " + (f ? "damaged" : "missing");
    }
    const uint32_t g = record.questId.Data1;
    // A third field that does not fit the generation in Data1 shows a record made from two rounds.
    if (record.questId.Data3 != static_cast<uint16_t>(g * 7u) || record.level != LevelOf(g))
        return path + ": fields of two versions";
    if (generation)
        *generation = g;
    return std::string();
}

std::string CheckSettings(const std::string& folder)
{
    // Every flag of one round has the same value: a mix of two rounds shows.
    CPlayerSettings settings("Ada");
    const std::string path = folder + "\\Settings.ini";
    FILE* f = crt::fopen(path.c_str(), "rb");
    if (!f)
        return path + ": missing";
    std::fclose(f);
    settings.Load(folder);
    const int32_t flag = settings.singleTutorial;
    // Each flag is compared with singleTutorial, so any one flag from another round makes them
    // differ.
    bool same = settings.veteran == flag;
    for (int32_t seen : settings.tipsSeen)
        same = same && seen == flag;
    return same ? std::string() : path + ": keys of two versions";
}

std::string CheckTable(const std::string& path, uint32_t* generation)
{
    CHiscoresTable table;
    if (!table.Load(path.c_str()))
        return path + ": damaged or missing";
    if (table.GetScore(0) < static_cast<int32_t>(kTableBase))
        return path + ": the round's score is gone";
    // The top entry's score minus the base gives the round that wrote it.
    if (generation)
        *generation = static_cast<uint32_t>(table.GetScore(0)) - kTableBase;
    return std::string();
}

// An ended quest leaves no autosave behind its deleted quest save: the next start
// would offer to continue it.
std::string CheckQuestEnd(const std::string& folder)
{
    // While the quest save exists, autosaves are expected and not checked here.
    if (Exists(QuestSlotPath(folder, kQuestSaveFile)))
        return std::string();
    for (const char* autosave : {kQuestAutosave1File, kQuestAutosave2File})
        if (Exists(QuestSlotPath(folder, autosave)))
            return QuestSlotPath(folder, autosave) + ": an autosave of an ended quest";
    return std::string();
}

// Every trophy holds the same level (the round's parity): a mix of two rounds shows.
std::string CheckTrophies(const std::string& path)
{
    CTrophies trophies;
    if (!trophies.Load(path.c_str()))
        return path + ": damaged or missing";
    for (int32_t level : trophies.levels)
        if (level != trophies.levels[0])
            return path + ": levels of two versions";
    return std::string();
}

std::string CheckBest(const std::string& path)
{
    CBestResults best(kBestLevels);
    if (!best.Load(path.c_str()))
        return path + ": damaged or missing";
    for (int level = 1; level <= kBestLevels; ++level)
        if (best.GetValue(level) != best.GetValue(1) || best.GetValue(1) < static_cast<int32_t>(kTableBase))
            return path + ": results of two versions";
    return std::string();
}

std::string CheckOptions(const std::string& path)
{
    if (!Exists(path))
        return path + ": missing";
    // The fallbacks -1 and -2 differ, so a missing key also reads as a mismatch.
    const int32_t a = static_cast<int32_t>(GetPrivateProfileIntA("Settings", "Width", -1, path.c_str()));
    const int32_t b = static_cast<int32_t>(GetPrivateProfileIntA("Settings", "Height", -2, path.c_str()));
    return a == b ? std::string() : path + ": keys of two versions";
}

bool WriteOthers(const std::string& root, uint32_t g)
{
    CTrophies trophies;
    // Trophy levels carry only g's parity, so consecutive rounds always differ.
    for (int32_t& level : trophies.levels)
        level = static_cast<int32_t>(g & 1u);
    bool ok = trophies.Save(TrophiesPath(root).c_str());

    CBestResults best(kBestLevels);
    for (int level = 1; level <= kBestLevels; ++level)
        best.SetResult(static_cast<int32_t>(kTableBase + g), level, "Ada");
    // The save is called before "&& ok", so it still runs after an earlier failure; the same order
    // keeps every later write in the chain.
    ok = best.Save(BestPath(root).c_str()) && ok;

    // The options go through the profile writer the game's display options use.
    const std::string number = std::to_string(g);
    const ProfileValue values[] = {{"Settings", "Width", number.c_str()}, {"Settings", "Height", number.c_str()}};
    return WritePrivateProfileValues(values, 2, OptionsPath(root).c_str()) != FALSE && ok;
}

}  // namespace

// root is expected to end in a separator, since nothing is inserted before the file names.
std::string PlayerFolder(const std::string& root) { return root + "Players/Ada"; }

// The game's own names, whose temporary files the start's sweep takes.
std::string TablePath(const std::string& root) { return root + "Game0.tbl"; }
std::string TrophiesPath(const std::string& root) { return PlayerFolder(root) + "\\Trophies.dat"; }
std::string BestPath(const std::string& root) { return root + "Sc.bst"; }
std::string OptionsPath(const std::string& root) { return root + "Options.ini"; }
// The three files written directly under root, as opposed to the player folder.
std::vector<std::string> RootFileNames() { return {"Game0.tbl", "Sc.bst", "Options.ini"}; }

bool WriteRound(const std::string& root, uint32_t g)
{
    const std::string folder = PlayerFolder(root);
    if (EndsQuest(g))
        DeleteQuestSaveFiles(folder, true);
    CQuestSave record = QuestOf(g);
    bool ok = record.Save(QuestSlotPath(folder, kQuestSaveFile).c_str());
    // On every third round autosave 1 is removed first, so the rotation also meets a missing
    // autosave.
    if (g % 3 == 0)
        crt::remove(QuestSlotPath(folder, kQuestAutosave1File).c_str());
    ok = RotateQuestAutosaves(folder) && ok;
    ok = record.Save(QuestSlotPath(folder, kQuestAutosave1File).c_str()) && ok;
    // Every third round, counting from 1, also takes a copy of the autosave.
    if (g % 3 == 1)
        ok = CopyQuestAutosave(folder) && ok;

    CPlayerSettings settings("Ada");
    const int32_t flag = static_cast<int32_t>(g & 1u);
    settings.veteran = settings.singleTutorial = settings.questTutorial = flag;
    for (int32_t& seen : settings.tipsSeen)
        seen = flag;
    ok = settings.Save(folder) && ok;

    CHiscoresTable table;
    // The table is loaded first so the new score joins the earlier rounds' entries.
    table.Load(TablePath(root).c_str());
    GUID id{};
    id.Data1 = 42;
    table.Insert(static_cast<int32_t>(kTableBase + g), "Ada", id);
    ok = WriteOthers(root, g) && ok;
    return table.Save() && ok;
}

std::string CheckFiles(const std::string& root, uint32_t* generation)
{
    const std::string folder = PlayerFolder(root);
    std::string problems;
    // All checks run even after a failure; the quest save and both autosaves may be missing, and
    // only the table check reports the generation.
    for (const std::string& p :
         {CheckQuest(QuestSlotPath(folder, kQuestSaveFile), true, nullptr),
          CheckQuest(QuestSlotPath(folder, kQuestAutosave1File), true, nullptr),
          CheckQuest(QuestSlotPath(folder, kQuestAutosave2File), true, nullptr), CheckQuestEnd(folder),
          CheckSettings(folder), CheckTrophies(TrophiesPath(root)), CheckBest(BestPath(root)),
          CheckOptions(OptionsPath(root)), CheckTable(TablePath(root), generation)})
        if (!p.empty())
            problems += p + "\n";
    return problems;
}

}  // namespace save_crash
