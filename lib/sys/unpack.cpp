#include "lib/sys/unpack.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"

namespace kova {

namespace {

// Every decoder runs in two modes: writing, and measuring only. Measuring
// tracks the in-place margin: the greatest (bytes written - bytes of input
// fetched) after any output, which tells how far behind the input the output
// may start.
struct DECODE {
    const uint8_t* s;
    size_t n; // bytes of source
    uint8_t* d; // null when measuring
    size_t size; // unpacked size (the room was checked against it)
    int64_t margin; // see above
    // Unpacking in place in one pass: the input lies lead bytes past the
    // output, and no byte is written at or past the first input byte not yet
    // fetched (the Huffman decoder refuses with UNPACK_NOROOM instead).
    bool guarded = false;
    size_t lead = 0;
};

template <bool WRITE>
inline void note(DECODE& x, size_t written, size_t fetched)
{
    if constexpr (!WRITE)
        x.margin = std::max(x.margin, int64_t(written) - int64_t(fetched));
}

// ---- headers -----------------------------------------------------------

enum class HEADER { notpacked, badcode, truncated, ok };

bool knowncode(int code)
{
    switch (code & 0xFE) {
    case PACK_REF:
    case PACK_HUFF:
    case PACK_HUFFSUM:
    case PACK_HUFFSUM2:
    case PACK_BTREE:
    case PACK_K:
        return true;
    default:
        return false;
    }
}

// Where the 3-byte unpacked size lies, as each decoder reads it.
size_t sizeoffset(const uint8_t* s)
{
    int code = s[0];
    switch (code & 0xFE) {
    case PACK_K:
        return 2;
    case PACK_BTREE:
        return (code == 0x47 && s[1] == 0xFB) ? 5 : 2;
    default:
        return (code & 1) ? 5 : 2;
    }
}

// A packed stream's header as read: code, marker, and the unpacked size from
// where its decoder takes it.
struct PACKHEADER {
    uint8_t code;
    uint8_t marker;
    int32_t size;
};

HEADER readheader(const uint8_t* s, size_t n, PACKHEADER* h)
{
    if (!s || n < 2 || (s[1] != 0xFB && s[1] != 0x32))
        return HEADER::notpacked;
    h->code = s[0];
    h->marker = s[1];
    if (!knowncode(s[0]))
        return HEADER::badcode;
    size_t at = sizeoffset(s);
    if (n < at + 3)
        return HEADER::truncated;
    h->size = int32_t(getbe24(s + at));
    return HEADER::ok;
}

HEADER header(const uint8_t* s, size_t n, int32_t* size)
{
    PACKHEADER h{};
    HEADER r = readheader(s, n, &h);
    *size = h.size;
    return r;
}

// ---- refpack -----------------------------------------------------------

template <bool WRITE>
int32_t refpack(DECODE& x)
{
    const uint8_t* s = x.s;
    size_t n = x.n;
    size_t pos = sizeoffset(s) + 3;
    size_t o = 0;
    const bool apart = WRITE && (uintptr_t(x.d + x.size) <= uintptr_t(s) || uintptr_t(x.d) >= uintptr_t(s + n));
    for (;;) {
        if (pos >= n)
            return UNPACK_CORRUPT;
        uint32_t b0 = s[pos];
        size_t lit, len = 0, off = 0;
        bool end = false;
        if (b0 < 0x80) {
            if (pos + 2 > n)
                return UNPACK_CORRUPT;
            uint32_t b1 = s[pos + 1];
            lit = b0 & 3;
            len = ((b0 >> 2) & 7) + 3;
            off = ((b0 >> 5) & 3) * 256 + b1 + 1;
            pos += 2;
        } else if (b0 < 0xC0) {
            if (pos + 3 > n)
                return UNPACK_CORRUPT;
            uint32_t b1 = s[pos + 1], b2 = s[pos + 2];
            lit = b1 >> 6;
            len = (b0 & 0x3F) + 4;
            off = (b1 & 0x3F) * 256 + b2 + 1;
            pos += 3;
        } else if (b0 < 0xE0) {
            if (pos + 4 > n)
                return UNPACK_CORRUPT;
            uint32_t b1 = s[pos + 1], b2 = s[pos + 2], b3 = s[pos + 3];
            lit = b0 & 3;
            len = ((b0 >> 2) & 3) * 256 + b3 + 5;
            off = ((b0 >> 4) & 1) * 65536 + b1 * 256 + b2 + 1;
            pos += 4;
        } else if (b0 < 0xFC) {
            lit = ((b0 & 0x1F) + 1) * 4;
            pos += 1;
        } else {
            lit = b0 & 3;
            end = true;
            pos += 1;
        }
        if (lit) {
            if (pos + lit > n || o + lit > x.size)
                return UNPACK_CORRUPT;
            if constexpr (WRITE) {
                // Sixteen bytes a step where both ends have the room and the
                // output lies clear of the input (the bytes past the run are
                // written again by what follows); in place the output trails
                // the input, so one move.
                size_t whole = (lit + 15) & ~size_t(15);
                if (apart && pos + whole <= n && o + whole <= x.size) {
                    for (size_t i = 0; i < lit; i += 16)
                        std::memcpy(x.d + o + i, s + pos + i, 16);
                } else {
                    std::memmove(x.d + o, s + pos, lit);
                }
            }
            pos += lit;
            o += lit;
        }
        if (end)
            break;
        if (len) {
            if (off > o || o + len > x.size)
                return UNPACK_CORRUPT;
            if constexpr (WRITE) {
                uint8_t* to = x.d + o;
                const uint8_t* from = to - off;
                // Eight bytes at a time where the spill past the match lands
                // on output still to come, never on unread input; from eight
                // back each piece reads only bytes already in place.
                const uint8_t* spill = to + len + 8;
                if (off >= 16 && apart && o + len + 16 <= x.size) {
                    for (size_t i = 0; i < len; i += 16)
                        std::memcpy(to + i, from + i, 16);
                } else if (off >= 8 && o + len + 8 <= x.size && (apart || spill <= s + pos)) {
                    for (size_t i = 0; i < len; i += 8)
                        std::memcpy(to + i, from + i, 8);
                } else if (off >= len) {
                    std::memcpy(to, from, len);
                } else if (off == 1) {
                    std::memset(to, *from, len);
                } else {
                    // The match overlaps what it produces: byte by byte.
                    for (size_t i = 0; i < len; ++i)
                        to[i] = from[i];
                }
            }
            o += len;
            note<WRITE>(x, o, pos);
        }
    }
    if (o != x.size)
        return UNPACK_CORRUPT;
    return int32_t(o);
}

// ---- Huffman -----------------------------------------------------------

// Bits most significant first. Reading past the end gives zeros and marks
// the stream bad.
struct BITS {
    const uint8_t* s;
    size_t n;
    size_t pos; // next byte to fetch
    uint64_t buffer = 0; // bits left-aligned
    int count = 0;
    bool bad = false;

    // Whole bytes while they fit: eight at a time away from the end, the
    // same bytes as one at a time (so 'pos' moves exactly as before).
    void fill()
    {
        if (count <= 56 && pos + 8 <= n) {
            uint64_t v = getbe32(s + pos);
            v = v << 32 | getbe32(s + pos + 4);
            int bytes = (64 - count) >> 3;
            int valid = count + 8 * bytes;
            uint64_t keep = valid >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> valid);
            buffer |= (v >> count) & keep;
            pos += size_t(bytes);
            count = valid;
            return;
        }
        while (count <= 56 && pos < n) {
            buffer |= uint64_t(s[pos++]) << (56 - count);
            count += 8;
        }
    }
    uint32_t peek(int k)
    {
        if (count < k)
            fill();
        return uint32_t(buffer >> (64 - k));
    }
    void skip(int k)
    {
        if (k > count) {
            bad = true;
            buffer = 0;
            count = 0;
            return;
        }
        buffer <<= k;
        count -= k;
    }
    uint32_t get(int k)
    {
        if (k == 0)
            return 0;
        uint32_t v = peek(k);
        skip(k);
        return v;
    }
    // The number code: z zero bits, a one bit, then z + 2 bits v: 2^(z+2) + v.
    uint32_t number()
    {
        int z = 0;
        while (get(1) == 0) {
            if (bad || ++z > 28) {
                bad = true;
                return 0;
            }
        }
        return (uint32_t(1) << (z + 2)) + get(z + 2);
    }
};

struct HUFFTABLE {
    int maxlength = 0;
    std::array<uint32_t, 17> first{}; // first code of each length
    std::array<uint32_t, 17> count{};
    std::array<int32_t, 17> base{}; // symbol index = code - base
    std::array<uint8_t, 256> symbols{};
    uint32_t total = 0;
    // Codes of up to FASTBITS bits by the next FASTBITS bits: the symbol,
    // and the length above it (0: a longer code).
    static constexpr int FASTBITS = 13;
    std::array<uint16_t, 1 << FASTBITS> fast{};
    // The same bits as up to three plain bytes: the bits used (bits 0-5,
    // first so that shifting by the entry takes them as they stand), the
    // count of bytes (bits 6-7, 0: none) and the bytes (from bit 8, first
    // lowest). The escape symbol never appears here.
    std::array<uint32_t, 1 << FASTBITS> pair{};
};

bool readtable(BITS& b, HUFFTABLE& t)
{
    uint32_t next = 0, total = 0;
    for (int l = 1;; ++l) {
        if (l > 16)
            return false; // the code never fills its space
        next <<= 1;
        uint32_t c = b.number() - 4;
        if (b.bad || c > 256)
            return false;
        t.first[size_t(l)] = next;
        t.base[size_t(l)] = int32_t(next) - int32_t(total);
        t.count[size_t(l)] = c;
        next += c;
        total += c;
        uint32_t space = next << (16 - l);
        if (space > 65536 || total > 256)
            return false;
        if (space == 65536) {
            t.maxlength = l;
            break;
        }
    }
    t.total = total;
    std::array<bool, 256> used{};
    int previous = -1;
    for (uint32_t i = 0; i < total; ++i) {
        uint32_t k = b.number() - 3;
        if (b.bad || k == 0)
            return false;
        uint32_t unused = 256 - i;
        k = (k - 1) % unused + 1;
        int v = previous;
        while (k > 0) {
            v = (v + 1) & 255;
            if (!used[size_t(v)])
                --k;
        }
        used[size_t(v)] = true;
        t.symbols[i] = uint8_t(v);
        previous = v;
    }
    constexpr int F = HUFFTABLE::FASTBITS;
    for (int l = 1; l <= std::min(t.maxlength, F); ++l)
        for (uint32_t c = 0; c < t.count[size_t(l)]; ++c) {
            uint32_t code = t.first[size_t(l)] + c;
            uint8_t symbol = t.symbols[size_t(int32_t(code) - t.base[size_t(l)])];
            std::fill(t.fast.begin() + (code << (F - l)), t.fast.begin() + ((code + 1) << (F - l)),
                      uint16_t(l << 8 | symbol));
        }
    return true;
}

void pairtable(HUFFTABLE& t, uint32_t escape)
{
    constexpr uint32_t F = HUFFTABLE::FASTBITS, MASK = (1u << F) - 1;
    for (uint32_t i = 0; i <= MASK; ++i) {
        uint32_t a = t.fast[i], la = a >> 8;
        if (!la || (a & 0xFF) == escape) {
            t.pair[i] = 0;
            continue;
        }
        // A further code counts only when all its bits are among these.
        uint32_t used = la, bytes = a & 0xFF, k = 1;
        while (k < 3) {
            uint32_t b = t.fast[(i << used) & MASK], lb = b >> 8;
            if (!lb || used + lb > F || (b & 0xFF) == escape)
                break;
            bytes |= (b & 0xFF) << (8 * k);
            used += lb;
            ++k;
        }
        t.pair[i] = bytes << 8 | k << 6 | used;
    }
}

int decodesymbol(BITS& b, const HUFFTABLE& t)
{
    uint32_t top = b.peek(16);
    uint32_t f = t.fast[top >> (16 - HUFFTABLE::FASTBITS)];
    if (f >> 8) {
        b.skip(int(f >> 8));
        return int(f & 0xFF);
    }
    for (int l = HUFFTABLE::FASTBITS + 1; l <= t.maxlength; ++l) {
        uint32_t code = top >> (16 - l);
        if (code - t.first[size_t(l)] < t.count[size_t(l)]) {
            b.skip(l);
            return t.symbols[size_t(int32_t(code) - t.base[size_t(l)])];
        }
    }
    b.bad = true;
    return -1;
}

// Each byte becomes the sum (mod 256) of itself and all before it, once or
// twice over. Sixteen bytes at a time where the processor has the vector
// adds: the sums within a block in four shifted adds; the sums carried in
// from the blocks before are kept apart, so that each block waits on one add.
// Twice over, a block's second sums are its own sums of sums, plus (i + 1)
// times the first carry at byte i, plus the second carry.
#if defined(__SSE2__)
inline __m128i blocksums(__m128i v)
{
    v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    return _mm_add_epi8(v, _mm_slli_si128(v, 8));
}

// The last byte on every byte.
inline __m128i lastbyte(__m128i v)
{
    v = _mm_srli_si128(v, 15);
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    return _mm_shuffle_epi32(v, 0);
}
#endif

// The sums go on from sum1 and sum2 (the last first and second sums before
// d), which are left as they stand after d[n - 1].
void runningsums(uint8_t* d, size_t n, int passes, uint8_t& sum1, uint8_t& sum2)
{
    if (passes <= 0)
        return;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i carry1 = _mm_set1_epi8(char(sum1)), carry2 = _mm_set1_epi8(char(sum2));
    if (passes == 1) {
        for (; i + 16 <= n; i += 16) {
            __m128i p = blocksums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi8(p, carry1));
            carry1 = _mm_add_epi8(carry1, lastbyte(p));
        }
    } else {
        const __m128i high = _mm_set1_epi8(char(0xF0));
        for (; i + 16 <= n; i += 16) {
            __m128i p = blocksums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)));
            __m128i pp = blocksums(p);
            __m128i steps = blocksums(carry1); // (i + 1) x the first carry
            __m128i v = _mm_add_epi8(_mm_add_epi8(pp, steps), carry2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
            // Sixteen times the first carry: each byte shifted by four.
            carry2 = _mm_add_epi8(_mm_add_epi8(carry2, lastbyte(pp)), _mm_and_si128(_mm_slli_epi16(carry1, 4), high));
            carry1 = _mm_add_epi8(carry1, lastbyte(p));
        }
    }
    sum1 = uint8_t(_mm_cvtsi128_si32(carry1));
    sum2 = uint8_t(_mm_cvtsi128_si32(carry2));
#endif
    if (passes == 1) {
        for (; i < n; ++i)
            d[i] = sum1 = uint8_t(sum1 + d[i]);
    } else {
        for (; i < n; ++i) {
            sum1 = uint8_t(sum1 + d[i]);
            d[i] = sum2 = uint8_t(sum2 + sum1);
        }
    }
}

template <bool WRITE>
int32_t huff(DECODE& x)
{
    const uint8_t* s = x.s;
    // Decided now: unpacking in place overwrites the header.
    const int passes = s[1] != 0xFB ? 0 : (s[0] & 0xFE) == PACK_HUFFSUM ? 1 : (s[0] & 0xFE) == PACK_HUFFSUM2 ? 2 : 0;
    BITS b{s, x.n, (s[0] & 1) ? size_t(5) : size_t(2)};
    b.get(24); // the size, read by the caller
    uint32_t escape = b.get(8);
    HUFFTABLE t;
    if (b.bad || !readtable(b, t))
        return UNPACK_CORRUPT;
    pairtable(t, escape);
    const bool apart = WRITE && (uintptr_t(x.d + x.size) <= uintptr_t(s) || uintptr_t(x.d) >= uintptr_t(s + x.n));
    const bool guarded = WRITE && x.guarded;
    size_t o = 0;
    // Whether k more bytes may be written: in place, only over input fetched.
    auto clear = [&](size_t k) { return !guarded || o + k <= x.lead + b.pos; };
    // The running sums follow the decoding a few kilobytes behind, while the
    // bytes are still in the cache; a run reads the byte before it, so the
    // last byte out is never summed until the end.
    constexpr size_t SUMSTEP = 4096;
    size_t summed = 0;
    uint8_t sum1 = 0, sum2 = 0;
    for (;;) {
        // Output clear of the input, far from both ends: the buffer topped up
        // to at least 56 bits without a branch (bits past the count are the
        // stream's own next bits, so topping up again ORs in the same ones),
        // then four look-ups of at most 13 bits each. An escape with its run
        // or plain byte is taken here too when all its bits are in the
        // buffer; anything else (a longer code, the end, an error) is left,
        // unread, to the paths below.
        // In place, the same while the output stays 32 bytes short of the
        // input not yet fetched: a step writes at most 16 bytes past o.
        if constexpr (WRITE) {
            if (apart || guarded) {
                constexpr int F = HUFFTABLE::FASTBITS;
                uint64_t buffer = b.buffer;
                int count = b.count;
                size_t pos = b.pos;
                while (pos + 8 <= x.n && o + 16 <= x.size && (!guarded || o + 32 <= x.lead + pos)) {
                    uint64_t v = uint64_t(getbe32(s + pos)) << 32 | getbe32(s + pos + 4);
                    buffer |= v >> count;
                    pos += size_t(63 - count) >> 3;
                    count |= 56;
                    uint32_t f;
                    for (int step = 0; step < 4; step++) {
                        f = t.pair[size_t(buffer >> (64 - F))];
                        if (!(f & 0xC0))
                            goto other;
                        buffer <<= f & 63;
                        count -= int(f & 63);
                        putle32(x.d + o, f >> 8);
                        o += f >> 6 & 3;
                    }
                    if (passes && o - summed > SUMSTEP) {
                        runningsums(x.d + summed, SUMSTEP, passes, sum1, sum2);
                        summed += SUMSTEP;
                    }
                    continue;
                other : {
                    uint32_t e = t.fast[size_t(buffer >> (64 - F))];
                    int used = int(e >> 8);
                    if (!used || (e & 0xFF) != escape)
                        break;
                    // The number after the escape: z zero bits, a one, z + 2
                    // bits; then, for 4 (no run), a bit and perhaps a byte.
                    uint64_t u = buffer << used;
                    if (!u)
                        break;
                    int z = __builtin_clzll(u);
                    used += 2 * z + 3;
                    if (z > 20 || used + 9 > count)
                        break;
                    uint32_t k = (uint32_t(1) << (z + 2)) + uint32_t((u << (z + 1)) >> (64 - (z + 2))) - 4;
                    if (k > 0) {
                        if (o == 0 || k > x.size - o || (guarded && o + std::max<size_t>(k, 16) > x.lead + pos))
                            break;
                        // Short runs as one store of sixteen (the room is
                        // there; what lies past the run is written again).
                        std::memset(x.d + o, x.d[o - 1], k <= 16 ? 16 : k);
                        o += k;
                    } else {
                        uint64_t rest = buffer << used;
                        if (rest >> 63)
                            break; // the end
                        x.d[o++] = uint8_t(rest >> 55);
                        used += 9;
                    }
                    buffer <<= used;
                    count -= used;
                }
                }
                // The bits past the count are fetched again below.
                b.buffer = buffer & ~(~uint64_t(0) >> count);
                b.count = count;
                b.pos = pos;
            }
        }
        // Plain bytes of short codes in registers, straight from the table,
        // while the input lasts; anything else one symbol at a time below.
        {
            uint64_t buffer = b.buffer;
            int count = b.count;
            size_t pos = b.pos;
            int64_t margin = x.margin;
            for (;;) {
                if (count < 16) {
                    if (pos + 8 > x.n)
                        break;
                    uint64_t v = uint64_t(getbe32(s + pos)) << 32 | getbe32(s + pos + 4);
                    int bytes = (64 - count) >> 3;
                    int valid = count + 8 * bytes;
                    buffer |= (v >> count) & (valid >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> valid));
                    pos += size_t(bytes);
                    count = valid;
                }
                uint32_t f = t.pair[size_t(buffer >> (64 - HUFFTABLE::FASTBITS))];
                size_t k = (f >> 6) & 3;
                if (!k || k > x.size - o || (guarded && o + k > x.lead + pos))
                    break;
                buffer <<= f & 63;
                count -= int(f & 63);
                if constexpr (WRITE) {
                    // Four bytes at once away from the end when the output
                    // lies clear of the input (those past the k decoded are
                    // written again by what follows).
                    if ((apart || (guarded && o + 4 <= x.lead + pos)) && o + 4 <= x.size) {
                        putle32(x.d + o, f >> 8);
                    } else {
                        for (size_t j = 0; j < k; j++)
                            x.d[o + j] = uint8_t(f >> (8 * j + 8));
                    }
                }
                o += k;
                if constexpr (!WRITE)
                    margin = std::max(margin, int64_t(o) - int64_t(pos));
            }
            b.buffer = buffer;
            b.count = count;
            b.pos = pos;
            x.margin = margin;
        }
        int symbol = decodesymbol(b, t);
        if (b.bad)
            return UNPACK_CORRUPT;
        if (uint32_t(symbol) != escape) {
            if (o >= x.size)
                return UNPACK_CORRUPT;
            if (!clear(1))
                return UNPACK_NOROOM;
            if constexpr (WRITE)
                x.d[o] = uint8_t(symbol);
            ++o;
        } else {
            uint32_t k = b.number() - 4;
            if (b.bad)
                return UNPACK_CORRUPT;
            if (k > 0) {
                if (o == 0 || k > x.size - o)
                    return UNPACK_CORRUPT;
                if (!clear(k))
                    return UNPACK_NOROOM;
                if constexpr (WRITE)
                    std::memset(x.d + o, x.d[o - 1], k);
                o += k;
            } else {
                if (b.get(1))
                    break;
                uint32_t literal = b.get(8);
                if (b.bad || o >= x.size)
                    return UNPACK_CORRUPT;
                if (!clear(1))
                    return UNPACK_NOROOM;
                if constexpr (WRITE)
                    x.d[o] = uint8_t(literal);
                ++o;
            }
        }
        note<WRITE>(x, o, b.pos);
    }
    if (b.bad || o != x.size)
        return UNPACK_CORRUPT;
    if constexpr (WRITE)
        runningsums(x.d + summed, o - summed, passes, sum1, sum2);
    return int32_t(o);
}

// ---- byte pairs ---------------------------------------------------------

enum : uint8_t { LITERAL, ESCAPE, PAIR };

template <bool WRITE>
int32_t btree(DECODE& x)
{
    const uint8_t* s = x.s;
    size_t n = x.n;
    size_t pos = sizeoffset(s) + 3;
    if (pos + 2 > n)
        return UNPACK_CORRUPT;
    uint8_t escape = s[pos++];
    size_t pairs = s[pos++];
    if (pos + 3 * pairs > n)
        return UNPACK_CORRUPT;
    std::array<uint8_t, 256> kind{};
    std::array<uint8_t, 256> left{}, right{};
    kind[escape] = ESCAPE;
    for (size_t i = 0; i < pairs; ++i, pos += 3) {
        kind[s[pos]] = PAIR;
        left[s[pos]] = s[pos + 1];
        right[s[pos]] = s[pos + 2];
    }
    // Expanded lengths; a pair that contains itself, or the escape byte, has
    // no expansion.
    std::array<uint64_t, 256> length{};
    std::array<uint8_t, 256> state{}; // 0 new, 1 on the path, 2 done
    for (int v = 0; v < 256; ++v) {
        if (kind[size_t(v)] == LITERAL)
            length[size_t(v)] = 1;
    }
    for (int root = 0; root < 256; ++root) {
        if (kind[size_t(root)] != PAIR || state[size_t(root)] == 2)
            continue;
        std::array<uint8_t, 257> path;
        size_t depth = 0;
        path[depth++] = uint8_t(root);
        state[size_t(root)] = 1;
        while (depth) {
            uint8_t v = path[depth - 1];
            bool pushed = false;
            for (uint8_t c : {left[v], right[v]}) {
                if (kind[c] == ESCAPE)
                    return UNPACK_CORRUPT;
                if (kind[c] == PAIR && state[c] != 2) {
                    if (state[c] == 1)
                        return UNPACK_CORRUPT;
                    state[c] = 1;
                    path[depth++] = c;
                    pushed = true;
                    break;
                }
            }
            if (!pushed) {
                length[v] = std::min<uint64_t>(length[left[v]] + length[right[v]], uint64_t(1) << 40);
                state[v] = 2;
                --depth;
            }
        }
    }
    // The expansions of up to SHORT bytes, written out once.
    constexpr size_t SHORT = 16;
    std::array<std::array<uint8_t, SHORT>, 256> expansion;
    if constexpr (WRITE)
        for (int v = 0; v < 256; ++v) {
            if (kind[size_t(v)] != PAIR || length[size_t(v)] > SHORT)
                continue;
            std::array<uint8_t, SHORT> stack;
            size_t top = 0, at = 0;
            stack[top++] = uint8_t(v);
            while (top) {
                uint8_t c = stack[--top];
                while (kind[c] == PAIR) {
                    stack[top++] = right[c];
                    c = left[c];
                }
                expansion[size_t(v)][at++] = c;
            }
        }
    size_t o = 0;
    for (;;) {
        if (pos >= n)
            return UNPACK_CORRUPT;
        uint8_t b = s[pos++];
        if (kind[b] == LITERAL) {
            if (o >= x.size)
                return UNPACK_CORRUPT;
            if constexpr (WRITE)
                x.d[o] = b;
            ++o;
        } else if (kind[b] == ESCAPE) {
            if (pos >= n)
                return UNPACK_CORRUPT;
            uint8_t v = s[pos++];
            if (v == 0)
                break;
            if (o >= x.size)
                return UNPACK_CORRUPT;
            if constexpr (WRITE)
                x.d[o] = v;
            ++o;
        } else {
            if (length[b] > x.size - o)
                return UNPACK_CORRUPT;
            if constexpr (WRITE) {
                if (size_t len = size_t(length[b]); len <= SHORT) {
                    // All SHORT bytes where the output has the room and cannot
                    // reach input not yet read (the rest is written again).
                    bool wide = o + SHORT <= x.size &&
                        (uintptr_t(x.d + o + SHORT) <= uintptr_t(s + pos) || uintptr_t(x.d + o) >= uintptr_t(s + n));
                    std::memcpy(x.d + o, expansion[b].data(), wide ? SHORT : len);
                    o += len;
                    note<WRITE>(x, o, pos);
                    continue;
                }
                // Depth-first; the stack holds the right halves still to do.
                std::array<uint8_t, 512> stack;
                size_t top = 0;
                stack[top++] = b;
                while (top) {
                    uint8_t v = stack[--top];
                    while (kind[v] == PAIR) {
                        stack[top++] = right[v];
                        v = left[v];
                    }
                    x.d[o++] = v;
                }
            } else {
                o += size_t(length[b]);
            }
        }
        note<WRITE>(x, o, pos);
    }
    if (o != x.size)
        return UNPACK_CORRUPT;
    return int32_t(o);
}

// ---- run lengths -------------------------------------------------------

template <bool WRITE>
int32_t kpack(DECODE& x)
{
    const uint8_t* s = x.s;
    size_t n = x.n;
    size_t pos = 5;
    size_t o = 0;
    uint8_t fill = 0;
    while (o < x.size) {
        if (pos >= n)
            return UNPACK_CORRUPT;
        uint8_t b = s[pos++];
        size_t k = b & 0x3F;
        if (k > x.size - o)
            return UNPACK_CORRUPT;
        // A run is at most 63 bytes: a whole 64 is stored at once where the
        // output has the room and cannot reach input not yet read (the bytes
        // past the run are written again by the runs after it).
        bool wide = false;
        if constexpr (WRITE)
            wide = o + 64 <= x.size &&
                (uintptr_t(x.d + o + 64) <= uintptr_t(s + pos) || uintptr_t(x.d + o) >= uintptr_t(s + n));
        switch (b >> 6) {
        case 0:
            if (pos + k > n)
                return UNPACK_CORRUPT;
            if constexpr (WRITE) {
                if (wide && pos + 64 <= n)
                    std::memcpy(x.d + o, s + pos, 64);
                else
                    std::memmove(x.d + o, s + pos, k);
            }
            pos += k;
            break;
        case 1:
            if (pos >= n)
                return UNPACK_CORRUPT;
            fill = s[pos++];
            [[fallthrough]];
        case 2:
            if constexpr (WRITE)
                std::memset(x.d + o, fill, wide ? 64 : k);
            break;
        default: {
            // A byte, then k - 1 low nibbles under its high nibble.
            if (k == 0 || pos + 1 + k / 2 > n)
                return UNPACK_CORRUPT;
            if constexpr (WRITE) {
                std::array<uint8_t, 33> in;
                std::memcpy(in.data(), s + pos, 1 + k / 2); // read before writing over it in place
                uint8_t g = in[0];
                x.d[o] = g;
                for (size_t j = 0; j + 1 < k; ++j) {
                    uint8_t pair = in[1 + j / 2];
                    x.d[o + 1 + j] = uint8_t((g & 0xF0) | ((j & 1) ? (pair & 15) : (pair >> 4)));
                }
            }
            pos += 1 + k / 2;
            break;
        }
        }
        o += k;
        note<WRITE>(x, o, pos);
    }
    return int32_t(o);
}

// ---- dispatch ----------------------------------------------------------

enum class CODEC { ref, huff, btree, k };

CODEC codecof(int code)
{
    switch (code & 0xFE) {
    case PACK_REF:
        return CODEC::ref;
    case PACK_BTREE:
        return CODEC::btree;
    case PACK_K:
        return CODEC::k;
    default:
        return CODEC::huff;
    }
}

template <bool WRITE>
int32_t run(CODEC c, DECODE& x)
{
    switch (c) {
    case CODEC::ref:
        return refpack<WRITE>(x);
    case CODEC::huff:
        return huff<WRITE>(x);
    case CODEC::btree:
        return btree<WRITE>(x);
    default:
        return kpack<WRITE>(x);
    }
}

// Header checks shared by the decoders, then the decoder.
int32_t decodewith(CODEC c, const void* source, int32_t sourcelength, void* destination, int32_t room, int decode)
{
    if (!source)
        return 0;
    const uint8_t* s = static_cast<const uint8_t*>(source);
    size_t n = sourcelength > 0 ? size_t(sourcelength) : 0;
    if (n < 2)
        return UNPACK_CORRUPT;
    size_t at = sizeoffset(s);
    if (n < at + 3)
        return UNPACK_CORRUPT;
    int32_t size = int32_t(getbe24(s + at));
    if (!decode)
        return size;
    if (size > room || (!destination && size > 0))
        return UNPACK_NOROOM;
    DECODE x{s, n, static_cast<uint8_t*>(destination), size_t(size), 0};
    return run<true>(c, x);
}

} // namespace

int32_t unrefpack(const void* source, int32_t sourcelength, void* destination, int32_t room, int decode)
{
    return decodewith(CODEC::ref, source, sourcelength, destination, room, decode);
}

int32_t unhuff(const void* source, int32_t sourcelength, void* destination, int32_t room, int decode)
{
    return decodewith(CODEC::huff, source, sourcelength, destination, room, decode);
}

int32_t unbtree(const void* source, int32_t sourcelength, void* destination, int32_t room)
{
    return decodewith(CODEC::btree, source, sourcelength, destination, room, 1);
}

int32_t unkpack(const void* source, int32_t sourcelength, void* destination, int32_t room)
{
    return decodewith(CODEC::k, source, sourcelength, destination, room, 1);
}

int32_t unpacka(const void* source, int32_t sourcelength, void* destination, int32_t room, int abortflag)
{
    const uint8_t* s = static_cast<const uint8_t*>(source);
    int32_t size = 0;
    HEADER h = header(s, sourcelength > 0 ? size_t(sourcelength) : 0, &size);
    if (h == HEADER::notpacked)
        return 0;
    if (h == HEADER::badcode) {
        if (abortflag)
            LIBFAIL("cmn\\unpack", "unpack - INVALID PACK CODE (%x)\n", getbe16(s));
        return 0;
    }
    uint32_t code = getbe16(s); // in place, the output may overwrite the header
    int32_t r = h == HEADER::truncated ? UNPACK_CORRUPT
                                       : decodewith(codecof(s[0]), source, sourcelength, destination, room, 1);
    if (r >= 0)
        return r;
    if (abortflag) {
        if (r == UNPACK_NOROOM)
            LIBFAIL("cmn\\unpack", "unpack - NO ROOM TO UNPACK (%x). %d BYTES, ROOM FOR %d\n", code, size, room);
        LIBFAIL("cmn\\unpack", "unpack - CORRUPT PACKED DATA (%x)\n", code);
    }
    return 0;
}

int32_t unpack(const void* source, int32_t sourcelength, void* destination, int32_t room)
{
    return unpacka(source, sourcelength, destination, room, 1);
}

int32_t unpackz(const void* source, int32_t sourcelength, void* destination, int32_t room)
{
    return unpacka(source, sourcelength, destination, room, 0);
}

int32_t unpacksize(const void* source, int32_t sourcelength)
{
    const uint8_t* s = static_cast<const uint8_t*>(source);
    int32_t size = 0;
    HEADER h = header(s, sourcelength > 0 ? size_t(sourcelength) : 0, &size);
    if (h == HEADER::badcode)
        LIBFAIL("cmn\\unpack", "unpacksize - INVALID PACK CODE (%x)\n", getbe16(s));
    return h == HEADER::ok ? size : 0;
}

int32_t unpackhandlesizea(int32_t handle, int32_t offset, int32_t length)
{
    uint8_t buffer[256];
    int32_t want = std::min(std::max(length - 8, 8), 256);
    seekhandle(handle, offset);
    int32_t got = readhandle(handle, buffer, want);
    seekhandle(handle, offset);
    if (got <= 0)
        return 0;
    int32_t size = 0;
    HEADER h = header(buffer, size_t(got), &size);
    if (h == HEADER::badcode)
        unpacksize(buffer, got); // aborts with its message
    return h == HEADER::ok ? size : length;
}

int32_t unpackinplaceroom(const void* source, int32_t sourcelength)
{
    const uint8_t* s = static_cast<const uint8_t*>(source);
    int32_t size = 0;
    HEADER h = header(s, sourcelength > 0 ? size_t(sourcelength) : 0, &size);
    if (h != HEADER::ok)
        return UNPACK_CORRUPT;
    DECODE x{s, size_t(sourcelength), nullptr, size_t(size), 0};
    int32_t r = run<false>(codecof(s[0]), x);
    if (r < 0)
        return r;
    int64_t room = std::max<int64_t>(size, x.margin + sourcelength);
    return room > 0x7FFFFFFF ? UNPACK_NOROOM : int32_t(room);
}

int32_t unpackinplace(void* block, int32_t total, int32_t packed)
{
    if (!block || total <= 0 || packed <= 0 || packed > total)
        return UNPACK_CORRUPT;
    uint8_t* base = static_cast<uint8_t*>(block);
    const uint8_t* s = base + (total - packed);
    int32_t size = 0;
    if (header(s, size_t(packed), &size) != HEADER::ok)
        return UNPACK_CORRUPT;
    if (size > total)
        return UNPACK_NOROOM;
    CODEC c = codecof(s[0]);
    if (c != CODEC::huff) {
        // The other methods' room comes from their commands alone, cheaply.
        int32_t needed = unpackinplaceroom(s, packed);
        if (needed < 0)
            return needed;
        if (needed > total)
            return UNPACK_NOROOM;
        return decodewith(c, s, packed, base, size, 1);
    }
    // Huffman: one pass, refusing before the output would reach input not
    // yet read.
    DECODE x{s, size_t(packed), base, size_t(size), 0, true, size_t(total - packed)};
    return run<true>(c, x);
}

// ---- loading -----------------------------------------------------------

namespace {

constexpr int32_t UNPACKSLACK = 1024;

MEMBLOCK* packfail(MEMBLOCK* record, int abortflag, const char* format, const char* name)
{
    if (record)
        purgememblock(record);
    if (abortflag)
        LIBFAIL("cmn\\loadpack", format, name);
    return nullptr;
}

} // namespace

MEMBLOCK* loadpackblocka(const char* name, uint32_t flags, int abortflag)
{
    MEMBLOCK* record = loadfileblocka(name, flags, abortflag);
    if (!record)
        return nullptr;
    int32_t packed = getblocklen(record);
    const uint8_t* s = getblockadr(record);
    int32_t size = 0;
    HEADER h = header(s, size_t(packed), &size);
    if (h == HEADER::notpacked)
        return record;
    if (h == HEADER::badcode) {
        uint32_t code = getbe16(s);
        purgememblock(record);
        if (abortflag)
            LIBFAIL("cmn\\unpack", "unpacksize - INVALID PACK CODE (%x)\n", code);
        return nullptr;
    }
    // Where a block of the unpacked size fits beside the packed one, unpack
    // into it: one pass, which checks the stream as it goes.
    if (size > 0) {
        if (MEMBLOCK* fresh = reservememblockz(name, size, flags | MB_RELOCATABLE)) {
            lockmemblock(fresh);
            int32_t got = unpacka(getblockadr(record), packed, getblockadr(fresh), size, 0);
            purgememblock(record);
            if (got != size)
                return packfail(fresh, abortflag, "loadpackblocka - CORRUPT PACKED FILE %s\n", name);
            unlockmemblock(fresh);
            if (flags & MB_HIGH)
                compactup();
            else
                compactdown();
            if (!(flags & MB_RELOCATABLE))
                lockmemblock(fresh);
            return fresh;
        }
    }
    // Otherwise in place. A Huffman stream is decoded once, into a block with
    // a little room beyond the unpacked size, and stops before its output
    // overtakes its input; only then is it loaded again and measured. The
    // other methods learn their room cheaply first, and check the whole
    // stream before touching memory (a bad file costs nothing).
    bool once = codecof(s[0]) == CODEC::huff && size > 0;
    int32_t needed = once ? int32_t(std::max<int64_t>(size, packed)) : unpackinplaceroom(s, packed);
    if (needed < 0)
        return packfail(record, abortflag, "loadpackblocka - CORRUPT PACKED FILE %s\n", name);
    if (size == 0)
        return packfail(record, 0, "", name); // nothing inside: as an empty file
    for (;;) {
        int32_t total = int32_t(std::min<int64_t>(0x7FFFFFFF, std::max<int64_t>(int64_t(size) + UNPACKSLACK, needed)));
        unlockmemblock(record);
        if (resizememblockz(record, total) != total) {
            MEMBLOCK* fresh = reservememblockz(name, total, flags | MB_RELOCATABLE);
            if (fresh)
                blockmove(getblockadr(record), getblockadr(fresh), packed);
            purgememblock(record);
            record = fresh;
        }
        if (!record) {
            if (abortflag)
                LIBFAIL("cmn\\loadpack", "loadpackblocka -- INSUFFICIENT MEMORY TO UNPACK FILE.");
            return nullptr;
        }
        uint8_t* base = getblockadr(record);
        blockmove(base, base + total - packed, packed);
        int32_t got = unpackinplace(base, total, packed);
        if (got == size)
            break;
        if (!once || got != UNPACK_NOROOM)
            return packfail(record, once ? abortflag : 0, "loadpackblocka - CORRUPT PACKED FILE %s\n", name);
        // The output caught up with the input: the file again, measured.
        purgememblock(record);
        once = false;
        record = loadfileblocka(name, flags, abortflag);
        if (!record)
            return nullptr;
        if (getblocklen(record) != packed)
            return packfail(record, abortflag, "loadpackblocka - CORRUPT PACKED FILE %s\n", name);
        needed = unpackinplaceroom(getblockadr(record), packed);
        if (needed < 0)
            return packfail(record, abortflag, "loadpackblocka - CORRUPT PACKED FILE %s\n", name);
    }
    resizememblocka(record, size, abortflag);
    if (flags & MB_HIGH)
        compactup();
    else
        compactdown();
    if (!(flags & MB_RELOCATABLE))
        lockmemblock(record);
    return record;
}

MEMBLOCK* loadpackblock(const char* name, uint32_t flags) { return loadpackblocka(name, flags, 1); }
MEMBLOCK* loadpackblockz(const char* name, uint32_t flags) { return loadpackblocka(name, flags, 0); }

void* loadpackadra(const char* name, uint32_t flags, int abortflag)
{
    MEMBLOCK* record = loadpackblocka(name, flags, abortflag);
    return record ? getblockadr(record) : nullptr;
}

void* loadpackadr(const char* name, uint32_t flags) { return loadpackadra(name, flags, 1); }
void* loadpackadrz(const char* name, uint32_t flags) { return loadpackadra(name, flags, 0); }

} // namespace kova
