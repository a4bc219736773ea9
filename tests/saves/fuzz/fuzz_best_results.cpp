// libFuzzer target: BestResults reader.
#include "save_fuzzers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzBestResults(data, size);
}
