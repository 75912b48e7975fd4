/*
 * Encodes 8-bit pictures as TGV chunks, and makes the logo movie that goes on the disc.
 * TGV_keychunk starts a movie and TGV_framechunk codes each further picture against the one
 * before; both keep a TGVWRITER in step with what a decoder holds, so the chunks must be made in
 * playing order with one writer. TGV_movie runs that sequence for a list of pictures. The rest
 * draws the logo pictures, computes their sound, and interleaves the two streams chunk by chunk
 * before writemovies hands the result to the disc.
 */
#include "tools/tgvwriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/asfwriter.h"
#include "tools/disc.h"
#include "tools/packer.h"
#include "tools/streamwriter.h"

namespace kova {

namespace {

// The chunk data built here starts with 12 of these 20 bytes, hence the "- 8" below; the tag is
// passed to STRM_chunk separately.
constexpr int HEADERSIZE = 20;
// The counts go through put16, which would silently drop the bits above the sixteenth.
constexpr size_t MAXCOUNT = 0xFFFF;

// Little-endian, and the upper half of v is ignored; put32 relies on that when it passes the whole
// value for its low half. The bytes must already exist, as nothing is appended.
void put16(BYTES& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(BYTES& b, size_t at, uint32_t v)
{
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// Fields of n bits, least significant bit first.
void putbits(BYTES& area, size_t k, int n, uint32_t v)
{
    // Field k starts at bit k * n and may straddle bytes: with n = 10, field 1 covers bits 10 to
    // 19, starting at bit 2 of byte 1. Bits are only ever set, so the area must start as zeros and
    // each field be written once.
    size_t bit = k * size_t(n);
    for (int i = 0; i < n; ++i, ++bit)
        if (v >> i & 1)
            area[bit >> 3] |= uint8_t(1u << (bit & 7));
}

using BLOCK = std::array<uint8_t, 16>;

// Copies the 4x4 pixels whose top left corner is (x, y), row by row. Nothing is checked here: the
// caller keeps x at most width - 4 and y at most height - 4.
BLOCK blockat(const BYTES& picture, int width, int x, int y)
{
    BLOCK b;
    for (int row = 0; row < 4; ++row)
        std::memcpy(&b[size_t(row) * 4], &picture[size_t(y + row) * size_t(width) + size_t(x)], 4);
    return b;
}

// Multiples of 4 let the blocks tile the picture with no partial ones at the edges.
void checksize(int width, int height)
{
    if (width <= 0 || height <= 0 || width % 4 || height % 4 || width > 4096 || height > 4096)
        throw std::invalid_argument("TGV: the picture size must be multiples of 4, at most 4,096: " +
                                    std::to_string(width) + " x " + std::to_string(height));
}

// Motion vectors tried for a block: (0, 0) first, then outwards.
std::vector<std::pair<int, int>> searchorder(int radius)
{
    std::vector<std::pair<int, int>> v;
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            v.push_back({x, y});
    // Sorts by |x| + |y|, so the first match found is a shortest vector. The stable sort keeps row
    // order among equals, which makes the output repeatable: (0, 0), then (0, -1), (-1, 0), (1,
    // 0), (0, 1). A radius of 4 gives 81 vectors.
    std::stable_sort(v.begin(), v.end(), [](auto a, auto b) {
        return std::abs(a.first) + std::abs(a.second) < std::abs(b.first) + std::abs(b.second);
    });
    return v;
}

} // namespace

// Writes size, colour count and a packed flag, then palette and pixels, and makes this picture the
// reference for the next frame. The arguments are checked before the writer is touched, so a
// refused call leaves it as it was.
BYTES TGV_keychunk(TGVWRITER& w, int width, int height, const BYTES& palette, const BYTES& pixels, bool packed)
{
    checksize(width, height);
    if (palette.size() % 3 || palette.size() > 768)
        throw std::invalid_argument("TGV: a palette holds at most 256 entries of 3 bytes");
    size_t size = size_t(width) * size_t(height);
    if (pixels.size() != size)
        throw std::invalid_argument("TGV: the key picture has width x height pixels");
    BYTES data(HEADERSIZE - 8 + palette.size(), 0);
    put16(data, 0, uint32_t(width));
    put16(data, 2, uint32_t(height));
    put16(data, 6, uint32_t(palette.size() / 3));
    put32(data, 8, packed ? 0 : 1);
    std::copy(palette.begin(), palette.end(), data.begin() + (HEADERSIZE - 8));
    BYTES picture = pixels;
    // Rounds up to a multiple of 4 bytes. With both sides multiples of 4 the size is already a
    // multiple of 16, so this adds nothing.
    picture.resize((size + 3) & ~size_t(3), 0);
    if (packed) {
        BYTES p = PACK_refpack(picture);
        data.insert(data.end(), p.begin(), p.end());
    } else {
        data.insert(data.end(), picture.begin(), picture.end());
    }
    // One zero per block. A first frame equal to the key picture uses the single vector (0, 0),
    // its indices are all 0 and match these, and so it carries no index area. A later key picture
    // of the same size keeps the indices of the last frame.
    if (width != w.width || height != w.height)
        w.indices.assign(size / 16, 0);
    w.width = width;
    w.height = height;
    w.picture = pixels;
    return STRM_chunk("kVGT", data);
}

// Tries three codings per block, in this order: a copy from the previous picture, four colours
// with 2-bit pixels (8 bytes), the 16 pixels themselves. Equal entries are stored once and shared
// by number. The writer's state changes only at the end, so a throw leaves it usable.
BYTES TGV_framechunk(TGVWRITER& w, const BYTES& pixels, TGVFRAMESTATS* stats)
{
    // Width 0 is the state of a new TGVWRITER: without a key picture there is nothing to copy
    // from.
    if (w.width == 0)
        throw std::invalid_argument("TGV: a frame needs a header first");
    if (pixels.size() != size_t(w.width) * size_t(w.height))
        throw std::invalid_argument("TGV: the picture has width x height pixels");
    // Vectors are stored as signed 10-bit numbers, which reach from -512 to 511.
    if (w.radius < 0 || w.radius > 511)
        throw std::invalid_argument("TGV: motion vectors reach at most 511 pixels");
    const int width = w.width, height = w.height;
    const auto order = searchorder(w.radius);

    // Each map finds the number of an entry already seen; the list beside it keeps the entries in
    // number order, which is the order they are written in.
    std::map<std::pair<int, int>, uint32_t> vectors;
    std::vector<std::pair<int, int>> vectorlist;
    std::map<BLOCK, uint32_t> fulls;
    std::vector<BLOCK> fulllist;
    std::map<std::array<uint8_t, 8>, uint32_t> quads;
    std::vector<std::array<uint8_t, 8>> quadlist;
    // Each block: kind (0 vector, 1 full, 2 quad) and number within its kind.
    std::vector<std::pair<int, uint32_t>> blocks;

    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            BLOCK want = blockat(pixels, width, x, y);
            bool found = false;
            for (auto [dx, dy] : order) {
                int sx = x + dx, sy = y + dy;
                // The source block must lie wholly inside the picture: at width 320 the last
                // usable sx is 316.
                if (sx < 0 || sy < 0 || sx > width - 4 || sy > height - 4)
                    continue;
                // Only an exact match counts, which is what keeps the coding lossless. The search
                // reads the previous picture, not the one being built.
                if (blockat(w.picture, width, sx, sy) == want) {
                    // insert leaves an entry already present alone and returns it, so the number
                    // offered is used only when the vector is new.
                    auto [it, fresh] = vectors.insert({{dx, dy}, uint32_t(vectorlist.size())});
                    if (fresh)
                        vectorlist.push_back({dx, dy});
                    blocks.push_back({0, it->second});
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
            // Collects the distinct colours in order of first appearance, so equal blocks give
            // equal entries and share one number.
            std::vector<uint8_t> colours;
            for (uint8_t p : want)
                if (std::find(colours.begin(), colours.end(), p) == colours.end())
                    colours.push_back(p);
            if (colours.size() <= 4) {
                std::array<uint8_t, 8> q{};
                // With fewer than four colours the last one fills the rest: colours 5 and 9 become
                // 5, 9, 9, 9. The pixels refer only to the first place of each colour.
                for (size_t i = 0; i < 4; ++i)
                    q[i] = colours[std::min(i, colours.size() - 1)];
                uint32_t bits = 0;
                for (int k = 0; k < 16; ++k) {
                    uint32_t c = uint32_t(std::find(colours.begin(), colours.end(), want[size_t(k)]) - colours.begin());
                    // The first pixel takes the top two bits and the sixteenth the lowest two.
                    // Stored low byte first, q[4] therefore holds the bottom row and q[7] the top
                    // row.
                    bits |= c << (30 - 2 * k);
                }
                for (int i = 0; i < 4; ++i)
                    q[size_t(4 + i)] = uint8_t(bits >> (8 * i));
                auto [it, fresh] = quads.insert({q, uint32_t(quadlist.size())});
                if (fresh)
                    quadlist.push_back(q);
                blocks.push_back({2, it->second});
            } else {
                auto [it, fresh] = fulls.insert({want, uint32_t(fulllist.size())});
                if (fresh)
                    fulllist.push_back(want);
                blocks.push_back({1, it->second});
            }
        }
    }
    if (vectorlist.size() > MAXCOUNT || fulllist.size() > MAXCOUNT || quadlist.size() > MAXCOUNT)
        throw std::length_error("TGV: a frame holds at most 65,535 of each kind of block");

    const uint32_t V = uint32_t(vectorlist.size()), F = uint32_t(fulllist.size()), Q = uint32_t(quadlist.size());
    std::vector<uint32_t> indices;
    // The three kinds share one numbering: vectors, then full blocks, then quads. With 3 vectors
    // and 2 full blocks, quad 0 is number 5. This has to wait until all blocks are coded, as V and
    // F are not known before.
    for (auto [kind, n] : blocks)
        indices.push_back(kind == 0 ? n : kind == 1 ? V + n : V + F + n);
    // The smallest width that can number all entries, and at least 1 because 0 means that no
    // indices follow: 5 entries need 3 bits, a single one still takes 1.
    int B = 1;
    while ((uint64_t(1) << B) < V + F + Q)
        ++B;
    // Equal indices do not mean an equal picture: the vectors and codebooks are still written
    // below, and the old numbers then pick from the new entries.
    if (indices == w.indices)
        B = 0; // the decoder still holds these

    BYTES data(HEADERSIZE - 8, 0);
    put16(data, 0, V);
    put16(data, 2, F);
    put16(data, 4, Q);
    put16(data, 6, uint32_t(B));
    if (V > 0) {
        // 20 bits per vector, rounded up to whole bytes and then to a multiple of 4: one vector
        // takes 4 bytes, two take 8.
        BYTES area(((size_t(V) * 20 + 7) / 8 + 3) & ~size_t(3), 0);
        for (size_t i = 0; i < vectorlist.size(); ++i) {
            // The mask keeps the low 10 bits of the two's complement, so -1 is stored as 1023.
            putbits(area, 2 * i, 10, uint32_t(vectorlist[i].first) & 0x3FF);
            putbits(area, 2 * i + 1, 10, uint32_t(vectorlist[i].second) & 0x3FF);
        }
        data.insert(data.end(), area.begin(), area.end());
    }
    for (const BLOCK& b : fulllist)
        data.insert(data.end(), b.begin(), b.end());
    for (const auto& q : quadlist)
        data.insert(data.end(), q.begin(), q.end());
    if (B > 0) {
        // Rounded to whole bytes only: 4,800 blocks at 3 bits take 1,800 bytes.
        BYTES area((size_t(B) * indices.size() + 7) / 8, 0);
        for (size_t k = 0; k < indices.size(); ++k)
            putbits(area, k, B, indices[k]);
        data.insert(data.end(), area.begin(), area.end());
    }
    // The coding is lossless, so the picture given is also the one a decoder now shows.
    w.picture = pixels;
    w.indices = indices;
    if (stats)
        *stats = {int(V), int(F), int(Q), B};
    return STRM_chunk("fVGT", data);
}

BYTES TGV_movie(int width, int height, const BYTES& palette, const std::vector<BYTES>& pictures, bool packed)
{
    if (pictures.empty())
        throw std::invalid_argument("TGV: a movie has at least one picture");
    // One writer serves the whole movie, as each frame refers to the picture before. The first
    // picture travels in the key chunk, so n pictures make one key chunk and n - 1 frame chunks.
    TGVWRITER w;
    BYTES out = TGV_keychunk(w, width, height, palette, pictures[0], packed);
    for (size_t i = 1; i < pictures.size(); ++i) {
        BYTES c = TGV_framechunk(w, pictures[i]);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// ---- the logo movie ------------------------------------------------------

namespace {

// 5 x 7 letters, a row a string.
const std::map<char, std::array<const char*, 7>> LETTERS = {
    {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
    {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'V', {"X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."}},
    {'A', {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
    {'9', {".XXX.", "X...X", "X...X", ".XXXX", "....X", "...X.", ".XX.."}},
    {'7', {"XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."}},
};

// Where each ramp of 64 shades starts. A drawn shade must stay within 0 to 63 of its base, or it
// falls into the next ramp.
constexpr int SKY = 0, PITCH = 64, GREY = 128, GOLD = 192;

} // namespace

// Fills the four ramps side by side. The steepest sums still fit a byte: grey ends at 63 * 4 + 3 =
// 255 and the sky's blue at 216.
BYTES TGV_logopalette()
{
    BYTES p(768);
    for (int i = 0; i < 64; ++i) {
        uint8_t* sky = &p[size_t(SKY + i) * 3];
        sky[0] = uint8_t(10 + i);
        sky[1] = uint8_t(30 + i * 2);
        sky[2] = uint8_t(90 + i * 2);
        uint8_t* grass = &p[size_t(PITCH + i) * 3];
        grass[0] = uint8_t(10 + i / 2);
        grass[1] = uint8_t(80 + i * 2);
        grass[2] = uint8_t(20 + i / 2);
        uint8_t* grey = &p[size_t(GREY + i) * 3];
        grey[0] = grey[1] = grey[2] = uint8_t(i * 4 + 3);
        uint8_t* gold = &p[size_t(GOLD + i) * 3];
        gold[0] = uint8_t(160 + i);
        gold[1] = uint8_t(110 + i * 2);
        gold[2] = uint8_t(i);
    }
    return p;
}

// Draws one frame from its number alone, in layers: background, title, ball, the later covering
// the earlier. The sky runs through its 64 shades in 140 rows.
BYTES TGV_logopicture(int frame)
{
    const int W = TGV_LOGOWIDTH, H = TGV_LOGOHEIGHT;
    BYTES pic(size_t(W) * H);
    // Sky above, a striped pitch below.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pic[size_t(y) * W + size_t(x)] = y < 140 ? uint8_t(SKY + y * 63 / 139)
                                                     : uint8_t(PITCH + ((x / 40) % 2 ? 20 : 34) + (y - 140) / 8);
    // The title slides in from the left, 16 pixels a frame, and stops.
    const std::string title = "KOVA 97";
    // Frame 0 starts at -280, where even the last letter's right edge is still off the screen; the
    // title reaches 40 at frame 20 and stays there.
    int left = std::min(40, -280 + 16 * frame);
    for (size_t c = 0; c < title.size(); ++c) {
        auto it = LETTERS.find(title[c]);
        // The space has no pattern and is skipped, but it still takes its 36 pixels because x is
        // worked out from c.
        if (it == LETTERS.end())
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (it->second[size_t(row)][col] != 'X')
                    continue;
                for (int dy = 0; dy < 6; ++dy)
                    for (int dx = 0; dx < 6; ++dx) {
                        // A letter is 5 columns of 6 pixels plus a gap of 6, hence the step of 36.
                        // Rows end at y = 81, so only x has to be clipped while the title slides
                        // in.
                        int x = left + int(c) * 36 + col * 6 + dx, y = 40 + row * 6 + dy;
                        if (x >= 0 && x < W)
                            pic[size_t(y) * W + size_t(x)] = uint8_t(GOLD + 20 + row * 5);
                    }
            }
    }
    // A ball bounces across the pitch.
    double t = double(frame) / (TGV_LOGOFRAMES - 1);
    // t runs from 0 to 1 over the movie, taking the ball from x = 20 to 300. The absolute sine
    // makes two arches, each up to 120 pixels above the ground line at 200.
    int bx = 20 + int(t * (W - 40));
    int by = 200 - int(120 * std::fabs(std::sin(t * 3.14159265 * 2)));
    for (int y = -9; y <= 9; ++y)
        for (int x = -9; x <= 9; ++x) {
            // Squared distance from the centre, cut off at radius 9. It also darkens the ball
            // towards its rim. The 18 added to x + y keeps the stripe sum from going negative, so
            // its remainder is 0 or 1; the darkest shade is 63 - 40 - 12 = 11, still in the grey
            // ramp.
            int d = x * x + y * y;
            if (d > 81)
                continue;
            int px = bx + x, py = by + y;
            if (px >= 0 && px < W && py >= 0 && py < H)
                pic[size_t(py) * W + size_t(px)] = uint8_t(GREY + 63 - d * 40 / 81 - ((x + y + 18) / 6 % 2) * 12);
        }
    return pic;
}

BYTES TGV_logomovie()
{
    std::vector<BYTES> pictures;
    for (int i = 0; i < TGV_LOGOFRAMES; ++i)
        pictures.push_back(TGV_logopicture(i));
    return TGV_movie(TGV_LOGOWIDTH, TGV_LOGOHEIGHT, TGV_logopalette(), pictures);
}

std::vector<int16_t> TGV_logosound()
{
    // A rising chime over a soft chord, then a held note that dies away.
    const int32_t rate = 22050;
    // 60 chunks of 1,470 frames are 88,200 samples, four seconds at this rate: a second longer
    // than the 45 pictures.
    const size_t frames = size_t(TGV_SOUNDCHUNKS) * TGV_SOUNDFRAMES;
    static const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    std::vector<int16_t> pcm(frames);
    for (size_t i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        // A new note every 0.35 seconds; the limit of 3 holds the last one from 1.05 seconds on.
        // tn is the time since the note began, so each note's decay starts again at full strength.
        size_t n = std::min<size_t>(3, size_t(t / 0.35));
        double tn = t - 0.35 * double(n);
        double chime = std::exp(-tn * 3) * std::sin(2 * M_PI * notes[n] * t);
        double chord = 0.3 * std::exp(-t * 0.6) *
            (std::sin(2 * M_PI * 261.63 * t) + std::sin(2 * M_PI * 329.63 * t) + std::sin(2 * M_PI * 392.0 * t));
        // The chime reaches at most 1 and the chord 0.9, so the sum stays within 13,300 and the
        // clamp is only a guard for the 16-bit conversion.
        pcm[i] = int16_t(std::lround(std::clamp(7000 * (chime + chord), -32000.0, 32000.0)));
    }
    return pcm;
}

// Splits both finished streams into chunks again and merges them into one, keeping the order
// within each.
BYTES TGV_logomoviewithsound()
{
    ASFSPEC spec;
    spec.compression = 2;
    spec.chunkframes = TGV_SOUNDFRAMES;
    spec.sectionchunks = TGV_SOUNDCHUNKS;
    std::vector<STRMCHUNK> sound = STRM_parse(ASF_stream(TGV_logosound(), spec));
    // The end chunk ends the file's reading: it goes last of all.
    STRMCHUNK end = sound.back();
    sound.pop_back();
    std::vector<STRMCHUNK> video = STRM_parse(TGV_logomovie());
    // The sound runs ahead of the pictures: the header, the section count
    // and the first chunks before the second picture, so that the player
    // holds more than 45 before the sound starts; then one a picture.
    BYTES out;
    auto put = [&](const STRMCHUNK& c) {
        BYTES b = STRM_chunk(c.tag, c.data);
        out.insert(out.end(), b.begin(), b.end());
    };
    // The 2 stands for the header and the section count, which come before the sound chunks
    // proper. The minimum keeps a shorter track from being read past its end.
    size_t s = 0, ahead = std::min(sound.size(), size_t(TGV_SOUNDAHEAD) + 2);
    // The key picture opens the file, as the frames cannot be decoded without it.
    put(video[0]);
    for (; s < ahead; ++s)
        put(sound[s]);
    for (size_t v = 1; v < video.size(); ++v) {
        put(video[v]);
        if (s < sound.size())
            put(sound[s++]);
    }
    // Sound left over once the pictures run out still has to come before the end chunk.
    for (; s < sound.size(); ++s)
        put(sound[s]);
    put(end);
    return out;
}

void writemovies(const DISCWRITE& write)
{
    // Every clip of the front end plays this file.
    write("VIDEO\\DAZUDE.TGV", TGV_logomoviewithsound());
}

} // namespace kova
