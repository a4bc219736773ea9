// Whether a player's file is there at all, and what becomes of one that is there but
// cannot be used. Loaders that fail tell "missing" (a first start, nothing to say) from
// "there but unreadable" (damaged, a folder in its place, no permission), which the
// player is told about; a file that would refuse every save is moved aside, not deleted.
#pragma once

#include <string>

// True when a file or folder stands at the path, whether or not it can be read.
bool PathIsThere(const std::string& path);

// Moves what stands at `path` (a file or a folder) to a name beside it that nothing has:
// path + suffix, then numbered from 2 when taken. Never over anything, and nothing is
// deleted. The name it went to, or "" when it could not be moved.
std::string MoveAside(const std::string& path, const char* suffix);

// A path as the player's system spells it: the game's "\" separators become "/".
std::string ShownPath(std::string path);
