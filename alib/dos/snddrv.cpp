/*
 * Turns a mode's rate bit into a sample rate, with 22050 for unlisted values, and holds the
 * drivers' voice-end callback for the mixer.
 */
#include "alib/dos/snddrv.h"

namespace kova {

void (*iSNDchanover)(int32_t voice) = nullptr;

int32_t iSNDsetDACrate(uint32_t ratebit)
{
    switch (ratebit) {
    case 0x100:
        return 8000;
    case 0x200:
        return 11025;
    case 0x400:
        return 16000;
    case 0x1000:
        return 32000;
    case 0x2000:
        return 44100;
    default:
        return 22050;
    }
}

void iSNDresetchanover() { iSNDchanover = nullptr; }

} // namespace kova
