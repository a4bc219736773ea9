#include "engine/PathCheck.h"

#include <cstdint>

#include "platform/crt.h"

bool PathIsThere(const std::string& path)
{
    crt::_finddata_t entry{};
    const intptr_t search = crt::_findfirst(path.c_str(), &entry);
    if (search == -1)
        return false;
    crt::_findclose(search);
    return true;
}
