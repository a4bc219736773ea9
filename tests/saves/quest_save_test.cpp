/*
 * Tests that a quest save record turns into a fixed byte layout and is read back from it, and that
 * damaged bytes are refused or brought into range. ToBytes and Save produce the layout, and Load
 * and FromBytes read and check it. A refused read leaves every field of the live record as it was
 * and sets its status to none; Load also logs one line. SampleRecord fills every field with a
 * distinct value, so a word at the wrong offset shows up. Damage tests overwrite one word of good
 * bytes with PutU32, and the playable-rule table lists the ranges any accepted record must meet.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "saves/QuestLength.h"
#include "saves/QuestSave.h"
#include "save_test_util.h"

namespace {

// Each mask is XORed into the stored words of one group: counter-block words, some plain fields
// (lives and both gem counts), shop values and the star total. Tests write a damaged word as value
// ^ mask, so the reader sees exactly that value after unmasking.
const uint32_t kCounterMask = 0x6B2E91D4u;
const uint32_t kFieldMask = 0x3C8F07A5u;
const uint32_t kShopMask = 0xD15A4E63u;
const uint32_t kStarMask = 0x9E0B72C8u;

// Copies the float's four bytes into an integer without converting it. Stored float words can then
// be compared, or masked, bit for bit.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Each counter block's word i is set to its base plus i, so setAside word 9 holds 1009. The level
// block's kCounterTime word is then overwritten with a float; the golden test finds it at 80, one
// word past the block's start at 76.
CQuestSave SampleRecord(int32_t resumePoint, int32_t mode)
{
    CQuestSave r;
    r.mode = mode;
    // The golden test expects this id as bytes 1 to 16 in order, so the first three fields are
    // stored least significant byte first.
    r.questId = GUID{0x04030201u, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}};
    r.hardMode = 1;
    r.resumePoint = resumePoint;
    for (uint32_t i = 0; i < 10; ++i)
    {
        r.counters.setAside.SetInt(1000 + i, i);
        r.counters.questTotals.SetInt(2000 + i, i);
        r.counters.level.SetInt(3000 + i, i);
    }
    r.counters.level.SetFloat(125.5f, kCounterTime);
    r.level = 17;
    r.remainingTime = 88.25f;
    r.nextWarning = 15.0f;
    r.lives = 3;
    r.sandLevel = 0.5f;
    r.sandFall = 1.0 / 3.0;
    r.starCount = 4;
    r.gemsToCollect = 6;
    r.gemsToPlace = 9;
    r.adviserTime = 2.0f;
    r.totemIndex = 5;
    r.totemShield = 1;
    // Grid 0 cells hold (row + col) % 7 + 1, from 1 to 7; the other grids mark the diagonal,
    // column 3 or row 0. Zeros elsewhere make any misplaced cell show.
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
        {
            r.grids[0][row][col] = (row + col) % 7 + 1;
            r.grids[1][row][col] = row == col ? 2 : 0;
            r.grids[2][row][col] = col == 3 ? 4 : 0;
            r.grids[3][row][col] = col == 3 ? 2 : 0;
            r.grids[4][row][col] = row == 0 ? 1 : 0;
        }
    // Without these overrides the loop leaves 1 at [7][7] ((7 + 7) % 7 + 1) and 2 at [0][1]. The
    // golden test reads the overriding values at grid words 63 and 1.
    r.grids[0][7][7] = -3;  // a red token carrying a gem
    r.grids[0][0][1] = 101; // steel
    // i % 6 - 1 runs from -1 to 4: item 0 holds -1 and item 15 holds 2, the two words the golden
    // test checks.
    for (int i = 0; i < 16; ++i)
        r.shopValues[i] = i % 6 - 1;
    // These four fields are written as id/value pairs in the tail. The golden test shows ids 1, 5,
    // 7 and 13 for them, in this order.
    r.stars = 12;
    r.completedRun = 21;
    r.noHintRun = 25;
    r.livesFromScore = 27;
    r.wonChallenges = 33;
    return r;
}

// One expected layout: the file's total size and where its tail of shop values starts.
struct LayoutCase
{
    int32_t resumePoint;
    int32_t mode;
    size_t size;
    size_t tail; // offset of the shop values, 0 when there is no tail
};

// The sizes trace as follows. The header and counters end at 208; resume point 1 adds five grids
// of 64 words (1280 bytes), so its tail starts at 1488. The tail is 64 shop bytes, 4 for stars, 4
// for the pair count and 4 pairs of 8, which is 104 bytes: 1488 + 104 = 1592, and 208 + 104 = 312
// without grids.
TEST(QuestSaveFormat, GoldenBytesForEveryResumePoint)
{
    const LayoutCase cases[] = {
        {1, 0, 1592, 1488}, {6, 0, 312, 208}, {8, 0, 312, 208}, {18, 0, 312, 208},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "resume " << c.resumePoint << " mode " << c.mode);
        const CQuestSave r = SampleRecord(c.resumePoint, c.mode);
        const std::vector<uint8_t> b = r.ToBytes();
        ASSERT_EQ(b.size(), c.size);

        // Header: magic, version 2, mode, the 16-byte id, the Hard flag at 28 and the resume point
        // at 32, all unmasked.
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "PSAV");
        EXPECT_EQ(U32At(b, 4), 2u);
        EXPECT_EQ(U32At(b, 8), uint32_t(c.mode));
        const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        EXPECT_EQ(std::memcmp(&b[12], id, 16), 0);
        EXPECT_EQ(U32At(b, 28), 1u);
        EXPECT_EQ(U32At(b, 32), uint32_t(c.resumePoint));
        // Counter blocks: first, third, second, each word scrambled.
        EXPECT_EQ(U32At(b, 36), 1000u ^ kCounterMask);
        // 36 + 36 is word 9 of the first block; the blocks are 40 bytes each, so the next starts
        // at 76.
        EXPECT_EQ(U32At(b, 36 + 36), 1009u ^ kCounterMask);
        EXPECT_EQ(U32At(b, 76), 3000u ^ kCounterMask);
        EXPECT_EQ(U32At(b, 80), FloatBits(125.5f) ^ kCounterMask);
        EXPECT_EQ(U32At(b, 116), 2000u ^ kCounterMask);
        EXPECT_EQ(U32At(b, 152), 2009u ^ kCounterMask);
        // From 156 the fields are unmasked, except lives and the two gem counts. Sand fall is the
        // only 8-byte field, a double at 176.
        EXPECT_EQ(U32At(b, 156), 17u);
        EXPECT_EQ(U32At(b, 160), FloatBits(88.25f));
        EXPECT_EQ(U32At(b, 164), FloatBits(15.0f));
        EXPECT_EQ(U32At(b, 168), 3u ^ kFieldMask);
        EXPECT_EQ(U32At(b, 172), FloatBits(0.5f));
        double fall;
        std::memcpy(&fall, &b[176], 8);
        EXPECT_EQ(fall, 1.0 / 3.0);
        EXPECT_EQ(U32At(b, 184), 4u);
        EXPECT_EQ(U32At(b, 188), 6u ^ kFieldMask);
        EXPECT_EQ(U32At(b, 192), 9u ^ kFieldMask);
        EXPECT_EQ(U32At(b, 196), FloatBits(2.0f));
        EXPECT_EQ(U32At(b, 200), 5u);
        EXPECT_EQ(U32At(b, 204), 1u);
        // Only resume point 1 carries the grids.
        if (c.resumePoint == 1)
        {
            // Five 8 x 8 grids, row after row.
            EXPECT_EQ(U32At(b, 208), 1u);
            // Cells are stored row-major, word index row * 8 + col: word 1 is [0][1] and word 63
            // is [7][7].
            EXPECT_EQ(U32At(b, 208 + 4 * 1), 101u);
            EXPECT_EQ(U32At(b, 208 + 4 * 63), uint32_t(-3));
            EXPECT_EQ(U32At(b, 208 + 256 + 4 * 9), 2u);        // grid 2, row 1 col 1
            EXPECT_EQ(U32At(b, 208 + 512 + 4 * 11), 4u);       // grid 3, row 1 col 3
            // Offset 1024 is four grids of 256 bytes in, so it is the fifth grid. Word 7 is row 0,
            // col 7 (1) and word 8 is row 1, col 0 (0).
            EXPECT_EQ(U32At(b, 208 + 1024 + 4 * 7), 1u);       // grid 5, row 0
            EXPECT_EQ(U32At(b, 208 + 1024 + 4 * 8), 0u);
        }
        if (c.tail != 0)
        {
            // Tail: 16 masked shop words, the masked star total at +64, the unmasked pair count at
            // +68, then unmasked id/value pairs from +72.
            const size_t t = c.tail;
            EXPECT_EQ(U32At(b, t), uint32_t(-1) ^ kShopMask);
            EXPECT_EQ(U32At(b, t + 4 * 15), 2u ^ kShopMask);
            EXPECT_EQ(U32At(b, t + 64), 12u ^ kStarMask);
            EXPECT_EQ(U32At(b, t + 68), 4u);
            const uint32_t pairs[8] = {1, 21, 5, 25, 7, 27, 13, 33};
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(U32At(b, t + 72 + 4 * i), pairs[i]);
        }
    }
}

// Grids are compared only on request, because a file from any resume point other than 1 holds no
// grids for the reader to fill.
void ExpectSameRecord(const CQuestSave& a, const CQuestSave& b, bool withGrids)
{
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_TRUE(std::memcmp(&a.questId, &b.questId, sizeof(GUID)) == 0);
    EXPECT_EQ(a.hardMode, b.hardMode);
    EXPECT_EQ(a.resumePoint, b.resumePoint);
    EXPECT_EQ(a.counters.setAside.counters, b.counters.setAside.counters);
    EXPECT_EQ(a.counters.questTotals.counters, b.counters.questTotals.counters);
    EXPECT_EQ(a.counters.level.counters, b.counters.level.counters);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.remainingTime, b.remainingTime);
    EXPECT_EQ(a.nextWarning, b.nextWarning);
    EXPECT_EQ(a.lives, b.lives);
    EXPECT_EQ(a.sandLevel, b.sandLevel);
    EXPECT_EQ(a.sandFall, b.sandFall);
    EXPECT_EQ(a.starCount, b.starCount);
    EXPECT_EQ(a.gemsToCollect, b.gemsToCollect);
    EXPECT_EQ(a.gemsToPlace, b.gemsToPlace);
    EXPECT_EQ(a.adviserTime, b.adviserTime);
    EXPECT_EQ(a.totemIndex, b.totemIndex);
    EXPECT_EQ(a.totemShield, b.totemShield);
    if (withGrids)
    {
        EXPECT_EQ(a.grids, b.grids);
    }
    EXPECT_EQ(a.shopValues, b.shopValues);
    EXPECT_EQ(a.stars, b.stars);
    EXPECT_EQ(a.completedRun, b.completedRun);
    EXPECT_EQ(a.noHintRun, b.noHintRun);
    EXPECT_EQ(a.livesFromScore, b.livesFromScore);
    EXPECT_EQ(a.wonChallenges, b.wonChallenges);
}

class QuestSaveFile : public SaveFolderTest
{
};

TEST_F(QuestSaveFile, SaveAndLoadRoundTrip)
{
    // 18: the quest won, its end for the next start to finish.
    for (int32_t resume : {1, 6, 8, 18})
    {
        CQuestSave written = SampleRecord(resume, 0);
        // A won quest whose level is not the last is refused on load, as the level-past-the-last
        // test shows, so the sample's level 17 would fail here.
        if (resume == CQuestSave::kResumeQuestWon)
            written.level = kLastLevel;  // the quest is won at its last level only
        CQuestSave copy(written);
        ASSERT_TRUE(copy.Save(Path("Quest.sav").c_str()));
        // The file holds exactly ToBytes' output, and only Quest.sav is left in the folder
        // afterwards.
        EXPECT_EQ(ReadBytes(Path("Quest.sav")), written.ToBytes());
        EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"Quest.sav"}); // no temporary left over

        CQuestSave loaded;
        ASSERT_TRUE(loaded.Load(Path("Quest.sav").c_str()));
        // A successful Load marks the record as loaded but not yet saved again.
        EXPECT_EQ(loaded.status, CQuestSave::kStatusUnsaved);
        ExpectSameRecord(loaded, written, resume == 1);
    }
    EXPECT_EQ(LogContents(), "");
}

// The constructor's defaults include resume point 3. Save writes such a record, but Load refuses
// it as corrupt, so the defaults alone never make a loadable save.
TEST_F(QuestSaveFile, ConstructorDefaultsWriteWholeGrids)
{
    CQuestSave r;
    EXPECT_EQ(r.resumePoint, 3);
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.lives, 2);
    EXPECT_EQ(r.nextWarning, 30.0f);
    EXPECT_EQ(r.totemIndex, -1);
    EXPECT_EQ(r.grids[0][4][4], 1000);
    EXPECT_EQ(r.grids[1][4][4], 0);
    // The constructor's resume point saves, but such a file is refused.
    ASSERT_TRUE(r.Save(Path("Quest.sav").c_str()));
    CQuestSave loaded;
    EXPECT_FALSE(loaded.Load(Path("Quest.sav").c_str()));
    EXPECT_EQ(loaded.LastError(), CQuestSave::kErrorCorrupt);

    // Resume point 1 with an untouched board still gives all 5 x 8 x 8 values.
    r.resumePoint = 1;
    ASSERT_TRUE(r.Save(Path("Quest.sav").c_str()));
    // Switching to resume point 1 makes the default grids, with 1000 in grid 0, part of the full
    // 1592-byte layout.
    EXPECT_EQ(ReadBytes(Path("Quest.sav")).size(), 1592u);
    EXPECT_TRUE(loaded.Load(Path("Quest.sav").c_str()));
    EXPECT_EQ(loaded.grids[0][7][7], 1000);
}

struct CorruptCase
{
    const char* what;
    size_t offset;      // where to write
    uint32_t value;     // the raw word stored there
    CQuestSave::Error error;
};

TEST_F(QuestSaveFile, DamagedFilesAreRefusedAndTheLiveRecordStays)
{
    const std::vector<uint8_t> good = SampleRecord(1, 0).ToBytes();
    const size_t t = 1488;
    // Every case damages a resume-1 save, so t is 1488, past the five grids. Counter offsets such
    // as 76 + 16 pick word 4 of the level block. Pair count 14 is refused as corrupt, while 13
    // passes that check but asks for 104 bytes the file lacks, so it reads as short.
    const CorruptCase cases[] = {
        {"wrong magic", 0, 0x50534156u /* "VASP" */, CQuestSave::kErrorCorrupt},
        {"magic cut by a zero", 0, 0x00415350u /* "PSA\0" */, CQuestSave::kErrorCorrupt},
        {"version 3", 4, 3, CQuestSave::kErrorVersion},
        {"version 1", 4, 1, CQuestSave::kErrorVersion},
        {"resume point 3", 32, 3, CQuestSave::kErrorCorrupt},
        // The game starts no other mode than the quest.
        {"mode 1", 8, 1, CQuestSave::kErrorCorrupt},
        {"mode 256", 8, 256, CQuestSave::kErrorCorrupt},
        {"mode -1", 8, uint32_t(-1), CQuestSave::kErrorCorrupt},
        {"negative Hard flag", 28, uint32_t(-1), CQuestSave::kErrorCorrupt},
        {"Hard flag 2", 28, 2, CQuestSave::kErrorCorrupt},
        // Scores, counts and clocks play never takes below zero.
        {"set-aside score -1", 36, uint32_t(-1) ^ kCounterMask, CQuestSave::kErrorCorrupt},
        {"level's score about -2.1 billion", 76, 0x80000123u ^ kCounterMask, CQuestSave::kErrorCorrupt},
        {"level's time -1", 80, FloatBits(-1.0f) ^ kCounterMask, CQuestSave::kErrorCorrupt},
        {"level's spent points -5", 76 + 16, uint32_t(-5) ^ kCounterMask, CQuestSave::kErrorCorrupt},
        {"quest's biggest group -1", 116 + 36, uint32_t(-1) ^ kCounterMask, CQuestSave::kErrorCorrupt},
        {"quest's tokens -1", 116 + 8, uint32_t(-1) ^ kCounterMask, CQuestSave::kErrorCorrupt},
        {"clock -0.5", 160, FloatBits(-0.5f), CQuestSave::kErrorCorrupt},
        {"clock far below zero", 160, FloatBits(-3.0e38f), CQuestSave::kErrorCorrupt},
        {"level 0", 156, 0, CQuestSave::kErrorCorrupt},
        {"level 1001", 156, 1001, CQuestSave::kErrorCorrupt},
        {"lives -1001", 168, uint32_t(-1001) ^ kFieldMask, CQuestSave::kErrorCorrupt},
        {"lives 1001", 168, 1001 ^ kFieldMask, CQuestSave::kErrorCorrupt},
        {"negative star count", 184, uint32_t(-2), CQuestSave::kErrorCorrupt},
        {"stars 1001", t + 64, 1001 ^ kStarMask, CQuestSave::kErrorCorrupt},
        {"stars -1", t + 64, uint32_t(-1) ^ kStarMask, CQuestSave::kErrorCorrupt},
        {"pair count 14", t + 68, 14, CQuestSave::kErrorCorrupt},
        {"pair id 20", t + 72 + 8, 20, CQuestSave::kErrorCorrupt},
        {"pair id -1", t + 72, uint32_t(-1), CQuestSave::kErrorCorrupt},
        {"pair count past the end", t + 68, 13, CQuestSave::kErrorShort},
    };
    const std::string path = Path("Quest.sav");
    for (const CorruptCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, c.offset, c.value);
        WriteBytes(path, bytes);
        // The log is cleared per case, so it holds only this Load's line.
        ResetLog();

        // The live record's level 5, noHintRun 77 and resume point 8 differ from the file's 17, 25
        // and 1. A field copied before the refusal would therefore show.
        CQuestSave live = SampleRecord(8, 0);
        live.level = 5;
        live.noHintRun = 77;
        live.status = CQuestSave::kStatusUnsaved;
        EXPECT_FALSE(live.Load(path.c_str()));
        EXPECT_EQ(live.LastError(), c.error);
        EXPECT_EQ(live.status, CQuestSave::kStatusNone);
        // Nothing of the damaged file reached the record.
        EXPECT_EQ(live.level, 5);
        EXPECT_EQ(live.noHintRun, 77);
        EXPECT_EQ(live.resumePoint, 8);
        // A refused Load logs exactly one line: a space, the error's text, the path, and a
        // trailing space before the newline.
        EXPECT_EQ(LogContents(), std::string(" ") + CQuestSave::ErrorText(c.error) + " " + path + " \n");
    }
}

// The format holds any word in the cells and the shop's levels: the reader takes them
// as they stand (the board and the shop hold them to their ranges when they use them).
TEST_F(QuestSaveFile, CellsAndShopLevelsAreReadAsTheyStand)
{
    const std::vector<uint8_t> good = SampleRecord(1, 0).ToBytes();
    const size_t t = 1488;
    const struct
    {
        const char* what;
        size_t offset;
        uint32_t stored;
        int grid;  // -1: shop item 2
        int32_t value;
    } cases[] = {
        {"cell value 9", 208 + 4 * 10, 9, 0, 9},
        {"cell value 0", 208, 0, 0, 0},
        {"cell value -2^31", 208 + 4, 0x80000000u, 0, INT32_MIN},
        {"lock count -1", 208 + 256, uint32_t(-1), 1, -1},
        {"bonus kind 8", 208 + 512, 8, 2, 8},
        {"fixed flag 2", 208 + 1024, 2, 4, 2},
        {"shop level 5", t + 8, 5 ^ kShopMask, -1, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, c.offset, c.stored);
        CQuestSave r;
        ASSERT_TRUE(r.FromBytes(bytes.data(), bytes.size()));
        // The cell index is the word within one grid. For example, offset 208 + 40 gives (40 %
        // 256) / 4 = 10, which is row 1, col 2.
        const size_t cell = c.grid < 0 ? 0 : (c.offset - 208) % 256 / 4;
        const int32_t got = c.grid < 0 ? r.shopValues[2] : r.grids[size_t(c.grid)][cell / 8][cell % 8];
        EXPECT_EQ(c.value, got);
    }
}

// Older games wrote a count below zero after boards bought with no life left: such a
// quest is read with no life left, not refused as damaged.
TEST_F(QuestSaveFile, LivesBelowZeroAnOlderGameWroteAreReadAsNone)
{
    for (const int32_t written : {-1, -2, -1000})
    {
        SCOPED_TRACE(written);
        std::vector<uint8_t> bytes = SampleRecord(1, 0).ToBytes();
        // The lives word is masked, so the negative count is XORed with kFieldMask to reach the
        // reader unchanged.
        PutU32(bytes, 168, uint32_t(written) ^ kFieldMask);
        CQuestSave r;
        ASSERT_TRUE(r.FromBytes(bytes.data(), bytes.size()));
        EXPECT_EQ(0, r.lives);
    }
}

// These values are accepted but clamped: gem counts into 0..1000, an unknown totem to -1, any
// nonzero shield to 1, and NaN or infinite times to 0. Lives of exactly 1000 stay as written.
TEST_F(QuestSaveFile, AcceptedLimitsAndClampedValues)
{
    std::vector<uint8_t> bytes = SampleRecord(8, 0).ToBytes();
    PutU32(bytes, 168, 1000 ^ kFieldMask);          // lives 1000
    PutU32(bytes, 188, uint32_t(-5) ^ kFieldMask);  // gem count below 0
    PutU32(bytes, 192, 5000 ^ kFieldMask);          // gem count far too high
    PutU32(bytes, 200, 9);                          // no such totem
    PutU32(bytes, 204, 7);                          // shield flag as a plain truth value
    PutU32(bytes, 160, 0x7FC00000u);                // remaining time NaN
    PutU32(bytes, 196, 0x7F800000u);                // adviser time infinite
    PutU32(bytes, 80, 0xFFC00000u ^ kCounterMask);  // level time NaN
    const double inf = std::numeric_limits<double>::infinity();
    std::memcpy(&bytes[176], &inf, 8);              // sand fall infinite
    CQuestSave r;
    ASSERT_TRUE(r.FromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(r.lives, 1000);
    EXPECT_EQ(r.gemsToCollect, 0);
    EXPECT_EQ(r.gemsToPlace, 1000);
    EXPECT_EQ(r.totemIndex, -1);
    EXPECT_EQ(r.totemShield, 1);
    EXPECT_EQ(r.remainingTime, 0.0f);
    EXPECT_EQ(r.adviserTime, 0.0f);
    EXPECT_EQ(r.counters.level.GetFloat(kCounterTime), 0.0f);
    EXPECT_EQ(r.sandFall, 0.0);
    // nextWarning is not patched, so it shows that clamping changes only the out-of-range fields.
    EXPECT_EQ(r.nextWarning, 15.0f); // untouched neighbours
}

// The quest has 41 levels, in Hard mode too: a quest save that plays on past the last (a
// level's number, a shop or a bonus level after the last level) is damaged, logged and
// refused as any damaged save.
TEST_F(QuestSaveFile, AQuestSaveOfALevelPastTheLastIsDamaged)
{
    // The cases pin each edge. A level resume is accepted at 41 and refused at 42. A shop resume
    // is accepted at 40 and refused at 41. A won quest loads only at level 41, in Hard mode or
    // not.
    const struct
    {
        const char* what;
        int32_t resumePoint, hardMode, level;
        bool loads;
    } cases[] = {
        {"in the last level", CQuestSave::kResumeInLevel, 0, 41, true},
        {"in the last level, Hard", CQuestSave::kResumeInLevel, 1, 41, true},
        {"the quest won at the last level", CQuestSave::kResumeQuestWon, 0, 41, true},
        {"the shop before the last level", CQuestSave::kResumeShop, 0, 40, true},
        {"the bonus level before the last level's shop", CQuestSave::kResumeStatistics, 0, 37, true},
        {"in level 42", CQuestSave::kResumeInLevel, 0, 42, false},
        {"in level 42, Hard", CQuestSave::kResumeInLevel, 1, 42, false},
        {"in level 95", CQuestSave::kResumeInLevel, 0, 95, false},
        {"in level 1000", CQuestSave::kResumeInLevel, 0, 1000, false},
        {"in level 1001", CQuestSave::kResumeInLevel, 0, 1001, false},
        {"the shop after the last level", CQuestSave::kResumeShop, 0, 41, false},
        {"the shop after level 95", CQuestSave::kResumeShop, 0, 95, false},
        {"the shop after the largest level a word holds", CQuestSave::kResumeShop, 0, INT32_MAX, false},
        {"a bonus level after the last level", CQuestSave::kResumeStatistics, 0, 41, false},
        {"the quest won before its last level", CQuestSave::kResumeQuestWon, 0, 40, false},
        {"the quest won at level 6, Hard", CQuestSave::kResumeQuestWon, 1, 6, false},
    };
    const std::string path = Path("QuestAS1.sav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQuestSave written = SampleRecord(c.resumePoint, CQuestSave::kModeQuest);
        written.hardMode = c.hardMode;
        written.level = c.level;
        // Save writes even the out-of-range levels, so only Load's checks stand between them and
        // play.
        ASSERT_TRUE(written.Save(path.c_str()));
        ResetLog();

        // The live record's level 5 matches no case, so a refused load that touched it would show.
        CQuestSave live = SampleRecord(CQuestSave::kResumeShop, 0);
        live.level = 5;
        EXPECT_EQ(c.loads, live.Load(path.c_str()));
        if (c.loads)
        {
            EXPECT_EQ(c.level, live.level);
            EXPECT_EQ(LogContents(), "");
            continue;
        }
        EXPECT_EQ(CQuestSave::kErrorCorrupt, live.LastError());
        EXPECT_EQ(CQuestSave::kStatusNone, live.status);
        EXPECT_EQ(5, live.level) << "nothing of the damaged file reached the record";
        EXPECT_EQ(LogContents(), std::string(" ") + CQuestSave::ErrorText(CQuestSave::kErrorCorrupt) + " " + path + " \n");
    }
}

TEST_F(QuestSaveFile, TruncatedFilesAreShortReads)
{
    const std::vector<uint8_t> good = SampleRecord(1, 0).ToBytes();
    // The sizes cut the file at each boundary. 207 stops one byte short of the header's 208 and
    // 1487 one short of the tail; 1555 ends inside the star word (1552..1555) and 1591 one byte
    // short of the end.
    for (size_t size : {size_t(0), size_t(2), size_t(7), size_t(100), size_t(207), size_t(1000), size_t(1487),
                        size_t(1555), size_t(1591)})
    {
        SCOPED_TRACE(size);
        CQuestSave r;
        r.level = 9;
        EXPECT_FALSE(r.FromBytes(good.data(), size));
        EXPECT_EQ(r.LastError(), CQuestSave::kErrorShort);
        EXPECT_EQ(r.level, 9);
    }
    std::vector<uint8_t> two = {'P', 'S'};
    WriteBytes(Path("Quest.sav"), two);
    CQuestSave r;
    EXPECT_FALSE(r.Load(Path("Quest.sav").c_str()));
    // A two-byte file read through Load logs this generic line.
    EXPECT_EQ(LogContents(), " Error. Unable to load file " + Path("Quest.sav") + " \n");
}

// Every byte of a resume-1 save is flipped in turn. An accepted result must still meet the ranges
// below with its status untouched. A refused one must set status to none and keep the live
// record's resume point 6.
TEST_F(QuestSaveFile, EveryFlippedByteLoadsOrFailsCleanly)
{
    const std::vector<uint8_t> good = SampleRecord(1, 0).ToBytes();
    for (size_t i = 0; i < good.size(); ++i)
    {
        std::vector<uint8_t> bytes = good;
        bytes[i] ^= 0xFF;
        CQuestSave r = SampleRecord(6, 1);
        r.status = CQuestSave::kStatusUnsaved;
        if (r.FromBytes(bytes.data(), bytes.size()))
        {
            EXPECT_EQ(r.status, CQuestSave::kStatusUnsaved);
            EXPECT_TRUE(r.level >= 1 && r.level <= 1000);
            EXPECT_TRUE(r.mode == CQuestSave::kModeQuest && r.LevelToPlay() <= kLastLevel) << i;
            EXPECT_TRUE(r.totemIndex >= -1 && r.totemIndex <= 6);
            EXPECT_TRUE(std::isfinite(r.remainingTime) && std::isfinite(r.sandFall) &&
                        std::isfinite(r.counters.level.GetFloat(kCounterTime)));
        }
        else
        {
            EXPECT_EQ(r.status, CQuestSave::kStatusNone) << i;
            EXPECT_EQ(r.resumePoint, 6) << i;
        }
    }
}

TEST_F(QuestSaveFile, PairListReading)
{
    std::vector<uint8_t> bytes = SampleRecord(8, 0).ToBytes();
    // Resume point 8 carries no grids, so the tail starts right at 208.
    const size_t t = 208;
    // An empty pair list clears extra 13 and keeps the others.
    std::vector<uint8_t> none(bytes.begin(), bytes.begin() + t + 72);
    // The bytes are cut just after the pair count and the count is set to 0, so the file ends with
    // an empty list. Id 13's field is cleared, while the other three keep what the record held.
    PutU32(none, t + 68, 0);
    CQuestSave r;
    r.completedRun = 1;
    r.noHintRun = 5;
    r.livesFromScore = 7;
    r.wonChallenges = 13;
    ASSERT_TRUE(r.FromBytes(none.data(), none.size()));
    EXPECT_EQ(r.wonChallenges, 0);
    EXPECT_EQ(r.completedRun, 1);
    EXPECT_EQ(r.noHintRun, 5);
    EXPECT_EQ(r.livesFromScore, 7);
    EXPECT_EQ(r.stars, 12); // the rest of the file did come in

    // Unknown ids inside 0..13 are skipped.
    PutU32(bytes, t + 72, 3);
    CQuestSave s;
    s.completedRun = -8;
    ASSERT_TRUE(s.FromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(s.completedRun, -8);
    EXPECT_EQ(s.noHintRun, 25);
}

TEST_F(QuestSaveFile, MissingFileIsQuiet)
{
    CQuestSave r;
    r.status = CQuestSave::kStatusUnsaved;
    EXPECT_FALSE(r.Load(Path("none.sav").c_str()));
    EXPECT_EQ(r.LastError(), CQuestSave::kErrorOpen);
    // A missing file fails as an open error without any log line, but still resets the status to
    // none.
    EXPECT_EQ(r.status, CQuestSave::kStatusNone);
    EXPECT_EQ(LogContents(), "");
}

TEST_F(QuestSaveFile, FailedSaveIsReportedAndKeepsTheOldFile)
{
    const std::string path = Path("Quest.sav");
    CQuestSave old = SampleRecord(8, 0);
    ASSERT_TRUE(old.Save(path.c_str()));
    const std::vector<uint8_t> before = ReadBytes(path);

    // A folder that does not exist cannot take the file.
    CQuestSave r = SampleRecord(1, 0);
    const std::string bad = Path("missing/Quest.sav");
    EXPECT_FALSE(r.Save(bad.c_str()));
    EXPECT_EQ(LogContents(), " Error. Unable to open (save) file " + bad + " \n");

    // A directory in the way of the file that cannot be set aside (every name beside it
    // taken): the write fails, nothing else changes.
    ResetLog();
    // The directory stands where the save goes, and every set-aside name from .unreadable to
    // .unreadable999 is taken. The write has nowhere to move the directory and fails, leaving the
    // directory and the earlier Quest.sav as they were.
    std::filesystem::create_directory(Path("Blocked.sav"));
    WriteText(Path("Blocked.sav.unreadable"), "");
    for (int n = 2; n < 1000; ++n)
        WriteText(Path("Blocked.sav.unreadable" + std::to_string(n)), "");
    EXPECT_FALSE(r.Save(Path("Blocked.sav").c_str()));
    EXPECT_EQ(LogContents(), " Error. Unable to save file " + Path("Blocked.sav") + " \n");
    EXPECT_TRUE(std::filesystem::is_directory(Path("Blocked.sav")));
    EXPECT_EQ(ReadBytes(path), before);
}

// A record the game can play on, as the reader hands it over: each rule by its name.
struct PlayableRule
{
    // One range that every record the reader accepts must meet: a name for the failure message and
    // a check.
    const char* name;
    bool (*holds)(const CQuestSave& r);
};

// The kCounterTime word is read as a float and every other word as an integer. Each must be zero
// or more.
bool NoCounterBelowZero(const CCounterBlock& block)
{
    for (uint32_t i = 0; i < kCounterCount; ++i)
        if (i == kCounterTime ? block.GetFloat(i) < 0.0f : block.GetInt(i) < 0)
            return false;
    return true;
}

// Each rule restates one of the limits the damage, clamping and level tests pin, applied to
// whatever FromBytes accepts.
const PlayableRule kPlayableRules[] = {
    {"mode is the quest's", [](const CQuestSave& r) { return r.mode == CQuestSave::kModeQuest; }},
    {"Hard is 0 or 1", [](const CQuestSave& r) { return r.hardMode == 0 || r.hardMode == 1; }},
    {"resume point one the game writes",
     [](const CQuestSave& r) {
         return r.resumePoint == CQuestSave::kResumeInLevel || r.resumePoint == CQuestSave::kResumeStatistics ||
                r.resumePoint == CQuestSave::kResumeShop || r.resumePoint == CQuestSave::kResumeQuestWon;
     }},
    {"level to play within the quest", [](const CQuestSave& r) { return r.level >= 1 && r.LevelToPlay() <= kLastLevel; }},
    {"a quest won at its last level",
     [](const CQuestSave& r) { return r.resumePoint != CQuestSave::kResumeQuestWon || r.level == kLastLevel; }},
    {"scores, counters and times not negative",
     [](const CQuestSave& r) {
         return NoCounterBelowZero(r.counters.setAside) && NoCounterBelowZero(r.counters.level) &&
                NoCounterBelowZero(r.counters.questTotals);
     }},
    {"clock not negative", [](const CQuestSave& r) { return r.remainingTime >= 0.0f; }},
    {"lives within 0..1000", [](const CQuestSave& r) { return r.lives >= 0 && r.lives <= 1000; }},
    {"stars within 0..1000", [](const CQuestSave& r) { return r.stars >= 0 && r.stars <= 1000; }},
    {"glass's star count not negative", [](const CQuestSave& r) { return r.starCount >= 0; }},
    {"gem counts within 0..1000",
     [](const CQuestSave& r) {
         return r.gemsToCollect >= 0 && r.gemsToCollect <= 1000 && r.gemsToPlace >= 0 && r.gemsToPlace <= 1000;
     }},
    {"totem -1..6, shield 0 or 1",
     [](const CQuestSave& r) {
         return r.totemIndex >= -1 && r.totemIndex <= 6 && (r.totemShield == 0 || r.totemShield == 1);
     }},
    {"every float a number",
     [](const CQuestSave& r) {
         return std::isfinite(r.remainingTime) && std::isfinite(r.nextWarning) && std::isfinite(r.sandLevel) &&
                std::isfinite(r.sandFall) && std::isfinite(r.adviserTime) &&
                std::isfinite(r.counters.setAside.GetFloat(kCounterTime)) &&
                std::isfinite(r.counters.level.GetFloat(kCounterTime)) &&
                std::isfinite(r.counters.questTotals.GetFloat(kCounterTime));
     }},
};

// Saves the game wrote as it was played, taken from the whole program's runs (the
// harness of tests/app): Quest.sav in level 6 after a move and a close, continued from
// the shop after level 5; at the shop after level 6 won, and the first autosave that win
// left; before the bonus level after level 5 won. Every byte of each is changed to 0x00,
// 0xFF, its top bit flipped and one more: each file so changed is either refused as
// damaged, the live record kept, or read as a record the game can play on.
TEST_F(QuestSaveFile, EveryChangedByteOfAPlayedSaveIsRefusedOrPlayable)
{
    const char* const played[] = {"played_quest_in_level.sav", "played_quest_in_shop.sav",
                                  "played_quest_before_bonus_level.sav", "played_first_autosave.sav"};
    for (const char* file : played)
    {
        SCOPED_TRACE(file);
        // ORB_FIXTURES_DIR names the folder holding the saves listed above.
        const std::vector<uint8_t> good = ReadBytes(std::string(ORB_FIXTURES_DIR) + "/" + file);
        CQuestSave unchanged;
        ASSERT_TRUE(unchanged.FromBytes(good.data(), good.size()));
        for (size_t i = 0; i < good.size(); ++i)
            for (const uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(good[i] ^ 0x80), uint8_t(good[i] + 1)})
            {
                std::vector<uint8_t> bytes = good;
                bytes[i] = value;
                // The live record starts with SampleRecord's level 17, so a refused read must
                // leave 17 in place.
                CQuestSave r = SampleRecord(CQuestSave::kResumeShop, CQuestSave::kModeQuest);
                if (!r.FromBytes(bytes.data(), bytes.size()))
                {
                    EXPECT_EQ(CQuestSave::kStatusNone, r.status) << "byte " << i << " = " << int(value);
                    EXPECT_EQ(17, r.level) << "byte " << i << " = " << int(value) << ": the live record kept";
                    continue;
                }
                for (const PlayableRule& rule : kPlayableRules)
                    EXPECT_TRUE(rule.holds(r)) << rule.name << ": byte " << i << " = " << int(value) << " read";
            }
    }
}

} // namespace
