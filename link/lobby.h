// The network lobby: the services found at start-up, the game's session
// (hosting it, or listing the sessions on the network and joining one), the
// players of the session, and the hand-over of the session's members to the
// link as connected machines with the table of their names.
#pragma once
#include <cstdint>

#include "link/session.h"

namespace kova {

// One entry of the game list.
struct NETGAMEENTRY {
    QELEM link;
    SESSIONRECORD record;
    uint8_t address[NETADDRESSSIZE];
};

constexpr int32_t LOBBY_GAMES = 64;
constexpr int32_t LOBBY_PLAYERS = 32;
constexpr int32_t LOBBY_TABLESIZE = 576; // 8 machines of name (52) and companion field (20)
// The network session's password: a tag that keeps apart games that are not
// this one, not a protection. KOVA_NETPASSWORD sets it (at most 16
// characters count); unset or empty, "MOLDRA".
const char* LOBBY_password();
extern const SESSIONID LOBBY_gameid;

int32_t LOBBY_initservices();
void LOBBY_closeservices();
int32_t LOBBY_gamecount();
char* LOBBY_servicename(int32_t index, char* buffer);
int32_t LOBBY_selectservice(int32_t index);
int32_t LOBBY_openservice();
void LOBBY_closeservice();
void LOBBY_setgamename(const char* name);
void LOBBY_setplayername(const char* name, const char* companion);
int32_t LOBBY_host();
// Up to 32 names of 32 characters; the number written.
int32_t LOBBY_refreshgamelist(char (*names)[32]);
int32_t LOBBY_join(int32_t index);
// Up to 8 records of name (52) and companion field (20); the number written.
int32_t LOBBY_listplayers(uint8_t* records);
int32_t LOBBY_removeplayer(int32_t index);
int32_t LOBBY_startsession();
void* LOBBY_sendplayertable(uint8_t* table);

// The session the link uses, and the game's record.
SESSION* LOBBY_session();
SESSIONRECORD* LOBBY_record();

// Forgets the services, games and players, as the program starts.
void LOBBY_reset();

} // namespace kova
