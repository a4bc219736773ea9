/*
 * Tests for the ten-word counter block and the three-block counter set. A block holds 32-bit
 * words: index 1 is marked as a float, indices 8 and 9 keep their largest value, and sums are
 * clamped so they never read as negative. A set has a set-aside block, quest totals and a level
 * block. It writes them in set-aside, level, quest order, with each word XORed with a mask. A read
 * fills a block only when all of that block's bytes are present. The remaining tests cover adding
 * to both live blocks, moving the level into set-aside, copying, resetting and spending points,
 * which must keep the quest's score at the level's start recoverable.
 */
#include <climits>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "saves/ByteStream.h"
#include "saves/CounterBlock.h"
#include "save_test_util.h"

namespace {

// One row: the start value set at index, the value added there, and the sum expected.
struct AddIntCase
{
    int32_t start;
    int32_t value;
    uint32_t index;
    int32_t expected;
};

TEST(CounterBlock, AddIntSumsClampAndRecordsKeepTheLargest)
{
    // INT_MAX + 1 would wrap negative; it reads back as 0 instead.
    const AddIntCase cases[] = {
        {30, -50, 0, 0},          // a sum never goes negative
        {30, 12, 2, 42},
        {5, 3, 8, 5},             // record counter: smaller value ignored
        {5, 7, 8, 7},
        {5, -3, 9, 5},            // a negative value never lowers a record
        {INT_MAX, 1, 6, 0},       // wrap-around shows as 0, not a negative total
        {0, 0, 3, 0},
    };
    for (const AddIntCase& c : cases)
    {
        CCounterBlock block;
        block.SetInt(c.start, c.index);
        EXPECT_EQ(block.AddInt(c.value, c.index), c.expected) << c.start << " + " << c.value << " @" << c.index;
        EXPECT_EQ(block.GetInt(c.index), c.expected);
    }
}

TEST(CounterBlock, AddFloatClampsNegativeSums)
{
    CCounterBlock block;
    block.SetFloat(1.0f, kCounterTime);
    // 1.0 - 1.5 would be -0.5, so the sum is held at 0.
    EXPECT_EQ(block.AddFloat(-1.5f, kCounterTime), 0.0f);
    EXPECT_EQ(block.AddFloat(0.25f, kCounterTime), 0.25f);
    EXPECT_EQ(block.AddFloat(0.5f, kCounterTime), 0.75f);
    // A float on a record index keeps the larger value.
    block.SetFloat(2.0f, kCounterBestCombo);
    EXPECT_EQ(block.AddFloat(1.0f, kCounterBestCombo), 2.0f);
    EXPECT_EQ(block.AddFloat(3.5f, kCounterBestCombo), 3.5f);
}

TEST(CounterBlock, ConstructionMarksTheFloatAndRecordCounters)
{
    CCounterBlock block;
    // Ten words, one float mark and two record indices are fixed at construction.
    ASSERT_EQ(block.counters.size(), 10u);
    EXPECT_EQ(block.floatMarks, (std::vector<int32_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(block.recordIndices, (std::vector<int32_t>{8, 9}));
}

// Each block gets its own hundreds digit (100, 200, 300) so a test can tell which block a word
// came from.
CCounterSet NumberedSet()
{
    CCounterSet set;
    for (uint32_t i = 0; i < 10; ++i)
    {
        set.setAside.SetInt(100 + i, i);
        set.questTotals.SetInt(200 + i, i);
        set.level.SetInt(300 + i, i);
    }
    return set;
}

TEST(CounterSet, WritesFirstThirdSecondScrambled)
{
    const uint32_t mask = 0x6B2E91D4u;
    CByteWriter out;
    ASSERT_TRUE(NumberedSet().Write(out, mask));
    const std::vector<uint8_t>& b = out.Data();
    // Three blocks of ten 4-byte words give 120 bytes: set-aside at 0, level at 40, quest totals
    // at 80.
    ASSERT_EQ(b.size(), 120u);
    for (uint32_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(U32At(b, 4 * i), (100 + i) ^ mask);
        EXPECT_EQ(U32At(b, 40 + 4 * i), (300 + i) ^ mask);
        EXPECT_EQ(U32At(b, 80 + 4 * i), (200 + i) ^ mask);
    }

    CCounterSet same;
    CByteReader in(b);
    ASSERT_TRUE(same.Read(in, mask));
    EXPECT_EQ(same.setAside.counters, NumberedSet().setAside.counters);
    EXPECT_EQ(same.questTotals.counters, NumberedSet().questTotals.counters);
    EXPECT_EQ(same.level.counters, NumberedSet().level.counters);

    // Read with another mask: each word carries both masks.
    CCounterSet other;
    CByteReader in2(b);
    // Read only XORs with the mask it is given and cannot tell a wrong mask, so it still succeeds.
    ASSERT_TRUE(other.Read(in2, 0x0F0F0F0Fu));
    EXPECT_EQ(other.level.counters[4], (304u ^ mask ^ 0x0F0F0F0Fu));
}

TEST(CounterSet, ShortReadStopsAtTheBlockThatRunsOut)
{
    CByteWriter out;
    NumberedSet().Write(out, 0);
    std::vector<uint8_t> bytes = out.Data();
    // 60 bytes hold the 40 bytes of set-aside and 20 of the level block's 40.
    bytes.resize(60); // the set-aside block whole, the level's half

    CCounterSet set;
    set.level.SetInt(7, 0);
    CByteReader in(bytes);
    EXPECT_FALSE(set.Read(in, 0));
    EXPECT_EQ(set.setAside.GetInt(9), 109);   // read before the failure
    EXPECT_EQ(set.level.GetInt(0), 7);     // short block unchanged
}

TEST(CounterSet, AddToBothMoveAndCopy)
{
    CCounterSet set;
    // Adding to both touches the quest totals and the level, never the set-aside block.
    set.AddToBoth(40, kCounterScore);
    set.AddFloatToBoth(2.5f, kCounterTime);
    EXPECT_EQ(set.questTotals.GetInt(kCounterScore), 40);
    EXPECT_EQ(set.level.GetInt(kCounterScore), 40);
    EXPECT_EQ(set.setAside.GetInt(kCounterScore), 0);
    EXPECT_EQ(set.level.GetFloat(kCounterTime), 2.5f);

    // The level block is copied into set-aside and then zeroed; quest totals stay as they were.
    set.MoveThirdToFirst();
    EXPECT_EQ(set.setAside.GetInt(kCounterScore), 40);
    EXPECT_EQ(set.setAside.GetFloat(kCounterTime), 2.5f);
    EXPECT_EQ(set.level.counters, std::vector<uint32_t>(10, 0u));
    EXPECT_EQ(set.questTotals.GetInt(kCounterScore), 40);

    CCounterSet source = NumberedSet();
    // CopyCounters copies the counter words only; the target keeps its own record indices {8, 9}.
    source.questTotals.recordIndices = {3};
    CCounterSet target;
    target.CopyCounters(source);
    EXPECT_EQ(target.questTotals.counters, source.questTotals.counters);
    EXPECT_EQ(target.questTotals.recordIndices, (std::vector<int32_t>{8, 9}));

    // Reset zeroes at least the set-aside and quest blocks.
    target.Reset();
    EXPECT_EQ(target.setAside.counters, std::vector<uint32_t>(10, 0u));
    EXPECT_EQ(target.questTotals.counters, std::vector<uint32_t>(10, 0u));
}

// Points spent (a hint bought) leave both scores at zero at least; where the level's run
// out first the quest's score as the level began is still told from the set, after more
// points scored too. A damaged save's words are held to a score.
TEST(CounterSet, SpentPointsKeepTheScoreTheLevelBeganWith)
{
    // In "the level's points pay part", 8000 + 3000 = 11000 for the quest and 3000 for the level,
    // and spending 5000 leaves 6000 and 0; the level can only cover 3000, yet the start score of
    // 8000 can still be recovered.
    const struct
    {
        const char* what;
        int32_t questStart, levelScored, spent, scoredAfter;
        int32_t quest, level;  // the scores after it all
    } cases[] = {
        {"the level's points pay", 5000, 6000, 5000, 0, 6000, 1000},
        {"a hint at once", 5000, 0, 5000, 300, 300, 300},
        {"the level's points pay part", 8000, 3000, 5000, 0, 6000, 0},
        {"the quest's score runs out too", 2000, 1000, 5000, 150, 150, 150},
        {"nothing to pay with", 0, 0, 5000, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCounterSet set;
        set.questTotals.SetInt(c.questStart, kCounterScore);
        set.AddToBoth(c.levelScored, kCounterScore);
        set.SpendScore(c.spent);
        set.AddToBoth(c.scoredAfter, kCounterScore);
        EXPECT_EQ(c.quest, set.questTotals.GetInt(kCounterScore));
        EXPECT_EQ(c.level, set.level.GetInt(kCounterScore)) << "the level's score as its results show it";
        EXPECT_EQ(c.questStart, set.ScoreAtLevelStart());
        EXPECT_EQ(0, set.questTotals.GetInt(kCounterSpentPastLevel)) << "the level's block keeps it";
        // Once the level block is moved and zeroed, the start score is just the quest's score.
        set.MoveThirdToFirst();
        EXPECT_EQ(c.quest, set.ScoreAtLevelStart()) << "the next level begins with the quest's score";
    }

    // These words would overflow past INT_MAX or fall below 0 in plain arithmetic; both results
    // are held inside 0 to INT_MAX.
    CCounterSet damaged;
    damaged.questTotals.SetInt(INT_MAX, kCounterScore);
    damaged.level.SetInt(INT_MAX, kCounterSpentPastLevel);
    EXPECT_EQ(INT_MAX, damaged.ScoreAtLevelStart());
    damaged.questTotals.SetInt(0, kCounterScore);
    damaged.level.SetInt(INT_MAX, kCounterScore);
    damaged.level.SetInt(0, kCounterSpentPastLevel);
    EXPECT_EQ(0, damaged.ScoreAtLevelStart());
}

} // namespace
