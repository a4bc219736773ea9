// Player options: what an options file reads as (defaults, words, clamps) and what the
// writers put into it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "game/Options.h"
#include "platform/win32.h"

namespace {

// Fixture for the options tests: each test gets its own options file in gtest's temporary folder,
// named after the test and removed both before and after it, so every test starts with no file and
// leaves none behind.
class OptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The string table must be loaded before any game options are read, because the game
        // reader's default profile name comes from kStringDefaultPlayer.
        LoadStringTable(ORB_DATA_SRC_DIR "/Data/Txt/Strings.txt", ORB_DATA_SRC_DIR "/Data/TextID.dat");
        path = ::testing::TempDir() + "options_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        std::remove(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }

    // Writes in binary mode, so the file holds exactly the given text with no newline translation.
    void Write(const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    std::string Read() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string path;
};

// The readers' defaults differ from the constructors' values: graphicalCursor is 1 after
// construction but 0 once an empty file has been read.
TEST_F(OptionsTest, EmptyFileGivesTheReadersDefaultsNotTheConstructorValues)
{
    Write("");
    CGraphicsOptions graphics;
    CSoundOptions sound;
    CGameOptions game;
    EXPECT_EQ(1, graphics.graphicalCursor); // constructor value
    graphics.Load(path.c_str());
    sound.Load(path.c_str());
    game.Load(path.c_str());

    EXPECT_EQ(0, graphics.graphicalCursor); // the reader's default text is "STANDARD"
    EXPECT_FLOAT_EQ(1.0f, graphics.effects);
    EXPECT_FLOAT_EQ(0.5f, graphics.gamma);
    EXPECT_EQ(1, sound.soundOn);
    EXPECT_FLOAT_EQ(0.5f, sound.soundVolume);
    EXPECT_FLOAT_EQ(0.75f, sound.panFactor);
    EXPECT_EQ(1, sound.musicOn);
    EXPECT_FLOAT_EQ(0.5f, sound.musicVolume);
    EXPECT_EQ(75, sound.musicAmplify);
    char player[256];
    GetStringById(kStringDefaultPlayer, player, sizeof(player));
    EXPECT_STREQ("Player", player);
    EXPECT_EQ(player, game.profile);
    EXPECT_EQ(1, game.fastExplosionEnd);
    EXPECT_EQ(1, game.capsLockTutorial);
}

// Each case pairs an options file with the values expected after loading it. In the first case,
// Effects 0.1 is raised to 0.25, Gamma -1 to 0, SoundVolume 2 to 1, SoundPanFactor 0 to 0.01 and
// MusicAmplify 200 to 100. In the second, Effects 3 and Gamma 7 fall to 1, Sound=yes reads as off
// and a pan of 5 is kept. The third leaves keys out, so those keys keep the readers' defaults.
TEST_F(OptionsTest, ValuesAreReadAndClamped)
{
    struct Case
    {
        const char* file;
        float effects, gamma;
        int cursor;
        int soundOn;
        float volume, pan;
        int amplify;
        int fastExp, capsLock;
    };
    const Case cases[] = {
        {"[Graphics]\nCursor=gRaPhIcAl\nEffects=0.1\nGamma=-1\n[Sound]\nSound=on\nSoundVolume=2\n"
         "SoundPanFactor=0\nMusicAmplify=200\n[Game]\nFastExpTerm=2\nCapsLockTutorial=2\n",
         0.25f, 0.0f, 1, 1, 1.0f, 0.01f, 100, 1, 0},
        {"[Graphics]\nCursor=Standard\nEffects=3\nGamma=7\n[Sound]\nSound=yes\nSoundVolume=-0.5\n"
         "SoundPanFactor=5\nMusicAmplify=loud\n[Game]\nFastExpTerm=0\nCapsLockTutorial=1\n",
         1.0f, 1.0f, 0, 0, 0.0f, 5.0f, 75, 0, 1}, // "loud" is no number: the built-in amplification
        {"[Graphics]\nEffects=0.6\nGamma=0.25\n[Sound]\nSound=Off\nSoundVolume=0.3\nMusicAmplify=40\n",
         0.6f, 0.25f, 0, 0, 0.3f, 0.75f, 40, 1, 1},
    };
    for (const Case& c : cases)
    {
        // Prints the whole file text with any failure, which shows which case failed.
        SCOPED_TRACE(c.file);
        Write(c.file);
        // Fresh objects for each case, so no value carries over from the case before.
        CGraphicsOptions graphics;
        CSoundOptions sound;
        CGameOptions game;
        graphics.Load(path.c_str());
        sound.Load(path.c_str());
        game.Load(path.c_str());
        EXPECT_FLOAT_EQ(c.effects, graphics.effects);
        EXPECT_FLOAT_EQ(c.gamma, graphics.gamma);
        EXPECT_EQ(c.cursor, graphics.graphicalCursor);
        EXPECT_EQ(c.soundOn, sound.soundOn);
        EXPECT_FLOAT_EQ(c.volume, sound.soundVolume);
        EXPECT_FLOAT_EQ(c.pan, sound.panFactor);
        EXPECT_EQ(c.amplify, sound.musicAmplify);
        EXPECT_EQ(c.fastExp, game.fastExplosionEnd);
        EXPECT_EQ(c.capsLock, game.capsLockTutorial);
    }
}

// The file already holds another section and a sound key that Save does not write. The checks show
// that Save keeps both and writes its own keys in a fixed order.
TEST_F(OptionsTest, SoundSectionIsWrittenInOrderAndReadsBack)
{
    Write("[Settings]\nWidth=640\n\n[Sound]\nSoundPanFactor=0.3\n");
    CSoundOptions sound;
    sound.soundOn = 0;
    sound.soundVolume = 0.5f;
    sound.musicOn = 1;
    sound.musicVolume = 0.125f;
    sound.musicAmplify = 60;
    sound.Save(path.c_str());

    const std::string text = Read();
    EXPECT_NE(std::string::npos, text.find("Sound=Off\n"));
    EXPECT_NE(std::string::npos, text.find("SoundVolume=0.500\n"));
    EXPECT_NE(std::string::npos, text.find("Music=On\n"));
    EXPECT_NE(std::string::npos, text.find("MusicVolume=0.125\n"));
    EXPECT_NE(std::string::npos, text.find("MusicAmplify=60\n"));
    EXPECT_NE(std::string::npos, text.find("Width=640")); // other sections stay
    // The first key written comes before the last one, Sound before MusicAmplify.
    EXPECT_LT(text.find("Sound=Off"), text.find("MusicAmplify=60"));

    CSoundOptions back;
    back.Load(path.c_str());
    EXPECT_EQ(0, back.soundOn); // "Off" is not "ON" once upper-cased
    EXPECT_EQ(1, back.musicOn); // "On" is
    EXPECT_FLOAT_EQ(0.3f, back.panFactor); // not written, left as it was
    EXPECT_FLOAT_EQ(0.125f, back.musicVolume);
}

// SetUp removed any old file, so Save here creates the file from nothing.
TEST_F(OptionsTest, GameSectionRoundTrips)
{
    CGameOptions game;
    game.profile = "Ilsa";
    game.fastExplosionEnd = 0;
    game.capsLockTutorial = 0;
    game.Save(path.c_str());
    const std::string text = Read();
    EXPECT_NE(std::string::npos, text.find("Profile=Ilsa\n"));
    EXPECT_NE(std::string::npos, text.find("FastExpTerm=0\n"));
    EXPECT_NE(std::string::npos, text.find("CapsLockTutorial=0\n"));

    // A fresh object, so the values checked below can only come from the file.
    CGameOptions back;
    back.Load(path.c_str());
    EXPECT_EQ("Ilsa", back.profile);
    EXPECT_EQ(0, back.fastExplosionEnd);
    EXPECT_EQ(0, back.capsLockTutorial);
}

}  // namespace
