/*
 * Talks to a modem in AT commands over a raw serial port and offers the result to the packet layer
 * as a transport. A command is sent and its echo checked by modemcommand, then modemresponse reads
 * the line byte by byte until a known answer appears. Connecting initialises the modem, dials or
 * arms auto-answer, and polls for the outcome. Disconnecting only marks the port in hangupmask; a
 * system task does the slow hang-up later. Digit mode, once noticed, stays on for all ports until
 * the module is reset.
 */
#include "link/modem.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/sys/print.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/capture.h"

namespace kova {

int32_t modemverbose = 0;
int32_t modemdigits = 0;

namespace {

// Texts in place, not pointers: the table needs no relocation and stays read-only.
struct RESPONSE {
    // The underscores stand for control characters, which modemresponse replaces. "_107_" and its
    // terminator fill digits to the last byte.
    char words[24];
    char digits[6];
    int code;
};

// The search goes from the last row to the first, so on the same text a longer CONNECT wins over
// the plain one. A new row also needs a new start index, now 19, in modemresponse.
constexpr RESPONSE RESPONSES[20] = {
    {"_OK", "_0_", 0},
    {"_CONNECT", "_1_", 1},
    {"_RING", "_2_", 2},
    {"_NO CARRIER", "_3_", 3},
    {"_ERROR", "_4_", 4},
    {"_CONNECT 1200", "_5_", 5},
    {"_NO DIALTONE", "_6_", 6},
    {"_NO DIAL TONE", "_6_", 6},
    {"_BUSY", "_7_", 7},
    {"_NO ANSWER", "_8_", 8},
    {"_CONNECT 2400", "_10_", 10},
    {"_CONNECT 9600", "_13_", 13},
    {"_CONNECT 9600/ARQ", "_17_", 17},
    {"_CONNECT 9600/HST", "_23_", 23},
    {"_CONNECT 9600/ARQ/HST", "_27_", 27},
    {"_CONNECT 14400", "_25_", 25},
    {"_CONNECT 14400/ARQ", "_26_", 26},
    {"_CONNECT 14400/HST", "_35_", 35},
    {"_CONNECT 14400/ARQ/HST", "_36_", 36},
    {"_CONNECT 28800", "_107_", 107},
};

constexpr int32_t MAXRESPONSE = 41;
constexpr int32_t MAXCOMMAND = 79;

// Atomic, so that a bit set for one port is not lost while the task clears another's.
std::atomic<uint32_t> hangupmask{0};

void wait(uint32_t n) { timedwait(n); }

// The bit is cleared before the hang-up, so a request that comes for the same port meanwhile
// survives and is served by a later run.
int32_t hanguptask(int32_t, int32_t)
{
    for (int port = 0; port < 4; port++) {
        if (hangupmask & (1u << port)) {
            hangupmask &= ~(1u << port);
            modemhangup(port);
            modemreset(port);
        }
    }
    if (hangupmask == 0)
        delsystemtask(hanguptask);
    return 0;
}

bool isdigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

uint32_t modemhangupmask() { return hangupmask; }

int modemcommand(int port, const char* text, int flush)
{
    int32_t len = int32_t(std::strlen(text));
    if (len > MAXCOMMAND)
        return 0;
    if (flush)
        uartflushtx(port);
    uint32_t start = ticks;
    uint8_t junk[80];
    // Drains old input until the line has been quiet for 1/25 second, 4 ticks at 100 a second, but
    // for about 2 seconds at most; leftovers would be taken for the echo.
    while (ticks - start < 2 * timerhz)
        if (uartreadwait(port, 80, junk, timerhz / 25) == 0)
            break;
    uartflushrx(port);
    uartwriteraw(port, len, text);
    uartwriteraw(port, 1, "\r");
    char echo[MAXCOMMAND + 1] = {};
    // Only the text's own length is read, so the echoed carriage return stays on the line and
    // becomes an underscore in the response.
    int32_t got = uartreadwait(port, len, echo, timerhz / 4);
    // A negative count stands for a partial read. Only what came is compared: "AT" echoed as just
    // "A" passes, and so does no echo at all.
    if (got < 0)
        got = -got;
    bool match = std::memcmp(echo, text, size_t(got)) == 0;
    if (modemverbose)
        print("Modem command echo [%s] did%s match\n", echo, match ? "" : " NOT");
    return match ? 1 : 0;
}

// Returns the code of the first answer recognised, or -1 when the time runs out or 41 characters
// hold none. The limit, in ticks, covers the whole answer, not each byte.
int modemresponse(int port, int32_t limit)
{
    char text[MAXRESPONSE + 1] = {};
    int32_t len = 0;
    int32_t firstdigit = -1;
    uint32_t start = ticks;
    while (len < MAXRESPONSE) {
        // With no time left the wait is 0, yet bytes already received are still read, so a limit
        // of 0 examines what is there.
        int32_t left = limit - int32_t(ticks - start);
        uint8_t b;
        if (uartreadwait(port, 1, &b, uint32_t(left > 0 ? left : 0)) == 0)
            return -1;
        char c = b < 0x20 ? '_' : char(b);
        text[len++] = c;
        text[len] = 0;
        if (firstdigit < 0 && isdigit(c))
            firstdigit = len - 1;
        // Both passes run after each byte, so the earliest match wins: CONNECT 9600 gives 1, as
        // "_CONNECT" is complete before the speed arrives.
        for (int pass = 0; pass < 2; pass++) {
            for (int i = 19; i >= 0; i--) {
                const char* pattern = pass == 0 ? RESPONSES[i].words : RESPONSES[i].digits;
                if (std::strstr(text, pattern)) {
                    if (pass == 1)
                        modemdigits = 1;
                    if (modemverbose)
                        print("Modem response [%s] matched to [%s]\n", text, pattern);
                    return RESPONSES[i].code;
                }
            }
        }
        // In digit mode a number the table lacks ends at the first character after it: "_12_"
        // gives 12 and so 1, connected, while "_9_" gives 9.
        if (modemdigits && firstdigit >= 0 && !isdigit(c)) {
            long v = std::strtol(text + firstdigit, nullptr, 10);
            if (modemverbose)
                print("Modem response [%s] matched to [%s]\n", text, text + firstdigit);
            return v >= 10 ? 1 : v < 0 ? -1 : int(v);
        }
    }
    return -1;
}

// The escape to command mode counts only with silence on both sides of "+++"; 105 ticks are just
// over a second at 100 a second. Returns 1 for success, unlike its callers, where 0 means OK.
int modemattention(int port)
{
    if (modemverbose)
        print("getting modem attention\n");
    uartflushtx(port);
    wait(105);
    uartwriteraw(port, 3, "+++");
    wait(105);
    modemcommand(port, "AT", 0);
    if (modemresponse(port, int32_t(2 * timerhz)) == 0) {
        if (modemverbose)
            print("modem is attentive\n");
        return 1;
    }
    if (modemverbose)
        print("could not get modem attention\n");
    return 0;
}

// Returns 0 for OK, 4 when the modem gives no attention or a wrong echo, else the last answer's
// code or -1.
int modeminit(int port, const char* initstring)
{
    if (!modemattention(port))
        return 4;
    if (initstring && *initstring) {
        if (!modemcommand(port, initstring, 0))
            return 4;
        // Read only to take the answer off the line; its code does not count.
        modemresponse(port, int32_t(2 * timerhz));
    }
    // Sent after the caller's string, which may have changed these: E1 turns on the echo
    // modemcommand checks, Q0 the answers, X4 the detailed ones such as BUSY.
    if (!modemcommand(port, "ATE1Q0X4", 0))
        return 4;
    return modemresponse(port, int32_t(2 * timerhz));
}

int modemreset(int port) { return modeminit(port, "ATZS7=60S11=55"); }

// Attention comes first, as a modem in data mode would pass ATH0 on to the other end.
int modemhangup(int port)
{
    if (!modemattention(port))
        return 4;
    if (!modemcommand(port, "ATH0", 0))
        return 4;
    return modemresponse(port, int32_t(2 * timerhz));
}

int modemspeakeroff(int port)
{
    if (!modemcommand(port, "ATM0", 0))
        return 4;
    return modemresponse(port, int32_t(2 * timerhz));
}

// The prefix replaces "ATD" as a whole, and T or P follows it, so it must end in the dial command.
// The result tells only that the echo matched; modemwaitconnect learns how the call went.
int modemdial(int port, const char* number, const char* prefix, int tone)
{
    modemhangup(port);
    std::string text = prefix && *prefix ? prefix : "ATD";
    text += tone ? "T" : "P";
    text += number ? number : "";
    return modemcommand(port, text.c_str(), 1);
}

int modemcall(int port, const char* number)
{
    modemhangup(port);
    std::string text = "ATD";
    text += number ? number : "";
    return modemcommand(port, text.c_str(), 1);
}

int modemoriginate(int port)
{
    modemhangup(port);
    modemattention(port);
    if (!modemcommand(port, "ATD", 0))
        return 4;
    return modemresponse(port, int32_t(2 * timerhz));
}

// S0=1 answers at the first ring. The OK is not read here: modemwaitconnect meets it as 0 and goes
// on waiting.
int modemautoanswer(int port)
{
    modemhangup(port);
    return modemcommand(port, "ATS0=1", 1);
}

void modemanswernow(int port) { uartwriteraw(port, 4, "ATA\r"); }

// One short poll: 0 to keep waiting (silence, OK or RING), the code itself when connected, 4 for
// the rest. BUSY, 7, gives 4; CONNECT 1200 gives 5.
int modemwaitconnect(int port)
{
    int r = modemresponse(port, int32_t(timerhz / 4));
    if (r < 0 || r == 0 || r == 2)
        return 0;
    if (r == 1 || r == 5 || r >= 10)
        return r;
    return 4;
}

// ---------------------------------------------------------------------------
// The modem transport.

namespace {

// Valid only while the packet connection lies at the very start of MODEMCONN.
MODEMCONN* modemof(PKTCONN* c) { return reinterpret_cast<MODEMCONN*>(c); }

int32_t modemconnect(PKTCONN* c)
{
    MODEMCONN* m = modemof(c);
    SERIALCONN* s = &m->serial;
    if (!uartconnectport(s))
        return 0;
    int port = s->port;
    uartsetup(port, s->baud, s->parity, s->stopbits, s->wordlength);
    uartflushrx(port);
    bool failed = false;
    if (m->initstring && modeminit(port, m->initstring) != 0) {
        if (pktloglevel >= 1)
            capturelog("resetmodem Failed", nullptr, nullptr, 0, 1, port);
        failed = true;
    }
    if (!failed) {
        if (m->speakeroff)
            modemspeakeroff(port);
        if (!m->number || !*m->number)
            modemautoanswer(port);
        else
            modemdial(port, m->number, m->prefix, m->tone);
        // Ends on a connection, on a failure answer or when connectpoll asks to stop; there is no
        // time limit of its own.
        while (!s->connected) {
            if (c->connectpoll && c->connectpoll(c))
                break;
            int r = modemwaitconnect(port);
            if (r == 4)
                break;
            if (r > 0)
                s->connected = 1;
            systemtask(0);
        }
    }
    if (!s->connected) {
        uartwriteraw(port, 1, "\r"); // abandons a dial in progress
        modemreset(port);
    }
    return s->connected;
}

// The hang-up takes over two seconds of silence, so it is left to the task. Clearing connected
// keeps a second call from queueing it again.
int32_t modemdisconnect(PKTCONN* c)
{
    SERIALCONN* s = &modemof(c)->serial;
    if (s->connected) {
        addsystemtask(hanguptask, 0, 0);
        hangupmask |= 1u << s->port;
        s->connected = 0;
    }
    return 1;
}

// A dropped carrier counts as disconnected even before modemdisconnect has run.
int32_t modemconnected(PKTCONN* c)
{
    SERIALCONN* s = &modemof(c)->serial;
    return s->connected && uartcarrier(s->port);
}

} // namespace

// Once connected, data moves through the plain serial functions.
const TRANSPORT modemtransport{
    modemconnect, modemdisconnect, modemconnected, serialwriteroom, serialwaiting, serialread, serialwrite, 0, 0, 0};

int32_t openmodemconn(MODEMCONN* conn, uint32_t memflags, int32_t crc32, int32_t packetsize, int32_t windowbits)
{
    return openpacketconnection(conn ? &conn->serial.pkt : nullptr, &modemtransport, memflags, crc32, packetsize,
                                windowbits);
}

void modemreset()
{
    modemverbose = 0;
    modemdigits = 0;
    hangupmask = 0;
}

} // namespace kova
