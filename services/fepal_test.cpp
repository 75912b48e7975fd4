#include "services/fepal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/zone.h"
#include "platform/video.h"
#include "services/svctest.h"

namespace kova {
namespace {

class FePal : public ::testing::Test {
protected:
    void SetUp() override { svctestinit(); }
};

TEST_F(FePal, FadesRoundTowardZeroAndEndOnTheTarget)
{
    uint8_t current[768] = {}, target[768] = {};
    target[0] = 63; // rises by a multiple of 3: exact after 24 steps
    target[1] = 62; // rises by 62: one short until the final load
    current[2] = 10;
    target[2] = 11;
    current[3] = 63; // falls to 0 exactly
    current[6] = 40; // outside the range: left alone
    target[6] = 0;
    uint8_t work[768];
    std::memcpy(work, current, sizeof work);
    uint32_t frames = video_framecount();
    FEDRAW_fadepaletteraw(0, 2, work, target);
    EXPECT_EQ(video_framecount() - frames, 48u); // a palette load and a flip a step
    EXPECT_EQ(work[0], 63);
    EXPECT_EQ(work[1], 61);
    EXPECT_EQ(work[2], 10);
    EXPECT_EQ(work[3], 0);
    EXPECT_EQ(work[6], 40);
    uint8_t dac[768];
    getvgapalette(0, 256, dac);
    EXPECT_EQ(std::memcmp(dac, work, sizeof dac), 0);

    std::memcpy(work, current, sizeof work);
    FEDRAW_fadepalette(0, 256, work, target);
    getvgapalette(0, 256, dac);
    EXPECT_EQ(std::memcmp(dac, target, sizeof dac), 0); // the final load sets the exact target
    EXPECT_EQ(work[1], 61);
    EXPECT_EQ(currentwindow.wram, hiddenpage->wram); // the hidden page is current again

    // Fading to black and from black through the DAC.
    FEDRAW_fadetoblack(0, 256);
    getvgapalette(0, 256, dac);
    EXPECT_EQ(std::count(dac, dac + 768, 0), 768);
    FEDRAW_fadefromblack(0, 256, target);
    getvgapalette(0, 256, dac);
    EXPECT_EQ(std::memcmp(dac, target, sizeof dac), 0);

    // The one-unit stepper does not reach a target over 24 units away.
    std::memset(work, 0, sizeof work);
    FEDRAW_stepfade(0, 1, work, target);
    EXPECT_EQ(work[0], 24);
    EXPECT_EQ(work[2], 11);
}

TEST_F(FePal, PicturePalettes)
{
    std::vector<uint8_t> vga(768), rgb(768);
    for (int i = 0; i < 768; i++) {
        vga[size_t(i)] = uint8_t(i % 64);
        rgb[size_t(i)] = 255;
    }
    auto picture = [](int cluttype, const std::vector<uint8_t>& clut) {
        std::vector<uint8_t> s(16 + 4 + 16 + 768, 0);
        SHAPE* h = reinterpret_cast<SHAPE*>(s.data());
        setshapeheader(h, SHAPE_8, 2, 2);
        setshapeattach(h, 20);
        s[20] = uint8_t(cluttype);
        putle16(&s[24], 256);
        putle16(&s[26], 1);
        std::copy(clut.begin(), clut.end(), s.begin() + 36);
        return reinterpret_cast<SHAPE*>(toblock(s, "picture"));
    };
    SHAPE* six = picture(0x22, vga);
    const uint8_t* p = FEDRAW_setshapepalette(six);
    EXPECT_EQ(p, six->raw + 36); // used in place
    uint8_t dac[768];
    getvgapalette(0, 256, dac);
    EXPECT_EQ(std::memcmp(dac, vga.data(), 768), 0);
    SHAPE* eight = picture(0x24, rgb);
    p = FEDRAW_setshapepalette(eight);
    EXPECT_EQ(p[0], 63);
    EXPECT_EQ(p[767], 63);
    EXPECT_LIBABORT(FEDRAW_setshapepalette(reinterpret_cast<SHAPE*>(toblock(std::vector<uint8_t>(20, 0)))),
                    "NO COLOUR TABLE");
    EXPECT_EQ(FEDRAW_palette6to8(vga.data())[63], 252);
}

TEST_F(FePal, PopUpGrowsCentredAndRestoresTheShadeTables)
{
    uint8_t grey[768];
    for (int i = 0; i < 768; i++)
        grey[i] = uint8_t(i / 3 / 4);
    vgapalette(0, 256, grey);
    FEDRAW_setshadetables(0x8000, 0x4000, grey);
    uint8_t screenshade[256];
    std::memcpy(screenshade, FEDRAW_shadetable(1), 256);
    FEDRAW_popupfill = 200;
    FEDRAW_popuplight = 201;
    FEDRAW_popupdark = 202;
    FEUI_initzones();
    hiddenwindow();
    clearwindow(160);
    // Each growth step is drawn before the display items move: measure it.
    static std::vector<std::pair<int, int>> sizes;
    sizes.clear();
    servicehooks.FE_movesprites = [] {
        int left = 0, top = 0;
        while (left < 640 && readpixel(left, 240) != 201)
            left++;
        while (top < 480 && readpixel(320, top) != 201)
            top++;
        sizes.push_back({2 * (320 - left), 2 * (240 - top)});
    };
    uint32_t frames = video_framecount();
    FEDRAW_shadebackground(100, 50);
    EXPECT_EQ(video_framecount() - frames, 6u);
    const std::vector<std::pair<int, int>> want = {{20, 10}, {40, 20}, {60, 30}, {80, 40}, {100, 50}};
    EXPECT_EQ(sizes, want);
    EXPECT_EQ(readpixel(270, 215), 201u); // top-left corner, light edge
    uint8_t popupshade[256];
    calcshadow(FEDRAW_POPUPSHADE1, grey, popupshade);
    EXPECT_EQ(readpixel(269, 215), uint32_t(popupshade[160])); // darkened page
    EXPECT_EQ(readpixel(300, 240), 200u);
    EXPECT_EQ(readpixel(370, 265), 202u); // bottom-right corner, dark edge
    EXPECT_LT(grey[3 * readpixel(10, 10)], grey[3 * 160]);
    // The screen's shade tables are back.
    EXPECT_EQ(std::memcmp(FEDRAW_shadetable(1), screenshade, 256), 0);
    EXPECT_EQ(FEDRAW_shadefactor1, 0x8000);
    EXPECT_EQ(FEDRAW_shadefactor2, 0x4000);

    // A 0 x 0 pop-up only darkens the page and flips once.
    frames = video_framecount();
    sizes.clear();
    FEDRAW_shadebackground(0, 0);
    EXPECT_EQ(video_framecount() - frames, 1u);
    EXPECT_TRUE(sizes.empty());
    // A size under 5 still reaches its end.
    frames = video_framecount();
    FEDRAW_shadebackground(3, 20);
    EXPECT_EQ(video_framecount() - frames, 6u);
    FEUI_freezones();
}

TEST_F(FePal, FramesAreLightestInTheMiddle)
{
    for (int k = 0; k < 15; k++)
        FEDRAW_greys15[k] = uint32_t(10 + k);
    for (int k = 0; k < 8; k++)
        FEDRAW_greys8[k] = uint32_t(40 + k);
    FEDRAW_black = 1;
    hiddenwindow();
    clearwindow(0);
    FEDRAW_drawframe(100, 100, 200, 60, 0, 1);
    EXPECT_EQ(readpixel(101, 130), 10u); // middle of the left bar: grey 0
    EXPECT_EQ(readpixel(101, 128), 11u);
    EXPECT_EQ(readpixel(298, 130), 10u);
    EXPECT_EQ(readpixel(200, 101), 47u); // middle of the top bar
    EXPECT_EQ(readpixel(105, 102), 40u); // its dark end (drawn over the bars)
    EXPECT_EQ(readpixel(200, 157), 47u); // bottom bar, 3 rows
    EXPECT_EQ(readpixel(200, 156), 0u);
    EXPECT_EQ(readpixel(200, 103), 1u); // the black strip shows below the 3-row top bar
}

TEST_F(FePal, ColoursAndTimeOut)
{
    EXPECT_EQ(FEDRAW_rgb6(255, 128, 3), 0x3F2000u);
    uint8_t rgb[3];
    FE_getcolourrgb(19, rgb);
    EXPECT_EQ(rgb[0], 60);
    EXPECT_EQ(rgb[1], 60);
    EXPECT_EQ(rgb[2], 60);
    FE_getcolourrgb(0, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[1], 24);
    EXPECT_EQ(rgb[2], 37);
    FEDRAW_setcolourslot(4, 0x010203);
    FEDRAW_savepopupstate();
    FEDRAW_setdefaultcolours();
    EXPECT_EQ(ctable_rgbval[4], 0x292C21u);
    EXPECT_EQ(ctable_rgbval[8], 0xFF0000u);
    FEDRAW_restorepopupstate();
    EXPECT_EQ(ctable_rgbval[4], 0x010203u);

    ticks = 1000;
    FEDRAW_settimeout(0);
    EXPECT_EQ(FEDRAW_timedout(), 0);
    ticks = 1001;
    EXPECT_EQ(FEDRAW_timedout(), 1);
    ticks = 0xFFFFFFF0u; // across the counter's wrap
    FEDRAW_settimeout(1);
    ticks = 0xFFFFFFF0u + 33;
    EXPECT_EQ(FEDRAW_timedout(), 0);
    ticks = 0xFFFFFFF0u + 34;
    EXPECT_EQ(FEDRAW_timedout(), 1);

    uint8_t grey[768];
    for (int i = 0; i < 768; i++)
        grey[i] = uint8_t(i / 3 / 4);
    vgapalette(0, 256, grey);
    FEDRAW_initinversetable();
    ASSERT_NE(inversetbl, nullptr);
    FEDRAW_initframecolours();
    // Nearest through the inverse map's 5-bit cells.
    EXPECT_NEAR(grey[3 * FEDRAW_greys15[0]], 250 / 4, 1);
    EXPECT_NEAR(grey[3 * FEDRAW_greys15[14]], 40 / 4, 1);
    EXPECT_NEAR(grey[3 * FEDRAW_greys8[7]], 103 / 4, 1);
    EXPECT_LE(grey[3 * FEDRAW_black], 1);
    FEDRAW_freeinversetable();
    EXPECT_EQ(inversetbl, nullptr);
}

} // namespace
} // namespace kova
