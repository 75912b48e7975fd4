/*
 * Synthesises crowd chants and packs them into sound archives. For each set, writechants has the
 * samples made, wrapped as a patch and laid out as a big file, which it then writes. The stages
 * share an entry order: the bank header first, then a patch header and its sample data in turn.
 * VIV_big tells by an entry's position whether its bytes may be shared, so this order must not
 * change.
 */
#include "tools/vivwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/bigwriter.h"
#include "tools/patchwriter.h"

namespace kova {

// Packs the fields from the lowest bit up: type in 9 bits, kind in 3, order in 6, variant in 2,
// quiet in 1 and weight in 7. The range check keeps a large value from spilling into its
// neighbour. Type 467 with kind 1 and the rest zero gives 467 + 512 = 979.
uint32_t VIV_typeword(const VIVPATCH& p)
{
    if (p.type < 0 || p.type > 511 || p.kind < 0 || p.kind > 7 || p.order < 0 || p.order > 63 || p.variant < 0 ||
        p.variant > 3 || p.weight < 0 || p.weight > 127)
        throw std::invalid_argument("VIV_typeword: a field out of range");
    return uint32_t(p.type) | uint32_t(p.kind) << 9 | uint32_t(p.order) << 12 | uint32_t(p.variant) << 18 |
        uint32_t(p.quiet ? 1 : 0) << 20 | uint32_t(p.weight) << 21;
}

BYTES VIV_archive(const VIVSPEC& spec)
{
    size_t n = spec.patches.size();
    // 44 bytes of head and 28 for each patch, so one patch makes 72.
    BYTES header(44 + 28 * n, 0);
    header[8] = uint8_t(spec.queue);
    header[9] = uint8_t(spec.flags);
    putle16(&header[10], uint32_t(n));
    // Holds the bank's place at the front; its bytes are moved in once the loop has filled the
    // patch records.
    std::vector<BIGENTRY> entries{{"BANK", {}}};
    for (size_t i = 0; i < n; i++) {
        const VIVPATCH& p = spec.patches[i];
        // The name takes bytes 20 to 27 of the 28-byte record. A ninth character would run into
        // the next record, and a name of eight has no closing zero.
        if (p.name.size() > 8)
            throw std::invalid_argument("VIV_archive: a name longer than 8 characters: " + p.name);
        uint8_t* r = &header[44 + 28 * i];
        putle32(r + 8, VIV_typeword(p));
        putle32(r + 12, 0xFFFFFFFFu);
        for (size_t k = 0; k < p.name.size(); k++)
            r[20 + k] = uint8_t(p.name[k]);
        PATCHSPLIT s;
        s.rate = p.rate;
        // Counted in samples before encoding, not in stored bytes.
        s.length = int32_t(p.pcm.size());
        s.offset = 0;
        BYTES data;
        // A take used under several names is encoded once.
        if (i > 0 && p.pcm == spec.patches[i - 1].pcm && p.dvi == spec.patches[i - 1].dvi) {
            s.compression = p.dvi ? 2 : 0;
            data = entries.back().data;
        } else if (p.dvi) {
            s.compression = 2;
            int32_t pred = 0, index = 0;
            data = SYNTH_dvi(p.pcm, &pred, &index);
        } else {
            data = SYNTH_bytes(p.pcm);
        }
        char name[24];
        std::snprintf(name, sizeof name, "H%03zu", i);
        // Header and data are added as a pair, so patch i has entries 2i + 1 and 2i + 2 and sample
        // data always falls on an even number.
        entries.push_back({name, PATCH_tagged({s})});
        std::snprintf(name, sizeof name, "D%03zu", i);
        entries.push_back({name, std::move(data)});
    }
    entries[0].data = std::move(header);
    return VIV_big(entries);
}

BYTES VIV_big(const std::vector<BIGENTRY>& entries)
{
    // The "BIGF" layout, big-endian; sample data (entries 2, 4, ...) equal
    // to earlier sample data points at those bytes (a name said in several
    // letters is stored once). Patch headers are never shared: the loader
    // resolves each in place.
    size_t directory = 16;
    for (const BIGENTRY& e : entries)
        directory += 8 + e.name.size() + 1;
    std::vector<size_t> offsets(entries.size());
    std::map<std::pair<size_t, uint64_t>, size_t> seen;
    // Data starts on a multiple of four. For BANK, H000 and D000 the directory takes 16 + 3 x 13 =
    // 55 bytes, so the first data lies at 56.
    size_t end = (directory + 3) / 4 * 4;
    std::vector<size_t> order;
    for (size_t i = 0; i < entries.size(); i++) {
        const BYTES& d = entries[i].data;
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : d)
            h = (h ^ b) * 1099511628211ull;
        auto key = std::make_pair(d.size(), h);
        auto at = seen.find(key);
        bool sample = i >= 2 && i % 2 == 0;
        // The length and hash merely find a candidate; the bytes are compared too, as different
        // data can share a hash. A match reuses the offset and adds nothing to the file.
        if (sample && at != seen.end() && !d.empty() && entries[at->second].data == d) {
            offsets[i] = offsets[at->second];
            continue;
        }
        if (sample)
            seen[key] = i;
        offsets[i] = end;
        order.push_back(i);
        end = (end + d.size() + 3) / 4 * 4;
    }
    // Offsets and sizes are written as 32-bit numbers, so a larger file could not be described.
    if (end > 0xFFFFFFFFu)
        throw std::length_error("VIV_big: too large");
    BYTES out(end, 0);
    auto be = [&](size_t at, size_t v) {
        for (int k = 0; k < 4; k++)
            out[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
    };
    std::memcpy(out.data(), "BIGF", 4);
    be(4, end);
    be(8, entries.size());
    be(12, directory);
    // This pass must write the same bytes per entry as were counted for the directory above, or
    // the names would run into the data.
    size_t at = 16;
    for (size_t i = 0; i < entries.size(); i++) {
        be(at, offsets[i]);
        be(at + 4, entries[i].data.size());
        at += 8;
        for (char c : entries[i].name)
            out[at++] = uint8_t(c);
        out[at++] = 0;
    }
    for (size_t i : order)
        std::copy(entries[i].data.begin(), entries[i].data.end(), out.begin() + ptrdiff_t(offsets[i]));
    return out;
}

// A set's position here is the index that shapes its chant, so reordering the names changes their
// sound.
const std::vector<std::string>& VIV_chantsets()
{
    static const std::vector<std::string> names = {"ARGE01", "ENGL00", "ENGL01", "ENGL02", "FRAN00", "GENR00",
            "GENR01", "GENR02", "GENR03", "GENR04", "GENR05", "SAMR00", "ARGE00", "GENR06", "GENR07", "GENR08",
            "GENR09", "GENR10", "GENR11", "GENR12", "GENR13", "GENR16", "GENR17", "GENR18", "GENR19", "GENR20",
            "GENR21", "GENR22", "GENR23", "GENR24", "ITAL00", "ITAL01", "GENR14", "GENR15", "SAMR01"};
    return names;
}

namespace {

// The chants' scale: a held chord with a clap reaches about 2.4 times it,
// at the chant channel's volume well under the crowd (tools/soundlevels.h).
constexpr double CHANTSCALE = 3500;

} // namespace

// A crowd chanting: a few voiced notes a bar (many detuned voices under a
// vowel-like filter of noise), claps on the beat, over four bars.
std::vector<int16_t> VIV_chantpcm(int32_t index)
{
    const int32_t rate = 22050;
    // Set 0 has 8820 samples a beat, and its 16 beats last 6.4 seconds.
    const int32_t beat = rate * (40 + index % 7 * 3) / 100; // 0.40-0.58 s
    const int32_t beats = 16;
    std::vector<int16_t> out(size_t(beat * beats));
    static const double scale[] = {0, 2, 4, 5, 7, 9};
    // Seeded from the index, so a set sounds the same on each build.
    uint32_t x = uint32_t(index) * 2654435761u + 7;
    double base = 150.0 + index % 5 * 12;
    for (int32_t b = 0; b < beats; b++) {
        // Pattern per set: rests and held notes from the set's bits.
        bool sung = ((0xB6D5u >> ((b + index) % 16)) & 1) != 0;
        // The scale is in semitones. As b * 3 modulo 6 is 0 or 3, a set switches between two
        // pitches from beat to beat: set 0 between 150 Hz and about 200 Hz.
        double hz = base * std::pow(2.0, scale[(b * 3 + index) % 6] / 12.0);
        for (int32_t i = 0; i < beat; i++) {
            size_t at = size_t(b * beat + i);
            x = x * 1103515245u + 12345u;
            // Takes bits 16 to 30, since the low bits of such a generator repeat quickly. The
            // result runs from -1 to just under 1.
            double noise = (double(x >> 16 & 0x7FFF) / 16384.0 - 1.0);
            double v = 0;
            if (sung) {
                double t = double(i) / rate;
                // Rises over a twentieth of a second and falls to zero at nine tenths of the beat,
                // which parts one note from the next.
                double env = std::min(1.0, t * 20) * std::max(0.0, 1.0 - double(i) / (beat * 0.9));
                for (int voice = 0; voice < 5; voice++) {
                    // The five voices spread up to 1.2 percent either side of the note and start
                    // at different phases, so they sound like a group.
                    double f = hz * (1.0 + (voice - 2) * 0.006);
                    double ph = 2 * M_PI * f * t + voice;
                    v += env * (std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.25 * std::sin(3 * ph)) / 5;
                }
            }
            // A clap on the beat.
            if (i < rate / 50)
                v += noise * (1.0 - double(i) / (rate / 50.0)) * 0.6;
            v += noise * 0.04; // the stand's hiss
            // Clamped before the conversion so that a loud sum cannot wrap round in 16 bits.
            out[at] = int16_t(std::lround(std::clamp(v * CHANTSCALE, -32000.0, 32000.0)));
        }
    }
    SYNTH_fade(out, rate / 20);
    return out;
}

BYTES VIV_chantset(int32_t index)
{
    // at() throws for an index outside the list; a negative one becomes a huge size_t and is
    // refused as well.
    const std::string& name = VIV_chantsets().at(size_t(index));
    VIVSPEC spec;
    spec.queue = 3;
    VIVPATCH p;
    // Six characters and the letter make seven, within the limit of eight.
    p.name = name + "A";
    p.type = 467;
    p.pcm = VIV_chantpcm(index);
    spec.patches.push_back(std::move(p));
    return VIV_archive(spec);
}

void writechants(const DISCWRITE& write)
{
    for (size_t i = 0; i < VIV_chantsets().size(); i++)
        write("AUDIO\\CHNT\\" + VIV_chantsets()[i] + ".VIV", VIV_chantset(int32_t(i)));
}

} // namespace kova
