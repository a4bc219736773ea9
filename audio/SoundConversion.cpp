#include "audio/SoundConversion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/DataFolders.h"
#include "engine/Log.h"
#include "engine/PathCheck.h"
#include "platform/bass.h"
#include "platform/crt.h"
#include "platform/files/cp1251.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kChunkBytes = 20000;

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t((v >> 8) & 0xFF);
}

void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}


}  // namespace

void MakeWavHeader(uint8_t header[44], uint32_t rate, uint32_t channels, bool eightBit)
{
    uint32_t bits = eightBit ? 8 : 16;
    uint32_t block = channels * bits / 8;
    std::memcpy(header, "RIFF", 4);
    Put32(header + 4, 0);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, channels);
    Put32(header + 24, rate);
    Put32(header + 28, block * rate);
    Put16(header + 32, block);
    Put16(header + 34, bits);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, 0);
}

namespace {

void LogWithFile(const char* text, const char* file)
{
    LogText(text);
    LogText(file);
    LogText("\n");
}

bool Exists(const std::string& file)
{
    FILE* f = crt::fopen(file.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// Whether the file at `file` is a wave as the conversion writes it: its header, for the
// format it names, with the sizes of the file that is there. A file cut short, written
// over, or that the game may not read is not, and the sound is converted again: only the
// header is read, so the look costs a start next to nothing.
bool HoldsAWholeWave(const std::string& file)
{
    FILE* f = crt::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    uint8_t found[44] = {};
    const bool read = std::fread(found, 1, sizeof(found), f) == sizeof(found) && std::fseek(f, 0, SEEK_END) == 0;
    const long size = read ? std::ftell(f) : -1;
    std::fclose(f);
    if (size < long(sizeof(found)) || uint64_t(size) > 0xFFFFFFFFull)
        return false;
    const uint32_t rate = uint32_t(found[24]) | uint32_t(found[25]) << 8 | uint32_t(found[26]) << 16 |
                          uint32_t(found[27]) << 24;
    const uint32_t channels = uint32_t(found[22]) | uint32_t(found[23]) << 8;
    uint8_t written[44];
    MakeWavHeader(written, rate, channels, found[34] == 8);
    Put32(written + 4, uint32_t(size - 8));
    Put32(written + 40, uint32_t(size - 44));
    return rate != 0 && channels != 0 && std::memcmp(found, written, sizeof(found)) == 0;
}

// The stream's whole wave file (header, then the data in chunks of 20000 bytes);
// false on a decoding error, which would leave the data cut short or garbled.
bool DecodeToWav(HSTREAM stream, std::vector<uint8_t>& wav)
{
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(stream, &info);
    wav.assign(44, 0);
    MakeWavHeader(wav.data(), info.freq, info.chans, (info.flags & BASS_FLAG_8BIT) != 0);
    std::vector<uint8_t> buffer(kChunkBytes);
    while (BASS_ChannelIsActive(stream))
    {
        DWORD got = BASS_ChannelGetData(stream, buffer.data(), kChunkBytes);
        if (got == BASS_DATA_ERROR || got > kChunkBytes)
            return false;
        wav.insert(wav.end(), buffer.begin(), buffer.begin() + got);
        Sleep(1);  // let the rest of the system breathe while decoding
    }
    Put32(wav.data() + 4, uint32_t(wav.size() - 8));
    Put32(wav.data() + 40, uint32_t(wav.size() - 44));
    return true;
}

}  // namespace

int32_t ConvertOggToWav(const char* source, const char* target, int* refusal)
{
    if (refusal)
        *refusal = 0;
    HSTREAM stream = BASS_StreamCreateFile(FALSE, source, 0, 0, BASS_FLAG_DECODE_ONLY);
    if (!stream)
    {
        LogWithFile("Unable to stream file ", source);
        return 0;
    }
    std::vector<uint8_t> wav;
    const bool decoded = DecodeToWav(stream, wav);
    BASS_StreamFree(stream);
    if (!decoded)
    {
        LogWithFile("Unable to decode file ", source);
        return 0;
    }
    // Written whole or not at all: a full disk leaves the old file, or none.
    if (!crt::WriteFileAtomic(target, wav.data(), wav.size()))
    {
        // Taken before the log's own write can change it.
        if (refusal)
            *refusal = errno;
        LogWithFile("Unable to write file ", target);
        return 0;
    }
    return 1;
}

int32_t ConvertSoundsFirstRun(const char* optionsFile, const char* soundFolder, const char* convertedFolder)
{
    CSoundConversion conversion(optionsFile, soundFolder, convertedFolder);
    while (conversion.Step())
    {
    }
    return conversion.Result();
}

CSoundConversion::CSoundConversion(const char* optionsFile, const char* soundFolder, const char* convertedFolder,
                                   std::vector<std::string> bankSounds)
    : options(optionsFile ? optionsFile : ""),
      sounds(soundFolder ? soundFolder : ""),
      converted(convertedFolder ? convertedFolder : ""),
      bank(std::move(bankSounds))
{
    separate = IsWin2000OrLater() && sounds != converted;
}

CSoundConversion::~CSoundConversion()
{
    if (list)
        std::fclose(list);
}

bool CSoundConversion::Step()
{
    if (!begun)
    {
        begun = true;
        working = Begin();
    }
    else if (working)
    {
        working = ConvertNext();
    }
    return working;
}

// Finds the mark of an earlier run and opens the list; true when there are sounds to
// convert, or, with the mark down, converted sounds to look for.
bool CSoundConversion::Begin()
{
    marked = FindMark();
    if (!marked)
        LogText("Firs time sound convertion...\n");
    list = crt::fopen((sounds + "Ogg.lst").c_str(), "r");
    // Without the list the mark stays as it is, and only the bank's sounds are looked for.
    if (!list && !marked)
    {
        LogText("Unable to open file Ogg.lst");
        result = 0;
    }
    return list || !bank.empty();
}

bool CSoundConversion::FindMark()
{
    if (!separate)
    {
        char value[256] = {};
        GetPrivateProfileStringA("Sound", "Converted", "0", value, 255, options.c_str());
        return std::strtoll(value, nullptr, 10) == 1;
    }
    // A folder or a pipe in the mark's place would keep the mark from ever being copied.
    const std::string mark = converted + "Vol.cfg";
    SetAsideIfNotAFile(mark);
    return Exists(mark);
}

// Converts the next sound that is not there whole; at the end leaves the mark and returns
// false. With the mark down this only finds the sounds gone or damaged since they were
// converted, one at a time, and converts them again.
bool CSoundConversion::ConvertNext()
{
    std::string name;
    while (NextName(name))
        if (ConvertIfNotWhole(name))
            return true;
    if (!marked)
        LogText("Done\n");
    SweepCutShortWrites();
    WriteMark();
    return false;
}

// Once every sound was looked at: the temporary files that a run cut short left of their
// waves, and of the mark, go; any other file of the folder stays, whatever its name.
void CSoundConversion::SweepCutShortWrites() const
{
    std::vector<std::string> files;
    for (const std::string& name : seen)
        files.push_back(name + ".wav");
    if (separate)
        files.push_back("Vol.cfg");
    crt::RemoveStaleTemporaries(converted.c_str(), files);
}

// The next sound to look at, each name once: the list's, then the bank's it did not name.
bool CSoundConversion::NextName(std::string& name)
{
    while (list)
    {
        if (!ReadListLine(name))
        {
            std::fclose(list);
            list = nullptr;
        }
        else if (!name.empty() && seen.insert(name).second)
        {
            return true;
        }
    }
    while (nextBankSound < bank.size())
    {
        name = bank[nextBankSound++];
        if (seen.insert(name).second)
            return true;
    }
    return false;
}

namespace {

// A name the converted folder can hold as it stands: no folder part, nothing that
// climbs out of it or names it, no control character, and of a sane length.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name.size() > kLongestSoundName || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || uint8_t(c) < 0x20 || c == 0x7F)
            return false;
    return platform::Cp1251ToUtf8(name).size() <= kLongestSoundName;
}

}  // namespace

// The next line of the list, false at its end; `name` is empty for a blank line and for
// one that is no plain file name, which is logged and skipped: a line such as "../x"
// would have the conversion write, or set aside, a file outside the converted folder.
// A line ends at its line feed whatever bytes it holds: a zero byte is one more byte of
// the line (which makes it no plain name), never the end of a string that would join
// the line to the next.
bool CSoundConversion::ReadListLine(std::string& name)
{
    std::string text;
    bool read = false;
    int c;
    while ((c = std::getc(list)) != EOF)
    {
        read = true;
        if (c == '\n')
            break;
        // A long line is kept only as long as it takes to refuse it.
        if (text.size() <= kLongestSoundName)
            text += char(c);
    }
    name.clear();
    if (IsPlainFileName(text))
        name = text;
    else if (!text.empty())
        LogWithFile("A line of Ogg.lst that is no sound name is skipped: ", text.substr(0, kLongestSoundName).c_str());
    return read;
}

// Looks at one sound's wave and converts it when it is not there whole; true when it
// had to be converted (whether that worked or not).
bool CSoundConversion::ConvertIfNotWhole(const std::string& name)
{
    std::string target = converted + name + ".wav";
    // Something else in a sound's place (a folder, a named pipe, a link to a device)
    // can never be loaded nor written over: it goes aside and the sound is made anew.
    SetAsideIfNotAFile(target);
    // A start after one that left sounds out converts only those: every wave
    // file written is whole, so one that is there needs no second decode. One
    // damaged since (cut short, written over, unreadable) is made anew.
    if (HoldsAWholeWave(target))
        return false;
    if (marked)
        LogWithFile(PathIsThere(target) ? "A converted sound is damaged and is converted again: "
                                        : "A converted sound is missing and is converted again: ",
                    target.c_str());
    std::string source = sounds + name + ".ogg";
    int refused = 0;
    if (!ConvertOggToWav(source.c_str(), target.c_str(), &refused))
    {
        LogText("Fist time sound convertion error!\n");
        failed += failed.empty() ? name : ", " + name;
        unconverted.insert(name);
        writeRefusal = refused != 0 ? refused : writeRefusal;
        RemoveDamaged(target);
    }
    return true;
}

// A wave that could not be made again goes when something of it is there (cut short, written
// over): the bank must never load half a sound as a whole one, and on a full disk it
// holds room the other sounds need.
void CSoundConversion::RemoveDamaged(const std::string& target)
{
    if (PathHoldsAFile(target) && crt::remove(target.c_str()) == 0)
        LogWithFile("A damaged converted sound that could not be converted again is removed: ", target.c_str());
}

bool CSoundConversion::AllConverted(const std::vector<std::string>& waves) const
{
    for (const std::string& wave : waves)
    {
        const size_t start = wave.find_last_of("/\\") + 1;
        if (unconverted.count(wave.substr(start, wave.rfind('.') - start)) != 0)
            return false;
    }
    return true;
}

// The mark goes down only when every sound converted and is checked: without it
// the next start converts again the sounds still missing.
void CSoundConversion::WriteMark()
{
    if (!failed.empty())
    {
        LogText(("Sounds not converted: " + failed + "; they are converted again at the next start\n").c_str());
        return;
    }
    // Without the list the work is not known to be done.
    if (marked || result == 0)
        return;
    marked = separate ? CopyFileA((sounds + "Vol.cfg").c_str(), (converted + "Vol.cfg").c_str(), FALSE)
                      : WritePrivateProfileStringA("Sound", "Converted", "1", options.c_str());
    if (!marked)
        LogWithFile("Unable to write the mark of the converted sounds: they are converted again at the next start ",
                    separate ? (converted + "Vol.cfg").c_str() : options.c_str());
}

bool PrepareRefusedSoundsAgain(const std::string& soundFolder, const std::string& convertedFolder,
                               const std::vector<std::string>& refusedFiles)
{
    const std::string wave = ".wav";
    bool all = true;
    for (const std::string& file : refusedFiles)
    {
        // Only a file of the game's own cache goes: one of the converted folder's waves.
        if (file.size() <= convertedFolder.size() + wave.size() ||
            file.compare(0, convertedFolder.size(), convertedFolder) != 0 ||
            file.compare(file.size() - wave.size(), wave.size(), wave) != 0 || !PathHoldsAFile(file) ||
            crt::remove(file.c_str()) != 0)
        {
            all = false;
            continue;
        }
        LogText(("A converted sound that does not load is removed, to be converted again: " + file + "\n").c_str());
        const std::string name = file.substr(convertedFolder.size(), file.size() - convertedFolder.size() - wave.size());
        all = ConvertOggToWav((soundFolder + name + ".ogg").c_str(), file.c_str()) != 0 && all;
    }
    return all;
}
