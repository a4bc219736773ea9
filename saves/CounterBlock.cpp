/*
 * Keeps each play counter as a raw 32-bit word, so one vector holds integer counts and the bit
 * pattern of the float level time alike. CCounterBlock applies the add rules (sums clamped at
 * zero, or a running maximum) and XORs its words with a mask on the way to and from a byte stream.
 * CCounterSet keeps its three blocks in step: play adds to the level and the quest totals
 * together, and SpendScore records what the level's score could not cover.
 */
#include "saves/CounterBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "saves/ByteStream.h"

namespace {

float BitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t FloatToBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

} // namespace

CCounterBlock::CCounterBlock()
    : counters(kCounterCount, 0u), floatMarks(kCounterCount, 0)
{
    floatMarks[kCounterTime] = 1;
    recordIndices.reserve(2);
    recordIndices.push_back(kCounterBestCombo);
    recordIndices.push_back(kCounterBiggestGroup);
}

bool CCounterBlock::IsRecordIndex(uint32_t index) const
{
    return std::find(recordIndices.begin(), recordIndices.end(), static_cast<int32_t>(index)) !=
           recordIndices.end();
}

int32_t CCounterBlock::AddInt(int32_t value, uint32_t index)
{
    if (index >= counters.size())
        return 0;
    int32_t current = static_cast<int32_t>(counters[index]);
    if (IsRecordIndex(index))
    {
        if (current < value)
            counters[index] = static_cast<uint32_t>(value);
    }
    else
    {
        // Wraps like the 32-bit original, then never shows a negative total.
        int32_t sum = static_cast<int32_t>(counters[index] + static_cast<uint32_t>(value));
        // Example: 2147483000 plus 1000 wraps to a negative sum and stores 0; 5 plus -8 gives -3
        // and stores 0.
        counters[index] = sum < 0 ? 0u : static_cast<uint32_t>(sum);
    }
    return static_cast<int32_t>(counters[index]);
}

float CCounterBlock::AddFloat(float value, uint32_t index)
{
    if (index >= counters.size())
        return 0.0f;
    // floatMarks is not consulted: the word is taken as float bits at whatever index is given.
    float current = BitsToFloat(counters[index]);
    if (IsRecordIndex(index))
    {
        if (value > current)
            counters[index] = FloatToBits(value);
    }
    else
    {
        float sum = current + value;
        counters[index] = FloatToBits(sum < 0.0f ? 0.0f : sum);
    }
    return BitsToFloat(counters[index]);
}

int32_t CCounterBlock::GetInt(uint32_t index) const
{
    return index < counters.size() ? static_cast<int32_t>(counters[index]) : 0;
}

float CCounterBlock::GetFloat(uint32_t index) const
{
    return index < counters.size() ? BitsToFloat(counters[index]) : 0.0f;
}

// Stores the value as given, bypassing the zero clamp and the record rule; an index past the end
// is ignored.
void CCounterBlock::SetInt(int32_t value, uint32_t index)
{
    if (index < counters.size())
        counters[index] = static_cast<uint32_t>(value);
}

void CCounterBlock::SetFloat(float value, uint32_t index)
{
    if (index < counters.size())
        counters[index] = FloatToBits(value);
}

void CCounterBlock::ZeroCounters()
{
    std::fill(counters.begin(), counters.end(), 0u);
}

bool CCounterBlock::WriteScrambled(CByteWriter& out, uint32_t mask) const
{
    if (counters.empty())
        return false;
    for (uint32_t word : counters)
        out.U32(word ^ mask);
    return true;
}

bool CCounterBlock::ReadScrambled(CByteReader& in, uint32_t mask)
{
    if (counters.empty())
        return false;
    // The whole block is taken before any counter changes, so a short read also leaves the stream
    // position where it was.
    std::vector<uint8_t> raw(counters.size() * 4);
    if (!in.Bytes(raw.data(), raw.size()))
        return false;
    CByteReader words(raw);
    for (uint32_t& word : counters)
    {
        uint32_t v = 0;
        // This read cannot run short, since raw holds exactly four bytes per counter; XOR with the
        // same mask undoes WriteScrambled.
        words.U32(v);
        word = v ^ mask;
    }
    return true;
}

void CCounterSet::AddToBoth(int32_t value, uint32_t index)
{
    level.AddInt(value, index);
    questTotals.AddInt(value, index);
}

void CCounterSet::AddFloatToBoth(float value, uint32_t index)
{
    level.AddFloat(value, index);
    questTotals.AddFloat(value, index);
}

void CCounterSet::SpendScore(int32_t points)
{
    const int64_t levelBefore = level.GetInt(kCounterScore);
    const int64_t questBefore = questTotals.GetInt(kCounterScore);
    // Negative points count as zero, so spending never raises a score.
    AddToBoth(-std::max(points, 0), kCounterScore);
    const int64_t levelSpent = levelBefore - level.GetInt(kCounterScore);
    const int64_t questSpent = questBefore - questTotals.GetInt(kCounterScore);
    // Example: level 30, quest 100, spending 50 leaves level 0 (30 spent) and quest 50 (50 spent);
    // the 20 the level could not cover goes to kCounterSpentPastLevel.
    if (questSpent > levelSpent)
        level.AddInt(static_cast<int32_t>(questSpent - levelSpent), kCounterSpentPastLevel);
}

// With SpendScore's example, 50 - 0 + 20 gives 70: the quest's 100 less the 30 the level had
// earned.
int32_t CCounterSet::ScoreAtLevelStart() const
{
    // A damaged save's words may be anything: the sum is held to what a score can be.
    const int64_t start = int64_t(questTotals.GetInt(kCounterScore)) - level.GetInt(kCounterScore) +
                          level.GetInt(kCounterSpentPastLevel);
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(start, 0), INT32_MAX));
}

void CCounterSet::Reset()
{
    setAside.ZeroCounters();
    questTotals.ZeroCounters();
    level.ZeroCounters();
}

void CCounterSet::CopyCounters(const CCounterSet& other)
{
    setAside.counters = other.setAside.counters;
    level.counters = other.level.counters;
    questTotals.counters = other.questTotals.counters;
}

void CCounterSet::MoveThirdToFirst()
{
    setAside.counters = level.counters;
    level.ZeroCounters();
}

bool CCounterSet::Write(CByteWriter& out, uint32_t mask) const
{
    return setAside.WriteScrambled(out, mask) && level.WriteScrambled(out, mask) &&
           questTotals.WriteScrambled(out, mask);
}

// Blocks are replaced one after another, so a failure in a later block leaves the earlier ones
// already read; Write likewise leaves the earlier blocks' bytes in the writer.
bool CCounterSet::Read(CByteReader& in, uint32_t mask)
{
    return setAside.ReadScrambled(in, mask) && level.ReadScrambled(in, mask) &&
           questTotals.ReadScrambled(in, mask);
}
