/*
 * Sends the library's card calls to one of seven drivers, chosen by card number, and its channel
 * calls to the software mixer. iSNDinit sets the output rate, starts the driver and hooks
 * iSNDserver to the timer; iSNDserve updates whichever driver gDriver names. iSNDrestore takes the
 * hook out, shuts the driver down and falls back to entry 0, whose functions do nothing.
 */
#include "alib/cmn/sndcard.h"

#include <cstdlib>

#include "alib/cmn/sndapi.h"
#include "alib/dos/gusdrv.h"
#include "alib/dos/sballc.h"
#include "alib/dos/snddrv.h"
#include "alib/dos/wssdrv.h"
#include "alib/mix/mixer.h"
#include "lib/sys/init.h"
#include "lib/sys/timer.h"

namespace kova {

namespace {
int32_t nullinit(uint32_t) { return 0; }
void nullvoid() { }
uint32_t nullcaps() { return 0; }
void restoreatexit() { SNDrestore(); }
} // namespace

// The index is the card number, so the order must agree with what SNDdetectcard returns. Entry 0
// lets gDriver be called through even with no card running.
const SNDDRIVER AllSoundDrivers[7] = {
    {nullinit, nullvoid, nullvoid, nullcaps},
    {GUS_Init, GUS_DeInit, GUS_Update, GUS_GetCaps},
    {WSS_Init, WSS_DeInit, WSS_Update, WSS_GetCaps},
    {SB_Init, SB_DeInit, SB_Update, SB_GetCaps},
    {SBPro_Init, SBPro_DeInit, SBPro_Update, SBPro_GetCaps},
    {SB16_Init, SB16_DeInit, SB16_Update, SB16_GetCaps},
    {SS_Init, SS_DeInit, SS_Update, SS_GetCaps},
};

int gTimerInstalled = 0;
SNDCARD gDriver = 0;
int addexitdone = 0;
// Below zero each sound keeps its own quality; from 0 up this value replaces it when a patch
// starts.
int8_t gresamplequality = -1;
int32_t outputrate = 22050;

void sndcardreset()
{
    gTimerInstalled = 0;
    gDriver = 0;
    // addexitdone stays: it stands for an entry in the exit list, which lasts
    // the whole process.
    gresamplequality = -1;
    outputrate = 22050;
}

SNDCAPS SNDcaps(SNDCARD card)
{
    if (card < 1 || card > 6)
        return 0;
    return AllSoundDrivers[card].GetCaps();
}

int32_t SNDresamplequality(int32_t quality)
{
    gresamplequality = int8_t(quality);
    return 0;
}

int32_t iSNDinit(uint32_t mode, SNDCARD card)
{
    if (card < 0 || card > 6)
        return -8;
    outputrate = 0;
    // The list's order is the priority, not the size of the bit. A mode of 0xFFFFFFFF has all six
    // bits set and takes 0x800.
    for (uint32_t b : {0x800u, 0x400u, 0x1000u, 0x2000u, 0x200u, 0x100u})
        if (mode & b) {
            outputrate = iSNDsetDACrate(b);
            break;
        }
    if (!outputrate)
        return -8;
    iSNDchanover = iSNDfreechan;
    int32_t r = AllSoundDrivers[card].Init(mode);
    // A driver that fails leaves entry 0 selected, so the timer hook added below then has nothing
    // to update.
    gDriver = r >= 0 ? card : 0;
    if (!gTimerInstalled) {
        addtimer(iSNDserver);
        gTimerInstalled = 1;
    }
    if (!addexitdone) {
        addexit(restoreatexit);
        addexitdone = 1;
    }
    return r;
}

int32_t iSNDrestore()
{
    // The hook goes first, so that the timer no longer calls the server while the driver shuts
    // down.
    if (gTimerInstalled) {
        deltimer(iSNDserver);
        gTimerInstalled = 0;
    }
    AllSoundDrivers[gDriver].DeInit();
    gDriver = 0;
    return 0;
}

void iSNDserve() { AllSoundDrivers[gDriver].Update(); }

int32_t iSNDpan(int32_t channel, int32_t pan)
{
    SNDCHANNEL& c = sndchannels[size_t(channel & 15)];
    c.pan = uint8_t(pan);
    int32_t l, r;
    // Pan and volume are turned into left and right levels together, so this uses the channel's
    // stored volume, and iSNDvol likewise its stored pan.
    iSNDpvtolrv(pan, c.effvol, &l, &r);
    return iSNDmixvol(channel, l, r);
}

int32_t iSNDvol(int32_t channel, int32_t volume)
{
    SNDCHANNEL& c = sndchannels[size_t(channel & 15)];
    c.effvol = uint8_t(volume);
    int32_t l, r;
    iSNDpvtolrv(c.pan, volume, &l, &r);
    return iSNDmixvol(channel, l, r);
}

int32_t iSNDstop(int32_t channel) { return iSNDmixstop(channel); }
int32_t iSNDframe(int32_t channel) { return iSNDmixframe(channel); }

int32_t iSNDtimeremaining(int32_t channel)
{
    const SNDCHANNEL& c = sndchannels[size_t(channel & 15)];
    int32_t left = c.sampleframes - iSNDmixframe(channel);
    if (left < 0 || c.samplerate <= 0)
        return left;
    int32_t bend = iSNDcalcbendincents(c.bend, c.bendrange, c.detune);
    // Hundredths of a second at the unbent pitch: 11025 frames at 22050 Hz give 50. The bend then
    // scales this in a straight line per octave: +1200 cents gives 25 and -1200 gives 100, while
    // values between are approximate.
    int64_t base = int64_t(left) * 100 / c.samplerate;
    if (bend < 0)
        return int32_t(base * (bend - 1200) / -1200);
    return int32_t(base * 1200 / (bend + 1200));
}

int32_t iSNDpitchbend(int32_t channel, int32_t bend)
{
    const SNDCHANNEL& c = sndchannels[size_t(channel & 15)];
    int32_t cents = iSNDcalcbendincents(bend, c.bendrange, c.detune);
    return iSNDmixpitch(channel, iSNDcalcincrement(c.samplerate, outputrate, cents));
}

int32_t detectSBseries()
{
    uint16_t port;
    int32_t irq, dma, hdma;
    if (SBGetEnvVar(&port, &irq, &dma, &hdma) < 0)
        return -3;
    int32_t v = SBDSPVersion();
    if (v < 0x100)
        return -2;
    // Versions 0x100 to 0x2FF give card 3, 0x300 to 0x3FF card 4, and 0x400 upwards card 5.
    return v < 0x300 ? 3 : v < 0x400 ? 4 : 5;
}

int32_t detectWSSSeries()
{
    static const uint16_t ports[4] = {0x530, 0x604, 0xE80, 0xF40};
    for (uint16_t p : ports)
        if (wssProbeWSS(p) == 0)
            return 2;
    return -2;
}

// The first probe that answers decides, so the order matters on a machine where several would.
SNDCARD SNDdetectcard()
{
    if (GUS_Detect() == 1)
        return 1;
    if (iSNDdetectss() == 0 && iSNDtestss() == 0)
        return 6;
    int32_t sb = detectSBseries();
    if (sb > 0)
        return sb;
    if (detectWSSSeries() == 2)
        return 2;
    return -2;
}

} // namespace kova
