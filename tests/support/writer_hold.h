// Holds of the file layer's writer thread, for tests of what must not wait for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/crt.h"

namespace test_support {

// The hold a test's fault hook puts the writer thread in: the hook calls HoldHere, which
// keeps the writer thread there until the test releases it or gives up after 5 s (Release
// tells which); the test's own thread passes through. The holds below are made of it.
class WriterGate
{
public:
    WriterGate() = default;
    WriterGate(const WriterGate&) = delete;
    WriterGate& operator=(const WriterGate&) = delete;

    // Until the writer thread is held; false when it never came to the hold.
    bool AwaitHeld()
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(5), [this] { return held; });
    }
    // Lets every hold go; true when none gave up waiting for it first.
    bool Release()
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
        return !gaveUp;
    }

protected:
    // Holds the calling thread until released; false (at once) on the test's own thread.
    bool HoldHere()
    {
        if (std::this_thread::get_id() == caller)
            return false;
        std::unique_lock<std::mutex> hold(lock);
        held = true;
        changed.notify_all();
        if (!changed.wait_for(hold, std::chrono::seconds(5), [this] { return released; }))
            gaveUp = true;
        return true;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    const std::thread::id caller = std::this_thread::get_id();
    bool held = false, released = false, gaveUp = false;
};

// A slow disk for tests of the file layer's writer thread: for its lifetime the writer
// thread's flushes are held, one at a time, until the test lets them go. A call of the
// test's thread that waited for the writer would be let go only when the hold gives up,
// which the test sees; the layer's own count of waits (crt::WriterWaitMicros) tells too.
class WriterHold : public WriterGate
{
public:
    WriterHold()
    {
        Current() = this;
        crt::FileFaults faults;
        faults.beforeStep = &AtStep;
        crt::SetFileFaults(faults);
    }
    ~WriterHold()
    {
        Release();
        crt::FinishLaterWrites();
        crt::SetFileFaults(crt::FileFaults());
        Current() = nullptr;
    }

private:
    static WriterHold*& Current()
    {
        static WriterHold* current = nullptr;
        return current;
    }

    static void AtStep(const char* step, const char*)
    {
        WriterHold* self = Current();
        if (self && std::string(step) == "fsync")
            self->HoldHere();
    }
};

}  // namespace test_support
