/*
 * Chooses what the commentator says before a match and draws the loading screen with the teams'
 * rating bars. INTRO_loadnamebank drives the speech side: it builds archive names from team and
 * player ids, loads chants and speech, and runs INTRO_select partway through. INTRO_select turns
 * the clock, the match set-up and the usage counters into an opening line and a context line, and
 * leaves a context code that the audio can fetch through its hook. The counters outlive a match,
 * so the choice varies from one match to the next. The intro reaches the clock, the competitions
 * and the audio layer through replaceable function tables.
 */
#include "frontend/prematch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/feart.h"
#include "frontend/fehooks.h"
#include "audio/audio.h"
#include "audio/cache.h"
#include "audio/crowd.h"
#include "audio/music.h"
#include "audio/speech.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/random.h"
#include "engine/comm.h"
#include "platform/dosfile.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/teamdb.h"

namespace kova {

int32_t INTRO_openingcount[INTRO_OPENINGCLASSES];
int32_t INTRO_categorycount[INTRO_CATEGORIES];
int32_t INTRO_context;
char INTRO_teamnames[2][INTRO_NAMESIZE];
char INTRO_playernames[INTRO_NAMESLOTS][INTRO_NAMESIZE];
int32_t INTRO_lastflags;
int32_t INTRO_leadingside = -1;

namespace {

constexpr int32_t NONE = -1;

// A start of -1 exempts a class from counting: INTRO_openingline never raises it, so pickclass
// finds it free on each draw. The classes that start at 0 (1, 2, 3, 4 and 9) are the ones that can
// be used up.
constexpr int32_t OPENINGSTART[INTRO_OPENINGCLASSES] = {-1, 0, 0, 0, 0, -1, -1, -1, -1, 0, -1};

// Situation phrases of the opening classes: morning, afternoon, evening,
// general (also the night's).
constexpr int32_t OPENINGPHRASE[12][4] = {
    {184, 185, 183, 198}, {203, 204, 202, 198}, {189, 190, 188, 198},   {180, 181, 179, 198},
    {214, 215, 213, 198}, {208, 209, 207, 198}, {211, 212, 210, 198},   {177, 178, 176, 198},
    {NONE, 187, NONE, 186}, {200, 201, 199, 198}, {195, 197, 193, 198}, {194, 196, 192, 191},
};

// A category leads with class "first" and turns to the alternatives once that has been used. NONE
// in "first" means the alternatives are drawn at once; NONE in the alternatives means "first"
// serves each time.
struct OPENINGCATEGORY {
    int32_t first;
    int32_t alternatives[4];
};

constexpr OPENINGCATEGORY OPENINGCATEGORIES[9] = {
    {1, {0, 10, 0, 10}},          // season
    {9, {0, 10, 0, 10}},          // national-team replacement
    {2, {0, 10, 0, 10}},          // friendly
    {NONE, {3, 4, 0, 10}},        // tournament
    {NONE, {0, 10, 0, 10}},       // play-off, last sixteen
    {5, {NONE, NONE, NONE, NONE}}, // quarter-final
    {6, {NONE, NONE, NONE, NONE}}, // semi-final
    {NONE, {7, 8, 7, 8}},         // final
    {NONE, {0, 10, 0, 10}},       // demo
};

// There is no night entry, so the caller must not index this with INTRO_NIGHT.
constexpr int32_t INDOORLINE[3] = {334, 332, 333};

// Context categories tried for the flags without bits 5-7.
constexpr int32_t CONTEXTROW[22][3] = {
    {6, NONE, NONE},    {0, NONE, NONE},    {1, NONE, NONE}, {0, 1, NONE},       {2, NONE, NONE},
    {2, NONE, NONE},    {NONE, NONE, NONE}, {NONE, NONE, NONE}, {3, NONE, NONE}, {0, 3, NONE},
    {1, 3, NONE},       {0, 1, 3},          {2, 3, NONE},    {2, 3, NONE},       {NONE, NONE, NONE},
    {NONE, NONE, NONE}, {4, NONE, NONE},    {0, 4, NONE},    {4, NONE, NONE},    {0, 4, NONE},
    {2, 5, NONE},       {2, 5, NONE},
};

// Weather lines: morning, afternoon, evening.
constexpr int32_t WEATHERLINE[4][3] = {{159, 160, 158}, {159, 160, 158}, {150, 151, 149}, {154, 156, 152}};

// Running percentage limits for weather 0, 1 and 2, one row per month from January; what is left
// goes to weather 3. January's {0, 10, 40} gives 0, 10, 30 and 60 percent.
constexpr int32_t WEATHERBELOW[12][3] = {
    {0, 10, 40},  {0, 10, 50},  {10, 30, 70}, {20, 40, 70}, {25, 50, 75}, {30, 60, 80},
    {50, 80, 90}, {60, 80, 90}, {30, 60, 80}, {10, 30, 70}, {0, 10, 50},  {0, 5, 40},
};

// Percent chance of floodlights on an evening, by month from January.
constexpr int32_t FLOODLIGHTCHANCE[12] = {90, 80, 70, 60, 40, 30, 30, 30, 40, 70, 80, 90};

constexpr int32_t NATIONALTEAMS[30] = {88, 57, 60, 599, 66, 67, 69, 70, 71, 72, 41, 43, 602, 47, 51,
                                       25, 54, 26, 28,  29, 31, 32, 33, 35, 38, 39, 40, 14,  15, 19};

// Each row holds league, team, league, team. A pair is listed once, since INTRO_isderby tries both
// orders.
constexpr int32_t DERBIES[13][4] = {
    {1, 190, 1, 203}, {1, 215, 1, 214}, {1, 213, 1, 209}, {9, 74, 9, 98},  {3, 181, 3, 183},
    {5, 143, 5, 144}, {7, 121, 7, 124}, {4, 69, 4, 72},   {4, 35, 4, 69},  {4, 59, 4, 47},
    {4, 32, 4, 60},   {4, 29, 4, 38},   {4, 86, 4, 59},
};

// Loading-screen rating rows: label text and team-record byte.
constexpr int32_t RATINGROWS[5][2] = {{949, 22}, {871, 23}, {729, 24}, {280, 25}, {723, 30}};

void clockofplatform(int32_t* hour, int32_t* month)
{
    DOSTIME t;
    DOSDATE d;
    dos_gettime(&t);
    dos_getdate(&d);
    *hour = t.hour;
    *month = int32_t(d.month) - 1;
}

// Asks through INTRO_timeofday and so through the clock hook: replacing INTRO_clock also moves the
// default competition month.
int32_t monthofclock()
{
    int32_t timeclass = 0, month = 0;
    INTRO_timeofday(&timeclass, &month);
    return month;
}

int32_t lastround() { return 3; }
int32_t nobadge(int32_t) { return 0; }

constexpr PREMATCHHOOKS prematchdefaults = {clockofplatform, monthofclock, lastround, nobadge};
constexpr INTROAUDIO introaudiodefaults = {FEAUDIO_setmatchmode, CROWD_start,     CROWD_setlevel,
                                           CROWD_loadchants,     CROWD_loadrandomchants, SPEECH_loadintt,
                                           SPEECH_loadplrs,      SPEECH_loadgamt,  SPEECH_fillcache,
                                           SPEECH_saysituation,  SPEECH_speak};

bool commentaryon() { return OPTIONS_get(OPT_COMMENTARY) != 0; }

// A side without a team gives -1, so two empty sides compare as equal and get no context line.
int32_t teamid(int32_t side)
{
    const uint8_t* t = matchsetup.side[side].team;
    return t ? int32_t(getle32(t + DBTEAM_ID)) : -1;
}

// The present flag is needed because an absent player and a player whose id is 0 both return 0.
int32_t playerid(int32_t side, int32_t slot, bool* present)
{
    const uint8_t* p = matchsetup.side[side].squad[slot];
    *present = p != nullptr;
    return p ? int32_t(getle32(p + DBPLAYER_ID)) : 0;
}

// The play-off round 0-3 (0 the last sixteen); anything else counts as the
// final, the deepest round.
int32_t playoffround()
{
    int32_t r = prematchhooks.PLAYOFF_currentround();
    return r >= 0 && r <= 3 ? r : 3;
}

// The month a draw by month uses: the clock's for friendlies and play-offs,
// the competition's for seasons and tournaments, June otherwise.
int32_t drawmonth()
{
    int32_t month = 5;
    switch (matchsetup.gametype) {
    case GAME_FRIENDLY:
    case GAME_PLAYOFF:
        month = monthofclock();
        break;
    case GAME_SEASON:
    case GAME_TOURNAMENT:
        month = prematchhooks.SEASON_currentmonth();
        break;
    default:
        break;
    }
    // The result indexes twelve-row tables, so a month outside 0-11 from a hook falls back to
    // January.
    return month >= 0 && month < 12 ? month : 0;
}

// Up to ten draws of an alternative of a category; the first with a counter
// of 0 or less stands, else the last.
int32_t pickclass(int32_t category)
{
    const OPENINGCATEGORY& k = OPENINGCATEGORIES[category];
    // Without alternatives the draw below would index the counters with NONE.
    if (k.alternatives[0] == NONE)
        return k.first;
    int32_t c = k.alternatives[0];
    for (int32_t draw = 0; draw < 10; draw++) {
        c = k.alternatives[random() & 3];
        if (INTRO_openingcount[c] <= 0)
            break;
    }
    return c;
}

// Commentary is tested only here, at the last step, so the counters and random draws move on in
// the same way when it is switched off.
void say(int32_t phrase)
{
    if (phrase != NONE && commentaryon())
        introaudio.SPEECH_saysituation(phrase);
}

// Picks a phrase class from the game type, the counters and the kinds of the two teams, then a
// phrase of that class for the time of day. For tournaments and play-offs it also writes sidemode
// on both sides, so it is more than speech.
void INTRO_openingline(int32_t timeclass, int32_t kind0, int32_t kind1)
{
    int32_t l0 = MATCHSETUP_teamid(0), l1 = MATCHSETUP_teamid(1);
    if (l0 == -1 || l0 == 12 || l1 == -1 || l1 == 12) {
        (void)random();
        // Row 11 lies beyond the eleven counted classes, so this path leaves the counters alone.
        // It also returns before sidemode is written.
        say(OPENINGPHRASE[11][timeclass]);
        return;
    }
    int32_t category = 8;
    switch (matchsetup.gametype) {
    case GAME_FRIENDLY:
        category = 2;
        break;
    case GAME_SEASON:
        category = 0;
        break;
    case GAME_TOURNAMENT: {
        category = 3;
        // An even draw gives 1 and an odd one 0, the same for both sides.
        int32_t level = (rand15() & 1) == 0 ? 1 : 0;
        matchsetup.side[0].sidemode = matchsetup.side[1].sidemode = level;
        break;
    }
    case GAME_PLAYOFF: {
        int32_t round = playoffround();
        // Rounds 0-3 map to categories 4-7, so the table's order of play-off rows must follow the
        // rounds.
        category = 4 + round;
        matchsetup.side[0].sidemode = matchsetup.side[1].sidemode = round;
        break;
    }
    default:
        break;
    }
    // The leading class and the alternatives take turns. A first season match uses class 1 and
    // raises its counter to 1; the next one finds it above 0, clears it and draws class 0 or 10;
    // the one after that has class 1 again.
    const OPENINGCATEGORY& k = OPENINGCATEGORIES[category];
    int32_t c;
    if (k.first == NONE) {
        c = pickclass(category);
    } else if (INTRO_openingcount[k.first] > 0) {
        INTRO_openingcount[k.first] = 0;
        // The national-team class 9 replaces the usual alternatives when side 0 is of kind 2, when
        // side 0 is of kind 1 against kind 2, or on a coin toss when side 1 is of kind 1. The toss
        // is drawn only if the first two tests fail.
        if (kind0 == 2 || (kind0 == 1 && kind1 == 2) || (kind1 == 1 && (random() & 1))) {
            c = 9;
            // Class 9 takes turns in the same way: if it was used last time, its counter is
            // cleared and category 1's alternatives are drawn instead.
            if (INTRO_openingcount[9] > 0) {
                INTRO_openingcount[9] = 0;
                c = pickclass(1);
            }
        } else {
            c = pickclass(category);
        }
    } else {
        c = k.first;
    }
    // Raising a -1 would turn an exempt class into a counted one. Classes 3 and 4 are not cleared
    // by the code above, so after one use pickclass takes them again only when its tenth draw
    // lands on one.
    if (INTRO_openingcount[c] != -1)
        INTRO_openingcount[c]++;
    const int32_t* row = OPENINGPHRASE[c];
    int32_t phrase = row[3];
    // Night takes the general phrase. At other times the phrase for that time wins unless a draw
    // modulo 3 gives 2, or the row has none: class 8 in the morning falls back to 186.
    if (timeclass != INTRO_NIGHT) {
        int32_t own = row[timeclass];
        if (own != NONE && !(row[3] != NONE && random() % 3 == 2))
            phrase = own;
    }
    say(phrase);
}

void setstakebits(int32_t side, int32_t bits) { matchsetup.side[side].contextflags |= bits; }

// Turns a context category into a phrase number. The national flag is set only when both teams are
// of a non-zero kind, and NONE makes say() stay silent.
int32_t contextphrase(int32_t category, int32_t timeclass, int32_t code, bool national)
{
    switch (category) {
    case 0:
        return national ? 148 : 170;
    case 1:
        return national ? 171 : 147;
    case 2:
        return national ? 145 : 144;
    case 3:
        // In a season two national sides get 168 for three of the four draw values and 169 for the
        // other; club sides get 169 without using a draw.
        if (matchsetup.gametype == GAME_SEASON)
            return national && (random() & 3) != 0 ? 168 : 169;
        return national ? 168 : 167;
    case 4:
        return 161;
    case 5:
        return 162;
    case 6: {
        if (timeclass == INTRO_NIGHT)
            return code != 0 ? 165 : 166;
        // A weather value outside the table is read as 0 to keep the index valid.
        int32_t weather = matchsetup.weather >= 0 && matchsetup.weather <= 3 ? matchsetup.weather : 0;
        return WEATHERLINE[weather][timeclass];
    }
    default:
        return NONE;
    }
}

// Collects facts about the pairing as flag bits, derives the context code and the stake bits from
// them, then uses the low five bits to choose which line is said. Bits: 1 derby, 2 both
// comparisons 0, 4 both comparisons 2, 8 both attribute means at least 10, 16 two or more injured
// on each side, 32 evenly matched, 64 not.
void INTRO_contextline(int32_t timeclass, int32_t kind0, int32_t kind1)
{
    MATCHSETUP& m = matchsetup;
    // The 0x10 stake from an earlier selection must go first, because setstakebits only adds bits.
    m.side[0].contextflags &= ~0x10;
    m.side[1].contextflags &= ~0x10;
    int32_t r0 = COMM_teamattributemean(0), r1 = COMM_teamattributemean(1);
    int32_t flags = 0;
    if (INTRO_isderby())
        flags |= 1;
    if (r0 >= 10 && r1 >= 10)
        flags |= 8;
    if (INTRO_injuredcount(0) >= 2 && INTRO_injuredcount(1) >= 2)
        flags |= 16;
    INTRO_leadingside = -1;
    // The closeness limit is itself drawn, 0-3. Equal means count as even for d of 1, 2 or 3, a
    // gap of 2 only for d = 3, and a gap of 3 or more for none.
    int32_t d = int32_t(random() & 3);
    if (std::abs(r0 - r1) < d) {
        int32_t c0 = COMM_comparematchstats(0), c1 = COMM_comparematchstats(1);
        flags |= 32;
        if (c0 == 0)
            setstakebits(0, 0x10);
        if (c1 == 0)
            setstakebits(1, 0x10);
        if (c0 == 0 && c1 == 0) {
            flags |= 2;
            // Equal values of standings[2] give side 1.
            INTRO_leadingside = m.side[0].standings[2] > m.side[1].standings[2] ? 0 : 1;
        }
        if (c0 == 2 && c1 == 2)
            flags |= 4;
    } else {
        flags |= 64;
    }
    int32_t code = 1;
    switch (m.gametype) {
    case GAME_FRIENDLY:
        // A friendly drops the two comparison bits, so only a derby can raise its code to 0.
        flags &= ~6;
        if (flags & 1) {
            code = 0;
            setstakebits(0, 0x10);
            setstakebits(1, 0x10);
        }
        break;
    case GAME_PLAYOFF: {
        // Indexed by round. Rounds 1-3 share 0x10 and add a bit of their own; round 0 has no stake
        // here and is coded like a season match below.
        static constexpr int32_t stakes[4] = {0, 0x30, 0x50, 0x90};
        int32_t round = playoffround();
        if (round > 0) {
            code = 0;
            setstakebits(0, stakes[round]);
            setstakebits(1, stakes[round]);
            break;
        }
        [[fallthrough]];
    }
    case GAME_SEASON:
    case GAME_TOURNAMENT:
        // The order sets the priority: a derby or two comparisons of 0 come first, then two
        // comparisons of 2, then an uneven pairing. Bits 2 and 4 arise only in the even branch, so
        // neither is ever set together with 64.
        code = (flags & 3) ? 0 : (flags & 4) ? 3 : (flags & 64) ? 2 : 1;
        break;
    case GAME_DEMO:
        // Clears bits 2, 4, 8 and 16; the derby bit survives and can still choose the line.
        flags &= ~0x1E;
        code = 1;
        break;
    default:
        code = 3;
        break;
    }
    INTRO_lastflags = flags;
    if (m.venue == 3) {
        if (timeclass != INTRO_NIGHT)
            say(INDOORLINE[timeclass]);
    } else if (teamid(0) != teamid(1)) {
        // Flags with both bits 3 and 4 have no row of their own: the row
        // without bit 4 stands for them.
        int32_t rowindex = flags & 0x1F;
        if (rowindex >= 22)
            rowindex &= ~16;
        // For example, flags 25 (16 + 8 + 1) become row 9, which tries category 0 and then 3.
        const int32_t* row = CONTEXTROW[rowindex];
        int32_t category = NONE;
        bool taken = false;
        // Takes the first category whose counter is 0 and clears the used ones it passes, so they
        // are free next time. With row {0, NONE, NONE} the first match takes 0, the second clears
        // it and ends on NONE, which becomes the weather line, and the third takes 0 again. If a
        // full row such as {0, 1, 3} is all used, its last entry stands.
        for (int32_t i = 0; i < 3 && !taken; i++) {
            int32_t e = row[i];
            category = e;
            if (e == NONE || e == 6)
                continue;
            if (INTRO_categorycount[e] == 0)
                taken = true;
            else
                INTRO_categorycount[e] = 0;
        }
        if (category == NONE)
            category = 6;
        INTRO_categorycount[category]++;
        say(contextphrase(category, timeclass, code, kind0 != 0 && kind1 != 0));
    }
    INTRO_context = code;
    // Runs after the opening and context situations have been handed over, so one call serves
    // both.
    if (commentaryon())
        introaudio.SPEECH_speak();
}

} // namespace

PREMATCHHOOKS prematchhooks = prematchdefaults;
KOVA_HOOKTABLE(PREMATCHHOOKS, prematchhooks, INTRO_clock, SEASON_currentmonth, PLAYOFF_currentround,
    TEAMSEL_leaguebadge)
INTROAUDIO introaudio = introaudiodefaults;

void PREMATCH_resethooks()
{
    prematchhooks = prematchdefaults;
    introaudio = introaudiodefaults;
}

// The class counters are copied from OPENINGSTART, not zeroed: at 0 the exempt classes would start
// counting and be passed over once used.
void INTRO_reset()
{
    std::memcpy(INTRO_openingcount, OPENINGSTART, sizeof INTRO_openingcount);
    std::memset(INTRO_categorycount, 0, sizeof INTRO_categorycount);
    INTRO_context = 0;
    INTRO_lastflags = 0;
    INTRO_leadingside = -1;
    std::memset(INTRO_teamnames, 0, sizeof INTRO_teamnames);
    std::memset(INTRO_playernames, 0, sizeof INTRO_playernames);
}

namespace {
// The counters start at their values when the program starts.
const bool introstarted = (INTRO_reset(), true);
} // namespace

int32_t INTRO_getcontext() { return INTRO_context; }

// Hours 6-11 are morning, 12-16 afternoon and 17-22 evening; any other hour, including one out of
// range, counts as night. The month is passed on unchecked, so drawmonth checks it before using it
// as an index.
void INTRO_timeofday(int32_t* timeclass, int32_t* month)
{
    int32_t hour = 0, m = 0;
    prematchhooks.INTRO_clock(&hour, &m);
    int32_t c = INTRO_NIGHT;
    if (hour >= 6 && hour <= 11)
        c = INTRO_MORNING;
    else if (hour >= 12 && hour <= 16)
        c = INTRO_AFTERNOON;
    else if (hour >= 17 && hour <= 22)
        c = INTRO_EVENING;
    *timeclass = c;
    *month = m;
}

// A weather of 0-3 already in the match set-up stands and uses no draw; any other value asks for
// one.
int32_t INTRO_pickweather()
{
    if (matchsetup.weather >= 0 && matchsetup.weather < 4)
        return matchsetup.weather;
    const int32_t* below = WEATHERBELOW[drawmonth()];
    uint32_t r = random() % 100u;
    // With July's row {50, 80, 90}, r = 85 fails the first two limits and passes the third, giving
    // weather 2.
    for (int32_t c = 0; c < 3; c++)
        if (r < uint32_t(below[c]))
            return c;
    return 3;
}

// Night always has lights, morning and afternoon never do, and only the evening uses a random
// draw.
int32_t INTRO_floodlights()
{
    int32_t timeclass = 0, month = 0;
    INTRO_timeofday(&timeclass, &month);
    if (timeclass == INTRO_NIGHT)
        return 1;
    if (timeclass != INTRO_EVENING)
        return 0;
    return random() % 100u < uint32_t(FLOODLIGHTCHANCE[drawmonth()]) ? 1 : 0;
}

// League and team id must both match, with either team on either side.
int32_t INTRO_isderby()
{
    int32_t l0 = MATCHSETUP_teamid(0), t0 = teamid(0), l1 = MATCHSETUP_teamid(1), t1 = teamid(1);
    for (const auto& d : DERBIES)
        if ((l0 == d[0] && t0 == d[1] && l1 == d[2] && t1 == d[3]) ||
            (l0 == d[2] && t0 == d[3] && l1 == d[0] && t1 == d[1]))
            return 1;
    return 0;
}

// Gives 0 outside the national league, 1 for a listed national team and 2 for any other there.
// INTRO_openingline tells 1 from 2; the context line only asks whether the kind is non-zero.
int32_t INTRO_teamkind(int32_t side)
{
    if (MATCHSETUP_teamid(side) != TEAMDB_NATIONALLEAGUE)
        return 0;
    int32_t id = teamid(side);
    for (int32_t n : NATIONALTEAMS)
        if (n == id)
            return 1;
    return 2;
}

// Other game types report 0, so the injury flag cannot arise in a friendly or a demo.
int32_t INTRO_injuredcount(int32_t side)
{
    int32_t g = matchsetup.gametype;
    if (g != GAME_SEASON && g != GAME_TOURNAMENT && g != GAME_PLAYOFF)
        return 0;
    int32_t n = 0;
    for (uint8_t f : matchsquad[side & 1].injured)
        n += f != 0;
    return n;
}

// Practice gets the fixed code 3 and loses its commentary rule, with no counters or draws touched.
// Otherwise the opening line must come before the context line, whose function ends by starting
// the speech. Venue 3 has no opening line.
void INTRO_select()
{
    if (matchsetup.gametype == GAME_PRACTICE) {
        INTRO_context = 3;
        matchsetup.ruleflags &= ~RULE_COMMENTARY;
        return;
    }
    int32_t timeclass = 0, month = 0;
    INTRO_timeofday(&timeclass, &month);
    int32_t kind0 = INTRO_teamkind(0), kind1 = INTRO_teamkind(1);
    if (matchsetup.venue != 3)
        INTRO_openingline(timeclass, kind0, kind1);
    INTRO_contextline(timeclass, kind0, kind1);
}

// Id 123 with 'T' gives "T00123". The buffer is emptied before the checks, so after a failure the
// caller holds an empty string and not a cut-off name that could match another bank.
int32_t INTRO_formatname(char* buffer, size_t size, char letter, int32_t id)
{
    if (size == 0)
        return 0;
    buffer[0] = 0;
    // Eight characters after the letter at most: the bank names are read
    // into ten-byte fields.
    if (id < -9999999 || id > 99999999)
        return 0;
    int n = std::snprintf(buffer, size, "%c%05d", letter, int(id));
    if (n < 0 || size_t(n) >= size) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

void INTRO_loadnamebank(int32_t which)
{
    if (matchsetup.gametype == GAME_PRACTICE) {
        // No selection runs for practice: the code it would give, so that a
        // practice match never takes the last match's crowd.
        INTRO_context = 3;
        return;
    }
    introaudio.FEAUDIO_setmatchmode();
    introaudio.CROWD_start();
    introaudio.CROWD_setlevel(55);
    const char* teams[2];
    for (int32_t s = 0; s < 2; s++) {
        INTRO_formatname(INTRO_teamnames[s], INTRO_NAMESIZE, 'T', teamid(s));
        teams[s] = INTRO_teamnames[s];
    }
    // This short form loads only the team names and runs no selection, so INTRO_context keeps its
    // previous value.
    if (which == 0) {
        introaudio.SPEECH_loadintt(teams, 2);
        return;
    }
    // Starters first, from the front; the others from the back.
    int32_t first = DBTEAM_STARTERS;
    if (INOUT_indoor)
        first = DBTEAM_INDOORSTARTERS;
    // Both sides' 16 squad places take one slot each, present or not, so the two indices fill the
    // 32 slots exactly without overlapping. The first starter goes to slot 0 and the first
    // non-starter to slot 31.
    int32_t front = 0, back = INTRO_NAMESLOTS - 1;
    const char* players[INTRO_NAMESLOTS];
    for (int32_t i = 0; i < 16; i++)
        for (int32_t s = 0; s < 2; s++) {
            const uint8_t* team = matchsetup.side[s].team;
            bool starter = team && team[first + i] != 0;
            int32_t slot = starter ? front++ : back--;
            bool present = false;
            int32_t id = playerid(s, i, &present);
            // An empty place is cleared so that no player name from an earlier match stays in the
            // slot.
            if (present)
                INTRO_formatname(INTRO_playernames[slot], INTRO_NAMESIZE, 'P', id);
            else
                INTRO_playernames[slot][0] = 0;
        }
    for (int32_t i = 0; i < INTRO_NAMESLOTS; i++)
        players[i] = INTRO_playernames[i];
    introaudio.SPEECH_fillcache();
    // A side whose own chants fail to load gets a random set instead.
    for (int32_t s = 0; s < 2; s++)
        if (introaudio.CROWD_loadchants(MATCHSETUP_teamchant(s)) == 0)
            introaudio.CROWD_loadrandomchants();
    introaudio.SPEECH_loadplrs(players, INTRO_NAMESLOTS);
    INTRO_select();
    introaudio.SPEECH_loadgamt(teams, 2);
    // The work is done in the condition: random sets load until one fails, with CROWD_CHANTSETS as
    // the upper limit so the loop ends.
    for (int32_t n = 0; n < CROWD_CHANTSETS && introaudio.CROWD_loadrandomchants() != 0; n++) {
    }
}

void INTRO_installhooks()
{
    matchsetuphooks.INTRO_pickweather = INTRO_pickweather;
    audiohooks.INTRO_getcontext = INTRO_getcontext;
}

// ---------------------------------------------------------------------------
// The loading screen.

int32_t PREMATCH_barshape(int32_t side, int8_t value)
{
    // Ratings 0-5 give 17, 6-8 give 16, 9-11 give 15, 12-14 give 14, and 15 or more give 13. The
    // negative test must come first, because -1 / 3 is 0 and would otherwise pick 17. Side 1 uses
    // the same shapes 20 places higher.
    int32_t third = value / 3;
    int32_t shape = 13;
    if (value < 0)
        shape = 13;
    else if (third == 0 || third == 1)
        shape = 17;
    else if (third >= 2 && third <= 4)
        shape = 18 - third;
    return side ? shape + 20 : shape;
}

void PREMATCH_printcentred(const char* text, int32_t y)
{
    int32_t x = (640 - textpixels(text)) / 2;
    // The caller's colour is kept and put back, since both passes change it. The shadow is drawn
    // first so that the text lies on top of it.
    int32_t ramp = FEFONT_get_colour();
    FEFONT_set_colour(6);
    fortextxy(text, x + 3, y + 3);
    FEFONT_set_colour(8);
    fortextxy(text, x, y);
    FEFONT_set_colour(ramp);
}

void PREMATCH_drawteaminfo(int32_t side, const uint8_t* team)
{
    side &= 1;
    const void* f16 = fehooks.SHELL_font("begoth16");
    if (f16)
        FEFONT_set_font(f16);
    FEFONT_set_colour(1);
    const char* name = MATCHSETUP_teamname(side, f16, 173);
    if (!name)
        name = "";
    // The left name ends at 234 and the right one starts at 406, each 86 pixels from the middle of
    // the 640-pixel screen.
    int32_t x = side == 0 ? 234 - textpixels(name) : 406;
    FEDRAW_printshadowed(name, x, 253, -100);
    if (const void* f = fehooks.SHELL_font("begoth13"))
        FEFONT_set_font(f);
    FEFONT_set_colour(0);
    for (int32_t i = 0; i < 5; i++) {
        const char* label = LANG_text(RATINGROWS[i][0]);
        if (!label)
            label = "";
        FEDRAW_printshadowed(label, 320 - textpixels(label) / 2, 291 + 30 * i, -100);
        // Without a team record the labels still appear, only the bars are left out.
        if (!team)
            continue;
        // The byte is read as signed, so 128 and above turn negative and get the shape for
        // negative values.
        int8_t v = int8_t(team[RATINGROWS[i][1]]);
        SHAPE* bar = FEART_shapes[PREMATCH_barshape(side, v)];
        if (bar)
            tmaskfxya(bar, shapeposx(bar), 298 + 30 * i);
    }
}

// Draws the whole screen on the hidden page and then flips to it. The earlier art is freed before
// the new set is loaded, because both use FEART_shapes, and the team bars need that set until they
// are drawn.
void PREMATCH_loadingscreen(int32_t)
{
    FEAUDIO_unmute(3);
    FEAUDIO_update();
    zonereset();
    pageflip();
    FEDRAW_clearpage();
    AUDIO_freemusicbuffer();
    FEART_freeall();
    void* font = FEDRAW_loaddata(FEDRAW_artpath("broadb40.ffn"), 0);
    void* art = FEDRAW_loadart("misc\\b4game.fsh", FEART_shapes, 50, 0);
    if (SHAPE* back = FEART_shapes[0]) {
        movf(back);
        const uint8_t* palette = FEDRAW_setshapepalette(back);
        FEDRAW_setshadetables(0x9C00, 0x9C00, palette);
    }
    const bool practice = matchsetup.gametype == GAME_PRACTICE;
    SHAPE* picture = nullptr;
    if (practice) {
        // Practice shows one picture beside the single team: the badge shape for leagues 0-11,
        // shape 19 for others. The range test below matches the 50 shapes asked for above and
        // guards against a hook returning a badge number outside them.
        int32_t n = 19;
        int32_t league = MATCHSETUP_teamid(0);
        if (league >= 0 && league <= 11)
            n = prematchhooks.TEAMSEL_leaguebadge(league) + 1;
        if (n >= 0 && n < 50)
            picture = FEART_shapes[n];
    }
    FEDRAW_loadinversetable("load.inv");
    FEDRAW_setcolourslot(8, 0xFFFFE0);
    FEFONT_init_ctables();
    FEDRAW_setdefaultcolours();
    if (font)
        FEFONT_set_font(font);
    char name[TEAMDB_NAMESIZE];
    char text[TEAMDB_NAMESIZE];
    // The returned pointer is the shared name buffer, which the next call overwrites, so each name
    // has to be printed before the next is fetched. Byte 0xA5, an N with a tilde in the DOS
    // character set, is replaced by a plain N.
    auto upper = [&](int32_t side) {
        MATCHSETUP_teamnameupper(side, 640, name);
        for (char* p = name; *p; p++)
            if (uint8_t(*p) == 0xA5)
                *p = 'N';
        return name;
    };
    if (practice) {
        PREMATCH_printcentred(upper(0), 95);
    } else {
        PREMATCH_printcentred(upper(0), 35);
        const char* versus = LANG_text(1112);
        LANG_upcase(versus ? versus : "", text);
        PREMATCH_printcentred(text, 95);
        PREMATCH_printcentred(upper(1), 160);
    }
    PREMATCH_drawteaminfo(0, matchsetup.side[0].team);
    if (!practice)
        PREMATCH_drawteaminfo(1, matchsetup.side[1].team);
    else if (picture)
        tmaskcfxya(picture, shapeposx(picture) - shapewidth(picture) / 2,
                   shapeposy(picture) - shapeheight(picture) / 2);
    FEDRAW_fadein();
    pageflip();
    hiddenwindow();
    FEDRAW_freeblock(font);
    FEDRAW_freeblock(art);
    // The shapes came from the art block just freed, so the table is cleared to leave no pointers
    // into it.
    for (SHAPE*& s : FEART_shapes)
        s = nullptr;
    TEAMDB_freeindex();
    TEAMDB_close();
}

} // namespace kova
