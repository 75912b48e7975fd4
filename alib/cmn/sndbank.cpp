/*
 * Keeps up to ten banks in slots, each pairing the caller's header block with an array of resolved
 * patches. A loaded bank enters through SNDbankadd, which has iSNDdownloadbank resolve each filled
 * number; a built one starts empty in SNDbankcreate and grows by SNDbankaddpat. Playing looks the
 * patch up by bank and number and hands it to iSNDplaypatch. The slots only point at the caller's
 * blocks, which must stay in place while the bank is registered.
 */
#include "alib/cmn/sndbank.h"

#include <array>
#include <cstring>
#include <vector>

#include "alib/cmn/sndapi.h"
#include "lib/sys/bytes.h"

namespace kova {

namespace {

constexpr int32_t BANKHEADER = 8;

// A slot of the bank list; free while header is null. The header's words
// keep what the file had (0 for an empty number); the patches as they lie
// are kept here beside them.
struct BANKSLOT {
    uint8_t* header = nullptr;
    int32_t headerbytes = 0;
    const uint8_t* samples = nullptr;
    int32_t samplebytes = 0;
    int32_t count = 0;
    std::vector<SNDPATCH> patches; // header null: empty number
};

std::array<BANKSLOT, SNDBANKS> banklist;

// Byte 4 tells whether bytes 6 and 7 hold a count; when it is zero the table has 128 numbers.
int32_t patchcount(const uint8_t* header) { return header[4] ? int32_t(getle16(header + 6)) : 128; }

int32_t removeall() { return SNDbankremove(-1); }

void freeslot(BANKSLOT& b) { b = BANKSLOT{}; }

int32_t freeslotindex()
{
    for (int32_t i = 0; i < SNDBANKS; i++)
        if (!banklist[size_t(i)].header)
            return i;
    return -1;
}

} // namespace

int32_t iSNDvalidbank(int32_t bank) { return bank >= 0 && bank < SNDBANKS && banklist[size_t(bank)].header ? 0 : -8; }

int32_t SNDbankadd(int32_t* bank, void* header, int32_t headerbytes, const void* samples, int32_t samplebytes)
{
    if (!audioinstalled)
        return -10;
    auto* h = static_cast<uint8_t*>(header);
    if (!h || headerbytes < BANKHEADER || std::memcmp(h, "BNKl", 4) != 0)
        return -7;
    int32_t count = patchcount(h);
    // The whole table must fit before any word of it is read: 128 numbers need 520 bytes.
    if (int64_t(count) * 4 + BANKHEADER > headerbytes)
        return -7;
    int32_t slot = freeslotindex();
    if (slot < 0)
        return -9;
    // Lets SNDrestore remove the banks without this core depending on the bank layer.
    sndbankremoveall = removeall;
    iSNDenteraudio();
    BANKSLOT& b = banklist[size_t(slot)];
    b.header = h;
    b.headerbytes = headerbytes;
    b.samples = static_cast<const uint8_t*>(samples);
    b.samplebytes = samples ? samplebytes : 0;
    b.count = count;
    b.patches.assign(size_t(count), SNDPATCH{});
    iSNDleaveaudio();
    if (iSNDdownloadbank(slot) < 0) {
        // A slot whose bank cannot play would be lost to the caller, who
        // never learns its id: give it back.
        iSNDenteraudio();
        freeslot(b);
        iSNDleaveaudio();
        return -1;
    }
    if (bank)
        *bank = slot;
    return 8;
}

int32_t iSNDdownloadbank(int32_t bank)
{
    if (iSNDvalidbank(bank) < 0)
        return -8;
    BANKSLOT& b = banklist[size_t(bank)];
    for (int32_t n = 0; n < b.count; n++) {
        int64_t word = BANKHEADER + int64_t(n) * 4;
        int32_t off = int32_t(getle32(b.header + word));
        if (off == 0)
            continue;
        // An offset counts from its own table word, not from the start of the block: number 2 has
        // its word at 16, so an offset of 512 leads to 528. The 64-bit sum cannot wrap, and a
        // negative or overlong offset fails the range test below.
        int64_t at = word + off;
        int32_t r = -7;
        SNDPATCH p{};
        if (at >= BANKHEADER && at < b.headerbytes) {
            // The patch gets only the bytes left in the block, as the limit for iSNDresolvepatch.
            p = SNDPATCH{b.header + at, int32_t(b.headerbytes - at), b.samples, b.samplebytes};
            r = iSNDresolvepatch(&p);
        }
        if (r < 0) {
            // Patch n is not stored yet, so undoing the numbers before it is enough.
            for (int32_t k = 0; k < n; k++)
                if (b.patches[size_t(k)].header)
                    SNDbankremovepat(bank, k);
            return r;
        }
        b.patches[size_t(n)] = p;
    }
    return 0;
}

int32_t SNDbankremove(int32_t bank)
{
    if (!audioinstalled)
        return -10;
    if (bank == -1) {
        for (int32_t i = 0; i < SNDBANKS; i++)
            if (banklist[size_t(i)].header)
                SNDbankremove(i);
        return 0;
    }
    if (iSNDvalidbank(bank) < 0)
        return -8;
    // The sounds end before the slot is freed, since a channel knows its bank only by number and
    // that number may soon belong to another bank.
    for (const SNDCHANNEL& c : sndchannels)
        if (c.allocated && c.handle >= 0 && c.owner == bank)
            SNDstop(c.handle);
    iSNDenteraudio();
    freeslot(banklist[size_t(bank)]);
    iSNDleaveaudio();
    return 0;
}

int32_t SNDbanksize(int32_t count)
{
    // The count has to fit the header's 16-bit field.
    if (count < 1 || count > 65535)
        return -8;
    return count * 4 + BANKHEADER;
}

int32_t SNDbankcreate(int32_t count, void* block)
{
    if (SNDbanksize(count) < 0 || !block)
        return -8;
    int32_t slot = freeslotindex();
    if (slot < 0)
        return -9;
    auto* h = static_cast<uint8_t*>(block);
    std::memcpy(h, "BNKl", 4);
    // Makes patchcount read the count written below instead of assuming 128.
    h[4] = 1;
    h[5] = 0;
    putle16(h + 6, uint32_t(count));
    std::memset(h + BANKHEADER, 0, size_t(count) * 4);
    sndbankremoveall = removeall;
    iSNDenteraudio();
    BANKSLOT& b = banklist[size_t(slot)];
    b.header = h;
    b.headerbytes = SNDbanksize(count);
    b.count = count;
    b.patches.assign(size_t(count), SNDPATCH{});
    iSNDleaveaudio();
    return slot;
}

int32_t SNDbankaddpat(int32_t bank, int32_t* index, void* patch, int32_t patchbytes, const void* samples,
                      int32_t samplebytes)
{
    if (index)
        *index = -1;
    if (iSNDvalidbank(bank) < 0 || !index || !patch || patchbytes <= 0 || !samples)
        return -8;
    BANKSLOT& b = banklist[size_t(bank)];
    int32_t n = 0;
    while (n < b.count && b.patches[size_t(n)].header)
        n++;
    if (n == b.count)
        return -9;
    // Resolved before the bank is touched, so a patch that fails leaves its number empty.
    SNDPATCH p{static_cast<uint8_t*>(patch), patchbytes, static_cast<const uint8_t*>(samples), samplebytes};
    int32_t r = iSNDresolvepatch(&p);
    if (r < 0)
        return r;
    iSNDenteraudio();
    b.patches[size_t(n)] = p;
    // A filled number is non-zero; the patch itself is kept beside.
    putle32(b.header + BANKHEADER + n * 4, 1);
    iSNDleaveaudio();
    *index = n;
    return 8;
}

int32_t SNDbankremovepat(int32_t bank, int32_t number)
{
    if (iSNDvalidbank(bank) < 0)
        return -8;
    BANKSLOT& b = banklist[size_t(bank)];
    if (number < 0 || number >= b.count || !b.patches[size_t(number)].header)
        return -8;
    iSNDenteraudio();
    SNDPATCH& p = b.patches[size_t(number)];
    // The tag chooses the removal, which needs the patch intact; the entry and its table word are
    // cleared only afterwards.
    if (std::memcmp(p.header, "PATl", 4) == 0)
        iSNDremoveoldpatch(&p);
    else
        iSNDremovetaggedpatch(&p);
    p = SNDPATCH{};
    putle32(b.header + BANKHEADER + number * 4, 0);
    iSNDleaveaudio();
    return 0;
}

// The pointer leads into the slot's own array, which keeps its size while the bank is registered.
// It is good until that patch or its bank is removed, so it should not be kept longer.
const SNDPATCH* SNDbankpatch(int32_t bank, int32_t number)
{
    if (iSNDvalidbank(bank) < 0)
        return nullptr;
    const BANKSLOT& b = banklist[size_t(bank)];
    if (number < 0 || number >= b.count || !b.patches[size_t(number)].header)
        return nullptr;
    return &b.patches[size_t(number)];
}

int32_t SNDplaybankpatch(int32_t bank, int32_t number, int32_t volume)
{
    if (!audioinstalled)
        return -10;
    const SNDPATCH* p = SNDbankpatch(bank, number);
    if (!p)
        return -8;
    return iSNDplaypatch(p, bank, -1, -1, -1, -1, volume, -1);
}

// Stops no sounds and removes no patches one by one; while the library runs, SNDbankremove does
// that work.
void SNDbankreset() { banklist = {}; }

} // namespace kova
