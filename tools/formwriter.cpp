#include "tools/formwriter.h"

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

// Where a slot stands for open play with the ball at b.
SPOT openplay(int slot, SPOT b)
{
    if (slot == 0)
        return {b.x * 15 / 100, -2500 + (b.z + HALFLENGTH) / 12};
    SPOT s = BASE[slot];
    int x = s.x * 85 / 100 + b.x * 35 / 100;
    int z = s.z + b.z * 55 / 100 + 250;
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

BYTES freekick()
{
    BYTES t;
    for (int slot = 0; slot < SLOTS; ++slot)
        for (int zone = 0; zone < ZONES; ++zone) {
            SPOT b = zonecentre(zone);
            SPOT taking = openplay(slot, b);
            taking.z = clampto(taking.z + 150, HALFLENGTH - 60);
            // The outer columns lie beyond the touch lines: only a throw-in
            // restarts there. A throw reaches at most 1,200, so the forwards
            // come short toward the thrower; otherwise a side of few players
            // has nobody to throw to.
            const int col = zone % 13;
            if ((col == 0 || col == 12) && isattacker(slot)) {
                const SPOT s = BASE[slot];
                const int x = b.x * 70 / 100 + s.x * 30 / 100;
                const int z = b.z + (slot == 14 ? 450 : 250);
                taking = {clampto(x, HALFWIDTH - 40), clampto(z, HALFLENGTH - 60)};
            }
            // The other side keeps goal-side of the ball, at least 400 away.
            SPOT s = BASE[slot];
            SPOT defending;
            if (slot == 0) {
                defending = {b.x / 10, -2600};
            } else {
                int z = s.z + b.z * 50 / 100 - 200;
                if (z > b.z - 400)
                    z = b.z - 400;
                defending = {clampto(s.x * 70 / 100 + b.x * 30 / 100, HALFWIDTH - 40), clampto(z, HALFLENGTH - 60)};
            }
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
