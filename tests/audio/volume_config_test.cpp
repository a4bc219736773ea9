// The sound settings file: entries, options in any order and case, clamps with
// their warnings, truncated files and lookups.
#include <gtest/gtest.h>

#include "audio/SoundBank.h"
#include "audio_test_util.h"

using audiotest::LogCapture;
using audiotest::ScratchDir;

namespace {

struct Row
{
    std::string name;
    float volume, pan, seconds, factor;
};

// Builds one Row per index of configNames, reading the volume, pan and silencer tables at that
// same index, so the other three tables must be at least as long as configNames.
std::vector<Row> Rows(const CSoundBank& bank)
{
    std::vector<Row> rows;
    for (size_t i = 0; i < bank.configNames.size(); ++i)
        rows.push_back({bank.configNames[i], bank.configVolumes[i], bank.configPanFactors[i],
                        bank.configSilencers[i].first, bank.configSilencers[i].second});
    return rows;
}

// The size assertion comes first so a short result stops the check before got is indexed past its
// end; every message carries the file text so a failing case in the table can be told apart.
void ExpectRows(const std::vector<Row>& got, const std::vector<Row>& want, const std::string& file)
{
    ASSERT_EQ(got.size(), want.size()) << file;
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(got[i].name, want[i].name) << file;
        EXPECT_FLOAT_EQ(got[i].volume, want[i].volume) << file << " " << want[i].name;
        EXPECT_FLOAT_EQ(got[i].pan, want[i].pan) << file << " " << want[i].name;
        // seconds and factor are compared with the silencer pair's first and second halves, which
        // Rows copied in that order.
        EXPECT_FLOAT_EQ(got[i].seconds, want[i].seconds) << file << " " << want[i].name;
        EXPECT_FLOAT_EQ(got[i].factor, want[i].factor) << file << " " << want[i].name;
    }
}

// Each case is a whole settings file, the rows it must leave in the bank, and the exact log text
// it must produce, empty when no warning is expected.
TEST(VolumeConfig, EntriesOptionsClampsAndTruncation)
{
    struct Case
    {
        std::string file;
        std::vector<Row> rows;
        std::string log;  // "@" stands for the file's path
    } cases[] = {
        {"\"Click.wav\" 0.5\n", {{"CLICK.WAV", 0.5f, 1.0f, 0.0f, 1.0f}}, ""},
        {"\"click.Wav\" 0.5 music 2 0.3 Pan 0.25\r\n\"Drop.wav\" 1",
         {{"CLICK.WAV", 0.5f, 0.25f, 2.0f, 0.3f}, {"DROP.WAV", 1.0f, 1.0f, 0.0f, 1.0f}}, ""},
        {"\"A.wav\" 0.5 PAN 0.1 PAN 0.7 MUSIC 1 0.2 MUSIC 3 0.4", {{"A.WAV", 0.5f, 0.7f, 3.0f, 0.4f}}, ""},
        // One line per entry is not needed; comments run to the line's end.
        {"# settings\n\"A.wav\" 0.3 # PAN 0.9\n  \"B.wav\"\n0.6 PAN\n0.2", {{"A.WAV", 0.3f, 1.0f, 0.0f, 1.0f}, {"B.WAV", 0.6f, 0.2f, 0.0f, 1.0f}}, ""},
        // A word that is no option starts the next entry, whose volume follows.
        {"\"A.wav\" 0.5 Loud 0.3", {{"A.WAV", 0.5f, 1.0f, 0.0f, 1.0f}, {"LOUD", 0.3f, 1.0f, 0.0f, 1.0f}}, ""},
        {"\"A.wav\" x", {{"A.WAV", 0.0f, 1.0f, 0.0f, 1.0f}}, ""},
        {"\"A.wav\" 1.5", {{"A.WAV", 1.0f, 1.0f, 0.0f, 1.0f}}, " Warning! A.WAV volume >1 ! \n"},
        {"\"A.wav\" -2", {{"A.WAV", 0.0f, 1.0f, 0.0f, 1.0f}}, " Warning! A.WAV volume <0 ! \n"},
        // Not a number is below every range.
        {"\"A.wav\" nan PAN nan", {{"A.WAV", 0.0f, 0.0f, 0.0f, 1.0f}},
         " Warning! A.WAV volume <0 ! \n Warning! A.WAV panfactor <0 ! \n"},
        {"\"A.wav\" 1 PAN 3", {{"A.WAV", 1.0f, 1.0f, 0.0f, 1.0f}}, " Warning! A.WAV panfactor >1 ! \n"},
        {"\"A.wav\" 1 PAN -0.5", {{"A.WAV", 1.0f, 0.0f, 0.0f, 1.0f}}, " Warning! A.WAV panfactor <0 ! \n"},
        {"\"A.wav\" 1 MUSIC 250 0.5", {{"A.WAV", 1.0f, 1.0f, 100.0f, 0.5f}}, " Warning! A.WAV music silencer time >100 ! \n"},
        {"\"A.wav\" 1 MUSIC -1 2",
         {{"A.WAV", 1.0f, 1.0f, 0.0f, 1.0f}},
         " Warning! A.WAV music silencer time <0 ! \n Warning! A.WAV music silencer volume >1 ! \n"},
        {"\"A.wav\" 1 MUSIC 1 -1", {{"A.WAV", 1.0f, 1.0f, 1.0f, 0.0f}}, " Warning! A.WAV music silencer volume <0 ! \n"},
        // Files that end inside an entry keep what was read before.
        {"\"A.wav\" 0.5 \"B.wav\"", {{"A.WAV", 0.5f, 1.0f, 0.0f, 1.0f}}, " Unexpected end of file @ \n"},
        {"\"A.wav\" 0.5 PAN", {{"A.WAV", 0.5f, 1.0f, 0.0f, 1.0f}}, " Unexpected end of file @ \n"},
        {"\"A.wav\" 0.5 PAN 0.4 MUSIC 2", {{"A.WAV", 0.5f, 0.4f, 0.0f, 1.0f}}, " Unexpected end of file @ \n"},
        {"\"A.wav\" 0.5 MUSIC", {{"A.WAV", 0.5f, 1.0f, 0.0f, 1.0f}}, " Unexpected end of file @ \n"},
        {"", {}, ""},
        {"# nothing but a comment\n\n", {}, ""},
    };
    // Every case gets a fresh folder, log capture and bank, so no entries or warnings carry over
    // from an earlier case.
    for (const Case& k : cases)
    {
        ScratchDir dir("vol");
        dir.Write("Vol.cfg", k.file);
        // The capture starts before the bank is made and loaded, so it holds every warning and
        // end-of-file message written during this load.
        LogCapture log;
        CSoundBank bank;
        bank.LoadVolumeConfig(dir.File("Vol.cfg").c_str());
        ExpectRows(Rows(bank), k.rows, k.file);
        std::string want = k.log;
        // Only the first '@' is replaced, by the full path of the written file, so " Unexpected
        // end of file @ \n" must match with that path between the two spaces.
        if (size_t at = want.find('@'); at != std::string::npos)
            want.replace(at, 1, dir.File("Vol.cfg"));
        EXPECT_EQ(log.Text(), want) << k.file;
    }
}

TEST(VolumeConfig, LookupsMatchWholeNamesInAnyCaseFirstRowWins)
{
    ScratchDir dir("vol");
    // Drop.wav appears twice in different case; the first line carries PAN and MUSIC, so any
    // lookup that returns 0.5 pan proves the first row won.
    dir.Write("Vol.cfg", "\"Drop.wav\" 0.4 PAN 0.5 MUSIC 2 0.1\n\"DROP.WAV\" 0.9\n\"Gem.wav\" 0.2\n");
    CSoundBank bank;
    bank.LoadVolumeConfig(dir.File("Vol.cfg").c_str());
    // Both Drop rows are kept at load time; the duplicate is only settled when a lookup picks the
    // first match.
    ASSERT_EQ(bank.configNames.size(), 3u);

    struct Case
    {
        const char* name;
        float volume, pan, seconds, factor;
    } cases[] = {
        {"Drop.wav", 0.4f, 0.5f, 2.0f, 0.1f},
        {"drop.wav", 0.4f, 0.5f, 2.0f, 0.1f},
        {"Gem.wav", 0.2f, 1.0f, 0.0f, 1.0f},
        {"Gem", 1.0f, 0.0f, 0.0f, 1.0f},       // no partial match
        {" Gem.wav", 1.0f, 0.0f, 0.0f, 1.0f},  // no trimming
        {"Click.wav", 1.0f, 0.0f, 0.0f, 1.0f}, // no entry: full volume, never panned
    };
    // A name with no entry gives volume 1, pan 0 and silencer (0, 1), while an entry without PAN
    // is stored with pan 1, as Gem.wav shows.
    for (const Case& k : cases)
    {
        EXPECT_FLOAT_EQ(bank.GetConfigVolume(k.name), k.volume) << k.name;
        EXPECT_FLOAT_EQ(bank.GetConfigPanFactor(k.name), k.pan) << k.name;
        // The silencer pair is compared exactly rather than with a float tolerance.
        EXPECT_EQ(bank.GetConfigSilencer(k.name), std::make_pair(k.seconds, k.factor)) << k.name;
    }
}

TEST(VolumeConfig, MissingFileEmptiesTheTablesAndSaysSo)
{
    ScratchDir dir("vol");
    dir.Write("Vol.cfg", "\"A.wav\" 0.5\n");
    CSoundBank bank;
    // A first successful load fills the tables so the second load can show they get emptied rather
    // than left as they were.
    bank.LoadVolumeConfig(dir.File("Vol.cfg").c_str());
    ASSERT_EQ(bank.configNames.size(), 1u);
    // The capture starts after the first load, so only the missing-file message is checked, and
    // unlike the warnings it ends with no newline.
    LogCapture log;
    bank.LoadVolumeConfig(dir.File("None.cfg").c_str());
    EXPECT_TRUE(bank.configNames.empty());
    EXPECT_TRUE(bank.configVolumes.empty());
    EXPECT_TRUE(bank.configPanFactors.empty());
    EXPECT_TRUE(bank.configSilencers.empty());
    EXPECT_EQ(log.Text(), " Unable to open file " + dir.File("None.cfg"));
}

// A runaway file (here 2 MiB of good entries) is refused unread, so that it cannot
// stall the start: every sound plays at its own volume and the log says why.
TEST(VolumeConfig, AFileFarTooLargeIsRefusedUnread)
{
    ScratchDir dir("vol");
    std::string entries;
    // 2u << 20 is 2097152 bytes; each line is 12 bytes, so the loop stops after 174763 lines at
    // 2097156 bytes, just past the limit.
    while (entries.size() < (2u << 20))
        entries += "\"A.wav\" 0.5\n";
    dir.Write("Vol.cfg", entries);
    LogCapture log;
    CSoundBank bank;
    bank.LoadVolumeConfig(dir.File("Vol.cfg").c_str());
    EXPECT_TRUE(bank.configNames.empty());
    // Only the reason is matched, so the rest of the message may change without breaking the test.
    EXPECT_NE(log.Text().find("too large for a sound settings file"), std::string::npos) << log.Text();
}

}  // namespace
