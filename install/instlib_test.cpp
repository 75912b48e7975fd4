#include "install/instlib.h"

#include <gtest/gtest.h>

#include "lib/gfx/display.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/draw.h"
#include "lib/sys/mouse.h"
#include "lib/sys/testfiles.h"
#include "platform/cpu.h"
#include "platform/video.h"
#include "tools/shapewriter.h"

namespace kova {
namespace {

TEST(InstallLib, ScanCodesOfKeyCodes)
{
    struct CASE {
        int key, scan;
    } cases[] = {
        {13, 28},      {27, 1},       {'a', 30}, {'A', 30}, // shifted table
        {0x4800, 72}, {0x3B00, 59}, {0x5100, 81}, {0x3400, 0}, // no key gives it
    };
    for (const CASE& c : cases)
        EXPECT_EQ(scancode(int16_t(c.key)), c.scan) << std::hex << c.key;
}

TEST(InstallLib, DriveOfAPath)
{
    SCRATCHDRIVE scratch;
    struct CASE {
        const char* path;
        int drive;
    } cases[] = {{"C:\\KOVA97", 2}, {"d:", 3}, {"a:\\x", 0}, {"1:\\x", -1}, {":\\x", -1}, {"KOVA97\\X", 2}};
    for (const CASE& c : cases)
        EXPECT_EQ(drive(c.path), c.drive) << c.path;
}

// A shape file of one 8-bit shape per name.
std::vector<uint8_t> smallshapefile(std::vector<std::string> names, int width = 4, int height = 3, int cx = 0,
                                    int cy = 0)
{
    std::vector<SHAPEDESC> shapes;
    for (const std::string& n : names) {
        SHAPEDESC s = shape_indexed(n, width, height, std::vector<uint8_t>(size_t(width * height), 7));
        s.cx = cx;
        s.cy = cy;
        shapes.push_back(s);
    }
    return shapefile_build(shapes);
}

TEST(InstallLib, ShapeFilesLoadWithTheirExtensionAndBadOnesAreRefused)
{
    memtestinit();
    SCRATCHDRIVE scratch;
    scratch.put("art/good.fsh", smallshapefile({"abcd"}));
    scratch.put("art/other.shp", smallshapefile({"efgh"}));
    std::vector<uint8_t> wrong = smallshapefile({"abcd"});
    wrong[0] = 'X';
    scratch.put("art/wrong.fsh", wrong);
    std::vector<uint8_t> torn = smallshapefile({"abcd"});
    torn.resize(torn.size() - 5);
    scratch.put("art/torn.fsh", torn);
    scratch.put("art/tiny.fsh", std::vector<uint8_t>{'S', 'H'});

    SHAPEFILE* good = loadshapeadr("art\\good", mb_default);
    ASSERT_NE(good, nullptr);
    EXPECT_NE(locateshapez(good, "abcd"), nullptr);
    SHAPEFILE* other = loadshapeadrz("art\\other.shp", mb_default);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(locateshapez(other, "efgh"), nullptr);

    for (const char* bad : {"art\\wrong", "art\\torn", "art\\tiny", "art\\missing"})
        EXPECT_EQ(loadshapeadrz(bad, mb_default), nullptr) << bad;
    EXPECT_EQ(findnamedmemblock("art\\wrong.fsh"), nullptr); // the refused block is freed

    try {
        loadshapeadr("art\\wrong", mb_default);
        ADD_FAILURE() << "no abort";
    } catch (const LIBABORT& a) {
        EXPECT_EQ(a.file, "cmn\\loadshp");
        EXPECT_EQ(a.line, 132);
        EXPECT_NE(a.text.find("loadshape - 'art\\wrong' UNRECOGNIZED SHAPEFILE SIGNITURE.\nFOUND XHPI. REQUIRES "
                              "SHPI.  USE VK TO CONVERT.  ie VK art\\wrong -fsh"),
                  std::string::npos)
            << a.text;
    }
    EXPECT_LIBABORT(loadshapeadr("art\\torn", mb_default), "art\\torn");
}

// The status register as a test sets it.
int retracereads;
uint8_t (*retracestate)(int read);
uint8_t retraceport(uint16_t) { return retracestate(retracereads++); }

TEST(InstallLib, RetraceWaitsGiveUpOnACardWithoutRetraceAndRecover)
{
    // A port space of its own: the video card's status register, on the bus
    // from power-on, would answer first.
    platform_resetcpu();
    platform_addports(0x3DA, 0x3DA, retraceport, nullptr);
    vertsynctimeout = 100000;
    // Never a retrace: the budget runs out and is lowered.
    retracereads = 0;
    retracestate = [](int) -> uint8_t { return 0; };
    vertsyncstart();
    EXPECT_EQ(vertsynctimeout, 10000);
    EXPECT_EQ(retracereads, 2 * 100000);
    EXPECT_EQ(vsyncstate(), 0);
    // A retrace shown by one of the two reads only does not count; a real
    // one (reads 100-199) ends the wait at its end and restores the budget.
    retracereads = 0;
    retracestate = [](int read) -> uint8_t { return (read < 100 && read % 2) || (read >= 100 && read < 200) ? 8 : 0; };
    vertsyncstart();
    EXPECT_EQ(vertsynctimeout, 100000);
    EXPECT_EQ(retracereads, 202);
    platform_resetcpu();
    video_attach(); // the card's own ports again
}

struct CURSORMANAGER : ::testing::Test {
    SCRATCHDRIVE* scratch = nullptr;
    void SetUp() override
    {
        gfxtestinit();
        ASSERT_EQ(initgraphics(640, 480, 8), 0);
        mousereset();
        INSTLIB_reset();
        scratch = new SCRATCHDRIVE;
    }
    void TearDown() override { delete scratch; }
};

TEST_F(CURSORMANAGER, WithoutACursorFileNothingIsDrawn)
{
    initmouse();
    EXPECT_EQ(libmouseflag, 1);
    EXPECT_EQ(mouseptr[0], nullptr);
    EXPECT_EQ(undermouse, nullptr);
    EXPECT_EQ(mousehooks.showmouse, drwshowmouse);
    window(&screenwindow);
    clearwindow(3);
    showmouse();
    readmouse();
    hidemouse();
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7)
            ASSERT_EQ(readpixel(x, y), 3u);
}

TEST_F(CURSORMANAGER, TheCursorMovesAndLeavesTheScreenAsItWas)
{
    // One shape stands for every button state; hot spot (1, 1).
    scratch->put("mouse.fsh", smallshapefile({"ptr0"}, 5, 4, 1, 1));
    initmouse();
    ASSERT_NE(mouseptr[0], nullptr);
    EXPECT_EQ(mouseptr[2], mouseptr[0]);
    EXPECT_EQ(mwidth, 16);
    EXPECT_EQ(mheight, 12);
    window(&screenwindow);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            writepixel(x, y, uint32_t((x + y) % 5));
    auto pattern = [](int x, int y) { return uint32_t((x + y) % 5); };
    // Shown where it was last latched, then moved by the next read.
    showmouse();
    mx = 100;
    my = 50;
    readmouse();
    EXPECT_EQ(readpixel(99, 49), 7u);
    EXPECT_EQ(readpixel(103, 51), 7u);
    EXPECT_EQ(readpixel(104, 52), pattern(104, 52));
    // A short move (the saved rectangles overlap) and a long one.
    for (auto [x, y] : {std::pair{106, 53}, std::pair{400, 300}, std::pair{639, 479}}) {
        mx = x;
        my = y;
        readmouse();
        EXPECT_EQ(readpixel(x - 1, y - 1), 7u) << x;
    }
    hidemouse();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(readpixel(x, y), pattern(x, y)) << x << "," << y;
    // Showing twice and hiding once leaves it hidden.
    showmouse();
    showmouse();
    hidemouse();
    EXPECT_EQ(mouseshown, 0);
    EXPECT_EQ(readpixel(638, 478), pattern(638, 478));
}

TEST_F(CURSORMANAGER, TheUtilityDirectoryHoldsTheCursorWhenTheCurrentOneDoesNot)
{
    scratch->put("util/mouse.fsh", smallshapefile({"ptr0", "ptr2"}, 9, 5));
    initmouse();
    ASSERT_NE(iconfile, nullptr);
    EXPECT_NE(mouseptr[2], mouseptr[1]); // its own right-button look
    EXPECT_EQ(mouseptr[1], mouseptr[0]); // the missing one takes the one before
    EXPECT_EQ(mwidth, 24);
    initmouse(); // installed once
    EXPECT_NE(undermouse, nullptr);
    restoremouse();
    EXPECT_EQ(libmouseflag, 0);
    EXPECT_EQ(iconfile, nullptr);
    EXPECT_EQ(undermouse, nullptr);
}

} // namespace
} // namespace kova
