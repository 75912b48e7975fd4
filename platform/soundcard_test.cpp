/*
 * Drives the emulated Sound Blaster 16 through its I/O ports and checks what comes back. Before
 * each test the fixture sets up machine memory and the BLASTER settings, then attaches the card.
 * The DMA and WAV tests place bytes in low memory, program a channel over them, and read the
 * result through dma_read or from the finished file.
 */
#include "platform/soundcard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/cpu.h"
#include "platform/linmem.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

struct SoundCardPlatform : ::testing::Test {
    void SetUp() override
    {
        platform_setmemory(4u << 20, 600u << 10);
        setenv("BLASTER", "A220 I7 D3 H6", 1);
        soundcard_attachkind(SOUNDCARD_SB16);
    }
    void TearDown() override { unsetenv("BLASTER"); }
};

TEST_F(SoundCardPlatform, DspAnswersResetAndVersion)
{
    // Writing 1 then 0 resets the DSP, which queues AAh; bit 7 of 22Eh is set while a byte waits.
    outp(0x226, 1);
    outp(0x226, 0);
    ASSERT_TRUE(inp(0x22E) & 0x80);
    EXPECT_EQ(inp(0x22A), 0xAA);
    EXPECT_FALSE(inp(0x22E) & 0x80);
    outp(0x22C, 0xE1);
    EXPECT_EQ(inp(0x22A), 4);
    EXPECT_EQ(inp(0x22A), 5);
}

// Channel 1 over a 16-byte ring, auto-initialising: the count runs down and
// reloads, a masked channel gives nothing.
TEST_F(SoundCardPlatform, DmaRingWrapsAndCountsDown)
{
    uint8_t* mem = static_cast<uint8_t*>(lin2ptr(0x20000));
    for (int i = 0; i < 16; i++)
        mem[i] = uint8_t(i);
    outp(0x0A, 0x05);
    outp(0x0B, 0x59);
    // Clears the byte flip-flop so that address and count go in low byte first; page 2 with offset
    // 0 gives 20000h.
    outp(0x0C, 0);
    outp(0x02, 0x00);
    outp(0x02, 0x00);
    outp(0x83, 0x02);
    outp(0x03, 15);
    outp(0x03, 0);
    uint8_t out[40];
    EXPECT_EQ(dma_read(1, out, 4), 0); // still masked
    outp(0x0A, 0x01);
    ASSERT_EQ(dma_read(1, out, 20), 20);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(out[i], i % 16);
    outp(0x0C, 0);
    uint32_t count = inp(0x03);
    count |= uint32_t(inp(0x03)) << 8;
    // The register holds the remaining bytes minus one: the reload puts back 15, and four more
    // bytes leave 11.
    EXPECT_EQ(count, 11u); // 4 of the second round read
    // Single mode without auto-initialisation ends at the terminal count.
    outp(0x0B, 0x49);
    outp(0x0C, 0);
    outp(0x03, 3);
    outp(0x03, 0);
    EXPECT_EQ(dma_read(1, out, 10), 4);
}

TEST_F(SoundCardPlatform, WavFileAppearsWholeWhenClosed)
{
    fs::path dir = fs::temp_directory_path() / ("kovawav" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "a.wav").string();
    ASSERT_EQ(soundcard_openwav(path.c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
    // 8-bit mono auto-initialising output of 4 bytes from the ring.
    uint8_t* mem = static_cast<uint8_t*>(lin2ptr(0x30000));
    // Unsigned samples centre on 80h, so C0h becomes (C0h - 80h) * 256 = 4000h.
    const uint8_t ring[4] = {0x80, 0xC0, 0x80, 0x40};
    std::copy(ring, ring + 4, mem);
    // Channel 3 is used because BLASTER says D3 for 8-bit output.
    outp(0x0A, 0x07);
    outp(0x0B, 0x5B);
    outp(0x0C, 0);
    outp(0x06, 0);
    outp(0x06, 0);
    outp(0x82, 0x03);
    outp(0x07, 3);
    outp(0x07, 0);
    outp(0x0A, 0x03);
    // The rate goes high byte first, 2B11h = 11025; the length goes low byte first, as samples
    // minus one: 3 for 4.
    for (uint8_t b : {0x41, 0x2B, 0x11, 0xC6, 0x00, 0x03, 0x00})
        outp(0x22C, b);
    EXPECT_EQ(soundcard_rate(), 11025);
    EXPECT_EQ(soundcard_play(8), 8);
    ASSERT_EQ(soundcard_closewav(), 0);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 8 * 4);
    EXPECT_EQ(bytes[24] | bytes[25] << 8, 11025);
    auto sample = [&](int frame, int ch) {
        return int16_t(bytes[44 + 4 * frame + 2 * ch] | bytes[45 + 4 * frame + 2 * ch] << 8);
    };
    const int16_t want[4] = {0, 0x4000, 0, -0x4000};
    // Eight frames go round the 4-byte ring twice, each mono sample filling both channels.
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(sample(k, 0), want[k % 4]);
        EXPECT_EQ(sample(k, 1), want[k % 4]);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace kova
