/*
 * Handles what hangs on the 256-entry palette: fades, shade tables, popup and frame colours, and
 * the nine text colour words. A fade steps a working palette in place, loads it and flips the page
 * once per step, and returns only when it is over. The two shade tables take turns as the
 * library's shadow table, and the functions that build them share one saved copy of the table that
 * was in force. Stored colours and shade tables belong to the palette they were made for and must
 * be made again after a change.
 */
#include "services/fepal.h"

#include <algorithm>
#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/polygon.h"
#include "lib/gfx/zone.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"
#include "services/fefont.h"
#include "services/feui.h"
#include "services/svchooks.h"

namespace kova {

uint32_t FEDRAW_popupfill, FEDRAW_popuplight, FEDRAW_popupdark;
uint32_t FEDRAW_greys15[15], FEDRAW_greys8[8], FEDRAW_black;
int32_t FEDRAW_shadefactor1, FEDRAW_shadefactor2;

namespace {

// The module's state; the reset puts it back as a whole.
struct FEPALSTATE {
    uint8_t fepal6[768];
    uint8_t fepal8[768];
    uint8_t fepalsavedshadow[256];
    uint8_t fepalshade1[256];
    uint8_t fepalshade2[256];
    int32_t fepalsavedfactor1, fepalsavedfactor2;
    uint32_t fepalsavedtext[9];
    int32_t fepaltimeoutstart, fepaltimeoutlength;
};
FEPALSTATE st;

constexpr uint8_t fepalteam[23][3] = {
    {255, 97, 149},  {190, 56, 56},   {121, 32, 24},   {255, 157, 72},  {255, 129, 40}, {182, 64, 16},
    {255, 230, 40},  {246, 182, 40},  {190, 129, 32},  {141, 218, 125}, {24, 174, 24},  {24, 105, 48},
    {121, 170, 206}, {64, 117, 218},  {56, 64, 182},   {40, 32, 129},   {198, 97, 255}, {165, 24, 190},
    {97, 56, 157},   {242, 242, 242}, {222, 226, 226}, {141, 161, 161}, {85, 80, 76},
};

// The range of entries a fade may touch: within the 256 entries.
bool fepalrange(int32_t& first, int32_t& count)
{
    if (first < 0 || count <= 0 || first >= 256)
        return false;
    // A range starting at 250 with a count of 10 is cut to the 6 entries left.
    count = std::min(count, 256 - first);
    return true;
}

void fepalfadecore(int32_t first, int32_t count, uint8_t* current, const uint8_t* target, bool final)
{
    uint32_t accumulator[768];
    int32_t step[768];
    // Each channel is held as 8 whole bits above 24 bits of fraction. The difference is widened to
    // 64 bits because 255 times 2^24 does not fit an int32_t. A falling channel has a negative
    // step, which the unsigned accumulator takes in by wrapping round.
    for (int i = 0; i < 768; i++) {
        step[i] = int32_t((int64_t(target[i]) - current[i]) * (int64_t(1) << 24) / FEDRAW_FADESTEPS);
        accumulator[i] = uint32_t(current[i]) << 24;
    }
    bool inrange = fepalrange(first, count);
    for (int frame = 0; frame < FEDRAW_FADESTEPS; frame++) {
        if (inrange) {
            for (int i = first * 3; i < (first + count) * 3; i++) {
                accumulator[i] += uint32_t(step[i]);
                current[i] = uint8_t(accumulator[i] >> 24);
            }
        }
        // An empty range still loads the palette and flips the page, so the fade runs for the same
        // number of frames.
        vgapalette(0, 256, current);
        pageflip();
    }
    // Steps are cut toward zero, so a rising channel can end one below its target; this load makes
    // the screen exact. It covers all 256 entries, even those outside the range, and leaves
    // current as the last step made it.
    if (final) {
        vgapalette(0, 256, target);
        pageflip();
    }
    hiddenwindow();
}

// The palette in force, read into a fresh block of 768 bytes.
uint8_t* fepalreaddac(const char* name)
{
    // The caller owns the block and has to hand it to purgememadr.
    uint8_t* palette = static_cast<uint8_t*>(reservememadr(name, 768, 0));
    getvgapalette(0, 256, palette);
    return palette;
}

void fepalbox(int32_t x, int32_t y, int32_t x2, int32_t y2) { fillpolyargs0(4, x, y, x2, y, x2, y2, x, y2); }

void fepalvbar(int32_t x, int32_t y, int32_t h)
{
    drawrect(x, y, 4, h, FEDRAW_greys15[14]);
    // Strips of two rows spread up and down from the middle, lightest first. For y = 0 and h = 100
    // the upper ones start at rows 50 down to 24 and the lower ones at 52 to 78; the rest keeps
    // the darkest grey. In a short bar the outer strips are skipped.
    int32_t i = y + (h >> 1), j = i + 2;
    for (int k = 0; k < 14; k++) {
        if (i >= y)
            drawrect(x, i, 4, 2, FEDRAW_greys15[k]);
        if (j <= y + h)
            drawrect(x, j, 4, 2, FEDRAW_greys15[k]);
        i -= 2;
        j += 2;
    }
}

void fepalhbar(int32_t x, int32_t y, int32_t w, int32_t t)
{
    drawrect(x, y, w, t, FEDRAW_greys8[7]);
    // Both ends start dark and lighten inward in seven steps of 8 pixels, 56 at each end. In a bar
    // narrower than 112 pixels the two runs overlap, and the later, lighter steps cover the
    // earlier ones.
    for (int k = 0; k < 7; k++) {
        drawrect(x + 8 * k, y, 8, t, FEDRAW_greys8[k]);
        drawrect(x + w - 8 - 8 * k, y, 8, t, FEDRAW_greys8[k]);
    }
}

uint32_t fepalnearest(int32_t v)
{
    uint8_t rgb[3] = {uint8_t(v), uint8_t(v), uint8_t(v)};
    return servicehooks.PAL_nearest(rgb, 36);
}

} // namespace

void FEDRAW_resetpalette()
{
    FEDRAW_popupfill = FEDRAW_popuplight = FEDRAW_popupdark = FEDRAW_black = 0;
    std::fill(std::begin(FEDRAW_greys15), std::end(FEDRAW_greys15), 0u);
    std::fill(std::begin(FEDRAW_greys8), std::end(FEDRAW_greys8), 0u);
    FEDRAW_shadefactor1 = FEDRAW_shadefactor2 = 0;
    st = {};
}

// ---------------------------------------------------------------------------
// Palettes and fades.

namespace {

// The 6-bit palette of a picture's colour table (its own entries or the
// converted buffer); the table must hold 256 entries.
const uint8_t* fepalshapepalette(SHAPE* shape)
{
    SHAPE* clut = getshapeclut(shape);
    if (!clut)
        assertmessage("FEDRAW_setshapepalette - SHAPE HAS NO COLOUR TABLE");
    const uint8_t* entries = clut->raw + 16;
    if (MEMBLOCK* b = findcontainingmemblockz(entries)) {
        if (getblockadr(b) + getblocklen(b) - entries < 768)
            assertmessage("FEDRAW_setshapepalette - COLOUR TABLE TOO SHORT");
    }
    // Entries of this type are used as they stand, straight from the shape; those of other types
    // are brought from 8 to 6 bits, so that 255 becomes 63.
    if (shapetypebyte(clut) == 0x22)
        return entries;
    for (int i = 0; i < 768; i++)
        st.fepal6[i] = uint8_t(entries[i] >> 2);
    return st.fepal6;
}

} // namespace

// The result points into the shape or into a buffer that the next conversion overwrites, so a
// caller that needs it for longer must copy it.
const uint8_t* FEDRAW_setshapepalette(SHAPE* shape)
{
    const uint8_t* palette = fepalshapepalette(shape);
    vgapalette(0, 256, palette);
    return palette;
}

void FEDRAW_fadeinshape(SHAPE* shape)
{
    servicehooks.AUDIO_servicestream();
    const uint8_t* palette = fepalshapepalette(shape);
    uint8_t target[768];
    std::memcpy(target, palette, sizeof target);
    FEDRAW_fadefromblack(0, 256, target);
    servicehooks.FE_flushkeys();
}

void FEDRAW_fadepalette(int32_t first, int32_t count, uint8_t* current, const uint8_t* target)
{
    fepalfadecore(first, count, current, target, true);
}

void FEDRAW_fadepaletteraw(int32_t first, int32_t count, uint8_t* current, const uint8_t* target)
{
    fepalfadecore(first, count, current, target, false);
}

void FEDRAW_fadefromblack(int32_t first, int32_t count, const uint8_t* target)
{
    uint8_t black[768] = {};
    FEDRAW_fadepalette(first, count, black, target);
}

void FEDRAW_fadetoblack(int32_t first, int32_t count)
{
    uint8_t current[768];
    const uint8_t black[768] = {};
    getvgapalette(0, 256, current);
    FEDRAW_fadepalette(first, count, current, black);
}

void FEDRAW_fadeout()
{
    servicehooks.AUDIO_servicestream();
    FEDRAW_fadetoblack(0, 256);
}

// The target is the palette in force, so the wanted one must be loaded first. Straight after
// FEDRAW_fadeout that palette is black, and the fade would run from black to black.
void FEDRAW_fadein()
{
    uint8_t* target = fepalreaddac("Temp Store");
    FEDRAW_fadefromblack(0, 256, target);
    purgememadr(target);
    servicehooks.FE_flushkeys();
}

// Moves each channel in the range by one unit a frame, so a change from 10 to 13 is done after
// three frames and then holds. A channel further away than FEDRAW_FADESTEPS units does not arrive,
// as no exact load follows.
void FEDRAW_stepfade(int32_t first, int32_t count, uint8_t* current, const uint8_t* target)
{
    bool inrange = fepalrange(first, count);
    for (int frame = 0; frame < FEDRAW_FADESTEPS; frame++) {
        for (int i = first * 3; inrange && i < (first + count) * 3; i++) {
            if (current[i] < target[i])
                current[i] = uint8_t(current[i] + 1);
            else if (current[i] > target[i])
                current[i] = uint8_t((current[i] - 1) & 0x3F);
            else
                current[i] &= 0x3F;
        }
        vgapalette(0, 256, current);
        pageflip();
    }
    hiddenwindow();
}

// The shift turns 63 into 252, not 255. The result is a shared buffer that the next call
// overwrites.
uint8_t* FEDRAW_palette6to8(const uint8_t* palette)
{
    for (int i = 0; i < 768; i++)
        st.fepal8[i] = uint8_t(palette[i] << 2);
    return st.fepal8;
}

void FEDRAW_blackpalette()
{
    uint8_t* black = static_cast<uint8_t*>(reservememadr("Temp Store", 768, 0));
    std::memset(black, 0, 768);
    vgapalette(0, 256, black);
    purgememadr(black);
}

// ---------------------------------------------------------------------------
// Shade tables.

void FEDRAW_setshadetables(int32_t factor1, int32_t factor2, const uint8_t* palette)
{
    // The table in force is saved before table 1 replaces it, so FEDRAW_restoreshadow can bring it
    // back. There is a single saved copy: a second save overwrites the first.
    getshadowtable(st.fepalsavedshadow);
    calcshadow(factor1, palette, st.fepalshade1);
    calcshadow(factor2, palette, st.fepalshade2);
    FEDRAW_shadefactor1 = factor1;
    FEDRAW_shadefactor2 = factor2;
    setshadowtable(st.fepalshade1);
}

void FEDRAW_useshade1() { setshadowtable(st.fepalshade1); }
void FEDRAW_useshade2() { setshadowtable(st.fepalshade2); }
void FEDRAW_saveshadow() { getshadowtable(st.fepalsavedshadow); }
void FEDRAW_restoreshadow() { setshadowtable(st.fepalsavedshadow); }

// Keeps the factors, not the tables: FEDRAW_makeshadetable later builds both tables again from
// them, for the palette then in force.
void FEDRAW_savepopupcolours()
{
    st.fepalsavedfactor1 = FEDRAW_shadefactor1;
    st.fepalsavedfactor2 = FEDRAW_shadefactor2;
}

void FEDRAW_makeshadetable()
{
    uint8_t* palette = fepalreaddac("S Table");
    FEDRAW_saveshadow();
    calcshadow(st.fepalsavedfactor1, palette, st.fepalshade1);
    calcshadow(st.fepalsavedfactor2, palette, st.fepalshade2);
    FEDRAW_shadefactor1 = st.fepalsavedfactor1;
    FEDRAW_shadefactor2 = st.fepalsavedfactor2;
    setshadowtable(st.fepalshade1);
    purgememadr(palette);
}

// Ends with the former shadow table in force, where FEDRAW_setshadetables ends with table 1. The
// new tables take effect through FEDRAW_useshade1 and FEDRAW_useshade2, and the two public factors
// keep their values.
void FEDRAW_buildshadetables(int32_t factor1, int32_t factor2)
{
    uint8_t palette[768];
    getvgapalette(0, 256, palette);
    FEDRAW_saveshadow();
    calcshadow(factor1, palette, st.fepalshade1);
    calcshadow(factor2, palette, st.fepalshade2);
    setshadowtable(st.fepalsavedshadow);
}

void FEDRAW_buildshade1(int32_t factor)
{
    uint8_t palette[768];
    getvgapalette(0, 256, palette);
    FEDRAW_saveshadow();
    calcshadow(factor, palette, st.fepalshade1);
    setshadowtable(st.fepalsavedshadow);
}

void FEDRAW_buildshade2(int32_t factor)
{
    uint8_t palette[768];
    getvgapalette(0, 256, palette);
    FEDRAW_saveshadow();
    calcshadow(factor, palette, st.fepalshade2);
    setshadowtable(st.fepalsavedshadow);
}

// Any n other than 2 gives table 1. The pointer leads to the live table, so a later build changes
// what it shows.
const uint8_t* FEDRAW_shadetable(int32_t n) { return n == 2 ? st.fepalshade2 : st.fepalshade1; }

// ---------------------------------------------------------------------------
// Boxes and frames.

void FEDRAW_initpopupcolours(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    // The arguments are ignored; the three colours are fixed 6-bit words, looked up again on each
    // call.
    FEDRAW_popupfill = FEUI_getcolour(0x0A1621);
    FEDRAW_popupdark = FEUI_getcolour(0x07091E);
    FEDRAW_popuplight = FEUI_getcolour(0x092E3C);
}

// Dark lines at the top and left with light ones at the bottom and right make the box look sunken,
// the reverse of the panel in FEDRAW_shadebackground. The edges go on after the fill, which would
// otherwise cover them.
void FEDRAW_drawbevelbox(int32_t x, int32_t y, int32_t width, int32_t height)
{
    int32_t x2 = x + width, y2 = y + height;
    fepalbox(x, y, x2, y2);
    drawline(x, y, x2, y, FEDRAW_popupdark);
    drawline(x, y2, x2, y2, FEDRAW_popuplight);
    drawline(x, y, x, y2, FEDRAW_popupdark);
    drawline(x2, y, x2, y2, FEDRAW_popuplight);
}

void FEDRAW_shadebackground(int32_t width, int32_t height)
{
    // Sizes of 1 to 4 would never be reached in steps of a fifth: they grow
    // by one pixel a frame instead.
    int32_t dw = width / 5, dh = height / 5;
    if (width > 0 && dw == 0)
        dw = 1;
    if (height > 0 && dh == 0)
        dh = 1;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The factors have to be saved before the popup's own replace them below, or
    // FEDRAW_makeshadetable at the end would rebuild the popup's tables instead of the former
    // ones.
    FEDRAW_savepopupcolours();
    uint8_t* palette = fepalreaddac("S Table");
    FEDRAW_saveshadow();
    calcshadow(FEDRAW_POPUPSHADE1, palette, st.fepalshade1);
    calcshadow(FEDRAW_POPUPSHADE2, palette, st.fepalshade2);
    FEDRAW_shadefactor1 = FEDRAW_POPUPSHADE1;
    FEDRAW_shadefactor2 = FEDRAW_POPUPSHADE2;
    setshadowtable(st.fepalshade1);
    purgememadr(palette);
    hiddenwindow();
    fepalbox(0, 0, 640, 480);
    int32_t w = 0, h = 0;
    for (;;) {
        servicehooks.FE_drawsprites();
        pageflip();
        hiddenwindow();
        // Tested after the flip, so the full-sized panel is shown before the loop ends. With both
        // sizes 0, one frame of the shaded background is shown and no panel is drawn.
        if (w == width && h == height)
            break;
        servicehooks.AUDIO_servicestream();
        // The minimum takes up what the division by five drops: a width of 203 grows by 40 to 200
        // in five passes and reaches 203 in the sixth. A side that is finished waits for the
        // other.
        w = std::min(w + dw, width);
        h = std::min(h + dh, height);
        int32_t left = 320 - w / 2, top = 240 - h / 2;
        // The panel's shadow goes down first, 8 pixels right and below, through the second table;
        // the panel then covers all but its right and bottom strips.
        setshadowtable(st.fepalshade2);
        fepalbox(left + 8, top + 8, left + 8 + w, top + 8 + h);
        drawrect(left, top, w, h, FEDRAW_popupfill);
        int32_t r = left + w, b = top + h;
        drawline(left, top, r, top, FEDRAW_popuplight);
        // The second line of each edge lies one pixel further in and is a pixel shorter, which
        // slants the corners where light meets dark.
        drawline(left, top + 1, r - 1, top + 1, FEDRAW_popuplight);
        drawline(left, top, left, b, FEDRAW_popuplight);
        drawline(left + 1, top, left + 1, b - 1, FEDRAW_popuplight);
        drawline(left + 1, b, r, b, FEDRAW_popupdark);
        drawline(left + 2, b - 1, r, b - 1, FEDRAW_popupdark);
        drawline(r, top + 1, r, b, FEDRAW_popupdark);
        drawline(r - 1, top + 2, r - 1, b, FEDRAW_popupdark);
        servicehooks.FE_movesprites();
    }
    zonereset();
    FEDRAW_makeshadetable();
}

void FEDRAW_initframecolours()
{
    // The first scale falls from 250 to 40 and the second rises from 40 to 103, so index 0 is the
    // lightest in one and the darkest in the other.
    for (int i = 0; i < 15; i++)
        FEDRAW_greys15[i] = fepalnearest(250 - 15 * i);
    for (int j = 0; j < 8; j++)
        FEDRAW_greys8[j] = fepalnearest(40 + 9 * j);
    FEDRAW_black = fepalnearest(0);
}

void FEDRAW_drawframe(int32_t x, int32_t y, int32_t width, int32_t height, int32_t, int32_t thick)
{
    int32_t t = thick ? 3 : 2;
    // The black lines go first, because the bars are meant to lie over them: a top bar 3 rows high
    // hides the upper of the two black rows at y + 2, and one of 2 rows hides neither.
    drawrect(x + 4, y, 2, height, FEDRAW_black);
    drawrect(x, y + 2, width, 2, FEDRAW_black);
    fepalvbar(x, y, height);
    fepalvbar(x + width - 4, y, height);
    fepalhbar(x, y, width, t);
    fepalhbar(x, y + height - t, width, 3);
}

void FEDRAW_shadebox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenw, int32_t screenh,
                     int32_t topbottom, int32_t sides)
{
    // An x of -1 centres the box both ways and y is then ignored: a width of 200 on a 640 screen
    // starts at 320 - 100 = 220.
    if (x == -1) {
        x = screenw / 2 - width / 2;
        y = screenh / 2 - height / 2;
    }
    fepalbox(x, y, x + width, y + height);
    if (topbottom) {
        drawline(x, y, x + width, y, 1);
        drawline(x, y + height, x + width, y + height, 0);
    }
    if (sides) {
        drawline(x, y, x, y + height, 1);
        drawline(x + width, y, x + width, y + height, 0);
    }
}

void FEDRAW_shadebox640(int32_t x, int32_t y, int32_t width, int32_t height)
{
    FEDRAW_shadebox(x, y, width, height, 640, 480, 1, 1);
}

void FEDRAW_shadebox320(int32_t x, int32_t y, int32_t width, int32_t height)
{
    FEDRAW_shadebox(x, y, width, height, 320, 200, 1, 1);
}

void FEDRAW_shadeboxedges(int32_t x, int32_t y, int32_t width, int32_t height, int32_t topbottom, int32_t sides)
{
    FEDRAW_shadebox(x, y, width, height, 640, 480, topbottom, sides);
}

// ---------------------------------------------------------------------------
// Colours, saved text colours and the time-out.

uint32_t FEDRAW_rgb6(int32_t red, int32_t green, int32_t blue)
{
    // Scales each channel from 0 to 255 down to 0 to 63, so 255 gives 63 and 128 gives 32, and
    // packs red highest, as the text colour words are.
    return uint32_t((red * 64 / 256) << 16) + uint32_t((green * 64 / 256) << 8) + uint32_t(blue * 64 / 256);
}

void FE_getcolourrgb(int32_t n, uint8_t* output)
{
    // For a number outside the table the output is left untouched, so the caller must have set it
    // beforehand if it reads it regardless.
    if (n < 0 || n > 22)
        return;
    for (int c = 0; c < 3; c++)
        output[c] = uint8_t(fepalteam[n][c] >> 2);
}

int32_t FEDRAW_setdefaultcolours()
{
    static constexpr uint32_t standard[9] = {0x3F3F3F, 0x3F3F00, 0x003919, 0x0D333F, 0x292C21,
                                             0x3F3114, 0,        0x292C21, 0xFF0000};
    // All nine words are put back, the last one too, which FEFONT_init_ctables leaves alone. The
    // ramps keep their old colours until they are filled again.
    std::memcpy(ctable_rgbval, standard, sizeof standard);
    return 0;
}

// Stores the word without touching the ramps. FEFONT_init_ctables puts slots 0 to 7 back before it
// fills them, so only slot 8 carries a new value through that call.
void FEDRAW_setcolourslot(int32_t n, uint32_t rgb6)
{
    if (n >= 0 && n < 9)
        ctable_rgbval[n] = rgb6;
}

// One level deep: a second save before the restore replaces the first.
void FEDRAW_savepopupstate() { std::memcpy(st.fepalsavedtext, ctable_rgbval, sizeof st.fepalsavedtext); }
void FEDRAW_restorepopupstate() { std::memcpy(ctable_rgbval, st.fepalsavedtext, sizeof st.fepalsavedtext); }

void FEDRAW_settimeout(int32_t n)
{
    st.fepaltimeoutstart = int32_t(ticks.load());
    // One unit of n is 33 ticks, so 10 allows 330, and FEDRAW_timedout first answers 1 at tick
    // 331.
    st.fepaltimeoutlength = 33 * n;
}

int32_t FEDRAW_timedout()
{
    // Subtracting as unsigned gives the right elapsed time even when the tick counter has wrapped
    // round since the start.
    return int32_t(ticks.load() - uint32_t(st.fepaltimeoutstart)) > st.fepaltimeoutlength ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The inverse colour map.

void FEDRAW_initinversetable()
{
    // A table that exists is kept, even if the palette has changed since; FEDRAW_loadinversetable
    // calls the library again regardless and ignores its argument.
    if (!inversetbl)
        initinversetable();
}

int32_t FEDRAW_loadinversetable(const char*)
{
    servicehooks.AUDIO_servicestream();
    initinversetable();
    return 0;
}

void FEDRAW_freeinversetable()
{
    if (inversetbl)
        purgememadr(inversetbl);
    // The null pointer is what lets FEDRAW_initinversetable build the table again and keeps a
    // second call here from freeing it twice.
    inversetbl = nullptr;
}

} // namespace kova
