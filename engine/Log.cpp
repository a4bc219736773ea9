#include "engine/Log.h"

#include <algorithm>
#include <string>

#include "engine/DataFolders.h"
#include "platform/crt.h"

namespace {
// Never destroyed: objects that log from their destructors may outlive every static
// of this file (an exit() from inside a library ends the program that way).
std::string& g_logPath = *new std::string;
}

void SetLogFile(const char* name)
{
    g_logPath = GetUserDataFolder() + (name ? name : "");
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
    // its owner is theirs to read and write again, its other permissions kept.
    crt::WriteFileAtomic(g_logPath.c_str(), "", 0);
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

} // namespace

void LogText(const char* text)
{
    if (g_logPath.empty())
        return;
    if (FILE* f = crt::fopen(g_logPath.c_str(), "a"))
    {
        std::fprintf(f, " %s", ShownInLog(text).c_str());
        std::fclose(f);
    }
}

void LogInt(int32_t value)
{
    if (g_logPath.empty())
        return;
    if (FILE* f = crt::fopen(g_logPath.c_str(), "a"))
    {
        std::fprintf(f, " %d ", int(value));
        std::fclose(f);
    }
}
