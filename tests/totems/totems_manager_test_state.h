// CTotemsManagerTestState: how tests lay out the totems' state without playing up
// to it: a totem standing for a colour, a selection, the records of a frame. The
// manager lets only this builder write its words; the board and the game go
// through its verbs. Each call returns the builder, so a test arranges several
// words in one statement.
#pragma once

#include "totems/TotemsManager.h"

#include <cstdint>
#include <utility>
#include <vector>

class CTotemsManagerTestState
{
public:
    explicit CTotemsManagerTestState(CTotemsManager& totems) : manager(totems) {}

    // The totem that stands for the colour (none for an empty handle); it does not
    // join the live list.
    CTotemsManagerTestState& SetCurrentTotem(int32_t colour, CRefPtr<CTotem> totem)
    {
        manager.m_currentTotems[colour] = std::move(totem);
        return *this;
    }
    // The colour taken as called to the centre, or -1.
    CTotemsManagerTestState& SetSelectedColour(int32_t colour)
    {
        manager.m_selectedColour = colour;
        return *this;
    }
    CTotemsManagerTestState& SetReady(int32_t ready)
    {
        manager.m_ready = ready;
        return *this;
    }
    // The shield's word alone: no blue totem is told.
    CTotemsManagerTestState& SetShieldMode(int32_t mode)
    {
        manager.m_shieldMode = mode;
        return *this;
    }
    // What the totems ask of the board this frame, as Update leaves it.
    CTotemsManagerTestState& SetCellRecords(std::vector<TotemCellRecord> records)
    {
        manager.m_cellRecords = std::move(records);
        return *this;
    }
    // Where each colour's shop totem stands, in place of the settings file's.
    CTotemsManagerTestState& SetShopPlaces(std::vector<TotemShopPlace> places)
    {
        manager.m_settings.m_shopPlaces = std::move(places);
        return *this;
    }

private:
    CTotemsManager& manager;
};
