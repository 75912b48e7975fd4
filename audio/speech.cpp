/*
 * Turns requests for commentary into patches queued on the speech sequencer. A request picks a
 * phrase filed under its cue, builds the names of the recordings it needs from database ids or
 * numbers, and looks them up in the loaded archives. The pieces are queued only once all of them
 * are found, and playback is started separately. Requests do nothing until SPEECH_open has opened
 * the sequencer with audio on. Each record keeps the handle of its last queued entry.
 */
#include "audio/speech.h"

#include <cstdio>

#include "alib/cmn/sndseq.h"
#include "audio/audio.h"
#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "engine/match.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

namespace {

#include "speechtables.inc"

// Both tables are indexed by part order 0 to 6 and give the letter offset of a name recording, so
// the same name can be recorded differently for each place in a phrase.
constexpr int32_t teamletter[7] = {0, 0, 0, 4, 4, 1, 1};
constexpr int32_t playerletter[7] = {0, 0, 0, 1, 1, 0, 0};

int32_t speechopen;

bool on() { return audiochannels.audioon && speechopen; }

// Guards the constant tables, which have one entry a cue; type numbers from 464 up are not cues.
bool cueok(int32_t cue) { return cue >= 0 && cue < SPEECH_CUES; }

// Queue one record; a full queue's error code is no handle.
void queue(PATCHREC* r)
{
    int32_t h = SNDseqadd(AUDIO_sndbank(), r->index, 0);
    if (h >= 0)
        r->handle = h;
}

int32_t playerid(int32_t team, int32_t player)
{
    // Teams are 0 and 1 and players 0 to 10. An index outside that, an empty slot or a player
    // without a database record gives -1, which the name lookups take as no recording.
    if (team < 0 || team > 1 || player < 0 || player > 10)
        return -1;
    const MATCHPLAYER* p = matchteams[team].players[player];
    return p && p->dbplayer ? int32_t(getle32(p->dbplayer + DBPLAYER_ID)) : -1;
}

int32_t teamid(int32_t team)
{
    if (team < 0 || team > 1 || !matchsetup.side[team].team)
        return -1;
    return int32_t(getle32(matchsetup.side[team].team + DBTEAM_ID));
}

} // namespace

int32_t SPEECH_interruption(int32_t cue) { return cueok(cue) ? speechinterrupt[cue] : 0; }
int32_t SPEECH_variants(int32_t cue) { return cueok(cue) ? speechvariants[cue] : 0; }
int32_t SPEECH_isopen() { return speechopen; }

PATCHREC* SPEECH_findplayername(int32_t team, int32_t player, int32_t variant, int32_t offset)
{
    int32_t id = playerid(team, player);
    if (!on() || id < 0)
        return nullptr;
    char name[16];
    // Player id 12 with variant 1 and offset 1 gives 'A' + 1 + 2, so "P00012D". The remainder
    // keeps the id to five digits.
    std::snprintf(name, sizeof name, "P%05d%c", id % 100000, 'A' + (variant & 3) + 2 * offset);
    return AUDIO_findpatch(PTCH_PLAYER, name);
}

PATCHREC* SPEECH_findteamname(int32_t type, int32_t team, int32_t offset)
{
    int32_t id = teamid(team);
    if (!on() || id < 0)
        return nullptr;
    char name[16];
    // Team id 3 with offset 4 gives "T00003E".
    std::snprintf(name, sizeof name, "T%05d%c", id % 100000, 'A' + offset);
    return AUDIO_findpatch(type, name);
}

PATCHREC* SPEECH_findnumber(int32_t number, int32_t form)
{
    if (!on() || number < 0 || number > 99)
        return nullptr;
    char name[16];
    // Number 2 in form 1 gives "10A10200", in form 0 "10A00200"; two digits are why numbers stop
    // at 99.
    std::snprintf(name, sizeof name, "10A%1d%02d00", form ? 1 : 0, number);
    return AUDIO_findpatch(PTCH_NUMBERS, name);
}

PATCHREC* SPEECH_pickcue(int32_t cue)
{
    if (!on())
        return nullptr;
    int32_t n = AUDIO_typecount(cue);
    // An empty cue skips the draw, which avoids a remainder by zero and leaves the generator where
    // it was.
    return AUDIO_typepatch(cue, n ? rand15() % n : 0);
}

int32_t SPEECH_sayphrase(int32_t team, int32_t player, int32_t cue)
{
    if (!on())
        return 0;
    PATCHREC* p = AUDIO_pickvariant(cue);
    if (!p)
        return 0;
    int32_t volume = audiochannels.volume[3];
    // Set for every phrase, so the level of a quiet one does not carry over to the next: at volume
    // 100 a quiet phrase plays at 65.
    SNDseqfade(PATCH_quiet(p->type) ? volume * 65 / 100 : volume, 0);
    int32_t k = PATCH_order(p->type);
    PATCHREC* names[2] = {nullptr, nullptr};
    switch (PATCH_kind(p->type)) {
    case 1:
        // The part order is a 6-bit field and can reach 63, so it is checked before it indexes the
        // seven-entry table. A missing name returns before anything is queued, and the phrase
        // stays filed.
        names[0] = SPEECH_findplayername(team, player, PATCH_variant(p->type), k <= 6 ? playerletter[k] : 0);
        if (!names[0])
            return 0;
        break;
    case 2:
        names[0] = SPEECH_findteamname(PTCH_TEAM, team, k <= 6 ? teamletter[k] : 0);
        if (!names[0])
            return 0;
        break;
    case 3:
        // Names both sides whatever team was asked for, the first with letter A and the second
        // with letter D.
        names[0] = SPEECH_findteamname(PTCH_TEAMS2, 0, 0);
        names[1] = SPEECH_findteamname(PTCH_TEAMS2, 1, 3);
        if (!names[0] || !names[1])
            return 0;
        break;
    default: break;
    }
    auto queuenames = [&] {
        for (PATCHREC* n : names)
            if (n)
                queue(n);
    };
    // Order 0 is the phrase alone, odd orders put the names before it and even orders after it.
    if (k == 0) {
        queue(p);
    } else if (k == 1 || k == 3 || k == 5) {
        queuenames();
        queue(p);
    } else if (k == 2 || k == 4 || k == 6) {
        queue(p);
        queuenames();
    }
    // A said phrase leaves its type so it is not picked again, except in bank queue 5, whose
    // phrases can be repeated.
    if (p->bank->queue != 5)
        AUDIO_unlinkpatch(p);
    return 1;
}

int32_t SPEECH_saycue(int32_t team, int32_t player, int32_t cue, int32_t)
{
    if (!on() || !cueok(cue) || AUDIO_typecount(cue) == 0)
        return 0;
    if (SPEECH_isspeaking()) {
        // While speech plays, 0 drops the new cue, 1 puts an interjection in the queue ahead of
        // it, and 2 stops the current speech to make way.
        switch (speechinterrupt[cue]) {
        case 0: return 0;
        case 1:
            if (PATCHREC* r = AUDIO_typepatch(PTCH_INTERJECTION, 0))
                queue(r);
            break;
        default: SNDseqstop(); break;
        }
    }
    SPEECH_sayphrase(team, player, cue);
    SNDseqplay();
    return 1;
}

int32_t SPEECH_loadsituation(int32_t cue)
{
    if (!on() || !cueok(cue) || speechvariants[cue] == 0)
        return 0;
    char name[16];
    // Cue 116 has one variant and loads "116_000". Cues with no variants were turned away above,
    // so the remainder never divides by zero.
    std::snprintf(name, sizeof name, "%03d_%03d", cue, rand15() % speechvariants[cue]);
    return AUDIO_loadviv("PTCH", name, 32) ? 1 : 0;
}

void SPEECH_saysituation(int32_t cue)
{
    // The phrase is only queued here; SPEECH_speak starts it, which leaves the loading apart from
    // the moment of speaking.
    if (on() && cue >= 0 && SPEECH_loadsituation(cue))
        SPEECH_sayphrase(0, 0, cue);
}

void SPEECH_speak()
{
    if (on())
        SNDseqplay();
}

int32_t SPEECH_sayscore(int32_t cue, int32_t first, int32_t second)
{
    if (!on() || cue < 0)
        return 0;
    // All five pieces are found first, so one missing recording drops the score instead of leaving
    // half a sentence in the queue.
    PATCHREC* a = SPEECH_findnumber(first, 1);
    PATCHREC* b = SPEECH_findnumber(second, 0);
    PATCHREC* t0 = SPEECH_findteamname(PTCH_TEAM, 0, 0);
    PATCHREC* t1 = SPEECH_findteamname(PTCH_TEAM, 1, 0);
    PATCHREC* c = SPEECH_pickcue(cue);
    if (!a || !b || !t0 || !t1 || !c)
        return 0;
    for (PATCHREC* r : {c, t0, a, t1, b})
        queue(r);
    SNDseqplay();
    return 1;
}

int32_t SPEECH_saynumber(int32_t cue, int32_t number)
{
    if (!on() || cue < 0)
        return 0;
    PATCHREC* n = SPEECH_findnumber(number, 1);
    PATCHREC* c = SPEECH_pickcue(cue);
    if (!n || !c)
        return 0;
    // The number comes before the phrase here, unlike in the score.
    queue(n);
    queue(c);
    SNDseqplay();
    return 1;
}

void SPEECH_sayplayername(int32_t team, int32_t player, int32_t variant)
{
    // A bare name never interrupts: it is dropped while anything is being said.
    if (!on() || SPEECH_isspeaking())
        return;
    if (PATCHREC* r = SPEECH_findplayername(team, player, variant, 0)) {
        queue(r);
        SNDseqplay();
    }
}

void SPEECH_trimbanks()
{
    if (!on())
        return;
    AUDIO_trimqueue(1);
    AUDIO_trimqueue(4);
}

void SPEECH_loadgamt(const char* const* names, int32_t count)
{
    if (on())
        AUDIO_loadvivlist("GAMT", names, count, 0);
}
void SPEECH_loadintt(const char* const* names, int32_t count)
{
    if (on())
        AUDIO_loadvivlist("INTT", names, count, 0);
}
void SPEECH_loadplrs(const char* const* names, int32_t count)
{
    if (on())
        AUDIO_loadvivlist("PLRS", names, count, 0);
}

void SPEECH_freequeue0()
{
    if (on())
        AUDIO_freequeue(0);
}
void SPEECH_freequeue1()
{
    if (on())
        AUDIO_freequeue(1);
}
void SPEECH_freequeue2()
{
    if (on())
        AUDIO_freequeue(2);
}
void SPEECH_freequeues14()
{
    if (!on())
        return;
    AUDIO_freequeue(1);
    AUDIO_freequeue(4);
}

void SPEECH_open()
{
    if (!audiochannels.audioon || speechopen)
        return;
    // If the sequencer fails to open, the flag stays 0 and later requests return without touching
    // it; opening can be tried again.
    if (SNDseqopen(audiochannels.volume[3]) >= 0)
        speechopen = 1;
}

void SPEECH_close()
{
    if (!on())
        return;
    // The stop has to come while the flag is still set, since SPEECH_stop does nothing once speech
    // is closed.
    SPEECH_stop();
    SNDseqclose();
    speechopen = 0;
}

void SPEECH_stop()
{
    if (on() && SPEECH_isspeaking())
        SNDseqstop();
}

// Pieces that are queued but not yet started do not count as speaking.
int32_t SPEECH_isspeaking() { return on() && SNDseqstatus() == 3; }

void SPEECH_setvolume(int32_t volume)
{
    if (on())
        SNDseqfade(volume, 0);
}

void SPEECH_fadeto(int32_t percent)
{
    // The percentage is taken of the channel's volume, which is not changed, so 100 brings back
    // the full level.
    if (on())
        SNDseqfade(percent * audiochannels.volume[3] / 100, 0);
}

void SPEECH_reset() { speechopen = 0; }

} // namespace kova
