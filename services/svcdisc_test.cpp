// The game services on the build's synthetic disc: start-up in every
// language, then a screen as the front end builds one (picture, palette,
// shade tables, fade-in, an animation) with a pop-up of wrapped text,
// captured as the headless monitor shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/file.h"
#include "lib/sys/testdrivec.h"
#include "platform/dosfile.h"
#include "platform/video.h"
#include "services/fepal.h"
#include "services/svctest.h"

namespace kova {
namespace {

class ServicesOnDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        std::string disc = svcdiscdir();
        if (disc.empty())
            GTEST_SKIP() << "KOVA_DISC not set";
        dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
        loadfilecallback = PATHS_loadcallback;
        ASSERT_EQ(PATHS_init(), 1);
        LANG_init(-1);
    }
    void TearDown() override { FEUI_freezones(); }
};

TEST_F(ServicesOnDisc, StartsInEveryLanguage)
{
    // No "INSTALL.DAT" on the disc: the defaults, everything read from it.
    EXPECT_EQ(PATHS_installbyte(0), 0);
    EXPECT_EQ(PATHS_installbyte(1), -1); // no sound card
    EXPECT_EQ(PATHS_installbyte(3), 15);
    EXPECT_STREQ(PATHS_localroot(), "C:");
    const char* keeper[6] = {"GK", "TW", "GB", "POR", "MV", "POR"};
    const char* day[6] = {"Day 7", "Spieltag 7", "Journ\351e 7", "Jornada 7", "Omg\xE5ng 7", "Giornata 7"};
    for (int language = 0; language < 6; language++) {
        LANG_select(language);
        ASSERT_EQ(LANG_current(), language);
        EXPECT_STREQ(LANG_positionname(0), keeper[language]);
        char text[120];
        EXPECT_GT(LANG_textwithnumber(448, 7, text), 0);
        EXPECT_STREQ(text, day[language]);
        EXPECT_GT(std::strlen(LANG_text(391)), 40u);
        EXPECT_NE(LANG_text(1170), nullptr);
    }
}

TEST_F(ServicesOnDisc, PictureFadePopupAndWrappedText)
{
    LANG_select(1);
    // The screen pattern: background picture, its palette, shade tables,
    // the inverse map, the fonts and ramps, then the fade in.
    ASSERT_NE(FEDRAW_loadbackground("LEGAL.FSH"), nullptr);
    SHAPE* picture = locateshapez(FEDRAW_background, "0000");
    ASSERT_NE(picture, nullptr);
    FEUI_initzones();
    FEDRAW_clearpage();
    const uint8_t* palette = FEDRAW_setshapepalette(picture);
    uint8_t target[768];
    std::memcpy(target, palette, sizeof target);
    FEDRAW_setshadetables(0xA000, 0x6000, palette);
    FEDRAW_loadinversetable("legal.inv");
    servicehooks.FE_showwindow(picture);
    FEUI_resetanims();
    FEUI_placeanim(2, 0, 420);
    FEUI_loadanim("feart\\dazude\\dazude2.pog", 2);
    FEUI_drawanims();
    uint32_t frames = video_framecount();
    FEDRAW_fadein();
    EXPECT_EQ(video_framecount() - frames, 25u + 25u); // a palette load and a flip a step
    uint8_t dac[768];
    getvgapalette(0, 256, dac);
    EXPECT_EQ(std::memcmp(dac, target, sizeof dac), 0);

    void* font = FEDRAW_loaddata(FEDRAW_artpath("begoth16.ffn"), MB_HIGH);
    FEFONT_init_font_tables();
    FEFONT_setup_ctables();
    FEFONT_init_ctables();
    FEFONT_set_font(font);
    FEFONT_set_colour(1);
    FEDRAW_initpopupcolours(0, 0, 0, 0, 0);
    std::vector<uint32_t> before;
    int w = 0, h = 0;
    ASSERT_EQ(video_shown(before, w, h), 1);

    FEDRAW_savepopupstate();
    FEDRAW_savepopupcolours();
    int32_t right = 0, bottom = 0;
    FEDRAW_messagebox(LANG_text(391), 300, 0, &right, &bottom);
    pageflip();
    FEDRAW_restorepopupstate();
    int32_t lines = FEDRAW_wraptext(LANG_text(391), 300 - 25);
    EXPECT_GE(lines, 3); // the German text wraps
    for (int32_t k = 0; k < lines; k++)
        EXPECT_LE(textpixels(FEDRAW_wrapbuffer[k]), 300 - 25 - 10 + 20) << FEDRAW_wrapbuffer[k];
    int32_t lh = currentfont.maxheight + 4;
    int32_t height = lines * lh + 30;
    EXPECT_EQ(right, 150 + 320);
    EXPECT_EQ(bottom, height / 2 + 240);

    std::vector<uint32_t> after;
    ASSERT_EQ(video_shown(after, w, h), 1);
    ASSERT_EQ(w, 640);
    std::string png = testing::TempDir() + "services_popup.png";
    EXPECT_EQ(video_savepng(png.c_str()), 1);
    std::remove(png.c_str());
    auto at = [&](const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * 640 + size_t(x)]; };
    auto bright = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
    // Behind the box the page is darker; inside the box's left margin is the
    // pop-up's fill; the text lines have bright pixels.
    EXPECT_LT(bright(at(after, 20, 20)), bright(at(before, 20, 20)));
    EXPECT_LT(bright(at(after, 320, 450)), bright(at(before, 320, 450)));
    // (The monitor widens 6-bit channels a little differently from getargb.)
    uint32_t fill = getargb(FEDRAW_popupfill) & 0xFFFFFF, got = at(after, 320 - 150 + 5, 240);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((fill >> shift) & 0xFF), 3) << std::hex << got << " " << fill;
    int32_t top = 240 - (lines * lh) / 2 + 1;
    int textpixelsbright = 0;
    for (int y = top; y < top + lines * lh; y++)
        for (int x = 180; x < 460; x++)
            textpixelsbright += bright(at(after, x, y)) > 400;
    EXPECT_GT(textpixelsbright, 200);
    // The shade tables of the screen are back after the pop-up.
    uint8_t shade[256];
    getshadowtable(shade);
    EXPECT_EQ(std::memcmp(shade, FEDRAW_shadetable(1), 256), 0);
    EXPECT_EQ(FEDRAW_shadefactor1, 0xA000);
}

TEST_F(ServicesOnDisc, ShowsThePictureWithFades)
{
    ASSERT_NE(FEDRAW_loadbackground("LEGAL.FSH"), nullptr);
    uint32_t frames = video_framecount();
    FEDRAW_showpicture("9999", 0, 1); // no such picture
    EXPECT_EQ(video_framecount(), frames);
    FEDRAW_showpicture("0000", 0, 1);
    EXPECT_GE(video_framecount() - frames, 100u); // two fades of 25 steps
    uint8_t dac[768];
    getvgapalette(0, 256, dac);
    EXPECT_EQ(std::count(dac, dac + 768, 0), 768); // faded out again
    SHAPE* picture = locateshapez(FEDRAW_background, "0000");
    uint8_t* screen = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 640 * 480));
    EXPECT_EQ(std::memcmp(screen, shapepixels(picture), 640 * 480), 0);
    FEDRAW_showpicture("0000", 0, 0); // without fades the palette stays
    getvgapalette(0, 256, dac);
    EXPECT_EQ(std::memcmp(dac, FEUI_shapedata(picture), 768), 0);
    FEDRAW_freebackground();
    EXPECT_EQ(FEDRAW_background, nullptr);
}

TEST_F(ServicesOnDisc, RunsFromTheDiscDrive)
{
    // Started on the CD-ROM drive itself: everything is read from the disc.
    ASSERT_GE(dos_setdrive(3), 4);
    ASSERT_EQ(dos_getdrive(), 3);
    PATHS_reset();
    ASSERT_EQ(PATHS_init(), 1);
    EXPECT_EQ(PATHS_ondisc(), 1);
    EXPECT_STREQ(PATHS_discroot(), "D:");
    char path[256];
    EXPECT_STREQ(PATHS_make(path, "fedata\\LANG004.pog"), "D:\\fedata\\LANG004.pog");
    LANG_select(4);
    EXPECT_STREQ(LANG_positionname(3), "F\326R");
}

} // namespace
} // namespace kova
