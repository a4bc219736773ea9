// The page pictures: newspaper, help, intro and trophy pages (uigen_pages.cpp).
#pragma once

#include <filesystem>

namespace uigen {

// Writes the newspaper, help, intro and trophy pages into `gfx`.
void Pages(const std::filesystem::path& gfx);

} // namespace uigen
