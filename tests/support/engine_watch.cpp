// Watched across each test of the executables that link the engine: its per-user data
// folders and its log file, process-wide once set. A test that leaves them set sends the
// next tests' log and files below its own folder, removed by then.
#include "engine/DataFolders.h"
#include "engine/Log.h"
#include "tests/support/process_watch.h"
#include "tests/support/user_folders.h"

namespace {

const bool g_watched = test_support::WatchAcrossEachTest(
    {"the engine's per-user data folders and log file",
     [] { return GetUserDataFolder() + "\" and \"" + GetCommonDataFolder() + "\", log \"" + GetLogPath(); },
     &test_support::ForgetUserFolders});

} // namespace
