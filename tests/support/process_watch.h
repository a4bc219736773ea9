// Process-wide state that every test must leave as it found it, beyond what the tests' main
// watches itself (the environment, the current folder, the process's own home): a test
// executable names more (the engine's data folders, its log file) with a static object
// whose constructor calls WatchAcrossEachTest. At each test's end a state that changed
// fails the test, named, and is put back, so that the next test starts as the first did.
#pragma once

#include <functional>
#include <string>

namespace test_support {

struct ProcessWatch
{
    // In the words of a failure: "the engine's per-user data folders".
    std::string what;
    // The state in words; two reads that differ mean that the state changed.
    std::function<std::string()> read;
    // Back to the state every test starts from.
    std::function<void()> putBack;
};

// Called before main() (from a static object's constructor); true, for that object.
bool WatchAcrossEachTest(ProcessWatch watch);

} // namespace test_support
