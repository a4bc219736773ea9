// The whole program run offscreen through the harness: start-up from the shipped game
// folder to the menus, the log of a clean run, one instance only, input ignored while
// the splash shows, and the message a start-up failure ends with.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BoxText.h"
#include "game_harness.h"
#include "tests/support/pipe_guard.h"
#include "tests/support/read_refusal.h"
#include "audio/SoundBank.h"
#include "platform/crt.h"
#include "platform/d3d8/backend.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "field/PlayField.h"
#include "board/TerminatorManager.h"
#include "bonuses/BonusManager.h"
#include "hud/GemsBuffer.h"
#include "saves/BestResults.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "tests/screens/interface_test_state.h"
#include "ui/KMStatic.h"
#include "render/Device.h"
#include "render/Font.h"

namespace fs = std::filesystem;

namespace {

// A copy of the build's game folder made of links, without some files and with others
// replaced, for the failure cases.
std::string MirrorGameFolder(const std::string& name, const std::set<std::string>& without,
                             const std::map<std::string, std::string>& replaced = {})
{
    const fs::path source(ORB_GAME_DIR);
    const fs::path target = fs::path(::testing::TempDir()) / name;
    fs::remove_all(target);
    for (const auto& entry : fs::recursive_directory_iterator(source))
    {
        const fs::path relative = fs::relative(entry.path(), source);
        if (entry.is_directory())
            fs::create_directories(target / relative);
        else if (!without.count(relative.generic_string()) && !replaced.count(relative.generic_string()))
            fs::create_symlink(entry.path(), target / relative);
    }
    for (const auto& file : replaced)
    {
        std::ofstream out(target / file.first, std::ios::binary);
        out << file.second;
    }
    return target.string();
}

// Each text must follow the one before it in the log.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (const std::string& text : texts)
    {
        size_t found = log.find(text, at);
        ASSERT_NE(std::string::npos, found) << "\"" << text << "\" missing (or out of order) in:\n" << log;
        at = found + text.size();
    }
}

// True once the menus have been up for some frames (a second of 50 ms frames by default,
// when their forms have faded in).
bool InMenus(GameHarness& h, int frames = 20)
{
    static std::map<const GameHarness*, int> since;
    if (!h.Game() || h.Game()->flow.State() != kStateMenus)
    {
        since.erase(&h);
        return false;
    }
    int& first = since[&h];
    if (!first)
        first = h.Tick();
    return h.Tick() - first >= frames;
}

TEST(Program, StartsThroughSplashAndLoadingToTheMenusAndShutsDownInOrder)
{
    GameHarness h;
    h.SetStep(50);
    int splashTicks = 0;
    int startupTick = 0;
    h.At(2, [&](GameHarness& g) { splashTicks += g.Game()->Startup().SplashRunning(); });
    h.SaveFrameAt(40, "program_splash.png");
    h.SaveFrameWhen([](CGame& g) { return !g.Startup().SplashRunning() && g.flow.State() == kStateNone && g.Startup().LoadingPicture(); },
                    "program_loading.png");
    h.SaveFrameWhen([](CGame& g) { return g.flow.State() == kStateStartup; }, "program_startup.png");
    h.SaveFrameWhen([](CGame& g) { return g.flow.State() == kStateStartup &&
                                              g.flow.Phase().As<StartupPhase>() >= LogoGroupPhase(1, LogoGroupStep::GroupFadeOut); }, "program_logos.png");
    h.SaveFrameWhen([&](CGame&) { return InMenus(h, 15); }, "program_menus.png");
    bool loadingGone = false;
    h.CloseWhen([&](GameHarness& g) {
        if (!startupTick && g.Game()->flow.State() == kStateStartup)
            startupTick = g.Tick();
        if (!InMenus(g))
            return false;
        // The start-up sequence hands the loading picture back to the device.
        loadingGone = g.Game()->Device()->FindTexture("Loading") < 0 && !g.Game()->Startup().LoadingPicture();
        return true;
    });
    const int code = h.Run(2000);
    EXPECT_EQ(0, code);
    EXPECT_LT(h.Tick(), 1000); // closed by the script, not by the limit
    EXPECT_EQ(1, splashTicks);
    EXPECT_GT(startupTick, 70); // the splash picture takes four seconds
    EXPECT_TRUE(loadingGone);
    ExpectInOrder(h.Log(), {"Begin log", "Ver.1.09", "Creating Direct3D object...", "Ok", "Creating Renderer...",
                            "Ok", "Creating game...", "Ok", "PreInit stuf...", "Ok", "Init stuf...", "Ok",
                            "Destroying stuf...", "Stuf destroyed", "Deletting Game Object...",
                            "Game object deleted", "End of log"});
    EXPECT_EQ(std::string::npos, h.Log().find("Unable"));
}

// Init's loading runs while the splash picture stands still: the held picture looks the
// same before and after most of the loading, no loading screen shows through, and the
// menu music and the gamma wait for the splash's end.
TEST(Program, InitLoadsUnderTheHeldSplashPictureWithoutShowingIt)
{
    GameHarness h;
    h.SetStep(20);
    int stepsUnderSplash = 0;
    bool musicUnderSplash = false;
    bool gammaUnderSplash = false;
    bool eightTenthsSeen = false, shopByEightTenths = false;
    // Looks at every frame presented and saves none.
    h.SaveFrameWhen([&](CGame& g) {
        // The loading screen's 0.8 comes after the shop and the star and life-lost effects.
        if (!eightTenthsSeen && g.Startup().Progress() >= 0.8f)
        {
            eightTenthsSeen = true;
            shopByEightTenths = g.Shop() && g.StarEffect() && g.LossEffect();
        }
        if (g.Startup().SplashRunning())
        {
            stepsUnderSplash = static_cast<int>(g.Startup().NextStep());
            musicUnderSplash = musicUnderSplash || g.Music();
            gammaUnderSplash = gammaUnderSplash || g.GammaSaved();
        }
        return false;
    }, "never.png");
    const auto held = [](CGame& g) { return g.Startup().SplashRunning() && g.Startup().SplashStep() == SplashPhase::FirstHold; };
    const std::string before = fs::absolute(fs::path(::testing::TempDir()) / "held_before_loading.png").string();
    const std::string after = fs::absolute(fs::path(::testing::TempDir()) / "held_after_loading.png").string();
    h.SaveFrameWhen([&](CGame& g) { return held(g) && g.Startup().NextStep() == LoadingStep::Options; }, before);
    h.SaveFrameWhen([&](CGame& g) { return held(g) && g.Ui() && g.Board(); }, after);
    h.CloseWhen([](GameHarness& g) { return g.Game()->flow.State() == kStateMenus; });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_GE(stepsUnderSplash, 10); // the board and more
    EXPECT_FALSE(musicUnderSplash);
    EXPECT_FALSE(gammaUnderSplash);
    EXPECT_TRUE(eightTenthsSeen);
    EXPECT_TRUE(shopByEightTenths);
    ASSERT_EQ(1u, h.frames.count(before));
    ASSERT_EQ(1u, h.frames.count(after));
    EXPECT_TRUE(h.frames[before].pixels == h.frames[after].pixels);
    EXPECT_EQ(std::string::npos, h.Log().find("Unable"));
}

// With long frames the splash's holds end in the middle of the first run's sound
// conversion: the conversion finishes before Init's line, each message on a line of its own.
TEST(Program, SoundConversionLeftBySplashKeepsItsOwnLogLines)
{
    GameHarness h;
    h.SetStep(100);
    bool convertingAtSplashEnd = false;
    h.SaveFrameWhen([&](CGame& g) {
        if (g.Startup().SplashRunning())
            convertingAtSplashEnd = g.ConvertingSounds();
        return false;
    }, "never.png");
    h.CloseWhen([](GameHarness& g) { return g.Game()->flow.State() == kStateMenus; });
    EXPECT_EQ(0, h.Run(1000));
    const std::string log = h.Log();
    ExpectInOrder(log, {"PreInit stuf...", " Firs time sound convertion...\n", " Done\n", " Init stuf... Ok\n"});
    EXPECT_TRUE(convertingAtSplashEnd);
}

// What a kill left in the middle of a save, of the sound conversion or of the log's reset is
// swept at the next start, of the files the game writes in each folder only: a player's own
// file named alike, whatever its name's length, and a link named as one of the game's stay,
// in a player's folder, the log's and the converted sounds' alike.
TEST(Program, TheStartSweepsTemporariesLeftByAKill)
{
    GameHarness h;
    h.SetStep(100);
    const fs::path game(h.GameUserFolder());
    const fs::path player = game / "Players" / "Ada";
    const fs::path left[] = {game / "Data" / "Sfx" / ".Combo2.wav.partial-AbC123",
                             game / "Data" / "Sfx" / ".SolidarityRedir.wav.partial-Qw3Er5",
                             game / "Data" / "Config" / ".Options.ini.partial-XyZ789",
                             game / "Data" / "GameData" / ".Sc.bst.partial-Bs7t0p",
                             game / ".Objects.log.partial-Lg4d2Q",
                             player / ".QuestAS1.sav.partial-a1B2c3"};
    std::vector<fs::path> kept = {game / "Data" / "Sfx" / "Notes.partial-abcdef",
                                  game / ".my_long_notes_file.partial-abc123"};
    std::vector<fs::path> links;
    for (const fs::path& folder : {player, game, game / "Data" / "Sfx"})
    {
        kept.push_back(folder / ".my_notes.txt.partial-abc123");
        kept.push_back(folder / ".notes.partial-abc123");
        links.push_back(folder / ".Trophies.dat.partial-abcdef");
    }
    const auto make = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "cut short";
    };
    for (const fs::path& file : left)
        make(file);
    for (const fs::path& file : kept)
        make(file);
    const fs::path mine = fs::path(h.UserFolder()) / "mine.txt";
    make(mine);
    for (const fs::path& link : links)
        fs::create_symlink(mine, link);
    h.CloseWhen([](GameHarness& g) { return g.Game()->flow.State() == kStateMenus; });
    EXPECT_EQ(0, h.Run(1000));
    for (const fs::path& file : left)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
    for (const fs::path& link : links)
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_TRUE(fs::exists(mine));
}

// A sound file missing from the install leaves the bank without it, and so every sound
// effect silent: the player is told that at each start, and each start tries that sound
// alone again, not the ones prepared before.
TEST(Program, AMissingSoundIsToldAsTheSilenceItBringsAndTriedAloneAtEachStart)
{
    GameHarness h(MirrorGameFolder("mirror_nosound", {"Data/Sfx/Flare.ogg"}));
    h.SetStep(100);
    // The box says what is wrong and what to do, and names no sound of the game's.
    const std::string told = "Error!: Some of the sound files the game comes with are missing\nfrom its folder, so "
                             "it plays no sound effects this time.\nInstalling the game again brings them back.";
    bool soundEffectsOn = true;
    h.CloseWhen([&](GameHarness& g) {
        if (g.Game()->flow.State() != kStateMenus)
            return false;
        soundEffectsOn = g.Game()->SoundBank()->enabled != 0;
        return true;
    });
    const fs::path prepared = fs::path(h.GameUserFolder()) / "Data" / "Sfx" / "Click.wav";
    const auto fileId = [&] {
        struct stat st {};
        return ::stat(prepared.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ino_t firstId = 0;
    for (int start = 1; start <= 2; ++start)
    {
        soundEffectsOn = true;
        EXPECT_EQ(0, h.Run(1000));
        const std::string log = h.Log();
        ExpectInOrder(log, {" Firs time sound convertion...\n", "Flare.ogg", " Sounds not converted: Flare;",
                            " Sounds Loading Error!\n", told});
        EXPECT_EQ(log.find(told), log.rfind(told)) << "one message box";
        EXPECT_EQ(log.find("Unable to stream file"), log.rfind("Unable to stream file")) << "Flare alone";
        EXPECT_FALSE(soundEffectsOn) << "start " << start;
        if (start == 1)
            firstId = fileId();
        ASSERT_NE(ino_t(0), firstId);
        EXPECT_EQ(firstId, fileId()) << "Click.wav converted again at start " << start;
    }
}

// A disk that refuses the sounds' waves as they are prepared (full, with room left for a
// small file): the box gives the cause their own writes met, and nothing of them stays.
int RefuseWavesAsAFullDisk(const char* nativePath)
{
    const std::string path = nativePath;
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0 ? ENOSPC : 0;
}

TEST(Program, TheSoundsBoxGivesTheCauseTheSoundsOwnWritesMet)
{
    GameHarness h;
    h.SetStep(100);
    h.CloseWhen([](GameHarness& g) { return g.Game()->flow.State() == kStateMenus; });
    crt::FileFaults full;
    full.refuseWrite = RefuseWavesAsAFullDisk;
    crt::SetFileFaults(full);
    const int exitCode = h.Run(1000);
    crt::SetFileFaults(crt::FileFaults());
    EXPECT_EQ(0, exitCode);
    const std::string log = h.Log();
    ExpectInOrder(log, {" Sounds Loading Error!\n", "Error!: The game could not prepare its sound effects"});
    EXPECT_NE(std::string::npos, log.find("the disk is full.")) << log;
    EXPECT_EQ(std::string::npos, log.find("may be full")) << log;
    for (const auto& entry : fs::directory_iterator(fs::path(h.GameUserFolder()) / "Data" / "Sfx"))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".wav")) << entry.path();
}

// A game whose sounds were all prepared by a first start to the menus; each later run
// notes whether the sound effects were on at the menus, and Click's volume.
struct SoundsPrepared
{
    explicit SoundsPrepared(const std::string& mirror)
        : folder(MirrorGameFolder(mirror, {"fsdata/splash2.jpg"})), h(folder)
    {
        h.SetStep(100);
        h.CloseWhen([this](GameHarness& g) {
            if (g.Game()->flow.State() != kStateMenus)
                return false;
            soundEffectsOn = g.Game()->SoundBank()->enabled != 0;
            clickVolume = soundEffectsOn ? g.Game()->SoundBank()->Click->volumes[0] : 0.0f;
            return true;
        });
        EXPECT_EQ(0, h.Run(1000));
    }
    fs::path Sfx() const { return fs::path(h.GameUserFolder()) / "Data" / "Sfx"; }
    // The game folder's sound list (a link to the build's until a test writes its own).
    fs::path SoundList() const { return fs::path(folder) / "Data" / "Sfx" / "Ogg.lst"; }

    std::string folder;
    GameHarness h;
    bool soundEffectsOn = false;
    float clickVolume = 0.0f;
};

// A prepared sound replaced by a named pipe once the sounds were all prepared: the next
// start does not wait on the pipe, sets it aside, prepares that sound again and plays
// every sound effect; the player is told where the pipe went.
TEST(Program, APreparedSoundReplacedByAPipeIsPreparedAgainAndTheSoundsPlay)
{
    SoundsPrepared prepared("mirror_sound_pipe");
    GameHarness& h = prepared.h;
    bool& soundEffectsOn = prepared.soundEffectsOn;
    ASSERT_TRUE(soundEffectsOn);
    const fs::path click = prepared.Sfx() / "Click.wav";
    ASSERT_TRUE(fs::remove(click));
    ASSERT_TRUE(test_support::MakePipe(click.string()));

    soundEffectsOn = false;
    int code = -1;
    ASSERT_TRUE(test_support::ReturnsWithoutWaiting([&] { code = h.Run(1000); }, {click.string()}, 60.0))
        << "the start waited";
    EXPECT_EQ(0, code);
    EXPECT_TRUE(soundEffectsOn);
    const std::string log = h.Log();
    EXPECT_EQ(std::string::npos, log.find("Sounds Loading Error!\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("Firs time sound convertion")) << "the others are not prepared again";
    EXPECT_NE(std::string::npos, log.find("A converted sound is missing and is converted again: ")) << log;
    EXPECT_NE(std::string::npos, log.find("Error!: A named pipe stood in place of the file\n")) << log;
    EXPECT_NE(std::string::npos, log.find("/Data/Sfx/Click.wav\nso the game could neither read it")) << log;
    EXPECT_EQ(fs::file_type::regular, fs::symlink_status(click).type());
    EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(click.string() + ".unreadable").type());
}

// A numbered sound missing leaves its slot a variant short: every other sound plays, with
// the volumes and pans of the settings file, and there is nothing to tell the player.
TEST(Program, AMissingNumberedSoundLeavesTheOthersPlayingWithTheirSettings)
{
    GameHarness h(MirrorGameFolder("mirror_noterminator7", {"Data/Sfx/Terminator7.ogg"}));
    h.SetStep(100);
    bool soundEffectsOn = false;
    int terminators = 0;
    float clickVolume = 0.0f;
    h.CloseWhen([&](GameHarness& g) {
        if (g.Game()->flow.State() != kStateMenus)
            return false;
        const CSoundBank& bank = *g.Game()->SoundBank();
        soundEffectsOn = bank.enabled != 0;
        terminators = bank.Terminator->VariantCount();
        clickVolume = bank.Click->volumes[0];
        return true;
    });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_TRUE(soundEffectsOn);
    EXPECT_EQ(7, terminators);
    EXPECT_FLOAT_EQ(0.7f, clickVolume) << "Click.wav's volume in Vol.cfg";
    EXPECT_NE(std::string::npos, h.Log().find(" Sounds not converted: Terminator7;"));
    EXPECT_EQ(std::string::npos, h.Log().find("Error!:"));
}

bool FormShown(GameHarness& h, const char* name)
{
    CRefPtr<CKMForm> form = FormNamed(h.Game()->Ui().Get(), name);
    return form && form->visible;
}

TEST(Program, FirstStartOpensTheNewProfileDialog)
{
    GameHarness h(MirrorGameFolder("mirror_first", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    bool newProfile = false, mainMenu = true;
    h.CloseWhen([&](GameHarness& g) {
        if (!InMenus(g))
            return false;
        newProfile = FormShown(g, "NewProfile");
        mainMenu = FormShown(g, "MainMenu");
        EXPECT_EQ(1, g.Game()->NoProfile());
        EXPECT_FALSE(g.Game()->Player());
        return true;
    });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_TRUE(newProfile);
    EXPECT_FALSE(mainMenu);
}

TEST(Program, NameTypedInTheNewProfileDialogBecomesThePlayer)
{
    GameHarness h(MirrorGameFolder("mirror_typed", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    bool typed = false;
    int typedAt = 0;
    std::string player;
    h.SaveFrameWhen([&](CGame&) { return typed && h.Tick() - typedAt >= 9; }, "program_main_menu.png");
    h.CloseWhen([&](GameHarness& g) {
        if (!typed)
        {
            if (!InMenus(g))
                return false;
            for (int i = 0; i < 12; ++i)
                g.Post(WM_CHAR, 8); // clear the suggested name
            for (char c : std::string("Quill"))
                g.Post(WM_CHAR, static_cast<WPARAM>(c));
            g.Key(VK_RETURN);
            typed = true;
            typedAt = g.Tick();
            return false;
        }
        if (g.Tick() - typedAt < 10)
            return false;
        player = g.Game()->Player() ? g.Game()->Player()->name : "";
        return true;
    });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_EQ("Quill", player);
    EXPECT_TRUE(fs::is_directory(fs::path(h.GameUserFolder()) / "Players" / "Quill"));
    std::ifstream options(fs::path(h.GameUserFolder()) / "Data" / "Config" / "Options.ini");
    std::stringstream text;
    text << options.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("Profile=Quill"));
}

TEST(Program, KnownPlayerGoesToTheMainMenuAndAnUnknownNameFallsBackToTheFirst)
{
    GameHarness h(MirrorGameFolder("mirror_known", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    const fs::path players = fs::path(h.GameUserFolder()) / "Players";
    fs::create_directories(players / "Ada");
    fs::create_directories(fs::path(h.GameUserFolder()) / "Data" / "Config");
    {
        std::ofstream options(fs::path(h.GameUserFolder()) / "Data" / "Config" / "Options.ini");
        options << "[Game]\nProfile=Nobody\n";
    }
    std::string player;
    bool mainMenu = false;
    h.CloseWhen([&](GameHarness& g) {
        if (!InMenus(g))
            return false;
        mainMenu = FormShown(g, "MainMenu");
        if (g.Game()->Player())
            player = g.Game()->Player()->name;
        return true;
    });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_TRUE(mainMenu);
    EXPECT_EQ("Ada", player);
    std::ifstream options(fs::path(h.GameUserFolder()) / "Data" / "Config" / "Options.ini");
    std::stringstream text;
    text << options.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("Profile=Ada"));
}

TEST(Program, PolledCursorMapsToGameUnitsAndShowsTheWindowBoxNearTheTop)
{
    GameHarness h(MirrorGameFolder("mirror_mouse", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    int stage = 0;
    float corner[2] = {0, 0}, centre[2] = {1, 1};
    bool boxNearTop = false, boxLower = true;
    h.CloseWhen([&](GameHarness& g) {
        if (!InMenus(g))
            return false;
        CGame& game = *g.Game();
        switch (stage++)
        {
        case 0:
            g.MoveMouse(0, 0);
            return false;
        case 1:
            corner[0] = game.pointer.mouseX;
            corner[1] = game.pointer.mouseY;
            boxNearTop = FormShown(g, "WinBox"); // 27 units from the top edge
            g.MoveMouse(320, 240);
            return false;
        case 2:
            centre[0] = game.pointer.mouseX;
            centre[1] = game.pointer.mouseY;
            g.MoveMouse(320, 20); // 352 units up: below the strip
            return false;
        default:
            boxLower = FormShown(g, "WinBox");
            return true;
        }
    });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_FLOAT_EQ(-512.0f, corner[0]);
    EXPECT_FLOAT_EQ(384.0f, corner[1]);
    EXPECT_TRUE(boxNearTop);
    EXPECT_FLOAT_EQ(0.0f, centre[0]);
    EXPECT_FLOAT_EQ(0.0f, centre[1]);
    EXPECT_FALSE(boxLower);
}

TEST(Program, QuestEndShowsTheWinScreenThenAnnouncesHardAfterNormal)
{
    GameHarness h(MirrorGameFolder("mirror_questend", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    int stage = 0;
    int clickTick = 0;
    bool winShown = false, boxShown = false, menuShown = true;
    int endState = 0, endSubState = 0;
    std::string boxTexts[2];
    h.CloseWhen([&](GameHarness& g) {
        CGame& game = *g.Game();
        switch (stage)
        {
        case 0:
            if (!InMenus(g))
                return false;
            game.flow.SetState(kStateQuestEnd); // as the last level's end starts it
            game.flow.SetPhase(QuestEndPhase::ShowWin);
            ++stage;
            return false;
        case 1:
            if (!game.PhaseIs(QuestEndPhase::WinShown))
                return false;
            winShown = FormShown(g, "Win");
            game.flow.SetPhase(QuestEndPhase::ClearBoard); // the player's click on the closing screen
            clickTick = g.Tick();
            ++stage;
            return false;
        default:
            if (game.flow.State() != kStateMenus || g.Tick() - clickTick < 30)
                return false;
            endState = game.flow.State();
            endSubState = game.flow.SubState();
            boxShown = FormShown(g, "MsgBox");
            menuShown = FormShown(g, "MainMenu");
            for (int number : {1, 2})
            {
                CRefPtr<CKMWindow> w = game.Ui()->Widget(FormId::MsgBox, number);
                auto* label = w ? dynamic_cast<CKMStatic*>(w.Get()) : nullptr;
                CRefPtr<CText> text = label ? label->MainText() : CRefPtr<CText>();
                boxTexts[number - 1] = text ? text->text : std::string("?");
            }
            return true;
        }
    });
    EXPECT_EQ(0, h.Run(1500));
    EXPECT_TRUE(winShown);
    EXPECT_EQ(kStateMenus, endState);
    EXPECT_EQ(kSubStateNormalPlay, endSubState);
    EXPECT_TRUE(boxShown); // Normal was played: Hard is announced before the menu
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(std::string::npos, boxTexts[0].find("Hard")) << "the announcement is the text, not the caption";
    EXPECT_NE(std::string::npos, boxTexts[1].find("Hard")) << boxTexts[1];
}

TEST(Program, LevelIntroStepsThroughItsTimedPhasesIntoPlay)
{
    GameHarness h(MirrorGameFolder("mirror_intro", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    int started = 0, phase1 = 0, phase2 = 0, playing = 0;
    bool questShown = false, levelTitleShown = false;
    h.CloseWhen([&](GameHarness& g) {
        CGame& game = *g.Game();
        if (!started)
        {
            if (!InMenus(g))
                return false;
            game.flow.SetState(kStateLevelIntro); // as a level start leaves it once the intro pages are read
            game.flow.NextPhase(LevelIntroPhase::ShowTitle);
            started = g.Tick();
            return false;
        }
        if (!phase1 && game.PhaseIs(LevelIntroPhase::HideTitle))
        {
            phase1 = g.Tick();
            questShown = FormShown(g, "Quest");
            levelTitleShown = FormShown(g, "NewLevel");
        }
        if (!phase2 && game.PhaseIs(LevelIntroPhase::StartPlay))
            phase2 = g.Tick();
        if (!playing && game.flow.State() == kStatePlaying)
            playing = g.Tick();
        return playing != 0;
    });
    EXPECT_EQ(0, h.Run(1500));
    EXPECT_TRUE(questShown);
    EXPECT_TRUE(levelTitleShown);
    // One second of title, one second shown, half a second to fade: 50 ms frames.
    EXPECT_NEAR(20, phase1 - started, 1);
    EXPECT_NEAR(20, phase2 - phase1, 1);
    EXPECT_NEAR(10, playing - phase2, 1);
}

TEST(Program, InitReadsTheUsersOptionsAndScrollsTheProfileListToThePlayer)
{
    GameHarness h(MirrorGameFolder("mirror_eight", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    const fs::path config = fs::path(h.GameUserFolder()) / "Data" / "Config";
    fs::create_directories(config);
    for (int i = 1; i <= 8; ++i)
        fs::create_directories(fs::path(h.GameUserFolder()) / "Players" / ("P" + std::to_string(i)));
    {
        // The shipped file says Effects=1.0; the user's copy wins.
        std::ofstream options(config / "Options.ini");
        options << "[Graphics]\nEffects=0.5\n[Game]\nProfile=p7\n";
    }
    std::string player;
    int selected = -1, scroll = -1;
    float effects = 0.0f;
    h.CloseWhen([&](GameHarness& g) {
        if (!InMenus(g))
            return false;
        CGame& game = *g.Game();
        player = game.Player() ? game.Player()->name : "";
        selected = TestState(*game.Ui()).SelectedProfile();
        scroll = TestState(*game.Ui()).ProfileScroll();
        effects = game.graphicsOptions.effects;
        return true;
    });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_EQ("P7", player);
    EXPECT_EQ(6, selected);
    EXPECT_EQ(1, scroll);
    EXPECT_FLOAT_EQ(0.5f, effects);
}

// Start-up hands the board what it plays with: the sound bank reaches the token list
// and the terminators, the gem bar gets its flares, the score popups the multiplier
// pictures, and the short terminator sounds follow the player's option.
TEST(Program, InitHandsTheBoardItsSoundsPicturesAndTerminatorOption)
{
    GameHarness h(MirrorGameFolder("mirror_wiring", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    const fs::path config = fs::path(h.GameUserFolder()) / "Data" / "Config";
    fs::create_directories(config);
    {
        std::ofstream options(config / "Options.ini");
        options << "[Game]\nFastExpTerm=0\n";
    }
    bool checked = false;
    h.CloseWhen([&](GameHarness& g) {
        if (!InMenus(g))
            return false;
        CGame& game = *g.Game();
        CPlayField& board = *game.Board();
        EXPECT_TRUE(board.SoundBank().IsValid());
        EXPECT_TRUE(board.CapList().soundBank == board.SoundBank());
        EXPECT_TRUE(board.TerminatorManager()->soundBank == board.SoundBank());
        EXPECT_TRUE(board.GemsBuffer()->flareTexture.IsValid());
        EXPECT_TRUE(board.BonusManager()->gemFlaresTexture == board.GemsBuffer()->flareTexture);
        EXPECT_TRUE(board.Popups().multiplierTexture.IsValid());
        EXPECT_TRUE(board.BonusManager()->bonus3Texture == board.Popups().multiplierTexture);
        EXPECT_EQ(0, board.AltSounds());
        checked = true;
        return true;
    });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_TRUE(checked);
}

TEST(Program, WithoutAnAudioDeviceTheGameStartsSilent)
{
    GameHarness h(MirrorGameFolder("mirror_silent", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    bool menus = false;
    h.CloseWhen([&](GameHarness& g) { return menus = InMenus(g); });
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    const int code = h.Run(1000);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(0, code);
    EXPECT_TRUE(menus);
    const std::string log = h.Log();
    const std::string noDevice = "No sound device could be opened: the game plays without sound\n";
    const size_t said = log.find(noDevice);
    EXPECT_NE(std::string::npos, said);
    EXPECT_EQ(std::string::npos, log.find(noDevice, said + 1)) << "said once";
    EXPECT_EQ(std::string::npos, log.find("Error loading Sfx!\n"));
    EXPECT_EQ(std::string::npos, log.find("Sounds Loading Error!\n"));
}

// A first level started by hand, the way the level start will: the board fills and
// runs under the quest screen. Saved as a picture to look at.
TEST(Program, FirstLevelPlaysOnTheBoard)
{
    GameHarness h(MirrorGameFolder("mirror_level", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    int started = 0;
    int loaded = 0;
    h.SaveFrameWhen([&](CGame& g) { return g.flow.State() == kStatePlaying && h.Tick() - started > 70; },
                    "program_level.png");
    h.CloseWhen([&](GameHarness& g) {
        CGame& game = *g.Game();
        if (!started)
        {
            if (!InMenus(g))
                return false;
            game.Ui()->FadeOutForm(game.Ui()->Form(FormId::NewProfile), 4.0f);
            game.LevelParams().Set(0, 1);
            game.Board()->Reset(CPlayField::kPlayNormal);
            game.Board()->SetupLevelRules(1);
            loaded = game.Board()->LoadLevel("l1.lvl");
            game.flow.Enter(kStateLevelIntro, LevelIntroPhase::ShowTitle);
            started = g.Tick();
            return false;
        }
        return g.Tick() - started > 75;
    });
    EXPECT_EQ(0, h.Run(1500));
    EXPECT_NE(0, loaded);
}

// The second copy says so on standard error and asks the running one, which brings its
// window to the front.
TEST(Program, SecondInstanceSaysTheGameRunsAndEndsAtOnceWithZero)
{
    GameHarness h;
    int second = -1;
    std::string said;
    h.At(3, [&](GameHarness&) {
        char commandLine[] = "";
        ::testing::internal::CaptureStderr();
        second = WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
        said = ::testing::internal::GetCapturedStderr();
    });
    h.CloseAt(5);
    EXPECT_EQ(0, h.Run());
    EXPECT_EQ(0, second);
    EXPECT_NE(std::string::npos, said.find("already running")) << said;
    EXPECT_NE(std::string::npos, said.find("comes to the front")) << said;
    EXPECT_NE(std::string::npos, h.Log().find("Another copy asked for the window")) << h.Log();
}

TEST(Program, KeysAreIgnoredWhileTheSplashShowsAndF5ShowsTheFps)
{
    GameHarness h;
    h.SetStep(50);
    int shownDuringSplash = -1;
    int shownAfter = -1;
    h.At(5, [](GameHarness& g) { g.Key(VK_F5); });
    h.At(7, [&](GameHarness& g) { shownDuringSplash = g.Game()->FpsShown(); });
    bool pressed = false;
    h.CloseWhen([&](GameHarness& g) {
        if (!InMenus(g))
            return false;
        if (!pressed)
        {
            g.Key(VK_F5);
            pressed = true;
            return false;
        }
        shownAfter = g.Game()->FpsShown();
        return true;
    });
    EXPECT_EQ(0, h.Run(2000));
    EXPECT_EQ(0, shownDuringSplash);
    EXPECT_EQ(1, shownAfter);
}

TEST(Program, EscapeOnTheMainMenuClosesButNotInTheNewProfileDialog)
{
    struct Case
    {
        const char* name;
        bool knownPlayer;
        bool closes;
    };
    for (const Case c : {Case{"mirror_escape_menu", true, true}, Case{"mirror_escape_dialog", false, false}})
    {
        SCOPED_TRACE(c.name);
        GameHarness h(MirrorGameFolder(c.name, {"fsdata/splash2.jpg"}));
        h.SetStep(50);
        if (c.knownPlayer)
            fs::create_directories(fs::path(h.GameUserFolder()) / "Players" / "Ada");
        int pressedAt = 0;
        h.CloseWhen([&](GameHarness& g) {
            if (!pressedAt && InMenus(g))
            {
                g.Key(VK_ESCAPE);
                pressedAt = g.Tick();
            }
            return pressedAt && g.Tick() - pressedAt > 40; // the script's own close
        });
        EXPECT_EQ(0, h.Run(1500));
        ASSERT_NE(0, pressedAt);
        if (c.closes)
            EXPECT_LE(h.Tick(), pressedAt + 2);
        else
            EXPECT_GT(h.Tick(), pressedAt + 40);
    }
}

struct FailureCase
{
    const char* name;
    std::set<std::string> without;
    std::map<std::string, std::string> replaced;
    const char* message;
    const char* logged = nullptr; // the log line, when it is not the message itself
};

// The test list and a failure name the case by what is missing and what it shows.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name << ": \"" << c.message << "\"";
}

class StartFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(StartFailure, ShowsItsMessageAndEndsWithFour)
{
    const FailureCase& c = GetParam();
    GameHarness h(MirrorGameFolder(std::string("mirror_") + c.name, c.without, c.replaced));
    h.SetStep(100);
    ::testing::internal::CaptureStderr();
    const int code = h.Run(500);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(4, code);
    EXPECT_NE(std::string::npos, errors.find(std::string("Error!: ") + c.message)) << errors;
    EXPECT_NE(std::string::npos, h.Log().find(c.logged ? c.logged : c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Init, StartFailure,
    ::testing::Values(FailureCase{"loading", {"Data/Gfx/Loading.jpg"}, {}, "Unable to load Loading.jpg Texture"},
                      FailureCase{"flare", {"Data/Gfx/Flare.jpg"}, {}, "Unable to load Flare Texture"},
                      FailureCase{"cursor", {"Data/Gfx/Cursor.tga"}, {}, "Unable to Load Cursor.tga"},
                      FailureCase{"gembar", {"Data/Gfx/BarGems.bmp"}, {}, "Error loading BarGems.bmp", " Error!\n"},
                      FailureCase{"font", {"Data/Fonts/Font.kfd"}, {}, "Unable to load Font.kfd"},
                      FailureCase{"gems", {}, {{"Data/Gfx/AllGems.png", "not a picture"}}, "Unable to load AllGems Texture"},
                      FailureCase{"fewfonts",
                                  {},
                                  {{"Data/Fonts/AdditionalFonts.lst", "FontSmall\n"}},
                                  "Unable to load the additional fonts"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The display's gamma ramp: saved once Init reaches it, set from the Gamma option, and put
// back on the way out, whichever way that is; a run that fails before saving it never
// touches it. Run on the recording backend, which lists every device call.
TEST(Program, GammaIsPutBackOnEveryWayOut)
{
    const struct
    {
        const char* name;
        std::set<std::string> without;
        int code;
        int gets, sets;
    } cases[] = {
        {"gamma_closed", {"fsdata/splash2.jpg"}, 0, 1, 2},
        {"gamma_cursor", {"fsdata/splash2.jpg", "Data/Gfx/Cursor.tga"}, 4, 1, 2},
        {"gamma_cursor_after_splash", {"Data/Gfx/Cursor.tga"}, 4, 1, 2},
        {"gamma_loading", {"Data/Gfx/Loading.jpg"}, 4, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameHarness h(MirrorGameFolder(std::string("mirror_") + c.name, c.without));
        h.SetStep(100);
        h.CloseWhen([](GameHarness& g) { return g.Game()->flow.State() == kStateMenus; });
        std::shared_ptr<platform::D3DRecorder> recorder = platform::UseRecordingBackend();
        ::testing::internal::CaptureStderr();
        const int code = h.Run(300);
        ::testing::internal::GetCapturedStderr();
        platform::UseGLBackend();
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.gets, recorder->Count("GetGammaRamp"));
        EXPECT_EQ(c.sets, recorder->Count("SetGammaRamp"));
        if (c.sets > 0)
        {
            // The last word on the ramp comes after the last frame.
            size_t lastSet = 0, lastPresent = 0;
            for (size_t i = 0; i < recorder->calls.size(); ++i)
            {
                if (recorder->calls[i].rfind("SetGammaRamp", 0) == 0)
                    lastSet = i;
                if (recorder->calls[i].rfind("Present", 0) == 0)
                    lastPresent = i;
            }
            EXPECT_GT(lastSet, lastPresent);
        }
    }
}

// Not a check: how long the shipped data set takes from the program's start to the
// first frame of the start-up sequence, with the real clock and without the splash
// picture's four seconds: the first start (which converts the sounds) and the next.
TEST(Program, MeasuresTheTimeToTheFirstStartupFrame)
{
    GameHarness h(MirrorGameFolder("mirror_nosplash", {"fsdata/splash2.jpg"}));
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    double firstFrameMs = 0.0;
    h.CloseWhen([&](GameHarness& g) {
        if (g.Game()->flow.State() == kStateStartup && firstFrameMs == 0.0)
            firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return firstFrameMs > 0.0;
    });
    const char* const runs[] = {"first start", "next start"};
    for (const char* run : runs)
    {
        firstFrameMs = 0.0;
        start = Clock::now();
        EXPECT_EQ(0, h.Run(100));
        std::cout << "[ startup  ] " << run << ": start to the first start-up frame " << firstFrameMs << " ms\n";
        RecordProperty(std::string(run) == "first start" ? "FirstStartMs" : "NextStartMs",
                       static_cast<int>(firstFrameMs));
        EXPECT_GT(firstFrameMs, 0.0);
    }
}

}  // namespace

namespace {

std::string WholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A damaged options file asking for a window 4 pixels high: the game opens its default
// window, says why in the log, and saves that window's size, not the 4.
TEST(Program, AWindowSizeNoWindowCanHaveOpensTheDefaultWindowAndIsNotSavedBack)
{
    GameHarness h(MirrorGameFolder("mirror_tiny_window", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    const fs::path options = fs::path(h.GameUserFolder()) / "Data" / "Config" / "Options.ini";
    fs::create_directories(options.parent_path());
    std::ofstream(options) << "[Settings]\nAdapter=0\nWidth=640\nHeight=4\nColorMode=32\nFullScreen=0\n";
    h.CloseWhen([](GameHarness& g) { return InMenus(g); });
    EXPECT_EQ(0, h.Run(1000));
    EXPECT_NE(std::string::npos, h.Log().find("Options.ini Width=640 Height=4 is smaller than any window")) << h.Log();
    // The default window is one of the sizes Options offers, whichever the renderer picks.
    const std::string saved = WholeFile(options);
    int width = 0, height = 0;
    const size_t at = saved.find("Width=");
    ASSERT_NE(std::string::npos, at) << saved;
    ASSERT_EQ(2, std::sscanf(saved.c_str() + at, "Width=%d\nHeight=%d", &width, &height)) << saved;
    EXPECT_GE(width, 640) << saved;
    EXPECT_GE(height, 480) << saved;
}

// Files of the player's that are there but cannot be read are each told in one box,
// saying what the game does instead: the high-score and best-result tables, and an
// options file too large to be one, which is set aside so that the options are saved
// again (the next start has nothing to tell).
TEST(Program, UnreadableTablesAndAnOversizedOptionsFileAreEachToldOnce)
{
    GameHarness h(MirrorGameFolder("mirror_unreadable_files", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    const fs::path user(h.GameUserFolder());
    fs::create_directories(user / "Data" / "Config");
    fs::create_directories(user / "Data" / "GameData" / "Ti.bst");  // a folder in its place
    std::ofstream(user / "Data" / "GameData" / "Game0.tbl", std::ios::binary) << "garbled";
    std::ofstream(user / "Data" / "GameData" / "Sc.bst", std::ios::binary) << std::string("\x05\0\0\0Ad", 6);
    const std::string huge = "[Game]\nFastExpTerm=0\n" + std::string(1536 * 1024, ' ');
    std::ofstream(user / "Data" / "Config" / "Options.ini", std::ios::binary) << huge;
    fs::create_directories(user / "Players" / "Ada");
    h.CloseWhen([](GameHarness& g) { return InMenus(g); });
    EXPECT_EQ(0, h.Run(1000));
    const std::string log = h.Log();
    // Each box's lines fit its width.
    for (const char* text : {"The high scores could not be read. Those lost are back to the first ones.",
                             "The best scores of the levels could not be read.",
                             "A folder stood in place of the file\n",
                             "The options file is too large to be read. It was set aside as"})
    {
        const std::string told = "Error!: " + FitToBox(text);
        EXPECT_NE(std::string::npos, log.find(told)) << told << "\n" << log;
        EXPECT_EQ(log.find(told), log.rfind(told)) << "one box: " << told;
    }
    EXPECT_EQ(std::string::npos, log.find("could not be saved")) << log;
    EXPECT_EQ(std::string::npos, log.find("The best times of the levels could not be read")) << log;
    EXPECT_TRUE(fs::is_directory(user / "Data" / "GameData" / "Ti.bst.unreadable"));
    EXPECT_TRUE(WholeFile(user / "Data" / "Config" / "Options.ini.too-large") == huge) << "the player's file is kept";
    EXPECT_NE(std::string::npos, WholeFile(user / "Data" / "Config" / "Options.ini").find("Width=")) << "saved anew";

    EXPECT_EQ(0, h.Run(1000));
    EXPECT_EQ(std::string::npos, h.Log().find("options file")) << h.Log();
}

// The folders of the shared tables and of the player Ada, made before a start.
struct RecordFolders
{
    fs::path tables;
    fs::path ada;
};

RecordFolders MakeRecordFolders(GameHarness& h)
{
    const fs::path user(h.GameUserFolder());
    RecordFolders folders{user / "Data" / "GameData", user / "Players" / "Ada"};
    fs::create_directories(folders.tables);
    fs::create_directories(folders.ada);
    return folders;
}

// The log of one more start, closed in the menus.
std::string LogOfTheNextStart(GameHarness& h)
{
    h.ClearCloseWhen();
    h.CloseWhen([](GameHarness& g) { return InMenus(g); });
    EXPECT_EQ(0, h.Run(1000));
    return h.Log();
}

// A named pipe or a folder in place of the player's files and the shared tables: the
// start reaches the menus without waiting on a pipe, everything is set aside and told in
// one box, the next saves write fresh files, and the next start has nothing to tell.
TEST(Program, PipesAndFoldersInPlaceOfSavesAreSetAsideAndToldInOneBox)
{
    GameHarness h(MirrorGameFolder("mirror_not_files", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    const RecordFolders folders = MakeRecordFolders(h);
    const fs::path& tables = folders.tables;
    const fs::path& ada = folders.ada;
    fs::create_directories(ada / "Quest.sav");
    std::ofstream(ada / "Quest.sav" / "kept.txt") << "the player's";
    fs::create_directories(ada / "QuestAS1.sav");
    std::vector<std::string> pipes;
    for (const fs::path& pipe : {ada / "Trophies.dat", tables / "Game0.tbl", tables / "Sc.bst"})
    {
        ASSERT_TRUE(test_support::MakePipe(pipe.string()));
        pipes.push_back(pipe.string());
    }
    bool trophiesSaved = false, tableSaved = false;
    h.CloseWhen([&](GameHarness& g) {
        if (!InMenus(g))
            return false;
        trophiesSaved = g.Game()->Keeper().SaveTrophies();
        tableSaved = g.Game()->SaveHighScores();
        return true;
    });
    int code = -1;
    ASSERT_TRUE(test_support::ReturnsWithoutWaiting([&] { code = h.Run(1000); }, pipes, 60.0)) << "the start waited";
    EXPECT_EQ(0, code);
    const std::string log = h.Log();
    const std::string told = "Error!: " + FitToBox("Some of the game's files had something else in their place");
    EXPECT_NE(std::string::npos, log.find(told)) << log;
    EXPECT_EQ(log.find(told), log.rfind(told)) << "one box";
    for (const char* line : {"/Trophies.dat\n    a named pipe, set aside as Trophies.dat.unreadable",
                             "/Quest.sav\n    a folder, set aside as Quest.sav.unreadable",
                             "/QuestAS1.sav\n    a folder, set aside as QuestAS1.sav.unreadable",
                             "/Game0.tbl\n    a named pipe, set aside as Game0.tbl.unreadable",
                             "/Sc.bst\n    a named pipe, set aside as Sc.bst.unreadable"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    for (const char* lost : {"could not be saved", "could not be read"})
        EXPECT_EQ(std::string::npos, log.find(lost)) << log;
    EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(ada / "Trophies.dat.unreadable").type());
    EXPECT_EQ("the player's", WholeFile(ada / "Quest.sav.unreadable" / "kept.txt"));
    EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(tables / "Game0.tbl.unreadable").type());
    EXPECT_TRUE(trophiesSaved);
    EXPECT_TRUE(tableSaved);
    EXPECT_EQ(fs::file_type::regular, fs::symlink_status(ada / "Trophies.dat").type());
    EXPECT_EQ(fs::file_type::regular, fs::symlink_status(tables / "Game0.tbl").type());

    const std::string next = LogOfTheNextStart(h);
    EXPECT_EQ(std::string::npos, next.find("in their place")) << next;
    EXPECT_EQ(std::string::npos, next.find("in place of the file")) << next;
}

// The player's record files with no read permission: each is set aside, its bytes kept,
// before any save could write over it, and all are told in one box; the next saves
// write fresh files, and the next start has nothing to tell.
TEST(Program, RecordFilesTheGameMayNotReadAreSetAsideBeforeAnySave)
{
    GameHarness h(MirrorGameFolder("mirror_not_readable", {"fsdata/splash2.jpg"}));
    h.SetStep(50);
    const RecordFolders folders = MakeRecordFolders(h);
    const fs::path& tables = folders.tables;
    const fs::path records[] = {folders.ada / "Trophies.dat", tables / "Game0.tbl", tables / "Sc.bst",
                                tables / "Ti.bst"};
    for (const fs::path& record : records)
    {
        std::ofstream(record, std::ios::binary) << "held by " << record.filename().string();
        ASSERT_EQ(0, test_support::TakeReadPermission(record.string()));
    }
    test_support::ReadPermissionsHeld permissions;
    std::map<std::string, bool> setAsideAtMenus;
    bool trophiesSaved = false, tableSaved = false, scoresSaved = false;
    h.CloseWhen([&](GameHarness& g) {
        if (!InMenus(g))
            return false;
        for (const fs::path& record : records)
            setAsideAtMenus[record.filename().string()] = !fs::exists(fs::symlink_status(record));
        trophiesSaved = g.Game()->Keeper().SaveTrophies();
        tableSaved = g.Game()->SaveHighScores();
        scoresSaved = g.Game()->BestScores()->Save((tables / "Sc.bst").c_str());
        return true;
    });
    EXPECT_EQ(0, h.Run(1000));
    const std::string log = h.Log();
    const std::string told =
        "Error!: " + FitToBox("Some of the game's files could not be read, or had something else in their place");
    EXPECT_NE(std::string::npos, log.find(told)) << log;
    EXPECT_EQ(log.find(told), log.rfind(told)) << "one box";
    EXPECT_EQ(std::string::npos, log.find("could not be saved")) << log;
    for (const fs::path& record : records)
    {
        const std::string name = record.filename().string();
        SCOPED_TRACE(name);
        EXPECT_TRUE(setAsideAtMenus[name]) << "still in place when the menus showed";
        EXPECT_NE(std::string::npos, log.find("/" + name + "\n    a file the game may not read, set aside as " + name +
                                              ".unreadable"));
        const fs::path aside = record.string() + ".unreadable";
        ASSERT_EQ(0, test_support::GiveReadPermission(aside.string()));
        EXPECT_EQ("held by " + name, WholeFile(aside)) << "the player's file, kept";
    }
    EXPECT_TRUE(trophiesSaved);
    EXPECT_TRUE(tableSaved);
    EXPECT_TRUE(scoresSaved);
    for (const fs::path& record : {records[0], records[1], records[2]})
        EXPECT_EQ(fs::file_type::regular, fs::symlink_status(record).type()) << record;

    const std::string next = LogOfTheNextStart(h);
    EXPECT_EQ(std::string::npos, next.find("could not be read")) << next;
}

}  // namespace

namespace {

// Last in the file: it leaves the video driver unusable for the rest of the process.
TEST(ProgramWithoutGraphics, ShowsTheLibraryMessageWithTheBuiltInTitleAndEndsWith100)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "an earlier run in this process keeps the graphics library loaded";
    GameHarness h(MirrorGameFolder("mirror_title", {}, {{"appname.txt", "Another Title\n"}}));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::testing::internal::CaptureStderr();
    const int code = h.Run(10);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(100, code);
    EXPECT_NE(std::string::npos, errors.find("The Orblight of Quillacor: No X11 or Wayland display with OpenGL was "
                                             "detected!\nYou need a graphical desktop with OpenGL to play The\n"
                                             "Orblight of Quillacor!"))
        << errors;
    // Nothing on this platform to download from a vendor's site.
    EXPECT_EQ(std::string::npos, errors.find("DirectX")) << errors;
    EXPECT_EQ(std::string::npos, errors.find("http")) << errors;
    EXPECT_EQ(std::string::npos, errors.find("Another Title"));
}

// The prepared sounds are the game's own cache of the shipped ones: one damaged since
// (cut to nothing, written over with noise, or a file the game may not read) or with a
// pipe in its place is prepared again at the next start, and every sound effect plays.
// So does the settings file that marks the work done, when the game may not read it. No
// start after that has anything to tell.
TEST(Program, ADamagedPreparedSoundIsPreparedAgainAndTheSoundsPlay)
{
    SoundsPrepared prepared("mirror_sound_damaged");
    GameHarness& h = prepared.h;
    bool& soundEffectsOn = prepared.soundEffectsOn;
    const float& clickVolume = prepared.clickVolume;
    ASSERT_TRUE(soundEffectsOn);
    const fs::path sfx = prepared.Sfx();

    enum class Damage { CutToNothing, Noise, Unreadable, Pipe };
    const struct
    {
        const char* file;
        Damage damage;
    } cases[] = {
        {"Click.wav", Damage::CutToNothing}, {"Terminator3.wav", Damage::Noise}, {"Explode.wav", Damage::Unreadable},
        {"Flare.wav", Damage::Pipe},         {"Vol.cfg", Damage::Unreadable},
    };
    for (const auto& c : cases)
    {
        const fs::path file = sfx / c.file;
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(c.damage)));
        const std::string good = WholeFile(file);
        ASSERT_GT(good.size(), 44u);
        std::vector<std::string> pipes;
        if (c.damage == Damage::CutToNothing)
        {
            fs::resize_file(file, 0);
        }
        else if (c.damage == Damage::Noise)
        {
            std::string noise(good.size(), '\0');
            for (size_t i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919u + 13u) % 251u);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << noise;
        }
        else if (c.damage == Damage::Unreadable)
        {
            ASSERT_EQ(0, test_support::TakeReadPermission(file.string()));
        }
        else
        {
            ASSERT_TRUE(fs::remove(file));
            ASSERT_TRUE(test_support::MakePipe(file.string()));
            pipes.push_back(file.string());
        }

        soundEffectsOn = false;
        int code = -1;
        {
            test_support::ReadPermissionsHeld permissions;
            ASSERT_TRUE(test_support::ReturnsWithoutWaiting([&] { code = h.Run(1000); }, pipes, 60.0))
                << "the start waited";
        }
        EXPECT_EQ(0, code);
        EXPECT_TRUE(soundEffectsOn);
        EXPECT_FLOAT_EQ(0.7f, clickVolume) << "Click.wav's volume in Vol.cfg";
        const std::string log = h.Log();
        EXPECT_EQ(std::string::npos, log.find("Sounds Loading Error!\n")) << log;
        EXPECT_EQ(std::string::npos, log.find("Unable to load sound")) << log;
        if (c.damage != Damage::Pipe && file.extension() == ".wav")
        {
            EXPECT_NE(std::string::npos, log.find("A converted sound is damaged and is converted again: ")) << log;
        }
        EXPECT_EQ(fs::file_type::regular, fs::symlink_status(file).type());
        EXPECT_TRUE(good == WholeFile(file)) << "prepared again as it was";
        EXPECT_NE(fs::perms::none, fs::status(file).permissions() & fs::perms::owner_read);
        fs::remove(file.string() + ".unreadable");
        // The next case starts from whole files, whatever became of this one.
        fs::remove(file);
        std::ofstream(file, std::ios::binary) << good;
    }
    const std::string next = LogOfTheNextStart(h);
    EXPECT_EQ(std::string::npos, next.find("Error!:")) << next;
    EXPECT_EQ(std::string::npos, next.find("converted again")) << next;
}

// A converted sound whose header is whole but which the mixer refuses (more channels
// than it takes): that start plays no sound effects and says so once; the wave is made
// again at once from the shipped sound of its name, so the next start plays them all,
// whatever the game folder's sound list (as shipped, unreadable, empty, junk) tells it.
// Two refused at once are both made again by that start, both named in the box (many are
// named up to a count), and the next one plays. Names of the list that are no sound the game has (and have no shipped
// sound) are never named in the box, nor keep it from its promise.
TEST(Program, APreparedSoundTheMixerRefusesIsPreparedAgainForTheNextStart)
{
    enum class List { AsShipped, Unreadable, Empty, Junk, NamesWithoutSounds };
    const char* const oneRefused = "The sound file Click.wav could not be loaded, so the game plays no sound effects. "
                                   "It is prepared again for the next start.";
    const char* const twoRefused = "The sound files Click.wav and Drop.wav could not be loaded, so the game plays no "
                                   "sound effects. They are prepared again for the next start.";
    const char* const sixRefused = "The sound files Click.wav, Upgrade.wav, Hint.wav, Select.wav and 2 more could not "
                                   "be loaded, so the game plays no sound effects. They are prepared again for the "
                                   "next start.";
    const std::vector<std::string> click{"Click.wav"};
    const std::vector<std::string> clickAndDrop{"Click.wav", "Drop.wav"};
    const std::vector<std::string> six{"Click.wav", "Upgrade.wav", "Hint.wav", "Select.wav", "Wrong.wav", "Drop.wav"};
    const struct
    {
        List list;
        const std::vector<std::string>& refused;
        const char* box;
    } cases[] = {
        {List::AsShipped, click, oneRefused},
        {List::Unreadable, click, oneRefused},
        {List::Empty, click, oneRefused},
        // The junk is no sound name: it is skipped, and the box promises what happens.
        {List::Junk, click, oneRefused},
        {List::AsShipped, clickAndDrop, twoRefused},
        {List::Unreadable, clickAndDrop, twoRefused},
        {List::NamesWithoutSounds, clickAndDrop, twoRefused},
        {List::AsShipped, six, sixRefused},
    };
    for (size_t row = 0; row < sizeof(cases) / sizeof(cases[0]); ++row)
    {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row));
        SoundsPrepared prepared("mirror_sound_refused_" + std::to_string(row));
        GameHarness& h = prepared.h;
        const bool& soundEffectsOn = prepared.soundEffectsOn;
        ASSERT_TRUE(soundEffectsOn);
        std::vector<std::string> good;
        for (const std::string& name : c.refused)
        {
            good.push_back(WholeFile(prepared.Sfx() / name));
            ASSERT_GT(good.back().size(), 44u);
            // 256 channels of 16 bits: the header still adds up (block and bytes a
            // second along), but the mixer takes at most 255.
            std::string refused = good.back();
            const auto put = [&refused](size_t at, uint32_t value, int bytes) {
                for (int i = 0; i < bytes; ++i)
                    refused[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
            };
            const uint32_t rate = uint8_t(refused[24]) | uint8_t(refused[25]) << 8 | uint8_t(refused[26]) << 16 |
                                  uint8_t(refused[27]) << 24;
            put(22, 256, 2);
            put(28, 512 * rate, 4);
            put(32, 512, 2);
            put(34, 16, 2);
            std::ofstream(prepared.Sfx() / name, std::ios::binary | std::ios::trunc) << refused;
        }

        const fs::path list = prepared.SoundList();
        if (c.list != List::AsShipped)
        {
            const std::string shipped = WholeFile(list);
            ASSERT_TRUE(fs::remove(list));
            std::ofstream out(list, std::ios::binary);
            if (c.list == List::Unreadable)
                out << shipped;
            else if (c.list == List::Junk)
                out << std::string("\x7f\x01\xfe\x80 Bj\xf6rk\r\n\x05\x06\x07", 15);
            else if (c.list == List::NamesWithoutSounds)
                out << shipped << "\n" << std::string(200, 'A') << "\nSettings\nVol\n";
        }
        if (c.list == List::Unreadable)
        {
            ASSERT_EQ(0, test_support::TakeReadPermission(list.string()));
        }

        for (int start = 1; start <= 2; ++start)
        {
            SCOPED_TRACE("start " + std::to_string(start));
            {
                test_support::ReadPermissionsHeld permissions;
                EXPECT_EQ(0, h.Run(1000));
            }
            const std::string log = h.Log();
            if (start == 1)
            {
                EXPECT_FALSE(soundEffectsOn);
                const size_t box = log.find("Error!: ");
                ASSERT_NE(std::string::npos, box) << log;
                const std::string told = "Error!: " + FitToBox(c.box) + "\n";
                EXPECT_EQ(told, log.substr(box, told.size()));
                EXPECT_EQ(box, log.rfind("Error!: ")) << "one box";
                size_t removed = 0;
                for (size_t at = log.find("A converted sound that does not load is removed"); at != std::string::npos;
                     at = log.find("A converted sound that does not load is removed", at + 1))
                    ++removed;
                EXPECT_EQ(removed, c.refused.size()) << log;
            }
            else
            {
                EXPECT_TRUE(soundEffectsOn);
                EXPECT_EQ(std::string::npos, log.find("could not be loaded")) << log;
            }
            for (size_t i = 0; i < c.refused.size(); ++i)
                EXPECT_TRUE(good[i] == WholeFile(prepared.Sfx() / c.refused[i])) << c.refused[i] << " prepared again";
        }
    }
}

}  // namespace
