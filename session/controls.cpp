/*
 * Turns keyboard, mouse, stick and pad readings into 10-bit codes, sends them over the link and
 * spreads what comes back into one button word per controller. CONTROLS_setup finds the devices
 * and CONTROLS_assign binds a reader to each local position, which CONTROLS_read needs before
 * play. CONTROLS_read then sends either one menu command or one frame of four codes, and
 * INPUT_poll receives the machines' frames into ctrlstate.words. Play and menus take their input
 * from those words, not from the devices, so local input also makes the trip through the link. In
 * menu mode the same four codes carry pointer or device data instead of controllers.
 */
#include "session/controls.h"

#include <algorithm>
#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/joy.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/print.h"
#include "link/link.h"
#include "engine/match.h"
#include "session/pausectl.h"
#include "view/camera.h"
#include "platform/cpu.h"
#include "services/grip.h"
#include "services/options.h"

namespace kova {

// The assignment everything else derives from: CONTROLS_assign builds localcontrollers and
// slotindex out of it, so a change here takes effect there only after that call.
CONTROLSLOT controlslots[CONTROLS_SLOTS];
LOCALCONTROLLER localcontrollers[CONTROLS_LOCAL];
// Holds the last received words, four per machine in machine order, and the menu key set, which is
// the number of entries left out at the end of CONTROLS_menukeys.
CTRLSTATE ctrlstate;
CONTROLSTATE controls;

// Esc first: key set 13 scans it alone, 14 nothing.
const MENUKEY CONTROLS_menukeys[CONTROLS_MENUKEYS] = {
    {0x01, 2}, {0x43, 1}, {0x44, 3}, {0x58, 6}, {0x57, 5}, {0x02, 7}, {0x03, 4},
    {0x04, 13}, {0x05, 12}, {0x06, 8}, {0x07, 9}, {0x08, 10}, {0x09, 11}, {0x0A, 14},
};

// Opposite directions pressed together are not listed, so they cancel.
const uint8_t CONTROLS_turntable[4][16] = {
    {0, 8, 4, 0, 1, 9, 5, 0, 2, 10, 6, 0, 0, 0, 0, 0},
    {0, 2, 1, 0, 8, 10, 9, 0, 4, 6, 5, 0, 0, 0, 0, 0},
    {0, 4, 8, 0, 2, 6, 10, 0, 1, 5, 9, 0, 0, 0, 0, 0},
    {0, 1, 2, 0, 4, 5, 6, 0, 8, 9, 10, 0, 0, 0, 0, 0},
};

// Indexed by bits 4 to 6 of a code. Only one entry can be chosen, so a pair of buttons needs its
// own number, 6 or 7.
const int32_t CONTROLS_combinations[8] = {0, 0x10, 0x20, 0x40, 0x100, 0x200, 0x2000, 0x4000};
// Indexed by bits 7 to 9 of a code. These bits are independent: index 3 is 0x880, the entries 0x80
// and 0x800 together.
const int32_t CONTROLS_extras[8] = {0, 0x80, 0x800, 0x880, 0x1000, 0x1080, 0x1800, 0x1880};

namespace {

// Ten bits is what a frame holds per code: eight in its own byte and two in the shared fifth byte.
constexpr int32_t CODEMASK = 0x3FF;
constexpr int32_t PAUSEBIT = 0x8000;
// Movement between two readings must exceed this on an axis to count; exactly 32 does nothing.
constexpr int32_t MOUSEFLICK = 32;

// Scan codes of the keyboard reader.
constexpr int KEY_UP = 0x48, KEY_DOWN = 0x50, KEY_LEFT = 0x4B, KEY_RIGHT = 0x4D, KEY_HOME = 0x47,
              KEY_PGUP = 0x49, KEY_PGDN = 0x51, KEY_END = 0x4F;
constexpr int KEY_Q = 0x10, KEY_A = 0x1E, KEY_S = 0x1F, KEY_D = 0x20, KEY_ENTER = 0x1C, KEY_W = 0x11,
              KEY_E = 0x12;

// Stands in where no device is bound, so a reset controller can be called like the others and
// gives 0.
int32_t controlsnone(LOCALCONTROLLER*) { return 0; }

// All numbers from DEVICE_STICK upwards share one reader, which tells the sticks apart by the
// record's stick number. An unknown number gets the reader that returns 0.
CONTROLREADER readerfor(int32_t device)
{
    if (device == DEVICE_KEYBOARD)
        return CONTROLS_readkeyboard;
    if (device == DEVICE_MOUSE)
        return CONTROLS_readmouse;
    if (device >= DEVICE_STICK)
        return CONTROLS_readjoystick;
    return controlsnone;
}

// The pad library answers and found at least one pad.
bool controlshaspads() { return GRIP_present() && GRIP_padcount() > 0; }

int32_t controlsstickbuttons() { return controlshaspads() || controls.fourbutton ? 4 : 2; }

void resetlocal(LOCALCONTROLLER& c) { c = LOCALCONTROLLER{0, -1, -1, 0, controlsnone}; }

// The four thresholds halfway between the centre and each extreme, after
// widening the extremes to the reading.
void calupdate(STICKCAL& c, int32_t x, int32_t y)
{
    // With a centre of 500 and a minimum of 180 the left threshold is 340; a reading of 100 lowers
    // the minimum to 100 and the threshold to 300. The extremes only ever widen here.
    c.minx = std::min(c.minx, x);
    c.maxx = std::max(c.maxx, x);
    c.miny = std::min(c.miny, y);
    c.maxy = std::max(c.maxy, y);
    c.left = (c.centrex + c.minx) / 2;
    c.right = (c.maxx + c.centrex) / 2;
    c.up = (c.centrey + c.miny) / 2;
    c.down = (c.maxy + c.centrey) / 2;
}

// Directions are bits: 1 up, 2 down, 4 right, 8 left, so up and left give 9. A reading exactly on
// a threshold counts as centred, and opposite bits can't be set together.
int32_t stickdirection(const STICKCAL& c, int32_t x, int32_t y)
{
    int32_t d = 0;
    if (x < c.left)
        d |= 8;
    else if (x > c.right)
        d |= 4;
    if (y < c.up)
        d |= 1;
    else if (y > c.down)
        d |= 2;
    return d;
}

// The port's buttons, pressed as 1 (they read active-low).
int32_t portbuttons() { return ~joybuttons & 0x0F; }

// Translates a pad word, with directions in the low four bits and buttons above, into a 10-bit
// code. The stick number goes through padslots, because the pads found may sit in slots with gaps
// between them.
int32_t padcode(int32_t stick, int32_t slot)
{
    int32_t p = int32_t(GRIP_slotpad(stick >= 0 && stick < 4 ? controls.padslots[stick] : -1));
    int32_t b = p >> 4;
    int32_t code = 0;
    if (b & 0x40)
        code |= 0x100;
    if (b & 0x80)
        code |= 0x200;
    if (b & 8)
        code |= 0x80;
    // The pairs are tested before the single buttons; otherwise the first button of a pair would
    // win and 6 and 7 could never be reached.
    int32_t n = 0;
    if ((b & 1) && (b & 2))
        n = 6;
    else if ((b & 1) && (b & 4))
        n = 7;
    else if (b & 1)
        n = 1;
    else if (b & 2)
        n = 2;
    else if (b & 4)
        n = 3;
    else if (b & 0x10)
        n = 4;
    else if (b & 0x20)
        n = 5;
    return code | n << 4 | CONTROLS_remapdirection(p & 15, slot);
}

// Picks one combination number from the port's four buttons, pairs first. Bit 2 is left to the
// caller, and with bits 1, 4 and 8 all down the first test wins and gives 5.
int32_t fourbuttonchain(int32_t b)
{
    if ((b & 4) && (b & 8))
        return 5;
    if ((b & 1) && (b & 4))
        return 6;
    if ((b & 1) && (b & 8))
        return 7;
    if (b & 1)
        return 1;
    if (b & 4)
        return 2;
    if (b & 8)
        return 3;
    return 0;
}

// A 10-bit code of the menu's pointer fields, taken raw.
void unpackmachine(const uint8_t* frame, int32_t* words, int32_t menumode, int32_t menumouse)
{
    int32_t codes[CONTROLS_LOCAL];
    CONTROLS_unpackframe(frame, codes);
    for (int32_t k = 0; k < CONTROLS_LOCAL; k++) {
        // In menu mode only code 0 is a controller code, or codes 0 and 2 when the mouse is handed
        // over, as 1 and 3 are then device numbers. Decoding the others would spoil them: a
        // pointer x of 200 would come out as 392.
        bool decoded = !menumode || k == 0 || (menumouse && k == 2);
        words[k] = decoded ? CONTROLS_decode(codes[k]) : codes[k];
    }
}

void resetevents()
{
    controls.eventcount = 0;
    controls.eventnext = 0;
}

} // namespace

// Returns all the shared state to one machine with no slots assigned. It doesn't look for devices,
// so CONTROLS_setup has to follow before a mouse, stick or pad is read.
void CONTROLS_reset()
{
    for (auto& s : controlslots)
        s = CONTROLSLOT{-1, 0, 2, 0, 0, 0, 0, -1};
    for (auto& c : localcontrollers)
        resetlocal(c);
    std::memset(ctrlstate.words, 0, sizeof ctrlstate.words);
    ctrlstate.menukeyset = 0;
    CONTROLSTATE& c = controls;
    c.ownmachine = 0;
    c.presentmask = 1;
    c.menumode = 0;
    c.menumouse = 0;
    c.menuowner = -1;
    c.menucommand = -1;
    c.newinput = 0;
    std::memset(c.fixeddirection, 0, sizeof c.fixeddirection);
    std::memset(c.savedfixed, 0, sizeof c.savedfixed);
    c.quadrant = 0;
    c.padpause = 0;
    c.escaperequest = 0;
    c.mousemovestate = 0;
    c.mousex = c.mousey = c.prevmousex = c.prevmousey = 0;
    c.mousepresent = 0;
    c.nomouseinplay = 1;
    c.stickpresent[0] = c.stickpresent[1] = 0;
    c.fourbutton = 0;
    for (auto& p : c.padslots)
        p = -1;
    c.padcount = 0;
    // Device numbers start at 1, and until CONTROLS_setup has run only number 1 exists.
    c.devicecount = 1;
    c.readcount = 1;
    c.devicecursor = 1;
    for (auto& cal : c.calibration)
        cal = STICKCAL{};
    // A negative index makes INPUT_padbuttons answer 0 until CONTROLS_assign fills the table.
    for (auto& i : c.slotindex)
        i = -1;
    resetevents();
}

// ---- the wire form ----

void CONTROLS_packframe(const int32_t codes[CONTROLS_LOCAL], uint8_t frame[CONTROLS_FRAMESIZE])
{
    for (int32_t k = 0; k < CONTROLS_LOCAL; k++)
        frame[k] = uint8_t(codes[k] & 0xFF);
    // The fifth byte collects bits 8 and 9 of each code, code k at bit 2k. A code 1 of 0x281 puts
    // 0x81 in byte 1 and 2 << 2 = 8 in byte 4.
    frame[4] = uint8_t((codes[0] & 0x300) >> 8 | (codes[1] & 0x300) >> 6 | (codes[2] & 0x300) >> 4 |
                       (codes[3] & 0x300) >> 2);
}

void CONTROLS_unpackframe(const uint8_t frame[CONTROLS_FRAMESIZE], int32_t codes[CONTROLS_LOCAL])
{
    // Reverses CONTROLS_packframe: with 8 in byte 4, code 1 gets (8 >> 2) & 3 = 2 as its top bits,
    // and 0x81 becomes 0x281 again.
    for (int32_t k = 0; k < CONTROLS_LOCAL; k++)
        codes[k] = frame[k] | ((frame[4] >> (2 * k)) & 3) << 8;
}

int32_t CONTROLS_decode(int32_t code)
{
    // Expands a wire code into a button word. For 0x362 the direction is 2, combination 6 gives
    // 0x2000 and extra 6 gives 0x1800, together 0x3802.
    return (code & 15) | CONTROLS_combinations[(code >> 4) & 7] | CONTROLS_extras[(code >> 7) & 7];
}

void CONTROLS_pack(const int32_t codes[CONTROLS_LOCAL])
{
    uint8_t frame[CONTROLS_FRAMESIZE];
    CONTROLS_packframe(codes, frame);
    LINK_sendinput(frame);
}

// ---- receiving ----

int32_t CONTROLS_receive(CTRLSTATE* state)
{
    CONTROLSTATE& c = controls;
    int32_t active = LINK_getactivemask() & c.presentmask;
    if (active != c.presentmask) {
        for (int32_t m = 0; m < CONTROLS_MACHINES; m++) {
            if ((c.presentmask >> m & 1) && !(active >> m & 1)) {
                PAUSE_dropdevice(m);
                c.presentmask &= ~(1 << m);
                printxy(0, m + 3, "*** Machine %d has dropped out ***", m);
            }
        }
        CONTROLS_bindall();
    }
    // Clearing both before reading makes a command last for one call, and leaves all words zero
    // when a command arrives instead of input.
    std::memset(state->words, 0, sizeof state->words);
    c.menucommand = -1;
    uint8_t message[LINK_MESSAGESIZE + 2];
    for (;;) {
        if (!LINK_receive(message))
            return 0;
        int32_t kind = (message[0] >> 3) & 7;
        if (kind == INPUTFRAME) {
            // The frames follow a two-byte header, five bytes per machine, so machine 2's begins
            // at byte 12. Its four words go to 8 to 11.
            for (int32_t m = 0; m < CONTROLS_MACHINES; m++)
                if (active >> m & 1)
                    unpackmachine(message + 2 + CONTROLS_FRAMESIZE * m, state->words + CONTROLS_LOCAL * m, c.menumode,
                                  c.menumouse);
            return 1;
        }
        if (kind != LINK_COMMAND)
            return 0;
        // The sender's id comes from a peer: it must name a machine in play
        // by the mask this very message carried, so every machine drops alike.
        int32_t word = int32_t(getle32(message + 2));
        // The low byte of the command word is the sending machine and the rest the command, as
        // CONTROLS_read builds it. A word with any other sender is skipped and the loop takes the
        // next message.
        int32_t sender = word & 0xFF;
        if (sender < CONTROLS_MACHINES && (LINK_getactivemask() >> sender & 1)) {
            c.menucommand = word;
            return 1;
        }
    }
}

// Returns 1 or -1, not 0. The newinput flag it sets is used up by INPUT_takemenuevent or
// INPUT_nextevent, so one arrival is handed out once.
int32_t INPUT_poll()
{
    if (CONTROLS_receive(&ctrlstate)) {
        controls.newinput = 1;
        return 1;
    }
    controls.newinput = 0;
    return -1;
}

int32_t INPUT_padbuttons(int32_t slot, int32_t)
{
    if (slot < 0 || slot >= CONTROLS_SLOTS)
        return 0;
    // A free slot (machine and position -1) has no word.
    int32_t i = controls.slotindex[slot];
    // The position needs its own test because the index alone can look valid: machine 1 with
    // position -1 gives 4 * 1 - 1 = 3, which is machine 0's last word.
    if (i < 0 || i >= CONTROLS_WORDS || controlslots[slot].machine < 0 || controlslots[slot].position < 0)
        return 0;
    return ctrlstate.words[i];
}

// Decides whose directions ignore the camera: a negative slot clears the mark for all, one past
// the end sets it for all, and a slot in range is marked only if it belongs to this machine. The
// copy in savedfixed is what INPUT_releasemenucontrol brings back.
void INPUT_claimslot(int32_t slot)
{
    CONTROLSTATE& c = controls;
    int saved = irqsave();
    if (slot < 0) {
        std::memset(c.savedfixed, 0, sizeof c.savedfixed);
        std::memset(c.fixeddirection, 0, sizeof c.fixeddirection);
    } else if (slot >= CONTROLS_SLOTS) {
        std::memset(c.savedfixed, 1, sizeof c.savedfixed);
        std::memset(c.fixeddirection, 1, sizeof c.fixeddirection);
    } else if (controlslots[slot].machine == c.ownmachine) {
        c.savedfixed[slot] = 1;
        c.fixeddirection[slot] = 1;
    }
    irqrestore(saved);
}

// Despite its name, device receives the number of the machine that sent the command, or -1. The
// command isn't used up: it answers the same until the next receive.
int32_t INPUT_testmenukey(int32_t command, int32_t* device)
{
    int32_t w = controls.menucommand;
    if (w != -1 && (w >> 8) == command) {
        *device = w & 0xFF;
        return 1;
    }
    *device = -1;
    return 0;
}

// ---- the menu handover ----

void INPUT_givemenucontrol(int32_t machine)
{
    CONTROLSTATE& c = controls;
    int saved = irqsave();
    c.menuowner = machine;
    c.menumode = 1;
    c.menumouse = 0;
    std::memset(c.fixeddirection, 1, sizeof c.fixeddirection);
    ctrlstate.menukeyset = c.ownmachine == machine ? 13 : 14;
    irqrestore(saved);
    LINK_sync();
}

// Here every machine sends its own device events and keeps Esc. No owner is set, so the events are
// meant to be fetched with INPUT_nextevent, which goes through all machines.
void INPUT_givemenumouse()
{
    CONTROLSTATE& c = controls;
    int saved = irqsave();
    c.menumode = 1;
    c.menumouse = 1;
    std::memset(c.fixeddirection, 1, sizeof c.fixeddirection);
    CONTROLS_centremouse();
    ctrlstate.menukeyset = 13;
    irqrestore(saved);
    LINK_sync();
}

void INPUT_releasemenucontrol()
{
    CONTROLSTATE& c = controls;
    // Rebuilds the local readers while menu mode is still on, since CONTROLS_read turns to them as
    // soon as menumode is 0.
    CONTROLS_assign();
    int saved = irqsave();
    c.menuowner = -1;
    c.menumode = 0;
    c.menumouse = 0;
    std::memcpy(c.fixeddirection, c.savedfixed, sizeof c.fixeddirection);
    ctrlstate.menukeyset = 0;
    irqrestore(saved);
    LINK_sync();
}

void INPUT_setmenukeys(int32_t n)
{
    // Any n other than 0, 1 or 2 leaves the set at 0, which scans the whole key table.
    int32_t set = 0;
    if (n == 0)
        set = 14;
    else if (n == 1)
        set = controls.ownmachine == controls.menuowner ? 13 : 14;
    else if (n == 2)
        set = 13;
    ctrlstate.menukeyset = set;
}

int32_t INPUT_islocalmenuowner() { return controls.ownmachine == controls.menuowner ? 1 : 0; }

int32_t INPUT_takemenuevent(int32_t* w0, int32_t* w1, int32_t* w2, int32_t* w3)
{
    int32_t owner = controls.menuowner;
    // Without an owner there is nobody's event to take.
    if (!controls.newinput || owner < 0 || owner >= CONTROLS_MACHINES) {
        *w0 = 0;
        // Only w0 is written when there is no event; the other three keep the caller's values.
        return 0;
    }
    // The owner's four words: the decoded input, then pointer x, pointer y and pointer buttons as
    // sent in menu mode.
    const int32_t* w = ctrlstate.words + CONTROLS_LOCAL * owner;
    *w0 = w[0];
    *w1 = w[1];
    *w2 = w[2];
    *w3 = w[3];
    controls.newinput = 0;
    return 1;
}

int32_t INPUT_nextevent(CTRLEVENT* event)
{
    CONTROLSTATE& c = controls;
    // Refills only when the queue is used up. The events are copies, so they outlast a later frame
    // overwriting the words.
    if (c.eventnext >= c.eventcount && c.newinput) {
        resetevents();
        // Each machine sends two pairs of code and device number, so row 3 is words 6 and 7 and
        // belongs to machine 1. A pair with a zero code is empty.
        for (int32_t row = 0; row < CONTROLS_WORDS / 2; row++)
            if (ctrlstate.words[2 * row] != 0)
                c.events[c.eventcount++] = CTRLEVENT{row / 2, ctrlstate.words[2 * row + 1], ctrlstate.words[2 * row]};
        c.newinput = 0;
    }
    if (c.eventnext >= c.eventcount)
        return 0;
    *event = c.events[c.eventnext++];
    return 1;
}

int32_t INPUT_anyinput() { return CONTROLS_anyinput(); }

// ---- controllers ----

void CONTROLS_initmachine()
{
    controls.ownmachine = LINK_getownid();
    controls.presentmask = LINK_getactivemask();
}

void CONTROLS_bindall()
{
    for (int32_t i = 0; i < CONTROLS_SLOTS; i++)
        MATCH_bindpad(i, controlslots[i].side, controlslots[i].setting, 0, controlslots[i].fullbuttons);
}

// Rebuilds the reader table and the word index with interrupts held off, so that an interrupt
// can't meet a half-filled table. Two local slots with the same position share one reader entry,
// and the later slot wins.
void CONTROLS_assign()
{
    CONTROLSTATE& c = controls;
    int saved = irqsave();
    for (auto& l : localcontrollers)
        resetlocal(l);
    c.nomouseinplay = 1;
    for (int32_t i = 0; i < CONTROLS_SLOTS; i++) {
        const CONTROLSLOT& s = controlslots[i];
        if (s.machine != c.ownmachine || s.position < 0 || s.position >= CONTROLS_LOCAL)
            continue;
        if (s.device == DEVICE_MOUSE)
            c.nomouseinplay = 0;
        localcontrollers[s.position] =
            LOCALCONTROLLER{s.device, s.device - DEVICE_STICK, i, controlsstickbuttons(), readerfor(s.device)};
    }
    for (int32_t i = 0; i < CONTROLS_SLOTS; i++) {
        const CONTROLSLOT& s = controlslots[i];
        c.slotindex[i] = CONTROLS_LOCAL * s.machine + s.position;
    }
    irqrestore(saved);
    CONTROLS_bindall();
}

// Turns a direction by the camera's quarter. At quadrant 16 row 1 applies, and up and left, 9,
// becomes 6, down and right. A slot of -1, as the menu passes, or a fixed slot gets its code back
// unchanged.
int32_t CONTROLS_remapdirection(int32_t code, int32_t slot)
{
    if (slot < 0 || slot >= CONTROLS_SLOTS || controls.fixeddirection[slot])
        return code;
    return CONTROLS_turntable[(controls.quadrant >> 4) & 3][code & 15];
}

int32_t CONTROLS_readkeyboard(LOCALCONTROLLER* rec)
{
    // The corner keys set two bits at once, Home being up and left, and merge with the arrows.
    int32_t d = 0;
    d |= keystate(KEY_UP) ? 1 : 0;
    d |= keystate(KEY_DOWN) ? 2 : 0;
    d |= keystate(KEY_LEFT) ? 8 : 0;
    d |= keystate(KEY_RIGHT) ? 4 : 0;
    d |= keystate(KEY_HOME) ? 9 : 0;
    d |= keystate(KEY_PGUP) ? 5 : 0;
    d |= keystate(KEY_PGDN) ? 6 : 0;
    d |= keystate(KEY_END) ? 10 : 0;
    int32_t code = CONTROLS_remapdirection(d, rec->slot);
    if (keystate(KEY_Q))
        code |= 0x80;
    bool a = keystate(KEY_A), s = keystate(KEY_S), dk = keystate(KEY_D);
    // Pairs come first, as a held A would hide them. Enter equals A alone but takes no part in the
    // pairs.
    int32_t n = 0;
    if (a && s)
        n = 6;
    else if (a && dk)
        n = 7;
    else if (a || keystate(KEY_ENTER))
        n = 1;
    else if (s)
        n = 2;
    else if (dk)
        n = 3;
    else if (keystate(KEY_W))
        n = 4;
    else if (keystate(KEY_E))
        n = 5;
    return code | n << 4;
}

int32_t CONTROLS_readmouse(LOCALCONTROLLER* rec)
{
    CONTROLSTATE& c = controls;
    if (!c.mousepresent)
        return 0;
    // The last position is kept before the new one is taken, as the flick is measured between two
    // readings. The caller must have run readmouse for mx and my to be current.
    c.prevmousex = c.mousex;
    c.prevmousey = c.mousey;
    c.mousex = mx;
    c.mousey = my;
    int32_t buttons = mbuttons;
    int32_t dx = c.mousex - c.prevmousex, dy = c.mousey - c.prevmousey;
    int32_t& m = c.mousemovestate;
    // The mouse flicks a stick: a move against a held direction lets it go.
    if (dx < -MOUSEFLICK)
        m = (m & 4) ? m & ~4 : m | 8;
    else if (dx > MOUSEFLICK)
        m = (m & 8) ? m & ~8 : m | 4;
    if (dy < -MOUSEFLICK)
        m = (m & 2) ? m & ~2 : m | 1;
    else if (dy > MOUSEFLICK)
        m = (m & 1) ? m & ~1 : m | 2;
    int32_t n = 0;
    if ((buttons & 3) == 3)
        n = 3;
    else if (buttons & 1)
        n = 1;
    else if (buttons & 2)
        n = 2;
    // The third button forces 3, the same as pressing the first two together.
    if (buttons & 4)
        n |= 3;
    return CONTROLS_remapdirection(m, rec->slot) | n << 4;
}

int32_t CONTROLS_readjoystick(LOCALCONTROLLER* rec)
{
    if (controlshaspads())
        return padcode(rec->stick, rec->slot);
    if (rec->stick < 0 || rec->stick > 1)
        return 0;
    int32_t b = portbuttons();
    // With two buttons per stick, stick 0 owns port bits 0 and 1 and stick 1 owns bits 2 and 3.
    // Calibration is only read here; CONTROLS_readanalog is what widens it.
    if (rec->buttons != 4) {
        int32_t stick = rec->stick;
        const STICKCAL& cal = controls.calibration[stick];
        int32_t d = stickdirection(cal, joyaxis[2 * stick], joyaxis[2 * stick + 1]);
        int32_t pair = stick == 0 ? b & 3 : (b >> 2) & 3;
        int32_t n = pair == 3 ? 3 : pair == 1 ? 1 : pair == 2 ? 2 : 0;
        return CONTROLS_remapdirection(d, rec->slot) | n << 4;
    }
    // A four-button stick takes the second stick's buttons, so the axes and calibration are those
    // of stick 0.
    const STICKCAL& cal = controls.calibration[0];
    int32_t code = CONTROLS_remapdirection(stickdirection(cal, joyaxis[0], joyaxis[1]), rec->slot);
    int32_t mode = camerastate.mode;
    // In these two camera modes bit 2 is a combination of its own and hides the other buttons; in
    // the others it is an extra that goes along with them.
    if (mode == 10 || mode == 28) {
        if (b & 2)
            return code | 4 << 4;
        return code | fourbuttonchain(b) << 4;
    }
    if (b & 2)
        code |= 0x80;
    return code | fourbuttonchain(b) << 4;
}

// One step of sending. A pause request or a menu key goes out as a command and returns early, so a
// step sends either a command or a frame, not both.
void CONTROLS_read()
{
    CONTROLSTATE& c = controls;
    // (1) the sticks or pads
    if (controlshaspads())
        GRIP_readpads();
    else
        readjoyport();
    int32_t keyset = ctrlstate.menukeyset;
    // (2) a pause asked for by a pad or the chat line
    if ((c.padpause || c.escaperequest) && keyset < CONTROLS_MENUKEYS) {
        // Command 2 is also what the Esc entry of the key table sends, so both ways of pausing
        // look alike to the receivers.
        LINK_sendcommand(uint32_t(2 << 8 | c.ownmachine));
        c.padpause = 0;
        c.escaperequest = 0;
        return;
    }
    // (3) menu keys: a held key sends its command every step, no input then
    for (int32_t r = 0; r < CONTROLS_MENUKEYS - std::clamp(keyset, 0, CONTROLS_MENUKEYS); r++)
        if (keystate(CONTROLS_menukeys[r].scan)) {
            LINK_sendcommand(uint32_t(CONTROLS_menukeys[r].command << 8 | c.ownmachine));
            return;
        }
    // (4)
    c.padpause = 0;
    readmouse();
    int32_t codes[CONTROLS_LOCAL] = {0, 0, 0, 0};
    int32_t pause = 0;
    if (c.menumode) {
        // (5) the menu: every device of this machine
        bool mouse = c.menumouse != 0;
        // Without the mouse handed over, the pointer travels raw in codes 1 to 3 and all devices
        // are merged into code 0.
        if (!mouse) {
            codes[1] = mx & CODEMASK;
            codes[2] = my & CODEMASK;
            codes[3] = mbuttons & CODEMASK;
        }
        int32_t filled = 0;
        // The cursor carries over between steps. When devices 1, 3 and 4 are all pressed, two
        // pairs fill the frame with 1 and 3, and the next step starts at 4, so later devices get
        // their turn.
        for (int32_t i = 0; i < c.readcount; i++) {
            int32_t device = c.devicecursor;
            LOCALCONTROLLER rec{device, device - DEVICE_STICK, -1, 2, controlsnone};
            int32_t code = 0;
            if (device >= DEVICE_STICK) {
                rec.buttons = controlshaspads() || OPTIONS_get(OPT_FOURBUTTON) ? 4 : 2;
                code = CONTROLS_readjoystick(&rec);
                pause |= code & PAUSEBIT;
            } else if (device == DEVICE_KEYBOARD) {
                code = CONTROLS_readkeyboard(&rec);
            } else if (device == DEVICE_MOUSE && mouse) {
                code = CONTROLS_readmouse(&rec);
                // Forgets the flick at once, so that in a menu it counts as one step and not as a
                // held direction.
                c.mousemovestate = 0;
            }
            c.devicecursor = c.devicecursor >= c.devicecount ? 1 : c.devicecursor + 1;
            if (!mouse) {
                codes[0] |= code;
            } else if (code > 0) {
                codes[filled++] = code & CODEMASK;
                codes[filled++] = device;
                if (filled >= CONTROLS_LOCAL)
                    break;
            }
        }
    } else {
        // (6) play: each position's own controller, turned by the camera
        c.quadrant = CAMERA_headingquadrant() * 16;
        // The quadrant has to be stored before this loop, as the readers turn their directions by
        // it. The reader is null before the first reset or assignment.
        for (int32_t k = 0; k < CONTROLS_LOCAL; k++) {
            LOCALCONTROLLER& l = localcontrollers[k];
            codes[k] = l.read ? l.read(&l) : 0;
            pause |= codes[k] & PAUSEBIT;
        }
    }
    if (pause)
        c.padpause = 1;
    for (auto& code : codes)
        code &= CODEMASK;
    // (7)
    CONTROLS_pack(codes);
}

// Only leaves a mark. CONTROLS_read sends the command, and if this machine scans no menu keys the
// request waits until it does.
void CONTROLS_requestescape() { controls.escaperequest = 1; }

// ---- the mouse ----

void CONTROLS_centremouse()
{
    CONTROLSTATE& c = controls;
    int saved = irqsave();
    setmousepos(160, 100);
    c.mousex = c.prevmousex = 160;
    c.mousey = c.prevmousey = 100;
    c.mousemovestate = 0;
    irqrestore(saved);
}

void CONTROLS_recentremouse()
{
    CONTROLSTATE& c = controls;
    if (c.nomouseinplay || c.menumode)
        return;
    int32_t x = mx, y = my;
    // Each axis is judged alone: from 310, 90 the pointer goes to 160, 90 and keeps its height.
    int32_t nx = x < 20 || x > 300 ? 160 : x;
    int32_t ny = y < 20 || y > 180 ? 100 : y;
    if (nx != x || ny != y)
        setmousepos(nx, ny);
}

// ---- detection and calibration ----

void CONTROLS_setup()
{
    CONTROLSTATE& c = controls;
    c.escaperequest = 0;
    c.devicecount = 1;
    c.mousepresent = initsysmouse() ? 1 : 0;
    if (c.mousepresent) {
        mousehooks.readmouse = libreadmouse;
        readmouse();
    }
    c.devicecount += 1; // the mouse's number is taken either way
    GRIP_init();
    int32_t count = 0;
    c.padcount = 0;
    for (auto& p : c.padslots)
        p = -1;
    if (controlshaspads()) {
        // Packs the answering slots together: pads in slots 1 and 3 become sticks 0 and 1.
        for (int32_t s = 0; s < 4; s++)
            if (GRIP_slotstatus(s))
                c.padslots[c.padcount++] = s;
        count = c.padcount;
    } else {
        CONTROLS_calibratejoystick(0);
        CONTROLS_calibratejoystick(1);
        count = c.stickpresent[0] + c.stickpresent[1];
        // A second stick needs port bits 2 and 3 for itself, so four-button use is turned off, in
        // the stored option as well.
        if (c.stickpresent[1]) {
            OPTIONS_set(OPT_FOURBUTTON, 0);
            c.fourbutton = 0;
        } else {
            c.fourbutton = c.stickpresent[0] && OPTIONS_get(OPT_FOURBUTTON) ? 1 : 0;
        }
    }
    // Two numbers are already taken, so two pads or sticks bring the count to 4.
    c.devicecount += count;
    c.readcount = std::min(c.devicecount, 8);
    c.devicecursor = 1;
}

// Takes the stick's present position as its centre, so it must be at rest. Every call renews the
// presence of both sticks but calibrates just the one asked for.
int32_t CONTROLS_calibratejoystick(int32_t stick)
{
    if (stick < 0 || stick > 1)
        return 0;
    CONTROLSTATE& c = controls;
    joyaxismask = 15;
    int32_t answered = (readjoyport() >> 8) & 15;
    // A stick counts only if both its axes answered: an answer of 7 means stick 0 is there and
    // stick 1 is not.
    c.stickpresent[0] = (answered & 3) == 3;
    c.stickpresent[1] = (answered & 12) == 12;
    if (!c.stickpresent[stick])
        return 0;
    STICKCAL& cal = c.calibration[stick];
    int32_t x = joyaxis[2 * stick], y = joyaxis[2 * stick + 1];
    cal.centrex = x;
    cal.centrey = y;
    // The assumed reach of 320 puts the thresholds 160 from the centre: 500 gives 340 and 660.
    cal.minx = x - 320;
    cal.maxx = x + 320;
    cal.miny = y - 320;
    cal.maxy = y + 320;
    calupdate(cal, x, y);
    return 1;
}

// Works on the last port reading and doesn't read the port itself, so readjoyport has to come
// first, as in CONTROLS_readmenu.
int32_t CONTROLS_readanalog(int32_t stick)
{
    if (stick < 0 || stick > 1 || !controls.stickpresent[stick])
        return 0;
    STICKCAL& cal = controls.calibration[stick];
    int32_t x = joyaxis[2 * stick], y = joyaxis[2 * stick + 1];
    int32_t b = stick == 0 ? portbuttons() & 3 : (portbuttons() >> 2) & 3;
    calupdate(cal, x, y);
    int32_t v = stickdirection(cal, x, y);
    if (b & 1)
        v |= 0x10;
    if (b & 2)
        v |= 0x20;
    return v;
}

// Returns what was really set, since a second stick rules it out. Play controllers keep their old
// button count until the next CONTROLS_assign.
int32_t CONTROLS_setfourbutton(int32_t on)
{
    CONTROLSTATE& c = controls;
    c.fourbutton = on && c.stickpresent[0] && !c.stickpresent[1] ? 1 : 0;
    return c.fourbutton;
}

int32_t CONTROLS_readmenu()
{
    if (controlshaspads()) {
        GRIP_readpads();
        int32_t v = 0;
        for (int32_t s = 0; s < 4; s++)
            v |= int32_t(GRIP_slotpad(s));
        // The pads are merged before this test, so the two buttons may be held on different pads.
        if (((v >> 4) & 0xC0) == 0xC0)
            v |= PAUSEBIT;
        return v;
    }
    readjoyport();
    return CONTROLS_readanalog(0) | CONTROLS_readanalog(1);
}

int32_t CONTROLS_buttoncount(int32_t device)
{
    if (device < DEVICE_STICK)
        return -1;
    if (controlshaspads())
        return 8;
    return OPTIONS_get(OPT_FOURBUTTON) ? 4 : 2;
}

// Looks at the devices directly instead of the received words. Interrupts are held off for each
// device in turn, not for the whole check, and on pads and sticks only buttons count, not
// directions.
int32_t CONTROLS_anyinput()
{
    int32_t any = 0;
    int saved = irqsave();
    any |= testkey();
    irqrestore(saved);
    saved = irqsave();
    any |= readmousebuttons();
    irqrestore(saved);
    saved = irqsave();
    if (controlshaspads()) {
        int32_t v = 0;
        for (int32_t s = 0; s < 4; s++)
            v |= int32_t(GRIP_slotpad(s));
        any |= v >> 4;
    } else {
        any |= ~readjoybuttons() & 0x0F;
    }
    irqrestore(saved);
    return any > 0 ? 1 : 0;
}

} // namespace kova
