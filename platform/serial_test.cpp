#include "platform/serial.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/cpu.h"

namespace kova {
namespace {

constexpr uint16_t COM1 = 0x3F8;

struct Serial : testing::Test {
    void SetUp() override
    {
        serial_attach();
        outp(COM1 + 4, 0x03); // DTR and RTS; no interrupts: the test polls
    }
    // A socket listening on a free loopback port: the machine called.
    static int listener(uint16_t* port)
    {
        int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(server, 1) != 0 ||
            getsockname(server, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
            if (server >= 0)
                close(server);
            return -1;
        }
        *port = ntohs(a.sin_port);
        return server;
    }
    void type(const std::string& text)
    {
        for (char c : text)
            outp(COM1, uint8_t(c));
    }
    // What the port received, after the wires had up to 'ms' milliseconds to deliver 'until'.
    std::string heard(const std::string& until = "", int ms = 500)
    {
        std::string got;
        for (int i = 0; i < ms; i++) {
            serial_pump();
            while (inp(COM1 + 5) & 1)
                got += char(inp(COM1));
            if (!until.empty() && got.find(until) != std::string::npos)
                break;
            if (until.empty() && i > 5)
                break;
            usleep(1000);
        }
        return got;
    }
};

TEST_F(Serial, TheUartKeepsItsRegisters)
{
    outp(COM1 + 3, 0x83);
    outp(COM1, 0x0C);
    outp(COM1 + 1, 0x00);
    EXPECT_EQ(inp(COM1), 0x0C); // divisor latch
    outp(COM1 + 3, 0x03);
    EXPECT_EQ(inp(COM1 + 3), 0x03);
    EXPECT_EQ(inp(COM1 + 2) & 1, 1); // nothing pending
    outp(COM1 + 2, 0x87);
    EXPECT_EQ(inp(COM1 + 2) & 0xC0, 0xC0); // a 16550's FIFO
    EXPECT_EQ(inp(COM1 + 5) & 0x60, 0x60); // the transmitter is empty
    outp(COM1 + 1, 0x02);
    EXPECT_EQ(inp(COM1 + 2) & 0x0F, 0x02); // enabling it interrupts at once
    EXPECT_EQ(inp(COM1 + 2) & 0x0F, 0x01); // reading the identification cleared it
}

TEST_F(Serial, TheModemTalksHayes)
{
    ASSERT_TRUE(serial_plug(0, "modem:127.0.0.1:0"));
    type("AT\r");
    EXPECT_EQ(heard("OK\r\n"), "AT\r\r\nOK\r\n");
    type("+++ATE0V0\r");
    EXPECT_EQ(heard("\r"), "+++ATE0V0\r0\r"); // the echo was still on for this line
    type("ATS7?\r");
    EXPECT_EQ(heard("0\r"), "\r\n50\r\n0\r");
    type("ATY\r");
    EXPECT_EQ(heard("\r"), "4\r");
    type("ATDT127.0.0.1:1\r"); // nobody answers there
    EXPECT_EQ(heard("\r"), "3\r");
    EXPECT_EQ(serial_wireup(0), 0);
}

TEST_F(Serial, ACallCarriesDataUntilTheEscape)
{
    uint16_t port = 0;
    const int server = listener(&port);
    ASSERT_GE(server, 0);
    ASSERT_TRUE(serial_plug(0, "modem:127.0.0.1:0"));
    serial_modemguard(0, 20);
    type("ATD127.0.0.1:" + std::to_string(port) + "\r");
    EXPECT_NE(heard("CONNECT 28800\r\n").find("CONNECT 28800"), std::string::npos);
    EXPECT_EQ(serial_wireup(0), 1);
    EXPECT_EQ(inp(COM1 + 6) & 0x80, 0x80); // carrier
    int call = accept(server, nullptr, nullptr);
    ASSERT_GE(call, 0);
    ASSERT_EQ(write(call, "hello", 5), 5);
    EXPECT_EQ(heard("hello"), "hello");
    type("data+");
    heard();
    char buf[16] = {};
    EXPECT_EQ(read(call, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "data+");
    usleep(30000);
    type("+++");
    EXPECT_NE(heard("OK\r\n", 1000).find("OK"), std::string::npos); // back to commands, the call still up
    EXPECT_EQ(serial_wireup(0), 1);
    type("ATH0\r");
    EXPECT_NE(heard("OK\r\n").find("OK"), std::string::npos);
    EXPECT_EQ(serial_wireup(0), 0);
    EXPECT_EQ(read(call, buf, sizeof buf), 3); // the "+++" went down the line, then it ended
    EXPECT_EQ(read(call, buf, sizeof buf), 0);
    close(call);
    close(server);
}

// The phone book turns the numbers a directory holds (digits, dashes and
// blanks) into another machine's address; a number it lacks reaches nobody.
TEST_F(Serial, ThePhoneBookMapsNumbersToMachines)
{
    uint16_t port = 0;
    const int server = listener(&port);
    ASSERT_GE(server, 0);
    const std::string book = "0171-555 0100=127.0.0.1:1;555-0123=127.0.0.1:" + std::to_string(port);
    setenv("KOVA_MODEM_BOOK", book.c_str(), 1);
    ASSERT_TRUE(serial_plug(0, "modem:127.0.0.1:0"));
    type("ATDT555 01-23\r");
    EXPECT_NE(heard("CONNECT 28800\r\n").find("CONNECT 28800"), std::string::npos);
    EXPECT_EQ(serial_wireup(0), 1);
    int call = accept(server, nullptr, nullptr);
    EXPECT_GE(call, 0);
    type("ATH0\r"); // still in data mode: the text goes down the line
    serial_plug(0, "none");
    ASSERT_TRUE(serial_plug(0, "modem:127.0.0.1:0"));
    type("ATE0V0DT5550124\r"); // not in the book: no port 5,550,124 either
    EXPECT_EQ(heard("3\r"), "ATE0V0DT5550124\r3\r"); // echoed before E0 took effect
    unsetenv("KOVA_MODEM_BOOK");
    if (call >= 0)
        close(call);
    close(server);
}

} // namespace
} // namespace kova
