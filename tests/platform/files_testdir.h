// A scratch folder for file-layer tests: made under the system's temp folder,
// optionally made the current directory and pointed at by environment variables
// ($XDG_DATA_HOME, $HOME ...), all put back and the folder removed at the end of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/crt.h"

class TestDir
{
public:
    TestDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orbfilesXXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        m_path = made ? made : "";
    }

    ~TestDir()
    {
        if (m_oldCwd)
            std::filesystem::current_path(*m_oldCwd);
        for (const auto& [name, value] : m_oldEnv)
            RestoreEnv(name.c_str(), value);
        // A save refused in the folder goes with it: nothing of it is written again.
        crt::ForgetRefusedWrites(m_path.c_str());
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& rel) const { return m_path + "/" + rel; }

    void EnterAsCurrentDir()
    {
        if (!m_oldCwd)
            m_oldCwd = std::filesystem::current_path().string();
        std::filesystem::current_path(m_path);
    }

    // Sets the variable `name` (or, with no value, unsets it) for the test's life.
    void SetEnv(const char* name, const std::optional<std::string>& value)
    {
        if (m_oldEnv.count(name) == 0)
        {
            const char* old = std::getenv(name);
            m_oldEnv[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    void Write(const std::string& rel, const std::string& bytes) const
    {
        std::filesystem::path p = std::filesystem::path(m_path) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    std::string Read(const std::string& rel) const { return ReadAbs(m_path + "/" + rel); }

    static std::string ReadAbs(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static void RestoreEnv(const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string m_path;
    std::optional<std::string> m_oldCwd;
    // Each variable set, with its value before (none: it was unset).
    std::map<std::string, std::optional<std::string>> m_oldEnv;
};
