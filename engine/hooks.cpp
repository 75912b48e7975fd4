/*
 * Holds the two global tables of callbacks through which the engine reaches its host, one for
 * match events, sound, rules and speech and one for pads. Both start as copies of constant default
 * tables whose functions do nothing or return a fixed answer, so a call through an unbound hook
 * still lands on a real function. The setters replace entries group by group and pass over null
 * arguments, and the reset copies the defaults back.
 */
#include "engine/hooks.h"

#include "lib/sys/hooktable.h"
#include "engine/match.h"

namespace kova {

namespace {

// What the engine meets before a caller binds a hook: silence, no crowd,
// nobody booked or barred, no substitutions, commentary taken as said.
void noevent(PRESEVENT) { }
int32_t eventnotrunning(PRESEVENT) { return 0; }
void noeffect(SFX) { }
void noeffectvolume(SFX, int32_t) { }
void nocrowd(int32_t) { }
void nobooking(int32_t, int32_t, int32_t) { }
int32_t notbarred(int32_t, int32_t) { return 0; }
int32_t nospareanswer(int32_t, int32_t) { return 0; }
void nosubstitutedoff(int32_t, int32_t) { }
int32_t maynotenter(int32_t, int32_t) { return 0; }
int32_t nobenchpick(int32_t, int32_t) { return -1; }
int32_t noheading(int32_t) { return 0; }
int32_t cuesaid(int32_t, int32_t, int32_t, int32_t) { return 1; }
void nosituation(int32_t) { }
void nospeech() { }
int32_t scoresaid(int32_t, int32_t, int32_t) { return 1; }
int32_t numbersaid(int32_t, int32_t) { return 1; }
void nonamesaid(int32_t, int32_t, int32_t) { }
void nothreesaid(int32_t, int32_t, int32_t) { }
int32_t nobuttons(int32_t, int32_t) { return 0; }
void noclaim(int32_t) { }
// Leaves both output values unwritten and returns 0, so a caller has to check the result or set
// the values beforehand.
int32_t noaxes(int32_t, int32_t*, int32_t*) { return 0; }

// Each function entry needs a real stub, because MATCH_playeffect calls through the table without
// testing for null.
constexpr MATCHHOOKS DEFAULTHOOKS = {
    .bouncehigh = 1,
    .bouncemiddle = 1,
    .bouncelow = 2,
    .spare = 0,
    .defaultbench = 1,
    .event = noevent,
    .eventrunning = eventnotrunning,
    .effect = noeffect,
    .effectvolume = noeffectvolume,
    .crowd = nocrowd,
    .book = nobooking,
    .barred = notbarred,
    .sparequestion = nospareanswer,
    .substitutedoff = nosubstitutedoff,
    .mayenter = maynotenter,
    .pickbench = nobenchpick,
    .cameraheading = noheading,
    .saycue = cuesaid,
    .saysituation = nosituation,
    .speak = nospeech,
    .sayscore = scoresaid,
    .saynumber = numbersaid,
    .sayname = nonamesaid,
    .say3 = nothreesaid,
};
// Filled by position, so the order here must follow the order of the members in PADHOOKS.
constexpr PADHOOKS DEFAULTPADHOOKS = {nobuttons, noclaim, noaxes};

// Null means "leave this hook as it is": MATCH_seteventhooks(f, nullptr) binds event to f and
// keeps whatever eventrunning held, be it the default or an earlier binding. A setter therefore
// can't unbind a hook.
template <typename T>
void keep(T& slot, T value)
{
    if (value)
        slot = value;
}

} // namespace

MATCHHOOKS matchhooks = DEFAULTHOOKS;
PADHOOKS padhooks = DEFAULTPADHOOKS;
KOVA_HOOKTABLE(MATCHHOOKS, matchhooks, bouncehigh, bouncemiddle, bouncelow, spare, defaultbench, event, eventrunning,
    effect, effectvolume, crowd, book, barred, sparequestion, substitutedoff, mayenter, pickbench, cameraheading,
    saycue, saysituation, speak, sayscore, saynumber, sayname, say3)
KOVA_HOOKTABLE(PADHOOKS, padhooks, buttons, claim, axes)

void MATCH_seteventhooks(HOOKEVENT start, HOOKEVENTRUNNING running)
{
    keep(matchhooks.event, start);
    keep(matchhooks.eventrunning, running);
}

void MATCH_setsoundhooks(HOOKEFFECT effect, HOOKEFFECTVOLUME effectvolume, HOOKCROWD crowd)
{
    keep(matchhooks.effect, effect);
    keep(matchhooks.effectvolume, effectvolume);
    keep(matchhooks.crowd, crowd);
}

void MATCH_setdisciplinehooks(HOOKBOOK book, HOOKPLAYERQUESTION barred, HOOKSPARE spare)
{
    keep(matchhooks.book, book);
    keep(matchhooks.barred, barred);
    keep(matchhooks.sparequestion, spare);
}

void MATCH_setsubstitutionhooks(HOOKSUBOFF off, HOOKPLAYERQUESTION mayenter, HOOKPICKBENCH pick)
{
    keep(matchhooks.substitutedoff, off);
    keep(matchhooks.mayenter, mayenter);
    keep(matchhooks.pickbench, pick);
}

void MATCH_setballhook(HOOKHEADING heading) { keep(matchhooks.cameraheading, heading); }

void MATCH_setspeechhooks(HOOKSAYCUE saycue, HOOKSITUATION situation, HOOKSPEAK speak, HOOKSAYSCORE score,
                          HOOKSAYNUMBER number, HOOKSAYNAME name, HOOKSAY3 say3)
{
    keep(matchhooks.saycue, saycue);
    keep(matchhooks.saysituation, situation);
    keep(matchhooks.speak, speak);
    keep(matchhooks.sayscore, score);
    keep(matchhooks.saynumber, number);
    keep(matchhooks.sayname, name);
    keep(matchhooks.say3, say3);
}

void MATCH_setpadbuttonshook(PADBUTTONS buttons) { keep(padhooks.buttons, buttons); }
void MATCH_setpadclaimhook(PADCLAIM claim) { keep(padhooks.claim, claim); }
void MATCH_setpadaxishook(PADAXES axes) { keep(padhooks.axes, axes); }

// Drops the bindings of both tables at once and also puts the plain numbers back, such as
// bouncelow to 2. A host that wants its hooks afterwards must bind them again.
void MATCH_resethooks()
{
    matchhooks = DEFAULTHOOKS;
    padhooks = DEFAULTPADHOOKS;
}

void MATCH_playeffect(SFX effect, const SIMPOINT* at)
{
    // Stored before the call because the hook is handed only the effect; one that needs the place
    // can read it from matchstate. The position stays there after the call returns.
    matchstate.effectpos = *at;
    matchhooks.effect(effect);
}

} // namespace kova
