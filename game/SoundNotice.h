// What the player is told when the sound effects do not load: the bank then plays none at
// all, while the music goes on. The box says what went wrong and what the player can do,
// and names no sound of the game's own lists (the box fits the text to its lines).
#pragma once

#include <string>
#include <vector>

// Why the sound bank could not load its sounds.
enum class SoundsLost
{
    DiskRefused,     // the first start's preparing of them: the disk refused the files
    ShippedMissing,  // a sound the game ships is missing from its folder, nothing to prepare from
    NotLoaded,       // prepared, but the mixer refused them (`failedFiles` names them)
};

// The box's text. `failedFiles`: the prepared files the bank could not load, as it lists
// them; `madeAgain`: each was prepared again for the next start; `preparedFolder`: the
// folder the sounds are prepared in; `writeRefusal`: why the disk refused the sounds' own
// writes (CSoundConversion::WriteRefusal). That is the cause the box gives: a probe of the
// folder now may find room a few bytes long where a whole sound found none. Only where the
// writes tell none (0) is the folder asked.
std::string NoSoundEffectsText(SoundsLost why, const std::vector<std::string>& failedFiles, bool madeAgain,
                               const std::string& preparedFolder, int writeRefusal = 0);

// The text for sounds the disk refused to prepare in `preparedFolder`, for the cause of
// the refusal (an error number, in the save boxes' words; 0 where none is known, and both
// likely causes are named).
std::string DiskRefusedSoundsText(int cause, const std::string& preparedFolder);
