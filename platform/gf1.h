// The UltraSound low-level toolkit, as an in-process stand-in for the card:
// its settings from "ULTRASND" (port,dma1,dma2,irq1,irq2), detection, the
// card's software, its memory and DMA transfers, the voice-handler hook, and
// the GF1 voice ports (base + 0x102 voice, + 0x103 register, + 0x104 data).
// Voices play 16-bit card memory; at the 22,050 Hz output a frequency
// control of 1,024 moves one sample a frame. Voice 0 sounds left, voice 1
// right.
#pragma once
#include <cstdint>

namespace kova {

struct ULTRA_CFG {
    uint16_t base_port;
    uint16_t dram_dma_chan;
    uint16_t adc_dma_chan;
    uint16_t gf1_irq_num;
    uint16_t midi_irq_num;
    uint16_t flags;
};

constexpr int GF1_OUTPUTRATE = 22050;

// 1 with the settings read, 0 when "ULTRASND" is missing or malformed.
int GetUltraCfg(ULTRA_CFG* cfg);
// 0 when the card answers at the port, else non-zero.
int gf1_detect_card(uint16_t port);
// 0 once the card's software runs (its interrupt handler installed).
int gf1_load_os(ULTRA_CFG* cfg);
void gf1_unload_os();
// Card memory: an address, or 0 when none is free.
uint32_t gf1_malloc(uint32_t size);
void gf1_free(uint32_t address);
void gf1_poke(uint32_t address, uint8_t value);
uint8_t gf1_peek(uint32_t address);
// Host memory to card memory.
int gf1_dram_xfer(const void* host, uint32_t size, uint32_t address, uint8_t control);
// The function the toolkit calls with a voice number when the voice raises
// its interrupt (wave end).
void gf1_set_voice_handler(void (*handler)(int voice));

// The platform's side.
void gf1_platformreset();
int gf1_platformplaying();
// Render frames of 16-bit stereo; *irq is the line to raise afterwards or -1.
int gf1_platformplay(int frames, int16_t* out, int* irq);

} // namespace kova
