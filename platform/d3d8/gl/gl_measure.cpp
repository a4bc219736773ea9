// The measuring wrapper of the device's draws: the statistics and the draw trace.
#include "platform/d3d8/gl/gl_measure.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/crt.h"
#include "platform/d3d8/gl/gl_funcs.h"

namespace d3d8impl {
namespace {

// Set by SIGUSR1 (with PLATFORM_STATS set): the next frame's draws are traced.
volatile std::sig_atomic_t g_traceSignalled = 0;

// Does nothing but set a flag of type sig_atomic_t, which a handler may write. EndTracedFrame
// reads and clears it at the end of a frame, so the trace covers the frame after the one in which
// the signal came.
void OnTraceSignal(int)
{
    g_traceSignalled = 1;
}

// Set by SIGCONT (with PLATFORM_STATS set): the game was stopped during this frame.
volatile std::sig_atomic_t g_continued = 0;

// Only sets the flag. NoteSwap reads and clears it at the next swap and marks an interval as
// stopped.
void OnContinued(int)
{
    g_continued = 1;
}

} // namespace

// The static local is set once, on the first call: statistics are wanted when the variable is set
// at all, whatever its value. Every logging path checks this before doing any work.
bool StatisticsLogged()
{
    static const bool wanted = std::getenv("PLATFORM_STATS") != nullptr;
    return wanted;
}

// Stage 0's picture is always listed, and stage 1's only while its colour operation is on. A
// texture that is not a MemTexture, or none at all, shows as "-". Otherwise it shows its label, or
// else its level-0 size, such as "256x128". The blend factors are printed as their numeric values.
void DescribeDraw(const StateTables& s, UINT layers, platform::DrawTrace& t)
{
    for (DWORD stage = 0; stage < 2; ++stage)
    {
        if (stage == 1 && s.stage[1][D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        const auto* tex = dynamic_cast<const MemTexture*>(s.textures[stage]);
        std::string name = !tex ? "-" : !tex->Label().empty() ? tex->Label()
                                      : std::to_string(tex->GetLevel(0).width) + "x" +
                                            std::to_string(tex->GetLevel(0).height);
        t.pictures += (stage ? " + " : "") + name;
    }
    const DWORD* rs = s.render;
    if (rs[D3DRS_ALPHABLENDENABLE])
        t.states += "blend " + std::to_string(rs[D3DRS_SRCBLEND]) + "/" + std::to_string(rs[D3DRS_DESTBLEND]);
    if (rs[D3DRS_ALPHATESTENABLE])
        t.states += t.states.empty() ? "alpha-test" : " alpha-test";
    if (layers > 1)
        t.states += " " + std::to_string(layers) + " layers in one pass";
}

// The handlers are installed only when statistics are logged. SIGCONT goes through sigaction with
// SA_RESTART, so system calls cut short by the continue are restarted rather than failing.
DrawMeasure::DrawMeasure(platform::DeviceStatistics& stats, std::function<void(std::vector<uint32_t>&)> readWhole)
    : m_stats(stats), m_readWhole(std::move(readWhole))
{
    if (!StatisticsLogged())
        return;
    std::signal(SIGUSR1, OnTraceSignal);
    struct sigaction continued = {};
    continued.sa_handler = OnContinued;
    continued.sa_flags = SA_RESTART;
    sigemptyset(&continued.sa_mask);
    sigaction(SIGCONT, &continued, nullptr);
}

// Tracing reads the whole buffer before the draw and again in CountChanged after it. glFinish
// waits until the draw is done, so the CPU time and the second read-back both see the finished
// draw. A failed draw returns false and records nothing. Its pixels enter the totals only in a
// frame chosen by CountPixelsOfNextFrame.
bool DrawMeasure::Measure(const std::function<bool()>& draw, const std::function<double()>& covered,
                          const std::function<void(platform::DrawTrace&)>& describe)
{
    if (m_tracing)
        m_readWhole(m_traceBefore);
    const double cpuBefore = m_tracing ? ProcessCpuMicros() : 0.0;
    if (!draw())
        return false;
    if (m_tracing)
        gl.glFinish();
    const double cpu = m_tracing ? ProcessCpuMicros() - cpuBefore : 0.0;
    const double pixels = Wanted() ? covered() : 0.0;
    if (m_countingPixels)
        m_stats.pixelsDrawn += static_cast<uint64_t>(pixels);
    if (m_tracing)
    {
        platform::DrawTrace t;
        t.covered = pixels;
        t.cpuMicros = cpu;
        CountChanged(t);
        describe(t);
        m_trace.push_back(std::move(t));
    }
    return true;
}

void DrawMeasure::NoteSwap(uint64_t finishMicros, uint64_t swapMicros)
{
    if (!StatisticsLogged())
        return;
    const auto swapped = std::chrono::steady_clock::now();
    const ThreadUse now = ThreadUseNow();
    // On the first swap m_lastSwap is still the clock's zero. The interval is then meaningless, so
    // it gets no slow line and is never counted.
    const bool first = m_lastSwap == std::chrono::steady_clock::time_point{};
    const auto micros = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(swapped - m_lastSwap).count());
    // A frame that held the game's thread long is told too, however short its interval.
    const bool slow = micros > kSlowFrameMicros || now.cpuMicros - m_atLastSwap.cpuMicros > kBusyFrameMicros;
    // Each interval is held back one swap in m_lastInterval before it is counted. A SIGCONT that
    // is handled late can then still take the one before out of the frame times.
    Interval current{micros, slow && !first ? SlowFrameLine(micros, finishMicros, swapMicros, now) : "", !first};
    // The signal may be handled by another thread a little late, after the swap that
    // ended the stopped interval: the stop fell in the longer of this one and the last.
    if (g_continued)
    {
        g_continued = 0;
        ++m_stoppedIntervals;
        // The stop is put in the longer interval. With the last at 40 ms and this one at 2000 ms,
        // this one is left uncounted. With the last at 3000 ms and this one at 16 ms, the last is
        // dropped.
        Interval& stopped = m_lastInterval.counted && m_lastInterval.micros >= micros ? m_lastInterval : current;
        stopped.counted = false;
    }
    CountLastInterval();
    m_lastInterval = std::move(current);
    m_lastSwap = swapped;
    m_atLastSwap = now;
}

// The flag is cleared first, so an interval is counted once, though NoteSwap, Mark and
// LogStatistics all call this. Times beyond kMostFrameTimes are dropped until LogFrameTimes
// empties the list. A frame that was not slow has an empty line and prints nothing.
void DrawMeasure::CountLastInterval()
{
    if (!m_lastInterval.counted)
        return;
    m_lastInterval.counted = false;
    if (m_frameMicros.size() < kMostFrameTimes)
        m_frameMicros.push_back(m_lastInterval.micros);
    std::fputs(m_lastInterval.slowLine.c_str(), stderr);
}

// Counts and prints the frame times gathered so far, so they come out ahead of the mark's own
// line.
void DrawMeasure::Mark(const char* what)
{
    if (!StatisticsLogged())
        return;
    CountLastInterval();
    LogFrameTimes();
    std::fprintf(stderr, "Statistics mark at %u ms: %s\n", SDL_GetTicks(), what);
}

// The file writer's wait is filled in even if getrusage fails; the other fields then keep their
// defaults. RUSAGE_THREAD measures the calling thread only, so this must run on the game's thread.
// CPU time is user time plus kernel time. Voluntary context switches count as waits and
// involuntary ones as preemptions.
DrawMeasure::ThreadUse DrawMeasure::ThreadUseNow()
{
    ThreadUse use;
    use.writerWaitMicros = static_cast<double>(crt::WriterWaitMicros());
    rusage r{};
    if (getrusage(RUSAGE_THREAD, &r) != 0)
        return use;
    const auto micros = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
    };
    use.kernelMicros = micros(r.ru_stime);
    use.cpuMicros = micros(r.ru_utime) + use.kernelMicros;
    use.pageFaults = r.ru_minflt + r.ru_majflt;
    use.waits = r.ru_nvcsw;
    use.preempted = r.ru_nivcsw;
    return use;
}

// The frame's time apart: the present before's own work after its swap and its pacing
// wait, the game's update and draws, the wait for the rasteriser, the swap; and the game's
// thread meanwhile. A frame mostly on the CPU was work (page faults: memory handed back and
// taken again); one mostly off it waited (on the rasteriser's threads, a lock, a file) or
// was kept from running by other work on the machine; its waits for the file layer's
// writer thread (a save of a file being written) are told apart.
std::string DrawMeasure::SlowFrameLine(uint64_t micros, uint64_t finishMicros, uint64_t swapMicros,
                                       const ThreadUse& now) const
{
    // The game-and-draws share is what is left of the interval after the measured parts. For
    // example, a 50 ms interval with 10 ms of parts gives 40 ms. It is clamped to zero where the
    // parts exceed the interval, since the unsigned subtraction would wrap.
    const uint64_t apart = m_afterSwapMicros + m_pacingMicros + finishMicros + swapMicros;
    const auto ms = [](uint64_t us) { return static_cast<double>(us) / 1000.0; };
    // snprintf cuts the line at 447 characters rather than overrunning the buffer.
    char line[448];
    std::snprintf(line, sizeof line,
                 "Slow frame: %.1f ms at %u ms: after the swap before %.1f, pacing %.1f, game and draws %.1f, "
                 "rasteriser %.1f, swap %.1f; the game's thread on a CPU %.1f ms (kernel %.1f), %ld page faults, "
                 "%ld waits, preempted %ld times, waited for the file writer %.1f ms\n",
                 ms(micros), SDL_GetTicks(), ms(m_afterSwapMicros), ms(m_pacingMicros),
                 ms(micros > apart ? micros - apart : 0), ms(finishMicros), ms(swapMicros),
                 (now.cpuMicros - m_atLastSwap.cpuMicros) / 1000.0,
                 (now.kernelMicros - m_atLastSwap.kernelMicros) / 1000.0, now.pageFaults - m_atLastSwap.pageFaults,
                 now.waits - m_atLastSwap.waits, now.preempted - m_atLastSwap.preempted,
                 (now.writerWaitMicros - m_atLastSwap.writerWaitMicros) / 1000.0);
    return line;
}

void DrawMeasure::LogStatistics()
{
    if (!StatisticsLogged())
        return;
    const platform::DeviceStatistics& st = m_stats;
    Uint32 now = SDL_GetTicks();
    if (m_statsFrom == 0)
    {
        std::fprintf(stderr, "Device statistics: first frame at %u ms\n", now);
        m_statsFrom = now;
        m_statsMark = st;
        m_frameMicros.clear();
        return;
    }
    // Unsigned subtraction of the tick counts stays correct across a wrap.
    if (now - m_statsFrom < 1000)
        return;
    CountLastInterval();
    uint64_t frames = st.presents - m_statsMark.presents;
    char line[448];
    std::snprintf(line, sizeof line,
                  "Device statistics: %u ms %.1f fps %.1f draws/frame textures %llu uploads %llu "
                  "uploaded %llu bytes read-backs %llu file-fills %llu pixels %.2f screens/frame "
                  "finish %.2f swap %.2f pacing %.2f ms/frame released %llu copies-released %llu "
                  "slowest %.1f ms stopped %llu\n",
                  now, frames * 1000.0 / (now - m_statsFrom),
                  frames ? static_cast<double>(st.drawCalls - m_statsMark.drawCalls) / frames : 0.0,
                  static_cast<unsigned long long>(st.texturesCreated),
                  static_cast<unsigned long long>(st.textureUploads),
                  static_cast<unsigned long long>(st.textureBytesUploaded),
                  static_cast<unsigned long long>(st.textureReadBacks),
                  static_cast<unsigned long long>(st.textureFileFills),
                  ScreensPerFrame(st.pixelsDrawn - m_statsMark.pixelsDrawn,
                                  st.pixelFrames - m_statsMark.pixelFrames),
                  PerFrameMs(st.finishMicros - m_statsMark.finishMicros, frames),
                  PerFrameMs(st.swapMicros - m_statsMark.swapMicros, frames),
                  PerFrameMs(st.pacingMicros - m_statsMark.pacingMicros, frames),
                  static_cast<unsigned long long>(st.texturesReleased),
                  static_cast<unsigned long long>(st.copiesReleased),
                  m_frameMicros.empty() ? 0.0
                                        : static_cast<double>(*std::max_element(m_frameMicros.begin(),
                                                                                m_frameMicros.end())) / 1000.0,
                  static_cast<unsigned long long>(m_stoppedIntervals));
    // Stopped intervals are reported per line, so the count starts again.
    m_stoppedIntervals = 0;
    std::fputs(line, stderr);
    LogFrameTimes();
    m_statsFrom = now;
    m_statsMark = st;
}

// Prints the times kept since the last call and empties the list. Each " %.1f" entry fits in 16
// bytes for any plausible frame time.
void DrawMeasure::LogFrameTimes()
{
    std::string times = "Frame times (ms):";
    for (uint64_t micros : m_frameMicros)
    {
        char one[16];
        std::snprintf(one, sizeof one, " %.1f", static_cast<double>(micros) / 1000.0);
        times += one;
    }
    std::fputs((times + "\n").c_str(), stderr);
    m_frameMicros.clear();
}

// Pixels drawn divided by the area of all counted frames. For example, 2,073,600 pixels over one
// 1920x1080 frame gives 1.00. With no frames counted it gives zero rather than dividing by zero.
double DrawMeasure::ScreensPerFrame(uint64_t pixels, uint64_t frames) const
{
    const double screen = static_cast<double>(m_width) * m_height;
    return frames ? static_cast<double>(pixels) / (static_cast<double>(frames) * screen) : 0.0;
}

double DrawMeasure::PerFrameMs(uint64_t micros, uint64_t frames)
{
    return frames ? static_cast<double>(micros) / 1000.0 / static_cast<double>(frames) : 0.0;
}

// Compares only the lower three bytes of each pixel, after and before, so a change in the top byte
// alone does not count. It stops at the shorter of the two reads.
void DrawMeasure::CountChanged(platform::DrawTrace& t)
{
    std::vector<uint32_t> after;
    m_readWhole(after);
    for (size_t i = 0; i < after.size() && i < m_traceBefore.size(); ++i)
        t.changed += ((after[i] ^ m_traceBefore[i]) & 0xffffffu) != 0;
}

// CPU time of the whole process, all its threads, unlike ThreadUseNow's per-thread figures.
double DrawMeasure::ProcessCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// First closes the frame just counted by adding it to pixelFrames, then decides whether the next
// frame is counted. That happens when the present count is a multiple of kPixelFrameEvery.
// ScreensPerFrame thus divides by exactly the frames whose pixels were added.
void DrawMeasure::CountPixelsOfNextFrame()
{
    platform::DeviceStatistics& st = m_stats;
    if (m_countingPixels)
        ++st.pixelFrames;
    m_countingPixels = StatisticsLogged() && st.presents % kPixelFrameEvery == 0;
}

// A trace asked for during a frame starts at the next one. The finished trace is kept in
// m_lastTrace even without statistics, and it is printed only with them. clear() leaves the
// moved-from vector empty.
void DrawMeasure::EndTracedFrame()
{
    if (m_tracing)
    {
        m_lastTrace = std::move(m_trace);
        m_trace.clear();
        m_tracing = false;
        if (StatisticsLogged())
            PrintTrace();
    }
    if (m_traceNext || g_traceSignalled)
    {
        m_traceNext = false;
        g_traceSignalled = 0;
        m_tracing = true;
    }
}

// The totals divide by the screen's area, so 0.50 means half a screen's pixels covered or changed
// in the frame.
void DrawMeasure::PrintTrace() const
{
    const double screen = static_cast<double>(m_width) * m_height;
    double covered = 0.0, changed = 0.0;
    for (const platform::DrawTrace& t : m_lastTrace)
    {
        covered += t.covered;
        changed += static_cast<double>(t.changed);
    }
    double cpu = 0.0;
    for (const platform::DrawTrace& t : m_lastTrace)
        cpu += t.cpuMicros;
    std::fprintf(stderr,
                 "Draw trace: %zu draws cover %.2f screens and change %.2f (screens of %ux%u), "
                 "%.2f ms of CPU drawn one by one\n",
                 m_lastTrace.size(), covered / screen, changed / screen, m_width,
                 m_height, cpu / 1000.0);
    for (size_t i = 0; i < m_lastTrace.size(); ++i)
    {
        const platform::DrawTrace& t = m_lastTrace[i];
        std::fprintf(stderr, "Draw trace: %3zu covers %6.3f changes %6.3f cpu %6.0f us triangles %5u %s [%s] gl [%s]\n",
                     i, t.covered / screen, static_cast<double>(t.changed) / screen, t.cpuMicros, t.triangles,
                     t.pictures.c_str(), t.states.c_str(), t.applied.c_str());
    }
}

// Reads the whole buffer on every call until some pixel has a nonzero colour in its lower three
// bytes. After that it never reads again.
void DrawMeasure::LogFirstVisibleFrame()
{
    if (m_visibleFrameSeen || !StatisticsLogged())
        return;
    std::vector<uint32_t> pixels;
    m_readWhole(pixels);
    if (std::none_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0x00FFFFFFu) != 0; }))
        return;
    m_visibleFrameSeen = true;
    std::fprintf(stderr, "Device statistics: first visible frame at %u ms\n", SDL_GetTicks());
}

} // namespace d3d8impl
