/*
 * Keeps the two global tables of callbacks through which the engine reaches its host. Both start
 * as copies of constant defaults, whose functions do nothing or return a fixed answer. The setters
 * replace single slots through keep, which passes over null, and MATCH_resethooks copies the
 * defaults back. No function here therefore leaves a slot null, and MATCH_playeffect calls its
 * slot without a test.
 */
#include "match/engine/hooks.h"

#include "lib/sys/hooktable.h"
#include "match/engine/match.h"

namespace kova {

namespace {

void nothing1(int32_t) { }
int32_t zero1(int32_t) { return 0; }
void nothing2(int32_t, int32_t) { }
void nothing3(int32_t, int32_t, int32_t) { }
int32_t zero2(int32_t, int32_t) { return 0; }
// Fills pickbench, where 0 could be read as a player index.
int32_t minusone2(int32_t, int32_t) { return -1; }
int32_t one4(int32_t, int32_t, int32_t, int32_t) { return 1; }
void nothing0() { }
int32_t one3(int32_t, int32_t, int32_t) { return 1; }
int32_t one2(int32_t, int32_t) { return 1; }
int32_t nobuttons(int32_t, int32_t) { return 0; }
int32_t noaxes(int32_t, int32_t*, int32_t*) { return 0; }

// The values fill the fields by position: five data words, then nineteen functions. Several slots
// share a signature, such as effect and crowd, so a swap between them would still compile.
constexpr MATCHHOOKS DEFAULTHOOKS = {
    1,     1,        2,     0,         1,     nothing1, zero1,    nothing1, nothing2, nothing1, nothing3, zero2,
    zero2, nothing2, zero2, minusone2, zero1, one4,     nothing1, nothing0, one3,     one2,     nothing3, nothing3,
};
constexpr PADHOOKS DEFAULTPADHOOKS = {nobuttons, nothing1, noaxes};

// A null value cannot unbind a slot. A caller can thus bind one hook of a group and pass null for
// the rest, as the match sweep does with saycue.
template <typename T>
void keep(T& slot, T value)
{
    if (value)
        slot = value;
}

} // namespace

// Copied from a constant, so the table is already filled before any dynamic initialiser runs.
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

void MATCH_resethooks()
{
    // The whole struct is copied, so the five data words go back too, though no setter here writes
    // them.
    matchhooks = DEFAULTHOOKS;
    padhooks = DEFAULTPADHOOKS;
}

void MATCH_playeffect(int32_t effect, const SIMPOINT* at)
{
    // The hook receives only the effect number, so the position must be stored before the call for
    // a host that reads it there. The pointer is dereferenced unchecked and must not be null.
    matchstate.effectpos = *at;
    matchhooks.effect(effect);
}

} // namespace kova
