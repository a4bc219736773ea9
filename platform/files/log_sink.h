// Where the platform layer's own messages go: the game hands in its log function at the
// start, and the layer (message boxes, refused shell opens, refused settings files)
// writes through it.
#pragma once

namespace platform {

// The game's log function. NULL turns it off.
void SetLogSink(void (*sink)(const char* text));

// Writes text to the sink, if one is set.
void LogToSink(const char* text);

} // namespace platform
