// The link's trace facility: a ring of 64-byte tagged records that the packet
// layer, the serial and modem transports and the IPX provider write into, and
// that can be written out as a text file. Without a ring, logging costs one test.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t CAPTURERECORD = 64;
constexpr int32_t CAPTURETEXT = 53; // data and tag share the record's last 53 bytes

// Record flags.
constexpr uint8_t CAPTURE_TAG = 1;
constexpr uint8_t CAPTURE_VALUE = 2;
constexpr uint8_t CAPTURE_DATA = 4;
constexpr uint8_t CAPTURE_ATTN = 8;

// Echo every record on the debug console (0), and the echo's separator.
extern int32_t captureecho;
extern char captureseparator;

// Reserves the ring "capturebuf" when none exists; 1 when a ring exists.
int initcapture(int32_t capacity, uint32_t memflags);
// Appends a record; 1 when a ring exists.
int capturelog(const char* tag, const uint32_t* value, const void* data, int32_t size, int attention, int connid);
// Writes the records as text and frees the ring; 1 when the file opened.
int dumpcapture(const char* name);
// Forgets the ring without freeing it (the memory manager was reset), as at
// start-up.
void capturereset();

// The ring's records from the oldest on (tests and diagnostics).
int32_t capturecount();
const uint8_t* capturerecord(int32_t n);

} // namespace kova
