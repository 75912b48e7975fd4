#include "lib/gfx/display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/gfx/blittest.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/scale.h"
#include "lib/sys/init.h"
#include "platform/linmem.h"

namespace kova {

namespace {

class Display : public ::testing::Test {
protected:
    void SetUp() override { gfxtestinit(); }
};

uint8_t* bios(uint32_t a) { return static_cast<uint8_t*>(lin2ptr(a)); }

TEST_F(Display, ModeQuality)
{
    // 640 x 480 x 24: the 32-bit mode costs 15 doubled, the 16-bit mode 15.
    EXPECT_EQ(modequality(17, 640, 480, 24), 30);
    EXPECT_EQ(modequality(12, 640, 480, 24), 15);
    EXPECT_EQ(modequality(2, 640, 480, 8), 0);
    // An 8-bit mode for a deeper request pays 2 x term + 200.
    EXPECT_EQ(modequality(2, 640, 480, 16), 2 * 15 + 200);
    // Mode 13h for 640 x 480 x 8: 320 x 0.3125 + 280 x 0.5.
    EXPECT_EQ(modequality(0, 640, 480, 8), 100 + 140);
    // Rounding adds one when bit 15 of the product is set: 1 x 0.5.
    EXPECT_EQ(weight(481, 480, 0x8000), 2);
    EXPECT_EQ(weight(479, 480, 0x8000), 1);
}

TEST_F(Display, InitgraphicsChoosesAndSetsTheMode)
{
    initgraphics(640, 480, 8);
    EXPECT_EQ(video_mode().mode, 0x101);
    EXPECT_EQ(video_mode().linear, 1);
    EXPECT_EQ(grmode, 8);
    EXPECT_EQ(screenwidth, 640);
    EXPECT_EQ(screenbpp, 8);
    EXPECT_EQ(screenvisiblew, 640);
    EXPECT_EQ(screenwindow.wram, 0);
    EXPECT_EQ(screenwindow.wbytes, 640);
    EXPECT_EQ(screenwindow.type, 0x7B);
    EXPECT_EQ(screenwindow.wshape, dpmi_mapphysical(VIDEO_LFBBASE, 640 * 480));
    EXPECT_EQ(currentwindowptr, &currentwindow);
    EXPECT_EQ(currentwindow.wwidth, 640);
    EXPECT_EQ(screenbankseltbl[0], 102);
    EXPECT_EQ(screenbankseltbl[79], 80 * 65536 / 640);
    // The video state of the start is saved once.
    EXPECT_EQ(oldvideomode, 3);

    initgraphics(0, 0, 0);
    EXPECT_EQ(video_mode().mode, 0x111);
    EXPECT_EQ(screenbpp, 16);
    EXPECT_EQ(screenwindow.type, 0x78);
    initgraphics(640, 480, 24);
    EXPECT_EQ(screenbpp, 16);
    initgraphics(800, 600, 15);
    EXPECT_EQ(video_mode().mode, 0x113);
    EXPECT_EQ(screenwindow.type, 0x7E);
    EXPECT_EQ(screenwindow.wbytes, 1600);
}

// A program goes from graphics to text mode and back many times (every
// season day plays a match): the video mode's restore takes one entry of the
// exit list, however often the mode is saved again.
TEST_F(Display, GraphicsStartedAgainAndAgainTakeOneEntryOfTheExitList)
{
    for (int i = 0; i < 40; i++) {
        initgraphics(640, 480, 8);
        restorevideo();
        grmode = 0;
    }
    // The list holds 32: after 40 starts a leak would have filled it.
    EXPECT_EQ(addexit(+[] {}), 0);
}

TEST_F(Display, WithoutVesaModeThirteenIsSet)
{
    video_setvesa(0);
    initgraphics(640, 480, 8);
    EXPECT_EQ(grmode, 1);
    EXPECT_EQ(video_mode().mode, 0x13);
    EXPECT_EQ(screenwidth, 320);
    EXPECT_EQ(screenheight, 200);
    EXPECT_EQ(screenwindow.wshape, lin2ptr(0xA0000));
    EXPECT_EQ(screenwindow.wram, 0);
    // Drawing to the screen lands in the VGA window and is shown.
    drawrect(0, 0, 320, 200, 4);
    uint8_t pal[3] = {252, 0, 0};
    setpalette(4, 1, pal);
    std::vector<uint32_t> px;
    int w, h;
    ASSERT_EQ(video_shown(px, w, h), 1);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(px[size_t(199 * 320 + 319)], 0xFF0000u);
}

TEST_F(Display, LinearMappingFailureFallsBackToBanked)
{
    video_setlinear(0);
    initgraphics(640, 480, 8);
    EXPECT_EQ(video_mode().mode, 0x101);
    EXPECT_EQ(video_mode().linear, 0);
    EXPECT_EQ(screenwindow.wram, 1);
    EXPECT_EQ(screenwindow.wshape, lin2ptr(0xA0000));
    EXPECT_EQ(bankselgranshift, 0);
}

TEST_F(Display, Palettes)
{
    initgraphics(640, 480, 8);
    uint8_t rgb[6] = {255, 128, 3, 10, 20, 30};
    int before = palseq;
    setpalette(254, 2, rgb);
    EXPECT_EQ(palseq, before + 1);
    EXPECT_EQ(currentpalette[254], 0xFFFF8003u);
    EXPECT_EQ(currentpalette[255], 0x000A141Eu); // colour 255 is transparent
    uint8_t dac[6];
    getvgapalette(254, 2, dac);
    EXPECT_EQ(dac[0], 63);
    EXPECT_EQ(dac[1], 32);
    EXPECT_EQ(dac[2], 0);
    uint8_t full[6];
    getpalette(254, 2, full);
    EXPECT_EQ(full[0], 255); // 63 expands to 255
    EXPECT_EQ(full[1], 130); // 32 -> 128 | 2
    uint8_t six[3] = {63, 0x41, 1};
    vgapalette(10, 1, six);
    EXPECT_EQ(currentpalette[10], 0xFFFC0404u);
    getvgapalette(10, 1, dac);
    EXPECT_EQ(dac[1], 1); // masked to 6 bits
    // Every loaded entry opaque, 255 transparent.
    std::vector<uint8_t> all(768, 7);
    setpalette(0, 256, all.data());
    for (int i = 0; i < 255; i++)
        ASSERT_EQ(currentpalette[i] >> 24, 0xFFu);
    EXPECT_EQ(currentpalette[255] >> 24, 0u);
    // Ranges past the table are cut, not written beyond it.
    setpalette(250, 100, all.data());
    setpalette(-1, 5, all.data());
    getpalette(300, 2, dac);
    // True-colour screens keep the palette only in the copy.
    initgraphics(640, 480, 32);
    uint8_t grey[3] = {0x81, 0x82, 0x83};
    setpalette(1, 1, grey);
    getpalette(1, 1, full);
    EXPECT_EQ(full[0], 0x81);
    getvgapalette(1, 1, dac);
    EXPECT_EQ(dac[0], 0x81 >> 2);
}

TEST_F(Display, PageFlipShowsTheHiddenPage)
{
    initgraphics(640, 480, 8);
    hiddenwindow();
    ASSERT_NE(hiddenpage, nullptr);
    EXPECT_EQ(whichwindow(), 1);
    fillwindow(hiddenpage, 21);
    pageflip();
    EXPECT_EQ(currentwindow.wshape, screenwindow.wshape);
    uint8_t* vram = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 640 * 480));
    EXPECT_EQ(std::memcmp(vram, windowrow(hiddenpage, 0), 640 * 480), 0);
    clearscreen(9);
    EXPECT_EQ(vram[12345], 9);
    EXPECT_EQ(windowrow(hiddenpage, 100)[100], 9);
    EXPECT_EQ(whichpage(), 0);
    // A new mode recreates the hidden page at its size on first use.
    initgraphics(800, 600, 8);
    EXPECT_EQ(hiddenpage, nullptr);
    hiddenwindow();
    EXPECT_EQ(hiddenpage->wwidth, 800);
}

// A window of the page's kind takes the page's place, as a whole copy onto it
// would, and the page it was comes back; any other window, or a clipped page,
// changes nothing.
TEST_F(Display, SwapHiddenPageActsAsAWholeCopy)
{
    initgraphics(640, 480, 8);
    hiddenwindow();
    WINDOW* page = hiddenpage;
    fillwindow(page, 21);
    setshapepos(windowshape(page), 3, 4);
    WINDOW* picture = windowdefadr(640, 480, 0x20);
    fillwindow(picture, 77);
    const std::vector<uint8_t> want(windowrow(picture, 0), windowrow(picture, 0) + 640 * 480);
    const uint8_t corner = windowrow(page, 0)[0];
    WINDOW* small = windowdefadr(320, 480, 0x20);
    EXPECT_EQ(swaphiddenpage(small), nullptr);
    EXPECT_EQ(swaphiddenpage(page), nullptr);
    setclipwindow(page, 0, 0, 320, 480);
    EXPECT_EQ(swaphiddenpage(picture), nullptr) << "a clipped page would take only part";
    resetclipwindow(page);
    EXPECT_EQ(hiddenpage, page);

    // The hidden page selected: drawing goes on into the new one.
    EXPECT_EQ(swaphiddenpage(picture), page);
    EXPECT_EQ(hiddenpage, picture);
    EXPECT_EQ(std::memcmp(windowrow(hiddenpage, 0), want.data(), want.size()), 0);
    EXPECT_EQ(shapeposx(windowshape(hiddenpage)), 3) << "the page's header stays";
    EXPECT_EQ(shapeposy(windowshape(hiddenpage)), 4);
    EXPECT_EQ(currentwindow.wshape, hiddenpage->wshape);
    drawrect(0, 0, 1, 1, uint8_t(corner + 1));
    EXPECT_EQ(windowrow(hiddenpage, 0)[0], uint8_t(corner + 1));
    EXPECT_EQ(windowrow(page, 0)[0], corner);
    setshapepos(windowshape(hiddenpage), 0, 0);
    pageflip();
    uint8_t* vram = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 640 * 480));
    EXPECT_EQ(std::memcmp(vram, windowrow(hiddenpage, 0), 640 * 480), 0);
    removewindow(page);
    removewindow(small);
}

// The flip copies and captures in one pass: video memory and the shown frame
// are those of the plain copy followed by a refresh, at every depth, in every
// mode size and with the display start moved (where the one pass stands back).
TEST_F(Display, OnePassFlipMatchesCopyThenRefresh)
{
    const struct {
        int width, height, bpp, startrow;
    } cases[] = {{640, 480, 8, 0}, {640, 480, 15, 0}, {640, 480, 16, 0}, {640, 480, 32, 0},
                 {320, 200, 8, 0}, {800, 600, 16, 0}, {640, 480, 8, 480}};
    uint8_t pal[768];
    for (int i = 0; i < 768; i++)
        pal[i] = uint8_t(i * 7 + 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bpp) +
                     " start row " + std::to_string(c.startrow));
        initgraphics(c.width, c.height, c.bpp);
        setpalette(0, 256, pal);
        if (c.startrow)
            vesasetdisplaystart(0, c.startrow);
        hiddenwindow();
        fillwindow(hiddenpage, uint32_t(c.bpp + c.width));
        size_t bytes = size_t(screenwindow.wbytes) * size_t(c.height);
        auto screen = [&] { return std::vector<uint8_t>(screenwindow.wshape, screenwindow.wshape + bytes); };
        std::vector<uint32_t> flipped, plain;
        int w = 0, h = 0;
        uint32_t frames = video_framecount();
        pageflip();
        EXPECT_EQ(video_framecount(), frames + 1);
        std::vector<uint8_t> flipscreen = screen();
        ASSERT_EQ(video_shown(flipped, w, h), 1);
        std::memset(screenwindow.wshape, 0, bytes);
        displaywindow();
        movcf(windowshape(hiddenpage));
        video_refresh();
        EXPECT_EQ(flipscreen, screen());
        ASSERT_EQ(video_shown(plain, w, h), 1);
        EXPECT_EQ(flipped, plain);
        if (c.startrow)
            vesasetdisplaystart(0, 0);
    }
}

TEST_F(Display, DisplayStartFlipsBetweenPagesInVideoMemory)
{
    initgraphics(640, 480, 8);
    uint8_t pal[6] = {0, 0, 0, 255, 255, 255};
    setpalette(0, 2, pal);
    uint8_t* vram = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 640 * 960));
    std::memset(vram, 0, 640 * 480);
    std::memset(vram + 640 * 480, 1, 640 * 480);
    vesasetdisplaystart(0, 480);
    std::vector<uint32_t> px;
    int w, h;
    video_shown(px, w, h);
    EXPECT_EQ(px[0], 0xFFFFFFu);
    vesasetdisplaystart(0, 0);
    video_shown(px, w, h);
    EXPECT_EQ(px[0], 0u);
}

// Every kind of drawing on a banked screen gives what it gives on a linear
// window of the same size.
TEST_F(Display, BankedScreenDrawsAsALinearOne)
{
    video_setlinear(0);
    for (int bpp : {8, 16, 32}) {
        SCOPED_TRACE(std::to_string(bpp) + " bits");
        initgraphics(640, 480, bpp);
        ASSERT_EQ(screenwindow.wram, 1);
        WINDOW* lin = createwindowadr(640, 480, bpp, mb_default);
        SHAPE* big = newshape(shapetype(bpp), 500, 300);
        fillshape(big, 5);
        for (int i = 0; i < 256; i++)
            shadowx[i] = uint8_t(255 - i);
        // Start both from the same picture.
        window(lin);
        fillwindow(lin, 6);
        hiddenwindow();
        fillwindow(hiddenpage, 6);
        pageflip();
        uint32_t selects = video_bankselects();
        auto both = [&](auto&& op) {
            window(lin);
            op();
            displaywindow();
            op();
        };
        both([&] { tmaskfxya(big, 70, 33); });
        both([&] { smaskfxya(big, -40, 200); });
        both([&] { movfxya(big, 140, 170); });
        both([&] { drawrect(3, 90, 600, 40, bpp == 8 ? 7 : 0x1234); });
        both([&] { xorrect(300, 1, 17, 470, bpp == 8 ? 0x55 : 0x5555); });
        both([&] { writepixel(639, 102, 3); });
        both([&] { scaletmaskf(-700, 350, big, -10, 60); });
        both([&] { scalemovf(333, 444, big, 321, 7); });
        EXPECT_GT(video_bankselects(), selects);
        // Reading back across banks.
        SHAPE* back = newshape(shapetype(bpp), 640, 120);
        displaywindow();
        readfxya(back, 0, 50);
        window(lin);
        SHAPE* want = newshape(shapetype(bpp), 640, 120);
        readfxya(want, 0, 50);
        EXPECT_EQ(std::memcmp(shapepixels(back), shapepixels(want), size_t(shaperowbytes(want)) * 120), 0);
        displaywindow();
        window(lin);
        uint32_t pixel = readpixel(639, 102);
        displaywindow();
        EXPECT_EQ(readpixel(639, 102), pixel);
        video_refresh();
        uint8_t* vram = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, uint32_t(lin->wbytes) * 480));
        for (int y = 0; y < 480; y++)
            ASSERT_EQ(std::memcmp(vram + size_t(y) * lin->wbytes, windowrow(lin, y), size_t(lin->wbytes)), 0)
                << "row " << y;
        purgememadr(want);
        purgememadr(back);
        purgememadr(big);
        removewindow(lin);
    }
}

// Pixels that straddle a bank boundary (three bytes a pixel) are drawn
// through a row buffer.
TEST_F(Display, BankedPixelsStraddlingTheBoundary)
{
    video_setlinear(0);
    initgraphics(640, 480, 8);
    WINDOW banked{};
    banked.wwidth = banked.maxx = 200;
    banked.wheight = banked.maxy = 300;
    banked.wbpp = 24;
    banked.type = 0x7F;
    banked.wram = 1;
    banked.wshape = screenwindow.wshape;
    banked.wbpptbl = addrow(0, 24, 3, 200);
    setrowbytes(&banked, 600);
    WINDOW* lin = createwindowadr(200, 300, 24, mb_default);
    SHAPE* s = newshape(0x7F, 190, 250);
    fillshape(s, 8);
    window(lin);
    fillwindow(lin, 1);
    windowz(&banked);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 200; x++)
            writepixel(x, y, refget(windowrow(lin, y), 24, x));
    for (WINDOW* w : {lin, &banked}) {
        windowz(w);
        tmaskfxya(s, 5, 3);
        movfxya(s, 7, 60);
        writepixel(45, 109, 0xABCDEF); // bytes 65,535 to 65,537
    }
    windowz(&banked);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 200; x++)
            ASSERT_EQ(readpixel(x, y), refget(windowrow(lin, y), 24, x)) << x << "," << y;
    EXPECT_EQ(readpixel(45, 109), 0xABCDEFu);
    purgememadr(s);
    removewindow(lin);
}

TEST_F(Display, FullScreenBlitOnABankedScreenSelectsBanksZeroToFour)
{
    video_setlinear(0);
    initgraphics(640, 480, 8);
    hiddenwindow();
    fillwindow(hiddenpage, 2);
    uint32_t before = video_bankselects();
    pageflip();
    EXPECT_EQ(video_bankselects() - before, 5u);
    // The bank already selected is not selected again.
    before = video_bankselects();
    banksel_(currentbanksel);
    EXPECT_EQ(video_bankselects(), before);
    banksel_(-1);
    banksel_(0);
    EXPECT_EQ(video_bankselects(), before + 1);
}

TEST_F(Display, TextScreenAndVideoModeComeBack)
{
    // Start-up: a 50-line text screen with a prompt on it.
    putle16(bios(0x44A), 80);
    *bios(0x484) = 49;
    *bios(0x450) = 5;
    *bios(0x451) = 7;
    for (int i = 0; i < 80 * 49; i++)
        putle16(bios(0xB8000 + 2 * i), 0x0700 | uint32_t('A' + i % 26));
    libsavetext = savetextscreen();
    ASSERT_NE(libsavetext, nullptr);
    EXPECT_EQ(getle32(libsavetext), 16u);
    EXPECT_EQ(getle32(static_cast<uint8_t*>(libsavetext) + 4), uint32_t(80 * 49 * 2));
    initgraphics(640, 480, 8);
    EXPECT_EQ(video_mode().text, 0);
    restoregraphics();
    EXPECT_EQ(grmode, 0);
    EXPECT_EQ(libsavetext, nullptr);
    EXPECT_EQ(rowtblstart, nullptr);
    EXPECT_EQ(video_mode().mode, 3);
    EXPECT_EQ(*bios(0x484), 49);
    EXPECT_EQ(getle16(bios(0x485)), 8u);
    EXPECT_EQ(getle16(bios(0x44C)), 0x1F40u);
    EXPECT_EQ(getle16(bios(0x460)), 0x0507u);
    EXPECT_EQ(*bios(0x450), 5);
    EXPECT_EQ(*bios(0x451), 7);
    EXPECT_EQ(getle16(bios(0xB8000 + 2 * 27)), 0x0700u | 'B');
    EXPECT_EQ(oldvideomode, 0);

    // An implausible text screen is not saved.
    putle16(bios(0x44A), 81);
    EXPECT_EQ(savetextscreen(), nullptr);
    int32_t info[4] = {80, 24, 81, 0};
    EXPECT_EQ(sanitycheckinfo(info), 0);
    info[2] = 80;
    EXPECT_EQ(sanitycheckinfo(info), 1);
    info[1] = 67;
    EXPECT_EQ(sanitycheckinfo(info), 0);
    EXPECT_EQ(detectwindows(), 0);
}

TEST_F(Display, InitgraphicsNeedsTheMemoryManager)
{
    memmanreset();
    EXPECT_LIBABORT(initgraphics(640, 480, 8), "initgraphics - INITMEMMAN REQUIRED BEFORE INITGRAPHICS");
}

// The shown frame, saved as a PNG, read by a stock reader, is the page
// through the palette.
TEST_F(Display, HeadlessFrameSavedAsPngReadsBackThroughThePalette)
{
    const char* py = "/usr/bin/python3";
    if (std::system((std::string(py) + " -c 'import PIL' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no Python imaging library";
    initgraphics(320, 200, 8);
    uint8_t pal[768];
    for (int i = 0; i < 768; i++)
        pal[i] = uint8_t(i * 7);
    vgapalette(0, 256, pal); // 6-bit entries; the DAC keeps the low 6 bits
    hiddenwindow();
    for (int y = 0; y < screenheight; y++)
        for (int x = 0; x < screenwidth; x++)
            windowrow(hiddenpage, y)[x] = uint8_t(x ^ y);
    pageflip();
    std::string png = testing::TempDir() + "kova_frame_" + std::to_string(std::random_device{}()) + ".png";
    std::string txt = png + ".txt";
    ASSERT_EQ(video_savepng(png.c_str()), 1);
    std::string cmd = std::string(py) +
        " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
        "w, h = im.size; f = open(sys.argv[2], 'w'); f.write('%d %d\\n' % (w, h)); "
        "f.write(' '.join('%d' % (r << 16 | g << 8 | b) for (r, g, b) in im.getdata()))\" " +
        png + " " + txt;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(txt);
    int w = 0, h = 0;
    in >> w >> h;
    ASSERT_EQ(w, screenwidth);
    ASSERT_EQ(h, screenheight);
    auto x6 = [](uint32_t v) { return (v << 2) | (v >> 4); };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t got;
            in >> got;
            uint32_t i = uint32_t(x ^ y) & 0xFF;
            uint32_t want = x6(pal[3 * i] & 63u) << 16 | x6(pal[3 * i + 1] & 63u) << 8 | x6(pal[3 * i + 2] & 63u);
            ASSERT_EQ(got, want) << x << "," << y;
        }
    std::remove(png.c_str());
    std::remove(txt.c_str());
}

} // namespace

} // namespace kova
