// The window's events as PC input: SDL scan codes become set-1 make and break
// codes, pointer motion becomes mickeys, and up to two game controllers
// become the game port's sticks A and B.
#include "platform/inputsdl.h"

#include <SDL.h>

#include <array>

#include "platform/gameport.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace kova {

namespace {

constexpr int E0 = 0x100;

// SDL scan code to set 1 (bit 8: sent with E0h first); 0 for keys the PC
// keyboard does not have.
int setone(SDL_Scancode s)
{
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        static constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return letters[s - SDL_SCANCODE_A];
    }
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0)
        return 0x02 + (s - SDL_SCANCODE_1);
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10)
        return 0x3B + (s - SDL_SCANCODE_F1);
    switch (s) {
    case SDL_SCANCODE_RETURN:
        return 0x1C;
    case SDL_SCANCODE_ESCAPE:
        return 0x01;
    case SDL_SCANCODE_BACKSPACE:
        return 0x0E;
    case SDL_SCANCODE_TAB:
        return 0x0F;
    case SDL_SCANCODE_SPACE:
        return 0x39;
    case SDL_SCANCODE_MINUS:
        return 0x0C;
    case SDL_SCANCODE_EQUALS:
        return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET:
        return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
        return 0x2B;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return 0x56;
    case SDL_SCANCODE_SEMICOLON:
        return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
        return 0x28;
    case SDL_SCANCODE_GRAVE:
        return 0x29;
    case SDL_SCANCODE_COMMA:
        return 0x33;
    case SDL_SCANCODE_PERIOD:
        return 0x34;
    case SDL_SCANCODE_SLASH:
        return 0x35;
    case SDL_SCANCODE_CAPSLOCK:
        return 0x3A;
    case SDL_SCANCODE_F11:
        return 0x57;
    case SDL_SCANCODE_F12:
        return 0x58;
    case SDL_SCANCODE_SCROLLLOCK:
        return 0x46;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return 0x45;
    case SDL_SCANCODE_INSERT:
        return E0 | 0x52;
    case SDL_SCANCODE_HOME:
        return E0 | 0x47;
    case SDL_SCANCODE_PAGEUP:
        return E0 | 0x49;
    case SDL_SCANCODE_DELETE:
        return E0 | 0x53;
    case SDL_SCANCODE_END:
        return E0 | 0x4F;
    case SDL_SCANCODE_PAGEDOWN:
        return E0 | 0x51;
    case SDL_SCANCODE_RIGHT:
        return E0 | 0x4D;
    case SDL_SCANCODE_LEFT:
        return E0 | 0x4B;
    case SDL_SCANCODE_DOWN:
        return E0 | 0x50;
    case SDL_SCANCODE_UP:
        return E0 | 0x48;
    case SDL_SCANCODE_KP_DIVIDE:
        return E0 | 0x35;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 0x37;
    case SDL_SCANCODE_KP_MINUS:
        return 0x4A;
    case SDL_SCANCODE_KP_PLUS:
        return 0x4E;
    case SDL_SCANCODE_KP_ENTER:
        return E0 | 0x1C;
    case SDL_SCANCODE_KP_1:
        return 0x4F;
    case SDL_SCANCODE_KP_2:
        return 0x50;
    case SDL_SCANCODE_KP_3:
        return 0x51;
    case SDL_SCANCODE_KP_4:
        return 0x4B;
    case SDL_SCANCODE_KP_5:
        return 0x4C;
    case SDL_SCANCODE_KP_6:
        return 0x4D;
    case SDL_SCANCODE_KP_7:
        return 0x47;
    case SDL_SCANCODE_KP_8:
        return 0x48;
    case SDL_SCANCODE_KP_9:
        return 0x49;
    case SDL_SCANCODE_KP_0:
        return 0x52;
    case SDL_SCANCODE_KP_PERIOD:
        return 0x53;
    case SDL_SCANCODE_LCTRL:
        return 0x1D;
    case SDL_SCANCODE_LSHIFT:
        return 0x2A;
    case SDL_SCANCODE_LALT:
        return 0x38;
    case SDL_SCANCODE_RCTRL:
        return E0 | 0x1D;
    case SDL_SCANCODE_RSHIFT:
        return 0x36;
    case SDL_SCANCODE_RALT:
        return E0 | 0x38;
    default:
        return 0;
    }
}

// Everything below runs on the window's thread only. The state mirrors the
// host's devices (keys held down on its keyboard, the controllers opened)
// and lives with that thread, for the process: no reset, as a reset from
// another thread would race the window's events.
struct HOSTINPUT {
    std::array<bool, 0x200> held{};
    bool controllersup = false;
    std::array<SDL_GameController*, 2> pads{};
    std::array<SDL_JoystickID, 2> padids{-1, -1};
};
HOSTINPUT host;

void sendkey(int code, bool down)
{
    host.held[size_t(code)] = down;
    if (down)
        keyboard_press(code & 0x7F, (code & E0) ? 1 : 0);
    else
        keyboard_release(code & 0x7F, (code & E0) ? 1 : 0);
}

int padslot(SDL_JoystickID id)
{
    for (int i = 0; i < 2; i++)
        if (host.pads[size_t(i)] && host.padids[size_t(i)] == id)
            return i;
    return -1;
}

void padbuttons()
{
    // Stick A's buttons 1 and 2 are A and B; with a single pad its X and Y
    // are the second pair (the port's stick B buttons), as on four-button
    // sticks.
    for (int i = 0; i < 2; i++) {
        SDL_GameController* c = host.pads[size_t(i)];
        if (!c)
            continue;
        gameport_setbutton(2 * i, SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A));
        gameport_setbutton(2 * i + 1, SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B));
        if (i == 0 && !host.pads[1]) {
            gameport_setbutton(2, SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_X));
            gameport_setbutton(3, SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_Y));
        }
    }
}

void padaxes(int slot)
{
    SDL_GameController* c = host.pads[size_t(slot)];
    int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    // The d-pad pushes the stick to its stops.
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
        x = -32768;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
        x = 32767;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP))
        y = -32768;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
        y = 32767;
    gameport_setaxis(2 * slot, gameport_axiscounts(x));
    gameport_setaxis(2 * slot + 1, gameport_axiscounts(y));
}

void padadded(int index)
{
    for (int i = 0; i < 2; i++) {
        if (host.pads[size_t(i)])
            continue;
        SDL_GameController* c = SDL_GameControllerOpen(index);
        if (!c)
            return;
        host.pads[size_t(i)] = c;
        host.padids[size_t(i)] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        gameport_setstick(i, 1);
        padaxes(i);
        padbuttons();
        return;
    }
}

void padremoved(SDL_JoystickID id)
{
    int slot = padslot(id);
    if (slot < 0)
        return;
    SDL_GameControllerClose(host.pads[size_t(slot)]);
    host.pads[size_t(slot)] = nullptr;
    host.padids[size_t(slot)] = -1;
    gameport_setstick(slot, 0);
    gameport_setbutton(2 * slot, 0);
    gameport_setbutton(2 * slot + 1, 0);
}

} // namespace

void inputsdl_event(const SDL_Event& e)
{
    if (!host.controllersup) {
        // The window's thread owns SDL; controllers start with its first event
        // and announce themselves through device-added events.
        host.controllersup = true;
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int code = setone(e.key.keysym.scancode);
        if (code == 0)
            return;
        // Held keys repeat their make code, as the keyboard's typematic does.
        sendkey(code, e.type == SDL_KEYDOWN);
        return;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys released elsewhere would stay down: release them here.
            for (size_t i = 0; i < host.held.size(); i++)
                if (host.held[i])
                    sendkey(int(i), false);
            for (int b = 0; b < 3; b++)
                mouse_button(b, 0);
        }
        return;
    case SDL_MOUSEMOTION: {
        int w = 0, h = 0;
        if (SDL_Window* win = SDL_GetWindowFromID(e.motion.windowID))
            SDL_GetWindowSize(win, &w, &h);
        mouse_hostmove(e.motion.xrel, e.motion.yrel, w, h);
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT ? 0
            : e.button.button == SDL_BUTTON_RIGHT  ? 1
            : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                   : -1;
        if (b >= 0)
            mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN);
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
        padadded(e.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        padremoved(e.cdevice.which);
        return;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        int slot = padslot(e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which);
        if (slot < 0)
            return;
        padaxes(slot);
        padbuttons();
        return;
    }
    default:
        return;
    }
}

} // namespace kova
