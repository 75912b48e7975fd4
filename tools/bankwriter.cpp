/*
 * Synthesises the disc's sound effects and packs sounds into a bank of two blocks, header and
 * samples. BANK_sound wraps PCM as a BANKSOUND, BANK_make lays the sample data end to end and
 * turns each split into a patch, and BANK_files puts the patches behind a table of offsets.
 * writesfxbank runs that path over SFX_discsounds and passes both blocks to the disc callback. A
 * sound's place in the vector is its patch number, so the order has to survive each step.
 */
#include "tools/bankwriter.h"

#include <cmath>
#include <stdexcept>

#include "lib/sys/bytes.h"

namespace kova {

BANKFILES BANK_files(const std::vector<BYTES>& patches, const BYTES& samples, bool countflag)
{
    // The count is stored in 16 bits, which sets the upper limit.
    if (patches.empty() || patches.size() > 65535)
        throw std::invalid_argument("BANK_files: 1-65,535 patches");
    if (!countflag && patches.size() != 128)
        throw std::invalid_argument("BANK_files: the short form holds 128 patches");
    BANKFILES f;
    f.samples = samples;
    f.header.assign(8 + 4 * patches.size(), 0);
    f.header[0] = 'B';
    f.header[1] = 'N';
    f.header[2] = 'K';
    f.header[3] = 'l';
    f.header[4] = countflag ? 1 : 0;
    putle16(&f.header[6], countflag ? uint32_t(patches.size()) : 0);
    for (size_t i = 0; i < patches.size(); ++i) {
        if (patches[i].empty())
            continue;
        // Keep each patch on a 4-byte boundary, as the tools of the time did.
        while (f.header.size() % 4)
            f.header.push_back(0);
        // The stored offset counts from the word itself, not from the header's start. With five
        // patches the table ends at 28, so patch 0, whose word is at 8, stores 20. A skipped patch
        // leaves its word 0.
        size_t word = 8 + 4 * i;
        putle32(&f.header[word], uint32_t(f.header.size() - word));
        f.header.insert(f.header.end(), patches[i].begin(), patches[i].end());
    }
    return f;
}

BANKFILES BANK_make(const std::vector<BANKSOUND>& sounds)
{
    std::vector<BYTES> patches;
    BYTES samples;
    for (const BANKSOUND& s : sounds) {
        // An absent sound still pushes an empty patch; without it the later sounds would move down
        // a number.
        if (s.absent) {
            patches.emplace_back();
            continue;
        }
        PATCHSPLIT split = s.split;
        // Taken before the data is appended, so it is where this sound starts. The padding below
        // keeps the next start a multiple of four: after 5 bytes at 0 the next sound lands at 8.
        split.offset = uint32_t(samples.size());
        samples.insert(samples.end(), s.data.begin(), s.data.end());
        while (samples.size() % 4)
            samples.push_back(0);
        patches.push_back(s.old ? PATCH_old({split}) : PATCH_tagged({split}));
    }
    return BANK_files(patches, samples);
}

BANKSOUND BANK_sound(const std::vector<int16_t>& pcm, int32_t rate, bool loop)
{
    BANKSOUND s;
    s.split.rate = rate;
    // Counted in samples, not in the bytes SYNTH_bytes makes of them.
    s.split.length = int32_t(pcm.size());
    if (loop) {
        s.split.loopstart = 0;
        s.split.loopend = int32_t(pcm.size());
    }
    s.data = SYNTH_bytes(pcm);
    return s;
}

namespace {

// A tone that falls in pitch and dies away: kicks and bounces.
std::vector<int16_t> thump(double hz, double fall, int32_t frames, double amplitude)
{
    std::vector<int16_t> s(static_cast<size_t>(frames));
    double phase = 0;
    for (int32_t i = 0; i < frames; ++i) {
        double t = double(i) / 22050;
        // The phase is summed step by step because the pitch changes with each sample; the wave
        // stays continuous as the pitch falls.
        phase += 2 * M_PI * hz * std::exp(-fall * t) / 22050;
        // The decay is the same for every thump: after 4,000 frames (0.18 s) about 4% of the
        // amplitude is left.
        s[size_t(i)] = int16_t(std::lround(amplitude * std::exp(-t * 18) * std::sin(phase)));
    }
    return s;
}

// A referee's whistle: a high tone trilled at 25 Hz.
constexpr double WHISTLE = 2200;
std::vector<int16_t> whistle(int32_t frames)
{
    std::vector<int16_t> s(static_cast<size_t>(frames));
    double phase = 0;
    for (int32_t i = 0; i < frames; ++i) {
        double t = double(i) / 22050;
        // The pitch swings between 2,680 and 2,920 Hz.
        phase += 2 * M_PI * (2800 + 120 * std::sin(2 * M_PI * 25 * t)) / 22050;
        s[size_t(i)] = int16_t(std::lround(WHISTLE * std::sin(phase)));
    }
    SYNTH_fade(s, 400);
    return s;
}

} // namespace

std::vector<std::vector<int16_t>> SFX_discsounds()
{
    // Peaks that leave room for the crowd and speech (tools/soundlevels.h).
    std::vector<std::vector<int16_t>> sounds = {
        thump(180, 3, 4000, 3000), // kick
        thump(120, 2, 5000, 2600), // hard kick
        thump(260, 6, 2500, 2200), // bounce
        thump(90, 1, 3000, 2400), // header
        whistle(6000), // short whistle
        whistle(16000), // long whistle
        SYNTH_tone(1760, 22050, 600, 2200), // menu click
        SYNTH_tone(880, 22050, 1200, 2200), // menu back
        SYNTH_noise(7, 5000, 2200), // net
        thump(400, 8, 1500, 2000), // post
    };
    for (std::vector<int16_t>& pcm : sounds)
        SYNTH_fade(pcm, 64);
    return sounds;
}

void writesfxbank(const DISCWRITE& write)
{
    std::vector<BANKSOUND> sounds;
    // The rate must match the 22,050 that the generators divide by, or the pitches shift.
    for (const std::vector<int16_t>& pcm : SFX_discsounds())
        sounds.push_back(BANK_sound(pcm, 22050));
    BANKFILES f = BANK_make(sounds);
    write("AUDIO\\SFXS\\GAME.BKH", f.header);
    write("AUDIO\\SFXS\\GAME.BKD", f.samples);
}

} // namespace kova
