// The engine's per-user folders as the tests leave them: none, as every test finds the
// process. The folders are read from the environment when they are built, so a test that
// built them below a folder of its own forgets them with the environment it had.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/DataFolders.h"
#include "engine/Log.h"

namespace test_support {

// Leaves the process without per-user folders, and without a log file (whose path lies
// below them), the environment as it was.
inline void ForgetUserFolders()
{
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> home = saved("HOME");
    const std::optional<std::string> dataHome = saved("XDG_DATA_HOME");
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    BuildUserFolders(nullptr);
    SetLogFile("");
    if (home)
        setenv("HOME", home->c_str(), 1);
    if (dataHome)
        setenv("XDG_DATA_HOME", dataHome->c_str(), 1);
}

} // namespace test_support
