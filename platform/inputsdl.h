// Inside the input platform: the SDL window's events turned into keyboard
// bytes, mouse motion and game-port sticks. Runs on the window's thread.
#pragma once

union SDL_Event;

namespace kova {

void inputsdl_event(const SDL_Event& event);

} // namespace kova
