// The notices the game shows in a box (the sounds at start-up, a player's files when the
// player is chosen) fit the 640-pixel window as the save boxes do: a whole path on lines
// of its own, shortened in its middle only where two do not hold it, long lines wrapped.
// The sounds box says what is wrong and what to do, and names none of the game's sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BoxText.h"
#include "game/Game.h"
#include "game/SoundNotice.h"
#include "tests/platform/files_testdir.h"
#include "tests/support/box_path.h"

namespace {

const std::string kSounds =
    "/home/a-player-with-a-long-name/.local/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Data/Sfx/";

// The lines of a box told on standard error ("Error!: " before its first) that are longer
// than a box's line.
std::vector<std::string> LongLines(const std::string& told)
{
    std::vector<std::string> longLines;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("Error!: ", 0) == 0)
            line = line.substr(8);
        if (line.size() > kBoxLineChars)
            longLines.push_back(line);
    }
    return longLines;
}

}  // namespace

TEST(PlayerNotices, EachFitsTheBoxAndTheSoundsBoxSaysWhatToDoNamingNoSound)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    std::vector<std::string> failed;
    for (const char* sound : {"TotemBlue3", "TotemOrange", "TotemWhite1", "TotemWhite2", "Flare", "Click"})
        failed.push_back(kSounds + sound + ".wav");
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::string> says;
    } cases[] = {
        {"sounds the disk refused", DiskRefusedSoundsText(0, kSounds),
         {"the disk refused them", "Free some space", "/Data/Sfx\n"}},
        {"sounds missing from the game's folder", NoSoundEffectsText(SoundsLost::ShippedMissing, failed, false, kSounds),
         {"from its folder", "Installing the game again"}},
        {"a player's settings set aside",
         "This player's settings could not be read. They were set aside as\n" + kSounds +
             "../../Players/A-player-named-at-length/Settings.ini.unreadable\nand the game goes on with the first "
             "settings, which are saved anew.",
         {"/Settings.ini.unreadable\n"}},
    };
    CGame game{CRefPtr<CRenderer>()};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        game.TellPlayer(c.text);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::vector<std::string>{}, LongLines(told)) << told;
        for (const std::string& said : c.says)
            EXPECT_NE(std::string::npos, told.find(said)) << told;
        for (const char* sound : {"TotemBlue3", "TotemOrange", "Flare"})
            EXPECT_EQ(std::string::npos, told.find(sound)) << told;
    }
}

namespace {

// A box's words as the player reads them, its lines joined (a path's line that goes on
// ends with '/').
std::string WordsOfBox(const std::string& text)
{
    std::string words = test_support::PathsJoined(FitToBox(text));
    std::replace(words.begin(), words.end(), '\n', ' ');
    return words;
}

}  // namespace

// The sounds box gives the cause the prepared sounds' folder shows, as the save boxes do,
// with what to do about it; both likely causes only where the folder shows none.
TEST(PlayerNotices, TheSoundsBoxGivesTheCauseTheDiskShows)
{
    const std::string folder = kSounds.substr(0, kSounds.size() - 1);
    const std::string shown = test_support::PathsJoined(PathForBox(folder));
    const std::string lead = "The game could not prepare its sound effects, so it plays none this time: ";
    const std::string next = " The next start prepares them again.";
    const struct
    {
        int cause;
        std::string says;
    } cases[] = {
        {EROFS, lead + "the disk is read-only. Make the disk that holds " + shown + " writable." + next},
        {ENOSPC, lead + "the disk is full. Free some space on the disk that holds this folder: " + shown + next},
        {EACCES, lead + "the game may not write in that folder. Let the game write in this folder: " + shown + next},
        {ENOENT, lead + "that folder is missing. Make the folder " + shown + " again." + next},
        {0, lead + "the disk refused them. It may be full, or the folder may not be writable. Free some space on the "
                   "disk that holds " + shown + " (or make that folder writable)." + next},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.says, WordsOfBox(DiskRefusedSoundsText(c.cause, kSounds))) << c.cause;

    // The box looks at the folder itself: one with room shows no cause, one gone is missing.
    TestDir dir;
    const std::string roomy = NoSoundEffectsText(SoundsLost::DiskRefused, {}, false, dir.Path() + "/");
    EXPECT_EQ(DiskRefusedSoundsText(0, dir.Path()), roomy);
    const std::string gone = NoSoundEffectsText(SoundsLost::DiskRefused, {}, false, dir / "Data/Sfx/");
    EXPECT_EQ(DiskRefusedSoundsText(ENOENT, dir / "Data/Sfx"), gone);
}
