/*
 * Brings the pad library into memory and turns its answers into input words. GRIP_load must
 * succeed before GRIP_init can start the library, and GRIP_init then detects the pads and sets the
 * default button maps. After that, GRIP_readpads refreshes the stored words and GRIP_slotpad only
 * hands them out. Library calls go through gripcall, which takes its target from the shared state
 * st, and that state also decides which calls are allowed. GRIP_shutdown stops the library before
 * its code is released.
 */
#include "services/grip.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"
#include "platform/padlib.h"

namespace kova {

namespace {

// The button count is 0 if the slot reported no buttons. An axis value strictly below low or above
// high counts as a direction, and anything between is the centre.
struct GRIPSLOT {
    uint8_t buttons;
    int32_t detected;
    uint16_t low[2], high[2]; // axis thresholds
};

// The module's state; the reset puts it back as a whole.
struct GRIPSTATE {
    // Set only while the code block and its descriptor are held, which stops a second link from
    // replacing them.
    int32_t griplinked = 0;
    int32_t gripstate = -1;
    bool gripinitdone = false;
    uint16_t gripcodeselector = 0;
    uint16_t gripdosselector = 0;
    uint32_t gripentry = 0; // offset of the entry; the selector is the code selector
    // Bit s stands for library slot s, so bits 1 to 4 matter. The arrays here are indexed by s -
    // 1.
    uint32_t gripconnected = 0;
    GRIPSLOT gripslots[4];
    int32_t grippadcount = 0;
    // Entry k holds the pad button mask that sets game bit 4 + k. A zero mask never sets its bit.
    uint32_t gripmap[4][8];
    uint32_t grippads[4];
};
GRIPSTATE st;

// Mask 4 comes first and sets game bit 4, while mask 1 comes last and sets bit 11.
constexpr uint32_t gripdefaultmap[8] = {4, 8, 16, 32, 64, 128, 2, 1};

// A far call to the library's entry. Code that cannot run here answers 0.
FARREGS gripcall(uint32_t function, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0)
{
    // The function number goes in through eax, the register that also carries the answer. Clearing
    // it on failure keeps that number from being taken for a result.
    FARREGS r{function, bx, cx, dx};
    if (!platform_farcall(st.gripcodeselector, st.gripentry, r))
        r.eax = 0;
    return r;
}

// The class goes in the low byte and the slot in the next, so class 2 of slot 3 is 0x302.
uint32_t gripslotbx(int32_t cls, int32_t slot) { return uint32_t(cls) | uint32_t(slot) << 8; }

// Four digits of four bits each, most significant first.
uint32_t gripnibbles(const uint8_t* p, int n)
{
    // Only the low four bits of a byte count: '4' (0x34) gives 4, and ten has to be stored as
    // 0x3A, since 'A' would give 1.
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
        v = v << 4 | (p[i] & 15u);
    return v;
}

bool gripfileexists(const std::string& path) { return dos_getattributes(path.c_str()) >= 0; }

// The directories of an environment variable, separated by semicolons as DOS
// separates them.
std::string gripsearch(const char* variable, const char* name)
{
    const char* env = std::getenv(variable);
    if (!env)
        return "";
    std::string dirs = env;
    size_t at = 0;
    // After a trailing semicolon, at equals the size and the last piece is empty. Taking the last
    // piece moves at past the size, which ends the loop.
    while (at <= dirs.size()) {
        size_t end = dirs.find(';', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        at = end + 1;
        if (dir.empty() || dir.size() > 250)
            continue;
        // A bare "C:" gets no backslash, so it keeps meaning the current directory of that drive.
        if (dir.back() != '\\' && dir.back() != '/' && dir.back() != ':')
            dir += '\\';
        if (gripfileexists(dir + name))
            return dir + name;
    }
    return "";
}

} // namespace

// Releases neither the descriptor nor the DOS memory. It also forgets that the exit handler was
// added, so the next GRIP_init adds it again.
void GRIP_reset() { st = {}; }

int32_t GRIP_state() { return st.gripstate; }
int32_t GRIP_padcount() { return st.grippadcount; }

// Tries the GRIP variable, then PATH, then the bare name in the current directory. If any step
// fails, gripstate keeps its value.
void GRIP_load()
{
    static const char name[] = "GRIP.GLL";
    std::string path = gripsearch("GRIP", name);
    if (path.empty())
        path = gripsearch("PATH", name);
    if (path.empty())
        path = name;
    int32_t handle = dos_open(path.c_str(), DOS_READ);
    if (handle < 0)
        return;
    int32_t length = dos_seek(handle, 0, 2);
    if (length < 0 || length > GRIP_MAXFILE) {
        dos_close(handle);
        return;
    }
    // The memory manager does not run yet: the C heap.
    uint8_t* buffer = static_cast<uint8_t*>(xmalloc(size_t(length > 0 ? length : 1)));
    if (!buffer) {
        dos_close(handle);
        return;
    }
    // Finding the length left the position at the end, so the file is rewound first. A short read
    // counts as failure.
    bool whole = dos_seek(handle, 0, 0) == 0 && dos_read(handle, buffer, uint32_t(length)) == length;
    dos_close(handle);
    if (whole && GRIP_link(buffer, uint16_t(length)))
        st.gripstate = 0;
    // The buffer can go even after a successful link, because GRIP_link copies the image into DOS
    // memory.
    xfree(buffer);
}

int GRIP_link(const uint8_t* p, uint16_t length)
{
    if (st.griplinked || !p || length < 16)
        return 0;
    if (p[0] != 'D' || p[1] != 'B')
        return 0;
    // Both lengths are in 16-byte paragraphs: with h = 1 and n = 4 the file needs at least 80
    // bytes.
    uint32_t h = gripnibbles(p + 2, 4);
    uint32_t n = gripnibbles(p + 6, 4);
    uint32_t check = gripnibbles(p + 10, 2);
    uint32_t imagesize = n * 16;
    // The image must hold the entry's offset and the words set below.
    if (uint32_t(length) < (h + n) * 16 || imagesize < 24)
        return 0;
    const uint8_t* image = p + h * 16;
    // The XOR of all image bytes must equal the check byte, so folding them into it has to end at
    // 0. An image of 5A and 0F alone would need 55.
    for (uint32_t i = 0; i < imagesize; i++)
        check ^= image[i];
    if (check != 0)
        return 0;
    uint16_t segment = 0, dosselector = 0;
    uint32_t largest = 0;
    if (!dpmi_allocdos(n, &segment, &dosselector, &largest))
        return 0;
    uint8_t* dos = static_cast<uint8_t*>(realptr(segment, 0));
    std::memcpy(dos, image, imagesize);
    uint16_t code = 0;
    if (!dpmi_allocdescriptor(&code)) {
        dpmi_freedos(dosselector);
        return 0;
    }
    // The base is the segment's linear address, for example 0x20000 for segment 0x2000. The limit
    // is the last valid offset, 63 for a 64-byte image.
    if (!dpmi_setbase(code, uint32_t(segment) * 16) || !dpmi_setlimit(code, imagesize - 1) ||
        !dpmi_setrights(code, dpmi_getrights(CODESELECTOR))) {
        dpmi_freedescriptor(code);
        dpmi_freedos(dosselector);
        return 0;
    }
    // These must be in st before the first gripcall below, which takes its target from them.
    st.gripentry = getle32(dos + 8);
    st.gripcodeselector = code;
    st.gripdosselector = dosselector;
    putle16(dos + 16, 0);
    putle16(dos + 18, 0);
    putle16(dos + 22, 0);
    putle16(dos + 20, dosselector);
    // A zero answer in the low word means the library did not start, so everything taken so far is
    // given back.
    if ((gripcall(0x8490).eax & 0xFFFF) == 0) {
        dpmi_freedescriptor(code);
        dpmi_freedos(dosselector);
        st.gripcodeselector = st.gripdosselector = 0;
        return 0;
    }
    st.griplinked = 1;
    return 1;
}

int GRIP_unlink()
{
    if (!st.griplinked)
        return 0;
    gripcall(0x8491);
    bool freed = dpmi_freedescriptor(st.gripcodeselector);
    // The free call stands before the &&, so the DOS block is released even if freeing the
    // descriptor failed.
    freed = dpmi_freedos(st.gripdosselector) && freed;
    st.griplinked = 0;
    st.gripcodeselector = st.gripdosselector = 0;
    return freed ? 1 : 0;
}

// May be called again: a running library is stopped and restarted, the pads are detected anew and
// custom button maps are lost. Without a loaded library it only adds the exit handler.
void GRIP_init()
{
    if (!st.gripinitdone) {
        st.gripinitdone = true;
        addexit(GRIP_shutdown);
    }
    if (st.gripstate > 0) {
        gripcall(0x84A2);
        st.gripstate = 0;
    }
    if (st.gripstate >= 0) {
        st.gripstate = int32_t(gripcall(0x84A1).eax & 0xFFFF);
        if (st.gripstate > 0) {
            GRIP_detect();
            GRIP_defaultbuttonmap();
        }
    }
}

void GRIP_detect()
{
    for (int i = 0; i < 400; i++)
        gripcall(0x84A0, 0, 0, 0);
    st.gripconnected = gripcall(0x84B0).eax;
    st.grippadcount = 0;
    for (int32_t s = 1; s <= 4; s++) {
        GRIPSLOT& slot = st.gripslots[s - 1];
        slot.detected = 0;
        if (!(st.gripconnected & (1u << s)))
            continue;
        gripcall(0x84D0, gripslotbx(0, s));
        gripcall(0x84D1, gripslotbx(0, s));
        bool usable = false;
        // Bit 1 of this answer reports buttons and bit 2 axes, matching classes 1 and 2. The class
        // query returns the highest index, so 9 means ten buttons. A usable pad needs at least
        // eight buttons and two axes.
        if (gripcall(0x84B1, gripslotbx(0, s)).eax & 2) {
            slot.buttons = uint8_t((gripcall(0x84B3, gripslotbx(1, s)).eax & 0xFF) + 1);
            usable = slot.buttons >= 8;
        } else {
            slot.buttons = 0;
        }
        if (usable) {
            usable = false;
            if ((gripcall(0x84B1, gripslotbx(0, s)).eax & 4) && (gripcall(0x84B3, gripslotbx(2, s)).eax & 0xFF) >= 1) {
                usable = true;
                for (uint32_t axis = 0; axis < 2; axis++) {
                    uint32_t r = gripcall(0x84B4, gripslotbx(2, s), axis << 8).eax & 0xFFFF;
                    // The thresholds lie at about 3/8 and 5/8 of the axis range. For 255 the
                    // integer divisions give 127 - 31 = 96 and 127 + 31 = 158.
                    slot.low[axis] = uint16_t(r / 2 - r / 8);
                    slot.high[axis] = uint16_t(r / 2 + r / 8);
                }
            }
        }
        if (usable) {
            slot.detected = 1;
            st.grippadcount++;
        }
    }
}

void GRIP_readpads()
{
    if (st.grippadcount <= 0 || st.gripstate <= 0)
        return;
    gripcall(0x84A0, 0, 0, 0);
    for (int32_t i = 0; i < 4; i++) {
        const GRIPSLOT& slot = st.gripslots[i];
        // Built from zero on every read, so released buttons and undetected slots leave no old
        // bits behind.
        uint32_t word = 0;
        if (slot.detected) {
            int32_t s = i + 1;
            uint32_t buttons = gripcall(0x84C1, gripslotbx(1, s), uint32_t(slot.buttons - 1) & 0xFF).eax;
            for (int k = 0; k < 8; k++)
                if (buttons & st.gripmap[i][k])
                    word |= 1u << (4 + k);
            uint32_t x = gripcall(0x84C0, gripslotbx(2, s), 0 << 8).eax & 0xFFFF;
            // One comparison excludes the other, so opposite directions never appear together.
            if (x > slot.high[0])
                word |= 4;
            else if (x < slot.low[0])
                word |= 8;
            uint32_t y = gripcall(0x84C0, gripslotbx(2, s), 1 << 8).eax & 0xFFFF;
            if (y > slot.high[1])
                word |= 1;
            else if (y < slot.low[1])
                word |= 2;
        }
        st.grippads[i] = word;
    }
}

int GRIP_present() { return st.gripstate > 0 ? 1 : 0; }

int32_t GRIP_slotstatus(int32_t slot) { return slot >= 0 && slot < 4 ? st.gripslots[slot].detected : 0; }

uint32_t GRIP_slotpad(int32_t slot)
{
    return slot >= 0 && slot < 4 && st.gripslots[slot].detected ? st.grippads[slot] : 0;
}

// Expects eight masks and ignores a slot outside 0 to 3. Call it after GRIP_init, which restores
// the defaults.
void GRIP_setbuttonmap(int32_t slot, const uint32_t masks[8])
{
    if (slot >= 0 && slot < 4)
        std::memcpy(st.gripmap[slot], masks, sizeof st.gripmap[slot]);
}

void GRIP_defaultbuttonmap()
{
    for (int32_t slot = 0; slot < 4; slot++)
        GRIP_setbuttonmap(slot, gripdefaultmap);
}

void GRIP_shutdown()
{
    if (st.gripstate > 0) {
        gripcall(0x84A2);
        st.gripstate = 0;
    }
    // Also reached from the block above, which has just set the state to 0. At -1 nothing happens,
    // so a direct call followed by the exit handler does no harm.
    if (st.gripstate == 0) {
        GRIP_unlink();
        st.gripstate = -1;
    }
}

} // namespace kova
