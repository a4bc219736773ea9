// Saves a full disk refused, kept in memory and written again once there is room, one
// slow flush each: what the game does with other files meanwhile (the quest's end, the
// Players list) waits for none of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "saves/ByteStream.h"
#include "saves/Profiles.h"
#include "saves/QuestSlots.h"
#include "save_test_util.h"
#include "tests/support/writer_hold.h"

namespace {

namespace fs = std::filesystem;

class KeptSaves : public SaveFolderTest
{
protected:
    void TearDown() override
    {
        crt::SetFileFaults(crt::FileFaults());
        crt::ForgetRefusedWrites(Path("").c_str());
        crt::FinishLaterWrites();
        crt::TakeFinishedLaterWrites();
        SaveFolderTest::TearDown();
    }
};

// Four of a player's files kept, their writes again queued behind the first one's slow
// flush: the quest's end removes the autosaves (theirs dropped) and the Players list is
// read, without waiting; the other kept files land after.
TEST_F(KeptSaves, TheQuestsEndAndThePlayersListDoNotWaitForThem)
{
    const std::string players = Path("Players") + "/";
    const std::string folder = players + "Ada";
    fs::create_directories(folder);
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    const std::vector<uint8_t> bytes = {'k', 'e', 'p', 't'};
    for (const char* file : {kQuestSaveFile, kQuestAutosave1File, kQuestAutosave2File, "Trophies.dat"})
        ASSERT_FALSE(WriteWholeFile(QuestSlotPath(folder, file).c_str(), bytes));
    {
        test_support::WriterHold held;
        ASSERT_TRUE(WriteWholeFile((folder + "\\Made.dat").c_str(), bytes));
        ASSERT_TRUE(held.AwaitHeld());
        const uint64_t waitedBefore = crt::WriterWaitMicros();
        DeleteQuestAutosaves(folder);
        CProfileList list(players);
        EXPECT_EQ(1u, list.profiles.size());
        EXPECT_EQ(crt::WriterWaitMicros(), waitedBefore);
        EXPECT_TRUE(held.Release()) << "a call waited for the writer thread";
    }
    EXPECT_EQ(bytes, ReadBytes(folder + "/" + kQuestSaveFile));
    EXPECT_EQ(bytes, ReadBytes(folder + "/Trophies.dat"));
    EXPECT_FALSE(fs::exists(folder + "/" + kQuestAutosave1File)) << "never written after its removal";
    EXPECT_FALSE(fs::exists(folder + "/" + kQuestAutosave2File));
}

}  // namespace
