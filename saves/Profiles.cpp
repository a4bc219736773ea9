#include "saves/Profiles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/BoxText.h"
#include "engine/IniReader.h"
#include "engine/PathCheck.h"
#include "engine/SaveErrors.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "saves/HighScores.h"
#include "saves/QuestSlots.h"
#include "saves/Trophies.h"

namespace {

const char* const kTipKeys[kTutorialTipCount] = {"Base",  "Gem",  "Wrong", "Timer", "Sandbox",
                                                          "Bonus", "Totem", "Lock", "Steel", "Shop"};

const char kSettingsFile[] = "Settings.ini";
// The longest name of a file the game writes in a player's folder: "QuestAS1.sav",
// "Settings.ini", "Trophies.dat".
const size_t kLongestPlayerFileName = 12;

std::string SettingsPath(const std::string& folder) { return folder + "\\" + kSettingsFile; }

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
    if (!mark || mark == entry || size_t(mark - entry) > kLongestPlayerFileName)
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
    bool link = false;        // a link, to whatever it points at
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
        if (IsDotName(entry.name))
            continue;
        const bool link = (entry.attrib & crt::_A_LINK) != 0;
        entries.push_back({entry.name, (entry.attrib & crt::_A_SUBDIR) != 0 && !link, link});
    } while (crt::_findnext(search, &entry) == 0);
    crt::_findclose(search);
    return entries;
}

// Keeps the first refusal of a removal (the real cause of `result`'s errno at `path`).
void NoteRefusal(int result, const std::string& path, int& refusal)
{
    if (result != 0 && refusal == 0)
        refusal = crt::RefusalCause(path.c_str(), errno);
}

// A temporary file of one of the player's files, left by a run cut short or made by a
// write under way: the file goes first, which calls the write off (it never lands in the
// folder, nor is waited for), then the temporary file. While the disk keeps the file, its
// write may land still, and its temporary file stays with it.
void RemoveTemporary(const std::string& temporary, int& refusal)
{
    const size_t cut = temporary.rfind('\\') + 1;
    const std::string file = temporary.substr(0, cut) + crt::FileOfTemporary(temporary.substr(cut), PlayerFileNames());
    if (crt::remove(file.c_str()) != 0 && errno != ENOENT)
    {
        NoteRefusal(-1, file, refusal);
        return;
    }
    // Gone already is gone: its write landed, or was called off, meanwhile.
    if (crt::remove(temporary.c_str()) != 0 && errno != ENOENT)
        NoteRefusal(-1, temporary, refusal);
}

// A folder set aside goes with everything in it; a link in it is removed as a link,
// never followed.
void RemoveFolderAndContents(const std::string& folder, int depth, int& refusal)
{
    for (const FolderEntry& entry : ListFolder(folder + "\\*.*"))
    {
        const std::string path = folder + "\\" + entry.name;
        if (!entry.realFolder)
            NoteRefusal(crt::remove(path.c_str()), path, refusal);
        else if (depth < 32)
            RemoveFolderAndContents(path, depth + 1, refusal);
    }
    NoteRefusal(crt::_rmdir(folder.c_str()), folder, refusal);
}

// What a player's folder holds, by what the deletion does with it: the player's files, the
// temporary files of their writes and what the game set aside go with the folder; anything
// else (`others`) is not the game's.
struct PlayerFolderContents
{
    std::vector<std::string> files;           // paths
    std::vector<std::string> temporaries;     // paths
    std::vector<std::string> setAsideFolders; // paths
    std::vector<std::string> others;          // names, a folder marked so

    // Every name, as the player sees them in the folder.
    std::vector<std::string> Everything() const
    {
        std::vector<std::string> names = others;
        for (const std::vector<std::string>* paths : {&files, &temporaries, &setAsideFolders})
            for (const std::string& path : *paths)
                names.push_back(path.substr(path.rfind('\\') + 1) + (paths == &setAsideFolders ? kFolderMark : ""));
        return names;
    }

    static constexpr const char* kFolderMark = " (a folder)";
};

PlayerFolderContents SortPlayerFolder(const std::string& folder)
{
    // The player's files are the short names the game writes, and the game's temporary
    // files of its own names (regular files only); a folder the game did not set aside,
    // whatever its name, a file of a longer name and a link of any name (the game makes
    // none) are someone else's.
    PlayerFolderContents contents;
    for (const FolderEntry& entry : ListFolder(folder + "\\*.*"))
    {
        const bool setAside = IsSetAsideName(entry.name.c_str());
        const std::string path = folder + "\\" + entry.name;
        if (entry.link)
            contents.others.push_back(entry.name);
        else if (entry.realFolder && setAside)
            contents.setAsideFolders.push_back(path);
        else if (!crt::FileOfOwnTemporary(path.c_str(), PlayerFileNames()).empty())
            contents.temporaries.push_back(path);
        else if (!entry.realFolder && (setAside || entry.name.size() <= kLongestPlayerFileName))
            contents.files.push_back(path);
        else
            contents.others.push_back(entry.name + (entry.realFolder ? PlayerFolderContents::kFolderMark : ""));
    }
    return contents;
}

// Names on one line of a box, the first few of a long list.
std::string NamesInOneLine(const std::vector<std::string>& names)
{
    const size_t shown = 4;
    std::string line;
    for (size_t i = 0; i < names.size() && i < shown; ++i)
        line += (i ? ", " : "") + names[i];
    if (names.size() > shown)
        line += " and " + std::to_string(names.size() - shown) + " more";
    return line;
}

}  // namespace

const std::vector<std::string>& PlayerFileNames()
{
    static const std::vector<std::string> names = {kQuestSaveFile, kQuestAutosave1File, kQuestAutosave2File,
                                                   kSettingsFile, kTrophiesFile};
    return names;
}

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
        crt::RemoveStaleTemporaries((root + entry.name).c_str(), PlayerFileNames());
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

PlayerDeletionResult CProfileList::Remove(std::string name)
{
    // The list only ever holds plain names, but a name typed elsewhere must never
    // reach the players folder itself or its parent.
    if (!IsPlainName(name))
        return {};
    const std::string wanted = Upper(name);
    for (auto it = profiles.begin(); it != profiles.end(); ++it)
    {
        if (Upper((*it)->name) != wanted)
            continue;
        const PlayerDeletionResult result = DeleteProfileFolder(root + (*it)->name);
        // A player whose folder stays would be listed again at the next start, and the
        // name refused to a new player: the list keeps them while the folder stands.
        if (result.outcome == PlayerDeletion::Deleted)
            profiles.erase(it);
        return result;
    }
    return {};
}

PlayerDeletionResult DeleteProfileFolder(std::string folder)
{
    // A link in the folder's place would lead the deletion elsewhere.
    if (!crt::IsRealFolder(folder.c_str()))
    {
        crt::ForgetRefusedWrites(folder.c_str());
        return {};
    }
    // The temporary files a crash or a kill cut short go; that of a write under way stays,
    // and goes with the player's files, its write called off.
    crt::RemoveStaleTemporaries(folder.c_str(), PlayerFileNames());
    const PlayerFolderContents contents = SortPlayerFolder(folder);
    if (!contents.others.empty())
        return {PlayerDeletion::OthersStay, contents.others, 0};
    int refusal = 0;
    for (const std::string& file : contents.files)
        NoteRefusal(crt::remove(file.c_str()), file, refusal);
    for (const std::string& temporary : contents.temporaries)
        RemoveTemporary(temporary, refusal);
    for (const std::string& aside : contents.setAsideFolders)
        RemoveFolderAndContents(aside, 0, refusal);
    NoteRefusal(crt::_rmdir(folder.c_str()), folder, refusal);
    // The player's saves a full disk refused go with the player, never to a player made
    // later with the same name; a player who stays keeps those the disk did not let go.
    if (crt::GetPathKind(folder.c_str()) == crt::PathKind::Missing)
    {
        crt::ForgetRefusedWrites(folder.c_str());
        return {};
    }
    return {PlayerDeletion::Refused, SortPlayerFolder(folder).Everything(), refusal};
}

std::string PlayerNotDeletedText(const std::string& name, const std::string& folder, const PlayerDeletionResult& result)
{
    const std::string where = PathForBox(ShownPath(folder));
    if (result.outcome == PlayerDeletion::OthersStay)
        return "The player " + name + " was not deleted. Their folder holds what the game did not put there, " +
               "which the game never deletes:\n" + NamesInOneLine(result.left) + "\nMove that out of\n" + where +
               "\nand delete the player again.";
    return "The player " + name + " could not be deleted: " + SystemErrorWords(result.error) + ".\n" +
           (result.left.empty() ? std::string() : "What could not be removed stays:\n" + NamesInOneLine(result.left) + "\n") +
           "The player and their folder stay:\n" + where + "\nOnce the game may write there, delete the player again.";
}
