#include "tools/formwriter.h"

#include <algorithm>
#include <cstdlib>

#include "tools/disc.h"

namespace kova {

namespace {

constexpr int SLOTS = 17;
constexpr int ZONES = 299;
constexpr int HALFWIDTH = 1430;
constexpr int HALFLENGTH = 2690;

struct SPOT {
    int x, z;
};

// The shape every table starts from: a team in its own half.
constexpr SPOT BASE[SLOTS] = {
    {0, -2500}, // goalkeeper
    {0, -1900}, // sweeper
    {-1000, -1500}, {-500, -1550}, {0, -1600}, {500, -1550}, {1000, -1500}, // defence
    {-1000, -500},  {-500, -550},  {0, -600},  {500, -550},  {1000, -500}, // midfield
    {-800, 400},    {-400, 350},   {0, 300},   {400, 350},   {800, 400}, // attack
};

int clampto(int v, int limit) { return v < -limit ? -limit : v > limit ? limit : v; }

// A byte-table value: steps of 32, rounded to the nearest.
uint8_t step(int v)
{
    int s = v >= 0 ? (v + 16) / 32 : -((-v + 16) / 32);
    return uint8_t(int8_t(clampto(s, 127)));
}

void putword(BYTES& out, int v)
{
    uint16_t w = uint16_t(int16_t(clampto(v, 32767)));
    out.push_back(uint8_t(w));
    out.push_back(uint8_t(w >> 8));
}

// The middle of a zone of the reference pitch.
SPOT zonecentre(int zone)
{
    int col = zone % 13, row = zone / 13;
    return {(col - 6) * 2860 / 11, (row - 11) * 5380 / 21};
}

bool isattacker(int slot) { return slot >= 12; }
// How far the forwards stand ahead of the base shape's attack line: up to the
// other team's back line at every ball position (its centre-backs stand at
// their base depth + 55 % of the ball's + 250, mirrored).
constexpr int FORWARDSUP = 800;

// Where a slot stands for open play with the ball at b.
SPOT openplay(int slot, SPOT b)
{
    if (slot == 0)
        return {b.x * 15 / 100, -2500 + (b.z + HALFLENGTH) / 12};
    SPOT s = BASE[slot];
    // The lines stand a tenth wider than the base shape, so that a wide man
    // holds the flank in every zone: a ball played out to the wing finds him
    // there rather than the touchline.
    int x = s.x * 110 / 100 + b.x * 35 / 100;
    int z = s.z + b.z * 55 / 100 + 250;
    // The forwards play on the shoulder of the other team's last defender,
    // not a midfield's depth (about 750) behind him: the centre forward
    // level, the wide ones a little beyond, where staying onside holds them
    // back to the line.
    if (isattacker(slot))
        z += FORWARDSUP;
    return {clampto(x, HALFWIDTH - 40), clampto(z, HALFLENGTH - 60)};
}

BYTES kickoff()
{
    BYTES t;
    for (int slot = 0; slot < SLOTS; ++slot) {
        SPOT s = BASE[slot];
        // Out of possession everyone waits outside the centre circle.
        SPOT out = {s.x, isattacker(slot) ? -480 : s.z};
        // In possession the two central forwards stand at the ball.
        SPOT in = out;
        if (slot == 13 || slot == 15)
            in = {slot == 13 ? -64 : 64, -32};
        else if (isattacker(slot))
            in.z = -160;
        t.push_back(step(out.x));
        t.push_back(step(out.z));
        t.push_back(step(in.x));
        t.push_back(step(in.z));
    }
    return t;
}

BYTES play()
{
    BYTES t;
    for (int slot = 0; slot < SLOTS; ++slot)
        for (int zone = 0; zone < ZONES; ++zone) {
            SPOT p = openplay(slot, zonecentre(zone));
            t.push_back(step(p.x));
            t.push_back(step(p.z));
        }
    return t;
}

BYTES penalty()
{
    BYTES t;
    for (int slot = 0; slot < SLOTS; ++slot) {
        int spread = slot == 0 ? 0 : ((slot * 7) % 17 - 8) * 110;
        // Pair 0: the penalty is at the team's own goal; pair 1: at the other.
        SPOT defending = slot == 0 ? SPOT{0, -HALFLENGTH} : SPOT{spread, -1700};
        SPOT attacking = slot == 0 ? SPOT{0, -2000} : SPOT{spread, 1700};
        putword(t, defending.x);
        putword(t, defending.z);
        putword(t, attacking.x);
        putword(t, attacking.z);
    }
    return t;
}

// Restarts (free kicks, throw-ins, corners), in the frame of the team that
// reads the entry (attacking +z). The reference pitch's penalty area reaches
// 690 from the goal line and 850 either side of the middle; the posts stand
// 154 either side.

// The corner spot stands just inside the flag: the zone next to the corner
// one, in both directions (row 21 at the goal attacked, row 1 at the team's
// own).
bool iscornerzone(int zone) { return (zone % 13 == 1 || zone % 13 == 11) && (zone / 13 == 1 || zone / 13 == 21); }
bool istouchzone(int zone) { return zone % 13 == 0 || zone % 13 == 12; }

SPOT held(SPOT p) { return {clampto(p.x, HALFWIDTH - 40), clampto(p.z, HALFLENGTH - 60)}; }

// A slot's place in its line of five, -2 to 2 (0 for the keeper and sweeper).
int lineplace(int slot) { return slot < 2 ? 0 : (slot - 2) % 5 - 2; }

// Our corner at the flag on side 'side' (+1: +x): the taker at the flag
// (the wide midfielder of that side, or the nearest player the team has),
// the forwards, the central midfielders and two centre-backs in the six-yard
// area and around the penalty spot, one at the edge of the box for the
// clearance, the rest back in their own half against the break.
SPOT ourcorner(int slot, int side)
{
    const int near = side, far = -side;
    switch (slot) {
    case 0:
        return {0, -2200};
    case 1:
        return {0, -300};
    case 2:
    case 6:
        return {(slot == 2 ? -1 : 1) * 800, -100};
    case 3:
        return {-220, 2330};
    case 4:
        return {0, 150};
    case 5:
        return {230, 2420};
    case 7:
    case 11:
        // The wide midfielder on the corner's side takes it; the other waits
        // at the far edge of the box.
        return ((slot == 11) == (side > 0)) ? SPOT{near * (HALFWIDTH - 40), HALFLENGTH - 60} : SPOT{far * 650, 1930};
    case 8:
        return {-380, 2150};
    case 9:
        return {0, 1900};
    case 10:
        return {380, 2180};
    case 12:
        return {far * 260, 2520};
    case 13:
        return {-120, 2360};
    case 14:
        return {near * 200, 2560};
    case 15:
        return {140, 2260};
    default:
        return {near * 480, 2470};
    }
}

// Their corner at our goal, on side 'side': the goalkeeper on his line, a
// defender on each post, the centre-backs and central midfielders marking
// the six-yard area and the penalty spot, a wide man ten metres from the
// flag against the short corner, one at the edge of the box for the second
// ball and the forwards up for the break.
SPOT theircorner(int slot, int side)
{
    switch (slot) {
    case 0:
        return {side * 40, -2630};
    case 1:
        return {0, -2440};
    case 2:
    case 6:
        return {(slot == 2 ? -1 : 1) * 190, -2650};
    case 3:
        return {-230, -2420};
    case 4:
        return {0, -2320};
    case 5:
        return {230, -2420};
    case 7:
    case 11:
        return ((slot == 11) == (side > 0)) ? SPOT{side * 1000, -2520} : SPOT{-side * 560, -2000};
    case 8:
        return {-380, -2230};
    case 9:
        return {0, -2060};
    case 10:
        return {380, -2230};
    case 13:
        return {-420, -1850};
    case 15:
        return {420, -1850};
    default:
        return {lineplace(slot) * 350, -300};
    }
}

// The depth of the other team's back line at its open-play depth with the
// ball at b (b in our frame), measured in our frame.
int theirline(SPOT b) { return -openplay(4, {-b.x, -b.z}).z; }

// Our throw-in or free kick with the ball at b: the open-play shape moved a
// little upfield; players near the ball come short to offer a pass; at a free
// kick in the other third the forwards, the centre-backs and the central
// midfielders go up to the other team's line (onside), spread across the box.
SPOT ourrestart(int slot, SPOT b, bool touch)
{
    SPOT p = openplay(slot, b);
    if (slot == 0)
        return p;
    p.z += 150;
    const int line = theirline(b) - 60;
    if (!touch && b.z > 1200 && (slot == 3 || slot == 5 || slot == 8 || slot == 10 || slot >= 12)) {
        const int spread[17] = {0, 0, 0, -420, 0, 420, 0, 0, -650, 0, 650, 0, -230, 90, -90, 230, 520};
        const int z = (line < b.z - 100 ? b.z - 100 : line) - (slot % 3) * 60;
        return held({spread[slot], z});
    }
    if (p.z > line)
        p.z = line;
    const int dx = p.x - b.x, dz = p.z - b.z;
    if (touch) {
        // At a throw-in the players on the ball's side within reach of a
        // throw offer one: a midfielder inside, a defender behind.
        const int side = b.x < 0 ? -1 : 1;
        if (slot >= 2 && slot < 12 && lineplace(slot) * side > 0 && p.x * side > 250 && std::abs(dz) < 1800) {
            const int in = -side;
            // The outer man of his line nearest the line, the inner one
            // farther infield.
            const int inner = std::abs(lineplace(slot)) < 2 ? 1 : 0;
            switch (slot < 7 ? 2 : 3) {
            case 3:
                return held({b.x + in * (480 + inner * 270), b.z + 120 - inner * 180});
            default:
                return held({b.x + in * (300 + inner * 300), b.z - 450 + inner * 50});
            }
        }
        // A throw reaches at most 1,200: the forwards come short toward the
        // thrower, or a side of few players has nobody to throw to.
        if (slot >= 12) {
            const SPOT s = BASE[slot];
            p = {b.x * 70 / 100 + s.x * 30 / 100, b.z + (slot == 14 ? 450 : 250)};
        }
        return held(p);
    }
    // Short options: whoever stands within 1,100 of the ball comes to about
    // 450 from it, on his own side of it.
    const int d = std::abs(dx) + std::abs(dz) - std::min(std::abs(dx), std::abs(dz)) / 2;
    if (d < 1100 && d > 450) {
        p.x = b.x + dx * 450 / d;
        p.z = b.z + dz * 450 / d;
    }
    return held(p);
}

// Their throw-in or free kick with the ball at b: the open-play shape of the
// side without the ball, goal-side of it, so the back line stands no deeper
// than in open play. The wall is the engine's own.
SPOT theirrestart(int slot, SPOT b, bool touch)
{
    SPOT p = openplay(slot, b);
    if (slot == 0)
        return {b.x / 10, p.z};
    // Goal-side of the ball: whoever would stand ahead of it drops behind
    // (at a throw-in 400, so the thrower has his short options); in the other
    // half the forwards stay up for the break.
    const int gap = touch ? 400 : 250;
    if (p.z > b.z - gap && (slot < 12 || b.z < 0))
        p.z = b.z - gap;
    // Lean toward the ball's side.
    if (!touch)
        p.x = (p.x * 4 + b.x) / 5;
    return held(p);
}

BYTES freekick()
{
    BYTES t;
    for (int slot = 0; slot < SLOTS; ++slot)
        for (int zone = 0; zone < ZONES; ++zone) {
            const SPOT b = zonecentre(zone);
            const int side = b.x < 0 ? -1 : 1;
            SPOT taking, defending;
            if (iscornerzone(zone) && zone / 13 == 21)
                taking = ourcorner(slot, side);
            else
                taking = ourrestart(slot, b, istouchzone(zone));
            if (iscornerzone(zone) && zone / 13 == 1)
                defending = theircorner(slot, side);
            else
                defending = theirrestart(slot, b, istouchzone(zone));
            putword(t, taking.x);
            putword(t, taking.z);
            putword(t, defending.x);
            putword(t, defending.z);
        }
    return t;
}

BYTES setpiece()
{
    BYTES t;
    for (int zone = 0; zone < ZONES; ++zone) {
        SPOT b = zonecentre(zone);
        int side = b.x < 0 ? -1 : 1;
        SPOT points[6] = {
            {side * 300, 2400},
            {-side * 320, 2350}, // the posts
            {0, 2000},
            {side * 200, 1700}, // spot, box edge
            {b.x * 70 / 100, clampto(b.z - 300, 2600)},
            {0, clampto(b.z + 600, 2600)}, // short, centre
        };
        for (const SPOT& p : points) {
            t.push_back(step(p.x));
            t.push_back(step(p.z));
        }
    }
    return t;
}

} // namespace

std::array<BYTES, 5> FORMWRITER_tables() { return {kickoff(), play(), penalty(), freekick(), setpiece()}; }

BYTES FORMWRITER_archive()
{
    static const char* const names[5] = {"GENKO.fmt", "GENPL.fmt", "GENPK.fmt", "GENFK.fmt", "GENSP.fmt"};
    std::array<BYTES, 5> tables = FORMWRITER_tables();
    std::vector<BIGENTRY> entries;
    for (int k = 0; k < 5; ++k)
        entries.push_back({names[k], tables[size_t(k)]});
    return BIG_write(entries, 1);
}

void writeformations(const DISCWRITE& write) { write("gameart\\gen4tbls.viv", FORMWRITER_archive()); }

} // namespace kova
