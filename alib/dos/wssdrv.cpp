// Cards built on the AD1848-style codec: one auto-initialising DMA ring,
// polled half by half from the sound server; the card's interrupt unused.
#include "alib/dos/wssdrv.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alib/dos/irqdma.h"
#include "alib/dos/snddrv.h"
#include "alib/mix/mixer.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "platform/cpu.h"
#include "platform/linmem.h"

namespace kova {

namespace {

// A playing buffer with its format. ring is what the DMA reads, and block is the pointer to free.
// frameshalf is in sample frames, ringbytes is the whole ring in bytes.
struct RING {
    uint8_t* ring;
    void* block;
    int32_t frameshalf, ringbytes;
    uint8_t format; // codec register 8
    int32_t rate;
    bool sixteen, stereo;
};

uint8_t clockcode(int32_t rate)
{
    switch (rate) {
    case 5500:
        return 0x01;
    case 8000:
        return 0x00;
    case 11025:
        return 0x03;
    case 16000:
        return 0x02;
    case 32000:
        return 0x06;
    case 44100:
        return 0x0B;
    default:
        return 0x07;
    }
}

// Sizes and format of a mode; -12 for 16-bit mono or no format.
int32_t ringsizes(uint32_t mode, RING& r)
{
    // A mode with none of the format bits 1, 2 and 8 is refused. Bit 8 alone is accepted and taken
    // as 16-bit stereo.
    if (!(mode & 0xB))
        return -12;
    r.rate = iSNDsetDACrate(mode & 0x3F00);
    r.sixteen = (mode & 8) != 0;
    r.stereo = r.sixteen || (mode & 2);
    int d = r.rate <= 5500 ? 8 : r.rate <= 11025 ? 4 : r.rate <= 22050 ? 2 : 1;
    int k = r.sixteen ? 1 : r.stereo ? 2 : 4;
    // Mode 0x208 is 11025 Hz, 16-bit: d = 4 and k = 1 give 256 frames per half and a 2048-byte
    // ring, so a half is 1024 bytes at 4 bytes a frame. Its format byte is 0x03 | 0x40 | 0x10 =
    // 0x53.
    r.frameshalf = 1024 / d;
    r.ringbytes = 8192 / (d * k);
    r.format = uint8_t(clockcode(r.rate) | (r.sixteen ? 0x40 : 0) | (r.stereo ? 0x10 : 0));
    return 0;
}

// Yields a single format bit, the widest one, so that the mixer's output matches the ring's
// layout.
uint32_t mixmode(const RING& r) { return (r.sixteen ? 8u : r.stereo ? 2u : 1u); }

// ---- Windows Sound System ----
struct WSSSTATE {
    uint16_t port;
    int32_t dma;
    RING r;
    // started means the codec is running and is what wss_DeinitDriver checks; inited means the
    // whole driver is up and is what WSS_Update and WSS_DeInit check.
    bool inited, started;
    uint8_t mce;
};

// Soundscape state (from the detection and "SNDSCAPE.INI").
struct SSSTATE {
    // waveport is the codec's index port itself, whereas the Windows Sound System's port is a base
    // with the index port 4 above it.
    uint16_t base, waveport;
    int32_t dma, waveirq, midiirq, chipid;
    bool sbenable, cdrom, soundfx;
    int32_t irqindex, midiindex;
    uint8_t savedcd;
    RING r;
    bool inited;
};

// The module's state; the reset puts it back as a whole.
struct WSSMODSTATE {
    WSSSTATE wss;
    SSSTATE ss;
    std::string ssini; // "SNDSCAPE.INI" held in memory; values come back in capitals
};
WSSMODSTATE st;

uint16_t wssindex() { return uint16_t(st.wss.port + 4); }

// Codec registers are reached through an index port and the data port after it. Two port accesses
// make one operation, so nothing else may change the index in between. An index with 0x40 added
// opens the mode change that format and interface settings need.
void codecw(uint16_t index, uint8_t reg, uint8_t value)
{
    outp(index, reg);
    outp(uint16_t(index + 1), value);
}

uint8_t codecr(uint16_t index, uint8_t reg)
{
    outp(index, reg);
    return inp(uint16_t(index + 1));
}

void waitcal(uint16_t index)
{
    // Calibration is seen as a bit of register 11 that comes on and then goes off. The first loop
    // gives it time to come on, and without that the second could end before calibration had
    // begun. Both are bounded and no timeout is reported.
    int i = 0;
    while (i < 30000 && !(codecr(index, 11) & 0x20))
        i++;
    i = 0;
    while (i < 500000 && (codecr(index, 11) & 0x20))
        i++;
}

int32_t codecreset(uint16_t index)
{
    outp(index, 0x4A);
    outp(uint16_t(index + 1), 0x40);
    // Writing the index again without 0x40 ends the mode change, after which the codec may
    // calibrate.
    outp(index, 0x0A);
    waitcal(index);
    // An empty port address reads as 0xFF, which is taken to mean that there is no codec.
    if (inp(index) == 0xFF)
        return -302;
    return 0;
}

int32_t wss_InitDriver(uint16_t port, int32_t dma, RING& r)
{
    uint16_t ix = uint16_t(port + 4);
    // This check comes before the DMA is programmed, so on failure the caller can free the ring at
    // once.
    if (codecreset(ix) < 0)
        return -302;
    outp(ix, 0x48);
    outp(uint16_t(ix + 1), r.format);
    // The codec reads 0x80 at its index port while it is busy taking in the new format, so wait
    // before going on.
    for (int i = 0; i < 500000 && inp(ix) == 0x80; i++) { }
    outp(ix, 0x08);
    waitcal(ix);
    codecw(ix, 6, 0);
    codecw(ix, 7, 0);
    // The DMA channel is ready before register 9 is written below, so the codec finds data as soon
    // as it asks.
    DMAProgram(dma, ptr2lin(r.ring), uint32_t(r.ringbytes), 0x18);
    outp(ix, 0x55);
    outp(uint16_t(ix + 1), 0xFF);
    outp(ix, 0x54);
    outp(uint16_t(ix + 1), 0xFF);
    outp(ix, 0x49);
    outp(uint16_t(ix + 1), 0x0D);
    outp(ix, 0x09);
    waitcal(ix);
    codecw(ix, 10, 0);
    // Set at the very end, so that wss_DeinitDriver leaves the hardware alone if the codec reset
    // failed.
    st.wss.started = true;
    return 0;
}

void wss_DeinitDriver()
{
    if (!st.wss.started)
        return;
    DMADisable(st.wss.dma);
    codecreset(wssindex());
    codecw(wssindex(), 9, 0);
    st.wss.started = false;
}

void wss_MixerVolume(int32_t v)
{
    // Volume 0 to 127 becomes an attenuation: 127 gives 63 - 63 = 0, the loudest, and 0 gives 63.
    // Larger values would wrap in the byte.
    uint8_t a = uint8_t(63 - v / 2);
    codecw(wssindex(), 6, a);
    codecw(wssindex(), 7, a);
}

void freering(RING& r)
{
    if (r.block)
        purgememadr(r.block);
    r.block = nullptr;
    r.ring = nullptr;
}

// ---- Soundscape ----

void addelay()
{
    // The reads are a delay and their values are dropped.
    for (int i = 0; i < 116736; i++)
        inp(0x21);
}

uint8_t garead(uint8_t reg)
{
    // The card's own registers also work as an index and data pair, at base + 4 and base + 5,
    // apart from the codec's.
    outp(uint16_t(st.ss.base + 4), reg);
    return inp(uint16_t(st.ss.base + 5));
}
void gawrite(uint8_t reg, uint8_t v)
{
    outp(uint16_t(st.ss.base + 4), reg);
    outp(uint16_t(st.ss.base + 5), v);
}
uint8_t adread(uint8_t reg) { return codecr(st.ss.waveport, reg); }
void adwrite(uint8_t reg, uint8_t v) { codecw(st.ss.waveport, reg, v); }

int32_t interruptindex(int32_t irq)
{
    if (irq == 9)
        return 0;
    // The two card types number IRQ 5 and 7 the other way round: IRQ 5 is index 2 on a soundfx
    // card and 1 on the others. An IRQ not listed here gets 3.
    if (st.ss.soundfx)
        return irq == 7 ? 1 : irq == 5 ? 2 : 3;
    return irq == 5 ? 1 : irq == 7 ? 2 : 3;
}

void iSNDstopss()
{
    // The codec is stopped before its DMA channel, and the port reads then give it a moment to
    // settle.
    if (adread(9) & 1)
        adwrite(9, 0);
    DMADisable(st.ss.dma);
    for (int i = 0; i < 256; i++)
        inp(0x21);
}

void setformat(int32_t rate, bool sixteen, bool stereo)
{
    uint8_t f = uint8_t(clockcode(rate) | (sixteen ? 0x40 : 0) | (stereo ? 0x10 : 0));
    // If the codec already holds this format, the change and its long delay are skipped.
    if (adread(8) == f)
        return;
    outp(st.ss.waveport, 0x48);
    outp(uint16_t(st.ss.waveport + 1), f);
    addelay();
    outp(st.ss.waveport, 0);
}

void iSNDinitss()
{
    iSNDstopss();
    if (st.ss.sbenable) {
        inp(0x22E);
        inp(0x24E);
    }
    // Chips with id 2 skip the setup of the card's registers; the codec settings further down
    // apply to them as well.
    if (st.ss.chipid != 2) {
        gawrite(3, 0x20);
        int32_t i = st.ss.midiindex;
        // The index goes into two neighbouring 2-bit fields: 2 gives 2 | 8 | 0xF0 = 0xFA.
        gawrite(4, uint8_t(i | i * 4 | 0xF0));
        if (st.ss.chipid == 1)
            gawrite(9, uint8_t((garead(9) & 0xCF) | 0x10));
        gawrite(5, 0x50);
        // DMA 1 with index 1 gives 0x10 | 0x89 | 0x02 = 0x9B.
        gawrite(6, uint8_t(st.ss.dma * 16 | 0x89 | st.ss.irqindex * 2));
        outp(st.ss.waveport, 0x49);
        outp(uint16_t(st.ss.waveport + 1), 0x0C);
        outp(st.ss.waveport, 0);
        addelay();
    }
    adwrite(6, 0);
    adwrite(7, 0);
    outp(uint16_t(st.ss.waveport + 2), 0);
    // Refills are polled, so the line stays masked while the driver runs; iSNDrestoress enables it
    // again.
    IRQDisable(st.ss.waveirq);
}

void iSNDstartss(int32_t rate, bool sixteen, bool stereo, int32_t frames)
{
    // Reads the ring from st.ss.r and not from a parameter, so SS_Init must store it there first.
    DMAProgram(st.ss.dma, ptr2lin(st.ss.r.ring), uint32_t(st.ss.r.ringbytes), 0x58);
    setformat(rate, sixteen, stereo);
    // SS_Init passes half the ring in bytes, and the shifts turn that into frames. 16-bit stereo
    // at 22050 Hz has 2048 bytes in a half: 2048 / 4 - 1 = 511 = 0x1FF, so register 15 gets 0xFF
    // and register 14 gets 0x01.
    int32_t c = (frames >> (sixteen ? 1 : 0) >> (stereo ? 1 : 0)) - 1;
    adwrite(15, uint8_t(c));
    adwrite(14, uint8_t(c >> 8));
    // Starts the codec, once the DMA, format and count are in place.
    adwrite(9, 1);
    adwrite(6, 0);
    adwrite(7, 0);
}

void iSNDrestoress()
{
    iSNDstopss();
    adwrite(10, uint8_t(adread(10) & ~2));
    if (st.ss.chipid != 2) {
        // Chip 0 gets back the byte that iSNDdetectss read before the driver changed it. Chip 1
        // has no saved byte and gets the top bit cleared instead.
        gawrite(6, st.ss.chipid == 0 ? st.ss.savedcd : uint8_t(garead(6) & 0x7F));
        if (st.ss.sbenable)
            gawrite(4, uint8_t((garead(4) & 0xF3) | st.ss.irqindex * 4));
        gawrite(3, uint8_t(st.ss.dma * 16 | 0x80));
    }
    IRQEnable(st.ss.waveirq);
}

int32_t inikey(const char* key, std::string* value)
{
    // Looks a key up without regard to case and returns the value in capitals. Section headings
    // are skipped, not matched, and the first line with the key wins. On -1 the value is left as
    // it was.
    std::string k;
    for (const char* p = key; *p; p++)
        k += char(std::toupper(uint8_t(*p)));
    size_t at = 0;
    while (at < st.ssini.size()) {
        size_t eol = st.ssini.find('\n', at);
        if (eol == std::string::npos)
            eol = st.ssini.size();
        // A line counts up to 32 characters; anything after that is ignored, even within a value.
        std::string line = st.ssini.substr(at, std::min<size_t>(eol - at, 32));
        at = eol + 1;
        if (line.empty() || line[0] == '[' || line[0] == ';')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        for (auto& c : line)
            c = char(std::toupper(uint8_t(c)));
        // The whole name must match, so IRQ does not find SBIRQ. Blanks before the equals sign
        // count as part of the name.
        if (line.substr(0, eq) != k)
            continue;
        // The value ends at the first blank or line end, which also drops the carriage return of a
        // DOS text file.
        size_t end = line.find_first_of(" \t\r\n", eq + 1);
        *value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        return 0;
    }
    return -1;
}

// Text that does not start with a hex digit gives 0. IRQ and DMA values are read this way too, so
// IRQ 10 has to appear as A.
int32_t hexvalue(const std::string& s) { return int32_t(std::strtol(s.c_str(), nullptr, 16)); }

} // namespace

// Clears the Soundscape's state along with the Windows Sound System's, without stopping a card or
// freeing a ring.
void WSS_Reset() { st = {}; }

int32_t wssProbeWSS(uint16_t port)
{
    if ((inp(uint16_t(port + 3)) & 0x0F) != 4)
        return -2;
    for (int i = 0; i < 20000 && (inp(uint16_t(port + 4)) & 0x80); i++) { }
    // Writes a value to a codec register and reads it back; a port with no codec behind it would
    // not return it.
    outp(uint16_t(port + 4), 0x42);
    outp(uint16_t(port + 5), 0x18);
    outp(uint16_t(port + 4), 0x42);
    return inp(uint16_t(port + 5)) == 0x18 ? 0 : -2;
}

int32_t wssDetectWSS()
{
    static constexpr uint16_t ports[4] = {0x530, 0x604, 0xE80, 0xF40};
    int32_t port = -1;
    // The first address that answers is used.
    for (uint16_t p : ports)
        if (wssProbeWSS(p) == 0) {
            port = p;
            break;
        }
    if (port < 0)
        return -2;
    // WSSDMA can replace the default channel 1. Text that is not a number reads as 0, which is
    // accepted as channel 0.
    int32_t dma = 1;
    if (const char* e = std::getenv("WSSDMA"))
        dma = int32_t(std::strtol(e, nullptr, 10));
    if (dma != 0 && dma != 1 && dma != 3)
        return -4;
    outp(uint16_t(port), uint8_t(dma == 0 ? 0x11 : dma == 1 ? 0x12 : 0x13));
    // Port and channel share one number: port 0x530 with DMA 1 gives 0x10530. WSS_Init splits it
    // again.
    return port + dma * 65536;
}

int32_t WSS_Init(uint32_t mode)
{
    st.wss.inited = false;
    RING r{};
    if (ringsizes(mode, r) < 0)
        return -12;
    // The ring is allocated before the card is looked for, so a failed search has to free it.
    // st.wss takes it over once a card is found.
    r.ring = DMAallocring("DMA BUFFER", r.ringbytes, &r.block);
    if (!r.ring)
        return -6;
    int32_t found = wssDetectWSS();
    if (found < 0) {
        freering(r);
        return found;
    }
    st.wss.port = uint16_t(found & 0xFFFF);
    st.wss.dma = found >> 16;
    st.wss.r = r;
    iSNDmixinit((mode & 0x3F00) | mixmode(r), iSNDchanover);
    // Fills both halves before the codec starts, which needs the mixer set up on the line above.
    iSNDmixbuf(r.ring, r.frameshalf * 2);
    CheckDACDMAreset();
    int32_t c = wss_InitDriver(st.wss.port, st.wss.dma, st.wss.r);
    if (c < 0) {
        freering(st.wss.r);
        return c;
    }
    wss_MixerVolume(127);
    st.wss.inited = true;
    return 3;
}

void WSS_DeInit()
{
    if (!st.wss.inited)
        return;
    // Stops the DMA and codec before their ring is freed.
    wss_DeinitDriver();
    freering(st.wss.r);
    st.wss.inited = false;
}

void WSS_Update()
{
    if (!st.wss.inited)
        return;
    // Half the ring's bytes go in; -1 comes back when no half is due, otherwise the byte offset of
    // the half to mix.
    int32_t off = CheckDACDMA(uint32_t(st.wss.r.ringbytes / 2), st.wss.dma);
    if (off != -1)
        iSNDmixbuf(st.wss.r.ring + off, st.wss.r.frameshalf);
}

uint32_t WSS_GetCaps() { return 0x3F0B; }

int32_t iSNDdetectss()
{
    const char* dir = std::getenv("SNDSCAPE");
    if (!dir || !*dir)
        return -3;
    std::string path = std::string(dir) + "\\SNDSCAPE.INI";
    if (path.size() >= 128)
        return -4; // the settings path has 128 characters of room
    int32_t h, off, len;
    if (openhandlez(path.c_str(), &h, &off, &len) < 0)
        return -4;
    // Up to 65536 bytes are read, and the text is then cut to what arrived; a failed read leaves
    // it empty, so the first key lookup fails.
    st.ssini.assign(size_t(std::clamp(len, 0, 65536)), '\0');
    int32_t got = readhandle(h, st.ssini.data(), int32_t(st.ssini.size()));
    closehandle(h);
    st.ssini.resize(size_t(std::max(got, 0)));
    std::string v;
    if (inikey("Product", &v) < 0)
        return -1;
    st.ss.soundfx = v.find("SOUNDFX") != std::string::npos;
    if (inikey("Port", &v) < 0)
        return -1;
    st.ss.base = uint16_t(hexvalue(v));
    if (inikey("DMA", &v) < 0)
        return -1;
    st.ss.dma = hexvalue(v);
    if (inikey("IRQ", &v) < 0)
        return -1;
    // On AT machines IRQ 2 is delivered as IRQ 9, so 2 is stored as 9 before interruptindex looks
    // it up.
    st.ss.midiirq = hexvalue(v) == 2 ? 9 : hexvalue(v);
    if (inikey("SBIRQ", &v) < 0)
        return -1;
    st.ss.waveirq = hexvalue(v) == 2 ? 9 : hexvalue(v);
    if (inikey("SBEnable", &v) < 0)
        return -1;
    st.ss.sbenable = v != "FALSE";
    int32_t id = inp(uint16_t(st.ss.base + 4));
    // An id up to 15 means chip 0. Above that the top bit decides: 0x80 and up is 2, and 0x10 to
    // 0x7F is 1.
    st.ss.chipid = id > 15 ? ((id & 0x80) ? 2 : 1) : id >> 4;
    // Chips 1 and 2 have the codec at a fixed offset from the base. Chip 0 needs WavePort from the
    // settings, and its register 6 is saved for iSNDrestoress.
    if (st.ss.chipid != 0) {
        st.ss.waveport = uint16_t(st.ss.base + 8);
    } else {
        if (inikey("WavePort", &v) < 0)
            return -1;
        st.ss.waveport = uint16_t(hexvalue(v));
        outp(uint16_t(st.ss.base + 4), 6);
        st.ss.savedcd = inp(uint16_t(st.ss.base + 5));
        st.ss.cdrom = (st.ss.savedcd & 0x80) != 0;
    }
    st.ss.irqindex = interruptindex(st.ss.waveirq);
    st.ss.midiindex = interruptindex(st.ss.midiirq);
    return 0;
}

// Needs the base port found by iSNDdetectss. The index register keeps the low four bits, so after
// 0xF5 is written a real card reads back 5 with the upper bits not all set.
int32_t iSNDtestss()
{
    if ((inp(uint16_t(st.ss.base + 2)) & 0x78) || inp(uint16_t(st.ss.base + 4)) >= 240)
        return -1;
    outp(uint16_t(st.ss.base + 4), 0xF5);
    uint8_t v = inp(uint16_t(st.ss.base + 4));
    return v < 240 && (v & 0x0F) == 5 ? 0 : -1;
}

int32_t SS_Init(uint32_t mode)
{
    st.ss.inited = false;
    RING r{};
    if (ringsizes(mode, r) < 0)
        return -12;
    r.ring = DMAallocring("DMA BUFFER", r.ringbytes, &r.block);
    if (!r.ring)
        return -6;
    // The test runs after the settings have been read. Whatever the cause, a failure is reported
    // as -2.
    if (iSNDdetectss() < 0 || iSNDtestss() < 0) {
        freering(r);
        return -2;
    }
    st.ss.r = r;
    iSNDmixinit((mode & 0x3F00) | mixmode(r), iSNDchanover);
    iSNDmixbuf(r.ring, r.frameshalf * 2);
    CheckDACDMAreset();
    iSNDinitss();
    iSNDstartss(r.rate, r.sixteen, r.stereo, r.ringbytes / 2);
    st.ss.inited = true;
    return 3;
}

void SS_DeInit()
{
    if (!st.ss.inited)
        return;
    // Playback is stopped and the card's registers are put back before the ring is freed.
    iSNDrestoress();
    freering(st.ss.r);
    st.ss.inited = false;
}

void SS_Update()
{
    if (!st.ss.inited)
        return;
    int32_t off = CheckDACDMA(uint32_t(st.ss.r.ringbytes / 2), st.ss.dma);
    if (off != -1)
        iSNDmixbuf(st.ss.r.ring + off, st.ss.r.frameshalf);
}

uint32_t SS_GetCaps() { return 0x3F0B; }

} // namespace kova
