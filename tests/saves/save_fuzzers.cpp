/*
 * Loads arbitrary bytes into each persistence reader and checks the state a load must leave
 * behind, whether it succeeded or not. Every function then saves the loaded object, loads those
 * bytes into a fresh object and requires the same result, so any accepted input settles into a
 * save that reproduces itself. Only the quest save rejects checks on a failed load: it must leave
 * the record as constructed. The other three readers' results on the raw bytes are ignored, but
 * reloading their own saved output must succeed. Require reports through stderr and abort, which
 * both the fuzzer and a replay runner treat as a failure.
 */
#include "save_fuzzers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "saves/BestResults.h"
#include "saves/HighScores.h"
#include "saves/QuestLength.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"

namespace {

// Aborts instead of returning an error so that a broken check stops the run at the input that
// caused it, whichever runner is driving the function.
void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "persistence fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

int FuzzQuestSave(const uint8_t* data, size_t size)
{
    CQuestSave record;
    // The default record's bytes are taken before the load, so a failed load can be compared
    // against a record that was never touched.
    const std::vector<uint8_t> untouched = record.ToBytes();
    if (!record.FromBytes(data, size))
    {
        Require(record.status == CQuestSave::kStatusNone, "failed load leaves status 0");
        Require(record.ToBytes() == untouched, "failed load leaves the record alone");
        return 0;
    }
    Require(record.status == CQuestSave::kStatusUnsaved, "good load sets status 2");
    Require(record.level >= 1 && record.level <= 1000 && record.lives >= 0 && record.lives <= 1000,
            "level and lives in range");
    Require(record.mode == CQuestSave::kModeQuest && (record.hardMode == 0 || record.hardMode == 1),
            "the quest's mode, Hard or not");
    Require(record.LevelToPlay() <= kLastLevel, "the quest plays no level past its last");
    Require(record.remainingTime >= 0.0f && record.counters.questTotals.GetInt(kCounterScore) >= 0 &&
                record.counters.level.GetInt(kCounterScore) >= 0,
            "no score or clock below zero");
    // The range checks above let infinity through, and NaN makes them fail without saying why, so
    // finiteness is checked separately for every float the record keeps.
    Require(std::isfinite(record.remainingTime) && std::isfinite(record.nextWarning) &&
                std::isfinite(record.sandLevel) && std::isfinite(record.sandFall) &&
                std::isfinite(record.adviserTime) && std::isfinite(record.counters.setAside.GetFloat(kCounterTime)) &&
                std::isfinite(record.counters.questTotals.GetFloat(kCounterTime)) &&
                std::isfinite(record.counters.level.GetFloat(kCounterTime)),
            "every float a number");
    // A totemIndex of -1 is accepted alongside 0 to 6, so the allowed range is -1..6 inclusive.
    Require(record.gemsToCollect >= 0 && record.gemsToPlace >= 0 && record.totemIndex >= -1 &&
                record.totemIndex <= 6,
            "counts and indices usable");
    // The second save must equal the first byte for byte, so reading and writing a quest are exact
    // inverses for every record the reader accepts.
    const std::vector<uint8_t> saved = record.ToBytes();
    CQuestSave again;
    Require(again.FromBytes(saved.data(), saved.size()), "a loaded quest saves loadable");
    Require(again.ToBytes() == saved, "a saved quest loads back the same");
    return 0;
}

int FuzzHighScores(const uint8_t* data, size_t size)
{
    CHiscoresTable table;
    // The result is ignored: accepted or not, the three parallel vectors must keep the length of
    // count.
    table.FromBytes(data, size);
    Require(table.names.size() == size_t(table.count) && table.scores.size() == size_t(table.count) &&
                table.ids.size() == size_t(table.count),
            "the table stays whole");
    char name[64];
    // The loop runs from -1 to count inclusive, so GetName is also called with one index before
    // the table and one after it, into a 64-byte buffer.
    for (int i = -1; i <= table.count; ++i)
        table.GetName(i, name);
    const std::vector<uint8_t> saved = table.ToBytes();
    CHiscoresTable again;
    Require(again.FromBytes(saved.data(), saved.size()), "any loaded table saves loadable");
    Require(again.ToBytes() == saved, "a saved table loads back the same");
    return 0;
}

int FuzzBestResults(const uint8_t* data, size_t size)
{
    // The table is built with 41 slots, and no load may grow or shrink it.
    CBestResults table(41);
    table.FromBytes(data, size);
    Require(table.names.size() == 41 && table.values.size() == 41, "the table stays whole");
    const std::vector<uint8_t> saved = table.ToBytes();
    CBestResults again(41);
    Require(again.FromBytes(saved.data(), saved.size()), "any loaded table saves loadable");
    Require(again.ToBytes() == saved, "a saved table loads back the same");
    return 0;
}

int FuzzTrophies(const uint8_t* data, size_t size)
{
    CTrophies trophies;
    trophies.FromBytes(data, size);
    for (int t = 0; t < CTrophies::kTrophyCount; ++t)
    {
        Require(trophies.levels[t] >= 0 && trophies.levels[t] <= CTrophies::MaxLevel(t), "levels in range");
        Require(trophies.levels[t] == trophies.displayedLevels[t], "icons show the earned level");
    }
    const std::vector<uint8_t> saved = trophies.ToBytes();
    CTrophies again;
    Require(again.FromBytes(saved.data(), saved.size()), "any loaded trophies save loadable");
    // Only the levels are compared, not the bytes, unlike the quest and the tables.
    Require(again.levels == trophies.levels, "saved trophies load back the same");
    return 0;
}
