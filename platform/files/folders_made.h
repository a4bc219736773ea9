// Inside the file layer: making folders, the test faults' folder refusal asked first.
#pragma once

#include <string>

namespace crt {

// mkdir of one folder at a native path, the test faults' folder refusal asked first when
// the folder above it is there. 0 or -1 with errno, as mkdir.
int MakeOneFolder(const std::string& nativePath);

} // namespace crt
