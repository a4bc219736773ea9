// Inside the file layer: making folders (the test faults' folder refusal asked first), and
// the folders a write makes when it finds them missing (crt::MakeFoldersWhenMissing).
#pragma once

#include <string>

namespace crt {

// mkdir of one folder at a native path, the test faults' folder refusal asked first when
// the folder above it is there. 0 or -1 with errno, as mkdir.
int MakeOneFolder(const std::string& nativePath);

// When the folder of the file at `nativeFile` is one the game writes in and is missing,
// makes it with its missing parents. True when it was made: a write that failed for the
// missing folder may try again.
bool MakeFolderOfFileWhenMissing(const std::string& nativeFile);

} // namespace crt
