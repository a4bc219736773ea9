// Single-instance lock, GUIDs, the timer and the headless message box.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "platform/win32/window_internal.h"

namespace fs = std::filesystem;

namespace {

// Points $XDG_RUNTIME_DIR at a fresh folder for the test's life.
class ScopedRuntimeDir
{
public:
    ScopedRuntimeDir()
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        char pattern[] = "/tmp/orb-lock-XXXXXX";
        dir_ = mkdtemp(pattern);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    ~ScopedRuntimeDir()
    {
        if (hadOld_)
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const std::string& Path() const { return dir_; }

private:
    std::string dir_;
    std::string old_;
    bool hadOld_ = false;
};

// Runs CreateMutexA in a child process; returns the child's GetLastError().
int LastErrorInChild(const char* name)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        CreateMutexA(nullptr, TRUE, name);
        _exit(GetLastError() == ERROR_ALREADY_EXISTS ? 183 : static_cast<int>(GetLastError()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char kLockName[] = "OrblightCopyCheckMutex32545";

TEST(Win32Lock, SecondInstanceIsRefusedUntilTheFirstLetsGo)
{
    ScopedRuntimeDir runtime;
    // Nobody holds it: another process gets it (and lets go when it exits).
    EXPECT_EQ(LastErrorInChild(kLockName), 0);

    HANDLE first = CreateMutexA(nullptr, TRUE, kLockName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(runtime.Path() + "/" + kLockName + ".lock"));

    // A second process, and a second open in this one, both find it taken.
    EXPECT_EQ(LastErrorInChild(kLockName), 183);
    HANDLE second = CreateMutexA(nullptr, TRUE, kLockName);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Another name is another lock.
    HANDLE other = CreateMutexA(nullptr, TRUE, "SomeOtherMutex");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_TRUE(CloseHandle(second));
    EXPECT_EQ(LastErrorInChild(kLockName), 183);  // the refused handle held nothing
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_EQ(LastErrorInChild(kLockName), 0);
    EXPECT_TRUE(CloseHandle(other));
    EXPECT_FALSE(CloseHandle(first));
}

// Without a runtime folder the lock and its socket stand in /tmp, and go with the holder.
TEST(Win32Lock, FallsBackToTmpWithoutARuntimeFolder)
{
    ScopedRuntimeDir runtime;
    setenv("XDG_RUNTIME_DIR", (runtime.Path() + "/missing").c_str(), 1);
    std::string name = "OrblightLockFallback" + std::to_string(getpid());
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(h, nullptr);
    const std::string path = "/tmp/" + name + "-" + std::to_string(getuid());
    EXPECT_TRUE(fs::exists(path + ".lock"));
    EXPECT_TRUE(fs::is_socket(path + ".show"));
    EXPECT_EQ(LastErrorInChild(name.c_str()), 183);
    CloseHandle(h);
    EXPECT_FALSE(fs::exists(path + ".lock"));
    EXPECT_FALSE(fs::exists(path + ".show"));
}

// Asks, from another process, the lock's holder to show its window; the exit code says
// whether anybody listened (1) or not (0).
int AskInChild(const char* name)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(platform::AskMutexOwnerToShowWindow(name) ? 1 : 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Win32Lock, ACopyFindingTheLockTakenAsksTheHolderToShowItsWindow)
{
    ScopedRuntimeDir runtime;
    const std::string socket = runtime.Path() + "/" + kLockName + ".show";
    EXPECT_EQ(AskInChild(kLockName), 0);  // nobody runs
    EXPECT_FALSE(platform::TakeShowRequest());

    HANDLE first = CreateMutexA(nullptr, TRUE, kLockName);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(socket));
    EXPECT_FALSE(platform::TakeShowRequest());
    EXPECT_EQ(AskInChild(kLockName), 1);
    EXPECT_EQ(AskInChild(kLockName), 1);
    EXPECT_TRUE(platform::TakeShowRequest());   // two requests, one answer
    EXPECT_FALSE(platform::TakeShowRequest());  // and then nothing more

    // Letting go stops listening before the lock opens to the next holder.
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(fs::exists(socket));
    EXPECT_EQ(AskInChild(kLockName), 0);
}

// The sockets in /tmp this process listens on, found from its own descriptors (another
// test's game may listen in /tmp meanwhile).
std::vector<std::string> OwnSocketsInTmp()
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    {
        sockaddr_un address{};
        socklen_t size = sizeof(address);
        const int fd = std::atoi(entry.path().filename().c_str());
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 && address.sun_family == AF_UNIX &&
            std::strncmp(address.sun_path, "/tmp/", 5) == 0)
            found.push_back(address.sun_path);
    }
    return found;
}

// A runtime folder too deep for a socket's address (a long home, a test's scratch folder):
// the show requests go through /tmp's socket, and a second copy still reaches the first.
// The socket goes with the lock.
TEST(Win32Lock, ARuntimeFolderTooDeepForASocketStillCarriesTheShowRequests)
{
    ScopedRuntimeDir runtime;
    const std::string deep = runtime.Path() + "/" + std::string(100, 'd');
    ASSERT_TRUE(fs::create_directory(deep));
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    const std::string prefix = "/tmp/" + std::string(kLockName) + "-" + std::to_string(getuid()) + "-";

    HANDLE first = CreateMutexA(nullptr, TRUE, kLockName);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(deep + "/" + kLockName + ".lock")) << "the lock stays in the runtime folder";
    const std::vector<std::string> sockets = OwnSocketsInTmp();
    ASSERT_EQ(1u, sockets.size());
    EXPECT_EQ(0u, sockets[0].rfind(prefix, 0)) << sockets[0];
    EXPECT_TRUE(fs::is_socket(sockets[0]));
    EXPECT_EQ(AskInChild(kLockName), 1);
    EXPECT_TRUE(platform::TakeShowRequest());

    // A game of another runtime folder as deep listens on a socket of its own.
    const std::string other = runtime.Path() + "/" + std::string(101, 'e');
    ASSERT_TRUE(fs::create_directory(other));
    setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
    EXPECT_EQ(AskInChild(kLockName), 0) << "nobody listens for that folder";
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(fs::exists(sockets[0])) << "the socket in /tmp outlived its holder";
    EXPECT_FALSE(fs::exists(deep + "/" + kLockName + ".lock"));
}

TEST(Win32Lock, AHolderThatDiedLeavesNoListenerAndTheNextOneListensAgain)
{
    ScopedRuntimeDir runtime;
    const std::string socket = runtime.Path() + "/" + kLockName + ".show";
    pid_t pid = fork();
    if (pid == 0)
    {
        CreateMutexA(nullptr, TRUE, kLockName);
        _exit(0);  // dies holding it: the socket file stays behind
    }
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_FALSE(platform::AskMutexOwnerToShowWindow(kLockName));

    HANDLE next = CreateMutexA(nullptr, TRUE, kLockName);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(AskInChild(kLockName), 1);
    EXPECT_TRUE(platform::TakeShowRequest());
    CloseHandle(next);
}

// Fills the queue of the socket at the path with requests until it takes no more; false
// when it never filled. Each request comes from a socket of its own, so that only the
// queue's length stops them, as it stops a second copy's one request.
bool FillTheQueue(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    for (int sent = 0; sent < 100000; ++sent)
    {
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const char request = 'S';
        const ssize_t rc = sendto(fd, &request, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
                                  sizeof(address));
        const int error = errno;
        close(fd);
        if (rc != 1)
            return error == EAGAIN;
    }
    return false;
}

// A holder whose queue is full (its frame slow to come on a busy machine) still hears a
// second copy once it drains the queue; one that never does has the copy name its socket
// and the reason on standard error.
TEST(Win32Lock, ACopyAsksAgainWhileTheHoldersQueueIsFullAndNamesWhyItGaveUp)
{
    ScopedRuntimeDir runtime;
    const std::string socket = runtime.Path() + "/" + kLockName + ".show";
    HANDLE first = CreateMutexA(nullptr, TRUE, kLockName);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);

    ASSERT_TRUE(FillTheQueue(socket));
    std::thread drain([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform::TakeShowRequest();
    });
    EXPECT_TRUE(platform::AskMutexOwnerToShowWindow(kLockName)) << "the request was not sent again";
    drain.join();
    EXPECT_TRUE(platform::TakeShowRequest()) << "the request sent again is not in the queue";

    ASSERT_TRUE(FillTheQueue(socket));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::AskMutexOwnerToShowWindow(kLockName));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find(socket)) << said;
    EXPECT_NE(std::string::npos, said.find(std::strerror(EAGAIN))) << said;
    CloseHandle(first);
}

// A runtime folder too deep for a socket's address, and the files the holder of the game's
// lock puts down: the lock in that folder and the show requests' socket in /tmp, learnt
// from the lock taken and let go here.
class DeepLockFiles
{
public:
    DeepLockFiles() : deep_(runtime_.Path() + "/" + std::string(100, 'd'))
    {
        fs::create_directory(deep_);
        setenv("XDG_RUNTIME_DIR", deep_.c_str(), 1);
        lock_ = deep_ + "/" + kLockName + ".lock";
        HANDLE held = CreateMutexA(nullptr, TRUE, kLockName);
        const std::vector<std::string> sockets = OwnSocketsInTmp();
        if (!sockets.empty())
            socket_ = sockets[0];
        CloseHandle(held);
    }
    bool Learnt() const { return !socket_.empty() && !Left(); }
    // Whether either file is there.
    bool Left() const { return fs::exists(lock_) || fs::exists(socket_); }
    bool Whole() const { return fs::exists(lock_) && fs::is_socket(socket_); }

private:
    ScopedRuntimeDir runtime_;
    std::string deep_;
    std::string lock_;
    std::string socket_;
};

// A process forked from the holder, closing its copy of the handle and ending as an exit()
// would end it, leaves the holder's files alone; a holder that ends through exit() with
// its handle still open (an exit() inside a library) lets go all the same.
TEST(Win32Lock, TheHoldersFilesGoAtItsExitButNotWithAForkOfIt)
{
    DeepLockFiles files;
    ASSERT_TRUE(files.Learnt());

    HANDLE held = CreateMutexA(nullptr, TRUE, kLockName);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    const pid_t fork = ::fork();
    if (fork == 0)
    {
        CloseHandle(held);
        platform::LetGoOfMutexes();
        _exit(0);
    }
    waitpid(fork, nullptr, 0);
    EXPECT_TRUE(files.Whole()) << "a fork of the holder removed its files";
    EXPECT_EQ(AskInChild(kLockName), 1);
    EXPECT_TRUE(platform::TakeShowRequest());
    CloseHandle(held);

    // In a process of its own: a fork's exit would run this process's exit handlers too.
    const std::string holder = std::string(ORB_LOCK_HOLDER) + " " + kLockName;
    EXPECT_EQ(0, std::system(holder.c_str())) << "the holder did not hold the lock";
    EXPECT_FALSE(files.Left()) << "a holder's exit() left its files";
}

// Starts and ends the lock's copies in a row; the number of starts at which this process
// held the lock while another did.
int StartsHeldTogether(const std::string& held, int starts)
{
    int together = 0;
    for (int start = 0; start < starts; ++start)
    {
        HANDLE handle = CreateMutexA(nullptr, TRUE, kLockName);
        // The holder marks its hold with a folder only one process can make.
        if (GetLastError() == ERROR_SUCCESS)
        {
            if (mkdir(held.c_str(), 0700) == 0)
            {
                sched_yield();
                rmdir(held.c_str());
            }
            else
                ++together;
        }
        CloseHandle(handle);
    }
    return together;
}

// Copies starting and ending over and over at once never hold the lock together: one that
// opened the lock file just before its holder removed it takes no lock on the removed file.
TEST(Win32Lock, CopiesComingAndGoingAtOnceNeverHoldTheLockTogether)
{
    ScopedRuntimeDir runtime;
    const int kCopies = 4;
    // The copies wait for the pipe to close, so that they all start at once.
    int go[2];
    ASSERT_EQ(0, pipe(go));
    std::vector<pid_t> copies;
    for (int copy = 0; copy < kCopies; ++copy)
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(go[1]);
            char none;
            (void)!read(go[0], &none, 1);
            _exit(StartsHeldTogether(runtime.Path() + "/held", 2000) == 0 ? 0 : 1);
        }
        copies.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (const pid_t pid : copies)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "two copies held the lock together";
    }
}

TEST(Win32Guid, RandomVersionFourIdentifiers)
{
    GUID a{}, b{};
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(std::memcmp(&a, &b, sizeof(GUID)), 0);
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
    EXPECT_EQ(CoCreateGuid(nullptr), E_FAIL);
    EXPECT_EQ(SetNamedSecurityInfoA(const_cast<char*>("x"), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
}

TEST(Win32Time, TimerCapsAndMonotonicMilliseconds)
{
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(timeBeginPeriod(caps.wPeriodMin), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOERROR);
    DWORD t0 = timeGetTime();
    Sleep(2);
    DWORD t1 = timeGetTime();
    EXPECT_GE(static_cast<DWORD>(t1 - t0), 2u);
}

DWORD g_paused = 0;
void RecordPause(DWORD milliseconds) { g_paused += milliseconds; }

// A run that drives its own clock takes Sleep's pauses without the wall clock: a
// minute's sleep returns at once, and the handler hears every pause.
TEST(Win32Time, SleepGoesToTheHandlerWhileOneIsSet)
{
    g_paused = 0;
    platform::SetSleepHandler(&RecordPause);
    Sleep(60000);
    Sleep(1);
    platform::SetSleepHandler(nullptr);
    EXPECT_EQ(60001u, g_paused);
    Sleep(1);
    EXPECT_EQ(60001u, g_paused);
}

std::string g_logged;
void CaptureLog(const char* text) { g_logged += text; }

TEST(Win32MessageBox, HeadlessBoxGoesToStderrAndTheLog)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    g_logged.clear();
    platform::SetLogSink(CaptureLog);
    testing::internal::CaptureStderr();
    // "Ошибка" in cp1251: the log keeps the bytes, standard error shows UTF-8.
    int r = MessageBoxA(nullptr, "Unable to create Direct3D object!", "\xCE\xF8\xE8\xE1\xEA\xE0",
                        MB_ICONHAND);
    std::string err = testing::internal::GetCapturedStderr();
    platform::SetLogSink(nullptr);
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(err, "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0: Unable to create Direct3D object!\n");
    EXPECT_EQ(g_logged, "\xCE\xF8\xE8\xE1\xEA\xE0: Unable to create Direct3D object!\n");
}

int AnswerRetry(const char*, const char*, UINT) { return IDRETRY; }

// A headless box nobody answers gives the answer that changes nothing; a test's answerer
// is asked instead when there is one.
TEST(Win32MessageBox, AHeadlessBoxGivesTheAnswerThatChangesNothingOrTheTests)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    const struct
    {
        UINT type;
        int (*answerer)(const char*, const char*, UINT);
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, nullptr, IDOK},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, nullptr, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, &AnswerRetry, IDRETRY},
    };
    for (const auto& c : cases)
    {
        platform::SetMessageBoxAnswerer(c.answerer);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.answer, MessageBoxA(nullptr, "Try again?", "Not saved", c.type)) << c.type;
        EXPECT_EQ("Not saved: Try again?\n", testing::internal::GetCapturedStderr());
    }
    platform::SetMessageBoxAnswerer(nullptr);
}

}  // namespace

namespace {

// A save at the display's loss that never finishes, or that the session's SIGHUP and
// SIGTERM meet half-way, as the display-lost handler of a child process.
void StuckSave()
{
    for (;;)
        pause();
}

void SaveMetBySignals()
{
    kill(getpid(), SIGHUP);
    kill(getpid(), SIGTERM);
    kill(getpid(), SIGQUIT);
    kill(getpid(), SIGPIPE);
}

// Runs the end for a lost display in a child with `save` as its handler; the child's
// wait status, or -1 when it has not ended within `seconds`.
int EndChildForLostDisplay(void (*save)(), int seconds)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // As in the game, which holds its lock and whose window routes its stop signals
        // to the close by then.
        CreateMutexA(nullptr, TRUE, kLockName);
        platform::RouteStopSignalsToClose();
        platform::SetDisplayLostHandler(save);
        platform::EndForLostDisplay();
    }
    int status = 0;
    for (int i = 0; i < seconds * 10; ++i)
    {
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        usleep(100 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

}  // namespace

// However the save at a lost display goes, the process ends, with status 0 and not by a
// signal, within a few seconds, and its lock and the socket in /tmp go with it.
TEST(DisplayLoss, TheEndIsQuickAndCleanWhateverTheSaveMeets)
{
    DeepLockFiles files;
    ASSERT_TRUE(files.Learnt());
    const struct
    {
        const char* name;
        void (*save)();
    } cases[] = {{"a save that never finishes", &StuckSave}, {"stop signals during the save", &SaveMetBySignals}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int status = EndChildForLostDisplay(c.save, 6 * static_cast<int>(platform::kDisplayLossSaveSeconds));
        ASSERT_NE(-1, status) << "still running";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_FALSE(files.Left()) << "the lock or its socket outlived the game";
    }
}

// A write whose reader is gone (an X server that has just ended) fails with EPIPE and
// leaves the process running, so that the display's loss is seen and saved for.
TEST(DisplayLoss, AWriteToAClosedSocketFailsInsteadOfEndingTheProcess)
{
    const pid_t child = fork();
    if (child == 0)
    {
        platform::SurviveBrokenWrites();
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            _exit(2);
        close(ends[1]);
        const char byte = 0;
        const bool failed = write(ends[0], &byte, 1) < 0 && errno == EPIPE;
        _exit(failed ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// A stop signal only asks for the close (the message pump makes it the window's), and
// the process goes on to that close, whatever the signal's inherited disposition, but for
// a hang-up inherited ignored: a game started with nohup outlives its terminal. The close
// asked is known for a signal's, not the player's.
TEST(StopSignals, AStopSignalAsksForTheCloseUnlessNohupIgnoresTheHangUp)
{
    const struct
    {
        const char* name;
        int signal;
        bool inheritedIgnored;
        bool closeAsked;
    } cases[] = {
        {"a hang-up", SIGHUP, false, true},
        {"a quit", SIGQUIT, false, true},
        {"a quit in the background of a script", SIGQUIT, true, true},
        {"a hang-up under nohup", SIGHUP, true, false},
        {"an interrupt", SIGINT, false, true},
        {"a termination", SIGTERM, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        if (child == 0)
        {
            signal(c.signal, c.inheritedIgnored ? SIG_IGN : SIG_DFL);
            platform::RouteStopSignalsToClose();
            raise(c.signal);
            // One request for the signal, then none until the next; the close it asks
            // for stays told from the player's.
            const bool asked = platform::TakeStopRequest();
            if (platform::StopSignalCame() != asked)
                _exit(3);
            _exit(platform::TakeStopRequest() ? 2 : asked ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(c.closeAsked ? 1 : 0, WEXITSTATUS(status));
    }
}
