#include "engine/PathCheck.h"

#include <cstdint>

#include "platform/crt.h"
#include "platform/win32.h"

bool PathIsThere(const std::string& path)
{
    crt::_finddata_t entry{};
    const intptr_t search = crt::_findfirst(path.c_str(), &entry);
    if (search == -1)
        return false;
    crt::_findclose(search);
    return true;
}

std::string MoveAside(const std::string& path, const char* suffix)
{
    std::string name = path + suffix;
    for (int n = 2; GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n)
        name = path + suffix + std::to_string(n);
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES || crt::rename(path.c_str(), name.c_str()) != 0)
        return std::string();
    return name;
}

std::string ShownPath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}
