/*
 * Draws shapes into the current window and reads window pixels back into shapes, at 4 to 32 bits a
 * pixel. An entry point picks an operation table with a row mover for each depth and hands it to
 * movdfl. That calls the hooks, tries the 8-bit fast path, sets up a conversion when the types
 * differ, clips to the window and runs the mover over the rows, through drawbanked when the window
 * is a banked screen. The movers depend on file-wide tables and pointers that are set just before
 * the blit, so two blits must not run at the same time.
 */
#include "lib/gfx/blit.h"

#include <iterator>
#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"

namespace kova {

// Colour translation read by the x movers, one entry for each 8-bit index. It starts as the
// identity, so translated draws equal the plain ones until a translation is set.
uint8_t colourx[256] = {
#define R16(b)                                                                                                         \
    b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9, b + 10, b + 11, b + 12, b + 13, b + 14, b + 15
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
};
// The two stages of a converting blit: depthmover turns shape pixels into the target type, opmover
// then applies the operation. movdfl sets them for depthopmover; a null depthmover means that no
// staged conversion is in use.
ROWMOVER depthmover = nullptr;
ROWMOVER opmover = nullptr;
// Called before a shape overwrites all it covers, with the visible rectangle as left, top, right
// and bottom. Right and bottom are exclusive, and a shape wholly outside the window causes no
// call.
void (*blitcoverhook)(const SHAPE*, int32_t, int32_t, int32_t, int32_t) = nullptr;
// Called before window pixels are read back into a shape, with the same kind of rectangle.
void (*blitgrabhook)(const SHAPE*, int32_t, int32_t, int32_t, int32_t) = nullptr;
// Serves transparent and shadowed draws. The shape's unclipped position comes first, then the
// visible rectangle; the difference of the two tells which shape pixels are visible.
void (*blitmaskhook)(const SHAPE*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
int ismmx = 0;
int isp5 = 0;

namespace {

// Pixel sizes of the running conversion (source and window).
int depthsourcebits = 8, depthtargetbits = 8;

// Tables of the 8-bit-on-16-bit special movers.
uint16_t tmask16tbl[256];
uint16_t tmaskx16tbl[256];
// Static copy of a shape's palette from which clutmove8to16 blends; movclutfxya fills it before
// such a blit.
uint32_t clut8argb[256];
const uint32_t* clut8tbl = clut8argb;

uint8_t bankbuffer[16384]; // a row that straddles a bank boundary

} // namespace

// ---------------------------------------------------------------------------
// Movers.

void mmxcopy(void* destination, const void* source, int32_t bytes)
{
    // A negative count would turn into a huge size_t, so it is dropped here. memmove allows source
    // and destination to overlap.
    if (bytes > 0)
        std::memmove(destination, source, size_t(bytes));
}

void fpucopy(void* destination, const void* source, int32_t bytes)
{
    if (bytes > 0)
        std::memmove(destination, source, size_t(bytes));
}

// The movers count pixels, not bytes, and n must not be negative here; movdfl returns before
// calling a mover when nothing is visible.
void blockmove4(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n / 2)); }
void blockmove8(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n)); }
void blockmove16(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n) * 2); }
void blockmove24(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n) * 3); }
void blockmove32(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n) * 4); }

void mmxmove4(uint8_t* s, uint8_t* d, int32_t n) { mmxcopy(d, s, n / 2); }
void mmxmove8(uint8_t* s, uint8_t* d, int32_t n) { mmxcopy(d, s, n); }
void mmxmove16(uint8_t* s, uint8_t* d, int32_t n) { mmxcopy(d, s, n * 2); }
void mmxmove24(uint8_t* s, uint8_t* d, int32_t n) { mmxcopy(d, s, n * 3); }
void mmxmove32(uint8_t* s, uint8_t* d, int32_t n) { mmxcopy(d, s, n * 4); }
void fpumove4(uint8_t* s, uint8_t* d, int32_t n) { fpucopy(d, s, n / 2); }
void fpumove8(uint8_t* s, uint8_t* d, int32_t n) { fpucopy(d, s, n); }
void fpumove16(uint8_t* s, uint8_t* d, int32_t n) { fpucopy(d, s, n * 2); }
void fpumove24(uint8_t* s, uint8_t* d, int32_t n) { fpucopy(d, s, n * 3); }
void fpumove32(uint8_t* s, uint8_t* d, int32_t n) { fpucopy(d, s, n * 4); }

// Reading back keeps the movers' argument order, shape first and window second, so the copy runs
// from d to s. That lets movdfl treat a read like a draw.
void readmove4(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(s, d, size_t(n / 2)); }
void readmove8(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(s, d, size_t(n)); }
void readmove16(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(s, d, size_t(n) * 2); }
void readmove24(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(s, d, size_t(n) * 3); }
void readmove32(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(s, d, size_t(n) * 4); }

// At 4 bits index 0 is the transparent one, whereas the 8-bit movers use 0xFF.
void tmaskmove4(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        if (uint32_t v = ld4(s, i))
            st4(d, i, v);
}

void tmaskmove8(uint8_t* s, uint8_t* d, int32_t n)
{
    // Sixteen pixels at a time: a transparent source byte keeps the target's
    // own byte, which is written back unchanged.
    using V16 = uint8_t __attribute__((vector_size(16)));
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        V16 v, t;
        std::memcpy(&v, s + i, 16);
        std::memcpy(&t, d + i, 16);
        // The comparison gives 0xFF in each lane that matches and 0 elsewhere, so keep selects
        // whole bytes: source FF 05 over target 20 21 gives 20 05.
        V16 keep = reinterpret_cast<V16>(v == 0xFF);
        t = (t & keep) | (v & ~keep);
        std::memcpy(d + i, &t, 16);
    }
    // The up to 15 pixels left over: a row of 40 takes two vector steps and eight single ones.
    for (; i < n; i++)
        if (s[i] != 0xFF)
            d[i] = s[i];
}

// At 16 and 24 bits the whole value 0 means transparent, so a black stored as 0 leaves the target
// as it is.
void tmaskmove16(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        if (uint32_t v = ld16(s + 2 * i))
            st16(d + 2 * i, v);
}

void tmaskmove24(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        if (uint32_t v = ld24(s + 3 * i))
            st24(d + 3 * i, v);
}

void tmaskmove32(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = ld32(s + 4 * i);
        // Only alpha 0 is transparent; a pixel with any other alpha is stored whole, without
        // blending. Blending is the work of the clut movers.
        if (v >> 24)
            st32(d + 4 * i, v);
    }
}

void smaskmove4(uint8_t* s, uint8_t* d, int32_t n) { tmaskmove4(s, d, n); }
void smaskmove16(uint8_t* s, uint8_t* d, int32_t n) { tmaskmove16(s, d, n); }
void smaskmove24(uint8_t* s, uint8_t* d, int32_t n) { tmaskmove24(s, d, n); }
void smaskmove32(uint8_t* s, uint8_t* d, int32_t n) { tmaskmove32(s, d, n); }

void smaskmove8(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint8_t v = s[i];
        if (v == 0xFF)
            continue;
        // 0xFE draws no colour of its own: the target's index is replaced by its entry in shadowx.
        // The result depends on what lies beneath, so such a pixel must be handled exactly once.
        d[i] = v == 0xFE ? shadowx[d[i]] : v;
    }
}

void tmaskxmove4(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        if (uint32_t t = colourx[ld4(s, i)])
            st4(d, i, t & 15);
}

// Transparency is decided after the translation: a colour mapped to 0xFF disappears, and a source
// 0xFF mapped to another index is drawn.
void tmaskxmove8(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint8_t t = colourx[s[i]];
        if (t != 0xFF)
            d[i] = t;
    }
}

// Deeper pixels carry no index into the 256-entry table, so these are the plain transparent
// movers.
void tmaskxmove16(uint8_t* s, uint8_t* d, int32_t n) { tmaskmove16(s, d, n); }
void tmaskxmove24(uint8_t* s, uint8_t* d, int32_t n) { tmaskmove24(s, d, n); }
void tmaskxmove32(uint8_t* s, uint8_t* d, int32_t n) { tmaskmove32(s, d, n); }

void movxmove4(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st4(d, i, colourx[ld4(s, i)] & 15u);
}

void movxmove8(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        d[i] = colourx[s[i]];
}

void movxmove16(uint8_t* s, uint8_t* d, int32_t n) { blockmove16(s, d, n); }
void movxmove24(uint8_t* s, uint8_t* d, int32_t n) { blockmove24(s, d, n); }
void movxmove32(uint8_t* s, uint8_t* d, int32_t n) { blockmove32(s, d, n); }

void tmaskmove8to16(uint8_t* s, uint8_t* d, int32_t n)
{
    // The test is on the source index, not on the converted colour, so a palette entry that
    // converts to 16-bit 0 is still drawn. tmask16tbl must hold this shape's palette, which
    // tmaskfxya loads before the blit.
    for (int32_t i = 0; i < n; i++)
        if (s[i] != 0xFF)
            st16(d + 2 * i, tmask16tbl[s[i]]);
}

void tmaskxmove8to16(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        // The index is translated first and the result looked up, so tmaskx16tbl stays in plain
        // palette order.
        uint8_t t = colourx[s[i]];
        if (t != 0xFF)
            st16(d + 2 * i, tmaskx16tbl[t]);
    }
}

// Blending: the source is premultiplied ARGB; components are capped at 255.
namespace {

// One component of the blend: the source plus the target scaled by k, where k is 255 less the
// source's alpha. Dividing by 256 rounds slightly down: a target of 200 with k 127 adds 99. The
// cap catches sums above 255, as when a source component exceeds its alpha.
inline uint32_t mix(uint32_t s, uint32_t d, uint32_t k)
{
    uint32_t v = s + d * k / 256;
    return v > 255 ? 255 : v;
}

// Blend one ARGB source over a 15-bit or 16-bit pixel.
template <bool six>
inline void blend16(uint32_t v, uint8_t* p)
{
    // Alpha below 16 leaves the target alone and alpha from 240 up replaces it, so neither end
    // reads the target pixel.
    if (v < 0x10000000u)
        return;
    uint32_t sr = (v >> 16) & 0xFF, sg = (v >> 8) & 0xFF, sb = v & 0xFF;
    if (v >= 0xF0000000u) {
        st16(p, six ? (sr >> 3) << 11 | (sg >> 2) << 5 | sb >> 3 : (sr >> 3) << 10 | (sg >> 3) << 5 | sb >> 3);
        return;
    }
    uint32_t k = 255 - (v >> 24);
    uint32_t d = ld16(p);
    uint32_t dr, dg, db;
    if (six) {
        // The five- and six-bit fields are moved up to eight bits with the low bits zero: red 31
        // becomes 248. For a premultiplied red of 128 at alpha 128, k is 127 and the result is 128
        // + 248 * 127 / 256 = 251, stored as 31 again.
        dr = ((d >> 11) & 31) << 3, dg = ((d >> 5) & 63) << 2, db = (d & 31) << 3;
    } else {
        dr = ((d >> 10) & 31) << 3, dg = ((d >> 5) & 31) << 3, db = (d & 31) << 3;
    }
    uint32_t r = mix(sr, dr, k), g = mix(sg, dg, k), b = mix(sb, db, k);
    st16(p, six ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
}

} // namespace

// Nothing is blended onto a 4-bit window. The table holds this empty mover in place of a null one,
// and the target stays as it is.
void clutmove4(uint8_t*, uint8_t*, int32_t) { }

void clutmove15(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        blend16<false>(ld32(s + 4 * i), d + 2 * i);
}

void clutmove16(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        blend16<true>(ld32(s + 4 * i), d + 2 * i);
}

void clutmove8to16(uint8_t* s, uint8_t* d, int32_t n)
{
    // Indices are expanded through clut8tbl while blending, so the shape needs no converted copy;
    // movclutfxya must have set the table first.
    for (int32_t i = 0; i < n; i++)
        blend16<true>(clut8tbl[s[i]], d + 2 * i);
}

void clutmove24(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = ld32(s + 4 * i);
        uint32_t a = v >> 24;
        if (a == 0)
            continue;
        // Opaque pixels need no case of their own: at alpha 255 k is 0 and mix returns the source
        // component.
        uint32_t k = 255 - a;
        uint8_t* p = d + 3 * i;
        p[0] = uint8_t(mix(v & 0xFF, p[0], k));
        p[1] = uint8_t(mix((v >> 8) & 0xFF, p[1], k));
        p[2] = uint8_t(mix((v >> 16) & 0xFF, p[2], k));
    }
}

void clutmove32(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = ld32(s + 4 * i);
        uint32_t a = v >> 24;
        if (a == 0)
            continue;
        uint8_t* p = d + 4 * i;
        uint32_t da = p[3];
        // A target with alpha 0 has nothing to blend with, so the source pixel is taken over
        // together with its alpha.
        if (da == 0) {
            st32(p, v);
            continue;
        }
        uint32_t k = 255 - a;
        p[0] = uint8_t(mix(v & 0xFF, p[0], k));
        p[1] = uint8_t(mix((v >> 8) & 0xFF, p[1], k));
        p[2] = uint8_t(mix((v >> 16) & 0xFF, p[2], k));
        // The joint coverage of both layers: with a and da both 128, the uncovered part is 127 *
        // 127 / 256 = 63, which gives 192.
        p[3] = uint8_t(255 - ((255 - a) * (255 - da) / 256));
    }
}

void clutmove8(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = ld32(s + 4 * i);
        uint32_t a = v >> 24;
        if (a == 0)
            continue;
        uint32_t k = 255 - a;
        // An indexed target is blended in ARGB: its colour is looked up, mixed with the source and
        // turned back into an index by getcolour.
        uint32_t c = getargb(d[i]);
        uint32_t r = mix((v >> 16) & 0xFF, (c >> 16) & 0xFF, k), g = mix((v >> 8) & 0xFF, (c >> 8) & 0xFF, k),
                 b = mix(v & 0xFF, c & 0xFF, k);
        d[i] = uint8_t(getcolour(0xFF000000u | r << 16 | g << 8 | b));
    }
}

// ---------------------------------------------------------------------------
// Operation tables.

const DFLTABLE movtable = {{blockmove4, blockmove8, blockmove16, blockmove16, blockmove24, blockmove32}, nullptr, 2, 0};
// A table lists the movers for 4, 8, 15, 16, 24 and 32 bits, then the special mover, the mode and
// the forced type. In movdfl, mode 2 lets a conversion write straight into the window, since a
// plain copy needs no second stage; the other modes convert first and then apply the operation.
const DFLTABLE tmasktable = {
    {tmaskmove4, tmaskmove8, tmaskmove16, tmaskmove16, tmaskmove24, tmaskmove32}, nullptr, 0, 0};
const DFLTABLE smasktable = {
    {smaskmove4, smaskmove8, smaskmove16, smaskmove16, smaskmove24, smaskmove32}, nullptr, 0, 0};
const DFLTABLE tmaskxtable = {
    {tmaskxmove4, tmaskxmove8, tmaskxmove16, tmaskxmove16, tmaskxmove24, tmaskxmove32}, nullptr, 1, 0};
const DFLTABLE movxtable = {{movxmove4, movxmove8, movxmove16, movxmove16, movxmove24, movxmove32}, nullptr, 1, 0};
const DFLTABLE readtable = {{readmove4, readmove8, readmove16, readmove16, readmove24, readmove32}, nullptr, 0, 0};
// Apart from the empty 4-bit one, these movers read 32-bit ARGB whatever the window's depth, so a
// forced type makes movdfl convert to that and not to the window's type.
const DFLTABLE cluttable = {{clutmove4, clutmove8, clutmove15, clutmove16, clutmove24, clutmove32}, nullptr, 3, 0x7D};
const DFLTABLE mmxtable = {{mmxmove4, mmxmove8, mmxmove16, mmxmove16, mmxmove24, mmxmove32}, nullptr, 2, 0};
const DFLTABLE fputable = {{fpumove4, fpumove8, fpumove16, fpumove16, fpumove24, fpumove32}, nullptr, 2, 0};

// ---------------------------------------------------------------------------
// The engine.

void depthopmover(uint8_t* source, uint8_t* destination, int32_t count)
{
    // Converted pixels go through a fixed buffer, 1,024 at a time (4 KB at
    // 32 bits), so a row of any width fits.
    alignas(8) uint8_t buffer[5120];
    // Each side advances by its own pixel size. 1,500 pixels from 8 to 16 bits go as 1,024 and
    // 476, the first round moving the source by 1,024 bytes and the destination by 2,048.
    while (count > 0) {
        int32_t n = std::min<int32_t>(count, 1024);
        depthmover(source, buffer, n);
        opmover(buffer, destination, n);
        source += int64_t(n) * depthsourcebits / 8;
        destination += int64_t(n) * depthtargetbits / 8;
        count -= n;
    }
}

namespace {

ROWMOVER moverfor(const DFLTABLE* t, int bpp)
{
    switch (bpp) {
    case 4:
        return t->movers[0];
    case 8:
        return t->movers[1];
    case 15:
        return t->movers[2];
    case 16:
        return t->movers[3];
    case 24:
        return t->movers[4];
    case 32:
        return t->movers[5];
    // An unlisted depth gives null, on which movdfl draws nothing.
    default:
        return nullptr;
    }
}

// Rows of a banked screen: the window at wshape shows one 64 KB bank.
void drawbanked(ROWMOVER mover, bool onecall, uint8_t* sp, int64_t fullrow, int64_t off, int32_t y, int32_t w,
                int32_t h, int sbpp, int tbpp)
{
    uint8_t* win = currentwindow.wshape;
    int64_t pitch = currentwindow.wbytes;
    int64_t drow = int64_t(w) * tbpp / 8;
    // The offset splits into a 64 KB bank number and a place inside that bank. The mover reaches
    // only the bank selected last, so each crossing needs a banksel_ call.
    int bank = int(off >> 16);
    off &= 0xFFFF;
    banksel_(bank);
    int32_t left = h;
    while (left > 0) {
        // The table entry less y gives the rows that still fit into this bank as a whole. The
        // clamp covers a y already past that row and a shape that ends before it.
        int32_t n = bank < 80 ? screenbankseltbl[bank] - y : left;
        n = std::clamp(n, 0, left);
        if (n > 0) {
            // Rows that lie wholly inside the bank.
            if (onecall) {
                mover(sp, win + off, w * n);
            } else {
                for (int32_t i = 0; i < n; i++)
                    mover(sp + i * fullrow, win + off + i * pitch, w);
            }
            sp += n * fullrow;
            off += n * pitch;
            y += n;
            left -= n;
            if (left == 0)
                break;
        }
        // The next row starts beyond this bank: select the following one and look again for whole
        // rows.
        if (off >= 0x10000) {
            bank++;
            banksel_(bank);
            off -= 0x10000;
            continue;
        }
        if (off + drow > 0x10000) {
            // The row crosses into the next bank. At 8 bits with off 65,280 and a row of 640
            // bytes, p is 256 and q is 384: the mover does 256 pixels, the bank is switched, and
            // the other 384 continue at the start of the window.
            int64_t p = 0x10000 - off, q = drow - p;
            // A row can be split only between pixels. At 24 bits a p of 256 leaves a remainder of
            // 1, so one pixel has bytes in both banks.
            bool whole = tbpp == 4 || p % (tbpp / 8) == 0;
            if (whole) {
                int32_t k = int32_t(p * 8 / tbpp);
                mover(sp, win + off, k);
                banksel_(bank + 1);
                mover(sp + int64_t(k) * sbpp / 8, win, w - k);
            } else if (drow <= int64_t(sizeof bankbuffer)) {
                // A pixel straddles the boundary: draw the row into a buffer.
                std::memcpy(bankbuffer, win + off, size_t(p));
                banksel_(bank + 1);
                std::memcpy(bankbuffer + p, win, size_t(q));
                // The target's bytes were fetched from both banks beforehand because a transparent
                // mover leaves some of them standing and a blending one reads them; a read mover
                // takes its pixels from this buffer as well.
                mover(sp, bankbuffer, w);
                // The row's tail goes back first, as its bank is still selected. Afterwards bank +
                // 1 is selected again to agree with the bank++ below.
                std::memcpy(win, bankbuffer + p, size_t(q));
                banksel_(bank);
                std::memcpy(win + off, bankbuffer, size_t(p));
                banksel_(bank + 1);
            } else {
                banksel_(bank + 1);
            }
            bank++;
            // Counted from the start of the new bank: with off 65,280 and a pitch of 640 the next
            // row starts at 384.
            off += pitch - 0x10000;
        } else {
            mover(sp, win + off, w);
            off += pitch;
        }
        sp += fullrow;
        y++;
        left--;
    }
}

// One row of a plain copy between rows that do not overlap: short rows (the
// front end's sprites and their backgrounds) inline, long ones by memcpy.
inline void copyrow(uint8_t* d, const uint8_t* s, size_t n)
{
    if (n > 256) {
        std::memcpy(d, s, n);
    } else if (n >= 16) {
        // The last 16 bytes overlap the ones before when n is no multiple.
        for (size_t i = 0; i + 16 < n; i += 16)
            std::memcpy(d + i, s + i, 16);
        // For 40 bytes the loop copies 0-15 and 16-31, and this copies 24-39. Writing 24-31 twice
        // does no harm because source and target do not overlap.
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        // Two copies of eight cover 8 to 15 bytes; at 11 bytes they take 0-7 and 3-10.
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else {
        for (size_t i = 0; i < n; i++)
            d[i] = s[i];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Asked once at start-up: the blits ask on every call.
const bool avx512bw = [] {
    __builtin_cpu_init();
    // All four instruction sets named by the target attributes below must be present: a function
    // built for them raises an illegal instruction where one it uses is lacking.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}();

bool hasavx512bw() { return avx512bw; }

// 32 transparent pixels: the target's bytes are read, blended and written
// back whole.
__attribute__((target("avx512f,avx512bw,avx512vl,bmi2"), always_inline)) inline void
tmaskstep32(const uint8_t* s, uint8_t* d, const __m256i& clear)
{
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    // A mask bit is set where the source is 0xFF and picks the target's byte; a clear bit picks
    // the source's.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_mask_blend_epi8(_mm256_cmpeq_epi8_mask(v, clear), v, t));
}

// Transparent 8-bit rows 64 pixels a step under a byte mask: only the bytes
// that are not 0xFF are stored, and the row's end is masked off, so a short
// row is one load and one store.
__attribute__((target("avx512f,avx512bw,avx512vl,bmi2"))) void tmaskrows512(const uint8_t* s, size_t spitch,
                                                                            uint8_t* d, size_t dpitch, size_t w,
                                                                            int32_t h)
{
    // The width chooses the form: separate branches for 16 to 64 pixels, a masked half-width
    // vector below 16 and the 64-pixel loop above 64. The pixels drawn are the same in each form,
    // so the split concerns speed alone.
    const __m256i clear32 = _mm256_set1_epi8(char(0xFF));
    if (w == 32) {
        // Sprite-sized rows in whole half-width vectors: the target's bytes
        // are read, blended and written back whole, which costs less than a
        // masked store across a cache line.
        if (h == 32) {
#pragma GCC unroll 32
            for (int32_t y = 0; y < 32; y++)
                tmaskstep32(s + y * spitch, d + y * dpitch, clear32);
            return;
        }
        for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch)
            tmaskstep32(s, d, clear32);
        return;
    }
    if (w > 32 && w <= 64) {
        // The second vector from the row's end over the first: a pixel drawn
        // twice from the same source is the same pixel.
        const size_t e = w - 32;
        for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch) {
            // At 40 pixels e is 8, and the vectors cover 0-31 and 8-39. Where the source is 0xFF
            // the second reads back what the first left, so the overlap stays right.
            tmaskstep32(s, d, clear32);
            tmaskstep32(s + e, d + e, clear32);
        }
        return;
    }
    if (w >= 16 && w < 32) {
        // Two quarter-width vectors, the second from the row's end.
        const __m128i clear = _mm_set1_epi8(char(0xFF));
        const size_t e = w - 16;
        for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch)
            for (size_t x : {size_t(0), e}) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
                __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                                 _mm_mask_blend_epi8(_mm_cmpeq_epi8_mask(v, clear), v, t));
            }
        return;
    }
    if (w <= 32) {
        // Narrower rows: half-width vectors under a byte mask.
        const __m256i clear = _mm256_set1_epi8(char(0xFF));
        // The lowest w bits are set: for 10 pixels the mask is 0x3FF. Masked-off bytes are neither
        // loaded nor stored, so nothing past the row's end is touched.
        const __mmask32 m = _bzhi_u32(~0u, unsigned(w));
        for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch) {
            __m256i v = _mm256_maskz_loadu_epi8(m, s);
            _mm256_mask_storeu_epi8(d, _mm256_mask_cmpneq_epi8_mask(m, v, clear), v);
        }
        return;
    }
    const __m512i clear = _mm512_set1_epi8(char(0xFF));
    // The mask for the last step, 1 to 64 pixels: a width of 100 leaves 36, one of 128 a full 64.
    // Taking 1 off before the remainder and adding it after keeps a multiple of 64 from giving an
    // empty mask.
    const __mmask64 last = _bzhi_u64(~0ull, unsigned((w - 1) % 64 + 1));
    for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch) {
        for (size_t x = 0; x < w; x += 64) {
            __mmask64 m = x + 64 >= w ? last : ~__mmask64(0);
            __m512i v = _mm512_maskz_loadu_epi8(m, s + x);
            _mm512_mask_storeu_epi8(d + x, _mm512_mask_cmpneq_epi8_mask(m, v, clear), v);
        }
    }
}

// Shadowed 8-bit rows: the plain pixels under a byte mask, then the few
// shadow pixels (0xFE) one by one through the shadow table.
__attribute__((target("avx512f,avx512bw,avx512vl,bmi2"))) void smaskrows512(const uint8_t* s, size_t spitch,
                                                                            uint8_t* d, size_t dpitch, size_t w,
                                                                            int32_t h)
{
    // There are no overlapping vectors here, unlike in tmaskrows512: a shadow pixel handled twice
    // would go through shadowx twice. Steps of 64 with a masked end visit each pixel once.
    const __m512i clear = _mm512_set1_epi8(char(0xFF)), shadow = _mm512_set1_epi8(char(0xFE));
    const __mmask64 last = _bzhi_u64(~0ull, unsigned((w - 1) % 64 + 1));
    for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch) {
        for (size_t x = 0; x < w; x += 64) {
            __mmask64 m = x + 64 >= w ? last : ~__mmask64(0);
            __m512i v = _mm512_maskz_loadu_epi8(m, s + x);
            __mmask64 shade = _mm512_mask_cmpeq_epi8_mask(m, v, shadow);
            // Shadow pixels are taken out of the mask before the test against 0xFF, or 0xFE itself
            // would be stored as a colour.
            __mmask64 plain = _mm512_mask_cmpneq_epi8_mask(m & ~shade, v, clear);
            _mm512_mask_storeu_epi8(d + x, plain, v);
            // Each round handles the lowest set bit and then clears it: a mask of binary 1010
            // shades the pixels at 1 and 3.
            for (; shade; shade &= shade - 1) {
                uint8_t* p = d + x + __builtin_ctzll(shade);
                *p = shadowx[*p];
            }
        }
    }
}

// Plain 8-bit rows the same way: the row's end masked off, so a sprite's row
// is one load and one store whatever its width.
__attribute__((target("avx512f,avx512bw,avx512vl,bmi2"))) void copyrows512(const uint8_t* s, size_t spitch,
                                                                           uint8_t* d, size_t dpitch, size_t w,
                                                                           int32_t h)
{
    if (w == 32 && h == 32) {
#pragma GCC unroll 32
        for (int32_t y = 0; y < 32; y++)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + y * dpitch),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + y * spitch)));
        return;
    }
    if (w == 32) {
        for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        return;
    }
    if (w > 32 && w <= 64) {
        // Whole half-width vectors, the second from the row's end.
        const size_t e = w - 32;
        for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch) {
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + e));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + e), b);
        }
        return;
    }
    if (w >= 16 && w < 32) {
        const size_t e = w - 16;
        for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + e));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + e), b);
        }
        return;
    }
    // Only widths below 16 arrive here, as 16 to 64 have returned above.
    if (w <= 32) {
        const __mmask32 m = _bzhi_u32(~0u, unsigned(w));
        for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch)
            _mm256_mask_storeu_epi8(d, m, _mm256_maskz_loadu_epi8(m, s));
        return;
    }
    const __mmask64 last = _bzhi_u64(~0ull, unsigned((w - 1) % 64 + 1));
    for (int32_t y = 0; y < h; y++, s += spitch, d += dpitch) {
        for (size_t x = 0; x < w; x += 64) {
            __mmask64 m = x + 64 >= w ? last : ~__mmask64(0);
            _mm512_mask_storeu_epi8(d + x, m, _mm512_maskz_loadu_epi8(m, s + x));
        }
    }
}

#endif

// A whole 8-bit rectangle of transparent rows in one call; false when the
// processor has no instructions for it. (Plain rows are as quick by the
// row copies below.)
bool tmaskrows8(uint8_t* sp, size_t spitch, uint8_t* dp, size_t dpitch, int32_t w, int32_t h)
{
#if defined(__x86_64__) || defined(__i386__)
    // Empty rectangles are refused before the call because the row functions take the width as
    // unsigned.
    if (w <= 0 || h <= 0 || !hasavx512bw())
        return false;
    tmaskrows512(sp, spitch, dp, dpitch, size_t(w), h);
    return true;
#else
    (void)sp, (void)spitch, (void)dp, (void)dpitch, (void)w, (void)h;
    return false;
#endif
}

// The movers that are plain copies of the row's bytes (1) or plain copies
// back from the window (-1).
int plaincopy(ROWMOVER m)
{
    // The 4-bit movers are in neither list, so they give 0 and movdfl calls them through its
    // general loop.
    if (m == blockmove8 || m == blockmove16 || m == blockmove24 || m == blockmove32 || m == mmxmove8 ||
        m == mmxmove16 || m == mmxmove24 || m == mmxmove32 || m == fpumove8 || m == fpumove16 || m == fpumove24 ||
        m == fpumove32)
        return 1;
    if (m == readmove8 || m == readmove16 || m == readmove24 || m == readmove32)
        return -1;
    return 0;
}

// A shape of w x h pixels at (x, y) clipped to the current window: where it
// lands, what is left of it, the offset of its first pixel drawn and the
// bytes skipped at the end of each row.
struct BLITCLIP {
    // Kept in 64 bits so that sums near the 32-bit limits do not overflow. soff and sskip count
    // bytes, the others pixels or rows. A w or h of zero or less means that nothing is visible,
    // which the callers test before they use the rest.
    int64_t X, Y, w, h, soff, sskip;
};

// Clips top, bottom, left and right in turn, maxx and maxy being exclusive. With x -10, width 50
// and a window from 0 to 30 at 8 bits, the left side sets soff and sskip to 10 and w to 40; the
// right side makes sskip 20 and w 30. Drawn and skipped bytes still add up to the full row of 50.
[[gnu::always_inline]] inline BLITCLIP clipblit(int32_t x, int32_t y, int64_t w, int64_t h, int64_t fullrow, int sbpp)
{
    BLITCLIP c{x, y, w, h, 0, fullrow - w * sbpp / 8};
    int64_t d = currentwindow.miny - c.Y;
    if (d > 0) {
        c.soff += d * fullrow;
        c.Y += d;
        c.h -= d;
    }
    d = c.Y + c.h - currentwindow.maxy;
    if (d > 0)
        c.h -= d;
    d = currentwindow.minx - c.X;
    if (d > 0) {
        c.soff += d * sbpp / 8;
        c.sskip += d * sbpp / 8;
        c.X += d;
        c.w -= d;
    }
    d = c.X + c.w - currentwindow.maxx;
    if (d > 0) {
        c.sskip += d * sbpp / 8;
        c.w -= d;
    }
    return c;
}

// Same-depth 8-bit copies, reads back and transparent draws on a window in
// memory (the front end's sprites and their backgrounds) without the
// converter look-ups: false, with nothing touched, when the blit is none of
// these, its rows overlap or the processor lacks the instructions.
bool movdfl8(SHAPE* shape, int32_t x, int32_t y, const DFLTABLE* table)
{
#if defined(__x86_64__) || defined(__i386__)
    // The short cut needs a window in plain memory and the same 8-bit type on both sides, so that
    // neither a conversion nor the palette is involved. A special mover or a forced type rules it
    // out.
    if (table->special || table->forcedtype || currentwindow.wram || currentwindow.wbpp != 8 ||
        shapetypebyte(shape) != currentwindow.type || shapedepth(shape) != 8 || !hasavx512bw())
        return false;
    ROWMOVER m = table->movers[1];
    // The codes: 1 copies to the window, -1 copies back from it, 2 is transparent and 3 shadowed.
    // The mmx and fpu movers become 1 through plaincopy.
    int op = m == blockmove8 ? 1 : m == readmove8 ? -1 : m == tmaskmove8 ? 2 : m == smaskmove8 ? 3 : plaincopy(m);
    if (op == 0)
        return false;
    int64_t fullrow = shapetypebyte(shape) == SHAPE_8 ? std::max(shapewidth(shape), 0) : shaperowbytes(shape);
    const BLITCLIP c = clipblit(x, y, shapewidth(shape), shapeheight(shape), fullrow, 8);
    const int64_t w = c.w, h = c.h, soff = c.soff, X = c.X, Y = c.Y;
    // Null is also what the general path leaves behind when shape and window have the same type.
    depthmover = nullptr;
    // A shape with nothing visible counts as done, so the caller does not go on to the general
    // path.
    if (w <= 0 || h <= 0)
        return true;
    int64_t pitch = currentwindow.wbytes;
    uint8_t* sp = shapepixels(shape) + soff;
    uint8_t* dp = currentwindow.wshape + int64_t(currentwindow.wrowtbl[Y]) + currentwindow.wbpptbl[X];
    uint8_t* slast = sp + (h - 1) * fullrow + w;
    uint8_t* dlast = dp + (h - 1) * pitch + w;
    // slast and dlast lie one past the last byte of each side. The row functions assume that the
    // two sides are apart, so shared bytes, or a pitch shorter than the row, leave the blit to the
    // general path.
    if (fullrow < w || pitch < w || !(slast <= dp || dlast <= sp))
        return false;
    if ((op == 1 || op == -1) && w > 64) {
        // Wide rows, whole pages above all: the library's copy is quicker.
        uint8_t* to = op > 0 ? dp : sp;
        const uint8_t* from = op > 0 ? sp : dp;
        int64_t topitch = op > 0 ? pitch : fullrow, frompitch = op > 0 ? fullrow : pitch;
        // With no gap between rows on either side the rectangle is one block: 640 by 480 becomes a
        // single copy of 307,200 bytes.
        if (topitch == w && frompitch == w)
            std::memcpy(to, from, size_t(w * h));
        else
            for (int64_t i = 0; i < h; i++)
                std::memcpy(to + i * topitch, from + i * frompitch, size_t(w));
    } else if (op == 3)
        smaskrows512(sp, size_t(fullrow), dp, size_t(pitch), size_t(w), int32_t(h));
    else if (op == 2)
        tmaskrows512(sp, size_t(fullrow), dp, size_t(pitch), size_t(w), int32_t(h));
    else if (op > 0)
        copyrows512(sp, size_t(fullrow), dp, size_t(pitch), size_t(w), int32_t(h));
    else
        copyrows512(dp, size_t(pitch), sp, size_t(fullrow), size_t(w), int32_t(h));
    return true;
#else
    (void)shape, (void)x, (void)y, (void)table;
    return false;
#endif
}

// What readdrawcfxya does, on a window in memory of 8 bits with both shapes
// of its type and size, in one call: one clip and the rows' own loops. False,
// with nothing touched, otherwise or when the page's, the grab's and the
// shape's bytes do not lie apart.
bool readdraw8(SHAPE* grab, SHAPE* shape, int32_t x, int32_t y, READDRAW op)
{
#if defined(__x86_64__) || defined(__i386__)
    const WINDOW& cw = currentwindow;
    if (cw.wram || cw.wbpp != 8 || !hasavx512bw() || shapetypebyte(grab) != cw.type ||
        shapetypebyte(shape) != cw.type || shapedepth(grab) != 8 || shapedepth(shape) != 8 ||
        shapewidth(grab) != shapewidth(shape) || shapeheight(grab) != shapeheight(shape))
        return false;
    auto rowbytes8 = [](const SHAPE* p) -> int64_t {
        return shapetypebyte(p) == SHAPE_8 ? std::max(shapewidth(p), 0) : shaperowbytes(p);
    };
    const int64_t gfull = rowbytes8(grab), sfull = rowbytes8(shape);
    // Both shapes have the same size and position, so the two clips give the same rectangle. They
    // are made separately because soff and sskip depend on each shape's own row length.
    const BLITCLIP gc = clipblit(x, y, shapewidth(shape), shapeheight(shape), gfull, 8);
    const BLITCLIP sc = clipblit(x, y, shapewidth(shape), shapeheight(shape), sfull, 8);
    const int64_t w = sc.w, h = sc.h, X = sc.X, Y = sc.Y;
    if (w <= 0 || h <= 0) {
        depthmover = nullptr;
        return true;
    }
    const int64_t pitch = cw.wbytes;
    if (gfull < w || sfull < w || pitch < w)
        return false;
    uint8_t* gp = shapepixels(grab) + gc.soff;
    uint8_t* sp = shapepixels(shape) + sc.soff;
    uint8_t* dp = cw.wshape + int64_t(cw.wrowtbl[Y]) + cw.wbpptbl[X];
    // The grab's header too, which the read writes after.
    const uint8_t* g0 = grab->raw;
    const uint8_t *glast = gp + (h - 1) * gfull + w, *slast = sp + (h - 1) * sfull + w,
                  *dlast = dp + (h - 1) * pitch + w;
    auto apart = [](const uint8_t* a0, const uint8_t* a1, const uint8_t* b0, const uint8_t* b1) {
        return a1 <= b0 || b1 <= a0;
    };
    // The grab is filled before the shape is drawn, so if those two shared bytes the draw would
    // use pixels already overwritten. The test stands before the hooks because after a refusal the
    // caller takes the separate read and draw, which call them themselves.
    if (!apart(g0, glast, sp, slast) || !apart(g0, glast, dp, dlast) || !apart(sp, slast, dp, dlast))
        return false;
    if (blitgrabhook)
        blitgrabhook(grab, int32_t(X), int32_t(Y), int32_t(X + w), int32_t(Y + h));
    if (op == READDRAW::copy && blitcoverhook)
        blitcoverhook(shape, int32_t(X), int32_t(Y), int32_t(X + w), int32_t(Y + h));
    depthmover = nullptr;
    // The rows read back, then drawn over: one pass of both measured slower.
    copyrows512(dp, size_t(pitch), gp, size_t(gfull), size_t(w), int32_t(h));
    if (op == READDRAW::copy)
        copyrows512(sp, size_t(sfull), dp, size_t(pitch), size_t(w), int32_t(h));
    else if (op == READDRAW::tmask)
        tmaskrows512(sp, size_t(sfull), dp, size_t(pitch), size_t(w), int32_t(h));
    else
        smaskrows512(sp, size_t(sfull), dp, size_t(pitch), size_t(w), int32_t(h));
    return true;
#else
    (void)grab, (void)shape, (void)x, (void)y, (void)op;
    return false;
#endif
}

} // namespace

void movdfl(SHAPE* shape, int32_t x, int32_t y, const DFLTABLE* table)
{
    // A hook told of the part of the window the shape at (x, y) meets.
    auto tell = [&](void (*hook)(const SHAPE*, int32_t, int32_t, int32_t, int32_t)) {
        // Worked out in 64 bits, as x plus the width can exceed the 32-bit range.
        int64_t l = std::max<int64_t>(x, currentwindow.minx), t = std::max<int64_t>(y, currentwindow.miny);
        int64_t r = std::min<int64_t>(int64_t(x) + shapewidth(shape), currentwindow.maxx);
        int64_t b = std::min<int64_t>(int64_t(y) + shapeheight(shape), currentwindow.maxy);
        if (l < r && t < b)
            hook(shape, int32_t(l), int32_t(t), int32_t(r), int32_t(b));
    };
    // The table's address identifies the operation here, so a local copy of a table, such as
    // tmaskfxya makes, matches none of these tests.
    if (blitgrabhook && table == &readtable)
        tell(blitgrabhook);
    // Every pixel of these is written whatever lies under it (the translated
    // copy only at the window's own type: converted, it keeps a colour
    // transparent).
    if (blitcoverhook &&
        (table == &movtable || table == &drawrecttable || table == &mmxtable || table == &fputable ||
         (table == &movxtable && shapetypebyte(shape) == currentwindow.type)))
        tell(blitcoverhook);
    // This comes after the hooks, so they hear of the blit whichever path draws it.
    if (movdfl8(shape, x, y, table))
        return;
    // A forced type replaces the window's type as the target of the conversion; the operation's
    // mover is still chosen by the window's depth further down.
    int target = table->forcedtype ? int(table->forcedtype) : currentwindow.type;
    if (target == 0)
        LIBFAIL("cmn\\movdfl", "movdfl - INVALID TARGET (WINDOW) TYPE %d\n", target);
    SHAPE* src = shape;
    SHAPE* temp = nullptr;
    ROWMOVER direct = nullptr;
    depthmover = nullptr;
    // A special mover reads the shape's own pixels, so no conversion is set up for it.
    if (!table->special && shapetypebyte(shape) != target) {
        // There are three ways to convert: in mode 2 the row converter writes straight into the
        // window, in the other modes it feeds depthopmover, and without a row converter the whole
        // shape is converted into temp first.
        ROWMOVER conv = getmovera(shape, target, table->mode != 2, table->mode == 1);
        if (conv) {
            if (table->mode == 2)
                direct = conv;
            else
                depthmover = conv;
        } else {
            temp = convertshapetypex(shape, target, table->mode == 1, table->mode != 2);
            src = temp;
        }
    }
    // Frees temp on each way out of the function, the early returns for a clipped shape or a
    // missing mover included.
    struct FREETEMP {
        SHAPE* s;
        ~FREETEMP()
        {
            if (s)
                purgememadr(s);
        }
    } freetemp{temp};

    // Depth, row length and pixels are taken from src, which after a whole conversion is temp and
    // no longer the caller's shape.
    int sbpp = effectivebpp(shapedepth(src));
    int tbpp = effectivebpp(currentwindow.wbpp);
    int64_t fullrow = shaperowbytes(src);
    const BLITCLIP c = clipblit(x, y, shapewidth(src), shapeheight(src), fullrow, sbpp);
    const int64_t w = c.w, h = c.h, soff = c.soff, sskip = c.sskip, X = c.X, Y = c.Y;
    if (w <= 0 || h <= 0)
        return;

    int64_t drow = w * tbpp / 8;
    int64_t dskip = currentwindow.wbytes - drow;
    ROWMOVER op = table->special ? table->special : moverfor(table, currentwindow.wbpp);
    ROWMOVER mover = direct ? direct : op;
    if (depthmover) {
        // depthopmover gets its operation and pixel sizes from file-wide variables, so they are
        // set before the rows run. A missing op makes mover null and ends the blit below.
        opmover = op;
        mover = op ? depthopmover : nullptr;
        depthsourcebits = sbpp;
        depthtargetbits = tbpp;
    }
    if (!mover)
        return; // a window depth without movers: nothing to draw
    // Rows that follow one another without a gap on both sides can be moved as one long row. An
    // 8-bit shape 640 wide on a window with 640-byte rows qualifies; once a column is clipped,
    // sskip is above 0 and the rows go one by one.
    bool onecall = sskip == 0 && dskip == 0 && mover != depthopmover;
    uint8_t* sp = shapepixels(src) + soff;
    int64_t off = int64_t(currentwindow.wrowtbl[Y]) + currentwindow.wbpptbl[X];
    int32_t W = int32_t(w), H = int32_t(h);
    if (currentwindow.wram) {
        drawbanked(mover, onecall, sp, fullrow, off, int32_t(Y), W, H, sbpp, tbpp);
        return;
    }
    uint8_t* dp = currentwindow.wshape + off;
    if (onecall) {
        mover(sp, dp, W * H);
        return;
    }
    // Transparent 8-bit rows of the same depth, when the shape and the
    // window's rows lie apart.
    if (mover == tmaskmove8 && sbpp == 8 && tbpp == 8) {
        // movdfl8 has already turned this blit down, for example because the shape's type
        // differed; once converted into temp it can still use the fast rows.
        int64_t pitch = currentwindow.wbytes;
        uint8_t* slast = sp + (H - 1) * fullrow + drow;
        uint8_t* dlast = dp + (H - 1) * pitch + drow;
        if (fullrow >= drow && pitch >= drow && (slast <= dp || dlast <= sp) &&
            tmaskrows8(sp, size_t(fullrow), dp, size_t(pitch), W, H))
            return;
    }
    // Rows of plain copies without the call a row, when the shape and the
    // window's rows lie apart.
    if (int copy = plaincopy(mover)) {
        int64_t pitch = currentwindow.wbytes;
        uint8_t* slast = sp + (H - 1) * fullrow + drow;
        uint8_t* dlast = dp + (H - 1) * pitch + drow;
        if (fullrow >= drow && pitch >= drow && (slast <= dp || dlast <= sp)) {
            for (int32_t i = 0; i < H; i++) {
                // A read fills the shape from the window, so the two sides change places; copyrow
                // takes its destination first.
                if (copy > 0)
                    copyrow(dp, sp, size_t(drow));
                else
                    copyrow(sp, dp, size_t(drow));
                sp += fullrow;
                dp += pitch;
            }
            return;
        }
    }
    // What is left, overlapping rows among it, goes through one mover call a row from the top
    // down.
    for (int32_t i = 0; i < H; i++) {
        mover(sp, dp, W);
        sp += fullrow;
        dp += currentwindow.wbytes;
    }
}

// ---------------------------------------------------------------------------
// Entry points.

namespace {

// The given point is where the shape's centre goes; less the centre it becomes the left edge. With
// x 100 and a centre of 16 the shape starts at 84.
int32_t hotx(SHAPE* s, int32_t x) { return x - shapecentrex(s); }
int32_t hoty(SHAPE* s, int32_t y) { return y - shapecentrey(s); }

// Exactly 16 bits: on a 15-bit window the usual conversion is used.
bool eightonsixteen(SHAPE* s) { return currentwindow.wbpp == 16 && typetoindex(shapetypebyte(s)) == 1; }

// The mask hook told of the part of the window the shape at (x, y) meets.
void tellmasked(const SHAPE* shape, int32_t x, int32_t y)
{
    if (!blitmaskhook)
        return;
    const int64_t l = std::max<int64_t>(x, currentwindow.minx), t = std::max<int64_t>(y, currentwindow.miny);
    const int64_t r = std::min<int64_t>(int64_t(x) + shapewidth(shape), currentwindow.maxx);
    const int64_t b = std::min<int64_t>(int64_t(y) + shapeheight(shape), currentwindow.maxy);
    if (l < r && t < b)
        blitmaskhook(shape, x, y, int32_t(l), int32_t(t), int32_t(r), int32_t(b));
}

// For the duration of a transparent blit, the transparent palette entry has
// alpha 0 so that a palette expansion keeps it transparent.
struct TRANSPARENTENTRY {
    // index must stay declared before saved: members are initialised in order of declaration, and
    // saved reads the palette at index.
    int index;
    uint32_t saved;
    explicit TRANSPARENTENTRY(SHAPE* s)
        : index(shapedepth(s) == 4 ? 0 : 255)
        , saved(currentpalette[index])
    {
        // A 4-bit shape gives up entry 0, others entry 255. The change lasts until the object is
        // destroyed, so the blit has to run within its scope.
        currentpalette[index] = 0;
        transparentindex = index;
    }
    ~TRANSPARENTENTRY()
    {
        currentpalette[index] = saved;
        // This sets -1 and not the earlier value, so two of these objects must not be nested.
        transparentindex = -1;
    }
};

} // namespace

// The operations below follow this scheme: the fxya form takes the top-left corner, fxy the point
// for the shape's centre, and f uses the position stored in the shape. A form such as movcfxy just
// calls the plain one.
void movfxya(SHAPE* s, int32_t x, int32_t y) { movdfl(s, x, y, &movtable); }
void movf(SHAPE* s) { movfxya(s, shapeposx(s), shapeposy(s)); }
void movfxy(SHAPE* s, int32_t x, int32_t y) { movfxya(s, hotx(s, x), hoty(s, y)); }
void movcfxya(SHAPE* s, int32_t x, int32_t y) { movfxya(s, x, y); }
void movcf(SHAPE* s) { movf(s); }
void movcfxy(SHAPE* s, int32_t x, int32_t y) { movfxy(s, x, y); }

void tmaskfxya(SHAPE* s, int32_t x, int32_t y)
{
    // Masked draws are reported here because the hook calls in movdfl concern opaque copies and
    // reads.
    tellmasked(s, x, y);
    // The 8-bit rows read no palette entry.
    if (movdfl8(s, x, y, &tmasktable))
        return;
    // The colour table is filled anew for each draw, so a changed palette takes effect at once.
    // The special mover is set in a local copy, which leaves the shared table alone and keeps
    // movdfl from converting the shape.
    if (eightonsixteen(s)) {
        getclut16ptr(s, tmask16tbl);
        DFLTABLE t = tmasktable;
        t.special = tmaskmove8to16;
        movdfl(s, x, y, &t);
        return;
    }
    // From here on the shape may be expanded through the palette, and its transparent entry would
    // come out as a visible colour if its alpha were not 0.
    TRANSPARENTENTRY entry(s);
    movdfl(s, x, y, &tmasktable);
}
void tmaskf(SHAPE* s) { tmaskfxya(s, shapeposx(s), shapeposy(s)); }
void tmaskfxy(SHAPE* s, int32_t x, int32_t y) { tmaskfxya(s, hotx(s, x), hoty(s, y)); }
void tmaskcfxya(SHAPE* s, int32_t x, int32_t y) { tmaskfxya(s, x, y); }
void tmaskcf(SHAPE* s) { tmaskf(s); }
void tmaskcfxy(SHAPE* s, int32_t x, int32_t y) { tmaskfxy(s, x, y); }

void smaskfxya(SHAPE* s, int32_t x, int32_t y)
{
    tellmasked(s, x, y);
    if (movdfl8(s, x, y, &smasktable))
        return;
    TRANSPARENTENTRY entry(s);
    movdfl(s, x, y, &smasktable);
}
void smaskf(SHAPE* s) { smaskfxya(s, shapeposx(s), shapeposy(s)); }
void smaskfxy(SHAPE* s, int32_t x, int32_t y) { smaskfxya(s, hotx(s, x), hoty(s, y)); }
void smaskcfxya(SHAPE* s, int32_t x, int32_t y) { smaskfxya(s, x, y); }
void smaskcf(SHAPE* s) { smaskf(s); }
void smaskcfxy(SHAPE* s, int32_t x, int32_t y) { smaskfxy(s, x, y); }

void tmaskxfxya(SHAPE* s, int32_t x, int32_t y)
{
    if (eightonsixteen(s)) {
        uint32_t argb[256];
        const uint32_t* table = getclutptr(s, argb);
        std::memcpy(argb, table, sizeof argb);
        bpp32to16(reinterpret_cast<uint8_t*>(argb), reinterpret_cast<uint8_t*>(tmaskx16tbl), 256);
        DFLTABLE t = tmaskxtable;
        t.special = tmaskxmove8to16;
        movdfl(s, x, y, &t);
        return;
    }
    TRANSPARENTENTRY entry(s);
    movdfl(s, x, y, &tmaskxtable);
}
void tmaskxf(SHAPE* s) { tmaskxfxya(s, shapeposx(s), shapeposy(s)); }
void tmaskxfxy(SHAPE* s, int32_t x, int32_t y) { tmaskxfxya(s, hotx(s, x), hoty(s, y)); }
void tmaskxcfxya(SHAPE* s, int32_t x, int32_t y) { tmaskxfxya(s, x, y); }
void tmaskxcf(SHAPE* s) { tmaskxf(s); }
void tmaskxcfxy(SHAPE* s, int32_t x, int32_t y) { tmaskxfxy(s, x, y); }

void readfxya(SHAPE* s, int32_t x, int32_t y)
{
    movdfl(s, x, y, &readtable);
    // The position asked for, not the clipped one, is stored in the shape, so a later movf puts
    // the saved pixels back where they came from.
    setshapepos(s, x, y);
}
void readf(SHAPE* s) { readfxya(s, shapeposx(s), shapeposy(s)); }
void readfxy(SHAPE* s, int32_t x, int32_t y) { readfxya(s, hotx(s, x), hoty(s, y)); }
void readcfxya(SHAPE* s, int32_t x, int32_t y) { readfxya(s, x, y); }
void readcf(SHAPE* s) { readf(s); }
void readcfxy(SHAPE* s, int32_t x, int32_t y) { readfxy(s, x, y); }

void readdrawcfxya(SHAPE* grab, SHAPE* shape, int32_t x, int32_t y, READDRAW op)
{
    if (readdraw8(grab, shape, x, y, op)) {
        // Does what readfxya does after its read, also when nothing was visible.
        setshapepos(grab, x, y);
        return;
    }
    // The read has to come first: drawing would replace the background that grab is to hold.
    readcfxya(grab, x, y);
    if (op == READDRAW::copy)
        movcfxya(shape, x, y);
    else if (op == READDRAW::tmask)
        tmaskcfxya(shape, x, y);
    else
        smaskcfxya(shape, x, y);
}

void movxfxya(SHAPE* s, int32_t x, int32_t y) { movdfl(s, x, y, &movxtable); }
void movxf(SHAPE* s) { movxfxya(s, shapeposx(s), shapeposy(s)); }
void movxcf(SHAPE* s) { movxf(s); }

void movclutfxya(SHAPE* s, int32_t x, int32_t y)
{
    if (eightonsixteen(s)) {
        uint32_t argb[256];
        clut8tbl = getclutptr(s, argb);
        // argb ends with this call, so a pointer into it must not stay in clut8tbl. The colours
        // are copied to the static table and the pointer is set to that.
        std::memcpy(clut8argb, clut8tbl, sizeof clut8argb);
        clut8tbl = clut8argb;
        DFLTABLE t = cluttable;
        t.forcedtype = 0x7B;
        t.special = clutmove8to16;
        movdfl(s, x, y, &t);
        return;
    }
    movdfl(s, x, y, &cluttable);
}
void movclutf(SHAPE* s) { movclutfxya(s, shapeposx(s), shapeposy(s)); }
void movclutfxy(SHAPE* s, int32_t x, int32_t y) { movclutfxya(s, hotx(s, x), hoty(s, y)); }

void mmxmovfxya(SHAPE* s, int32_t x, int32_t y) { movdfl(s, x, y, &mmxtable); }
void mmxmovf(SHAPE* s) { mmxmovfxya(s, shapeposx(s), shapeposy(s)); }
void mmxmovfxy(SHAPE* s, int32_t x, int32_t y) { mmxmovfxya(s, hotx(s, x), hoty(s, y)); }
void fpumovfxya(SHAPE* s, int32_t x, int32_t y) { movdfl(s, x, y, &fputable); }
void fpumovf(SHAPE* s) { fpumovfxya(s, shapeposx(s), shapeposy(s)); }
void fpumovfxy(SHAPE* s, int32_t x, int32_t y) { fpumovfxya(s, hotx(s, x), hoty(s, y)); }

// ---------------------------------------------------------------------------
// Colour translation.

void setcolourtranslation(const uint8_t* table) { std::memcpy(colourx, table, 256); }
void getcolourtranslation(uint8_t* destination) { std::memcpy(destination, colourx, 256); }

void setcolourtranslationrange(int first, int count, const uint8_t* source)
{
    if (first < 0 || first > 255 || count <= 0)
        return;
    // Cut off at the table's end: first 250 with count 10 changes the six entries 250 to 255. A
    // first outside the table or a count below 1 has already returned without a change.
    count = std::min(count, 256 - first);
    std::memcpy(colourx + first, source, size_t(count));
}

void mcgamcgatranslation(const uint8_t* table) { setcolourtranslation(table); }
void mcgatranslation(const uint8_t* table) { setcolourtranslation(table); }
void mcgagetmcgatranslation(uint8_t* destination) { getcolourtranslation(destination); }
void getmcgatranslation(uint8_t* destination) { getcolourtranslation(destination); }

// Restores the identity translation and clears what earlier blits left in the tables and buffers;
// the three hooks keep their values.
void blitreset()
{
    for (int i = 0; i < 256; i++)
        colourx[i] = uint8_t(i);
    depthmover = opmover = nullptr;
    ismmx = isp5 = 0;
    depthsourcebits = depthtargetbits = 8;
    std::fill(std::begin(tmask16tbl), std::end(tmask16tbl), uint16_t(0));
    std::fill(std::begin(tmaskx16tbl), std::end(tmaskx16tbl), uint16_t(0));
    std::fill(std::begin(clut8argb), std::end(clut8argb), 0u);
    clut8tbl = clut8argb;
    std::fill(std::begin(bankbuffer), std::end(bankbuffer), uint8_t(0));
}

} // namespace kova
