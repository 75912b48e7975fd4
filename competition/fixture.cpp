/*
 * Hands out the pairs of a round robin one at a time, steered by a matrix of counters.
 * FIXTURE_init stores the size and zeroes the counters; each FIXTURE_next then looks for the pair
 * with the lowest count, raises the counts of both its teams and blocks its cell with 255. Init
 * must come first, because the cell addresses are computed from the stored size.
 */
#include "competition/fixture.h"

#include <cstring>

namespace kova {

namespace {

// A size outside the matrix would address past it: clamp it.
int32_t fixturesize(int32_t n)
{
    if (n < 0)
        return 0;
    return n > FIXTURE_MAXTEAMS ? FIXTURE_MAXTEAMS : n;
}

uint8_t* fixturecell(FIXTURE* f, int32_t column, int32_t row) { return &f->matrix[row * f->size + column]; }

} // namespace

void FIXTURE_init(FIXTURE* fixture, int32_t n)
{
    n = fixturesize(n);
    fixture->made = 0;
    fixture->size = int16_t(n);
    fixture->total = int16_t(n * (n - 1) / 2);
    std::memset(fixture->matrix, 0, sizeof fixture->matrix);
}

// Zeroes the counters alone: made, total and size stay, so a generator cleared midway still stops
// at its old total.
void FIXTURE_clear(FIXTURE* fixture) { std::memset(fixture->matrix, 0, sizeof fixture->matrix); }

int32_t FIXTURE_cell(const FIXTURE* fixture, int32_t column, int32_t row)
{
    return fixture->matrix[row * fixture->size + column];
}

void FIXTURE_markused(FIXTURE* fixture, int32_t column, int32_t row) { *fixturecell(fixture, column, row) = 255; }

void FIXTURE_age(FIXTURE* fixture, int32_t team)
{
    int32_t n = fixture->size;
    for (int32_t c = 0; c < n; c++) {
        uint8_t* p = fixturecell(fixture, c, team);
        if (*p != 255)
            ++*p;
    }
    for (int32_t r = 0; r < n; r++) {
        uint8_t* p = fixturecell(fixture, team, r);
        if (*p != 255)
            ++*p;
    }
}

int32_t FIXTURE_next(FIXTURE* fixture, int32_t* first, int32_t* second)
{
    if (fixture->made >= fixture->total)
        return 0;
    int32_t n = fixture->size;
    int32_t best = 255, bi = -1, bj = -1;
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = i + 1; j < n; j++) {
            int32_t v = FIXTURE_cell(fixture, i, j);
            // Strictly less, so the first of equal pairs wins, lowest i and then lowest j. With 4
            // teams, once 0-1 is out only 2-3 still stands at 0 and goes next; the remaining four
            // then stand at 2 and 0-2 follows.
            if (v < best) {
                best = v;
                bi = i;
                bj = j;
            }
        }
    // Every cell handed out (counters set by hand): nothing left to give.
    if (bi < 0)
        return 0;
    FIXTURE_age(fixture, bi);
    FIXTURE_age(fixture, bj);
    FIXTURE_markused(fixture, bi, bj);
    *first = bi;
    *second = bj;
    fixture->made++;
    return 1;
}

} // namespace kova
