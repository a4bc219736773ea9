// Whether a player's file is there at all. Loaders that fail tell "missing" (a first
// start, nothing to say) from "there but unreadable" (damaged, a folder in its place,
// no permission), which the player is told about.
#pragma once

#include <string>

// True when a file or folder stands at the path, whether or not it can be read.
bool PathIsThere(const std::string& path);
