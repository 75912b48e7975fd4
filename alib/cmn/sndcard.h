// The driver table, output rate and card detection.
#pragma once
#include <cstdint>

namespace kova {

using SNDCARD = int32_t;
using SNDCAPS = uint32_t;

struct SNDDRIVER {
    int32_t (*Init)(uint32_t mode);
    void (*DeInit)();
    void (*Update)();
    uint32_t (*GetCaps)();
};

extern const SNDDRIVER AllSoundDrivers[7];
extern int gTimerInstalled;
extern SNDCARD gDriver;
extern int addexitdone;
extern int8_t gresamplequality;
extern int32_t outputrate;
// Forgets the chosen driver, the timer registration and the rates.
void sndcardreset();

SNDCAPS SNDcaps(SNDCARD card);
int32_t SNDresamplequality(int32_t quality);
int32_t iSNDinit(uint32_t mode, SNDCARD card);
int32_t iSNDrestore();
void iSNDserve();
int32_t iSNDpan(int32_t channel, int32_t pan);
int32_t iSNDvol(int32_t channel, int32_t volume);
int32_t iSNDstop(int32_t channel);
int32_t iSNDframe(int32_t channel);
int32_t iSNDtimeremaining(int32_t channel);
int32_t iSNDpitchbend(int32_t channel, int32_t bend);
int32_t detectSBseries();
int32_t detectWSSSeries();
SNDCARD SNDdetectcard();

} // namespace kova
