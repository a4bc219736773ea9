// The game's message boxes in a child process. SDL's box runs a loop of its own until it
// is answered: shown in the game's process it held every stop signal (the session's end
// waited for it), left the game's window unanswered (the window manager marked it "not
// responding") and could not be left from outside. The child is the game's own program,
// started with a private first argument that main() hands here before anything else; it
// reads the box on its standard input (a process's arguments are readable by every user),
// shows SDL's box, made transient for the game's window (so the window manager keeps it
// over that window), and writes the button chosen on its standard output, a pipe the game
// reads while it watches the child itself. The kernel kills the child when the game ends,
// and what SDL forks for the box (its X11 box runs in a process of its own) when the child
// ends. Apart from the other window files: the X11 headers define names (None, Bool,
// Status...) that clash with the layer's own.
#include "platform/win32/box_child.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/log_sink.h"
#include "platform/files/signals_held.h"
#include "platform/win32/api.h"
#include "platform/win32/box_close.h"
#include "platform/win32/sdl_window.h"

extern char** environ;

namespace {

const char kBoxArgument[] = "--orblight-message-box";
// The child's status when SDL could not show the box (no display it can reach).
const int kBoxNotShownStatus = 3;
// The child's status when the process SDL showed the box in was killed: nobody answered.
const int kBoxLostStatus = 4;
// The child's status when it could not become the box's process (no program to run, no
// box read from the game).
const int kBoxNotStartedStatus = 127;
// How often the wait looks at the window, the child and the stop signals, in milliseconds.
const int kBoxWaitSlice = 50;
// A box whose process ends unanswered (killed from outside) is shown again by a new one,
// this many times in all: then in the game's own process, as where no child can start, so
// that a child that dies at once is not started again for ever.
const int kBoxChildStarts = 3;

bool g_boxesInAChild = false;
std::atomic<bool> g_boxesHeldBack{false};
// The game's own name (its first argument), which the box's process takes too.
std::string g_programName = "orblight";

// While set, a process forked from this one ends with it (EndWithTheForkingProcess).
std::atomic<bool> g_forksEndWithUs{false};
std::atomic<pid_t> g_forkingProcess{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a forked child");
// A process it forked (SDL's box) was killed.
std::atomic<bool> g_forkKilled{false};
// The number of the process SDL forked for its box, in memory that process shares with
// this one: it writes it there itself (the fork's caller never learns it), so that a stop
// signal can take the box down. 0 while there is none; null where no such memory was had.
std::atomic<pid_t>* g_forkedBox = nullptr;
static_assert(std::atomic<pid_t>::is_always_lock_free, "shared with a forked process");
// How often a box shown in this process is looked at for a stop signal, in milliseconds.
const int kStopWatchSlice = 20;

const SDL_MessageBoxButtonData kOk[] = {
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
const SDL_MessageBoxButtonData kRetryCancel[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDRETRY, "Retry"},
                                                 {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};

// A box as the game asks its child for it.
struct BoxRequest
{
    UINT type = 0;
    unsigned long parentId = 0;  // the game's X11 window, 0 for none
    std::string caption;
    std::string text;
};

// How a box's child ended.
enum class ChildEnd
{
    Answered,    // it gave the box's button
    Lost,        // it ended (killed) before an answer: the player was asked nothing that counts
    NotShown,    // SDL could not show the box (no display it can reach)
    NotStarted,  // it could not start, or could not become the box's process
    Stopped,     // a stop signal came while it was up
};

// How one slice of a box's wait ended.
enum class SliceEnd
{
    Ready,    // the descriptor can be read
    Passed,   // the slice passed, the window's events pumped
    Stopped,  // a stop signal came
};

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

void NoteTheForkingProcess() { g_forkingProcess.store(getpid()); }

// In a process forked while forks end with us (SDL's X11 box): the kernel kills it when the
// process that forked it ends, and one that ended before this line is not outlived.
void EndWithTheForkingProcess()
{
    if (!g_forksEndWithUs.load())
        return;
    if (g_forkedBox)
        g_forkedBox->store(getpid());
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_forkingProcess.load())
        _exit(kBoxNotShownStatus);
}

void FollowForks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        void* shared = mmap(nullptr, sizeof(std::atomic<pid_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                            -1, 0);
        if (shared != MAP_FAILED)
            g_forkedBox = new (shared) std::atomic<pid_t>(0);
        pthread_atfork(&NoteTheForkingProcess, nullptr, &EndWithTheForkingProcess);
    });
}

// The request on the child's standard input: its four fields, each ended by a zero byte.
std::string RequestBytes(const BoxRequest& request)
{
    std::string bytes = std::to_string(request.type) + '\0' + std::to_string(request.parentId) + '\0';
    return bytes + request.caption + '\0' + request.text + '\0';
}

// The whole request from the game, whose pipe is standard input; false when it is no
// pipe (the program started by hand with the box's argument) or holds no whole request.
bool ReadTheRequest(BoxRequest& request)
{
    struct stat input;
    if (fstat(STDIN_FILENO, &input) != 0 || !S_ISFIFO(input.st_mode))
        return false;
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(STDIN_FILENO, buffer, sizeof buffer)) != 0;)
    {
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            bytes.append(buffer, static_cast<size_t>(n));
    }
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(bytes.substr(start, end - start));
    if (fields.size() != 4 || start != bytes.size())
        return false;
    request.type = static_cast<UINT>(std::strtoul(fields[0].c_str(), nullptr, 10));
    request.parentId = std::strtoul(fields[1].c_str(), nullptr, 10);
    request.caption = fields[2];
    request.text = fields[3];
    return true;
}

// Only the box's own process counts: another child of the game's (a browser it opened)
// killed says nothing of the box.
void NoteAKilledFork(int, siginfo_t* info, void*)
{
    const bool theBox = !g_forkedBox || info->si_pid == g_forkedBox->load();
    if (theBox && (info->si_code == CLD_KILLED || info->si_code == CLD_DUMPED))
        g_forkKilled.store(true);
}

// While a box is shown in this process, a killed box process is noted (NoteAKilledFork);
// the game's own way with its children comes back with the box's end.
class KilledForkWatch
{
public:
    KilledForkWatch()
    {
        g_forkKilled.store(false);
        struct sigaction action{};
        action.sa_sigaction = &NoteAKilledFork;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
        sigaction(SIGCHLD, &action, &m_before);
    }
    ~KilledForkWatch() { sigaction(SIGCHLD, &m_before, nullptr); }
    KilledForkWatch(const KilledForkWatch&) = delete;
    KilledForkWatch& operator=(const KilledForkWatch&) = delete;

private:
    struct sigaction m_before{};
};

// While SDL waits for the process it showed its box in, which no signal ends: a thread of
// its own takes that process down once a stop signal came, and SDL's wait ends with it.
// The process writes its number only once it runs, so the thread looks until the box ends.
// Where SDL could start no process for its box, the box's own loop holds the game's thread:
// the thread asks that box to close instead.
class StopWatch
{
public:
    StopWatch(unsigned long parent, const std::string& caption) : m_closer(parent, caption)
    {
        if (g_forkedBox)
            g_forkedBox->store(0);
        // The thread takes no signal: the box process's end is told to the thread waiting
        // for it, before its wait returns (KilledForkWatch).
        const crt::SignalsHeldBack held;
        try
        {
            m_thread = std::thread([this] { Watch(); });
        }
        catch (const std::system_error&)
        {
        }
    }
    ~StopWatch()
    {
        m_boxUp.store(false);
        if (m_thread.joinable())
            m_thread.join();
        if (g_forkedBox)
            g_forkedBox->store(0);
    }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

private:
    void Watch()
    {
        bool closeAsked = false;
        while (m_boxUp.load())
        {
            const pid_t box = g_forkedBox ? g_forkedBox->load() : 0;
            if (box > 0 && platform::StopSignalCame())
                kill(box, SIGKILL);
            else if (!closeAsked && platform::StopSignalCame())
                closeAsked = m_closer.Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopWatchSlice));
        }
    }

    platform::BoxCloser m_closer;
    std::atomic<bool> m_boxUp{true};
    std::thread m_thread;
};

// SDL's box, shown once in this process: what SDL forks for it goes with this process.
platform::BoxEnd ShowSdlBox(SDL_Window* parent, const std::string& text, const std::string& caption, UINT type,
                            int& button)
{
    FollowForks();
    const platform::SdlBoxLook look = platform::SdlBoxLookOf(type);
    const SDL_MessageBoxData box{look.flags, parent, caption.c_str(), text.c_str(), look.buttonCount, look.buttons,
                                 nullptr};
    const bool before = g_forksEndWithUs.exchange(true);
    int chosen = -1;
    const bool shown = SDL_ShowMessageBox(&box, &chosen) == 0;
    g_forksEndWithUs.store(before);
    // A stop signal takes the box down (its process killed, or the box closed): whatever
    // SDL then says, nobody answered.
    if (platform::StopSignalCame())
        return platform::BoxEnd::Stopped;
    if (shown)
    {
        button = chosen;
        return platform::BoxEnd::Answered;
    }
    // SDL fails alike when it finds no display and when the process it shows its box in
    // is killed: only the first says that nothing was asked.
    return g_forkKilled.load() ? platform::BoxEnd::Lost : platform::BoxEnd::NotShown;
}

// The child's side: the box over the game's window (where it has one).
int ShowTheBox(const BoxRequest& request)
{
    KilledForkWatch watch;
    SDL_Window* parent = nullptr;
    if (request.parentId != 0 && SDL_Init(SDL_INIT_VIDEO) == 0)
        parent = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(request.parentId)));
    int button = -1;
    switch (ShowSdlBox(parent, request.text, request.caption, request.type, button))
    {
    case platform::BoxEnd::Answered:
        break;
    case platform::BoxEnd::Lost:
        return kBoxLostStatus;
    default:
        return kBoxNotShownStatus;
    }
    const std::string said = std::to_string(button) + "\n";
    return write(STDOUT_FILENO, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1;
}

// The program's own file, by which the child is named as the game is ("exe" when run
// through /proc/self/exe).
std::string ProgramPath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return n > 0 && n < static_cast<ssize_t>(sizeof path) ? std::string(path, static_cast<size_t>(n))
                                                          : std::string("/proc/self/exe");
}

// A descriptor moved above standard input, output and error (where a game started with
// one of them closed gets its pipes), for the child's dup2 not to take one for the other.
bool AboveStandardOnes(int& fd)
{
    if (fd > STDERR_FILENO)
        return true;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    fd = moved;
    return moved >= 0;
}

// What becoming the box's process needs, all made before the fork: between the fork and
// the exec the child may only make calls that are safe in a signal handler (another of the
// game's threads may have held the allocator's lock).
struct ChildLaunch
{
    pid_t game;
    int request;  // read end of the request's pipe, for standard input
    int answer;   // write end of the answer's pipe, for standard output
    std::string program;
    char* argv[3];
};

[[noreturn]] void BecomeTheBoxProcess(const ChildLaunch& launch)
{
    // A group of its own, which the game kills whole: what SDL forks for the box is in it.
    setpgid(0, 0);
    // Killed when the game ends, however it ends; a game killed before this line is not
    // outlived either.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != launch.game)
        _exit(kBoxNotStartedStatus);
    if (dup2(launch.request, STDIN_FILENO) < 0 || dup2(launch.answer, STDOUT_FILENO) < 0)
        _exit(kBoxNotStartedStatus);
    // None of the game's files, even one another of its threads opened without
    // close-on-exec.
    close_range(STDERR_FILENO + 1, ~0u, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(launch.program.c_str(), launch.argv, environ);
    // The program's file replaced or removed since the game started: the game's own image.
    execve("/proc/self/exe", launch.argv, environ);
    _exit(kBoxNotStartedStatus);
}

// The box's process, its request already waiting in a pipe on its standard input and its
// answer written into `answerEnd`; 0 when it could not start.
pid_t StartTheChild(int answerEnd, const BoxRequest& request)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return 0;
    // The whole request waits in the pipe before the child starts, so that the game never
    // waits on a child that does not read (a box's text is far below a pipe's 64 KiB).
    const std::string bytes = RequestBytes(request);
    const bool written = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(ends[1]);
    pid_t child = 0;
    if (written && AboveStandardOnes(ends[0]) && fcntl(ends[0], F_SETFL, 0) == 0)
    {
        ChildLaunch launch{getpid(), ends[0], answerEnd, ProgramPath(),
                           {const_cast<char*>(g_programName.c_str()), const_cast<char*>(kBoxArgument), nullptr}};
        child = fork();
        if (child == 0)
            BecomeTheBoxProcess(launch);
        if (child > 0)
            setpgid(child, child);
    }
    if (ends[0] >= 0)
        close(ends[0]);
    return child > 0 ? child : 0;
}

// Whether the game's window was exposed (a box over it gone, or moved) since the last
// look: the exposures are taken, the window's other events left for the game.
bool TakeExposures()
{
    std::vector<SDL_Event> others;
    bool exposed = false;
    SDL_Event events[16];
    for (int got; (got = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT)) > 0;)
        for (int i = 0; i < got; ++i)
        {
            if (events[i].window.event == SDL_WINDOWEVENT_EXPOSED)
                exposed = true;
            else
                others.push_back(events[i]);
        }
    if (!others.empty())
        SDL_PeepEvents(others.data(), static_cast<int>(others.size()), SDL_ADDEVENT, 0, 0);
    return exposed;
}

// One slice of a box's wait: until `fd` can be read (-1 for none) or the slice has passed,
// the game's window pumped then, so that the window manager sees it alive, and shown again
// where something over it (a box gone) left it exposed.
SliceEnd AwaitBoxSlice(int fd)
{
    if (platform::StopSignalCame())
        return SliceEnd::Stopped;
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, kBoxWaitSlice) > 0)
        return SliceEnd::Ready;
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        SDL_PumpEvents();
        platform::DropInputMeantForTheGame();
        if (TakeExposures())
            platform::ShowTheKeptFrame();
    }
    return platform::StopSignalCame() ? SliceEnd::Stopped : SliceEnd::Passed;
}

// Appends what the answer's pipe holds now; false once it is at its end (no writer left).
bool ReadWhatCame(int fd, std::string& said)
{
    char buffer[32];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            said.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            return false;
        else if (errno != EINTR)
            return true;
    }
}

// Whether the child has ended, left unreaped so that its process group stays its own.
bool Ended(pid_t child, siginfo_t& info)
{
    info = siginfo_t{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// A child's end without an answer: killed, or its box's process killed (kBoxLostStatus),
// is a box lost, not one nobody could be asked.
ChildEnd EndOf(const siginfo_t& info)
{
    if (info.si_code == CLD_EXITED && info.si_status == kBoxNotShownStatus)
        return ChildEnd::NotShown;
    if (info.si_code == CLD_EXITED && info.si_status == kBoxNotStartedStatus)
        return ChildEnd::NotStarted;
    return ChildEnd::Lost;
}

// Waits for the child's answer, watching the child itself: the pipe may be held open by
// what it started. A stopped child is waited for until a stop signal.
ChildEnd AwaitTheChild(pid_t child, int answerFd, int& button)
{
    std::string said;
    bool open = true;
    for (;;)
    {
        const SliceEnd slice = AwaitBoxSlice(open ? answerFd : -1);
        if (slice == SliceEnd::Stopped)
            return ChildEnd::Stopped;
        siginfo_t info;
        const bool ended = Ended(child, info);
        // The answer may come with the child's end: read after the end is seen.
        if (open && (slice == SliceEnd::Ready || ended))
            open = ReadWhatCame(answerFd, said);
        if (said.find('\n') != std::string::npos)
        {
            button = std::atoi(said.c_str());
            return ChildEnd::Answered;
        }
        if (ended)
            return EndOf(info);
    }
}

// The box shown once by a child of its own; whatever the end, nothing of the child is left.
ChildEnd ShowInAChild(const BoxRequest& request, int& button)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return ChildEnd::NotStarted;
    pid_t child = 0;
    if (AboveStandardOnes(ends[1]) && fcntl(ends[0], F_SETFL, O_NONBLOCK) == 0)
        child = StartTheChild(ends[1], request);
    if (ends[1] >= 0)
        close(ends[1]);
    if (child == 0)
    {
        close(ends[0]);
        return ChildEnd::NotStarted;
    }
    const ChildEnd end = AwaitTheChild(child, ends[0], button);
    close(ends[0]);
    // Its group goes whole (SDL's box process with it), the child not yet reaped so that
    // the group's number is still its own.
    kill(-child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    return end;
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
    FollowForks();
    if (argc != 2 || std::strcmp(argv[1], kBoxArgument) != 0)
    {
        if (argc > 0 && argv[0] && *argv[0])
            g_programName = argv[0];
        g_boxesInAChild = true;
        return false;
    }
    // What SDL forks to show the box goes with this process.
    g_forksEndWithUs.store(true);
    BoxRequest request;
    status = ReadTheRequest(request) ? ShowTheBox(request) : kBoxNotStartedStatus;
    return true;
}

BoxEnd ShowBoxInThisProcess(SDL_Window* parent, const std::string& text, const std::string& caption, UINT type,
                            int& button)
{
    for (int show = 0; show < kBoxChildStarts; ++show)
    {
        if (StopSignalCame())
            return BoxEnd::Stopped;
        KilledForkWatch killed;
        StopWatch stop(X11WindowOf(parent), caption);
        const BoxEnd end = ShowSdlBox(parent, text, caption, type, button);
        if (end != BoxEnd::Lost)
            return end;
        LogToSink("The box's process ended before the box was answered: the box is shown again\n");
        ShowTheKeptFrame();
    }
    return StopSignalCame() ? BoxEnd::Stopped : BoxEnd::Lost;
}

void HoldBackBoxes() { g_boxesHeldBack.store(true); }

bool BoxesHeldBack() { return g_boxesHeldBack.load() || StopSignalCame(); }

bool AwaitBoxAnswer(int fd)
{
    for (;;)
    {
        switch (AwaitBoxSlice(fd))
        {
        case SliceEnd::Ready:
            return true;
        case SliceEnd::Stopped:
            return false;
        case SliceEnd::Passed:
            break;
        }
    }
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
    if (!g_boxesInAChild)
        return BoxEnd::NoChild;
    const BoxRequest request{type, X11WindowOf(parent), caption, text};
    for (int start = 0; start < kBoxChildStarts && !StopSignalCame(); ++start)
    {
        switch (ShowInAChild(request, button))
        {
        case ChildEnd::Answered:
            return BoxEnd::Answered;
        case ChildEnd::Stopped:
            return BoxEnd::Stopped;
        case ChildEnd::NotShown:
            return StopSignalCame() ? BoxEnd::Stopped : BoxEnd::NotShown;
        case ChildEnd::NotStarted:
            return BoxEnd::NoChild;
        case ChildEnd::Lost:
            LogToSink("The box's process ended before the box was answered: the box is shown again\n");
            ShowTheKeptFrame();
            break;
        }
    }
    return StopSignalCame() ? BoxEnd::Stopped : BoxEnd::NoChild;
}

}  // namespace platform
