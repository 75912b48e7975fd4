// The widget layer under every in-match menu screen: one menu at a time,
// built from records (shape and/or text at a rectangle, animated or
// sliding), one scrolling text list with a cursor bar and two arrows, and
// hot zones; drawn over the match view and driven by the menu owner's
// input, one action a call. Also the text-printing helpers that the session
// loop and two front-end screens share.
#pragma once
#include <array>
#include <cstdint>

#include "lib/gfx/shape.h"
#include "services/sfxcode.h"

namespace kova {

// Capacities of the one menu. The kit refuses what does not fit (with a
// message on the debug console) rather than writing past its tables.
constexpr int32_t MENU_MAXRECORDS = 20;
constexpr int32_t MENU_MAXZONES = 22;
constexpr int32_t MENU_MAXROWS = 10;
constexpr int32_t MENU_MAXFLAGS = 30; // items 30 and above cannot be disabled

// Draw types of a record.
constexpr int32_t MENU_OPAQUE = 0, MENU_TRANSPARENT = 1, MENU_SHADOW = 2, MENU_SCALEDOPAQUE = 3,
                  MENU_SCALEDTRANSPARENT = 4, MENU_SCALEDSHADOW = 5;
// Zone kinds.
constexpr int32_t MENU_ZONERECORD = 0, MENU_ZONEROW = 1, MENU_ZONEUP = 2, MENU_ZONEDOWN = 3;
// Record kinds for MENU_drawrecord.
constexpr int32_t MENU_KINDRECORD = 0, MENU_KINDUP = 2, MENU_KINDDOWN = 3, MENU_KINDPOINTER = 4,
                  MENU_KINDBAR = -2;
// Bits of the menu event word.
constexpr int32_t MENU_UP = 1, MENU_DOWN = 2, MENU_RIGHT = 4, MENU_LEFT = 8, MENU_FIRE1 = 16, MENU_FIRE2 = 32,
                  MENU_CANCEL = 64, MENU_FIREBITS = 16 | 32 | 64;
// Codes of MENU_input.
constexpr int32_t MENU_CODENONE = 0, MENU_CODESELECT = 1, MENU_CODELEFT = 2, MENU_CODERIGHT = 3,
                  MENU_CODEFREEUP = 4, MENU_CODEFREEDOWN = 5, MENU_CODECANCEL = 6, MENU_CODEHOVER = 7,
                  MENU_CODEMOUSEDOWN = 8;
// Sound effects of the menu: focus moved, pressed.
constexpr SFX MENU_SFXFOCUS = SFX_FOCUS, MENU_SFXPRESS = SFX_PRESS;

// A shape animation: the record's shape is taken from a cycle of frames.
struct MENUANIM {
    int32_t frame;
    int32_t lastchange; // tick of the last frame change
    int32_t period; // ticks a frame
    SHAPE* const* frames;
    int32_t count;
};

// A slide towards a target position; a target of -1 means that axis has
// arrived or does not move. The caller owns it while the record is shown.
struct MENUMOTION {
    int32_t lastx, lasty; // ticks of the last steps
    int32_t periodx, periody; // ticks a step
    int32_t stepx, stepy; // pixels a step, signed
    int32_t targetx, targety;
};

// A menu record (copied into the kit when added).
struct MENUREC {
    int32_t x, y; // top-left; also the hot zone's corner
    int32_t w, h; // size of the hot zone and of the text centring
    int32_t shapedx, shapedy;
    int32_t drawtype; // MENU_OPAQUE ... MENU_SCALEDSHADOW
    int32_t scale; // 16.16, draw types 3-5
    int32_t hot; // non-zero: a hot zone, can take the focus
    SHAPE* shape; // none: no shape
    SHAPE* focusshape; // none: the normal shape
    SHAPE* pressedshape; // none: the normal shape
    const void* font; // none: no text
    const char* text;
    int32_t colour; // text colour ramp
    int32_t textdx, textdy; // -1 in a template: centred, worked out when added
    int32_t shadow;
    MENUANIM* anim;
    MENUMOTION* motion;
    const uint8_t* colourtable; // 256 entries; the shape is drawn through it
};

// A list definition.
struct MENULIST {
    int32_t count;
    const char* const* items;
    int32_t rows; // visible rows
    int32_t x, y; // y of the first row
    int32_t width, height; // height of all rows together
    const void* font;
    int32_t colour;
    int32_t shadow;
    int32_t align; // 0 right at x + width, 1 left at x, 2 centred at x + width / 2
    int32_t textx; // fixed text x; -1: the alignment's anchor
    int32_t leftright; // sideways input selects the item with a direction
};

// One visible row of the list.
struct MENUROW {
    int32_t x; // text anchor
    int32_t y;
    const void* font;
    const char* text;
    int32_t colour;
    int32_t shadow;
    int32_t align;
};

// A hot zone, corners inclusive.
struct MENUZONE {
    int32_t x0, y0, x1, y1;
    int32_t kind; // MENU_ZONERECORD ... MENU_ZONEDOWN
    int32_t value; // record index, row number, or -1 for the arrows
};

// The one menu's whole state.
struct MENUSTATE {
    // Colour ramps.
    int32_t cursorcolour, listpressedcolour, disabledcolour, focuscolour, pressedcolour;
    // Flags.
    int32_t mousecancel; // both mouse buttons cancel
    int32_t press; // -1 none, 0 record, 1 list row, 2 up arrow, 3 down arrow
    int32_t freemode; // direction keys do not move the list cursor
    int32_t freeselect; // in free mode a fire still selects
    int32_t fire2selects; // the second fire acts like the first (else: back)
    // Focus.
    int32_t cursor; // list cursor row, -1 none
    int32_t focus; // focused record, -1 none
    int32_t chosen; // last chosen item, -1 none
    int32_t hoverrecord, hoverrow; // for the hover sound
    int32_t remembered; // the row the keys continue from, -1 none
    // The list.
    int32_t count;
    const char* const* items;
    int32_t scroll; // first visible item
    int32_t leftright;
    MENUREC uparrow, downarrow, bar;
    int32_t visible; // visible rows
    std::array<int32_t, MENU_MAXFLAGS> disabled;
    std::array<MENUROW, MENU_MAXROWS> rows;
    int32_t recordcount;
    std::array<MENUREC, MENU_MAXRECORDS> records;
    int32_t zonecount;
    std::array<MENUZONE, MENU_MAXZONES> zones;
    // Input.
    int32_t event, prevevent, prevfire;
    int32_t pointerx, pointery, prevpointerx, prevpointery;
    int32_t mouse, latched; // buttons now and as last latched: 1 left, 2 right, 3 both
    int32_t repeat;
    // Drawn at the pointer; its x and y survive MENU_reset.
    MENUREC pointer;
};

extern MENUSTATE menustate;

// What the kit calls outside itself: the effect player, and the owner's
// menu event and the open-menu key from the controllers (tests script
// them).
struct MENUHOOKS {
    int32_t (*AUDIO_playsfx)(SFX effect);
    int32_t (*INPUT_takemenuevent)(int32_t* w0, int32_t* w1, int32_t* w2, int32_t* w3);
    int32_t (*INPUT_testmenukey)(int32_t command, int32_t* device);
};
extern MENUHOOKS menuhooks;
void MENU_resethooks();

// Text helpers: "%s" through forftextxy; shadowed means ramp 6 at (x+2, y+2)
// first, then the text.
void MENU_printright(int32_t y, const char* text, int32_t rightx);
void MENU_printcentre(int32_t y, const char* text, int32_t width);
void MENU_printcentrebox(int32_t x, int32_t y, const char* text, int32_t width);
void MENU_printshadow(int32_t x, int32_t y, const char* text, int32_t colour);
void MENU_printshadowcur(int32_t x, int32_t y, const char* text);
void MENU_printrightshadow(int32_t y, const char* text, int32_t rightx);
void MENU_printcentreshadow(int32_t y, const char* text, int32_t width);
void MENU_printcentreboxshadow(int32_t x, int32_t y, const char* text, int32_t width);

// Boxes.
void MENU_fillbox(int32_t x, int32_t y, int32_t w, int32_t h);
void MENU_framebox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t style);

// Building. MENU_additem and MENU_addzone return the new index, or -1 when
// the table is full.
void MENU_reset(const MENUREC* pointer, int32_t cursorcolour, int32_t pressedcolour, int32_t disabledcolour);
void MENU_setrecordcolours(int32_t focuscolour, int32_t pressedcolour);
int32_t MENU_additem(const MENUREC* record);
int32_t MENU_addzone(int32_t x, int32_t y, int32_t w, int32_t h, int32_t kind, int32_t value);
void MENU_buildlist(const MENULIST* list, const MENUREC* uparrow, const MENUREC* downarrow, const MENUREC* bar);
void MENU_setshape(int32_t index, SHAPE* shape, const uint8_t* colourtable);
void MENU_settext(int32_t index, const char* text, int32_t recentre);
void MENU_setmotion(int32_t index, MENUMOTION* motion, int32_t xdistance, int32_t ydistance, int32_t xtarget,
                    int32_t ytarget);
void MENU_disable(int32_t item);
void MENU_enable(int32_t item);
void MENU_enableall();
// 1 when the item's disabled flag is set (never for items 30 and above).
int32_t MENU_isdisabled(int32_t item);
void MENU_refreshrows();
void MENU_placebar();
int32_t MENU_cursorup();
int32_t MENU_cursordown();
void MENU_focusrecord(int32_t index);
int32_t MENU_focuslist();
void MENU_clearchosen();
void MENU_freemode();
void MENU_listmode();
void MENU_allowselect();
void MENU_forbidselect();
void MENU_setfireback();
void MENU_setfireselect();
void MENU_mousecancelon();
void MENU_mousecanceloff();
void MENU_getpointer(int32_t* x, int32_t* y);
int32_t MENU_getmousebuttons();

// Pointer and zones.
int32_t MENU_hittest(int32_t x, int32_t y, int32_t* kind, int32_t* value);
void MENU_focuszone(int32_t zone);
int32_t MENU_pointat(int32_t x, int32_t y);

// Drawing.
void MENU_drawrecord(MENUREC* record, int32_t index, int32_t kind);
void MENU_drawrow(const MENUROW* row, int32_t i);
void MENU_drawrowmarked(const MENUROW* row, int32_t i);
void MENU_draw();
void MENU_drawmarked();
void MENU_drawcolumn(const char* const* texts, int32_t x, int32_t align);
void MENU_drawcolumnmarked(const char* const* texts, int32_t x, int32_t align);
void MENU_drawpointer();

// Input: one event from the owner; one action (-1 nothing, 0 record, 1 list
// item, 5 no target), its value and a code (MENU_CODE...) a call.
void MENU_readevent();
void MENU_input(int32_t* action, int32_t* value, int32_t* code);

} // namespace kova
