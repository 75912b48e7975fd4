// The blocks that the front ends of linked machines swap before a match:
// chat signals, team selections and choices, a whole custom team, the start
// and the match options with the seed. Every block starts with its kind and
// goes to all machines; integers are 32-bit little-endian.
#pragma once
#include <cstdint>

#include "services/customteam.h"

namespace kova {

enum : int32_t {
    FELINK_CHATREQUEST = 0,
    FELINK_CHATOPEN = 1,
    FELINK_CHATCLOSEREQUEST = 2,
    FELINK_CHATCLOSE = 3,
    FELINK_LEAVE = 4,
    FELINK_CHATMESSAGE = 5,
    FELINK_SELECTION = 6,
    FELINK_LEFTTEAM = 7,
    FELINK_RIGHTTEAM = 8,
    FELINK_CUSTOMTEAM = 9,
    FELINK_START = 10,
    FELINK_MATCHOPTIONS = 11,
};

constexpr int32_t FELINK_SIGNALSIZE = 5, FELINK_SELECTIONSIZE = 13, FELINK_TEAMCHOICESIZE = 47,
                  FELINK_CUSTOMTEAMSIZE = 237, FELINK_OPTIONSSIZE = 57;

// The length of a kind's block; 0 for kinds of no fixed length (the chat
// message) or unknown.
int32_t FELINK_length(int32_t kind);

struct FETEAMCHOICE {
    int32_t league;
    char name[31]; // the 30 bytes sent, always terminated here
    int32_t colours[3];
};

struct FEMATCHOPTIONS {
    int32_t indoor;
    int32_t options[13]; // 8-16, then 23, 24, 25, 26
};

// Encoders (the whole block) and decoders (a block of the right kind and length).
void FELINK_encodesignal(uint8_t* block, int32_t kind);
void FELINK_encodeselection(uint8_t* block, int32_t side, int32_t league, int32_t team);
void FELINK_decodeselection(const uint8_t* block, int32_t* side, int32_t* league, int32_t* team);
void FELINK_encodeteamchoice(uint8_t* block, int32_t league, const char* name, const int32_t* colours, int32_t right);
void FELINK_decodeteamchoice(const uint8_t* block, FETEAMCHOICE* choice);
void FELINK_encodecustomteam(uint8_t* block, const CUSTOMTEAM& team);
void FELINK_decodecustomteam(const uint8_t* block, CUSTOMTEAM& team);
void FELINK_encodematchoptions(uint8_t* block, const FEMATCHOPTIONS& options);
void FELINK_decodematchoptions(const uint8_t* block, FEMATCHOPTIONS* options);
// 1 when every option of the block lies in its row and the indoor flag is 0 or 1.
int32_t FELINK_checkmatchoptions(const FEMATCHOPTIONS& options);

// The kind of one block taken into the buffer (LINK_BLOCKSIZE bytes), or
// -1 when none is there, with a single machine, or for a block whose length
// does not match its kind (dropped).
int32_t FELINK_receive(uint8_t* buffer);
// The kind of a block taken of that length, or -1 when its length does not
// match its kind; a chat message's text is terminated within the block.
int32_t FELINK_checkblock(uint8_t* buffer, int32_t length);
void FELINK_sendsignal(int32_t kind);
void FELINK_sendselection(int32_t side, int32_t league, int32_t team);
void FELINK_sendteamchoice(int32_t league, const char* name, const int32_t* colours, int32_t right);
void FELINK_sendcustomteam(const CUSTOMTEAM& team);
// Waits: 1 when the block came, 0 when the link was lost first.
int32_t FELINK_receivecustomteam(CUSTOMTEAM& team);
void FELINK_sendmatchoptions();
int32_t FELINK_receivematchoptions();

} // namespace kova
