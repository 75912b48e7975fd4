// The in-match screens by number, one line a screen.
#include "session/pause.h"
#include "session/pausebest.h"
#include "session/pausecamera.h"
#include "session/pausechat.h"
#include "session/pausectl.h"
#include "session/pauseend.h"
#include "session/pauselineup.h"
#include "session/pausemain.h"
#include "session/pausepractice.h"
#include "session/pausereplay.h"
#include "session/pausesettings.h"
#include "session/pausestats.h"
#include "session/pausetactics.h"

namespace kova {

const std::array<MENUSCREEN, PAUSE_SCREENS> pausescreens = {{
    {nullptr, nullptr, nullptr}, // 0 no menu
    {PAUSE_mainlistinit, PAUSE_mainlisttick, PAUSE_mainlistdraw}, // 1 main list
    {PAUSE_leaveinit, PAUSE_leavetick, PAUSE_leavedraw}, // 2 leave the match
    {PAUSE_quitinit, PAUSE_leavetick, PAUSE_leavedraw}, // 3 leave the game
    {PAUSE_matchsettingsinit, PAUSE_settingstick, PAUSE_settingsdraw}, // 4 settings, first set
    {PAUSE_settingsinit, PAUSE_settingstick, PAUSE_settingsdraw}, // 5 settings, second set
    {PAUSE_practicesettingsinit, PAUSE_settingstick, PAUSE_settingsdraw}, // 6 settings, third set
    {PAUSE_setpieceinit, PAUSE_setpiecetick, PAUSE_practicesetupdraw}, // 7 practice set-up, step 1
    {PAUSE_drillinit, PAUSE_drilltick, PAUSE_practicesetupdraw}, // 8 practice set-up, step 2
    {PAUSE_variantinit, PAUSE_varianttick, PAUSE_practicesetupdraw}, // 9 practice set-up, step 3
    {PAUSE_controllersinit, PAUSE_controllerstick, PAUSE_controllersdraw}, // 10 controller assignment
    {PAUSE_replayinit, PAUSE_replaytick, PAUSE_replaydraw}, // 11 replay and free camera
    {PAUSE_chartinit, PAUSE_statstick, PAUSE_statsdraw}, // 12 statistics chart
    {PAUSE_goalsinit, PAUSE_statstick, PAUSE_statsdraw}, // 13 team sheet, first
    {PAUSE_practiceloginit, PAUSE_statstick, PAUSE_statsdraw}, // 14 practice statistics
    {PAUSE_bookingsinit, PAUSE_statstick, PAUSE_statsdraw}, // 15 team sheet, second
    {PAUSE_machinesinit, PAUSE_statstick, PAUSE_statsdraw}, // 16 network statistics
    {PAUSE_chatinit, PAUSE_chattick, PAUSE_chatdraw}, // 17 chat
    {PAUSE_tacticsinit, PAUSE_tacticstick, PAUSE_tacticsdraw}, // 18 team tactics
    {PAUSE_lineupinit, PAUSE_lineuptick, PAUSE_lineupdraw}, // 19 line-up and substitutions
    {PAUSE_camerainit, PAUSE_cameratick, PAUSE_cameradraw}, // 20 camera
    {PAUSE_changedrillinit, PAUSE_practiceconfirmtick, PAUSE_practiceconfirmdraw}, // 21 change drill
    {PAUSE_restartdrillinit, PAUSE_practiceconfirmtick, PAUSE_practiceconfirmdraw}, // 22 restart drill
    {PAUSE_restartinit, PAUSE_practiceconfirmtick, PAUSE_practiceconfirmdraw}, // 23 restart practice
    {PAUSE_briefinginit, PAUSE_briefingtick, PAUSE_briefingdraw}, // 24 practice briefing and result
    {PAUSE_recordsinit, PAUSE_recordstick, PAUSE_recordsdraw}, // 25 practice records
    {PAUSE_nameentryinit, PAUSE_nameentrytick, PAUSE_recordsdraw}, // 26 record name entry
    {PAUSE_endinit, PAUSE_endtick, PAUSE_enddraw}, // 27 end-of-match choice
}};

} // namespace kova
