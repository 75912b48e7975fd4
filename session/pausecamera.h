// Camera screen of the in-match menu (screen 20): the camera used during
// play, chosen from camera modes 0-7 (indoors 0, 2, 6 and 7). Only the
// machine that owns the menu changes its camera.
#pragma once
#include <array>
#include <cstdint>

namespace kova {

struct CAMERASCREEN {
    int32_t count;
    std::array<const char*, 8> names;
    std::array<int32_t, 8> modes;
    int32_t widest; // pixels
};
extern CAMERASCREEN camerascreen;

// Choose camera mode m as the screen does on the owner's machine.
void PAUSE_choosecamera(int32_t mode);

void PAUSE_camerainit();
void PAUSE_cameratick();
void PAUSE_cameradraw();

// Puts the camera screen back as the program starts.
void PAUSE_resetcamera();

} // namespace kova
