/*
 * Tests for the best-results table and the level summary built on it. The first group covers
 * several behaviours: the default tables, strict comparisons, level numbers running from 1 to the
 * table's size, and the byte layout. That layout gives each entry a 32-bit name length, 1 to 40
 * name bytes and a 32-bit value. The file tests check that a load falls back to the linear
 * defaults and writes an error line for a damaged file, and writes nothing to the log for a
 * missing one. The second group drives SummariseLevel with a counter set and checks the texts,
 * time bonus, counter updates and the Ti.bst and Sc.bst files that SaveLevelBests writes.
 */
#include <limits>

#include <gtest/gtest.h>

#include "saves/BestResults.h"
#include "saves/CounterBlock.h"
#include "save_test_util.h"

namespace {

// Builds a table only to read back its linear defaults, so whole expected tables can be compared
// at once.
std::vector<int32_t> LinearValues(int count, int low, int high)
{
    CBestResults t(count);
    t.SetLinearDefaults(low, high);
    return t.values;
}

TEST(BestResults, DefaultTables)
{
    // values[0] holds level 1, so values[8] is level 9.
    CBestResults scores(41);
    scores.SetScoreDefaults();
    EXPECT_EQ(scores.values[0], 20000);
    EXPECT_EQ(scores.values[7], 90000);
    EXPECT_EQ(scores.values[8], 50000);  // level 9 restarts lower
    EXPECT_EQ(scores.values[40], 210000);

    CBestResults small(8);
    small.SetScoreDefaults();
    // Eight entries keep the plain spread; the restart from level 9 does not apply.
    EXPECT_EQ(small.values[0], 20000);
    // 77142 - 20000 = 57142, a seventh of 400000 with the fraction dropped, so eight entries climb
    // toward 420000; the last is checked with EXPECT_GE so rounding may leave it one short.
    EXPECT_EQ(small.values[1], 77142);
    EXPECT_GE(small.values[7], 419999);

    const std::vector<int32_t> times = LinearValues(41, 15, 1215);
    EXPECT_EQ(times[0], 15);
    // (1215 - 15) / 40 = 30 per level, so level 2 is 15 + 30 = 45.
    EXPECT_EQ(times[1], 45);
    EXPECT_EQ(times[40], 1215);
    EXPECT_EQ(LinearValues(41, 10000, 410000)[40], 410000);

    CBestResults none(0);
    none.SetScoreDefaults(); // nothing to fill, nothing to break
    EXPECT_TRUE(none.values.empty());
    // A new table names every entry "expert" before any defaults are set.
    EXPECT_EQ(CBestResults(3).names, (std::vector<std::string>{"expert", "expert", "expert"}));
}

TEST(BestResults, ComparisonsAndRecordsStayInsideTheTable)
{
    CBestResults times(41);
    times.SetLinearDefaults(15, 1215);
    // Better means strictly lower for times, so 14 beats the 15-second default and 15 does not.
    EXPECT_TRUE(times.IsBetterTime(14, 1));
    EXPECT_FALSE(times.IsBetterTime(15, 1));

    CBestResults scores(41);
    scores.SetScoreDefaults();
    EXPECT_FALSE(scores.IsBetterScore(20000, 1)); // equal is not better
    EXPECT_TRUE(scores.IsBetterScore(20001, 1));

    // Valid levels run from 1 to 41 here; each of these falls outside that range, so it compares
    // as not better, is ignored when set and reads back as 0 and "".
    for (int level : {0, -3, 42, 1000})
    {
        EXPECT_FALSE(times.IsBetterTime(-100, level)) << level;
        EXPECT_FALSE(scores.IsBetterScore(1 << 30, level)) << level;
        scores.SetResult(5, level, "Wren"); // ignored
        EXPECT_EQ(scores.GetValue(level), 0);
        EXPECT_EQ(scores.GetName(level), "");
    }
    // Writes outside the range never grow the table.
    EXPECT_EQ(scores.values.size(), 41u);

    // 41 is the last valid level and lands in values[40].
    scores.SetResult(99999, 41, "Wren");
    EXPECT_EQ(scores.GetValue(41), 99999);
    EXPECT_EQ(scores.GetName(41), "Wren");
}

TEST(BestResults, GoldenBytesAndNamesOfOneToFortyBytes)
{
    CBestResults t(3);
    t.SetResult(123456, 1, "Wren");
    t.SetResult(77, 2, std::string(45, 'x').c_str()); // cut to 40
    t.names[2].clear();                                // written as the default name
    t.values[2] = -1;
    const std::vector<uint8_t> b = t.ToBytes();
    // Each entry is 4 length bytes, then the name, then a 4-byte value: 12 for "Wren", 48 for the
    // 40 x's, 14 for "expert", 74 in all.
    ASSERT_EQ(b.size(), (4 + 4 + 4) + (4 + 40 + 4) + (4 + 6 + 4));
    EXPECT_EQ(U32At(b, 0), 4u);
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 8), "Wren");
    EXPECT_EQ(U32At(b, 8), 123456u);
    EXPECT_EQ(U32At(b, 12), 40u);
    EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 56), std::string(40, 'x'));
    EXPECT_EQ(U32At(b, 56), 77u);
    EXPECT_EQ(U32At(b, 60), 6u);
    EXPECT_EQ(std::string(b.begin() + 64, b.begin() + 70), "expert");
    // The value -1 is written as its unsigned 32-bit pattern.
    EXPECT_EQ(U32At(b, 70), 0xFFFFFFFFu);

    CBestResults back(3);
    ASSERT_TRUE(back.FromBytes(b.data(), b.size()));
    EXPECT_EQ(back.names, (std::vector<std::string>{"Wren", std::string(40, 'x'), "expert"}));
    EXPECT_EQ(back.values, (std::vector<int32_t>{123456, 77, -1}));
}

// SaveFolderTest supplies Path, FilesInFolder, LogContents, WriteBytes and ResetLog over a fresh
// folder.
class BestResultsFile : public SaveFolderTest
{
};

TEST_F(BestResultsFile, SaveAndLoad)
{
    CBestResults t(41);
    t.SetScoreDefaults();
    t.SetResult(300000, 12, "Wren");
    ASSERT_TRUE(t.Save(Path("Sc.bst").c_str()));
    // Only the saved file remains in the folder after the save.
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"Sc.bst"});

    CBestResults back(41);
    ASSERT_TRUE(back.Load(Path("Sc.bst").c_str()));
    EXPECT_EQ(back.values, t.values);
    EXPECT_EQ(back.names, t.names);
    EXPECT_EQ(LogContents(), "");

    // A save into a folder that does not exist reports failure.
    EXPECT_FALSE(t.Save(Path("missing/Sc.bst").c_str()));
}

TEST_F(BestResultsFile, MissingFileGivesLinearDefaultsQuietly)
{
    CBestResults t(41);
    EXPECT_FALSE(t.Load(Path("Ti.bst").c_str()));
    EXPECT_EQ(t.values, LinearValues(41, 10000, 410000));
    EXPECT_EQ(LogContents(), "");
}

TEST_F(BestResultsFile, BrokenFilesAreLoggedAndGiveLinearDefaults)
{
    CBestResults good(41);
    good.SetResult(5, 1, "Wren");
    const std::vector<uint8_t> bytes = good.ToBytes();

    std::vector<uint8_t> longName = bytes;
    // The first entry starts at offset 0; "Wren" makes it 4 + 4 + 4 = 12 bytes, so offset 12 holds
    // the second name's length.
    PutU32(longName, 0, 41);
    std::vector<uint8_t> emptyName = bytes;
    PutU32(emptyName, 0, 0);
    std::vector<uint8_t> hugeName = bytes;
    PutU32(hugeName, 0, 0xFFFFFFF0u);
    std::vector<uint8_t> secondBad = bytes;
    PutU32(secondBad, 12, 41);
    // firstName shows that names read before the damage are kept, while the values all go back to
    // the linear defaults.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* firstName;
    } cases[] = {
        {"name length 41", longName, "expert"},
        {"empty name", emptyName, "expert"},
        {"name length near 4 GB", hugeName, "expert"},
        {"second entry broken", secondBad, "Wren"},
        {"cut in the middle", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200), "Wren"},
        {"last value missing", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), "Wren"},
    };
    const std::string path = Path("Sc.bst");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.bytes);
        // Clears the log so each case checks only its own error line.
        ResetLog();
        CBestResults t(41);
        EXPECT_FALSE(t.Load(path.c_str()));
        EXPECT_EQ(t.values, LinearValues(41, 10000, 410000));
        EXPECT_EQ(t.names[0], c.firstName); // names read before the damage stay
        EXPECT_EQ(LogContents(), " Error loading " + path + " \n");
    }
}

} // namespace

namespace {

// Minutes are not wrapped into hours: 3600 seconds reads 60:00.
TEST(LevelSummary, TimeTexts)
{
    const struct
    {
        int32_t seconds;
        const char* text;
    } cases[] = {{125, "2:05"}, {59, "0:59"}, {0, "0:00"}, {3600, "60:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatMinutesSeconds(c.seconds), c.text);
}

// Level 1's bests start at 15 seconds and 20000 points.
class LevelSummaryFile : public SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        times.SetLinearDefaults(15, 1215);
        scores.SetScoreDefaults();
    }
    // Gives the quest totals 100000 more points and 5 more tokens than the level so the two blocks
    // can be told apart in the results, then summarises level 1 at 50 points per second left and
    // saves the bests.
    LevelResults Run(float levelTime, int32_t levelScore, float clock)
    {
        counters = CCounterSet();
        counters.AddFloatToBoth(levelTime, kCounterTime);
        counters.AddToBoth(levelScore, kCounterScore);
        counters.questTotals.AddInt(100000, kCounterScore);
        counters.AddToBoth(7, kCounterBestCombo);
        counters.AddToBoth(30, kCounterTokens);
        counters.questTotals.AddInt(5, kCounterTokens);
        const LevelResults r = SummariseLevel(counters, 1, "Wren", clock, 50, times, scores);
        EXPECT_TRUE(SaveLevelBests(times, scores, m_dir + "/"));
        return r;
    }

    CBestResults times{41};
    CBestResults scores{41};
    CCounterSet counters;
};

TEST_F(LevelSummaryFile, NewBestTimeAndScoreAreRecordedAndSaved)
{
    // 14.9 seconds counts as 14 and beats 15; a 30.7 clock leaves 30 whole seconds, which gives a
    // 30 × 50 = 1500 bonus.
    const LevelResults r = Run(14.9f, 19000, 30.7f);
    EXPECT_EQ(r.levelSeconds, 14);
    EXPECT_EQ(r.timeText, "0:14");
    EXPECT_TRUE(r.newBestTime);
    EXPECT_EQ(r.bestTimeText, "0:14");
    EXPECT_EQ(r.bestTimeName, "Wren");

    // 30 whole seconds left at 50 points each.
    EXPECT_EQ(r.secondsLeft, 30);
    EXPECT_EQ(r.timeBonus, 1500);
    EXPECT_EQ(r.levelScore, 19000);
    EXPECT_EQ(r.levelScoreText, "19000");
    // The shown scores leave out the bonus (100000 + 19000), but the counters get it added to both
    // blocks: 20500 and 120500.
    EXPECT_EQ(r.questScore, 119000);
    EXPECT_EQ(counters.level.GetInt(kCounterScore), 20500);
    EXPECT_EQ(counters.questTotals.GetInt(kCounterScore), 120500);
    EXPECT_TRUE(r.newBestScore); // 20500 with the bonus beats 20000
    EXPECT_EQ(r.bestScoreText, "20500");

    EXPECT_EQ(r.rows[0][0], 7);
    // Row 1 pairs the level's 30 tokens with the quest's 35.
    EXPECT_EQ(r.rows[1][0], 30);
    EXPECT_EQ(r.rows[1][1], 35);

    CBestResults saved(41);
    ASSERT_TRUE(saved.Load(Path("Ti.bst").c_str()));
    EXPECT_EQ(saved.GetValue(1), 14);
    ASSERT_TRUE(saved.Load(Path("Sc.bst").c_str()));
    EXPECT_EQ(saved.GetValue(1), 20500);
    EXPECT_EQ(saved.GetName(1), "Wren");
}

TEST_F(LevelSummaryFile, EqualResultsAreNoNewBestAndNothingIsSaved)
{
    // 15.5 counts as 15, which only ties the record; 20000 ties the default score.
    const LevelResults r = Run(15.5f, 20000, -3.0f);
    EXPECT_EQ(r.levelSeconds, 15);
    EXPECT_FALSE(r.newBestTime);
    EXPECT_EQ(r.timeBonus, 0); // a clock below zero pays nothing
    EXPECT_FALSE(r.newBestScore);
    EXPECT_EQ(r.bestTimeText, "0:15");
    EXPECT_EQ(r.bestScoreName, "expert");
    // Nothing new means no file is written, and SaveLevelBests still returns true.
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(LevelSummaryFile, ClockThatIsNotANumberPaysNothing)
{
    // 125.9 seconds counts as 125, so the text is 2:05.
    const LevelResults r = Run(125.9f, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(r.timeText, "2:05");
    EXPECT_EQ(r.timeBonus, 0);
}

} // namespace
