#include "platform/files/later_writes.h"

#include "platform/crt.h"
#include "platform/files/path.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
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
    std::string folder; // native, with its closing '/'
    std::vector<uint8_t> bytes;
};

// The queue of the writer thread: a write stays at the front while it is being made, so
// that a wait for its folder waits for it too.
struct Writer
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<LaterWrite> queue;
    std::vector<FinishedWrite> finished;
    bool running = false;
};

// Never destroyed: a write may still run while the process's statics go.
Writer& TheWriter()
{
    static Writer* writer = new Writer();
    return *writer;
}

void RunWriter()
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;)
    {
        w.changed.wait(hold, [&w]() { return !w.queue.empty(); });
        const std::string path = w.queue.front().path;
        const std::vector<uint8_t> bytes = std::move(w.queue.front().bytes);
        hold.unlock();
        const bool written = WriteFileAtomicNow(path.c_str(), bytes.data(), bytes.size());
        hold.lock();
        w.queue.pop_front();
        w.finished.push_back(FinishedWrite{path, written});
        w.changed.notify_all();
    }
}

} // namespace

void WriteFileAtomicLater(const char* path, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    LaterWrite write{path ? path : "", FolderOf(platform::NativePath(path ? path : "")),
                     std::vector<uint8_t>(bytes, bytes + (data ? size : 0))};
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    if (!w.running)
    {
        w.running = true;
        std::thread(RunWriter).detach();
        // A return from main or an exit() still finishes what was asked.
        std::atexit(FinishLaterWrites);
    }
    w.queue.push_back(std::move(write));
    w.changed.notify_all();
}

std::vector<FinishedWrite> TakeFinishedLaterWrites()
{
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    return std::exchange(w.finished, {});
}

void FinishLaterWrites()
{
    later::WaitForAll();
}

namespace later {

void WaitForFolderOf(const std::string& nativePath)
{
    Writer& w = TheWriter();
    const std::string folder = FolderOf(nativePath);
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&]() {
        for (const LaterWrite& write : w.queue)
            if (write.folder == folder)
                return false;
        return true;
    });
}

void WaitForFolder(const std::string& nativeFolder)
{
    WaitForFolderOf(!nativeFolder.empty() && nativeFolder.back() == '/' ? nativeFolder : nativeFolder + "/");
}

void WaitForAll()
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&w]() { return w.queue.empty(); });
}

} // namespace later
} // namespace crt
