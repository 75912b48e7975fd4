// The machine's memory as the extender presents it: one flat linear address
// space whose first megabyte is conventional memory (real-mode segment:offset
// addresses map to segment * 16 + offset), with the extender's run-time heap
// of extended memory above it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kova {

// Linear addresses.
uint8_t* linearbase(); // host address of linear address 0
void* lin2ptr(uint32_t linear); // null when outside the machine's memory
uint32_t ptr2lin(const void* p); // 0xFFFFFFFF when p is not machine memory
inline void* realptr(uint16_t segment, uint16_t offset) { return lin2ptr(uint32_t(segment) * 16 + offset); }

// The extender's run-time heap (the C library's allocator under the extender).
void* xmalloc(size_t size); // null when no free block is large enough
void xfree(void* p);
// Grow or shrink a block in place. Returns p when the block now has the size;
// when it cannot grow that far, it grows as far as the heap allows and returns
// null. The block never moves.
void* xexpand(void* p, size_t size);
size_t xmsize(const void* p); // the block's size
size_t xheapfree(); // total free bytes of the heap

// DOS memory through the DPMI host (functions 0100h, 0101h, 0102h).
// On refusal *largest receives the largest free block in paragraphs.
bool dpmi_allocdos(uint32_t paragraphs, uint16_t* segment, uint16_t* selector, uint32_t* largest);
bool dpmi_freedos(uint16_t selector);
bool dpmi_resizedos(uint16_t selector, uint32_t paragraphs, uint32_t* largest);

// Configure the machine: the size of the extender's heap and the conventional
// memory DOS leaves free (one block ending at A000:0000). Frees everything
// taken before. Defaults: 96 MB and 600 KB.
void platform_setmemory(size_t extended, size_t dosfree);
// The machine as at start-up: memory zero, nothing allocated, the default
// layout (tests).
void linmem_reset();

} // namespace kova
