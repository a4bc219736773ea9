#include "saves/QuestSave.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/Log.h"
#include "saves/ByteStream.h"
#include "saves/QuestLength.h"
#include "platform/crt.h"

namespace {

const char kMagic[4] = {'P', 'S', 'A', 'V'};

// Pair ids of the quest's runs and counts kept in the tail.
enum : int32_t { kPairCompletedRun = 1, kPairNoHintRun = 5, kPairLivesFromScore = 7, kPairWonChallenges = 13 };

const int32_t kGemCountMax = 1000;
const int32_t kMaxLives = 1000;

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

// Play only ever adds to the counters and never takes one below zero: the scores, counts
// and records, and the time (a value that is no number is read as 0 before this).
bool CountersBelowZero(const CCounterBlock& block)
{
    for (uint32_t i = 0; i < kCounterCount; ++i)
        if (block.floatMarks[i] ? block.GetFloat(i) < 0.0f : block.GetInt(i) < 0)
            return true;
    return false;
}

} // namespace

CQuestSave::CQuestSave()
{
    for (Grid& grid : grids)
        for (auto& row : grid)
            row.fill(0);
    for (auto& row : grids[0])
        row.fill(kEmptyCell);
}

const char* CQuestSave::ErrorText(Error error)
{
    switch (error)
    {
    case kErrorShort: return "Error. Unable to load file";
    case kErrorVersion: return "Error. Unsupported file version";
    case kErrorCorrupt: return "Error. Corrupted file";
    default: return "";
    }
}

std::vector<uint8_t> CQuestSave::ToBytes() const
{
    CByteWriter out;
    out.Bytes(kMagic, 4);
    out.U32(kVersion);
    out.I32(mode);
    out.Guid(questId);
    out.I32(hardMode);
    out.I32(resumePoint);
    counters.Write(out, kCounterMask);
    out.I32(level);
    out.F32(remainingTime);
    out.F32(nextWarning);
    out.U32(static_cast<uint32_t>(lives) ^ kFieldMask);
    out.F32(sandLevel);
    out.F64(sandFall);
    out.I32(starCount);
    out.U32(static_cast<uint32_t>(gemsToCollect) ^ kFieldMask);
    out.U32(static_cast<uint32_t>(gemsToPlace) ^ kFieldMask);
    out.F32(adviserTime);
    out.I32(totemIndex);
    out.I32(totemShield);
    // The board grids are always written whole, 5 by 8 by 8.
    if (resumePoint == kResumeInLevel)
        for (const Grid& grid : grids)
            for (const auto& row : grid)
                for (int32_t v : row)
                    out.I32(v);
    for (int32_t v : shopValues)
        out.U32(static_cast<uint32_t>(v) ^ kShopMask);
    out.U32(static_cast<uint32_t>(stars) ^ kStarMask);
    const int32_t pairs[4][2] = {
        {kPairCompletedRun, completedRun},
        {kPairNoHintRun, noHintRun},
        {kPairLivesFromScore, livesFromScore},
        {kPairWonChallenges, wonChallenges}};
    out.U32(4);
    for (const auto& p : pairs)
    {
        out.I32(p[0]);
        out.I32(p[1]);
    }
    return out.Data();
}

namespace {

// True when the folder that is to hold `path` exists (the current one when the
// path names none).
bool FolderExists(const char* path)
{
    std::string folder(path);
    size_t cut = folder.find_last_of("\\/");
    if (cut == std::string::npos)
        return true;
    folder.erase(cut);
    if (folder.empty())
        return true;
    crt::_finddata_t data;
    intptr_t handle = crt::_findfirst((folder + "\\*.*").c_str(), &data);
    if (handle == -1)
        return false;
    crt::_findclose(handle);
    return true;
}

} // namespace

bool CQuestSave::Save(const char* path) const
{
    std::vector<uint8_t> bytes = ToBytes();
    if (!WriteWholeFile(path, bytes))
    {
        // A missing folder is a file that cannot be opened; anything else failed
        // while writing.
        LogText(FolderExists(path) ? "Error. Unable to save file" : "Error. Unable to open (save) file");
        LogText(path);
        LogText("\n");
        return false;
    }
    return true;
}

CQuestSave::Error CQuestSave::Parse(CByteReader& in)
{
    char magic[4];
    if (!in.Bytes(magic, 4))
        return kErrorShort;
    if (std::memcmp(magic, kMagic, 4) != 0)
        return kErrorCorrupt;
    uint32_t version = 0;
    if (!in.U32(version))
        return kErrorShort;
    if (version != kVersion)
        return kErrorVersion;

    uint32_t maskedLives = 0, maskedGems1 = 0, maskedGems2 = 0;
    if (!in.I32(mode) || !in.Guid(questId) || !in.I32(hardMode) || !in.I32(resumePoint) ||
        !counters.Read(in, kCounterMask) || !in.I32(level) || !in.F32(remainingTime) ||
        !in.F32(nextWarning) || !in.U32(maskedLives) || !in.F32(sandLevel) || !in.F64(sandFall) ||
        !in.I32(starCount) || !in.U32(maskedGems1) || !in.U32(maskedGems2) || !in.F32(adviserTime) ||
        !in.I32(totemIndex) || !in.I32(totemShield))
        return kErrorShort;
    lives = static_cast<int32_t>(maskedLives ^ kFieldMask);
    gemsToCollect = static_cast<int32_t>(maskedGems1 ^ kFieldMask);
    gemsToPlace = static_cast<int32_t>(maskedGems2 ^ kFieldMask);

    if (resumePoint != kResumeInLevel && resumePoint != kResumeStatistics && resumePoint != kResumeShop &&
        resumePoint != kResumeQuestWon)
        return kErrorCorrupt;
    // The game starts no other mode than the quest, and the quest is played Hard or not:
    // any other word is damage, as the quest could not be played on from it.
    if (mode != kModeQuest || (hardMode != 0 && hardMode != 1))
        return kErrorCorrupt;
    // Lives below zero are a count older games wrote after boards bought with no life
    // left: read as none. Past -1000, as past 1000, the field is damaged.
    if (lives < -kMaxLives || lives > kMaxLives || starCount < 0)
        return kErrorCorrupt;
    // A record that plays on past the quest's last level (a level's number, or a shop or
    // a bonus level after the last level) is damage: Continue there would lay a level the
    // quest does not have, never to be won. The quest is won at its last level only: a
    // record won elsewhere would write the end of a quest never won.
    if (level < 1 || level > kLastLevel || LevelToPlay() > kLastLevel ||
        (resumePoint == kResumeQuestWon && level != kLastLevel))
        return kErrorCorrupt;
    lives = Clamp(lives, 0, kMaxLives);
    // Floats that the game counts with or converts to whole numbers: a value that is
    // not a number (a bug elsewhere, or damage) becomes 0 rather than costing the quest.
    for (float* f : {&remainingTime, &nextWarning, &sandLevel, &adviserTime})
        if (!std::isfinite(*f))
            *f = 0.0f;
    if (!std::isfinite(sandFall))
        sandFall = 0.0;
    for (CCounterBlock* block : {&counters.setAside, &counters.questTotals, &counters.level})
        if (!std::isfinite(block->GetFloat(kCounterTime)))
            block->SetFloat(0.0f, kCounterTime);
    // A score, count or clock below zero the game never writes: play would carry it on.
    // The warning mark may go below zero (it counts down past the clock's end).
    if (CountersBelowZero(counters.setAside) || CountersBelowZero(counters.questTotals) ||
        CountersBelowZero(counters.level) || remainingTime < 0.0f)
        return kErrorCorrupt;
    // Values that drive loops or pick an item are kept where the game can use them.
    gemsToCollect = Clamp(gemsToCollect, 0, kGemCountMax);
    gemsToPlace = Clamp(gemsToPlace, 0, kGemCountMax);
    if (totemIndex < -1 || totemIndex > 6)
        totemIndex = -1;
    totemShield = totemShield != 0 ? 1 : 0;

    // The cells and the shop's item levels are read as they stand: the board and the
    // shop hold them to what they can show when they take them.
    if (resumePoint == kResumeInLevel)
    {
        for (int g = 0; g < kGridCount; ++g)
            for (auto& row : grids[g])
                for (int32_t& v : row)
                    if (!in.I32(v))
                        return kErrorShort;
    }

    return ParseTail(in);
}

// The shop's item levels, the free stars and the pairs of the quest's runs and counts.
CQuestSave::Error CQuestSave::ParseTail(CByteReader& in)
{
    for (int32_t& v : shopValues)
    {
        uint32_t masked = 0;
        if (!in.U32(masked))
            return kErrorShort;
        v = static_cast<int32_t>(masked ^ kShopMask);
    }
    uint32_t maskedStars = 0;
    if (!in.U32(maskedStars))
        return kErrorShort;
    stars = static_cast<int32_t>(maskedStars ^ kStarMask);
    if (stars < 0 || stars > 1000)
        return kErrorCorrupt;
    uint32_t count = 0;
    if (!in.U32(count))
        return kErrorShort;
    if (count > kMaxPairs)
        return kErrorCorrupt;
    std::vector<std::array<int32_t, 2>> pairs;
    if (count == 0)
        pairs.push_back({kPairWonChallenges, 0});
    for (uint32_t i = 0; i < count; ++i)
    {
        std::array<int32_t, 2> p;
        if (!in.I32(p[0]) || !in.I32(p[1]))
            return kErrorShort;
        pairs.push_back(p);
    }
    wonChallenges = 0;
    for (const auto& p : pairs)
    {
        if (p[0] < 0 || p[0] > 13)
            return kErrorCorrupt;
        switch (p[0])
        {
        case kPairCompletedRun: completedRun = p[1]; break;
        case kPairNoHintRun: noHintRun = p[1]; break;
        case kPairLivesFromScore: livesFromScore = p[1]; break;
        case kPairWonChallenges: wonChallenges = p[1]; break;
        default: break; // ids the game no longer uses
        }
    }
    return kErrorNone;
}

bool CQuestSave::FromBytes(const uint8_t* data, size_t size)
{
    CQuestSave scratch(*this);
    CByteReader in(data, size);
    m_lastError = scratch.Parse(in);
    if (m_lastError != kErrorNone)
    {
        status = kStatusNone;
        return false;
    }
    scratch.m_lastError = kErrorNone;
    *this = scratch;
    status = kStatusUnsaved;
    return true;
}

bool CQuestSave::Load(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, 64 * 1024))
    {
        m_lastError = kErrorOpen;
        status = kStatusNone;
        return false;
    }
    if (FromBytes(bytes.data(), bytes.size()))
        return true;
    LogText(ErrorText(m_lastError));
    LogText(path);
    LogText("\n");
    return false;
}
