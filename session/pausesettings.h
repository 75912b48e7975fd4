// Settings screens of the in-match menu: the match settings at the start of a
// match (screen 4), the settings reachable from the main list (5) and those
// of a practice session (6). One builder, tick and draw for the three.
#pragma once
#include <array>
#include <cstdint>

namespace kova {

constexpr int32_t SETTINGS_MAXITEMS = 14;

struct SETTINGSSCREEN {
    int32_t variant; // 0, 1, 2 for screens 4, 5, 6
    int32_t count;
    std::array<int32_t, SETTINGS_MAXITEMS> options;
    std::array<const char*, SETTINGS_MAXITEMS> names;
    std::array<const char*, SETTINGS_MAXITEMS> values;
};
extern SETTINGSSCREEN settingsscreen;

// 1 when the option changes on every machine of a linked game (else only on
// the machine that owns the menu).
int32_t PAUSE_settingsshared(int32_t option);
void PAUSE_buildsettings(int32_t variant);

void PAUSE_matchsettingsinit(); // screen 4
void PAUSE_settingsinit(); // screen 5
void PAUSE_practicesettingsinit(); // screen 6
void PAUSE_settingstick();
void PAUSE_settingsdraw();

// Puts the settings screen back as the program starts.
void PAUSE_resetsettings();

} // namespace kova
