// Sound Blaster, Sound Blaster Pro and Sound Blaster 16: one auto-
// initialising DMA ring each, refilled half by half from the sound server.
#include <cstring>

#include "alib/dos/irqdma.h"
#include "alib/dos/sballc.h"
#include "alib/dos/snddrv.h"
#include "alib/mix/mixer.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

namespace kova {

namespace {

// One card's settings and buffers. ring is the address that is played and block is what must be
// freed. frameshalf counts sample frames in half the ring, while ringbytes is the byte size of the
// whole ring. common() clears the record, so an earlier ring must have been released by then.
struct SBDRIVER {
    bool inited;
    uint16_t port;
    int32_t irq, dma, hdma, dmachannel;
    int32_t version;
    int32_t rate;
    int32_t frameshalf;
    int32_t ringbytes;
    uint8_t* ring;
    void* block;
    FARPTR oldpm;
    void* rmblock;
    uint16_t oldrmoff, oldrmseg;
    int32_t oldstereo, oldfilter;
    bool stereo, sixteen;
};

// The module's state; the reset puts it back as a whole.
struct SBMODSTATE {
    SBDRIVER sb, sbpro, sb16;
};
SBMODSTATE st;

// The real-mode handler: read the DSP's acknowledge port, end the
// interrupt at the controllers (slave first), return.
int rmhandler(uint8_t* code, uint16_t ackport, int irq)
{
    // Emits 13 bytes for IRQ 0 to 7 and 15 for the higher ones, which need the extra slave
    // command. The length is returned for the installer, whose buffer holds 32 bytes.
    int n = 0;
    code[n++] = 0x50; // push ax
    code[n++] = 0x52; // push dx
    code[n++] = 0xBA; // mov dx, ackport
    code[n++] = uint8_t(ackport);
    code[n++] = uint8_t(ackport >> 8);
    code[n++] = 0xEC; // in al, dx
    code[n++] = 0xB0; // mov al, 20h
    code[n++] = 0x20;
    if (irq > 7) {
        code[n++] = 0xE6; // out 0A0h, al
        code[n++] = 0xA0;
    }
    code[n++] = 0xE6; // out 20h, al
    code[n++] = 0x20;
    code[n++] = 0x5A; // pop dx
    code[n++] = 0x58; // pop ax
    code[n++] = 0xCF; // iret
    return n;
}

void acknowledge(int irq, uint16_t port)
{
    // Reading the port makes the card drop its request, so this comes before the end-of-interrupt
    // commands. IRQs above 7 arrive through the slave controller and need a command to both.
    inp(port);
    if (irq > 7)
        outp(0xA0, 0x20);
    outp(0x20, 0x20);
}

void SB1PMIRQHandler()
{
    inp(SBReadStatus);
    // Single-cycle transfers stop at their end: start the next one.
    SBDSPWrite(0x14);
    // The same three bytes as in SBStartPlayback for these DSPs. The DMA ring keeps looping by
    // itself, so just the DSP needs restarting.
    SBDSPWrite(0xFF);
    SBDSPWrite(0xFF);
    if (st.sb.irq > 7)
        outp(0xA0, 0x20);
    outp(0x20, 0x20);
}
void SB2PMIRQHandler() { acknowledge(st.sb.irq, SBReadStatus); }
void SBProPMIRQHandler() { acknowledge(st.sbpro.irq, SBReadStatus); }
// The card has separate acknowledge ports for 8-bit and 16-bit transfers, so the port must match
// the format being played.
void SB16PMIRQHandler() { acknowledge(st.sb16.irq, st.sb16.sixteen ? SBAck16 : SBReadStatus); }

// Shrinks the ring at low rates so that half a ring lasts a roughly similar time. The flag picks
// the Sound Blaster 16's table, not the sample width: SB16_Init passes true for 8-bit modes too.
int divider(int32_t rate, bool sixteen)
{
    if (sixteen)
        return rate <= 5500 ? 8 : rate <= 11025 ? 4 : rate <= 22050 ? 2 : 1;
    return rate <= 5500 ? 4 : rate <= 11025 ? 2 : 1;
}

void freering(SBDRIVER& d)
{
    // Clearing both pointers makes a second call do nothing.
    if (d.block)
        purgememadr(d.block);
    d.block = nullptr;
    d.ring = nullptr;
}

int32_t common(SBDRIVER& d, uint32_t mode, const char* ringname)
{
    d = SBDRIVER{};
    // The rate bits are cut out of the mode; a value that isn't a single known rate bit gives
    // 22050.
    d.rate = iSNDsetDACrate(mode & 0x3F00);
    int32_t r = SBGetEnvVar(&d.port, &d.irq, &d.dma, &d.hdma);
    if (r < 0)
        return r;
    // A failed version read is stored as a negative number and not reported here. SB_Init tests
    // for it, while the Pro and 16 drivers reject it as too low a version.
    d.version = SBDSPVersion();
    (void)ringname;
    return 0;
}

void installirq(SBDRIVER& d, INTHANDLER h, bool realmode, uint16_t ackport)
{
    // Handlers go in before the line is enabled, so the first interrupt finds them. The old
    // protected-mode vector is kept for removeirq.
    d.oldpm = IRQSetPMHandler(d.irq, h, CODESELECTOR);
    if (realmode) {
        uint8_t code[32];
        int n = rmhandler(code, ackport, d.irq);
        d.rmblock = IRQSetRMHandler(d.irq, &d.oldrmoff, code, CODESELECTOR, &d.oldrmseg, n);
    }
    // Clears a request left from earlier, which would otherwise fire as soon as the line is
    // enabled.
    inp(SBReadStatus); // pending interrupts
    IRQEnable(d.irq);
}

void removeirq(SBDRIVER& d)
{
    // The line is masked first, so no interrupt arrives while the vectors are being changed back.
    IRQDisable(d.irq);
    platform_setvect(IRQVector(d.irq), d.oldpm);
    // rmblock is set just when a real-mode handler was installed. The plain Sound Blaster driver
    // asks for none.
    if (d.rmblock)
        IRQRestoreRMHandler(d.irq, d.oldrmoff, d.oldrmseg, d.rmblock);
    d.rmblock = nullptr;
}

// ---- Sound Blaster ----
int32_t SBStartPlayback()
{
    SBDSPReset();
    if (SBDACRate(st.sb.rate, 1) < 0 || SBDSPWrite(0xD1) < 0)
        return -5;
    // 0x80 is silence for unsigned 8-bit samples. The card plays this until SB_Update mixes into
    // the ring, as the mixer is set up after playback has started.
    std::memset(st.sb.ring, 0x80, size_t(st.sb.ringbytes));
    // DSPs from 2.00 on are started in a looping mode, so their handler just acknowledges. Older
    // ones need the handler that starts the next transfer.
    installirq(st.sb, st.sb.version >= 0x200 ? SB2PMIRQHandler : SB1PMIRQHandler, false, 0);
    CheckDACDMAreset();
    DMAProgram(st.sb.dma, ptr2lin(st.sb.ring), uint32_t(st.sb.ringbytes), 0x58);
    if (st.sb.version >= 0x200) {
        if (SBDSPWrite(0x48) < 0 || SBDSPWrite(0xFF) < 0 || SBDSPWrite(0xFF) < 0 || SBDSPWrite(0x1C) < 0)
            return -5;
    } else if (SBDSPWrite(0x14) < 0 || SBDSPWrite(0xFF) < 0 || SBDSPWrite(0xFF) < 0) {
        return -5;
    }
    return 0;
}

void SBStopPlayBack()
{
    if (st.sb.version >= 0x200)
        SBDSPWrite(0xDA);
    DMADisable(st.sb.dma);
    SBDSPWrite(0xD3);
    removeirq(st.sb);
}

// ---- Sound Blaster Pro ----
int32_t SBProStartPlayback()
{
    SBDRIVER& d = st.sbpro;
    // Both halves are mixed before the DMA starts, so playback begins with real data. This is why
    // SBPro_Init sets up the mixer first.
    iSNDmixbuf(d.ring, d.frameshalf * 2);
    installirq(d, SBProPMIRQHandler, true, SBReadStatus);
    if (SBDSPWrite(0xD1) < 0)
        return -5;
    // In stereo the DSP takes two bytes per frame, so the time constant is worked out for twice
    // the frame rate.
    int ch = d.stereo ? 2 : 1;
    if (d.stereo) {
        d.oldstereo = SBProSetStereo(1);
        // One silent byte first, so that the channels start in order.
        uint8_t* one = d.ring + d.ringbytes; // the spare half of the block never plays
        *one = 0x80;
        DMAProgram(d.dma, ptr2lin(one), 1, 0x48);
        if (SBDSPWrite(0x14) < 0 || SBDSPWrite(0) < 0 || SBDSPWrite(0) < 0 || SBDSPWrite(0x91) < 0)
            return -5;
        // Gives the single byte time to play before the DMA channel is reprogrammed for the ring.
        for (int i = 0; i < 1000; i++)
            wait3msec();
    }
    CheckDACDMAreset();
    DMAProgram(d.dma, ptr2lin(d.ring), uint32_t(d.ringbytes), 0x18);
    if (SBDACRate(d.rate, ch) < 0)
        return -5;
    if (d.stereo)
        d.oldfilter = SBProSetFilter(1);
    if (SBDSPWrite(0x48) < 0 || SBDSPWrite(0xFF) < 0 || SBDSPWrite(0xFF) < 0 || SBDSPWrite(0x90) < 0)
        return -5;
    return 0;
}

void SBProStopPlayBack()
{
    SBDSPWrite(0xDA);
    DMADisable(st.sbpro.dma);
    SBDSPWrite(0xD3);
    SBDSPReset();
    // Start changes the mixer bits in stereo alone, so a mono run has nothing saved to put back.
    if (st.sbpro.stereo) {
        SBProSetStereo(st.sbpro.oldstereo);
        SBProSetFilter(st.sbpro.oldfilter);
    }
    removeirq(st.sbpro);
}

// ---- Sound Blaster 16 ----
int32_t SB16StartPlayback()
{
    SBDRIVER& d = st.sb16;
    iSNDmixbuf(d.ring, d.frameshalf * 2);
    installirq(d, SB16PMIRQHandler, true, d.sixteen ? SBAck16 : SBReadStatus);
    CheckDACDMAreset();
    DMAProgram(d.dmachannel, ptr2lin(d.ring), uint32_t(d.ringbytes), 0x18);
    // Command and mode byte must agree with the format that sized the ring: 16-bit here means
    // stereo, while 8-bit can be either.
    uint8_t cmd = d.sixteen ? 0xB6 : 0xC6;
    uint8_t md = d.sixteen ? 0x30 : d.stereo ? 0x20 : 0x00;
    // This DSP takes the sample rate itself, high byte first: 22050 is 0x5622, sent as 0x56 and
    // then 0x22.
    if (SBDSPWrite(0x41) < 0 || SBDSPWrite(uint8_t(d.rate >> 8)) < 0 || SBDSPWrite(uint8_t(d.rate)) < 0 ||
        SBDSPWrite(cmd) < 0 || SBDSPWrite(md) < 0 || SBDSPWrite(0xFF) < 0 || SBDSPWrite(0xFF) < 0)
        return -5;
    return 0;
}

void SB16StopPlayBack()
{
    SBDSPWrite(0xD9);
    DMADisable(st.sb16.dmachannel);
    SBDSPWrite(0xD3);
    removeirq(st.sb16);
}

// The refill step shared by the three drivers. It relies on polling the DMA position and not on
// the interrupt, so it must run often enough to catch each half.
void update(SBDRIVER& d)
{
    if (!d.inited)
        return;
    // -1 means there is nothing to refill now; otherwise the result is the byte offset of the half
    // to mix.
    int32_t off = CheckDACDMA(uint32_t(d.ringbytes / 2), d.dmachannel);
    if (off != -1)
        iSNDmixbuf(d.ring + off, d.frameshalf);
}

} // namespace

// Clears the records without stopping a card or freeing a ring.
void SB_Reset() { st = {}; }

int32_t SB_Init(uint32_t mode)
{
    // This card plays 8-bit mono, so the mode must include bit 1.
    if (!(mode & 1))
        return -12;
    st.sb.inited = false;
    int32_t r = common(st.sb, mode, "DMA BUFFER");
    if (r < 0)
        return r;
    if (st.sb.version < 0)
        return -5;
    if (st.sb.version < 0x100)
        return -2;
    int d = divider(st.sb.rate, false);
    // At 11025 Hz the divider is 2, giving 256 frames in each half of a 512-byte ring.
    st.sb.frameshalf = 512 / d;
    st.sb.ringbytes = 1024 / d;
    st.sb.dmachannel = st.sb.dma;
    st.sb.ring = DMAallocring("DMA BUFFER", st.sb.ringbytes, &st.sb.block);
    if (!st.sb.ring)
        return -6;
    if (SBStartPlayback() < 0) {
        SBStopPlayBack();
        freering(st.sb);
        return -5;
    }
    iSNDmixinit(mode, iSNDchanover);
    st.sb.inited = true;
    return 0;
}

void SB_DeInit()
{
    if (!st.sb.inited)
        return;
    // The DMA must stop before its memory is released, or the card would go on reading freed
    // bytes.
    SBStopPlayBack();
    freering(st.sb);
    st.sb.inited = false;
}

void SB_Update() { update(st.sb); }
// Bit 1 is mono and 0xF00 the rate bits up to 0x800. The bits for 32000 and 44100 are left out.
uint32_t SB_GetCaps() { return 0xF01; }

int32_t SBPro_Init(uint32_t mode)
{
    if (!(mode & 3))
        return -12;
    st.sbpro.inited = false;
    int32_t r = common(st.sbpro, mode, "DMABUF");
    if (r < 0)
        return r;
    if (st.sbpro.version < 0x300)
        return -2;
    st.sbpro.stereo = (mode & 2) != 0;
    int d = divider(st.sbpro.rate, false);
    st.sbpro.frameshalf = 512 / d;
    // Stereo doubles the bytes and not the frames: at 22050 Hz a 2048-byte ring has halves of 1024
    // bytes, or 512 frames.
    st.sbpro.ringbytes = (st.sbpro.stereo ? 2048 : 1024) / d;
    st.sbpro.dmachannel = st.sbpro.dma;
    st.sbpro.ring = DMAallocring("DMABUF", st.sbpro.ringbytes, &st.sbpro.block);
    if (!st.sbpro.ring)
        return -6;
    // When both format bits are set, stereo wins and the mono bit is removed, so mode 3 reaches
    // the mixer as 2.
    if (iSNDmixinit(st.sbpro.stereo ? (mode & ~1u) : mode, iSNDchanover) < 0) {
        freering(st.sbpro);
        return -1;
    }
    if (SBProStartPlayback() < 0) {
        SBProStopPlayBack();
        freering(st.sbpro);
        return -5;
    }
    st.sbpro.inited = true;
    return 0;
}

void SBPro_DeInit()
{
    if (!st.sbpro.inited)
        return;
    SBProStopPlayBack();
    freering(st.sbpro);
    st.sbpro.inited = false;
}

void SBPro_Update() { update(st.sbpro); }
uint32_t SBPro_GetCaps() { return 0xF03; }

int32_t SB16_Init(uint32_t mode)
{
    if (!(mode & 0xB))
        return -12;
    st.sb16.inited = false;
    int32_t r = common(st.sb16, mode, "DMABUF");
    if (r < 0)
        return r;
    if (st.sb16.version < 0x400)
        return -2;
    st.sb16.sixteen = (mode & 8) != 0;
    // 16-bit output is stereo even if the stereo bit is not set.
    st.sb16.stereo = st.sb16.sixteen || (mode & 2);
    // k divides the size of a 16-bit stereo ring down to the format in use. At 22050 Hz d is 2, so
    // 16-bit takes 4096 bytes, 8-bit stereo 2048 and mono 1024, each half holding 512 frames.
    int k = st.sb16.sixteen ? 1 : st.sb16.stereo ? 2 : 4;
    int d = divider(st.sb16.rate, true);
    st.sb16.frameshalf = 1024 / d;
    st.sb16.ringbytes = 8192 / (d * k);
    // 16-bit sound uses the H channel of BLASTER. Without an H it is still -1, and the init ends
    // with -4 before anything is allocated.
    st.sb16.dmachannel = st.sb16.sixteen ? st.sb16.hdma : st.sb16.dma;
    if (st.sb16.dmachannel < 0)
        return -4;
    st.sb16.ring = DMAallocring("DMABUF", st.sb16.ringbytes, &st.sb16.block);
    if (!st.sb16.ring)
        return -6;
    // Passes one format bit to the mixer, the widest one asked for, so that it writes the layout
    // the ring was sized for.
    uint32_t fmt = st.sb16.sixteen ? 8u : st.sb16.stereo ? 2u : 1u;
    if (iSNDmixinit((mode & 0x3F00) | fmt, iSNDchanover) < 0) {
        freering(st.sb16);
        return -1;
    }
    if (SB16StartPlayback() < 0) {
        SB16StopPlayBack();
        freering(st.sb16);
        return -5;
    }
    st.sb16.inited = true;
    return 0;
}

void SB16_DeInit()
{
    if (!st.sb16.inited)
        return;
    SB16StopPlayBack();
    freering(st.sb16);
    st.sb16.inited = false;
}

void SB16_Update() { update(st.sb16); }
uint32_t SB16_GetCaps() { return 0x3F0B; }

} // namespace kova
