/*
 * Tests the modem code on emulated serial ports. The Modem fixture joins two ports by a cable and
 * plays the modem's answers from the far end, while ModemLink plugs an emulated modem into each
 * port and places real calls. For a call between processes this program is spawned again for the
 * Caller test, which gets the number to dial through KOVA_LINKPEER. The fixtures speed up the
 * timer, as the guard silences are counted in ticks.
 */
#include "link/modem.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/sys/systask.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "link/linkpeer.h"
#include "platform/serial.h"

namespace kova {
namespace {

struct Modem : testing::Test {
    void SetUp() override
    {
        memtestinit();
        runexitlist();
        platform_resetcpu();
        serial_reset();
        serial_attach();
        inittimer(100);
        ticks = 0;
        libticks = 0;
        // Digit mode outlasts a test unless cleared, and would change how numbers are read in the
        // next one.
        modemdigits = 0;
    }
    void TearDown() override
    {
        // Interrupts and the pump stop first, so that nothing arrives while the layers above are
        // taken down.
        platform_stopinterrupts();
        serial_stoppump();
        exitpacket();
        uartexit();
        restoretimer();
        serial_reset();
    }
    // What the other end of a cable sends arrives at port 0.
    void hear(const std::string& text)
    {
        uartwrite(1, int32_t(text.size()), text.data());
        serial_pump();
        serial_pump();
    }
};

TEST_F(Modem, ResponsesInWordsAndDigits)
{
    serial_pair(0, 1);
    uartopen(0);
    uartopen(1);
    // The order matters: "3" is in the table and turns on digit mode, without which "12" would not
    // be recognised. The noise is 47 characters, more than the 41 a response may have.
    struct CASE {
        const char* text;
        int code;
    } cases[] = {
        {"\r\nOK\r\n", 0},
        {"\r\nCONNECT 14400/ARQ\r\n", 1}, // "CONNECT" is found before the speed arrives
        {"\r\nNO DIAL TONE\r\n", 6},
        {"\r\nNO DIALTONE\r\n", 6},
        {"\r\nBUSY\r\n", 7},
        {"\r\nNO CARRIER\r\n", 3},
        {"noise noise noise noise noise noise noise noise", -1},
        {"\r3\r", 3}, // digits
        {"\r12\r", 1}, // a number outside the table, in digit mode: connected
    };
    for (const CASE& c : cases) {
        // An early match leaves the rest of the answer unread, such as " 14400/ARQ", which would
        // otherwise run into the next case.
        uartflushrx(0);
        hear(c.text);
        // With a limit of 0 only bytes that have already arrived are read, so no case waits.
        EXPECT_EQ(modemresponse(0, 0), c.code) << c.text;
    }
    EXPECT_EQ(modemdigits, 1);
    EXPECT_EQ(modemresponse(0, 0), -1); // nothing waiting
    uartflushrx(0);
    hear("\r\nNO DIAL TONE\r\n");
    // NO DIAL TONE is code 6, which ends a call as 4, while RING below is 2 and means keep
    // waiting.
    EXPECT_EQ(modemwaitconnect(0), 4);
    uartflushrx(0);
    hear("\r\nRING\r\n");
    EXPECT_EQ(modemwaitconnect(0), 0);
}

TEST_F(Modem, ALongCommandIsRefusedUnsent)
{
    serial_pair(0, 1);
    uartopen(0);
    // One character over the limit of 79.
    std::string text(80, 'A');
    EXPECT_EQ(modemcommand(0, text.c_str(), 0), 0);
    EXPECT_EQ(serial_sentcount(0), 0u);
}

// Two emulated modems: one answers, the other dials its host:port.
struct ModemLink : Modem {
    void SetUp() override
    {
        Modem::SetUp();
        inittimer(1000); // attention's guard waits are ticks: keep them short
        // Code that counts in timerhz reckons with 100 ticks a second while 1000 are asked for, so
        // the 105 ticks of silence around the escape last about a tenth of a second.
        timerhz = 100;
        pkttimeout = 1000;
        ASSERT_TRUE(serial_plug(0, "modem:127.0.0.1:0"));
        ASSERT_TRUE(serial_plug(1, "modem:127.0.0.1:0"));
        // The emulated modems' own guard time is shortened too, or the quicker silence would not
        // count as an escape.
        serial_modemguard(0, 50);
        serial_modemguard(1, 50);
        serial_startpump();
        platform_startinterrupts();
    }
};

// The caller is this program again, in a process of its own.
TEST_F(ModemLink, ACallBetweenTwoProcessesCarriesPackets)
{
    // Port 0 in the plug's setting leaves the choice to the system, so the number is known only
    // now.
    std::string number = "127.0.0.1:" + std::to_string(serial_modemport(0));
    pid_t child = linkpeerspawn("ModemLink.Caller", number);
    ASSERT_GT(child, 0);
    LINKPEER answer;
    answer.serial.port = 0;
    linkpeerready(&answer);
    // No number is set, so this arms auto-answer and returns only when the child's call has come
    // in or failed.
    EXPECT_EQ(openmodemconn(&answer.modem, 0, 0, 12, 4), 1);
    // After a failed open the checks are left out, but the child is still waited for.
    if (answer.pkt.state != 0) {
        EXPECT_EQ(uartcarrier(0), 1);
        linkpeerexchange(std::vector<LINKPEER*>{&answer}, 100);
        // The caller hangs up: its close packet ends the connection here.
        for (int i = 0; i < 5000 && linkpeerclosings(answer) == 0; i++)
            timedwait(1);
        EXPECT_EQ(answer.pkt.state.load(), 0);
        EXPECT_EQ(linkpeerclosings(answer), 1);
        // Bit 0 for port 0: the hang-up is queued but the task has not yet served it.
        EXPECT_EQ(modemhangupmask(), 1u);
        for (int i = 0; i < 5000 && modemhangupmask() != 0; i++)
            timedwait(1);
        EXPECT_EQ(uartcarrier(0), 0);
        closepacketconnection(&answer.pkt);
    }
    EXPECT_EQ(linkpeerwait(child), 0);
}

TEST_F(ModemLink, Caller)
{
    const char* number = std::getenv("KOVA_LINKPEER");
    if (!number)
        GTEST_SKIP() << "the other end of ACallBetweenTwoProcessesCarriesPackets";
    LINKPEER call;
    call.serial.port = 1;
    call.modem.tone = 1;
    call.modem.speakeroff = 1;
    // An initstring makes modemconnect initialise the modem before it dials; the answering side
    // goes without.
    call.modem.initstring = "AT&F";
    call.modem.number = number;
    linkpeerready(&call);
    ASSERT_EQ(openmodemconn(&call.modem, 0, 0, 12, 4), 1);
    linkpeerexchange(std::vector<LINKPEER*>{&call}, 100);
    EXPECT_EQ(closepacketconnection(&call.pkt), 1);
    // The hang-up runs in the background, so the process must stay until the mask is empty.
    for (int i = 0; i < 5000 && modemhangupmask() != 0; i++)
        timedwait(1);
    EXPECT_EQ(modemhangupmask(), 0u);
    EXPECT_EQ(uartcarrier(1), 0); // the escape reached the modem and it hung up
}

TEST_F(ModemLink, TwoPortsHangUpInOneRunOfTheBackgroundTask)
{
    MODEMCONN a{}, b{};
    a.serial.port = 0;
    b.serial.port = 1;
    a.serial.connected = b.serial.connected = 1;
    uartopen(0);
    uartopen(1);
    // Called through the transport directly, with connected set by hand, as no call is needed to
    // queue a hang-up. Bits 0 and 1 make 3.
    modemtransport.disconnect(&a.serial.pkt);
    modemtransport.disconnect(&b.serial.pkt);
    EXPECT_EQ(modemhangupmask(), 3u);
    EXPECT_EQ(a.serial.connected, 0);
    uint32_t start = libticks;
    while (modemhangupmask() != 0 && libticks - start < 10000)
        systemtask(0);
    EXPECT_EQ(modemhangupmask(), 0u);
    for (auto& t : systemtasksubs)
        EXPECT_EQ(t.function, nullptr); // the task removed itself
}

// The open must return by itself, which modemconnect does once an answer maps to 4; otherwise its
// loop would go on.
TEST_F(ModemLink, ACallNobodyAnswersFails)
{
    LINKPEER call;
    call.serial.port = 1;
    call.modem.number = "127.0.0.1:1"; // nothing listens there
    linkpeerready(&call);
    EXPECT_EQ(openmodemconn(&call.modem, 0, 0, 12, 4), 0);
    EXPECT_EQ(call.serial.connected, 0);
}

} // namespace
} // namespace kova
