// The GL device's process-wide switches and the platform calls that set them.
#include "platform/d3d8/gl/gl_switches.h"

#include <cstdlib>
#include <cstring>

#include "platform/d3d8/backend.h"

namespace d3d8impl {
namespace {

bool g_presentPacing = true;

// A picture read from a file that nothing used for this many presents lets its memory
// go: it goes back to its file, read again at its next use. About five seconds at 60
// frames a second: long enough that what a level draws now and then (a bonus's burst, a
// hint, a message's box) stays in the driver, short enough that the pictures of the
// screens passed on the way (the start-up pictures at the menu, the shop's and the map's
// in a level) go within seconds. A shorter wait would decode pictures drawn every few
// seconds over and over; counting presents, not time, keeps scripted runs (whose clock
// does not wait) the same each time.
constexpr uint64_t kIdlePresents = 300;
uint64_t g_idlePresents = kIdlePresents;

// A kept copy not put back for this many presents (under two seconds) goes: taking it
// again costs one read-back of the window, where a picture is decoded from its file, so
// the copies of screens left (the menu's, the map's) go before the next screen settles.
constexpr uint64_t kCopyIdlePresents = 100;
uint64_t g_copyIdlePresents = kCopyIdlePresents;

// A switch that is on unless its environment variable is "0".
bool OnUnlessZero(const char* variable)
{
    const char* value = std::getenv(variable);
    return !(value && std::strcmp(value, "0") == 0);
}

// A switch that is off unless its environment variable is "1".
bool OnlyIfOne(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && std::strcmp(value, "1") == 0;
}

bool& FrameKeepingSwitch()
{
    static bool on = OnUnlessZero("PLATFORM_FRAME_KEEPING");
    return on;
}

} // namespace

bool PresentPacingOn()
{
    return g_presentPacing;
}

uint64_t IdlePresents()
{
    return g_idlePresents;
}

uint64_t CopyIdlePresents()
{
    return g_copyIdlePresents;
}

bool FrameKeepingOn()
{
    return FrameKeepingSwitch();
}

bool& WarmUpSwitch()
{
    static bool on = OnUnlessZero("PLATFORM_WARM_UP");
    return on;
}

bool WarmUpOn()
{
    return WarmUpSwitch();
}

bool& ContextRenewalSwitch()
{
    static bool on = OnlyIfOne("PLATFORM_CONTEXT_RENEWAL");
    return on;
}

bool ContextRenewalOn()
{
    return ContextRenewalSwitch();
}

} // namespace d3d8impl

namespace platform {

void SetPresentPacing(bool on)
{
    d3d8impl::g_presentPacing = on;
}

void SetIdlePresents(uint64_t presents)
{
    d3d8impl::g_idlePresents = presents ? presents : d3d8impl::kIdlePresents;
    d3d8impl::g_copyIdlePresents = presents ? presents : d3d8impl::kCopyIdlePresents;
}

void SetFrameKeeping(bool on)
{
    d3d8impl::FrameKeepingSwitch() = on;
}

bool FrameKeeping()
{
    return d3d8impl::FrameKeepingSwitch();
}

void SetWarmUp(bool on)
{
    d3d8impl::WarmUpSwitch() = on;
}

void SetContextRenewal(bool on)
{
    d3d8impl::ContextRenewalSwitch() = on;
}

} // namespace platform
