// The commentary director: chooses what is said and speaks through the speech
// slots of the hook table. It never changes play: its only draws come from the
// library generator, and it writes nothing that a player state reads.
#pragma once
#include <array>
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

// Match events come in through the COMM_on... handlers and time through COMM_tick, and both end in
// the saying primitives, which hold a numbered cue against its gate before offering it to the
// host. COMM_setphase turns the match clock into the phase that the gates and many remarks depend
// on. CUETABLE holds the fixed limits, cuegates what has been said, and commstate what links one
// event to the next, such as pass chains and the one pending delayed cue. COMM_reset has to run
// before each match, or counts and gates from the last one carry over.
struct MATCHPLAYER;

constexpr int32_t COMM_CUES = 464;

// Commentary cues: the speech layer's fixed numbering, shared with the situation
// phrases. A name ending in "after" is the second part of a two-part remark.
namespace CUE {
// Numbers are fixed and have holes: cue 2 has no name here but still has a row with a gap. Each
// value indexes CUETABLE and cuegates directly, so it must stay below COMM_CUES.
enum : int32_t {
    goalcentralafter = 0,
    dominating = 1,
    dominatingleadafter = 3,
    pressure = 7,
    redcardleadafter = 10,
    obstructionafter = 11,
    foulafter = 12,
    redcardlevelafter = 15,
    foulindefenceafter = 16,
    redcardlevelafter2 = 17,
    yellowcardlateafter = 23,
    upagainstit = 24,
    wall = 25,
    wallrelaxed = 26,
    starplayerafter = 28,
    keeperlongkick2 = 29,
    goalcrossfieldafter = 32,
    divingheadercrossafter = 33,
    equaliserafter = 34,
    goalafter = 35,
    hattrickafter = 36,
    divingheaderafter = 37,
    owngoalafter = 38,
    goaltrickleafter = 39,
    equaliserlateafter = 41,
    consolationafter = 42,
    shotwidekindafter = 47,
    closemissnogoalsafter = 48,
    shotwideopener = 49,
    overbarafter = 50,
    shotwidelowafter = 51,
    missedtrailingafter = 52,
    missedlevellateafter = 53,
    offsideclearafter = 54,
    offsidecloseafter = 55,
    offsideafter = 56,
    decisivemoment = 58,
    passingmove = 59,
    penaltygoalafter = 65,
    foulseriousafter = 67,
    foulafter3 = 69,
    foullevellate2 = 70,
    foulafter2 = 71,
    culpritlateafter = 72,
    firstsaveafter = 73,
    saveclearrunafter = 74,
    crosssavesafter = 76,
    saveafter = 77,
    goallesssavesafter = 78,
    savelongkickafter = 79,
    keeperbusyafter = 80,
    keepershotsafter = 81,
    keepersavesafter = 82,
    penaltysaveafter = 83,
    keepersavesafter2 = 84,
    thirdsub = 86,
    secondsub = 87,
    leavesbehind = 88,
    foulsmounting = 90,
    foulsmounting2 = 91,
    repeatoffender = 93,
    foulphaseafter = 95,
    foulsbeginafter = 96,
    nogoalsyet = 99,
    trailingbyone = 101,
    leadingbytwo = 103,
    evenlymatched = 104,
    keepersquiet = 105,
    divingheaderextra = 108,
    trailingsecondhalf = 110,
    pressureteam = 112,
    earlyminutes = 113,
    scoreline = 114,
    extratime = 116,
    push = 117,
    shotfromownthird = 118,
    cleanmatch = 119,
    leadingbyfour = 120,
    setpiecelost = 121,
    cornerready = 122,
    cornerawarded = 123,
    clearedoverline = 124,
    clearedoverlineagain = 125,
    setpiecedeeper = 126,
    setpiecemidfield = 127,
    setpieceshallower = 128,
    setpiecenear = 129,
    cornertaken = 130,
    longball = 131,
    vitaltackle = 132,
    blockinowndefence = 133,
    longclearance = 134,
    safeclearance = 135,
    tacklewonindefence = 136,
    longballforward = 137,
    ontop = 138,
    passcutout = 139,
    wonback = 140,
    intro2 = 216,
    introspecial2 = 217,
    introspecial = 218,
    intro = 219,
    humanstrailing = 230,
    humanfoul = 235,
    hardchallenge = 241,
    backheelpass = 242,
    beatsman = 243,
    runopener = 244,
    run = 245,
    kickout = 246,
    deflection = 247,
    clearrun = 248,
    directorline = 249,
    resultloser = 250,
    fulltime = 251,
    bestplayer = 252,
    winnerteam = 253,
    shootoutstart = 254,
    secondhalf = 255,
    extratimewinnerteam = 257,
    culprit = 264,
    shootoutmustscore = 265,
    shootoutcanwinkeeper = 266,
    shootoutcanwin = 267,
    shootoutmustscorekeeper = 268,
    penaltyrunup = 269,
    redcard2 = 270,
    obstruction = 272,
    freekickgiven = 274,
    anothercard = 275,
    redcard = 276,
    secondyellow = 279,
    yellowcard = 280,
    freekickawarded = 282,
    freekickinrange = 283,
    wall2 = 284,
    setpiecekicked = 285,
    goalkickgiven = 286,
    keeperdistributes = 287,
    backpass = 288,
    keeperlongkick = 289,
    goaltenmen = 290,
    goalspecial = 291,
    goalsetmoveafter = 292,
    goalfromsetpiece = 293,
    goalfrompass = 294,
    goalafterrun = 295,
    strikepowerful = 296,
    firstgoalhome = 297,
    goal = 298,
    goalahead = 299,
    strikefine = 300,
    goalfromforwardpass = 301,
    goalfromshot = 302,
    hattrick = 303,
    divingheadergoal = 304,
    owngoal = 306,
    penaltynearkeeper = 307,
    penaltyoneside = 308,
    penaltyawayfromkeeper = 309,
    penaltyotherside = 310,
    goaltrickle = 311,
    goaltopcorner = 312,
    equaliser = 313,
    halftime = 315,
    halftimescore = 318,
    divingheaderfromcross = 319,
    overbaropener = 320,
    knockon = 322,
    divingheader = 323,
    header = 324,
    onballagain = 325,
    longball2 = 326,
    earlyshots = 335,
    resultclose = 336,
    resultupset2 = 337,
    resultfavouritewon = 338,
    result = 339,
    resultbadtempered = 340,
    resultrout = 341,
    shootoutend = 342,
    shootoutstart2 = 343,
    extratimewinner = 345,
    resultupset = 346,
    backpass2 = 347,
    halftimeclose = 348,
    halftimeplain = 349,
    halftimelevel = 350,
    halftimefeisty = 351,
    halftimegoalless = 352,
    halftimerout = 353,
    introlong1 = 355,
    introshort1 = 356,
    introshortend = 357,
    introlong2 = 358,
    introshort2 = 359,
    introend = 360,
    introcompetition = 361,
    introlong0 = 362,
    introshort0 = 363,
    introunequal = 364,
    foullevellate = 369,
    penaltylevellate = 370,
    pressure2 = 371,
    shootoutpair7 = 373,
    shootoutpair4 = 374,
    shootoutpair3 = 375,
    shootoutpair8 = 376,
    shootoutfirst = 377,
    shootoutpair6 = 378,
    shootoutpair5 = 379,
    shootoutpair2 = 380,
    shootoutpair1 = 381,
    shootoutscore = 382,
    shootoutpair9 = 383,
    shotinbox = 384,
    shotlongrange = 385,
    fullstrength = 386,
    repeatoffender2 = 388,
    repeatoffender3 = 389,
    throwin = 391,
    throwinforward = 392,
    throwindeep = 393,
    closemiss = 395,
    closemiss2 = 396,
    shotwidekind = 397,
    missed = 398,
    shotwideopener2 = 399,
    justwide = 400,
    miss = 401,
    shotwidelow = 402,
    overbar = 403,
    penaltymissed = 404,
    wideofpost = 405,
    shotwide = 406,
    offside = 410,
    switchplay = 412,
    forwardpass = 413,
    passintospace = 414,
    pass = 415,
    kickoffpass = 416,
    longpassintobox = 417,
    crossfieldpass = 419,
    passintobox = 420,
    crosssaves = 421,
    penaltysaveclean = 422,
    firstsave = 423,
    save = 424,
    greatsave = 425,
    savecatch2 = 426,
    savecatch = 427,
    penaltysave = 428,
    divingsave = 429,
    punchover = 430,
    humanclearance = 431,
    shot = 432,
    shotfierce = 433,
    shotlongrange2 = 435,
    overheadshot = 436,
    playerleaves = 440,
    firstleaves = 442,
    keeperleaves = 443,
    secondsubleaves = 444,
    thirdsubleaves = 445,
    tacklefront = 446,
    lastmanfoul = 447,
    lastmanfoul2 = 448,
    tacklewon = 449,
    foul = 450,
    playerdown = 451,
    injury = 452,
    challenge = 453,
    tacklemissed = 454,
    throwin2 = 455,
    throwintaken = 456,
    finalminutes = 458,
    addedtime = 459,
    timerunningout = 460,
    underway = 461,
    minutesleft = 462,
    minutesgone = 463,
};
} // namespace CUE

// One row per cue number: the phase it may be said in (6 any) and the ticks
// before it may be said again.
struct CUEROW {
    // Tested after the gap, and only for a cue that has been said before; the first saying passes
    // in whatever phase. Cue 463 has kind 1, so it can open in phase 3 but is then held until
    // phase 1.
    int32_t kind;
    // The wait is strict: with a gap of 144000, a cue said at tick t is still blocked at t +
    // 144000 and free of the gap one tick later. A gap of 0 therefore still stops a second saying
    // in the same tick.
    int32_t gap;
};

extern const std::array<CUEROW, COMM_CUES> CUETABLE;

struct CUEGATE {
    // Stamped even when the host refuses the cue, so a refused remark is not offered again on
    // every tick.
    uint32_t lastsaid;
    // Counts refused offers too, but not attempts stopped by the gate.
    int32_t count;
};

extern CUEGATE cuegates[COMM_CUES];

// commflags bits.
enum : uint8_t {
    CF_SCORECHANGED = 1 << 0,
    CF_DELAYED = 1 << 1,
    CF_KICKED = 1 << 2,
    CF_INJURY = 1 << 3,
    CF_SPECIALGOAL = 1 << 4,
};

struct COMMSTATE {
    int32_t logmute; // while not 0 the player event log takes nothing
    MATCHPLAYER* lastkicker;
    uint8_t lastkickkind;
    int32_t tacklecount;
    int32_t linecount;
    int32_t savecount;
    // Completed short passes in a row; the third can bring the passingmove remark while no goal
    // has been scored. It must not survive into a new match, where two old passes would make the
    // first new one count as the third.
    int32_t passchain;
    int32_t longballs;
    SIMPOINT kicklanding;
    uint32_t looseticks;
    int32_t leftcount[2];
    int32_t lastgap;
    uint32_t lastsay;
    uint32_t lastname;
    uint32_t lastscoreline;
    // Left alone when the host refuses the cue, since that player was not spoken of.
    MATCHPLAYER* lastsubject;
    int32_t delayedcue;
    uint32_t delayedarmed;
    uint32_t delayedticks;
    MATCHPLAYER* delayedsubject;
    uint32_t lastgoal;
    uint8_t commflags;
    // Director state that outlives COMM_reset.
    int32_t firstcue;
    MATCHPLAYER* muteowner;
    // As COMM_reset keeps this, a caller that wants the wall watch to begin afresh has to set it
    // to 0.
    int32_t wallstate;
    int32_t wallindex;
    int32_t wallcount;
    MATCHPLAYER* wallplayers[5];
};

extern COMMSTATE commstate;
// 0-1 halves of the first period, 2-3 of the second, 4 extra time; 6 at reset.
extern int32_t commphase;
// Rating points by team and squad index.
extern int32_t commratings[2][16];
// halflength, 3/4, 1/2 and 1/4 of it.
extern int32_t commzones[4];

// Saying primitives. COMM_saycue: 0 said, 1 or 2 blocked, 3 refused by the host.
int32_t COMM_cueblocked(int32_t cue);
int32_t COMM_cuecount(int32_t cue);
// A call cancels the pending delayed cue even if its own cue is blocked. Numbers outside 0 to 463
// return nonzero and never reach the host.
int32_t COMM_saycue(int32_t cue, MATCHPLAYER* player);
int32_t COMM_saycuenumber(int32_t cue, int32_t number);
int32_t COMM_saycuescore(int32_t cue, int32_t a, int32_t b);
// Situation phrases pass no gate but do stamp it, so they can hold back a later COMM_saycue of the
// same number.
int32_t COMM_saysituation(int32_t situation);
void COMM_sayname(MATCHPLAYER* player, uint32_t interval);
int32_t COMM_saycueor(int32_t mode, int32_t b, int32_t c, MATCHPLAYER* player);
int32_t COMM_saycuethen(int32_t mode, int32_t b, int32_t c, int32_t d, MATCHPLAYER* player);
int32_t COMM_saycueifquiet(int32_t cue, MATCHPLAYER* player);
int32_t COMM_recentlyspoke();
// Fires from COMM_tick once more than delay ticks have passed: armed at tick 100000 with 30, it
// speaks at 100031.
void COMM_delaycue(int32_t cue, uint32_t delay, MATCHPLAYER* player);
// Returns the ball's zone, not a team, from its distance to the halfway line in either direction:
// 3 up to and including a quarter of halflength, 2 up to a half, 1 up to three quarters, 0 beyond.
int32_t COMM_speakerteam();

// The director.
void COMM_reset();
void COMM_setphase();
// Time chatter stops once periodseconds passes periodlength. With a length of 2700, second 2700
// may still bring finalminutes and 2701 may not.
void COMM_tick();
void COMM_addrating(MATCHPLAYER* player, int32_t points);
// Looks only at the leading team, with a level score counting for team 0, and takes the first of
// equals. If nobody on that team has points, the answer is team 0's player 0, even when team 1
// leads.
MATCHPLAYER* COMM_bestplayer();
void COMM_saybestplayer();
void COMM_saydirectorline();
// Gives the side's league standing class: 0 for the top fifth, 2 for the bottom fifth, 1 between.
// Of 20 teams, place 4 gives 0, 5 and 15 give 1, 16 gives 2. No standing also gives 0.
int32_t COMM_comparematchstats(int32_t side);
// Mean of attribute 0 over 16 squad records, read as signed bytes and rounded toward zero: fifteen
// of 20 and one of -1 sum to 299, giving 18.
int32_t COMM_teamattributemean(int32_t side);
int32_t COMM_teamattributemean2(int32_t side);
void COMM_noteinjury();

// Open play.
void COMM_onkick(MATCHPLAYER* kicker, int32_t kind);
void COMM_onreceive(MATCHPLAYER* receiver);
void COMM_ontackle(MATCHPLAYER* tackler, MATCHPLAYER* carrier);
void COMM_ontacklewon(MATCHPLAYER* tackler);
void COMM_onfoul(MATCHPLAYER* culprit);
void COMM_onsave(MATCHPLAYER* keeper, int32_t savestate);
// A scorer from the keeper's own team means an own goal, which costs him 6 rating points. The
// score must already include the goal, because the choice of remark reads it.
void COMM_ongoal(MATCHPLAYER* keeper, MATCHPLAYER* scorer);
void COMM_onshotwide(MATCHPLAYER* shooter, int32_t variant);
void COMM_onshotfinish();

// Restarts, periods and results.
void COMM_onfoulrestart();
void COMM_onfoulrestartextra();
void COMM_onoffside(MATCHPLAYER* offender);
void COMM_onthrowin(MATCHPLAYER* thrower);
void COMM_onfreekick(MATCHPLAYER* taker);
// The kick is logged before logmute is set to 2; the other way round, the muted log would drop it.
void COMM_onsetpiecekick(MATCHPLAYER* kicker);
void COMM_oncornerkick(MATCHPLAYER* kicker);
void COMM_onpenaltyrunup(MATCHPLAYER* taker);
void COMM_onshootout(MATCHPLAYER* taker);
void COMM_onplayerleaves(MATCHPLAYER* player);
// addedtime is held to the last quarter here, since its gate would let a first saying through in
// any phase.
void COMM_ontimeup();
void COMM_onkickoff();
void COMM_sayintro(int32_t timeofday, int32_t shortform);
// At half time, about one call in eight gives just the score line in place of the usual phrases.
// Level at full time, the extra-time remark depends on gametype, levelrule and the sides' context
// flags; practice and demo games stay silent.
void COMM_onperiodend();
void COMM_sayresult();

} // namespace kova
