// For tests that put a named pipe where the game expects a file: a plain open of a
// pipe waits for ever for the other side, so a watchdog frees any open still waiting
// on the pipes after a few seconds (by opening each pipe from both sides for a moment),
// and the test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

// Makes a named pipe at `path`; false when it could not.
inline bool MakePipe(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// From `seconds` after its making until its end, frees every open waiting on one of the
// pipes, ten times a second; Fired() tells whether it had to.
class PipeWatchdog
{
public:
    PipeWatchdog(std::vector<std::string> pipes, double seconds) : m_pipes(std::move(pipes))
    {
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        m_thread = std::thread([this, limit] { Watch(limit); });
    }
    ~PipeWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    bool Fired() const { return m_fired; }

private:
    void Watch(std::chrono::steady_clock::time_point limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_until(lock, limit, [this] { return m_stop; }))
            return;
        m_fired = true;
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; }))
            for (const std::string& pipe : m_pipes)
                for (const int side : {O_WRONLY, O_RDONLY})
                {
                    const int fd = ::open(pipe.c_str(), side | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
    }

    std::vector<std::string> m_pipes;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

// True when `call` returned without the watchdog over `pipes` having to free it.
inline bool ReturnsWithoutWaiting(const std::function<void()>& call, const std::vector<std::string>& pipes,
                                  double seconds = 5.0)
{
    PipeWatchdog watchdog(pipes, seconds);
    call();
    return !watchdog.Fired();
}

}  // namespace test_support
