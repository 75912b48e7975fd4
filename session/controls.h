// The controllers of every machine and their exchange: each simulation step
// the timer samples this machine's keyboard, mouse, sticks and pads, packs up
// to four 10-bit controller codes into a 5-byte input frame and hands it to
// the link; the main loop takes one all-machine message a step and unpacks it
// into the controller words the engine's pad slots read. Menu keys travel as
// link commands, so every machine opens a menu at the same step.
#pragma once
#include <atomic>
#include <cstdint>

namespace kova {

constexpr int32_t CONTROLS_SLOTS = 20; // the engine's pad slots
constexpr int32_t CONTROLS_LOCAL = 4; // codes in one machine's input frame
constexpr int32_t CONTROLS_MACHINES = 8;
constexpr int32_t CONTROLS_WORDS = CONTROLS_MACHINES * CONTROLS_LOCAL;
constexpr int32_t CONTROLS_FRAMESIZE = 5;
constexpr int32_t CONTROLS_MENUKEYS = 14;
constexpr int32_t CONTROLS_EVENTS = 16;

// Devices: 0 none, 1 keyboard, 2 mouse, 3 and up stick or pad number + 3.
constexpr int32_t DEVICE_NONE = 0, DEVICE_KEYBOARD = 1, DEVICE_MOUSE = 2, DEVICE_STICK = 3;

// Which engine pad slot which machine's which controller drives. Every field
// is a 32-bit signed word; the controller screen writes them.
struct CONTROLSLOT {
    int32_t machine; // -1 free
    int32_t device; // the device on that machine (the screen's device key)
    int32_t side; // team 0 or 1; 2 not playing
    int32_t setting; // control type 0-2, handed to the engine
    int32_t fullbuttons; // 1 the engine takes every button (the screen's alternative mode)
    int32_t flash1; // the screen's move timer
    int32_t flash2; // the screen's toggle cooldown
    int32_t position; // the machine's code 0-3 for this slot; -1 free
};
extern CONTROLSLOT controlslots[CONTROLS_SLOTS];

struct LOCALCONTROLLER;
using CONTROLREADER = int32_t (*)(LOCALCONTROLLER* rec);

// One position of this machine's input frame, rebuilt by CONTROLS_assign.
struct LOCALCONTROLLER {
    int32_t device; // 0 after a reset
    int32_t stick; // device - 3; -1 after a reset
    int32_t slot; // the controller slot served; -1 after a reset
    int32_t buttons; // 4 with pads or four buttons, else 2; 0 after a reset
    CONTROLREADER read;
};
extern LOCALCONTROLLER localcontrollers[CONTROLS_LOCAL];

// Every machine's controller words for this step, machine m's four at 4m to
// 4m+3 (viewed as 16 rows of two words), and the menu keys this machine scans
// (0 all 14, 13 Esc only, 14 none).
struct CTRLSTATE {
    int32_t words[CONTROLS_WORDS];
    std::atomic<int32_t> menukeyset;
};
extern CTRLSTATE ctrlstate;

// One stick's calibration on the game port.
struct STICKCAL {
    int32_t centrex, centrey, minx, maxx, miny, maxy;
    int32_t left, right, up, down;
};

// A raw controller event of some machine (the controller screen reads them).
struct CTRLEVENT {
    int32_t machine;
    int32_t device;
    int32_t code;
};

// The layer's state. The timer's CONTROLS_read runs under the interrupt lock;
// the main program changes what it reads with interrupts masked.
struct CONTROLSTATE {
    int32_t ownmachine;
    int32_t presentmask;
    std::atomic<int32_t> menumode;
    std::atomic<int32_t> menumouse;
    int32_t menuowner;
    int32_t menucommand; // this step's command word; -1 none
    int32_t newinput;
    uint8_t fixeddirection[CONTROLS_SLOTS];
    uint8_t savedfixed[CONTROLS_SLOTS];
    int32_t quadrant; // camera quadrant x 16
    std::atomic<int32_t> padpause;
    std::atomic<int32_t> escaperequest; // set by the chat line's Esc
    int32_t mousemovestate;
    int32_t mousex, mousey, prevmousex, prevmousey;
    int32_t mousepresent;
    int32_t nomouseinplay;
    uint8_t stickpresent[2];
    uint8_t fourbutton;
    int32_t padslots[4];
    int32_t padcount;
    int32_t devicecount;
    int32_t readcount;
    int32_t devicecursor;
    STICKCAL calibration[2];
    int32_t slotindex[CONTROLS_SLOTS]; // 4 x machine + position of each slot
    CTRLEVENT events[CONTROLS_EVENTS];
    int32_t eventcount;
    int32_t eventnext;
};
extern CONTROLSTATE controls;

// The menu keys: scan code and command, in scanning order.
struct MENUKEY {
    uint8_t scan;
    int32_t command;
};
extern const MENUKEY CONTROLS_menukeys[CONTROLS_MENUKEYS];
// Direction turning by camera quadrant (codes 0-15; unlisted give 0).
extern const uint8_t CONTROLS_turntable[4][16];
// Code bits 4-6 and bits 7-9 to controller word bits.
extern const int32_t CONTROLS_combinations[8];
extern const int32_t CONTROLS_extras[8];

// Input glue for the main loop and the engine.
int32_t INPUT_poll();
int32_t INPUT_padbuttons(int32_t slot, int32_t steps);
void INPUT_claimslot(int32_t slot);
int32_t INPUT_testmenukey(int32_t command, int32_t* device);
void INPUT_givemenucontrol(int32_t machine);
void INPUT_givemenumouse();
void INPUT_releasemenucontrol();
void INPUT_setmenukeys(int32_t n);
int32_t INPUT_islocalmenuowner();
int32_t INPUT_takemenuevent(int32_t* w0, int32_t* w1, int32_t* w2, int32_t* w3);
int32_t INPUT_nextevent(CTRLEVENT* event);
int32_t INPUT_anyinput();

// Controllers.
void CONTROLS_initmachine();
void CONTROLS_assign();
void CONTROLS_bindall();
void CONTROLS_read();
void CONTROLS_pack(const int32_t codes[CONTROLS_LOCAL]);
int32_t CONTROLS_receive(CTRLSTATE* state);
int32_t CONTROLS_readkeyboard(LOCALCONTROLLER* rec);
int32_t CONTROLS_readmouse(LOCALCONTROLLER* rec);
int32_t CONTROLS_readjoystick(LOCALCONTROLLER* rec);
int32_t CONTROLS_remapdirection(int32_t code, int32_t slot);
void CONTROLS_centremouse();
void CONTROLS_recentremouse();
void CONTROLS_setup();
int32_t CONTROLS_calibratejoystick(int32_t stick);
int32_t CONTROLS_readanalog(int32_t stick);
int32_t CONTROLS_setfourbutton(int32_t on);
int32_t CONTROLS_readmenu();
int32_t CONTROLS_buttoncount(int32_t device);
int32_t CONTROLS_anyinput();

// The wire form of one input frame, and back.
void CONTROLS_packframe(const int32_t codes[CONTROLS_LOCAL], uint8_t frame[CONTROLS_FRAMESIZE]);
void CONTROLS_unpackframe(const uint8_t frame[CONTROLS_FRAMESIZE], int32_t codes[CONTROLS_LOCAL]);
// A 10-bit code as the engine's controller word.
int32_t CONTROLS_decode(int32_t code);
// The chat line's Esc: the next reading sends this machine's open-menu key.
void CONTROLS_requestescape();

// Everything back to its state before start-up (tests and a new session).
void CONTROLS_reset();

} // namespace kova
