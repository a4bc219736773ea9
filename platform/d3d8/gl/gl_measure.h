// Inside the GL backend: the one measuring wrapper of the device's draws, for the
// statistics (draws, pixels covered, the present's times; a line a second with
// PLATFORM_STATS set) and the draw trace (what each draw of one frame covers, changes and
// costs). It keeps the statistics for the device's life, the trace of one frame until
// the next traced frame ends, and the back buffer read before a traced draw until the
// draw is measured.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d8/backend.h"
#include "platform/d3d8/common.h"

namespace d3d8impl {

// With PLATFORM_STATS set, a line on standard error at the first frame and then one
// a second: frames, draw calls per frame and what went to textures so far.
bool StatisticsLogged();

// The draw's pictures (stage 0, and 1 when on) and its blend and alpha test as asked,
// `layers` of them composed in one pass, for its trace.
void DescribeDraw(const StateTables& s, UINT layers, platform::DrawTrace& t);

class DrawMeasure
{
public:
    // `readWhole` reads the whole back buffer (for the pixels a traced draw changed).
    DrawMeasure(platform::DeviceStatistics& stats, std::function<void(std::vector<uint32_t>&)> readWhole);

    // The back buffer's size, for the screens a frame covers.
    void SetScreen(UINT width, UINT height)
    {
        m_width = width;
        m_height = height;
    }

    // Whether what a draw covers is wanted: this frame's pixels are counted, or traced.
    bool Wanted() const { return m_countingPixels || m_tracing; }

    // Every way of making a draw goes through here: `draw` makes it (false: nothing was
    // drawn, nothing is measured); then `covered` tells the pixels its triangles covered,
    // counted for the statistics, and with the frame traced, the draw's entry gets its
    // CPU time, the pixels it changed and what `describe` adds.
    bool Measure(const std::function<bool()>& draw, const std::function<double()>& covered,
                 const std::function<void(platform::DrawTrace&)>& describe);

    // At a present: the traced frame ends (printed with PLATFORM_STATS set), the next is
    // traced when asked for, and the next frame's pixels are counted or not.
    void AtPresent()
    {
        EndTracedFrame();
        CountPixelsOfNextFrame();
    }

    // A swap: the frame's time is the interval since the swap before, what the player
    // saw the picture stand for, all of it counted: the present's own work after that swap
    // and its pacing wait (AfterSwap), the game's update and draws, `finishMicros` waiting
    // for the rasteriser and `swapMicros` in the swap. With PLATFORM_STATS set, a frame of
    // more than two refreshes gets a line of its own: where its time went, and whether the
    // game's thread ran, faulted pages in, waited or was kept off the CPU. An interval in
    // which the whole game was stopped (SIGSTOP, continued by SIGCONT) is no frame: it is
    // counted apart.
    void NoteSwap(uint64_t finishMicros, uint64_t swapMicros);
    // The present's work after its swap and the pacing wait after that, both part of the
    // next frame's time.
    void AfterSwap(uint64_t workMicros, uint64_t pacingMicros)
    {
        m_afterSwapMicros = workMicros;
        m_pacingMicros = pacingMicros;
    }

    // With PLATFORM_STATS set, a line naming a moment of the game ("Level 6 takes input"),
    // the frames' times before it printed first: the frame times after the line are of
    // the frames that ended after that moment.
    void Mark(const char* what);

    // With PLATFORM_STATS set, the statistics' line once a second (the slowest frame of
    // the second at its end), and a line of every frame's time in that second.
    void LogStatistics();

    // With PLATFORM_STATS set, a line at the first frame with a pixel that is not black:
    // start-up presents black frames before its first picture. Until then each frame is
    // read back before it goes to the window.
    void LogFirstVisibleFrame();

    void TraceNext() { m_traceNext = true; }
    const std::vector<platform::DrawTrace>& LastTrace() const { return m_lastTrace; }

private:
    double ScreensPerFrame(uint64_t pixels, uint64_t frames) const;

    static double PerFrameMs(uint64_t micros, uint64_t frames);

    // The back-buffer pixels whose colour changed since m_traceBefore was read.
    void CountChanged(platform::DrawTrace& t);

    // CPU time of the whole process (the rasteriser's threads too), in microseconds.
    static double ProcessCpuMicros();

    // What the calling thread has used since it began.
    struct ThreadUse
    {
        double cpuMicros = 0.0;
        double kernelMicros = 0.0;
        long pageFaults = 0;
        long waits = 0;     // gave the CPU up: a lock, a sleep, the rasteriser's threads
        long preempted = 0; // taken off the CPU while it could still run
        double writerWaitMicros = 0.0; // waited for the file layer's writer thread
    };
    static ThreadUse ThreadUseNow();
    std::string SlowFrameLine(uint64_t micros, uint64_t finishMicros, uint64_t swapMicros,
                              const ThreadUse& now) const;
    // The interval before the last swap goes to the frames' times (and its slow-frame line
    // out) one swap late, once it is known whether the game was stopped in it.
    void CountLastInterval();
    // The frames' times since the last line of them, on a line.
    void LogFrameTimes();

    // Counting what each triangle covers costs the game's thread about a tenth of a level
    // frame's CPU, so with PLATFORM_STATS set only one frame in eight is counted: the
    // frames of a screen cover nearly the same pixels, and the CPU measured then is the
    // game's rather than the counting's.
    void CountPixelsOfNextFrame();

    // At a present: the traced frame is done (and printed with PLATFORM_STATS set); the
    // next one is traced when asked for.
    void EndTracedFrame();

    void PrintTrace() const;

    platform::DeviceStatistics& m_stats;
    std::function<void(std::vector<uint32_t>&)> m_readWhole;
    UINT m_width = 0, m_height = 0;
    Uint32 m_statsFrom = 0;
    platform::DeviceStatistics m_statsMark;
    bool m_traceNext = false;
    bool m_tracing = false;
    static constexpr uint64_t kPixelFrameEvery = 8;
    static constexpr size_t kMostFrameTimes = 1000; // a second's worth, whatever the rate
    bool m_countingPixels = false; // the frame's covered pixels go to the statistics
    bool m_visibleFrameSeen = false;
    std::vector<platform::DrawTrace> m_trace, m_lastTrace;
    std::vector<uint32_t> m_traceBefore;
    std::vector<uint64_t> m_frameMicros; // the frames' times since the last statistics line
    static constexpr uint64_t kSlowFrameMicros = 33000;
    static constexpr double kBusyFrameMicros = 10000.0; // of the game's thread's CPU
    std::chrono::steady_clock::time_point m_lastSwap{};
    uint64_t m_afterSwapMicros = 0, m_pacingMicros = 0; // the present's before this frame
    uint64_t m_stoppedIntervals = 0;
    struct Interval
    {
        uint64_t micros = 0;
        std::string slowLine; // empty for a frame that was not slow
        bool counted = false; // still to go to the frames' times
    };
    Interval m_lastInterval;
    ThreadUse m_atLastSwap;
};

} // namespace d3d8impl
