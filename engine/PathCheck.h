// Whether a player's file is there at all, and what becomes of one that is there but
// cannot be used. Loaders that fail tell "missing" (a first start, nothing to say) from
// "there but unreadable" (damaged, a folder in its place, no permission), which the
// player is told about; a file that would refuse every save is moved aside, not deleted.
#pragma once

#include <string>
#include <vector>

// True when a file or folder stands at the path, whether or not it can be read.
bool PathIsThere(const std::string& path);

// Moves what stands at `path` (a file or a folder) to a name beside it that nothing has:
// path + suffix, then numbered from 2 when taken. Never over anything, and nothing is
// deleted. The name it went to, or "" when it could not be moved.
std::string MoveAside(const std::string& path, const char* suffix);

// A path as the player's system spells it: the game's "\" separators become "/".
std::string ShownPath(std::string path);

// True when a regular file (or a link to one) stands at the path: what is there can be
// read, or at least opened, as a file.
bool PathHoldsAFile(const std::string& path);

// A file of the game's with something else in its place (a folder, a named pipe, a
// socket, a device), which no read can use and no save can replace.
struct FileSetAside
{
    std::string path;   // the file's own name
    std::string aside;  // where the thing went; "" when it could not be moved
    const char* what;   // "a folder", "a named pipe", ...
    bool unreadableFile = false;  // a file, which the game may not read
};

// When something that is not a file stands at `path`, moves it aside as
// path + ".unreadable" (numbered when taken, never deleted) so that the next save
// writes a fresh file there, and keeps a note for the player. True when such a thing
// stood there, whether or not it could be moved; false for a file or nothing.
bool SetAsideIfNotAFile(const std::string& path);

// When a file stands at `path` that the game may not open (no permission to read it),
// moves it aside in the same way and keeps a note, so that the next save does not
// replace what it holds. True when such a file stood there, whether or not it could be
// moved; false for a file that opens, or nothing.
bool SetAsideIfNotReadable(const std::string& path);

// What clears a file's place before a save a full disk refused is written again from
// memory (crt::ClearPlace): something that is not a file, or a file the game may not read,
// goes aside as above, so that the kept save lands and nothing of the player's is lost. It
// may run on the file layer's writer thread.
void SetAsideWhatStands(const char* path);

// The notes kept since the last take, oldest first, and forgotten.
std::vector<FileSetAside> TakeFilesSetAside();
// Only the notes of one file, which are forgotten; the others stay.
std::vector<FileSetAside> TakeFilesSetAsideAt(const std::string& path);

// What the player is told of the notes kept since the last take, in one text ("" when
// there are none); the notes are forgotten.
std::string TakeFilesSetAsideNotice();

// The text for these notes: one file in the words of a sentence, several as a list.
std::string FilesSetAsideText(const std::vector<FileSetAside>& files);
