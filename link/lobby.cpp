#include "link/lobby.h"

#include <memory>
#include <cstdlib>
#include <cstring>

#include "lib/sys/memman.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/ipx.h"
#include "link/link.h"
#include "platform/cpu.h"

namespace kova {

const char* LOBBY_password()
{
    const char* setting = std::getenv("KOVA_NETPASSWORD");
    return setting && *setting ? setting : "MOLDRA";
}

const SESSIONID LOBBY_gameid = {0x6B6F7661, 0x3937, 0x5043, {0x4C, 0x49, 0x4E, 0x4B, 0x45, 0x44, 0x21, 0x01}};

namespace {

struct SERVICEENTRY {
    char name[64];
    SESSIONID id;
};

// A fixed-width text field: at most its width, NUL-padded, no terminator when full.
void textfield(char* to, size_t width, const char* from)
{
    size_t n = from ? strnlen(from, width) : 0;
    if (n)
        std::memcpy(to, from, n);
    std::memset(to + n, 0, width - n);
}

struct MASKED {
    int saved = irqsave();
    ~MASKED() { irqrestore(saved); }
};

SESSION lobbysession;
SESSIONRECORD lobbyrecord;
char playername[52];
char playercompanion[20];
int32_t serviceopen = 0;
SERVICEENTRY services[NETPROVIDERMAX];
int32_t servicecount = 0;
int32_t selected = 0;
NETGAMEENTRY games[LOBBY_GAMES];
QUEUE freegames, foundgames, gamelist;
NETPLAYER players[LOBBY_PLAYERS];
int32_t playercount = 0;
void* ipxblock = nullptr;
bool lobbyready = false;

void defaultrecord()
{
    std::memset(&lobbyrecord, 0, sizeof lobbyrecord);
    textfield(lobbyrecord.gamename, sizeof lobbyrecord.gamename, "KOVA 97 PC CD");
    textfield(lobbyrecord.texta, sizeof lobbyrecord.texta, "OAK MINNOW");
    lobbyrecord.valuea = 4;
    lobbyrecord.valueb = 250;
    std::memcpy(lobbyrecord.textb, " PLIMFRA", 8);
    lobbyrecord.playerlimit = 8;
}

int32_t countservice(const SESSIONID*, const char*, int32_t, int32_t)
{
    servicecount++;
    return 1;
}

int32_t fillservice(const SESSIONID* id, const char* name, int32_t, int32_t)
{
    if (servicecount >= NETPROVIDERMAX)
        return 0;
    SERVICEENTRY& s = services[servicecount++];
    std::memset(s.name, 0, sizeof s.name);
    if (name)
        textfield(s.name, sizeof s.name - 1, name);
    s.id = *id;
    return 1;
}

// At interrupt time: each description becomes a found entry while entries last.
int32_t founddescription(SESSION*, const SESSIONRECORD* record, int32_t, const uint8_t* address)
{
    NETGAMEENTRY* g = reinterpret_cast<NETGAMEENTRY*>(qpop(&freegames));
    if (!g)
        return 1; // the list is full: the rest are not heard this time
    g->record = *record;
    std::memcpy(g->address, address, NETADDRESSSIZE);
    qappend(&foundgames, &g->link);
    return 1;
}

int32_t listedplayer(SESSION*, const NETPLAYER* player, int32_t, int32_t)
{
    if (playercount < LOBBY_PLAYERS)
        players[playercount++] = *player;
    return 1;
}

NETGAMEENTRY* holding(QUEUE* q, const uint8_t* address)
{
    for (QELEM* e = q->head; e; e = e->next) {
        NETGAMEENTRY* g = reinterpret_cast<NETGAMEENTRY*>(e);
        if (std::memcmp(g->address, address, NETADDRESSSIZE) == 0)
            return g;
    }
    return nullptr;
}

struct TABLEFILL {
    uint8_t* table;
};

void fillentry(MACHINE* mc, void* data)
{
    uint8_t* t = static_cast<TABLEFILL*>(data)->table + 72 * (mc->id & 7);
    std::memcpy(t, mc->player.name, 52);
    std::memcpy(t + 52, mc->player.companion, 20);
}

} // namespace

SESSION* LOBBY_session() { return &lobbysession; }
SESSIONRECORD* LOBBY_record() { return &lobbyrecord; }

int32_t LOBBY_initservices()
{
    defaultrecord();
    int32_t size = ipxenable("DOS IPX");
    if (size > 0) {
        // The stand-in driver reaches its buffers by real-mode address: conventional memory.
        ipxblock = reservememadrz("IPX", size, MB_HIGH | MB_DOS);
        ipxavailable(ipxblock);
    }
    for (QUEUE* q : {&freegames, &foundgames, &gamelist})
        qinit(q, qaddress, 0);
    for (NETGAMEENTRY& g : games)
        qappend(&freegames, &g.link);
    servicecount = 0;
    selected = 0;
    int32_t result = SESSION_enumservices(countservice, 9600, 0, 0);
    if (servicecount > 0) {
        servicecount = 0;
        result = SESSION_enumservices(fillservice, 9600, 0, 0);
    }
    lobbyready = true;
    return result;
}

void LOBBY_closeservices()
{
    ipxavailable(nullptr);
    if (ipxblock)
        purgememadr(ipxblock);
    ipxblock = nullptr;
    for (QUEUE* q : {&freegames, &foundgames, &gamelist})
        qinit(q, qaddress, 0);
    servicecount = 0;
    lobbyready = false;
}

int32_t LOBBY_gamecount() { return servicecount; }

char* LOBBY_servicename(int32_t index, char* buffer)
{
    if (!buffer || index < 0 || index >= servicecount)
        return nullptr;
    std::memcpy(buffer, services[index].name, 64);
    return buffer;
}

int32_t LOBBY_selectservice(int32_t index)
{
    if (servicecount == 0)
        return 0;
    selected = index;
    return index >= 0 && index < servicecount ? 1 : 0;
}

int32_t LOBBY_openservice()
{
    if (servicecount == 0 || selected < 0 || selected >= servicecount) {
        serviceopen = 0;
        return 0;
    }
    serviceopen = SESSION_open(&lobbysession, &LOBBY_gameid, &services[selected].id, playername, playercompanion);
    return serviceopen;
}

void LOBBY_closeservice()
{
    if (!serviceopen)
        return;
    serviceopen = 0;
    SESSION_leave(&lobbysession);
    SESSION_close(&lobbysession);
}

void LOBBY_setgamename(const char* name)
{
    if (name)
        textfield(lobbyrecord.gamename, sizeof lobbyrecord.gamename, name);
}

void LOBBY_setplayername(const char* name, const char* companion)
{
    std::memset(playername, 0, sizeof playername);
    std::memset(playercompanion, 0, sizeof playercompanion);
    if (name)
        textfield(playername, sizeof playername, name);
    if (companion)
        textfield(playercompanion, sizeof playercompanion, companion);
}

int32_t LOBBY_host()
{
    LINK_setcalling(1);
    return SESSION_host(&lobbysession, &lobbyrecord, LOBBY_password(), LINK_onsessionplayer);
}

int32_t LOBBY_refreshgamelist(char (*names)[32])
{
    if (!lobbyready)
        return 0;
    SESSION_enumsessions(&lobbysession, founddescription, 32);
    QUEUE fresh, kept;
    qinit(&fresh, qaddress, 0);
    qinit(&kept, qaddress, 0);
    {
        MASKED m;
        while (QELEM* e = qpop(&foundgames)) {
            NETGAMEENTRY* g = reinterpret_cast<NETGAMEENTRY*>(e);
            if (holding(&fresh, g->address))
                qappend(&freegames, e);
            else
                qappend(&fresh, e);
        }
    }
    while (QELEM* e = qpop(&gamelist))
        qappend(holding(&fresh, reinterpret_cast<NETGAMEENTRY*>(e)->address) ? &kept : &freegames, e);
    while (QELEM* e = qpop(&fresh))
        qappend(holding(&kept, reinterpret_cast<NETGAMEENTRY*>(e)->address) ? &freegames : &kept, e);
    while (QELEM* e = qpop(&kept))
        qappend(&gamelist, e);
    int32_t n = 0;
    for (QELEM* e = gamelist.head; e && n < 32; e = e->next, n++)
        if (names)
            std::memcpy(names[n], reinterpret_cast<NETGAMEENTRY*>(e)->record.gamename, 32);
    return n;
}

int32_t LOBBY_join(int32_t index)
{
    LINK_setcalling(0);
    if (index < 0)
        return 0;
    NETGAMEENTRY* g = reinterpret_cast<NETGAMEENTRY*>(qindex(&gamelist, uint32_t(index)));
    if (!g)
        return 0;
    if (SESSION_join(&lobbysession, g->address, LOBBY_password()) > 0) {
        playercount = 0;
        SESSION_listplayers(&lobbysession, nullptr, listedplayer);
        if (playercount > 0 && LINK_addsessionconn(&lobbysession, &players[0]))
            LINK_openpending();
    }
    return LINK_isconnected();
}

int32_t LOBBY_listplayers(uint8_t* records)
{
    LINK_closemachines();
    LINK_openpending();
    playercount = 0;
    SESSION_listplayers(&lobbysession, nullptr, listedplayer);
    int32_t n = 0;
    for (; n < playercount && n < LINK_MACHINES; n++) {
        systemtask(0);
        if (records) {
            std::memcpy(records + 72 * n, players[n].name, 52);
            std::memcpy(records + 72 * n + 52, players[n].companion, 20);
        }
    }
    return n;
}

int32_t LOBBY_removeplayer(int32_t index)
{
    if (index < 0 || index >= playercount)
        return 0;
    return SESSION_removeplayer(&lobbysession, players[index].address);
}

int32_t LOBBY_startsession()
{
    if (!LINK_ismaster() || LINK_getconnectedmask() == 0)
        return 0;
    SESSION_stopadvertising(&lobbysession, 0);
    LINK_openpending();
    LINK_updatemasks();
    return 1;
}

void* LOBBY_sendplayertable(uint8_t* table)
{
    if (!table)
        return nullptr;
    if (LINK_ismaster()) {
        TABLEFILL fill{table};
        LINK_eachconnected(fillentry, &fill);
        return LINK_sendblock(1, table, LOBBY_TABLESIZE) ? table : nullptr;
    }
    // The master's table, or nothing once the link has gone.
    uint8_t block[LINK_BLOCKSIZE];
    while (LINK_isconnected()) {
        if (LINK_receiveblock(1, block)) {
            std::memcpy(table, block, LOBBY_TABLESIZE);
            return table;
        }
        platform_idle();
    }
    return nullptr;
}

void LOBBY_reset()
{
    // In place: the records hold atomics, which do not copy.
    auto renew = [](auto& x) {
        std::destroy_at(&x);
        std::construct_at(&x);
    };
    renew(lobbysession);
    renew(lobbyrecord);
    std::memset(playername, 0, sizeof playername);
    std::memset(playercompanion, 0, sizeof playercompanion);
    serviceopen = 0;
    for (auto& s : services)
        renew(s);
    servicecount = 0;
    selected = 0;
    for (auto& g : games)
        renew(g);
    for (QUEUE* q : {&freegames, &foundgames, &gamelist})
        qforget(q);
    for (auto& p : players)
        renew(p);
    playercount = 0;
    ipxblock = nullptr;
    lobbyready = false;
}

} // namespace kova
