// libFuzzer target: HighScores reader.
#include "save_fuzzers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzHighScores(data, size);
}
