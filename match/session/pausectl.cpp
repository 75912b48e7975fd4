/*
 * Assigns controllers to slots, rows and sides, with side 0 on the left, 1 on the right and 2 for
 * none. The slots hold the truth and the counts per side are derived from them, so each change of
 * a slot's machine or side has to be followed by a recount. To seat a device, PAUSE_findfree
 * offers a slot and a row, PAUSE_sidefor works out the side and PAUSE_moveslot enters the result.
 */
#include "match/session/pausectl.h"

#include "match/engine/drill.h"
#include "match/engine/match.h"
#include "services/matchsetup.h"

namespace kova {

PAUSECTLSTATE pausectl = {PAUSECTL_ROWS, {-1, -1, -1, -1}, 0, {0, 0}};

namespace {

constexpr int32_t GAME_PRACTICE = 4;
constexpr int32_t SIDE_NONE = 2;
constexpr int32_t MOVETIME = 2048;

// This machine's controllers on each side (the manager's counters).
int32_t pausectllocal[2] = {0, 0};

bool pausectlpractice() { return matchsetup.gametype == GAME_PRACTICE; }

// Leaves flash1 as it is, so a slot freed shortly after a move is not offered by PAUSE_findfree
// until that value is back at 0.
void freeslot(CONTROLSLOT& s)
{
    s.machine = -1;
    s.side = SIDE_NONE;
    s.position = -1;
    s.device = 0;
}

// Both kinds of counts from the slots.
void recount()
{
    // Counts from zero each time, so repeated calls do no harm. Slots without a machine or without
    // a side are passed over, which also keeps the index to 0 or 1.
    pausectl.sidecount[0] = pausectl.sidecount[1] = 0;
    pausectllocal[0] = pausectllocal[1] = 0;
    for (const CONTROLSLOT& s : controlslots) {
        if (s.machine < 0 || (s.side != 0 && s.side != 1))
            continue;
        pausectl.sidecount[s.side]++;
        if (s.machine == controls.ownmachine)
            pausectllocal[s.side]++;
    }
}

} // namespace

void PAUSE_resetcontrollers()
{
    for (CONTROLSLOT& s : controlslots)
        freeslot(s);
    pausectl.sidecount[0] = pausectl.sidecount[1] = 0;
    pausectllocal[0] = pausectllocal[1] = 0;
}

void PAUSE_dropdevice(int32_t machine)
{
    for (CONTROLSLOT& s : controlslots)
        if (s.machine == machine)
            freeslot(s);
    recount();
}

void PAUSE_freeslot(int32_t slot)
{
    if (slot < 0 || slot >= CONTROLS_SLOTS)
        return;
    freeslot(controlslots[slot]);
    recount();
    // Comes after the recount, so the assignment runs with counts that already leave this slot
    // out.
    CONTROLS_assign();
}

int32_t PAUSE_findslot(int32_t device, int32_t machine)
{
    for (int32_t i = 0; i < CONTROLS_SLOTS; i++)
        if (controlslots[i].machine == machine && controlslots[i].device == device)
            return i;
    return -1;
}

// Returns 0 with both a slot and a row, or -1 with both set to -1. A device whose own slot still
// has flash1 set is turned away.
int32_t PAUSE_findfree(int32_t device, int32_t machine, int32_t* slot, int32_t* row)
{
    *slot = -1;
    *row = -1;
    int32_t own = PAUSE_findslot(device, machine);
    if (own >= 0 && controlslots[own].flash1 != 0)
        return -1;
    // Rows are used per machine, so two machines may both hold row 0, while the slots searched
    // below are shared by all machines.
    for (int32_t r = 0; r < pausectl.rows && *row < 0; r++) {
        bool used = false;
        for (const CONTROLSLOT& s : controlslots)
            used = used || (s.machine == machine && s.position == r);
        if (!used)
            *row = r;
    }
    for (int32_t i = 0; i < CONTROLS_SLOTS && *slot < 0; i++)
        if (controlslots[i].machine < 0 && controlslots[i].flash1 == 0)
            *slot = i;
    if (*row < 0 || *slot < 0) {
        *slot = *row = -1;
        return -1;
    }
    return 0;
}

// Moving from left to right takes two steps: side 0 with direction 1 gives 2, and side 2 with
// direction 1 gives 1. Values outside the table leave the side unchanged.
int32_t PAUSE_sidefor(int32_t side, int32_t direction)
{
    // (side, direction) -> side; direction 0 left, 1 right, 2 none.
    static constexpr int32_t moves[3][3] = {{0, 2, 0}, {2, 1, 1}, {0, 1, 2}};
    if (side < 0 || side > 2 || direction < 0 || direction > 2)
        return side;
    int32_t next = moves[side][direction];
    // Outside practice a side takes at most one controller fewer than its players: with a count of
    // 11, the tenth gets in and the eleventh stays where it was.
    if (!pausectlpractice() && next != side && (next == 0 || next == 1) &&
        pausectl.sidecount[next] >= matchteams[next].count - 1)
        return side;
    return next;
}

int32_t PAUSE_moveslot(int32_t machine, int32_t slot, int32_t row, int32_t side, int32_t device)
{
    if (slot < 0 || slot >= CONTROLS_SLOTS)
        return 0;
    CONTROLSLOT& s = controlslots[slot];
    if (s.flash1 != 0)
        return 0;
    s.machine = machine;
    s.position = row;
    s.side = side;
    s.device = device;
    recount();
    // Blocks further moves of this slot until flash1 has returned to 0.
    s.flash1 = MOVETIME;
    if (machine == controls.ownmachine)
        PAUSE_refreshicon(row);
    return 1;
}

// A controller that has no side, or is not found, stays at the middle x of 249. Rows lie 85 apart,
// so row 2 is at y 250.
void PAUSE_rowplace(int32_t machine, int32_t row, int32_t* x, int32_t* y)
{
    *x = 249;
    for (const CONTROLSLOT& s : controlslots)
        if (s.machine == machine && s.position == row && s.machine >= 0) {
            if (s.side == 0)
                *x = 20;
            else if (s.side == 1)
                *x = 478;
            break;
        }
    *y = 80 + 85 * row;
}

// Keyboard and mouse have to be tested before the comparison with DEVICE_STICK. From there the
// button count decides: under 4 gives 7, 4 or 5 gives 1 or 2, and 6 or more gives 5 or 6, with
// toggle choosing within each pair.
int32_t PAUSE_iconnumber(int32_t device, int32_t toggle)
{
    if (device == DEVICE_KEYBOARD)
        return toggle ? 4 : 3;
    if (device == DEVICE_MOUSE)
        return 0;
    if (device < DEVICE_STICK)
        return 8;
    int32_t buttons = CONTROLS_buttoncount(device);
    if (buttons < 4)
        return 7;
    if (buttons < 6)
        return toggle ? 2 : 1;
    return toggle ? 6 : 5;
}

SHAPE* PAUSE_deviceicon(int32_t, int32_t, const uint8_t** colours)
{
    *colours = nullptr;
    return nullptr;
}

void PAUSE_countallsides() { recount(); }

void PAUSE_refreshicon(int32_t) {}

void PAUSE_controllersinit() {}
void PAUSE_controllerstick() {}
void PAUSE_controllersdraw() {}

} // namespace kova
