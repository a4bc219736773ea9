// A slow disk for tests of the file layer's writer thread: for its lifetime the writer
// thread's flushes are held, one at a time, until the test lets them go. A call of the
// test's thread that waited for the writer would be let go only when the hold gives up,
// which the test sees; the layer's own count of waits (crt::WriterWaitMicros) tells too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/crt.h"

namespace test_support {

class WriterHold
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
    WriterHold(const WriterHold&) = delete;
    WriterHold& operator=(const WriterHold&) = delete;

    // Until the writer thread is held in a flush; false when it never came to one.
    bool AwaitHeld()
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(5), [this] { return held; });
    }
    // Lets every flush go; true when none gave up waiting for it first.
    bool Release()
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
        return !gaveUp;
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
        if (!self || std::string(step) != "fsync" || std::this_thread::get_id() == self->caller)
            return;
        std::unique_lock<std::mutex> hold(self->lock);
        self->held = true;
        self->changed.notify_all();
        if (!self->changed.wait_for(hold, std::chrono::seconds(5), [self] { return self->released; }))
            self->gaveUp = true;
    }

    std::mutex lock;
    std::condition_variable changed;
    const std::thread::id caller = std::this_thread::get_id();
    bool held = false, released = false, gaveUp = false;
};

}  // namespace test_support
