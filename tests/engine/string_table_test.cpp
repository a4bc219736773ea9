/*
 * Tests the string table loader, which reads numbered entries before a KMF tag and named entries
 * after it, gives each numbered name its number from "define NAME number" lines, and copies a
 * looked-up text into a caller's buffer. Each test writes its input with Write and Load, then
 * checks lookups and the exact log text, which SetUp sends to a file that TearDown detaches. The
 * last two tests load the shipped data from the source tree.
 */
#include "engine/StringTable.h"

#include "engine/Log.h"
#include "tests/support/log_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test writes its two files and its log into a folder of its own.
class StringTableTest : public ::testing::Test
{
protected:
    // The old folder is removed first, so files left by an earlier run that stopped before
    // TearDown cannot leak in; ResetLog then starts the log file empty.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("orb_strings_" + std::string(info->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        SetLogFile((dir / "Objects.log").string().c_str());
        ResetLog();
    }
    void TearDown() override
    {
        // The log is detached before its folder is deleted.
        SetLogFile("");
        fs::remove_all(dir);
    }

    std::string Write(const char* name, const std::string& text)
    {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Both files have fixed names, so a second Load in one test overwrites the first load's input.
    void Load(const std::string& strings, const std::string& ids)
    {
        LoadStringTable(Write("Strings.txt", strings).c_str(), Write("TextID.dat", ids).c_str());
    }

    static std::string Log() { return test_support::ReadLogFile(); }

    // Texts of 256 characters or more would come back cut to 255, as LookupCutsTheTextToTheBuffer
    // shows.
    static std::string ById(int id)
    {
        char buffer[256];
        GetStringById(id, buffer, sizeof buffer);
        return buffer;
    }

    static std::string ByName(const char* name)
    {
        char buffer[256];
        GetStringByName(name, buffer, sizeof buffer);
        return buffer;
    }

    fs::path dir;
};

TEST_F(StringTableTest, IdEntriesAreFoundByIdAndNameEntriesByName)
{
    // The keyword is accepted in lower case, quotes around a name are dropped on both sides, an
    // unquoted single word is a text, and ids may be negative (BARE gets -3).
    Load("strings   # any case\n"
         "HELLO \"Hello there\"\n"
         "\"QUOTED_NAME\" \"Second\"\n"
         "BARE word\n"
         "KMF\n"
         "CaptionMain \"Main menu\"\n",
         "define HELLO 7\n"
         "define \"QUOTED_NAME\" 8\n"
         "define BARE -3\n");
    EXPECT_EQ("Hello there", ById(7));
    EXPECT_EQ("Second", ById(8));
    EXPECT_EQ("word", ById(-3));
    EXPECT_EQ("Main menu", ByName("CaptionMain"));
    // An entry after the tag has no id; an id entry has no name.
    EXPECT_EQ("", ByName("HELLO"));
    // An id that was never defined gives an empty text and logs nothing.
    EXPECT_EQ("", ById(9));
    EXPECT_EQ("", Log());
}

TEST_F(StringTableTest, NameMissingFromTheIdFileIsWarnedAboutAndUnreachable)
{
    // Entries may share one line, separated only by spaces; LOST has no define line, so its
    // warning is the whole log.
    Load("STRINGS A \"first\" LOST \"nowhere\" KMF",
         "define A 1\n");
    EXPECT_EQ("first", ById(1));
    EXPECT_EQ(" Warning! Unable to find string ID  LOST \n", Log());
}

TEST_F(StringTableTest, BackslashEscapes)
{
    struct Case { const char* written; const char* text; } cases[] = {
        {"a\\nb", "a\nb"},
        {"a\\tb", "a\tb"},
        {"a\\\\nb", "a\\nb"},
        {"a\\xb", "a\\xb"},
        {"ends\\", "ends\\"},
        {"click \\\"Stop!\\\" now", "click \"Stop!\" now"},
    };
    std::string strings = "STRINGS\n";
    std::string ids;
    int id = 100;
    for (const Case& c : cases)
    {
        // The first case becomes the line S100 "a\nb" with define S100 100, the second S101, and
        // so on.
        strings += "S" + std::to_string(id) + " \"" + c.written + "\"\n";
        ids += "define S" + std::to_string(id) + " " + std::to_string(id) + "\n";
        ++id;
    }
    Load(strings + "KMF\n", ids);
    id = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(c.text, ById(id++));
    }
}

TEST_F(StringTableTest, FirstTextOfANameOrAnIdStays)
{
    Load("STRINGS B \"b text\" A \"a text\" B \"second b\" KMF "
         "Dup \"one\" Dup \"two\"",
         "define A 5\ndefine B 5\ndefine C 6\n");
    // A and B share id 5: the name that sorts first wins.
    EXPECT_EQ("a text", ById(5));
    EXPECT_EQ("one", ByName("Dup"));

    // A later load rebuilds the ids but keeps the names it had.
    Load("STRINGS C \"c text\" KMF Dup \"three\" Fresh \"new\"", "define C 6\n");
    EXPECT_EQ("", ById(5));
    EXPECT_EQ("c text", ById(6));
    EXPECT_EQ("one", ByName("Dup"));
    EXPECT_EQ("new", ByName("Fresh"));
}

TEST_F(StringTableTest, FormatErrorsLeaveTheIdTableEmpty)
{
    // The failing field names the file whose path must appear in the message; a lower-case kmf is
    // read as an ordinary name, so that file has no tag at all.
    struct Case { const char* name; const char* strings; const char* ids; const char* failing; } cases[] = {
        {"no tag", "STRINGS A \"a\" B \"b\"", "define A 1\n", "Strings.txt"},
        {"wrong keyword", "TEXTS A \"a\" KMF", "define A 1\n", "Strings.txt"},
        {"empty file", "", "define A 1\n", "Strings.txt"},
        {"text missing after the tag", "STRINGS A \"a\" KMF Name", "define A 1\n", "Strings.txt"},
        {"lower-case tag", "STRINGS A \"a\" kmf \"x\"", "define A 1\n", "Strings.txt"},
        {"capital define", "STRINGS A \"a\" KMF", "Define A 1\n", "TextID.dat"},
        {"number missing", "STRINGS A \"a\" KMF", "define A", "TextID.dat"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A good load first, so that a failed load visibly empties the table.
        Load("STRINGS A \"a\" KMF", "define A 1\n");
        ASSERT_EQ("a", ById(1));
        ResetLog();
        Load(c.strings, c.ids);
        // An empty result shows a failed load clears the whole id table instead of keeping the
        // earlier entry.
        EXPECT_EQ("", ById(1));
        EXPECT_EQ(" Bad file format " + (dir / c.failing).string() + " \n", Log());
    }
}

TEST_F(StringTableTest, MissingFilesAreLogged)
{
    const std::string strings = (dir / "none.txt").string();
    LoadStringTable(strings.c_str(), "ids.dat");
    // Only the strings file is reported, not ids.dat.
    EXPECT_EQ(" Unable to open file  " + strings + " \n", Log());

    ResetLog();
    const std::string ids = (dir / "none.dat").string();
    LoadStringTable(Write("Strings.txt", "STRINGS A \"a\" KMF").c_str(), ids.c_str());
    EXPECT_EQ(" Unable to open file  " + ids + " \n", Log());
    EXPECT_EQ("", ById(1));
}

TEST_F(StringTableTest, LookupCutsTheTextToTheBuffer)
{
    Load("STRINGS TEN \"0123456789\" KMF Named \"0123456789\"", "define TEN 1\n");
    // The result counts the characters copied, which is at most size - 1 so the terminator fits:
    // size 5 gives "0123" and 4, and size 1 gives "" and 0.
    struct Case { int size; int result; const char* text; } cases[] = {
        {5, 4, "0123"}, {10, 9, "012345678"}, {11, 10, "0123456789"}, {1, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(c.result, GetStringById(1, buffer, c.size));
        EXPECT_STREQ(c.text, buffer);
        // The byte at index size is the first one past the given buffer.
        EXPECT_EQ('x', buffer[c.size]); // nothing written past the buffer
        EXPECT_EQ(c.result, GetStringByName("Named", buffer, c.size));
        EXPECT_STREQ(c.text, buffer);
    }

    // A buffer of no size is left alone; an unknown id empties the buffer.
    char buffer[4] = {'k', 'e', 'e', 'p'};
    // A size of zero or below returns 0 and writes nothing.
    EXPECT_EQ(0, GetStringById(1, buffer, 0));
    EXPECT_EQ(0, GetStringById(1, buffer, -1));
    EXPECT_EQ('k', buffer[0]);
    EXPECT_EQ(0, GetStringById(99, buffer, 4));
    EXPECT_EQ(0, buffer[0]);
}

// The shipped texts load cleanly and hold the texts other parts of the game
// look up by number.
TEST_F(StringTableTest, ShippedTablesLoadWithoutWarnings)
{
    // The data folder comes from the ORB_DATA_SRC_DIR macro; an empty log means every numbered
    // name in the strings file had a define line.
    const std::string data = ORB_DATA_SRC_DIR;
    LoadStringTable((data + "/Data/Txt/Strings.txt").c_str(), (data + "/Data/TextID.dat").c_str());
    EXPECT_EQ("", Log());
    EXPECT_EQ("SCORE-FRENZY!!!", ById(7));
    EXPECT_EQ("TIME IS UP!\nBonus level failed.", ById(17));
    EXPECT_EQ("Penalty -5 sec.", ById(30));
    EXPECT_EQ("\nGAME OVER", ById(58));
    EXPECT_EQ("expert", ById(81));
    // Ids 82 to 91 are only checked to be non-empty.
    for (int id = 82; id <= 91; ++id)
        EXPECT_NE("", ById(id)) << id;
}

// Every name given a number in the ids file has its text among the numbered
// entries (a text written after the form captions is reachable by name only,
// and the game would show an empty message box).
TEST_F(StringTableTest, EveryNumberedNameHasItsTextById)
{
    const std::string data = ORB_DATA_SRC_DIR;
    LoadStringTable((data + "/Data/Txt/Strings.txt").c_str(), (data + "/Data/TextID.dat").c_str());
    // The ids file is read again here, so each defined id is checked, not just the ids chosen by
    // hand.
    std::ifstream ids(data + "/Data/TextID.dat");
    std::string line, word, name;
    int id = 0, count = 0;
    while (std::getline(ids, line))
    {
        std::istringstream fields(line);
        // Lines that are not "define name number", such as blank lines, are skipped.
        if (!(fields >> word >> name >> id) || word != "define")
            continue;
        EXPECT_NE("", ById(id)) << name << " " << id;
        ++count;
    }
    // Without this bound, an unreadable ids file would run the loop zero times and the test would
    // still pass.
    EXPECT_GT(count, 60);
}

} // namespace
