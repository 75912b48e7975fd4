/*
 * Keeps the card as one block of state: the program sets voices through the ports and fills card
 * memory, and gf1_platformplay mixes the voices into stereo frames. When a voice that asks for an
 * interrupt reaches its end, rendering marks it pending, stops after that frame and hands back the
 * IRQ line; gusisr then clears the mark and calls the voice handler. gf1_platformreset has to come
 * first, as it connects the ports, then gf1_load_os, without which nothing is rendered.
 */
#include "platform/gf1.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/cpu.h"

namespace kova {

namespace {

// The card is read by the playing thread and written by the program.
std::recursive_mutex guslock;

constexpr uint32_t DRAMSIZE = 1u << 20;

struct VOICE {
    // Bit 0 or 1 set means stopped, so a new voice is silent; 08h loops the wave and 20h asks for
    // an interrupt at its end.
    uint16_t control = 3;
    uint16_t freq = 1024;
    uint32_t start = 0, end = 0, current = 0; // in 1/512 samples (register form << 9)
    uint16_t volume = 0;
    uint8_t pan = 7;
    bool pending = false;
};

struct FREEDRAM {
    void operator()(uint8_t* p) const { std::free(p); }
};
// The card's memory zeroed: from calloc, whose fresh pages the system zeroes
// when first touched, rather than written over page by page at each reset.
std::unique_ptr<uint8_t[], FREEDRAM> newdram()
{
    auto* p = static_cast<uint8_t*>(std::calloc(DRAMSIZE, 1));
    if (!p) {
        std::fprintf(stderr, "gf1: cannot allocate %u bytes of card memory\n", unsigned(DRAMSIZE));
        std::exit(1);
    }
    return std::unique_ptr<uint8_t[], FREEDRAM>(p);
}

// The module's state; the reset puts it back as a whole.
struct GF1STATE {
    std::unique_ptr<uint8_t[], FREEDRAM> dram = newdram();
    // Starts above 0 because gf1_malloc returns 0 for failure.
    uint32_t dramnext = 0x20;
    uint16_t gusport = 0;
    int gusirq = -1;
    bool osloaded = false;
    void (*voicehandler)(int) = nullptr;

    VOICE voices[32];
    int voicesel = 0;
    int regsel = 0;
    uint16_t datalatch = 0;
};
GF1STATE st;

uint32_t sampleaddr(uint32_t form) { return ((form & 0x1FFF) << 1) | (form & 0xFFFC000); }

int16_t readsample(uint32_t pos)
{
    uint32_t a = sampleaddr(pos >> 9);
    if (a + 1 >= DRAMSIZE)
        return 0;
    return int16_t(st.dram[a] | st.dram[a + 1] << 8);
}

// Positions arrive as two words, and each write keeps the other half: 1234h to register 2 and
// 5678h to register 3 make start 12345678h, in either order.
void setreg(VOICE& v, int reg, uint16_t value)
{
    switch (reg) {
    case 0x0:
        v.control = value & 0xFF;
        break;
    case 0x1:
        v.freq = value;
        break;
    case 0x2:
        v.start = (v.start & 0xFFFF) | uint32_t(value) << 16;
        break;
    case 0x3:
        v.start = (v.start & 0xFFFF0000) | value;
        break;
    case 0x4:
        v.end = (v.end & 0xFFFF) | uint32_t(value) << 16;
        break;
    case 0x5:
        v.end = (v.end & 0xFFFF0000) | value;
        break;
    case 0x9:
        v.volume = value;
        break;
    case 0xA:
        v.current = (v.current & 0xFFFF) | uint32_t(value) << 16;
        break;
    case 0xB:
        v.current = (v.current & 0xFFFF0000) | value;
        break;
    case 0xC:
        v.pan = uint8_t(value & 15);
        break;
    default:
        break;
    }
}

uint8_t gusread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(guslock);
    int off = port - st.gusport;
    VOICE& v = st.voices[st.voicesel & 31];
    if (off == 0x104 || off == 0x105) {
        uint16_t val = 0;
        switch (st.regsel & 0x7F) {
        case 0x0:
            val = v.control;
            break;
        case 0xA:
            val = uint16_t(v.current >> 16);
            break;
        case 0xB:
            val = uint16_t(v.current);
            break;
        default:
            break;
        }
        return off == 0x104 ? uint8_t(val) : uint8_t(val >> 8);
    }
    return 0xFF;
}

void guswrite(uint16_t port, uint8_t value)
{
    std::lock_guard<std::recursive_mutex> lk(guslock);
    int off = port - st.gusport;
    VOICE& v = st.voices[st.voicesel & 31];
    switch (off) {
    case 0x102:
        st.voicesel = value & 31;
        break;
    case 0x103:
        st.regsel = value;
        break;
    case 0x104:
        // A word register changes when its high byte is written at base + 105h, so the low byte
        // must come first; control and pan act on the low byte at once.
        st.datalatch = value;
        if (st.regsel == 0 || st.regsel == 0xC)
            setreg(v, st.regsel, value);
        break;
    case 0x105:
        setreg(v, st.regsel, uint16_t(st.datalatch | value << 8));
        break;
    default:
        break;
    }
}

// The card's interrupt as the toolkit's handler serves it: each voice whose
// wave ended goes to the voice handler.
void gusisr()
{
    for (int i = 0; i < 32; i++) {
        bool pending;
        {
            std::lock_guard<std::recursive_mutex> lk(guslock);
            // Taken and cleared under the lock, but the handler runs outside it, so rendering is
            // not held up and a wave that ends meanwhile is marked afresh.
            pending = st.voices[i].pending;
            st.voices[i].pending = false;
        }
        if (pending && st.voicehandler)
            st.voicehandler(i);
    }
    outp(0x20, 0x20);
    outp(0xA0, 0x20);
}

} // namespace

// "220,5,5,11,5" gives port 220h and GF1 interrupt 11: the port is hexadecimal, the rest decimal.
// The caller's struct is written once all five fields have parsed, so a failure leaves it
// untouched.
int GetUltraCfg(ULTRA_CFG* cfg)
{
    const char* e = std::getenv("ULTRASND");
    if (!e)
        return 0;
    unsigned v[5];
    char* p = const_cast<char*>(e);
    for (int i = 0; i < 5; i++) {
        char* q;
        v[i] = unsigned(std::strtoul(p, &q, i == 0 ? 16 : 10));
        if (q == p)
            return 0;
        p = q;
        if (i < 4) {
            if (*p != ',')
                return 0;
            p++;
        }
    }
    *cfg = ULTRA_CFG{uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3]), uint16_t(v[4]), 0};
    return 1;
}

// The variable, the caller and the last reset must agree on the port; a port changed in the
// variable since then finds no card.
int gf1_detect_card(uint16_t port)
{
    ULTRA_CFG c;
    if (!GetUltraCfg(&c) || c.base_port != port || st.gusport != port)
        return 1;
    return 0;
}

int gf1_load_os(ULTRA_CFG* cfg)
{
    if (gf1_detect_card(cfg->base_port))
        return 1;
    st.gusirq = cfg->gf1_irq_num;
    // IRQ 0-7 go to vectors 08h-0Fh and 8-15 to 70h-77h: 11 + 68h is 73h.
    int vec = st.gusirq < 8 ? st.gusirq + 8 : st.gusirq + 0x68;
    platform_setvect(vec, {gusisr, CODESELECTOR});
    uint16_t mask = st.gusirq < 8 ? 0x21 : 0xA1;
    outp(mask, uint8_t(inp(mask) & ~(1 << (st.gusirq & 7))));
    if (st.gusirq >= 8)
        outp(0x21, uint8_t(inp(0x21) & ~(1 << 2)));
    st.osloaded = true;
    return 0;
}

void gf1_unload_os()
{
    std::lock_guard<std::recursive_mutex> lk(guslock);
    for (auto& v : st.voices)
        v.control = 3;
    st.osloaded = false;
    st.voicehandler = nullptr;
    st.dramnext = 0x20;
}

// Hands out memory upwards in 32-byte steps: at first 100 bytes get address 20h and the next block
// A0h. gf1_free gives nothing back; unloading or a reset does.
uint32_t gf1_malloc(uint32_t size)
{
    uint32_t a = (st.dramnext + 31) & ~31u;
    if (a + size > DRAMSIZE)
        return 0;
    st.dramnext = a + size;
    return a;
}

void gf1_free(uint32_t) { }
void gf1_poke(uint32_t address, uint8_t value)
{
    std::lock_guard<std::recursive_mutex> lk(guslock);
    if (address < DRAMSIZE)
        st.dram[address] = value;
}
uint8_t gf1_peek(uint32_t address) { return address < DRAMSIZE ? st.dram[address] : 0; }

int gf1_dram_xfer(const void* host, uint32_t size, uint32_t address, uint8_t)
{
    std::lock_guard<std::recursive_mutex> lk(guslock);
    // Size is compared with the room left, not added to the address, since a huge one would wrap
    // the sum.
    if (address >= DRAMSIZE || size > DRAMSIZE - address)
        return 1;
    std::memcpy(st.dram.get() + address, host, size);
    return 0;
}

void gf1_set_voice_handler(void (*handler)(int voice)) { st.voicehandler = handler; }

void gf1_platformreset()
{
    std::lock_guard<std::recursive_mutex> lk(guslock);
    st = {};
    ULTRA_CFG c;
    st.gusport = GetUltraCfg(&c) ? c.base_port : 0x220;
    platform_addports(uint16_t(st.gusport + 0x100), uint16_t(st.gusport + 0x10F), gusread, guswrite);
}

int gf1_platformplaying()
{
    std::lock_guard<std::recursive_mutex> lk(guslock);
    return st.osloaded && !(st.voices[0].control & 1) ? 1 : 0;
}

int gf1_platformplay(int frames, int16_t* out, int* irq)
{
    std::lock_guard<std::recursive_mutex> lk(guslock);
    *irq = -1;
    if (!st.osloaded)
        return 0;
    for (int k = 0; k < frames; k++) {
        int32_t ch[2] = {0, 0};
        for (int i = 0; i < 3; i++) {
            VOICE& v = st.voices[i];
            if (v.control & 3)
                continue;
            // Voice 2 is not mixed, yet it still advances and can interrupt. Pan picks one side
            // outright: 0-7 left, 8-15 right.
            if (i < 2)
                ch[v.pan < 8 ? 0 : 1] += readsample(v.current);
            v.current += uint32_t(v.freq) / 2; // in 1/512 samples: 1,024 moves one sample
            if (v.current >= v.end) {
                if (v.control & 0x20) {
                    v.pending = true;
                    *irq = st.gusirq;
                }
                // A loop carries the overshoot over, so the pitch holds across the seam: with
                // start 0 and end 1000, 1012 becomes 12.
                if (v.control & 0x08)
                    v.current = v.start + (v.current - v.end);
                else
                    v.control |= 1;
            }
        }
        out[2 * k] = int16_t(std::max(-32768, std::min(32767, ch[0])));
        out[2 * k + 1] = int16_t(std::max(-32768, std::min(32767, ch[1])));
        // Checked after all three voices have moved, so they stay in step; a wave ending in the
        // first frame returns 1, and the remaining frames need another call.
        if (*irq >= 0)
            return k + 1; // the interrupt comes between frames
    }
    return frames;
}

} // namespace kova
