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

// Whether a load may draw its first frame with the device warming up (platform::WarmUp):
// PLATFORM_WARM_UP=0 (or platform::SetWarmUp) turns it off, and a load then draws nothing
// before its first frame on screen: the reference for what the warm-up must not change.
bool WarmUpOn();

// Whether a screen loading renews the context once many state combinations went idle:
// off unless PLATFORM_CONTEXT_RENEWAL=1 (or platform::SetContextRenewal) turns it on.
// Off, every shader the driver compiled lives as long as the device: a whole quest ends
// with a few MiB more, and no state is ever compiled twice.
bool ContextRenewalOn();

} // namespace d3d8impl
