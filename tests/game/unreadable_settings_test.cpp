// A player's settings file that is there but cannot be read whole is told in one box a
// run, saying what the game goes on with; one that no save could replace (too large, a
// folder) is set aside untouched and a fresh one written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/Game.h"
#include "platform/crt.h"
#include "saves/Profiles.h"
#include "saves/Trophies.h"
#include "tests/screens/screens_test_util.h"

namespace {

// A box's text on one line: the box wraps its lines at its width.
std::string SettingsBoxOnOneLine(std::string text)
{
    // Both the captured text and each expected message go through this join, so a message cut
    // after "set aside as\n" still matches a box whose lines broke elsewhere.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

namespace fs = std::filesystem;

// Each case starts from a genuine saved file, damages it one way, loads the player's records twice
// and then checks three things: the box text, that it appears only once, and what was set aside.
TEST(UnreadableSettings, EachDamagedSettingsFileIsToldInABox)
{
    // Set before any load, so that boxes go to stderr, where CaptureStderr collects them.
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    const struct
    {
        const char* name;
        // For the three set-aside cases only the start of the message is given, up to the break
        // before the set-aside name.
        const char* told;  // "" for no box
    } cases[] = {
        {"as saved", ""},
        {"halved", "This player's settings could be read only in part. Those lost are back to the first settings."},
        {"garbled", "This player's settings could not be read. The game goes on with the first settings."},
        {"over 1 MiB", "This player's settings could not be read. They were set aside as\n"},
        {"a folder", "This player's settings could not be read. They were set aside as\n"},
        {"a folder, one set aside before", "This player's settings could not be read. They were set aside as\n"},
    };
    for (const auto& c : cases)
    {
        // Each case gets its own temp folder, so set-aside files from one case never meet the
        // next.
        const std::string root = screens_test::TempFolder(std::string("unreadable_settings_") + c.name);
        const fs::path folder = fs::path(root) / "Players" / "Ada";
        fs::create_directories(folder);
        CPlayerSettings ada("Ada");
        // The bytes of this real save are kept in text, both for halving and for the size check
        // after setting aside.
        ASSERT_TRUE(ada.Save(folder.string()));
        const fs::path file = folder / "Settings.ini";
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const std::string kind = c.name;
        // "halved" keeps the first half of the saved bytes. "garbled" writes 18 given bytes, with
        // the length passed so an embedded NUL is kept. "over 1 MiB" appends 1,100,000 newlines to
        // the whole save. Both folder kinds replace the file with a directory of the same name.
        if (kind == "halved")
            std::ofstream(file, std::ios::binary) << text.substr(0, text.size() / 2);
        else if (kind == "garbled")
            std::ofstream(file, std::ios::binary) << std::string("\x8f\x12[M\xe1in\x03Vet\x00ran\xfe=1", 18);
        else if (kind == "over 1 MiB")
            std::ofstream(file, std::ios::binary) << text << std::string(1100000, '\n');
        else if (kind.rfind("a folder", 0) == 0)
        {
            fs::remove(file);
            fs::create_directory(file);
        }
        const bool before = kind == "a folder, one set aside before";
        if (before)
            std::ofstream(folder / "Settings.ini.unreadable") << "older";
        CGame game{CRefPtr<CRenderer>()};
        // This string names the same folder as `folder` only when TempFolder's result ends in a
        // separator.
        game.Folders().players = root + "Players/";
        game.AdoptForTest(CRefPtr<CPlayerSettings>(new CPlayerSettings("Ada")));
        game.AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
        testing::internal::CaptureStderr();
        // The second load within the same run lets the find/rfind comparison below prove the box
        // came once, not once per load.
        game.LoadPlayerRecords();
        game.LoadPlayerRecords();
        const std::string boxes = SettingsBoxOnOneLine(testing::internal::GetCapturedStderr());
        if (*c.told)
        {
            EXPECT_NE(std::string::npos, boxes.find(SettingsBoxOnOneLine(c.told))) << c.name << ": " << boxes;
            EXPECT_EQ(boxes.find(SettingsBoxOnOneLine(c.told)), boxes.rfind(SettingsBoxOnOneLine(c.told))) << "once a run: " << boxes;
        }
        else
            EXPECT_EQ(std::string::npos, boxes.find("settings could")) << c.name << ": " << boxes;
        const fs::path aside = folder / (before ? "Settings.ini.unreadable2" : "Settings.ini.unreadable");
        if (before)
        {
            std::ifstream older(folder / "Settings.ini.unreadable");
            std::string line;
            std::getline(older, line);
            EXPECT_EQ("older", line) << "what was set aside before stays";
        }
        // Only the too-large and folder cases are set aside. A folder stays a folder, while the
        // "over 1 MiB" file keeps its size: saved text plus the 1,100,000 bytes added.
        // Settings.ini must then read Whole, showing a fresh file took its place.
        if (kind != "as saved" && kind != "halved" && kind != "garbled")
        {
            EXPECT_EQ(kind != "over 1 MiB", fs::is_directory(aside)) << c.name;
            if (kind == "over 1 MiB")
            {
                EXPECT_EQ(text.size() + 1100000, fs::file_size(aside)) << "set aside untouched";
            }
            EXPECT_EQ(SettingsFileRead::Whole, CheckPlayerSettingsFile(folder.string())) << c.name << ": written anew";
        }
        else
            EXPECT_FALSE(fs::exists(aside)) << c.name << ": a file that reads is rewritten by the next save";
        // Cleared per case, since the next case reuses neither root nor files.
        fs::remove_all(root);
    }
}

// Settings a full disk refused are kept in memory and read in the file's place: a folder
// put there since goes aside, the box says the kept settings go on, and they land there.
TEST(UnreadableSettings, AFolderOverKeptSettingsIsSetAsideAndTheKeptOnesLand)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    const std::string root = screens_test::TempFolder("unreadable_settings_kept");
    const fs::path folder = fs::path(root) / "Players" / "Ada";
    fs::create_directories(folder);
    CPlayerSettings ada("Ada");
    // The test expects this 1 twice: once from the in-memory settings and once from the file that
    // lands later.
    ada.veteran = 1;
    crt::FileFaults full;
    // A write budget of zero makes Save fail as on a full disk; the faults are cleared at once so
    // the game's later writes are not refused.
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    const bool saved = ada.Save(folder.string());
    crt::SetFileFaults({});
    ASSERT_FALSE(saved);
    // A folder now takes the settings file's name after the refused save.
    fs::create_directory(folder / "Settings.ini");

    CGame game{CRefPtr<CRenderer>()};
    game.Folders().players = root + "Players/";
    CRefPtr<CPlayerSettings> player(new CPlayerSettings("Ada"));
    // Load is expected to take the kept values, since the path holds only a folder.
    player->Load(folder.string());
    ASSERT_EQ(1, player->veteran) << "read from the kept settings";
    game.AdoptForTest(player);
    game.AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
    testing::internal::CaptureStderr();
    game.LoadPlayerRecords();
    const std::string boxes = SettingsBoxOnOneLine(testing::internal::GetCapturedStderr());
    EXPECT_NE(std::string::npos, boxes.find("the game goes on with the settings it kept in memory")) << boxes;
    // The message for kept settings must not fall back to the "first settings" wording of a plain
    // unreadable file.
    EXPECT_EQ(std::string::npos, boxes.find("first settings")) << boxes;

    crt::FinishLaterWrites();
    EXPECT_TRUE(fs::is_directory(folder / "Settings.ini.unreadable"));
    // A separate CPlayerSettings then loads from disk, so veteran 1 can only come from a file
    // written after the folder went aside.
    crt::ForgetRefusedWrites(root.c_str());
    CPlayerSettings onDisk("Ada");
    onDisk.Load(folder.string());
    EXPECT_EQ(1, onDisk.veteran) << "the kept settings landed";
    fs::remove_all(root);
}

}  // namespace
