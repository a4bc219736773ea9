// Choosing the Direct3D backend, and what tests and tools need beyond the game's calls:
// the recording backend's script and call record, and reading the GL back buffer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8.h"

namespace platform {

// One scripted display adapter of the recording backend.
struct RecAdapter
{
    D3DADAPTER_IDENTIFIER8 identifier{};
    bool identifierFails = false;
    std::vector<D3DDISPLAYMODE> modes;     // as EnumAdapterModes lists them
    D3DDISPLAYMODE desktop{};              // GetAdapterDisplayMode
    bool desktopFails = false;
    D3DCAPS8 caps{};
    bool capsFail = false;
    std::vector<D3DFORMAT> windowedFormats;     // CheckDeviceType in a window (display = back buffer)
    std::vector<D3DFORMAT> fullScreenFormats;   // CheckDeviceType full screen
    std::vector<D3DFORMAT> textureFormats;      // CheckDeviceFormat for textures
    std::vector<D3DFORMAT> renderTargetFormats; // CheckDeviceFormat for render-target surfaces
};

// The script and record of the recording backend. Resources live in memory (locks and
// level descriptions work); nothing is drawn. Every interface call is recorded as
// "Method(arg, arg, ...)" in `calls`.
class D3DRecorder
{
public:
    D3DRecorder();

    // One desktop-like adapter: 1024 x 768 X8R8G8B8 desktop; 640x480, 800x600 and
    // 1024x768 in X8R8G8B8 and R5G6B5; windowed only in X8R8G8B8; every texture format.
    static RecAdapter DefaultAdapter();

    // The next `times` calls of `method` (every call when times < 0) return `result`
    // and change nothing.
    void Fail(const std::string& method, HRESULT result, int times = 1);
    void StopFailing(const std::string& method);
    // The result a scripted failure gives to this call, or D3D_OK; used by the backend.
    HRESULT Scripted(const std::string& method);

    // Number of recorded calls of `method`, or of all calls whose text starts with
    // `method` followed by "(" and the given argument prefix when `args` is not empty.
    int Count(const std::string& method, const std::string& args = std::string()) const;
    void ClearCalls() { calls.clear(); }

    std::vector<RecAdapter> adapters;
    std::vector<std::string> calls;

    // What TestCooperativeLevel answers (D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET).
    HRESULT cooperativeLevel = D3D_OK;
    // Reset refuses with D3DERR_INVALIDCALL while default-pool resources are alive, as
    // the original runtime does.
    bool strictReset = true;

    // Live resources made through the backend's devices (kept up to date by the backend).
    int liveDefault = 0;
    int liveManaged = 0;
    int liveDevices = 0;

private:
    struct Failure
    {
        HRESULT result;
        int times;
    };
    std::map<std::string, Failure> m_failures;
};

// Direct3DCreate8 hands out the recording backend, driven by the returned recorder,
// until UseGLBackend is called.
std::shared_ptr<D3DRecorder> UseRecordingBackend();
std::shared_ptr<D3DRecorder> UseRecordingBackend(std::shared_ptr<D3DRecorder> recorder);
// Direct3DCreate8 hands out the OpenGL backend (the default).
void UseGLBackend();

// What a GL device has done since it was made.
struct DeviceStatistics
{
    uint64_t texturesCreated = 0;
    uint64_t textureUploads = 0;
    uint64_t textureBytesUploaded = 0; // as RGBA8, level 0
    uint64_t textureReadBacks = 0;
    uint64_t textureFileFills = 0; // textures filled from their file at first use
    uint64_t texturesReleased = 0; // driver storage given back by pictures nothing used for a while
    uint64_t copiesReleased = 0;   // kept window copies let go as not put back for a while
    uint64_t tailCopiesMade = 0;   // textures made for kept still shapes (in the whole process)
    uint64_t drawCalls = 0;
    uint64_t presents = 0;
    uint64_t pixelsDrawn = 0; // covered by the draws' triangles; counted only with PLATFORM_STATS set,
    uint64_t pixelFrames = 0; // on these frames (one in eight)
    // Wall time of the presents, in microseconds: waiting for the rasteriser to finish
    // the frame, handing it to the window system, and the pacing sleep after it.
    uint64_t finishMicros = 0;
    uint64_t swapMicros = 0;
    uint64_t pacingMicros = 0;
    // Fresh contexts taken to let the driver's shaders for idle state combinations go.
    uint64_t contextRenewals = 0;
};

// GL backend only: the device's counts; false on another backend.
bool GetDeviceStatistics(IDirect3DDevice8* device, DeviceStatistics& out);

// One draw of a traced frame: what its triangles cover and what it changed on screen,
// so that the draws that shade far more than they show can be named.
struct DrawTrace
{
    double covered = 0.0;     // pixels inside the viewport its triangles cover
    uint64_t changed = 0;     // back-buffer pixels whose colour it changed
    unsigned triangles = 0;
    std::string pictures;     // stage 0 (and 1) textures: picture file name or width x height
    std::string states;       // blending and alpha test
    std::string applied;      // the tests and blend the device left on in GL
    double cpuMicros = 0.0;   // CPU time (every thread) the driver took for this draw alone
};

// GL backend only: the draws of the next frame are traced, the trace kept until the
// frame after and, with PLATFORM_STATS set, printed on standard error at its present.
// With PLATFORM_STATS set, the signal SIGUSR1 traces the next frame too.
bool TraceNextFrame(IDirect3DDevice8* device);
// The draws of the last traced frame (empty before one was traced).
bool LastFrameTrace(IDirect3DDevice8* device, std::vector<DrawTrace>& out);

// GL backend: a screen or a level is loading, its first picture not shown yet (called from
// the loading). Only then does the device do its long upkeep: the idle pictures and kept
// copies all released, the freed memory handed back to the system and, with the renewal
// on, a fresh GL context once many state combinations went idle; in play a present does
// none of it but a few releases. False on another backend.
bool ScreenLoading(IDirect3DDevice8* device);
// GL backend: a screen shows over the one on show, which comes back when it closes (the
// pause menu, the Hall of Trophies over a level). Every picture the last frames drew and
// every kept copy stays until the next load (ScreenLoading), however long the screen
// over it shows: back from it nothing is read from its file or kept anew. False on
// another backend.
bool ScreenOver(IDirect3DDevice8* device);

// GL backend: while on (between two scenes), the draws asked change no pixel: each
// draw's pictures go to the driver and its states are given to GL and drawn with nothing
// inside the scissor, so that the rasteriser compiles them now rather than at their
// first draw on screen; clears do nothing, and nothing is kept or put back. A load draws
// its first frame so. False on another backend, or with the warm-up switched off.
bool WarmUp(IDirect3DDevice8* device, bool on);
// GL backend: whether a load may warm the device up. On by default; PLATFORM_WARM_UP=0
// starts it off, the reference for what the warm-up must not change.
void SetWarmUp(bool on);

// GL backend: with PLATFORM_STATS set, a line naming a moment of the game ("Level 6 takes
// input") in the frame statistics, the frames' times before it printed first. False on
// another backend.
bool MarkStatistics(IDirect3DDevice8* device, const char* what);

// GL backend: a present with presentation interval one waits out the display's refresh
// period (on by default). A host that drives the loop with its own clock turns it off,
// so scripted runs never wait on wall time.
void SetPresentPacing(bool on);

// GL backend, for tests: after this many frames in a row without it, a picture read from
// a file gives its driver storage back (read again at its next use) and a kept copy of
// frames' pixels is let go; 0 restores the device's own waits.
void SetIdlePresents(uint64_t presents);

// GL backend: the device keeps frames' pixels to draw less (a frame's still opening put
// back from a kept copy, still pictures put back by blits, layers of one draw composed in
// one pass). Off, every draw is issued as asked: the reference for the pictures, and for
// what the keeping costs or saves. On by default; PLATFORM_FRAME_KEEPING=0 starts it off.
void SetFrameKeeping(bool on);
// Whether the device keeps frames' pixels now (the switch above, or the environment's).
bool FrameKeeping();

// GL backend: a screen loading moves the device to a fresh GL context once a dozen state
// combinations went unused for 300 presents, so that the driver's shaders for them go
// (those in use are compiled again at their next draw, in play too). Off by default;
// PLATFORM_CONTEXT_RENEWAL=1 starts it on.
void SetContextRenewal(bool on);

// GL backend only: reads back-buffer pixels (origin top-left, y down) as 0xAARRGGBB
// before Present. False on another backend or outside the back buffer.
bool ReadBackBuffer(IDirect3DDevice8* device, int x, int y, int width, int height, std::vector<uint32_t>& out);

} // namespace platform
