/*
 * Loads the installer's shapes and prepares the tables its text and shadows are drawn with.
 * initinstallart works in a fixed order: the shape file, the pointers to its shapes, the palette
 * attached to the background shape, then the shadow and text colour tables that need that palette.
 * After that the screens draw through the shared pointers, with movjovcfxya choosing the kind of
 * blit from the shape's type and VyxSetColor copying a ready-made text table into the current
 * font. VyxPurgeCTable frees those text tables, while INSTART_reset only drops the pointers.
 */
#include "install/instart.h"

#include <cstring>

#include "install/instcursor.h"
#include "install/instinput.h"
#include "install/instlib.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "platform/cpu.h"
#include "services/fefont.h"

namespace kova {

SHAPEFILE* vyxgfx;
SHAPE* bgshape;
SHAPE* InterfaceShp[4];
SHAPE *recup, *recdn, *recsup, *recsdn;
SHAPE* ArtShp[4];
SHAPE *maxup, *maxdn, *maxsup, *maxsdn;
SHAPE* SpeechShp[4];
SHAPE* SndEfxShp[4];
SHAPE *dosup, *dosdn;
SHAPE *exitup, *exitdn;
SHAPE *okayup, *okaydn;
SHAPE *togup, *togdn, *togsup, *togsdn;
SHAPE *canup, *candn;
SHAPE *testup, *testdn;
SHAPE *adup, *addn;
SHAPE *instup, *instdn;
SHAPE *thumb, *thumb2;
SHAPE* upbut[2];
SHAPE* downbut[2];
SHAPE* ScrollBar;
void* smallfnt;

uint8_t shadowtable[256];
uint8_t* c_tables[5];
uint32_t c_values[5];
uint8_t colorxlatetable[256];

namespace {

// The module's state; the reset puts it back as a whole.
struct INSTARTSTATE {
    uint32_t vyxcolour = 0; // the colour VyxSetColor last chose
};
INSTARTSTATE st;

// A group's four looks: normal, pressed, selected, selected and pressed.
void locatefour(const char* names, SHAPE** four)
{
    // The names are packed four characters each with no separator, so padding spaces count: "rec
    // drecxrecdxre" yields "rec ", "drec", "xrec" and "dxre".
    for (int i = 0; i < 4; i++)
        four[i] = locateshape(vyxgfx, names + 4 * i);
}

// The palette the art brings (6-bit triples), or null without one.
const uint8_t* artpalette()
{
    // The offset counts from the start of the shape, and the colours begin 16 bytes into the
    // attached block. bgshape must have been located first.
    int32_t offset = shapeattach(bgshape);
    if (!offset)
        return nullptr;
    return bgshape->raw + offset + 16;
}

} // namespace

void initinstallart()
{
    vyxgfx = loadshapeadr("iart\\dosinst", mb_default);
    bgshape = locateshape(vyxgfx, "back");
    mouse = locateshape(vyxgfx, "mous");
    locatefour("rec drecxrecdxre", InterfaceShp);
    // The single names are copies of the array's pointers, so code that replaces one must replace
    // the other too.
    recup = InterfaceShp[0];
    recdn = InterfaceShp[1];
    recsup = InterfaceShp[2];
    recsdn = InterfaceShp[3];
    locatefour("max dmaxxmaxdxma", ArtShp);
    maxup = ArtShp[0];
    maxdn = ArtShp[1];
    maxsup = ArtShp[2];
    maxsdn = ArtShp[3];
    locatefour("speedspexspedxsp", SpeechShp);
    locatefour("se  dse xse dxse", SndEfxShp);
    dosup = locateshape(vyxgfx, "dos2");
    dosdn = locateshape(vyxgfx, "ddo2");
    exitup = locateshape(vyxgfx, "dos ");
    exitdn = locateshape(vyxgfx, "ddos");
    okayup = locateshape(vyxgfx, "ok  ");
    okaydn = locateshape(vyxgfx, "dok ");
    togup = locateshape(vyxgfx, "4but");
    togdn = locateshape(vyxgfx, "d4bu");
    togsup = locateshape(vyxgfx, "x4bu");
    togsdn = locateshape(vyxgfx, "dx4b");
    canup = locateshape(vyxgfx, "can ");
    candn = locateshape(vyxgfx, "dcan");
    testup = locateshape(vyxgfx, "tes ");
    testdn = locateshape(vyxgfx, "dtes");
    adup = locateshape(vyxgfx, "ad  ");
    addn = locateshape(vyxgfx, "dad ");
    instup = locateshape(vyxgfx, "ins ");
    instdn = locateshape(vyxgfx, "dins");
    // Both thumb names share one shape, as do the two entries of upbut and of downbut, so a change
    // to the shape itself shows through either.
    thumb = thumb2 = locateshape(vyxgfx, "thum");
    upbut[0] = upbut[1] = locateshape(vyxgfx, "dup ");
    downbut[0] = downbut[1] = locateshape(vyxgfx, "ddow");
    ScrollBar = locateshape(vyxgfx, "up  ");

    // The screen under the cursor: exactly the cursor's rectangle.
    mousedel = windowdefadr(shapewidth(mouse), shapeheight(mouse), mb_default);
    setshapecentre(windowshape(mousedel), shapecentrex(mouse), shapecentrey(mouse));

    // The palette goes in before the tables are built, because vyxmakeshadowtable reads it back
    // from the display. Without an attached palette, the one already in force is used.
    if (const uint8_t* palette = artpalette())
        vgapalette(0, 256, palette);
    vyxmakeshadowtable();
    initinversetable();
    VyxInitCTable();
    FEFONT_setup_ctables();
    FEFONT_init_ctables();
    // Text drawn before a screen picks a colour has a table to draw with.
    FEFONT_set_colour(0);

    hiddenwindow();
    jovshowmouse();
    displaywindow();
}

void vyxmakeshadowtable()
{
    uint8_t palette[768];
    getvgapalette(0, 256, palette);
    calcshadow(38010, palette, shadowtable);
    setshadowtable(shadowtable);
}

void VyxInitCTable()
{
    currentfont.forecolour = currentfont.backcolour = 0xFFFFFFFFu;
    settextmode(1);
    // The loop below overwrites the pointers, so tables from an earlier call are freed first.
    VyxPurgeCTable();
    constexpr uint32_t values[5] = {0, 34, 76, 173, 236};
    uint32_t black = getcolour(0xFF000000u);
    for (int i = 0; i < 5; i++) {
        c_values[i] = values[i];
        // The font's draw table is set up for this colour on black, and the 4096 bytes after its
        // first 64 are kept. Changing colour later is then a plain copy.
        textcolour(values[i], black);
        c_tables[i] = static_cast<uint8_t*>(reservememadr("Text Table", 4096, MB_HIGH));
        if (currentfont.drawtbl)
            std::memcpy(c_tables[i], currentfont.drawtbl + 64, 4096);
        else
            std::memset(c_tables[i], 0, 4096);
    }
    restoretextdraw();
    FEFONT_set_colour(0);
}

void VyxPurgeCTable()
{
    // Each entry is nulled once freed, so a second call finds nothing left to free.
    for (uint8_t*& t : c_tables) {
        freemem(t);
        t = nullptr;
    }
}

void INSTART_reset()
{
    vyxgfx = nullptr;
    bgshape = nullptr;
    mouse = nullptr;
    mousedel = nullptr;
    for (SHAPE** four : {InterfaceShp, ArtShp, SpeechShp, SndEfxShp})
        for (int i = 0; i < 4; i++)
            four[i] = nullptr;
    recup = recdn = recsup = recsdn = nullptr;
    maxup = maxdn = maxsup = maxsdn = nullptr;
    dosup = dosdn = exitup = exitdn = okayup = okaydn = nullptr;
    togup = togdn = togsup = togsdn = nullptr;
    canup = candn = testup = testdn = adup = addn = instup = instdn = nullptr;
    thumb = thumb2 = nullptr;
    upbut[0] = upbut[1] = downbut[0] = downbut[1] = nullptr;
    ScrollBar = nullptr;
    smallfnt = nullptr;
    for (uint8_t*& t : c_tables)
        t = nullptr;
    std::memset(shadowtable, 0, sizeof shadowtable);
    std::memset(c_values, 0, sizeof c_values);
    std::memset(colorxlatetable, 0, sizeof colorxlatetable);
    st = {};
}

void VyxSetColor(uint32_t colour)
{
    // The position in this list picks the table: 0xFFAA0000 is entry 1, so c_tables[1], built from
    // value 34, is copied in. A colour outside the list leaves the font's table as it is but is
    // still recorded.
    constexpr uint32_t colours[5] = {0xFF000000u, 0xFFAA0000u, 0xFFFFFF50u, 0xFFFFFFFFu, 0xFF505050u};
    for (int i = 0; i < 5; i++)
        if (colours[i] == colour && c_tables[i] && currentfont.drawtbl)
            std::memcpy(currentfont.drawtbl + 64, c_tables[i], 4096);
    st.vyxcolour = colour;
}

void shadebox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t)
{
    if (x2 < x1 || y2 < y1)
        return;
    // Both edges count, so x1 = 10 and x2 = 30 need a mask 21 pixels wide.
    WINDOW* mask = windowdefadr(x2 - x1 + 1, y2 - y1 + 1, mb_default);
    WINDOW saved[2];
    savewindow(saved);
    window(mask);
    clearwindow(254);
    // The caller's window must be current again before the mask is applied, or the shading would
    // land in the mask.
    restorewindow(saved);
    smaskcfxya(windowshape(mask), x1, y1);
    removewindow(mask);
}

void dashbox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    // Pixels are counted from x1, so 0 to 5 gives 0, 2 and 4; the side loop still sets the top
    // right corner.
    for (int32_t x = x1; x <= x2; x += 2) {
        writepixelc(x, y1, colour);
        writepixelc(x, y2, colour);
    }
    for (int32_t y = y1; y <= y2; y += 2) {
        writepixelc(x1, y, colour);
        writepixelc(x2, y, colour);
    }
}

// A transparent draw changes the shape's type and puts it back afterwards, so the shape must be
// writable.
void movjovcfxya(SHAPE* shape, int32_t x, int32_t y)
{
    int type = shapetypebyte(shape);
    if (!(type & 0x80)) {
        movcfxya(shape, x, y);
        return;
    }
    // The flag is the art's own: the blitters see the plain pixel type.
    setshapetype(shape, type & 0x7F);
    tmaskcfxya(shape, x, y);
    setshapetype(shape, type);
}

void debounce(int scan)
{
    while (keystate(scan))
        platform_idle();
    // The key is up: its next press is a new one, even when it comes before
    // the next screen's first look at the keyboard.
    if (activekey == scan)
        activekey = 0;
}

// Null is ignored, which lets VyxPurgeCTable run before any table exists.
void freemem(void* address)
{
    if (address)
        purgememadr(address);
}

// Only the order of the arguments matters: (5, 2) selects 3, while (2, 5) and (2, 2) select 0.
void setcolor(int32_t a, int32_t b) { FEFONT_set_colour(b < a ? 3 : 0); }

uint32_t findcolour(uint32_t rgb)
{
    // Each component keeps its low six bits and moves to the middle of its step of four: 0 becomes
    // 2 and 63 becomes 254.
    uint32_t r = (rgb >> 16) & 0x3F, g = (rgb >> 8) & 0x3F, b = rgb & 0x3F;
    return getcolour((r * 4 + 2) << 16 | (g * 4 + 2) << 8 | (b * 4 + 2));
}

int CRC_checkfile(const void*, int32_t) { return 1; }

} // namespace kova
