/*
 * Finds network services, opens one, and hosts or joins a game session on it, all over one static
 * state block. LOBBY_initservices comes first: it fills the service table and puts the game
 * entries on the free queue. A service is then selected and opened, after which the caller either
 * hosts, or refreshes the game list and joins by its index. Session callbacks fill the state
 * during enumeration, and the LOBBY_ calls read it back. Once machines are connected, the master
 * sends a table of player names which the others wait for.
 */
#include "link/lobby.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/ipx.h"
#include "link/link.h"
#include "platform/cpu.h"

namespace kova {

const char* LOBBY_password()
{
    // An empty setting counts as unset. LOBBY_host and LOBBY_join both pass this string, each
    // process reading its own environment.
    const char* setting = std::getenv("KOVA_NETPASSWORD");
    return setting && *setting ? setting : "MOLDRA";
}

const SESSIONID LOBBY_gameid = {0x6B6F7661, 0x3937, 0x5043, {0x4C, 0x49, 0x4E, 0x4B, 0x45, 0x44, 0x21, 0x01}};

namespace {

struct SERVICEENTRY {
    char name[64];
    SESSIONID id;
};

// The module's state; the reset puts it back as a whole.
struct LOBBYSTATE {
    SESSION lobbysession;
    SESSIONRECORD lobbyrecord;
    char playername[52];
    char playercompanion[20];
    int32_t serviceopen;
    SERVICEENTRY services[NETPROVIDERMAX];
    int32_t servicecount;
    int32_t selected;
    NETGAMEENTRY games[LOBBY_GAMES];
    // An entry of games moves between these queues by its link and is not allocated or freed.
    // Queue elements are cast straight to NETGAMEENTRY, so link must stay at the start of that
    // type.
    QUEUE freegames, foundgames, gamelist;
    NETPLAYER players[LOBBY_PLAYERS];
    int32_t playercount;
    void* ipxblock;
    bool lobbyready;
};
LOBBYSTATE st;

void defaultrecord()
{
    std::memset(&st.lobbyrecord, 0, sizeof st.lobbyrecord);
    puttextfield(st.lobbyrecord.gamename, sizeof st.lobbyrecord.gamename, "KOVA 97 PC CD");
    puttextfield(st.lobbyrecord.texta, sizeof st.lobbyrecord.texta, "OAK MINNOW");
    st.lobbyrecord.valuea = 4;
    st.lobbyrecord.valueb = 250;
    // Eight characters go in without a terminating zero.
    std::memcpy(st.lobbyrecord.textb, " PLIMFRA", 8);
    st.lobbyrecord.playerlimit = 8;
}

int32_t countservice(const SESSIONID*, const char*, int32_t, int32_t)
{
    st.servicecount++;
    return 1;
}

int32_t fillservice(const SESSIONID* id, const char* name, int32_t, int32_t)
{
    if (st.servicecount >= NETPROVIDERMAX)
        return 0;
    SERVICEENTRY& s = st.services[st.servicecount++];
    // The array was cleared and the field size given below is 63, so the last byte stays zero; a
    // null name leaves an empty string.
    std::memset(s.name, 0, sizeof s.name);
    if (name)
        puttextfield(s.name, sizeof s.name - 1, name);
    s.id = *id;
    return 1;
}

// At interrupt time: each description becomes a found entry while entries last.
int32_t founddescription(SESSION*, const SESSIONRECORD* record, int32_t, const uint8_t* address)
{
    NETGAMEENTRY* g = reinterpret_cast<NETGAMEENTRY*>(qpop(&st.freegames));
    if (!g)
        return 1; // the list is full: the rest are not heard this time
    g->record = *record;
    std::memcpy(g->address, address, NETADDRESSSIZE);
    qappend(&st.foundgames, &g->link);
    return 1;
}

int32_t listedplayer(SESSION*, const NETPLAYER* player, int32_t, int32_t)
{
    // Players beyond the array are dropped, while the return value stays 1.
    if (st.playercount < LOBBY_PLAYERS)
        st.players[st.playercount++] = *player;
    return 1;
}

// Entries are identified by address alone, not by game name. The queue is left unchanged, and null
// means no match.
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
    // Eight slots of 72 bytes, 52 for the name and 20 for the companion. Id 3 starts at byte 216
    // with its companion at 268; id 11 would land on the same slot.
    uint8_t* t = static_cast<TABLEFILL*>(data)->table + 72 * (mc->id & 7);
    std::memcpy(t, mc->player.name, 52);
    std::memcpy(t + 52, mc->player.companion, 20);
}

} // namespace

SESSION* LOBBY_session() { return &st.lobbysession; }
SESSIONRECORD* LOBBY_record() { return &st.lobbyrecord; }

int32_t LOBBY_initservices()
{
    defaultrecord();
    int32_t size = ipxenable("DOS IPX");
    if (size > 0) {
        // The stand-in driver reaches its buffers by real-mode address: conventional memory.
        st.ipxblock = reservememadrz("IPX", size, MB_HIGH | MB_DOS);
        ipxavailable(st.ipxblock);
    }
    for (QUEUE* q : {&st.freegames, &st.foundgames, &st.gamelist})
        qinit(q, qaddress, 0);
    // Every entry starts out free; founddescription can store a game only while this queue has one
    // left.
    for (NETGAMEENTRY& g : st.games)
        qappend(&st.freegames, &g.link);
    st.servicecount = 0;
    st.selected = 0;
    int32_t result = SESSION_enumservices(countservice, 9600, 0, 0);
    if (st.servicecount > 0) {
        // The first pass counts without a limit. The second uses the count as its write index, so
        // it restarts at zero and ends no higher than NETPROVIDERMAX.
        st.servicecount = 0;
        result = SESSION_enumservices(fillservice, 9600, 0, 0);
    }
    st.lobbyready = true;
    return result;
}

void LOBBY_closeservices()
{
    // The block is withdrawn from the IPX side before its memory is purged.
    ipxavailable(nullptr);
    if (st.ipxblock)
        purgememadr(st.ipxblock);
    st.ipxblock = nullptr;
    for (QUEUE* q : {&st.freegames, &st.foundgames, &st.gamelist})
        qinit(q, qaddress, 0);
    st.servicecount = 0;
    st.lobbyready = false;
}

int32_t LOBBY_gamecount() { return st.servicecount; }

char* LOBBY_servicename(int32_t index, char* buffer)
{
    if (!buffer || index < 0 || index >= st.servicecount)
        return nullptr;
    std::memcpy(buffer, st.services[index].name, 64);
    return buffer;
}

int32_t LOBBY_selectservice(int32_t index)
{
    if (st.servicecount == 0)
        return 0;
    // An index out of range is stored too, so a later LOBBY_openservice fails instead of opening
    // the previous choice.
    st.selected = index;
    return index >= 0 && index < st.servicecount ? 1 : 0;
}

int32_t LOBBY_openservice()
{
    if (st.servicecount == 0 || st.selected < 0 || st.selected >= st.servicecount) {
        st.serviceopen = 0;
        return 0;
    }
    // The player names are passed here, so LOBBY_setplayername has to come before this call.
    st.serviceopen = SESSION_open(&st.lobbysession, &LOBBY_gameid, &st.services[st.selected].id, st.playername,
                                  st.playercompanion);
    return st.serviceopen;
}

void LOBBY_closeservice()
{
    if (!st.serviceopen)
        return;
    st.serviceopen = 0;
    SESSION_leave(&st.lobbysession);
    SESSION_close(&st.lobbysession);
}

void LOBBY_setgamename(const char* name)
{
    if (name)
        puttextfield(st.lobbyrecord.gamename, sizeof st.lobbyrecord.gamename, name);
}

void LOBBY_setplayername(const char* name, const char* companion)
{
    // Both fields are cleared first, so a null argument empties its field, whereas a null in
    // LOBBY_setgamename keeps the old name.
    std::memset(st.playername, 0, sizeof st.playername);
    std::memset(st.playercompanion, 0, sizeof st.playercompanion);
    if (name)
        puttextfield(st.playername, sizeof st.playername, name);
    if (companion)
        puttextfield(st.playercompanion, sizeof st.playercompanion, companion);
}

int32_t LOBBY_host()
{
    LINK_setcalling(1);
    return SESSION_host(&st.lobbysession, &st.lobbyrecord, LOBBY_password(), LINK_onsessionplayer);
}

int32_t LOBBY_refreshgamelist(char (*names)[32])
{
    if (!st.lobbyready)
        return 0;
    SESSION_enumsessions(&st.lobbysession, founddescription, 32);
    QUEUE fresh, kept;
    qinit(&fresh, qaddress, 0);
    qinit(&kept, qaddress, 0);
    {
        // founddescription uses foundgames and freegames at interrupt time, so interrupts are held
        // off while entries move between them.
        IRQMASK m;
        while (QELEM* e = qpop(&st.foundgames)) {
            NETGAMEENTRY* g = reinterpret_cast<NETGAMEENTRY*>(e);
            // A host heard twice keeps its first description; the repeat goes back to the free
            // queue.
            if (holding(&fresh, g->address))
                qappend(&st.freegames, e);
            else
                qappend(&fresh, e);
        }
    }
    // Games still heard keep their place and their earlier record, silent ones are freed, and new
    // ones follow. With A, B listed and C, B heard, A is freed, B is kept, C is appended and the
    // second B is freed, giving B, C.
    while (QELEM* e = qpop(&st.gamelist))
        qappend(holding(&fresh, reinterpret_cast<NETGAMEENTRY*>(e)->address) ? &kept : &st.freegames, e);
    while (QELEM* e = qpop(&fresh))
        qappend(holding(&kept, reinterpret_cast<NETGAMEENTRY*>(e)->address) ? &st.freegames : &kept, e);
    while (QELEM* e = qpop(&kept))
        qappend(&st.gamelist, e);
    int32_t n = 0;
    // Row n matches index n in LOBBY_join until the next refresh. With null names the games are
    // just counted.
    for (QELEM* e = st.gamelist.head; e && n < 32; e = e->next, n++)
        if (names)
            std::memcpy(names[n], reinterpret_cast<NETGAMEENTRY*>(e)->record.gamename, 32);
    return n;
}

int32_t LOBBY_join(int32_t index)
{
    LINK_setcalling(0);
    // Checked before the cast below, which would turn a negative index into a huge one.
    if (index < 0)
        return 0;
    NETGAMEENTRY* g = reinterpret_cast<NETGAMEENTRY*>(qindex(&st.gamelist, uint32_t(index)));
    if (!g)
        return 0;
    if (SESSION_join(&st.lobbysession, g->address, LOBBY_password()) > 0) {
        st.playercount = 0;
        SESSION_listplayers(&st.lobbysession, nullptr, listedplayer);
        // The connection is made to the first player listed. A failure at any step shows up in the
        // link state returned below.
        if (st.playercount > 0 && LINK_addsessionconn(&st.lobbysession, &st.players[0]))
            LINK_openpending();
    }
    return LINK_isconnected();
}

int32_t LOBBY_listplayers(uint8_t* records)
{
    LINK_closemachines();
    LINK_openpending();
    st.playercount = 0;
    // A joiner's listing that lost its answers partway is of a host that has
    // stopped answering: the players heard before the silence are no game.
    if (SESSION_listplayers(&st.lobbysession, nullptr, listedplayer) == 0)
        st.playercount = 0;
    int32_t n = 0;
    for (; n < st.playercount && n < LINK_MACHINES; n++) {
        systemtask(0);
        if (records) {
            std::memcpy(records + 72 * n, st.players[n].name, 52);
            std::memcpy(records + 72 * n + 52, st.players[n].companion, 20);
        }
    }
    // playercount stays set after the return, because LOBBY_removeplayer takes its index from the
    // latest listing.
    return n;
}

int32_t LOBBY_removeplayer(int32_t index)
{
    if (index < 0 || index >= st.playercount)
        return 0;
    return SESSION_removeplayer(&st.lobbysession, st.players[index].address);
}

int32_t LOBBY_startsession()
{
    // With no machine connected the session goes on being advertised and nothing is changed.
    if (!LINK_ismaster() || LINK_getconnectedmask() == 0)
        return 0;
    SESSION_stopadvertising(&st.lobbysession, 0);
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
        // Slots without a connected machine keep whatever the caller put in the table.
        LINK_eachconnected(fillentry, &fill);
        return LINK_sendblock(1, table, LOBBY_TABLESIZE) ? table : nullptr;
    }
    // The master's table, or nothing once the link has gone.
    uint8_t block[LINK_BLOCKSIZE];
    // There is no time limit: the wait ends when a block arrives or the link drops, and in the
    // latter case the table is untouched.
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
    // In place: the record holds atomics, which do not copy.
    std::destroy_at(&st);
    // Plain members come back as zero, so refreshing returns 0 until services are initialised
    // again. The ipxblock pointer is dropped without a purge, so LOBBY_closeservices must run
    // first if a block is held.
    std::construct_at(&st);
}

} // namespace kova
