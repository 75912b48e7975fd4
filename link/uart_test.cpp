/*
 * Exercises the serial driver and its packet transport against the platform's simulated ports. The
 * Uart tests move bytes by hand with serial_pump(), which makes counts exact at each step.
 * SerialLink builds on that fixture but lets a pump and interrupts run by themselves, for packet
 * connections over a cable, against a modem and between two processes. Ports are wired before they
 * are opened, and teardown stops the background activity before closing them.
 */
#include "link/uart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "link/linkpeer.h"
#include "platform/serial.h"

namespace kova {
namespace {

struct Uart : testing::Test {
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
    }
    void TearDown() override
    {
        // Interrupts and the pump stop first, so that no handler runs while uartexit() puts the
        // old vectors back.
        platform_stopinterrupts();
        serial_stoppump();
        uartexit();
        exitpacket();
        restoretimer();
        serial_reset();
    }
};

TEST_F(Uart, LineDetectionFindsEachPortsLine)
{
    EXPECT_EQ(uartdetectirq(0), 0x10);
    EXPECT_EQ(uartdetectirq(1), 0x08);
    EXPECT_EQ(uartdetectirq(3), 0x08);
    // Detection hooks no handler, so the port does not count as open.
    EXPECT_EQ(uartisopen(0), 0);
    uartsetirq(0, 0x10);
    EXPECT_EQ(uartports[0].vector, 0x0C);
}

TEST_F(Uart, TheTransmitRingTakesAllOrNothing)
{
    uartopen(0); // no cable: the bytes go nowhere
    ASSERT_EQ(uartisopen(0), 1);
    EXPECT_EQ(uartfifo(0), 1);
    std::vector<uint8_t> big(513, 0x55);
    // One byte more than the ring holds: nothing is queued, not even the part that would fit.
    EXPECT_EQ(uartwrite(0, 513, big.data()), 0);
    EXPECT_EQ(uarttxcount(0), 0);
    EXPECT_EQ(uartwrite(0, 512, big.data()), 512);
    EXPECT_EQ(uarttxcount(0), 511); // the first byte went at once
    serial_pump(); // the transmitter interrupt sends the rest
    // The count runs down to 0, and one more transmitter interrupt turns it into -1, idle.
    EXPECT_EQ(uarttxcount(0), -1);
    EXPECT_EQ(uarttxroom(0), 513);
    EXPECT_EQ(serial_sentcount(0), 512u);
    EXPECT_EQ(uartwrite(0, 513, big.data()), 0); // idle is still only 512 bytes of ring
    EXPECT_EQ(uartwrite(0, 5, big.data()), 5);
    // From idle the count becomes 5, not -1 + 5, and the first byte leaves at once.
    EXPECT_EQ(uarttxcount(0), 4);
    EXPECT_GT(uartintcount(0), 0u);
    uartclose(0);
    EXPECT_EQ(uartisopen(0), 0);
}

TEST_F(Uart, BytesCrossACableAndOverrunsAreReported)
{
    serial_pair(0, 1);
    uartopen(0);
    uartopen(1);
    EXPECT_EQ(uartcarrier(1), 1); // DTR of the other end
    const char text[] = "hello";
    EXPECT_EQ(uartwrite(0, 5, text), 5);
    serial_pump();
    serial_pump();
    char got[16] = {};
    // Peeking leaves the five bytes for the reads that follow.
    EXPECT_EQ(uartpeek(1, 16, got), 5);
    // Six are wanted and five are there, so none are taken.
    EXPECT_EQ(uartreadexact(1, 6, got), 0);
    EXPECT_EQ(uartread(1, 16, got), 5);
    EXPECT_EQ(std::string(got, 5), "hello");
    serial_injectoverrun(1);
    uartwrite(0, 2, "AB");
    serial_pump();
    serial_pump();
    // A 0 for the lost byte, then A and B.
    EXPECT_EQ(uartrxcount(1), 3);
    EXPECT_EQ(uartread(1, 16, got), -3); // a lost byte stands as a 0 before the next
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 'A');
    // An empty ring gives 0; the negative result above already cleared the error.
    EXPECT_EQ(uartread(1, 16, got), 0);
    uartwrite(0, 1, "C");
    serial_pump();
    EXPECT_EQ(uartread(1, 16, got), 1); // the error was reported once
}

TEST_F(Uart, APseudoTerminalIsACableToAnotherProgram)
{
    ASSERT_TRUE(serial_plug(0, "pty"));
    std::string name = serial_ptyname(0);
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(serial_plug(1, ("tty:" + name).c_str()));
    EXPECT_EQ(serial_wireup(0), 1);
    uartopen(0);
    uartopen(1);
    uartwrite(1, 4, "ping");
    char got[8] = {};
    int32_t n = 0;
    // The bytes pass through the operating system and may come in pieces, so this gathers them for
    // up to 500 rounds with a pause of 1 ms between.
    for (int i = 0; i < 500 && n < 4; i++) {
        serial_pump();
        n += uartread(0, 8 - n, got + n);
        if (n < 4)
            usleep(1000);
    }
    EXPECT_EQ(std::string(got, size_t(n)), "ping");
}

TEST_F(Uart, AFullReceiveRingLosesBytesWithoutTearingTheRing)
{
    serial_pair(0, 1);
    uartopen(0);
    uartopen(1);
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t(i);
    // Sent in halves because 600 bytes exceed the 512-byte transmit ring; the pumps empty it
    // before the second half.
    uartwrite(0, 300, data.data());
    serial_pump();
    serial_pump();
    uartwrite(0, 300, data.data() + 300);
    serial_pump();
    serial_pump();
    EXPECT_EQ(uartrxcount(1), 512);
    std::vector<uint8_t> got(600);
    // 300 + 300 bytes arrive, 512 fit and 88 are dropped. The sign reports the loss.
    EXPECT_EQ(uartread(1, 600, got.data()), -512);
    // The oldest bytes survive in order; the pattern repeats every 256.
    for (int i = 0; i < 512; i++)
        ASSERT_EQ(got[size_t(i)], uint8_t(i));
}

// Real time with a fast clock: the protocol's intervals are ticks, and the
// waits that the transports count in timerhz units are kept short too.
struct SerialLink : Uart {
    void SetUp() override
    {
        // The base setup resets the serial ports, so the cable and pump must come after it.
        Uart::SetUp();
        inittimer(1000);
        // serialconnect() waits timerhz for a modem's answer, so a small value shortens each
        // connect.
        timerhz = 100;
        pkttimeout = 1000;
        serial_pair(0, 1);
        serial_startpump();
        platform_startinterrupts();
    }
};

TEST_F(SerialLink, TwoEndsOfACableCarryPacketsThroughFaults)
{
    SERIALFAULTS f;
    f.drop = 30;
    f.repeat = 30;
    f.reorder = 30;
    f.corrupt = 30;
    // Fixed seeds, different for each end, so the two directions do not share one fault sequence.
    f.seed = 7;
    serial_setfaults(0, f);
    f.seed = 8;
    serial_setfaults(1, f);
    LINKPEER a, b;
    a.serial.port = 0;
    b.serial.port = 1;
    linkpeeropenpair(&a, &b);
    ASSERT_NE(a.serial.pkt.state.load(), 0);
    ASSERT_NE(b.serial.pkt.state.load(), 0);
    linkpeerexchange(&a, &b, 300);
    // Neither end may have seen its connection close during the exchange, despite the faults.
    EXPECT_EQ(linkpeerclosings(a) + linkpeerclosings(b), 0);
    EXPECT_EQ(closepacketconnection(&a.serial.pkt), 1);
    EXPECT_EQ(closepacketconnection(&b.serial.pkt), 1);
}

TEST_F(SerialLink, AModemOnThePortIsNoCable)
{
    // The modem echoes and answers the AT probe, so serialconnect() leaves connected at 0 and the
    // open fails.
    serial_plug(0, "modem:127.0.0.1:0");
    LINKPEER a;
    a.serial.port = 0;
    a.serial.pkt.connectpoll = linkpeergiveup;
    EXPECT_EQ(openserialconn(&a.serial, 0, 0, 12, 4), 0);
    EXPECT_EQ(a.serial.connected, 0);
}

// The other machine on a TCP "null-modem cable": this program again.
TEST_F(SerialLink, TwoProcessesOverATcpCable)
{
    // TCP port 0 lets the system choose a free port, which is then read back for the child's
    // address.
    ASSERT_TRUE(serial_plug(0, "listen:127.0.0.1:0"));
    int tcp = serial_listenport(0);
    ASSERT_GT(tcp, 0);
    pid_t child = linkpeerspawn("SerialLink.OtherProcess", "connect:127.0.0.1:" + std::to_string(tcp));
    ASSERT_GT(child, 0);
    LINKPEER a;
    a.serial.port = 0;
    linkpeerready(&a);
    EXPECT_EQ(openserialconn(&a.serial, 0, 0, 12, 4), 1);
    // A plain test instead of an assertion, so that a failed open still reaches the wait for the
    // child below.
    if (a.pkt.state != 0) {
        linkpeerexchange(std::vector<LINKPEER*>{&a}, 200);
        EXPECT_EQ(closepacketconnection(&a.pkt), 1);
    }
    EXPECT_EQ(linkpeerwait(child), 0);
}

TEST_F(SerialLink, OtherProcess)
{
    // Set for the spawned child; in an ordinary run it is absent and the test skips itself.
    const char* wire = std::getenv("KOVA_LINKPEER");
    if (!wire)
        GTEST_SKIP() << "the other end of TwoProcessesOverATcpCable";
    ASSERT_TRUE(serial_plug(0, wire));
    LINKPEER b;
    b.serial.port = 0;
    linkpeerready(&b);
    ASSERT_EQ(openserialconn(&b.serial, 0, 0, 12, 4), 1);
    linkpeerexchange(std::vector<LINKPEER*>{&b}, 200);
    // The first end closes; its close packet ends this one.
    for (int i = 0; i < 3000 && linkpeerclosings(b) == 0; i++)
        timedwait(1);
    EXPECT_EQ(b.pkt.state.load(), 0);
    EXPECT_EQ(linkpeerclosings(b), 1);
    closepacketconnection(&b.pkt);
}

} // namespace
} // namespace kova
