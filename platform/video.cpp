#include "platform/video.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/mman.h>

#include "platform/cpu.h"
#include "platform/linmem.h"
#include "platform/shutdown.h"
#include "platform/videoframe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kova {

namespace {

// The VESA modes the card offers (the library's mode list).
struct VESAMODE {
    uint16_t mode;
    uint16_t width, height;
    uint8_t bpp;
};
constexpr VESAMODE vesamodes[] = {
    {0x100, 640, 400, 8},   {0x101, 640, 480, 8},    {0x103, 800, 600, 8},    {0x105, 1024, 768, 8},
    {0x107, 1280, 1024, 8}, {0x10D, 320, 200, 15},   {0x110, 640, 480, 15},   {0x113, 800, 600, 15},
    {0x116, 1024, 768, 15}, {0x119, 1280, 1024, 15}, {0x10E, 320, 200, 16},   {0x111, 640, 480, 16},
    {0x114, 800, 600, 16},  {0x117, 1024, 768, 16},  {0x11A, 1280, 1024, 16}, {0x10F, 320, 200, 32},
    {0x112, 640, 480, 32},  {0x115, 800, 600, 32},   {0x118, 1024, 768, 32},  {0x11B, 1280, 1024, 32},
};

const VESAMODE* findvesa(int mode)
{
    for (auto& m : vesamodes)
        if (m.mode == mode)
            return &m;
    return nullptr;
}

int bytesperpixel(int bpp) { return (bpp + 7) / 8; }

constexpr uint32_t WINDOWA = 0xA0000;
constexpr uint32_t TEXTMEM = 0xB8000;
constexpr uint32_t BANKSIZE = 0x10000;

// The card's memory: pages the system hands out zeroed when first touched.
// Clearing gives them back, so a clear (a mode set, a reset) costs nothing
// and a program that draws in a corner never touches the rest: zeroing all
// 16 MB page by page cost more than most tests' own work.
struct VRAM {
    uint8_t* base = nullptr;
    uint8_t* data() const { return base; }
    static constexpr size_t size() { return VIDEO_MEMSIZE; }
    void make()
    {
        void* m = mmap(nullptr, size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) {
            std::fprintf(stderr, "video: cannot map %u bytes of card memory\n", VIDEO_MEMSIZE);
            std::exit(1);
        }
        base = static_cast<uint8_t*>(m);
    }
    // Every byte zero again, at the same addresses.
    void clear() const { madvise(base, size(), MADV_DONTNEED); }
};

struct CARD {
    VRAM vram;
    VIDEOMODE mode{3, 80, 25, 4, 160, 1, 0};
    uint32_t displaystart = 0;
    int linearoffered = 1;
    int vesa = 1;
    int windowb = 0;
    uint32_t bank = 0; // window A position (64 KB units)
    uint32_t bankselects = 0;
    std::array<uint8_t, 768> dac{};
    uint8_t pixelmask = 0xFF;
    uint8_t dacwrite = 0, dacread = 0;
    int writecomp = 0, readcomp = 0;
    uint8_t dacstate = 0; // 0 after a write index, 3 after a read index
    uint8_t* biosbase = nullptr; // machine memory the BIOS area was written into
    bool backenddecided = false;
    VIDEOBACKEND backend = VIDEOBACKEND::headless;
    std::mutex shownlock;
    VIDEOFRAMEREF shown; // null before the first refresh
    std::vector<std::shared_ptr<VIDEOFRAME>> buffers; // buffers refresh fills in turn
    // Written under the shown lock; read without it for the count alone.
    std::atomic<uint32_t> frames{0};
    // The monitor scans the visible page by itself: when it last did, and
    // whether the DAC changed since.
    std::chrono::steady_clock::time_point lastshown{};
    bool dacchanged = false;
    // Headless, a flipped frame leaves its picture in screen memory until
    // someone looks at the frame or the card itself changes that memory, so
    // the flip costs one copy: the frame (the shown one) and where its
    // picture lies.
    std::shared_ptr<VIDEOFRAME> unfilled;
    size_t unfilledat = 0, unfilledpitch = 0;
    // What each of the last refreshes changed of the visible picture, by
    // serial (whole when not known), and the picture's geometry at the last
    // one: a buffer that holds an earlier picture is brought up to date by
    // copying only those changes.
    struct DAMAGE {
        uint32_t serial = 0;
        bool whole = true;
        std::vector<VIDEORECT> rects;
    };
    std::array<DAMAGE, 8> damage;
    int64_t cardchanges = 0; // screen memory changed by the card itself
    std::array<int64_t, 8> geometry{};
    std::vector<VIDEORECT> copies; // scratch of the partial capture
    // Whether the conversion may use the processor's vector instructions
    // (tests turn them off to check the plain rows against them).
    std::atomic<bool> vectors{true};
};

std::atomic<bool> cardmade{false};

CARD& card()
{
    // Never destroyed: the program's exit list restores the text mode after
    // static destruction has begun, and the card must still be there.
    static CARD& c = *new CARD;
    // The first caller may be any thread (the program, the monitor, a sound
    // or window thread): the memory is made exactly once, before anyone maps it.
    static std::once_flag made;
    std::call_once(made, [] { c.vram.make(); });
    if (!cardmade.load(std::memory_order_relaxed))
        cardmade = true;
    return c;
}

constexpr auto SCANPERIOD = std::chrono::microseconds(1000000 / 70);

uint8_t* mem(uint32_t linear) { return static_cast<uint8_t*>(lin2ptr(linear)); }
void put8(uint32_t a, uint8_t v) { *mem(a) = v; }
void put16(uint32_t a, uint16_t v)
{
    put8(a, uint8_t(v));
    put8(a + 1, uint8_t(v >> 8));
}
uint8_t get8(uint32_t a) { return *mem(a); }

bool isvesa(const VIDEOMODE& m) { return m.mode >= 0x100; }
bool isbanked(const VIDEOMODE& m) { return isvesa(m) && !m.linear; }

// The BIOS data area for the mode in force.
void writebios(CARD& c)
{
    c.biosbase = linearbase();
    put8(0x410, 0x26); // equipment: colour 80 x 25 display
    put8(0x449, uint8_t(c.mode.mode < 0x100 ? c.mode.mode : 0x62));
    uint16_t cols = c.mode.text ? uint16_t(c.mode.width) : uint16_t(c.mode.width / 8);
    uint16_t rows = c.mode.text ? uint16_t(c.mode.height) : uint16_t(c.mode.height / 16);
    put16(0x44A, cols);
    put16(0x44C, uint16_t(cols * rows * 2));
    for (int p = 0; p < 8; p++)
        put16(0x450 + 2 * p, 0);
    put16(0x460, 0x0607);
    put8(0x484, uint8_t(rows - 1));
    put16(0x485, 16);
}

void ensurebios(CARD& c)
{
    if (c.biosbase != linearbase())
        writebios(c);
}

void cleartext()
{
    for (uint32_t i = 0; i < 0x8000; i += 2)
        put16(TEXTMEM + i, 0x0720);
}

// The shown frame takes its picture from screen memory if it has not yet;
// the caller holds the shown lock. Screen memory may hold later changes by
// then, but only inside what the later refreshes record as changed.
void fillshown(CARD& c)
{
    if (!c.unfilled)
        return;
    VIDEOFRAME& f = *c.unfilled;
    size_t row = f.height > 0 ? f.pixels.size() / size_t(f.height) : 0;
    for (int y = 0; y < f.height; y++)
        std::memcpy(f.pixels.data() + size_t(y) * row, c.vram.data() + c.unfilledat + size_t(y) * c.unfilledpitch, row);
    f.picture = f.serial;
    c.unfilled.reset();
}

std::array<int64_t, 8> geometryof(const CARD& c)
{
    const VIDEOMODE& m = c.mode;
    return {m.mode, m.width, m.height, m.bpp, m.pitch, m.linear, int64_t(c.displaystart), c.cardchanges};
}

// A refresh's changes, whole when the picture's geometry changed since the
// last one; the caller holds the shown lock.
void recorddamage(CARD& c, uint32_t serial, const VIDEORECT* rects, int count, bool whole)
{
    std::array<int64_t, 8> g = geometryof(c);
    if (g != c.geometry)
        whole = true;
    c.geometry = g;
    CARD::DAMAGE& d = c.damage[serial % c.damage.size()];
    d.serial = serial;
    d.whole = whole;
    d.rects.clear();
    if (!whole && rects && count > 0)
        d.rects.assign(rects, rects + count);
}

// Before the card changes screen memory by itself (modes, banks, a reset):
// the next capture cannot reuse an earlier picture.
void settleshown(CARD& c)
{
    std::lock_guard<std::mutex> lk(c.shownlock);
    fillshown(c);
    c.cardchanges++;
}

// Banked modes: the 64 KB window at A0000h shows one bank of video memory.
void flushwindow(CARD& c)
{
    if (!isbanked(c.mode))
        return;
    size_t at = size_t(c.bank) * BANKSIZE;
    if (at + BANKSIZE <= c.vram.size())
        std::memcpy(c.vram.data() + at, mem(WINDOWA), BANKSIZE);
}

void loadwindow(CARD& c)
{
    if (!isbanked(c.mode))
        return;
    size_t at = size_t(c.bank) * BANKSIZE;
    if (at + BANKSIZE <= c.vram.size())
        std::memcpy(mem(WINDOWA), c.vram.data() + at, BANKSIZE);
    else
        std::memset(mem(WINDOWA), 0, BANKSIZE);
}

void setvga(CARD& c, int mode, bool clear)
{
    settleshown(c);
    flushwindow(c);
    int m = mode & 0x7F;
    switch (m) {
    case 0x13:
        c.mode = {0x13, 320, 200, 8, 320, 0, 0};
        if (clear)
            std::memset(mem(WINDOWA), 0, BANKSIZE);
        break;
    case 0x12:
        c.mode = {0x12, 640, 480, 4, 80, 0, 0};
        if (clear)
            std::memset(mem(WINDOWA), 0, BANKSIZE);
        break;
    default: // every other mode is taken as the 80-column text mode
        c.mode = {m == 1 || m == 0 ? m : 3, m <= 1 ? 40 : 80, 25, 4, m <= 1 ? 80 : 160, 1, 0};
        if (clear)
            cleartext();
        break;
    }
    c.displaystart = 0;
    writebios(c);
}

void fillmodeinfo(CARD& c, const VESAMODE& v, uint8_t* b)
{
    std::memset(b, 0, 256);
    auto w16 = [&](int off, uint16_t x) {
        b[off] = uint8_t(x);
        b[off + 1] = uint8_t(x >> 8);
    };
    auto w32 = [&](int off, uint32_t x) {
        for (int i = 0; i < 4; i++)
            b[off + i] = uint8_t(x >> (8 * i));
    };
    int pitch = v.width * bytesperpixel(v.bpp == 15 ? 16 : v.bpp);
    uint16_t attr = 0x001B; // supported, BIOS output, colour, graphics
    if (c.linearoffered)
        attr |= 0x0080;
    w16(0, attr);
    b[2] = 0x07; // window A: exists, readable, writable
    b[3] = c.windowb ? 0x07 : 0x00; // window B
    w16(4, 64); // granularity in KB
    w16(6, 64); // window size in KB
    w16(8, 0xA000);
    w16(10, c.windowb ? 0xA000 : 0);
    w16(16, uint16_t(pitch));
    w16(18, v.width);
    w16(20, v.height);
    b[22] = 8;
    b[23] = 16;
    b[24] = 1;
    b[25] = v.bpp;
    b[26] = 1;
    b[27] = v.bpp == 8 ? 4 : 6; // packed pixel or direct colour
    int pages = int(VIDEO_MEMSIZE / (uint32_t(pitch) * v.height));
    b[29] = uint8_t(pages > 1 ? (pages > 255 ? 254 : pages - 1) : 0);
    b[30] = 1;
    switch (v.bpp) {
    case 15:
        b[31] = 5, b[32] = 10, b[33] = 5, b[34] = 5, b[35] = 5, b[36] = 0, b[37] = 1, b[38] = 15;
        break;
    case 16:
        b[31] = 5, b[32] = 11, b[33] = 6, b[34] = 5, b[35] = 5, b[36] = 0;
        break;
    case 32:
        b[31] = 8, b[32] = 16, b[33] = 8, b[34] = 8, b[35] = 8, b[36] = 0, b[37] = 8, b[38] = 24;
        break;
    default:
        break;
    }
    if (c.linearoffered)
        w32(40, VIDEO_LFBBASE);
}

uint16_t setvesa(CARD& c, uint16_t bx)
{
    settleshown(c);
    const VESAMODE* v = findvesa(bx & 0x1FF);
    bool lfb = (bx & 0x4000) != 0;
    if (!v) {
        if ((bx & 0x1FF) < 0x100) {
            setvga(c, bx & 0xFF, !(bx & 0x8000));
            return 0x004F;
        }
        return 0x014F;
    }
    if (lfb && !c.linearoffered)
        return 0x014F;
    flushwindow(c);
    int bpp = v->bpp;
    c.mode = {v->mode, v->width, v->height, bpp, v->width * bytesperpixel(bpp == 15 ? 16 : bpp), 0, lfb ? 1 : 0};
    c.displaystart = 0;
    c.bank = 0;
    if (!(bx & 0x8000))
        c.vram.clear();
    loadwindow(c);
    writebios(c);
    return 0x004F;
}

void selectbank(CARD& c, uint32_t position)
{
    settleshown(c);
    c.bankselects++;
    if (!isbanked(c.mode)) {
        c.bank = position;
        return;
    }
    if (position == c.bank)
        return;
    flushwindow(c);
    c.bank = position;
    loadwindow(c);
}

// The DAC and the input status register.
uint8_t vgaread(uint16_t port)
{
    CARD& c = card();
    switch (port) {
    case 0x3C6:
        return c.pixelmask;
    case 0x3C7:
        return c.dacstate;
    case 0x3C8:
        return c.dacwrite;
    case 0x3C9: {
        uint8_t v = c.dac[c.dacread * 3 + c.readcomp] & 0x3F;
        if (++c.readcomp == 3) {
            c.readcomp = 0;
            c.dacread++;
        }
        return v;
    }
    case 0x3BA:
    case 0x3DA: {
        // 70 frames a second; the beam spends the last 5% of each frame in
        // vertical retrace and sweeps 31,469 lines a second.
        using namespace std::chrono;
        auto ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
        int64_t frame = 1000000000LL / 70;
        int64_t at = ns % frame;
        uint8_t v = 0;
        if (at >= frame - frame / 20)
            v |= 0x08 | 0x01;
        else if ((ns % 31778) > 25000)
            v |= 0x01;
        return v;
    }
    default:
        return 0xFF;
    }
}

void vgawrite(uint16_t port, uint8_t value)
{
    CARD& c = card();
    switch (port) {
    case 0x3C6:
        c.pixelmask = value;
        break;
    case 0x3C7:
        c.dacread = value;
        c.readcomp = 0;
        c.dacstate = 3;
        break;
    case 0x3C8:
        c.dacwrite = value;
        c.writecomp = 0;
        c.dacstate = 0;
        break;
    case 0x3C9:
        c.dacchanged = true;
        c.dac[c.dacwrite * 3 + c.writecomp] = value & 0x3F;
        if (++c.writecomp == 3) {
            c.writecomp = 0;
            c.dacwrite++;
        }
        break;
    default:
        break;
    }
}

} // namespace

void video_attach()
{
    // Port 3C7h never reads FFh from the card; FFh means nothing answers.
    if (inp(0x3C7) == 0xFF)
        platform_addports(0x3B0, 0x3DF, vgaread, vgawrite);
}

void video_reset()
{
    CARD& c = card();
    // The window closes; the backend is chosen again (KOVA_VIDEO, a display)
    // when next asked, as at start-up.
    videosdl_close();
    c.backenddecided = false;
    c.backend = VIDEOBACKEND::headless;
    settleshown(c);
    c.vram.clear();
    c.mode = {3, 80, 25, 4, 160, 1, 0};
    c.displaystart = 0;
    c.linearoffered = 1;
    c.vesa = 1;
    c.windowb = 0;
    c.bank = 0;
    c.bankselects = 0;
    c.dac.fill(0);
    c.pixelmask = 0xFF;
    c.dacwrite = c.dacread = 0;
    c.writecomp = c.readcomp = 0;
    c.dacstate = 0;
    {
        std::lock_guard<std::mutex> lk(c.shownlock);
        c.shown.reset();
        c.frames = 0;
        // The serials start again: no buffer's picture or recorded change
        // counts any more.
        for (auto& f : c.buffers)
            f->picture = 0;
        for (auto& d : c.damage)
            d = CARD::DAMAGE{};
        c.geometry = {};
        c.cardchanges = 0;
        c.lastshown = {};
        c.dacchanged = false;
    }
    c.vectors = true;
    writebios(c);
    cleartext();
    video_attach();
}

void video_setlinear(int on) { card().linearoffered = on ? 1 : 0; }
void video_setvesa(int on) { card().vesa = on ? 1 : 0; }
void video_setwindowb(int on) { card().windowb = on ? 1 : 0; }
uint32_t video_bankselects() { return card().bankselects; }
VIDEOMODE video_mode() { return card().mode; }

void* dpmi_mapphysical(uint32_t physical, uint32_t size)
{
    CARD& c = card();
    if (physical < VIDEO_LFBBASE || size == 0)
        return nullptr;
    uint64_t off = uint64_t(physical) - VIDEO_LFBBASE;
    if (off + size > c.vram.size())
        return nullptr;
    return c.vram.data() + off;
}

void video_int10(VIDEOREGS& r)
{
    CARD& c = card();
    video_attach();
    ensurebios(c);
    r.cflag = 0;
    uint8_t ah = uint8_t(r.ax >> 8), al = uint8_t(r.ax);
    switch (ah) {
    case 0x00:
        setvga(c, al, !(al & 0x80));
        return;
    case 0x01:
        put16(0x460, r.cx);
        return;
    case 0x02: {
        int page = (r.bx >> 8) & 7;
        put8(0x450 + 2 * page, uint8_t(r.dx)); // column
        put8(0x451 + 2 * page, uint8_t(r.dx >> 8)); // row
        return;
    }
    case 0x03: {
        int page = (r.bx >> 8) & 7;
        r.dx = uint16_t(get8(0x450 + 2 * page) | (get8(0x451 + 2 * page) << 8));
        r.cx = uint16_t(get8(0x460) | (get8(0x461) << 8));
        return;
    }
    case 0x0F:
        r.ax = uint16_t((get8(0x44A) << 8) | get8(0x449));
        r.bx = uint16_t(r.bx & 0x00FF);
        return;
    case 0x11: // character generator: fonts are the BIOS's business
    case 0x12: // alternate select (scan lines)
        r.ax = uint16_t((r.ax & 0xFF00) | 0x12);
        return;
    case 0x4F:
        if (!c.vesa)
            return; // no VESA BIOS: AX comes back unchanged
        break;
    default:
        return;
    }
    switch (al) {
    case 0x00: { // controller information
        uint8_t* b = mem(uint32_t(r.es) * 16 + r.di);
        std::memset(b, 0, 256);
        std::memcpy(b, "VESA", 4);
        b[4] = 0x00, b[5] = 0x02;
        b[18] = uint8_t((VIDEO_MEMSIZE >> 16) & 0xFF);
        b[19] = uint8_t(VIDEO_MEMSIZE >> 24);
        r.ax = 0x004F;
        return;
    }
    case 0x01: {
        const VESAMODE* v = findvesa(r.cx & 0x1FF);
        if (!v) {
            r.ax = 0x014F;
            return;
        }
        fillmodeinfo(c, *v, mem(uint32_t(r.es) * 16 + r.di));
        r.ax = 0x004F;
        return;
    }
    case 0x02:
        r.ax = setvesa(c, r.bx);
        return;
    case 0x03:
        r.bx = uint16_t(c.mode.mode | (c.mode.linear ? 0x4000 : 0));
        r.ax = 0x004F;
        return;
    case 0x05: {
        if ((r.bx >> 8) != 0) { // get position
            r.dx = uint16_t(c.bank);
            r.ax = 0x004F;
            return;
        }
        int w = r.bx & 0xFF;
        if (w > 1 || (w == 1 && !c.windowb)) {
            r.ax = 0x014F;
            return;
        }
        if (w == 0)
            selectbank(c, r.dx);
        r.ax = 0x004F;
        return;
    }
    case 0x07: {
        if ((r.bx & 0xFF) == 1) {
            uint32_t bpp = uint32_t(bytesperpixel(c.mode.bpp == 15 ? 16 : c.mode.bpp));
            uint32_t pitch = uint32_t(c.mode.pitch ? c.mode.pitch : 1);
            r.dx = uint16_t(c.displaystart / pitch);
            r.cx = uint16_t((c.displaystart % pitch) / bpp);
            r.ax = 0x004F;
            return;
        }
        if (!isvesa(c.mode)) {
            r.ax = 0x014F;
            return;
        }
        uint32_t bpp = uint32_t(bytesperpixel(c.mode.bpp == 15 ? 16 : c.mode.bpp));
        c.displaystart = uint32_t(r.dx) * uint32_t(c.mode.pitch) + uint32_t(r.cx) * bpp;
        r.ax = 0x004F;
        video_refresh(); // a page flip shows at once
        return;
    }
    default:
        r.ax = 0x0100 | 0x4F;
        return;
    }
}

namespace {

// A frame buffer nobody holds (the shown frame, the window thread and readers
// hold theirs); its pixels keep their size, so capturing the same mode again
// neither allocates nor clears.
std::shared_ptr<VIDEOFRAME> freeframe(CARD& c)
{
    std::lock_guard<std::mutex> lk(c.shownlock);
    for (auto& f : c.buffers)
        if (f.use_count() == 1)
            return f;
    c.buffers.push_back(std::make_shared<VIDEOFRAME>());
    return c.buffers.back();
}

} // namespace

void video_idle()
{
    if (!cardmade)
        return;
    CARD& c = card();
    if (c.mode.text)
        return;
    if (!c.dacchanged && std::chrono::steady_clock::now() - c.lastshown < SCANPERIOD)
        return;
    video_refresh();
}

namespace {

// A refresh begins: a free buffer with the DAC of this moment, no picture yet.
std::shared_ptr<VIDEOFRAME> beginframe(CARD& c)
{
    c.lastshown = std::chrono::steady_clock::now();
    const bool newpalette = c.dacchanged;
    c.dacchanged = false;
    std::shared_ptr<VIDEOFRAME> f = freeframe(c);
    f->newpalette = newpalette;
    f->dac = c.dac;
    f->pixelmask = c.pixelmask;
    f->width = f->height = f->bpp = 0;
    f->gone = false;
    return f;
}

// Paced, a picture that comes sooner than 1/70 s after the last waits for
// the next refresh, in the window and headless alike, as on a synchronised
// display, rather than the program drawing pictures nobody sees at full
// speed on a core. A palette load and the flip
// that follows it (a step of a fade) show unpaced: a fade goes as fast as
// it did, and only loops that keep drawing are held to the display's rate.
// Only in real time (the interrupt thread runs; tests drive interrupts by
// hand) and never while the caller holds the interrupt flag: the timer must
// not wait on it.
struct PACING {
    std::atomic<int> on{1};
    bool afterpalette = false; // the last flip loaded a palette
    std::chrono::steady_clock::time_point next; // the next refresh
};
PACING pacing;

void pacepresent(const VIDEOFRAME* f)
{
    const bool fading = f && (f->newpalette || pacing.afterpalette);
    pacing.afterpalette = f && f->newpalette;
    if (!pacing.on.load() || !platform_interruptsrunning() || fading)
        return;
    using clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::microseconds(1000000 / 70);
    const clock::time_point now = clock::now();
    if (!interruptsenabled() || now >= pacing.next) {
        pacing.next = now + period;
        return;
    }
    std::this_thread::sleep_until(pacing.next);
    pacing.next += period;
}

// The captured frame (its pixels the whole picture) becomes the shown one
// and goes to the window; rects: what changed since the last refresh, null
// for anything.
void publishframe(CARD& c, const std::shared_ptr<VIDEOFRAME>& f, const VIDEORECT* rects = nullptr, int count = 0)
{
    VIDEOFRAMEREF shown = f;
    {
        std::lock_guard<std::mutex> lk(c.shownlock);
        f->serial = ++c.frames;
        f->picture = f->serial;
        recorddamage(c, f->serial, rects, count, rects == nullptr);
        c.shown = shown;
        if (c.unfilled)
            c.unfilled->gone = true; // replaced unseen
        c.unfilled.reset();
    }
    if (!c.mode.text)
        pacepresent(f.get()); // a text screen is no picture loop
    if (!c.mode.text && video_backend() == VIDEOBACKEND::window) {
        if (!videosdl_isopen() && !videosdl_open())
            c.backend = VIDEOBACKEND::headless;
        else
            videosdl_show(std::move(shown));
    }
}

// Headless: the frame becomes the shown one with its picture still in screen
// memory (the visible page as the mode is now); the caller holds the lock.
void publishunfilled(CARD& c, const std::shared_ptr<VIDEOFRAME>& f)
{
    f->serial = ++c.frames;
    f->picture = 0; // until it is filled
    recorddamage(c, f->serial, nullptr, 0, true);
    c.shown = f;
    if (c.unfilled && c.unfilled != f)
        c.unfilled->gone = true; // replaced unseen
    c.unfilled = f;
    c.unfilledat = c.displaystart;
    c.unfilledpitch = size_t(c.mode.pitch);
}

} // namespace

int video_flip(const uint8_t* page, size_t pitch, uint8_t* screen, size_t screenpitch, size_t rowbytes, int rows,
               const VIDEOROWS* bands, int count)
{
    platform_signalpoint(); // a picture shown: a signal's way out may start here
    if (!cardmade)
        return 0;
    CARD& c = card();
    const VIDEOMODE& m = c.mode;
    if (m.text || !isvesa(m) || !m.linear || m.bpp == 4 || m.height <= 0)
        return 0;
    size_t row = size_t(m.width) * size_t(bytesperpixel(m.bpp == 15 ? 16 : m.bpp));
    size_t last = size_t(c.displaystart) + size_t(m.height - 1) * size_t(m.pitch) + row;
    if (rowbytes != row || rows != m.height || screenpitch != size_t(m.pitch) || pitch < row || size_t(m.pitch) < row ||
        screen != c.vram.data() + c.displaystart || last > c.vram.size())
        return 0;
    bool headless = video_backend() == VIDEOBACKEND::headless;
    std::shared_ptr<VIDEOFRAME> f = beginframe(c);
    f->width = m.width;
    f->height = m.height;
    f->bpp = m.bpp;
    f->pixels.resize(row * size_t(m.height));
    {
        // One copy into screen memory, under the lock so that a reader
        // filling the frame before never sees half a flip; the frame takes
        // its picture from there when it is looked at (by the window's
        // thread when it takes the frame, none at all for frames replaced
        // before it could).
        std::lock_guard<std::mutex> lk(c.shownlock);
        if (bands) {
            for (int i = 0; i < count; i++) {
                int y0 = std::clamp(bands[i].y, 0, rows);
                int y1 = int(std::clamp<int64_t>(int64_t(bands[i].y) + bands[i].rows, y0, rows));
                if (pitch == row && size_t(m.pitch) == row)
                    std::memcpy(screen + size_t(y0) * row, page + size_t(y0) * row, row * size_t(y1 - y0));
                else
                    for (int y = y0; y < y1; y++)
                        std::memcpy(screen + size_t(y) * m.pitch, page + size_t(y) * pitch, row);
            }
        } else if (pitch == row && size_t(m.pitch) == row) {
            std::memcpy(screen, page, row * size_t(rows));
        } else {
            for (int y = 0; y < rows; y++)
                std::memcpy(screen + size_t(y) * m.pitch, page + size_t(y) * pitch, row);
        }
        publishunfilled(c, f);
    }
    pacepresent(f.get());
    if (!headless) {
        if (!videosdl_isopen() && !videosdl_open())
            c.backend = VIDEOBACKEND::headless;
        else
            videosdl_show(f);
    }
    return 1;
}

// Headless, a VESA picture is taken from video memory only when the frame is
// looked at (video_shown, a window opened) or the card changes that memory
// itself (a mode set, a bank, a reset): a refresh costs no copy and a flip
// one. What the program writes into the visible page before then shows, as
// it would on the monitor.
void video_refresh()
{
    platform_signalpoint();
    CARD& c = card();
    std::shared_ptr<VIDEOFRAME> f = beginframe(c);
    const VIDEOMODE& m = c.mode;
    if (!m.text) {
        f->width = m.width;
        f->height = m.height;
        f->bpp = m.bpp;
        int bpp = m.bpp == 4 ? 1 : bytesperpixel(m.bpp == 15 ? 16 : m.bpp);
        size_t row = size_t(m.width) * bpp;
        f->pixels.resize(row * m.height);
        uint8_t* out = f->pixels.data();
        if (m.mode == 0x13) {
            std::memcpy(out, mem(WINDOWA), row * m.height);
        } else if (isvesa(m)) {
            flushwindow(c);
            if (m.height > 0 && size_t(m.pitch) >= row &&
                size_t(c.displaystart) + size_t(m.height - 1) * size_t(m.pitch) + row <= c.vram.size() &&
                video_backend() == VIDEOBACKEND::headless) {
                {
                    std::lock_guard<std::mutex> lk(c.shownlock);
                    publishunfilled(c, f);
                }
                pacepresent(f.get());
                return;
            }
            if (size_t(m.pitch) == row && size_t(c.displaystart) + row * m.height <= c.vram.size()) {
                std::memcpy(out, c.vram.data() + c.displaystart, row * m.height);
            } else {
                for (int y = 0; y < m.height; y++) {
                    size_t at = size_t(c.displaystart) + size_t(y) * m.pitch;
                    size_t n = at < c.vram.size() ? std::min(row, c.vram.size() - at) : 0;
                    std::memcpy(out + size_t(y) * row, c.vram.data() + at, n);
                    std::memset(out + size_t(y) * row + n, 0, row - n); // past video memory: black
                }
            }
        } else {
            f->bpp = 4; // planar mode 12h is not shown: black
            std::memset(out, 0, f->pixels.size());
        }
    }
    publishframe(c, f);
}

void video_refreshrects(const uint8_t* screen, size_t screenpitch, const VIDEORECT* rects, int count)
{
    platform_signalpoint();
    CARD& c = card();
    const VIDEOMODE& m = c.mode;
    if (video_backend() == VIDEOBACKEND::headless || m.text || !isvesa(m) || isbanked(m) || m.bpp == 4 ||
        m.height <= 0 || m.width <= 0) {
        video_refresh(); // headless costs no copy anyway
        return;
    }
    size_t bpp = size_t(bytesperpixel(m.bpp == 15 ? 16 : m.bpp));
    size_t row = size_t(m.width) * bpp, pitch = size_t(m.pitch);
    if (screen != c.vram.data() + c.displaystart || screenpitch != pitch || pitch < row ||
        size_t(c.displaystart) + size_t(m.height - 1) * pitch + row > c.vram.size()) {
        video_refresh();
        return;
    }
    std::shared_ptr<VIDEOFRAME> f = beginframe(c);
    // The changes since the picture the buffer holds: every refresh since
    // then must have recorded its own.
    bool partial;
    c.copies.clear();
    {
        std::lock_guard<std::mutex> lk(c.shownlock);
        uint32_t serial = c.frames + 1, have = f->picture;
        partial = have != 0 && serial - have <= c.damage.size() && geometryof(c) == c.geometry &&
            f->pixels.size() == row * size_t(m.height);
        for (uint32_t s = have + 1; partial && s != serial; s++) {
            const CARD::DAMAGE& d = c.damage[s % c.damage.size()];
            partial = d.serial == s && !d.whole;
            if (partial)
                c.copies.insert(c.copies.end(), d.rects.begin(), d.rects.end());
        }
    }
    f->width = m.width;
    f->height = m.height;
    f->bpp = m.bpp;
    const uint8_t* from = c.vram.data() + c.displaystart;
    if (partial) {
        c.copies.insert(c.copies.end(), rects, rects + std::max(count, 0));
        // Clipped to the picture; past the page's area a whole copy is cheaper.
        int64_t area = 0;
        size_t n = 0;
        for (const VIDEORECT& r : c.copies) {
            int64_t x0 = std::max<int64_t>(r.x, 0), y0 = std::max<int64_t>(r.y, 0);
            int64_t x1 = std::min<int64_t>(int64_t(r.x) + r.width, m.width);
            int64_t y1 = std::min<int64_t>(int64_t(r.y) + r.height, m.height);
            if (x0 >= x1 || y0 >= y1)
                continue;
            area += (x1 - x0) * (y1 - y0);
            c.copies[n++] = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
        }
        c.copies.resize(n);
        partial = area < int64_t(m.width) * m.height;
    }
    if (partial) {
        for (const VIDEORECT& r : c.copies)
            for (int y = r.y; y < r.y + r.height; y++)
                std::memcpy(f->pixels.data() + size_t(y) * row + size_t(r.x) * bpp,
                            from + size_t(y) * pitch + size_t(r.x) * bpp, size_t(r.width) * bpp);
    } else {
        f->pixels.resize(row * size_t(m.height));
        if (pitch == row)
            std::memcpy(f->pixels.data(), from, row * size_t(m.height));
        else
            for (int y = 0; y < m.height; y++)
                std::memcpy(f->pixels.data() + size_t(y) * row, from + size_t(y) * pitch, row);
    }
    static constexpr VIDEORECT none{};
    publishframe(c, f, rects && count > 0 ? rects : &none, std::max(count, 0));
}

bool videoframe_settle(const VIDEOFRAMEREF& f)
{
    if (!f)
        return false;
    CARD& c = card();
    std::lock_guard<std::mutex> lk(c.shownlock);
    if (c.unfilled && c.unfilled.get() == f.get())
        fillshown(c);
    return !f->gone;
}

void videoframe_release(VIDEOFRAMEREF& f)
{
    CARD& c = card();
    std::lock_guard<std::mutex> lk(c.shownlock);
    f.reset();
}

uint32_t video_framecount()
{
    return card().frames.load();
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool hasvbmi()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi");
    return yes;
}

bool hasssse3()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

// Palette rows 64 pixels a step: each byte of the 32-bit colours is a table
// of 256 bytes, looked up in four registers by the pixel's low seven bits
// and its top bit; the four bytes then interleave into pixels. Every row of
// the frame (the tables are loaded once); the pixels of each row done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t palettevbmi(const uint8_t* p, size_t srcpitch,
                                                                          uint8_t* dst, size_t pitch, size_t w,
                                                                          int height,
                                                                          const std::array<uint32_t, 256>& lut)
{
    alignas(64) uint8_t planes[4][256];
    for (size_t i = 0; i < 256; i++)
        for (size_t k = 0; k < 4; k++)
            planes[k][i] = uint8_t(lut[i] >> (8 * k));
    __m512i t[4][4];
    for (size_t k = 0; k < 4; k++)
        for (size_t q = 0; q < 4; q++)
            t[k][q] = _mm512_load_si512(planes[k] + 64 * q);
    // 128-bit lanes regrouped: the low or high two of each source, then the
    // even or odd of the result.
    const __m512i low = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11),
                  high = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
    const __m512i even = _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13),
                  odd = _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15);
    for (int y = 0; y < height; y++) {
        const uint8_t* s = p + size_t(y) * srcpitch;
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + size_t(y) * pitch);
        for (size_t x = 0; x + 64 <= w; x += 64) {
            __m512i idx = _mm512_loadu_si512(s + x);
            __mmask64 top = _mm512_movepi8_mask(idx);
            __m512i b[4];
            for (size_t k = 0; k < 4; k++) {
                __m512i lo = _mm512_permutex2var_epi8(t[k][0], idx, t[k][1]);
                __m512i hi = _mm512_permutex2var_epi8(t[k][2], idx, t[k][3]);
                b[k] = _mm512_mask_blend_epi8(top, lo, hi);
            }
            __m512i t0 = _mm512_unpacklo_epi8(b[0], b[1]), t1 = _mm512_unpackhi_epi8(b[0], b[1]);
            __m512i u0 = _mm512_unpacklo_epi8(b[2], b[3]), u1 = _mm512_unpackhi_epi8(b[2], b[3]);
            // Lane L of p0..p3 holds pixels 16L + 0-3, 4-7, 8-11, 12-15.
            __m512i p0 = _mm512_unpacklo_epi16(t0, u0), p1 = _mm512_unpackhi_epi16(t0, u0);
            __m512i p2 = _mm512_unpacklo_epi16(t1, u1), p3 = _mm512_unpackhi_epi16(t1, u1);
            __m512i q0 = _mm512_permutex2var_epi64(p0, low, p1), q1 = _mm512_permutex2var_epi64(p2, low, p3);
            __m512i q2 = _mm512_permutex2var_epi64(p0, high, p1), q3 = _mm512_permutex2var_epi64(p2, high, p3);
            _mm512_storeu_si512(d + x, _mm512_permutex2var_epi64(q0, even, q1));
            _mm512_storeu_si512(d + x + 16, _mm512_permutex2var_epi64(q0, odd, q1));
            _mm512_storeu_si512(d + x + 32, _mm512_permutex2var_epi64(q2, even, q3));
            _mm512_storeu_si512(d + x + 48, _mm512_permutex2var_epi64(q2, odd, q3));
        }
    }
    return w & ~size_t(63);
}

// High-colour rows 32 pixels a step, as the 8-pixel steps below; the two
// halves of each 128-bit lane regrouped into pixel order.
__attribute__((target("avx512f,avx512bw"))) size_t highcolour512(const uint8_t* s, uint32_t* d, size_t w, bool six)
{
    const __m512i m5 = _mm512_set1_epi16(31), m6 = _mm512_set1_epi16(63);
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11),
                  second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    size_t x = 0;
    for (; x + 32 <= w; x += 32) {
        __m512i v = _mm512_loadu_si512(s + 2 * x);
        __m512i r = six ? _mm512_srli_epi16(v, 11) : _mm512_and_si512(_mm512_srli_epi16(v, 10), m5);
        __m512i g = _mm512_and_si512(_mm512_srli_epi16(v, 5), six ? m6 : m5);
        __m512i b = _mm512_and_si512(v, m5);
        r = _mm512_or_si512(_mm512_slli_epi16(r, 3), _mm512_srli_epi16(r, 2));
        g = six ? _mm512_or_si512(_mm512_slli_epi16(g, 2), _mm512_srli_epi16(g, 4))
                : _mm512_or_si512(_mm512_slli_epi16(g, 3), _mm512_srli_epi16(g, 2));
        b = _mm512_or_si512(_mm512_slli_epi16(b, 3), _mm512_srli_epi16(b, 2));
        __m512i gb = _mm512_or_si512(b, _mm512_slli_epi16(g, 8));
        __m512i lo = _mm512_unpacklo_epi16(gb, r), hi = _mm512_unpackhi_epi16(gb, r);
        _mm512_storeu_si512(d + x, _mm512_permutex2var_epi64(lo, first, hi));
        _mm512_storeu_si512(d + x + 16, _mm512_permutex2var_epi64(lo, second, hi));
    }
    return x;
}

bool hasavx512bw()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return yes;
}

// Packed 24-bit rows four pixels a step (sixteen bytes read, twelve used).
__attribute__((target("ssse3"))) size_t truecolourssse3(const uint8_t* s, uint32_t* d, size_t w)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    size_t x = 0;
    for (; 3 * x + 16 <= 3 * w; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_shuffle_epi8(v, spread));
    }
    return x;
}
#endif

#if defined(__SSE2__)
// High-colour rows eight pixels a step, each field widened by repeating its
// top bits, as the tables do.
size_t highcoloursse2(const uint8_t* s, uint32_t* d, size_t w, bool six)
{
    const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63);
    size_t x = 0;
    for (; x + 8 <= w; x += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x));
        __m128i r = six ? _mm_srli_epi16(v, 11) : _mm_and_si128(_mm_srli_epi16(v, 10), m5);
        __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), six ? m6 : m5);
        __m128i b = _mm_and_si128(v, m5);
        r = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        g = six ? _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4))
                : _mm_or_si128(_mm_slli_epi16(g, 3), _mm_srli_epi16(g, 2));
        b = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        __m128i gb = _mm_or_si128(b, _mm_slli_epi16(g, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_unpacklo_epi16(gb, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4), _mm_unpackhi_epi16(gb, r));
    }
    return x;
}

// 32-bit rows four pixels a step: the unused byte cleared.
size_t xrgbsse2(const uint8_t* s, uint32_t* d, size_t w)
{
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    size_t x = 0;
    for (; x + 4 <= w; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_and_si128(v, keep));
    }
    return x;
}
#endif

} // namespace

bool videoframe_usevectors(bool on) { return card().vectors.exchange(on); }

namespace {

// The frame's picture, rows srcpitch bytes apart from p (its own pixels or
// screen memory), expanded as videoframe_convert says.
void convertframe(const VIDEOFRAME& f, const uint8_t* p, size_t srcpitch, uint32_t* dst, size_t pitch)
{
    size_t w = size_t(f.width);
    const bool vectors = card().vectors.load(std::memory_order_relaxed);
    auto x6 = [](uint32_t v) { return (v << 2) | (v >> 4); };
    auto x5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
    // Each row: the vector steps where the processor has them (they return
    // the pixels done), the rest pixel by pixel.
    auto rows = [&](int bytes, auto vector, auto pixel) {
        for (int y = 0; y < f.height; y++) {
            const uint8_t* s = p + size_t(y) * srcpitch;
            uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(y) * pitch);
            size_t x = vectors ? vector(s, d) : 0;
            for (; x < w; x++)
                d[x] = pixel(s + x * size_t(bytes));
        }
    };
    auto none = [](const uint8_t*, uint32_t*) { return size_t(0); };
    // Palette and high-colour pixels through tables: the 16-bit colours split
    // into an OR of what each byte contributes once widened.
    std::array<uint32_t, 256> lo, hi;
    switch (f.bpp) {
    case 8:
        for (uint32_t i = 0; i < 256; i++) {
            const uint8_t* e = &f.dac[size_t(i & f.pixelmask) * 3];
            lo[i] = x6(e[0]) << 16 | x6(e[1]) << 8 | x6(e[2]);
        }
#if defined(__x86_64__) || defined(__i386__)
        if (vectors && hasvbmi() && w >= 64) {
            size_t done = palettevbmi(p, srcpitch, reinterpret_cast<uint8_t*>(dst), pitch, w, f.height, lo);
            rows(
                1, [&](const uint8_t*, uint32_t*) { return done; }, [&](const uint8_t* s) { return lo[s[0]]; });
            break;
        }
#endif
        rows(1, none, [&](const uint8_t* s) { return lo[s[0]]; });
        break;
    case 15:
    case 16: {
        bool six = f.bpp == 16;
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t vl = i, vh = i << 8;
            if (six) {
                lo[i] = ((vl >> 5) & 7) << 2 << 8 | x5(vl & 31);
                uint32_t g = (vh >> 5) & 56;
                hi[i] = x5(vh >> 11) << 16 | ((g << 2) | (g >> 4)) << 8;
            } else {
                lo[i] = (((vl >> 5) & 7) << 3 | vl >> 7) << 8 | x5(vl & 31);
                uint32_t g = (vh >> 5) & 24;
                hi[i] = x5((vh >> 10) & 31) << 16 | ((g << 3) | (g >> 2)) << 8;
            }
        }
#if defined(__SSE2__)
        rows(
            2,
            [&](const uint8_t* s, uint32_t* d) {
#if defined(__x86_64__) || defined(__i386__)
                size_t x = hasavx512bw() ? highcolour512(s, d, w, six) : 0;
#else
                size_t x = 0;
#endif
                return x + highcoloursse2(s + 2 * x, d + x, w - x, six);
            },
            [&](const uint8_t* s) { return lo[s[0]] | hi[s[1]]; });
#else
        rows(2, none, [&](const uint8_t* s) { return lo[s[0]] | hi[s[1]]; });
#endif
        break;
    }
    case 24: {
        auto pixel = [](const uint8_t* s) { return uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0]; };
#if defined(__x86_64__) || defined(__i386__)
        if (vectors && hasssse3()) {
            rows(
                3, [&](const uint8_t* s, uint32_t* d) { return truecolourssse3(s, d, w); }, pixel);
            break;
        }
#endif
        rows(3, none, pixel);
        break;
    }
    case 32: {
        auto pixel = [](const uint8_t* s) {
            uint32_t v;
            std::memcpy(&v, s, 4);
            return v & 0xFFFFFFu;
        };
#if defined(__SSE2__)
        rows(
            4, [&](const uint8_t* s, uint32_t* d) { return xrgbsse2(s, d, w); }, pixel);
#else
        rows(4, none, pixel);
#endif
        break;
    }
    default: // nothing shown: black
        for (int y = 0; y < f.height; y++)
            std::memset(reinterpret_cast<uint8_t*>(dst) + size_t(y) * pitch, 0, w * 4);
        break;
    }
}

} // namespace

void videoframe_convert(const VIDEOFRAME& f, uint32_t* dst, size_t pitch)
{
    size_t w = size_t(f.width);
    int bytes = f.bpp == 8 ? 1 : f.bpp == 15 || f.bpp == 16 ? 2 : f.bpp == 24 ? 3 : f.bpp == 32 ? 4 : 0;
    if (f.width <= 0 || f.height <= 0 || f.pixels.size() < w * size_t(f.height) * size_t(bytes))
        return;
    convertframe(f, f.pixels.data(), w * size_t(bytes), dst, pitch);
}

void videoframe_toxrgb(const VIDEOFRAME& f, std::vector<uint32_t>& out)
{
    out.resize(size_t(std::max(f.width, 0)) * size_t(std::max(f.height, 0)));
    videoframe_convert(f, out.data(), size_t(std::max(f.width, 0)) * 4);
}

int video_shown(std::vector<uint32_t>& xrgb, int& width, int& height)
{
    CARD& c = card();
    VIDEOFRAMEREF f;
    {
        std::lock_guard<std::mutex> lk(c.shownlock);
        if (c.unfilled && c.unfilled == c.shown && c.unfilled->width > 0 && c.unfilled->height > 0) {
            // Straight from screen memory, which holds the picture still.
            const VIDEOFRAME& u = *c.unfilled;
            width = u.width;
            height = u.height;
            xrgb.resize(size_t(width) * size_t(height));
            convertframe(u, c.vram.data() + c.unfilledat, c.unfilledpitch, xrgb.data(), size_t(width) * 4);
            return 1;
        }
        fillshown(c);
        f = c.shown;
    }
    if (!f || f->width <= 0 || f->height <= 0) {
        videoframe_release(f);
        xrgb.clear();
        width = height = 0;
        return 0;
    }
    width = f->width;
    height = f->height;
    videoframe_toxrgb(*f, xrgb);
    videoframe_release(f);
    return 1;
}

int video_savepng(const char* path)
{
    std::vector<uint32_t> px;
    int w, h;
    if (!video_shown(px, w, h))
        return 0;
    return video_writepng(path, px.data(), w, h);
}

namespace {

bool displayavailable()
{
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* s = std::getenv(v);
        if (s && *s)
            return true;
    }
    return false;
}

} // namespace

void video_setpacing(int on) { pacing.on = on ? 1 : 0; }

void videopacing_reset()
{
    pacing.on = 1;
    pacing.afterpalette = false;
    pacing.next = {};
}

VIDEOBACKEND video_backend()
{
    CARD& c = card();
    if (!c.backenddecided) {
        c.backenddecided = true;
        const char* s = std::getenv("KOVA_VIDEO");
        bool window = s && *s ? std::strcmp(s, "window") == 0 : displayavailable();
        c.backend = VIDEOBACKEND::headless;
        if (window)
            video_setbackend(VIDEOBACKEND::window);
    }
    return c.backend;
}

VIDEOBACKEND video_setbackend(VIDEOBACKEND b)
{
    CARD& c = card();
    c.backenddecided = true;
    if (b == VIDEOBACKEND::headless) {
        videosdl_close();
        c.backend = b;
        return b;
    }
    if (!videosdl_isopen() && !videosdl_open()) {
        c.backend = VIDEOBACKEND::headless;
        return c.backend;
    }
    c.backend = VIDEOBACKEND::window;
    std::lock_guard<std::mutex> lk(c.shownlock);
    fillshown(c);
    if (c.shown && c.shown->width > 0)
        videosdl_show(c.shown);
    return c.backend;
}

int video_windowcapture(std::vector<uint32_t>& xrgb, int& width, int& height, int timeoutms)
{
    if (!videosdl_isopen())
        return 0;
    return videosdl_capture(xrgb, width, height, timeoutms);
}

int video_windowcapture(std::vector<uint32_t>& xrgb, int& width, int& height, int timeoutms, VIDEOPLACEMENT& place)
{
    if (!videosdl_isopen())
        return 0;
    return videosdl_capture(xrgb, width, height, timeoutms, &place);
}

int video_quitrequested() { return videosdl_quitrequested(); }

} // namespace kova
