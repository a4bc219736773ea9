// The notices the game shows in a box (the sounds at start-up, a player's files when the
// player is chosen) fit the 640-pixel window as the save boxes do: a whole path shortened
// in its middle, long lines wrapped. The sounds box says what is wrong and what to do,
// and names none of the game's sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BoxText.h"
#include "game/Game.h"
#include "game/SoundNotice.h"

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
        {"sounds the disk refused", NoSoundEffectsText(SoundsLost::DiskRefused, failed, false, kSounds),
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
