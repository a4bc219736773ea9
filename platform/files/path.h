// The file layer's path translation: game paths keep the Windows spelling
// ("Data\\Gfx\\Caps.png", cp1251 names); the file system sees UTF-8 with '/'.
// A path that does not exist as spelled is looked up case-insensitively, one
// component at a time (ASCII and Cyrillic letters; an exact match wins).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The native form of a game path. Components that exist in no spelling are kept
// as given, so the result also names files about to be created.
std::string NativePath(const char* path);
std::string NativePath(const std::string& path);

// One spelling of a native path, with no look at the disk: made absolute from the working
// folder, doubled and trailing separators dropped, "." and ".." folded by their letters
// (links are not followed). Two spellings of one path give one clean path.
std::string CleanPath(const std::string& nativePath);

// cp1251 only, '\\' -> '/': no lookup on disk.
std::string TranslatePath(const std::string& path);

// True when two cp1251 names are equal but for the case of their letters.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// Whole-file helpers for the layer (native paths).
bool ReadWholeFile(const std::string& nativePath, std::string& out);

// Opens a native path with open(2)'s flags only when it is a regular file (a link to
// one included), never waiting: a named pipe without a writer would hold a plain open
// for ever, so the open itself does not block and what it opened is checked before it
// is used. A folder, a pipe, a socket or a device gives -1 (errno EISDIR for a folder,
// ENXIO for the others). The descriptor is blocking again and closed on exec.
int OpenRegularFile(const std::string& nativePath, int flags);

// For tests only (crt::SetFileFaults): opens for reading that `refuse` names fail with
// EACCES, as for a file the process may not read. Null: none refused.
void SetReadRefusal(bool (*refuse)(const char* nativePath));

} // namespace platform
