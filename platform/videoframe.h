// Inside the video platform: one captured frame and the window backend.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

union SDL_Event;

namespace kova {

// What the monitor shows: the visible pixels of the mode as stored in video
// memory (rows packed, width x bytes per pixel) and the DAC at capture time.
struct VIDEOFRAME {
    int width = 0, height = 0, bpp = 0;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 768> dac{};
    uint8_t pixelmask = 0xFF;
    uint32_t serial = 0; // refresh count at capture
    bool newpalette = false; // the DAC was loaded since the frame before
    // A flipped frame takes its picture from screen memory when it is first
    // looked at; one replaced before that never has it (under the card's
    // lock).
    bool gone = false;
    // The refresh (its serial) whose picture the pixels hold in full, 0 when
    // unknown; a later capture into the same buffer need only copy what
    // changed since (under the card's lock).
    uint32_t picture = 0;
};

// A captured frame is shared, never changed, between the card (the shown
// frame), the window thread and readers; the card reuses its buffer once
// nobody holds it.
using VIDEOFRAMEREF = std::shared_ptr<const VIDEOFRAME>;

// Expand a frame to 0x00RRGGBB rows at dst, pitch bytes apart, in one pass
// (palette expansion included).
void videoframe_convert(const VIDEOFRAME& f, uint32_t* dst, size_t pitch);
// Whether the conversion may use vector instructions (on by default); the
// previous setting. Off, every pixel goes through the plain tables.
bool videoframe_usevectors(bool on);
// The same into a packed picture.
void videoframe_toxrgb(const VIDEOFRAME& f, std::vector<uint32_t>& out);
// The window takes a frame: its picture from screen memory if the card has
// not taken it yet. False when the picture is gone (a later frame replaced
// this one first): the window waits for that one.
bool videoframe_settle(const VIDEOFRAMEREF& f);
// Let go of a frame taken from the card (under the card's lock, so that the
// next refresh sees when a buffer is free again). Leaves f empty.
void videoframe_release(VIDEOFRAMEREF& f);

// The window backend (an SDL2 window with its own thread, which owns every
// SDL video call and the event loop).
bool videosdl_open(); // 1 when the window could be opened
void videosdl_close();
// The window's thread ends (the window closed) and is joined: the program ends.
void videosdl_stop();
bool videosdl_isopen();
void videosdl_show(VIDEOFRAMEREF f);
struct VIDEOPLACEMENT;
int videosdl_capture(std::vector<uint32_t>& xrgb, int& width, int& height, int timeoutms,
                     VIDEOPLACEMENT* place = nullptr);
int videosdl_quitrequested();

// Other platform devices (keyboard, mouse, game controllers) receive the
// window's events here. Hooks run on the window thread, like hardware
// interrupts: they must only post to the interrupt machinery.
using VIDEOEVENTHOOK = void (*)(const SDL_Event& event);
void videosdl_addeventhook(VIDEOEVENTHOOK hook);
// As at start-up but for the window's thread: no event hooks, no quit asked,
// paced (tests).
void videosdl_reset();
// The display pacing as at start-up (on, no refresh due).
void videopacing_reset();

} // namespace kova
