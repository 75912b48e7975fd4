/*
 * Checks the CRC in three ways: against a bitwise loop, against crcmod where Python has it, and
 * through the block functions that rely on it. The first two share one set of sample inputs. The
 * block tests build data with a right, wrong or absent trailer, then look at it in memory or write
 * it to a scratch drive and load it back through the library callback, which the fixture installs
 * first.
 */
#include "lib/sys/crc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"

namespace kova {

namespace {

namespace fs = std::filesystem;

// Six fixed inputs and 60 random ones: the first 20 of those are 0 to 7 bytes long, around the
// four-byte step, the rest up to 4999. The fixed seed gives the same bytes on each run, so a
// failing sample number can be looked up again.
std::vector<std::vector<uint8_t>> samples()
{
    std::vector<std::vector<uint8_t>> s;
    s.push_back({});
    s.push_back({0});
    s.push_back({0xFF});
    std::string digits = "123456789";
    s.emplace_back(digits.begin(), digits.end());
    s.push_back(std::vector<uint8_t>(1000, 0));
    s.push_back(std::vector<uint8_t>(1001, 0xFF));
    std::mt19937 rng(1996);
    for (int i = 0; i < 60; ++i) {
        std::vector<uint8_t> v(rng() % (i < 20 ? 8 : 5000));
        for (uint8_t& b : v)
            b = uint8_t(rng());
        s.push_back(v);
    }
    return s;
}

// Bit by bit, straight from the definition.
uint32_t reference(const std::vector<uint8_t>& v)
{
    // The start value is written out here, so a change to CRC16START shows as a mismatch.
    uint32_t crc = 0xFBC7;
    for (uint8_t b : v) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

TEST(Crc16, KnownValues)
{
    EXPECT_EQ(crc16(nullptr, 0), 0xFBC7u);
    EXPECT_EQ(crc16("x", 0), 0xFBC7u);
    EXPECT_EQ(crc16("x", -5), 0xFBC7u);
    for (const auto& v : samples())
        EXPECT_EQ(crc16(v.data(), int32_t(v.size())), reference(v)) << "length " << v.size();
    // Every alignment and every tail length of the four-byte steps.
    std::vector<uint8_t> v(64);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint8_t(i * 37 + 11);
    // The start shifts the address by 0 to 3 bytes, and n runs from 0 to whatever is left of the
    // 64.
    for (size_t start = 0; start < 4; ++start)
        for (size_t n = 0; n + start <= v.size(); ++n) {
            std::vector<uint8_t> part(v.begin() + ptrdiff_t(start), v.begin() + ptrdiff_t(start + n));
            ASSERT_EQ(crc16(v.data() + start, int32_t(n)), reference(part));
        }
}

// A stock implementation outside the project: Debian's crcmod.
TEST(Crc16, AgreesWithCrcmod)
{
    if (std::system("/usr/bin/python3 -c 'import crcmod' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 has no crcmod";
    // The process id keeps test runs at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("crc16_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto s = samples();
    {
        // The scope closes both streams, which flushes them before Python opens the files.
        std::ofstream in(dir / "in.txt");
        for (const auto& v : s) {
            for (uint8_t b : v) {
                char hex[3];
                // Two digits and the end mark. An empty sample becomes an empty line, which Python
                // reads as no bytes, so the output still has one number for each sample.
                std::snprintf(hex, sizeof hex, "%02x", b);
                in << hex;
            }
            in << "\n";
        }
        // crcmod takes the polynomial with its x^16 term in normal order and
        // reflects it itself; the initial value is the CRC of nothing.
        std::ofstream py(dir / "crc.py");
        py << "import sys, crcmod\n"
              "f = crcmod.mkCrcFun(0x18005, initCrc=0xFBC7, rev=True, xorOut=0)\n"
              "for line in open(sys.argv[1]):\n"
              "    print(f(bytes.fromhex(line.strip())))\n";
    }
    std::string cmd = "/usr/bin/python3 " + (dir / "crc.py").string() + " " + (dir / "in.txt").string() + " > " +
        (dir / "out.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream out(dir / "out.txt");
    size_t n = 0;
    for (uint32_t want; out >> want; ++n) {
        ASSERT_LT(n, s.size());
        EXPECT_EQ(crc16(s[n].data(), int32_t(s[n].size())), want) << "sample " << n << ", length " << s[n].size();
    }
    // Catches output that ends early, which the loop alone would let pass.
    EXPECT_EQ(n, s.size());
    fs::remove_all(dir);
}

// A block with the given bytes and, optionally, a "CRCF" trailer (stored
// CRC adjusted by 'delta').
MEMBLOCK* block(const std::vector<uint8_t>& data, bool trailer, uint32_t delta = 0)
{
    std::vector<uint8_t> v = data;
    if (trailer) {
        v.insert(v.end(), {'C', 'R', 'C', 'F', 0, 0, 0, 0, 0, 0, 0, 0});
        // The CRC covers the data without its trailer and goes into the last four bytes; a delta
        // of 1 makes it wrong in the lowest bits, 0x10000 in the upper half.
        putle32(v.data() + v.size() - 4, crc16(data.data(), int32_t(data.size())) + delta);
    }
    // Asks for at least one byte, then sets the true length, so the reserve call never gets 0.
    MEMBLOCK* b = reservememblock("crctest", int32_t(std::max<size_t>(v.size(), 1)), 0);
    resizememblock(b, int32_t(v.size()));
    std::copy(v.begin(), v.end(), getblockadr(b));
    return b;
}

class CrcLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        memtestinit();
        // Without the callback the loader would return blocks unchecked and with their trailers.
        initloadfilecallback();
    }
};

TEST_F(CrcLoad, TrailerDetectionAndCheck)
{
    std::vector<uint8_t> data = {1, 2, 3, 4, 5};
    EXPECT_EQ(iscrcblock(block(data, true)), 1);
    EXPECT_EQ(checkcrcblock(block(data, true)), 1);
    EXPECT_EQ(checkcrcblock(block(data, true, 1)), 0);
    EXPECT_EQ(checkcrcblock(block(data, true, 0x10000)), 0); // the upper half counts too
    EXPECT_EQ(iscrcblock(block(data, false)), 0);
    EXPECT_EQ(checkcrcblock(block(data, false)), 1);
    // Exactly 12 bytes: an empty data part, whose CRC is the start value.
    MEMBLOCK* only = block({}, true);
    EXPECT_EQ(iscrcblock(only), 1);
    EXPECT_EQ(getle32(getblockadr(only) + 8), 0xFBC7u);
    EXPECT_EQ(checkcrcblock(only), 1);
    // 11 bytes never have one.
    std::vector<uint8_t> eleven = {'C', 'R', 'C', 'F', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(iscrcblock(block(eleven, false)), 0);
}

TEST_F(CrcLoad, TheLibraryCallbackChecksAndCutsTheTrailer)
{
    SCRATCHDRIVE disk;
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i ^ (i >> 3));
    MEMBLOCK* good = block(data, true);
    disk.put("GOOD.DAT", std::vector<uint8_t>(getblockadr(good), getblockadr(good) + getblocklen(good)));
    MEMBLOCK* bad = block(data, true, 1);
    disk.put("BAD.DAT", std::vector<uint8_t>(getblockadr(bad), getblockadr(bad) + getblocklen(bad)));
    disk.put("PLAIN.DAT", data);

    MEMBLOCK* b = loadfileblock("GOOD.DAT", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(getblocklen(b), 3000); // 12 bytes shorter than the file
    // The loader notes the size before the callback cuts the trailer, hence 3012 here against 3000
    // in the block.
    EXPECT_EQ(loadfilesize, 3012);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), getblockadr(b)));

    EXPECT_EQ(getblocklen(loadfileblock("PLAIN.DAT", 0)), 3000);
    EXPECT_EQ(loadfileblockz("BAD.DAT", 0), nullptr);
    EXPECT_EQ(findnamedmemblock("BAD.DAT"), nullptr); // freed
    try {
        loadfileblock("BAD.DAT", 0);
        ADD_FAILURE() << "no abort";
    } catch (const LIBABORT& a) {
        // The numbers are printed as hex without padding; the stored CRC is one above the computed
        // one, from the delta of 1.
        char want[200];
        std::snprintf(
            want, sizeof want,
            "loadfile - CRC FOR FILE 'BAD.DAT' DOES NOT MATCH CALCULATION.\nfilelen 3012, crcfile %lx,crccalc %lx\n",
            (unsigned long)(crc16(data.data(), 3000) + 1), (unsigned long)crc16(data.data(), 3000));
        EXPECT_EQ(a.text, want);
        EXPECT_EQ(a.file, "cmn\\loadcall");
    }

    // From here on a file without a trailer is refused, while one with a matching trailer still
    // loads.
    crcrequired = 1;
    EXPECT_EQ(loadfileblockz("PLAIN.DAT", 0), nullptr);
    EXPECT_LIBABORT(loadfileblock("PLAIN.DAT", 0),
                    "loadfile - REQUIRED CRC NOT FOUND FOR FILE 'PLAIN.DAT'. filelen 3000");
    EXPECT_NE(loadfileblock("GOOD.DAT", 0), nullptr);
    crcresize = 4;
    // Only 4 of the 12 trailer bytes are cut: 3012 - 4 = 3008.
    EXPECT_EQ(getblocklen(loadfileblock("GOOD.DAT", 0)), 3008);
    // A load that already failed passes through as null, without an abort even though the flag is
    // set.
    EXPECT_EQ(qzkloadfilecallback(nullptr, "X", 0, 1), nullptr);
}

} // namespace

} // namespace kova
