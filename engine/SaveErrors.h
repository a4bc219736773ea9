// Telling the player that a file of theirs could not be written. Every place that
// saves progress, settings, scores or trophies passes its result through
// CheckSaved: a failure goes to the log each time and to a message box the first
// time that file fails (again only after it has been saved once more), so a
// read-only or full disk is reported without a box at every save. Nor does another file
// of a folder a box told of get a box of its own while that box's saves are still kept
// and the folder refuses for the same cause: the player knows already. The file layer keeps
// what a save failed to write in memory in place of the file (every read gets it) and
// writes it again after the next save made and at every way out (crt::IfRefused::Keep).
// The boxes name the files in the player's words and the folder once, in lines that fit
// the game's window.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

// Returns saved, so that a caller can write `if (!CheckSaved(x.Save(path), path))`.
bool CheckSaved(bool saved, const std::string& path);

// What a save of `saved` found in the file's place and set aside, told (log and message
// box) with that save: CheckSaved tells it with the save's result, and a save made later
// by the writer thread tells it when asked. A thing that could not be moved is told by
// the failed save's box, once, not at every save.
void TellWhatWasSetAside(const std::string& saved);

// When the game tries a refused save again, as its box tells the player: at the next
// save and as it closes; after a loss whose quest save the disk refused, every second
// too (the game tells the step of the loss's box so).
enum class RefusedRetry
{
    AtTheNextSave,
    EverySecond,
};

// A moment at which the game saves several files together (a level won, a way out, the
// shop left, a player chosen): while one is open, what CheckSaved and TellWhatWasSetAside
// would show is gathered, and the step's end shows it in one box. Steps nest: the
// outermost shows the box, saying the retries that any of them was opened with. Outside a
// step each is shown at once.
class CSaveStep
{
public:
    explicit CSaveStep(RefusedRetry retry = RefusedRetry::AtTheNextSave);
    ~CSaveStep();
    CSaveStep(const CSaveStep&) = delete;
    CSaveStep& operator=(const CSaveStep&) = delete;
};

// The saves of the game's close, opened before any step of theirs: what their steps
// gather is shown in no box of its own (the log has it, and the close's last pass of
// writes names on standard error each file it could not write, after the ask). A close
// the player chose then asks about those files in one box (AskBeforeLosingKeptSaves); a
// stop signal's close and the display's loss show none.
class CClosingSaves
{
public:
    CClosingSaves();
    ~CClosingSaves();
    CClosingSaves(const CClosingSaves&) = delete;
    CClosingSaves& operator=(const CClosingSaves&) = delete;
};

// A file of the game's in the player's words ("the quest's progress", "the trophies",
// "the options"); the file's own name for one the game has no words for.
std::string SavedFileWords(const std::string& path);

// The text of the box for files whose saves failed, named in the player's words with
// the folder that holds them: a disk that refused them (full, or not writable), with when
// the game tries them again, or, with `notAFile`, something that is not a file standing
// in their place.
std::string NotSavedText(const std::vector<std::string>& paths, bool notAFile,
                         RefusedRetry retry = RefusedRetry::AtTheNextSave);

// The text of the box for files whose saves a disk refused, for the cause their folder
// shows (crt::WriteRefusalAt; 0 where it shows none, and both likely causes are named),
// ending with when the game tries them again.
std::string RefusedSavesText(const std::vector<std::string>& paths, int cause,
                             RefusedRetry retry = RefusedRetry::AtTheNextSave);

// What the player can do about a disk that refuses the game's writes in `folder`, for
// the cause the folder shows (crt::WriteRefusalAt; 0 for none), in whole sentences: the
// folder stands on lines of its own, which a box lays as a path (PathForBox), so no
// sentence goes on after it on its last line. A sentence that follows starts a line of
// its own.
std::string WhatToDoForRefusal(int cause, const std::string& folder);

// The text of the box asked before a close while saves a full disk refused are still
// kept in memory only, with the cause their folder shows (an error number, as the save
// boxes give it; 0 where it shows none, and both likely causes are named).
std::string KeptSavesText(const std::vector<std::string>& paths, int cause);

// A close the player chose, after the way out's last pass of writes: while the file layer
// still keeps saves it could not write, a box names what would be lost and offers to try
// again (once the player has freed some space) or to close anyway. Returns once nothing
// is kept, or the player closes anyway, or a stop signal came (which takes the box down);
// a box nobody answered (its processes killed) is asked again, the saves still kept.
// A retry writes before it logs (the log may take the room the player freed), and names
// on standard error each file it wrote; what is still kept on return is told lost by the
// close's last pass of writes, after the answer. The box stands over `window`, the one
// closing.
void AskBeforeLosingKeptSaves(HWND window);

// Why the system refused to make or write a file, in the player's words ("the disk is
// read-only", "the disk is full"), from its error number: the real cause, as the file
// layer tells it (crt::RefusalCause), not the first check the system made.
std::string SystemErrorWords(int error);

// The text of the box for a player whose folder could not be made in `playersFolder`,
// with the system's error number.
std::string PlayerNotMadeText(const std::string& name, const std::string& playersFolder, int error);

// How many save failures were seen since start-up (or the last reset).
int SaveFailureCount();

// Forgets which files and folders have been reported (tests).
void ResetSaveFailures();
