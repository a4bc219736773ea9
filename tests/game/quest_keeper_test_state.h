// CQuestKeeperTestState: how tests lay out the quest's progress without playing up to
// it. The keeper lets only this builder write its lives, its runs, its wait for the
// shop's save and its record; the game goes through the keeper's verbs. Each call
// returns the builder, so a test arranges several values in one statement.
#pragma once

#include "game/QuestKeeper.h"
#include "saves/QuestSave.h"

#include <cstdint>

class CQuestKeeperTestState
{
public:
    explicit CQuestKeeperTestState(CQuestKeeper& questKeeper) : keeper(questKeeper) {}

    CQuestKeeperTestState& SetLives(int32_t count)
    {
        keeper.lives = count;
        return *this;
    }
    CQuestKeeperTestState& SetStatistics(const CQuestStatistics& runs)
    {
        keeper.statistics = runs;
        return *this;
    }
    CQuestKeeperTestState& SetNoHintRun(int32_t run)
    {
        keeper.statistics.noHintRun = run;
        return *this;
    }
    // The won level waits for the shop's save, as the shop after it opening leaves it.
    CQuestKeeperTestState& SetShopSavePending(bool pending)
    {
        keeper.shopSavePending = pending;
        return *this;
    }

    // The record as the tests lay it out: replaced by a copy of `saved` in place (the
    // board may read a resumed level's cells from it), or single words of it.
    CQuestKeeperTestState& SetRecord(const CQuestSave& saved)
    {
        keeper.MakeRecord() = saved;
        return *this;
    }
    CQuestKeeperTestState& SetStatus(int32_t status)
    {
        keeper.MakeRecord().status = status;
        return *this;
    }
    CQuestKeeperTestState& SetLevel(int32_t level)
    {
        keeper.MakeRecord().level = level;
        return *this;
    }
    CQuestKeeperTestState& SetResumePoint(int32_t resumePoint)
    {
        keeper.MakeRecord().resumePoint = resumePoint;
        return *this;
    }
    // The game as it stands copied into the record, as a save of it begins.
    CQuestKeeperTestState& CopyGameIntoRecord(bool withShop)
    {
        keeper.CopyGameIntoRecord(withShop);
        return *this;
    }

private:
    CQuestKeeper& keeper;
};
