// The action replay recorder: every step of live play the visible state of
// the match (players, referee, ball) goes into a 424-byte frame, and the
// difference from the frame before into a 64 KB ring of delta records.
#pragma once

#include <array>
#include <cstdint>

namespace kova {

struct SHAPE;

constexpr int32_t REPLAY_VALUES = 212;
constexpr int32_t REPLAY_FRAMEBYTES = 2 * REPLAY_VALUES;
constexpr int32_t REPLAY_RINGSIZE = 65536;
constexpr int32_t REPLAY_ENDMARK = 65057; // the last offset a record may start at
constexpr int32_t REPLAY_MAXRECORD = 479;
constexpr int32_t REPLAY_CODEBYTES = 53;
constexpr int32_t REPLAY_HEADER = 2 + REPLAY_CODEBYTES;
constexpr int32_t REPLAY_SAVEDHEADER = 4 + REPLAY_FRAMEBYTES; // count, newest frame

// Values 0-54 and 55-109 the teams' motion states, 110-114 the referee's,
// 115-158 and 159-202 the teams' x, y, z and heading, 203-206 the referee's,
// 207-209 the ball, 210 its picture frame, bytes 422 and 423 the counts.
struct REPFRAME {
    std::array<int16_t, REPLAY_VALUES> v;
};

// The head of a delta record, the unit of the ring and of a saved replay:
// its length big-endian (55-479), then a code byte for each four values
// (bits 7-6 the first: 00 unchanged, 01 a signed byte, 10 two bytes high
// first); the deltas follow in value order.
struct REPRECORD {
    std::array<uint8_t, 2> length;
    std::array<uint8_t, REPLAY_CODEBYTES> codes;
};
static_assert(sizeof(REPRECORD) == REPLAY_HEADER);

struct REPLAYSTATE {
    uint8_t* ring; // 0 while not reserved
    int32_t recordcount; // -1: empty, no frame captured yet
    int32_t toggle;
    uint8_t* writepos;
    uint8_t* oldestpos;
    uint8_t* endmark;
    std::array<REPFRAME*, 2> framebuffers;
    REPFRAME* currentframe;
    REPFRAME* previousframe;
    REPFRAME* workframe; // what playback and the view read
    int32_t playcount; // records in the running playback
    // Art for the playback's overlay.
    std::array<SHAPE*, 2> icons;
    SHAPE* caption;
    uint8_t* font;
    uint8_t* motiondata;
};

extern REPLAYSTATE replaystate;

void REPLAY_init();
void REPLAY_reset();
void REPLAY_free();
void REPLAY_record();
void REPLAY_captureframe(REPFRAME* frame);
int32_t REPLAY_encode(const REPFRAME* oldframe, const REPFRAME* newframe, uint8_t* out);
uint8_t* REPLAY_savecopy(int32_t n, uint8_t* block, int32_t size);
// The length a record states (its first two bytes, big-endian).
int32_t REPLAY_recordlength(const uint8_t* record);

} // namespace kova
