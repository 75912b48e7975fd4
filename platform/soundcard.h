// The emulated sound card and the PC's DMA controllers behind it.
//
// One card is present at a time, of the kind KOVA_SOUNDCARD names ("sb",
// "sbpro", "sb16", "wss", "soundscape", "gus" or "none"; default "sb16").
// Its settings are its jumpers: the Sound Blasters sit where "BLASTER" says
// (default A220 I5 D1 H5), the Windows Sound System codec at 0x530 (its DMA
// channel is what the driver writes to the configuration register), the
// Soundscape gate array at 0x330 with its codec at 0x338, the UltraSound
// where "ULTRASND" says (through the toolkit stand-in, platform/gf1.h).
//
// The card's DAC reads its DMA ring at the programmed rate. Tests run it by
// hand (soundcard_play); a program starts a thread that runs it in real time
// (soundcard_start), its frames going where KOVA_AUDIO says: "sdl" (the
// default, SDL audio), "wav:PATH" (a WAV file) or "none" (discarded).
#pragma once
#include <cstdint>

namespace kova {

constexpr int SOUNDCARD_NONE = 0;
constexpr int SOUNDCARD_GUS = 1;
constexpr int SOUNDCARD_WSS = 2;
constexpr int SOUNDCARD_SB = 3;
constexpr int SOUNDCARD_SBPRO = 4;
constexpr int SOUNDCARD_SB16 = 5;
constexpr int SOUNDCARD_SOUNDSCAPE = 6;

// Connect the configured card and the DMA controllers to the port space
// (again after platform_resetcpu), and set the card's variable ("BLASTER"
// or "ULTRASND") to the usual settings when it is unset. A Soundscape needs
// "SNDSCAPE" naming the directory of its "SNDSCAPE.INI" (Port=330).
// soundcard_attachkind picks the kind and touches no variable.
void soundcard_attach();
void soundcard_attachkind(int kind);
int soundcard_kind();

// The DAC: play n frames at the card's rate (fewer or none when it is not
// playing); the number played. Interrupts the card raises are delivered
// after the frames (by hand, or queued for the interrupt thread).
int soundcard_play(int frames);
int soundcard_rate();
int soundcard_playing();
// Every frame the DAC has played since the program started: a test paces
// itself by what the card played, not by the clock.
int64_t soundcard_played();

// The WAV sink: every frame played from now on, 16-bit stereo at the card's
// rate, written whole under a temporary name and renamed when closed.
int soundcard_openwav(const char* path);
int soundcard_closewav();

// Real time: a thread plays the card at its rate into the KOVA_AUDIO sink.
void soundcard_start();
void soundcard_stop();
// Stops the thread, closes the sinks and puts the cards, the DMA controllers
// and the sink settings back as the program finds them at start-up.
void soundcard_reset();

// DMA controllers: n bytes from the channel's current address onwards (the
// count runs down, an auto-initialising channel reloads at its end). Gives
// the bytes read; a masked channel or an ended transfer reads none.
int dma_read(int channel, uint8_t* out, int bytes);

} // namespace kova
