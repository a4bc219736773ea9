#include "platform/files/later_writes.h"

#include "platform/crt.h"
#include "platform/files/log_sink.h"
#include "platform/files/path.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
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

// The start of every path inside the folder at `native` (its path and a slash).
std::string InsideOf(const std::string& native)
{
    std::string inside = native;
    while (!inside.empty() && inside.back() == '/')
        inside.pop_back();
    return inside + '/';
}

struct LaterWrite
{
    std::string path;   // as the caller gave it, for the report
    std::string native; // the file's native path
    std::vector<uint8_t> bytes;
    uint64_t ticket = 0;
    bool keep = false;  // kept in memory when refused
    bool again = false; // a refused write tried again: reported only once it is made
};

// The newest bytes a refused write of a file kept, and that write's ticket.
struct Refused
{
    std::string path;
    std::vector<uint8_t> bytes;
    uint64_t ticket = 0;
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
    // By native path: what refused writes kept, until a write of the file is made.
    std::map<std::string, Refused> refused;
    uint64_t tickets = 0;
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

// A write's outcome, the file's newest. A refused write that fails again changes nothing
// its first refusal did not tell.
void Report(Writer& w, const LaterWrite& write, bool written)
{
    if (write.again && !written)
        return;
    ForgetFinished(w, write.native);
    w.finished.push_back(Finished{write.native, FinishedWrite{write.path, written}});
}

// Queued writes of the file not yet begun go: newer bytes replace them.
template <class Which>
void DropNotBegunWhere(Writer& w, Which which)
{
    const auto begun = w.queue.begin() + (w.frontBegun ? 1 : 0);
    w.queue.erase(std::remove_if(begun, w.queue.end(), which), w.queue.end());
}

void DropNotBegun(Writer& w, const std::string& native)
{
    DropNotBegunWhere(w, [&](const LaterWrite& queued) { return queued.native == native; });
}

// A write's outcome for the refused files (see later::Settle); the caller holds the lock.
// True when the write was made: the other refused files may be tried again.
bool SettleLocked(Writer& w, const LaterWrite& write, bool written)
{
    const auto kept = w.refused.find(write.native);
    const bool older = kept == w.refused.end() || kept->second.ticket <= write.ticket;
    if (written && older && kept != w.refused.end())
        w.refused.erase(kept);
    // A write again that fails leaves the kept bytes as they are, or forgotten meanwhile.
    else if (!written && write.keep && !write.again && older)
        w.refused[write.native] = Refused{write.path, write.bytes, write.ticket};
    return written;
}

bool QueuedFor(const Writer& w, const std::string& native)
{
    return std::any_of(w.queue.begin(), w.queue.end(), [&](const LaterWrite& write) { return write.native == native; });
}

// The write that writes a refused file again from its kept bytes.
LaterWrite WriteAgain(const std::string& native, const Refused& kept)
{
    return LaterWrite{kept.path, native, kept.bytes, kept.ticket, true, true};
}

// Each refused file is written again from its kept bytes, after what is queued; a file
// with a write queued already gets its newer bytes from that one.
void QueueRefusedAgain(Writer& w)
{
    for (const auto& [native, kept] : w.refused)
        if (!QueuedFor(w, native))
            w.queue.push_back(WriteAgain(native, kept));
    w.changed.notify_all();
}

void RunWriter()
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;)
    {
        w.changed.wait(hold, [&w]() { return !w.queue.empty(); });
        w.frontBegun = true;
        // The front stays queued while it is made, so that waits for its file wait for it.
        LaterWrite& front = w.queue.front();
        const LaterWrite write{front.path, front.native, std::move(front.bytes), front.ticket, front.keep, front.again};
        hold.unlock();
        const bool written = WriteFileAtomicNow(write.path.c_str(), write.bytes.data(), write.bytes.size());
        hold.lock();
        w.queue.pop_front();
        w.frontBegun = false;
        Report(w, write, written);
        if (SettleLocked(w, write, written))
            QueueRefusedAgain(w);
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

// Written here, after what is queued of the same file: the writer thread could not start.
bool WriteHere(Writer& w, std::unique_lock<std::mutex>& hold, const LaterWrite& write)
{
    w.changed.wait(hold, [&]() { return !QueuedFor(w, write.native); });
    hold.unlock();
    const bool written = WriteFileAtomicNow(write.path.c_str(), write.bytes.data(), write.bytes.size());
    hold.lock();
    Report(w, write, written);
    return SettleLocked(w, write, written);
}

// The refused files written again by the writer thread, or here without one.
void WriteRefusedAgain(Writer& w, std::unique_lock<std::mutex>& hold)
{
    if (StartWriter(w))
        return QueueRefusedAgain(w);
    std::vector<LaterWrite> again;
    for (const auto& [native, kept] : w.refused)
        again.push_back(WriteAgain(native, kept));
    for (const LaterWrite& write : again)
        WriteHere(w, hold, write);
}

// The refused files `which` names are forgotten, and so are their writes again that the
// writer thread has queued (after another save made): the one being made is waited for,
// so that none lands after the file's removal.
template <class Which>
void ForgetRefusedWhere(Which which)
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    for (auto kept = w.refused.begin(); kept != w.refused.end();)
        kept = which(kept->first) ? w.refused.erase(kept) : std::next(kept);
    const auto writeAgain = [&which](const LaterWrite& queued) { return queued.again && which(queued.native); };
    DropNotBegunWhere(w, writeAgain);
    w.changed.notify_all();
    w.changed.wait(hold, [&]() { return std::none_of(w.queue.begin(), w.queue.end(), writeAgain); });
}

// What a way out could not write either goes to the log: it lives in memory only, until
// the next save that finds room or the process's end.
void LogStillRefused()
{
    std::vector<std::string> paths;
    {
        Writer& w = TheWriter();
        std::lock_guard<std::mutex> hold(w.lock);
        for (const auto& [native, kept] : w.refused)
            paths.push_back(native);
    }
    // Standard error as well: the log may be on the full disk itself, or not writable.
    for (const std::string& path : paths)
    {
        const std::string line = "Still not saved (kept in memory for the next save): " + path + "\n";
        platform::LogToSinkAndStderr(line.c_str());
    }
}

} // namespace

void WriteFileAtomicLater(const char* path, const void* data, size_t size, IfRefused ifRefused)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    LaterWrite write{path ? path : "", platform::NativePath(path ? path : ""),
                     std::vector<uint8_t>(bytes, bytes + (data ? size : 0)), 0, ifRefused == IfRefused::Keep};
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    write.ticket = ++w.tickets;
    if (!StartWriter(w))
    {
        if (WriteHere(w, hold, write) && !w.refused.empty())
            WriteRefusedAgain(w, hold);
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
    // Every way out passes here: what was refused is tried once more before it.
    {
        Writer& w = TheWriter();
        std::unique_lock<std::mutex> hold(w.lock);
        if (!w.refused.empty())
            WriteRefusedAgain(w, hold);
    }
    later::WaitForAll();
    LogStillRefused();
}

std::vector<std::string> RefusedWritePaths()
{
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    std::vector<std::string> paths;
    for (const auto& [native, kept] : w.refused)
        paths.push_back(kept.path);
    return paths;
}

bool RefusedWriteKept(const char* path)
{
    std::string bytes;
    return later::RefusedBytes(platform::NativePath(path ? path : ""), bytes);
}

void ForgetRefusedWrites(const char* folder)
{
    later::ForgetRefusedInside(platform::NativePath(folder ? folder : ""));
}

namespace later {

void WaitForPath(const std::string& nativePath)
{
    const std::string inside = InsideOf(nativePath);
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

uint64_t Supersede(const std::string& nativePath)
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    DropNotBegun(w, nativePath);
    w.changed.notify_all();
    w.changed.wait(hold, [&]() { return !QueuedFor(w, nativePath); });
    ForgetFinished(w, nativePath);
    return ++w.tickets;
}

void Settle(const std::string& nativePath, const std::string& path, const void* data, size_t size, uint64_t ticket,
            bool written, bool keep)
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    if (w.refused.empty() && written)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const LaterWrite write{path, nativePath, keep && !written ? std::vector<uint8_t>(bytes, bytes + (data ? size : 0))
                                                              : std::vector<uint8_t>(),
                           ticket, keep};
    if (SettleLocked(w, write, written) && !w.refused.empty())
        WriteRefusedAgain(w, hold);
}

bool RefusedBytes(const std::string& nativePath, std::string& out)
{
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    const auto kept = w.refused.find(nativePath);
    if (kept == w.refused.end())
        return false;
    out.assign(kept->second.bytes.begin(), kept->second.bytes.end());
    return true;
}

void ForgetRefused(const std::string& nativePath)
{
    ForgetRefusedWhere([&nativePath](const std::string& native) { return native == nativePath; });
}

void ForgetRefusedInside(const std::string& nativeFolder)
{
    const std::string inside = InsideOf(nativeFolder);
    ForgetRefusedWhere([&inside](const std::string& native) { return native.compare(0, inside.size(), inside) == 0; });
}

} // namespace later
} // namespace crt
