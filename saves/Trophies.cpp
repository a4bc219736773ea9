/*
 * Keeps nine trophy levels in two parallel vectors, earned and displayed, and turns play
 * statistics into awards. GetAwardLevel applies each trophy's rule, CheckAward queues any result
 * through QueueAward, which merges entries for the same trophy, and ApplyPending copies the queued
 * levels, capped by kMaxLevels, into both vectors. ToBytes and FromBytes turn the levels into nine
 * 32-bit values in trophy order, which Save and Load write and read as one whole file. Load and
 * FromBytes call Reset first, so any trophy not read stays at level 0.
 */
#include "saves/Trophies.h"

#include <cstring>

#include "engine/IniReader.h"
#include "engine/Log.h"
#include "saves/ByteStream.h"
#include "platform/crt.h"

const char kTrophiesFile[] = "Trophies.dat";

namespace {

// Top level of each trophy, by trophy number. They add up to 24, the number of texts
// LoadDescriptions reads, and FromBytes refuses any stored value above its trophy's entry.
const int32_t kMaxLevels[CTrophies::kTrophyCount] = {2, 3, 3, 3, 3, 3, 3, 1, 3};

// Thresholds of the trophies that grow with their value (level 1, 2, 3).
struct Thresholds
{
    int32_t t1, t2, t3;
};

// Fills `out` only for the four trophies ranked by plain thresholds. For any other trophy it
// returns false, which sends GetAwardLevel's default case to 0.
bool RisingThresholds(uint32_t trophy, Thresholds& out)
{
    switch (trophy)
    {
    case CTrophies::kTrophyBestCombo: out = {6, 10, 15}; return true;
    case CTrophies::kTrophyQuestScore: out = {500000, 1000000, 2500000}; return true;
    case CTrophies::kTrophyNoHintRun: out = {10, 20, 30}; return true;
    case CTrophies::kTrophyOperations: out = {50, 100, 200}; return true;
    default: return false;
    }
}

} // namespace

CTrophies::CTrophies()
    : levels(kTrophyCount, 0), displayedLevels(kTrophyCount, 0)
{
    pending.reserve(8);
}

int32_t CTrophies::MaxLevel(int trophy)
{
    // 0 for a number outside 0..8; ApplyPending skips such awards before it asks.
    return trophy >= 0 && trophy < kTrophyCount ? kMaxLevels[trophy] : 0;
}

void CTrophies::LoadSettings(const char* path)
{
    // The last argument of each read is the same value the member starts with.
    pompaTime = ReadIniTime(path, "Trophies", "PompaTime", "1.5");
    postTime = ReadIniTime(path, "Trophies", "PostTime", "0.5");
    ReadIniFloat2(backgroundSpeed, path, "Trophies", "BackgroundTSpeed", "0.0625 -0.038625");
    ReadIniFloat2(backgroundSize, path, "Trophies", "BackgroundTSize", "1 0.75");
}

bool CTrophies::LoadDescriptions(const char* path)
{
    // Every slot exists as an empty string before the file is opened, so after a failure
    // GetDescription still finds a slot and returns "" for whatever was not read.
    descriptions.assign(kTrophyCount, {});
    for (int t = 0; t < kTrophyCount; ++t)
        descriptions[t].assign(kMaxLevels[t], std::string());

    FILE* f = crt::fopen(path, "r");
    if (!f)
        return false;
    // Reads of at most 4094 characters: a longer line arrives in chunks.
    char chunk[4095];
    bool ok = std::fgets(chunk, sizeof(chunk), f) != nullptr; // header line
    for (int t = 0; t < kTrophyCount && ok; ++t)
        for (int level = 0; level < kMaxLevels[t] && ok; ++level)
        {
            std::string text;
            // Gathers chunks, newlines included, until one starting with '#' closes this level's
            // text. End of file before that fails the whole load, and the texts read so far are
            // kept.
            for (;;)
            {
                if (!std::fgets(chunk, sizeof(chunk), f))
                {
                    ok = false;
                    break;
                }
                if (chunk[0] == '#')
                    break;
                text += chunk;
            }
            descriptions[t][level] = text;
        }
    std::fclose(f);
    if (!ok)
        LogText("Error loading Trophies description\n");
    return ok;
}

const std::string& CTrophies::GetDescription(int trophy, int level) const
{
    static const std::string none;
    // level is 1-based, so level 1 is descriptions[t][0]. Level 0, or a level past the trophy's
    // count, gets the shared empty string.
    if (trophy < 0 || trophy >= static_cast<int>(descriptions.size()) || level < 1 ||
        level > static_cast<int>(descriptions[trophy].size()))
        return none;
    return descriptions[trophy][level - 1];
}

void CTrophies::Reset()
{
    // Only the levels are cleared; the award queue and the descriptions stay as they are.
    levels.assign(kTrophyCount, 0);
    displayedLevels.assign(kTrophyCount, 0);
}

std::vector<uint8_t> CTrophies::ToBytes() const
{
    CByteWriter out;
    // Nine 4-byte values, kFileSize bytes in all, in the trophy order FromBytes reads them back
    // in.
    for (int t = 0; t < kTrophyCount; ++t)
        out.I32(levels[t]);
    return out.Data();
}

bool CTrophies::Save(const char* path) const
{
    if (!WriteWholeFile(path, ToBytes()))
    {
        LogText("Can't save trophies information!\n");
        return false;
    }
    return true;
}

bool CTrophies::FromBytes(const uint8_t* data, size_t size)
{
    Reset();
    CByteReader in(data, size);
    int stored = 0;
    for (int t = 0; t < kTrophyCount; ++t)
    {
        uint32_t v = 0;
        // Reading unsigned turns a stored negative level into a huge value that fails the max
        // test: -1 arrives as 4294967295, which is above 2. Bytes after the ninth value are never
        // read.
        if (!in.U32(v) || v > static_cast<uint32_t>(kMaxLevels[t]))
            break;
        levels[t] = displayedLevels[t] = static_cast<int32_t>(v);
        ++stored;
    }
    if (stored == kTrophyCount)
        return true;
    LogText("Warning! Unable to load trophies information\n");
    return false;
}

bool CTrophies::Load(const char* path)
{
    Reset();
    std::vector<uint8_t> bytes;
    // kFileSize (36 bytes) is passed along with the path. On any failure every level stays 0 from
    // the Reset above.
    if (!ReadWholeFile(path, bytes, kFileSize))
    {
        LogText("Warning! Unable to load trophies information\n");
        return false;
    }
    return FromBytes(bytes.data(), bytes.size());
}

int32_t CTrophies::GetAwardLevel(uint32_t trophy, int32_t v) const
{
    // trophy is unsigned, so a negative number cast in here becomes huge and is refused here too.
    if (trophy >= static_cast<uint32_t>(kTrophyCount))
        return 0;
    int32_t current = levels[trophy];
    Thresholds th;
    switch (trophy)
    {
    // Example: with current 0, v 1 (Hard) gives 2 and v 0 gives 1. A value below current gives 0,
    // and any v of 2 or more is held to 2.
    case kTrophyDifficulty: // of the quest just ended: 0 Normal, 1 Hard
        if (v < current)
            return 0;
        return v >= 2 ? 2 : v + 1;
    // Level k needs (k+1)*5 levels in a row, but only the next level's count is checked. Example:
    // current 0 and v 17 pass 10, and (17-5)/5 = 2 gives level 2 at once.
    case kTrophyCompletedRun: // 10, 15, 20
        if (current >= 3 || v < (current + 2) * 5)
            return 0;
        return (v - 5) / 5 < 3 ? (v - 5) / 5 : 3;
    // Place p earns 4 - p, so 1st place gives 3, and it must beat the current level. With current
    // 1, p must be below 3, so place 2 gives 2.
    case kTrophyHighScorePlace: // 3rd, 2nd, 1st
        if (v < 1)
            return 0; // places count from 1; anything less would pass the top level
        return v < 4 - current ? 4 - v : 0;
    case kTrophyChallengesWon:
        // A single level: eight or more wins earns 1, but only while current is 0.
        if (v < 8)
            return 0;
        return current < 1 ? 1 : 0;
    case kTrophySecondsLeft: // 10, 5, 2 or less
    {
        if (current >= 3)
            return 0;
        // The bound tightens with the level: 10 seconds at level 0, 5 at level 1, 2 at level 2.
        // The level itself follows v alone, so current 0 with v 4 gives 2.
        int32_t bound = current == 0 ? 10 : (current == 1 ? 5 : 2);
        if (v > bound)
            return 0;
        return v <= 2 ? 3 : (v <= 5 ? 2 : 1);
    }
    default:
        // v must reach the threshold just above current; the level then follows v alone. Example:
        // best combo 12 with current 0 passes 6 and lands at 2, since 10 <= 12 < 15.
        if (!RisingThresholds(trophy, th) || current >= 3)
            return 0;
        {
            int32_t next = current == 0 ? th.t1 : (current == 1 ? th.t2 : th.t3);
            if (v < next)
                return 0;
            return v < th.t2 ? 1 : (v < th.t3 ? 2 : 3);
        }
    }
}

void CTrophies::QueueAward(int32_t trophy, int32_t level)
{
    // A trophy already waiting keeps its place in the queue and takes the higher of the two
    // levels; a lower level is dropped.
    for (TrophyAward& award : pending)
        if (award.trophy == trophy)
        {
            if (level > award.level)
                award.level = level;
            return;
        }
    pending.push_back({trophy, level});
}

bool CTrophies::CheckAward(uint32_t trophy, int32_t value)
{
    int32_t level = GetAwardLevel(trophy, value);
    if (level <= 0)
        return false;
    QueueAward(static_cast<int32_t>(trophy), level);
    return true;
}

void CTrophies::ApplyPending()
{
    for (const TrophyAward& award : pending)
    {
        if (award.trophy < 0 || award.trophy >= kTrophyCount)
            continue;
        // The queued level is clamped to MaxLevel. Earned and displayed levels are overwritten
        // together, so the icons show the new level straight away.
        int32_t level = award.level > MaxLevel(award.trophy) ? MaxLevel(award.trophy) : award.level;
        levels[award.trophy] = displayedLevels[award.trophy] = level;
    }
    pending.clear();
}
