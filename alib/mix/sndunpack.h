// Sample unpackers: a voice's source frames on demand, from resident data
// played once or looped, or from a stream of chunks; DVI (IMA) and XA ADPCM
// decoded to 16-bit PCM on the way.
#pragma once
#include <cstdint>

namespace kova {

struct UNPACKSTATE;
// n frames into the shared unpack buffer; *out is set to the frames (a plain
// unpacker may point it into the data instead). 0, or -1 at the end.
using UNPACKFN = int32_t (*)(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
using FRAMEFN = int32_t (*)(UNPACKSTATE* s);
// The library's stream callback (the stream layer's iSNDgetnextchunk): the
// next chunk's data and frame count, or null at the end of the stream.
using STREAMCHUNKFN = const uint8_t* (*)(void* context, int32_t* frames);

// Stream chunks of the ADPCM kinds begin with four signed 16-bit words.
constexpr int UNPACK_CHUNKHEADER = 8;
// Frames held over from an XA block.
constexpr int UNPACK_XAHELD = 28;

struct UNPACKSTATE {
    const uint8_t* data; // sample data, or the current chunk's (null at the end)
    int32_t length; // frames
    int32_t position; // frames delivered from the data
    int32_t loopstart, loopend;
    int32_t framebytes; // of the delivered frames
    int32_t predictor[2], stepindex[2]; // DVI
    int32_t prev1[2], prev2[2]; // XA history
    int32_t savedpredictor[2], savedstepindex[2], savedprev1[2], savedprev2[2];
    uint8_t recorded;
    int32_t decodepos; // XA: first frame not yet decoded
    int16_t held[UNPACK_XAHELD * 2];
    int32_t heldfirst, nheld;
    UNPACKFN* slot; // the voice's unpack slot (switching kinds)
    STREAMCHUNKFN stream;
    void* streamcontext;
};

// The stream callback and its context that stream voices take when they start.
extern STREAMCHUNKFN iSNDmixstreamcallback;
extern void* iSNDmixstreamcontext;

// Set-state: data, length in frames, loop points (looping kinds), the voice's
// unpack slot (kinds that switch routines).
void unpacksetstate(UNPACKSTATE* s, const uint8_t* data, int32_t length, int32_t loopstart, int32_t loopend,
                    UNPACKFN* slot, int32_t framebytes);
// Stream set-state: data is the first chunk (ADPCM kinds: with its header).
void unpacksetstatemdvis(UNPACKSTATE* s, const uint8_t* data, int32_t length);
void unpacksetstatesdvis(UNPACKSTATE* s, const uint8_t* data, int32_t length);
void unpacksetstatemxas(UNPACKSTATE* s, const uint8_t* data, int32_t length);
void unpacksetstatesxas(UNPACKSTATE* s, const uint8_t* data, int32_t length);

int32_t unpackframe(UNPACKSTATE* s);

int32_t unpackm8(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacks8(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackm16(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacks16(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackm8l(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacks8l(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackm16l(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacks16l(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackm8s(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacks8s(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackm16s(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacks16s(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);

int32_t unpackmdvi(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackmdvil(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackmdviloopsection(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackmdvis(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacksdvi(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacksdvil(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacksdvis(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackmxa(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackmxal(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackmxaloopsection(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpackmxas(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacksxa(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacksxal(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacksxaloopsection(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);
int32_t unpacksxas(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out);

// Decoders: n frames from *position, channel state in/out, output advanced.
void decodedvim(int32_t n, int32_t* position, int32_t* predictor, int32_t* stepindex, const uint8_t* data,
                int16_t** out);
void decodedvis(int32_t n, int32_t* position, int32_t* predictor, int32_t* stepindex, const uint8_t* data,
                int16_t** out);
// XA: whole 28-frame blocks; n is a multiple of 28.
void decodexam(int32_t n, int32_t* position, int32_t* prev1, int32_t* prev2, const uint8_t* data, int16_t** out);
void decodexas(int32_t n, int32_t* position, int32_t* prev1, int32_t* prev2, const uint8_t* data, int16_t** out);

// The shared unpack buffer's size: 512 output frames at step 8 in 16-bit
// stereo, the carried frames and one XA block held over.
constexpr int UNPACK_BUFFERFRAMES = 4200;
constexpr int UNPACK_BUFFERBYTES = UNPACK_BUFFERFRAMES * 4;

// The stream callback and its context back at none.
void iSNDmixstreamreset();

} // namespace kova
