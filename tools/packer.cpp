/*
 * Compresses a byte span into one of several packed formats, with PACK_pack choosing the packer
 * from the code byte. Each stream opens with the code, a marker, an optional length field and the
 * unpacked size. The length field is reserved first and filled in by finish, because the packed
 * length is known only once the stream is complete. Refpack replaces repeats with back references
 * found by MATCHER, PACK_huff writes runs and literals as prefix codes through BITWRITER,
 * PACK_btree substitutes byte pairs, and PACK_kpack handles runs and shared high nibbles. The
 * packers keep no state between calls.
 */
#include "tools/packer.h"

#include <algorithm>
#include <array>
#include <queue>
#include <stdexcept>

namespace kova {

namespace {

// Most significant byte first. It overwrites bytes already in the buffer, so the caller must have
// resized it.
void put24(BYTES& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 16);
    out[at + 1] = uint8_t(v >> 8);
    out[at + 2] = uint8_t(v);
}

// Code, marker, the optional length field and the size. Returns where the
// length field is (0: none), to be filled once the stream is complete.
size_t header(BYTES& out, int code, bool lengthfield, uint8_t marker, size_t size)
{
    if (size > PACK_MAXSIZE)
        throw std::length_error("pack: input larger than 16 MB");
    out.push_back(uint8_t(code));
    out.push_back(marker);
    size_t field = 0;
    if (lengthfield) {
        // This is offset 2, after code and marker, so 0 can stand for no field.
        field = out.size();
        out.resize(out.size() + 3);
    }
    size_t at = out.size();
    out.resize(out.size() + 3);
    put24(out, at, uint32_t(size));
    return field;
}

// The stored length is that of the whole stream, header included, so this must come after the last
// byte is appended. A longer stream is recorded as PACK_MAXSIZE.
void finish(BYTES& out, size_t field)
{
    if (field)
        put24(out, field, uint32_t(std::min(out.size(), PACK_MAXSIZE)));
}

// ---- refpack -----------------------------------------------------------

constexpr size_t WINDOW = 131072;
// The four-byte command keeps the length less 5 in ten bits: 1023 + 5 = 1028. Its 17-bit offset
// less 1 likewise sets the window.
constexpr size_t MAXMATCH = 1028;
// Bounds the candidates tried per lookup, so repetitive input stays affordable. A lower value may
// miss longer matches but the output still unpacks.
constexpr int CHAIN = 512;

// Finds earlier copies through hash chains: head holds the newest position for a hash, prev links
// each position to the one before it with the same hash. Lookups must move forward through the
// data, because a position at or beyond the one searched must not be in a chain yet.
struct MATCHER {
    std::span<const uint8_t> d;
    std::vector<int32_t> head = std::vector<int32_t>(1 << 16, -1);
    std::vector<int32_t> prev;
    size_t inserted = 0;

    explicit MATCHER(std::span<const uint8_t> data)
        : d(data)
        , prev(data.size(), -1)
    {
    }

    // Needs three readable bytes at i. Collisions do no harm, since best compares the actual
    // bytes.
    uint32_t hash(size_t i) const
    {
        return (uint32_t(d[i]) << 8 ^ uint32_t(d[i + 1]) << 4 ^ uint32_t(d[i + 2]) * 2654435761u >> 16) & 0xFFFF;
    }

    void insertupto(size_t end)
    {
        for (; inserted < end && inserted + 2 < d.size(); ++inserted) {
            uint32_t h = hash(inserted);
            prev[inserted] = head[h];
            head[h] = int32_t(inserted);
        }
        // The last two positions have no three bytes to hash; they are skipped but still counted
        // as done.
        inserted = std::max(inserted, end);
    }

    // A usable match at i: the length the command forms allow for its offset.
    static size_t usable(size_t len, size_t off)
    {
        if (off > WINDOW)
            return 0;
        // Beyond 16384 only the four-byte command reaches, and its shortest length is 5. Between
        // 1025 and 16384 the three-byte command allows 4.
        if (off > 16384)
            return len >= 5 ? std::min(len, MAXMATCH) : 0;
        if (off > 1024)
            return len >= 4 ? std::min(len, MAXMATCH) : 0;
        return len >= 3 ? std::min(len, MAXMATCH) : 0;
    }

    // Bytes the command takes, without the literals it carries. The limits must agree with the
    // choice of command in PACK_refpack.
    static size_t cost(size_t len, size_t off)
    {
        if (off <= 1024 && len <= 10)
            return 2;
        if (off <= 16384 && len <= 67)
            return 3;
        return 4;
    }

    void best(size_t i, size_t* length, size_t* offset)
    {
        *length = 0;
        *offset = 0;
        if (i + 3 > d.size())
            return;
        insertupto(i);
        // Gain is bytes covered less command bytes, so the longest match need not win: 5 bytes at
        // offset 20000 gain 1, while 4 bytes at offset 500 gain 2.
        int64_t bestgain = 0;
        int chain = CHAIN;
        size_t limit = std::min(MAXMATCH, d.size() - i);
        for (int32_t j = head[hash(i)]; j >= 0 && chain-- > 0; j = prev[size_t(j)]) {
            size_t off = i - size_t(j);
            // Chains run from near to far, so the remaining candidates are out of reach too.
            if (off > WINDOW)
                break;
            // A mismatch at this byte means the candidate is no longer than the best, and being
            // farther away it cannot cost less. The limit test keeps the index inside the data.
            if (*length > 0 && *length < limit && d[size_t(j) + *length] != d[i + *length])
                continue; // cannot beat the best so far
            size_t len = 0;
            // The copy may run past i into the bytes it is producing, so a run of one value
            // becomes a match at offset 1.
            while (len < limit && d[size_t(j) + len] == d[i + len])
                ++len;
            size_t use = usable(len, off);
            if (!use)
                continue;
            int64_t gain = int64_t(use) - int64_t(cost(use, off));
            if (gain > bestgain) {
                bestgain = gain;
                *length = use;
                *offset = off;
                if (use == limit)
                    break;
            }
        }
    }
};

void literalruns(BYTES& out, std::span<const uint8_t> d, size_t* from, size_t to)
{
    // Whole runs of 4 to 112; 0 to 3 stay for the next command to carry.
    while (to - *from >= 4) {
        // With 115 bytes pending, 112 go out and 3 remain. The command runs from E0 for 4 bytes to
        // FB for 112, leaving FC to FF for the end command.
        size_t n = std::min<size_t>(112, (to - *from) & ~size_t(3));
        out.push_back(uint8_t(0xE0 + n / 4 - 1));
        out.insert(out.end(), d.begin() + ptrdiff_t(*from), d.begin() + ptrdiff_t(*from + n));
        *from += n;
    }
}

} // namespace

BYTES PACK_refpack(std::span<const uint8_t> d, bool longheader, uint8_t marker)
{
    BYTES out;
    size_t field = header(out, 0x10 | (longheader ? 1 : 0), longheader, marker, d.size());
    MATCHER m(d);
    size_t i = 0, lit = 0;
    while (i < d.size()) {
        size_t len, off;
        m.best(i, &len, &off);
        if (len) {
            // One step of lazy matching: a better match one byte on wins.
            size_t len2, off2;
            m.best(i + 1, &len2, &off2);
            // A match of 4 here gives way only to 6 or more at the next byte. The current byte
            // then joins the pending literals, and the search repeats from the next position.
            if (len2 > len + 1) {
                ++i;
                continue;
            }
        }
        if (!len) {
            ++i;
            continue;
        }
        literalruns(out, d, &lit, i);
        size_t l = i - lit; // 0 to 3
        size_t o = off - 1;
        if (off <= 1024 && len <= 10) {
            // Offset 1000, length 5 and 2 literals give 6A E7: the offset less 1 is 3E7, whose top
            // two bits go into the first byte.
            out.push_back(uint8_t((o >> 8) << 5 | (len - 3) << 2 | l));
            out.push_back(uint8_t(o));
        } else if (off <= 16384 && len <= 67) {
            out.push_back(uint8_t(0x80 | (len - 4)));
            out.push_back(uint8_t(l << 6 | o >> 8));
            out.push_back(uint8_t(o));
        } else {
            // The first byte reaches at most DF, so it cannot be taken for a literal run.
            out.push_back(uint8_t(0xC0 | (o >> 16) << 4 | ((len - 5) >> 8) << 2 | l));
            out.push_back(uint8_t(o >> 8));
            out.push_back(uint8_t(o));
            out.push_back(uint8_t(len - 5));
        }
        // The 0 to 3 carried literals follow their command; they precede the matched bytes in the
        // output.
        out.insert(out.end(), d.begin() + ptrdiff_t(lit), d.begin() + ptrdiff_t(i));
        i += len;
        lit = i;
    }
    literalruns(out, d, &lit, d.size());
    // The end command carries the last 0 to 3 literals; empty input yields the header and FC
    // alone.
    out.push_back(uint8_t(0xFC | (d.size() - lit)));
    out.insert(out.end(), d.begin() + ptrdiff_t(lit), d.end());
    finish(out, field);
    return out;
}

// ---- Huffman -----------------------------------------------------------

namespace {

// Collects bits, highest first, and appends each completed byte to out.
struct BITWRITER {
    BYTES& out;
    uint32_t acc = 0;
    int count = 0;

    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            acc = acc << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out.push_back(uint8_t(acc));
                acc = 0;
                count = 0;
            }
        }
    }
    // N >= 4 as z zero bits, a one, and the z + 2 low bits of N.
    void number(uint32_t n)
    {
        // For example, 9 is written as 0, 1, 001. Callers add 3 or 4 to their values to stay at 4
        // or above.
        int top = 31;
        while (!(n >> top))
            --top;
        put(0, top - 2);
        put(1, 1);
        put(n - (1u << top), top);
    }
    void flush()
    {
        if (count)
            put(0, 8 - count);
    }
};

// Huffman code lengths of at most 'limit' bits; frequencies are flattened
// until the tree is shallow enough.
std::array<int, 256> codelengths(std::array<uint64_t, 256> freq, int limit)
{
    for (;;) {
        struct NODE {
            uint64_t weight;
            int index;
        };
        // Puts the lightest node on top; equal weights go by index, so the same input gives the
        // same lengths.
        auto cmp = [](const NODE& a, const NODE& b) {
            return a.weight > b.weight || (a.weight == b.weight && a.index > b.index);
        };
        std::priority_queue<NODE, std::vector<NODE>, decltype(cmp)> q(cmp);
        // Up to 256 leaves and 255 joined nodes fit here; the root keeps -1, which ends the climb
        // below.
        std::vector<int> parent(512, -1);
        int next = 256;
        for (int s = 0; s < 256; ++s)
            if (freq[size_t(s)])
                q.push({freq[size_t(s)], s});
        while (q.size() > 1) {
            NODE a = q.top();
            q.pop();
            NODE b = q.top();
            q.pop();
            parent[size_t(a.index)] = next;
            parent[size_t(b.index)] = next;
            q.push({a.weight + b.weight, next++});
        }
        std::array<int, 256> len{};
        int longest = 0;
        for (int s = 0; s < 256; ++s) {
            if (!freq[size_t(s)])
                continue;
            int l = 0;
            for (int p = s; parent[size_t(p)] >= 0; p = parent[size_t(p)])
                ++l;
            len[size_t(s)] = l;
            longest = std::max(longest, l);
        }
        if (longest <= limit)
            return len;
        // Halving draws the weights together, and the added 1 keeps a used symbol from dropping to
        // 0 and losing its code.
        for (uint64_t& f : freq)
            if (f)
                f = f / 2 + 1;
    }
}

} // namespace

BYTES PACK_huff(std::span<const uint8_t> data, int code, bool longheader, uint8_t marker)
{
    int kind = code & 0xFE;
    if (kind != 0x30 && kind != 0x32 && kind != 0x34)
        throw std::invalid_argument("PACK_huff: code must be 0x30, 0x32 or 0x34");
    // The unpacker adds running sums; give it differences to add up.
    BYTES y(data.begin(), data.end());
    // The bytes 10, 12, 15 become 10, 2, 3 after one pass and 10, 248, 1 after two, wrapping
    // modulo 256.
    int passes = marker != 0xFB ? 0 : kind == 0x32 ? 1 : kind == 0x34 ? 2 : 0;
    for (int p = 0; p < passes; ++p) {
        uint8_t before = 0;
        for (uint8_t& b : y) {
            uint8_t v = b;
            b = uint8_t(v - before);
            before = v;
        }
    }
    std::array<uint64_t, 256> count{};
    for (uint8_t b : y)
        ++count[b];
    // The rarest byte, counted after differencing, because its literal uses need the longer
    // escaped form.
    int escape = int(std::min_element(count.begin(), count.end()) - count.begin());

    // Tokens: a literal, a run of repeats of the byte before, or the escape
    // byte's own value written through the escape.
    enum { LIT, RUN, ESCLIT };
    struct TOKEN {
        int type;
        uint32_t value;
    };
    std::vector<TOKEN> tokens;
    std::array<uint64_t, 256> freq{};
    for (size_t i = 0; i < y.size();) {
        uint8_t b = y[i];
        if (b == escape) {
            tokens.push_back({ESCLIT, b});
            ++freq[size_t(escape)];
        } else {
            tokens.push_back({LIT, b});
            ++freq[b];
        }
        // Counts repeats after the byte just written: four equal bytes become a literal and a run
        // of 3. A single repeat is left to be a literal of its own.
        size_t r = 0;
        while (i + 1 + r < y.size() && y[i + 1 + r] == b && r < (1u << 28))
            ++r;
        if (r >= 2) {
            tokens.push_back({RUN, uint32_t(r)});
            ++freq[size_t(escape)];
            i += 1 + r;
        } else {
            ++i;
        }
    }
    ++freq[size_t(escape)]; // the end
    int symbols = int(std::count_if(freq.begin(), freq.end(), [](uint64_t f) { return f > 0; }));
    // This happens for empty input, where only the end marker uses a symbol; a lone symbol would
    // get a code of 0 bits.
    if (symbols < 2)
        freq[size_t((escape + 1) & 255)] = 1; // a code needs two symbols to fill its space

    std::array<int, 256> len = codelengths(freq, 16);
    std::vector<int> order;
    for (int s = 0; s < 256; ++s)
        if (len[size_t(s)])
            order.push_back(s);
    // Shortest codes first, equal lengths by byte value. The code assignment and the symbol list
    // written below both rely on this one order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return len[size_t(a)] < len[size_t(b)]; });
    int maxlen = len[size_t(order.back())];
    std::array<uint32_t, 17> lengths{};
    for (int s : order)
        ++lengths[size_t(len[size_t(s)])];
    // Codes count upwards within a length and gain a zero bit at the next: lengths 1, 2, 2 give 0,
    // 10, 11. Only the counts and the symbol order need storing.
    std::array<uint32_t, 256> codes{};
    uint32_t next = 0;
    size_t k = 0;
    for (int l = 1; l <= maxlen; ++l) {
        next <<= 1;
        for (uint32_t c = 0; c < lengths[size_t(l)]; ++c)
            codes[size_t(order[k++])] = next++;
    }

    BYTES out;
    out.push_back(uint8_t(kind | (longheader ? 1 : 0)));
    out.push_back(marker);
    size_t field = 0;
    if (longheader) {
        field = out.size();
        out.resize(out.size() + 3);
    }
    if (data.size() > PACK_MAXSIZE)
        throw std::length_error("pack: input larger than 16 MB");
    BITWRITER w{out};
    w.put(uint32_t(data.size()), 24);
    w.put(uint32_t(escape), 8);
    // The 4 added lets a length with no codes be written. The longest length is not stored; the
    // code space is full once its count is reached.
    for (int l = 1; l <= maxlen; ++l)
        w.number(lengths[size_t(l)] + 4);
    // Each symbol is stored as the number of unused byte values stepped over from the previous
    // one, itself included, wrapping after 255. A first symbol 5 takes 6 steps and is written as
    // 9. There is at least one step, so adding 3 is enough.
    std::array<bool, 256> used{};
    int previous = -1;
    for (int s : order) {
        uint32_t steps = 0;
        int v = previous;
        do {
            v = (v + 1) & 255;
            if (!used[size_t(v)])
                ++steps;
        } while (v != s);
        used[size_t(s)] = true;
        previous = s;
        w.number(steps + 3);
    }
    auto symbol = [&](int s) { w.put(codes[size_t(s)], len[size_t(s)]); };
    for (const TOKEN& t : tokens) {
        if (t.type == LIT) {
            symbol(int(t.value));
        } else if (t.type == RUN) {
            // A run is at least 2, so its number is 6 or more. That leaves 4 for the two special
            // cases, told apart by the next bit: 0 for an escaped byte, 1 for the end.
            symbol(escape);
            w.number(t.value + 4);
        } else {
            symbol(escape);
            w.number(4);
            w.put(0, 1);
            w.put(t.value, 8);
        }
    }
    symbol(escape);
    w.number(4);
    w.put(1, 1);
    w.flush();
    finish(out, field);
    return out;
}

// ---- byte pairs --------------------------------------------------------

BYTES PACK_btree(std::span<const uint8_t> data, bool longheader, uint8_t marker)
{
    std::array<uint64_t, 256> count{};
    for (uint8_t b : data)
        ++count[b];
    // The escape: a byte the data lacks if there is one; never 0 while 0
    // occurs, since the escape followed by 0 ends the data.
    int escape = -1;
    for (int v = 0; v < 256 && escape < 0; ++v)
        if (!count[size_t(v)])
            escape = v;
    if (escape < 0)
        escape = int(std::min_element(count.begin() + 1, count.end()) - count.begin());

    // Tokens: 0-255 stand for themselves (literals or pair codes); 256 + v
    // is v written through the escape, which no pair may take in.
    constexpr uint16_t ESCAPED = 256;
    // Wider than a byte, so that an escaped byte and a pair code of the same value stay distinct.
    std::vector<uint16_t> seq(data.begin(), data.end());
    for (uint16_t& t : seq)
        if (t == escape)
            t = uint16_t(ESCAPED + t);
    std::array<bool, 256> taken{}; // the escape and the pair codes
    std::array<bool, 256> inpair{}; // held by a pair as a literal
    taken[size_t(escape)] = true;
    struct PAIR {
        uint8_t code, first, second;
    };
    std::vector<PAIR> pairs;
    std::vector<uint32_t> tally(65536);
    // At most 255 pairs, since their number is stored in one byte.
    while (pairs.size() < 255 && seq.size() >= 2) {
        // The cheapest code: a byte the sequence no longer holds, else the
        // rarest literal (its uses then go through the escape). Not 0 while
        // it occurs: it cannot be escaped.
        std::array<uint64_t, 256> uses{};
        for (uint16_t t : seq)
            if (t < ESCAPED)
                ++uses[t];
        // Nor a byte that a pair already holds as a literal: it would be
        // expanded there.
        int code = -1;
        for (int v = 0; v < 256; ++v) {
            if (taken[size_t(v)] || inpair[size_t(v)] || (v == 0 && uses[0] > 0))
                continue;
            if (code < 0 || uses[size_t(v)] < uses[size_t(code)])
                code = v;
        }
        if (code < 0)
            break;
        std::fill(tally.begin(), tally.end(), 0);
        size_t last = SIZE_MAX;
        for (size_t i = 0; i + 1 < seq.size(); ++i) {
            uint16_t a = seq[i], b = seq[i + 1];
            // Earlier pair codes may take part, so pairs can nest. The candidate code may not, as
            // its present uses are about to be escaped.
            if (a >= ESCAPED || b >= ESCAPED || a == code || b == code)
                continue;
            // "aaa" holds one "aa" that can be replaced, not two.
            if (i > 0 && i == last + 1 && a == b && seq[i - 1] == a)
                continue;
            ++tally[uint32_t(a) << 8 | b];
            last = i;
        }
        // Each replacement saves one byte: 10 occurrences with a code used twice save 10 - 3 - 2 =
        // 5. The loop ends when nothing is saved.
        auto best = std::max_element(tally.begin(), tally.end());
        // A definition costs three bytes, and each escaped use one more.
        if (int64_t(*best) - 3 - int64_t(uses[size_t(code)]) < 1)
            break;
        uint32_t key = uint32_t(best - tally.begin());
        uint8_t a = uint8_t(key >> 8), b = uint8_t(key);
        // Rewrites in place; o never passes i because each step writes one token for one or two
        // read.
        size_t o = 0;
        for (size_t i = 0; i < seq.size();) {
            if (i + 1 < seq.size() && seq[i] == a && seq[i + 1] == b) {
                seq[o++] = uint16_t(code);
                i += 2;
            } else {
                uint16_t t = seq[i++];
                seq[o++] = t == code ? uint16_t(ESCAPED + t) : t;
            }
        }
        seq.resize(o);
        taken[size_t(code)] = true;
        // Earlier pair codes are excluded here, because expanding them inside a pair is intended.
        inpair[a] = inpair[a] || !taken[a];
        inpair[b] = inpair[b] || !taken[b];
        pairs.push_back({uint8_t(code), a, b});
    }

    BYTES out;
    // The code's low bit is set for a long header regardless, but the length field is written only
    // with marker FB.
    bool field = longheader && marker == 0xFB;
    size_t at = header(out, 0x46 | (longheader ? 1 : 0), field, marker, data.size());
    out.push_back(uint8_t(escape));
    out.push_back(uint8_t(pairs.size()));
    // In order of creation, so a pair refers only to literals and codes defined before it.
    for (const PAIR& p : pairs) {
        out.push_back(p.code);
        out.push_back(p.first);
        out.push_back(p.second);
    }
    for (uint16_t t : seq) {
        if (t >= ESCAPED)
            out.push_back(uint8_t(escape));
        // The cast drops the 256 from an escaped token and leaves the byte itself.
        out.push_back(uint8_t(t));
    }
    out.push_back(uint8_t(escape));
    out.push_back(0);
    finish(out, at);
    return out;
}

// ---- run lengths -------------------------------------------------------

BYTES PACK_kpack(std::span<const uint8_t> d, uint8_t marker)
{
    BYTES out;
    header(out, 0x4A, false, marker, d.size());
    size_t lit = 0; // start of the pending literals
    // The value a short run command repeats. It starts at 0, so a first run of zeros needs no
    // value byte, and changes only when a run command names a new one.
    uint8_t fill = 0;
    auto flush = [&](size_t to) {
        while (lit < to) {
            size_t n = std::min<size_t>(63, to - lit);
            out.push_back(uint8_t(n));
            out.insert(out.end(), d.begin() + ptrdiff_t(lit), d.begin() + ptrdiff_t(lit + n));
            lit += n;
        }
    };
    size_t i = 0;
    while (i < d.size()) {
        // Lengths have six bits, so 100 equal bytes become runs of 63 and 37, the second without
        // its value byte.
        size_t run = 1;
        while (i + run < d.size() && run < 63 && d[i + run] == d[i])
            ++run;
        if (run >= 3) {
            flush(i);
            if (d[i] == fill) {
                out.push_back(uint8_t(0x80 | run));
            } else {
                out.push_back(uint8_t(0x40 | run));
                out.push_back(d[i]);
                fill = d[i];
            }
            i += run;
            lit = i;
            continue;
        }
        size_t same = 1;
        while (i + same < d.size() && same < 63 && (d[i + same] & 0xF0) == (d[i] & 0xF0))
            ++same;
        // The first byte is stored whole and the rest as low nibbles, two to a byte: 5 bytes
        // shrink to 4 with the command. An even count leaves the final low nibble 0.
        if (same >= 5) {
            flush(i);
            out.push_back(uint8_t(0xC0 | same));
            out.push_back(d[i]);
            for (size_t j = 1; j < same; j += 2) {
                uint8_t hi = d[i + j] & 15;
                uint8_t lo = j + 1 < same ? d[i + j + 1] & 15 : 0;
                out.push_back(uint8_t(hi << 4 | lo));
            }
            i += same;
            lit = i;
            continue;
        }
        ++i;
    }
    // No end command follows; the size in the header tells where the data stops.
    flush(d.size());
    return out;
}

BYTES PACK_pack(int code, std::span<const uint8_t> data, uint8_t marker)
{
    bool longheader = code & 1;
    switch (code & 0xFE) {
    case 0x10:
        return PACK_refpack(data, longheader, marker);
    case 0x30:
    case 0x32:
    case 0x34:
        return PACK_huff(data, code, longheader, marker);
    case 0x46:
        return PACK_btree(data, longheader, marker);
    case 0x4A: {
        BYTES out = PACK_kpack(data, marker);
        out[0] = uint8_t(code); // the run-length form keeps its size at offset 2 either way
        return out;
    }
    default:
        throw std::invalid_argument("PACK_pack: unknown pack code");
    }
}

} // namespace kova
