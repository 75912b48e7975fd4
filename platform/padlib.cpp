/*
 * Answers the far calls a program makes into its pad library and keeps the descriptor table
 * through which such calls are resolved. platform_farcall looks the selector up, checks that the
 * library's entry code stands at the target, and hands the registers to padcall. Pads are read in
 * two steps: refresh latches state from scripts or SDL controllers into the slots, and the query
 * functions answer from those latched values. A caller therefore has to link (8490h), initialise
 * (84A1h) and refresh (84A0h) before a pad shows up. The slots, the flags and the virtual
 * controllers are shared state under one lock, which the public padlib functions and padcall take
 * and the helpers expect to be held.
 */
#include "platform/padlib.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/cpu.h"
#include "platform/linmem.h"

namespace kova {

namespace {

// ---------------------------------------------------------------------------
// Descriptors. The program's own selectors lie below these.

constexpr uint16_t FIRSTSELECTOR = 0x0100;
// Selectors step by 8, so 64 entries span 0100h to 02F8h.
constexpr int DESCRIPTORS = 64;
// Present, ring 3, code, readable; 32-bit, page granular.
constexpr uint16_t CODERIGHTS = 0xC0FB;

// The limit is the last valid offset, not a size.
struct DESCRIPTOR {
    bool used;
    uint32_t base, limit;
    uint16_t rights;
};

// ---------------------------------------------------------------------------
// The pad library.

enum class PADSOURCE { none, script, host };

// The source decides which fields count: buttons, word and axis for script, controller and id for
// host. The latched fields are filled by refresh for either kind.
struct PADSLOT {
    PADSOURCE source;
    // Scripted pads: what the test set.
    int buttons;
    uint32_t word;
    uint16_t axis[2];
    // Host controllers.
    SDL_GameController* controller;
    // The instance id stays with a controller while it is plugged in, whereas SDL's device index
    // shifts as others come and go.
    SDL_JoystickID id;
    // The readings of the last refresh (84A0h).
    bool present;
    int count;
    uint32_t latchedword;
    uint16_t latchedaxis[2];
};

// A test controller. The joystick is null once unplugged, but the entry stays in the vector
// because handles are indexes into it.
struct VIRTUALPAD {
    SDL_JoystickID id;
    SDL_Joystick* joystick;
};

struct PADLIB {
    std::array<DESCRIPTOR, DESCRIPTORS> descriptors{};
    // The game calls from its main thread; the lock keeps scripts from other
    // threads whole.
    std::mutex lock;
    std::array<PADSLOT, 4> pads{};
    // Set by 8490h, and required by 84A1h before it sets padinitialised.
    bool padlinked = false;
    bool padinitialised = false;
    int usehost = -1; // -1: from KOVA_PADS
    // SDL's controller subsystem, once up, stays up for the process.
    bool sdlup = false;
    std::vector<VIRTUALPAD> virtuals; // test controllers plugged in
};
PADLIB pl;

// Finds the entry in use behind a selector, or null. The low three bits must be zero: 0110h gives
// index (0110h - 0100h) / 8 = 2, while 0113h is refused.
DESCRIPTOR* descriptor(uint16_t selector)
{
    if (selector < FIRSTSELECTOR || (selector & 7) != 0)
        return nullptr;
    size_t i = size_t(selector - FIRSTSELECTOR) / 8;
    return i < pl.descriptors.size() && pl.descriptors[i].used ? &pl.descriptors[i] : nullptr;
}

void unplug(VIRTUALPAD& v)
{
    if (!v.joystick)
        return;
    SDL_JoystickClose(v.joystick);
    v.joystick = nullptr;
    // Detaching takes a device index, which may have changed since the attach, so it is looked up
    // again by instance id.
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == v.id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}

// The environment is read once and the answer kept until padlib_reset. Only the value "0" turns
// host controllers off; unset means on.
bool hostwanted()
{
    if (pl.usehost < 0) {
        const char* e = std::getenv("KOVA_PADS");
        pl.usehost = e && std::strcmp(e, "0") == 0 ? 0 : 1;
    }
    return pl.usehost == 1;
}

bool startsdl()
{
    if (!pl.sdlup) {
        // The game reads its pads whether or not its window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // After a failure sdlup stays false, so the next call tries again.
        pl.sdlup = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    return pl.sdlup;
}

// Scales SDL's -32768..32767 to 0..PADLIB_AXISMAX. The shift by 32768 makes the range 0..65535, so
// the lowest reading gives 0 and the highest gives exactly PADLIB_AXISMAX; invert swaps the ends.
uint16_t axisvalue(int sdl, bool invert)
{
    int32_t v = (int32_t(sdl) + 32768) * PADLIB_AXISMAX / 65535;
    return uint16_t(invert ? PADLIB_AXISMAX - v : v);
}

// The ten pad buttons in bit order; triggers are axes on most controllers.
struct PADBUTTON {
    SDL_GameControllerButton button;
    SDL_GameControllerAxis trigger;
};
constexpr PADBUTTON padbuttons[PADLIB_BUTTONS] = {
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_AXIS_INVALID},
};

// Counts buttons up to the first one missing, since the library reports a plain count and bit
// numbers must stay contiguous. A controller without X (bit 4) counts 4, even if it has Y.
int hostcount(SDL_GameController* c)
{
    for (int b = 0; b < PADLIB_BUTTONS; b++) {
        const PADBUTTON& p = padbuttons[b];
        bool has = p.trigger != SDL_CONTROLLER_AXIS_INVALID ? SDL_GameControllerHasAxis(c, p.trigger)
                                                            : SDL_GameControllerHasButton(c, p.button);
        if (!has)
            return b;
    }
    return PADLIB_BUTTONS;
}

void hostread(PADSLOT& s)
{
    SDL_GameController* c = s.controller;
    s.count = hostcount(c);
    uint32_t word = 0;
    for (int b = 0; b < s.count; b++) {
        const PADBUTTON& p = padbuttons[b];
        // A trigger counts as pressed beyond about half of its 0..32767 travel.
        bool down = p.trigger != SDL_CONTROLLER_AXIS_INVALID ? SDL_GameControllerGetAxis(c, p.trigger) > 16384
                                                             : SDL_GameControllerGetButton(c, p.button) != 0;
        if (down)
            word |= 1u << b;
    }
    s.latchedword = word;
    int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    // The D-pad overrides the stick with full deflection. With opposite directions held, the later
    // test wins: right over left, down over up.
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
        x = -32768;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
        x = 32767;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP))
        y = -32768;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
        y = 32767;
    s.latchedaxis[0] = axisvalue(x, false);
    // SDL's y grows downwards and the library's upwards: D-pad up sets -32768, which scales to 0
    // and is inverted to PADLIB_AXISMAX.
    s.latchedaxis[1] = axisvalue(y, true);
}

void hostclose(PADSLOT& s)
{
    if (s.controller)
        SDL_GameControllerClose(s.controller);
    s.controller = nullptr;
    s.id = -1;
    s.source = PADSOURCE::none;
}

// Controllers come and go: drop the ones unplugged, give new ones the free
// slots in the order SDL lists them.
void hostscan()
{
    if (!hostwanted() || !startsdl())
        return;
    SDL_GameControllerUpdate();
    // Dropping comes before adding, so that a slot freed here can go to a new controller in the
    // same scan.
    for (PADSLOT& s : pl.pads)
        if (s.source == PADSOURCE::host && !SDL_GameControllerGetAttached(s.controller))
            hostclose(s);
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) {
        if (!SDL_IsGameController(i))
            continue;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        bool known = false;
        for (const PADSLOT& s : pl.pads)
            known = known || (s.source == PADSOURCE::host && s.id == id);
        if (known)
            continue;
        for (PADSLOT& s : pl.pads) {
            if (s.source != PADSOURCE::none)
                continue;
            SDL_GameController* c = SDL_GameControllerOpen(i);
            if (c) {
                s = PADSLOT{};
                s.source = PADSOURCE::host;
                s.controller = c;
                s.id = id;
            }
            // Stop at the first free slot whether or not the open succeeded; otherwise one
            // controller would be opened into every free slot.
            break;
        }
    }
}

void refresh()
{
    // The scan must come first, because it changes the sources from which present is derived
    // below.
    hostscan();
    for (PADSLOT& s : pl.pads) {
        s.present = s.source != PADSOURCE::none;
        if (s.source == PADSOURCE::script) {
            s.count = s.buttons;
            // Hides bits beyond the pad's button count: 10 buttons keep the mask 3FFh. Shifting a
            // 32-bit value by 32 is undefined, hence the separate case.
            s.latchedword = s.buttons >= 32 ? s.word : s.word & ((1u << s.buttons) - 1);
            s.latchedaxis[0] = s.axis[0];
            s.latchedaxis[1] = s.axis[1];
        } else if (s.source == PADSOURCE::host) {
            hostread(s);
        } else {
            s.count = 0;
            s.latchedword = 0;
            s.latchedaxis[0] = s.latchedaxis[1] = 0;
        }
    }
}

// Closes host controllers and marks the pads absent. Scripted pads keep their source and settings,
// so they return with the first refresh after 84A1h; the link flag is left alone.
void shutdown()
{
    for (PADSLOT& s : pl.pads) {
        if (s.source == PADSOURCE::host)
            hostclose(s);
        s.present = false;
    }
    pl.padinitialised = false;
}

// Functions that answer in AX or AL leave the rest of EAX as the caller had it.
void setax(FARREGS& r, uint32_t v) { r.eax = (r.eax & 0xFFFF0000u) | (v & 0xFFFF); }
void setal(FARREGS& r, uint32_t v) { r.eax = (r.eax & 0xFFFFFF00u) | (v & 0xFF); }

// One call of the library: AX the function, BL the class, BH the slot, CL
// and CH indexes.
void padcall(const DESCRIPTOR& code, FARREGS& r)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    uint32_t function = r.eax & 0xFFFF;
    uint32_t cls = r.ebx & 0xFF;
    uint32_t slot = (r.ebx >> 8) & 0xFF;
    uint32_t cl = r.ecx & 0xFF;
    uint32_t ch = (r.ecx >> 8) & 0xFF;
    // Slots count from 1. A null s stands for an invalid slot, an uninitialised library or a pad
    // absent at the last refresh, and the queries below answer it with their defaults.
    const PADSLOT* s = slot >= 1 && slot <= 4 && pl.padinitialised ? &pl.pads[slot - 1] : nullptr;
    if (s && !s->present)
        s = nullptr;
    switch (function) {
    case 0x8490: {
        // Linking is done once the loader has put the image's selector in
        // its word at offset 20.
        const uint8_t* image = static_cast<const uint8_t*>(lin2ptr(code.base));
        // The word occupies bytes 20 and 21, so the limit must reach at least 21.
        pl.padlinked = image && code.limit >= 21 && (image[20] | image[21] << 8) != 0;
        setax(r, pl.padlinked ? 1 : 0);
        return;
    }
    case 0x8491:
        shutdown();
        pl.padlinked = false;
        return;
    case 0x84A1:
        pl.padinitialised = pl.padlinked;
        setax(r, pl.padinitialised ? 1 : 0);
        return;
    case 0x84A2:
        shutdown();
        return;
    case 0x84A0:
        if (pl.padinitialised)
            refresh();
        return;
    case 0x84B0: {
        uint32_t mask = 0;
        for (int i = 0; i < 4; i++)
            if (pl.padinitialised && pl.pads[size_t(i)].present)
                mask |= 1u << (i + 1);
        // Slot 1 is bit 1, so pads in slots 1 and 3 give 0Ah; bit 0 stays clear.
        r.eax = mask;
        return;
    }
    case 0x84D0:
    case 0x84D1:
        return;
    case 0x84B1:
        setal(r, s ? (s->count > 0 ? 2 : 0) | 4 : 0);
        return;
    case 0x84B3:
        // Answers with the highest index, not a count: 10 buttons give 9, and the two axes of
        // class 2 give 1.
        setal(r, !s ? 0 : cls == 1 ? (s->count > 0 ? s->count - 1 : 0) : cls == 2 ? 1 : 0);
        return;
    case 0x84B4:
        setax(r, s && cls == 2 && ch <= 1 ? PADLIB_AXISMAX : 0);
        return;
    case 0x84C1: {
        // CL is the last button wanted: 3 gives the mask 0Fh. From 31 on all bits are taken, which
        // avoids a shift by 32.
        uint32_t bits = cl + 1 >= 32 ? 0xFFFFFFFFu : (1u << (cl + 1)) - 1;
        r.eax = s && cls == 1 ? s->latchedword & bits : 0;
        return;
    }
    case 0x84C0:
        // A pad pulled out reads as a stick at rest.
        setax(r, cls != 2 || ch > 1 ? 0 : s ? s->latchedaxis[ch] : PADLIB_AXISMAX / 2);
        return;
    default:
        return;
    }
}

} // namespace

bool dpmi_allocdescriptor(uint16_t* selector)
{
    // The lowest free entry is taken, so a freed selector may soon be handed out again.
    for (size_t i = 0; i < pl.descriptors.size(); i++) {
        if (!pl.descriptors[i].used) {
            // A new descriptor is a present data segment of base 0, limit 0.
            pl.descriptors[i] = DESCRIPTOR{true, 0, 0, 0x00F3};
            *selector = uint16_t(FIRSTSELECTOR + 8 * i);
            return true;
        }
    }
    return false;
}

bool dpmi_freedescriptor(uint16_t selector)
{
    DESCRIPTOR* d = descriptor(selector);
    if (!d)
        return false;
    *d = DESCRIPTOR{};
    return true;
}

bool dpmi_setbase(uint16_t selector, uint32_t base)
{
    DESCRIPTOR* d = descriptor(selector);
    if (!d)
        return false;
    d->base = base;
    return true;
}

bool dpmi_setlimit(uint16_t selector, uint32_t limit)
{
    DESCRIPTOR* d = descriptor(selector);
    if (!d)
        return false;
    d->limit = limit;
    return true;
}

// For example FBh passes, while 9Bh is refused because its ring bits (60h) are clear.
bool dpmi_setrights(uint16_t selector, uint16_t rights)
{
    DESCRIPTOR* d = descriptor(selector);
    // Present, ring 3 and a code or data segment, as the host insists.
    if (!d || (rights & 0x80) == 0 || (rights & 0x60) != 0x60 || (rights & 0x10) == 0)
        return false;
    d->rights = rights;
    return true;
}

uint16_t dpmi_getrights(uint16_t selector)
{
    // The program's own code selector has no entry in the table and is answered from the constant.
    // An unknown selector gives 0.
    if (selector == CODESELECTOR)
        return CODERIGHTS;
    DESCRIPTOR* d = descriptor(selector);
    return d ? d->rights : 0;
}

int dpmi_descriptorsinuse()
{
    int n = 0;
    for (const DESCRIPTOR& d : pl.descriptors)
        n += d.used ? 1 : 0;
    return n;
}

// Returns 1 when the call reached the library, even for a function number padcall ignores, and 0
// with the registers untouched otherwise.
int platform_farcall(uint16_t selector, uint32_t offset, FARREGS& regs)
{
    const DESCRIPTOR* d = descriptor(selector);
    // Bit 10h marks a code or data segment and 08h code. A fresh descriptor has rights F3h,
    // without 08h, so it can't be called until dpmi_setrights makes it code.
    if (!d || (d->rights & 0x18) != 0x18)
        return 0; // not a code segment
    // The whole entry code must lie within the limit. Testing the offset first keeps the
    // subtraction from wrapping below zero.
    if (offset > d->limit || d->limit - offset < sizeof PADLIB_ENTRYCODE - 1)
        return 0;
    const uint8_t* code = static_cast<const uint8_t*>(lin2ptr(d->base + offset));
    // The last byte is translated too, so that the comparison does not run past the end of the
    // machine's memory.
    const uint8_t* end = static_cast<const uint8_t*>(lin2ptr(d->base + offset + sizeof PADLIB_ENTRYCODE - 1));
    if (!code || !end || std::memcmp(code, PADLIB_ENTRYCODE, sizeof PADLIB_ENTRYCODE) != 0)
        return 0;
    padcall(*d, regs);
    return 1;
}

void padlib_reset()
{
    std::lock_guard<std::mutex> lk(pl.lock);
    pl.descriptors = {};
    // Must precede clearing the slots, which hold the only pointers to the open controllers.
    shutdown();
    pl.pads = {};
    pl.padlinked = false;
    pl.usehost = -1;
    for (VIRTUALPAD& v : pl.virtuals)
        unplug(v);
    pl.virtuals.clear();
}

// Puts a scripted pad into a slot, centred and with no button down, or empties the slot when
// buttons is 0. A host controller there is closed first and may take another free slot at the next
// scan. The program sees the change after its next refresh.
void padlib_scriptpad(int slot, int buttons)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    if (slot < 1 || slot > 4 || buttons < 0 || buttons > 32)
        return;
    PADSLOT& s = pl.pads[size_t(slot - 1)];
    if (s.source == PADSOURCE::host)
        hostclose(s);
    s = PADSLOT{};
    s.id = -1;
    if (buttons > 0) {
        s.source = PADSOURCE::script;
        s.buttons = buttons;
        s.axis[0] = s.axis[1] = PADLIB_AXISMAX / 2;
    }
}

void padlib_scriptbuttons(int slot, uint32_t word)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    if (slot >= 1 && slot <= 4 && pl.pads[size_t(slot - 1)].source == PADSOURCE::script)
        pl.pads[size_t(slot - 1)].word = word;
}

void padlib_scriptaxis(int slot, int axis, int value)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    // Values are clamped to 16 bits: -5 is stored as 0, 70000 as FFFFh.
    if (slot >= 1 && slot <= 4 && axis >= 0 && axis <= 1 && pl.pads[size_t(slot - 1)].source == PADSOURCE::script)
        pl.pads[size_t(slot - 1)].axis[axis] = uint16_t(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

void padlib_usehost(int on)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    pl.usehost = on ? 1 : 0;
    // Switching off closes the controllers at once, though their latched readings last until the
    // next refresh. Switching on opens nothing here; the next scan does.
    if (!on)
        for (PADSLOT& s : pl.pads)
            if (s.source == PADSOURCE::host)
                hostclose(s);
}

// Bits as in 84B0h, showing the last refresh rather than what is plugged in now.
uint32_t padlib_connected()
{
    std::lock_guard<std::mutex> lk(pl.lock);
    uint32_t mask = 0;
    for (int i = 0; i < 4; i++)
        if (pl.pads[size_t(i)].present)
            mask |= 1u << (i + 1);
    return mask;
}

// Returns a handle for the calls below, or -1 on failure. The joystick is kept open because
// setting its buttons and axes needs the pointer.
int padlib_plugvirtual(int buttons, int axes)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    if (!startsdl())
        return -1;
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
    if (index < 0)
        return -1;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) {
        // Without an open joystick no entry is recorded, so the device is detached here or nothing
        // would remove it later.
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    pl.virtuals.push_back({SDL_JoystickInstanceID(j), j});
    return int(pl.virtuals.size() - 1);
}

void padlib_setvirtualbutton(int handle, int button, int down)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    if (handle >= 0 && size_t(handle) < pl.virtuals.size() && pl.virtuals[size_t(handle)].joystick)
        SDL_JoystickSetVirtualButton(pl.virtuals[size_t(handle)].joystick, button, uint8_t(down ? 1 : 0));
}

void padlib_setvirtualaxis(int handle, int axis, int value)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    if (handle >= 0 && size_t(handle) < pl.virtuals.size() && pl.virtuals[size_t(handle)].joystick)
        SDL_JoystickSetVirtualAxis(pl.virtuals[size_t(handle)].joystick, axis, int16_t(value));
}

// A second unplug of the same handle does nothing, and the other handles keep their numbers.
void padlib_unplugvirtual(int handle)
{
    std::lock_guard<std::mutex> lk(pl.lock);
    if (handle < 0 || size_t(handle) >= pl.virtuals.size() || !pl.virtuals[size_t(handle)].joystick)
        return;
    unplug(pl.virtuals[size_t(handle)]);
}

} // namespace kova
