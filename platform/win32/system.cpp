// Process services: log sink, message box, timer, sleeping, the single-instance lock and
// its show-window requests, GUIDs and file security.
#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files/cp1251.h"
#include "platform/win32/box_child.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window_internal.h"

namespace {

// A lock file standing in for a named mutex. Its holder also listens on a datagram
// socket beside the lock, where a copy that found the lock taken asks it to show its
// window. Both files go when the holder lets go, as a named mutex goes with its last
// handle.
struct MutexHandle
{
    int fd = -1;  // the locked file; -1 for a handle that holds nothing
    std::string lockPath;
    // The process that took the lock: one forked from it inherits the descriptors, not
    // the files.
    pid_t holder = 0;
    int showFd = -1;
    std::string showPath;
};

// Never destroyed: the process's exit and the display's loss let go of them last.
std::vector<std::unique_ptr<MutexHandle>>& Mutexes()
{
    static auto& mutexes = *new std::vector<std::unique_ptr<MutexHandle>>;
    return mutexes;
}

// A named object's file name: its name with no folder in it.
std::string ObjectFile(const char* name)
{
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\')
            c = '_';
    return file;
}

// /tmp's file for a named object ("<name>-<uid><suffix>").
std::string TmpPath(const char* name, const char* suffix)
{
    return "/tmp/" + ObjectFile(name) + "-" + std::to_string(getuid()) + suffix;
}

// The runtime folder's file for a named object ("<name><suffix>"), else /tmp's.
std::string RuntimePath(const char* name, const char* suffix)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && *runtime && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return std::string(runtime) + "/" + ObjectFile(name) + suffix;
    return TmpPath(name, suffix);
}

std::string LockPath(const char* name) { return RuntimePath(name, ".lock"); }

// The show requests' socket: beside the lock, or where that path is too long for a
// socket's address, in /tmp under a name its path is hashed into, so that both copies
// reach the same socket and games of other runtime folders never share it.
std::string ShowRequestPath(const char* name)
{
    const std::string path = RuntimePath(name, ".show");
    if (path.size() < sizeof(sockaddr_un::sun_path))
        return path;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : path)
        hash = (hash ^ c) * 1099511628211ull;
    char tag[24];
    std::snprintf(tag, sizeof(tag), "-%016llx.show", static_cast<unsigned long long>(hash));
    return TmpPath(name, tag);
}

// Fills a socket address; false when the path does not fit.
bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The lock holder's listening socket (non-blocking); -1 when it cannot be had, which
// only costs the show requests. A socket left by a holder that died is replaced: the
// lock proves nobody else listens there.
int ListenForShowRequests(const std::string& path)
{
    sockaddr_un address;
    if (!SocketAddress(path, address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    chmod(path.c_str(), 0600);
    return fd;
}

// Lets go of a mutex. Its files are removed while the lock is still held, so that they
// are never the next holder's. Only closes and removals: safe in a signal handler.
void LetGo(MutexHandle& handle)
{
    const bool holder = handle.holder == getpid();
    if (handle.showFd >= 0)
    {
        if (holder)
            unlink(handle.showPath.c_str());
        close(handle.showFd);
        handle.showFd = -1;
    }
    if (handle.fd >= 0)
    {
        if (holder)
            unlink(handle.lockPath.c_str());
        close(handle.fd);
        handle.fd = -1;
    }
}

// A lock taken on a file that its path no longer names is no lock: its holder removed
// it as it let go, and the next copy locks the new file at that path.
bool NamesTheLockedFile(const std::string& path, int fd)
{
    struct stat named;
    struct stat locked;
    return stat(path.c_str(), &named) == 0 && fstat(fd, &locked) == 0 && named.st_dev == locked.st_dev &&
           named.st_ino == locked.st_ino;
}

enum class LockTaking
{
    Held,
    TakenByAnother,
    Refused,
};

// A holder ending between this copy's open and its lock removed the file opened: this
// copy tries again, on the file now at the path. More tries than copies can end in
// that time is something else replacing the file.
const int kLockTries = 16;

// Opens and locks the lock file at the path; `fd` is the locked file when it is held.
LockTaking TakeLockFile(const std::string& path, int& fd)
{
    for (int tries = 0; tries < kLockTries; ++tries)
    {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return LockTaking::Refused;
        int rc;
        do
            rc = flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        const int error = errno;
        if (rc == 0 && NamesTheLockedFile(path, fd))
            return LockTaking::Held;
        close(fd);
        fd = -1;
        if (rc != 0)
            return error == EWOULDBLOCK ? LockTaking::TakenByAnother : LockTaking::Refused;
    }
    return LockTaking::Refused;
}

bool MessageBoxToStderr()
{
    const char* mode = std::getenv("PLATFORM_MSGBOX");
    return mode && std::strcmp(mode, "stderr") == 0;
}

int (*g_answerer)(const char* caption, const char* text, UINT type) = nullptr;

// What a box gives when it was shown but nobody answered it (its processes killed).
const int kNoAnswer = 0;

// What a box nobody can answer gives: the answer that changes nothing.
int DefaultAnswer(UINT type)
{
    return (type & MB_TYPEMASK) == MB_RETRYCANCEL ? IDCANCEL : IDOK;
}

// The window a box stands over, where the player looks rather than the middle of the
// screen: its owner's, else the game's newest window, the one closing too, while shown.
SDL_Window* BoxParent(HWND owner)
{
    SDL_Window* parent = owner ? platform::SdlWindowOf(owner) : platform::NewestSdlWindow();
    return parent && (SDL_GetWindowFlags(parent) & SDL_WINDOW_SHOWN) ? parent : nullptr;
}

// The box, in a child process where it can be; in this process where no child can start
// or the box's children keep ending unanswered. The game's window shows its frame again
// once the box has gone: the next box may be smaller, and the game draws none meanwhile.
platform::BoxEnd ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT type, int& answer)
{
    SDL_Window* parent = BoxParent(owner);
    int button = -1;
    platform::KeepTheShownFrame();
    platform::BoxEnd end = platform::ShowBoxInChild(parent, text, caption, type, button);
    if (end == platform::BoxEnd::NoChild)
        end = platform::ShowBoxInThisProcess(parent, text, caption, type, button);
    platform::ShowTheKeptFrame();
    // The box closed by its window's close button answers as Escape does.
    if (end == platform::BoxEnd::Answered)
        answer = button == IDRETRY || button == IDOK ? button : DefaultAnswer(type);
    return end;
}

// What the test's answerer gives, asked on a thread of its own while the box is waited for
// as a shown one is: a stop signal leaves it unanswered. Asked here when no thread starts.
int AnswerAsAPlayer(const std::string& caption, const std::string& text, UINT type)
{
    struct Answer
    {
        int ends[2] = {-1, -1};
        ~Answer()
        {
            for (int end : ends)
                if (end >= 0)
                    close(end);
        }
    };
    auto answer = std::make_shared<Answer>();
    int (*answerer)(const char*, const char*, UINT) = g_answerer;
    if (pipe2(answer->ends, O_CLOEXEC) != 0)
        return answerer(caption.c_str(), text.c_str(), type);
    try
    {
        std::thread([answer, answerer, caption, text, type] {
            const int given = answerer(caption.c_str(), text.c_str(), type);
            (void)!write(answer->ends[1], &given, sizeof given);
        }).detach();
    }
    catch (const std::system_error&)
    {
        return answerer(caption.c_str(), text.c_str(), type);
    }
    int given = DefaultAnswer(type);
    if (platform::AwaitBoxAnswer(answer->ends[0]) && read(answer->ends[0], &given, sizeof given) != sizeof given)
        given = DefaultAnswer(type);
    return platform::StopSignalCame() ? DefaultAnswer(type) : given;
}

}  // namespace

namespace platform {

}  // namespace platform

void platform::SetMessageBoxAnswerer(int (*answer)(const char* caption, const char* text, UINT type))
{
    g_answerer = answer;
}

// With no display (or PLATFORM_MSGBOX=stderr) the box becomes a line on standard error
// and in the log, so a headless run never waits for a click: it gives the test's answer,
// else the one that changes nothing. After a stop signal or the display's loss no box is
// shown: the line tells it, and it gives the answer that changes nothing; a box up when a
// stop signal comes is taken down and gives that answer too. A box whose processes were
// killed each time it was shown gives no answer (0): nobody chose one, and the default
// button may be the one that loses what the box asks about.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    std::string utf8Text = platform::Cp1251ToUtf8(text ? text : "");
    std::string utf8Caption = platform::Cp1251ToUtf8(caption ? caption : "");
    int answer = DefaultAnswer(type);
    platform::BoxEnd end = platform::BoxEnd::NotShown;
    if (!platform::BoxesHeldBack() && !MessageBoxToStderr())
        end = ShowBox(owner, utf8Text, utf8Caption, type, answer);
    if (end == platform::BoxEnd::Answered)
        return answer;
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    std::fflush(stderr);
    std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "") + "\n";
    platform::LogToSink(line.c_str());
    if (end == platform::BoxEnd::Lost && !platform::StopSignalCame())
        return kNoAnswer;
    if (!g_answerer || platform::BoxesHeldBack())
        return DefaultAnswer(type);
    return AnswerAsAPlayer(caption ? caption : "", text ? text : "", type);
}

DWORD timeGetTime()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT timeEndPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }

namespace {
std::atomic<void (*)(DWORD)> g_sleepHandler{nullptr};
}

void platform::SetSleepHandler(void (*handler)(DWORD milliseconds)) { g_sleepHandler = handler; }

void Sleep(DWORD milliseconds)
{
    if (void (*handler)(DWORD) = g_sleepHandler.load())
        handler(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// flock belongs to the open file, so a second CreateMutexA, in this process or another,
// finds the lock taken. The descriptor is closed on exec so a launched browser never
// inherits it. A process that ends without closing its handle (an exit() inside a
// library) lets go at its exit, as the system closes a process's handles.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto handle = std::make_unique<MutexHandle>();
    handle->lockPath = LockPath(name);
    const LockTaking taking = TakeLockFile(handle->lockPath, handle->fd);
    if (taking == LockTaking::Refused)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Where another process holds it, the handle holds nothing.
    const bool held = taking == LockTaking::Held;
    if (held)
    {
        static const bool letGoAtExit = std::atexit(&platform::LetGoOfMutexes) == 0;
        (void)letGoAtExit;
        handle->holder = getpid();
        handle->showPath = ShowRequestPath(name);
        handle->showFd = ListenForShowRequests(handle->showPath);
    }
    HANDLE result = handle.get();
    Mutexes().push_back(std::move(handle));
    SetLastError(held ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return result;
}

BOOL CloseHandle(HANDLE handle)
{
    auto& all = Mutexes();
    for (auto it = all.begin(); it != all.end(); ++it)
    {
        if (it->get() != handle)
            continue;
        LetGo(**it);
        all.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

void platform::LetGoOfMutexes()
{
    for (auto& handle : Mutexes())
        LetGo(*handle);
}

namespace {

// How long a second copy keeps asking a holder that cannot take its request at once, and
// the pause between its tries: the request gets through once the holder can hear it.
const auto kShowRequestPatience = std::chrono::seconds(3);
const auto kShowRequestPause = std::chrono::milliseconds(20);

// Sends the request to show the window; 0 once it is in the holder's queue, else errno.
int SendShowRequest(const sockaddr_un& address)
{
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const char request = 'S';
    const ssize_t sent = sendto(fd, &request, 1, MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int error = sent == 1 ? 0 : errno;
    close(fd);
    return error;
}

// Whether a request the holder's socket refused may get through later: its queue full
// until the holder drains it on its next frame (a busy machine, a long load), the kernel
// short of buffers; while the holder's lock stands, its socket not bound yet (a starting
// holder puts its socket down after taking the lock, replacing a killed holder's file).
bool MayHearItLater(int error, const std::string& lockPath)
{
    if (error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == ENOMEM || error == EINTR)
        return true;
    struct stat st;
    return (error == ENOENT || error == ECONNREFUSED) && stat(lockPath.c_str(), &st) == 0;
}

}  // namespace

namespace platform {

// A request the holder cannot take at once is sent again for a few seconds; one that
// never gets through names its socket and its reason on standard error.
bool AskMutexOwnerToShowWindow(LPCSTR mutexName)
{
    sockaddr_un address;
    if (!mutexName || !*mutexName)
        return false;
    const std::string path = ShowRequestPath(mutexName);
    if (!SocketAddress(path, address))
        return false;
    const auto giveUp = std::chrono::steady_clock::now() + kShowRequestPatience;
    int error = SendShowRequest(address);
    while (error != 0 && MayHearItLater(error, LockPath(mutexName)) && std::chrono::steady_clock::now() < giveUp)
    {
        std::this_thread::sleep_for(kShowRequestPause);
        error = SendShowRequest(address);
    }
    if (error != 0)
        std::fprintf(stderr, "The running copy was not asked for its window through %s: %s\n", path.c_str(),
                     std::strerror(error));
    return error == 0;
}

bool TakeShowRequest()
{
    bool asked = false;
    for (auto& handle : Mutexes())
    {
        if (handle->showFd < 0)
            continue;
        char buffer[16];
        while (recv(handle->showFd, buffer, sizeof(buffer), 0) >= 0)
            asked = true;
    }
    return asked;
}

}  // namespace platform

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_FAIL;
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof(bytes))
    {
        ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return E_FAIL;
        }
        got += static_cast<size_t>(n);
    }
    // A random (version 4, variant 1) identifier, like the ones the platform makes.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    guid->Data1 = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    guid->Data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    guid->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return S_OK;
}

DWORD SetNamedSecurityInfoA(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL)
{
    return ERROR_SUCCESS;
}
