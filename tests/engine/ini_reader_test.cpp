#include "engine/IniReader.h"

#include "engine/DataFolders.h"
#include "engine/Log.h"

#include "tests/platform/files_testdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

class IniReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.Write("t.cfg", "[Main]\r\n"
                           "Empty=\r\n"
                           "Int = 42 \r\n"
                           "Float=2.5\r\n"
                           "White=255 255 255 255\r\n"
                           "Fraction=10.9 -0.5 0 1\r\n"
                           "Three=1 2 3\r\n"
                           "One=7\r\n"
                           "Name=\"Museum Hall\"\r\n"
                           "Big=300 0 0 0\r\n");
        file = dir / "t.cfg";
    }
    TestDir dir;
    std::string file;
};

TEST_F(IniReaderTest, Scalars)
{
    const char* f = file.c_str();
    EXPECT_EQ(ReadIniInt(f, "Main", "Int", "1"), 42);
    EXPECT_EQ(ReadIniInt(f, "main", "INT", "1"), 42);
    EXPECT_EQ(ReadIniInt(f, "Main", "Missing", "-7"), -7);
    EXPECT_EQ(ReadIniInt(f, "Main", "Empty", "9"), 0); // present but empty: not the default
    EXPECT_EQ(ReadIniFloat(f, "Main", "Empty", "9.5"), 0.0f);
    EXPECT_EQ(ReadIniFloat(f, "Main", "Float", "0"), 2.5f);
    EXPECT_EQ(ReadIniFloat((dir / "none.cfg").c_str(), "Main", "Float", "0.25"), 0.25f);
    EXPECT_EQ(ReadIniInt(f, "Main", "Name", "3"), 3); // not a number: the default

    char buf[8];
    EXPECT_EQ(ReadIniString(f, "Main", "Name", "", buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "Museum ");
    std::string s;
    EXPECT_EQ(ReadIniStdString(s, f, "Main", "Name", "x"), "Museum Hall");
    EXPECT_EQ(ReadIniStdString(s, f, "Other", "Name", "fallback"), "fallback");
}

TEST_F(IniReaderTest, Colors)
{
    const char* f = file.c_str();
    EXPECT_EQ(ReadIniColor(f, "Main", "White", "0 0 0 0"), 0xFFFFFFFFu);
    EXPECT_EQ(ReadIniColor(f, "Main", "Missing", "0 0 0 0"), 0u);
    EXPECT_EQ(ReadIniColor(f, "Main", "Missing", "255 125 16 255"), 0xFFFF7D10u);
    // 10.9 floors to 10; -0.5 floors to -1, pinned to 0: no channel spills into another.
    EXPECT_EQ(ReadIniColor(f, "Main", "Fraction", ""), (1u << 24) | (10u << 16));
    EXPECT_EQ(ReadIniColor(f, "Main", "Big", ""), 255u << 16);
    EXPECT_EQ(ReadIniColor(f, "Main", "Three", ""), 0x00010203u); // missing alpha is 0
    EXPECT_EQ(ReadIniColor(f, "Main", "Missing", "1e30 0 0 255"), 0xFFFF0000u);
}

TEST_F(IniReaderTest, VectorsZeroWhatTheTextLeavesOut)
{
    const char* f = file.c_str();
    float v[4] = {9, 9, 9, 9};
    ReadIniFloat2(v, f, "Main", "One", "");
    EXPECT_EQ(v[0], 7.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 9.0f); // beyond the pair: untouched

    float t[3] = {9, 9, 9};
    EXPECT_EQ(ReadIniFloat3(t, f, "Main", "Three", ""), t);
    EXPECT_EQ(t[2], 3.0f);

    float q[4] = {9, 9, 9, 9};
    ReadIniFloat4(q, f, "Main", "Three", "");
    EXPECT_EQ(q[3], 0.0f);
    ReadIniFloat4(q, f, "Main", "Missing", "0.5 0.25 1 2");
    EXPECT_EQ(q[0], 0.5f);
    EXPECT_EQ(q[3], 2.0f);

    int32_t p[2] = {9, 9};
    ReadIniInt2(p, f, "Main", "Empty", "5 6");
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    ReadIniInt2(p, f, "Main", "Missing", "5 6");
    EXPECT_EQ(p[1], 6);
}

// A scratch folder as current directory, without per-user folders: the log goes there.
class IniRangedRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.EnterAsCurrentDir();
        dir.SetEnv("XDG_DATA_HOME", std::nullopt);
        dir.SetEnv("HOME", std::nullopt);
        BuildUserFolders(nullptr);
    }
    TestDir dir;
};

// A tuning value outside the range the game can use is pinned to it, NaN takes
// the default, and each correction leaves one line in the log.
TEST_F(IniRangedRead, PinsWildValuesAndLogsEach)
{
    dir.Write("w.cfg", "[S]\nHuge=99999999999\nNeg=-2147483649\nNaN=nan\nInf=inf\nFine=7\nFrac=0.5\n");
    SetLogFile("Objects.log");
    ResetLog();
    const std::string f = dir / "w.cfg";
    struct Case
    {
        const char* key;
        int32_t wantInt;
        float wantFloat;
    };
    const Case cases[] = {{"Huge", 100, 10.0f}, {"Neg", 1, 1.0f}, {"NaN", 5, 5.0f}, {"Inf", 5, 10.0f}, {"Fine", 7, 7.0f}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReadIniIntInRange(f.c_str(), "S", c.key, "5", 1, 100), c.wantInt) << c.key;
        EXPECT_EQ(ReadIniFloatInRange(f.c_str(), "S", c.key, "5", 1.0f, 10.0f), c.wantFloat) << c.key;
    }
    EXPECT_EQ(ReadIniFloatInRange(f.c_str(), "S", "Frac", "5", 0.0f, 1.0f), 0.5f);
    const std::string log = dir.Read("Objects.log");
    SetLogFile("");
    EXPECT_NE(log.find("Tuning value out of range: w.cfg Huge=99999999999, using 100\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 8) << log; // Fine and Frac leave none; "inf" is no int
    float v[2] = {std::nanf(""), -50.0f};
    ClampTuningFloats(v, 2, 0.0f, 1.0f, "x.cfg", "Pair");
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
}

// The readers of places, sizes, draw orders, colours and switches, fed the extremes a
// hand-edited file may hold: each value comes back within what a screen can use (NaN
// takes the default) and every value changed leaves its line in the log.
TEST_F(IniRangedRead, ScreenReadersPinExtremesAndLogEach)
{
    const struct
    {
        const char* name;
        const char* value;
        float layout, size;
        int32_t zOrder;
        uint32_t colour;
        int32_t firstCharOne, numberIsOne, numberNotZero;
    } cases[] = {
        {"huge", "99999999999", kLayoutLimit, kLayoutLimit, kZOrderLimit, 0xFFFFFFFFu, 0, 0, 1},
        {"negative", "-99999999999", -kLayoutLimit, 0.0f, -kZOrderLimit, 0u, 0, 0, 1},
        {"nan", "nan", 7.0f, 7.0f, 7, 0u, 0, 0, 0},
        {"plain", "7", 7.0f, 7.0f, 7, 0x07070707u, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string v = c.value;
        dir.Write("w.cfg", "[S]\nOne=" + v + "\nPair=" + v + " " + v + "\nColour=" + v + " " + v + " " + v + " " + v +
                               "\n");
        SetLogFile("Objects.log");
        ResetLog();
        const std::string f = dir / "w.cfg";
        EXPECT_EQ(ReadIniLayout(f.c_str(), "S", "One", "7"), c.layout);
        EXPECT_EQ(ReadIniSize(f.c_str(), "S", "One", "7"), c.size);
        float pair[2] = {1, 1};
        ReadIniLayout2(pair, f.c_str(), "S", "Pair", "");
        EXPECT_EQ(pair[1], v == "nan" ? 0.0f : c.layout); // NaN: the default text's number, here none
        ReadIniSize2(pair, f.c_str(), "S", "Pair", "");
        EXPECT_EQ(pair[0], v == "nan" ? 0.0f : c.size);
        EXPECT_EQ(ReadIniZOrder(f.c_str(), "S", "One", "7"), c.zOrder);
        EXPECT_EQ(ReadIniColor(f.c_str(), "S", "Colour", ""), c.colour);
        EXPECT_EQ(ReadIniSwitch(f.c_str(), "S", "One", "0", SwitchRule::kFirstCharIsOne), c.firstCharOne);
        EXPECT_EQ(ReadIniSwitch(f.c_str(), "S", "One", "0", SwitchRule::kNumberIsOne), c.numberIsOne);
        EXPECT_EQ(ReadIniSwitch(f.c_str(), "S", "One", "0", SwitchRule::kNumberNotZero), c.numberNotZero);
        const std::string log = dir.Read("Objects.log");
        SetLogFile("");
        // huge, negative and NaN: layout, size, two of each pair, z order, four channels
        // and three switches; 7: the switches (a switch reads 0 or 1) and the size and z
        // order keep it.
        const long lines = std::count(log.begin(), log.end(), '\n');
        const long want = v == "7" ? 3 : 14;
        EXPECT_EQ(lines, want) << log;
        EXPECT_NE(log.find(": w.cfg One=" + v + ", using"), std::string::npos) << log;
    }
}

// Every reader takes a number that is NaN, or a word that begins with no number, as the
// default text's number at its place, with a log line naming the file, the key and the
// word; numbers the text leaves out are 0 and leave no line.
TEST_F(IniRangedRead, EveryReaderTakesTheDefaultForAWordThatIsNoNumber)
{
    using Numbers = std::vector<double>;
    using Read = std::function<Numbers(const char* file, const char* def)>;
    const auto vector = [](auto reader, int count) {
        return [reader, count](const char* f, const char* d) {
            float v[4] = {-9, -9, -9, -9};
            reader(v, f, "S", "K", d);
            return Numbers(v, v + count);
        };
    };
    const struct
    {
        const char* reader;
        int count;
        Read read;
    } readers[] = {
        {"int", 1, [](const char* f, const char* d) { return Numbers{double(ReadIniInt(f, "S", "K", d))}; }},
        {"float", 1, [](const char* f, const char* d) { return Numbers{ReadIniFloat(f, "S", "K", d)}; }},
        {"time", 1, [](const char* f, const char* d) { return Numbers{ReadIniTime(f, "S", "K", d)}; }},
        {"z order", 1, [](const char* f, const char* d) { return Numbers{double(ReadIniZOrder(f, "S", "K", d))}; }},
        {"colour", 4,
         [](const char* f, const char* d) {
             const uint32_t c = ReadIniColor(f, "S", "K", d);
             return Numbers{double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255), double(c >> 24)};
         }},
        {"pair", 2, vector(ReadIniFloat2, 2)},
        {"triple", 3, vector(ReadIniFloat3, 3)},
        {"quadruple", 4, vector(ReadIniFloat4, 4)},
        {"layout pair", 2, vector(ReadIniLayout2, 2)},
        {"int pair", 2,
         [](const char* f, const char* d) {
             int32_t v[2] = {-9, -9};
             ReadIniInt2(v, f, "S", "K", d);
             return Numbers{double(v[0]), double(v[1])};
         }},
    };
    const char* def = "11 12 13 14";
    // Each text's words, "" where it has none; the numbers read from them.
    const struct
    {
        const char* text;
        const char* words[4];
        double numbers[4];
    } texts[] = {
        {"nan nan nan nan", {"nan", "nan", "nan", "nan"}, {11, 12, 13, 14}},
        {"x y-1 zz w", {"x", "y-1", "zz", "w"}, {11, 12, 13, 14}},
        {"5 NAN 7 -nan", {"", "NAN", "", "-nan"}, {5, 12, 7, 14}},
        {"5 6.5px", {"", "", "", ""}, {5, 6.5, 0, 0}},
        {"", {"", "", "", ""}, {0, 0, 0, 0}},
    };
    for (const auto& r : readers)
        for (const auto& t : texts)
        {
            SCOPED_TRACE(std::string(r.reader) + " of \"" + t.text + "\"");
            dir.Write("w.cfg", std::string("[S]\nK=") + t.text + "\n");
            SetLogFile("Objects.log");
            ResetLog();
            const Numbers got = r.read((dir / "w.cfg").c_str(), def);
            const std::string log = dir.Read("Objects.log");
            SetLogFile("");
            const bool whole = r.reader == std::string("int") || r.reader == std::string("int pair") ||
                               r.reader == std::string("z order") || r.reader == std::string("colour");
            long lines = 0;
            for (int i = 0; i < r.count; ++i)
            {
                const double want = whole ? std::floor(t.numbers[i]) : t.numbers[i];
                EXPECT_EQ(want, got[size_t(i)]) << "number " << i;
                if (*t.words[i] == 0)
                    continue;
                ++lines;
                const std::string line = std::string("Tuning value not a number: w.cfg K=") + t.words[i] + ", using " +
                                         std::to_string(int(t.numbers[i])) + "\n";
                EXPECT_NE(std::string::npos, log.find(line)) << line << log;
            }
            EXPECT_EQ(lines, std::count(log.begin(), log.end(), '\n')) << log;
        }

    // A switch read as a number: no number is the default's, in its one log line.
    dir.Write("w.cfg", "[S]\nK=nan\n");
    SetLogFile("Objects.log");
    ResetLog();
    EXPECT_EQ(1, ReadIniSwitch((dir / "w.cfg").c_str(), "S", "K", "1", SwitchRule::kNumberIsOne));
    EXPECT_EQ(0, ReadIniSwitch((dir / "w.cfg").c_str(), "S", "K", "0", SwitchRule::kNumberNotZero));
    const std::string log = dir.Read("Objects.log");
    SetLogFile("");
    EXPECT_EQ(" Tuning value out of range: w.cfg K=nan, using 1\n Tuning value out of range: w.cfg K=nan, using 0\n", log);
}

} // namespace
