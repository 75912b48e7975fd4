/*
 * Checks the DMA and interrupt helpers against fake ports and the emulated platform, and the
 * parsing of the BLASTER variable. The DMA tests put their own port handlers in place: one records
 * each write, the other plays back a transfer count that the test chooses. The interrupt and
 * memory tests look at the resulting vectors, mask bits and addresses instead.
 */
#include "alib/dos/irqdma.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "alib/dos/sballc.h"
#include "lib/sys/testabort.h"
#include "platform/dpmivect.h"
#include "platform/soundcard.h"

namespace kova {
namespace {

std::vector<std::pair<uint16_t, uint8_t>> writes;
void capture(uint16_t port, uint8_t v) { writes.push_back({port, v}); }
uint8_t countlo = 0, counthi = 0;
bool high = false;
// Gives the low byte, then the high one, as the controller does after a flip-flop reset. The reset
// itself is only recorded, so the reads must come in pairs.
uint8_t readcount(uint16_t)
{
    high = !high;
    return high ? countlo : counthi;
}

// Each test starts with fresh memory, an empty write log and the low count byte next.
struct IrqDma : ::testing::Test {
    void SetUp() override
    {
        memtestinit();
        writes.clear();
        high = false;
    }
};

TEST_F(IrqDma, SixteenBitChannelsCountInWords)
{
    platform_addports(0x00, 0xDF, nullptr, capture);
    uint32_t a = 0x23456;
    DMAProgram(5, a, 4096, 0x58);
    // Grouping by port keeps the order of the writes to one port, which matters for low and high
    // bytes, but not the order between ports.
    std::map<uint16_t, std::vector<uint8_t>> byport;
    for (auto [p, v] : writes)
        byport[p].push_back(v);
    // 0x23456 halved is 0x11A2B, so the offset bytes are 0x2B and 0x1A, while the page is 2 from
    // the unhalved address.
    EXPECT_EQ(byport[0xC4], (std::vector<uint8_t>{uint8_t(a / 2), uint8_t(a / 2 >> 8)}));
    EXPECT_EQ(byport[0xC6], (std::vector<uint8_t>{uint8_t(2047), uint8_t(2047 >> 8)}));
    EXPECT_EQ(byport[0x8B], (std::vector<uint8_t>{uint8_t(a >> 16)}));
    // Mode 0x58 with channel 5's number within its controller, 1, added.
    EXPECT_EQ(byport[0xD6], (std::vector<uint8_t>{0x59}));
    EXPECT_EQ(byport[0xD4], (std::vector<uint8_t>{0x05, 0x01})); // masked, then unmasked
}

TEST_F(IrqDma, CheckDACDMAReportsEachHalfOnce)
{
    platform_addports(0x00, 0x0F, readcount, capture);
    countlo = 0x00, counthi = 0x03; // 768 of 1,024 left: the first half plays
    EXPECT_EQ(CheckDACDMA(512, 1), 512);
    EXPECT_EQ(CheckDACDMA(512, 1), -1);
    // 256 of 1,024 are left, less than a half, so offset 0 comes free.
    countlo = 0x00, counthi = 0x01; // the second half plays
    EXPECT_EQ(CheckDACDMA(512, 1), 0);
    EXPECT_EQ(CheckDACDMA(512, 1), -1);
}

int served = 0;
void handler() { served++; }

TEST_F(IrqDma, HighInterruptsUseTheSlaveController)
{
    IRQSetPMHandler(10, handler, CODESELECTOR);
    EXPECT_EQ(platform_getvect(0x72).offset, handler);
    IRQDisable(10);
    EXPECT_TRUE(inp(0xA1) & 4);
    IRQEnable(10);
    EXPECT_FALSE(inp(0xA1) & 4);
    served = 0;
    platform_raise(10);
    EXPECT_EQ(served, 1);
}

TEST_F(IrqDma, RealModeHandlerLivesInConventionalMemory)
{
    // IRQ 5 has vector 0x0D. A recognisable old address is planted to show that it is handed out
    // and later put back.
    dpmi_setrealvect(0x0D, 0x1234, 0x0056);
    const uint8_t code[] = {0x50, 0x58, 0xCF};
    uint16_t off = 0, seg = 0;
    void* block = IRQSetRMHandler(5, &off, code, CODESELECTOR, &seg, 3);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(seg, 0x1234);
    EXPECT_EQ(off, 0x0056);
    uint16_t nseg, noff;
    dpmi_getrealvect(0x0D, &nseg, &noff);
    EXPECT_EQ(realptr(nseg, noff), block);
    EXPECT_EQ(std::memcmp(block, code, 3), 0);
    IRQRestoreRMHandler(5, off, seg, block);
    dpmi_getrealvect(0x0D, &nseg, &noff);
    EXPECT_EQ(nseg, 0x1234);
    EXPECT_EQ(noff, 0x0056);
}

TEST_F(IrqDma, RingNeverCrossesSixtyFourKilobytes)
{
    for (int32_t size : {512, 4096, 8192}) {
        void* block = nullptr;
        uint8_t* ring = DMAallocring("DMABUF", size, &block);
        ASSERT_NE(ring, nullptr);
        uint32_t lin = ptr2lin(ring);
        // The first and last byte must share one 64 KB page; the next check keeps a moved ring
        // inside its block.
        EXPECT_EQ(lin >> 16, (lin + uint32_t(size) - 1) >> 16);
        EXPECT_LE(ring + size, static_cast<uint8_t*>(block) + 2 * size);
    }
}

// The settings a "BLASTER" value gives, and the DSP behind them.
TEST_F(IrqDma, BlasterSettings)
{
    soundcard_attachkind(SOUNDCARD_SB16);
    struct CASE {
        const char* value;
        int32_t result, irq, dma, hdma;
    };
    for (CASE c : {CASE{"A220 I5 D1", 0, 5, 1, -1}, CASE{"a220,i7,d3,h7,t6", 0, 7, 3, 7}, CASE{"A220 D1", -4, 0, 0, 0},
                   CASE{"A220 I5", -4, 0, 0, 0}, CASE{"I5 D1", -4, 0, 0, 0}, CASE{"A2200000000 I5 D1", 0, 5, 1, -1}}) {
        setenv("BLASTER", c.value, 1);
        uint16_t port = 0;
        int32_t irq = 0, dma = 0, hdma = 0;
        EXPECT_EQ(SBGetEnvVar(&port, &irq, &dma, &hdma), c.result) << c.value;
        if (c.result == 0) {
            EXPECT_EQ(irq, c.irq);
            EXPECT_EQ(dma, c.dma);
            EXPECT_EQ(hdma, c.hdma);
        }
    }
    unsetenv("BLASTER");
    uint16_t port;
    int32_t irq, dma, hdma;
    // No variable at all gives -3, distinct from the -4 of an incomplete one.
    EXPECT_EQ(SBGetEnvVar(&port, &irq, &dma, &hdma), -3);
    setenv("BLASTER", "A220 I5 D1", 1);
    ASSERT_EQ(SBGetEnvVar(&port, &irq, &dma, &hdma), 0);
    EXPECT_EQ(port, 0x220);
    EXPECT_EQ(SBDSPVersion(), 0x405);
    unsetenv("BLASTER");
}

} // namespace
} // namespace kova
