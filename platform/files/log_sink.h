// Where the platform layer's own messages go: the game hands in its log functions at the
// start, and the layer (message boxes, refused shell opens, refused settings files, the
// saves a way out could not write) writes through them.
#pragma once

namespace platform {

// The game's log function, and the one for lines that go to standard error as well
// (the log itself may be on a full disk). NULL turns them off; without the second, those
// lines go to the first and to standard error.
void SetLogSink(void (*sink)(const char* text), void (*sinkAndStderr)(const char* text) = nullptr);

// Writes text to the sink, if one is set.
void LogToSink(const char* text);

// Writes text to the log and to standard error: what the player must see even when the
// log cannot be written.
void LogToSinkAndStderr(const char* text);

} // namespace platform
