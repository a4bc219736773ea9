// The game's message boxes in a child process. SDL's box runs a loop of its own until it
// is answered: shown in the game's process it held every stop signal (the session's end
// waited for it), left the game's window unanswered (the window manager marked it "not
// responding") and could not be left from outside. The child is the game's own program,
// started with a private first argument that main() hands here before anything else; it
// shows SDL's box, made transient for the game's window (so the window manager keeps it
// over that window), and writes the button chosen on its standard output, a pipe the game
// waits on. Apart from the other window files: the X11 headers define names (None, Bool,
// Status...) that clash with the layer's own.
#include "platform/win32/box_child.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/api.h"

extern char** environ;

namespace {

const char kBoxArgument[] = "--orblight-message-box";
// The child's status when SDL could not show the box (no display it can reach).
const int kBoxNotShownStatus = 3;
// How often the wait looks at the window and the stop signals, in milliseconds.
const int kBoxWaitSlice = 50;

bool g_boxesInAChild = false;
std::atomic<bool> g_boxesHeldBack{false};

const SDL_MessageBoxButtonData kOk[] = {
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
const SDL_MessageBoxButtonData kRetryCancel[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDRETRY, "Retry"},
                                                 {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};

// The X11 window behind an SDL window, 0 under another video driver.
unsigned long X11WindowOf(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#else
    (void)window;
#endif
    return 0;
}

// The child and what SDL may start for its box go as soon as the game's process has gone
// (killed), rather than leave a box that answers nobody.
void EndWithTheGame()
{
    const pid_t game = getppid();
    std::thread([game] {
        while (getppid() == game)
            SDL_Delay(200);
        kill(0, SIGKILL);
    }).detach();
}

// The child's side: the box over the game's window (given by its X11 id, 0 for none).
int ShowTheBox(const char* caption, const char* text, UINT type, unsigned long parentId)
{
    EndWithTheGame();
    SDL_Window* parent = nullptr;
    if (parentId != 0 && SDL_Init(SDL_INIT_VIDEO) == 0)
        parent = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(parentId)));
    const platform::SdlBoxLook look = platform::SdlBoxLookOf(type);
    const SDL_MessageBoxData box{look.flags, parent, caption, text, look.buttonCount, look.buttons, nullptr};
    int button = -1;
    if (SDL_ShowMessageBox(&box, &button) != 0)
        return kBoxNotShownStatus;
    const std::string said = std::to_string(button) + "\n";
    return write(STDOUT_FILENO, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1;
}

// Everything the child writes until it closes its end; false when a stop signal came first.
bool ReadTheAnswer(int fd, std::string& said)
{
    char buffer[32];
    while (platform::AwaitBoxAnswer(fd))
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            said.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            return true;
    }
    return false;
}

// The child started with the box's arguments, its standard output on `answerEnd`, in a
// process group of its own (what SDL starts for the box goes with it); 0 when it could not
// start.
pid_t StartTheChild(int answerEnd, const std::string& text, const std::string& caption, UINT type,
                    unsigned long parentId)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    posix_spawn_file_actions_adddup2(&actions, answerEnd, STDOUT_FILENO);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const std::string typeText = std::to_string(type);
    const std::string parentText = std::to_string(parentId);
    char* const argv[] = {const_cast<char*>("orblight"),       const_cast<char*>(kBoxArgument),
                          const_cast<char*>(caption.c_str()),  const_cast<char*>(text.c_str()),
                          const_cast<char*>(typeText.c_str()), const_cast<char*>(parentText.c_str()),
                          nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", &actions, &attributes, argv, environ) != 0)
        child = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

}  // namespace

namespace platform {

SdlBoxLook SdlBoxLookOf(UINT type)
{
    const Uint32 flags = (type & 0xF0u) == MB_ICONHAND          ? SDL_MESSAGEBOX_ERROR
                         : (type & 0xF0u) == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                                : SDL_MESSAGEBOX_INFORMATION;
    if ((type & MB_TYPEMASK) == MB_RETRYCANCEL)
        return SdlBoxLook{flags, 2, kRetryCancel};
    return SdlBoxLook{flags, 1, kOk};
}

bool ShowBoxWhenAsked(int argc, char** argv, int& status)
{
    if (argc < 6 || std::strcmp(argv[1], kBoxArgument) != 0)
    {
        g_boxesInAChild = true;
        return false;
    }
    status = ShowTheBox(argv[2], argv[3], static_cast<UINT>(std::strtoul(argv[4], nullptr, 10)),
                        std::strtoul(argv[5], nullptr, 10));
    return true;
}

void HoldBackBoxes() { g_boxesHeldBack.store(true); }

bool BoxesHeldBack() { return g_boxesHeldBack.load() || StopSignalCame(); }

bool AwaitBoxAnswer(int fd)
{
    while (!StopSignalCame())
    {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, kBoxWaitSlice) > 0)
            return true;
        // The window manager pings the window (the "not responding" mark), which the pump
        // answers; clicks and keys meant for the game wait for no box (their releases do).
        if (SDL_WasInit(SDL_INIT_VIDEO))
        {
            SDL_PumpEvents();
            DropInputMeantForTheGame();
        }
    }
    return false;
}

void DropInputMeantForTheGame()
{
    std::vector<SDL_Event> releases;
    SDL_Event events[64];
    for (int got; (got = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_MULTIGESTURE)) > 0;)
        for (int i = 0; i < got; ++i)
            if (events[i].type == SDL_KEYUP || events[i].type == SDL_MOUSEBUTTONUP)
                releases.push_back(events[i]);
    if (!releases.empty())
        SDL_PeepEvents(releases.data(), static_cast<int>(releases.size()), SDL_ADDEVENT, 0, 0);
}

BoxEnd ShowBoxInChild(SDL_Window* parent, const std::string& text, const std::string& caption, UINT type,
                      int& button)
{
    int ends[2];
    if (!g_boxesInAChild || pipe2(ends, O_CLOEXEC) != 0)
        return BoxEnd::NoChild;
    const pid_t child = StartTheChild(ends[1], text, caption, type, X11WindowOf(parent));
    close(ends[1]);
    if (child == 0)
    {
        close(ends[0]);
        return BoxEnd::NoChild;
    }
    std::string said;
    const bool answered = ReadTheAnswer(ends[0], said);
    close(ends[0]);
    if (!answered)
        kill(-child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!answered)
        return BoxEnd::Stopped;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.empty())
        return StopSignalCame() ? BoxEnd::Stopped : BoxEnd::NotShown;
    button = std::atoi(said.c_str());
    return BoxEnd::Answered;
}

}  // namespace platform
