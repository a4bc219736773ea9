// The sounds box after a start whose sound writes the disk refused: it gives the cause
// those writes met, whatever a small write in the folder would meet by then, and says it
// whole below a long home folder; nothing of the refused sound stays in the prepared
// folder, and the next start makes it again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/SoundConversion.h"
#include "engine/BoxText.h"
#include "engine/DataFolders.h"
#include "game/SoundNotice.h"
#include "platform/audio/recording.h"
#include "platform/bass.h"
#include "platform/crt.h"
#include "tests/audio/audio_test_util.h"

namespace {

namespace fs = audiotest::fs;

constexpr uint32_t kSoundBytes = 3000;  // each sound's data; its wave is 44 bytes more

int g_refusal = 0;

// The disk refuses Beta's writes, and Beta's alone, with g_refusal.
int RefuseBeta(const char* nativePath)
{
    return std::string(nativePath).find("/Beta.wav") != std::string::npos ? g_refusal : 0;
}

// A home folder below `scratch` of `length` characters, its last name all 'h's; longer,
// its last name "h", where the scratch folder's own length leaves no room for that.
std::string HomeBelow(const std::string& scratch, size_t length)
{
    std::string home = scratch + "home/h";
    if (home.size() < length)
        home.append(length - home.size(), 'h');
    return home;
}

// What is wrong with a box's text fitted to its lines: a line too long, a folder that is
// not on lines of its own as a box lays `folder` (a line that goes on ends with '/'),
// sentences that do not read as `sentences` (a word cut between lines reads as two).
std::string WrongInBox(const std::string& text, const std::string& folder, const std::string& sentences)
{
    std::string wrong, words, folderLines;
    bool goesOn = false;
    std::istringstream lines(FitToBox(text));
    for (std::string line; std::getline(lines, line);)
    {
        if (line.size() > kBoxLineChars)
            wrong += "a line too long: " + line + "\n";
        const bool inFolder = goesOn || (!line.empty() && line[0] == '/');
        if (inFolder)
            folderLines += (folderLines.empty() ? "" : "\n") + line;
        else
            words += (words.empty() ? "" : " ") + line;
        goesOn = inFolder && !line.empty() && line.back() == '/';
    }
    if (folderLines != PathForBox(folder))
        wrong += "the folder's line: " + folderLines + "\n";
    if (words != sentences)
        wrong += "the words: " + words + "\n";
    return wrong.empty() ? wrong : wrong + "--- the box:\n" + FitToBox(text);
}

class SoundNotice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CheckWindowsVersion(), 1);
        rec_ = &platform::audio::UseRecordingBackend();
        ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
        for (const char* name : {"Alpha", "Beta"})
        {
            platform::audio::ScriptedDecode decode;
            decode.rate = 22050;
            decode.channels = 1;
            decode.bytes = kSoundBytes;
            rec_->decodes[std::string(name) + ".ogg"] = decode;
            root_.Write(std::string("game/Data/Sfx/") + name + ".ogg", "");
        }
        root_.Write("game/Data/Sfx/Ogg.lst", "Alpha\nBeta\n");
        root_.Write("game/Data/Sfx/Vol.cfg", "");
        fs::create_directories(prepared_);
    }
    void TearDown() override
    {
        crt::SetFileFaults(crt::FileFaults());
        g_refusal = 0;
        BASS_Free();
        platform::audio::UseMixerBackend();
    }
    // One start's preparing of the sounds; the cause of the disk's last refusal.
    int Prepare()
    {
        CSoundConversion conversion(root_.File("Options.ini").c_str(), shipped_.c_str(), prepared_.c_str());
        while (conversion.Step())
        {
        }
        return conversion.WriteRefusal();
    }
    std::set<std::string> Prepared() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(prepared_))
            names.insert(entry.path().filename().string());
        return names;
    }

    platform::audio::AudioRecorder* rec_ = nullptr;
    audiotest::ScratchDir root_{"sound_notice"};
    // A home folder of 100 characters or more, too long for a line of a box with the
    // game's folders: longer where the scratch folder leaves no room for it at 100.
    const std::string home_ = HomeBelow(root_.Folder(), 100);
    const std::string prepared_ = home_ + "/.local/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Data/Sfx/";
    const std::string shipped_ = root_.Folder() + "game/Data/Sfx/";
};

TEST_F(SoundNotice, TheBoxGivesTheCauseTheSoundsOwnWritesMetAndNothingOfTheRefusedSoundStays)
{
    ASSERT_LE(100u, home_.size());
    const std::string lead = "The game could not prepare its sound effects, so it plays none this time: ";
    const std::string next = "The next start prepares them again.";
    const struct
    {
        const char* label;
        int64_t budget;     // bytes the disk takes before it is full (-1: no limit)
        int refusal;        // the error Beta's writes meet (0: none)
        bool cutCopyThere;  // a cut copy of Beta in its place before the start
        int cause;
        std::string sentences;
    } cases[] = {
        {"full part-way through a sound", kSoundBytes + 44 + 1000, 0, false, ENOSPC,
         lead + "the disk is full. Free some space on the disk that holds this folder: " + next},
        {"full, a cut copy of the sound in its place", kSoundBytes + 44 + 1000, 0, true, ENOSPC,
         lead + "the disk is full. Free some space on the disk that holds this folder: " + next},
        {"read-only", -1, EROFS, false, EROFS,
         lead + "the disk is read-only. Make the disk that holds writable. " + next},
        {"not writable, a cut copy of the sound in its place", -1, EACCES, true, EACCES,
         lead + "the game may not write in that folder. Let the game write in this folder: " + next},
    };
    const std::string wave = "Beta.wav";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.cutCopyThere)
            root_.Write(prepared_.substr(root_.Folder().size()) + wave, std::string(500, 'R'));
        crt::FileFaults faults;
        faults.writeBudget = c.budget;
        faults.refuseWrite = RefuseBeta;
        g_refusal = c.refusal;
        crt::SetFileFaults(faults);
        const int refusal = Prepare();
        crt::SetFileFaults(crt::FileFaults());

        EXPECT_EQ(c.cause, refusal);
        EXPECT_EQ(std::set<std::string>{"Alpha.wav"}, Prepared()) << "nor a temporary file of Beta's";
        const std::string text =
            NoSoundEffectsText(SoundsLost::DiskRefused, {prepared_ + wave}, false, prepared_, refusal);
        EXPECT_EQ("", WrongInBox(text, prepared_.substr(0, prepared_.size() - 1), c.sentences));

        // The next start, with room, makes it whole and marks the work done.
        EXPECT_EQ(0, Prepare());
        EXPECT_EQ(kSoundBytes + 44, fs::file_size(prepared_ + wave));
        EXPECT_EQ((std::set<std::string>{"Alpha.wav", "Beta.wav", "Vol.cfg"}), Prepared());
        for (const std::string& name : Prepared())
            fs::remove(prepared_ + name);
    }
}

}  // namespace
