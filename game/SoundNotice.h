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
// folder the sounds are prepared in, whose disk tells why it refused them.
std::string NoSoundEffectsText(SoundsLost why, const std::vector<std::string>& failedFiles, bool madeAgain,
                               const std::string& preparedFolder);

// The text for sounds the disk refused to prepare in `preparedFolder`, for the cause that
// folder shows (crt::WriteRefusalAt, as the save boxes tell it; 0 where it shows none,
// and both likely causes are named).
std::string DiskRefusedSoundsText(int cause, const std::string& preparedFolder);
