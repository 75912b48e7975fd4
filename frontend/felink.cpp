/*
 * Packs the choices made in the front end into byte blocks, sends them over the link and unpacks
 * those that come in. Outgoing data goes through an encoder and felinksend; incoming blocks go
 * through FELINK_receive, which passes on only those whose length fits their kind. The two waiting
 * receivers poll that way until a block of the wanted kind also passes its content check, and only
 * then change the caller's team or the options. A wait throws away blocks of other kinds, so the
 * order of sending matters.
 */
#include "frontend/felink.h"

#include <cstring>

#include "frontend/fehooks.h"
#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "link/link.h"
#include "services/options.h"

namespace kova {

namespace {

// Indexed by kind. A signal is its kind and four zero bytes; a selection is 1 + 3 * 4 = 13, a team
// choice 1 + 4 + 30 + 3 * 4 = 47 and the options 1 + 4 + 13 * 4 = 57. The 0 marks the chat
// message, whose length varies.
constexpr int32_t felinklengths[12] = {5, 5, 5, 5, 5, 0, 13, 47, 47, 237, 5, 57};
// The slot in a block is the index here, so the order is part of the format: slot 9 carries option
// 23 and slot 12 option 26, the seed.
constexpr int32_t felinkoptions[13] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 23, 24, 25, 26};

// A single machine: nothing travels. (A joining machine may count 0 until the
// master's first message tells it the machines; it still sends and takes.)
bool felinkalone() { return LINK_getmachinecount() == 1; }

// The other machines have gone: the link is lost, or the master is alone.
bool felinklost() { return felinkalone() || !LINK_isconnected() || (LINK_getstatus() & LINK_LOST) != 0; }

void felinksend(const uint8_t* block, int32_t length)
{
    if (!felinkalone())
        LINK_sendblock(1, block, length);
}

// Takes blocks until one of the kind arrives; 0 when the link is lost first.
int32_t felinkwait(int32_t kind, uint8_t* buffer, bool (*accept)(const uint8_t*))
{
    for (;;) {
        // Loss is tested on every pass, before a block is taken; there is no time limit, so this
        // is the only way out without the wanted block.
        if (felinklost()) {
            fehooks.FE_linklost();
            return 0;
        }
        if (FELINK_receive(buffer) == kind && (!accept || accept(buffer)))
            return 1;
    }
}

bool felinkoptionsvalid(const uint8_t* block)
{
    FEMATCHOPTIONS o;
    FELINK_decodematchoptions(block, &o);
    return FELINK_checkmatchoptions(o) != 0;
}

// A team whose kit the view cannot draw is dropped, whichever machine sent
// it, as a refused options block is.
bool felinkteamvalid(const uint8_t* block)
{
    CUSTOMTEAM t;
    FELINK_decodecustomteam(block, t);
    return CTEAM_kitvalid(t.team) != 0;
}

} // namespace

int32_t FELINK_length(int32_t kind) { return kind >= 0 && kind < 12 ? felinklengths[kind] : 0; }

void FELINK_encodesignal(uint8_t* block, int32_t kind)
{
    // FELINK_sendsignal passes an uncleared buffer, so this keeps stray stack bytes from
    // travelling after the kind.
    std::memset(block, 0, FELINK_SIGNALSIZE);
    block[0] = uint8_t(kind);
}

void FELINK_encodeselection(uint8_t* block, int32_t side, int32_t league, int32_t team)
{
    block[0] = FELINK_SELECTION;
    putle32(block + 1, uint32_t(side));
    putle32(block + 5, uint32_t(league));
    putle32(block + 9, uint32_t(team));
}

void FELINK_decodeselection(const uint8_t* block, int32_t* side, int32_t* league, int32_t* team)
{
    *side = int32_t(getle32(block + 1));
    *league = int32_t(getle32(block + 5));
    *team = int32_t(getle32(block + 9));
}

void FELINK_encodeteamchoice(uint8_t* block, int32_t league, const char* name, const int32_t* colours, int32_t right)
{
    // Layout: kind at 0, league at 1, name at 5 to 34, colours at 35, 39 and 43. A name of 30
    // characters or more fills its field without a terminator, and a null name or null colours
    // leave zeros.
    std::memset(block, 0, FELINK_TEAMCHOICESIZE);
    block[0] = uint8_t(right ? FELINK_RIGHTTEAM : FELINK_LEFTTEAM);
    putle32(block + 1, uint32_t(league));
    // Only the name's own bytes are read; the rest of the field is zero.
    if (name)
        std::memcpy(block + 5, name, strnlen(name, 30));
    for (int k = 0; k < 3; k++)
        putle32(block + 35 + 4 * k, uint32_t(colours ? colours[k] : 0));
}

void FELINK_decodeteamchoice(const uint8_t* block, FETEAMCHOICE* choice)
{
    choice->league = int32_t(getle32(block + 1));
    std::memcpy(choice->name, block + 5, 30);
    choice->name[30] = 0;
    for (int k = 0; k < 3; k++)
        choice->colours[k] = int32_t(getle32(block + 35 + 4 * k));
}

void FELINK_encodecustomteam(uint8_t* block, const CUSTOMTEAM& team)
{
    std::memset(block, 0, 4);
    block[0] = FELINK_CUSTOMTEAM;
    CTEAM_toimage(team, block + 4);
}

void FELINK_decodecustomteam(const uint8_t* block, CUSTOMTEAM& team) { CTEAM_fromimage(block + 4, team); }

void FELINK_encodematchoptions(uint8_t* block, const FEMATCHOPTIONS& options)
{
    block[0] = FELINK_MATCHOPTIONS;
    putle32(block + 1, uint32_t(options.indoor));
    for (int k = 0; k < 13; k++)
        putle32(block + 5 + 4 * k, uint32_t(options.options[k]));
}

void FELINK_decodematchoptions(const uint8_t* block, FEMATCHOPTIONS* options)
{
    options->indoor = int32_t(getle32(block + 1));
    for (int k = 0; k < 13; k++)
        options->options[k] = int32_t(getle32(block + 5 + 4 * k));
}

int32_t FELINK_checkmatchoptions(const FEMATCHOPTIONS& options)
{
    if (options.indoor != 0 && options.indoor != 1)
        return 0;
    // Options 24-26 have no row (25 and 26 are seeds of any value).
    for (int k = 0; k < 10; k++) {
        // Choices count from 0: a row of 3 takes 0 to 2 and refuses 3.
        int32_t count = OPTIONS_row(felinkoptions[k]).count;
        if (options.options[k] < 0 || options.options[k] >= count)
            return 0;
    }
    return 1;
}

int32_t FELINK_receive(uint8_t* buffer)
{
    if (felinkalone() || !buffer)
        return -1;
    if (!LINK_receiveblock(1, buffer))
        return -1;
    return FELINK_checkblock(buffer, LINK_lastblocklength());
}

int32_t FELINK_checkblock(uint8_t* buffer, int32_t length)
{
    if (length < 1 || length > LINK_BLOCKSIZE)
        return -1;
    // Read as signed, a byte of 0x80 or more is a negative kind, for which FELINK_length gives 0,
    // and the block is refused below.
    int32_t kind = int8_t(buffer[0]);
    int32_t expected = FELINK_length(kind);
    if (kind == FELINK_CHATMESSAGE) {
        // A chat message is a sender byte and a text: keep it terminated.
        if (length < 3)
            return -1;
        // Overwrites the last byte received, so a block of 3 leaves an empty text. This branch
        // must come before the test below, which refuses every kind whose expected length is 0.
        buffer[length - 1] = 0;
        return kind;
    }
    if (expected == 0 || length != expected)
        return -1;
    return kind;
}

void FELINK_sendsignal(int32_t kind)
{
    uint8_t block[FELINK_SIGNALSIZE];
    FELINK_encodesignal(block, kind);
    felinksend(block, FELINK_SIGNALSIZE);
}

void FELINK_sendselection(int32_t side, int32_t league, int32_t team)
{
    uint8_t block[FELINK_SELECTIONSIZE];
    FELINK_encodeselection(block, side, league, team);
    felinksend(block, FELINK_SELECTIONSIZE);
}

void FELINK_sendteamchoice(int32_t league, const char* name, const int32_t* colours, int32_t right)
{
    uint8_t block[FELINK_TEAMCHOICESIZE];
    FELINK_encodeteamchoice(block, league, name, colours, right);
    felinksend(block, FELINK_TEAMCHOICESIZE);
}

void FELINK_sendcustomteam(const CUSTOMTEAM& team)
{
    uint8_t block[FELINK_CUSTOMTEAMSIZE];
    FELINK_encodecustomteam(block, team);
    felinksend(block, FELINK_CUSTOMTEAMSIZE);
}

int32_t FELINK_receivecustomteam(CUSTOMTEAM& team)
{
    // Returning before the wait also keeps felinkwait from reporting a lost link when there is
    // only one machine.
    if (felinkalone())
        return 0;
    uint8_t buffer[LINK_BLOCKSIZE];
    if (!felinkwait(FELINK_CUSTOMTEAM, buffer, felinkteamvalid))
        return 0;
    FELINK_decodecustomteam(buffer, team);
    return 1;
}

void FELINK_sendmatchoptions()
{
    if (felinkalone())
        return;
    FEMATCHOPTIONS o;
    o.indoor = INOUT_indoor;
    for (int k = 0; k < 13; k++)
        o.options[k] = OPTIONS_get(felinkoptions[k]);
    // The sender seeds itself with the value it sends and the receiver does the same on arrival,
    // so both generators start from one state; a draw on just one side afterwards would part them.
    seedrandom(uint32_t(o.options[12]));
    uint8_t block[FELINK_OPTIONSSIZE];
    FELINK_encodematchoptions(block, o);
    felinksend(block, FELINK_OPTIONSSIZE);
}

int32_t FELINK_receivematchoptions()
{
    if (felinkalone())
        return 0;
    uint8_t buffer[LINK_BLOCKSIZE];
    // A block with an option outside its row is refused; the wait goes on.
    if (!felinkwait(FELINK_MATCHOPTIONS, buffer, felinkoptionsvalid))
        return 0;
    FEMATCHOPTIONS o;
    FELINK_decodematchoptions(buffer, &o);
    INOUT_indoor = o.indoor;
    for (int k = 0; k < 10; k++)
        OPTIONS_set(felinkoptions[k], o.options[k]);
    // These slots were not checked against a row; a seed may hold any value, such as -1.
    for (int k = 10; k < 13; k++)
        OPTIONS_setraw(felinkoptions[k], o.options[k]);
    seedrandom(uint32_t(o.options[12]));
    return 1;
}

} // namespace kova
