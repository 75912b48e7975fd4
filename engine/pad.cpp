/*
 * Turns each slot's controller word into button edges, a released combination, a hold time and a
 * direction. PAD_update reads the slots that have a player, and PAD_read asks the host hooks for
 * the word and axes. Each read compares with the buttons the one before left in the slot, so an
 * edge lasts a single read.
 */
#include "engine/pad.h"

#include <cstring>

#include "engine/hooks.h"
#include "engine/match.h"

namespace kova {

PADSLOT padslots[PADSLOTS];

namespace {

// Indices 1 to 8 go round in eighths of a turn from +x by way of -z.
struct DIRECTION {
    int32_t index, stepx, stepz;
};

// By the four direction bits; opposite bits together give no direction.
constexpr DIRECTION DIRECTIONS[16] = {
    {0, 0, 0}, // none
    {1, 1, 0}, // +x
    {5, -1, 0}, // -x
    {0, 0, 0}, // +x -x
    {3, 0, -1}, // -z
    {2, 1, -1}, // +x -z
    {4, -1, -1}, // -x -z
    {0, 0, 0},   {7, 0, 1}, // +z
    {8, 1, 1}, // +x +z
    {6, -1, 1}, // -x +z
    {0, 0, 0},   {0, 0, 0}, // -z +z
    {0, 0, 0},   {0, 0, 0}, {0, 0, 0},
};

int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

} // namespace

void PAD_init()
{
    std::memset(padslots, 0, sizeof padslots);
    for (int i = 0; i < PADSLOTS; ++i) {
        padslots[i].id = i;
        padslots[i].analog = 0;
    }
}

void PAD_update()
{
    for (PADSLOT& s : padslots)
        if (s.player)
            PAD_read(&s, matchclock.steps);
}

int32_t PAD_direction(int32_t word, int32_t* stepx, int32_t* stepz)
{
    const DIRECTION& d = DIRECTIONS[word & 15];
    *stepx = d.stepx;
    *stepz = d.stepz;
    return d.index;
}

void PAD_read(PADSLOT* s, int32_t steps)
{
    int32_t word = padhooks.buttons(s->id, steps);
    // There is no dead zone: axes of -300 and 5 set the bits for -x and +z, on top of those
    // already in the word.
    if (s->analog) {
        int32_t x = 0, z = 0;
        padhooks.axes(s->id, &x, &z);
        s->axisx = x;
        s->axisz = z;
        s->stepx = sign(x);
        s->stepz = sign(z);
        if (x > 0)
            word |= PAD_PLUSX;
        if (x < 0)
            word |= PAD_MINUSX;
        if (z > 0)
            word |= PAD_PLUSZ;
        if (z < 0)
            word |= PAD_MINUSZ;
    }
    if (s->extrabuttons == 0)
        word &= ~PAD_EXTRABUTTONS;
    // Direction bits are masked out, so steering alone makes no edge and no hold time.
    int32_t old = s->buttons & PAD_BUTTONS;
    int32_t now = word & PAD_BUTTONS;
    s->word = word;
    s->buttons = word;
    s->released = 0;
    s->pressed = (old ^ now) & now;
    int32_t up = (old ^ now) & old;
    if (up) {
        // With A and B down, letting go A sets combo to B and combostart to both; letting go B
        // then releases both. Buttons pressed in between do not join.
        if (s->combo) {
            s->combo &= ~up;
            if (s->combo == 0)
                s->released = s->combostart;
        } else if (now) {
            s->combo = now;
            s->combostart = old;
        } else {
            s->released = old;
        }
    }
    if (now) {
        // Tested before adding, so hold can end above 250. The read that reports a release keeps
        // it, so the length of the press is still known.
        if (s->hold < 250)
            s->hold += steps;
    } else if (s->released == 0) {
        s->hold = 0;
    }
    s->dir = PAD_direction(word, &s->stepx, &s->stepz);
}

void PAD_clearevents(PADSLOT* s)
{
    if (!s)
        return;
    // buttons stays, so a button still down is not pressed anew on the next read.
    s->pressed = 0;
    s->released = 0;
    s->spare2 = 0;
    s->savedreleased = 0;
    s->spare = 0;
    s->savedbuttons = 0;
    s->combo = 0;
}

void PAD_savestate(PADSLOT* s)
{
    if (!s)
        return;
    s->savedreleased = s->released;
    s->savedbuttons = s->buttons;
    s->savedhold = s->hold;
}

void PAD_restorestate(PADSLOT* s)
{
    if (!s)
        return;
    s->released = s->savedreleased;
    s->buttons = s->savedbuttons;
    s->hold = s->savedhold;
    // The direction is not saved, but follows from the word's low bits.
    s->dir = PAD_direction(s->savedbuttons, &s->stepx, &s->stepz);
}

void PAD_clearsaved(PADSLOT* s)
{
    if (!s)
        return;
    s->savedreleased = 0;
    s->savedbuttons = 0;
    s->savedhold = 0;
}

void PAD_claim(int32_t slot) { padhooks.claim(slot); }

void PAD_enableanalog(PADSLOT* s)
{
    if (s)
        s->analog = 1;
}

void PAD_disableanalog(PADSLOT* s)
{
    if (s)
        s->analog = 0;
}

} // namespace kova
