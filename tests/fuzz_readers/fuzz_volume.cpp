// libFuzzer target: the sound tuning file ("Vol.cfg").
#include "reader_fuzz.h"
#include "audio/SoundBank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSoundBank bank;
    // The three lookups after loading query one key, so the parsed entries are read back as well
    // as stored.
    bank.LoadVolumeConfig(fuzz::WriteInput(data, size, "Vol.cfg").c_str());
    bank.GetConfigVolume("WIN");
    bank.GetConfigPanFactor("WIN");
    bank.GetConfigSilencer("WIN");
    return 0;
}
