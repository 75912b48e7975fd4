/*
 * Plays recorded match frames in both directions and keeps saved clips with their line-ups. A
 * start copies the newest full frame into a work frame and indexes the delta records that lead up
 * to it; stepping then subtracts or adds those records on the copy. replaystate.workframe points
 * at the copy while a playback runs and back at the recorder's current frame once it stops, so
 * unpacking for drawing reads one pointer in both cases. A non-null recordindex marks a running
 * playback, and a new start is refused until it is cleared.
 */
#include "view/playback.h"

#include <cstring>

#include "lib/gfx/font/text.h"
#include "lib/gfx/scale.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"
#include "engine/match.h"
#include "engine/motion.h"
#include "engine/referee.h"
#include "view/model.h"
#include "view/playerdraw.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "view/replay.h"
#include "services/teamdb.h"

namespace kova {

// Filled by position, so the values must follow the field order of PLAYBACKSTATE; the -1 is the
// owner.
PLAYBACKSTATE playbackstate = {nullptr, 0, -1, nullptr, {}, 0, 0, 0, 0, 0, {}};
uint32_t (*REPLAY_clock)() = [] { return ticks.load(); };

namespace {

// The module's state; the reset puts it back as a whole.
struct PLAYBACKMODSTATE {
    REPFRAME* playback_work = nullptr; // "REP_WORK" while a playback runs
};
PLAYBACKMODSTATE st;

void playback_release()
{
    // The pointers are cleared as well as freed, because a null recordindex is what lets the next
    // REPLAY_startplay begin.
    PLAYBACKSTATE& p = playbackstate;
    purgememadr(const_cast<uint8_t**>(p.recordindex));
    purgememadr(st.playback_work);
    p.recordindex = nullptr;
    st.playback_work = nullptr;
}

} // namespace

void REPLAY_resetplayback() { st = {}; }

int32_t REPLAY_isplaying() { return playbackstate.recordindex ? 1 : 0; }

// Returns the number of positions, records plus one, so a playback without records gives 1 and
// stays distinct from the 0 of a refusal. Each refusal comes before the first write to the shared
// state. Play begins at the newest end; a caller that wants the beginning steps back first.
int32_t REPLAY_startplay(const uint8_t* saved, int32_t owner)
{
    PLAYBACKSTATE& p = playbackstate;
    REPLAYSTATE& r = replaystate;
    if (p.recordindex)
        return 0;
    int32_t count = 0;
    const void* base = nullptr;
    if (saved) {
        // Copied bytewise, as saved need not be aligned for an int32_t.
        std::memcpy(&count, saved, 4);
        base = saved + 4;
    } else {
        if (!r.ring)
            return 0;
        count = r.recordcount;
        base = r.currentframe;
    }
    if (count < 0)
        return 0;
    p.owner = owner;
    r.playcount = count;
    // The extra entry keeps the request above zero bytes when count is 0.
    p.recordindex = static_cast<const uint8_t**>(
        reservememadr("REP_PTR", int32_t(sizeof(uint8_t*)) * (count + 1), 32));
    st.playback_work = static_cast<REPFRAME*>(reservememadr("REP_WORK", REPLAY_FRAMEBYTES, 32));
    std::memcpy(st.playback_work, base, REPLAY_FRAMEBYTES);
    r.workframe = st.playback_work;
    p.playposition = count;
    if (saved) {
        const uint8_t* rec = saved + REPLAY_SAVEDHEADER;
        for (int32_t i = 0; i < count; ++i) {
            p.recordindex[i] = rec;
            rec += REPLAY_recordlength(rec);
        }
    } else if (r.oldestpos < r.writepos) {
        const uint8_t* rec = r.oldestpos;
        for (int32_t i = 0; i < count; ++i) {
            p.recordindex[i] = rec;
            rec += REPLAY_recordlength(rec);
        }
    } else if (count > 0) {
        // The records wrap here: the older ones run from oldestpos through the one starting at
        // endmark, the newer ones from the ring's start up to writepos. i carries on across both
        // loops, which keeps the index oldest first.
        int32_t i = 0;
        const uint8_t* rec = r.oldestpos;
        for (; i < count && rec <= r.endmark; ++i) {
            p.recordindex[i] = rec;
            rec += REPLAY_recordlength(rec);
        }
        for (rec = r.ring; i < count && rec < r.writepos; ++i) {
            p.recordindex[i] = rec;
            rec += REPLAY_recordlength(rec);
        }
        r.playcount = p.playposition = i; // a ring that disagrees with its count plays what it holds
    }
    // Focus is a pointer, so it can be turned to the playback's own point and put back on
    // stopping. REPLAY_updatefocus fills that point and has to run after the start and after
    // steps.
    p.savedfocus = matchstate.focus;
    matchstate.focus = &p.focuspoint;
    return r.playcount + 1;
}

// An owner of -1 on either side matches. A playback started by 2 ignores a stop from 1 and ends on
// a stop from 2 or -1.
int32_t REPLAY_stopplay(int32_t owner)
{
    PLAYBACKSTATE& p = playbackstate;
    REPLAYSTATE& r = replaystate;
    if (!p.recordindex || !(p.owner == -1 || owner == -1 || owner == p.owner))
        return 0;
    matchstate.focus = p.savedfocus;
    p.savedfocus = nullptr;
    playback_release();
    // The work frame has just been released, so the shared pointer must leave it.
    r.workframe = r.currentframe;
    p.owner = -1;
    return 1;
}

// Changes the frame in place by one record. Backwards is exact only when the frame stands just
// after that record, so records must be undone newest first.
void REPLAY_applydelta(REPFRAME* frame, const uint8_t* record, int32_t forwards)
{
    const uint8_t* d = record + REPLAY_HEADER;
    for (int32_t k = 0; k < REPLAY_CODEBYTES; ++k) {
        // Four two-bit codes per byte, top pair first. 0x60 is 01 10 00 00: the first value takes
        // one signed byte, the second two bytes with the high one first, and the last two take
        // none.
        uint8_t code = record[2 + k];
        for (int32_t j = 0; j < 4; ++j, code = uint8_t(code << 2)) {
            uint16_t delta = 0;
            switch (code >> 6) {
            case 1: delta = uint16_t(int16_t(int8_t(*d++))); break;
            case 2:
                delta = uint16_t(d[0] << 8 | d[1]);
                d += 2;
                break;
            default: continue; // 00 unchanged; 11 is never written and takes nothing
            }
            auto& v = frame->v[size_t(4 * k + j)];
            // Unsigned 16-bit arithmetic wraps, so subtracting a delta restores the value even
            // where adding it overflowed.
            v = int16_t(forwards ? uint16_t(v) + delta : uint16_t(v) - delta);
        }
    }
}

// Returns -1 when nothing runs or n is not positive, 1 when the oldest position is reached, else
// 0. From position 100, n = 150 undoes records 99 down to 0 and returns 1.
int32_t REPLAY_stepback(int32_t n)
{
    PLAYBACKSTATE& p = playbackstate;
    if (!p.recordindex || n <= 0)
        return -1;
    int32_t b = p.playposition - n > 0 ? p.playposition - n : 0;
    for (int32_t i = p.playposition - 1; i >= b; --i)
        REPLAY_applydelta(st.playback_work, p.recordindex[i], 0);
    p.playposition = b;
    return b == 0 ? 1 : 0;
}

int32_t REPLAY_stepforward(int32_t n)
{
    PLAYBACKSTATE& p = playbackstate;
    int32_t count = replaystate.playcount;
    if (!p.recordindex || n <= 0)
        return -1;
    // Comparing n with the steps left avoids overflow in playposition + n. With 200 records at
    // position 150, n = 60 is at least 50, so play stops at 200 and the result is 1.
    int32_t a = n >= count - p.playposition ? count : p.playposition + n;
    for (int32_t i = p.playposition; i < a; ++i)
        REPLAY_applydelta(st.playback_work, p.recordindex[i], 1);
    p.playposition = a;
    return a == count ? 1 : 0;
}

void REPLAY_updatefocus()
{
    PLAYBACKSTATE& p = playbackstate;
    if (!p.recordindex)
        return;
    const REPFRAME* f = replaystate.workframe;
    p.focuspoint = {f->v[207], f->v[208], f->v[209]};
}

void REPLAY_inithighlights()
{
    PLAYBACKSTATE& p = playbackstate;
    if (p.highlightsready)
        return;
    for (HILITESLOT& s : p.slots) {
        s.block = static_cast<uint8_t*>(reservememadr("HILITE", 32000, 0));
        s.definition = static_cast<HIDEF*>(reservememadr("HI_DEF", int32_t(sizeof(HIDEF)), 0));
        std::memset(s.block, 0, 32000);
        std::memset(s.definition, 0, sizeof(HIDEF));
        s.size = 32000;
        // Importance 0 marks the slot as empty for REPLAY_playhighlight.
        s.importance = 0;
    }
    p.highlightsready = 1;
}

void REPLAY_clearhighlights()
{
    PLAYBACKSTATE& p = playbackstate;
    if (!p.highlightsready)
        return;
    for (HILITESLOT& s : p.slots) {
        std::memset(s.block, 0, size_t(s.size));
        std::memset(s.definition, 0, sizeof(HIDEF));
        s.importance = 0;
    }
}

void REPLAY_freehighlights()
{
    PLAYBACKSTATE& p = playbackstate;
    p.overlay = 0;
    if (!p.highlightsready)
        return;
    for (HILITESLOT& s : p.slots) {
        purgememadr(s.block);
        purgememadr(s.definition);
        s = {};
    }
    p.highlightsready = 0;
}

// Replaces the least important slot, the first one on a tie, and returns null when nothing was
// stored. With importances 3, 1, 1 a new 1 takes the second slot, since equals may replace, while
// a 0 is refused.
HILITESLOT* REPLAY_storehighlight(int32_t importance, int32_t frames, int32_t)
{
    PLAYBACKSTATE& p = playbackstate;
    if (!p.highlightsready)
        return nullptr;
    HILITESLOT* slot = &p.slots[0];
    for (HILITESLOT& s : p.slots)
        if (s.importance < slot->importance)
            slot = &s;
    if (importance < slot->importance)
        return nullptr;
    if (!REPLAY_savecopy(frames, slot->block, slot->size))
        return nullptr;
    // Set only after the copy succeeded, so a failed save leaves the slot's importance and
    // line-ups as they were.
    slot->importance = importance;
    HIDEF& d = *slot->definition;
    // Cleared first, so entries for missing players stay 0 and nothing of the former clip remains.
    d = {};
    for (int32_t t = 0; t < 2; ++t) {
        const MATCHTEAM& team = matchteams[t];
        int32_t count = team.count < 0 ? 0 : team.count > 11 ? 11 : team.count;
        d.counts[size_t(t)] = uint8_t(count);
        for (int32_t i = 0; i < count; ++i) {
            const MATCHPLAYER* pl = team.players[size_t(i)];
            if (!pl)
                continue;
            d.ids[size_t(t)][size_t(i)] = pl->dbplayer ? int32_t(getle32(pl->dbplayer + DBPLAYER_ID)) : 0;
            d.keeper[size_t(t)][size_t(i)] = pl->slot == 0 ? 1 : 0;
        }
    }
    return slot;
}

void REPLAY_setoverlay(int32_t mode) { playbackstate.overlay = mode; }

void REPLAY_playhighlight(int32_t n)
{
    PLAYBACKSTATE& p = playbackstate;
    if (n < 0) {
        p.overlay = 0;
        REPLAY_stopplay(-1);
        // instant is 1 after a ring playback, which handed over no stored line-ups, so the call is
        // skipped then.
        if (p.instant == 0)
            MODEL_restoreteams(nullptr);
        p.instant = 0;
        return;
    }
    p.overlay = 2;
    // REPLAY_startplay refuses while a playback runs, so the running one is stopped first, whoever
    // owns it.
    REPLAY_stopplay(-1);
    HILITESLOT* slot = n < 3 && p.highlightsready ? &p.slots[size_t(n)] : nullptr;
    if (!slot || slot->importance == 0) {
        REPLAY_startplay(nullptr, -1);
        REPLAY_stepback(150);
        p.instant = 1;
    } else {
        MODEL_restoreteams(reinterpret_cast<const uint8_t*>(slot->definition));
        REPLAY_startplay(slot->block, -1);
        // The step is clamped, which puts the clip at its oldest record.
        REPLAY_stepback(65536);
        p.instant = 0;
    }
}

void REPLAY_unpackframe()
{
    const REPFRAME* f = replaystate.workframe;
    if (!f)
        return;
    MODEL_frame.ball[0] = f->v[207] * 4;
    MODEL_frame.ball[1] = f->v[208] * 4;
    MODEL_frame.ball[2] = f->v[209] * 4;
    MODEL_frame.ballframe = f->v[210];
    // The two team counts share one 16-bit value, one byte each.
    const auto* counts = reinterpret_cast<const uint8_t*>(&f->v[211]);
    // Positions are stored at a quarter of the world scale. Each figure takes four values: x, y, z
    // and heading. The fourth player of the second team is record 14 and starts at 159 + 12 = 171.
    auto place = [f](int32_t record, int32_t base) {
        MODEL_state.world[record] = {f->v[size_t(base)] * 4, f->v[size_t(base + 1)] * 4 + 24, f->v[size_t(base + 2)] * 4};
        MODEL_render[record].heading = f->v[size_t(base + 3)];
    };
    for (int32_t i = 0; i < counts[0] && i < 11; ++i)
        place(i, 115 + 4 * i);
    for (int32_t i = 0; i < counts[1] && i < 11; ++i)
        place(11 + i, 159 + 4 * i);
    place(MODEL_REFEREE, 203);
}

int32_t REPLAY_getpose(int32_t i, const MATCHPLAYER* player, BONEPOSE* pose)
{
    if (i < 0 || i > 22)
        return 0;
    if (REPLAY_isplaying()) {
        const MOTIONFILE* motions = MOTION_current();
        if (!motions)
            return 0;
        // Poses fill the front of the frame, five values per record: 23 records take 0 to 114,
        // just below the positions at 115.
        MOTION_unpack(motions, &replaystate.workframe->v[size_t(5 * i)], pose);
        return 1;
    }
    const MOSTATE* head = i == 22 ? referee.anim.motions : player ? player->anim.motions : nullptr;
    if (!head)
        return 0;
    MOTION_samplepose(head, pose);
    return 1;
}

void REPLAY_drawoverlay()
{
    PLAYBACKSTATE& p = playbackstate;
    const REPLAYSTATE& r = replaystate;
    const VIEWPORT& vp = VIEW_viewport;
    struct {
        int32_t x, y, height;
    } w = {vp.windowx, vp.windowy, vp.windowheight};
    // Placed for the full 640 x 480 view; a window that does not start at
    // the screen's left edge scales everything by its height.
    bool scaled = w.x != 0;
    // 16.16 factor. A window 240 high gives 0x8000, so at() turns 31 into 15.5, rounded to 16,
    // before adding the window's edge.
    int32_t f = scaled ? int32_t((int64_t(w.height) << 16) / 480) : 0x10000;
    auto at = [&](int32_t v, int32_t edge) { return scaled ? int32_t((int64_t(v) * f + 0x8000) >> 16) + edge : v; };
    switch (p.overlay) {
    case 1:
        // The signed difference survives the clock's wrap: deadline 0xFFFFFFF0 and now 5 give 21.
        // The mark stays on for 100 ticks and off for 50.
        if (const uint32_t now = REPLAY_clock(); int32_t(now - p.blinkdeadline) > 0) {
            p.blinkon ^= 1;
            p.blinkdeadline = now + (p.blinkon ? 100 : 50);
        }
        if (r.icons[0])
            scaletmaskffactor2(f, r.icons[0], at(20, w.x), at(30, w.y));
        if (p.blinkon && r.icons[1])
            scaletmaskffactor2(f, r.icons[1], at(31, w.x), at(45, w.y));
        break;
    case 2: {
        if (r.caption)
            scaletmaskffactor2(f, r.caption, at(0, w.x), at(0, w.y));
        char text[256];
        LANG_textupper(490, text);
        FEFONT_set_font(r.font);
        FEFONT_set_colour(0);
        int32_t x = at(94, w.x);
        // The font is not scaled with the caption, so only the 64 shrinks: at height 240 it
        // becomes 32, and the text starts (32 - 16) / 2 = 8 below the window's top.
        int32_t y = scaled ? w.y + (int32_t((int64_t(64) * f + 0x8000) >> 16) - 16) / 2 : 18;
        forftextxy(x, y, "%s", text);
        break;
    }
    default:
        break;
    }
}

} // namespace kova
