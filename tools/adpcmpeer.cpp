/*
 * Makes random DVI and XA codes, wraps them in containers that ffmpeg can demux, and has ffmpeg
 * decode them to 16-bit samples. Codes from the two random makers go through ADPCM_kvag or
 * ADPCM_xasectors to become a file image, which ADPCM_peerdecode writes to disk, hands to
 * ADPCM_peerrun and reads back as samples. ADPCM_peerrun is the step that builds the shell command
 * and collects ffmpeg's messages. No state is kept between calls except the files in the work
 * directory.
 */
#include "tools/adpcmpeer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace kova {

namespace {

void put16(BYTES& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(BYTES& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Two decimal digits as two nibbles, for values 0 to 99: 16 gives 1 << 4 | 6, which is 0x16.
uint8_t bcd(int v) { return uint8_t(v / 10 << 4 | v % 10); }

// One 128-byte sound group: eight units of 28 samples, each with its
// parameter byte (filter high, shift low); units 2i and 2i+1 share the data
// bytes 16 + i + 4j, low nibble and high nibble.
struct SOUNDGROUP {
    uint8_t param[8];
    uint8_t nibble[8][28];
};

void putgroup(BYTES& b, const SOUNDGROUP& g)
{
    uint8_t out[128] = {};
    // Each parameter byte is stored twice: units 0-3 at bytes 0-3 and again at 4-7, units 4-7 at
    // 8-11 and again at 12-15.
    for (int k = 0; k < 4; k++) {
        out[k] = out[4 + k] = g.param[k];
        out[8 + k] = out[12 + k] = g.param[4 + k];
    }
    // Sample 3 of unit 5 has i = 2 and j = 3, so it lands in the high nibble of byte 16 + 2 + 12 =
    // 30. The last byte written is 16 + 3 + 108 = 127, which fills the group exactly.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 28; j++)
            out[16 + i + 4 * j] = uint8_t((g.nibble[2 * i][j] & 15) | (g.nibble[2 * i + 1][j] & 15) << 4);
    b.insert(b.end(), out, out + 128);
}

std::string quoted(const std::string& p) { return "'" + p + "'"; }

} // namespace

BYTES ADPCM_randomdvi(uint32_t seed, int32_t frames, int32_t channels)
{
    std::mt19937 rng(seed);
    // An odd mono count rounds up: 5 frames take 3 bytes, and the last low nibble is a spare code.
    BYTES b(size_t(channels == 2 ? frames : (frames + 1) / 2));
    for (uint8_t& v : b)
        v = uint8_t(rng());
    return b;
}

BYTES ADPCM_randomxa(uint32_t seed, int32_t blocks, int32_t channels)
{
    std::mt19937 rng(seed);
    const int size = channels == 2 ? 30 : 15;
    BYTES b(size_t(blocks) * size_t(size));
    for (int32_t k = 0; k < blocks; k++) {
        uint8_t* blk = &b[size_t(k) * size_t(size)];
        for (int i = 0; i < size; i++)
            blk[i] = uint8_t(rng());
        // The header bytes are drawn again over the random fill, because a plain random byte could
        // hold a filter above 3 or a shift above 12.
        auto filter = [&] { return uint8_t(rng() % 4); };
        auto shift = [&] { return uint8_t(rng() % 13); };
        if (channels == 2) {
            blk[0] = uint8_t(filter() << 4 | filter());
            blk[1] = uint8_t(shift() << 4 | shift());
        } else {
            blk[0] = uint8_t(filter() << 4 | shift());
        }
    }
    return b;
}

BYTES ADPCM_dvistereo(const BYTES& left, const BYTES& right)
{
    BYTES b;
    // Each pair of input bytes gives two output bytes, earlier frame first: left 0xAB and right
    // 0xCD become 0xAC, 0xBD. What the longer stream has beyond the shorter one is dropped.
    for (size_t i = 0; i < left.size() && i < right.size(); i++) {
        b.push_back(uint8_t((left[i] & 0xF0) | right[i] >> 4));
        b.push_back(uint8_t((left[i] & 0x0F) << 4 | (right[i] & 0x0F)));
    }
    return b;
}

BYTES ADPCM_kvag(const BYTES& dvi, int32_t rate, int32_t channels)
{
    BYTES b = {'K', 'V', 'A', 'G'};
    put32(b, uint32_t(dvi.size()));
    put32(b, uint32_t(rate));
    put16(b, channels == 2 ? 1 : 0);
    b.insert(b.end(), dvi.begin(), dvi.end());
    return b;
}

BYTES ADPCM_xasectors(const BYTES& xa, int32_t channels)
{
    const bool stereo = channels == 2;
    const size_t size = stereo ? 30 : 15, pergroup = stereo ? 4 : 8;
    const size_t blocks = xa.size() / size;
    std::vector<SOUNDGROUP> groups;
    // Only full groups are built, and below only full sectors: 150 mono blocks make 18 groups and
    // so one sector, and the last 6 blocks are left out.
    for (size_t first = 0; first + pergroup <= blocks; first += pergroup) {
        SOUNDGROUP g{};
        for (size_t k = 0; k < pergroup; k++) {
            const uint8_t* blk = &xa[(first + k) * size];
            if (stereo) {
                // Left in unit 2k, right in unit 2k + 1.
                g.param[2 * k] = uint8_t((blk[0] & 0xF0) | blk[1] >> 4);
                // A stereo block keeps both filters in byte 0 and both shifts in byte 1, while a
                // unit wants its own filter and shift together: 0x21, 0x43 become 0x24 for the
                // left and 0x13 for the right.
                g.param[2 * k + 1] = uint8_t((blk[0] & 0x0F) << 4 | (blk[1] & 0x0F));
                for (int j = 0; j < 28; j++) {
                    g.nibble[2 * k][j] = uint8_t(blk[2 + j] >> 4);
                    g.nibble[2 * k + 1][j] = uint8_t(blk[2 + j] & 15);
                }
            } else {
                g.param[k] = blk[0];
                // Mono codes are packed high nibble first, so sample 0 is the high half of blk[1]
                // and sample 1 its low half.
                for (int j = 0; j < 28; j++)
                    g.nibble[k][j] = uint8_t(j & 1 ? blk[1 + j / 2] & 15 : blk[1 + j / 2] >> 4);
            }
        }
        groups.push_back(g);
    }
    BYTES b;
    for (size_t s = 0; s + 18 <= groups.size(); s += 18) {
        // Sync, address (minute, second, frame after the 2-second lead-in)
        // and mode 2.
        b.push_back(0);
        b.insert(b.end(), 10, 0xFF);
        b.push_back(0);
        // There are 75 frames to the second, so the first sector has lba 150 and the address
        // 00:02:00, and the sector 75 places later has 00:03:00.
        const int lba = int(s / 18) + 150;
        b.push_back(bcd(lba / 75 / 60));
        b.push_back(bcd(lba / 75 % 60));
        b.push_back(bcd(lba % 75));
        b.push_back(2);
        // Subheader, twice: file 1, channel 0, real-time form-2 audio,
        // 4-bit samples at 37,800 Hz, the stereo bit.
        for (int copy = 0; copy < 2; copy++) {
            b.push_back(1);
            b.push_back(0);
            b.push_back(0x64);
            b.push_back(stereo ? 1 : 0);
        }
        // The parts must add up to 2,352 bytes: 12 of sync, 4 of address and mode, 8 of subheader,
        // 18 x 128 = 2,304 of sound groups and 24 of filling.
        for (size_t g = s; g < s + 18; g++)
            putgroup(b, groups[g]);
        // The form's spare bytes and the (unchecked) error detection code.
        b.insert(b.end(), 20 + 4, 0);
    }
    return b;
}

bool ADPCM_havepeer() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

bool ADPCM_peerrun(const std::string& in, const char* demuxer, const std::string& pcm, std::string* error)
{
    // With the samples dropped, the log goes beside the input file, since a name made from the
    // output would fall in /dev.
    const std::string log = pcm == "/dev/null" ? in + ".log" : pcm + ".log";
    // The -y option overwrites an old output without asking, and -nostdin keeps ffmpeg from
    // reading the caller's input. At this log level only errors reach the log.
    const std::string cmd = std::string("ffmpeg -hide_banner -nostdin -loglevel error -y -f ") + demuxer + " -i " +
                            quoted(in) + " -f s16le -c:a pcm_s16le " + quoted(pcm) + " 2>" + quoted(log);
    const bool ok = std::system(cmd.c_str()) == 0;
    // The log has to be read before it is removed below. After a success *error keeps whatever it
    // held.
    if (!ok && error) {
        std::ifstream l(log);
        *error = std::string((std::istreambuf_iterator<char>(l)), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(log);
    return ok;
}

bool ADPCM_peerdecode(const BYTES& file, const char* demuxer, const std::string& dir, std::vector<int16_t>* out,
                      std::string* error)
{
    const std::filesystem::path d(dir), in = d / "peer.in", pcm = d / "peer.s16";
    {
        // The inner block closes the stream, so that all the bytes are on disk before ffmpeg opens
        // the file.
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    // Without this, a run that fails before writing would leave an earlier call's samples to be
    // read as its own. The two file names are fixed, so calls that overlap in time need different
    // directories.
    std::filesystem::remove(pcm);
    const bool ok = ADPCM_peerrun(in.string(), demuxer, pcm.string(), error);
    std::ifstream f(pcm, std::ios::binary);
    BYTES raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    out->clear();
    // Samples are little-endian pairs: 0xFE, 0xFF gives -2. An odd byte at the end is ignored.
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        out->push_back(int16_t(raw[i] | raw[i + 1] << 8));
    return ok;
}

} // namespace kova
