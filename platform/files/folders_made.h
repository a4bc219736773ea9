// Inside the file layer: making folders (the test faults' folder refusal asked first), and
// the folders a write makes when it finds them missing (crt::MakeFoldersWhenMissing).
#pragma once

#include <string>

namespace crt {

// The per-user data folder: $XDG_DATA_HOME when it names an absolute folder, else
// $HOME/.local/share, in one clean spelling; "" when neither can be had.
std::string DataHome();

// The mode a folder the game makes is asked with: the per-user data folder itself is
// its owner's alone (0700, as the base directory rule asks of it), every other folder
// as the umask leaves it (0777).
unsigned NewFolderMode(const std::string& nativePath);

// mkdir of one folder at a native path (with NewFolderMode), the test faults' folder
// refusal asked first when the folder above it is there. 0 or -1 with errno, as mkdir.
int MakeOneFolder(const std::string& nativePath);

// When the folder of the file at `nativeFile` is one the game writes in and is missing,
// makes it with its missing parents. True when it was made: a write that failed for the
// missing folder may try again.
bool MakeFolderOfFileWhenMissing(const std::string& nativeFile);

} // namespace crt
