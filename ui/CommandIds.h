// The ids the game's forms give their widgets, as a click on one comes back from the
// interface (widget records) and reaches the game's commands, and the codes of the
// questions the message box asks. The interface (screens/) and the game (game/) both
// read them: they live here, below both, so each number has one name.
#pragma once

#include <cstdint>

enum : int32_t
{
    // Main menu.
    kIdQuest = 1,
    kIdExit = 2,
    kIdMainOptions = 3,
    kIdHelp = 4,
    kIdHighScores = 5,
    kIdChangePlayer = 6,
    kIdMoreGames = 7,
    // The play screen: the hint button (its quest-panel overlay), the game menu, the
    // two shuffle icons.
    kIdOverlay = 10,
    kIdGameMenu = 11,
    kIdShuffleFirst = 12,
    kIdShuffleSecond = 13,
    // The level's statistics: on to the map.
    kIdStatisticsContinue = 20,
    // Game menu: save and quit; the shop's done button.
    kIdSaveAndQuit = 30,
    kIdShopDone = 31,
    // The shop's two rows of item buttons: place a star, take one back.
    kIdShopPlaceFirst = 40,
    kIdShopPlaceLast = 55,
    kIdShopTakeFirst = 60,
    kIdShopTakeLast = 75,
    // Map: play the next level, save and quit, the newspaper's pages, the trophies.
    kIdMapPlay = 150,
    kIdMapSaveAndQuit = 151,
    kIdNewspaperFirst = 152,
    kIdNewspaperLast = 155,
    kIdMapTrophies = 159,
    // Game menu: resume, back to the main menu (the quest saved), options.
    kIdResume = 160,
    kIdPauseMainMenu = 161,
    kIdGameOptions = 162,
    // A bonus level's title: the reaction challenge's "Stop!" (the story's Next button
    // carries the same id; any click turns a page of the story).
    kIdReactionStop = 170,
    // Profiles and the new-profile dialog.
    kIdProfileChoose = 180,
    kIdProfileBack = 181,
    kIdProfileDelete = 182,
    kIdProfileScrollUp = 183,
    kIdProfileScrollDown = 184,
    kIdProfileRowFirst = 185,
    kIdProfileRowLast = 190,
    kIdNewProfileOk = 195,
    kIdNewProfileCancel = 196,
    // Message box.
    kIdMessageOk = 200,
    kIdMessageCancel = 201,
    kIdMessageYes = 202,
    kIdMessageNo = 203,
    // The saved-quest dialog.
    kIdNewQuest = 210,
    kIdContinueQuest = 211,
    kIdStartQuestBack = 212,
    // The tutorial's page: its OK closes the tutorial.
    kIdTutorialClose = 220,
    // Options: the way back, the two volumes and the four display check boxes, in the
    // order of the display mode's bits.
    kIdOptionsOk = 230,
    kIdSoundVolume = 231,
    kIdMusicVolume = 232,
    kIdFullScreen = 233,
    kIdHighResolution = 234,
    kIdTrueColour = 235,
    kIdWideScreen = 236,
    // High scores, trophies and help.
    kIdHighScoresBack = 250,
    kIdTrophiesClose = 260,
    kIdHelpBack = 270,
    kIdHelpPrevious = 271,
    kIdHelpNext = 272,
    // Closes the program from any screen.
    kIdClose = 280,
    // The main menu's logo: hovering shows it, a click opens the website.
    kIdLogoHover = 11111,
};

// Message-box codes: which question the open box asks.
enum : int32_t
{
    kMessageNone = 0,
    kMessageDeleteProfile = 1,
    kMessageNewQuest = 2,  // a new quest over the saved one
    kMessageTutorial = 3,
    kMessageChallengeRules = 4,
    kMessageLifeLost = 5,
    kMessageGameOver = 6,
    kMessageStarsLeft = 7,
    kMessageNoStars = 8,
    kMessageHighScore = 9,
    kMessageHardUnlocked = 10,
    kMessageTryHard = 11,
};
