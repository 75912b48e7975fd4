#include "platform/keyboard.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/cpu.h"
#include "platform/linmem.h"

namespace kova {

namespace {

struct CONTROLLER {
    std::mutex lock;
    std::deque<uint8_t> queue; // bytes the keyboard sent, oldest first
    uint8_t output = 0; // the byte last read from port 60h
    // The controller takes the next byte from the keyboard only after the
    // interrupt for the last one has ended: until then every read of 60h
    // (the handler's and that of a handler it passes the interrupt on to)
    // gives the same byte.
    bool acknowledged = true;
    uint32_t eoimark = 0;
    uint8_t portb = 0;
    int ledsnext = 0; // the keyboard waits for the LED byte
    std::atomic<int> leds{0};
    std::atomic<bool> attached{false}; // its ports are on the bus
    bool biosextended = false; // the BIOS handler saw E0h last
};

// Never destroyed: the input script's thread and the interrupt thread may
// still send and read bytes while the statics go at the program's exit (a
// controller made after the exit hook went before the hook stopped them).
CONTROLLER& ctl()
{
    static CONTROLLER& c = *new CONTROLLER;
    return c;
}

constexpr size_t KEYBOARDBUFFER = 16;

uint8_t kbdread(uint16_t port)
{
    CONTROLLER& c = ctl();
    std::lock_guard<std::mutex> lk(c.lock);
    switch (port) {
    case 0x60:
        if (!c.queue.empty() && (c.acknowledged || platform_eoicount() != c.eoimark)) {
            c.output = c.queue.front();
            c.queue.pop_front();
            c.acknowledged = false;
            c.eoimark = platform_eoicount();
        }
        return c.output;
    case 0x61:
        return c.portb;
    case 0x64:
        // System flag and keyboard not inhibited; bit 0 while a byte waits.
        return uint8_t(0x14 | (c.queue.empty() ? 0 : 1));
    default:
        return 0xFF;
    }
}

void kbdwrite(uint16_t port, uint8_t value)
{
    CONTROLLER& c = ctl();
    std::lock_guard<std::mutex> lk(c.lock);
    switch (port) {
    case 0x60:
        // Commands to the keyboard. The keyboard takes them without sending
        // acknowledgements (FAh): nothing here waits for them.
        if (c.ledsnext) {
            c.leds = value & 7;
            c.ledsnext = 0;
        } else if (value == 0xED) {
            c.ledsnext = 1;
        }
        return;
    case 0x61:
        c.portb = value;
        return;
    default:
        return; // controller commands (64h) change nothing we model
    }
}

// ---------------------------------------------------------------------------
// The BIOS: INT 9 handler and key buffer in the BIOS data area.

uint8_t* bda(uint32_t offset) { return static_cast<uint8_t*>(lin2ptr(0x400 + offset)); }
uint16_t bdaword(uint32_t offset) { return uint16_t(bda(offset)[0] | bda(offset)[1] << 8); }
void setbdaword(uint32_t offset, uint16_t v)
{
    bda(offset)[0] = uint8_t(v);
    bda(offset)[1] = uint8_t(v >> 8);
}

constexpr uint16_t BUFSTART = 0x1E, BUFEND = 0x3E;

// ASCII of scan codes 00h-39h, without and with Shift (US layout).
constexpr char biosnormal[] = "\0\x1b"
                              "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char biosshift[] = "\0\x1b"
                             "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";

void biosstore(uint16_t code)
{
    uint16_t tail = bdaword(0x1C);
    uint16_t next = uint16_t(tail + 2 >= BUFEND ? BUFSTART : tail + 2);
    if (next == bdaword(0x1A))
        return; // buffer full: the BIOS beeps and drops the key
    setbdaword(tail, code);
    setbdaword(0x1C, next);
}

} // namespace

char keyboard_char(int scan, int shift)
{
    if (scan <= 0 || scan >= int(sizeof biosnormal) - 1)
        return 0;
    return shift ? biosshift[scan] : biosnormal[scan];
}

namespace {

void biosint9()
{
    uint8_t byte = inp(0x60);
    uint8_t& flags = *bda(0x17);
    if (byte == 0xE0) {
        ctl().biosextended = true;
        outp(0x20, 0x20);
        return;
    }
    bool ext = ctl().biosextended;
    ctl().biosextended = false;
    uint8_t scan = byte & 0x7F;
    bool release = byte & 0x80;
    auto setflag = [&](uint8_t bit, bool on) { flags = uint8_t(on ? flags | bit : flags & ~bit); };
    switch (scan) {
    case 0x2A:
        if (!ext)
            setflag(0x02, !release);
        break;
    case 0x36:
        if (!ext)
            setflag(0x01, !release);
        break;
    case 0x1D:
        setflag(0x04, !release);
        break;
    case 0x38:
        setflag(0x08, !release);
        break;
    case 0x3A:
        if (!release)
            flags ^= 0x40;
        break;
    case 0x45:
        if (!release)
            flags ^= 0x20;
        break;
    case 0x46:
        if (!release)
            flags ^= 0x10;
        break;
    default:
        if (release)
            break;
        {
            bool shift = flags & 0x03;
            uint8_t ascii = 0;
            if (!ext)
                ascii = uint8_t(keyboard_char(scan, shift));
            if (ext && scan == 0x1C)
                ascii = '\r';
            if (ext && scan == 0x35)
                ascii = '/';
            if ((flags & 0x40) && ascii >= 'a' && ascii <= 'z' && !shift)
                ascii = uint8_t(ascii - 32);
            if ((flags & 0x04) && ascii >= 'a' && ascii <= 'z')
                ascii = uint8_t(ascii - 'a' + 1);
            if (flags & 0x08)
                ascii = 0;
            biosstore(uint16_t(scan << 8 | ascii));
        }
    }
    outp(0x20, 0x20);
}

} // namespace

void keyboard_attach()
{
    // Port 64h never reads FFh from the controller; FFh means nothing answers.
    if (inp(0x64) != 0xFF) {
        ctl().attached = true;
        return;
    }
    platform_addports(0x60, 0x61, kbdread, kbdwrite);
    platform_addports(0x64, 0x64, kbdread, kbdwrite);
    platform_setvect(9, {biosint9, CODESELECTOR});
    if (bdaword(0x1A) < BUFSTART || bdaword(0x1A) >= BUFEND) {
        setbdaword(0x1A, BUFSTART);
        setbdaword(0x1C, BUFSTART);
    }
    ctl().attached = true;
}

int keyboard_attached() { return ctl().attached && inp(0x64) != 0xFF ? 1 : 0; }

void keyboard_reset()
{
    CONTROLLER& c = ctl();
    c.attached = false; // until the next keyboard_attach
    {
        std::lock_guard<std::mutex> lk(c.lock);
        c.queue.clear();
        c.output = 0;
        c.acknowledged = true;
        c.portb = 0;
        c.ledsnext = 0;
        c.leds = 0;
        c.eoimark = 0;
        c.biosextended = false;
    }
    *bda(0x17) = 0;
    *bda(0x18) = 0;
    setbdaword(0x1A, BUFSTART);
    setbdaword(0x1C, BUFSTART);
}

void keyboard_sendbyte(uint8_t byte)
{
    if (!ctl().attached)
        return; // no controller to take it
    CONTROLLER& c = ctl();
    {
        std::lock_guard<std::mutex> lk(c.lock);
        if (c.queue.size() >= KEYBOARDBUFFER)
            return;
        c.queue.push_back(byte);
    }
    platform_post(1);
}

void keyboard_press(int scan, int extended)
{
    if (extended)
        keyboard_sendbyte(0xE0);
    keyboard_sendbyte(uint8_t(scan & 0x7F));
}

void keyboard_release(int scan, int extended)
{
    if (extended)
        keyboard_sendbyte(0xE0);
    keyboard_sendbyte(uint8_t((scan & 0x7F) | 0x80));
}

void keyboard_tap(int scan, int extended)
{
    keyboard_press(scan, extended);
    keyboard_release(scan, extended);
}

int keyboard_waiting()
{
    CONTROLLER& c = ctl();
    std::lock_guard<std::mutex> lk(c.lock);
    return int(c.queue.size());
}

int keyboard_leds() { return ctl().leds; }

void keyboard_int16(KBDREGS& r)
{
    keyboard_attach();
    uint8_t ah = uint8_t(r.ax >> 8);
    r.zf = 0;
    switch (ah) {
    case 0x00:
    case 0x10: {
        // Wait for a key; interrupts must be able to come in meanwhile.
        int saved = irqsave();
        while (bdaword(0x1A) == bdaword(0x1C)) {
            _enable();
            platform_idle();
            _disable();
        }
        uint16_t head = bdaword(0x1A);
        r.ax = bdaword(head);
        setbdaword(0x1A, uint16_t(head + 2 >= BUFEND ? BUFSTART : head + 2));
        irqrestore(saved);
        return;
    }
    case 0x01:
    case 0x11:
        if (bdaword(0x1A) == bdaword(0x1C)) {
            r.zf = 1;
            return;
        }
        r.ax = bdaword(bdaword(0x1A));
        return;
    case 0x02:
    case 0x12:
        r.ax = uint16_t((r.ax & 0xFF00) | *bda(0x17));
        return;
    default:
        return;
    }
}

} // namespace kova
