/*
 * Runs one host and nine joiners in a single process over a fake provider, and checks the session
 * layer from both ends: result codes at the caller, slots in host.hosted and raw messages in
 * fakesent. SetUp opens all ten sessions, then a test hosts, joins, lists or connects with them.
 * Messages injected with fakesend are given time to be dispatched by faketicks before their effect
 * is checked. Callbacks report through globals; SetUp resets the join ones, while the listing
 * tests clear their own.
 */
#include "link/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "link/fakenet.h"

namespace kova {
namespace {

const SESSIONID GAME = {0x12345678, 0xABCD, 0x0102, {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x11, 0x22, 0x33}};

// Nine joiners let a limit of 8 be filled by seven, with one more to find the session full and
// another for the callback to refuse.
SESSION host, joiners[9];

SESSIONRECORD gamerecord(int32_t limit)
{
    SESSIONRECORD r{};
    std::strcpy(r.gamename, "TEST MATCH");
    std::strcpy(r.texta, "OAK MINNOW");
    r.valuea = 4;
    r.valueb = -250;
    // Eight characters fill textb completely and leave no room for a NUL, so strcpy would write
    // into playerlimit. Comparisons of this field need memcmp for the same reason.
    std::memcpy(r.textb, " PLIMFRA", 8);
    r.playerlimit = limit;
    return r;
}

int32_t refusejoins = 0;
int32_t joincalls = 0;
// Counts its calls, so a test can tell a refusal by this callback from a join turned down before
// reaching it.
int32_t onjoin(SESSION*, const NETPLAYER*, int32_t, int32_t)
{
    joincalls++;
    return refusejoins ? 0 : 1;
}

struct Session : testing::Test {
    void SetUp() override
    {
        fakenetinit();
        refusejoins = 0;
        joincalls = 0;
        ASSERT_EQ(SESSION_open(&host, &GAME, &fakeprovider.id, "Host", "H"), 1);
        for (int i = 0; i < 9; i++) {
            std::string name = "Player " + std::to_string(i);
            ASSERT_EQ(SESSION_open(&joiners[i], &GAME, &fakeprovider.id, name.c_str(), "J"), 1);
        }
    }
    void TearDown() override
    {
        SESSION_closeall();
        runexitlist();
    }
    // Goes through the real SESSION_host with a local record, so a playerlimit written back is
    // lost here; a test that needs it calls SESSION_host itself.
    int32_t hostgame(int32_t limit, const char* password = "MOLDRA")
    {
        SESSIONRECORD r = gamerecord(limit);
        return SESSION_host(&host, &r, password, onjoin);
    }
    uint32_t sentcount(uint32_t code)
    {
        uint32_t n = 0;
        for (auto& d : fakesent)
            n += d.code == code;
        return n;
    }
};

TEST_F(Session, ServiceNameAndRequestIds)
{
    char text[64];
    EXPECT_STREQ(SESSION_idstring(&GAME, text), "QZGAME.12345678.abcd0102.deadbeef.00112233");
    EXPECT_EQ(std::strlen(text), 42u);
    // Asking for the id does not use it up: the first "add" below still carries 1.
    EXPECT_EQ(SESSION_nextrequestid(), 1u); // the first request carries 1
    ASSERT_EQ(hostgame(8), 1);
    EXPECT_EQ(fakeadvertised, text);
    ASSERT_EQ(SESSION_join(&joiners[0], host.own.address, "MOLDRA"), 1);
    ASSERT_FALSE(fakesent.empty());
    for (auto& d : fakesent)
        if (d.code == SESSION_ADD) {
            // The 4-byte request id leads, and the other 108 bytes match a NETPLAYER (92) plus a
            // 16-byte password.
            ASSERT_EQ(d.data.size(), 112u);
            EXPECT_EQ(getbe32(d.data.data()), 1u);
            break;
        }
    EXPECT_EQ(SESSION_countbits(0xF0F0), 8);
}

TEST_F(Session, JoinsAnswerByPasswordRoomAndTheHostsChoice)
{
    ASSERT_EQ(hostgame(8), 1);
    EXPECT_EQ(SESSION_join(&joiners[0], host.own.address, "WRONG"), -1);
    // The limit of 8 includes the host, so seven joiners fit. Joiner 0 gets in despite its earlier
    // wrong password.
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(SESSION_join(&joiners[i], host.own.address, "MOLDRA"), 1) << i;
    EXPECT_EQ(host.hosted->playermask, 0x7Fu);
    EXPECT_EQ(SESSION_join(&joiners[7], host.own.address, "MOLDRA"), -2); // the eighth: full
    // A second "add" from a machine already in keeps its slot.
    joiners[3].joined = 0;
    // Clearing joined changed only the joiner's side; the host still holds slot 3, so this
    // succeeds although the session is full.
    EXPECT_EQ(SESSION_join(&joiners[3], host.own.address, "MOLDRA"), 1);
    EXPECT_EQ(host.hosted->playermask, 0x7Fu);
    // Seven first joins make seven calls. The wrong password, the full session and the repeated
    // "add" never reach the callback.
    EXPECT_EQ(joincalls, 7);
    // The host's callback refuses: the slot stays free.
    SESSION_removeplayer(&host, joiners[6].own.address);
    EXPECT_EQ(host.hosted->playermask, 0x3Fu);
    refusejoins = 1;
    // Slot 6 is free again, so the result is the callback's refusal (-3) and not a full session
    // (-2).
    EXPECT_EQ(SESSION_join(&joiners[8], host.own.address, "MOLDRA"), -3);
    EXPECT_EQ(host.hosted->playermask, 0x3Fu);
    // The removed player heard "out" and is no longer joined.
    faketicks(2);
    EXPECT_EQ(joiners[6].joined, 0);
}

TEST_F(Session, WithoutAPasswordEveryJoinIsAcceptedAndSilenceIsAnswered)
{
    ASSERT_EQ(hostgame(8, nullptr), 1);
    EXPECT_EQ(SESSION_join(&joiners[0], host.own.address, "ANYTHING"), 1);
    SESSION_close(&host); // the host goes quietly: nothing answers
    EXPECT_EQ(SESSION_join(&joiners[1], host.own.address, "MOLDRA"), 0);
}

int32_t listings = 0;
SESSIONRECORD listed;
int32_t listedplayers = 0;
int32_t ondescription(SESSION*, const SESSIONRECORD* r, int32_t players, const uint8_t*)
{
    listings++;
    listed = *r;
    listedplayers = players;
    return 1;
}

TEST_F(Session, ListingFindsTheDescriptionWhileAdvertising)
{
    ASSERT_EQ(hostgame(8), 1);
    ASSERT_EQ(SESSION_join(&joiners[0], host.own.address, "MOLDRA"), 1);
    listings = 0;
    EXPECT_EQ(SESSION_enumsessions(&joiners[1], ondescription, 5), 1);
    ASSERT_EQ(listings, 1);
    EXPECT_STREQ(listed.gamename, "TEST MATCH");
    EXPECT_EQ(std::memcmp(listed.textb, " PLIMFRA", 8), 0); // text B survives its word swap
    EXPECT_EQ(listed.valueb, -250);
    EXPECT_EQ(listed.playerlimit, 8);
    // The host counts as a player: itself and joiner 0.
    EXPECT_EQ(listedplayers, 2);
    // On the wire text B's groups of four are reversed.
    for (auto& d : fakesent)
        if (d.code == SESSION_DEC) {
            // The 76-byte message is 8 bytes followed by the 68-byte record. textb lies at 32 + 16
            // + 4 + 4 = 56 in the record, hence 64 here.
            EXPECT_EQ(std::memcmp(d.data.data() + 64, "ILP ARFM", 8), 0);
        }
    // A "srv" for another name gets no answer; after advertising stops none does.
    uint32_t decs = sentcount(SESSION_DEC);
    fakesend(joiners[2].instance, host.own.address, SESSION_SRV, "QZGAME.other", 13);
    faketicks(2);
    EXPECT_EQ(sentcount(SESSION_DEC), decs);
    SESSION_stopadvertising(&host, 0);
    // The name is the right one this time, so only the stopped advertising can account for the
    // silence.
    fakesend(joiners[2].instance, host.own.address, SESSION_SRV, host.hosted->service, 48);
    faketicks(2);
    EXPECT_EQ(sentcount(SESSION_DEC), decs);
    // A description with id 0 when nothing lists changes nothing.
    uint8_t dec[76] = {};
    fakesend(host.instance, joiners[2].own.address, SESSION_DEC, dec, 76);
    faketicks(2);
    EXPECT_EQ(listings, 1);
}

std::vector<std::string> names;
std::vector<int32_t> indexes;
int32_t onplayer(SESSION*, const NETPLAYER* p, int32_t index, int32_t hostflag)
{
    names.push_back(p->name);
    // Packs both arguments into one number: 30 means index 3 with the host flag clear, 1 means
    // index 0 with it set.
    indexes.push_back(index * 10 + hostflag);
    return 1;
}

TEST_F(Session, PlayersAreListedHostFirstInSlotOrder)
{
    ASSERT_EQ(hostgame(8), 1);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(SESSION_join(&joiners[i], host.own.address, "MOLDRA"), 1);
    SESSION_removeplayer(&host, joiners[1].own.address);
    names.clear();
    indexes.clear();
    EXPECT_EQ(SESSION_listplayers(&joiners[2], nullptr, onplayer), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "Player 0", "Player 2"}));
    // A player's index is its slot plus one. Removing slot 1 leaves a gap at index 2, and the
    // player in slot 2 keeps index 3.
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 10, 30}));
    names.clear();
    EXPECT_EQ(SESSION_listplayers(&host, nullptr, onplayer), 3);
    // A machine that is not joined may not list through a joined path.
    EXPECT_EQ(SESSION_listplayers(&joiners[5], nullptr, onplayer), 0);
}

TEST_F(Session, SilentPlayersAreDroppedAndSilentHostsForgotten)
{
    ASSERT_EQ(hostgame(8), 1);
    ASSERT_EQ(SESSION_join(&joiners[0], host.own.address, "MOLDRA"), 1);
    ASSERT_EQ(SESSION_join(&joiners[1], host.own.address, "MOLDRA"), 1);
    // Joiner 0 answers the host's keep-alives; joiner 1 falls silent.
    // Its last word, then nothing: dropped 451 ticks after the host heard it.
    fakesend(joiners[1].instance, host.own.address, SESSION_ACK, nullptr, 0);
    fakeclose(joiners[1].instance);
    int32_t dropped = -1;
    for (int t = 1; t <= 600 && dropped < 0; t++) {
        faketicks(1);
        // Bit 1 is joiner 1's slot. The loop's bound of 600 ends the test with dropped at -1 if
        // the slot is never freed.
        if (!(host.hosted->playermask & 2))
            dropped = t;
    }
    EXPECT_GE(dropped, 451);
    EXPECT_LE(dropped, 453);
    EXPECT_TRUE(host.hosted->playermask & 1);
    // Longer than SESSION_TIMEOUT, so joiner 0 can only keep its slot by being heard from again
    // and again.
    faketicks(600);
    EXPECT_TRUE(host.hosted->playermask & 1);
    EXPECT_EQ(joiners[0].joined > 0, true);
    // A host that stops talking: the joined countdown runs out.
    fakeclose(host.instance);
    faketicks(460);
    EXPECT_EQ(joiners[0].joined, 0);
}

TEST_F(Session, MalformedAndMisaddressedMessagesAreIgnored)
{
    ASSERT_EQ(hostgame(8), 1);
    ASSERT_EQ(SESSION_join(&joiners[0], host.own.address, "MOLDRA"), 1);
    uint8_t junk[120] = {};
    for (uint32_t code : {SESSION_REQ, SESSION_DEC, SESSION_GET, SESSION_PLY, SESSION_BAD, SESSION_ADD, SESSION_RSP,
                          SESSION_SRV, 0xC7787878u})
        for (int32_t len : {0, 3, 7, 11, 75, 99}) {
            fakesend(joiners[1].instance, host.own.address, code, junk, len);
            fakesend(joiners[1].instance, joiners[0].own.address, code, junk, len);
        }
    faketicks(3);
    EXPECT_EQ(host.hosted->playermask, 1u);
    EXPECT_GT(joiners[0].joined, 0);
    // A slot out of range is answered "bad".
    uint8_t get[8];
    putbe32(get, 77);
    // Slots end at SESSION_MAXSLOTS (31), so 40 can't exist.
    putbe32(get + 4, 40);
    fakesent.clear();
    fakesend(joiners[1].instance, host.own.address, SESSION_GET, get, 8);
    faketicks(2);
    EXPECT_EQ(sentcount(SESSION_BAD), 1u);
    EXPECT_EQ(sentcount(SESSION_PLY), 0u);
    // "bye" from a stranger frees nobody; from the peer it ends the membership.
    fakesend(joiners[1].instance, joiners[0].own.address, SESSION_BYE, nullptr, 0);
    faketicks(2);
    EXPECT_GT(joiners[0].joined, 0);
    fakesend(host.instance, joiners[0].own.address, SESSION_BYE, nullptr, 0);
    faketicks(2);
    EXPECT_EQ(joiners[0].joined, 0);
}

TEST_F(Session, RefusedAdvertisingLeavesNoHostedBlock)
{
    fakerefuseadvertise = 1;
    EXPECT_EQ(hostgame(8), 0);
    EXPECT_EQ(host.hosted, nullptr);
    fakerefuseadvertise = 0;
    SESSIONRECORD r = gamerecord(0);
    // The earlier refusal must leave hosted null, or this second attempt could not succeed. A
    // limit of 0 becomes the maximum of 32.
    EXPECT_EQ(SESSION_host(&host, &r, nullptr, nullptr), 1);
    EXPECT_EQ(r.playerlimit, 32); // written back
    EXPECT_EQ(SESSION_host(&joiners[0], &r, nullptr, nullptr), 0); // one hosted session in the program
}

struct CONN {
    SESSIONCONN c{};
};

TEST_F(Session, ConnectionsAnnounceThemselvesAndLeaveOtherMachinesDataQueued)
{
    CONN a;
    a.c.session = &joiners[0];
    // The session and peer are filled in before connect, since the PKTCONN passed to it carries
    // neither.
    std::memcpy(a.c.peer, joiners[1].own.address, NETADDRESSSIZE);
    ASSERT_EQ(sessiontransport.connect(&a.c.pkt), -1);
    EXPECT_EQ(joiners[0].busy, 1);
    fakesent.clear();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(sessiontransport.write(&a.c.pkt, "x", 1), 1);
    // Three "dat" messages take places 0 to 2, then "opn" and the fourth "dat" take 3 and 4. State
    // stays negative because the peer has sent nothing yet.
    ASSERT_EQ(fakesent.size(), 5u); // the fourth write sends "opn" first
    EXPECT_EQ(fakesent[3].code, SESSION_OPN);
    EXPECT_EQ(fakesent[4].code, SESSION_DAT);
    EXPECT_EQ(a.c.state, -1);
    // Data from machine 2 waits for machine 2's connection; machine 1's is read.
    fakesend(joiners[2].instance, joiners[0].own.address, SESSION_DAT, "two", 3);
    // Sent after machine 2's message, so the read has to pass over an older one to reach it.
    fakesend(joiners[1].instance, joiners[0].own.address, SESSION_DAT, "one", 3);
    char buf[8] = {};
    EXPECT_EQ(sessiontransport.read(&a.c.pkt, buf, 8), 3);
    EXPECT_STREQ(buf, "one");
    EXPECT_EQ(a.c.state, 1);
    EXPECT_EQ(sessiontransport.read(&a.c.pkt, buf, 8), 0);
    // The second read returned 0 although a message was waiting: machine 2's "two" is still
    // queued.
    EXPECT_EQ(fakerecvcount(joiners[0].instance), 1);
    EXPECT_EQ(sessiontransport.disconnect(&a.c.pkt), 1);
    EXPECT_EQ(joiners[0].busy, 0);
}

} // namespace
} // namespace kova
