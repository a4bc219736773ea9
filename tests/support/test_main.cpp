// main() of every test executable. Each process gets a scratch folder of its own
// ($TEST_TMPDIR, and $TMPDIR), so that test cases CTest runs side by side never share a
// scratch file, and in it a home: $HOME, the XDG base folders and the runtime folder point
// there, so that no test reaches the real home nor a game the player is running. Every
// test leaves the process as it found it: at its end (and at each suite's) the
// environment, the current folder, the home, the saves kept in memory and what the
// executable watches (process_watch.h) are checked, and what changed fails the test,
// named, and is put back. The home is left empty by every test but for its cache, where
// the GL driver keeps the shaders it compiled: a test that needs a home of its own makes
// one. Each test starts the game's random numbers afresh.
#include "platform/crt.h"
#include "platform/files/path.h"
#include "tests/support/process_watch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The saves the file layer keeps in memory for want of room: a test that leaves one would
// have a later test's save write it again, into a folder gone by then.
std::string KeptSaves()
{
    std::string kept;
    for (const std::string& path : crt::RefusedWritePaths())
        kept += (kept.empty() ? "" : ", ") + path;
    return kept;
}

void ForgetKeptSaves()
{
    for (const std::string& path : crt::RefusedWritePaths())
        crt::ForgetRefusedWrites(fs::path(platform::NativePath(path)).parent_path().c_str());
}

std::vector<test_support::ProcessWatch>& Watches()
{
    static std::vector<test_support::ProcessWatch> watches = {
        {"the saves kept in memory for want of room", &KeptSaves, &ForgetKeptSaves}};
    return watches;
}

// The process's home in its scratch folder, and the part of it a test may leave things in.
fs::path g_home;
const char kCache[] = ".cache";

void PointTheHomeAt(const fs::path& home)
{
    std::error_code ec;
    fs::create_directories(home, ec);
    fs::create_directories(home.parent_path() / "runtime", ec);
    fs::permissions(home.parent_path() / "runtime", fs::perms::owner_all, ec);
    const std::pair<const char*, fs::path> folders[] = {
        {"HOME", home},
        {"XDG_DATA_HOME", home / ".local" / "share"},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_CACHE_HOME", home / kCache},
        {"XDG_STATE_HOME", home / ".local" / "state"},
        {"XDG_RUNTIME_DIR", home.parent_path() / "runtime"},
    };
    for (const auto& [name, folder] : folders)
        setenv(name, folder.c_str(), 1);
    g_home = home;
}

using Environment = std::map<std::string, std::string>;

Environment ReadEnvironment()
{
    Environment read;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string line = *entry;
        const size_t equals = line.find('=');
        read[line.substr(0, equals)] = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    }
    return read;
}

// What changed since `before`, in words; the environment is put back.
std::string PutBackEnvironment(const Environment& before)
{
    const Environment now = ReadEnvironment();
    std::string changes;
    for (const auto& [name, value] : now)
        if (before.count(name) == 0)
        {
            changes += " $" + name + " set to \"" + value + "\";";
            unsetenv(name.c_str());
        }
    for (const auto& [name, value] : before)
    {
        const auto found = now.find(name);
        if (found == now.end())
            changes += " $" + name + " unset (was \"" + value + "\");";
        else if (found->second != value)
            changes += " $" + name + " changed to \"" + found->second + "\" (was \"" + value + "\");";
        else
            continue;
        setenv(name.c_str(), value.c_str(), 1);
    }
    return changes;
}

// What lies in the home outside its cache, emptied.
std::string EmptyTheHome()
{
    std::string left;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(g_home, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it.depth() == 0 && it->path().filename() == kCache)
        {
            it.disable_recursion_pending();
            continue;
        }
        left += " " + it->path().string() + ";";
    }
    for (fs::directory_iterator it(g_home, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != kCache)
            fs::remove_all(it->path(), ec);
    return left;
}

// The process's state as a test or a suite found it, compared with how it leaves it.
class ProcessState
{
public:
    void Take()
    {
        environment = ReadEnvironment();
        std::error_code ec;
        folder = fs::current_path(ec);
        watched.clear();
        for (const test_support::ProcessWatch& watch : Watches())
            watched.push_back(watch.read());
    }

    // Each change fails the current test (or the run, for a suite) and is put back.
    void CheckAndPutBack(const std::string& who)
    {
        for (size_t i = 0; i < Watches().size() && i < watched.size(); ++i)
        {
            const std::string now = Watches()[i].read();
            if (now == watched[i])
                continue;
            ADD_FAILURE() << who << " left " << Watches()[i].what << " changed: \"" << now << "\" (was \"" << watched[i]
                          << "\")";
            Watches()[i].putBack();
        }
        if (const std::string changes = PutBackEnvironment(environment); !changes.empty())
            ADD_FAILURE() << who << " left the environment changed:" << changes;
        std::error_code ec;
        const fs::path now = fs::current_path(ec);
        if (ec || now != folder)
        {
            ADD_FAILURE() << who << " left the current folder changed: " << now << " (was " << folder << ")";
            fs::current_path(folder, ec);
        }
        if (const std::string left = EmptyTheHome(); !left.empty())
            ADD_FAILURE() << who << " left files in the home (a test that needs one makes its own):" << left;
    }

private:
    Environment environment;
    fs::path folder;
    std::vector<std::string> watched;
};

class LeaveTheProcessAsFound : public testing::EmptyTestEventListener
{
    void OnTestSuiteStart(const testing::TestSuite&) override { suite.Take(); }
    // Every test draws the random numbers a fresh process draws, whichever ran before it.
    void OnTestStart(const testing::TestInfo&) override
    {
        crt::srand(1);
        test.Take();
    }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        test.CheckAndPutBack(std::string("The test ") + info.test_suite_name() + "." + info.name());
    }
    void OnTestSuiteEnd(const testing::TestSuite& info) override
    {
        suite.CheckAndPutBack(std::string("The suite ") + info.name() + " (set up or torn down)");
    }

    ProcessState suite;
    ProcessState test;
};

} // namespace

namespace test_support {

bool WatchAcrossEachTest(ProcessWatch watch)
{
    Watches().push_back(std::move(watch));
    return true;
}

} // namespace test_support

int main(int argc, char** argv)
{
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    const fs::path own = (ec ? fs::path("/tmp") : base) / ("orbtest-" + std::to_string(getpid()));
    fs::create_directories(own, ec);
    if (!ec)
    {
        setenv("TEST_TMPDIR", (own.string() + "/").c_str(), 1);
        // Files a test names in the temporary folder are its process's own too.
        setenv("TMPDIR", own.c_str(), 1);
    }
    PointTheHomeAt(own / "home");
    // Boxes go to standard error and sound nowhere, as CTest runs the tests; without a
    // display the tests' windows are drawn offscreen (the graphics hosts would choose so at
    // their first window, in the middle of a test).
    setenv("PLATFORM_MSGBOX", "stderr", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the printer: its end of a test comes before the printer's, so that a
    // failure it adds is printed with the test.
    testing::UnitTest::GetInstance()->listeners().Append(new LeaveTheProcessAsFound);
    const int result = RUN_ALL_TESTS();

    fs::remove_all(own, ec);
    return result;
}
