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

std::recursive_mutex cardlock;

// ---- 8237 DMA controllers ----
struct DMACHANNEL {
    uint16_t baseaddr, basecount, curaddr, curcount;
    uint8_t page, mode;
    bool masked = true;
    bool ended;
};
DMACHANNEL dma[8];
bool flipflop[2];

void dmawrite(uint16_t port, uint8_t v)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    static const uint8_t pages[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
    for (int c = 0; c < 8; c++)
        if (port == pages[c]) {
            dma[c].page = v;
            return;
        }
    int ctl = port >= 0xC0 ? 1 : 0;
    int reg = ctl ? (port - 0xC0) / 2 : port;
    if (reg < 8) {
        int c = ctl * 4 + reg / 2;
        bool high = flipflop[ctl];
        flipflop[ctl] = !flipflop[ctl];
        if (reg % 2 == 0) {
            dma[c].baseaddr = high ? uint16_t((dma[c].baseaddr & 0xFF) | v << 8)
                                   : uint16_t((dma[c].baseaddr & 0xFF00) | v);
            dma[c].curaddr = dma[c].baseaddr;
        } else {
            dma[c].basecount = high ? uint16_t((dma[c].basecount & 0xFF) | v << 8)
                                    : uint16_t((dma[c].basecount & 0xFF00) | v);
            dma[c].curcount = dma[c].basecount;
            dma[c].ended = false;
        }
        return;
    }
    switch (reg) {
    case 0x0A:
        dma[ctl * 4 + (v & 3)].masked = (v & 4) != 0;
        break;
    case 0x0B:
        dma[ctl * 4 + (v & 3)].mode = v;
        break;
    case 0x0C:
        flipflop[ctl] = false;
        break;
    case 0x0D: // master clear
        for (int c = 0; c < 4; c++)
            dma[ctl * 4 + c].masked = true;
        flipflop[ctl] = false;
        break;
    default:
        break;
    }
}

uint8_t dmaread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    int ctl = port >= 0xC0 ? 1 : 0;
    int reg = ctl ? (port - 0xC0) / 2 : port;
    if (reg >= 8)
        return 0xFF;
    int c = ctl * 4 + reg / 2;
    bool high = flipflop[ctl];
    flipflop[ctl] = !flipflop[ctl];
    uint16_t v = reg % 2 == 0 ? dma[c].curaddr : dma[c].curcount;
    return high ? uint8_t(v >> 8) : uint8_t(v);
}

// ---- the sink ----
FILE* wavfile = nullptr;
std::string wavpath, wavtemp;
uint32_t wavbytes = 0;
int wavrate = 0;
SDL_AudioDeviceID sdldev = 0;
int sdlrate = 0;
bool sinksdl = false;

void wavheader(FILE* f, int rate, uint32_t bytes)
{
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
    put32(4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, uint32_t(rate));
    put32(28, uint32_t(rate) * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, bytes);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, 44, f);
    std::fseek(f, 0, SEEK_END);
}

void sinkframes(const int16_t* frames, int n, int rate)
{
    if (n <= 0)
        return;
    if (wavfile) {
        if (!wavrate) {
            wavrate = rate;
            wavheader(wavfile, rate, 0);
        }
        uint8_t b[4];
        for (int i = 0; i < n * 2; i++) {
            b[0] = uint8_t(frames[i]);
            b[1] = uint8_t(uint16_t(frames[i]) >> 8);
            std::fwrite(b, 1, 2, wavfile);
        }
        wavbytes += uint32_t(n) * 4;
    }
    if (sinksdl) {
        if (!sdldev || sdlrate != rate) {
            if (sdldev)
                SDL_CloseAudioDevice(sdldev);
            SDL_AudioSpec want{};
            want.freq = rate;
            want.format = AUDIO_S16LSB;
            want.channels = 2;
            want.samples = 512;
            sdldev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            sdlrate = rate;
            if (sdldev)
                SDL_PauseAudioDevice(sdldev, 0);
        }
        // Keep the queue short: a late consumer drops sound rather than lag.
        if (sdldev && SDL_GetQueuedAudioSize(sdldev) < uint32_t(rate) * 4 / 5)
            SDL_QueueAudio(sdldev, frames, uint32_t(n) * 4);
    }
}

// ---- the cards ----
int cardkind = SOUNDCARD_NONE;
bool dmaattached = false;

// Sound Blaster DSP and mixer.
uint16_t sbport = 0x220;
int sbirq = 5, sbdma = 1, sbhdma = 5;
std::deque<uint8_t> dspout;
int dspcmd = -1;
std::vector<uint8_t> dspargs;
uint8_t resetlatch = 0;
uint8_t mixindex = 0;
uint8_t mixregs[256];
uint16_t dspblock = 0x7FF; // bytes or samples - 1

// The DAC of any card.
struct DAC {
    bool running = false;
    bool autoinit = true;
    int channel = 1;
    int bits = 8;
    int channels = 1;
    bool sign = false;
    int rate = 22050;
    int irq = -1;
    uint32_t irqevery = 0; // bytes between interrupts (0: none)
    uint32_t irqleft = 0;
} dac;
uint32_t sbtimerate = 22050; // from the time constant, before the channels divide it

int dspversion()
{
    switch (cardkind) {
    case SOUNDCARD_SB:
        return 0x201;
    case SOUNDCARD_SBPRO:
        return 0x302;
    default:
        return 0x405;
    }
}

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

void dspstart(int bits, int channels, bool sign, bool autoinit, uint32_t blockbytes)
{
    dac.running = true;
    dac.autoinit = autoinit;
    dac.bits = bits;
    dac.channels = channels;
    dac.sign = sign;
    dac.channel = bits == 16 ? sbhdma : sbdma;
    dac.irq = sbirq;
    dac.irqevery = blockbytes;
    dac.irqleft = blockbytes;
}

void dspcommand(int cmd, const std::vector<uint8_t>& a)
{
    bool stereo = cardkind == SOUNDCARD_SBPRO && (mixregs[0x0E] & 2);
    switch (cmd) {
    case 0xE1:
        dspout.push_back(uint8_t(dspversion() >> 8));
        dspout.push_back(uint8_t(dspversion()));
        break;
    case 0x40:
        sbtimerate = 1000000u / uint32_t(256 - a[0]);
        dac.rate = int(sbtimerate);
        break;
    case 0x41:
    case 0x42:
        dac.rate = a[0] << 8 | a[1];
        break;
    case 0x48:
        dspblock = uint16_t(a[0] | a[1] << 8);
        break;
    case 0x1C:
    case 0x90:
        if (stereo)
            dac.rate = int(sbtimerate / 2);
        dspstart(8, stereo ? 2 : 1, false, true, dspblock + 1u);
        break;
    case 0x14:
    case 0x91:
        if (stereo)
            dac.rate = int(sbtimerate / 2);
        dspstart(8, stereo ? 2 : 1, false, false, (cmd == 0x14 ? uint32_t(a[0] | a[1] << 8) : dspblock) + 1u);
        break;
    case 0xDA:
    case 0xD9:
        dac.autoinit = false;
        dac.running = false;
        break;
    case 0xD0:
        dac.running = false;
        break;
    case 0xD4:
        dac.running = true;
        break;
    default:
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
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    switch (port - sbport) {
    case 0x5:
        return mixregs[mixindex];
    case 0xA: {
        if (dspout.empty())
            return 0xFF;
        uint8_t v = dspout.front();
        dspout.pop_front();
        return v;
    }
    case 0xC:
        return 0x00; // always ready for a byte
    case 0xE:
        return dspout.empty() ? 0x7F : 0xFF;
    case 0xF:
        return 0xFF;
    default:
        return 0xFF;
    }
}

void sbwrite(uint16_t port, uint8_t v)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    switch (port - sbport) {
    case 0x4:
        mixindex = v;
        break;
    case 0x5:
        mixregs[mixindex] = v;
        break;
    case 0x6:
        if (v & 1) {
            resetlatch = 1;
        } else if (resetlatch) {
            resetlatch = 0;
            dspout.clear();
            dspcmd = -1;
            dac.running = false;
            dspout.push_back(0xAA);
        }
        break;
    case 0xC:
        if (dspcmd < 0) {
            dspcmd = v;
            dspargs.clear();
        } else {
            dspargs.push_back(v);
        }
        if (int(dspargs.size()) >= dspargcount(dspcmd)) {
            int c = dspcmd;
            dspcmd = -1;
            dspcommand(c, dspargs);
        }
        break;
    default:
        break;
    }
}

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

void codecupdate()
{
    bool play = codecregs[9] & 1;
    if (play && !dac.running) {
        dac.running = true;
        dac.autoinit = true;
        dac.irq = -1;
        dac.irqevery = 0;
        dac.channel = cardkind == SOUNDCARD_WSS ? wsscfgdma : std::clamp((garegs[6] >> 4) & 3, 0, 3);
    } else if (!play) {
        dac.running = false;
    }
    dac.bits = (codecregs[8] & 0x40) ? 16 : 8;
    dac.channels = (codecregs[8] & 0x10) ? 2 : 1;
    dac.sign = dac.bits == 16;
    dac.rate = codecrate(codecregs[8]);
}

uint8_t codecread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    switch (port - codecport) {
    case 0:
        return codecindex;
    case 1: {
        int r = codecindex & 0x1F;
        if (r == 11) {
            if (codecaci > 0) {
                codecaci--;
                return 0x20;
            }
            return 0x00;
        }
        return codecregs[r];
    }
    case 2:
        return 0x00;
    default:
        return 0xFF;
    }
}

void codecwrite(uint16_t port, uint8_t v)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    switch (port - codecport) {
    case 0:
        if ((codecindex & 0x40) && !(v & 0x40))
            codecaci = 2; // leaving mode change starts a calibration
        codecindex = v;
        break;
    case 1:
        codecregs[codecindex & 0x1F] = v;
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
        std::lock_guard<std::recursive_mutex> lk(cardlock);
        wssconfig = v;
        int sel = v & 3;
        wsscfgdma = sel == 1 ? 0 : sel == 2 ? 1 : 3;
        return;
    }
    if (port >= 0x534)
        codecwrite(port, v);
}

uint8_t ssread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    switch (port - ssbase) {
    case 2:
        return 0x00;
    case 4:
        return uint8_t(0x40 | (gaindex & 0x0F)); // chip id 1
    case 5:
        return garegs[gaindex & 15];
    default:
        return 0xFF;
    }
}

void sswrite(uint16_t port, uint8_t v)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    switch (port - ssbase) {
    case 4:
        gaindex = v;
        break;
    case 5:
        garegs[gaindex & 15] = v;
        break;
    default:
        break;
    }
}

void resetcards()
{
    dspout.clear();
    dspcmd = -1;
    dspargs.clear();
    resetlatch = 0;
    std::memset(mixregs, 0, sizeof mixregs);
    std::memset(codecregs, 0, sizeof codecregs);
    std::memset(garegs, 0, sizeof garegs);
    codecindex = 0;
    codecaci = 0;
    dac = DAC{};
    for (auto& c : dma)
        c = DMACHANNEL{};
    flipflop[0] = flipflop[1] = false;
}

void parseblaster()
{
    const char* b = std::getenv("BLASTER");
    if (!b)
        return;
    for (const char* p = b; *p; p++) {
        char c = char(*p & ~0x20);
        if (c == 'A')
            sbport = uint16_t(std::strtoul(p + 1, nullptr, 16));
        else if (c == 'I')
            sbirq = int(std::strtoul(p + 1, nullptr, 10));
        else if (c == 'D')
            sbdma = int(std::strtoul(p + 1, nullptr, 10));
        else if (c == 'H')
            sbhdma = int(std::strtoul(p + 1, nullptr, 10));
    }
}

// Play n frames of the DAC into 16-bit stereo; the interrupts due.
int dacrun(int n, int16_t* out, int* irq)
{
    *irq = -1;
    if (!dac.running)
        return 0;
    int bps = dac.bits / 8 * dac.channels;
    int k = 0;
    uint8_t f[4];
    for (; k < n && dac.running; k++) {
        if (dma_read(dac.channel, f, bps) < bps)
            break;
        int16_t l, r;
        if (dac.bits == 8) {
            l = int16_t((f[0] ^ (dac.sign ? 0 : 0x80)) << 8);
            r = dac.channels == 2 ? int16_t((f[1] ^ (dac.sign ? 0 : 0x80)) << 8) : l;
        } else {
            l = int16_t(f[0] | f[1] << 8);
            r = dac.channels == 2 ? int16_t(f[2] | f[3] << 8) : l;
        }
        out[2 * k] = l;
        out[2 * k + 1] = r;
        if (dac.irqevery) {
            if (dac.irqleft <= uint32_t(bps)) {
                dac.irqleft = dac.irqevery;
                *irq = dac.irq;
                if (!dac.autoinit) {
                    dac.running = false;
                    k++;
                    break;
                }
            } else {
                dac.irqleft -= uint32_t(bps);
            }
        }
    }
    return k;
}

std::atomic<bool> pumpstop{false};
std::atomic<bool> pumprunning{false};
std::atomic<int64_t> playedframes{0};
// The pump's thread; stopped and joined at the latest when the program's
// statics go.
struct PUMPTHREAD {
    std::thread thread;
    ~PUMPTHREAD() { soundcard_stop(); }
} pump;

void pumpmain()
{
    auto last = std::chrono::steady_clock::now();
    double owed = 0;
    while (!pumpstop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        auto now = std::chrono::steady_clock::now();
        owed += std::chrono::duration<double>(now - last).count() * soundcard_rate();
        last = now;
        owed = std::min(owed, double(soundcard_rate()) / 5);
        int n = int(owed);
        owed -= n;
        if (n > 0)
            soundcard_play(n);
    }
}

} // namespace

int dma_read(int channel, uint8_t* out, int bytes)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    if (channel < 0 || channel > 7)
        return 0;
    DMACHANNEL& c = dma[channel];
    int got = 0;
    while (got < bytes && !c.masked && !c.ended) {
        uint32_t lin;
        if (channel >= 4)
            lin = (uint32_t(c.page & 0xFE) << 16) | (uint32_t(c.curaddr) << 1);
        else
            lin = uint32_t(c.page) << 16 | c.curaddr;
        int unit = channel >= 4 ? 2 : 1;
        const uint8_t* p = static_cast<const uint8_t*>(lin2ptr(lin));
        for (int i = 0; i < unit && got < bytes; i++)
            out[got++] = p ? p[i] : 0;
        c.curaddr++;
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
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    resetcards();
    cardkind = kind;
    platform_addports(0x00, 0x0F, dmaread, dmawrite);
    platform_addports(0x81, 0x8F, dmaread, dmawrite);
    platform_addports(0xC0, 0xDF, dmaread, dmawrite);
    dmaattached = true;
    switch (kind) {
    case SOUNDCARD_SB:
    case SOUNDCARD_SBPRO:
    case SOUNDCARD_SB16:
        sbport = 0x220, sbirq = 5, sbdma = 1, sbhdma = 5;
        parseblaster();
        platform_addports(sbport, uint16_t(sbport + 0xF), sbread, sbwrite);
        break;
    case SOUNDCARD_WSS:
        codecport = 0x534;
        platform_addports(0x530, 0x537, wssread, wsswrite);
        break;
    case SOUNDCARD_SOUNDSCAPE:
        ssbase = 0x330;
        codecport = uint16_t(ssbase + 8);
        platform_addports(ssbase, uint16_t(ssbase + 5), ssread, sswrite);
        platform_addports(codecport, uint16_t(codecport + 3), codecread, codecwrite);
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
    soundcard_attachkind(kind);
}

int soundcard_kind() { return cardkind; }

int soundcard_rate()
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    if (cardkind == SOUNDCARD_GUS)
        return GF1_OUTPUTRATE;
    return dac.rate > 0 ? dac.rate : 22050;
}

int soundcard_playing()
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    return cardkind == SOUNDCARD_GUS ? gf1_platformplaying() : dac.running ? 1 : 0;
}

int64_t soundcard_played() { return playedframes.load(); }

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
            std::lock_guard<std::recursive_mutex> lk(cardlock);
            rate = soundcard_rate();
            if (cardkind == SOUNDCARD_GUS)
                n = gf1_platformplay(frames - played, buf.data() + 2 * played, &irq);
            else
                n = dacrun(frames - played, buf.data() + 2 * played, &irq);
            sinkframes(buf.data() + 2 * played, n, rate);
        }
        irqrestore(saved);
        played += n;
        playedframes += n;
        // The interrupt after the frames before it, as the card raises it.
        if (irq >= 0)
            platform_post(irq);
        if (n == 0 || (irq < 0 && played < frames && !soundcard_playing()))
            break;
    }
    return played;
}

int soundcard_openwav(const char* path)
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    if (wavfile)
        soundcard_closewav();
    wavpath = path;
    wavtemp = wavpath + ".tmp";
    wavfile = std::fopen(wavtemp.c_str(), "w+b");
    wavbytes = 0;
    wavrate = 0;
    if (!wavfile)
        return -1;
    uint8_t zero[44] = {};
    std::fwrite(zero, 1, 44, wavfile);
    return 0;
}

int soundcard_closewav()
{
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    if (!wavfile)
        return -1;
    wavheader(wavfile, wavrate ? wavrate : soundcard_rate(), wavbytes);
    bool ok = std::fflush(wavfile) == 0 && !std::ferror(wavfile);
    ok = std::fclose(wavfile) == 0 && ok;
    wavfile = nullptr;
    if (!ok || std::rename(wavtemp.c_str(), wavpath.c_str()) != 0) {
        std::remove(wavtemp.c_str());
        return -1;
    }
    return 0;
}

void soundcard_start()
{
    if (pumprunning)
        return;
    const char* a = std::getenv("KOVA_AUDIO");
    std::string s = a ? a : "sdl";
    if (s.rfind("wav:", 0) == 0) {
        soundcard_openwav(s.c_str() + 4);
    } else if (s == "sdl") {
        if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            sinksdl = true;
    }
    pumpstop = false;
    pumprunning = true;
    pump.thread = std::thread(pumpmain);
}

void soundcard_stop()
{
    if (!pumprunning)
        return;
    pumpstop = true;
    platform_jointhread(pump.thread);
    pumprunning = false;
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    if (wavfile)
        soundcard_closewav();
    if (sdldev)
        SDL_CloseAudioDevice(sdldev);
    sdldev = 0;
    sinksdl = false;
}

void soundcard_reset()
{
    // The pump's thread first: it plays from the state below.
    soundcard_stop();
    std::lock_guard<std::recursive_mutex> lk(cardlock);
    if (wavfile)
        soundcard_closewav();
    wavpath.clear();
    wavtemp.clear();
    wavbytes = 0;
    wavrate = 0;
    if (sdldev)
        SDL_CloseAudioDevice(sdldev);
    sdldev = 0;
    sdlrate = 0;
    sinksdl = false;
    resetcards();
    cardkind = SOUNDCARD_NONE;
    dmaattached = false;
    sbport = 0x220;
    sbirq = 5, sbdma = 1, sbhdma = 5;
    mixindex = 0;
    dspblock = 0x7FF;
    sbtimerate = 22050;
    codecport = 0x534;
    wsscfgdma = 1;
    wssconfig = 0;
    ssbase = 0x330;
    gaindex = 0;
    pumpstop = false;
    pumprunning = false;
    playedframes = 0;
}

} // namespace kova
