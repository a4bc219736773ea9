#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/DataFolders.h"
#include "platform/crt.h"

namespace {
// Never destroyed: objects that log from their destructors may outlive every static
// of this file (an exit() from inside a library ends the program that way).
std::string& g_logPath = *new std::string;
// A line the log could not take turns this on: every line after it goes to standard
// error too, so that the end of a log cut short on a full disk is still seen.
std::atomic<bool> g_alsoOnStderr{false};
std::atomic<bool> g_ended{false};

// The line being logged, piece by piece: what of it only the file has (a line the disk
// takes back is then told whole on standard error), and whether the disk took its start
// back (the rest of it then stays out of the file, so that the next line starts its own).
struct LineState
{
    std::mutex lock;
    std::string notOnStderr;
    bool takenBack = false;
};
LineState& g_line = *new LineState;
}

void SetLogFile(const char* name)
{
    g_logPath = GetUserDataFolder() + (name ? name : "");
    g_alsoOnStderr = false;
    g_ended = false;
    std::lock_guard<std::mutex> hold(g_line.lock);
    g_line.notOnStderr.clear();
    g_line.takenBack = false;
}

std::string GetLogPath()
{
    return g_logPath;
}

void ResetLog()
{
    if (g_logPath.empty())
        return;
    // Written anew rather than emptied in place: a log left unreadable or unwritable to
    // its owner is theirs to read and write again, its other permissions kept. A log
    // that cannot be started anew (a full or read-only disk) is not one to trust.
    if (!crt::WriteFileAtomic(g_logPath.c_str(), "", 0))
        g_alsoOnStderr = true;
}

namespace {

// The game joins its paths with backslashes onto folders the system spells with
// slashes; the log shows every path one way, with slashes. (No message the game logs
// has a backslash of its own, and a player's name cannot hold one.)
std::string ShownInLog(const char* text)
{
    std::string shown = text ? text : "(null)";
    std::replace(shown.begin(), shown.end(), '\\', '/');
    return shown;
}

// What of a piece of the line goes to the file: none of a line whose start the disk took
// back, until that line ends.
std::string ForTheFile(const std::string& piece)
{
    if (!g_line.takenBack)
        return piece;
    const size_t end = piece.find('\n');
    if (end == std::string::npos)
        return std::string();
    g_line.takenBack = false;
    return piece.substr(end + 1);
}

// False when the disk did not take the piece. A piece it takes only part of is taken back
// by the file layer with the start of its line, so that the log on disk always ends with a
// whole line, and the rest of that line stays out of the file.
bool AppendToFile(const std::string& piece)
{
    const std::string text = ForTheFile(piece);
    if (text.empty() || crt::AppendLines(g_logPath.c_str(), text.data(), text.size()))
        return true;
    g_line.takenBack = text.back() != '\n';
    return false;
}

// The part of the line after its last line end, or all of it.
void KeepUnfinishedLine(std::string& line)
{
    const size_t end = line.rfind('\n');
    if (end != std::string::npos)
        line.erase(0, end + 1);
}

void Append(const std::string& piece, bool stderrToo)
{
    if (g_ended)
        return;
    std::lock_guard<std::mutex> hold(g_line.lock);
    if (!g_logPath.empty() && !AppendToFile(piece))
        g_alsoOnStderr = true;
    if (!stderrToo && !g_alsoOnStderr)
    {
        g_line.notOnStderr += piece;
        return KeepUnfinishedLine(g_line.notOnStderr);
    }
    // The pieces of the line the file alone had first: standard error shows the line whole.
    const std::string shown = g_line.notOnStderr + piece;
    g_line.notOnStderr.clear();
    std::fputs(shown.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void LogText(const char* text)
{
    Append(" " + ShownInLog(text), false);
}

void LogTextAndStderr(const char* text)
{
    Append(" " + ShownInLog(text), true);
}

void LogInt(int32_t value)
{
    Append(" " + std::to_string(value) + " ", false);
}

void EndLog()
{
    LogText("End of log\n");
    g_ended = true;
}
