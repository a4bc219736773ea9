// CPlayFieldTestState: how tests lay out a board state without playing up to
// it. The board lets only this builder write its single words; the game and
// the tools go through the board's verbs. Each call returns the builder, so a
// test arranges several words in one statement.
#pragma once

#include "field/PlayField.h"

#include <cstdint>
#include <utility>
#include <vector>

class CPlayFieldTestState
{
public:
    explicit CPlayFieldTestState(CPlayField& board) : field(board) {}

    CPlayFieldTestState& SetOrigin(float x, float y)
    {
        field.origin[0] = x;
        field.origin[1] = y;
        return *this;
    }
    CPlayFieldTestState& SetFolders(const CDataFolders* dataFolders)
    {
        field.folders = dataFolders;
        return *this;
    }
    CPlayFieldTestState& SetSandbox(CRefPtr<CSandbox> glass)
    {
        field.sandbox = std::move(glass);
        return *this;
    }
    CPlayFieldTestState& SetEffectLayers(CRefPtr<CParticleSystemsManager> layerA,
                                         CRefPtr<CParticleSystemsManager> layerB)
    {
        field.effectsA = std::move(layerA);
        field.effectsB = std::move(layerB);
        return *this;
    }
    CPlayFieldTestState& SetPlayKind(int32_t kind)
    {
        field.playKind = kind;
        return *this;
    }
    CPlayFieldTestState& SetGemsToPlace(int32_t n)
    {
        field.gemsToPlace = n;
        return *this;
    }
    CPlayFieldTestState& SetGemsToCollect(int32_t n)
    {
        field.gemsToCollect = n;
        return *this;
    }
    // The refill's chance of steel and of locks, and how many each may place.
    CPlayFieldTestState& SetSteel(float chance, int32_t count)
    {
        field.steelChance = chance;
        field.steelCount = count;
        return *this;
    }
    CPlayFieldTestState& SetLocks(float chance, int32_t count)
    {
        field.lockChance = chance;
        field.lockCount = count;
        return *this;
    }
    // The frenzy as the yellow totem or the sand glass turns it on or off.
    CPlayFieldTestState& SetFrenzy(bool on)
    {
        field.SetFrenzy(on);
        return *this;
    }
    CPlayFieldTestState& SetInputLocked(int32_t locked)
    {
        field.inputLocked = locked;
        return *this;
    }
    CPlayFieldTestState& SetSelectionCancelled(int32_t cancelled)
    {
        field.selectionCancelled = cancelled;
        return *this;
    }
    CPlayFieldTestState& SetTutorialMode(int32_t tutorial)
    {
        field.tutorialMode = tutorial;
        return *this;
    }
    CPlayFieldTestState& SetTutorialStep(TutorialTip step)
    {
        field.tutorialStep = step;
        return *this;
    }
    CPlayFieldTestState& SetTutorialTimer(float seconds)
    {
        field.tutorialTimer = seconds;
        return *this;
    }
    CPlayFieldTestState& SetWrongMove(int32_t wrong)
    {
        field.wrongMove = wrong;
        return *this;
    }
    CPlayFieldTestState& SetWrongMoveCount(int32_t count)
    {
        field.wrongMoveCount = count;
        return *this;
    }
    CPlayFieldTestState& SetCascadeCounter(int32_t waves)
    {
        field.cascadeCounter = waves;
        return *this;
    }
    CPlayFieldTestState& SetNoMoveTimer(float seconds)
    {
        field.noMoveTimer = seconds;
        return *this;
    }
    CPlayFieldTestState& SetSandFlight(int32_t enabled)
    {
        field.sandFlightEnabled = enabled;
        return *this;
    }
    CPlayFieldTestState& SetPourIntoSandGlass(int32_t pour)
    {
        field.pourIntoSandGlass = pour;
        return *this;
    }
    CPlayFieldTestState& SetSavedCells(std::vector<std::vector<CSavedCell>> kept)
    {
        field.savedCells = std::move(kept);
        return *this;
    }

private:
    CPlayField& field;
};
