// The audio library's core: start and stop, the sixteen channels and their
// allocation, handles, volume ramps and envelopes, and the sound server that
// runs 100 steps a second from the library timer.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "alib/cmn/sndcard.h"

namespace kova {

struct SNDCHANNEL {
    int32_t handle; // -1 in the further voices of a multi-voice sound
    uint8_t voices[3]; // further voices' channels (first voice only)
    int16_t detune; // cents
    uint8_t owner; // bank index
    uint8_t pan;
    uint8_t allocated;
    uint8_t patchbyte;
    uint8_t priority;
    uint32_t starttick;
    int32_t rampinc, ramptarget, rampvol; // 16.16 on 0-127
    int32_t envinc, envlevel; // 16.16 on 0-127
    uint32_t envticks;
    uint8_t patchvol, effvol, patchpan, bend, bendrange, envpoints, envpoint, patchbyte2;
    const int32_t* envelope; // pairs {ticks, level 0-127}
    const uint8_t* volmap;
    const uint8_t* panmap;
    const uint8_t* bendmap;
    // The playing sample, for the time left and the pitch.
    int32_t samplerate;
    int32_t sampleframes;
};

extern std::array<SNDCHANNEL, 16> sndchannels;
extern std::atomic<int> inaudioserver;
extern std::atomic<int32_t> incriticalaudio;
extern std::atomic<int32_t> servicesskipped;
extern uint32_t currenttimerhz;
extern uint32_t servertick;
extern uint32_t audiotick;
extern int audioinstalled;
extern uint8_t mastervolume;
extern int32_t allocserial;
extern void (*speechserver)();
extern void (*midiserver)();
extern void (*pathserver)();
extern void (*crowdserver)();
extern void (*audioserver)();
// The bank layer's removal of every bank (SNDbankremove with -1), called by
// SNDrestore; null while no bank layer is present.
extern int32_t (*sndbankremoveall)();

int32_t SNDinit(SNDCAPS mode, SNDCARD card);
int32_t SNDrestore();
int32_t SNDover(int32_t handle);
int32_t SNDstop(int32_t handle);
int32_t SNDvol(int32_t handle, int32_t volume);
int32_t SNDfade(int32_t handle, int32_t ticks, int32_t volume);
int32_t SNDstopall();
int32_t SNDposition(int32_t handle);
int32_t SNDtimeleft(int32_t handle);
int32_t SNDpitchbend(int32_t handle, int32_t bend);
int32_t randrange(int32_t range);

int32_t iSNDallocchan(uint32_t mask, int32_t count, int32_t priority, int32_t* handle);
void iSNDfreechan(int32_t channel);
int32_t iSNDgetchan(int32_t handle);
int32_t iSNDischanreserved(int32_t channel);
void iSNDenteraudio();
void iSNDleaveaudio();
void iSNDcalcvol(int32_t channel);
SNDCAPS iSNDverifymode(SNDCAPS mode, SNDCARD card);
void iSNDinitdata();
// Puts the library's channels, servers and counters back as the program
// finds them at start-up (the sound card left as it is).
void sndapireset();
void iSNDserver();
void iSND100hzserver();

} // namespace kova
