// Sound streams: music, the movies' sound and the installer's sound test,
// played while the background stream reader brings them in. The stream's
// chunks are parsed as they arrive, its sample chunks queued in a play list,
// and the mixer is handed one chunk after another as it asks for more. One
// sound stream is active at a time.
//
// A stream file is a sequence of chunks: "SCHl" a tagged patch describing
// the samples, "SCCl" the number of data chunks in the section that follows,
// "SCDl" a frame count and sample data, "SCLl" a position to seek back to (a
// loop), "SCEl" the end.
#pragma once
#include <cstdint>

#include "lib/sys/cdstream.h"

namespace kova {

// Pre-reads up to count data chunks (for at most ticks steps of the sound
// server): the number that arrived, 0 for a count of 0 or less, a negative
// code for a bad chunk, -1 while a stream is started.
int32_t SNDstreaminit(STREAM* stream, int32_t count, int32_t ticks, int32_t buffersize, int32_t loop);
// Starts the stream as a sound at volume 0-127 (-1: full); rate is the
// chunks a second the stream clock counts while no sound plays.
int32_t SNDstreamstartV(int32_t rate, int32_t volume);
int32_t SNDstreamservice();
// 1 header, 2 section count, 3 data, 4 loop, 5 end, 255 unknown; -7 for a
// chunk whose contents do not fit it.
int32_t SNDstreamparse(void* chunk);
int32_t SNDstreampercent();
int32_t SNDstreamchunksleft();
int32_t SNDstreamchunkstoend();
int32_t SNDstreamtick();
int32_t SNDstreamstatus();
int32_t SNDstreamrestore();

// The mixer's stream callback: the next chunk's samples, null at the end.
const uint8_t* iSNDgetnextchunk(void* context, int32_t* frames);
void iSNDclearchunk(uint8_t* data, int32_t frames, int32_t channel);

// Forgets the stream, as the program starts.
void SNDstreamreset();

} // namespace kova
