/*
 * Fills the shared match set-up: options, rules, and both sides' teams, squads and names.
 * OPTIONS_beginmatch clears matchsetup and stores new seeds; MATCHSETUP_setupteams then loads both
 * sides and applies the options, which read the home pitch and the suspension flags the loaders
 * left. matchsquad owns the records, and matchsetup.side points into them. Names are copied one
 * after another into a pool that MATCHSETUP_allocstrings must have reserved, or they come out
 * null. The hooks let other modules decide weather, indoor play and modes.
 */
#include "services/matchsetup.h"

#include <cstdlib>
#include <cstring>

#include "lib/gfx/font/text.h"
#include "lib/sys/bytes.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "lib/sys/timer.h"
#include "services/lang.h"
#include "services/options.h"

namespace kova {

MATCHSETUP matchsetup;
// matchsetup.side[].team and squad[] point in here, so loading a side again changes what those
// pointers show.
MATCHSQUAD matchsquad[2];
MATCHBOOKING matchbooking;

namespace {

// The pool of the players' names the set-up copied; the reset forgets it.
struct NAMEPOOL {
    char* namepool;
    // Offset of the next free byte; setting it to 0 empties the pool without touching its memory.
    int32_t namepoolused;
};
NAMEPOOL pool;

// The unsigned cast turns a negative weather into a huge number, so one test sends both -1 and 4
// to 0.
int32_t defaultweather() { return uint32_t(matchsetup.weather) <= 3 ? matchsetup.weather : 0; }
int32_t defaultindoor() { return 0; }
void defaultmodes() { }

constexpr MATCHSETUPHOOKS matchsetupdefaults = {defaultweather, defaultindoor, defaultmodes};

bool validside(int32_t side) { return side == 0 || side == 1; }

// Side fields that come from the team record.
void sidefields(int32_t side, int32_t indoor)
{
    MATCHSQUAD& store = matchsquad[side];
    MATCHSIDE& s = matchsetup.side[side];
    const uint8_t* t = store.team.bytes;
    s.team = store.team.bytes;
    // Indoor formations are numbered from 6 up: a stored 2 becomes 8.
    s.formation = indoor ? int32_t(t[DBTEAM_INDOORFORMATION]) + 6 : int32_t(t[DBTEAM_FORMATION]);
    s.mood = t[DBTEAM_MOOD];
    s.teamvalue = t[DBTEAM_VALUE];
    // Written into the side's own copy of the record, whatever number of players the database
    // gave.
    putle32(store.team.bytes + DBTEAM_PLAYERCOUNT, 16);
}

// Shirt numbers 1-99 are taken in slot order; a number already taken (or
// one outside 1-99) becomes the lowest free one above the last replacement.
void uniqueshirts(int32_t side, int32_t count)
{
    // Indexed by shirt number, so entry 0 stays unused.
    bool used[100] = {};
    int32_t last = 0;
    for (int32_t i = 0; i < count; i++) {
        uint8_t& shirt = matchsquad[side].players[i][DBPLAYER_SHIRT];
        if (shirt >= 1 && shirt <= 99 && !used[shirt]) {
            used[shirt] = true;
            continue;
        }
        int32_t n = last + 1;
        // n > 99 is tested first, so used[] is not read past its end. With 16 players at most a
        // free number exists. Shirts 5, 5, 1 become 5, 1, 2: the second 5 takes 1, so the real 1
        // is then a duplicate and takes 2.
        for (int32_t tries = 0; tries < 99 && (n > 99 || used[n]); tries++)
            n = n >= 99 ? 1 : n + 1;
        shirt = uint8_t(n);
        used[n] = true;
        last = n;
    }
}

// MATCHSETUP_freesquadcount reads the suspended flags, so after this it gives 16 until a flag is
// set again.
void clearflags(int32_t side)
{
    std::memset(matchsquad[side].suspended, 0, 16);
    std::memset(matchsquad[side].injured, 0, 16);
}

// The team's names, then the players' names, into the pool.
void poolnames(int32_t side, const char* longname, const char* shortname, const char* mediumname,
               const char* const* players, int32_t count)
{
    MATCHSQUAD& store = matchsquad[side];
    store.team.longname = MATCHSETUP_poolstring(longname);
    store.team.shortname = MATCHSETUP_poolstring(shortname);
    store.team.mediumname = MATCHSETUP_poolstring(mediumname);
    // Slots past count get null, which removes names left by an earlier team.
    for (int32_t i = 0; i < 16; i++)
        store.playernames[i] = i < count ? MATCHSETUP_poolstring(players[i]) : nullptr;
}

const char* orempty(const char* text) { return text ? text : ""; }

void setstake(int32_t side, int32_t bit, int32_t value)
{
    if (!validside(side))
        return;
    int32_t& flags = matchsetup.side[side].contextflags;
    // Only the lowest bit of value counts and the other flags stay: flags 5 with bit 1 and value 3
    // become 7, while value 2 would leave the bit clear.
    flags = (flags & ~(1 << bit)) | ((value & 1) << bit);
}

int32_t getstake(int32_t side, int32_t bit)
{
    return validside(side) ? (matchsetup.side[side].contextflags >> bit) & 1 : 0;
}

} // namespace

MATCHSETUPHOOKS matchsetuphooks = matchsetupdefaults;
KOVA_HOOKTABLE(MATCHSETUPHOOKS, matchsetuphooks, INTRO_pickweather, TEAMSEL_indoor, OVERLAY_applymodes)

void MATCHSETUP_resethooks() { matchsetuphooks = matchsetupdefaults; }

void MATCHSETUP_reset()
{
    std::memset(&matchsetup, 0, sizeof matchsetup);
    std::memset(static_cast<void*>(matchsquad), 0, sizeof matchsquad);
    matchbooking = {0, -1, -1};
    // Drops the pool without purging it; MATCHSETUP_freestrings is the call that gives the memory
    // back.
    pool = {};
    MATCHSETUP_resethooks();
}

// Has to come before the sides are loaded, because clearing matchsetup also clears their team and
// squad pointers.
void OPTIONS_beginmatch(int32_t gametype)
{
    std::memset(&matchsetup, 0, sizeof matchsetup);
    matchsetup.gametype = gametype;
    // The products wrap as 32-bit words; the options' own setter refuses
    // negative values, so they are stored as they are.
    uint32_t t = uint32_t(ticks);
    OPTIONS_setraw(OPT_CSEED, int32_t((t & 0x3F3F3FFu) * 26u));
    // At 100 ticks the two seeds are 2600 and 396. The largest product here, 2813835189, is beyond
    // int32_t, so this seed can be negative; the one above stops at 1724303334.
    OPTIONS_setraw(OPT_MATCHSEED, int32_t((t & 0xF3F3F3Fu) * 11u));
}

void OPTIONS_matchflags()
{
    MATCHSETUP& m = matchsetup;
    if (m.gametype == GAME_PRACTICE) {
        m.bookings = 0;
        m.ruleflags &= ~(RULE_OFFSIDE | RULE_INJURIES | RULE_COMMENTARY);
    } else {
        m.bookings = OPTIONS_get(OPT_BOOKINGS);
        // The shifts put offside in bit 0, injuries in bit 1 and commentary in bit 2, so the RULE_
        // masks cleared first must name the same bits. Other rule bits are kept.
        m.ruleflags = (m.ruleflags & ~(RULE_OFFSIDE | RULE_INJURIES | RULE_COMMENTARY)) |
            (OPTIONS_get(OPT_OFFSIDE) & 1) | (OPTIONS_get(OPT_INJURIES) & 1) << 1 |
            (OPTIONS_get(OPT_COMMENTARY) & 1) << 2;
    }
    m.ruleflags |= RULE_ALWAYS;
}

// Turns the options into the values for the match. Runs after the teams are loaded, since it reads
// the home team's pitch and each side's suspended flags.
void OPTIONS_applymatch()
{
    MATCHSETUP& m = matchsetup;
    int32_t free[2] = {MATCHSETUP_freesquadcount(0), MATCHSETUP_freesquadcount(1)};
    // Seeded before the hooks run, so their rand15 draws start from the stored option and not from
    // earlier play.
    seedrand15(uint32_t(OPTIONS_get(OPT_CSEED)));
    int32_t venue = OPTIONS_get(OPT_VENUE);
    // Only these types use the venue option, and only for 0-2; otherwise the home pitch decides.
    bool chosen = m.gametype == GAME_FRIENDLY || m.gametype == GAME_PRACTICE || m.gametype == GAME_DEMO;
    if (!chosen || venue >= 3 || venue < 0) {
        // The home team's pitch: size 0 plays on venue 2, 2 on venue 0; a
        // size outside 0-2 (or no team) gets the middle one.
        int32_t size = m.side[0].team ? m.side[0].team[DBTEAM_PITCH] : 1;
        venue = size <= 2 ? 2 - size : 1;
    }
    m.venue = venue;
    int32_t limit = 11;
    if (matchsetuphooks.TEAMSEL_indoor()) {
        // Venue 3 lies outside the 0-2 chosen above, and the indoor answer replaces that choice
        // whatever the game type.
        m.venue = 3;
        m.outdoor = 0;
        limit = 6;
    } else {
        m.outdoor = 1;
    }
    for (int s = 0; s < 2; s++)
        m.side[s].onpitch = free[s] < limit ? free[s] : limit;
    m.levelrule = m.gametype == GAME_FRIENDLY ? 3 : m.gametype == GAME_PLAYOFF ? 2 : 0;
    m.skill = OPTIONS_get(OPT_SKILL);
    m.weather = OPTIONS_get(OPT_WEATHER);
    // The option is stored first because the default hook reads matchsetup.weather and brings it
    // into range.
    m.weather = matchsetuphooks.INTRO_pickweather();
    m.clockstops = OPTIONS_get(OPT_CLOCKSTOPS);
    static constexpr int32_t minutes[7] = {2, 4, 6, 8, 10, 20, 45};
    int32_t length = OPTIONS_get(OPT_MATCHLENGTH);
    // A length outside the table takes the nearest end: -1 gives 2 minutes, 9 gives 45.
    m.halflength = minutes[length < 0 ? 0 : length > 6 ? 6 : length];
    OPTIONS_matchflags();
    // Comes after the table lookup, so practice ends with 0 whatever length is set.
    if (m.gametype == GAME_PRACTICE)
        m.halflength = 0;
    m.sublimit = m.skill == 2 ? 3 : 20000;
    m.changelimit = m.skill == 2 ? 1 : 20000;
    m.side[0].sidemode = m.side[1].sidemode = 0;
    // Called last, so the hook sees the finished values and what it writes, side modes included,
    // is not overwritten here.
    matchsetuphooks.OVERLAY_applymodes();
}

void MATCHSETUP_applyoptions() { OPTIONS_applymatch(); }

// Copies a database team and up to 16 players into the side's store. Returns -1 for a bad side or
// an unknown team, before anything is changed.
int32_t MATCHSETUP_loadteam(int32_t side, int32_t league, int32_t n, int32_t indoor)
{
    int32_t team = TEAMDB_leagueteam(league, n);
    if (!validside(side) || team < 0)
        return -1;
    MATCHSQUAD& store = matchsquad[side];
    MATCHSIDE& s = matchsetup.side[side];
    TEAMDB_getteam(team, &store.team);
    const char* names[3] = {store.team.longname, store.team.shortname, store.team.mediumname};
    store.league = league;
    store.teamindex = team;
    // A short squad borrows the players of the team at the side's position
    // in league 0.
    int32_t sourceleague = league, sourcen = n;
    int32_t count = TEAMDB_teamplayercount(team);
    // Only the players are borrowed: side 1 takes those at position 1 of league 0, while the
    // names, formation and mood stay the team's own.
    if (count < 16) {
        sourceleague = 0;
        sourcen = side;
        count = TEAMDB_leagueteamsize(0, side);
    }
    if (count > 16)
        count = 16;
    sidefields(side, indoor);
    const char* playernames[16] = {};
    for (int32_t i = 0; i < 16; i++) {
        // Each slot is cleared before it is filled, so a squad of fewer than 16 keeps no player of
        // the previous team.
        s.squad[i] = nullptr;
        std::memset(store.players[i], 0, SQUADPLAYER_SIZE);
        if (i >= count)
            continue;
        DBPLAYER p;
        TEAMDB_teamplayer(sourceleague, sourcen, i, &p);
        std::memcpy(store.players[i], p.bytes, SQUADPLAYER_SIZE);
        playernames[i] = p.name;
        s.squad[i] = store.players[i];
    }
    uniqueshirts(side, count);
    // These numbers go in after uniqueshirts and replace its result; a second number of 0 keeps
    // it.
    if (league == TEAMDB_NATIONALLEAGUE)
        for (int32_t i = 0; i < count; i++)
            if (store.players[i][DBPLAYER_SHIRT2])
                store.players[i][DBPLAYER_SHIRT] = store.players[i][DBPLAYER_SHIRT2];
    poolnames(side, names[0], names[1], names[2], playernames, count);
    clearflags(side);
    store.suspendedcount = store.injuredcount = 0;
    return 0;
}

int32_t MATCHSETUP_loadcustomteam(int32_t side, const CUSTOMTEAM* image, int32_t indoor)
{
    if (!validside(side) || !image || !CTEAM_kitvalid(image->team))
        return -1;
    DBPLAYER players[16];
    // All 16 lookups are done before the first write, so a failure leaves the side as it was.
    for (int32_t i = 0; i < 16; i++)
        if (TEAMDB_getplayer(image->players[i], &players[i]) < 0)
            return -1;
    MATCHSQUAD& store = matchsquad[side];
    MATCHSIDE& s = matchsetup.side[side];
    clearflags(side);
    store.league = image->league;
    // -1 marks a team with no place in the database; MATCHSETUP_loadteam stores a real index here.
    store.teamindex = -1;
    std::memcpy(store.team.bytes, image->team.bytes, DBTEAM_SIZE);
    sidefields(side, indoor);
    const char* playernames[16];
    for (int32_t i = 0; i < 16; i++) {
        std::memcpy(store.players[i], players[i].bytes, SQUADPLAYER_SIZE);
        // The image's number replaces the player's own, and uniqueshirts then settles duplicates
        // and values outside 1-99.
        store.players[i][DBPLAYER_SHIRT] = image->shirts[i];
        playernames[i] = players[i].name;
        s.squad[i] = store.players[i];
    }
    uniqueshirts(side, 16);
    // A team made from a database team (sent over the link) shows that
    // team's names; one read from a file its own.
    DBTEAM named;
    // If the id is not found, the image's own names are used here too.
    if (image->league != -1 && TEAMDB_findteambyid(int32_t(getle32(image->team.bytes + DBTEAM_ID)), &named) == 0)
        poolnames(side, named.longname, named.shortname, named.mediumname, playernames, 16);
    else
        poolnames(side, image->longname, image->shortname, image->mediumname, playernames, 16);
    return 0;
}

// The reverse of MATCHSETUP_loadcustomteam: turns a database team into an image that can be passed
// on. Returns -1 with the image untouched if the team is unknown.
int32_t MATCHSETUP_loadsidesquad(int32_t league, int32_t n, CUSTOMTEAM* image)
{
    int32_t team = TEAMDB_leagueteam(league, n);
    if (team < 0 || !image)
        return -1;
    DBTEAM copy;
    TEAMDB_getteam(team, &copy);
    std::memcpy(image->team.bytes, copy.bytes, DBTEAM_SIZE);
    std::memset(image->longname, 0, sizeof image->longname);
    std::memset(image->shortname, 0, sizeof image->shortname);
    std::memset(image->mediumname, 0, sizeof image->mediumname);
    // Copying one byte less than the zeroed buffer holds keeps a terminator when a name is cut.
    std::strncpy(image->longname, copy.longname, sizeof image->longname - 1);
    std::strncpy(image->shortname, copy.shortname, sizeof image->shortname - 1);
    std::strncpy(image->mediumname, copy.mediumname, sizeof image->mediumname - 1);
    CTEAM_pointnames(*image);
    image->league = league;
    int32_t count = TEAMDB_teamplayercount(team);
    for (int32_t i = 0; i < 16; i++) {
        image->players[i] = -1;
        // 255 lies outside 1-99, so uniqueshirts would replace it; a slot past the team's last
        // player keeps it, along with player -1.
        image->shirts[i] = 255;
        if (i >= count)
            continue;
        DBPLAYER p;
        image->players[i] = TEAMDB_getplayer(TEAMDB_teamplayerindex(team, i), &p);
        TEAMDB_shirtnumber(league, &p);
        image->shirts[i] = p.bytes[DBPLAYER_SHIRT];
    }
    return 0;
}

int32_t MATCHSETUP_setupteams(int32_t league0, int32_t n0, int32_t league1, int32_t n1, int32_t indoor)
{
    // Done once for both sides; emptying the pool between the two loads would let the second
    // team's names overwrite the first's.
    MATCHSETUP_resetnamepool();
    TEAMDB_open();
    int32_t result = MATCHSETUP_loadteam(0, league0, n0, indoor);
    // The second side is loaded even if the first failed, and the options are applied in either
    // case; -1 means at least one side failed.
    if (MATCHSETUP_loadteam(1, league1, n1, indoor) < 0)
        result = -1;
    matchbooking = {0, -1, -1};
    OPTIONS_applymatch();
    return result;
}

void MATCHSETUP_allocstrings()
{
    // A pool already reserved is kept and only emptied, so repeated calls reserve nothing new.
    if (!pool.namepool)
        pool.namepool = static_cast<char*>(reservememadr("DB Team String Data", MATCHSETUP_POOLSIZE, MB_HIGH));
    pool.namepoolused = 0;
}

// The name pointers in matchsquad lead into this memory, so they must not be read after this until
// the teams are loaded again.
void MATCHSETUP_freestrings()
{
    if (pool.namepool)
        purgememadr(pool.namepool);
    pool.namepool = nullptr;
    pool.namepoolused = 0;
}

// Names handed out earlier stay readable only until the next MATCHSETUP_poolstring writes over
// them.
void MATCHSETUP_resetnamepool() { pool.namepoolused = 0; }
void MATCHSETUP_resetnamepool2() { pool.namepoolused = 0; }

const char* MATCHSETUP_poolstring(const char* text)
{
    if (!pool.namepool || !text)
        return nullptr;
    int32_t length = int32_t(std::strlen(text));
    // The >= leaves room for the terminator: with 5 bytes left a 4-letter name fits and a 5-letter
    // one gives null, with the pool unchanged.
    if (pool.namepoolused + length >= MATCHSETUP_POOLSIZE)
        return nullptr;
    char* copy = pool.namepool + pool.namepoolused;
    std::memcpy(copy, text, size_t(length) + 1);
    pool.namepoolused += length + 1;
    return copy;
}

int32_t MATCHSETUP_poolused() { return pool.namepoolused; }

const char* MATCHSETUP_playername(int32_t side, int32_t slot)
{
    return validside(side) && slot >= 0 && slot < 16 ? matchsquad[side].playernames[slot] : nullptr;
}

const char* MATCHSETUP_teamname(int32_t side, const void* font, int32_t width)
{
    return validside(side) ? TEAMDB_fitname(&matchsquad[side].team, font, width) : nullptr;
}

// Tries the long, medium and short names in upper case and stops at the first narrower than width.
// If none is, the short name stays in buffer and its larger width is returned. buffer needs spare
// room, as LANG_upcase can lengthen a name.
int32_t MATCHSETUP_teamnameupper(int32_t side, int32_t width, char* buffer)
{
    if (!validside(side))
        return 0;
    const DBTEAM& t = matchsquad[side].team;
    int32_t pixels = 0;
    for (const char* name : {t.longname, t.mediumname, t.shortname}) {
        LANG_upcase(orempty(name), buffer);
        pixels = textpixels(buffer);
        if (pixels < width)
            break;
    }
    return pixels;
}

void MATCHSETUP_teamnamebylength(int32_t side, int32_t n, char* buffer)
{
    if (!validside(side))
        return;
    const DBTEAM& t = matchsquad[side].team;
    // A name the full pool could not take is passed over.
    const char* name = orempty(t.shortname);
    // The length must be below n, so n can be a buffer size with its terminator: "Rovers" needs n
    // of at least 7. The short name is the fallback and is not measured.
    if (t.longname && int32_t(std::strlen(t.longname)) < n)
        name = t.longname;
    else if (t.mediumname && int32_t(std::strlen(t.mediumname)) < n)
        name = t.mediumname;
    std::strcpy(buffer, name);
}

int32_t MATCHSETUP_sideleague(int32_t side) { return validside(side) ? matchsquad[side].league : -1; }

// Picks a number from the team's id, by a random draw where an id has several. -1 means none,
// while 0 is a real answer for id 86, so callers must test for a negative value.
int32_t MATCHSETUP_teamchant(int32_t side)
{
    if (!validside(side) || !matchsetup.side[side].team)
        return -1;
    int32_t id = int32_t(getle32(matchsetup.side[side].team + DBTEAM_ID));
    static constexpr int32_t terraces[] = {18, 27, 29, 34, 36, 38, 48,  52,  53, 56,
                                           58, 59, 61, 63, 65, 85, 600, 601, 603};
    for (int32_t t : terraces)
        if (t == id)
            return (rand15() & 1) ? 11 : 34;
    switch (id) {
    case 47:
        return (rand15() & 1) ? 30 : 31;
    case 69:
        return rand15() % 3 + 1;
    case 71:
        return 4;
    case 86:
        return (rand15() & 1) ? 12 : 0;
    default:
        return -1;
    }
}

void MATCHSETUP_setstake0(int32_t side, int32_t value) { setstake(side, 0, value); }
void MATCHSETUP_setstake1(int32_t side, int32_t value) { setstake(side, 1, value); }
void MATCHSETUP_setstake2(int32_t side, int32_t value) { setstake(side, 2, value); }
void MATCHSETUP_setstake3(int32_t side, int32_t value) { setstake(side, 3, value); }
int32_t MATCHSETUP_getstake0(int32_t side) { return getstake(side, 0); }
int32_t MATCHSETUP_getstake1(int32_t side) { return getstake(side, 1); }
int32_t MATCHSETUP_getstake2(int32_t side) { return getstake(side, 2); }
int32_t MATCHSETUP_getstake3(int32_t side) { return getstake(side, 3); }

// Counts the slots not suspended; injured players still count. OPTIONS_applymatch limits the
// players on the pitch with it.
int32_t MATCHSETUP_freesquadcount(int32_t side)
{
    if (!validside(side))
        return 0;
    int32_t free = 0;
    for (int32_t i = 0; i < 16; i++)
        free += matchsquad[side].suspended[i] ? 0 : 1;
    return free;
}

// Finds the squad slot holding a player id, passing over empty slots. 0 is the answer for the
// first slot and also for an id not found or a bad side, so a caller that must tell these apart
// has to compare the id itself.
int32_t MATCHSETUP_squadslot(int32_t id, int32_t side)
{
    if (!validside(side))
        return 0;
    for (int32_t i = 0; i < 16; i++) {
        const uint8_t* p = matchsetup.side[side].squad[i];
        if (p && int32_t(getle32(p + DBPLAYER_ID)) == id)
            return i;
    }
    return 0;
}

} // namespace kova
