// The competitions' shared run loop (see comprun.h).
#include "competition/comprun.h"
#include "competition/season.h"
#include "frontend/shell.h"
#include "services/matchsetup.h"

namespace kova {

namespace {

// A state of the mode's own: the match or one of its screens.
COMPSTATE modestep(const COMPMODE& m, COMPSTATE state, int32_t* entry)
{
    if (state == m.play) {
        // The mode's art is released before the match, and the game type has to be set before the
        // match starts.
        m.freeart();
        matchsetup.gametype = m.gametype;
        shellhooks.SHELL_playmatch();
        m.aftermatch();
        *entry = m.hubentry;
        return COMPSTATE_HUB;
    }
    // A state found here shows its screen, then returns to the hub at the entry that belongs to
    // that screen.
    for (int32_t i = 0; i < m.screencount; i++) {
        if (m.screens[i].state == state) {
            m.screens[i].show();
            *entry = m.screens[i].entry;
            return COMPSTATE_HUB;
        }
    }
    return COMPSTATE_LEAVE;
}

} // namespace

// Runs the mode as a state machine until it leaves, always returning 0. Each pass first lets
// outside events override the state, then carries out one step.
int32_t COMP_run(const COMPMODE& m)
{
    COMPSTATE state = m.first;
    int32_t entry = m.hubentry;
    for (;;) {
        if (m.takeover && m.takeover()) {
            state = COMPSTATE_HUB;
        } else if (SHELL_resumetype == m.savekind) {
            m.load();
            state = COMPSTATE_HUB;
            // A loaded game opens the hub at its default entry, not at that of the last screen.
            entry = m.hubentry;
        } else if (SHELL_resumetype != -1) {
            state = COMPSTATE_LEAVE;
        }
        // Tested last, so quitting wins over a takeover or a resumed game.
        if (SHELL_quitrequest)
            state = COMPSTATE_LEAVE;
        switch (state) {
        case COMPSTATE_LEAVE:
            m.freeart();
            *m.current = nullptr;
            return 0;
        case COMPSTATE_SETUP1:
        case COMPSTATE_SETUP2: {
            *m.unsaved = 0;
            m.freeart();
            *m.current = nullptr;
            const int32_t r = seasonhooks.COMPSETUP_run(m.setupkind, m.league, m.numhumans, m.humans,
                                                        m.setupstart[state == COMPSTATE_SETUP1 ? 0 : 1]);
            // Any set-up result other than 1 leaves the mode.
            state = r == 1 ? COMPSTATE_HUB : COMPSTATE_LEAVE;
            entry = m.hubentry;
            break;
        }
        case COMPSTATE_HUB:
            state = static_cast<COMPSTATE>(m.hub(entry));
            // A screen's entry serves for one hub visit only.
            entry = m.hubentry;
            break;
        default:
            state = modestep(m, state, &entry);
            break;
        }
    }
}

} // namespace kova
