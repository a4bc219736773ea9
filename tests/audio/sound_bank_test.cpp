// The sound bank on the recording backend: slots and variants, per-sound
// settings, panned play, the ring of recent playbacks, the master volume,
// looping sounds, music dips and the silent bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "audio_test_util.h"
#include "platform/audio/recording.h"
#include "platform/crt.h"

using audiotest::BankFiles;
using audiotest::LogCapture;
using audiotest::ScratchDir;
using platform::audio::AudioCall;
using platform::audio::AudioRecorder;

namespace {

// Fixture for every bank test: SetUp switches in the recording backend, which logs each audio call
// with its name, text, arguments and result, and TearDown destroys the bank before the mixer
// backend comes back.
class SoundBankTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rec_ = &platform::audio::UseRecordingBackend();
        // A fixed seed makes the random variant choice repeat the same sequence on every run, so
        // the test that expects all eight Terminator files to appear is stable.
        crt::srand(7);
    }
    void TearDown() override
    {
        // The bank goes first, while the recording backend is still in place, so its shutdown
        // calls reach the same backend that saw it start.
        bank_.reset();
        platform::audio::UseMixerBackend();
    }

    // A started bank over a sound folder with the given numbered files and settings.
    void Start(int terminators = 8, int combos = 8, const std::string& volCfg = "")
    {
        // With the defaults, eight numbered Terminator files and eight numbered Combo files are
        // written beside the single-slot sounds.
        audiotest::WriteBankFiles(sounds_, terminators, combos);
        sounds_.Write("Vol.cfg", volCfg);
        bank_ = std::make_unique<CSoundBank>();
        // Init returns false when the library starts; it returns true only when the start fails,
        // as in the silent-bank test.
        ASSERT_FALSE(bank_->Init(nullptr));
        // The settings are read before the sounds are loaded; the settings test expects a sample's
        // stored volume to match its entry right after this sequence.
        bank_->LoadVolumeConfig(sounds_.File("Vol.cfg").c_str());
        ASSERT_EQ(bank_->LoadSounds(sounds_.Folder().c_str()), 0);
        // Calls made while the bank starts and loads are dropped, so each test sees only the calls
        // it causes.
        rec_->Clear();
    }

    // File names of the samples started since the last Clear.
    std::vector<std::string> Played() const
    {
        // Plain starts use BASS_SamplePlay and panned or looping starts use BASS_SamplePlayEx, so
        // both are counted; each entry is a file name, in start order.
        std::vector<std::string> names;
        for (const AudioCall& c : rec_->calls)
            if (c.name == "BASS_SamplePlay" || c.name == "BASS_SamplePlayEx")
                names.push_back(c.text);
        return names;
    }

    AudioRecorder* rec_ = nullptr;
    ScratchDir sounds_{"sfx"};
    std::unique_ptr<CSoundBank> bank_;
};

TEST_F(SoundBankTest, LoadsEverySlotInTableOrder)
{
    std::vector<std::string> loaded;
    audiotest::WriteBankFiles(sounds_);
    CSoundBank bank;
    ASSERT_FALSE(bank.Init(nullptr));
    // Clearing after Init leaves only the calls made by LoadSounds.
    rec_->Clear();
    ASSERT_EQ(bank.LoadSounds(sounds_.Folder().c_str()), 0);
    for (const AudioCall& c : rec_->Calls("BASS_SampleLoad"))
    {
        loaded.push_back(c.text);
        // Argument 3 is the playback cap of 8 per sample, and argument 4 is the flag that lets a
        // new playback take over the lowest one.
        EXPECT_EQ(c.Arg(3), 8) << c.text << ": playback cap";
        EXPECT_EQ(c.Arg(4), int64_t(BASS_FLAG_OVERRIDE_LOWEST)) << c.text;
    }
    // The load order must equal BankFiles() exactly, which is the slot table's order with each
    // numbered slot's variants in turn.
    EXPECT_EQ(loaded, BankFiles());
    EXPECT_EQ(bank.allSounds.size(), 63u);
    EXPECT_EQ(bank.Terminator->VariantCount(), 8);
    EXPECT_EQ(bank.Combo->VariantCount(), 8);
    EXPECT_EQ(bank.Treasure->VariantCount(), 1);
    // Each table entry holds a pointer to a member, so bank.*slot.sound reaches that slot's
    // handle; every handle must be set after a full load.
    for (const CSoundBank::Slot& slot : CSoundBank::kSlots)
        EXPECT_TRUE(bool(bank.*slot.sound)) << slot.file;
}

// Counting stops at the first missing number. Terminator 0, 1 and 3 give a count of 2 because 2 is
// absent; Combo starts at 2, so 2, 3 and 4 give 3.
TEST_F(SoundBankTest, VariantCountStopsAtTheFirstMissingNumber)
{
    audiotest::WriteBankFiles(sounds_, 0, 0);
    for (const char* name : {"Terminator0.wav", "Terminator1.wav", "Terminator3.wav", "Combo2.wav", "Combo3.wav", "Combo4.wav"})
        sounds_.Write(name, "");
    CSoundBank bank;
    ASSERT_FALSE(bank.Init(nullptr));
    ASSERT_EQ(bank.LoadSounds(sounds_.Folder().c_str()), 0);
    EXPECT_EQ(bank.Terminator->VariantCount(), 2);
    EXPECT_EQ(bank.Combo->VariantCount(), 3);
}

// A sound missing or refused fails the load, and every other slot is still tried: each
// file that did not load is listed (and logged), so all of them can be made again at once.
TEST_F(SoundBankTest, ASoundThatDoesNotLoadFailsTheLoadAndEveryOtherSlotIsTried)
{
    using Member = CRefPtr<CSound> CSoundBank::*;
    // missing files are deleted, refused files exist but the recorder rejects their load, and
    // failed names the slots that must stay empty afterwards.
    struct Case
    {
        std::vector<std::string> missing;
        std::vector<std::string> refused;
        std::vector<Member> failed;
    } cases[] = {
        {{"Terminator0.wav"}, {}, {&CSoundBank::Terminator}},
        {{"Combo2.wav"}, {}, {&CSoundBank::Combo}},
        {{"Door.wav"}, {}, {&CSoundBank::Door}},
        {{"MouseOver.wav"}, {}, {&CSoundBank::MouseOver}},
        {{}, {"Click.wav"}, {&CSoundBank::Click}},
        {{}, {"Combo5.wav"}, {&CSoundBank::Combo}},
        {{}, {"Click.wav", "Drop.wav"}, {&CSoundBank::Click, &CSoundBank::Drop}},
        {{"Treasure.wav"}, {"MouseOver.wav"}, {&CSoundBank::MouseOver, &CSoundBank::Treasure}},
    };
    for (const Case& k : cases)
    {
        // Each case gets a fresh folder, so files removed by one case cannot affect the next.
        ScratchDir dir("sfx_missing");
        audiotest::WriteBankFiles(dir);
        std::vector<std::string> failedFiles;
        for (const std::string& name : k.missing)
            audiotest::fs::remove(dir.File(name));
        // failLoads makes BASS_SampleLoad fail for these file names while the files themselves are
        // present.
        rec_->failLoads = std::set<std::string>(k.refused.begin(), k.refused.end());
        std::string logged;
        // The expected list follows the table order, not the case order. In the last case
        // MouseOver.wav comes before Treasure.wav in the list, even though Treasure is named first
        // in the case.
        for (const std::string& name : BankFiles())
            if (std::count(k.missing.begin(), k.missing.end(), name) || std::count(k.refused.begin(), k.refused.end(), name))
            {
                failedFiles.push_back(dir.Folder() + name);
                logged += " Unable to load sound  " + dir.Folder() + name + " \n";
            }
        // Every case has at least one failed file, so front() always has something to return.
        SCOPED_TRACE(failedFiles.front());
        LogCapture log;
        CSoundBank bank;
        ASSERT_FALSE(bank.Init(nullptr));
        EXPECT_EQ(bank.LoadSounds(dir.Folder().c_str()), CSoundBank::kLoadFailed);
        EXPECT_EQ(log.Text(), logged);
        EXPECT_EQ(bank.failedFiles, failedFiles);
        EXPECT_EQ(bank.path, failedFiles.front()) << "the first, for the message";
        for (const CSoundBank::Slot& slot : CSoundBank::kSlots)
            EXPECT_EQ(bool(bank.*slot.sound), !std::count(k.failed.begin(), k.failed.end(), slot.sound)) << slot.file;

        // Loaded again once whole, the bank has nothing left in its list.
        rec_->failLoads.clear();
        // The same bank object loads again with every file present and no refusals, and the load
        // must clear its failure list.
        audiotest::WriteBankFiles(dir);
        EXPECT_EQ(bank.LoadSounds(dir.Folder().c_str()), 0);
        EXPECT_TRUE(bank.failedFiles.empty());
    }
}

// The waves the conversion looks for whatever the sound list holds: every single slot's,
// and a numbered slot's as far as its shipped sounds go without a gap (its first always).
TEST_F(SoundBankTest, WaveNamesFollowTheSlotsAndTheShippedNumberedSounds)
{
    // Numbered names follow the shipped .ogg files up to the first gap, with at least one name
    // each. Terminators 0, 1 and 3 give 2 names and Combo 2 gives 1. With no files, each slot
    // still gets 1 name, and Terminators 1 and 2 without 0 also give 1.
    const struct
    {
        std::vector<int> terminators, combos;  // the shipped numbers
        int terminatorNames, comboNames;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, {2, 3, 4, 5, 6, 7, 8, 9}, 8, 8},
        {{0, 1, 3}, {2}, 2, 1},
        {{}, {}, 1, 1},
        {{1, 2}, {3}, 1, 1},
    };
    for (const auto& c : cases)
    {
        ScratchDir shipped("sfx_shipped");
        for (int n : c.terminators)
            shipped.Write("Terminator" + std::to_string(n) + ".ogg", "");
        for (int n : c.combos)
            shipped.Write("Combo" + std::to_string(n) + ".ogg", "");
        std::vector<std::string> expected;
        for (const std::string& wav : BankFiles(c.terminatorNames, c.comboNames))
            expected.push_back(wav.substr(0, wav.size() - 4));
        EXPECT_EQ(CSoundBank::WaveNames(shipped.Folder().c_str()), expected) << c.terminatorNames << c.comboNames;
    }
}

TEST_F(SoundBankTest, SettingsFileGivesEachVariantItsOwnValues)
{
    // An entry reads: quoted file name, volume, then an optional PAN factor and an optional MUSIC
    // pair. The lowercase "terminator3.wav" still reaches Terminator3.wav, so names are matched
    // without regard to case.
    Start(8, 8,
          "\"Click.wav\" 0.5 PAN 0.25 MUSIC 2 0.3\n"
          "\"terminator3.wav\" 0.2\n");
    EXPECT_FLOAT_EQ(bank_->Click->volumes[0], 0.5f);
    EXPECT_FLOAT_EQ(bank_->Click->panFactors[0], 0.25f);
    EXPECT_EQ(bank_->Click->silencers[0], std::make_pair(2.0f, 0.3f));
    // No entry: full volume, never panned, no dip.
    EXPECT_FLOAT_EQ(bank_->Drop->volumes[0], 1.0f);
    EXPECT_FLOAT_EQ(bank_->Drop->panFactors[0], 0.0f);
    EXPECT_EQ(bank_->Drop->silencers[0], std::make_pair(0.0f, 1.0f));
    // Variants are looked up by their own file name.
    EXPECT_FLOAT_EQ(bank_->Terminator->volumes[3], 0.2f);
    // An entry without PAN gives a pan factor of 1, while a sound with no entry at all gets 0.
    EXPECT_FLOAT_EQ(bank_->Terminator->panFactors[3], 1.0f);
    EXPECT_FLOAT_EQ(bank_->Terminator->volumes[2], 1.0f);

    BASS_SAMPLE info{};
    ASSERT_TRUE(BASS_SampleGetInfo(bank_->Click->samples[0], &info));
    // A sample stores its volume as a percentage, so 0.5 becomes 50.
    EXPECT_EQ(info.volume, 50u);
    ASSERT_TRUE(BASS_SampleGetInfo(bank_->Terminator->samples[3], &info));
    EXPECT_EQ(info.volume, 20u);
}

TEST_F(SoundBankTest, RandomVariantReachesEveryFileAndOnlyExistingOnes)
{
    Start();
    std::set<std::string> seen;
    // Variant -1 picks at random; with the fixed seed, 400 starts reach all eight files.
    for (int i = 0; i < 400; ++i)
        bank_->Play(bank_->Terminator, -1, 0);
    for (const std::string& name : Played())
        seen.insert(name);
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_TRUE(seen.count("Terminator7.wav"));

    ScratchDir one("sfx_one");
    audiotest::WriteBankFiles(one, 1, 1);
    CSoundBank bank;
    // enabled is set by hand instead of through Init, and the load and starts still work.
    bank.enabled = 1;
    ASSERT_EQ(bank.LoadSounds(one.Folder().c_str()), 0);
    rec_->Clear();
    for (int i = 0; i < 50; ++i)
        bank.Play(bank.Terminator, -1, 0);
    std::vector<std::string> played = Played();
    EXPECT_EQ(played.size(), 50u);
    // With a single variant, the random pick can only be variant 0.
    EXPECT_EQ(std::set<std::string>(played.begin(), played.end()), std::set<std::string>{"Terminator0.wav"});
}

TEST_F(SoundBankTest, VariantPastTheCountOrEmptyHandleIsIgnored)
{
    // Terminator has two variants, so index 2 is past the end, and Click's only index is 0. Null
    // handles are ignored by every call, so none of these start anything.
    Start(2, 8);
    bank_->Play(bank_->Terminator, 2, 0);
    bank_->Play(bank_->Click, 1, 0);
    bank_->PlayPanned(bank_->Terminator, 10.0f, 5, 0);
    bank_->Play(CRefPtr<CSound>(), 0, 0);
    bank_->PlayPanned(CRefPtr<CSound>(), 0.0f, -1, 1);
    bank_->Stop(CRefPtr<CSound>());
    EXPECT_TRUE(rec_->calls.empty());
    bank_->Play(bank_->Terminator, 1, 0);
    EXPECT_EQ(Played(), std::vector<std::string>{"Terminator1.wav"});
}

// The level picks Combo<level>, held between 2 and the highest number present. With 8 files (2 to
// 9), levels 0 and -5 give Combo2 and 20 gives Combo9; with 3 files (2 to 4), 7 gives Combo4.
TEST_F(SoundBankTest, ComboLevelPicksItsNumberedFile)
{
    struct Case
    {
        int files, level;
        const char* expected;
    } cases[] = {
        {8, 0, "Combo2.wav"}, {8, 2, "Combo2.wav"}, {8, -5, "Combo2.wav"}, {8, 5, "Combo5.wav"},
        {8, 9, "Combo9.wav"}, {8, 20, "Combo9.wav"}, {3, 7, "Combo4.wav"}, {3, 3, "Combo3.wav"},
    };
    for (const Case& k : cases)
    {
        ScratchDir dir("sfx_combo");
        audiotest::WriteBankFiles(dir, 8, k.files);
        CSoundBank bank;
        ASSERT_FALSE(bank.Init(nullptr));
        ASSERT_EQ(bank.LoadSounds(dir.Folder().c_str()), 0);
        rec_->Clear();
        bank.PlayComboSound(k.level);
        EXPECT_EQ(Played(), std::vector<std::string>{k.expected}) << k.files << " files, level " << k.level;
    }
}

// The pan is floor(factor × 99 × x / divisor), held within -100 to 100. Select's entry has no PAN,
// so its factor is 1; Drop's factor is 0.5.
TEST_F(SoundBankTest, PannedPlayFollowsThePanFormula)
{
    Start(8, 8, "\"Select.wav\" 1.0\n\"Drop.wav\" 1 PAN 0.5\n");
    struct Case
    {
        float divisor, x;
        CRefPtr<CSound> CSoundBank::*sound;
        int pan;
    } cases[] = {
        {520.0f, 0.0f, &CSoundBank::Select, 0},
        {520.0f, 100.0f, &CSoundBank::Select, 19},    // 19.04
        {520.0f, -100.0f, &CSoundBank::Select, -20},  // floor(-19.04)
        {520.0f, 600.0f, &CSoundBank::Select, 100},   // 114.23, held at the end
        {520.0f, -600.0f, &CSoundBank::Select, -100},
        {520.0f, 300.0f, &CSoundBank::Drop, 28},      // 0.5 x 99 x 300 / 520 = 28.56
        {260.0f, 100.0f, &CSoundBank::Select, 38},    // pan factor setting 2: twice as wide
    };
    for (const Case& k : cases)
    {
        // The divisor is a public field, so each case sets it before playing.
        bank_->panDivisor = k.divisor;
        rec_->Clear();
        bank_->PlayPanned((*bank_).*k.sound, k.x, 0, 0);
        const AudioCall* call = rec_->Last("BASS_SamplePlayEx");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->Arg(4), k.pan) << "x " << k.x << " divisor " << k.divisor;
        EXPECT_EQ(call->Arg(5), -1) << "the sample's own loop setting";
        EXPECT_EQ(rec_->ChannelPan(call->result), k.pan);
    }

    // No settings entry: pan factor 0, so a plain start with the defaults.
    rec_->Clear();
    // Click has no settings entry and so a pan factor of 0, which means the pan is never worked
    // out.
    bank_->PlayPanned(bank_->Click, 500.0f, 0, 0);
    EXPECT_EQ(rec_->Count("BASS_SamplePlay"), 1);
    EXPECT_EQ(rec_->Count("BASS_SamplePlayEx"), 0);

    // A looping panned sound starts as Play starts a loop: the pan is not applied.
    rec_->Clear();
    // A loop ignores x: it starts with BASS_KEEP_PAN and a loop argument of 1, and its channel is
    // kept in loopChannels for Stop.
    bank_->PlayPanned(bank_->Select, 600.0f, 0, 1);
    const AudioCall* loop = rec_->Last("BASS_SamplePlayEx");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->Arg(4), BASS_KEEP_PAN);
    EXPECT_EQ(loop->Arg(5), 1);
    EXPECT_EQ(bank_->Select->loopChannels.size(), 1u);
}

TEST_F(SoundBankTest, MasterVolumeReachesDefaultsRingAndLoops)
{
    Start(8, 8, "\"Tick.wav\" 0.5\n\"TickLoop.wav\" 0.8\n");
    bank_->Play(bank_->TickLoop, 0, 1);
    HCHANNEL loop = bank_->TickLoop->loopChannels.front();
    // Sample defaults become floor(entry volume × master × 100). Tick gives 0.5 × 0.8 = 40, Click
    // with no entry gives 80, and the running loop gives 0.8 × 0.8 = 64.
    bank_->SetVolume(0.8f);

    BASS_SAMPLE info{};
    ASSERT_TRUE(BASS_SampleGetInfo(bank_->Tick->samples[0], &info));
    EXPECT_EQ(info.volume, 40u);  // floor(0.5 x 80)
    ASSERT_TRUE(BASS_SampleGetInfo(bank_->Click->samples[0], &info));
    EXPECT_EQ(info.volume, 80u);
    EXPECT_EQ(rec_->ChannelVolume(loop), 64);  // floor(0.8 x 80)

    // Seven playbacks: the seventh takes the first one's ring entry. The first
    // keeps playing but no longer follows the volume.
    std::vector<HCHANNEL> started;
    // The ring holds six channels: the seventh start overwrites slot 0, and nextChannel moves on
    // to 1.
    for (int i = 0; i < 7; ++i)
    {
        bank_->Play(bank_->Tick, 0, 0);
        started.push_back(rec_->Last("BASS_SamplePlay")->result);
    }
    EXPECT_EQ(bank_->Tick->channels[0], started[6]);
    EXPECT_EQ(bank_->Tick->nextChannel, 1);
    EXPECT_EQ(BASS_ChannelIsActive(started[0]), 1u) << "overwriting the ring stops nothing";
    bank_->SetVolume(0.5f);
    // The first playback dropped out of the ring, so it keeps 0.5 × 0.8 = 40. Ring members become
    // 0.5 × 0.5 = 25, and the loop becomes 0.8 × 0.5 = 40.
    EXPECT_EQ(rec_->ChannelVolume(started[0]), 40);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(rec_->ChannelVolume(started[size_t(i)]), 25) << i;
    EXPECT_EQ(rec_->ChannelVolume(loop), 40);

    // Ended playbacks stay in the ring; setting them is harmless.
    rec_->EndAll();
    // Setting the volume on ended channels must not stop the sample default from being updated to
    // 0.5 × 1.0 = 50.
    bank_->SetVolume(1.0f);
    ASSERT_TRUE(BASS_SampleGetInfo(bank_->Tick->samples[0], &info));
    EXPECT_EQ(info.volume, 50u);
}

TEST_F(SoundBankTest, StopEndsOnlyTheLoopingPlaybacks)
{
    Start();
    bank_->Play(bank_->Clock, 0, 0);
    HCHANNEL once = rec_->Last("BASS_SamplePlay")->result;
    // Clock never looped, so it has no loop channels and Stop issues no BASS_ChannelStop.
    bank_->Stop(bank_->Clock);
    EXPECT_EQ(rec_->Count("BASS_ChannelStop"), 0) << "never looped: nothing to stop";

    bank_->Play(bank_->TickLoop, 0, 1);
    // Both the fixed variant and the random one are recorded as loops; the third start is plain
    // and is not recorded.
    bank_->Play(bank_->TickLoop, -1, 1);
    bank_->Play(bank_->TickLoop, 0, 0);
    HCHANNEL plain = rec_->Last("BASS_SamplePlay")->result;
    ASSERT_EQ(bank_->TickLoop->loopChannels.size(), 2u);
    std::vector<HCHANNEL> loops(bank_->TickLoop->loopChannels.begin(), bank_->TickLoop->loopChannels.end());
    // Stop ends every recorded loop and empties the list, but leaves plain playbacks of the same
    // sound and of other sounds running.
    bank_->Stop(bank_->TickLoop);
    EXPECT_TRUE(bank_->TickLoop->loopChannels.empty());
    EXPECT_EQ(BASS_ChannelIsActive(loops[0]), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(loops[1]), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(plain), 1u);
    EXPECT_EQ(BASS_ChannelIsActive(once), 1u);
}

TEST_F(SoundBankTest, SoundWithASilencerDipsTheMusic)
{
    ScratchDir musicDir("music");
    musicDir.Write("mainmenu.ogg", "");
    Start(8, 8, "\"Explode.wav\" 1 MUSIC 1.5 0.4\n");
    // The bank has no music yet, so the silencer has nowhere to go.
    bank_->Play(bank_->Explode, 0, 0);  // no music yet: nothing to dip

    CRefPtr<CMusic> music(new CMusic(musicDir.Folder().c_str()));
    music->Play(CMusic::kTrackMainMenu);
    bank_->music = music;
    // Explode's MUSIC pair is handed to the music as one silencer; Click has none, so the count
    // stays at 1.
    bank_->Play(bank_->Explode, 0, 0);
    bank_->Play(bank_->Click, 0, 0);
    ASSERT_EQ(music->silencers.size(), 1u);
    EXPECT_EQ(music->silencers[0], std::make_pair(1.5f, 0.4f));
}

// No sound device: the library plays to a silent one, the bank says so once and
// loads its sounds against it as usual.
TEST_F(SoundBankTest, WithoutASoundDeviceTheBankLoadsAgainstTheSilentOne)
{
    // silentInit makes the library fall back to a silent device: Init still counts as a success,
    // and enabled stays 1.
    rec_->silentInit = true;
    LogCapture log;
    audiotest::WriteBankFiles(sounds_);
    CSoundBank bank;
    EXPECT_FALSE(bank.Init(nullptr));
    EXPECT_EQ(bank.enabled, 1);
    EXPECT_EQ(bank.LoadSounds(sounds_.Folder().c_str()), 0);
    EXPECT_EQ(log.Text(), " No sound device could be opened: the game plays without sound\n");
    // The flag is reset here because the test never created bank_, so TearDown has nothing else to
    // undo.
    rec_->silentInit = false;
}

TEST_F(SoundBankTest, SilentBankTouchesNothingAndReleasesHandles)
{
    rec_->failInit = true;
    LogCapture log;
    bank_ = std::make_unique<CSoundBank>();
    // A failed Init returns true and leaves enabled at 0, so every later call returns without
    // touching the library.
    EXPECT_TRUE(bank_->Init(nullptr));
    EXPECT_EQ(bank_->enabled, 0);
    rec_->Clear();

    CRefPtr<CSound> sound(new CSound(1, 6));
    bank_->Play(sound, 0, 0);
    bank_->PlayPanned(sound, 50.0f, 0, 1);
    bank_->Stop(sound);
    bank_->PlayComboSound(4);
    bank_->SetVolume(0.3f);
    EXPECT_TRUE(rec_->calls.empty());
    EXPECT_EQ(sound.RefCount(), 1u) << "every call released its copy";

    // A bank switched off after a failed load is silent too.
    rec_->failInit = false;
    audiotest::WriteBankFiles(sounds_);
    CSoundBank loaded;
    ASSERT_FALSE(loaded.Init(nullptr));
    ASSERT_EQ(loaded.LoadSounds(sounds_.Folder().c_str()), 0);
    // Turning enabled off after a full load silences Play and PlayComboSound in the same way as a
    // failed Init.
    loaded.enabled = 0;
    rec_->Clear();
    loaded.Play(loaded.Click, 0, 0);
    loaded.PlayComboSound(3);
    EXPECT_TRUE(rec_->calls.empty());
}

TEST_F(SoundBankTest, DestroyingTheBankShutsTheLibraryDownBeforeTheMusic)
{
    ScratchDir musicDir("music");
    musicDir.Write("mainmenu.ogg", "");
    musicDir.Write("gameplay1.ogg", "");
    Start();
    CRefPtr<CMusic> music(new CMusic(musicDir.Folder().c_str()));
    music->Play(CMusic::kTrackMainMenu);
    bank_->music = music;
    // Destroying the bank closes the library and stops the track, even though the music object is
    // still held here.
    bank_.reset();
    EXPECT_FALSE(rec_->IsOpen());
    EXPECT_EQ(rec_->MusicPlaying(), "");

    // The music player outlives the bank: its calls find the library gone.
    rec_->Clear();
    // Every call the surviving player makes finds the library closed and gets a result of 0.
    music->SetVolume(0.9f);
    music->AddSilencer(1.0f, 0.5f);
    music->Update(0.1f);
    music->Pause();
    music->Resume();
    // Dropping the last reference destroys the player, and any calls its destructor makes are
    // checked by the loop below too.
    music = CRefPtr<CMusic>();
    for (const AudioCall& c : rec_->calls)
        EXPECT_EQ(c.result, 0u) << c.name;
    EXPECT_FALSE(rec_->IsOpen());
}

}  // namespace
