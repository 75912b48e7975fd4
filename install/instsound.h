// The sound-card screen: the card list, autodetect and the test that plays
// the disc's music on the chosen card.
#pragma once
#include <cstdint>

namespace kova {

// Runs the screen: OK keeps the choice, Cancel returns to the detected card.
void getsndcard();
// The detected card becomes the choice (its list row selected).
void GetSndSettings();
// The card list with the row soundcard highlighted.
void drawcards();
// Plays the disc's music on DDrvType until a key, a click or its end; the
// error code of the test (0 played or nothing to play, -999 memory short,
// else the sound library's negative result).
int32_t INSTSOUND_test();
// The handle of the sound the last test played (-1 none).
extern int32_t INSTSOUND_handle;

// No test sound playing, as the program starts.
void INSTSOUND_reset();

} // namespace kova
