/*
 * Checks whether a game file is present and, when something other than a readable file stands at
 * its path, renames it aside and keeps a note for the player. SetAsideWhatStands tries the
 * not-a-file check first and the readability check only after it. Both checks lead to
 * SetAsideAndNote, which moves the thing with MoveAside and adds a FileSetAside to one list
 * guarded by one mutex. Notes stay until TakeFilesSetAside or TakeFilesSetAsideAt removes them,
 * and FilesSetAsideText turns the taken notes into the player's message.
 */
#include "engine/PathCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win32.h"

namespace {

// What was set aside since the player was last told, noted by the game's thread and by the writer thread's writes again (a folder set aside).
std::mutex g_setAsideLock;
// Notes in the order they were made; SetAsideAndNote keeps at most one unmoved note per path,
// though several moved notes for one path can build up.
std::vector<FileSetAside> g_setAside;

// Callers pass any kind but Missing and File, so the default names every kind besides a folder or
// a pipe.
const char* NameOfKind(crt::PathKind kind)
{
    switch (kind)
    {
    case crt::PathKind::Folder:
        return "a folder";
    case crt::PathKind::Pipe:
        return "a named pipe";
    default:
        return "something that is not a file (a socket or a device)";
    }
}

// Cuts at the last separator of either kind, so "Save\a.dat.unreadable" gives "a.dat.unreadable";
// a path with none comes back whole.
std::string NameInFolder(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Only an ASCII lowercase first letter is raised, so "a folder" becomes "A folder"; other text is
// unchanged.
std::string Capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Three wordings: an unreadable file (moved or not), a thing still in place (present tense, saving
// fails), and a thing moved aside (past tense).
std::string OneFileText(const FileSetAside& file)
{
    if (file.unreadableFile)
        return "The file\n" + ShownPath(file.path) + "\ncould not be read: the game may not open it." +
               (file.aside.empty() ? " It could not be set aside either, so it is left as it is. The game goes on "
                                     "without it."
                                   : " It was set aside as\n" + ShownPath(file.aside) +
                                         "\nand the game goes on without it: a fresh file takes its place.");
    if (file.aside.empty())
        return Capitalised(file.what) + " stands in place of the file\n" + ShownPath(file.path) +
               "\nso the game can neither read it nor save over it, and it could not be set aside. The game goes "
               "on without it; saving there fails until it is moved away.";
    return Capitalised(file.what) + " stood in place of the file\n" + ShownPath(file.path) +
           "\nso the game could neither read it nor save over it. It was set aside as\n" + ShownPath(file.aside) +
           "\nand the game goes on without it: a fresh file takes its place.";
}

}  // namespace

// _findfirst gives -1 when nothing matches; a search it did open must be closed with _findclose.
bool PathIsThere(const std::string& path)
{
    crt::_finddata_t entry{};
    const intptr_t search = crt::_findfirst(path.c_str(), &entry);
    if (search == -1)
        return false;
    crt::_findclose(search);
    return true;
}

// For "x.dat" and ".unreadable" it tries "x.dat.unreadable", then "x.dat.unreadable2" up to
// "...999"; if that last name is also taken, the check below returns "" without renaming, as does
// a failed rename.
std::string MoveAside(const std::string& path, const char* suffix)
{
    std::string name = path + suffix;
    for (int n = 2; GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n)
        name = path + suffix + std::to_string(n);
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES || crt::rename(path.c_str(), name.c_str()) != 0)
        return std::string();
    return name;
}

std::string ShownPath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool PathHoldsAFile(const std::string& path)
{
    return crt::GetPathKind(path.c_str()) == crt::PathKind::File;
}

namespace {

// Moves what stands at `path` aside and keeps the note; a thing that stays where it is
// is noted once until the player is told.
void SetAsideAndNote(const std::string& path, const char* what, bool unreadableFile)
{
    // The rename runs before the lock is taken; only the list is guarded.
    const std::string aside = MoveAside(path, ".unreadable");
    std::lock_guard<std::mutex> hold(g_setAsideLock);
    // Moved at last: the note that it could not be moved is no longer true.
    if (!aside.empty())
        g_setAside.erase(std::remove_if(g_setAside.begin(), g_setAside.end(),
                                        [&](const FileSetAside& file) { return file.aside.empty() && file.path == path; }),
                         g_setAside.end());
    // A failed move whose path already has an unmoved note adds nothing, so repeated checks before
    // the player is told give one note.
    const bool noted = aside.empty() && std::any_of(g_setAside.begin(), g_setAside.end(), [&](const FileSetAside& file) {
                           return file.aside.empty() && file.path == path;
                       });
    if (!noted)
        g_setAside.push_back({path, aside, what, unreadableFile});
}

}  // namespace

bool SetAsideIfNotAFile(const std::string& path)
{
    const crt::PathKind kind = crt::GetPathKind(path.c_str());
    // Nothing there, or a file, leaves nothing to move.
    if (kind == crt::PathKind::Missing || kind == crt::PathKind::File)
        return false;
    SetAsideAndNote(path, NameOfKind(kind), false);
    return true;
}

bool SetAsideIfNotReadable(const std::string& path)
{
    if (crt::GetPathKind(path.c_str()) != crt::PathKind::File)
        return false;
    // Opening and closing at once tests the permission without reading the file.
    if (FILE* f = crt::fopen(path.c_str(), "rb"))
    {
        std::fclose(f);
        return false;
    }
    // Only a refusal is the file's own: a failure of the moment (too many files open,
    // no memory) leaves it where it is.
    if (errno != EACCES && errno != EPERM)
        return false;
    SetAsideAndNote(path, "a file the game may not read", true);
    return true;
}

void SetAsideWhatStands(const char* path)
{
    if (path && !SetAsideIfNotAFile(path))
        SetAsideIfNotReadable(path);
}

std::vector<FileSetAside> TakeFilesSetAside()
{
    std::vector<FileSetAside> taken;
    std::lock_guard<std::mutex> hold(g_setAsideLock);
    // The swap hands over the whole list and leaves it empty in one locked step, so a note made
    // meanwhile lands in this take or the next, never lost.
    taken.swap(g_setAside);
    return taken;
}

std::vector<FileSetAside> TakeFilesSetAsideAt(const std::string& path)
{
    std::vector<FileSetAside> taken;
    std::lock_guard<std::mutex> hold(g_setAsideLock);
    // stable_partition keeps other paths' notes at the front in their order and this path's notes
    // at the back in theirs; the back part is copied out, then erased.
    const auto others = std::stable_partition(g_setAside.begin(), g_setAside.end(),
                                              [&](const FileSetAside& file) { return file.path != path; });
    taken.assign(others, g_setAside.end());
    g_setAside.erase(others, g_setAside.end());
    return taken;
}

std::string TakeFilesSetAsideNotice()
{
    return FilesSetAsideText(TakeFilesSetAside());
}

std::string FilesSetAsideText(const std::vector<FileSetAside>& files)
{
    if (files.empty())
        return std::string();
    if (files.size() == 1)
        return OneFileText(files[0]);
    const bool unreadable = std::any_of(files.begin(), files.end(), [](const FileSetAside& file) {
        return file.unreadableFile;
    });
    // The heading mentions unreadable files when any note is of one; each list entry gives the
    // path, what stood there and only the name it went to.
    std::string text = unreadable ? "Some of the game's files could not be read, or had something else in their "
                                    "place:\n"
                                  : "Some of the game's files had something else in their place, which the game can "
                                    "neither read nor save over:\n";
    for (const FileSetAside& file : files)
    {
        text += "\n" + ShownPath(file.path) + "\n    " + file.what;
        if (!file.aside.empty())
            text += ", set aside as " + NameInFolder(file.aside);
        else
            text += file.unreadableFile ? " that could not be set aside"
                                        : " that could not be set aside: saving there fails until it is moved away";
    }
    return text + "\n\nNothing was deleted. The game goes on without them: a fresh file takes the place of each.";
}
