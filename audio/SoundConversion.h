// The first-run conversion: the sound effects ship as ".ogg" files listed in
// "Ogg.lst" in the sound folder; on the first run each is decoded into a PCM
// ".wav" file of the converted-sound folder, where the sound bank loads them.
// A mark then keeps later runs from doing the work again: the [Sound]
// Converted key of the user's options file when both folders are one, else the
// copy of "Vol.cfg" in the converted-sound folder. The mark is written only when
// every sound converted, so a start that could not (a full disk, a sound file
// missing) tries again at the next start; that start converts only the sounds
// still missing, as every wave file written is whole. With the mark down, each start
// still looks for every listed sound: one gone since (deleted, or something that is not
// a file in its place, which is set aside) or damaged (cut short, written over, a file
// the game may not read) is converted again, so the bank loads whole. The bank's own
// sounds, handed over by name, are looked for the same way whatever the list holds (or
// when it cannot be read); a line of the list that is no plain file name is skipped. Once
// every sound was looked at, the temporary files a run cut short left of their waves (and of
// the mark) go, and nothing else of the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

// The longest name of a sound the conversion takes: longer than any sound's name, and short
// enough that the name with its folder and extension stays a name every file system takes.
// It counts the bytes the file system gets, in UTF-8: a Cyrillic letter is one byte of the
// list and two there. The longest file made of it, ".<name>.wav.partial-XXXXXX" while it
// is written, stays within the 255 bytes a name may hold.
constexpr size_t kLongestSoundName = 200;

// 1 when the conversion was already done or has run; 0 when "Ogg.lst" cannot
// be opened (no mark is written, so the next run tries again).
int32_t ConvertSoundsFirstRun(const char* optionsFile, const char* soundFolder, const char* convertedFolder);

// The same conversion a sound at a time, so that start-up can spread it over
// frames: each Step converts the next listed sound; the mark is written by the
// step that finds the list's end, so a run cut short converts again next time.
// `bankSounds` (names without their extension, as CSoundBank::WaveNames gives them) are
// looked for after the list's own, each from the shipped sound of its own name.
class CSoundConversion
{
public:
    CSoundConversion(const char* optionsFile, const char* soundFolder, const char* convertedFolder,
                     std::vector<std::string> bankSounds = {});
    ~CSoundConversion();
    CSoundConversion(const CSoundConversion&) = delete;
    CSoundConversion& operator=(const CSoundConversion&) = delete;

    // True while there is more to do.
    bool Step();
    // ConvertSoundsFirstRun's result once Step has returned false.
    int32_t Result() const { return result; }
    // Once Step has returned false: the listed names that did not convert,
    // comma-separated (the next start tries them again); empty when none.
    const std::string& Unconverted() const { return failed; }
    // Once Step has returned false: whether each of these waves (paths in the converted
    // folder, as CSoundBank::failedFiles gives them) was there whole or converted; false
    // when one of them is a sound that did not convert.
    bool AllConverted(const std::vector<std::string>& waves) const;
    // Once Step has returned false: whether the mark of the finished work is down
    // (found at the start, or written now).
    bool Marked() const { return marked; }
    // Once Step has returned false: why the disk refused the last sound whose write it
    // refused (an error number, as crt::RefusalCause tells it: ENOSPC for a full disk,
    // EROFS, EACCES); 0 when it refused none.
    int WriteRefusal() const { return writeRefusal; }

private:
    bool Begin();
    bool FindMark();
    bool ConvertNext();
    bool NextName(std::string& name);
    bool ReadListLine(std::string& name);
    bool ConvertIfNotWhole(const std::string& name);
    void RemoveDamaged(const std::string& target);
    void SweepCutShortWrites() const;
    void WriteMark();

    std::string options;
    std::string sounds;
    std::string converted;
    bool separate = false;
    bool begun = false;
    bool working = false;
    bool marked = false;
    std::FILE* list = nullptr;
    std::vector<std::string> bank;  // the bank's sounds, looked for whatever the list holds
    size_t nextBankSound = 0;
    std::set<std::string> seen;     // the names looked for, each once
    std::string failed;  // the sounds that did not convert, for the log
    std::set<std::string> unconverted;  // the same names, each once
    int writeRefusal = 0;
    int32_t result = 1;
};

// The converted sounds the mixer refused to load (full paths, in the converted folder):
// each goes, and is converted again at once from the shipped sound of its own name (nothing
// tells it apart from a good one before the mixer reads it), so that the next start plays
// it whatever the sound list holds. True when every one of them was made again.
bool PrepareRefusedSoundsAgain(const std::string& soundFolder, const std::string& convertedFolder,
                               const std::vector<std::string>& refusedFiles);

// Decodes one file into a wave file, written whole or not at all; 1 when it was
// written, 0 on failure. `refusal`, when given, gets why the disk refused the wave's
// write (an error number, as crt::RefusalCause tells it), 0 when no write was refused
// (a sound that would not decode).
int32_t ConvertOggToWav(const char* source, const char* target, int* refusal = nullptr);

// The 44-byte PCM wave header, both sizes 0 (filled in once the data is written).
void MakeWavHeader(uint8_t header[44], uint32_t rate, uint32_t channels, bool eightBit);
