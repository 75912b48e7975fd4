/*
 * Reads files through a buffer held in the record and writes them straight through to DOS. Both
 * open functions build a BFILE with newrecord, and bclose ends it. While reading, the DOS file
 * pointer stands left bytes beyond position, so bread may refill only once left is 0, and bseek
 * either moves next inside the buffer or empties it and seeks the file.
 */
#include "lib/sys/bufio.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lib/sys/memman.h"
#include "platform/dosfile.h"

namespace kova {

namespace {

BFILE* newrecord(int32_t handle, int32_t size, int writing)
{
    // The record comes from galloc, so bclose must pair it with an explicit destructor call and
    // gfree. It must stay where it is, because next points into its own buffer.
    BFILE* f = new (galloc(int32_t(sizeof(BFILE)))) BFILE{};
    f->file = handle;
    f->size = size;
    f->next = f->buffer;
    f->writing = writing;
    return f;
}

} // namespace

BFILE* bopenread(const char* name)
{
    int32_t h = name ? dos_open(name, DOS_READ) : -1;
    if (h < 0)
        return nullptr;
    int32_t length = dos_seek(h, 0, 2);
    if (length <= 0 || dos_seek(h, 0, 0) != 0) {
        dos_close(h);
        return nullptr;
    }
    return newrecord(h, length, 0);
}

BFILE* bopenwrite(const char* name)
{
    int32_t h = name ? dos_create(name, 0) : -1;
    if (h < 0)
        return nullptr;
    return newrecord(h, 0, 1);
}

int bclose(BFILE* f)
{
    if (!f)
        return 1;
    int ok = 1;
    // One failed write is enough to discard the file, even if later writes succeed, since failed
    // is not cleared.
    if (f->writing && f->failed) {
        dos_discard(f->file);
        ok = 0;
    } else if (dos_close(f->file) != 0) {
        ok = f->writing ? 0 : 1;
    }
    f->~BFILE();
    gfree(f);
    return ok;
}

int32_t bread(BFILE* f, void* destination, int32_t n)
{
    if (!f || f->writing || n <= 0)
        return 0;
    uint8_t* d = static_cast<uint8_t*>(destination);
    int32_t delivered = 0;
    while (n > 0) {
        int32_t k = std::min(f->left, n);
        if (k > 0) {
            std::memcpy(d, f->next, size_t(k));
            f->next += k;
            d += k;
            f->left -= k;
            f->position += k;
            n -= k;
            delivered += k;
        }
        if (f->left == 0 && n > 0) {
            f->next = f->buffer;
            // A file of 6,000 bytes fills the buffer with 4,096 bytes, then 1,904, and then m is
            // 0, which ends the loop without a DOS call.
            int32_t m = std::min(f->size - f->position, BFILEBUFFER);
            int32_t got = m >= 1 ? dos_read(f->file, f->buffer, uint32_t(m)) : 0;
            if (got <= 0)
                break;
            f->left = got;
        }
    }
    return delivered;
}

int bwrite(BFILE* f, const void* data, int32_t n)
{
    if (!f || !f->writing || n < 0)
        return 0;
    if (n == 0)
        return 1;
    f->position += n;
    f->size = std::max(f->size, f->position);
    if (dos_write(f->file, data, uint32_t(n)) != n) {
        f->failed = 1;
        return 0;
    }
    return 1;
}

int bseek(BFILE* f, int32_t offset)
{
    if (!f)
        return 0;
    bool valid = offset >= 0 && offset <= f->size;
    int32_t t = offset < 0 ? 0 : offset > f->size ? f->size : offset;
    if (f->writing) {
        f->left = 0;
        f->next = f->buffer;
        f->position = t;
        return dos_seek(f->file, f->base + t, 0) == f->base + t && valid;
    }
    if (valid) {
        // Move the window; the data between buffer start and next + left
        // is what the buffer holds.
        int64_t index = (f->next - f->buffer) + int64_t(t - f->position);
        // After reading 100 bytes of a full buffer, a seek to 50 gives index 50 and left 4,046. A
        // seek to 4,095 leaves 1 byte; one to 4,096 leaves 0 and goes to the file instead.
        int64_t left = int64_t(f->left) - (t - f->position);
        f->position = t;
        if (index >= 0 && left >= 1 && left <= BFILEBUFFER && index + left <= BFILEBUFFER) {
            f->next = f->buffer + index;
            f->left = int32_t(left);
            return 1;
        }
    }
    f->left = 0;
    f->next = f->buffer;
    f->position = t;
    return dos_seek(f->file, f->base + t, 0) == f->base + t && valid;
}

int32_t bsize(const BFILE* f) { return f ? f->size : 0; }
int32_t btell(const BFILE* f) { return f ? f->position : 0; }

} // namespace kova
