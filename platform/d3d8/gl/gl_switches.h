// Inside the GL backend: the device's process-wide switches, set by the platform's calls
// (backend.h) and, for frame keeping, by the environment at start.
#pragma once

#include <cstdint>

namespace d3d8impl {

// Whether a present waits for the display's next refresh (platform::SetPresentPacing).
bool PresentPacingOn();

// Presents after which a picture read from a file that nothing used lets its memory go,
// and after which a kept copy not put back goes (platform::SetIdlePresents sets both in
// tests).
uint64_t IdlePresents();
uint64_t CopyIdlePresents();

// Whether the device keeps frames' pixels (the opening held and put back, still pictures
// put back, layers composed in one pass): PLATFORM_FRAME_KEEPING=0 starts with it off.
bool FrameKeepingOn();

// Whether idle state combinations renew the context: PLATFORM_CONTEXT_RENEWAL=0 switches
// it off (every shader the driver compiled then lives as long as the device).
bool ContextRenewalOn();

} // namespace d3d8impl
