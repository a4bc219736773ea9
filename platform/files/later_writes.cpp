#include "platform/files/later_writes.h"

#include "platform/crt.h"
#include "platform/files/log_sink.h"
#include "platform/files/path.h"
#include "platform/files/signals_held.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>


namespace crt {

namespace {

// The writer thread sees the disk as it is: it never waits for its own queue, and reads
// it makes (what a write again sets aside first) get no kept bytes.
thread_local bool t_onWriterThread = false;

// The one name a file is kept and queued under, however its path was spelt.
std::string Key(const std::string& nativePath)
{
    return platform::CleanPath(nativePath);
}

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
    std::string native; // the file's key (see Key)
    std::vector<uint8_t> bytes;
    uint64_t ticket = 0;
    bool keep = false;  // kept in memory when refused
    bool again = false; // a refused write tried again: reported only once it is made
    ClearPlace clear = nullptr;
};

// The newest bytes a refused write of a file kept, that write's ticket, and what clears
// the file's place before it is written again.
struct Refused
{
    std::string path;
    std::vector<uint8_t> bytes;
    uint64_t ticket = 0;
    ClearPlace clear = nullptr;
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
    // Removals of the front's file begun while it was written, their outcome not yet known:
    // its rename, and its outcome, wait for them. Removed, the file is not renamed into
    // place (called off); a removal the disk refused lets it land. Once its rename has
    // begun, a removal waits for it instead.
    int frontRemovals = 0;
    bool frontCalledOff = false;
    bool frontRenaming = false;
    // At most one a file: the newest write's outcome is the file's.
    std::vector<Finished> finished;
    bool running = false;
    // By key: what refused writes kept, until a write of the file is made.
    std::map<std::string, Refused> refused;
    // The files a write made outside the queue (at once, or here without the thread) is
    // writing now: nothing else of theirs begins until it settles, so that the newest
    // write asked is the last one renamed.
    std::multiset<std::string> writingHere;
    uint64_t tickets = 0;
};

// Never destroyed: a write may still run while the process's statics go.
Writer& TheWriter()
{
    static Writer* writer = new Writer();
    return *writer;
}

// The time this thread has waited for the writer thread, for the frame statistics.
thread_local uint64_t t_waitedMicros = 0;

// Waits for the writer thread until `done` holds, the time counted.
template <class Done>
void WaitUntil(Writer& w, std::unique_lock<std::mutex>& hold, Done done)
{
    if (done())
        return;
    const auto start = std::chrono::steady_clock::now();
    w.changed.wait(hold, done);
    t_waitedMicros += uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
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
        w.refused[write.native] = Refused{write.path, write.bytes, write.ticket, write.clear};
    return written;
}

bool QueuedFor(const Writer& w, const std::string& native)
{
    return std::any_of(w.queue.begin(), w.queue.end(), [&](const LaterWrite& write) { return write.native == native; });
}

// A write of the file is queued, being made, or being made outside the queue.
bool Busy(const Writer& w, const std::string& native)
{
    return QueuedFor(w, native) || w.writingHere.count(native) != 0;
}

void DoneWritingHere(Writer& w, const std::string& native)
{
    const auto mine = w.writingHere.find(native);
    if (mine != w.writingHere.end())
        w.writingHere.erase(mine);
    w.changed.notify_all();
}

// The write that writes a refused file again from its kept bytes.
LaterWrite WriteAgain(const std::string& native, const Refused& kept)
{
    return LaterWrite{kept.path, native, kept.bytes, kept.ticket, true, true, kept.clear};
}

// A write again is made only while its bytes are still the file's newest kept: a newer
// write of the file, or its removal, since it was queued leaves it nothing to do.
bool StillKept(const Writer& w, const LaterWrite& write)
{
    const auto kept = w.refused.find(write.native);
    return !write.again || (kept != w.refused.end() && kept->second.ticket == write.ticket);
}

// Each refused file is written again from its kept bytes, after what is queued; a file
// with a write queued already gets its newer bytes from that one, and one being written
// outside the queue settles its kept bytes itself.
void QueueRefusedAgain(Writer& w)
{
    for (const auto& [native, kept] : w.refused)
        if (!Busy(w, native))
            w.queue.push_back(WriteAgain(native, kept));
    w.changed.notify_all();
}

// The front is called off, or may be: a removal of its file is under way or was made.
bool FrontCalledOff(const Writer& w)
{
    return w.frontCalledOff || w.frontRemovals > 0;
}

// Asked by the writer thread's write just before its rename: false when a removal of
// its file called it off meanwhile. A removal under way is waited for (its one call to
// the disk): refused, it leaves the write to land.
bool FrontMayRename()
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&w]() { return w.frontRemovals == 0; });
    w.frontRenaming = !w.frontCalledOff;
    return w.frontRenaming;
}

// The atomic write of a queued or kept write: a write again first clears the file's
// place as the save that was refused did (a folder set aside).
bool MakeWrite(const LaterWrite& write, bool (*mayRename)() = nullptr)
{
    if (write.again && write.clear)
        write.clear(write.path.c_str());
    return WriteFileAtomicNow(write.path.c_str(), write.bytes.data(), write.bytes.size(), mayRename);
}

void RunWriter()
{
    t_onWriterThread = true;
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;)
    {
        // A file being written outside the queue settles before its queued write begins.
        w.changed.wait(hold, [&w]() { return !w.queue.empty() && !w.writingHere.count(w.queue.front().native); });
        if (!StillKept(w, w.queue.front()))
        {
            w.queue.pop_front();
            w.changed.notify_all();
            continue;
        }
        w.frontBegun = true;
        // The front stays queued while it is made, so that waits for its file wait for it.
        LaterWrite& front = w.queue.front();
        const LaterWrite write{front.path,  front.native, std::move(front.bytes), front.ticket,
                               front.keep,  front.again,  front.clear};
        hold.unlock();
        const bool written = MakeWrite(write, FrontMayRename);
        hold.lock();
        // A write that failed before its rename waits for the removals under way too: one
        // the disk refused leaves its outcome to be settled (refused bytes kept).
        w.changed.wait(hold, [&w]() { return w.frontRemovals == 0; });
        const bool calledOff = w.frontCalledOff;
        w.queue.pop_front();
        w.frontBegun = w.frontCalledOff = w.frontRenaming = false;
        // A write called off is no outcome of its file's: the file was removed.
        if (!calledOff)
        {
            Report(w, write, written);
            if (SettleLocked(w, write, written))
                QueueRefusedAgain(w);
        }
        w.changed.notify_all();
    }
}

void FinishAtExit();

// False when the thread could not start (a thread limit): the caller writes at once.
bool StartWriter(Writer& w)
{
    if (w.running)
        return true;
    try
    {
        if (ThreadStartFails())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        // The writer takes no signal: a box's process ending is heard by the thread that
        // waits for the box, before that wait reaps it.
        const SignalsHeldBack held;
        std::thread(RunWriter).detach();
    }
    catch (const std::system_error&)
    {
        return false;
    }
    w.running = true;
    std::atexit(FinishAtExit);
    return true;
}

// Written here, after what is queued or being written of the same file: the writer
// thread could not start. A write again leaves a file being written to that write, which
// settles what is kept.
bool WriteHere(Writer& w, std::unique_lock<std::mutex>& hold, const LaterWrite& write)
{
    if (write.again && Busy(w, write.native))
        return false;
    WaitUntil(w, hold, [&]() { return !Busy(w, write.native); });
    if (!StillKept(w, write))
        return false;
    w.writingHere.insert(write.native);
    hold.unlock();
    const bool written = MakeWrite(write);
    hold.lock();
    DoneWritingHere(w, write.native);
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

// The write queued for the writer thread, after what is queued; where the thread cannot
// start, made here and now, the refused files written again after it once it is made.
void QueueForTheWriter(Writer& w, std::unique_lock<std::mutex>& hold, LaterWrite write)
{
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

// A write of a file `which` names that will land: being made by another thread, or by the
// writer thread and not called off.
template <class Which>
bool LandingWhere(const Writer& w, Which which)
{
    if (w.frontBegun && !FrontCalledOff(w) && which(w.queue.front().native))
        return true;
    return std::any_of(w.writingHere.begin(), w.writingHere.end(), which);
}

// What a removal took of its files as it began: their kept bytes, their queued writes not
// yet begun, and whether it called off the writer thread's write of one (which waits for
// the removal's outcome before its rename).
struct Taken
{
    std::map<std::string, Refused> refused;
    std::vector<LaterWrite> queued;
    bool calledOff = false;

    bool Any() const { return calledOff || !refused.empty() || !queued.empty(); }
};

// The files `which` names go (removed, or their folder): what was refused for them is
// taken and their queued writes not yet begun are dropped, and the writer thread's
// write of one is called off before its rename until the removal's outcome is known
// (EndRemoval, GiveBack), so that none lands after the removal; only a write of theirs
// already renaming (or made by another thread) is waited for, never other files' writes.
template <class Which>
Taken TakeWhere(Which which)
{
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    Taken taken;
    for (auto kept = w.refused.begin(); kept != w.refused.end();)
    {
        if (!which(kept->first))
        {
            ++kept;
            continue;
        }
        taken.refused.insert(std::move(*kept));
        kept = w.refused.erase(kept);
    }
    const auto begun = w.queue.begin() + (w.frontBegun ? 1 : 0);
    const auto dropped =
        std::stable_partition(begun, w.queue.end(), [&which](const LaterWrite& write) { return !which(write.native); });
    std::move(dropped, w.queue.end(), std::back_inserter(taken.queued));
    w.queue.erase(dropped, w.queue.end());
    if (w.frontBegun && !w.frontRenaming && which(w.queue.front().native))
    {
        taken.calledOff = true;
        ++w.frontRemovals;
    }
    w.changed.notify_all();
    if (!t_onWriterThread)
        WaitUntil(w, hold, [&]() { return !LandingWhere(w, which); });
    return taken;
}

// The removal's outcome for the writer thread's write it called off (the caller holds the
// lock): the file removed, the write is not renamed into place; refused, it lands.
void EndRemoval(Writer& w, const Taken& taken, bool removed)
{
    if (!taken.calledOff)
        return;
    --w.frontRemovals;
    w.frontCalledOff = w.frontCalledOff || removed;
    w.changed.notify_all();
}

// A write of the file asked since the removal took its own: queued, being made, or made
// outside the queue; the writer thread's write the removal called off is its own.
bool WrittenAnew(const Writer& w, const std::string& native, const Taken& taken)
{
    const auto asked = w.queue.begin() + (taken.calledOff ? 1 : 0);
    return std::any_of(asked, w.queue.end(), [&](const LaterWrite& write) { return write.native == native; }) ||
           w.writingHere.count(native) != 0;
}

// A removal the disk refused: the files stay, and what was taken of them is theirs again,
// but for a file written or queued anew meanwhile (its newer bytes are the ones to keep).
// The writer thread's write it called off lands after all, and settles the kept bytes given
// back as any write of the file does: made, it forgets them; refused, they stay kept.
void GiveBack(Taken& taken)
{
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    for (auto& [native, kept] : taken.refused)
        if (!WrittenAnew(w, native, taken))
            w.refused.emplace(native, std::move(kept));
    std::vector<LaterWrite> back;
    for (LaterWrite& write : taken.queued)
        if (!WrittenAnew(w, write.native, taken))
            back.push_back(std::move(write));
    std::move(back.begin(), back.end(), std::back_inserter(w.queue));
    EndRemoval(w, taken, false);
    w.changed.notify_all();
}

// A removal made: what it took goes, and the write it called off is never renamed.
void LetGo(const Taken& taken)
{
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    EndRemoval(w, taken, true);
}

// The file at `key`, or a file inside it when it is a folder.
std::function<bool(const std::string&)> AtOrInside(const std::string& key)
{
    return [key, inside = InsideOf(key)](const std::string& native) {
        return native == key || native.compare(0, inside.size(), inside) == 0;
    };
}

std::atomic<RunEnding> g_runEnding{RunEnding::Going};

// What a way out could not write either goes to the log: it lives in memory only, until
// the next save that finds room, or is lost with the process at the run's end. Nothing is
// told while the close has yet to ask the player: what the answer leaves is told after it.
void LogStillRefused()
{
    const RunEnding ending = g_runEnding.load();
    if (ending == RunEnding::AskFirst)
        return;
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
        const std::string line = (ending == RunEnding::Ending ? "Not saved (lost when the game ends): "
                                                               : "Still not saved (kept in memory for the next save): ") +
                                 path + "\n";
        platform::LogToSinkAndStderr(line.c_str());
    }
}

// A return from main or an exit() still finishes what was asked. What was refused is tried
// once more only by an exit in the middle of the run: after the run's last pass the lock
// that keeps a second copy out may be gone, and a copy started since may have read the file.
void FinishAtExit()
{
    if (g_runEnding.load() == RunEnding::Ending)
        return later::WaitForAll();
    FinishLaterWrites();
}

} // namespace

void WriteFileAtomicLater(const char* path, const void* data, size_t size, IfRefused ifRefused, ClearPlace clear)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    LaterWrite write{path ? path : "",
                     Key(platform::NativePath(path ? path : "")),
                     std::vector<uint8_t>(bytes, bytes + (data ? size : 0)),
                     0,
                     ifRefused == IfRefused::Keep,
                     false,
                     clear};
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    write.ticket = ++w.tickets;
    QueueForTheWriter(w, hold, std::move(write));
}

bool LaterWriteQueued(const char* path)
{
    const std::string native = Key(platform::NativePath(path ? path : ""));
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

void SetRunEnding(RunEnding ending)
{
    g_runEnding.store(ending);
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
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    return w.refused.count(Key(platform::NativePath(path ? path : ""))) != 0;
}

void WriteKeptAgainLater(const char* path)
{
    const std::string native = Key(platform::NativePath(path ? path : ""));
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    const auto kept = w.refused.find(native);
    if (kept == w.refused.end() || Busy(w, native))
        return;
    QueueForTheWriter(w, hold, WriteAgain(native, kept->second));
}

uint64_t WriterWaitMicros()
{
    return t_waitedMicros;
}

void ForgetRefusedWrites(const char* folder)
{
    later::ForgetInside(platform::NativePath(folder ? folder : ""));
}

namespace later {

void WaitForPath(const std::string& nativeGiven)
{
    if (t_onWriterThread)
        return;
    const std::string nativePath = Key(nativeGiven);
    const std::string inside = InsideOf(nativePath);
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    WaitUntil(w, hold, [&]() {
        return std::none_of(w.queue.begin(), w.queue.end(), [&](const LaterWrite& write) {
            const bool calledOff = FrontCalledOff(w) && &write == &w.queue.front();
            return !calledOff && (write.native == nativePath || write.native.compare(0, inside.size(), inside) == 0);
        });
    });
}

void WhenNotBeingWritten(const std::vector<std::string>& natives, const std::function<void()>& act)
{
    if (t_onWriterThread)
        return act();
    std::vector<std::function<bool(const std::string&)>> files;
    for (const std::string& native : natives)
        files.push_back(AtOrInside(Key(native)));
    const auto named = [&files](const std::string& native) {
        return std::any_of(files.begin(), files.end(), [&native](const auto& file) { return file(native); });
    };
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    WaitUntil(w, hold, [&]() { return !LandingWhere(w, named); });
    act();
}

void WhileNoWriteBegins(const std::string& nativeFolder, const std::function<void(const std::set<std::string>&)>& act)
{
    const std::string folder = InsideOf(Key(nativeFolder));
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    std::set<std::string> names;
    const auto note = [&](const std::string& native) {
        if (FolderOf(native) == folder)
            names.insert(native.substr(folder.size()));
    };
    if (w.frontBegun)
        note(w.queue.front().native);
    for (const std::string& native : w.writingHere)
        note(native);
    act(names);
}

void WaitForAll()
{
    if (t_onWriterThread)
        return;
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    WaitUntil(w, hold, [&w]() { return w.queue.empty(); });
}

uint64_t Supersede(const std::string& nativeGiven)
{
    const std::string nativePath = Key(nativeGiven);
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    DropNotBegun(w, nativePath);
    w.changed.notify_all();
    WaitUntil(w, hold, [&]() { return !Busy(w, nativePath); });
    w.writingHere.insert(nativePath);
    ForgetFinished(w, nativePath);
    return ++w.tickets;
}

void Settle(const std::string& nativeGiven, const std::string& path, const void* data, size_t size, uint64_t ticket,
            bool written, bool keep, ClearPlace clear)
{
    const std::string nativePath = Key(nativeGiven);
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> hold(w.lock);
    DoneWritingHere(w, nativePath);
    if (w.refused.empty() && written)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const LaterWrite write{path,
                           nativePath,
                           keep && !written ? std::vector<uint8_t>(bytes, bytes + (data ? size : 0))
                                            : std::vector<uint8_t>(),
                           ticket,
                           keep,
                           false,
                           clear};
    if (SettleLocked(w, write, written) && !w.refused.empty())
        WriteRefusedAgain(w, hold);
}

bool RefusedBytes(const std::string& nativePath, std::string& out)
{
    if (t_onWriterThread)
        return false;
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    const auto kept = w.refused.find(Key(nativePath));
    if (kept == w.refused.end())
        return false;
    out.assign(kept->second.bytes.begin(), kept->second.bytes.end());
    return true;
}

bool NewestBytes(const std::string& nativePath, std::string& out)
{
    if (t_onWriterThread)
        return false;
    const std::string key = Key(nativePath);
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    const auto newest = std::find_if(w.queue.rbegin(), w.queue.rend(),
                                     [&](const LaterWrite& write) { return write.native == key; });
    const bool begun = newest != w.queue.rend() && w.frontBegun && &*newest == &w.queue.front();
    const auto kept = w.refused.find(key);
    if (newest != w.queue.rend() && !begun && newest->keep)
        out.assign(newest->bytes.begin(), newest->bytes.end());
    // A write again being made writes what is kept; any other write being made is waited for.
    else if (kept != w.refused.end() && (newest == w.queue.rend() || newest->again))
        out.assign(kept->second.bytes.begin(), kept->second.bytes.end());
    else
        return false;
    return true;
}

bool RemoveForgetting(const std::string& nativeGiven, bool withInside, const std::function<int()>& remove)
{
    const std::string nativePath = Key(nativeGiven);
    const std::string inside = InsideOf(nativePath);
    Taken taken = TakeWhere([&](const std::string& native) {
        return native == nativePath || (withInside && native.compare(0, inside.size(), inside) == 0);
    });
    const int removed = remove();
    const int why = errno;
    // A file already gone is removed all the same: nothing of it is kept.
    if (removed != 0 && why != ENOENT)
        GiveBack(taken);
    else
        LetGo(taken);
    errno = why;
    return taken.Any();
}

void ForgetInside(const std::string& nativeFolder)
{
    const std::string inside = InsideOf(Key(nativeFolder));
    LetGo(TakeWhere([&inside](const std::string& native) { return native.compare(0, inside.size(), inside) == 0; }));
}

} // namespace later
} // namespace crt
