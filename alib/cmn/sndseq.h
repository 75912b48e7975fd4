// The speech sequencer and the crowd ambience, two engines run from the
// sound server's hooks. The sequencer plays a queue of bank patches one
// after another, each starting a given lead before the last one ends, under
// one volume ramp. The ambience plays up to eight crowd loops of one bank and
// moves their volume and pitch together by tables, from a level made of the
// game's intensity and a self-running envelope of lulls, swells and event
// peaks.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t SNDSEQENTRIES = 20;

int32_t SNDseqopen(int32_t volume);
int32_t SNDseqadd(int32_t bank, int32_t patch, int32_t lead);
int32_t SNDseqplay();
int32_t SNDseqstop();
int32_t SNDseqclose();
int32_t SNDseqstatus();
int32_t SNDseqfade(int32_t volume, int32_t ticks);
int32_t SNDseqentrystatus(int32_t index);
int32_t SNDseqentryframe(int32_t index);
int32_t SNDseqcount();
int32_t iSNDseqclear();
void SNDseqserver();

// The description is used in place and stays the caller's; bytes is its
// size, against which every table offset is checked (-7 outside).
int32_t SNDambientload(int32_t bank, void* description, int32_t bytes);
int32_t SNDambientstart(int32_t volume);
int32_t SNDambientevent(int32_t event);
int32_t SNDambientlevel(int32_t intensity);
int32_t SNDambientvolume(int32_t volume);
int32_t SNDambientfadeout(int32_t ticks);
int32_t SNDambientresume();
int32_t SNDambientstop();
int32_t SNDambientunload();
int32_t SNDambientmixlevel();
// 0 nothing bound, 1 bound, 2 running, 3 faded out.
int32_t SNDambientstate();
void SNDambientserver();

// Forgets the music queue and the ambient loops, as the program starts.
void SNDseqreset();

} // namespace kova
