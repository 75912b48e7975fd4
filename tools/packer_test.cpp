// Round trips: the packers write, the game's unpackers read, bytes equal.
#include "tools/packer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lib/sys/file.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/unpack.h"

namespace kova {

namespace {

// The standard fixes the output of std::mt19937, so a seed gives the same bytes on any platform
// and a failure can be repeated.
BYTES randombytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    BYTES v(n);
    for (uint8_t& b : v)
        b = uint8_t(rng());
    return v;
}

// Strings random words together until there are at least n bytes, then cuts to exactly n, so the
// last word may be broken off. The modulus 14 must match the number of words in the list.
BYTES textbytes(size_t n)
{
    static const char* words[] = {"the ", "ball ",    "is ",    "passed ", "wide ", "to ",      "Kovacs, ",
                                  "who ", "shoots! ", "GOAL. ", "corner ", "kick ", "referee ", "whistle\r\n"};
    std::mt19937 rng(7);
    BYTES v;
    while (v.size() < n) {
        const char* w = words[rng() % 14];
        v.insert(v.end(), w, w + std::char_traits<char>::length(w));
    }
    v.resize(n);
    return v;
}

struct INPUT {
    const char* what;
    BYTES data;
};

// Built afresh from fixed seeds on each call, so the tests see the same data in whatever order
// they run. The compressible-then-not case must stay last, because PackedFilesLoadUnpackedInPlace
// fetches it with back().
std::vector<INPUT> inputs()
{
    std::vector<INPUT> in;
    in.push_back({"empty", {}});
    in.push_back({"one zero", {0}});
    in.push_back({"one 0xFF", {0xFF}});
    in.push_back({"two", {1, 2}});
    in.push_back({"three equal", {9, 9, 9}});
    BYTES every(256);
    for (int i = 0; i < 256; ++i)
        every[size_t(i)] = uint8_t(i);
    in.push_back({"every byte once", every});
    in.push_back({"random, does not compress", randombytes(40000, 1)});
    in.push_back({"text", textbytes(30000)});
    BYTES mixed = textbytes(30000);
    // The blocks start at 0, 9000 and 18000 in the finished data, since each insertion lands
    // beyond the earlier blocks and does not shift them.
    for (int k = 0; k < 3; ++k)
        mixed.insert(mixed.begin() + 9000 * k, every.begin(), every.end());
    in.push_back({"text with every byte value", mixed});
    in.push_back({"long runs", BYTES(5000, 0x41)});
    BYTES runs;
    // Lengths climb from 1 to 70 and start again at i = 70. The value steps by 3, so neighbouring
    // runs differ and do not merge.
    for (int i = 0; i < 300; ++i)
        runs.insert(runs.end(), size_t(1 + i % 70), uint8_t(i * 3));
    in.push_back({"runs of every length", runs});
    BYTES ramp(20000);
    // The slope changes every 1,000 bytes: values first repeat three times (i / 3), from 2,000
    // they rise by one a byte, and from 5,000 by two.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i * (i / 1000 + 1) / 3);
    in.push_back({"ramps", ramp});
    BYTES nibbles(4000);
    // 7 is odd, so i * 7 passes through all 16 low nibbles before repeating: 0x30, 0x37, 0x3E,
    // 0x35 and so on.
    for (size_t i = 0; i < nibbles.size(); ++i)
        nibbles[i] = uint8_t(0x30 | ((i * 7) & 15));
    in.push_back({"nibbles", nibbles});
    // Packs well, then not at all: the output would catch up with the input
    // if the packed bytes had only 1,024 bytes of room behind them.
    BYTES tail(32768, 0);
    BYTES noise = randombytes(200000, 2);
    tail.insert(tail.end(), noise.begin(), noise.end());
    in.push_back({"compressible, then not", tail});
    return in;
}

const int CODES[] = {0x10, 0x11, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x46, 0x47, 0x4A, 0x4B};

TEST(PackRoundTrip, EveryCodeEveryInput)
{
    libtestinit();
    for (const INPUT& in : inputs()) {
        for (int code : CODES) {
            for (uint8_t marker : {uint8_t(0xFB), uint8_t(0x32)}) {
                SCOPED_TRACE(std::string(in.what) + ", code " + std::to_string(code) + ", marker " +
                             std::to_string(marker));
                BYTES packed = PACK_pack(code, in.data, marker);
                // Even an empty input needs the code, the marker and a 3-byte size. This is an
                // ASSERT because the next checks index into the stream.
                ASSERT_GE(packed.size(), 5u);
                EXPECT_EQ(packed[0], code);
                EXPECT_EQ(packed[1], marker);
                int32_t n = int32_t(in.data.size());
                EXPECT_EQ(unpacksize(packed.data(), int32_t(packed.size())), n);
                // One spare byte gives even the empty input a buffer with storage, while the
                // unpacker is told it has n bytes. It is dropped before the compare, which covers
                // length as well as content.
                BYTES out(in.data.size() + 1, 0xEE);
                ASSERT_EQ(unpack(packed.data(), int32_t(packed.size()), out.data(), n), n);
                out.pop_back();
                ASSERT_TRUE(out == in.data);
                int32_t room = unpackinplaceroom(packed.data(), int32_t(packed.size()));
                EXPECT_GE(room, n);
            }
        }
    }
}

TEST(PackRoundTrip, PackersCompress)
{
    BYTES text = textbytes(30000);
    // The limit is 18,000 bytes for the 30,000 of text.
    for (int code : {0x10, 0x30, 0x46})
        EXPECT_LT(PACK_pack(code, text).size(), text.size() * 6 / 10) << code;
    // Pairs take rare bytes as codes when no byte value is free.
    BYTES every(256);
    for (int i = 0; i < 256; ++i)
        every[size_t(i)] = uint8_t(i);
    text.insert(text.end(), every.begin(), every.end());
    EXPECT_LT(PACK_pack(0x46, text).size(), text.size() * 6 / 10);
    BYTES ramp(30000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i * 3);
    EXPECT_LT(PACK_pack(0x32, ramp).size(), 200u); // differences of a ramp are one value
    EXPECT_LT(PACK_pack(0x34, ramp).size(), 200u);
    EXPECT_LT(PACK_pack(0x4A, BYTES(30000, 7)).size(), 1100u);
    EXPECT_THROW(PACK_pack(0x10, BYTES(PACK_MAXSIZE + 1)), std::length_error);
    EXPECT_THROW(PACK_pack(0x20, BYTES(1)), std::invalid_argument);
}

// Damaged streams are refused without reading outside them (the sanitizer
// build checks the "without").
TEST(PackRoundTrip, DamagedStreamsFailCleanly)
{
    libtestinit();
    BYTES text = textbytes(1500);
    std::mt19937 rng(11);
    for (int code : CODES) {
        SCOPED_TRACE(code);
        BYTES packed = PACK_pack(code, text);
        BYTES out(text.size());
        // Cuts the stream at every length short of the whole, from 0 up. Each cut must return 0,
        // even one that lacks just the last byte.
        for (size_t n = 0; n < packed.size(); ++n)
            ASSERT_EQ(unpackz(packed.data(), int32_t(n), out.data(), int32_t(out.size())), 0) << n << " bytes";
        for (int i = 0; i < 300; ++i) {
            BYTES bad = packed;
            // The index starts at 2, so code and marker survive and the damage falls on the sizes
            // or the packed data. The XOR value is 1 to 255, never 0, so the byte really changes.
            bad[2 + rng() % (bad.size() - 2)] ^= uint8_t(1 + rng() % 255);
            BYTES room(text.size() + 64);
            int32_t r = unpackz(bad.data(), int32_t(bad.size()), room.data(), int32_t(room.size()));
            // Damage may still decode to something, so the content is not compared; the result
            // must just lie between 0 and the room given.
            EXPECT_GE(r, 0);
            EXPECT_LE(r, int32_t(room.size()));
            // The result does not matter here: the call is made so that measuring runs over
            // damaged data too.
            unpackinplaceroom(bad.data(), int32_t(bad.size()));
        }
    }
}

// Unpacked in place with no more than the room measured for it: the packed
// bytes at the end of the buffer, the output from its start catching up with
// them. The decoders' wide stores must never reach input not yet read.
TEST(PackRoundTrip, EveryCodeUnpacksInTheRoomItMeasures)
{
    libtestinit();
    for (const INPUT& in : inputs()) {
        if (in.data.empty())
            continue;
        for (int code : CODES) {
            SCOPED_TRACE(std::string(in.what) + ", code " + std::to_string(code));
            BYTES packed = PACK_pack(code, in.data);
            int32_t room = unpackinplaceroom(packed.data(), int32_t(packed.size()));
            // Must hold before the pointer below is formed: with less room than packed bytes, it
            // would lie ahead of the buffer.
            ASSERT_GE(room, int32_t(packed.size()));
            BYTES buffer(static_cast<size_t>(room));
            uint8_t* at = buffer.data() + buffer.size() - packed.size();
            std::copy(packed.begin(), packed.end(), at);
            int32_t n = int32_t(in.data.size());
            // Source and destination share one buffer of exactly the measured room, so a
            // measurement that is too small shows up as wrong output or a write past the end.
            ASSERT_EQ(unpack(at, int32_t(packed.size()), buffer.data(), room), n);
            ASSERT_TRUE(std::equal(in.data.begin(), in.data.end(), buffer.begin()));
        }
    }
}

TEST(PackRoundTrip, PackedFilesLoadUnpackedInPlace)
{
    memtestinit();
    SCRATCHDRIVE disk;
    for (const INPUT& in : inputs()) {
        if (in.data.empty())
            continue;
        for (int code : {0x10, 0x30, 0x34, 0x46, 0x4A}) {
            SCOPED_TRACE(std::string(in.what) + ", code " + std::to_string(code));
            BYTES packed = PACK_pack(code, in.data);
            disk.put("FEDATA/LANG000.POG", packed);
            MEMBLOCK* b = loadpackblock("FEDATA\\LANG000.POG", 0);
            ASSERT_NE(b, nullptr);
            // The block must end up at the unpacked length, not at the larger room that unpacking
            // in place may have needed.
            ASSERT_EQ(getblocklen(b), int32_t(in.data.size()));
            ASSERT_TRUE(std::equal(in.data.begin(), in.data.end(), getblockadr(b)));
            purgememblock(b);
        }
    }
    // The case that needs more than 1,024 bytes of room: this is why the
    // loader measures the room it needs.
    const INPUT hard = inputs().back();
    // The input is 32,768 zeros and 200,000 random bytes, so the measured room must exceed 232,768
    // + 1,024 = 233,792.
    for (int code : {0x10, 0x30}) {
        BYTES packed = PACK_pack(code, hard.data);
        EXPECT_GT(unpackinplaceroom(packed.data(), int32_t(packed.size())), int32_t(hard.data.size()) + 1024) << code;
    }
}

} // namespace

} // namespace kova
