/*
 * Emulates DMA controllers and several PC sound cards behind I/O ports, and turns what a program
 * plays on them into 16-bit stereo for a WAV file or an SDL device. Port writes fill the shared
 * state in sc; a start command sets up sc.dac, and the pump thread then calls soundcard_play at
 * the pace of real time. That pulls bytes from emulated memory through dma_read, converts them in
 * dacrun, hands them to sinkframes and posts the card's interrupt. A card is attached before its
 * ports answer, and state the pump shares is guarded by sc.lock or atomic.
 */
#include "platform/soundcard.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/gf1.h"
#include "platform/linmem.h"
#include "platform/threadjoin.h"

namespace kova {

namespace {

// ---- 8237 DMA controllers ----
struct DMACHANNEL {
    // A write to a base register also sets its current twin; dma_read moves only the current pair,
    // and an autoinit channel reloads it from the base. Counts are stored as the number of
    // transfers less one.
    uint16_t baseaddr, basecount, curaddr, curcount;
    uint8_t page, mode;
    // A fresh or reset channel delivers nothing until the program unmasks it.
    bool masked = true;
    // Set when a channel without autoinit has used up its count; writing a new count clears it.
    bool ended;
};

// The DAC of any card.
struct DAC {
    bool running = false;
    // False for a single block: dacrun then stops the DAC at the block's end.
    bool autoinit = true;
    // The DMA channel that feeds the DAC, not an audio channel.
    int channel = 1;
    int bits = 8;
    int channels = 1;
    bool sign = false;
    int rate = 22050;
    // Negative means the card raises no interrupt.
    int irq = -1;
    uint32_t irqevery = 0; // bytes between interrupts (0: none)
    // Bytes still to play before the next interrupt; counts down from irqevery.
    uint32_t irqleft = 0;
};

// Destroying a std::thread that is still joinable ends the program through std::terminate, so the
// pump is stopped and joined before the member goes.
struct PUMPTHREAD {
    std::thread thread;
    ~PUMPTHREAD() { soundcard_stop(); }
};

// The machine's sound hardware and where its sound goes.
struct SOUND {
    // Recursive because calls nest under it: soundcard_play holds it while soundcard_rate and,
    // through dacrun, dma_read take it again.
    std::recursive_mutex lock;
    DMACHANNEL dma[8];
    // One per controller: false when the next address or count access is the low byte, true when
    // it is the high byte.
    bool flipflop[2];

    // The sink.
    FILE* wavfile = nullptr;
    // Sound is written to wavtemp, which takes the name wavpath only once the file is complete.
    std::string wavpath, wavtemp;
    // Bytes of sound written, without the 44 of the header.
    uint32_t wavbytes = 0;
    // Zero until the first frames arrive, which settle the rate in the header.
    int wavrate = 0;
    SDL_AudioDeviceID sdldev = 0;
    int sdlrate = 0;
    bool sinksdl = false;

    // The cards.
    int cardkind = SOUNDCARD_NONE;
    bool dmaattached = false;

    // Sound Blaster DSP and mixer.
    uint16_t sbport = 0x220;
    int sbirq = 5, sbdma = 1, sbhdma = 5;
    std::deque<uint8_t> dspout;
    // The command whose arguments are still being collected, or -1 when the next byte is a
    // command.
    int dspcmd = -1;
    std::vector<uint8_t> dspargs;
    // Remembers that a 1 was written to the reset port, so that the following 0 completes the
    // reset.
    uint8_t resetlatch = 0;
    uint8_t mixindex = 0;
    uint8_t mixregs[256];
    uint16_t dspblock = 0x7FF; // bytes or samples - 1
    DAC dac;
    uint32_t sbtimerate = 22050; // from the time constant, before the channels divide it

    // AD1848-style codec (Windows Sound System and Soundscape).
    uint16_t codecport = 0x534; // index port
    uint8_t codecindex = 0;
    uint8_t codecregs[32];
    int codecaci = 0; // reads of register 11 that still show calibration
    int wsscfgdma = 1;
    uint8_t wssconfig = 0;
    uint16_t ssbase = 0x330;
    uint8_t gaindex = 0;
    uint8_t garegs[16];

    // Atomic because the pump polls it without taking the lock.
    std::atomic<bool> pumpstop{false};
    std::atomic<bool> pumprunning{false};
    std::atomic<int64_t> playedframes{0};
    // The pump's thread; stopped and joined at the latest when the program's
    // statics go (the last member: it goes first).
    PUMPTHREAD pump;
};
// Static storage is zeroed before construction, so the arrays above that have no initialiser start
// as zeros.
SOUND sc;

// Page registers are matched first, then the port is reduced to a controller and a register number
// that mean the same on both. Other ports in the attached ranges fall through to the default and
// are ignored.
void dmawrite(uint16_t port, uint8_t v)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    // Indexed by channel: each entry is the port of that channel's page register.
    static const uint8_t pages[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
    for (int c = 0; c < 8; c++)
        if (port == pages[c]) {
            sc.dma[c].page = v;
            return;
        }
    // The second controller's registers lie two ports apart. Port 0xC6 gives ctl 1 and reg 3, so
    // channel 4 + 3 / 2 = 5, and the odd register is its count.
    int ctl = port >= 0xC0 ? 1 : 0;
    int reg = ctl ? (port - 0xC0) / 2 : port;
    if (reg < 8) {
        int c = ctl * 4 + reg / 2;
        bool high = sc.flipflop[ctl];
        // Address and count accesses, reads included, share this toggle, so a program must clear
        // it through register 0x0C before relying on the byte order.
        sc.flipflop[ctl] = !sc.flipflop[ctl];
        if (reg % 2 == 0) {
            // Writing 0x34 and then 0x12 gives 0x1234; each write replaces one half and keeps the
            // other.
            sc.dma[c].baseaddr = high ? uint16_t((sc.dma[c].baseaddr & 0xFF) | v << 8)
                                      : uint16_t((sc.dma[c].baseaddr & 0xFF00) | v);
            sc.dma[c].curaddr = sc.dma[c].baseaddr;
        } else {
            sc.dma[c].basecount = high ? uint16_t((sc.dma[c].basecount & 0xFF) | v << 8)
                                       : uint16_t((sc.dma[c].basecount & 0xFF00) | v);
            sc.dma[c].curcount = sc.dma[c].basecount;
            // A new count re-arms a channel that had run out.
            sc.dma[c].ended = false;
        }
        return;
    }
    switch (reg) {
    case 0x0A:
        // Bits 0 and 1 choose the channel within the controller; bit 2 masks it when set and
        // releases it when clear.
        sc.dma[ctl * 4 + (v & 3)].masked = (v & 4) != 0;
        break;
    case 0x0B:
        sc.dma[ctl * 4 + (v & 3)].mode = v;
        break;
    case 0x0C:
        sc.flipflop[ctl] = false;
        break;
    case 0x0D: // master clear
        for (int c = 0; c < 4; c++)
            sc.dma[ctl * 4 + c].masked = true;
        sc.flipflop[ctl] = false;
        break;
    default:
        break;
    }
}

// Reads give the current address and count, so a program can follow how far playback has come. The
// count reads 0xFFFF after a single transfer has ended.
uint8_t dmaread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    int ctl = port >= 0xC0 ? 1 : 0;
    int reg = ctl ? (port - 0xC0) / 2 : port;
    if (reg >= 8)
        return 0xFF;
    int c = ctl * 4 + reg / 2;
    bool high = sc.flipflop[ctl];
    sc.flipflop[ctl] = !sc.flipflop[ctl];
    uint16_t v = reg % 2 == 0 ? sc.dma[c].curaddr : sc.dma[c].curcount;
    return high ? uint8_t(v >> 8) : uint8_t(v);
}

// ---- the sink ----

void wavheader(FILE* f, int rate, uint32_t bytes)
{
    // The header is built byte by byte, low byte first, so it does not depend on the host's byte
    // order or on struct padding.
    uint8_t h[44];
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            h[at + i] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&](int at, uint32_t v) {
        h[at] = uint8_t(v);
        h[at + 1] = uint8_t(v >> 8);
    };
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the sound.
    put32(4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, uint32_t(rate));
    // Bytes per second: two channels of two bytes make 4 bytes a frame.
    put32(28, uint32_t(rate) * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, bytes);
    // The header is rewritten in place, and the position goes back to the end so that later frames
    // are appended.
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, 44, f);
    std::fseek(f, 0, SEEK_END);
}

// The caller holds sc.lock. Each sink is optional; with neither open the frames are dropped, while
// playback and its interrupts still run.
void sinkframes(const int16_t* frames, int n, int rate)
{
    if (n <= 0)
        return;
    if (sc.wavfile) {
        if (!sc.wavrate) {
            // The first frames fix the file's rate; the byte count stays 0 until
            // soundcard_closewav writes the final header.
            sc.wavrate = rate;
            wavheader(sc.wavfile, rate, 0);
        }
        uint8_t b[4];
        for (int i = 0; i < n * 2; i++) {
            b[0] = uint8_t(frames[i]);
            b[1] = uint8_t(uint16_t(frames[i]) >> 8);
            std::fwrite(b, 1, 2, sc.wavfile);
        }
        sc.wavbytes += uint32_t(n) * 4;
    }
    if (sc.sinksdl) {
        // An SDL device has one fixed rate, so a change of rate closes it and opens another. After
        // a failed open sdldev is 0, and the next frames try again.
        if (!sc.sdldev || sc.sdlrate != rate) {
            if (sc.sdldev)
                SDL_CloseAudioDevice(sc.sdldev);
            SDL_AudioSpec want{};
            want.freq = rate;
            want.format = AUDIO_S16LSB;
            want.channels = 2;
            want.samples = 512;
            sc.sdldev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            sc.sdlrate = rate;
            // SDL opens a device paused; it has to be released before queued sound is heard.
            if (sc.sdldev)
                SDL_PauseAudioDevice(sc.sdldev, 0);
        }
        // Keep the queue short: a late consumer drops sound rather than lag.
        if (sc.sdldev && SDL_GetQueuedAudioSize(sc.sdldev) < uint32_t(rate) * 4 / 5)
            SDL_QueueAudio(sc.sdldev, frames, uint32_t(n) * 4);
    }
}

// ---- the cards ----

int dspversion()
{
    // The major version is in the high byte and the minor in the low: 0x302 is answered as 3, then
    // 2.
    switch (sc.cardkind) {
    case SOUNDCARD_SB:
        return 0x201;
    case SOUNDCARD_SBPRO:
        return 0x302;
    default:
        return 0x405;
    }
}

// Number of argument bytes to collect before a command runs. Commands that dspcommand ignores,
// such as 0x16, still need their count here, or their arguments would be taken as new commands.
int dspargcount(int cmd)
{
    switch (cmd) {
    case 0x40:
        return 1;
    case 0x41:
    case 0x42:
    case 0x48:
    case 0x14:
    case 0x16:
    case 0x17:
        return 2;
    default:
        return (cmd & 0xF0) == 0xB0 || (cmd & 0xF0) == 0xC0 ? 3 : 0;
    }
}

// blockbytes is the full length in bytes, not less one. 16-bit sound uses the high DMA channel and
// 8-bit sound the low one.
void dspstart(int bits, int channels, bool sign, bool autoinit, uint32_t blockbytes)
{
    sc.dac.running = true;
    sc.dac.autoinit = autoinit;
    sc.dac.bits = bits;
    sc.dac.channels = channels;
    sc.dac.sign = sign;
    sc.dac.channel = bits == 16 ? sc.sbhdma : sc.sbdma;
    sc.dac.irq = sc.sbirq;
    sc.dac.irqevery = blockbytes;
    sc.dac.irqleft = blockbytes;
}

// The argument vector must hold at least dspargcount(cmd) bytes, as sbwrite ensures; the cases
// index it unchecked.
void dspcommand(int cmd, const std::vector<uint8_t>& a)
{
    bool stereo = sc.cardkind == SOUNDCARD_SBPRO && (sc.mixregs[0x0E] & 2);
    switch (cmd) {
    case 0xE1:
        sc.dspout.push_back(uint8_t(dspversion() >> 8));
        sc.dspout.push_back(uint8_t(dspversion()));
        break;
    case 0x40:
        // The time constant is 256 less the sample period in microseconds: 211 gives 1000000 / 45
        // = 22222 Hz. The divisor is at least 1, as the argument is a byte.
        sc.sbtimerate = 1000000u / uint32_t(256 - a[0]);
        sc.dac.rate = int(sc.sbtimerate);
        break;
    case 0x41:
    case 0x42:
        // The rate comes high byte first (0x56, 0x22 is 22050), while block lengths come low byte
        // first.
        sc.dac.rate = a[0] << 8 | a[1];
        break;
    case 0x48:
        sc.dspblock = uint16_t(a[0] | a[1] << 8);
        break;
    case 0x1C:
    case 0x90:
        // In stereo the time constant covers both channels, so each gets half. Halving sbtimerate,
        // not dac.rate, keeps repeated starts from halving again.
        if (stereo)
            sc.dac.rate = int(sc.sbtimerate / 2);
        dspstart(8, stereo ? 2 : 1, false, true, sc.dspblock + 1u);
        break;
    case 0x14:
    case 0x91:
        if (stereo)
            sc.dac.rate = int(sc.sbtimerate / 2);
        // Command 0x14 carries its own length; 0x91 uses the one set by 0x48. Both are stored less
        // one, so 0x7FF means 2048 bytes.
        dspstart(8, stereo ? 2 : 1, false, false, (cmd == 0x14 ? uint32_t(a[0] | a[1] << 8) : sc.dspblock) + 1u);
        break;
    case 0xDA:
    case 0xD9:
        sc.dac.autoinit = false;
        sc.dac.running = false;
        break;
    case 0xD0:
        // A pause leaves irqleft and the DMA position alone, so 0xD4 continues in the middle of
        // the block.
        sc.dac.running = false;
        break;
    case 0xD4:
        sc.dac.running = true;
        break;
    default:
        // The mode byte selects stereo (0x20) and signed (0x10); bit 2 of the command selects
        // autoinit. The length counts samples of both channels: 0xB6 with 0x30, 0xFF, 0x03 is 1024
        // samples, 2048 bytes, 512 stereo frames.
        if ((cmd & 0xF0) == 0xB0 || (cmd & 0xF0) == 0xC0) {
            bool sixteen = (cmd & 0xF0) == 0xB0;
            int ch = (a[0] & 0x20) ? 2 : 1;
            uint32_t samples = uint32_t(a[1] | a[2] << 8) + 1u;
            dspstart(sixteen ? 16 : 8, ch, (a[0] & 0x10) != 0, (cmd & 4) != 0, samples * (sixteen ? 2 : 1));
        }
        break;
    }
}

uint8_t sbread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    switch (port - sc.sbport) {
    case 0x5:
        return sc.mixregs[sc.mixindex];
    case 0xA: {
        if (sc.dspout.empty())
            return 0xFF;
        uint8_t v = sc.dspout.front();
        sc.dspout.pop_front();
        return v;
    }
    case 0xC:
        return 0x00; // always ready for a byte
    case 0xE:
        // Bit 7 tells the program that a byte waits at port 0xA.
        return sc.dspout.empty() ? 0x7F : 0xFF;
    case 0xF:
        return 0xFF;
    default:
        return 0xFF;
    }
}

void sbwrite(uint16_t port, uint8_t v)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    switch (port - sc.sbport) {
    case 0x4:
        sc.mixindex = v;
        break;
    case 0x5:
        sc.mixregs[sc.mixindex] = v;
        break;
    case 0x6:
        // A reset takes two writes, an odd value and then an even one. The 0xAA left in the queue
        // is the answer by which programs detect the card.
        if (v & 1) {
            sc.resetlatch = 1;
        } else if (sc.resetlatch) {
            sc.resetlatch = 0;
            sc.dspout.clear();
            sc.dspcmd = -1;
            sc.dac.running = false;
            sc.dspout.push_back(0xAA);
        }
        break;
    case 0xC:
        if (sc.dspcmd < 0) {
            sc.dspcmd = v;
            sc.dspargs.clear();
        } else {
            sc.dspargs.push_back(v);
        }
        // The count is checked after the command byte too, so a command without arguments runs at
        // once.
        if (int(sc.dspargs.size()) >= dspargcount(sc.dspcmd)) {
            int c = sc.dspcmd;
            sc.dspcmd = -1;
            dspcommand(c, sc.dspargs);
        }
        break;
    default:
        break;
    }
}

int codecrate(uint8_t r8)
{
    switch (r8 & 0x0F) {
    case 0x01:
        return 5512;
    case 0x00:
        return 8000;
    case 0x03:
        return 11025;
    case 0x02:
        return 16000;
    case 0x07:
        return 22050;
    case 0x06:
        return 32000;
    case 0x0B:
        return 44100;
    default:
        return 22050;
    }
}

// Runs after every codec data write with the lock held. Channel and interrupt settings are taken
// only when playback starts, while format and rate follow the registers each time.
void codecupdate()
{
    bool play = sc.codecregs[9] & 1;
    if (play && !sc.dac.running) {
        sc.dac.running = true;
        sc.dac.autoinit = true;
        // Codec playback loops over the DMA buffer and raises no block interrupts.
        sc.dac.irq = -1;
        sc.dac.irqevery = 0;
        sc.dac.channel = sc.cardkind == SOUNDCARD_WSS ? sc.wsscfgdma : std::clamp((sc.garegs[6] >> 4) & 3, 0, 3);
    } else if (!play) {
        sc.dac.running = false;
    }
    sc.dac.bits = (sc.codecregs[8] & 0x40) ? 16 : 8;
    sc.dac.channels = (sc.codecregs[8] & 0x10) ? 2 : 1;
    sc.dac.sign = sc.dac.bits == 16;
    sc.dac.rate = codecrate(sc.codecregs[8]);
}

uint8_t codecread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    switch (port - sc.codecport) {
    case 0:
        return sc.codecindex;
    case 1: {
        int r = sc.codecindex & 0x1F;
        // After a mode change ends, this register shows 0x20 for two reads and then 0, so a
        // program that waits for calibration sees it begin and finish.
        if (r == 11) {
            if (sc.codecaci > 0) {
                sc.codecaci--;
                return 0x20;
            }
            return 0x00;
        }
        return sc.codecregs[r];
    }
    case 2:
        return 0x00;
    default:
        return 0xFF;
    }
}

void codecwrite(uint16_t port, uint8_t v)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    switch (port - sc.codecport) {
    case 0:
        if ((sc.codecindex & 0x40) && !(v & 0x40))
            sc.codecaci = 2; // leaving mode change starts a calibration
        sc.codecindex = v;
        break;
    case 1:
        sc.codecregs[sc.codecindex & 0x1F] = v;
        codecupdate();
        break;
    default:
        break;
    }
}

uint8_t wssread(uint16_t port)
{
    if (port == 0x533)
        return 0x04; // the configuration register's identity bits
    if (port >= 0x534)
        return codecread(port);
    return 0xFF;
}

void wsswrite(uint16_t port, uint8_t v)
{
    if (port == 0x530) {
        std::lock_guard<std::recursive_mutex> lk(sc.lock);
        sc.wssconfig = v;
        int sel = v & 3;
        // Selections 1 and 2 mean DMA channels 0 and 1; the others mean channel 3. codecupdate
        // uses the choice when playback next starts.
        sc.wsscfgdma = sel == 1 ? 0 : sel == 2 ? 1 : 3;
        return;
    }
    if (port >= 0x534)
        codecwrite(port, v);
}

uint8_t ssread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    switch (port - sc.ssbase) {
    case 2:
        return 0x00;
    case 4:
        return uint8_t(0x40 | (sc.gaindex & 0x0F)); // chip id 1
    case 5:
        // gaindex keeps the whole byte written, so it is masked to the 16 registers on use.
        return sc.garegs[sc.gaindex & 15];
    default:
        return 0xFF;
    }
}

void sswrite(uint16_t port, uint8_t v)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    switch (port - sc.ssbase) {
    case 4:
        sc.gaindex = v;
        break;
    case 5:
        sc.garegs[sc.gaindex & 15] = v;
        break;
    default:
        break;
    }
}

// The caller holds the lock. Ports, interrupt and DMA settings are not touched here;
// soundcard_attachkind and soundcard_reset set those.
void resetcards()
{
    sc.dspout.clear();
    sc.dspcmd = -1;
    sc.dspargs.clear();
    sc.resetlatch = 0;
    std::memset(sc.mixregs, 0, sizeof sc.mixregs);
    std::memset(sc.codecregs, 0, sizeof sc.codecregs);
    std::memset(sc.garegs, 0, sizeof sc.garegs);
    sc.codecindex = 0;
    sc.codecaci = 0;
    sc.dac = DAC{};
    for (auto& c : sc.dma)
        c = DMACHANNEL{};
    sc.flipflop[0] = sc.flipflop[1] = false;
}

// Letters missing from the variable leave their settings alone, so defaults must be in place
// first. "A220 I5 D1 T3" sets port 0x220, interrupt 5 and DMA 1, keeps the high DMA channel and
// skips the T.
void parseblaster()
{
    const char* b = std::getenv("BLASTER");
    if (!b)
        return;
    for (const char* p = b; *p; p++) {
        // Clearing bit 5 turns a lower-case letter into its capital.
        char c = char(*p & ~0x20);
        if (c == 'A')
            sc.sbport = uint16_t(std::strtoul(p + 1, nullptr, 16));
        else if (c == 'I')
            sc.sbirq = int(std::strtoul(p + 1, nullptr, 10));
        else if (c == 'D')
            sc.sbdma = int(std::strtoul(p + 1, nullptr, 10));
        else if (c == 'H')
            sc.sbhdma = int(std::strtoul(p + 1, nullptr, 10));
    }
}

// Play n frames of the DAC into 16-bit stereo; the interrupts due.
int dacrun(int n, int16_t* out, int* irq)
{
    *irq = -1;
    if (!sc.dac.running)
        return 0;
    // Bytes in a frame, from 1 (8-bit mono) to 4 (16-bit stereo), which is what f can hold.
    int bps = sc.dac.bits / 8 * sc.dac.channels;
    int k = 0;
    uint8_t f[4];
    for (; k < n && sc.dac.running; k++) {
        // A masked or finished channel ends the run early, but the DAC stays running, so a later
        // call tries again.
        if (dma_read(sc.dac.channel, f, bps) < bps)
            break;
        int16_t l, r;
        if (sc.dac.bits == 8) {
            // Unsigned samples rest at 0x80; flipping the top bit makes them signed, so 0x80
            // becomes 0 and 0xFF becomes 0x7F00. Mono is copied to both sides.
            l = int16_t((f[0] ^ (sc.dac.sign ? 0 : 0x80)) << 8);
            r = sc.dac.channels == 2 ? int16_t((f[1] ^ (sc.dac.sign ? 0 : 0x80)) << 8) : l;
        } else {
            l = int16_t(f[0] | f[1] << 8);
            r = sc.dac.channels == 2 ? int16_t(f[2] | f[3] << 8) : l;
        }
        out[2 * k] = l;
        out[2 * k + 1] = r;
        if (sc.dac.irqevery) {
            if (sc.dac.irqleft <= uint32_t(bps)) {
                sc.dac.irqleft = sc.dac.irqevery;
                *irq = sc.dac.irq;
                if (!sc.dac.autoinit) {
                    sc.dac.running = false;
                    // The frame is already in out, and break skips the loop's own increment, so it
                    // is counted here.
                    k++;
                    break;
                }
            } else {
                sc.dac.irqleft -= uint32_t(bps);
            }
        }
    }
    return k;
}

// Frames are owed by measured time, not by the nominal sleep, so late wakeups do not slow the
// sound.
void pumpmain()
{
    auto last = std::chrono::steady_clock::now();
    double owed = 0;
    while (!sc.pumpstop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        auto now = std::chrono::steady_clock::now();
        owed += std::chrono::duration<double>(now - last).count() * soundcard_rate();
        last = now;
        // After a stall at most a fifth of a second is made up: 4410 frames at 22050 Hz.
        owed = std::min(owed, double(soundcard_rate()) / 5);
        int n = int(owed);
        // The fraction is carried over: 88.2 frames owed plays 88 and keeps 0.2, so the rate does
        // not drift.
        owed -= n;
        if (n > 0)
            soundcard_play(n);
    }
}

} // namespace

// Returns the bytes delivered, fewer than asked when the channel is masked or its count runs out,
// and 0 for a channel number out of range, which the environment's settings could supply.
int dma_read(int channel, uint8_t* out, int bytes)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    if (channel < 0 || channel > 7)
        return 0;
    DMACHANNEL& c = sc.dma[channel];
    int got = 0;
    while (got < bytes && !c.masked && !c.ended) {
        uint32_t lin;
        // Channels 4 to 7 count 16-bit words, so the address is doubled and the page's lowest bit
        // dropped: page 5 with address 0x8000 is 0x40000 + 0x10000 = 0x50000.
        if (channel >= 4)
            lin = (uint32_t(c.page & 0xFE) << 16) | (uint32_t(c.curaddr) << 1);
        else
            lin = uint32_t(c.page) << 16 | c.curaddr;
        int unit = channel >= 4 ? 2 : 1;
        // Where the address maps to no memory the channel still advances and delivers zeros.
        const uint8_t* p = static_cast<const uint8_t*>(lin2ptr(lin));
        for (int i = 0; i < unit && got < bytes; i++)
            out[got++] = p ? p[i] : 0;
        c.curaddr++;
        // Tested before the decrement, so a count of n moves n + 1 units.
        if (c.curcount-- == 0) {
            if (c.mode & 0x10) {
                c.curaddr = c.baseaddr;
                c.curcount = c.basecount;
            } else {
                c.ended = true;
                c.curcount = 0xFFFF;
            }
        }
    }
    return got;
}

void soundcard_attachkind(int kind)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    resetcards();
    sc.cardkind = kind;
    platform_addports(0x00, 0x0F, dmaread, dmawrite);
    platform_addports(0x81, 0x8F, dmaread, dmawrite);
    platform_addports(0xC0, 0xDF, dmaread, dmawrite);
    sc.dmaattached = true;
    switch (kind) {
    case SOUNDCARD_SB:
    case SOUNDCARD_SBPRO:
    case SOUNDCARD_SB16:
        // Defaults first: parseblaster overrides only what the environment names.
        sc.sbport = 0x220, sc.sbirq = 5, sc.sbdma = 1, sc.sbhdma = 5;
        parseblaster();
        platform_addports(sc.sbport, uint16_t(sc.sbport + 0xF), sbread, sbwrite);
        break;
    case SOUNDCARD_WSS:
        sc.codecport = 0x534;
        platform_addports(0x530, 0x537, wssread, wsswrite);
        break;
    case SOUNDCARD_SOUNDSCAPE:
        sc.ssbase = 0x330;
        sc.codecport = uint16_t(sc.ssbase + 8);
        platform_addports(sc.ssbase, uint16_t(sc.ssbase + 5), ssread, sswrite);
        platform_addports(sc.codecport, uint16_t(sc.codecport + 3), codecread, codecwrite);
        break;
    case SOUNDCARD_GUS:
        gf1_platformreset();
        break;
    default:
        break;
    }
}

void soundcard_attach()
{
    const char* k = std::getenv("KOVA_SOUNDCARD");
    // An unset or unrecognised name gives the Sound Blaster 16.
    std::string s = k ? k : "sb16";
    int kind = SOUNDCARD_SB16;
    if (s == "none")
        kind = SOUNDCARD_NONE;
    else if (s == "sb")
        kind = SOUNDCARD_SB;
    else if (s == "sbpro")
        kind = SOUNDCARD_SBPRO;
    else if (s == "wss")
        kind = SOUNDCARD_WSS;
    else if (s == "soundscape")
        kind = SOUNDCARD_SOUNDSCAPE;
    else if (s == "gus")
        kind = SOUNDCARD_GUS;
    // The card's installation left its setting in the environment, as on
    // the PC; supply the usual one when the host has none.
    if (kind >= SOUNDCARD_SB && kind <= SOUNDCARD_SB16)
        setenv("BLASTER",
               kind == SOUNDCARD_SB16        ? "A220 I5 D1 H5 T6"
                   : kind == SOUNDCARD_SBPRO ? "A220 I5 D1 T4"
                                             : "A220 I5 D1 T3",
               0);
    else if (kind == SOUNDCARD_GUS)
        setenv("ULTRASND", "240,1,1,11,7", 0);
    // Comes after the environment is filled in, because attaching a Sound Blaster reads BLASTER
    // back.
    soundcard_attachkind(kind);
}

int soundcard_kind() { return sc.cardkind; }

int soundcard_rate()
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    if (sc.cardkind == SOUNDCARD_GUS)
        return GF1_OUTPUTRATE;
    return sc.dac.rate > 0 ? sc.dac.rate : 22050;
}

int soundcard_playing()
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    return sc.cardkind == SOUNDCARD_GUS ? gf1_platformplaying() : sc.dac.running ? 1 : 0;
}

int64_t soundcard_played() { return sc.playedframes.load(); }

// Returns the frames played, which may be fewer than asked. The work is split into runs, and the
// lock and the interrupt flag are released between them so that handlers can refill the buffer or
// start another block.
int soundcard_play(int frames)
{
    std::vector<int16_t> buf(size_t(std::max(frames, 0)) * 2);
    int played = 0;
    std::vector<int> irqs;
    while (played < frames) {
        int n = 0, irq = -1, rate;
        // The mixer writes the DMA ring in the card's interrupt and the
        // timer's callbacks, that is with the interrupt flag held: the card
        // reads it holding the flag too (the flag before the card's lock, as
        // a handler takes them).
        const int saved = irqsave();
        {
            std::lock_guard<std::recursive_mutex> lk(sc.lock);
            rate = soundcard_rate();
            if (sc.cardkind == SOUNDCARD_GUS)
                n = gf1_platformplay(frames - played, buf.data() + 2 * played, &irq);
            else
                n = dacrun(frames - played, buf.data() + 2 * played, &irq);
            sinkframes(buf.data() + 2 * played, n, rate);
        }
        irqrestore(saved);
        played += n;
        sc.playedframes += n;
        // The interrupt after the frames before it, as the card raises it.
        if (irq >= 0)
            platform_post(irq);
        // After an interrupt the loop goes round once more even if the DAC has stopped, as the
        // handler may have started it again; a run of 0 frames ends it.
        if (n == 0 || (irq < 0 && played < frames && !soundcard_playing()))
            break;
    }
    return played;
}

// Returns 0, or -1 when the temporary file cannot be made. A file already open is finished first.
int soundcard_openwav(const char* path)
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    if (sc.wavfile)
        soundcard_closewav();
    sc.wavpath = path;
    sc.wavtemp = sc.wavpath + ".tmp";
    sc.wavfile = std::fopen(sc.wavtemp.c_str(), "w+b");
    sc.wavbytes = 0;
    sc.wavrate = 0;
    if (!sc.wavfile)
        return -1;
    // Holds the header's place so that the sound starts at byte 44.
    uint8_t zero[44] = {};
    std::fwrite(zero, 1, 44, sc.wavfile);
    return 0;
}

int soundcard_closewav()
{
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    if (!sc.wavfile)
        return -1;
    // A file that received no frames has no rate of its own and takes the card's current one.
    wavheader(sc.wavfile, sc.wavrate ? sc.wavrate : soundcard_rate(), sc.wavbytes);
    bool ok = std::fflush(sc.wavfile) == 0 && !std::ferror(sc.wavfile);
    // fclose stands first in the condition so that the file is closed even after a failed flush.
    ok = std::fclose(sc.wavfile) == 0 && ok;
    sc.wavfile = nullptr;
    // Only a file written without error gets the final name; otherwise the temporary one is
    // removed and whatever stood at wavpath stays.
    if (!ok || std::rename(sc.wavtemp.c_str(), sc.wavpath.c_str()) != 0) {
        std::remove(sc.wavtemp.c_str());
        return -1;
    }
    return 0;
}

// Does nothing while the pump runs. If a sink cannot be opened, or KOVA_AUDIO names neither kind,
// the pump still starts, so the program's interrupts keep coming.
void soundcard_start()
{
    if (sc.pumprunning)
        return;
    const char* a = std::getenv("KOVA_AUDIO");
    std::string s = a ? a : "sdl";
    if (s.rfind("wav:", 0) == 0) {
        soundcard_openwav(s.c_str() + 4);
    } else if (s == "sdl") {
        if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            sc.sinksdl = true;
    }
    // Cleared before the thread is made, or a pump started after a stop would end at once.
    sc.pumpstop = false;
    sc.pumprunning = true;
    sc.pump.thread = std::thread(pumpmain);
}

void soundcard_stop()
{
    if (!sc.pumprunning)
        return;
    sc.pumpstop = true;
    // Joined before the lock is taken: the pump needs the lock to finish its last run, so holding
    // it here would deadlock.
    platform_jointhread(sc.pump.thread);
    sc.pumprunning = false;
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    if (sc.wavfile)
        soundcard_closewav();
    if (sc.sdldev)
        SDL_CloseAudioDevice(sc.sdldev);
    sc.sdldev = 0;
    sc.sinksdl = false;
}

void soundcard_reset()
{
    // The pump's thread first: it plays from the state below.
    soundcard_stop();
    std::lock_guard<std::recursive_mutex> lk(sc.lock);
    // Closes a file opened without the pump, which soundcard_stop leaves alone. It must come
    // before the paths are cleared and the card is reset, as closing uses both the names and
    // possibly the card's rate.
    if (sc.wavfile)
        soundcard_closewav();
    sc.wavpath.clear();
    sc.wavtemp.clear();
    sc.wavbytes = 0;
    sc.wavrate = 0;
    if (sc.sdldev)
        SDL_CloseAudioDevice(sc.sdldev);
    sc.sdldev = 0;
    sc.sdlrate = 0;
    sc.sinksdl = false;
    resetcards();
    sc.cardkind = SOUNDCARD_NONE;
    sc.dmaattached = false;
    sc.sbport = 0x220;
    sc.sbirq = 5, sc.sbdma = 1, sc.sbhdma = 5;
    sc.mixindex = 0;
    sc.dspblock = 0x7FF;
    sc.sbtimerate = 22050;
    sc.codecport = 0x534;
    sc.wsscfgdma = 1;
    sc.wssconfig = 0;
    sc.ssbase = 0x330;
    sc.gaindex = 0;
    sc.pumpstop = false;
    sc.pumprunning = false;
    sc.playedframes = 0;
}

} // namespace kova
