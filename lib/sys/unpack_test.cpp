#include "lib/sys/unpack.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/sys/file.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"

namespace kova {

namespace {

using BYTES = std::vector<uint8_t>;

BYTES bytes(std::initializer_list<int> v)
{
    BYTES b;
    for (int x : v)
        b.push_back(uint8_t(x));
    return b;
}

BYTES text(const std::string& s) { return BYTES(s.begin(), s.end()); }

BYTES cat(BYTES a, const BYTES& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bits most significant first, for hand-made Huffman streams.
struct BITS {
    BYTES out;
    int count = 0;
    void put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (count % 8 == 0)
                out.push_back(0);
            if ((v >> i) & 1)
                out.back() |= uint8_t(0x80 >> (count % 8));
            ++count;
        }
    }
    void number(uint32_t n) // zeros, a one, then the low bits
    {
        int top = 31;
        while (!(n >> top))
            --top;
        put(0, top - 2);
        put(1, 1);
        put(n - (1u << top), top);
    }
};

// Refpack: every command form. "abcd" as a literal run, a 3-byte match of
// 4 at offset 4, a 4-byte match of 5 at offset 8, then an end carrying 'z';
// and the case of a match of offset 1 and length 10.
const BYTES REFPACK = cat(bytes({0x10, 0xFB, 0, 0, 14, 0xE0}),
                          cat(text("abcd"), bytes({0x80, 0x00, 0x03, 0xC0, 0x00, 0x07, 0x00, 0xFD, 'z'})));
const BYTES REFPACKRUN = bytes({0x10, 0xFB, 0, 0, 11, 0x1D, 0x00, 'a', 0xFC});

// Huffman over {'E' (the escape), 'a'}: "a", escape N=5 (one repeat),
// escape N=4 0 'Z' (a literal), escape N=4 1 (the end).
BYTES huffstream(int code, int marker)
{
    BITS b;
    b.out = bytes({code, marker});
    b.count = 16;
    b.put(3, 24); // size
    b.put('E', 8); // escape
    b.number(2 + 4); // two codes of length 1: the space is full
    b.number(0x45 + 1 + 3); // 'E': the 70th unused value after the start
    b.number(0x61 - 0x45 + 3); // 'a': 28 unused values on
    b.put(1, 1); // 'a' (code 1)
    b.put(0, 1); // escape
    b.number(5); // repeat once
    b.put(0, 1);
    b.number(4);
    b.put(0, 1);
    b.put('Z', 8);
    b.put(0, 1);
    b.number(4);
    b.put(1, 1);
    return b.out;
}

// Pairs: 0x81 = (0x80, 'c'), 0x80 = ('a', 'b'); escape 0xFF.
const BYTES BTREE = bytes(
    {0x46, 0xFB, 0, 0, 5, 0xFF, 2, 0x80, 'a', 'b', 0x81, 0x80, 'c', 0x81, 'x', 0xFF, 0x80, 0xFF, 0x00});

// Run lengths: a fill of the initial fill byte 0, three literals, a fill of
// four, the fill again, and a nibble run.
const BYTES KPACK = bytes({0x4A, 0xFB, 0, 0, 15, 0x82, 0x03, 'a', 'b', 'c', 0x44, 'z', 0x82, 0xC4, 0x5A, 0x12, 0x30});

struct CASE {
    const char* what;
    BYTES packed;
    BYTES expected;
};

std::vector<CASE> cases()
{
    return {
        {"refpack forms", REFPACK, text("abcdabcdabcdaz")},
        {"refpack offset 1", REFPACKRUN, text("aaaaaaaaaaa")},
        {"huffman", huffstream(0x30, 0xFB), text("aaZ")},
        {"huffman, one sum", huffstream(0x32, 0xFB), bytes({0x61, 0xC2, 0x1C})},
        {"huffman, two sums", huffstream(0x34, 0xFB), bytes({0x61, 0x23, 0x3F})},
        {"huffman, old marker: no sums", huffstream(0x34, 0x32), text("aaZ")},
        {"pairs of pairs", BTREE, bytes({'a', 'b', 'c', 'x', 0x80})},
        {"run lengths", KPACK, cat(bytes({0, 0}), cat(text("abczzzzzz"), bytes({0x5A, 0x51, 0x52, 0x53})))},
    };
}

TEST(Unpack, HandMadeStreams)
{
    for (const CASE& c : cases()) {
        SCOPED_TRACE(c.what);
        BYTES out(c.expected.size() + 4, 0xEE);
        EXPECT_EQ(unpacksize(c.packed.data(), int32_t(c.packed.size())), int32_t(c.expected.size()));
        ASSERT_EQ(unpack(c.packed.data(), int32_t(c.packed.size()), out.data(), int32_t(c.expected.size())),
                  int32_t(c.expected.size()));
        EXPECT_EQ(BYTES(out.begin(), out.begin() + ptrdiff_t(c.expected.size())), c.expected);
        EXPECT_EQ(out[c.expected.size()], 0xEE);
        // Bytes after the end (a file trailer) are not read.
        BYTES trailed = cat(c.packed, text("FCRC\1\2\3\4"));
        EXPECT_EQ(unpack(trailed.data(), int32_t(trailed.size()), out.data(), int32_t(out.size())),
                  int32_t(c.expected.size()));
    }
    // The decoders' size-only mode.
    BYTES h = huffstream(0x30, 0xFB);
    EXPECT_EQ(unhuff(h.data(), 5, nullptr, 0, 0), 3);
    EXPECT_EQ(unrefpack(REFPACK.data(), 5, nullptr, 0, 0), 14);
    EXPECT_EQ(unrefpack(nullptr, 5, nullptr, 0, 1), 0);
    EXPECT_EQ(unkpack(nullptr, 5, nullptr, 0), 0);
}

// Huffman streams built by hand around code tables that reach the longest
// codes the format allows (16 bits), with the escape at the shortest or the
// longest code: long runs of every code, repeats, literals and the end. The
// output is what the stream was built to say; the in-place room must hold it.
struct HUFFPLAN {
    const char* what;
    std::vector<std::vector<int>> bylength; // symbols of lengths 1, 2, ...
    int escape;
};

// With a run first (run > 0): one byte, a run of that many, then literals
// after the escape, each longer than a byte, so the output runs far ahead of
// the input early and the input gains on it after.
BYTES plannedhuff(const HUFFPLAN& plan, int code, uint32_t seed, BYTES& expected, uint32_t run = 0)
{
    // Canonical codes in table order.
    std::vector<std::pair<uint32_t, int>> codes(256, {0, 0});
    std::vector<int> order;
    uint32_t next = 0;
    for (size_t l = 1; l <= plan.bylength.size(); l++) {
        next <<= 1;
        for (int symbol : plan.bylength[l - 1]) {
            codes[size_t(symbol)] = {next++, int(l)};
            order.push_back(symbol);
        }
    }
    std::vector<int> plain;
    for (int symbol : order)
        if (symbol != plan.escape)
            plain.push_back(symbol);
    auto put = [&](BITS& b, int symbol) { b.put(codes[size_t(symbol)].first, codes[size_t(symbol)].second); };
    BITS body;
    expected.clear();
    if (run > 0) {
        put(body, plain[0]);
        expected.push_back(uint8_t(plain[0]));
        put(body, plan.escape);
        body.number(4 + run);
        expected.insert(expected.end(), run, expected.back());
    }
    for (int i = 0; i < 6000; i++) {
        seed = seed * 1103515245u + 12345u;
        uint32_t r = seed >> 8;
        if (run > 0) {
            put(body, plan.escape);
            body.number(4);
            body.put(0, 1);
            body.put(r >> 12 & 0xFF, 8);
            expected.push_back(uint8_t(r >> 12));
        } else if (r % 97 == 0 && !expected.empty()) { // a repeat of the last byte
            put(body, plan.escape);
            body.number(4 + 1 + r % 40);
            expected.insert(expected.end(), 1 + r % 40, expected.back());
        } else if (r % 89 == 0) { // a literal, maybe a byte with no code
            put(body, plan.escape);
            body.number(4);
            body.put(0, 1);
            body.put(r >> 12 & 0xFF, 8);
            expected.push_back(uint8_t(r >> 12));
        } else {
            int symbol = plain[(r >> 4) % plain.size()];
            put(body, symbol);
            expected.push_back(uint8_t(symbol));
        }
    }
    put(body, plan.escape);
    body.number(4);
    body.put(1, 1);
    BITS b;
    b.out = bytes({code, 0xFB});
    b.count = 16;
    b.put(uint32_t(expected.size()), 24);
    b.put(uint32_t(plan.escape), 8);
    for (const auto& l : plan.bylength)
        b.number(uint32_t(l.size()) + 4);
    std::vector<bool> used(256);
    int previous = -1;
    for (int symbol : order) {
        uint32_t k = 0;
        for (int v = previous; v != symbol;) {
            v = (v + 1) & 255;
            k += !used[size_t(v)];
        }
        used[size_t(symbol)] = true;
        previous = symbol;
        b.number(k + 3);
    }
    for (int i = 0; i < body.count; i++)
        b.put(body.out[size_t(i / 8)] >> (7 - i % 8) & 1, 1);
    if (code == 0x34) { // two running sums over the output
        uint8_t s1 = 0, s2 = 0;
        for (auto& e : expected)
            e = s2 = uint8_t(s2 + (s1 = uint8_t(s1 + e)));
    }
    return b.out;
}

TEST(Unpack, HuffmanCodesOfEveryLength)
{
    std::vector<std::vector<int>> deep; // one code of each length, two of 16
    for (int l = 1; l <= 15; l++)
        deep.push_back({'a' + l});
    deep.push_back({'#', '$'});
    std::vector<std::vector<int>> wide(16); // fifteen of 4 bits, then deeper
    for (int i = 0; i < 15; i++)
        wide[3].push_back(0x80 + i);
    for (int l = 5; l <= 15; l++)
        wide[size_t(l - 1)].push_back(l * 3);
    wide[15] = {0xFE, 0xFF};
    std::vector<std::vector<int>> flat(8); // all 256 bytes at 8 bits
    for (int i = 0; i < 256; i++)
        flat[7].push_back(i);
    const HUFFPLAN plans[] = {
        {"escape at 16 bits", deep, '$'},
        {"escape at 1 bit", deep, 'b'},
        {"long tail, escape at 16 bits", wide, 0xFF},
        {"long tail, escape at 4 bits", wide, 0x80},
        {"flat", flat, 0},
    };
    for (const HUFFPLAN& plan : plans)
        for (int code : {0x30, 0x34}) {
            SCOPED_TRACE(std::string(plan.what) + (code == 0x34 ? ", two sums" : ""));
            BYTES expected;
            BYTES packed = plannedhuff(plan, code, 17, expected);
            BYTES out(expected.size());
            ASSERT_EQ(unpack(packed.data(), int32_t(packed.size()), out.data(), int32_t(out.size())),
                      int32_t(expected.size()));
            EXPECT_EQ(out, expected);
            // In place, in the room the measuring pass asks for.
            int32_t room = unpackinplaceroom(packed.data(), int32_t(packed.size()));
            ASSERT_GE(room, int32_t(expected.size()));
            BYTES block(static_cast<size_t>(room));
            std::copy(packed.begin(), packed.end(), block.end() - ptrdiff_t(packed.size()));
            ASSERT_EQ(unpack(block.data() + room - packed.size(), int32_t(packed.size()), block.data(),
                             int32_t(expected.size())),
                      int32_t(expected.size()));
            EXPECT_EQ(BYTES(block.begin(), block.begin() + ptrdiff_t(expected.size())), expected);
            // The same room in one pass; a byte less is refused, never
            // written past the input.
            block.assign(static_cast<size_t>(room), 0);
            std::copy(packed.begin(), packed.end(), block.end() - ptrdiff_t(packed.size()));
            ASSERT_EQ(unpackinplace(block.data(), room, int32_t(packed.size())), int32_t(expected.size()));
            EXPECT_EQ(BYTES(block.begin(), block.begin() + ptrdiff_t(expected.size())), expected);
            block.assign(static_cast<size_t>(room - 1), 0);
            std::copy(packed.begin(), packed.end(), block.end() - ptrdiff_t(packed.size()));
            EXPECT_EQ(unpackinplace(block.data(), room - 1, int32_t(packed.size())), UNPACK_NOROOM);
        }
}

// One pass in place against the measured room, for streams whose output runs
// ahead of the input (the room set by the input) and of each method.
TEST(Unpack, InPlaceInOnePassNeedsTheMeasuredRoom)
{
    std::vector<std::vector<int>> flat(8);
    for (int i = 0; i < 256; i++)
        flat[7].push_back(i);
    struct CASE {
        const char* what;
        BYTES packed;
        BYTES expected;
    };
    std::vector<CASE> cases;
    for (int code : {0x30, 0x32, 0x34})
        for (uint32_t run : {0u, 1u, 3000u, 20000u}) {
            CASE c{"Huffman", {}, {}};
            c.packed = plannedhuff({"flat", flat, 0}, code, 5, c.expected, run);
            cases.push_back(c);
        }
    cases.push_back({"refpack", REFPACK, {}});
    cases.push_back({"pairs", BTREE, {}});
    for (CASE& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(c.packed.size()) + " bytes, code " +
                     std::to_string(c.packed[0]));
        int32_t n = int32_t(c.packed.size());
        int32_t size = unpacksize(c.packed.data(), n);
        BYTES want(static_cast<size_t>(size));
        ASSERT_EQ(unpack(c.packed.data(), n, want.data(), size), size);
        int32_t room = unpackinplaceroom(c.packed.data(), n);
        ASSERT_GE(room, std::max(size, n));
        for (int32_t total : {room, room + 7, room - 1}) {
            if (total < n)
                continue;
            BYTES block(static_cast<size_t>(total), 0xAA);
            std::copy(c.packed.begin(), c.packed.end(), block.end() - n);
            int32_t got = unpackinplace(block.data(), total, n);
            if (total < room) {
                EXPECT_EQ(got, UNPACK_NOROOM) << total;
            } else {
                ASSERT_EQ(got, size) << total;
                EXPECT_EQ(BYTES(block.begin(), block.begin() + size), want) << total;
            }
        }
    }
}

TEST(Unpack, LongHeaders)
{
    // Bit 0: refpack, Huffman and pairs find their size after a 3-byte field;
    // run lengths keep it at offset 2. unpacksize agrees with each.
    BYTES r = REFPACKRUN;
    r[0] = 0x11;
    r.insert(r.begin() + 2, {0, 0, 0});
    BYTES b = BTREE;
    b[0] = 0x47;
    b.insert(b.begin() + 2, {0, 0, 0});
    BYTES oldb = BTREE; // 0x47 with the old marker skips nothing
    oldb[0] = 0x47;
    oldb[1] = 0x32;
    BYTES k = KPACK;
    k[0] = 0x4B;
    for (const BYTES* p : {&r, &b, &oldb, &k}) {
        BYTES out(100);
        int32_t n = unpacksize(p->data(), int32_t(p->size()));
        EXPECT_GT(n, 0);
        EXPECT_EQ(unpack(p->data(), int32_t(p->size()), out.data(), 100), n);
    }
}

TEST(Unpack, BadInputFailsCleanly)
{
    // Every truncation of every stream is refused (the sanitizer build shows
    // that nothing past the end is read).
    for (const CASE& c : cases()) {
        SCOPED_TRACE(c.what);
        for (size_t n = 0; n < c.packed.size(); ++n) {
            BYTES part(c.packed.begin(), c.packed.begin() + ptrdiff_t(n));
            BYTES out(c.expected.size());
            EXPECT_EQ(unpackz(part.data(), int32_t(n), out.data(), int32_t(out.size())), 0) << n << " bytes";
        }
        // Too little room: refused before anything is written.
        BYTES out(c.expected.size() - 1, 0xEE);
        EXPECT_EQ(unpackz(c.packed.data(), int32_t(c.packed.size()), out.data(), int32_t(out.size())), 0);
        EXPECT_EQ(out, BYTES(out.size(), 0xEE));
        // A header that claims more than the data holds.
        BYTES more = c.packed;
        more[c.packed[0] & 1 ? 7 : 4] += 1;
        BYTES room(100);
        EXPECT_EQ(unpackz(more.data(), int32_t(more.size()), room.data(), 100), 0);
    }
    libtestinit();
    BYTES out(100);
    EXPECT_LIBABORT(unpack(REFPACK.data(), 10, out.data(), 100), "unpack - CORRUPT PACKED DATA (10fb)");
    EXPECT_LIBABORT(unpack(REFPACK.data(), int32_t(REFPACK.size()), out.data(), 13),
                    "unpack - NO ROOM TO UNPACK (10fb). 14 BYTES, ROOM FOR 13");

    const std::vector<std::pair<const char*, BYTES>> corrupt = {
        {"match before the start", bytes({0x10, 0xFB, 0, 0, 4, 0x05, 0x01, 'a', 0xFC})},
        {"pairs that contain themselves",
         bytes({0x46, 0xFB, 0, 0, 2, 0xFF, 2, 0x80, 0x81, 'a', 0x81, 0x80, 'b', 0x80, 0xFF, 0})},
        {"a pair holding the escape", bytes({0x46, 0xFB, 0, 0, 2, 0xFF, 1, 0x80, 0xFF, 'a', 0x80, 0xFF, 0})},
        {"a nibble run of none", bytes({0x4A, 0xFB, 0, 0, 1, 0xC0, 'a'})},
        {"a run past the size", bytes({0x4A, 0xFB, 0, 0, 2, 0x43, 'a'})},
        {"pairs past the end", bytes({0x46, 0xFB, 0, 0, 2, 0xFF, 9, 0x80, 'a'})},
    };
    for (const auto& [what, p] : corrupt)
        EXPECT_EQ(unpackz(p.data(), int32_t(p.size()), out.data(), 100), 0) << what;

    // Huffman code spaces that never fill, or overflow.
    for (uint32_t first : {1u, 3u}) {
        BITS b;
        b.out = bytes({0x30, 0xFB});
        b.count = 16;
        b.put(1, 24);
        b.put(0, 8);
        for (int l = 0; l < 20; ++l)
            b.number(l == 0 ? first + 4 : 4);
        EXPECT_EQ(unpackz(b.out.data(), int32_t(b.out.size()), out.data(), 100), 0) << first;
    }
    // A repeat with nothing before it.
    BITS b;
    b.out = bytes({0x30, 0xFB});
    b.count = 16;
    b.put(1, 24);
    b.put('E', 8);
    b.number(6);
    b.number(0x45 + 4);
    b.number(28 + 3);
    b.put(0, 1);
    b.number(5);
    EXPECT_EQ(unpackz(b.out.data(), int32_t(b.out.size()), out.data(), 100), 0);
}

TEST(Unpack, HeaderDispatch)
{
    libtestinit();
    BYTES out(100, 0xEE);
    // Not packed: nothing happens.
    BYTES plain = text("Hello, world");
    EXPECT_EQ(unpack(plain.data(), int32_t(plain.size()), out.data(), 100), 0);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(unpacksize(plain.data(), int32_t(plain.size())), 0);
    EXPECT_EQ(unpacksize(REFPACK.data(), 4), 0); // too short to hold a size
    // The marker 0x32 is accepted too.
    BYTES old = REFPACKRUN;
    old[1] = 0x32;
    EXPECT_EQ(unpack(old.data(), int32_t(old.size()), out.data(), 100), 11);
    // A pack marker with a code of no compressor.
    BYTES odd = bytes({0x12, 0xFB, 0, 0, 1, 0});
    EXPECT_EQ(unpackz(odd.data(), 6, out.data(), 100), 0);
    EXPECT_LIBABORT(unpack(odd.data(), 6, out.data(), 100), "unpack - INVALID PACK CODE (12fb)");
    EXPECT_LIBABORT(unpacksize(odd.data(), 6), "unpacksize - INVALID PACK CODE (12fb)");
}

TEST(Unpack, SizeOfPackedDataInAnOpenFile)
{
    memtestinit();
    SCRATCHDRIVE disk;
    disk.put("MIX.DAT", cat(text("0123456789"), cat(REFPACK, text("tail"))));
    int32_t h, offset, length;
    ASSERT_NE(openhandle("MIX.DAT", &h, &offset, &length), 0);
    EXPECT_EQ(unpackhandlesizea(h, 10, int32_t(REFPACK.size())), 14);
    char c;
    EXPECT_EQ(readhandle(h, &c, 1), 1);
    EXPECT_EQ(c, REFPACK[0]); // left at the offset
    EXPECT_EQ(unpackhandlesizea(h, 0, 10), 10); // not packed: its own length
    EXPECT_EQ(unpackhandlesizea(h, 1000, 10), 0); // nothing to read
    closehandle(h);
}

class LoadPack : public ::testing::Test {
protected:
    void SetUp() override { memtestinit(); }
    SCRATCHDRIVE disk;
};

TEST_F(LoadPack, UnpacksInItsOwnBlock)
{
    for (const CASE& c : cases()) {
        SCOPED_TRACE(c.what);
        disk.put("PACKED.POG", c.packed);
        for (uint32_t flags : {0u, MB_HIGH, MB_RELOCATABLE}) {
            MEMBLOCK* b = loadpackblock("packed.pog", flags);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(getblocklen(b), int32_t(c.expected.size()));
            EXPECT_EQ(BYTES(getblockadr(b), getblockadr(b) + getblocklen(b)), c.expected);
            EXPECT_EQ(std::string(getblockname(b)), "packed.pog");
            EXPECT_EQ(getblocktype(b) & MB_RELOCATABLE, flags & MB_RELOCATABLE);
            purgememblock(b);
        }
    }
    // Not packed: as loaded.
    disk.put("PLAIN.DAT", "plain bytes");
    void* a = loadpackadr("PLAIN.DAT", 0);
    EXPECT_EQ(std::string(static_cast<char*>(a), 11), "plain bytes");
}

// With no room for a second block beside the packed one, the file unpacks in
// place in its own block.
TEST_F(LoadPack, UnpacksInPlaceWhenMemoryIsShort)
{
    std::vector<std::vector<int>> flat(8);
    for (int i = 0; i < 256; i++)
        flat[7].push_back(i);
    // An even stream, and one whose output runs so far ahead early that the
    // first pass in place stops and the file is read again and measured.
    for (uint32_t run : {0u, 20000u}) {
        SCOPED_TRACE("run of " + std::to_string(run));
        BYTES expected;
        BYTES packed = plannedhuff({"flat", flat, 0}, 0x30, 3, expected, run);
        disk.put("PACKED.POG", packed);
        int32_t room = unpackinplaceroom(packed.data(), int32_t(packed.size()));
        if (run > 0) {
            ASSERT_GT(room, int32_t(expected.size()) + 1024);
        }
        // Leave room for the in-place block and a little more, not for both.
        int32_t spare = std::max<int32_t>(room, int32_t(expected.size()) + 1024) + 256;
        // Fill every region of memory, then free one hole of the spare size.
        std::vector<MEMBLOCK*> fillers;
        while (largestunused() > spare + 64) {
            fillers.push_back(reservememblockz("filler", largestunused() - spare, 0));
            ASSERT_NE(fillers.back(), nullptr);
        }
        MEMBLOCK* hole = nullptr;
        while (largestunused() >= 64) {
            fillers.push_back(reservememblockz("filler", largestunused(), 0));
            ASSERT_NE(fillers.back(), nullptr);
            if (!hole)
                hole = fillers.back();
        }
        ASSERT_GE(getblocklen(hole), spare - 256);
        fillers.erase(std::find(fillers.begin(), fillers.end(), hole));
        purgememblock(hole);
        ASSERT_LT(largestunused(), int32_t(packed.size() + expected.size()));
        MEMBLOCK* b = loadpackblock("packed.pog", 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(BYTES(getblockadr(b), getblockadr(b) + getblocklen(b)), expected);
        purgememblock(b);
        for (MEMBLOCK* f : fillers)
            purgememblock(f);
    }
}

TEST_F(LoadPack, FailuresLeaveNoBlock)
{
    BYTES corrupt = REFPACK;
    corrupt.pop_back();
    corrupt.pop_back();
    disk.put("BAD.POG", corrupt);
    EXPECT_EQ(loadpackblockz("BAD.POG", 0), nullptr);
    EXPECT_EQ(findnamedmemblock("BAD.POG"), nullptr);
    EXPECT_LIBABORT(loadpackblock("BAD.POG", 0), "loadpackblocka - CORRUPT PACKED FILE BAD.POG");
    disk.put("ODD.POG", bytes({0x12, 0xFB, 0, 0, 1, 0}));
    EXPECT_EQ(loadpackblockz("ODD.POG", 0), nullptr);
    EXPECT_LIBABORT(loadpackblock("ODD.POG", 0), "unpacksize - INVALID PACK CODE (12fb)");
    EXPECT_EQ(findnamedmemblock("ODD.POG"), nullptr);
    // Packed nothing: as an empty file.
    disk.put("NONE.POG", bytes({0x4A, 0xFB, 0, 0, 0}));
    EXPECT_EQ(loadpackblock("NONE.POG", 0), nullptr);
    EXPECT_EQ(findnamedmemblock("NONE.POG"), nullptr);

    // A file that unpacks to more than memory holds.
    memtestinit(1u << 20, 600u << 10);
    BYTES huge = bytes({0x4A, 0xFB, 0x30, 0x10, 0xB0}); // 50,000 x 63 bytes
    for (int i = 0; i < 50000; ++i)
        huge.push_back(0xBF); // fills of 63
    disk.put("HUGE.POG", huge);
    EXPECT_EQ(loadpackblockz("HUGE.POG", 0), nullptr);
    EXPECT_EQ(findnamedmemblock("HUGE.POG"), nullptr);
    EXPECT_LIBABORT(loadpackblock("HUGE.POG", 0), "loadpackblocka -- INSUFFICIENT MEMORY TO UNPACK FILE.");
    EXPECT_EQ(findnamedmemblock("HUGE.POG"), nullptr);
}

} // namespace

} // namespace kova
