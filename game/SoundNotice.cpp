/*
 * Builds the message shown when the sound effects fail to load. NoSoundEffectsText picks the text
 * by the cause: a disk refusal goes to DiskRefusedSoundsText, and unloaded files are named by
 * their base names through NamesForPlayer. FolderShown shortens the prepared folder for the text.
 */
#include "game/SoundNotice.h"

#include <cstddef>

#include "engine/PathCheck.h"
#include "engine/SaveErrors.h"
#include "platform/crt.h"

namespace {

// Names for the player: each of a few ("A, B and C"), the first ones and a count of the
// rest of more, so that a box never runs long.
std::string NamesForPlayer(const std::vector<std::string>& names)
{
    const size_t kNamedAtMost = 5;
    // Up to five names are all shown; with more, four are shown and the rest are counted. For
    // example, 7 names give "A, B, C, D and 3 more".
    const size_t named = names.size() <= kNamedAtMost ? names.size() : kNamedAtMost - 1;
    std::string text;
    for (size_t i = 0; i < named; ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    if (named < names.size())
        text += " and " + std::to_string(names.size() - named) + " more";
    return text;
}

std::string FolderShown(const std::string& folder)
{
    std::string shown = ShownPath(folder);
    // The size check keeps a lone "/" as it is.
    if (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return shown;
}

}  // namespace

std::string DiskRefusedSoundsText(int cause, const std::string& preparedFolder)
{
    // With no known cause (0), both likely causes are named.
    const std::string why = cause == 0 ? "the disk refused them. It may be full, or the folder may not be writable."
                                       : SystemErrorWords(cause) + ".";
    return "The game could not prepare its sound effects, so it plays none this time: " + why + "\n" +
           WhatToDoForRefusal(cause, FolderShown(preparedFolder)) + "\nThe next start prepares them again.";
}

std::string NoSoundEffectsText(SoundsLost why, const std::vector<std::string>& failedFiles, bool madeAgain,
                               const std::string& preparedFolder, int writeRefusal)
{
    switch (why)
    {
    case SoundsLost::DiskRefused:
        // The refusal seen by the sound writes comes first; the folder is probed only when that is
        // 0.
        return DiskRefusedSoundsText(writeRefusal != 0 ? writeRefusal : crt::WriteRefusalAt(preparedFolder.c_str()),
                                     preparedFolder);
    case SoundsLost::ShippedMissing:
        return "Some of the sound files the game comes with are missing from its folder, so it plays no sound "
               "effects this time.\nInstalling the game again brings them back.";
    case SoundsLost::NotLoaded:
        // NotLoaded has no text of its own here; it goes on to list the failed files below.
        break;
    }
    std::vector<std::string> files;
    for (const std::string& failed : failedFiles)
        files.push_back(failed.substr(failed.find_last_of("/\\") + 1));
    const bool one = files.size() == 1;
    const char* promise = !madeAgain ? ""
                          : one      ? " It is prepared again for the next start."
                                     : " They are prepared again for the next start.";
    return (one ? "The sound file " : "The sound files ") + NamesForPlayer(files) +
           " could not be loaded, so the game plays no sound effects." + promise;
}
