// Player profiles: one folder per player below the per-user "Players" folder, holding
// the player's "Settings.ini" (tutorial flags) and quest saves. CProfileList finds,
// creates and removes them; the game holds the current player as a handle to one
// element of the list the interface object keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RefPtr.h"
#include "saves/TutorialTips.h"

class CPlayerSettings
{
public:
    explicit CPlayerSettings(std::string name);

    // Reads folder + "\Settings.ini"; a folder without one gets the defaults, written whole.
    bool Load(std::string folder);
    // False when the file could not be written.
    bool Save(std::string folder) const;
    void ResetQuestTutorials();

    std::string name;
    int32_t veteran;
    int32_t singleTutorial;
    int32_t questTutorial;
    int32_t tipsSeen[kTutorialTipCount];  // by TipSeenSlot
};

// How a player's "Settings.ini" in `folder` reads: whole (or not there yet, or empty as
// older versions left a new player's), in part (some of the keys the game writes lost to
// damage: a file cut short), or not at all (garbled past every key, too large to be a
// settings file, unreadable, or a folder in its place). The game goes on with the first
// settings for whatever it could not read.
enum class SettingsFileRead
{
    Whole,
    InPart,
    Unreadable,
};
SettingsFileRead CheckPlayerSettingsFile(const std::string& folder);

// A "Settings.ini" that cannot be read at all (a folder in its place, a file too large to
// be a settings file, one that may not be opened) would refuse every save of the player's
// settings, the veteran mark among them. It is moved aside, never over anything and
// never deleted, to "Settings.ini.unreadable" (numbered when taken; `aside` names it), so
// that a fresh one can be written; or it could not be moved and stays where it is.
enum class SettingsSetAside
{
    NotNeeded,
    Moved,
    Stuck,
};
SettingsSetAside SetAsideUnreadableSettings(const std::string& folder, std::string& aside);

// True while settings a refused save kept in memory stand in for the player's
// "Settings.ini": every read gets them, whatever is on disk.
bool PlayerSettingsKept(const std::string& folder);

// What became of a player's deletion.
enum class PlayerDeletion
{
    // The folder is gone (or was no player's: a link in its place is left alone).
    Deleted,
    // The folder holds what the game did not put there (a folder other than one it set
    // aside, a file of a name longer than any of its own but for the temporary files of
    // their writes, a link, as DeleteProfileFolder tells them), which the game never deletes:
    // nothing was deleted but the temporary files that a run cut short left.
    OthersStay,
    // The disk refused to remove part of it (`error`, the real cause): what is left stays.
    Refused,
};
struct PlayerDeletionResult
{
    PlayerDeletion outcome = PlayerDeletion::Deleted;
    // What stays in the folder, by name, a folder marked so.
    std::vector<std::string> left;
    int error = 0;
};

class CProfileList
{
public:
    // Longest profile name, in cp1251 characters.
    enum { kMaxNameLength = 12 };

    explicit CProfileList(std::string root);

    void Scan();
    int Find(std::string name) const;
    // True when the folder was made, with the players' folder and those above it when
    // missing. Only a plain name of 1 to 12 characters can become a profile. When the
    // folder could not be made, `error` (when given) says why: the real cause (EROFS,
    // EACCES, ENOSPC, EEXIST...) whichever the system checked first; EINVAL for a name
    // that is not plain.
    bool Create(std::string name, int* error = nullptr);
    // Deletes the player's folder (DeleteProfileFolder) and, once it is gone, the player
    // from the list; a player whose folder stays stays in the list. A name that is not a
    // listed player's deletes nothing.
    PlayerDeletionResult Remove(std::string name);

    // A name the name entry could have typed (letters, digits, '_', '-' and space),
    // which can only mean a folder directly inside the players folder.
    static bool IsPlainName(const std::string& name);

    std::string root;
    std::vector<CRefPtr<CPlayerSettings>> profiles;
};

// The files the game writes in a player's folder ("Quest.sav", "QuestAS1.sav",
// "QuestAS2.sav", "Settings.ini", "Trophies.dat"): only their temporary files are the game's
// there, for the start's sweep and a player's deletion alike.
const std::vector<std::string>& PlayerFileNames();

// Deletes a player's folder: the player's files directly inside it (names of up to 12
// characters) and the temporary files of their writes (regular files named
// ".<file>.partial-XXXXXX", <file> one of PlayerFileNames in any case and XXXXXX six letters
// or digits: crt::FileOfOwnTemporary; a write under way is called off, not waited for), what
// the game set aside there (".unreadable" files and folders, with everything in them), then
// the folder; the player's saves kept in memory go too. A folder holding anything else (any
// other folder, a file of a longer name, among them one named like a temporary file of
// another name, and a link of any name: the game makes none) is left whole, but for the
// temporary files that a run cut short left there. A symbolic link in the folder's place is
// left alone.
PlayerDeletionResult DeleteProfileFolder(std::string folder);

// In the player's words, for a deletion that left the folder: what stays, where and why.
std::string PlayerNotDeletedText(const std::string& name, const std::string& folder,
                                 const PlayerDeletionResult& result);
