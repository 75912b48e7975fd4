// The pad library on the stand-in: linking a library image, detecting and
// reading scripted pads, damaged images, the file search, shutdown, and a
// controller plugged into the host.
#include "services/grip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"
#include "platform/input.h"
#include "platform/padlib.h"
#include "platform/windowchild.h"

namespace kova {
namespace {

// A library file: header of one paragraph, an image of n paragraphs with
// the entry stub at 'entry'.
std::vector<uint8_t> library(uint32_t n = 4, uint32_t entry = 0x20, uint32_t stub = 0x20)
{
    std::vector<uint8_t> image(n * 16, 0);
    putle32(image.data() + 8, entry);
    if (stub + sizeof PADLIB_ENTRYCODE <= image.size())
        std::memcpy(image.data() + stub, PADLIB_ENTRYCODE, sizeof PADLIB_ENTRYCODE);
    if (image.size() > 40)
        image[40] = 0x5A;
    uint8_t check = 0;
    for (uint8_t b : image)
        check ^= b;
    // Header length 1, image length n, the check byte; the digits' high
    // nibbles are noise the loader ignores.
    std::vector<uint8_t> file(16 + image.size(), 0);
    std::memcpy(file.data(), "DB0001", 6);
    for (int i = 0; i < 4; i++)
        file[size_t(6 + i)] = uint8_t(0x30 | ((n >> (12 - 4 * i)) & 15));
    file[10] = uint8_t(0x40 | check >> 4);
    file[11] = uint8_t(0x40 | (check & 15));
    std::memcpy(file.data() + 16, image.data(), image.size());
    return file;
}

class Grip : public ::testing::Test {
protected:
    std::unique_ptr<SCRATCHDRIVE> c;
    void SetUp() override
    {
        memtestinit();
        c = std::make_unique<SCRATCHDRIVE>();
        padlib_usehost(0);
        unsetenv("GRIP");
    }
    void TearDown() override
    {
        GRIP_shutdown();
        c.reset();
    }
    void loadandinit()
    {
        c->put("GRIP.GLL", library());
        GRIP_load();
        ASSERT_EQ(GRIP_state(), 0);
        GRIP_init();
    }
};

TEST_F(Grip, DetectsUsablePadsAndReadsThem)
{
    padlib_scriptpad(1, 10);
    padlib_scriptpad(2, 6); // too few buttons
    padlib_scriptpad(4, 8);
    loadandinit();
    EXPECT_EQ(GRIP_present(), 1);
    EXPECT_EQ(GRIP_padcount(), 2);
    const int32_t status[] = {1, 0, 0, 1};
    for (int s = 0; s < 4; s++)
        EXPECT_EQ(GRIP_slotstatus(s), status[s]) << "slot " << s;
    EXPECT_EQ(GRIP_slotstatus(-1), 0);
    EXPECT_EQ(GRIP_slotstatus(4), 0);

    // Buttons through the default map; axes of 0-1000 have thresholds 375
    // and 625.
    struct READ {
        uint32_t buttons;
        int x, y;
        uint32_t word;
    } reads[] = {
        {1, 500, 500, 1u << 11}, {4, 500, 500, 1u << 4}, {2 | 0x80, 500, 500, 1u << 10 | 1u << 9},
        {0x300, 500, 500, 0},    {0, 625, 625, 0},       {0, 626, 500, 4},
        {0, 374, 500, 8},        {0, 375, 1000, 1},      {0, 500, 0, 2},
    };
    for (const READ& r : reads) {
        padlib_scriptbuttons(1, r.buttons);
        padlib_scriptaxis(1, 0, r.x);
        padlib_scriptaxis(1, 1, r.y);
        GRIP_readpads();
        EXPECT_EQ(GRIP_slotpad(0), r.word) << r.buttons << " " << r.x << " " << r.y;
    }
    padlib_scriptbuttons(2, 0xFF);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(1), 0u); // not detected
    EXPECT_EQ(GRIP_slotpad(4), 0u);
    // A map of the slot's own.
    const uint32_t swapped[8] = {1, 2, 0, 0, 0, 0, 0, 0};
    GRIP_setbuttonmap(3, swapped);
    padlib_scriptbuttons(4, 2);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(3), 1u << 5);
    GRIP_init(); // again: the library restarts, the pads are found again, the map is the default
    EXPECT_EQ(GRIP_padcount(), 2);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(3), 1u << 10);
}

TEST_F(Grip, DamagedImagesLeaveTheLibraryOut)
{
    std::vector<uint8_t> good = library();
    struct CASE {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<CASE> cases;
    cases.push_back({"short", std::vector<uint8_t>(good.begin(), good.begin() + 15)});
    cases.push_back({"lengths past the end", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"not DB", good});
    cases.back().bytes[1] = 'C';
    cases.push_back({"check byte", good});
    cases.back().bytes[16 + 40] ^= 0x10;
    cases.push_back({"image too small for its fields", library(1, 0)});
    cases.push_back({"entry is not code", library(4, 0x24, 0x20)});
    cases.push_back({"entry past the image", library(4, 0x3E)});
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GRIP_link(c.bytes.data(), uint16_t(c.bytes.size())), 0);
        EXPECT_EQ(dpmi_descriptorsinuse(), 0); // nothing kept
    }
    EXPECT_EQ(GRIP_link(nullptr, 100), 0);
    ASSERT_EQ(GRIP_link(good.data(), uint16_t(good.size())), 1);
    EXPECT_EQ(GRIP_link(good.data(), uint16_t(good.size())), 0); // already linked
    EXPECT_EQ(dpmi_descriptorsinuse(), 1);
    EXPECT_EQ(GRIP_unlink(), 1);
    EXPECT_EQ(GRIP_unlink(), 0);
    EXPECT_EQ(dpmi_descriptorsinuse(), 0);
}

TEST_F(Grip, LoadsFromTheSearchPathAndShutsDown)
{
    padlib_scriptpad(2, 10);
    GRIP_load(); // no file anywhere
    EXPECT_EQ(GRIP_state(), -1);
    c->put("PADS/GRIP.GLL", library());
    c->put("GRIP.GLL", std::vector<uint8_t>(GRIP_MAXFILE + 1, 0)); // too large, never read
    setenv("GRIP", "C:\\NONE;C:\\PADS", 1);
    GRIP_load();
    unsetenv("GRIP");
    ASSERT_EQ(GRIP_state(), 0);
    EXPECT_EQ(GRIP_present(), 0); // linked, not initialised
    GRIP_init();
    EXPECT_EQ(GRIP_state(), 1);
    EXPECT_EQ(GRIP_slotstatus(1), 1);
    padlib_scriptbuttons(2, 4);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(1), 1u << 4);
    GRIP_shutdown();
    EXPECT_EQ(GRIP_state(), -1);
    EXPECT_EQ(GRIP_present(), 0);
    EXPECT_EQ(dpmi_descriptorsinuse(), 0);
    GRIP_readpads(); // nothing to call any more
    GRIP_load(); // the current directory's file is too large
    EXPECT_EQ(GRIP_state(), -1);
}

TEST_F(Grip, PadsFromAnInputScript)
{
    std::string error;
    ASSERT_EQ(inputscript_load("0 pad 3 10\n+10 padbuttons 3 1\n+0 padx 3 900\n+0 pady 3 0\n+10 pad 3 0\n", &error), 1)
        << error;
    EXPECT_EQ(inputscript_load("0 padx 5 10\n", &error), 0);
    ASSERT_EQ(inputscript_load("0 pad 3 10\n+10 padbuttons 3 1\n+0 padx 3 900\n+0 pady 3 0\n+10 pad 3 0\n", &error), 1);
    inputscript_advance(0);
    loadandinit();
    EXPECT_EQ(GRIP_slotstatus(2), 1);
    inputscript_advance(10);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(2), 1u << 11 | 4 | 2);
    inputscript_advance(10);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(2), 0u); // pulled out: at rest, nothing held
}

// The acceptance case: a controller plugged into the host (through SDL's
// virtual joysticks) is a pad; one without shoulder buttons is not.
TEST(GripHost, PluggedControllerShowsUpAsAPad)
{
    WINDOWTEST_INCHILD("GripHost.*");
    memtestinit();
    SCRATCHDRIVE c;
    padlib_usehost(1);
    int pad = padlib_plugvirtual(15, 6);
    if (pad < 0)
        GTEST_SKIP() << "SDL has no virtual joysticks here";
    int small = padlib_plugvirtual(4, 2);
    ASSERT_GE(small, 0);
    c.put("GRIP.GLL", library());
    GRIP_load();
    GRIP_init();
    EXPECT_EQ(GRIP_present(), 1);
    EXPECT_EQ(GRIP_padcount(), 1);
    EXPECT_EQ(GRIP_slotstatus(0), 1);
    EXPECT_EQ(GRIP_slotstatus(1), 0);
    EXPECT_EQ(padlib_connected(), 0x6u);
    // A (pad button 2) is game bit 4; the stick left and up.
    padlib_setvirtualbutton(pad, 0, 1);
    padlib_setvirtualaxis(pad, 0, -32768);
    padlib_setvirtualaxis(pad, 1, -32768);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(0), 1u << 4 | 8 | 1);
    // Start and back (pad buttons 9 and 8) are outside the game's map; the
    // right shoulder (pad button 1) is game bit 10; the d-pad pushes right.
    padlib_setvirtualbutton(pad, 0, 0);
    padlib_setvirtualaxis(pad, 0, 0);
    padlib_setvirtualaxis(pad, 1, 0);
    padlib_setvirtualbutton(pad, 6, 1);
    padlib_setvirtualbutton(pad, 10, 1);
    padlib_setvirtualbutton(pad, 14, 1);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(0), 1u << 10 | 4);
    // Unplugged: the slot reads nothing.
    padlib_unplugvirtual(pad);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(0), 0u);
    EXPECT_EQ(padlib_connected(), 0x4u);
    padlib_unplugvirtual(small);
    GRIP_shutdown();
}

} // namespace
} // namespace kova
