// libFuzzer target: bitmap-font files (".kfd").
#include "reader_fuzz.h"
#include "render/Font.h"

// Loads with an empty texture; the load's result is dropped, so passing only means parsing
// finished without crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFont font{CRefPtr<CTexture>()};
    font.Load(fuzz::WriteInput(data, size, "font.kfd").c_str());
    return 0;
}
