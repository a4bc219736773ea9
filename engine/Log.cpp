#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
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
}

void SetLogFile(const char* name)
{
    g_logPath = GetUserDataFolder() + (name ? name : "");
    g_alsoOnStderr = false;
    g_ended = false;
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

// True when the whole line reached the file. The stream is unbuffered, so that a
// write the disk refuses fails here, at its own line, rather than at a later flush
// with part of a line written.
bool AppendToFile(const std::string& line)
{
    FILE* f = crt::fopen(g_logPath.c_str(), "a");
    if (!f)
        return false;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const bool written = std::fputs(line.c_str(), f) >= 0 && std::fflush(f) == 0;
    return std::fclose(f) == 0 && written;
}

void Append(const std::string& line, bool stderrToo)
{
    if (g_ended)
        return;
    if (!g_logPath.empty() && !AppendToFile(line))
        g_alsoOnStderr = true;
    if (stderrToo || g_alsoOnStderr)
    {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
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
