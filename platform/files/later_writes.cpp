#include "platform/files/later_writes.h"

#include "platform/crt.h"
#include "platform/files/path.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace crt {

namespace {

std::string FolderOf(const std::string& nativePath)
{
    const size_t slash = nativePath.find_last_of('/');
    return slash == std::string::npos ? std::string() : nativePath.substr(0, slash + 1);
}

struct LaterWrite
{
    std::string path;   // as the caller gave it, for the report
    std::string native; // the file's native path
    std::vector<uint8_t> bytes;
};

struct Finished
{
    std::string native;
    FinishedWrite write;
};

// The queue of the writer thread: a write stays at the front while it is being made, so
// that a wait for its file waits for it too.
struct Writer
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<LaterWrite> queue;
    bool frontBegun = false;
    // At most one a file: the newest write's outcome is the file's.
    std::vector<Finished> finished;
    bool running = false;
};

// Never destroyed: a write may still run while the process's statics go.
Writer& TheWriter()
{
    static Writer* writer = new Writer();
    return *writer;
}

void ForgetFinished(Writer& w, const std::string& native)
{
    w.finished.erase(std::remove_if(w.finished.begin(), w.finished.end(),
                                    [&](const Finished& f) { return f.native == native; }),
                     w.finished.end());
}

// A write's outcome, the file's newest.
void Report(Writer& w, const std::string& native, const std::string& path, bool written)
{
    ForgetFinished(w, native);
    w.finished.push_back(Finished{native, FinishedWrite{path, written}});
}

// Queued writes of the file not yet begun go: newer bytes replace them.
void DropNotBegun(Writer& w, const std::string& native)
{
    const auto begun = w.queue.begin() + (w.frontBegun ? 1 : 0);
    w.queue.erase(std::remove_if(begun, w.queue.end(), [&](const LaterWrite& queued) { return queued.native == native; }),
                  w.queue.end());
}

void RunWriter()
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;)
    {
        w.changed.wait(hold, [&w]() { return !w.queue.empty(); });
        w.frontBegun = true;
        const std::string path = w.queue.front().path;
        const std::vector<uint8_t> bytes = std::move(w.queue.front().bytes);
        hold.unlock();
        const bool written = WriteFileAtomicNow(path.c_str(), bytes.data(), bytes.size());
        hold.lock();
        const std::string native = std::move(w.queue.front().native);
        w.queue.pop_front();
        w.frontBegun = false;
        Report(w, native, path, written);
        w.changed.notify_all();
    }
}

// False when the thread could not start (a thread limit): the caller writes at once.
bool StartWriter(Writer& w)
{
    if (w.running)
        return true;
    try
    {
        if (ThreadStartFails())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::thread(RunWriter).detach();
    }
    catch (const std::system_error&)
    {
        return false;
    }
    w.running = true;
    // A return from main or an exit() still finishes what was asked.
    std::atexit(FinishLaterWrites);
    return true;
}

bool QueuedFor(const Writer& w, const std::string& native)
{
    return std::any_of(w.queue.begin(), w.queue.end(), [&](const LaterWrite& write) { return write.native == native; });
}

} // namespace

void WriteFileAtomicLater(const char* path, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    LaterWrite write{path ? path : "", platform::NativePath(path ? path : ""),
                     std::vector<uint8_t>(bytes, bytes + (data ? size : 0))};
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    if (!StartWriter(w))
    {
        // Written here, after what is queued of the same file.
        w.changed.wait(hold, [&]() { return !QueuedFor(w, write.native); });
        hold.unlock();
        const bool written = WriteFileAtomicNow(write.path.c_str(), write.bytes.data(), write.bytes.size());
        hold.lock();
        Report(w, write.native, write.path, written);
        return;
    }
    // Only the newest bytes of a file are written.
    DropNotBegun(w, write.native);
    w.queue.push_back(std::move(write));
    w.changed.notify_all();
}

bool LaterWriteQueued(const char* path)
{
    const std::string native = platform::NativePath(path ? path : "");
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    return QueuedFor(w, native);
}

std::vector<FinishedWrite> TakeFinishedLaterWrites()
{
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    std::vector<FinishedWrite> taken;
    for (Finished& f : w.finished)
        taken.push_back(std::move(f.write));
    w.finished.clear();
    return taken;
}

void FinishLaterWrites()
{
    later::WaitForAll();
}

namespace later {

void WaitForPath(const std::string& nativePath)
{
    std::string inside = nativePath;
    while (!inside.empty() && inside.back() == '/')
        inside.pop_back();
    inside += '/';
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&]() {
        return std::none_of(w.queue.begin(), w.queue.end(), [&](const LaterWrite& write) {
            return write.native == nativePath || write.native.compare(0, inside.size(), inside) == 0;
        });
    });
}

void WaitForFolder(const std::string& nativeFolder)
{
    const std::string folder = !nativeFolder.empty() && nativeFolder.back() == '/' ? nativeFolder : nativeFolder + "/";
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&]() {
        return std::none_of(w.queue.begin(), w.queue.end(),
                            [&](const LaterWrite& write) { return FolderOf(write.native) == folder; });
    });
}

void WaitForAll()
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&w]() { return w.queue.empty(); });
}

void Supersede(const std::string& nativePath)
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    DropNotBegun(w, nativePath);
    w.changed.notify_all();
    w.changed.wait(hold, [&]() { return !QueuedFor(w, nativePath); });
    ForgetFinished(w, nativePath);
}

} // namespace later
} // namespace crt
