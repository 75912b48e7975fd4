// The UltraSound plays the mixer's 16-bit stereo through two looping GF1
// voices over a small card buffer; a third, silent voice marks the middle.
#include "alib/dos/gusdrv.h"

#include <cstring>

#include "alib/dos/snddrv.h"
#include "alib/mix/mixer.h"
#include "lib/sys/memman.h"
#include "platform/cpu.h"
#include "platform/gf1.h"
#include "platform/linmem.h"

namespace kova {

namespace {

// The DAC state.
struct GUSDAC {
    uint8_t* half[2];
    uint32_t size, halfsize;
    uint32_t start, middle, end;
    uint32_t vstart, vmiddle, vend;
    // The voice handler sets these when a half has played and gus_dac_update clears them after the
    // refill; volatile because they change while the main code runs.
    volatile int buff0update, buff1update;
};

// The module's state; the reset puts it back as a whole.
struct GUSMODSTATE {
    ULTRA_CFG guscfg;
    bool cfgread = false, detected = false, started = false;
    void* hostblock = nullptr;
    GUSDAC gusa;
};
GUSMODSTATE st;

uint32_t voiceaddr(uint32_t a) { return (((a / 2) & 0x1FFF) | (a & 0xFFFC000)) << 9; }

// The card remembers the selected voice and register, so both selects must come before the value.
// The voice handler selects through here too, which is why set-up and shutdown run with interrupts
// off.
void gf1reg(int voice, uint8_t reg, uint16_t value)
{
    outp(uint16_t(st.guscfg.base_port + 0x102), uint8_t(voice));
    outp(uint16_t(st.guscfg.base_port + 0x103), reg);
    outp(uint16_t(st.guscfg.base_port + 0x104), uint8_t(value));
    outp(uint16_t(st.guscfg.base_port + 0x105), uint8_t(value >> 8));
}

void gf1addr(int voice, uint8_t reg, uint32_t v)
{
    gf1reg(voice, reg, uint16_t(v >> 16));
    gf1reg(voice, uint8_t(reg + 1), uint16_t(v));
}

// Voice 0 ends at the buffer's end and voice 2 at its middle, so the voice number tells which half
// has played and may be refilled. Voice 1 runs in step with voice 0 and needs no interrupt.
void dac_voice_handler(int voice)
{
    if (voice == 0) {
        // The second half has played: run the marker over the first again.
        gf1addr(2, 0x0A, st.gusa.vstart);
        gf1reg(2, 0x00, 0x24);
        st.gusa.buff1update = 1;
    } else if (voice == 2) {
        gf1reg(2, 0x00, 0x03);
        st.gusa.buff0update = 1;
    }
}

void gus_init_dac(uint8_t* host, uint32_t cardaddr, uint32_t size)
{
    int saved = irqsave();
    st.gusa.size = size;
    st.gusa.halfsize = size / 2;
    st.gusa.half[0] = host;
    st.gusa.half[1] = host + size / 2;
    std::memset(host, 0, size);
    st.gusa.start = cardaddr;
    st.gusa.middle = cardaddr + size / 2;
    st.gusa.end = cardaddr + size;
    st.gusa.vstart = voiceaddr(st.gusa.start);
    st.gusa.vmiddle = voiceaddr(st.gusa.middle);
    st.gusa.vend = voiceaddr(st.gusa.end);
    // Both halves count as played, so the first GUS_Update fills the whole buffer.
    st.gusa.buff0update = 1;
    st.gusa.buff1update = 1;
    // Clears four bytes past the end as well, because the voices read there; the card block of
    // 4100 bytes has room for them.
    for (uint32_t a = st.gusa.start; a <= st.gusa.end + 3; a++)
        gf1_poke(a, 0);
    gf1_set_voice_handler(dac_voice_handler);
    // Voices 0 and 1: left and right samples of the interleaved buffer.
    for (int v = 0; v < 2; v++) {
        gf1reg(v, 0x00, 0x03);
        // A frequency of 1024 advances one sample per step, so 2048 advances two and skips the
        // other channel's sample.
        gf1reg(v, 0x01, 2048);
        gf1addr(v, 0x02, voiceaddr(st.gusa.start + 2 * v));
        gf1addr(v, 0x0A, voiceaddr(st.gusa.start + 2 * v));
        gf1addr(v, 0x04, voiceaddr(st.gusa.end + 2 * v));
        gf1reg(v, 0x09, 0x8FF0);
        gf1reg(v, 0x0C, v == 0 ? 0 : 15);
    }
    // Voice 2: the marker, from the start to the middle.
    gf1reg(2, 0x00, 0x03);
    // At the same speed as the playing voices the marker reaches the middle together with them.
    gf1reg(2, 0x01, 2048);
    gf1addr(2, 0x02, st.gusa.vstart);
    gf1addr(2, 0x0A, st.gusa.vstart);
    gf1addr(2, 0x04, st.gusa.vmiddle);
    gf1reg(2, 0x09, 0);
    gf1reg(0, 0x00, 0x2C); // 16-bit, looping, end interrupt
    gf1reg(1, 0x00, 0x0C);
    gf1reg(2, 0x00, 0x24);
    irqrestore(saved);
}

void gus_deinit_dac()
{
    int saved = irqsave();
    for (int v = 0; v < 3; v++)
        gf1reg(v, 0x00, 0x03);
    gf1_set_voice_handler(nullptr);
    irqrestore(saved);
}

int gus_is_dac_hungry() { return st.gusa.buff0update || st.gusa.buff1update; }

void update_buffer(int half)
{
    uint32_t card = half ? st.gusa.middle : st.gusa.start;
    if (half == 0) {
        // The voices interpolate past the loop end: repeat the start there.
        for (int i = 0; i < 4; i++)
            gf1_poke(st.gusa.end + uint32_t(i), st.gusa.half[0][i]);
    }
    gf1_dram_xfer(st.gusa.half[half], st.gusa.halfsize, card, 0x40);
}

void gus_dac_update()
{
    if (st.gusa.buff0update) {
        update_buffer(0);
        st.gusa.buff0update = 0;
    }
    if (st.gusa.buff1update) {
        update_buffer(1);
        st.gusa.buff1update = 0;
    }
}

} // namespace

// The settings are read once and then kept, but the card is probed on each call. Returns 1, -3
// without settings, or -2 when the probe fails.
int32_t GUS_Detect()
{
    if (!st.cfgread) {
        if (!GetUltraCfg(&st.guscfg))
            return -3;
        st.cfgread = true;
    }
    if (gf1_detect_card(st.guscfg.base_port) != 0)
        return -2;
    st.detected = true;
    return 1;
}

int32_t GUS_Test(int32_t previous)
{
    if (previous < 0)
        return previous;
    // Twice the 4096 bytes used, to leave room for the skip below. After a failed start the block
    // stays reserved and the next call uses it again.
    if (!st.hostblock)
        st.hostblock = reservememadrz("DMA BUFFER", 8192, MB_DOS);
    if (!st.hostblock)
        return -6;
    auto* host = static_cast<uint8_t*>(st.hostblock);
    uint32_t lin = ptr2lin(host);
    // A DMA transfer must not cross a 64 KB boundary. If the low word is 0xF800, the buffer moves
    // up 0x800 bytes to the boundary and still ends inside the block.
    if ((lin & 0xFFFF) > 0xF000)
        host += 0x10000 - (lin & 0xFFFF);
    if (!st.started) {
        if (!st.detected) {
            int32_t r = GUS_Detect();
            if (r < 0)
                return r;
        }
        st.guscfg.flags = 28;
        if (st.guscfg.dram_dma_chan > 7)
            st.guscfg.dram_dma_chan = st.guscfg.adc_dma_chan > 7 ? 5 : st.guscfg.adc_dma_chan;
        if (gf1_load_os(&st.guscfg) != 0)
            return -5;
        st.started = true;
        uint32_t card = gf1_malloc(4100);
        gus_init_dac(host, card, 4096);
    }
    return previous;
}

int32_t GUS_Init(uint32_t mode)
{
    if (!(mode & 8))
        return -12;
    int32_t r = GUS_Detect();
    if (r < 0)
        return r;
    // Detection has just succeeded, so this goes straight to the buffer and the start, or leaves a
    // card already started as it is.
    r = GUS_Test(0);
    if (r < 0)
        return r;
    iSNDmixinit(0x808, iSNDchanover);
    return 3;
}

void GUS_Update()
{
    if (!st.started)
        return;
    if (!gus_is_dac_hungry())
        return;
    // 512 stereo frames of 4 bytes make the 2048 bytes of one half. On the first call both flags
    // are set, and mixing half 0 first keeps the sound in playing order.
    if (st.gusa.buff0update)
        iSNDmixbuf(st.gusa.half[0], 512);
    if (st.gusa.buff1update)
        iSNDmixbuf(st.gusa.half[1], 512);
    gus_dac_update();
}

void GUS_DeInit()
{
    if (st.started) {
        gf1_unload_os();
        st.started = false;
        st.detected = false;
        st.cfgread = false;
    }
    gus_deinit_dac();
    if (st.hostblock)
        purgememadr(st.hostblock);
    st.hostblock = nullptr;
}

uint32_t GUS_GetCaps() { return 0x808; }

// Unlike GUS_DeInit this neither stops the voices nor frees the block.
void GUS_reset() { st = {}; }

} // namespace kova
