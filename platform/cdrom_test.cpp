#include "platform/cdrom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"
#include "platform/linmem.h"

namespace kova {

namespace {

namespace fs = std::filesystem;
using BYTES = std::vector<uint8_t>;

// These areas must not overlap: the header starts at linear 0x10000, names and records at 0x11000,
// and the buffer fills 0x20000 to 0x2FFFF.
constexpr uint16_t REQSEG = 0x1000; // request header
constexpr uint16_t BUFSEG = 0x2000; // transfer buffer (64 KB)
constexpr uint16_t PATHSEG = 0x1100; // names and records

uint8_t* real(uint16_t seg, uint16_t off = 0) { return static_cast<uint8_t*>(realptr(seg, off)); }
uint32_t le32(const uint8_t* p)
{
    // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
    // not fit in an int. Reading bytewise also allows the unaligned offsets in records and
    // headers.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The i / 251 term keeps sectors distinguishable. Without it the bytes would repeat every 256 and
// every 2,048-byte sector would look alike; with seed 1, byte 0 is 13 but byte 2048 is 21.
BYTES pattern(size_t n, int seed)
{
    BYTES b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + size_t(seed) * 13 + i / 251);
    return b;
}

struct Disc : ::testing::Test {
    fs::path root;

    void SetUp() override
    {
        platform_setmemory(8u << 20, 600u << 10);
        // The process id keeps parallel runs apart, and removing the tree first clears what an
        // aborted run with the same id left behind.
        root = fs::temp_directory_path() / ("kova_cdrom_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "video");
        put("video/logo.tgv", pattern(5000, 1));
        put("README.TXT", pattern(10, 2));
        put("a long name.txt", pattern(3, 3)); // not a DOS name: invisible
        cdrom_setdisc(3, root.c_str());
    }
    void TearDown() override { fs::remove_all(root); }
    // Truncates, so a second call for the same path replaces both content and length. The stream
    // closes on return, so the bytes are on the host before the next request. The parent directory
    // must already exist.
    void put(const std::string& path, const BYTES& b)
    {
        std::ofstream f(root / path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }

    RMREGS int2f(uint16_t ax, uint16_t cx = 0, uint16_t es = 0, uint16_t bx = 0, uint16_t si = 0, uint16_t di = 0)
    {
        // Flags start at zero, so a carry seen afterwards was set by the call itself.
        RMREGS r{};
        r.eax = ax;
        r.ecx = cx;
        r.es = es;
        r.ebx = bx;
        r.esi = si;
        r.edi = di;
        cdrom_int2f(r);
        return r;
    }
    // 150Fh: true and the extent, or false.
    bool entry(const char* path, uint32_t* sector, uint32_t* size, std::string* name = nullptr)
    {
        std::strcpy(reinterpret_cast<char*>(real(PATHSEG)), path);
        // CL = 3 selects the drive. The path sits at offset 0 and the record buffer at 0x100 of
        // the same segment, so a path must stay under 256 bytes with its terminator.
        RMREGS r = int2f(0x150F, 0x0103, PATHSEG, 0, PATHSEG, 0x100);
        if (r.flags & RMFLAG_CARRY)
            return false;
        // ISO 9660 record offsets: the little-endian extent is at 2, the length in bytes at 10,
        // the name's length at 32 and the name, without a terminator, at 33.
        const uint8_t* rec = real(PATHSEG, 0x100);
        *sector = le32(rec + 2);
        *size = le32(rec + 10);
        if (name)
            *name = std::string(reinterpret_cast<const char*>(rec + 33), rec[32]);
        return true;
    }
    // A device request; the status word.
    uint16_t devreq(int command, uint32_t sector, uint16_t count, uint16_t* delivered = nullptr)
    {
        // Header fields filled here: length at 0, command at 2, buffer offset and segment at 14
        // and 16, sector count at 18, first sector at 20. The driver writes its status at 3 and
        // the delivered count back over 18.
        uint8_t* h = real(REQSEG);
        std::memset(h, 0, 27);
        h[0] = 27;
        h[2] = uint8_t(command);
        if (command == CDROM_READLONG) {
            h[16] = uint8_t(BUFSEG & 0xFF);
            h[17] = uint8_t(BUFSEG >> 8);
        }
        h[18] = uint8_t(count);
        h[19] = uint8_t(count >> 8);
        std::memcpy(h + 20, &sector, 4);
        RMREGS r = int2f(0x1510, 3, REQSEG, 0);
        // A refused request still returns with carry clear; the failure shows only in the status
        // word.
        EXPECT_FALSE(r.flags & RMFLAG_CARRY);
        if (delivered)
            *delivered = le16(h + 18);
        return le16(h + 3);
    }
};

TEST_F(Disc, DriveCheckAndInstallation)
{
    RMREGS r = int2f(0x150B, 3);
    EXPECT_NE(r.eax & 0xFFFF, 0u);
    EXPECT_EQ(r.ebx & 0xFFFF, CDROM_SIGNATURE);
    r = int2f(0x150B, 2);
    EXPECT_EQ(r.eax & 0xFFFF, 0u);
    r = int2f(0x1500);
    EXPECT_EQ(r.ebx & 0xFFFF, 1u);
    EXPECT_EQ(r.ecx & 0xFFFF, 3u);

    cdrom_setdisc(-1, "");
    r = int2f(0x150B, 3);
    // Reuses the register image of the call before, which must have come back with AX = 150Bh and
    // CX = 3. The marker in BX would be overwritten by the signature if the drive still answered.
    r.ebx = 0x1234;
    cdrom_int2f(r);
    EXPECT_EQ(r.ebx, 0x1234u) << "without the extensions nobody answers";
    r = int2f(0x1500);
    EXPECT_EQ(r.ebx & 0xFFFF, 0u);
}

TEST_F(Disc, DirectoryEntriesAndSectorReads)
{
    uint32_t sector = 0, size = 0;
    std::string name;
    ASSERT_TRUE(entry("\\VIDEO\\LOGO.TGV", &sector, &size, &name));
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(name, "LOGO.TGV;1");
    EXPECT_GE(sector, CDROM_FIRSTEXTENT);
    uint32_t s2, z2;
    ASSERT_TRUE(entry("/video\\logo.tgv", &s2, &z2)) << "either separator, any case";
    EXPECT_EQ(s2, sector);
    EXPECT_FALSE(entry("\\A LONG NAME.TXT", &s2, &z2));
    EXPECT_FALSE(entry("\\VIDEO\\NONE.TGV", &s2, &z2));
    EXPECT_FALSE(entry("\\..\\VIDEO\\LOGO.TGV", &s2, &z2));

    // The whole file and the zero padding of its last sector.
    uint16_t got = 0;
    // 5,000 bytes need three sectors, 6,144 bytes, which leaves 1,144 bytes of padding to check.
    EXPECT_EQ(devreq(CDROM_READLONG, sector, 3, &got), CDROM_STATUSDONE);
    EXPECT_EQ(got, 3);
    BYTES want = pattern(5000, 1);
    EXPECT_EQ(std::memcmp(real(BUFSEG), want.data(), 5000), 0);
    for (int i = 5000; i < 6144; ++i)
        ASSERT_EQ(real(BUFSEG)[i], 0) << i;
    // The second sector alone.
    EXPECT_EQ(devreq(CDROM_READLONG, sector + 1, 1), CDROM_STATUSDONE);
    EXPECT_EQ(std::memcmp(real(BUFSEG), want.data() + 2048, 2048), 0);
    EXPECT_EQ(cdrom_stats().lastsector, sector + 1);

    // Past the end of the volume.
    uint16_t st = devreq(CDROM_READLONG, cdrom_volumesize(), 1, &got);
    EXPECT_EQ(st, CDROM_STATUSDONE | CDROM_STATUSERROR | CDROMERR_SECTORNOTFOUND);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(devreq(CDROM_SEEK, sector, 0), CDROM_STATUSDONE);
    EXPECT_EQ(devreq(CDROM_READPREFETCH, sector, 4), CDROM_STATUSDONE);
    EXPECT_EQ(devreq(99, 0, 0) & 0xFF, CDROMERR_UNKNOWNCOMMAND);
    // A transfer that would leave real-mode memory is refused.
    uint8_t* h = real(REQSEG);
    // The length byte is still in place from the request before. The volume has just 23 sectors,
    // so expecting a general failure instead of "sector not found" also pins the order: the buffer
    // is checked before the sector range.
    h[2] = CDROM_READLONG;
    h[14] = 0;
    h[15] = 0;
    h[16] = uint8_t(BUFSEG & 0xFF);
    h[17] = uint8_t(BUFSEG >> 8);
    h[18] = 0;
    h[19] = 0x10; // 4,096 sectors: 8 MB
    std::memcpy(h + 20, &sector, 4);
    int2f(0x1510, 3, REQSEG, 0);
    EXPECT_EQ(le16(h + 3), CDROM_STATUSDONE | CDROM_STATUSERROR | CDROMERR_GENERALFAILURE);
}

TEST_F(Disc, LinksFifosAndDeepTreesAreNotOnTheDisc)
{
    fs::path out = fs::temp_directory_path() / ("kova_cdout_" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(out / "SECRET.TXT") << "secret";
    fs::create_directory_symlink(out, root / "LINKDIR");
    fs::create_symlink(out / "SECRET.TXT", root / "LINK.TXT");
    // A link to itself can never be resolved, and the two links to "." below would let a walk that
    // followed them branch again at every level.
    fs::create_symlink("LOOP", root / "LOOP");
    fs::create_directory_symlink("/etc", root / "ETC");
    fs::create_directory_symlink(".", root / "DOT1");
    fs::create_directory_symlink(".", root / "DOT2");
    // Opening a FIFO for reading blocks until a writer appears, so a driver that tried to read it
    // would hang the test.
    ASSERT_EQ(::mkfifo((root / "PIPE").c_str(), 0666), 0);
    fs::path deep = root;
    for (int i = 0; i < 12; ++i)
        deep /= "D" + std::to_string(i);
    fs::create_directories(deep);
    // Setting the disc again drops the layout, so the volume size checked below counts only what a
    // fresh scan finds.
    cdrom_setdisc(3, root.c_str());
    uint32_t sector, size;
    const std::string longpath(300, 'V');
    for (const char* path : {"ETC\\PASSWD", "LINKDIR\\SECRET.TXT", "LINK.TXT", "LOOP", "PIPE", "DOT1\\README.TXT",
                             "DOT1\\DOT2\\VIDEO\\LOGO.TGV", "D0\\D1\\D2\\D3\\D4\\D5\\D6\\D7\\D8", longpath.c_str()}) {
        EXPECT_FALSE(cdrom_extent(path, &sector, &size)) << path;
        // The 300-character path would run into the record buffer at offset 0x100, so it is tried
        // only through the host-side call.
        if (std::strlen(path) < 200) {
            EXPECT_FALSE(entry(path, &sector, &size)) << path;
        }
    }
    EXPECT_TRUE(cdrom_extent("README.TXT", &sector, &size));
    EXPECT_TRUE(cdrom_extent("D0\\D1\\D2\\D3\\D4\\D5\\D6\\D7", &sector, &size));
    // The volume: the system area, VIDEO and its 3-sector file, README.TXT
    // and the 8 levels D0-D7 a disc allows; nothing else.
    EXPECT_EQ(cdrom_volumesize(), CDROM_FIRSTEXTENT + 1 + 3 + 1 + 8);
    fs::remove_all(out);
}

TEST_F(Disc, ExtentsNeverMove)
{
    uint32_t logo, readme, size;
    ASSERT_TRUE(entry("\\VIDEO\\LOGO.TGV", &logo, &size));
    ASSERT_TRUE(entry("\\README.TXT", &readme, &size));
    // Taken after the lookups, so it marks the end of the first layout; whatever is placed later
    // must start here or beyond.
    uint32_t end = cdrom_volumesize();
    put("aaa.dat", pattern(100, 4)); // sorts first, but comes later
    // Grows from 10 to 4,096 bytes, from one sector to exactly two, so the old extent could not
    // hold it.
    put("README.TXT", pattern(4096, 5)); // changed length: a new extent
    uint32_t aaa, readme2;
    ASSERT_TRUE(entry("\\AAA.DAT", &aaa, &size));
    EXPECT_GE(aaa, end);
    ASSERT_TRUE(entry("\\README.TXT", &readme2, &size));
    EXPECT_EQ(size, 4096u);
    EXPECT_NE(readme2, readme);
    uint32_t again;
    ASSERT_TRUE(entry("\\VIDEO\\LOGO.TGV", &again, &size));
    EXPECT_EQ(again, logo);
    EXPECT_EQ(devreq(CDROM_READLONG, readme2, 2), CDROM_STATUSDONE);
    BYTES want = pattern(4096, 5);
    EXPECT_EQ(std::memcmp(real(BUFSEG), want.data(), 4096), 0);
    fs::remove(root / "aaa.dat");
    EXPECT_FALSE(entry("\\AAA.DAT", &aaa, &size));
}

TEST_F(Disc, FaultsAndMissingDisc)
{
    uint32_t sector, size;
    ASSERT_TRUE(entry("\\VIDEO\\LOGO.TGV", &sector, &size));
    // The single fault is used up by the next read, which is why the same request succeeds
    // straight afterwards.
    cdrom_injectfault(1);
    EXPECT_EQ(devreq(CDROM_READLONG, sector, 2), CDROM_STATUSDONE | CDROM_STATUSERROR | CDROMERR_READFAULT);
    EXPECT_EQ(devreq(CDROM_READLONG, sector, 2), CDROM_STATUSDONE);
    // With a shortfall of 1 the status reports plain success, so only the returned count, 1 of 2,
    // reveals the loss.
    cdrom_injectfault(1, 1);
    uint16_t got = 0;
    EXPECT_EQ(devreq(CDROM_READLONG, sector, 2, &got), CDROM_STATUSDONE);
    EXPECT_EQ(got, 1) << "a short delivery shows in the count";

    // Moving the directory away acts as taking the disc out. The checks in between do not abort
    // the test, so the directory is moved back even when one fails and TearDown can delete it.
    fs::rename(root, root.string() + ".away");
    EXPECT_EQ(devreq(CDROM_READLONG, sector, 1), CDROM_STATUSDONE | CDROM_STATUSERROR | CDROMERR_NOTREADY);
    EXPECT_FALSE(entry("\\VIDEO\\LOGO.TGV", &sector, &size));
    fs::rename(root.string() + ".away", root);
    EXPECT_TRUE(entry("\\VIDEO\\LOGO.TGV", &sector, &size));
}

TEST_F(Disc, DeviceListAndStatus)
{
    int2f(0x1501, 0, PATHSEG, 0);
    const uint8_t* list = real(PATHSEG);
    // A list entry is a unit byte followed by a far pointer, offset at 1 and segment at 3. The
    // device name lies at offset 10 of the header, padded with blanks to 8 characters.
    const uint8_t* header = real(le16(list + 3), le16(list + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 10), 8), "KOVACD  ");

    std::strcpy(reinterpret_cast<char*>(real(PATHSEG)), "KOVACD");
    RMREGS r{};
    r.eax = 0x3D02;
    r.ds = PATHSEG;
    cdrom_int21(r);
    ASSERT_FALSE(r.flags & RMFLAG_CARRY);
    uint16_t handle = uint16_t(r.eax);
    // Issues IOCTL read code 6 afresh on each call, so a changed setting shows at once. The length
    // of 5 covers the code byte and the 32-bit status after it.
    auto status = [&]() {
        uint8_t* cb = real(PATHSEG, 0x40);
        cb[0] = 6;
        RMREGS q{};
        q.eax = 0x4402;
        q.ebx = handle;
        q.ecx = 5;
        q.ds = PATHSEG;
        q.edx = 0x40;
        cdrom_int21(q);
        EXPECT_FALSE(q.flags & RMFLAG_CARRY);
        return le32(cb + 1);
    };
    EXPECT_TRUE(status() & CDROM_DEVPREFETCH);
    cdrom_setprefetch(0);
    EXPECT_FALSE(status() & CDROM_DEVPREFETCH);
    r = RMREGS{};
    r.eax = 0x3E00;
    r.ebx = handle;
    cdrom_int21(r);
    EXPECT_FALSE(r.flags & RMFLAG_CARRY);
    cdrom_int21(r);
    EXPECT_TRUE(r.flags & RMFLAG_CARRY) << "closed twice";

    std::strcpy(reinterpret_cast<char*>(real(PATHSEG)), "NOSUCH");
    r = RMREGS{};
    r.eax = 0x3D02;
    r.ds = PATHSEG;
    cdrom_int21(r);
    EXPECT_TRUE(r.flags & RMFLAG_CARRY);
}

TEST_F(Disc, DosSeesTheSameDisc)
{
    // Drive 3 given to cdrom_setdisc is D:, counting from 0 for A:. The file services return the
    // 5,000 bytes of the file without the sector padding.
    int32_t h = dos_open("D:\\VIDEO\\LOGO.TGV", DOS_READ);
    ASSERT_GT(h, 0);
    BYTES b(5000);
    EXPECT_EQ(dos_read(h, b.data(), 5000), 5000);
    dos_close(h);
    EXPECT_EQ(b, pattern(5000, 1));
}

} // namespace

} // namespace kova
