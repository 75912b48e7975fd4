// A Hayes-compatible modem on a serial port: AT commands with their echo
// checked, responses in words or digits, dialling, answering, and a hang-up
// in the background after a connection ends; and the modem transport.
#pragma once
#include <cstdint>

#include "link/uart.h"

namespace kova {

struct MODEMCONN {
    SERIALCONN serial;
    int32_t speakeroff;
    int32_t tone; // 1 tone dialling, 0 pulse
    const char* initstring; // null: none
    const char* prefix; // null or empty: "ATD"
    const char* number; // null or empty: wait for a call
};

// The modem writes its progress on the debug console.
extern int32_t modemverbose;
// Set once a response matched in digits.
extern int32_t modemdigits;

int modemcommand(int port, const char* text, int flush);
int modemresponse(int port, int32_t ticks);
int modemattention(int port);
int modeminit(int port, const char* initstring);
int modemreset(int port);
int modemhangup(int port);
int modemspeakeroff(int port);
int modemdial(int port, const char* number, const char* prefix, int tone);
int modemcall(int port, const char* number);
int modemoriginate(int port);
int modemautoanswer(int port);
void modemanswernow(int port);
int modemwaitconnect(int port);

extern const TRANSPORT modemtransport;
int32_t openmodemconn(MODEMCONN* conn, uint32_t memflags, int32_t crc32, int32_t packetsize, int32_t windowbits);

// Ports waiting for the background hang-up (bit n for port n).
uint32_t modemhangupmask();

// The modem's switches and hang-up mask back as the program starts.
void modemreset();

} // namespace kova
