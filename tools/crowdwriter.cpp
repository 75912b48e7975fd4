/*
 * Synthesises the crowd's sounds and writes them as a bank, with the description that says how to
 * play them. writecrowd passes CRDL_discsounds through BANK_sound and BANK_make for the two bank
 * files, then writes CRDL_disccrowd as laid out by CRDL_description. Only patch numbers tie the
 * halves together: loops 0 to 3 and one-shots 4 to 6 are positions in the vector of sounds.
 * Reordering the sounds therefore means changing the loops, the events and the test for looping in
 * writecrowd too.
 */
#include "tools/crowdwriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/bankwriter.h"

namespace kova {

namespace {

// Peaks of the loops (the first, and the step from one to the next) and of
// the one-shots: the loops at their loudest and a cheer over them leave room
// for effects and speech (tools/soundlevels.h).
constexpr double CROWDLOOP = 2100, CROWDLOOPSTEP = 330;
constexpr double CHEER = 4500, GROAN = 2800, APPLAUSE = 2500;

} // namespace

BYTES CRDL_description(const CRDLDATA& d)
{
    // 40 bytes of settings, 16 events of 16 bytes (to 296) and 16 offset words (to 360), then 16
    // tables of 512 bytes: 8,552 in all. Bytes not set below stay zero.
    BYTES b(360 + 16 * 512, 0);
    b[0] = 'C';
    b[1] = 'R';
    b[2] = 'D';
    b[3] = 'l';
    b[4] = uint8_t(d.version);
    b[6] = uint8_t(d.initialevent);
    b[7] = uint8_t(d.share);
    putle16(&b[8], uint32_t(d.lull));
    putle16(&b[10], uint32_t(d.lullrange));
    putle32(&b[12], d.falltime);
    putle32(&b[16], d.fallrange);
    putle16(&b[20], uint32_t(d.swell));
    putle16(&b[22], uint32_t(d.swellrange));
    putle32(&b[24], d.risetime);
    putle32(&b[28], d.riserange);
    // An unused loop is marked by the top bit, which leaves 7 bits for the patch number: 0 to 127.
    for (int i = 0; i < 8; ++i)
        b[size_t(32 + i)] = d.loops[size_t(i)] < 0 ? 0x80 : uint8_t(d.loops[size_t(i)] & 0x7F);
    for (int e = 0; e < 16; ++e) {
        const CRDLEVENT& ev = d.events[size_t(e)];
        uint8_t* r = &b[size_t(40 + 16 * e)];
        r[0] = ev.enabled ? 1 : 0;
        // No one-shot, -1, is stored as 0xFF.
        r[1] = uint8_t(int8_t(ev.oneshot));
        putle16(r + 4, uint32_t(ev.step));
        putle16(r + 6, uint32_t(ev.peak));
        putle32(r + 8, uint32_t(ev.attack));
        putle32(r + 12, uint32_t(ev.decay));
    }
    for (int t = 0; t < 16; ++t) {
        size_t field = size_t(296 + 4 * t);
        size_t at = size_t(360 + 512 * t);
        // Each offset counts from its own word: table 0 stores 360 - 296 = 64, table 1 stores 872
        // - 300 = 572.
        putle32(&b[field], uint32_t(at - field));
        // The eight volume tables come first, then the eight pitch tables, in loop order.
        const std::array<int8_t, 512>& table = t < 8 ? d.volume[size_t(t)] : d.pitch[size_t(t - 8)];
        for (size_t i = 0; i < 512; ++i)
            b[at + i] = uint8_t(table[i]);
    }
    return b;
}

CRDLDATA CRDL_disccrowd()
{
    CRDLDATA d;
    d.loops = {0, 1, 2, 3, -1, -1, -1, -1};
    // Tables are filled for all eight loops, though only four are in use; loops 4 to 7 get the
    // same curves as loop 3.
    for (int l = 0; l < 8; ++l)
        for (int i = 0; i < 512; ++i) {
            double x = i / 511.0;
            // The murmur is always there; the roar and the two chant-like
            // loops come in as the level rises.
            double v = l == 0 ? 50 + 60 * x
                : l == 1      ? 127 * x * x
                : l == 2      ? 110 * std::max(0.0, x - 0.3) / 0.7
                              : 90 * x;
            // The curves stay within 0 to 127 as they are; the clamp keeps a steeper one from
            // wrapping round in the signed byte.
            d.volume[size_t(l)][size_t(i)] = int8_t(std::clamp<long>(std::lround(v), 0, 127));
            // Rises from 64 at level 0 to 70 at level 511.
            d.pitch[size_t(l)][size_t(i)] = int8_t(64 + std::lround(6 * x));
        }
    auto event = [&](int e, int oneshot, int step, int peak, double attackpersec, double decay) {
        CRDLEVENT& ev = d.events[size_t(e)];
        ev.enabled = true;
        ev.oneshot = oneshot;
        ev.step = step;
        ev.peak = peak;
        // Given per second but stored per hundredth in 16.16: 150 becomes 1.5 x 65,536 = 98,304.
        // The decay is in seconds already, so 4 becomes 262,144.
        ev.attack = int32_t(std::lround(attackpersec / 100 * 65536));
        ev.decay = int32_t(std::lround(decay * 65536));
    };
    event(0, -1, 120, 300, 150, 4); // kick-off
    // The peak is the last index of the level tables.
    event(1, 4, 400, 511, 600, 8); // goal
    event(2, 5, 150, 380, 300, 3); // near miss
    event(3, 6, 200, 420, 250, 5); // a fine move
    event(4, 5, 60, 250, 120, 2); // a foul
    return d;
}

std::vector<std::vector<int16_t>> CRDL_discsounds()
{
    std::vector<std::vector<int16_t>> sounds;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        // Two seconds each. The seed counts from 1, so the amplitudes are 2,430, 2,760, 3,090 and
        // 3,420.
        std::vector<int16_t> pcm = SYNTH_noise(seed * 31, 22050 * 2, CROWDLOOP + CROWDLOOPSTEP * seed);
        // Loop seamlessly: cross-fade the end into the start.
        const size_t fade = 2000;
        for (size_t i = 0; i < fade; ++i) {
            double g = double(i) / fade;
            size_t e = pcm.size() - fade + i;
            pcm[e] = int16_t(std::lround(pcm[e] * (1 - g) + pcm[i] * g));
        }
        sounds.push_back(std::move(pcm));
    }
    // Shapes noise with half a sine that starts from silence. 'shape' moves the loudest point,
    // where t to that power is 0.5: a quarter of the way in for 0.5, halfway for 1, about 63% for
    // 1.5.
    auto burst = [](uint32_t seed, int32_t frames, double amplitude, double shape) {
        std::vector<int16_t> pcm = SYNTH_noise(seed, frames, amplitude);
        for (size_t i = 0; i < pcm.size(); ++i) {
            double t = double(i) / double(pcm.size());
            pcm[i] = int16_t(std::lround(pcm[i] * std::sin(M_PI * std::pow(t, shape))));
        }
        return pcm;
    };
    sounds.push_back(burst(101, 22050 * 3 / 2, CHEER, 0.5));
    sounds.push_back(burst(202, 22050, GROAN, 1.5));
    sounds.push_back(burst(303, 22050, APPLAUSE, 1.0));
    return sounds;
}

void writecrowd(const DISCWRITE& write)
{
    std::vector<BANKSOUND> sounds;
    const std::vector<std::vector<int16_t>> pcm = CRDL_discsounds();
    for (size_t k = 0; k < pcm.size(); ++k)
        sounds.push_back(BANK_sound(pcm[k], 22050, k < 4)); // the four loops, then the one-shots
    BANKFILES f = BANK_make(sounds);
    write("AUDIO\\CRWD\\CRWD.BKH", f.header);
    write("AUDIO\\CRWD\\CRWD.BKD", f.samples);
    write("AUDIO\\CRWD\\CRWD", CRDL_description(CRDL_disccrowd()));
}

} // namespace kova
