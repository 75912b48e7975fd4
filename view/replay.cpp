/*
 * Records live play as a ring of differences between successive frames and copies the newest
 * stretch out for keeping. REPLAY_record captures the match into one of two alternating frames,
 * encodes the difference from the other at writepos, and drops records at oldestpos until the
 * largest one fits again. Only the newest frame is held whole, so older ones are reached by
 * undoing records backwards from it. Everything shares replaystate: REPLAY_init must reserve the
 * buffers first, and with a null ring recording and saving do nothing.
 */
#include "view/replay.h"

#include <cstring>

#include "lib/gfx/shape.h"
#include "lib/sys/memman.h"
#include "engine/ball.h"
#include "engine/match.h"
#include "engine/motion.h"
#include "engine/referee.h"
#include "view/art.h"
#include "view/playback.h"

namespace kova {

REPLAYSTATE replaystate = {};

namespace {

uint8_t* replay_ringstart() { return replaystate.ring; }

// The record after the one at p, wrapping past the end mark.
uint8_t* replay_next(uint8_t* p)
{
    // The test is strict because a record may start at the end mark itself: 65057 + 479, the
    // largest record, ends exactly at the ring's 65536 bytes.
    p += REPLAY_recordlength(p);
    return p > replaystate.endmark ? replay_ringstart() : p;
}

void replay_putplayer(REPFRAME* frame, int32_t motionbase, int32_t posbase, const MOVER& mover, const MOSTATE* motions)
{
    frame->v[size_t(posbase)] = int16_t(mover.pos.x);
    frame->v[size_t(posbase + 1)] = int16_t(mover.pos.y);
    frame->v[size_t(posbase + 2)] = int16_t(mover.pos.z);
    frame->v[size_t(posbase + 3)] = int16_t(mover.heading);
    MOTION_pack(motions, &frame->v[size_t(motionbase)]);
}

} // namespace

int32_t REPLAY_recordlength(const uint8_t* record) { return (int32_t(record[0]) << 8) | record[1]; }

void REPLAY_init()
{
    REPLAYSTATE& r = replaystate;
    if (r.ring)
        return;
    r.ring = static_cast<uint8_t*>(reservememadr("REPLAY", REPLAY_RINGSIZE, 0));
    r.framebuffers[0] = static_cast<REPFRAME*>(reservememadr("REP_F0", REPLAY_FRAMEBYTES, 0));
    r.framebuffers[1] = static_cast<REPFRAME*>(reservememadr("REP_F1", REPLAY_FRAMEBYTES, 0));
    r.currentframe = r.workframe = r.framebuffers[0];
    r.previousframe = r.framebuffers[1];
    r.endmark = r.ring + REPLAY_ENDMARK;
    REPLAY_reset();
    REPLAY_inithighlights();
    // The playback overlay's art; a disc without it shows no icons.
    auto* icons = reinterpret_cast<SHAPEFILE*>(ART_get(17));
    r.icons[0] = icons ? locateshapez(icons, "rep1") : nullptr;
    r.icons[1] = icons ? locateshapez(icons, "rep2") : nullptr;
    SHAPE* caption = nullptr;
    ART_getshapes(10, &caption, 1);
    r.caption = caption;
    r.font = ART_get(5);
    r.motiondata = ART_get(28);
}

void REPLAY_reset()
{
    REPLAYSTATE& r = replaystate;
    // Playback reads the ring and the frames, so it is stopped before they are cleared.
    REPLAY_stopplay(-1);
    if (!r.ring)
        return;
    r.oldestpos = r.writepos = r.ring;
    r.recordcount = -1;
    r.playcount = 0;
    r.toggle = 0;
    std::memset(r.ring, 0, REPLAY_RINGSIZE);
    std::memset(r.framebuffers[0], 0, REPLAY_FRAMEBYTES);
    std::memset(r.framebuffers[1], 0, REPLAY_FRAMEBYTES);
}

void REPLAY_free()
{
    REPLAYSTATE& r = replaystate;
    REPLAY_stopplay(-1);
    REPLAY_freehighlights();
    if (!r.ring)
        return;
    purgememadr(r.ring);
    purgememadr(r.framebuffers[0]);
    purgememadr(r.framebuffers[1]);
    r.ring = nullptr;
    r.framebuffers = {};
    r.currentframe = r.previousframe = r.workframe = nullptr;
    r.writepos = r.oldestpos = r.endmark = nullptr;
}

void REPLAY_captureframe(REPFRAME* frame)
{
    // Slots with no player keep zeros, so from one frame to the next they cost no delta bytes.
    frame->v.fill(0);
    frame->v[207] = int16_t(ballstate.pos.x);
    frame->v[208] = int16_t(ballstate.pos.y);
    frame->v[209] = int16_t(ballstate.pos.z);
    frame->v[210] = int16_t(ballstate.ballframe);
    auto* counts = reinterpret_cast<uint8_t*>(&frame->v[211]);
    for (int32_t t = 0; t < 2; ++t) {
        const MATCHTEAM& team = matchteams[t];
        // Each team has room for 11. A twelfth player of team 0 would put his motions at 5 * 11 =
        // 55, the first place of team 1.
        int32_t count = team.count < 0 ? 0 : team.count > 11 ? 11 : team.count;
        counts[t] = uint8_t(count);
        for (int32_t i = 0; i < count; ++i) {
            const MATCHPLAYER* p = team.players[size_t(i)];
            if (p)
                replay_putplayer(frame, 55 * t + 5 * i, 115 + 44 * t + 4 * i, p->mover, p->anim.motions);
        }
    }
    replay_putplayer(frame, 110, 203, referee.mover, referee.anim.motions);
}

int32_t REPLAY_encode(const REPFRAME* oldframe, const REPFRAME* newframe, uint8_t* out)
{
    auto* head = reinterpret_cast<REPRECORD*>(out);
    int32_t length = REPLAY_HEADER;
    for (int32_t k = 0; k < REPLAY_CODEBYTES; ++k) {
        uint8_t code = 0;
        for (int32_t j = 0; j < 4; ++j) {
            size_t v = size_t(4 * k + j);
            // The shift comes before the test for 0, so an unchanged value still takes up its two
            // zero bits.
            code = uint8_t(code << 2);
            // The difference wraps in 16 bits, so 32767 to -32768 is a step of 1 and fits one
            // byte; adding it back wraps the same way.
            auto d = int16_t(uint16_t(newframe->v[v]) - uint16_t(oldframe->v[v]));
            if (d == 0)
                continue;
            if (d >= -128 && d <= 127) {
                code = uint8_t(code + 1);
                out[length++] = uint8_t(d);
            } else {
                code = uint8_t(code + 2);
                out[length++] = uint8_t(uint16_t(d) >> 8);
                out[length++] = uint8_t(d);
            }
        }
        head->codes[size_t(k)] = code;
    }
    head->length = {uint8_t(length >> 8), uint8_t(length)};
    return length;
}

void REPLAY_record()
{
    REPLAYSTATE& r = replaystate;
    if (REPLAY_isplaying() || !r.ring)
        return;
    // The two buffers swap roles: the newest frame becomes the previous one, and the older one is
    // overwritten by the capture.
    r.toggle ^= 1;
    r.currentframe = r.workframe = r.framebuffers[size_t(r.toggle)];
    r.previousframe = r.framebuffers[size_t(r.toggle ^ 1)];
    REPLAY_captureframe(r.currentframe);
    if (++r.recordcount <= 0)
        return; // the first capture has nothing to differ from
    r.writepos += REPLAY_encode(r.previousframe, r.currentframe, r.writepos);
    if (r.writepos > r.endmark)
        r.writepos = replay_ringstart();
    // The largest record must fit in front of the write position.
    while (r.writepos <= r.oldestpos && r.oldestpos < r.writepos + REPLAY_MAXRECORD && r.recordcount > 0) {
        // Only an oldest record that starts 0 to 478 bytes past the write position is in the way.
        // One behind it is out of reach until writing wraps to the ring's start.
        r.oldestpos = replay_next(r.oldestpos);
        --r.recordcount;
    }
}

uint8_t* REPLAY_savecopy(int32_t n, uint8_t* block, int32_t size)
{
    REPLAYSTATE& r = replaystate;
    if (!r.ring || !block)
        return nullptr;
    // A stretch of n frames needs n - 1 records, since the newest frame is stored whole: with 299
    // records, n = 250 keeps 249.
    int32_t keep = (n < r.recordcount + 1 ? n : r.recordcount + 1) - 1;
    if (keep < 0 || size < REPLAY_SAVEDHEADER)
        return nullptr;
    uint8_t* first = nullptr;
    int32_t part1 = 0, part2 = 0;
    for (;;) {
        first = r.oldestpos;
        for (int32_t i = 0; i < r.recordcount - keep; ++i)
            first = replay_next(first);
        // A stretch never splits a record: the one that ends past the end
        // mark is followed by one at the ring's start.
        part1 = part2 = 0;
        uint8_t* p = first;
        bool wrapped = false;
        for (int32_t i = 0; i < keep; ++i) {
            int32_t length = REPLAY_recordlength(p);
            (wrapped ? part2 : part1) += length;
            uint8_t* next = replay_next(p);
            if (next < p)
                wrapped = true;
            p = next;
        }
        if (REPLAY_SAVEDHEADER + part1 + part2 <= size || keep == 0)
            break;
        // Too big for the block: give up the oldest record and measure again. At 0 the size
        // checked above is enough, so the loop ends.
        --keep;
    }
    std::memcpy(block, &keep, 4);
    std::memcpy(block + 4, r.currentframe, REPLAY_FRAMEBYTES);
    // The two stretches are joined without a gap, so a reader of the block steps by record length
    // alone and needs no end mark.
    std::memcpy(block + REPLAY_SAVEDHEADER, first, size_t(part1));
    std::memcpy(block + REPLAY_SAVEDHEADER + part1, replay_ringstart(), size_t(part2));
    return block;
}

} // namespace kova
