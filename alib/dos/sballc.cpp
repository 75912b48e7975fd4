/*
 * Finds a Sound Blaster through the BLASTER variable and drives its DSP and mixer by port I/O.
 * SBGetEnvVar parses the settings, points the shared port variables at the card's base and resets
 * the DSP, so a card away from 220h needs it before the other calls. Version and rate calls are
 * built on SBDSPRead and SBDSPWrite, which poll a status bit for a bounded number of tries and
 * return -5 on timeout. The port variables are global, so one base is in use at a time.
 */
#include "alib/dos/sballc.h"

#include <cctype>
#include <cstdlib>

#include "platform/cpu.h"

namespace kova {

uint16_t SBMixerAddr = 0x224, SBMixerData = 0x225, SBResetPort = 0x226, SBReadPort = 0x22A, SBWritePort = 0x22C,
         SBReadStatus = 0x22E, SBAck16 = 0x22F;

void SBSetPortVars(uint16_t port)
{
    SBMixerAddr = uint16_t(port + 4);
    SBMixerData = uint16_t(port + 5);
    SBResetPort = uint16_t(port + 6);
    SBReadPort = uint16_t(port + 10);
    SBWritePort = uint16_t(port + 12);
    SBReadStatus = uint16_t(port + 14);
    SBAck16 = uint16_t(port + 15);
}

int32_t GetSetting(const char** p, int base)
{
    // At most 7 characters are kept; a longer value is cut there.
    char buf[8];
    int n = 0;
    const char* s = *p;
    while (*s && *s != ' ' && *s != ',' && *s != '\t') {
        if (n < 7)
            buf[n++] = *s;
        s++;
    }
    buf[n] = 0;
    *p = s;
    return int32_t(std::strtol(buf, nullptr, base));
}

int32_t SBGetEnvVar(uint16_t* port, int32_t* irq, int32_t* dma, int32_t* hdma)
{
    const char* e = std::getenv("BLASTER");
    if (!e)
        return -3;
    // Zero marks a missing address or IRQ and -1 a missing DMA channel, because DMA 0 is a valid
    // setting. A missing H is not an error here.
    int32_t a = 0, i = 0, d = -1, h = -1;
    const char* p = e;
    while (*p) {
        char c = char(std::toupper(uint8_t(*p)));
        p++;
        switch (c) {
        case 'A':
            a = GetSetting(&p, 16);
            break;
        case 'I':
            i = GetSetting(&p, 10);
            break;
        case 'D':
            d = GetSetting(&p, 10);
            break;
        case 'H':
            h = GetSetting(&p, 10);
            break;
        default:
            break;
        }
    }
    if (a == 0 || i == 0 || d < 0)
        return -4;
    *port = uint16_t(a);
    *irq = i;
    *dma = d;
    *hdma = h;
    SBSetPortVars(uint16_t(a));
    SBDSPReset();
    return 0;
}

int32_t SBDSPReset()
{
    outp(SBResetPort, 1);
    // The discarded status reads keep the reset line high for a while before it is dropped.
    for (int i = 0; i < 100; i++)
        inp(SBReadStatus);
    outp(SBResetPort, 0);
    return SBDSPRead();
}

int32_t SBDSPRead()
{
    for (int i = 0; i < 200000; i++)
        if (inp(SBReadStatus) & 0x80)
            return inp(SBReadPort);
    return -5;
}

int32_t SBDSPWrite(uint8_t value)
{
    for (int i = 0; i < 200000; i++)
        if (!(inp(SBWritePort) & 0x80)) {
            outp(SBWritePort, value);
            return 0;
        }
    return -5;
}

int32_t SBDSPVersion()
{
    if (SBDSPWrite(0xE1) < 0)
        return -5;
    int32_t major = SBDSPRead();
    if (major < 0)
        return -5;
    int32_t minor = SBDSPRead();
    if (minor < 0)
        return -5;
    // Version 4.05 becomes 4 * 256 + 5 = 0x405, so callers can compare against 0x200, 0x300 or
    // 0x400.
    return major * 256 + minor;
}

int32_t SBDACRate(int32_t rate, int32_t channels)
{
    if (rate < 4000 || rate > 45000)
        return -8;
    // The DSP takes the high byte of a 16-bit time constant: 11025 Hz mono gives 65536 - 23219 =
    // 42317, and / 256 is 165.
    int32_t tc = (65536 - 256000000 / (rate * channels)) / 256;
    if (SBDSPWrite(0x40) < 0)
        return -5;
    return SBDSPWrite(uint8_t(tc));
}

namespace {
int32_t mixerbit(int bit, int32_t value)
{
    outp(SBMixerAddr, 0x0E);
    uint8_t v = inp(SBMixerData);
    // The former bit is returned so that the caller can put it back when playback stops.
    int32_t old = (v >> bit) & 1;
    v = uint8_t((v & ~(1 << bit)) | ((value & 1) << bit));
    outp(SBMixerAddr, 0x0E);
    outp(SBMixerData, v);
    return old;
}
} // namespace

int32_t SBProSetStereo(int32_t value) { return mixerbit(1, value); }
int32_t SBProSetFilter(int32_t value) { return mixerbit(5, value); }

void wait3msec()
{
    for (int i = 0; i < 100; i++)
        inp(SBReadStatus);
}

void SBresetports() { SBSetPortVars(0x220); }

} // namespace kova
