// The game's plain-text log ("Objects.log" in the per-user data folder, or the
// current directory when there is none). Every write opens the file for
// appending and closes it again, so the file is complete up to the last call
// even when the program ends abruptly. A line the disk takes only part of (a full disk)
// is taken back whole, so that the log on disk always ends with a whole line and a line
// logged once there is room again starts its own line. A log that cannot be written (a
// full disk, a read-only one, no file to open) is not lost: from the first line that
// fails, that line included and whole, every line also goes to standard error. The log
// ends with "End of log" (EndLog): nothing is logged after it.
#pragma once

#include <cstdint>
#include <string>

// Log path = per-user data folder + name. A new log: not ended, its lines on
// standard error only once one fails.
void SetLogFile(const char* name);

// Empties the log file (creates it when missing).
void ResetLog();

// Appends " " + text; the caller's text carries its own "\n".
void LogText(const char* text);

// Appends " " + text and writes the text to standard error as well, whether or not
// the log could take it: what the player must see (a save kept only in memory).
void LogTextAndStderr(const char* text);

// Appends " %d ".
void LogInt(int32_t value);

// Appends "End of log": the log's last line. Lines asked for after it (a pass of
// writes at the process's exit) are neither logged nor written to standard error.
void EndLog();

// The current log path (cp1251, Windows spelling).
std::string GetLogPath();
