// The fixture generator: the pairings of a single round robin, each time the
// pair whose two teams have played least so far, so that every team moves
// through the season at the same pace. Teams are numbers 0 to n - 1.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t FIXTURE_MAXTEAMS = 32;

struct FIXTURE {
    int16_t made; // pairs handed out
    int16_t total; // pairs to hand out, n x (n - 1) / 2
    int16_t size; // n
    // Row-major n x n; the pair i < j is the cell of row j, column i: 255
    // once handed out, else the matches both teams have played so far.
    uint8_t matrix[FIXTURE_MAXTEAMS * FIXTURE_MAXTEAMS];
};

void FIXTURE_init(FIXTURE* fixture, int32_t n);
// 1 with the next pair (first < second), 0 when all pairs are out.
int32_t FIXTURE_next(FIXTURE* fixture, int32_t* first, int32_t* second);
void FIXTURE_age(FIXTURE* fixture, int32_t team);
void FIXTURE_clear(FIXTURE* fixture);
int32_t FIXTURE_cell(const FIXTURE* fixture, int32_t column, int32_t row);
void FIXTURE_markused(FIXTURE* fixture, int32_t column, int32_t row);

} // namespace kova
