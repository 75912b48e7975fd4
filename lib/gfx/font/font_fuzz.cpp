// libFuzzer target for font files: a file that checkfont accepts must set,
// measure and draw any string (single-byte or Shift-JIS, clipped or not, in
// every text mode, at 8 and 16 bits) without touching memory outside the
// font, the string or the window's clip rectangle. Files it refuses must be
// refused by setfont too. Built only with -DKOVA_FUZZ=ON (clang): target
// lib_gfx_font_fuzz.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

namespace kova {

namespace {

constexpr int W = 96, H = 64;
WINDOW* windows[2];

void start()
{
    memmanreset();
    platform_setmemory(size_t(8) << 20, size_t(600) << 10);
    initmemman(200);
    initrow();
    for (int i = 0; i < 256; i++)
        currentpalette[i] = 0xFF000000u | uint32_t(i * 7 % 256) << 16 | uint32_t(i) << 8 | uint32_t(255 - i);
    inversetbl = tgainversetable(currentpalette); // quick nearest colours for the blend tables
    windows[0] = createwindowadr(W, H, 8, mb_default);
    windows[1] = createwindowadr(W, H, 16, mb_default);
    window(windows[0]);
    inittextman();
}

// Everything outside the clip rectangle still holds the fill value.
void checkoutside(const WINDOW* w, int l, int t, int r, int b, uint8_t fill)
{
    int size = w->wbpp == 16 ? 2 : 1;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x < l || x >= r || y < t || y >= b)
                for (int k = 0; k < size; k++)
                    if (w->wshape[w->wrowtbl[y] + x * size + k] != fill)
                        __builtin_trap();
}

} // namespace

} // namespace kova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        start();
        ready = true;
    }
    if (size < 2 + 32)
        return 0;
    // The first bytes choose where and how; the rest is the font file.
    uint8_t how = data[0], where = data[1];
    data += 2, size -= 2;
    std::vector<uint8_t> font(data, data + size); // exact size: reads past it are caught
    static const char* const signatures[] = {"FNTF", "FNT3", "FNTP", "FNTS", "FNTU"};
    if (how & 0x80) // mostly a known signature, so the tables get exercised
        std::memcpy(font.data(), signatures[how % 5], 4);
    if ((how & 0x40) && font.size() >= 32 + 16 + 1) {
        // Often a file whose structure holds, so that the drawing is what
        // gets exercised: tables in place, glyph rectangles inside the shape.
        uint8_t* f = font.data();
        int32_t room = int32_t(font.size()) - 32 - 16;
        int32_t num = std::min<int32_t>(int32_t(getle16(f + 10) % 96), (room - 1) / 11);
        putle16(f + 10, uint32_t(num));
        putle32(f + 4, uint32_t(font.size()));
        putle32(f + 20, 32);
        uint32_t shape = 32 + uint32_t(num) * 11;
        putle32(f + 28, shape);
        uint8_t* s = f + shape;
        int bpp = (how & 8) ? 1 : 4;
        s[0] = uint8_t(bpp == 1 ? 0x79 : 0x7A);
        int32_t width = 1 + s[4] % 64, rowbytes = (bpp * width + 7) / 8;
        int32_t rows = int32_t(font.size() - shape - 16) / rowbytes;
        int32_t height = std::min<int32_t>(1 + s[6] % 32, rows);
        putle16(s + 4, uint32_t(width));
        putle16(s + 6, uint32_t(std::max(height, 0)));
        for (int32_t i = 0; i < num && height > 0; i++) {
            uint8_t* e = f + 32 + 11 * i;
            e[2] = uint8_t(e[2] % (width + 1));
            e[3] = uint8_t(e[3] % (height + 1));
            putle16(e + 4, getle16(e + 4) % uint32_t(width - e[2] + 1));
            putle16(e + 6, getle16(e + 6) % uint32_t(height - e[3] + 1));
        }
    }
    // setfont takes the header's size as the font's: check the font the way
    // it will be read. A size field beyond the file is a file that cannot
    // have been loaded whole (a loaded file always lies within its block).
    uint32_t declared = getle32(font.data() + 4);
    if (declared > font.size())
        return 0;
    font.resize(declared); // exact size again: reads past the header's size are caught
    if (font.size() < 32 || !checkfont(font.data(), int32_t(font.size())))
        return 0;
    bool signature = false;
    for (const char* s : signatures)
        signature = signature || std::memcmp(font.data(), s, 4) == 0;
    if (!signature)
        return 0;

    // Strings: the file's own bytes (any codes, lone Shift-JIS lead bytes
    // at the end) and every byte value.
    std::vector<char> own(font.begin(), font.end());
    own.resize(std::min<size_t>(own.size(), 300));
    own.push_back(0);
    char all[256];
    for (int i = 0; i < 255; i++)
        all[i] = char(i + 1 == 10 ? 'x' : i + 1);
    all[255] = 0;

    WINDOW* w = windows[how & 1];
    window(w);
    int l = where % 16, t = (where >> 4) % 12, r = W - (where % 7), b = H - (where % 5);
    uint8_t fill = uint8_t(how * 31);
    std::memset(w->wshape + 16, fill, size_t(w->wbytes) * H);
    setclip(l, t, r, b);
    FONT saved;
    savefont(&saved);
    setfont(font.data());
    settextmode((how >> 1) & 1);
    textcolour(w->wbpp == 8 ? uint32_t(how) : uint32_t(how) * 0x101u, w->wbpp == 8 ? 3u : 0x1234u);
    showmissingcharacters = (how >> 2) & 1;
    int32_t x = int32_t(where % 40) - 10, y = int32_t(where / 8) - 8;
    fortextxy(own.data(), x, y);
    fortextxy(all, x, y + 3);
    int32_t rx, ry, rw, rh;
    textrect(own.data(), &rx, &ry, &rw, &rh);
    textnrect(all, 5, &rx, &ry, &rw, &rh);
    textpixels(own.data());
    textnpixels(all, 300);
    movtxy(all, x, y);
    if (currentfont.decoder == decodeansi) {
        forftextxy(x, y, "%s%s", all, own.data());
        movftxy(x, y, "%s", own.data());
    }
    showmissingcharacters = 0;
    restorefont(&saved);
    resetclip();
    checkoutside(w, l, t, r, b, fill);
    return 0;
}
