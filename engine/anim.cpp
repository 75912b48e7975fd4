#include "engine/anim.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "lib/gfx/trig.h"
#include "lib/sys/memman.h"
#include "engine/ball.h"
#include "engine/hooks.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/player.h"
#include "engine/referee.h"
#include "engine/stats.h"

namespace kova {

ANIMSET animsets[ANIM_SETS];

const int16_t LOCOSET[5][9] = {
    {0, 23, 34, 41, 50, 25, 35, 26, 27}, {17, 23, 34, 41, 50, 25, 35, 31, 32}, {16, 33, 33, 33, 33, 33, 33, 33, 33},
    {1, 24, 34, 41, 50, 30, 35, 28, 29}, {12, 23, 34, 41, 50, 25, 35, 26, 27},
};

namespace {

struct SETDEF {
    const char* motion;
    int16_t then;
    uint8_t flags;
};

constexpr SETDEF SETDEFS[ANIM_SETS] = {
    {"rvsd1a", 0, 39},   {"nwma09", 1, 39},   {"rmsl0b", 0, 39},   {"rmsr03", 0, 39},   {"rmsl01", 0, 39},
    {"rmsl03", 0, 39},   {"rmsl06", 0, 39},   {"rmsl04", 0, 39},   {"rmsl02", 0, 39},   {"rmsl05", 0, 39},
    {"rmsd2a", 26, 38},  {"rmsd3a", 27, 38},  {"rmgr01", 13, 39},  {"rmgr1a", 13, 39},  {"rmgr1b", 0, 32},
    {"rvsd1a", 15, 39},  {"rmgs00", 16, 39},  {"rgre01", 17, 39},  {"gmmo02", 16, 37},  {"nwma01", 1, 32},
    {"nwma1a", 15, 32},  {"gmre01", 17, 32},  {"gmre02", 0, 32},   {"bmwa01", 23, 7},   {"nwma04", 1, 7},
    {"bmbp01", 25, 7},   {"rmsd02", 26, 7},   {"rmsd03", 27, 7},   {"rgss01", 28, 7},   {"rgss02", 29, 7},
    {"nwma05", 1, 7},    {"rgss01", 31, 7},   {"rgss02", 32, 7},   {"gmba02", 33, 7},   {"bmjg01", 34, 7},
    {"bmbp01", 35, 7},   {"imcr01", 34, 32},  {"imcr02", 34, 32},  {"imfk03", 34, 32},  {"imfk04", 34, 32},
    {"bmlw02", 40, 7},   {"bmru1e", 41, 7},   {"runs01", 42, 7},   {"runs02", 43, 7},   {"runs03", 44, 7},
    {"runs04", 45, 7},   {"runs05", 46, 7},   {"runs06", 47, 7},   {"cmvr01", 34, 6},   {"cmtr03", 49, 6},
    {"bmsp01", 50, 7},   {"rmsr10", 41, 48},  {"rmsr11", 41, 48},  {"bmtu02", 41, 48},  {"bmru11", 41, 48},
    {"bmru12", 41, 48},  {"bmfk3a", 41, 48},  {"bmru10", 34, 16},  {"bmhe05", 0, 32},   {"bmhe07", 0, 32},
    {"bmhs1a", 0, 32},   {"dmdh02", 108, 0},  {"rvti01", 0, 32},   {"rvpa01", 0, 0},    {"rvpa03", 0, 0},
    {"rvki01", 0, 0},    {"rvki03", 0, 0},    {"rvki02", 0, 0},    {"rvki04", 0, 0},    {"rvki05", 0, 0},
    {"rvki06", 0, 0},    {"bmbh01", 34, 0},   {"kmby01", 110, 48}, {"bmrk1a", 34, 0},   {"kmvl4a", 0, 48},
    {"kmvl3a", 0, 48},   {"gmth01", 15, 0},   {"gmth03", 15, 0},   {"gmth02", 15, 0},   {"gmki01", 15, 0},
    {"gmlk01", 15, 16},  {"kmfk5a", 34, 0},   {"kmfk6a", 34, 0},   {"kmkb01", 34, 0},   {"kmkb02", 34, 0},
    {"bmju3a", 86, 0},   {"bmju3b", 0, 0},    {"rvtt1a", 0, 0},    {"rvtt02", 0, 0},    {"rvtp01", 0, 0},
    {"rvtp02", 0, 0},    {"dmst1c", 0, 16},   {"rvct1a", 0, 32},   {"rveb01", 41, 0},   {"rveb02", 41, 0},
    {"rvsm1a", 41, 0},   {"kmfk03", 108, 16}, {"kmfk04", 108, 16}, {"bmlt1a", 0, 32},   {"bmlt2a", 0, 32},
    {"dmfa04", 108, 0},  {"dmfa03", 108, 0},  {"dmfb02", 110, 32}, {"rvia01", 103, 32}, {"rvia02", 103, 32},
    {"rvia03", 110, 32}, {"rmgu01", 0, 32},   {"rvgu01", 0, 32},   {"rmgu02", 0, 32},   {"rvgu02", 0, 32},
    {"rmgu03", 0, 32},   {"gmtu01", 114, 32}, {"gmtu02", 114, 32}, {"gmly01", 114, 32}, {"gmgu01", 16, 32},
    {"gmtu03", 108, 32}, {"gmtu04", 108, 32}, {"rggu01", 17, 48},  {"rggu02", 17, 48},  {"cmkn01", 106, 0},
    {"cmtw01", 34, 0},   {"cdvp01", 34, 0},   {"cmbs01", 108, 0},  {"rmar02", 0, 32},   {"rmar04", 0, 32},
    {"cmvs01", 34, 0},   {"cmsk01", 34, 0},   {"cmsa02", 0, 0},    {"cmkw01", 0, 0},    {"cmfb01", 110, 32},
    {"cmae01", 34, 0},   {"rmar01", 0, 32},   {"gmfa01", 106, 32}, {"gmpg01", 108, 32}, {"rgcm01", 16, 32},
    {"cmjl00", 34, 32},  {"jlcm02", 34, 32},  {"jlcm3a", 34, 32},  {"jlcm4a", 34, 0},   {"jlcm05", 34, 0},
    {"jlcm06", 0, 32},   {"cmdf01", 34, 32},  {"imjb02", 0, 32},   {"imjp01", 0, 32},   {"rmfh01", 0, 32},
    {"rvgh01", 16, 32},  {"gmgc01", 16, 32},  {"gmgc02", 16, 32},  {"gmgc03", 16, 32},  {"gmdi01", 111, 16},
    {"gmdi05", 112, 16}, {"gmsc07", 113, 16}, {"gmsc08", 113, 16}, {"gmdi03", 111, 16}, {"gmdi07", 112, 16},
    {"gmpu01", 15, 32},  {"gmpu02", 115, 16}, {"gmpu03", 116, 16}, {"gmki02", 17, 32},  {"gmki03", 17, 32},
    {"gmcs01", 16, 32},  {"gmcs02", 16, 32},  {"gmsc11", 114, 32}, {"rgsw01", 17, 0},   {"rgsw02", 17, 0},
    {"rgrh01", 17, 0},   {"rgrh02", 17, 0},   {"omcd1a", 168, 0},  {"omcd01", 168, 32}, {"omcd1b", 0, 32},
    {"omca4a", 171, 0},  {"omca04", 171, 32}, {"omca4d", 0, 32},   {"imlu01", 0, 0},    {"omca4c", 171, 32},
    {"omca4b", 174, 32}, {"kmki08", 41, 0},   {"kmki07", 41, 0},   {"kmpa08", 41, 0},   {"kmpa07", 41, 0},
    {"dmst01", 110, 0},  {"bmti1a", 0, 32},   {"nwck01", 0, 16},   {"nwck02", 0, 16},   {"kmki01", 0, 0},
    {"kmki02", 0, 0},    {"bmhe01", 0, 32},   {"bmhe03", 0, 32},   {"rmbg1a", 41, 32},  {"bmfp01", 41, 32},
    {"gmch01", 17, 32},  {"gmch02", 17, 32},  {"gmba01", 17, 32},  {"gmpp01", 17, 32},  {"rmgr02", 13, 32},
    {"rmgr03", 13, 32},  {"rmgr04", 13, 32},  {"bmju02", 0, 48},   {"kmby02", 110, 32}, {"rvct01", 0, 32},
    {"dmdh01", 108, 0},  {"kmvl4a", 0, 48},   {"kmvl3a", 0, 48},   {"rvia04", 106, 32}, {"gmmo1a", 15, 32},
    {"nmwa10", 1, 32},   {"cmbc01", 0, 0},
};

// Event lists: one event of 64 for most sets; the striking and falling sets
// wait, then cue a sound.
constexpr ANIMEVENT DEFAULTEVENTS[1] = {{64, 0}};
struct CUEDEF {
    int16_t set;
    uint16_t wait;
};
constexpr CUEDEF CUEDEFS[] = {
    {61, 640},  {72, 640},  {152, 640}, {153, 640}, {154, 640}, {157, 640}, {96, 768},  {97, 768},
    {156, 768}, {100, 384}, {102, 512}, {149, 448}, {150, 448}, {200, 448}, {151, 704}, {198, 896},
};

// Running gaits by speed band: ahead, behind, one side, the other side.
constexpr uint8_t GAITS[4][16] = {
    {0, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4},
    {0, 5, 5, 6, 6, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {0, 7, 7, 7, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {0, 8, 8, 8, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
};

// A player's own run, by his last match attribute.
constexpr uint8_t RUNSTYLES[30] = {41, 41, 41, 47, 47, 47, 42, 42, 42, 46, 46, 46, 45, 45, 45,
                                   44, 44, 44, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43};

// The module's state; the reset puts it back as a whole.
struct ANIMSTATE {
    ANIMEVENT cueevents[sizeof CUEDEFS / sizeof CUEDEFS[0]][2]; // the sets' cue events, bound with them
    void* ownedfile; // the file this layer loaded, or null when the host's
    MOVER* tickmover; // the figure being ticked, for the frame callback
    int32_t followdepth; // follow-ups started inside one another's callbacks
};
ANIMSTATE st;

bool runningset(int32_t n)
{
    return (n >= 0 && n <= 18) || n == 23 || n == 34 || n == 40 || n == 41 || n == 48 || n == 49 || n == 125 ||
        n == 130;
}

// The player whose mover this is, or null (the referee).
MATCHPLAYER* playerof(const MOVER* m)
{
    // Every player's mover lies at the same offset in his record, and no
    // other mover lies among the records: the record is the one that holds
    // it, without a search or a division (the referee's is elsewhere).
    const uintptr_t offset = reinterpret_cast<uintptr_t>(m) - reinterpret_cast<uintptr_t>(&matchplayers[0].mover);
    // Past the last player (or before the first, wrapped) is no player's.
    if (offset >= sizeof matchplayers)
        return nullptr;
    return reinterpret_cast<MATCHPLAYER*>(reinterpret_cast<uintptr_t>(matchplayers) + offset);
}

void seteventof(ANIMCTRL* c, int32_t e)
{
    const ANIMSET* s = c->set;
    if (e < 0)
        e = s->lastevent;
    else if (e > s->lastevent)
        e = 0;
    c->event = e;
    c->eventptr = &s->events[e];
    c->eventwait = c->eventptr->wait;
    c->cues = c->eventptr->cue;
}

// Rates by recorded and actual speed (a pure function of the two: nothing
// to reset).
struct RATEMEMO {
    int32_t recorded = 0;
    int32_t speed = 0;
    int32_t rate = 0;
};
std::array<RATEMEMO, 64> ratememo;

// The travel of the previous frame becomes this step's push; this frame's
// root is kept for the next.
void rootmotion(ANIMCTRL* c, const MOSTATE* s)
{
    MOVER* m = c->mover;
    if (!m || !c->motions)
        return;
    int32_t face, dir, dist, height;
    MOTION_root(c->motions, &face, &dir, &dist, &height);
    // A frame without travel (a figure standing) adds nothing.
    if (const int32_t d = m->rootdistance << 8; d != 0) {
        int32_t sn, cs;
        SIMMATH_sincos(m->rootdirection, &sn, &cs);
        m->push[0] = int32_t(uint32_t(m->push[0]) + uint32_t(fixmul(sn, d)));
        m->push[1] = int32_t(uint32_t(m->push[1]) + uint32_t(fixmul(cs, d)));
    }
    m->rootfacing = face;
    m->rootdirection = dir;
    m->rootdistance = dist;
    m->rootheight = height << 8;
    // An idle figure's animation position must not drift away from it.
    if (s->frame == 0 && m->velocity.length < 8 && s->loops > 3 && !(s->blendflags & BLEND_RAMPS)) {
        m->animpos = m->pos;
        m->animposfrac = m->posfrac;
    }
}

// A frame of ball contact: the kick at its frame, the ball held to the foot
// before it. Out of line: few frames touch the ball.
[[gnu::noinline]] void ballcontact(const MOSTATE* s, MOVER* m)
{
    const MOTIONREC* mo = s->motion;
    if (s->frame == mo->kickframe) {
        MOVE_endkick();
    } else if (mo->kickframe > mo->firstcontact && s->frame >= mo->firstcontact && s->frame < mo->kickframe) {
        SIMPOINT at;
        if (MOTION_predict(s, nullptr, -1, m->rootfacing, &m->pos, &at, nullptr) >= 0)
            BALL_contactpos(&at);
    }
}

} // namespace

void ANIM_reset() { st = {}; }

void ANIM_bindsets()
{
    const MOTIONFILE* file = MOTION_current();
    for (int n = 0; n < ANIM_SETS; ++n) {
        ANIMSET& s = animsets[n];
        const SETDEF& d = SETDEFS[n];
        s = ANIMSET{};
        s.id = int16_t(n);
        s.then = d.then;
        std::strncpy(s.motion, d.motion, sizeof s.motion - 1);
        s.flags = d.flags;
        s.events = DEFAULTEVENTS;
        s.lastevent = 0;
        for (size_t k = 0; k < sizeof CUEDEFS / sizeof CUEDEFS[0]; ++k)
            if (CUEDEFS[k].set == n) {
                st.cueevents[k][0] = {CUEDEFS[k].wait, 0};
                st.cueevents[k][1] = {16, 1};
                s.events = st.cueevents[k];
                s.lastevent = 1;
            }
        const MOTIONREC* m = MOTION_find(file, d.motion);
        if (!m) {
            m = file && !file->motions.empty() ? &file->motions[0] : nullptr;
            s.flags |= SET_UNBOUND;
        }
        s.bound = m;
        if (n >= 51 && n <= 57) {
            s.startblend = s.followblend = 2;
            continue;
        }
        int32_t f = m ? m->frames : 0;
        int32_t start = f / 2;
        s.startblend = uint8_t(start < 2 ? 2 : start > 4 ? 4 : start);
        int32_t follow = f / 2 < 8 ? f / 2 : 8;
        if (m && m->kickframe >= 0 && m->kickframe < f && f - m->kickframe - 1 < follow)
            follow = f - m->kickframe - 1;
        s.followblend = uint8_t(follow < 2 ? 2 : follow);
    }
}

void ANIM_init(const void* motiondata)
{
    if (st.ownedfile) {
        purgememadr(st.ownedfile);
        st.ownedfile = nullptr;
    }
    MOTION_initpool(MOTION_POOLSIZE, 0);
    if (motiondata)
        MOTION_relocate(motiondata);
    else
        st.ownedfile = MOTION_load("anim.mo");
    motionrequest = MOTIONREQ{};
    st.tickmover = nullptr;
    st.followdepth = 0;
    ANIM_bindsets();
}

void ANIM_free()
{
    MOTION_freepool();
    if (st.ownedfile) {
        purgememadr(st.ownedfile);
        st.ownedfile = nullptr;
    }
    MOTION_setclock(0);
    for (ANIMSET& s : animsets)
        s.bound = nullptr;
}

void ANIM_advanceclock(int32_t amount) { MOTION_addclock(amount); }

int32_t ANIM_current(const ANIMCTRL* c) { return c && c->set ? c->set->id : -1; }

void ANIM_play(ANIMCTRL* c, int32_t set, int32_t startevent) { ANIM_start(c, set, startevent, 0); }

void ANIM_start(ANIMCTRL* c, int32_t n, int32_t startevent, int32_t followup)
{
    if (uint32_t(n) > uint32_t(ANIM_SETS - 1))
        n = ANIM_SETS - 1;
    const ANIMSET* set = &animsets[n];
    if (c->set == set)
        return;
    const ANIMSET* prev = c->set;
    c->set = set;
    MOVER* m = c->mover;
    if (m)
        m->anim = c;
    c->ctrlflags = (set->flags & SET_MAYTURN) | ((set->flags & SET_RECHOOSE) << 2) |
        ((set->flags & SET_VELOCITY) << 1) | (runningset(n) ? AC_RUNNING : 0);
    seteventof(c, startevent);
    c->eventtime = 0;
    const MOTIONREC* motion = set->bound;
    if (!motion)
        return;
    MOTIONREQ& r = motionrequest;
    r = MOTIONREQ{};
    r.setid = n;
    r.owner = c;
    r.motion = motion;
    r.flags = (motion->flags & MOTION_LOOPS) ? REQ_LOOPS : 0;
    r.startframe = 0;
    r.rate = MOTION_ONE;
    r.callback = ANIM_onframe;
    int32_t heading = m ? m->heading : 0;
    r.angle = heading;
    if (followup && m && ((prev && (prev->flags & SET_KEEPFACING)) || (motion->speed >> 16) < 70)) {
        m->heading = SIMMATH_wrapangle(m->rootfacing);
        r.angle = m->heading;
        r.flags |= REQ_FROMFACING;
    }
    // The request is copied: a callback may start another set meanwhile.
    MOTIONREQ req = r;
    if (!c->motions)
        MOTION_start(&c->motions, &req);
    else
        MOTION_blend(&c->motions, &req, followup ? set->followblend : set->startblend);
}

void ANIM_tick(ANIMCTRL* c, MOVER* m)
{
    // 1. Sound cues of the current event (a byte of 1: most events have none).
    if (c->cues & 0x0101)
        for (int b = 0; b < 2; ++b)
            if (((c->cues >> (8 * b)) & 0xFF) == 1) {
                MATCH_playeffect(SFX(SFX_STEP + (SIMMATH_random() & 3)), &m->pos);
                c->cues &= ~(0xFF << (8 * b));
            }
    // 2.
    st.tickmover = m;
    if ((c->ctrlflags & AC_MAYTURN) && c->motions)
        MOTION_setangle(c->motions, m->heading);
    // 3.
    MOTION_advancelist(&c->motions);
    st.tickmover = nullptr;
    // 4. Events.
    if (c->set) {
        if (c->eventtime >= c->eventwait) {
            c->eventtime -= c->eventwait;
            if (c->event < c->set->lastevent)
                seteventof(c, c->event + 1);
        }
        c->eventtime += 16 * matchclock.steps;
    }
}

void ANIM_onframe(MOSTATE* s)
{
    ANIMCTRL* c = s->owner;
    if (!c)
        return;
    MOVER* m = c->mover;
    const MOTIONREC* mo = s->motion;
    // 1. Ball contact.
    SIMPOINT contact;
    if (m && s->frame < mo->frames && MOTION_framecontact(mo, s->framedata, &contact))
        ballcontact(s, m);
    // 2.
    if (s->blendflags & BLEND_FADING)
        return;
    // 3. Running animations follow the figure's speed and turn.
    if (m && st.tickmover == m && !(s->blendflags & BLEND_RAMPS)) {
        if (c->ctrlflags & AC_RECHOOSE) {
            int32_t n = ANIM_chooselocomotion(m);
            if (n != ANIM_current(c))
                ANIM_start(c, n, c->event + 1, 0);
            if (s->blendflags & BLEND_FADING)
                return;
        }
        ANIM_setrate(m);
    }
    // 4. Root motion, or the follow-up near the end.
    if (s->setid < 0 || s->setid >= ANIM_SETS)
        return;
    const ANIMSET& set = animsets[s->setid];
    mo = s->motion;
    bool done = s->playflags & PLAY_DONE;
    if (!done && ((mo->flags & MOTION_LOOPS) || mo->frames - s->frame > set.followblend)) {
        rootmotion(c, s);
    } else if (st.followdepth < 4) {
        // Depth-limited: motions of a frame or two cannot chain for ever.
        st.followdepth += 1;
        ANIM_start(c, set.then, c->event, 1);
        st.followdepth -= 1;
    }
}

int32_t ANIM_chooselocomotion(MOVER* m)
{
    MATCHPLAYER* p = playerof(m);
    ANIMCTRL* c = m->anim;
    int32_t current = ANIM_current(c);
    if (p && p->state == PS::fallen && current >= 0)
        return current;
    int32_t speed = m->velocity.length;
    // Whole units of speed up to 15, at least 1 when moving at all.
    const int32_t band = speed <= 0 ? 0 : speed < 65536 ? 1 : speed >= (15 << 16) ? 15 : speed >> 16;
    int32_t turn = SIMMATH_wrapangle(m->wantheading - m->heading);
    int32_t table = turn > -128 && turn < 128 ? 0 : turn > 384 || turn < -384 ? 1 : turn > 0 ? 2 : 3;
    int32_t gait = GAITS[table][band];
    // 4. How the figure runs: with the ball, closing down, in a wall, a keeper at the ready.
    // Gathered here and stored once: a byte stored through the mover could
    // be any record's, and everything read after it would be read again.
    // The style goes with the flags: the ready keeper's, then the ball's,
    // closing down's and the wall's.
    uint8_t flags = 0;
    int32_t style = 0;
    if (p && p->slot != 0) {
        if (p->flags & PF::holdsball)
            flags = 2, style = 2;
        else if (p->state == PS::closedown)
            flags = 4, style = 3;
        else if (p->state == PS::wall)
            flags = 16, style = 4;
    } else if (p) {
        flags = 1;
        const MATCHPLAYER* owner = matchstate.owner;
        if (owner == p) {
            if (p->flags & PF::holdsball)
                flags = 1 | 2, style = 2;
        } else if (p->state == PS::keeperpenalty ||
                   (matchstate.phase == PHASE_INPLAY && m->toball.length <= 2400 && speed < 3 * 65536 &&
                    !(owner && owner->team != p->team))) {
            flags = 1 | 8, style = 1;
        }
    }
    if (style == 0 && m->sprintrequest && band >= 3)
        gait = 4;
    int32_t set = LOCOSET[style][gait];
    if (gait >= 1 && gait <= 4)
        flags |= 0x20;
    // 6. An injured player limps.
    if (gait >= 2 && gait <= 4 && PLAYER_isinjured(p))
        set = 40;
    // 7. Fall-backs: only these three have one.
    if (set >= 28 && set <= 30 && !ANIM_isbound(set)) {
        if (set == 28)
            set = 26;
        else if (set == 29)
            set = 27;
        else if (set == 30)
            set = 25;
    }
    if (set == ANI::wall && current == ANI::wallhold)
        set = 13;
    if (set == ANI::run && p && p->attrs) {
        uint8_t style14 = p->attrs[PS_ATTRIBUTES + 10];
        if (style14 < 30 && ANIM_isbound(RUNSTYLES[style14]))
            set = RUNSTYLES[style14];
    }
    m->moveflags = flags;
    return set;
}

void ANIM_setrate(MOVER* m)
{
    ANIMCTRL* c = m->anim;
    if (!c || !c->motions)
        return;
    MOSTATE* h = c->motions;
    int32_t rate = MOTION_ONE;
    int32_t recorded = (h->motion->speed >> 16) * 256;
    int32_t speed = m->velocity.length;
    if ((c->ctrlflags & AC_VELOCITY) && speed > 6553 && recorded > 6553) {
        // Both positive: the quotient is the same in 32 bits where the
        // dividend fits, and that division is the quicker.
        const int64_t n = int64_t(recorded) << 16;
        // A runner keeps his speed and his motion for many steps: the last
        // quotient of each pair is kept, and most steps divide nothing.
        RATEMEMO& memo = ratememo[(uint32_t(speed) ^ uint32_t(recorded >> 8)) % ratememo.size()];
        if (memo.recorded != recorded || memo.speed != speed) {
            const int64_t q = n <= int64_t(UINT32_MAX) ? int64_t(uint32_t(n) / uint32_t(speed)) : n / speed;
            memo = {recorded, speed, q < 32768 ? 32768 : q > 131072 ? 131072 : int32_t(q)};
        }
        rate = memo.rate;
    }
    MOTION_setrate(h, rate);
    m->animrate = rate;
}

int32_t ANIM_isbound(int32_t set)
{
    if (uint32_t(set) >= uint32_t(ANIM_SETS))
        return 0;
    return !(animsets[set].flags & SET_UNBOUND);
}

int32_t ANIM_predict(int32_t set, int32_t frame, int32_t heading, const SIMPOINT* from, SIMPOINT* result,
                     int32_t* ticks)
{
    if (uint32_t(set) >= uint32_t(ANIM_SETS))
        return -1;
    int32_t time = 0;
    int32_t f = MOTION_predict(nullptr, animsets[set].bound, frame, heading, from, result, &time);
    if (ticks)
        *ticks = time / 100;
    return f;
}

} // namespace kova
