/*
 * Decodes a movie chunk by chunk into two frame buffers that change places. tgvdecodea looks at
 * the tag and passes the chunk to tgvheader, which sets up buffers, palette and key picture, or to
 * tgvframe, which builds the next picture from blocks of the last one and of a codebook. A header
 * with a picture must come first, since a frame without buffers is refused. The buffers belong to
 * the TGVSTATE and the returned shape is one of them, so it must not be used after tgvclose or
 * after a header of another size.
 */
#include "lib/sys/tgv.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/unpack.h"

namespace kova {

namespace {

constexpr const char* MODULE = "cmn\\tgv";
constexpr uint32_t TAG_HEADER = 0x6B564754; // "TGVk" read little-endian
constexpr uint32_t TAG_FRAME = 0x66564754; // "TGVf"
constexpr int32_t HEADERSIZE = 20;
constexpr int32_t MAXINDEXBITS = 24; // a field must fit the 32-bit word it is taken from

uint32_t byteswap(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

// The manager takes a 32-bit size, so anything larger, or not positive, gives null here before the
// size is narrowed.
void* reserve(int64_t size, int abortflag)
{
    if (size <= 0 || size > INT32_MAX)
        return nullptr;
    return reservememadra("TGV", int32_t(size), mb_default, abortflag);
}

void release(void* p)
{
    if (p)
        purgememadr(p);
}

// The pixel count rounded up to a multiple of 4: 5 x 3 gives 16.
int64_t picturesize(int64_t width, int64_t height) { return (width * height + 3) & ~int64_t(3); }

// Field k of n bits (n <= 25) of a bit area, least significant bit first;
// bytes past the area's end read as zero.
uint32_t field(const uint8_t* area, int64_t length, int64_t k, int n)
{
    // With n = 10, field 1 starts at bit 10: the word is read from byte 1 and shifted right by 2.
    int64_t bit = k * n;
    int64_t at = bit >> 3;
    uint32_t word;
    if (at + 4 <= length) {
        word = getle32(area + at);
    } else {
        word = 0;
        for (int i = 0; i < 4 && at + i < length; ++i)
            word |= uint32_t(area[at + i]) << (8 * i);
    }
    return (word >> (bit & 7)) & ((1u << n) - 1);
}

// Moves the field's top bit up to the sign bit and shifts it back down: for 10 bits, 0x3FF gives
// -1 and 0x1FF gives 511.
int32_t signextend(uint32_t v, int n) { return int32_t(v << (32 - n)) >> (32 - n); }

// The pointers are cleared so that a second call releases nothing twice, and so that tgvframe
// refuses frames until a header has made new buffers.
void freeframes(TGVSTATE* d)
{
    release(d->current);
    release(d->previous);
    release(d->rowoffsets);
    release(d->indices);
    d->current = d->previous = nullptr;
    d->rowoffsets = nullptr;
    d->indices = nullptr;
}

} // namespace

TGVSTATE* tgvopen()
{
    TGVSTATE* d = static_cast<TGVSTATE*>(reservememadr("TGV", int32_t(sizeof(TGVSTATE)), mb_default));
    // Null pointers tell tgvheader and tgvframe that nothing is reserved yet.
    blockclear(d, sizeof(TGVSTATE));
    return d;
}

void tgvclose(TGVSTATE* decoder)
{
    if (!decoder)
        return;
    // The codebook and both vector tables point into this block and are not released on their own.
    release(decoder->work);
    freeframes(decoder);
    purgememadr(decoder);
}

int tgvheader(TGVSTATE* d, const TGVCHUNK* header, int abortflag)
{
    const uint8_t* chunk = reinterpret_cast<const uint8_t*>(header);
    int64_t size = getle32(chunk + 4);
    if (size < HEADERSIZE)
        return -1;
    int32_t width = int32_t(getle16(chunk + 8));
    int32_t height = int32_t(getle16(chunk + 10));
    int32_t entries = int32_t(getle16(chunk + 14));
    uint32_t flags = getle32(chunk + 16);
    int64_t picture = picturesize(width, height);
    int64_t keyat = HEADERSIZE + 3 * int64_t(entries);
    if (entries > 256 || keyat > size || width > TGVMAXSIZE || height > TGVMAXSIZE)
        return -1;
    if ((flags & 1) && picture > 0 && keyat + picture > size)
        return -1;

    uint8_t oldpalette[768];
    std::memcpy(oldpalette, d->palette, sizeof oldpalette);
    d->headervalue = int32_t(getle16(chunk + 12));
    d->entries = entries;
    // Entries past the header's count keep the colours they had.
    std::memcpy(d->palette, chunk + HEADERSIZE, size_t(3 * entries));
    // A header of the same size keeps the buffers and replaces only the palette and the picture.
    if (width != d->width || height != d->height || !d->current) {
        freeframes(d);
        d->width = width;
        d->height = height;
        if (width > 0 && height > 0) {
            d->current = static_cast<SHAPE*>(reserve(picture + 16, abortflag));
            d->previous = static_cast<SHAPE*>(reserve(picture + 16, abortflag));
            d->rowoffsets = static_cast<int32_t*>(reserve(int64_t(height) * 8, abortflag));
            d->indices = static_cast<int32_t*>(reserve(picture / 16 * 4 + 4, abortflag));
        }
        if (!d->current || !d->previous || !d->rowoffsets || !d->indices) {
            freeframes(d);
            d->width = d->height = 0;
            // A width or height of zero is a valid header that leaves no buffers; with a real
            // size, a missing buffer means a reservation failed.
            return width > 0 && height > 0 ? -1 : 0;
        }
        for (SHAPE* s : {d->current, d->previous}) {
            blockclear(s, picture + 16);
            setshapetype(s, shapetype(8));
            setshapesize(s, width, height);
        }
        // For width 8 and height 4, entry 0 is -32, entry 4 is 0 and entry 7 is 24, so entry
        // height + y serves a vector's y of either sign.
        for (int32_t i = 0; i < 2 * height; ++i)
            d->rowoffsets[i] = (i - height) * width;
        blockclear(d->indices, picture / 16 * 4 + 4);
    }
    if (flags & 1) {
        std::memcpy(shapepixels(d->current), chunk + keyat, size_t(picture));
        return 1;
    }
    // Unpacked into the spare frame first, so a bad key picture leaves the
    // shown one as it was.
    uint8_t* pixels = shapepixels(d->previous);
    int32_t n = unpackz(chunk + keyat, int32_t(size - keyat), pixels, int32_t(picture));
    if (n <= 0) {
        std::memcpy(d->palette, oldpalette, sizeof oldpalette);
        return -1;
    }
    // A key picture that unpacks short is filled up with zeros, or pixels of an older frame would
    // show in the rest.
    std::memset(pixels + n, 0, size_t(picture - n));
    std::swap(d->current, d->previous);
    return 1;
}

int tgvframe(TGVSTATE* d, const TGVCHUNK* frame, int abortflag)
{
    const uint8_t* chunk = reinterpret_cast<const uint8_t*>(frame);
    int64_t size = getle32(chunk + 4);
    if (size < HEADERSIZE || !d->current)
        return -1;
    const int32_t width = d->width, height = d->height;
    int32_t V = int32_t(getle16(chunk + 8));
    int32_t F = int32_t(getle16(chunk + 10));
    int32_t Q = int32_t(getle16(chunk + 12));
    int32_t B = int32_t(getle16(chunk + 14));
    int64_t count = int64_t(width) * height / 16;
    // Each vector is two 10-bit fields; the area is rounded up to whole bytes, then to a multiple
    // of 4. Five vectors take 100 bits, 13 bytes, so 16.
    int64_t vectorbytes = V > 0 ? ((int64_t(V) * 20 + 7) / 8 + 3) & ~int64_t(3) : 0;
    int64_t fullat = HEADERSIZE + vectorbytes;
    int64_t quadat = fullat + 16 * int64_t(F);
    int64_t indexat = quadat + 8 * int64_t(Q);
    int64_t indexbytes = (int64_t(B) * count + 7) / 8;
    if (B > MAXINDEXBITS || indexat + indexbytes > size)
        return -1;

    // Work space: the vectors (offset, then x and y), then the codebook.
    int64_t need = 8 * int64_t(V) + 16 * (int64_t(F) + Q);
    // The buffer is kept from frame to frame and replaced only when a frame needs more than it
    // holds. The spare 8 bytes keep the size above zero, which reserve would refuse, when a frame
    // has no vectors or codebook.
    if (!d->work || need > int64_t(d->vectorarea) + d->codebookarea) {
        release(d->work);
        d->vectorarea = 8 * V + 8;
        d->codebookarea = 16 * (F + Q);
        d->work = static_cast<uint8_t*>(reserve(int64_t(d->vectorarea) + d->codebookarea, abortflag));
        if (!d->work) {
            d->vectorarea = d->codebookarea = 0;
            return -1;
        }
    }
    d->vectors = V;
    d->fullblocks = F;
    d->quadblocks = Q;
    d->indexbits = B;
    d->vectoroffsets = reinterpret_cast<int32_t*>(d->work);
    d->vectorxy = reinterpret_cast<int16_t*>(d->work + 4 * int64_t(V));
    // With V = 3 and F = 2, offsets take bytes 0 to 11, the x and y pairs 12 to 23, full blocks 24
    // to 55, and the expanded four-colour blocks start at 56.
    d->codebook = d->work + 8 * int64_t(V);

    const uint8_t* vectorarea = chunk + HEADERSIZE;
    for (int32_t i = 0; i < V; ++i) {
        int32_t x = signextend(field(vectorarea, vectorbytes, 2 * int64_t(i), 10), 10);
        int32_t y = signextend(field(vectorarea, vectorbytes, 2 * int64_t(i) + 1, 10), 10);
        d->vectorxy[2 * i] = int16_t(x);
        d->vectorxy[2 * i + 1] = int16_t(y);
        // The row table covers -height to height - 1; a vector outside it
        // can serve no block and is caught when a block uses it.
        d->vectoroffsets[i] = y >= -height && y < height ? d->rowoffsets[height + y] + x : 0;
    }
    std::memcpy(d->codebook, chunk + fullat, size_t(16 * int64_t(F)));
    uint8_t* expanded = d->codebook + 16 * int64_t(F);
    for (int32_t i = 0; i < Q; ++i) {
        const uint8_t* q = chunk + quadat + 8 * int64_t(i);
        // Four colours, then 2 bits a pixel with the first pixel in the top bits: 0x1B000000 makes
        // the first row colours 0, 1, 2, 3 and the other rows colour 0.
        uint32_t bits = getle32(q + 4);
        for (int k = 0; k < 16; ++k)
            expanded[16 * i + k] = q[(bits >> (30 - 2 * k)) & 3];
    }
    // With an index width of 0 the chunk carries no indices, and those already in the table are
    // used again.
    if (B * count != 0)
        for (int64_t k = 0; k < count; ++k)
            d->indices[k] = int32_t(field(chunk + indexat, indexbytes, k, B));

    // From here the shown picture is previous and the spare one is overwritten. Each failure below
    // swaps back, so the shown picture stays current and only the spare is left half built.
    std::swap(d->current, d->previous);
    const uint8_t* from = shapepixels(d->previous);
    uint8_t* to = shapepixels(d->current);
    const int32_t limit = V + F + Q;
    const int32_t* index = d->indices;
    for (int32_t by = 0; by < height / 4; ++by) {
        for (int32_t bx = 0; bx < width / 4; ++bx) {
            int32_t idx = *index++;
            int32_t px = bx * 4, py = by * 4;
            const uint8_t* src;
            int32_t pitch;
            // One number range covers all sources: with V = 3, F = 2 and Q = 1, indices 0 to 2 are
            // vectors, 3 and 4 full blocks, 5 a four-colour block, and 6 is invalid.
            if (idx >= 0 && idx < V) {
                int32_t sx = px + d->vectorxy[2 * idx], sy = py + d->vectorxy[2 * idx + 1];
                // The whole 4x4 source must lie inside the picture. This also stops vectors whose
                // offset was set to 0 above: y of height or more puts sy past the bottom, y below
                // -height can make it only negative.
                if (sx < 0 || sy < 0 || sx > width - 4 || sy > height - 4) {
                    std::swap(d->current, d->previous);
                    return -1;
                }
                src = from + int64_t(py) * width + px + d->vectoroffsets[idx];
                pitch = width;
            } else if (idx >= V && idx < limit) {
                src = d->codebook + 16 * int64_t(idx - V);
                pitch = 4;
            } else {
                std::swap(d->current, d->previous);
                return -1;
            }
            uint8_t* dst = to + int64_t(py) * width + px;
            for (int row = 0; row < 4; ++row)
                std::memcpy(dst + int64_t(row) * width, src + int64_t(row) * pitch, 4);
        }
    }
    return 1;
}

SHAPE* tgvdecodea(TGVSTATE* decoder, const void* chunk, int abortflag)
{
    const TGVCHUNK* c = static_cast<const TGVCHUNK*>(chunk);
    uint32_t tag = getle32(c->raw);
    int result;
    // The tag is accepted in either byte order, but the chunk's other fields are read
    // little-endian in both cases.
    if (tag == TAG_HEADER || byteswap(tag) == TAG_HEADER) {
        result = tgvheader(decoder, c, abortflag);
    } else if (tag == TAG_FRAME || byteswap(tag) == TAG_FRAME) {
        result = tgvframe(decoder, c, abortflag);
    } else {
        if (abortflag)
            LIBFAIL(MODULE, "tgvdecode: Invalid chunk type");
        return nullptr;
    }
    if (result < 0) {
        if (abortflag)
            LIBFAIL(MODULE, "tgvdecode: Invalid chunk data");
        return nullptr;
    }
    // A header without a picture gives 0, which returns null without an abort even when the abort
    // flag is set.
    return result ? decoder->current : nullptr;
}

SHAPE* tgvdecode(TGVSTATE* decoder, const void* chunk) { return tgvdecodea(decoder, chunk, 1); }

SHAPE* tgvdecodez(TGVSTATE* decoder, const void* chunk) { return tgvdecodea(decoder, chunk, 0); }

} // namespace kova
