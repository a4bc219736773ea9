// The file calls of the game's thread while the saves a full disk refused are written
// again on a slow disk (PLATFORM_SLOW_FLUSH_MS, 100 ms a flush unless set): four of a
// player's files kept, room again, a save made, and then the quest's end removes the
// autosaves and the Players list reads the players' folders: at once (the writer at the
// first file) or the argument's ms after (150: at the first autosave, 250: the second).
// The counters give the slowest of each call over the runs in ms (none should pass 50);
// the time is theirs.
//   build/bench/bench_saves --benchmark_filter=KeptSaves
#include "platform/crt.h"
#include "saves/ByteStream.h"
#include "saves/Profiles.h"
#include "saves/QuestSlots.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

double MillisecondsOf(void (*call)(const std::string&), const std::string& arg)
{
    const auto start = std::chrono::steady_clock::now();
    call(arg);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void QuestsEnd(const std::string& folder)
{
    DeleteQuestAutosaves(folder);
}

void PlayersList(const std::string& players)
{
    CProfileList list(players);
    benchmark::DoNotOptimize(list.profiles.size());
}

// Four files of the first player refused and kept, then room and a save made: their
// writes again queue on the writer thread, one slow flush each.
void KeepFourAndMakeRoom(const std::string& folder)
{
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    const std::vector<uint8_t> bytes(4096, 7);
    for (const char* file : {kQuestSaveFile, kQuestAutosave1File, kQuestAutosave2File, "Trophies.dat"})
        WriteWholeFile(QuestSlotPath(folder, file).c_str(), bytes);
    crt::SetFileFaults(crt::FileFaults());
    WriteWholeFile((folder + "\\Made.dat").c_str(), bytes);
}

void BM_KeptSavesQuestsEndAndPlayersList(benchmark::State& state)
{
    setenv("PLATFORM_SLOW_FLUSH_MS", "100", 0);
    const fs::path root = fs::temp_directory_path() / "orb_kept_saves_bench";
    const std::string players = (root / "Players").string() + "/";
    double questsEnd = 0, playersList = 0;
    for (auto _ : state)
    {
        fs::remove_all(root);
        for (const char* name : {"Ada", "Bob", "Cleo"})
        {
            fs::create_directories(players + name);
            CPlayerSettings(name).Save(players + name);
        }
        KeepFourAndMakeRoom(players + "Ada");
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const double end = MillisecondsOf(&QuestsEnd, players + "Ada");
        const double list = MillisecondsOf(&PlayersList, players);
        state.SetIterationTime((end + list) / 1000.0);
        questsEnd = std::max(questsEnd, end);
        playersList = std::max(playersList, list);
        crt::FinishLaterWrites();
    }
    fs::remove_all(root);
    state.counters["quests_end_max_ms"] = questsEnd;
    state.counters["players_list_max_ms"] = playersList;
}
BENCHMARK(BM_KeptSavesQuestsEndAndPlayersList)
    ->Arg(0)
    ->Arg(150)
    ->Arg(250)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
