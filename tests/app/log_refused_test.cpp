// The log on a disk that takes no more (full, or read-only so that the log cannot even be
// opened): every line the log could not take goes to standard error, "End of log" too,
// and what a way out could not save is named before the log's end, in the log and on
// standard error, whichever way the game ends: the close box, SIGTERM, the display lost.
// Each run is a process of its own (a stop for a lost display ends it at once), whose
// standard error the test reads through a pipe.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game_harness.h"
#include "platform/crt.h"
#include "platform/win32.h"

// Named: the test build compiles this file in one unit with the other runs.
namespace log_refused {

namespace {

namespace fs = std::filesystem;

// The final close's word on a file it could not write: it is lost with the process.
const char kStillNotSaved[] = "Not saved (lost when the game ends): ";

enum class WayOut
{
    Close,
    TerminateSignal,
    DisplayLost,
};

// What the log's disk does: takes every line; takes no more from the menus on (a full
// disk: the system writes part of the line that meets the limit); has a folder in the
// log's place, so that no line is ever logged (as on a read-only disk).
enum class LogDisk
{
    Writable,
    FullFromTheMenus,
    NeverOpened,
};

struct Case
{
    const char* name;
    WayOut way;
    LogDisk disk;
};

bool InMenus(GameHarness& h)
{
    return h.Game() && h.Game()->flow.State() == kStateMenus && h.Tick() > 0;
}

// From here on the log's file may not grow: its next write is cut short mid-line, as a
// disk that fills up cuts it, and fails (with no signal) from then on.
void FillTheLogsDisk(GameHarness& h)
{
    std::error_code ec;
    const auto size = fs::file_size(fs::path(h.GameUserFolder()) / "Objects.log", ec);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(ec ? 0 : size + 7), static_cast<rlim_t>(ec ? 0 : size + 7)};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// At the menus: the log's disk as the case has it, and a save of the options a full disk
// refuses (kept in memory); then the way out.
bool AtTheMenus(GameHarness& g, const Case& c)
{
    if (c.disk == LogDisk::FullFromTheMenus)
        FillTheLogsDisk(g);
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    g.Game()->soundOptions.musicVolume = 0.25f;
    g.Game()->SaveSoundOptions();
    switch (c.way)
    {
    case WayOut::Close:
        return true;
    case WayOut::TerminateSignal:
        std::raise(SIGTERM);
        return false;
    case WayOut::DisplayLost:
        platform::EndForLostDisplay();
    }
    return false;
}

// The game run in a process of its own with its standard error on `errorOut`; it ends
// as the way out ends it: a return from the program's entry and exit() (whose handlers
// finish the file layer's writes), or at once after a lost display's save.
[[noreturn]] void RunGame(GameHarness& h, const Case& c, int errorOut)
{
    dup2(errorOut, STDERR_FILENO);
    close(errorOut);
    if (c.disk == LogDisk::NeverOpened)
        fs::create_directories(fs::path(h.GameUserFolder()) / "Objects.log");
    bool left = false;
    h.CloseWhen([&left, &c](GameHarness& g) {
        if (left || !InMenus(g))
            return false;
        left = true;
        return AtTheMenus(g, c);
    });
    std::exit(h.Run(3000));
}

// All that `fd` gives until it closes, for at most two minutes.
std::string ReadAll(int fd)
{
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    return text;
}

std::vector<size_t> Places(const std::string& text, const std::string& what)
{
    std::vector<size_t> at;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        at.push_back(p);
    return at;
}

// What is wrong with one text (the log or standard error): each file the way out could
// not save named once, before "End of log", and nothing of ours after that.
std::string LinesOutOfPlace(const std::string& text, const char* which)
{
    const std::vector<size_t> ends = Places(text, "End of log");
    if (ends.size() != 1)
        return std::string(which) + ": \"End of log\" " + std::to_string(ends.size()) + " times\n";
    const std::vector<size_t> still = Places(text, kStillNotSaved);
    std::string wrong;
    if (still.size() != 1 || text.find("Options.ini", still.front()) == std::string::npos)
        wrong += std::string(which) + ": the options not named once as still not saved\n";
    for (size_t at : still)
        if (at > ends.front())
            wrong += std::string(which) + ": still not saved after \"End of log\"\n";
    return wrong;
}

// What the log and standard error show that they should not, or lack.
std::string WhatIsWrong(const Case& c, int status, const std::string& log, const std::string& err)
{
    std::string wrong;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        wrong += "the game did not end with status 0\n";
    if (c.disk == LogDisk::Writable)
    {
        wrong += LinesOutOfPlace(log, "the log");
        if (Places(err, kStillNotSaved).size() != 1)
            wrong += "standard error: the options not named once as still not saved\n";
    }
    else
        wrong += LinesOutOfPlace(err, "standard error");
    if (c.disk == LogDisk::NeverOpened && err.find(" Begin log\n Ver.1.09 \n") == std::string::npos)
        wrong += "standard error: not the log's first lines\n";
    // The part of a line the full disk took is taken back: the log ends with a whole line.
    if (c.disk == LogDisk::FullFromTheMenus && (log.empty() || log.back() != '\n'))
        wrong += "the log does not end with a whole line\n";
    return wrong.empty() ? wrong : wrong + "--- the log:\n" + log + "\n--- standard error:\n" + err;
}

// Runs the game as the case says in a child process; what was wrong, or "".
std::string LeaveAndLook(const Case& c)
{
    GameHarness h;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t game = fork();
    if (game == 0)
    {
        close(pipeEnds[0]);
        RunGame(h, c, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    const std::string err = ReadAll(pipeEnds[0]);
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(game, &status, WNOHANG) != game)
    {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    return WhatIsWrong(c, status, c.disk == LogDisk::NeverOpened ? std::string() : h.Log(), err);
}

}  // namespace

// Every way out with the log writable, on a full disk and never opened: the lines the log
// could not take are on standard error, the files still not saved named before "End of
// log" in the log or on standard error, and nothing after it (the writes the process's
// exit finishes say nothing more). Each case in a process of its own, where no writer
// thread of an earlier test runs.
TEST(LogRefused, EveryWayOutNamesWhatItCouldNotSaveBeforeTheLogsEndWhereverTheLogGoes)
{
    const Case cases[] = {
        {"the close box, the log written", WayOut::Close, LogDisk::Writable},
        {"the close box, the log's disk full", WayOut::Close, LogDisk::FullFromTheMenus},
        {"the close box, no log", WayOut::Close, LogDisk::NeverOpened},
        {"SIGTERM, the log written", WayOut::TerminateSignal, LogDisk::Writable},
        {"SIGTERM, the log's disk full", WayOut::TerminateSignal, LogDisk::FullFromTheMenus},
        {"SIGTERM, no log", WayOut::TerminateSignal, LogDisk::NeverOpened},
        {"the display lost, the log written", WayOut::DisplayLost, LogDisk::Writable},
        {"the display lost, the log's disk full", WayOut::DisplayLost, LogDisk::FullFromTheMenus},
        {"the display lost, no log", WayOut::DisplayLost, LogDisk::NeverOpened},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                const std::string wrong = LeaveAndLook(c);
                std::fputs(wrong.c_str(), stderr);
                std::_Exit(wrong.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace log_refused
