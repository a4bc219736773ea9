#include "engine/SaveErrors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/BoxText.h"
#include "engine/Log.h"
#include "engine/PathCheck.h"
#include "platform/crt.h"
#include "platform/win32.h"

namespace {

std::set<std::string> g_reported;
int g_failures = 0;

// The refused saves a box told of last in a folder, and the cause the folder showed then.
struct RefusalTold
{
    int cause = 0;
    std::vector<std::string> paths;
};
std::map<std::string, RefusalTold> g_toldByFolder;

// What the open steps have gathered for their box.
struct SaveStepNotes
{
    int depth = 0;
    std::vector<std::string> refused;   // a disk refused them: full, or not writable
    std::vector<std::string> notAFile;  // something that is not a file stands there
    std::vector<std::string> setAside;  // notes of things moved out of a file's place
    RefusedRetry retry = RefusedRetry::AtTheNextSave;
};
SaveStepNotes g_step;

const char kCaption[] = "Error!";
const char kKeptCaption[] = "Not saved";

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string FirstUpper(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// "a", "a and b", "a, b and c".
std::string JoinedAsAList(const std::vector<std::string>& items)
{
    std::string list;
    for (size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return list;
}

// The files' words, each once, in the order they came.
std::string WordsOfFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> words;
    for (const std::string& path : paths)
    {
        const std::string said = SavedFileWords(path);
        if (std::find(words.begin(), words.end(), said) == words.end())
            words.push_back(said);
    }
    return JoinedAsAList(words);
}

std::string NamesOfFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back(FileNameOf(path));
    return JoinedAsAList(names);
}

std::string FolderOfFile(const std::string& path)
{
    const std::string shown = ShownPath(path);
    const size_t slash = shown.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : shown.substr(0, slash);
}

// The deepest folder holding both, whole names only.
std::string CommonFolder(const std::string& a, const std::string& b)
{
    size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same])
        ++same;
    const bool atEndOfA = same == a.size() && (same == b.size() || b[same] == '/');
    const bool atEndOfB = same == b.size() && same < a.size() && a[same] == '/';
    if (atEndOfA || atEndOfB)
        return a.substr(0, same);
    const size_t slash = a.rfind('/', same);
    return slash == std::string::npos ? "." : slash == 0 ? "/" : a.substr(0, slash);
}

// The folder that holds every file, as the disk holds it, laid on a box's lines.
std::string FolderOfFiles(const std::vector<std::string>& paths)
{
    std::string folder;
    for (size_t i = 0; i < paths.size(); ++i)
        folder = i == 0 ? FolderOfFile(paths[i]) : CommonFolder(folder, FolderOfFile(paths[i]));
    return PathForBox(folder);
}

std::string JoinedParagraphs(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : "\n\n") + text;
    return joined;
}

// Whether a box told of the folder's refusals already: for the cause it shows now, with
// one of the saves that box named still kept in memory (none has landed since).
bool ToldBefore(const std::string& folder, int cause)
{
    const auto told = g_toldByFolder.find(folder);
    if (told == g_toldByFolder.end() || told->second.cause != cause)
        return false;
    const std::vector<std::string>& paths = told->second.paths;
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& path) { return crt::RefusedWriteKept(path.c_str()); });
}

// The refused saves a box is to tell: one whose folder a box told of already goes to the
// log only, so that the player is not told the same again at every file of the folder.
std::vector<std::string> RefusalsToTell(const std::vector<std::string>& refused)
{
    std::vector<std::string> toTell;
    for (const std::string& path : refused)
    {
        const std::string folder = FolderOfFile(path);
        if (!ToldBefore(folder, crt::WriteRefusalAt(folder.c_str())))
            toTell.push_back(path);
        else
            LogText(("The box was not shown again for " + ShownPath(path) +
                     ": its folder refuses saves for the same reason, and what the last box told of is still not saved\n")
                        .c_str());
    }
    return toTell;
}

// The saves a box tells of, by their folders, each with the cause it shows.
void NoteRefusalsTold(const std::vector<std::string>& told)
{
    std::map<std::string, RefusalTold> byFolder;
    for (const std::string& path : told)
    {
        const std::string folder = FolderOfFile(path);
        RefusalTold& refusal = byFolder[folder];
        refusal.cause = crt::WriteRefusalAt(folder.c_str());
        refusal.paths.push_back(path);
    }
    for (auto& refusal : byFolder)
        g_toldByFolder[refusal.first] = std::move(refusal.second);
}

// A save that landed: a refusal after it is news again.
void ForgetToldOnceSaved(const std::string& path)
{
    if (g_toldByFolder.empty())
        return;
    const auto told = g_toldByFolder.find(FolderOfFile(path));
    if (told == g_toldByFolder.end())
        return;
    std::vector<std::string>& paths = told->second.paths;
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

// The box for what the steps gathered, once the outermost has ended.
void ShowWhatTheStepGathered()
{
    std::vector<std::string> texts;
    for (const std::string& notice : g_step.setAside)
        texts.push_back(FitToBox(notice));
    const std::vector<std::string> refused = RefusalsToTell(g_step.refused);
    if (!refused.empty())
    {
        texts.push_back(FitToBox(NotSavedText(refused, false, g_step.retry)));
        NoteRefusalsTold(refused);
    }
    if (!g_step.notAFile.empty())
        texts.push_back(FitToBox(NotSavedText(g_step.notAFile, true)));
    g_step = SaveStepNotes{};
    if (texts.empty())
        return;
    const std::string text = JoinedParagraphs(texts);
    MessageBoxA(nullptr, text.c_str(), kCaption, MB_ICONEXCLAMATION);
}

}  // namespace

CSaveStep::CSaveStep(RefusedRetry retry)
{
    ++g_step.depth;
    if (retry == RefusedRetry::EverySecond)
        g_step.retry = retry;
}

CSaveStep::~CSaveStep()
{
    if (--g_step.depth == 0)
        ShowWhatTheStepGathered();
}

CClosingSaves::CClosingSaves() { ++g_step.depth; }

CClosingSaves::~CClosingSaves()
{
    if (--g_step.depth == 0)
        g_step = SaveStepNotes{};
}

std::string SavedFileWords(const std::string& path)
{
    const std::string name = LowerCase(FileNameOf(path));
    const size_t dot = name.rfind('.');
    const std::string kind = dot == std::string::npos ? "" : name.substr(dot);
    if (name == "quest.sav" || name == "questas1.sav" || name == "questas2.sav")
        return "the quest's progress";
    if (name == "trophies.dat")
        return "the trophies";
    if (name == "options.ini")
        return "the options";
    if (name == "settings.ini")
        return "the player's settings";
    if (kind == ".tbl")
        return "the high scores";
    if (kind == ".bst")
        return "the best results";
    return FileNameOf(path);
}

std::string WhatToDoForRefusal(int cause, const std::string& folder)
{
    // The folder ends its line: a box lays a line that starts with "/" as a path, which
    // would cut the end of a sentence that went on after it.
    switch (cause)
    {
    case 0: return "Free some space on the disk that holds\n" + folder + "\n(or make that folder writable).";
    case EROFS: return "Make the disk that holds\n" + folder + "\nwritable.";
    case ENOSPC:
    case EDQUOT: return "Free some space on the disk that holds this folder:\n" + folder;
    case ENOENT: return "Make the folder\n" + folder + "\nagain.";
    case ENOTDIR: return "Move away the file that stands in place of one of these folders:\n" + folder;
    default: return "Let the game write in this folder:\n" + folder;
    }
}

std::string NotSavedText(const std::vector<std::string>& paths, bool notAFile, RefusedRetry retry)
{
    if (!notAFile)
        return RefusedSavesText(paths, crt::WriteRefusalAt(FolderOfFile(paths.front()).c_str()), retry);
    return FirstUpper(WordsOfFiles(paths)) +
           " could not be saved: something that is not a file (a folder or a named pipe) stands in place of " +
           NamesOfFiles(paths) + " in\n" + FolderOfFiles(paths) +
           "\nand could not be set aside. The game goes on, and saves there again once it is moved away.";
}

std::string RefusedSavesText(const std::vector<std::string>& paths, int cause, RefusedRetry retry)
{
    const std::string why = cause == 0 ? ". The disk may be full, or the folder may not be writable."
                                       : ": " + SystemErrorWords(cause) + ".";
    const std::string when = retry == RefusedRetry::EverySecond ? "every second, at the next save and as it closes."
                                                                : "at the next save and as it closes.";
    return FirstUpper(WordsOfFiles(paths)) + " could not be saved" + why + "\n" +
           WhatToDoForRefusal(cause, FolderOfFiles(paths)) + "\nThe game goes on and tries again " + when;
}

std::string KeptSavesText(const std::vector<std::string>& paths, int cause)
{
    const std::string retry = "Cancel closes the game all the same.";
    if (cause == 0)
        return "The game could not save " + WordsOfFiles(paths) +
               " yet: closing now would lose what is not saved.\nFree some space on the disk that holds\n" +
               FolderOfFiles(paths) + "\n(or make that folder writable), then choose Retry. " + retry;
    return "The game could not save " + WordsOfFiles(paths) + " yet (" + SystemErrorWords(cause) +
           "): closing now would lose what is not saved.\n" + WhatToDoForRefusal(cause, FolderOfFiles(paths)) +
           "\nThen choose Retry. " + retry;
}

std::string SystemErrorWords(int error)
{
    switch (error)
    {
    case EROFS: return "the disk is read-only";
    case EACCES:
    case EPERM: return "the game may not write in that folder";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EEXIST: return "something of that name is already there";
    case ENOENT: return "that folder is missing";
    case ENOTDIR: return "a file stands in place of one of its folders";
    case ENAMETOOLONG: return "the folder's path is too long";
    case EIO: return "the disk could not be written to (an input or output error)";
    case EINVAL: return "the name cannot be a folder's";
    default: return std::string("the system says: ") + std::strerror(error);
    }
}

std::string PlayerNotMadeText(const std::string& name, const std::string& playersFolder, int error)
{
    std::string folder = ShownPath(playersFolder);
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return "A player named " + name + " could not be made: " + SystemErrorWords(error) +
           ".\nThe players' folders are made in\n" + PathForBox(folder) +
           (error == EEXIST || error == EINVAL ? "\nChoose another name." : "\nOnce the game may write there, choose OK again.");
}

void TellWhatWasSetAside(const std::string& saved)
{
    std::vector<FileSetAside> files = TakeFilesSetAsideAt(saved);
    files.erase(std::remove_if(files.begin(), files.end(), [](const FileSetAside& file) { return file.aside.empty(); }),
                files.end());
    const std::string notice = FilesSetAsideText(files);
    if (notice.empty())
        return;
    LogText((notice + "\n").c_str());
    CSaveStep step;
    g_step.setAside.push_back(notice);
}

bool CheckSaved(bool saved, const std::string& path)
{
    CSaveStep step;
    TellWhatWasSetAside(path);
    if (saved)
    {
        g_reported.erase(path);
        ForgetToldOnceSaved(path);
        return true;
    }
    ++g_failures;
    LogText("Error. The file was not saved:");
    LogText(path.c_str());
    LogText("\n");
    if (g_reported.insert(path).second)
        (PathIsThere(path) && !PathHoldsAFile(path) ? g_step.notAFile : g_step.refused).push_back(path);
    return false;
}

namespace {

// The files of `before` that a pass of writes has written: kept no more.
void TellWrittenAtLast(const std::vector<std::string>& before)
{
    const std::vector<std::string> still = crt::RefusedWritePaths();
    for (const std::string& path : before)
        if (std::find(still.begin(), still.end(), path) == still.end())
            LogTextAndStderr(("Saved when the player asked again: " + ShownPath(path) + "\n").c_str());
}

}  // namespace

void AskBeforeLosingKeptSaves(HWND window)
{
    for (std::vector<std::string> kept = crt::RefusedWritePaths(); !kept.empty(); kept = crt::RefusedWritePaths())
    {
        const int cause = crt::WriteRefusalAt(FolderOfFile(kept.front()).c_str());
        const std::string text = FitToBox(KeptSavesText(kept, cause));
        const int answer = MessageBoxA(window, text.c_str(), kKeptCaption, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
        if (platform::StopSignalCame())
        {
            LogText("A stop signal closes the game with saves not written\n");
            return;
        }
        // A box nobody answered keeps the saves kept and is asked again.
        if (answer == 0)
        {
            LogText("Nobody answered the box before losing saves: it is asked again\n");
            continue;
        }
        if (answer != IDRETRY)
        {
            LogText("The player closes the game with saves not written\n");
            return;
        }
        // The saves first: the log's line may take the room the player freed.
        crt::FinishLaterWrites();
        LogText("The player asks to save again\n");
        TellWrittenAtLast(kept);
    }
}

int SaveFailureCount() { return g_failures; }

void ResetSaveFailures()
{
    g_reported.clear();
    g_toldByFolder.clear();
    g_failures = 0;
}
