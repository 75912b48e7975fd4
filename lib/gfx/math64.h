// 64-bit arithmetic on two-word records, for the fixed-point routines that
// need a wider intermediate (the fine arctangent's quotient).
#pragma once
#include <cstdint>

namespace kova {

// A 64-bit value as two 32-bit words, low word first.
struct QWORD {
    uint32_t low;
    uint32_t high;
};

void mul64u(uint32_t a, uint32_t b, QWORD* result);
void mul64s(int32_t a, int32_t b, QWORD* result);

// Divisions of a 64-bit dividend by a 32-bit divisor. The caller keeps the
// quotient within 32 bits; a wider one keeps its low 32 bits. A divisor of 0
// gives a quotient of 0 and the dividend's low word as remainder rather than
// a trap.
uint32_t div64u(uint32_t low, uint32_t high, uint32_t divisor);
int32_t div64s(uint32_t low, uint32_t high, int32_t divisor);
uint32_t mod64u(uint32_t low, uint32_t high, uint32_t divisor);
int32_t mod64s(uint32_t low, uint32_t high, int32_t divisor);

void add64(QWORD a, QWORD b, QWORD* result);
// Shifts by 0 to 63; only the low 6 bits of the count are used.
void shl64(QWORD value, int count, QWORD* result);
void shr64(QWORD value, int count, QWORD* result);
void sar64(QWORD value, int count, QWORD* result);
void neg64(QWORD value, QWORD* result);
// The value sign-extended to 64 bits, then shifted left.
void shl64signed(int32_t value, int count, QWORD* result);

} // namespace kova
