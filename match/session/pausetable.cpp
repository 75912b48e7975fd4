// The in-match screens by number, one line a screen. A screen whose module
// is not there yet is a stand-in that closes the menu as soon as it opens.
#include "match/session/pause.h"
#include "match/session/pausechat.h"
#include "match/session/pausectl.h"
#include "match/session/pausemain.h"
#include "match/session/pausestats.h"

namespace kova {

namespace {
void pausetable_closeatonce() { PAUSE_setscreen(0); }
constexpr MENUSCREEN standin{pausetable_closeatonce, nullptr, nullptr};
} // namespace

const std::array<MENUSCREEN, PAUSE_SCREENS> pausescreens = {{
    {nullptr, nullptr, nullptr}, // 0 no menu
    {PAUSE_mainlistinit, PAUSE_mainlisttick, PAUSE_mainlistdraw}, // 1 main list
    {PAUSE_leaveinit, PAUSE_leavetick, PAUSE_leavedraw}, // 2 leave the match
    {PAUSE_quitinit, PAUSE_leavetick, PAUSE_leavedraw}, // 3 leave the game
    standin, // 4 settings, first set
    standin, // 5 settings, second set
    standin, // 6 settings, third set
    standin, // 7 practice set-up, step 1
    standin, // 8 practice set-up, step 2
    standin, // 9 practice set-up, step 3
    {PAUSE_controllersinit, PAUSE_controllerstick, PAUSE_controllersdraw}, // 10 controller assignment
    standin, // 11 replay and free camera
    {PAUSE_chartinit, PAUSE_statstick, PAUSE_statsdraw}, // 12 statistics chart
    {PAUSE_goalsinit, PAUSE_statstick, PAUSE_statsdraw}, // 13 team sheet, first
    {PAUSE_practiceloginit, PAUSE_statstick, PAUSE_statsdraw}, // 14 practice statistics
    {PAUSE_bookingsinit, PAUSE_statstick, PAUSE_statsdraw}, // 15 team sheet, second
    {PAUSE_machinesinit, PAUSE_statstick, PAUSE_statsdraw}, // 16 network statistics
    {PAUSE_chatinit, PAUSE_chattick, PAUSE_chatdraw}, // 17 chat
    standin, // 18 team tactics
    standin, // 19 line-up and substitutions
    standin, // 20 camera
    {PAUSE_changedrillinit, PAUSE_practiceconfirmtick, PAUSE_practiceconfirmdraw}, // 21 change drill
    {PAUSE_restartdrillinit, PAUSE_practiceconfirmtick, PAUSE_practiceconfirmdraw}, // 22 restart drill
    {PAUSE_restartinit, PAUSE_practiceconfirmtick, PAUSE_practiceconfirmdraw}, // 23 restart practice
    standin, // 24 practice briefing and result
    standin, // 25 practice records
    standin, // 26 record name entry
    standin, // 27 end-of-match choice
}};

} // namespace kova
