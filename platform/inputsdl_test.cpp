// The window's events reach the keyboard controller and the mouse driver:
// events pushed into SDL's queue come out of port 60h and INT 33h. Runs in a
// child process like the window test, under xvfb or SDL's offscreen driver.
#include "platform/inputsdl.h"

#include <SDL2/SDL.h> // the test target has no SDL include path of its own
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/linmem.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "platform/windowchild.h"

namespace kova {

namespace {

std::mutex seenlock;
std::vector<uint8_t> seen;
void readerint9()
{
    uint8_t b = inp(0x60);
    std::lock_guard<std::mutex> lk(seenlock);
    seen.push_back(b);
    outp(0x20, 0x20);
}

template <class F>
bool waitfor(F f)
{
    for (int i = 0; i < 400; i++) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(InputSdl, WindowKeysAndButtonsBecomePcInput)
{
    WINDOWTEST_INCHILD("InputSdl.*");
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform_setmemory(8u << 20, 600u << 10);
    if (video_setbackend(VIDEOBACKEND::window) != VIDEOBACKEND::window)
        GTEST_SKIP() << "no window could be opened here";
    VIDEOREGS r{0x0013, 0, 0, 0, 0, 0, 0, 0};
    video_int10(r);
    video_refresh();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_EQ(video_windowcapture(px, w, h, 5000), 1); // the window runs its loop
    keyboard_reset();
    mouse_reset();
    mouse_setpresent(1);
    input_attach();
    platform_setvect(9, {readerint9, CODESELECTOR});

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_UP;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.type = SDL_KEYDOWN;
    SDL_PushEvent(&e);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&b);
    EXPECT_TRUE(waitfor([] {
        std::lock_guard<std::mutex> lk(seenlock);
        return seen.size() >= 5;
    }));
    {
        std::lock_guard<std::mutex> lk(seenlock);
        EXPECT_EQ(seen, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8, 0x1E}));
    }
    EXPECT_TRUE(waitfor([] {
        MOUSEREGS m{3, 0, 0, 0};
        mouse_int33(m);
        return m.bx == 2;
    }));
    // Losing the focus lets go of what was held.
    SDL_Event f{};
    f.type = SDL_WINDOWEVENT;
    f.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&f);
    EXPECT_TRUE(waitfor([] {
        std::lock_guard<std::mutex> lk(seenlock);
        return seen.size() >= 6;
    }));
    std::lock_guard<std::mutex> lk(seenlock);
    EXPECT_EQ(seen.back(), 0x9E);
    video_setbackend(VIDEOBACKEND::headless);
}

} // namespace

} // namespace kova
