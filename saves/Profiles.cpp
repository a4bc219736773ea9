#include "saves/Profiles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/PathCheck.h"
#include "engine/IniReader.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "saves/HighScores.h"

namespace {

const char* const kTipKeys[kTutorialTipCount] = {"Base",  "Gem",  "Wrong", "Timer", "Sandbox",
                                                          "Bonus", "Totem", "Lock", "Steel", "Shop"};

std::string SettingsPath(const std::string& folder) { return folder + "\\Settings.ini"; }

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsDotName(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// What the game set aside in a player's folder in place of one of its files:
// "<name>.unreadable", "<name>.unreadable2" and on, the name of up to 12 characters.
bool IsSetAsideName(const char* entry)
{
    static const char kMark[] = ".unreadable";
    const char* mark = std::strstr(entry, kMark);
    if (!mark || mark == entry || size_t(mark - entry) > CProfileList::kMaxNameLength)
        return false;
    for (const char* c = mark + sizeof kMark - 1; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

struct FolderEntry
{
    std::string name;
    bool realFolder = false;  // a folder, not a link to one
};

// The entries a directory search finds ("<folder>\\*.*"), "." and ".." left out.
std::vector<FolderEntry> ListFolder(const std::string& pattern)
{
    std::vector<FolderEntry> entries;
    crt::_finddata_t entry{};
    intptr_t search = crt::_findfirst(pattern.c_str(), &entry);
    if (search == -1)
        return entries;
    do
    {
        if (!IsDotName(entry.name))
            entries.push_back({entry.name, (entry.attrib & crt::_A_SUBDIR) != 0 && (entry.attrib & crt::_A_LINK) == 0});
    } while (crt::_findnext(search, &entry) == 0);
    crt::_findclose(search);
    return entries;
}

// A folder set aside goes with everything in it; a link in it is removed as a link,
// never followed.
void RemoveFolderAndContents(const std::string& folder, int depth)
{
    for (const FolderEntry& entry : ListFolder(folder + "\\*.*"))
    {
        const std::string path = folder + "\\" + entry.name;
        if (!entry.realFolder)
            crt::remove(path.c_str());
        else if (depth < 32)
            RemoveFolderAndContents(path, depth + 1);
    }
    crt::_rmdir(folder.c_str());
}

}  // namespace

CPlayerSettings::CPlayerSettings(std::string name)
    : name(std::move(name)), veteran(0), singleTutorial(1), questTutorial(1), tipsSeen{}
{
}

bool CPlayerSettings::Load(std::string folder)
{
    const std::string path = SettingsPath(folder);
    const bool isNew = !PathIsThere(path);
    const char* const file = path.c_str();
    veteran = ReadIniSwitch(file, "Main", "Veteran", "0", SwitchRule::kFirstCharIsOne);
    singleTutorial = ReadIniSwitch(file, "Main", "SingleTutorial", "1", SwitchRule::kFirstCharNotZero);
    questTutorial = ReadIniSwitch(file, "Main", "QuestTutorial", "1", SwitchRule::kFirstCharNotZero);
    // A veteran has seen the quest's tutorial.
    if (veteran == 1)
        questTutorial = 0;
    for (int i = 0; i < kTutorialTipCount; ++i)
        tipsSeen[i] = ReadIniSwitch(file, "QuestTut", kTipKeys[i], "0", SwitchRule::kNumberIsOne);
    // A new player's file is written whole, with every key, in one go.
    if (isNew)
        Save(folder);
    return true;
}

bool CPlayerSettings::Save(std::string folder) const
{
    // One rewrite for every key, so the file on disk is either all old or all new.
    std::vector<ProfileValue> values = {{"Main", "Veteran", veteran ? "1" : "0"},
                                        {"Main", "SingleTutorial", singleTutorial ? "1" : "0"},
                                        {"Main", "QuestTutorial", questTutorial ? "1" : "0"}};
    for (int i = 0; i < kTutorialTipCount; ++i)
        values.push_back({"QuestTut", kTipKeys[i], tipsSeen[i] ? "1" : "0"});
    return WritePrivateProfileValues(values.data(), values.size(), SettingsPath(folder).c_str()) != FALSE;
}

SettingsFileRead CheckPlayerSettingsFile(const std::string& folder)
{
    // Read as every read of the game reads it: what a refused save kept in memory stands
    // in for the file (whatever is on disk, a folder even), until it is written.
    const std::string path = SettingsPath(folder);
    FILE* file = crt::fopen(path.c_str(), "rb");
    if (!file)
        return crt::GetPathKind(path.c_str()) == crt::PathKind::Missing ? SettingsFileRead::Whole
                                                                       : SettingsFileRead::Unreadable;
    const bool empty = std::fgetc(file) == EOF;
    std::fclose(file);
    if (empty)
        return SettingsFileRead::Whole;
    // Every key the game writes holds a number; one that is missing, or reads as no
    // number, was lost.
    int read = 0, keys = 0;
    auto check = [&](const char* section, const char* key) {
        char value[8] = {};
        ReadIniString(path.c_str(), section, key, "", value, sizeof value);
        read += std::isdigit(static_cast<unsigned char>(value[0])) ? 1 : 0;
        ++keys;
    };
    for (const char* key : {"Veteran", "SingleTutorial", "QuestTutorial"})
        check("Main", key);
    for (const char* key : kTipKeys)
        check("QuestTut", key);
    if (read == keys)
        return SettingsFileRead::Whole;
    return read == 0 ? SettingsFileRead::Unreadable : SettingsFileRead::InPart;
}

SettingsSetAside SetAsideUnreadableSettings(const std::string& folder, std::string& aside)
{
    // A file that reads, however garbled, is rewritten by the next save.
    const std::string path = SettingsPath(folder);
    const ProfileFileState state = GetProfileFileState(path.c_str());
    if (state != ProfileFileState::TooLarge && state != ProfileFileState::Unreadable)
        return SettingsSetAside::NotNeeded;
    aside = MoveAside(path, ".unreadable");
    return aside.empty() ? SettingsSetAside::Stuck : SettingsSetAside::Moved;
}

bool PlayerSettingsKept(const std::string& folder)
{
    return crt::RefusedWriteKept(SettingsPath(folder).c_str());
}

void CPlayerSettings::ResetQuestTutorials()
{
    for (int32_t& seen : tipsSeen)
        seen = 0;
}

CProfileList::CProfileList(std::string root) : root(std::move(root))
{
    profiles.reserve(32);
    Scan();
}

void CProfileList::Scan()
{
    profiles.clear();
    for (const FolderEntry& entry : ListFolder(root + "*.*"))
    {
        // Only real folders whose names the name entry could have typed: a link may
        // lead out of the players folder, and a backslash, a dot or a line break in
        // a name would reach other folders or other lines of Options.ini.
        if (!entry.realFolder || !IsPlainName(entry.name))
            continue;
        // No save is under way while the list is read: a temporary file there is
        // what a crash or a kill cut short.
        crt::RemoveStaleTemporaries((root + entry.name).c_str());
        CRefPtr<CPlayerSettings> player(new CPlayerSettings(entry.name));
        player->Load(root + entry.name);
        profiles.push_back(player);
    }
}

int CProfileList::Find(std::string name) const
{
    const std::string wanted = Upper(name);
    for (size_t i = 0; i < profiles.size(); ++i)
        if (Upper(profiles[i]->name) == wanted)
            return static_cast<int>(i);
    return -1;
}

bool CProfileList::IsPlainName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char c : name)
        if (!IsValidNameChar(static_cast<uint8_t>(c)))
            return false;
    return true;
}

bool CProfileList::Create(std::string name, int* error)
{
    const bool plain = IsPlainName(name);
    // The players' folder a refusing disk kept the start from making is made now, with the
    // folders above it. A player's folder already there is not made again (EEXIST).
    const std::string folder = root + name;
    const bool made = plain && crt::MakeFolders(root.c_str()) == 0 && crt::_mkdir(folder.c_str()) == 0;
    const int why = made ? 0 : plain ? crt::RefusalCause(folder.c_str(), errno) : EINVAL;
    Scan();
    if (error)
        *error = why;
    return made;
}

void CProfileList::Remove(std::string name)
{
    // The list only ever holds plain names, but a name typed elsewhere must never
    // reach the players folder itself or its parent.
    if (!IsPlainName(name))
        return;
    const std::string wanted = Upper(name);
    for (auto it = profiles.begin(); it != profiles.end(); ++it)
    {
        if (Upper((*it)->name) != wanted)
            continue;
        DeleteProfileFolder(root + (*it)->name);
        profiles.erase(it);
        return;
    }
}

void DeleteProfileFolder(std::string folder)
{
    // The player's saves a full disk refused go with the player, never to a player made
    // later with the same name.
    crt::ForgetRefusedWrites(folder.c_str());
    // A link in the folder's place would lead the deletion elsewhere.
    if (!crt::IsRealFolder(folder.c_str()))
        return;
    // The player's files go, and what the game set aside in their place (an unreadable
    // save, or a folder that stood where a save belongs), or the folder would stay and
    // the player come back; any other long-named file stays, and the folder with it.
    std::vector<std::string> files, setAsideFolders;
    for (const FolderEntry& entry : ListFolder(folder + "\\*.*"))
    {
        const bool setAside = IsSetAsideName(entry.name.c_str());
        if (entry.realFolder && setAside)
            setAsideFolders.push_back(folder + "\\" + entry.name);
        else if (!entry.realFolder && (setAside || entry.name.size() <= CProfileList::kMaxNameLength))
            files.push_back(folder + "\\" + entry.name);
    }
    for (const std::string& file : files)
        crt::remove(file.c_str());
    for (const std::string& aside : setAsideFolders)
        RemoveFolderAndContents(aside, 0);
    crt::_rmdir(folder.c_str());
}
