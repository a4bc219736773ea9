// The first-run conversion: wave headers, one file's conversion (scripted
// decodes on the recording backend, and a real vorbis file), failures that
// must not leave a half-written file, and the done-mark in both forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "audio/SoundConversion.h"
#include "audio_test_util.h"
#include "engine/DataFolders.h"
#include "engine/PathCheck.h"
#include "platform/audio/recording.h"
#include "platform/crt.h"
#include "platform/files/cp1251.h"
#include "platform/win32.h"
#include "tests/support/pipe_guard.h"
#include "tests/support/read_refusal.h"

using audiotest::LogCapture;
using audiotest::ScratchDir;
using platform::audio::AudioRecorder;
using platform::audio::ScriptedDecode;

namespace {

uint32_t U32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t U16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }

TEST(WavHeader, FieldsForMonoStereoEightAndSixteenBit)
{
    struct Case
    {
        uint32_t rate, channels;
        bool eightBit;
        uint32_t block, bytesPerSecond, bits;
    } cases[] = {
        {44100, 2, false, 4, 176400, 16},
        {22050, 1, true, 1, 22050, 8},
        {44100, 1, false, 2, 88200, 16},
        {22050, 2, true, 2, 44100, 8},
    };
    for (const Case& k : cases)
    {
        uint8_t raw[44];
        std::memset(raw, 0xEE, sizeof(raw));
        MakeWavHeader(raw, k.rate, k.channels, k.eightBit);
        std::string h(reinterpret_cast<char*>(raw), 44);
        EXPECT_EQ(h.substr(0, 4), "RIFF");
        EXPECT_EQ(U32(h, 4), 0u);
        EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(U32(h, 16), 16u);
        EXPECT_EQ(U16(h, 20), 1u);
        EXPECT_EQ(U16(h, 22), k.channels);
        EXPECT_EQ(U32(h, 24), k.rate);
        EXPECT_EQ(U32(h, 28), k.bytesPerSecond) << k.rate << "/" << k.channels;
        EXPECT_EQ(U16(h, 32), k.block);
        EXPECT_EQ(U16(h, 34), k.bits);
        EXPECT_EQ(h.substr(36, 4), "data");
        EXPECT_EQ(U32(h, 40), 0u);
    }
}

class SoundConversion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rec_ = &platform::audio::UseRecordingBackend();
        ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    }
    void TearDown() override
    {
        BASS_Free();
        platform::audio::UseMixerBackend();
    }
    void Script(const std::string& name, uint32_t rate, uint32_t channels, uint32_t bytes, int64_t failAt = -1)
    {
        ScriptedDecode s;
        s.rate = rate;
        s.channels = channels;
        s.bytes = bytes;
        s.failAtByte = failAt;
        rec_->decodes[name] = s;
    }

    AudioRecorder* rec_ = nullptr;
    ScratchDir src_{"sfx_src"};
    ScratchDir dst_{"sfx_dst"};
};

TEST_F(SoundConversion, WritesHeaderAndDataInChunksOf20000Bytes)
{
    Script("Tune.ogg", 22050, 1, 45000);
    src_.Write("Tune.ogg", "");
    ASSERT_EQ(ConvertOggToWav(src_.File("Tune.ogg").c_str(), dst_.File("Tune.wav").c_str()), 1);
    std::string wav = dst_.Read("Tune.wav");
    ASSERT_EQ(wav.size(), 45044u);
    EXPECT_EQ(U32(wav, 4), 45036u);
    EXPECT_EQ(U32(wav, 40), 45000u);
    EXPECT_EQ(U16(wav, 22), 1u);
    EXPECT_EQ(U32(wav, 24), 22050u);
    EXPECT_EQ(uint8_t(wav[44 + 44999]), uint8_t(44999 & 0xFF)) << "data as decoded";
    for (const auto& call : rec_->Calls("BASS_ChannelGetData"))
        EXPECT_EQ(call.Arg(1), 20000);
    EXPECT_EQ(rec_->Count("BASS_ChannelGetData"), 3);
    EXPECT_EQ(rec_->Count("BASS_StreamFree"), 1);

    Script("Empty.ogg", 44100, 2, 0);
    ASSERT_EQ(ConvertOggToWav(src_.File("Empty.ogg").c_str(), dst_.File("Empty.wav").c_str()), 1);
    std::string empty = dst_.Read("Empty.wav");
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(U32(empty, 4), 36u);
    EXPECT_EQ(U32(empty, 40), 0u);
}

TEST_F(SoundConversion, FailuresLeaveNoWaveFile)
{
    LogCapture log;
    // A decoding error part-way: the half-written file goes again.
    Script("Broken.ogg", 44100, 2, 60000, 30000);
    EXPECT_EQ(ConvertOggToWav(src_.File("Broken.ogg").c_str(), dst_.File("Broken.wav").c_str()), 0);
    EXPECT_FALSE(dst_.Exists("Broken.wav"));
    EXPECT_EQ(log.Text(), " Unable to decode file  " + src_.File("Broken.ogg") + " \n");
    EXPECT_EQ(rec_->Count("BASS_StreamFree"), 1);

    // No stream: the target is never created.
    log.Clear();
    EXPECT_EQ(ConvertOggToWav(src_.File("Missing.ogg").c_str(), dst_.File("Missing.wav").c_str()), 0);
    EXPECT_FALSE(dst_.Exists("Missing.wav"));
    EXPECT_EQ(log.Text(), " Unable to stream file  " + src_.File("Missing.ogg") + " \n");

    // A target that cannot be created.
    log.Clear();
    Script("Fine.ogg", 44100, 2, 100);
    std::string target = dst_.File("no/such/folder/Fine.wav");
    EXPECT_EQ(ConvertOggToWav(src_.File("Fine.ogg").c_str(), target.c_str()), 0);
    EXPECT_EQ(log.Text(), " Unable to write file  " + target + " \n");
}

TEST_F(SoundConversion, DecodesARealVorbisFile)
{
    std::string fixture = std::string(ORB_FIXTURES_DIR) + "/tone_stereo_44100.ogg";
    ASSERT_EQ(ConvertOggToWav(fixture.c_str(), dst_.File("tone.wav").c_str()), 1);
    std::string wav = dst_.Read("tone.wav");
    ASSERT_GT(wav.size(), 44u + 4 * 4000);
    EXPECT_EQ(U16(wav, 22), 2u);
    EXPECT_EQ(U32(wav, 24), 44100u);
    EXPECT_EQ(U16(wav, 34), 16u);
    EXPECT_EQ(U32(wav, 40), wav.size() - 44);
    EXPECT_EQ((wav.size() - 44) % 4, 0u);
    // A tone, so not silence: look for a loud sample.
    int peak = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        peak = std::max(peak, std::abs(int(int16_t(U16(wav, i)))));
    EXPECT_GT(peak, 3000);

    std::string mono = std::string(ORB_FIXTURES_DIR) + "/tone_mono_22050.ogg";
    ASSERT_EQ(ConvertOggToWav(mono.c_str(), dst_.File("mono.wav").c_str()), 1);
    std::string wav2 = dst_.Read("mono.wav");
    EXPECT_EQ(U16(wav2, 22), 1u);
    EXPECT_EQ(U32(wav2, 24), 22050u);
    EXPECT_EQ(U32(wav2, 28), 44100u);

    std::string cut = std::string(ORB_FIXTURES_DIR) + "/not_vorbis.ogg";
    EXPECT_EQ(ConvertOggToWav(cut.c_str(), dst_.File("cut.wav").c_str()), 0);
    EXPECT_FALSE(dst_.Exists("cut.wav"));
}

// The first run converts every listed sound; later runs find the mark and do
// nothing at all.
TEST_F(SoundConversion, FirstRunConvertsOnceSharedFolderForm)
{
    for (const char* name : {"Alpha.ogg", "Beta.ogg", "Gamma.ogg"})
        Script(name, 44100, 2, 1000);
    src_.Write("Ogg.lst", "Alpha\r\nBeta\r\n\r\nGamma\n");
    std::string options = dst_.File("Options.ini");
    dst_.Write("Options.ini", "[Sound]\nSound=1\n");

    LogCapture log;
    // One folder for both: the mark is the options key.
    ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), src_.Folder().c_str()), 1);
    for (const char* name : {"Alpha.wav", "Beta.wav", "Gamma.wav"})
        EXPECT_EQ(src_.Read(name).size(), 1044u) << name;
    EXPECT_EQ(log.Text(), " Firs time sound convertion...\n Done\n");
    char value[16] = {};
    GetPrivateProfileStringA("Sound", "Converted", "", value, sizeof(value), options.c_str());
    EXPECT_STREQ(value, "1");
    EXPECT_NE(dst_.Read("Options.ini").find("[Sound]\nSound=1\n"), std::string::npos) << "the other keys stay";

    // The second start: nothing to do, nothing said.
    log.Clear();
    rec_->Clear();
    ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), src_.Folder().c_str()), 1);
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(rec_->calls.empty());

    // A sound deleted since is converted again, alone, under the mark.
    audiotest::fs::remove(src_.File("Beta.wav"));
    ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), src_.Folder().c_str()), 1);
    EXPECT_EQ(src_.Read("Beta.wav").size(), 1044u);
    EXPECT_EQ(rec_->Count("BASS_StreamCreateFile"), 1);
    EXPECT_EQ(log.Text(), " A converted sound is missing and is converted again:  " + src_.File("Beta.wav") + " \n");
    audiotest::fs::remove(src_.File("Beta.wav"));

    // Only the value 1 counts as done.
    for (const char* mark : {"0", "2", "yes"})
    {
        WritePrivateProfileStringA("Sound", "Converted", mark, options.c_str());
        log.Clear();
        ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), src_.Folder().c_str()), 1);
        EXPECT_TRUE(src_.Exists("Beta.wav")) << mark;
        EXPECT_EQ(log.Text(), " Firs time sound convertion...\n Done\n") << mark;
        audiotest::fs::remove(src_.File("Beta.wav"));
    }
}

TEST_F(SoundConversion, FirstRunConvertsOnceSeparateFolderForm)
{
    ASSERT_EQ(CheckWindowsVersion(), 1);
    Script("Alpha.ogg", 44100, 2, 1000);
    Script("Broken.ogg", 44100, 2, 50000, 100);
    src_.Write("Ogg.lst", "Alpha\nBroken\n");
    src_.Write("Vol.cfg", "\"Alpha.wav\" 0.5\n");
    std::string options = dst_.File("Options.ini");

    LogCapture log;
    ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str()), 1);
    EXPECT_TRUE(dst_.Exists("Alpha.wav"));
    EXPECT_FALSE(dst_.Exists("Broken.wav"));
    EXPECT_FALSE(src_.Exists("Alpha.wav"));
    EXPECT_EQ(log.Text(), " Firs time sound convertion...\n Unable to decode file  " + src_.File("Broken.ogg") +
                              " \n Fist time sound convertion error!\n Done\n Sounds not converted: Broken; they are "
                              "converted again at the next start\n");
    // A sound failed: no mark, so the next start converts again.
    EXPECT_FALSE(dst_.Exists("Vol.cfg"));
    EXPECT_FALSE(dst_.Exists("Options.ini"));

    Script("Broken.ogg", 44100, 2, 500);
    ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str()), 1);
    EXPECT_TRUE(dst_.Exists("Broken.wav"));
    // The mark is the copied settings file; the options file is not touched.
    EXPECT_EQ(dst_.Read("Vol.cfg"), "\"Alpha.wav\" 0.5\n");
    EXPECT_FALSE(dst_.Exists("Options.ini"));

    log.Clear();
    rec_->Clear();
    ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str()), 1);
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(rec_->calls.empty());
}

// A disk that fills part-way through the first run: each wave file is whole or
// missing, no mark is written in either form, and the next start with room
// converts every sound and marks the work done.
TEST_F(SoundConversion, DiskFullPartWayConvertsAgainWhenThereIsRoom)
{
    ASSERT_EQ(CheckWindowsVersion(), 1);
    const char* const names[] = {"Alpha", "Beta", "Gamma", "Delta"};
    for (const char* name : names)
        Script(std::string(name) + ".ogg", 44100, 2, 3000);
    src_.Write("Ogg.lst", "Alpha\nBeta\nGamma\nDelta\n");
    src_.Write("Vol.cfg", "\"Alpha.wav\" 0.5\n");
    const std::string options = dst_.File("Options.ini");
    struct Form
    {
        const char* name;
        std::string converted;
    } forms[] = {{"separate folders", dst_.Folder()}, {"one folder", src_.Folder()}};
    for (const Form& form : forms)
    {
        crt::FileFaults full;
        full.writeBudget = 2 * 3044 + 100; // room for two sounds and a little more
        crt::SetFileFaults(full);
        LogCapture log;
        EXPECT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), form.converted.c_str()), 1);
        crt::SetFileFaults(crt::FileFaults());
        for (int i = 0; i < 4; ++i)
        {
            const std::string wav = form.converted + names[i] + ".wav";
            EXPECT_EQ(audiotest::fs::exists(wav), i < 2) << form.name << " " << names[i];
            if (i < 2)
            {
                EXPECT_EQ(audiotest::fs::file_size(wav), 3044u) << form.name;
            }
        }
        EXPECT_NE(log.Text().find("Sounds not converted: Gamma, Delta;"), std::string::npos) << log.Text();
        EXPECT_FALSE(dst_.Exists("Vol.cfg")) << form.name;
        EXPECT_FALSE(dst_.Exists("Options.ini")) << form.name;

        // The next start has room again.
        EXPECT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), form.converted.c_str()), 1);
        for (const char* name : names)
            EXPECT_EQ(audiotest::fs::file_size(form.converted + name + ".wav"), 3044u) << form.name << " " << name;
        rec_->Clear();
        EXPECT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), form.converted.c_str()), 1);
        EXPECT_TRUE(rec_->calls.empty()) << form.name << ": converted once more";
        for (const char* name : names)
            audiotest::fs::remove(form.converted + name + ".wav");
        audiotest::fs::remove(dst_.File("Vol.cfg"));
        audiotest::fs::remove(options);
    }
}

// A sound file missing from the install: the others convert, no mark is written, and
// each later start tries the missing one alone; once it is back the work is marked done.
TEST_F(SoundConversion, AMissingSoundIsTriedAgainAloneAtEachStart)
{
    ASSERT_EQ(CheckWindowsVersion(), 1);
    for (const char* name : {"Alpha.ogg", "Beta.ogg"})
        Script(name, 44100, 2, 1000);
    src_.Write("Ogg.lst", "Alpha\nFlare\nBeta\n");
    src_.Write("Vol.cfg", "");
    const std::string options = dst_.File("Options.ini");
    const auto start = [&] {
        CSoundConversion conversion(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str());
        while (conversion.Step())
        {
        }
        return conversion.Unconverted();
    };
    EXPECT_EQ(start(), "Flare");
    EXPECT_TRUE(dst_.Exists("Alpha.wav"));
    EXPECT_TRUE(dst_.Exists("Beta.wav"));
    EXPECT_FALSE(dst_.Exists("Vol.cfg"));

    // A whole wave that is there is kept as it is: one of other samples marks it.
    std::string kept = dst_.Read("Alpha.wav");
    kept[100] = char(kept[100] ^ 0x5A);
    for (int again = 0; again < 2; ++again)
    {
        rec_->Clear();
        dst_.Write("Alpha.wav", kept);
        LogCapture log;
        EXPECT_EQ(start(), "Flare");
        ASSERT_EQ(rec_->Count("BASS_StreamCreateFile"), 1) << "start " << again + 2;
        EXPECT_EQ(rec_->Calls("BASS_StreamCreateFile")[0].text, "Flare.ogg");
        EXPECT_EQ(dst_.Read("Alpha.wav"), kept);
        EXPECT_NE(log.Text().find("Sounds not converted: Flare;"), std::string::npos) << log.Text();
        EXPECT_FALSE(dst_.Exists("Vol.cfg"));
    }

    Script("Flare.ogg", 44100, 2, 500);
    rec_->Clear();
    EXPECT_EQ(start(), "");
    EXPECT_EQ(rec_->Count("BASS_StreamCreateFile"), 1);
    EXPECT_EQ(audiotest::fs::file_size(dst_.File("Flare.wav")), 544u);
    EXPECT_TRUE(dst_.Exists("Vol.cfg"));
}

// Start-up spreads the conversion over frames: one sound per step, and the mark
// only once the list has ended, so a run closed part-way converts again next time.
TEST_F(SoundConversion, StepsConvertOneSoundEachAndMarkOnlyAtTheEnd)
{
    ASSERT_EQ(CheckWindowsVersion(), 1);
    for (const char* name : {"Alpha.ogg", "Beta.ogg"})
        Script(name, 44100, 2, 1000);
    src_.Write("Ogg.lst", "Alpha\n\nBeta\n");
    src_.Write("Vol.cfg", "");
    std::string options = dst_.File("Options.ini");
    {
        CSoundConversion cut(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str());
        ASSERT_TRUE(cut.Step()); // finds no mark and opens the list
        ASSERT_TRUE(cut.Step());
        EXPECT_TRUE(dst_.Exists("Alpha.wav"));
        EXPECT_FALSE(dst_.Exists("Beta.wav"));
    }
    EXPECT_FALSE(dst_.Exists("Vol.cfg"));

    // The next start goes on where the last one stopped.
    CSoundConversion whole(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str());
    int steps = 0;
    while (whole.Step())
        ++steps;
    EXPECT_EQ(2, steps); // the start, then one per sound still to convert
    EXPECT_EQ(1, whole.Result());
    EXPECT_TRUE(dst_.Exists("Beta.wav"));
    EXPECT_TRUE(dst_.Exists("Vol.cfg"));
}

// A converted sound gone after the work was marked done (deleted, or something that is
// not a file in its place): the next start sets the thing aside, converts that sound
// alone again, and the whole bank loads and plays. A folder in place of the mark goes
// aside too, and the mark is copied again.
TEST_F(SoundConversion, ASoundGoneSinceTheMarkIsConvertedAgainAndTheBankPlays)
{
    namespace fs = audiotest::fs;
    ASSERT_EQ(CheckWindowsVersion(), 1);
    std::string list;
    for (const std::string& wav : audiotest::BankFiles())
    {
        const std::string name = wav.substr(0, wav.size() - 4);
        Script(name + ".ogg", 22050, 1, 100);
        src_.Write(name + ".ogg", "");
        list += name + "\n";
    }
    src_.Write("Ogg.lst", list);
    src_.Write("Vol.cfg", "\"Click.wav\" 0.5\n");
    const std::string options = dst_.File("Options.ini");
    BASS_Free();  // each start starts the library through its bank, as the game does
    const auto start = [&] {
        auto bank = std::make_unique<CSoundBank>();
        EXPECT_FALSE(bank->Init(nullptr));
        EXPECT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str()), 1);
        bank->LoadVolumeConfig(dst_.File("Vol.cfg").c_str());
        EXPECT_EQ(bank->LoadSounds(dst_.Folder().c_str()), 0);
        return bank;
    };
    start();
    ASSERT_TRUE(dst_.Exists("Vol.cfg"));
    TakeFilesSetAside();

    enum class Gone { Deleted, Pipe, Folder, LinkToDevice };
    const struct
    {
        Gone gone;
        const char* label;
        fs::file_type aside;  // what stands at the name it went to
    } cases[] = {
        {Gone::Deleted, "deleted", fs::file_type::not_found},
        {Gone::Pipe, "a named pipe", fs::file_type::fifo},
        {Gone::Folder, "a folder", fs::file_type::directory},
        {Gone::LinkToDevice, "a link to a device", fs::file_type::symlink},
    };
    const std::string click = dst_.File("Click.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<std::string> pipes;
        fs::remove(click);
        if (c.gone == Gone::Pipe)
        {
            ASSERT_TRUE(test_support::MakePipe(click));
            pipes.push_back(click);
        }
        else if (c.gone == Gone::Folder)
            dst_.Write("Click.wav/kept.txt", "the player's");
        else if (c.gone == Gone::LinkToDevice)
            fs::create_symlink("/dev/zero", click);

        rec_->Clear();
        LogCapture log;
        std::unique_ptr<CSoundBank> bank;
        ASSERT_TRUE(test_support::ReturnsWithoutWaiting([&] { bank = start(); }, pipes)) << "the start waited";
        ASSERT_EQ(rec_->Count("BASS_StreamCreateFile"), 1) << "that sound alone";
        EXPECT_EQ(rec_->Calls("BASS_StreamCreateFile")[0].text, "Click.ogg");
        EXPECT_EQ(fs::symlink_status(click).type(), fs::file_type::regular);
        EXPECT_EQ(fs::file_size(click), 144u);
        EXPECT_NE(log.Text().find("A converted sound is missing and is converted again: "), std::string::npos)
            << log.Text();
        EXPECT_EQ(fs::symlink_status(click + ".unreadable").type(), c.aside);
        EXPECT_EQ(TakeFilesSetAside().size(), c.gone == Gone::Deleted ? 0u : 1u);
        EXPECT_FLOAT_EQ(bank->Click->volumes[0], 0.5f) << "the converted settings file";
        rec_->Clear();
        bank->Play(bank->Click, 0, 0);
        const platform::audio::AudioCall* played = rec_->Last("BASS_SamplePlay");
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(played->text, "Click.wav");
        EXPECT_NE(played->result, 0u);
        fs::remove_all(click + ".unreadable");
    }

    fs::remove(dst_.File("Vol.cfg"));
    dst_.Write("Vol.cfg/kept.txt", "the player's");
    start();
    EXPECT_EQ(dst_.Read("Vol.cfg"), "\"Click.wav\" 0.5\n");
    EXPECT_EQ(dst_.Read("Vol.cfg.unreadable/kept.txt"), "the player's");
}

// A converted sound damaged after the work was marked done: the next start looks at
// each wave's header and size only, and converts that one sound again, whole.
TEST_F(SoundConversion, ADamagedSoundIsConvertedAgainAlone)
{
    ASSERT_EQ(CheckWindowsVersion(), 1);
    for (const char* name : {"Alpha.ogg", "Beta.ogg"})
        Script(name, 44100, 2, 1000);
    src_.Write("Ogg.lst", "Alpha\nBeta\n");
    src_.Write("Vol.cfg", "");
    const std::string options = dst_.File("Options.ini");
    ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str()), 1);
    const std::string whole = dst_.Read("Beta.wav");
    ASSERT_EQ(whole.size(), 1044u);

    const struct
    {
        const char* label;
        std::string bytes;  // "" with `unreadable`: the whole file, no longer readable
        bool unreadable;
    } cases[] = {
        {"cut to nothing", "", false},
        {"the last byte cut", whole.substr(0, whole.size() - 1), false},
        {"the header alone", whole.substr(0, 44), false},
        {"noise of the same size", std::string(whole.size(), '\x5A'), false},
        {"one byte more", whole + '\0', false},
        {"unreadable", "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.unreadable)
            ASSERT_EQ(0, test_support::TakeReadPermission(dst_.File("Beta.wav")));
        else
            dst_.Write("Beta.wav", c.bytes);
        rec_->Clear();
        LogCapture log;
        {
            test_support::ReadPermissionsHeld permissions;
            ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str()), 1);
        }
        ASSERT_EQ(rec_->Count("BASS_StreamCreateFile"), 1) << "that sound alone";
        EXPECT_EQ(rec_->Calls("BASS_StreamCreateFile")[0].text, "Beta.ogg");
        EXPECT_TRUE(dst_.Read("Beta.wav") == whole);
        EXPECT_EQ(log.Text(), " A converted sound is damaged and is converted again:  " + dst_.File("Beta.wav") + " \n");
    }
}

// A line of the sound list is taken only as a plain file name: one that climbs out of the
// converted folder, names a folder, holds a control character or is too long for a name
// is logged and skipped, and nothing outside the converted folder is written or set aside.
// A very long line is skipped whole, not read as the names its pieces would look like;
// a zero byte ends nothing but its own line. A name's length is counted in the bytes the
// file system gets: a Cyrillic letter of the list is two of them.
TEST_F(SoundConversion, AListLineThatIsNoPlainFileNameIsSkipped)
{
    namespace fs = audiotest::fs;
    ASSERT_EQ(CheckWindowsVersion(), 1);
    ScratchDir outer("sfx_outer");
    const std::string converted = outer.Folder() + "converted/";
    const std::string options = outer.File("Options.ini");
    src_.Write("Vol.cfg", "");
    const std::string cyrillic(100, '\xE6');  // 200 bytes in UTF-8
    const struct
    {
        const char* label;
        std::string line;
        bool plain;
    } cases[] = {
        {"plain", "Alpha", true},
        {"the longest name", std::string(200, 'N'), true},
        {"one character longer", std::string(201, 'N'), false},
        {"up out of the folder", "../Outside", false},
        {"up onto a folder of the player's", "../Kept", false},
        {"up with a backslash", "..\\Outside", false},
        {"absolute", outer.File("Outside"), false},
        {"in a folder", "sub/Alpha", false},
        {"the folder itself", ".", false},
        {"its parent", "..", false},
        {"a control character", "Al\x01pha", false},
        {"a zero byte", std::string("Al\0pha", 6), false},
        {"the longest Cyrillic name", cyrillic, true},
        {"one Cyrillic letter longer", cyrillic + '\xE6', false},
        {"very long", std::string(600, 'L'), false},
        {"very long, a name in its last piece", std::string(511, 'x') + "Gamma", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        fs::remove_all(outer.Folder());
        fs::create_directories(converted);
        outer.Write("Kept.wav/kept.txt", "the player's");
        for (const std::string& name : {std::string("Outside"), std::string("Alpha"), std::string("Gamma"),
                                        std::string("Kept"), std::string(200, 'N'), std::string(201, 'N'),
                                        std::string("Al"), std::string("pha"), std::string("AlBeta"), cyrillic,
                                        cyrillic + '\xE6'})
            Script(name + ".ogg", 44100, 2, 100);
        Script("Beta.ogg", 44100, 2, 100);
        src_.Write("Ogg.lst", c.line + "\nBeta\n");

        LogCapture log;
        ASSERT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), converted.c_str()), 1);
        std::set<std::string> outside, inside;
        for (const auto& entry : fs::directory_iterator(outer.Folder()))
            outside.insert(entry.path().filename().string());
        for (const auto& entry : fs::directory_iterator(converted))
            inside.insert(entry.path().filename().string());
        EXPECT_EQ(outside, (std::set<std::string>{"Kept.wav", "converted"}));
        EXPECT_EQ(outer.Read("Kept.wav/kept.txt"), "the player's");
        std::set<std::string> expected{"Beta.wav", "Vol.cfg"};
        if (c.plain)
            expected.insert(platform::Cp1251ToUtf8(c.line) + ".wav");
        EXPECT_EQ(inside, expected);
        const bool skipped = log.Text().find(" A line of Ogg.lst that is no sound name is skipped: ") != std::string::npos;
        EXPECT_EQ(skipped, !c.plain) << log.Text();
        EXPECT_EQ(log.Text().find("Sounds not converted"), std::string::npos) << log.Text();
    }
}

// Every sound the bank loads is looked for at each start from its own shipped sound,
// whatever the sound list holds; the sounds the bank refuses are all made again at once.
// So a wave missing, cut, of a wrong size or refused (two at once too) plays whole by the
// next start once its shipped sound is there, and the promise of the box ("prepared
// again for the next start") is made only when it holds.
class BankSoundsPrepared : public SoundConversion
{
protected:
    enum class List { Usable, Missing, Unreadable, Empty, Junk };
    struct Started
    {
        int32_t loaded;
        std::string unconverted;
        bool promised;  // the box's promise, as the game makes it
    };

    void SetUp() override
    {
        SoundConversion::SetUp();
        ASSERT_EQ(CheckWindowsVersion(), 1);
        for (const std::string& wav : audiotest::BankFiles())
        {
            const std::string name = wav.substr(0, wav.size() - 4);
            ScriptOgg(name);
            shippedList_ += name + "\n";
        }
        src_.Write("Ogg.lst", shippedList_);
        src_.Write("Vol.cfg", "");
        BASS_Free();  // each start starts the library through its bank, as the game does
        ASSERT_EQ(Start().loaded, 0);
        whole_ = dst_.Read("Click.wav");
        ASSERT_EQ(whole_.size(), 144u);
    }
    void ScriptOgg(const std::string& name)
    {
        Script(name + ".ogg", 22050, 1, 100);
        src_.Write(name + ".ogg", "");
    }
    void TakeOgg(const std::string& name)
    {
        rec_->decodes.erase(name + ".ogg");
        audiotest::fs::remove(src_.File(name + ".ogg"));
    }
    void WriteList(List list)
    {
        audiotest::fs::remove(src_.File("Ogg.lst"));
        if (list == List::Usable || list == List::Unreadable)
            src_.Write("Ogg.lst", shippedList_);
        else if (list == List::Empty)
            src_.Write("Ogg.lst", "");
        else if (list == List::Junk)
            src_.Write("Ogg.lst", "../Click\n\x7f\x01\xfe\x80 Bj\xf6rk\n" + std::string(700, 'C') + "lick\n/Drop\n");
        if (list == List::Unreadable)
        {
            ASSERT_EQ(0, test_support::TakeReadPermission(src_.File("Ogg.lst")));
        }
    }
    // One start as the game makes it: the conversion, the bank's load, and the refused
    // sounds made again before the box.
    Started Start()
    {
        auto bank = std::make_unique<CSoundBank>();
        EXPECT_FALSE(bank->Init(nullptr));
        CSoundConversion conversion(dst_.File("Options.ini").c_str(), src_.Folder().c_str(), dst_.Folder().c_str(),
                                    CSoundBank::WaveNames(src_.Folder().c_str()));
        {
            test_support::ReadPermissionsHeld permissions;
            while (conversion.Step())
            {
            }
        }
        Started started{bank->LoadSounds(dst_.Folder().c_str()), conversion.Unconverted(), false};
        if (started.loaded != 0)
            started.promised = PrepareRefusedSoundsAgain(src_.Folder(), dst_.Folder(), bank->failedFiles) &&
                               conversion.AllConverted(bank->failedFiles);
        return started;
    }

    std::string shippedList_;
    std::string whole_;  // every converted sound's bytes (all are scripted alike)
};

TEST_F(BankSoundsPrepared, EveryDamagedSoundPlaysWholeByTheNextStartWhateverTheList)
{
    enum class Damage { Missing, Cut, WrongSize, Refused, OggGone };
    struct Hurt
    {
        Damage damage;
        const char* wav;
    };
    const struct
    {
        const char* label;
        std::vector<Hurt> hurts;
        bool loadedAtOnce;
        const char* unconverted;
        bool promised;
    } cases[] = {
        {"missing", {{Damage::Missing, "Click.wav"}}, true, "", false},
        {"cut", {{Damage::Cut, "Click.wav"}}, true, "", false},
        {"one byte more", {{Damage::WrongSize, "Click.wav"}}, true, "", false},
        {"a numbered one cut", {{Damage::Cut, "Terminator3.wav"}}, true, "", false},
        {"missing and cut", {{Damage::Missing, "Click.wav"}, {Damage::Cut, "Combo9.wav"}}, true, "", false},
        {"missing, its shipped sound gone for a start", {{Damage::Missing, "Click.wav"}, {Damage::OggGone, "Click"}},
         false, "Click", false},
        {"refused", {{Damage::Refused, "Click.wav"}}, false, "", true},
        {"two refused", {{Damage::Refused, "Click.wav"}, {Damage::Refused, "Drop.wav"}}, false, "", true},
        {"two refused, one shipped sound gone for a start",
         {{Damage::Refused, "Click.wav"}, {Damage::Refused, "Drop.wav"}, {Damage::OggGone, "Drop"}}, false, "", false},
    };
    const List lists[] = {List::Usable, List::Missing, List::Unreadable, List::Empty, List::Junk};
    for (const List list : lists)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.label) + ", list " + std::to_string(int(list)));
            for (const Hurt& hurt : c.hurts)
            {
                if (hurt.damage == Damage::Missing)
                    audiotest::fs::remove(dst_.File(hurt.wav));
                else if (hurt.damage == Damage::Cut)
                    dst_.Write(hurt.wav, whole_.substr(0, whole_.size() - 1));
                else if (hurt.damage == Damage::WrongSize)
                    dst_.Write(hurt.wav, whole_ + '\0');
                else if (hurt.damage == Damage::Refused)
                    rec_->failLoads.insert(hurt.wav);
                else
                    TakeOgg(hurt.wav);
            }
            WriteList(list);
            const Started first = Start();
            EXPECT_EQ(first.loaded == 0, c.loadedAtOnce);
            EXPECT_EQ(first.unconverted, c.unconverted);
            EXPECT_EQ(first.promised, c.promised) << "the box's promise";

            // The next start: the shipped sounds are back, and the mixer takes whole waves.
            rec_->failLoads.clear();
            for (const Hurt& hurt : c.hurts)
                if (hurt.damage == Damage::OggGone)
                    ScriptOgg(hurt.wav);
            const Started next = Start();
            EXPECT_EQ(next.loaded, 0);
            EXPECT_EQ(next.unconverted, "");
            for (const std::string& wav : audiotest::BankFiles())
                EXPECT_TRUE(dst_.Read(wav) == whole_) << wav;
            rec_->Clear();
            EXPECT_EQ(Start().loaded, 0);
            EXPECT_EQ(rec_->Count("BASS_StreamCreateFile"), 0) << "nothing left for a third start";
        }
}

TEST_F(SoundConversion, MissingListLeavesNoMark)
{
    ASSERT_EQ(CheckWindowsVersion(), 1);
    src_.Write("Vol.cfg", "");
    std::string options = dst_.File("Options.ini");
    LogCapture log;
    EXPECT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), dst_.Folder().c_str()), 0);
    EXPECT_EQ(log.Text(), " Firs time sound convertion...\n Unable to open file Ogg.lst");
    EXPECT_FALSE(dst_.Exists("Vol.cfg"));
    EXPECT_EQ(ConvertSoundsFirstRun(options.c_str(), src_.Folder().c_str(), src_.Folder().c_str()), 0);
    EXPECT_FALSE(dst_.Exists("Options.ini"));
}

}  // namespace
