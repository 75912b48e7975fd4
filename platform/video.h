// The display adapter: a VGA card with VESA BIOS extensions and its monitor.
//
// The card offers the standard VGA modes (text mode 3, mode 12h, mode 13h at
// A0000h) and the VESA modes of the library's mode list, each with a linear
// frame buffer (and, for the same modes, a 64 KB bank window at A0000h). The
// DAC palette sits behind ports 3C6h-3C9h, the input status register (with
// the vertical retrace bit) behind 3DAh. The BIOS keeps its video values in
// the BIOS data area (410h, 449h, 44Ah, 44Ch, 450h, 460h, 484h, 485h) and the
// text screen at B8000h, all in the machine's conventional memory.
//
// The monitor is one of two backends, chosen by the environment variable
// KOVA_VIDEO ("window" or "headless"); without it the window is used when a
// display is available (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER set),
// else headless. The monitor shows what video_refresh() last captured: the
// library calls it where a frame is complete (page flip, zone copy, palette
// load, display start), and the platform itself at the display's rate while
// the program waits (video_idle).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova {

// Registers of a real-mode INT 10h call. cflag is the carry flag on return.
struct VIDEOREGS {
    uint16_t ax, bx, cx, dx, si, di, es;
    uint16_t cflag;
};

// The video BIOS, reached through the DPMI real-mode interrupt service.
// Buffers (ES:DI) lie in conventional memory.
void video_int10(VIDEOREGS& r);

// DPMI function 0800h: a physical range of the frame buffer as a host
// address, or null when the range is not video memory.
void* dpmi_mapphysical(uint32_t physical, uint32_t size);
constexpr uint32_t VIDEO_LFBBASE = 0xE0000000u;
constexpr uint32_t VIDEO_MEMSIZE = 16u << 20;

// Connect the card to the port space (again after platform_resetcpu).
void video_attach();

// The card's power-on state: text mode 3 (80 x 25), BIOS data area filled,
// DAC cleared, video memory zeroed, linear frame buffers offered, the window
// (if open) closed. Tests call it first.
void video_reset();

// Whether the VESA modes offer a linear frame buffer (default 1). With 0 the
// library has to use the bank window (tests of the banked paths).
void video_setlinear(int on);

// Whether the card has the VESA BIOS extensions at all (default 1).
void video_setvesa(int on);

// VESA window B: with 1 the card has two bank windows set together.
void video_setwindowb(int on);

// Count of BIOS bank selections (INT 10h AX=4F05h) since the reset.
uint32_t video_bankselects();

enum class VIDEOBACKEND { headless, window };
// The backend in use; the first call decides it from the environment.
VIDEOBACKEND video_backend();
// Choose the backend; choosing the window may fail (no display): it then
// returns headless.
VIDEOBACKEND video_setbackend(VIDEOBACKEND b);
// 1 (the default): at most 70 pictures a second are shown, the card's
// refresh, in the window and headless alike, holding back a program that
// presents sooner, as a synchronised display would, so that a loop that draws
// and flips waits there instead of spinning a core; only in real time (the
// interrupt thread runs).
// 0: every picture is shown at once and the program runs flat out (a host on
// a virtual clock of its own).
void video_setpacing(int on);

// Mode state as the card sees it.
struct VIDEOMODE {
    int mode; // BIOS or VESA mode number (without the flag bits)
    int width, height, bpp, pitch;
    int text; // 1 in a text mode
    int linear; // 1 when set with the linear frame buffer
};
VIDEOMODE video_mode();

// The frame is complete: capture the visible picture and the palette for the
// monitor.
void video_refresh();
// A rectangle of the visible picture, in pixels from its top-left corner.
struct VIDEORECT {
    int x, y, width, height;
};
// The frame is complete, and since the last refresh the visible picture has
// changed only inside these rectangles of the screen memory at `screen`
// (rows `pitch` bytes apart; no rectangles: not at all), as a zone flip
// knows. The window then takes only
// those pixels (and what changed since the picture it reuses was taken);
// anything it cannot vouch for (another mode, display start or screen, a
// banked mode) it takes whole, as video_refresh does.
void video_refreshrects(const uint8_t* screen, size_t pitch, const VIDEORECT* rects, int count);
// Rows of a page: `rows` rows from row `y`.
struct VIDEOROWS {
    int y, rows;
};
// A whole page flipped in one pass: `rows` rows of `rowbytes` at `page`,
// `pitch` bytes apart, copied into video memory at `screen` (`screenpitch`
// apart) and captured as the refresh would capture them. Only a linear VESA
// mode whose visible picture is exactly that (starts at `screen`, same row
// size, pitch and height) takes it; otherwise it does nothing and returns 0.
// With `bands`, only their rows are copied (the caller knows the others are
// on the screen already); the picture is captured whole all the same.
int video_flip(const uint8_t* page, size_t pitch, uint8_t* screen, size_t screenpitch, size_t rowbytes, int rows,
               const VIDEOROWS* bands = nullptr, int count = 0);
// Number of refreshes since the reset.
uint32_t video_framecount();
// The monitor's own scan: the platform's waiting points (platform_idle) call
// it, and it refreshes when a display period (1/70 s) has passed or the DAC
// changed, so whatever is drawn on the visible page shows while a program
// waits, as on the PC, where video memory is the picture.
void video_idle();

// The shown frame (the last refresh) as 0x00RRGGBB pixels, top row first.
// Returns 0 and an empty picture in a text mode or before the first refresh.
int video_shown(std::vector<uint32_t>& xrgb, int& width, int& height);
// Save the shown frame as an 8-bit RGB PNG (written whole to a temporary name,
// then renamed). Returns 1 on success.
int video_savepng(const char* path);
// Write any 0x00RRGGBB picture as a PNG the same way.
int video_writepng(const char* path, const uint32_t* xrgb, int width, int height);

// Window backend: read back what the window last presented (its output size),
// waiting up to timeoutms for the next presentation. Returns 0 when no window
// is open or nothing was presented in time.
int video_windowcapture(std::vector<uint32_t>& xrgb, int& width, int& height, int timeoutms);
// Where the window stood on its display at that presentation.
struct VIDEOPLACEMENT {
    int x, y, width, height;
    int displayx, displayy, displaywidth, displayheight;
};
int video_windowcapture(std::vector<uint32_t>& xrgb, int& width, int& height, int timeoutms, VIDEOPLACEMENT& place);
// 1 once the user closed the window.
int video_quitrequested();

} // namespace kova
