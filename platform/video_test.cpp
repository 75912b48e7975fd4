#include "platform/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/cpu.h"
#include "platform/linmem.h"
#include "platform/videoframe.h"
#include "platform/windowchild.h"

namespace kova {

namespace {

uint8_t* mem(uint32_t a) { return static_cast<uint8_t*>(lin2ptr(a)); }
uint32_t get16(uint32_t a) { return uint32_t(mem(a)[0] | mem(a)[1] << 8); }

VIDEOREGS call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    VIDEOREGS r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    video_int10(r);
    return r;
}

class Video : public ::testing::Test {
protected:
    void SetUp() override
    {
        video_setbackend(VIDEOBACKEND::headless);
    }
};

TEST_F(Video, BiosModesAndDataArea)
{
    VIDEOREGS r = call(0x0F00);
    EXPECT_EQ(r.ax & 0xFF, 3);
    EXPECT_EQ(r.ax >> 8, 80);
    EXPECT_EQ(get16(0x44A), 80u);
    EXPECT_EQ(mem(0x484)[0], 24);
    EXPECT_EQ(get16(0xB8000), 0x0720u);
    call(0x0013);
    EXPECT_EQ(video_mode().mode, 0x13);
    EXPECT_EQ(video_mode().width, 320);
    EXPECT_EQ(call(0x0F00).ax & 0xFF, 0x13);
    call(0x0200, 0, 0, 0x0705);
    EXPECT_EQ(mem(0x450)[0], 5);
    EXPECT_EQ(mem(0x451)[0], 7);
    EXPECT_EQ(call(0x0300).dx, 0x0705);
    mem(0xB8000)[0] = 'X';
    call(0x0083); // mode 3 without clearing
    EXPECT_EQ(mem(0xB8000)[0], 'X');
    call(0x0003);
    EXPECT_EQ(mem(0xB8000)[0], ' ');
}

TEST_F(Video, VesaModeInformationAndLinearFrameBuffer)
{
    uint32_t buf = 0x9000 * 16;
    VIDEOREGS r{};
    r.ax = 0x4F01;
    r.cx = 0x111;
    r.es = 0x9000;
    r.di = 0;
    video_int10(r);
    ASSERT_EQ(r.ax, 0x004F);
    uint8_t* info = mem(buf);
    EXPECT_TRUE(info[0] & 0x80);
    EXPECT_EQ(get16(buf + 16), 1280u);
    EXPECT_EQ(get16(buf + 18), 640u);
    EXPECT_EQ(info[25], 16);
    uint32_t phys = uint32_t(info[40] | info[41] << 8 | info[42] << 16 | uint32_t(info[43]) << 24);
    EXPECT_EQ(phys, VIDEO_LFBBASE);
    r.ax = 0x4F01;
    r.cx = 0x110;
    video_int10(r);
    EXPECT_EQ(info[25], 15);
    r.ax = 0x4F01;
    r.cx = 0x155;
    video_int10(r);
    EXPECT_EQ(r.ax, 0x014F);

    EXPECT_EQ(call(0x4F02, 0x4112).ax, 0x004F);
    EXPECT_EQ(video_mode().bpp, 32);
    EXPECT_EQ(video_mode().linear, 1);
    EXPECT_NE(dpmi_mapphysical(VIDEO_LFBBASE, 640 * 480 * 4), nullptr);
    EXPECT_EQ(dpmi_mapphysical(VIDEO_LFBBASE + VIDEO_MEMSIZE - 4, 8), nullptr);
    EXPECT_EQ(dpmi_mapphysical(0xA0000, 4), nullptr);

    video_setlinear(0);
    r.ax = 0x4F01;
    r.cx = 0x111;
    video_int10(r);
    EXPECT_FALSE(info[0] & 0x80);
    EXPECT_EQ(call(0x4F02, 0x4111).ax, 0x014F); // no linear frame buffer on offer
    video_setvesa(0);
    EXPECT_EQ(call(0x4F02, 0x0111).ax, 0x4F02); // no VESA BIOS: AX unchanged
}

TEST_F(Video, BankWindowShowsOneBankOfVideoMemory)
{
    ASSERT_EQ(call(0x4F02, 0x0101).ax, 0x004F);
    uint8_t* window = mem(0xA0000);
    window[10] = 1;
    EXPECT_EQ(call(0x4F05, 0, 0, 3).ax, 0x004F);
    EXPECT_EQ(window[10], 0);
    window[20] = 2;
    call(0x4F05, 0, 0, 0);
    EXPECT_EQ(window[10], 1);
    EXPECT_EQ(call(0x4F05, 0x0100).dx, 0);
    video_refresh();
    uint8_t* vram = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 4 << 16));
    EXPECT_EQ(vram[10], 1);
    EXPECT_EQ(vram[3 * 65536 + 20], 2);
    EXPECT_EQ(call(0x4F05, 1, 0, 1).ax, 0x014F); // no window B
    EXPECT_EQ(video_bankselects(), 2u);
}

// A mode set clears all of video memory, to its last byte, unless bit 15
// asks it not to; the card's reset clears it too, at the same addresses.
TEST_F(Video, AModeSetClearsAllOfVideoMemoryUnlessAskedNotTo)
{
    ASSERT_EQ(call(0x4F02, 0x4101).ax, 0x004F);
    auto* vram = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, VIDEO_MEMSIZE));
    ASSERT_NE(vram, nullptr);
    vram[0] = 1;
    vram[VIDEO_MEMSIZE / 2] = 2;
    vram[VIDEO_MEMSIZE - 1] = 3;
    ASSERT_EQ(call(0x4F02, 0xC101).ax, 0x004F);
    EXPECT_EQ(vram[0], 1);
    EXPECT_EQ(vram[VIDEO_MEMSIZE / 2], 2);
    EXPECT_EQ(vram[VIDEO_MEMSIZE - 1], 3);
    ASSERT_EQ(call(0x4F02, 0x4101).ax, 0x004F);
    EXPECT_EQ(vram[0], 0);
    EXPECT_EQ(vram[VIDEO_MEMSIZE / 2], 0);
    EXPECT_EQ(vram[VIDEO_MEMSIZE - 1], 0);
    vram[12345] = 4;
    video_reset();
    EXPECT_EQ(vram[12345], 0);
    EXPECT_EQ(static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, VIDEO_MEMSIZE)), vram);
}

TEST_F(Video, DacPortsAndRetrace)
{
    video_attach();
    outp(0x3C8, 254);
    for (uint8_t v : {1, 2, 3, 0x44, 5, 6})
        outp(0x3C9, v);
    outp(0x3C7, 254);
    EXPECT_EQ(inp(0x3C7), 3);
    uint8_t got[6];
    for (auto& g : got)
        g = inp(0x3C9);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[3], 4); // six bits
    EXPECT_EQ(got[5], 6);
    EXPECT_EQ(inp(0x3C8), 0); // the write index wrapped past 255
    // The retrace bit comes and goes 70 times a second (a loaded machine may
    // keep the test from looking for a while).
    bool on = false, off = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < until && !(on && off)) {
        (inp(0x3DA) & 8 ? on : off) = true;
    }
    EXPECT_TRUE(on);
    EXPECT_TRUE(off);
    // After a machine reset the card answers again once attached.
    platform_resetcpu();
    EXPECT_EQ(inp(0x3C7), 0xFF);
    video_attach();
    EXPECT_NE(inp(0x3C7), 0xFF);
}

TEST_F(Video, ShownFrameOfEachDepth)
{
    struct {
        uint16_t mode;
        uint32_t pixel; // bytes of the first pixel
        int bytes;
        uint32_t xrgb;
    } cases[] = {{0x10E, 0xF81F, 2, 0xFF00FF}, {0x10D, 0x7C1F, 2, 0xFF00FF}, {0x10F, 0x00123456, 4, 0x123456}};
    for (auto& c : cases) {
        call(0x4F02, uint16_t(0x4000 | c.mode));
        auto* vram = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 320 * 200 * 4));
        for (int i = 0; i < c.bytes; i++)
            vram[i] = uint8_t(c.pixel >> (8 * i));
        video_refresh();
        std::vector<uint32_t> px;
        int w, h;
        ASSERT_EQ(video_shown(px, w, h), 1);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 200);
        EXPECT_EQ(px[0], c.xrgb) << std::hex << c.mode;
        EXPECT_EQ(px[1], 0u);
    }
    call(0x0003);
    video_refresh();
    std::vector<uint32_t> px;
    int w, h;
    EXPECT_EQ(video_shown(px, w, h), 0);
    EXPECT_EQ(video_savepng("/nonexistent/dir/x.png"), 0);
}

// A page flip shows what the card's capture of the page would show, pixel
// for pixel, at every depth and palette (pixel mask included, page rows
// wider than the screen's too), through the vector and the plain
// conversion; the picture stays the flipped one when the DAC changes
// afterwards or the card clears its memory for a new mode.
// Pages of every depth flipped, with and without the vector steps, show in
// video memory and in the shown frame as they were drawn.
void flipcases()
{
    struct {
        uint16_t mode;
        int bpp, bytes, extra; // extra: page row bytes past the screen's
        uint8_t mask;
    } cases[] = {{0x101, 8, 1, 0, 0xFF},   {0x101, 8, 1, 64, 0x3F}, {0x110, 15, 2, 0, 0xFF},
                 {0x111, 16, 2, 32, 0xFF}, {0x112, 32, 4, 0, 0xFF}, {0x10F, 32, 4, 12, 0xFF}};
    std::mt19937 rng(5);
    for (auto& k : cases)
        for (bool vectors : {true, false}) {
            SCOPED_TRACE(std::to_string(k.mode) + (vectors ? " vectors" : " plain") + " extra " +
                         std::to_string(k.extra));
            bool was = videoframe_usevectors(vectors);
            ASSERT_EQ(call(0x4F02, uint16_t(0x4000 | k.mode)).ax, 0x004F);
            VIDEOMODE m = video_mode();
            VIDEOFRAME want;
            want.width = m.width;
            want.height = m.height;
            want.bpp = k.bpp;
            want.pixelmask = k.mask;
            outp(0x3C6, k.mask);
            outp(0x3C8, 0);
            for (auto& d : want.dac) {
                d = uint8_t(rng() & 0x3F);
                outp(0x3C9, d);
            }
            size_t row = size_t(m.width) * size_t(k.bytes), pitch = row + size_t(k.extra);
            std::vector<uint8_t> page(pitch * size_t(m.height));
            for (auto& b : page)
                b = uint8_t(rng());
            want.pixels.resize(row * size_t(m.height));
            for (int y = 0; y < m.height; y++)
                std::memcpy(want.pixels.data() + size_t(y) * row, page.data() + size_t(y) * pitch, row);
            std::vector<uint32_t> expected, px;
            videoframe_toxrgb(want, expected);
            auto* screen = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, uint32_t(row) * m.height));
            ASSERT_NE(screen, nullptr);
            uint32_t frames = video_framecount();
            ASSERT_EQ(video_flip(page.data(), pitch, screen, size_t(m.pitch), row, m.height), 1);
            EXPECT_EQ(video_framecount(), frames + 1);
            EXPECT_EQ(std::memcmp(screen, want.pixels.data(), want.pixels.size()), 0);
            int w = 0, h = 0;
            ASSERT_EQ(video_shown(px, w, h), 1);
            EXPECT_EQ(w, m.width);
            EXPECT_EQ(h, m.height);
            EXPECT_TRUE(px == expected);
            // Bands of rows (the last one past the bottom): only their rows
            // are copied, the rest of the screen stays, and the capture is the
            // whole screen.
            for (auto& b : page)
                b = uint8_t(rng());
            const VIDEOROWS bands[] = {{2, 3}, {m.height - 4, 9}};
            ASSERT_EQ(video_flip(page.data(), pitch, screen, size_t(m.pitch), row, m.height, bands, 2), 1);
            for (int y = 0; y < m.height; y++) {
                bool band = (y >= 2 && y < 5) || y >= m.height - 4;
                uint8_t* shown = want.pixels.data() + size_t(y) * row;
                if (band)
                    std::memcpy(shown, page.data() + size_t(y) * pitch, row);
                ASSERT_EQ(std::memcmp(screen + size_t(y) * size_t(m.pitch), shown, row), 0) << "row " << y;
            }
            videoframe_toxrgb(want, expected);
            ASSERT_EQ(video_shown(px, w, h), 1);
            EXPECT_TRUE(px == expected);
            outp(0x3C8, 0); // the DAC changes after the flip
            outp(0x3C9, 0x3F);
            ASSERT_EQ(call(0x4F02, uint16_t(0x4000 | k.mode)).ax, 0x004F); // clears video memory
            ASSERT_EQ(video_shown(px, w, h), 1);
            EXPECT_TRUE(px == expected);
            videoframe_usevectors(was);
        }
}

TEST_F(Video, FlippedPagesShowAsTheirCapture) { flipcases(); }

// The window backend, on an offscreen surface where no display is set.
bool openwindow()
{
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return video_setbackend(VIDEOBACKEND::window) == VIDEOBACKEND::window;
}

// With the window, the flip copies the page to video memory once; the frame
// the window takes has its picture from there.
TEST_F(Video, FlippedPagesShowAsTheirCaptureInTheWindow)
{
    WINDOWTEST_INCHILD("Video.FlippedPagesShowAsTheirCaptureInTheWindow");
    if (!openwindow())
        GTEST_SKIP() << "no window could be opened here";
    flipcases();
    video_setbackend(VIDEOBACKEND::headless);
}

// Flips in a row faster than the window shows them: the frames replaced
// before the window took them are never shown (their picture is gone from
// screen memory), and the window ends on the last one, whole.
TEST_F(Video, WindowEndsOnTheLastOfManyFlips)
{
    WINDOWTEST_INCHILD("Video.WindowEndsOnTheLastOfManyFlips");
    if (!openwindow())
        GTEST_SKIP() << "no window could be opened here";
    ASSERT_EQ(call(0x4F02, 0x4111).ax, 0x004F); // 640 x 480, 16 bits
    VIDEOMODE m = video_mode();
    size_t row = size_t(m.width) * 2;
    auto* screen = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, uint32_t(row) * uint32_t(m.height)));
    ASSERT_NE(screen, nullptr);
    std::vector<uint8_t> page(row * size_t(m.height));
    for (int k = 0; k < 40; k++) {
        for (size_t i = 0; i < page.size(); i++)
            page[i] = uint8_t(k * 13 + (i / row) * 3 + i % 7);
        ASSERT_EQ(video_flip(page.data(), row, screen, size_t(m.pitch), row, m.height), 1);
    }
    VIDEOFRAME last;
    last.width = m.width;
    last.height = m.height;
    last.bpp = 16;
    last.pixels = page;
    std::vector<uint32_t> want, px;
    videoframe_toxrgb(last, want);
    int w = 0, h = 0;
    ASSERT_EQ(video_windowcapture(px, w, h, 5000), 1);
    if (w == m.width && h == m.height) {
        EXPECT_TRUE(px == want);
    } else {
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        EXPECT_EQ(px[size_t(h / 2) * size_t(w) + size_t(w / 2)],
                  want[size_t(m.height / 2) * size_t(m.width) + size_t(m.width / 2)]);
    }
    video_setbackend(VIDEOBACKEND::headless);
}

TEST_F(Video, PngIsReadableByAStockReader)
{
    const char* py = "/usr/bin/python3";
    if (std::system((std::string(py) + " -c 'import PIL' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no Python imaging library";
    std::vector<uint32_t> px(7 * 3);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint32_t(i * 0x0A0B0C) & 0xFFFFFF;
    std::string png = testing::TempDir() + "kova_video_" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(video_writepng(png.c_str(), px.data(), 7, 3), 1);
    std::string cmd = std::string(py) +
        " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "assert im.mode == 'RGB' and im.size == (7, 3); "
        "print(' '.join('%d' % (r << 16 | g << 8 | b) for (r, g, b) in im.getdata()))\" " +
        png + " > " + png + ".txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(png + ".txt");
    for (uint32_t want : px) {
        uint32_t got = 0;
        in >> got;
        EXPECT_EQ(got, want);
    }
    std::remove(png.c_str());
    std::remove((png + ".txt").c_str());
}

// The window backend opens and shows a frame: under xvfb, or with SDL's
// offscreen driver; skipped when neither is there. It runs in a child process
// of its own, so that the display libraries' own start-up allocations (which
// they never free) stay out of this program's leak check.
TEST_F(Video, WindowShowsAFrame)
{
    WINDOWTEST_INCHILD("Video.WindowShowsAFrame");
    if (!openwindow())
        GTEST_SKIP() << "no window could be opened here";
    call(0x0013);
    std::memset(mem(0xA0000), 7, 320 * 200);
    video_attach();
    outp(0x3C8, 7);
    outp(0x3C9, 63);
    outp(0x3C9, 0);
    outp(0x3C9, 63);
    video_refresh();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_EQ(video_windowcapture(px, w, h, 5000), 1);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // 320 x 200 on a 4:3 screen: the picture fills the window's middle.
    EXPECT_EQ(px[size_t(h / 2) * w + w / 2], 0xFF00FFu);
    EXPECT_EQ(video_quitrequested(), 0);
    // Closed, the window reads back nothing; it opens again on request.
    video_setbackend(VIDEOBACKEND::headless);
    EXPECT_EQ(video_windowcapture(px, w, h, 10), 0);
    ASSERT_EQ(video_setbackend(VIDEOBACKEND::window), VIDEOBACKEND::window);
    video_refresh();
    EXPECT_EQ(video_windowcapture(px, w, h, 5000), 1);
}

// A mode of another size resizes the window, which then stands centred on its
// display again (not grown from its old corner).
TEST_F(Video, WindowIsCentredAgainAfterTheModeChangesItsSize)
{
    WINDOWTEST_INCHILD("Video.WindowIsCentredAgainAfterTheModeChangesItsSize");
    if (!openwindow())
        GTEST_SKIP() << "no window could be opened here";
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    VIDEOPLACEMENT first{}, at{};
    const uint16_t modes[] = {0x0013, 0x0012};
    for (uint16_t mode : modes) {
        SCOPED_TRACE(mode);
        call(mode);
        video_attach();
        video_refresh();
        ASSERT_EQ(video_windowcapture(px, w, h, 5000, at), 1);
        if (mode == modes[0])
            first = at;
        EXPECT_EQ(at.x, at.displayx + (at.displaywidth - at.width) / 2);
        EXPECT_EQ(at.y, at.displayy + (at.displayheight - at.height) / 2);
    }
    EXPECT_NE(at.width, first.width) << "the second mode must change the window's size";
}

// Drawn into the window's own surface (as where the renderer would draw with
// the processor), the window shows the shown picture: at its own size pixel
// for pixel, scaled to whole multiples by nearest pixels in a black border.
TEST_F(Video, WindowSurfaceShowsTheShownPicture)
{
    WINDOWTEST_INCHILD("Video.WindowSurfaceShowsTheShownPicture");
    setenv("KOVA_WINDOWDRAW", "direct", 1);
    if (!openwindow())
        GTEST_SKIP() << "no window could be opened here";
    for (uint16_t mode : {uint16_t(0x4101), uint16_t(0x0013)}) {
        SCOPED_TRACE(mode);
        bool vesa = mode != 0x0013;
        ASSERT_EQ(call(vesa ? 0x4F02 : mode, vesa ? mode : 0).ax & 0xFF, vesa ? 0x4F : 0x13);
        VIDEOMODE m = video_mode();
        outp(0x3C8, 0);
        for (int i = 0; i < 768; i++)
            outp(0x3C9, uint8_t((i * 5 + i / 3) & 0x3F));
        uint8_t* screen = vesa ? static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, uint32_t(m.width * m.height)))
                               : mem(0xA0000);
        ASSERT_NE(screen, nullptr);
        for (int y = 0; y < m.height; y++)
            for (int x = 0; x < m.width; x++)
                screen[y * m.width + x] = uint8_t(x * 3 + y * 7 + x / 16);
        video_refresh();
        std::vector<uint32_t> want, px;
        int ww = 0, wh = 0, w = 0, h = 0;
        ASSERT_EQ(video_shown(want, ww, wh), 1);
        ASSERT_EQ(video_windowcapture(px, w, h, 5000), 1);
        // The picture's place: 4:3, the largest whole multiple that fits.
        int dw = ww, dh = ww * 10 == wh * 16 ? ww * 3 / 4 : wh;
        int k = std::min(w / dw, h / dh);
        ASSERT_GE(k, 1);
        int rw = dw * k, rh = dh * k, rx = (w - rw) / 2, ry = (h - rh) / 2;
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                bool inside = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
                uint32_t expect = inside ? want[size_t((y - ry) * wh / rh) * ww + size_t((x - rx) * ww / rw)] : 0;
                wrong += px[size_t(y) * w + x] != expect;
            }
        EXPECT_EQ(wrong, 0) << w << " x " << h << " showing " << ww << " x " << wh;
    }
    video_setbackend(VIDEOBACKEND::headless);
}

// The conversion as first written, one pixel at a time: the table-driven one
// must give the same picture for every depth, palette and pixel mask.
std::vector<uint32_t> plainxrgb(const VIDEOFRAME& f)
{
    std::vector<uint32_t> out(size_t(f.width) * f.height, 0);
    const uint8_t* p = f.pixels.data();
    auto x6 = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
    auto x5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
    for (size_t i = 0; i < out.size(); i++) {
        uint32_t v = f.bpp == 15 || f.bpp == 16 ? uint32_t(p[2 * i] | p[2 * i + 1] << 8) : 0;
        uint32_t g = (v >> 5) & 63;
        const uint8_t* e = &f.dac[size_t(p[i] & f.pixelmask) * 3];
        switch (f.bpp) {
        case 8:
            out[i] = x6(e[0]) << 16 | x6(e[1]) << 8 | x6(e[2]);
            break;
        case 15:
            out[i] = x5((v >> 10) & 31) << 16 | x5((v >> 5) & 31) << 8 | x5(v & 31);
            break;
        case 16:
            out[i] = x5(v >> 11) << 16 | ((g << 2) | (g >> 4)) << 8 | x5(v & 31);
            break;
        case 24:
            out[i] = uint32_t(p[3 * i + 2]) << 16 | uint32_t(p[3 * i + 1]) << 8 | p[3 * i];
            break;
        case 32:
            out[i] = uint32_t(p[4 * i + 2]) << 16 | uint32_t(p[4 * i + 1]) << 8 | p[4 * i];
            break;
        }
    }
    return out;
}

TEST(VideoFrame, ConversionMatchesThePlainOneAtEveryDepth)
{
    std::mt19937 rng(7);
    // Rows shorter than a vector step, and rows of whole steps and a tail;
    // with and without the vector steps.
    for (int width : {37, 131, 173})
        for (bool vectors : {true, false})
            for (int bpp : {8, 15, 16, 24, 32})
                for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x0F)}) {
                    SCOPED_TRACE(std::to_string(width) + " wide" + (vectors ? "" : ", plain"));
                    bool was = videoframe_usevectors(vectors);
                    VIDEOFRAME f;
                    f.width = width;
                    f.height = 5;
                    f.bpp = bpp;
                    f.pixelmask = mask;
                    // Every 16-bit value once, then noise; DAC entries past 6 bits too.
                    f.pixels.resize(size_t(f.width) * f.height * size_t((bpp + 7) / 8));
                    for (size_t i = 0; i < f.pixels.size(); i++)
                        f.pixels[i] = uint8_t(i < 512 ? (i & 1 ? i >> 1 : i >> 1 ^ 0xA5) : rng());
                    for (auto& d : f.dac)
                        d = uint8_t(rng() % (bpp == 8 && mask == 0x0F ? 256 : 64));
                    std::vector<uint32_t> packed;
                    videoframe_toxrgb(f, packed);
                    EXPECT_EQ(packed, plainxrgb(f)) << bpp << " bits, mask " << int(mask);
                    // Into a texture whose rows are wider than the picture.
                    const size_t pitch = size_t(f.width) * 4 + 24;
                    std::vector<uint32_t> texture(pitch / 4 * f.height, 0xDEADBEEF);
                    videoframe_convert(f, texture.data(), pitch);
                    for (int y = 0; y < f.height; y++) {
                        ASSERT_TRUE(std::equal(packed.begin() + y * f.width, packed.begin() + (y + 1) * f.width,
                                               texture.begin() + y * (pitch / 4)));
                        EXPECT_EQ(texture[y * (pitch / 4) + f.width], 0xDEADBEEFu); // padding untouched
                    }
                    videoframe_usevectors(was);
                }
}

// In real time (the interrupt thread runs) the window holds back a program
// that flips sooner than the display's 70 pictures a second: twenty flips in
// a row take at least nineteen refreshes.
TEST_F(Video, TheWindowPacesFlipsInRealTime)
{
    WINDOWTEST_INCHILD("Video.TheWindowPacesFlipsInRealTime");
    if (!openwindow())
        GTEST_SKIP() << "no window could be opened here";
    ASSERT_EQ(call(0x4F02, 0x4111).ax, 0x004F); // 640 x 480, 16 bits
    VIDEOMODE m = video_mode();
    size_t row = size_t(m.width) * 2;
    auto* screen = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, uint32_t(row) * uint32_t(m.height)));
    ASSERT_NE(screen, nullptr);
    std::vector<uint8_t> page(row * size_t(m.height));
    auto flips = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 20; k++) {
            std::fill(page.begin(), page.end(), uint8_t(k));
            EXPECT_EQ(video_flip(page.data(), row, screen, size_t(m.pitch), row, m.height), 1);
        }
        return std::chrono::steady_clock::now() - start;
    };
    platform_startinterrupts();
    const auto paced = flips();
    platform_stopinterrupts();
    EXPECT_GE(paced, std::chrono::microseconds(19 * 1000000 / 70));
    video_setbackend(VIDEOBACKEND::headless);
}

} // namespace

} // namespace kova
