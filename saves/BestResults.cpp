/*
 * Holds one result and one player name per level, in two vectors indexed by level minus 1, and
 * keeps them in a file of entries, each a 32-bit name length, the name's bytes and a 32-bit value.
 * SummariseLevel first adds the time bonus to the counters. It then enters the results through
 * EnterLevelBests and reads the tables back for the texts. Writing happens only in SaveLevelBests,
 * and only for a table marked unsaved by SetResult.
 */
#include "saves/BestResults.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/Log.h"
#include "engine/SaveErrors.h"
#include "engine/StringTable.h"
#include "saves/CounterBlock.h"
#include "saves/ByteStream.h"

namespace {

const char kFallbackName[] = "expert";

// Entry 81 of the string table names the holder of every default result.
std::string DefaultName()
{
    char text[39];
    // A result below 1 from the string table falls back to kFallbackName.
    if (GetStringById(81, text, sizeof(text)) < 1)
        return kFallbackName;
    return text;
}

} // namespace

// names and values are sized from count, which is declared before them, so it is already clamped
// (negative to 0) when they are built.
CBestResults::CBestResults(int n)
    : count(n < 0 ? 0 : n), names(count, DefaultName()), values(count, 0)
{
}

void CBestResults::SetLinearDefaults(int low, int high)
{
    if (count < 1)
        return;
    // For 41 entries from 10000 to 410000 the step is 400000 / 40 = 10000, giving 10000, 20000,
    // ..., 410000; with one entry only low is set.
    float step = count > 1 ? static_cast<float>(high - low) / static_cast<float>(count - 1) : 0.0f;
    float v = static_cast<float>(low);
    for (int i = 0; i < count; ++i)
    {
        values[i] = static_cast<int32_t>(std::floor(v));
        v = v + step;
    }
}

void CBestResults::SetScoreDefaults()
{
    // With 41 entries, level 9 restarts at 50000 and level 41 ends at 50000 + 5000 x 32 = 210000.
    SetLinearDefaults(20000, 420000);
    // From level 9 on the defaults restart lower, so early records are easy to beat.
    if (count >= 9)
        for (int i = 8; i < count; ++i)
            values[i] = 50000 + 5000 * (i - 8);
}

std::vector<uint8_t> CBestResults::ToBytes() const
{
    CByteWriter out;
    for (int i = 0; i < count; ++i)
    {
        // The reader takes 1 to 40 bytes: an empty name is written as the default
        // one, a long one is cut.
        std::string name = names[i].empty() ? DefaultName() : names[i];
        if (name.size() > kMaxNameLength)
            name.resize(kMaxNameLength);
        out.U32(static_cast<uint32_t>(name.size()));
        out.Bytes(name.data(), name.size());
        out.I32(values[i]);
    }
    return out.Data();
}

bool CBestResults::Save(const char* path) const
{
    return WriteWholeFile(path, ToBytes());
}

bool CBestResults::SaveNewResults(const char* path)
{
    // A failed write leaves unsaved set, so the call returns false and a later call tries again;
    // with nothing unsaved nothing is written.
    if (unsaved && Save(path))
        unsaved = false;
    return !unsaved;
}

bool CBestResults::FromBytes(const uint8_t* data, size_t size, const char* path)
{
    CByteReader in(data, size);
    bool ok = true;
    // Entries are stored as they are read, so after a failure the names read so far stay while
    // every value is reset below; bytes after the last entry are ignored.
    for (int i = 0; i < count && ok; ++i)
    {
        uint32_t length = 0;
        ok = in.U32(length) && length >= 1 && length <= kMaxNameLength;
        if (!ok)
            break;
        std::string name(length, ' ');
        ok = in.Bytes(&name[0], length);
        if (!ok)
            break;
        names[i] = name;
        ok = in.I32(values[i]);
    }
    if (ok)
        return true;
    LogText("Error loading");
    LogText(path);
    LogText("\n");
    SetLinearDefaults(10000, 410000);
    return false;
}

bool CBestResults::Load(const char* path)
{
    std::vector<uint8_t> bytes;
    // Only the first 64 KiB are read.
    if (!ReadWholeFile(path, bytes, 64 * 1024))
    {
        SetLinearDefaults(10000, 410000);
        return false;
    }
    return FromBytes(bytes.data(), bytes.size(), path);
}

bool CBestResults::IsBetterScore(int score, int level) const
{
    // Strictly greater, so a tie keeps the holder already recorded.
    return HasLevel(level) && score > values[level - 1];
}

bool CBestResults::IsBetterTime(int seconds, int level) const
{
    // Fewer seconds is better, again strictly.
    return HasLevel(level) && seconds < values[level - 1];
}

void CBestResults::SetResult(int value, int level, const char* name)
{
    if (!HasLevel(level))
        return;
    values[level - 1] = value;
    unsaved = true;
    // A null or empty name is recorded as the default name.
    std::string text = name ? name : "";
    if (text.size() > kMaxNameLength)
        text.resize(kMaxNameLength);
    names[level - 1] = text.empty() ? DefaultName() : text;
}

int32_t CBestResults::GetValue(int level) const
{
    return HasLevel(level) ? values[level - 1] : 0;
}

std::string CBestResults::GetName(int level) const
{
    return HasLevel(level) ? names[level - 1] : std::string();
}

namespace {

// Whole seconds of a clock value; a clock that is not a number counts as 0.
int32_t WholeSeconds(float seconds)
{
    // The negated comparison also sends NaN, zero and negatives to 0.
    if (!(seconds > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31, so the cast below never overflows.
    if (seconds >= 2147483520.0f)
        return INT_MAX;
    return static_cast<int32_t>(seconds);
}

std::string FormatInt(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

// The whole seconds the level took.
int32_t LevelSeconds(const CCounterSet& counters)
{
    return WholeSeconds(std::floor(counters.level.GetFloat(kCounterTime)));
}

} // namespace

std::string FormatMinutesSeconds(int32_t seconds)
{
    char text[32];
    // 125 seconds gives "2:05".
    std::snprintf(text, sizeof(text), "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

LevelResults SummariseLevel(CCounterSet& counters, int level, const char* playerName, float clockSeconds,
                            int32_t bonusPerSecond, CBestResults& times, CBestResults& scores)
{
    LevelResults r;
    r.levelSeconds = LevelSeconds(counters);
    r.timeText = FormatMinutesSeconds(r.levelSeconds);
    r.levelScore = counters.level.GetInt(kCounterScore);
    r.questScore = counters.questTotals.GetInt(kCounterScore);

    // A negative clock is truncated toward zero (-3.7 gives -3); such a bonus is then clamped to
    // 0.
    r.secondsLeft = clockSeconds < 0.0f ? -WholeSeconds(-clockSeconds) : WholeSeconds(clockSeconds);
    // Multiplied in 64 bits, so 90 seconds x 50 gives 4500 without int overflow.
    int64_t bonus = int64_t(r.secondsLeft) * bonusPerSecond;
    r.timeBonus = bonus < 0 ? 0 : (bonus > INT_MAX ? INT_MAX : static_cast<int32_t>(bonus));
    // The bonus goes into the counters before EnterLevelBests, so a recorded score includes it,
    // while levelScore above was read without it.
    counters.level.AddInt(r.timeBonus, kCounterScore);
    counters.questTotals.AddInt(r.timeBonus, kCounterScore);
    r.levelScoreText = FormatInt(r.levelScore);

    const NewBests bests = EnterLevelBests(counters, level, playerName, times, scores);
    r.newBestTime = bests.time;
    r.newBestScore = bests.score;
    // Read after entering, so they show the player's own result when it is the new best.
    r.bestTimeText = FormatMinutesSeconds(times.GetValue(level));
    r.bestTimeName = times.GetName(level);
    r.bestScoreText = FormatInt(scores.GetValue(level));
    r.bestScoreName = scores.GetName(level);

    const uint32_t rowCounters[4] = {kCounterBestCombo, kCounterTokens, kCounterMatchEvents, kCounterBonuses};
    for (int k = 0; k < 4; ++k)
    {
        r.rows[k][0] = counters.level.GetInt(rowCounters[k]);
        r.rows[k][1] = counters.questTotals.GetInt(rowCounters[k]);
    }
    return r;
}

NewBests EnterLevelBests(const CCounterSet& counters, int level, const char* playerName, CBestResults& times,
                         CBestResults& scores)
{
    const char* name = playerName ? playerName : "";
    NewBests bests;
    // The time comes from the level's time counter, not from clockSeconds.
    const int32_t seconds = LevelSeconds(counters);
    bests.time = times.IsBetterTime(seconds, level);
    if (bests.time)
        times.SetResult(seconds, level, name);
    const int32_t score = counters.level.GetInt(kCounterScore);
    bests.score = scores.IsBetterScore(score, level);
    if (bests.score)
        scores.SetResult(score, level, name);
    return bests;
}

namespace {

bool SaveNewResults(CBestResults& table, const std::string& path)
{
    // A table with nothing unsaved counts as saved without a write; CheckSaved receives the
    // outcome of a write.
    return !table.HasUnsavedResults() || CheckSaved(table.SaveNewResults(path.c_str()), path);
}

} // namespace

bool SaveLevelBests(CBestResults& times, CBestResults& scores, const std::string& gameDataFolder)
{
    // Times are saved first and kept aside, and scores are saved before && is evaluated, so a
    // failure in one never skips the other.
    const bool timesSaved = SaveNewResults(times, gameDataFolder + "Ti.bst");
    return SaveNewResults(scores, gameDataFolder + "Sc.bst") && timesSaved;
}
