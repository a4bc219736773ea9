// Telling the player that a file of theirs could not be written. Every place that
// saves progress, settings, scores or trophies passes its result through
// CheckSaved: a failure goes to the log each time and to a message box the first
// time that file fails (again only after it has been saved once more), so a
// read-only or full disk is reported without a box at every save. The file layer keeps
// what a save failed to write in memory in place of the file (every read gets it) and
// writes it again after the next save made and at every way out (crt::IfRefused::Keep).
#pragma once

#include <string>

// Returns saved, so that a caller can write `if (!CheckSaved(x.Save(path), path))`.
bool CheckSaved(bool saved, const std::string& path);

// What a save of `saved` found in the file's place and set aside, told (log and message
// box) with that save: CheckSaved tells it with the save's result, and a save made later
// by the writer thread tells it when asked. A thing that could not be moved is told by
// the failed save's box, once, not at every save.
void TellWhatWasSetAside(const std::string& saved);

// How many save failures were seen since start-up (or the last reset).
int SaveFailureCount();

// Forgets which files have been reported (tests).
void ResetSaveFailures();
