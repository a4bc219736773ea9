#include "engine/SaveErrors.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/Log.h"
#include "engine/PathCheck.h"
#include "platform/win32.h"

namespace {

std::set<std::string> g_reported;
int g_failures = 0;

const char kCaption[] = "Error!";
const char kText[] =
    "Your progress could not be saved to\n%s\n\n"
    "The disk may be full or the folder may not be writable. The game goes on and "
    "tries again at the next save.";
// A folder (or a pipe) in the file's place that could not be moved aside: no disk
// space would help.
const char kNotAFileText[] =
    "Your progress could not be saved to\n%s\n\n"
    "Something that is not a file (a folder or a named pipe) stands there in its place "
    "and could not be set aside. The game goes on, and saves there again once it is "
    "moved away.";

}  // namespace

void TellWhatWasSetAside(const std::string& saved)
{
    std::vector<FileSetAside> files = TakeFilesSetAsideAt(saved);
    files.erase(std::remove_if(files.begin(), files.end(), [](const FileSetAside& file) { return file.aside.empty(); }),
                files.end());
    const std::string notice = FilesSetAsideText(files);
    if (notice.empty())
        return;
    LogText((notice + "\n").c_str());
    MessageBoxA(nullptr, notice.c_str(), kCaption, MB_ICONEXCLAMATION);
}

bool CheckSaved(bool saved, const std::string& path)
{
    TellWhatWasSetAside(path);
    if (saved)
    {
        g_reported.erase(path);
        return true;
    }
    ++g_failures;
    LogText("Error. The file was not saved:");
    LogText(path.c_str());
    LogText("\n");
    if (g_reported.insert(path).second)
    {
        // The path goes in as a value, never read as a format, spelt as the system
        // names it: the game's own "\" separators become "/".
        std::string shown = path;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        std::string text = PathIsThere(path) && !PathHoldsAFile(path) ? kNotAFileText : kText;
        text.replace(text.find("%s"), 2, shown);
        MessageBoxA(nullptr, text.c_str(), kCaption, MB_ICONEXCLAMATION);
    }
    return false;
}

int SaveFailureCount() { return g_failures; }

void ResetSaveFailures()
{
    g_reported.clear();
    g_failures = 0;
}
