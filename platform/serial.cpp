/*
 * Emulates four PC serial ports at register level and carries their bytes over a wire: another
 * emulated port, a TCP socket, a terminal, or a modem that takes AT commands and places its calls
 * over TCP. A data register write goes through emit, which applies faults and hands the byte to
 * the wire; bytes coming back are queued until the program reads them. Sockets and terminals move
 * when serial_pump runs, and that pass also posts the interrupts that are due. Port state is
 * shared under com.lock, which must not be held while the pump thread is joined.
 */
#include "platform/serial.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/threadjoin.h"

namespace kova {

namespace {

constexpr uint16_t BASES[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
// Indexed like BASES: the first and third ports share interrupt 4, the second and fourth interrupt
// 3.
constexpr int LINES[4] = {4, 3, 4, 3};
constexpr uint16_t OVERRUN = 0x100; // a received byte that follows a lost one

// PAIRED bytes go straight into the peer's queue. LISTEN, CONNECT and TERMINAL use the port's fd
// and out; MODEM keeps its descriptors in MODEMSTATE but shares out.
enum WIREKIND { NOWIRE, PAIRED, LISTEN, CONNECT, TERMINAL, MODEM };

// Steady time, so a changed system clock cannot stretch or cut short guard times, rings and
// retries.
int64_t nowms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Leaves -1 behind, so a second close cannot hit a number the system has since given to something
// else.
void closefd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Splits at the last colon: "7523" and ":7523" both mean port 7523 on this machine, "alpha:80"
// means port 80 on alpha. Port 0 passes, since a listener may let the system choose. On failure
// the outputs keep their old values.
bool splithostport(const std::string& text, std::string* host, int* port)
{
    size_t colon = text.rfind(':');
    std::string h = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
    std::string p = colon == std::string::npos ? text : text.substr(colon + 1);
    char* end = nullptr;
    long n = std::strtol(p.c_str(), &end, 10);
    if (p.empty() || *end || n < 0 || n > 65535)
        return false;
    *host = h.empty() ? "127.0.0.1" : h;
    *port = int(n);
    return true;
}

// A telephone number's digits: blanks and dashes are only for reading.
std::string digitsof(const std::string& text)
{
    std::string d;
    for (char c : text)
        if (c >= '0' && c <= '9')
            d += c;
    return d;
}

// Where a dialled number leads: the phone book (KOVA_MODEM_BOOK, entries
// "NUMBER=HOST:PORT" parted by commas or semicolons) maps a number to another
// machine; without an entry, a number with a colon is HOST:PORT itself and a
// bare number is a port on this machine.
bool dialtarget(const std::string& dialled, std::string* host, int* port)
{
    // Both sides are reduced to digits, so the entry "555-1234=alpha:7523" matches a dialled "555
    // 1234". A dialled text without digits skips the book, where it would match an entry that has
    // no digits either.
    const std::string want = digitsof(dialled);
    if (const char* book = std::getenv("KOVA_MODEM_BOOK"); book && !want.empty()) {
        std::string all(book);
        size_t at = 0;
        while (at <= all.size()) {
            size_t end = all.find_first_of(",;", at);
            if (end == std::string::npos)
                end = all.size();
            std::string entry = all.substr(at, end - at);
            size_t eq = entry.find('=');
            // The first match decides: if its target cannot be parsed the dialling fails, with no
            // fallback to the number as a port.
            if (eq != std::string::npos && digitsof(entry.substr(0, eq)) == want)
                return splithostport(entry.substr(eq + 1), host, port);
            // After the last entry this is size + 1, which ends the loop.
            at = end + 1;
        }
    }
    std::string plain;
    for (char c : dialled)
        if (c != ' ' && c != '-')
            plain += c;
    return splithostport(plain, host, port);
}

bool resolve(const std::string& host, int port, sockaddr_in* a)
{
    std::memset(a, 0, sizeof *a);
    a->sin_family = AF_INET;
    a->sin_port = htons(uint16_t(port));
    // A numeric address needs no name lookup. Other names are looked up for IPv4 alone, which is
    // what makes the cast to sockaddr_in below valid.
    if (inet_pton(AF_INET, host.c_str(), &a->sin_addr) == 1)
        return true;
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return false;
    a->sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

// The socket is non-blocking so that accept4 in the pump returns at once when nobody is calling.
int listenon(const std::string& host, int port)
{
    sockaddr_in a;
    if (!resolve(host, port, &a))
        return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    // Without this, bind can fail for a while after a restart, as old connections on the port
    // linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Asks the system which port was really bound, which matters when port 0 was requested; 0 when
// there is no socket or the query fails.
int boundport(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// Start a connection; the socket, or -1.
int connectto(const std::string& host, int port)
{
    sockaddr_in a;
    if (!resolve(host, port, &a))
        return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // EINPROGRESS is the usual answer of a non-blocking connect, so the socket returned may not be
    // up yet; connectstate tells when it is.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A connection in progress: 1 up, 0 still going, -1 failed.
int connectstate(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    // The zero timeout keeps the pump from waiting. A socket becomes ready on success and on
    // failure alike, and SO_ERROR tells the two apart.
    if (poll(&p, 1, 0) <= 0)
        return 0;
    int err = 0;
    socklen_t n = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n);
    if (err)
        return -1;
    int one = 1;
    // Bytes leave in small runs, which Nagle's algorithm would hold back while it waits for
    // acknowledgements.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return 1;
}

// Read what waits: bytes appended; false when the other end has gone.
bool drain(int fd, std::vector<uint8_t>& into)
{
    // Bytes read before the end stay in the list even when the result is false, so the caller can
    // still deliver them.
    uint8_t buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.insert(into.end(), buf, buf + n);
            continue;
        }
        if (n == 0)
            return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Write what can go; false when the other end has gone.
bool flush(int fd, std::deque<uint8_t>& out)
{
    while (!out.empty()) {
        uint8_t buf[4096];
        size_t n = 0;
        for (; n < sizeof buf && n < out.size(); n++)
            buf[n] = out[n];
        // A socket whose other end has gone says so (EPIPE) instead of
        // ending the program with SIGPIPE; a terminal takes a plain write.
        ssize_t w = ::send(fd, buf, n, MSG_NOSIGNAL);
        if (w < 0 && errno == ENOTSOCK)
            w = ::write(fd, buf, n);
        if (w > 0) {
            // A short write removes just the bytes that went; the rest keep their order and are
            // tried again.
            out.erase(out.begin(), out.begin() + w);
            continue;
        }
        // A full send buffer is no failure: what is left in the queue waits for the next pump
        // pass.
        return w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

// While dialing is set, fd is a connection still being made; while online is set, bytes go to the
// far end. After the escape sequence fd stays open with online false, so carrier() still holds
// while commands are typed.
struct MODEMSTATE {
    bool online = false; // data mode
    bool echo = true, quiet = false, verbose = true;
    // Three registers steer the code: 0 is the number of rings before an automatic answer (0 for
    // none), 7 the seconds to wait for a connection, 12 the escape guard time in fiftieths of a
    // second. The others are stored and read back.
    int s[32] = {};
    std::string line; // command being typed
    int fd = -1; // the call
    bool dialing = false;
    int64_t dialstart = 0;
    bool answering = false;
    int listenfd = -1; // where calls come in
    int listenport = 0;
    std::string listenhost;
    // Accepted by the host but not yet answered; modemanswer moves it to fd.
    int pending = -1; // a call ringing
    int rings = 0;
    int64_t nextring = 0;
    int64_t lastdata = 0; // escape sequence: guard time before and after "+++"
    int plus = 0;
    int64_t plusat = 0;
    int guardms = 1000;
    bool carrier() const { return fd >= 0 && !dialing; }
};

// One UART's registers together with the wire behind it. unplug takes the wire off but leaves
// registers, received bytes and faults; serial_reset replaces the whole.
struct PORT {
    bool attached = false;
    uint8_t ier = 0, lcr = 0, mcr = 0, dll = 0, dlm = 0, scr = 0;
    bool fifo = false;
    // The byte is in the low half and OVERRUN above it, so the flag travels with its byte and
    // shows when that byte reaches the front.
    std::deque<uint16_t> rx;
    bool thri = false; // transmitter-empty interrupt pending
    uint8_t lsrerr = 0;
    uint8_t lastlines = 0; // modem status lines as last read
    // Change bits gathered since the modem status register was last read.
    uint8_t deltas = 0;
    bool overrunnext = false;
    WIREKIND kind = NOWIRE;
    int peer = -1;
    int fd = -1, listenfd = -1;
    std::string host, ptyname;
    int tcpport = 0;
    bool connecting = false;
    int64_t retryat = 0;
    std::deque<uint8_t> out;
    SERIALFAULTS faults;
    std::mt19937 rng{1};
    int held = -1; // a byte held back to be swapped with the next
    uint64_t sent = 0;
    MODEMSTATE modem;
};

// Destroying a std::thread that is still joinable ends the program, so the destructor stops and
// joins it first.
struct PUMPTHREAD {
    std::thread thread;
    ~PUMPTHREAD() { serial_stoppump(); }
};

struct SERIAL {
    std::recursive_mutex lock;
    PORT ports[4];
    bool settingsread = false; // KOVA_COM1..4 were read (or a test plugs its own wires)
    std::atomic<bool> pumprunning{false};
    std::atomic<bool> pumpstop{false};
    // The pump's thread; stopped and joined at the latest when the program's
    // statics go (the last member: it goes first).
    PUMPTHREAD pump;
};
SERIAL com;

void received(PORT& p, uint8_t b)
{
    p.rx.push_back(uint16_t(b | (p.overrunnext ? OVERRUN : 0)));
    p.overrunnext = false;
}

// Queues the reply as if it had come in over the line. Success reads as OK between two CR LF pairs
// in word mode and as 0 with a CR in number mode; quiet mode sends nothing.
void modemreply(PORT& p, const char* words, int code)
{
    MODEMSTATE& m = p.modem;
    if (m.quiet)
        return;
    std::string r = m.verbose ? std::string("\r\n") + words + "\r\n" : std::to_string(code) + "\r";
    for (char c : r)
        received(p, uint8_t(c));
}

// Ends a call at whatever stage, or does nothing when there is none. The listening socket, a
// caller still ringing and the settings are left alone. No reply is sent, so callers word their
// own.
void modemhangup(PORT& p)
{
    MODEMSTATE& m = p.modem;
    closefd(m.fd);
    m.online = false;
    m.dialing = false;
    m.answering = false;
    m.plus = 0;
}

void modemdefaults(MODEMSTATE& m)
{
    m.echo = true;
    m.quiet = false;
    m.verbose = true;
    // Register 0 becomes 0 here, which turns automatic answer off.
    std::memset(m.s, 0, sizeof m.s);
    m.s[2] = '+';
    m.s[3] = 13;
    m.s[4] = 10;
    m.s[5] = 8;
    m.s[7] = 50;
    m.s[12] = 50;
    m.s[11] = 95;
}

void modemconnected(PORT& p)
{
    MODEMSTATE& m = p.modem;
    m.online = true;
    m.dialing = false;
    m.answering = false;
    m.plus = 0;
    // The guard time counts from the connection, so a "+++" sent sooner than that after CONNECT is
    // plain data.
    m.lastdata = nowms();
    int one = 1;
    setsockopt(m.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    modemreply(p, "CONNECT 28800", 107);
}

void modemanswer(PORT& p)
{
    MODEMSTATE& m = p.modem;
    if (m.pending >= 0) {
        closefd(m.fd);
        m.fd = m.pending;
        // The socket now belongs to fd; left here as well, it would go on ringing and be closed
        // twice.
        m.pending = -1;
        m.rings = 0;
        nonblocking(m.fd);
        modemconnected(p);
    } else {
        m.answering = true; // the next call is taken at once
        m.dialstart = nowms();
    }
}

// No digits give 0, so ATE means ATE0. The value stops growing once it has six digits, at most
// 999999, which keeps it inside an int; further digits are still skipped so that parsing resumes
// after them.
int number(const std::string& t, size_t* i)
{
    int v = 0;
    while (*i < t.size() && t[*i] >= '0' && t[*i] <= '9') {
        int d = t[(*i)++] - '0';
        if (v < 100000)
            v = v * 10 + d; // a long string of digits saturates
    }
    return v;
}

// Drops blanks, raises letters to capitals and runs the commands from left to right with one OK at
// the end: "ate0 s0=1" turns echo off, sets register 0 to 1 and answers once. Dialling, answering,
// returning to a call and an unknown letter end the line at once, and their own result stands in
// for the OK. A line without AT gets no reply.
void modemcommandline(PORT& p, const std::string& raw)
{
    MODEMSTATE& m = p.modem;
    std::string t;
    for (char c : raw)
        if (c != ' ')
            t += char(c >= 'a' && c <= 'z' ? c - 32 : c);
    // What comes before the attention characters is ignored, as a modem does.
    size_t at = t.find("AT");
    if (at == std::string::npos)
        return;
    size_t i = at + 2;
    while (i < t.size()) {
        char c = t[i++];
        switch (c) {
        case 'Z':
            number(t, &i);
            modemhangup(p);
            modemdefaults(m);
            break;
        case 'E':
            m.echo = number(t, &i) != 0;
            break;
        case 'Q':
            m.quiet = number(t, &i) != 0;
            break;
        case 'V':
            m.verbose = number(t, &i) != 0;
            break;
        case 'X':
        case 'M':
        case 'L':
        case 'B':
            // Accepted so that setup strings still earn their OK; the number is skipped and
            // nothing changes.
            number(t, &i);
            break;
        case '&':
            // The character after & belongs to the command, so &F1 passes over both F and 1.
            if (i < t.size())
                i++;
            number(t, &i);
            break;
        case 'H':
            number(t, &i);
            modemhangup(p);
            break;
        case 'S': {
            int r = number(t, &i);
            if (i < t.size() && t[i] == '=') {
                i++;
                int v = number(t, &i);
                if (r >= 0 && r < 32)
                    m.s[r] = v;
                // Fiftieths of a second to milliseconds: 50 gives 1000.
                if (r == 12)
                    m.guardms = v * 20;
            } else if (i < t.size() && t[i] == '?') {
                i++;
                std::string v = r >= 0 && r < 32 ? std::to_string(m.s[r]) : "0";
                for (char ch : "\r\n" + v + "\r\n") // a register's value is text in either mode
                    received(p, uint8_t(ch));
            }
            break;
        }
        case 'D': {
            std::string dial;
            // The rest of the line is the number, less its dial modifiers: DT555-1234 dials
            // 555-1234.
            for (; i < t.size(); i++)
                if (t[i] != 'T' && t[i] != 'P' && t[i] != 'W' && t[i] != ',' && t[i] != ';')
                    dial += t[i];
            std::string host;
            int port;
            // A new call replaces the old one, whose descriptor would otherwise be lost when m.fd
            // is overwritten.
            closefd(m.fd);
            if (!dialtarget(dial, &host, &port) || (m.fd = connectto(host, port)) < 0) {
                modemreply(p, "NO CARRIER", 3);
                return;
            }
            // The connection has merely begun; modempump reports CONNECT or NO CARRIER later.
            m.dialing = true;
            m.dialstart = nowms();
            return; // the call's result follows
        }
        case 'A':
            modemanswer(p);
            return;
        case 'O':
            // Returns to data mode on a call that the escape sequence left open.
            if (m.fd >= 0) {
                modemconnected(p);
            } else {
                modemreply(p, "NO CARRIER", 3);
            }
            return;
        default:
            modemreply(p, "ERROR", 4);
            return;
        }
    }
    modemreply(p, "OK", 0);
}

// Takes one byte from the program. In data mode it is queued for the far end; while a call is
// being made or awaited it ends the attempt and is swallowed; otherwise it is typed into the
// command line.
void modeminput(PORT& p, uint8_t b)
{
    MODEMSTATE& m = p.modem;
    int64_t now = nowms();
    if (m.online) {
        // The first + counts after guardms of silence, the second and third may follow at once,
        // and a fourth or any other byte starts over. The plus signs go to the far end like other
        // data, and modempump judges the silence after them.
        if (b == '+' && (m.plus > 0 || now - m.lastdata >= m.guardms) && m.plus < 3) {
            m.plus++;
            m.plusat = now;
        } else {
            m.plus = 0;
        }
        m.lastdata = now;
        p.out.push_back(b);
        return;
    }
    if (m.dialing || m.answering) {
        // Any key abandons a call being made.
        modemhangup(p);
        modemreply(p, "NO CARRIER", 3);
        return;
    }
    // Echoed before the command runs, so the typed CR comes ahead of the reply.
    if (m.echo)
        received(p, b);
    if (b == '\r') {
        std::string line = m.line;
        m.line.clear();
        modemcommandline(p, line);
    } else if (b == 8) {
        if (!m.line.empty())
            m.line.pop_back();
    } else if (b != '\n' && m.line.size() < 255) {
        m.line += char(b);
    }
}

// One pass over the modem: take in or ring a caller, settle a call being dialled, then move data
// and look for the end of an escape sequence.
void modempump(PORT& p)
{
    MODEMSTATE& m = p.modem;
    int64_t now = nowms();
    if (m.listenfd < 0 && m.listenport >= 0)
        m.listenfd = listenon(m.listenhost, m.listenport);
    if (m.listenfd >= 0) {
        int fd = accept4(m.listenfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            // A TCP caller left in the backlog would wait without an answer, so he is accepted and
            // dropped at once.
            if (m.fd >= 0 || m.pending >= 0) {
                ::close(fd); // busy
            } else {
                m.pending = fd;
                m.rings = 0;
                // Due now, so the first RING goes out in this same pass.
                m.nextring = now;
            }
        }
    }
    if (m.pending >= 0) {
        // A caller that hung up before the answer.
        char c;
        // Peeking leaves the byte for drain. Zero means that the caller has closed; a silent
        // caller gives a negative result and goes on ringing.
        ssize_t n = recv(m.pending, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) {
            closefd(m.pending);
        } else if (m.answering) {
            modemanswer(p);
        } else if (now >= m.nextring) {
            modemreply(p, "RING", 2);
            m.rings++;
            m.nextring = now + 2000;
            // With register 0 at 2 the second RING is followed by the answer; at 0 the program has
            // to answer by itself.
            if (m.s[0] > 0 && m.rings >= m.s[0])
                modemanswer(p);
        }
    }
    if (m.dialing) {
        // Register 7 sets the limit in seconds: 30 gives up after 30000 ms, and 0 counts as 50.
        int s = connectstate(m.fd);
        if (s > 0) {
            modemconnected(p);
        } else if (s < 0 || now - m.dialstart > int64_t(m.s[7] > 0 ? m.s[7] : 50) * 1000) {
            modemhangup(p);
            modemreply(p, "NO CARRIER", 3);
        }
        return;
    }
    if (m.fd < 0)
        return;
    std::vector<uint8_t> in;
    // The call is read in command mode too, so that a hang-up is noticed, but bytes arriving then
    // are dropped. What was drained before the far end left is still passed on in data mode.
    bool alive = drain(m.fd, in) && flush(m.fd, p.out);
    if (m.online)
        for (uint8_t b : in)
            received(p, b);
    if (!alive) {
        modemhangup(p);
        p.out.clear();
        modemreply(p, "NO CARRIER", 3);
        return;
    }
    // The closing silence is judged here because no byte arrives to set off modeminput; any byte
    // in between would have changed the plus count.
    if (m.online && m.plus == 3 && now - m.plusat >= m.guardms && now - m.lastdata >= m.guardms) {
        m.online = false; // back to commands; the call stays
        m.plus = 0;
        modemreply(p, "OK", 0);
    }
}

// A byte leaves the UART: faults, then the wire.
void emit(int n, uint8_t b)
{
    PORT& p = com.ports[n];
    p.sent++;
    // Rates are in ten-thousandths: 250 hits about one byte in 40. A rate of 0 draws no random
    // number.
    auto roll = [&](int per) { return per > 0 && int(p.rng() % 10000) < per; };
    std::vector<uint8_t> bytes;
    if (roll(p.faults.drop))
        return;
    // The mask runs from 1 to 255 and is never 0, so the byte is sure to change.
    if (roll(p.faults.corrupt))
        b ^= uint8_t(1 + p.rng() % 255);
    // Held until the next byte that is not dropped, then sent after it: A, B arrives as B, A. No
    // second byte is held meanwhile.
    if (p.held < 0 && roll(p.faults.reorder)) {
        p.held = b;
        return;
    }
    bytes.push_back(b);
    if (roll(p.faults.repeat))
        bytes.push_back(b);
    if (p.held >= 0) {
        bytes.push_back(uint8_t(p.held));
        p.held = -1;
    }
    for (uint8_t x : bytes) {
        switch (p.kind) {
        case PAIRED:
            // One lock covers all the ports, so the peer's queue can be filled directly, with no
            // pump pass in between.
            received(com.ports[p.peer], x);
            break;
        case LISTEN:
        case CONNECT:
        case TERMINAL:
            // Without a connection the byte is lost, as on a loose cable, instead of piling up for
            // a later peer.
            if (p.fd >= 0)
                p.out.push_back(x);
            break;
        case MODEM:
            modeminput(p, x);
            break;
        default:
            break; // nothing on the other end
        }
    }
}

bool lineerror(const PORT& p) { return p.lsrerr || (!p.rx.empty() && (p.rx.front() & OVERRUN)); }

// The inputs as the modem status register's upper half has them: 10h CTS, 20h DSR, 40h ring, 80h
// carrier. A peer with DTR and RTS set gives B0h, the same as a live socket or an open terminal.
uint8_t lines(const PORT& p)
{
    switch (p.kind) {
    case PAIRED: {
        const PORT& q = com.ports[p.peer];
        uint8_t v = 0;
        if (q.mcr & 2)
            v |= 0x10; // their RTS is our CTS
        if (q.mcr & 1)
            v |= 0xA0; // their DTR is our DSR and carrier
        return v;
    }
    case LISTEN:
    case CONNECT:
    case TERMINAL:
        return p.fd >= 0 && !p.connecting ? 0xB0 : 0;
    case MODEM:
        return uint8_t(0x30 | (p.modem.carrier() ? 0x80 : 0) | (p.modem.pending >= 0 ? 0x40 : 0));
    default:
        return 0;
    }
}

// Gathers changes since the last look in the register's low half. When carrier rises, 30h becomes
// B0h, the difference 80h shifts down to 08h, and the register reads B8h. Ring is masked out of
// the shift because it counts on its falling edge alone.
void trackdeltas(PORT& p)
{
    uint8_t now = lines(p);
    uint8_t changed = uint8_t(now ^ p.lastlines);
    p.deltas |= uint8_t((changed >> 4) & 0x0B);
    if ((p.lastlines & 0x40) && !(now & 0x40))
        p.deltas |= 0x04; // trailing edge of ring
    p.lastlines = now;
}

// Picks the most urgent enabled cause: line error, received data, transmitter empty, then modem
// status. Bit 0 set means that none is pending. A received byte with the FIFO on gives C4h.
uint8_t identify(PORT& p, bool reading)
{
    uint8_t f = p.fifo ? 0xC0 : 0;
    if ((p.ier & 4) && lineerror(p))
        return f | 0x06;
    if ((p.ier & 1) && !p.rx.empty())
        return f | 0x04;
    if ((p.ier & 2) && p.thri) {
        // Reading the register acknowledges transmitter-empty, but just when that is the cause
        // reported. The pump and the request register pass false, or they would use up the
        // interrupt before the program saw its cause.
        if (reading)
            p.thri = false;
        return f | 0x02;
    }
    trackdeltas(p);
    if ((p.ier & 8) && p.deltas)
        return f;
    return f | 0x01;
}

int portof(uint16_t port)
{
    for (int i = 0; i < 4; i++)
        if (port >= BASES[i] && port < BASES[i] + 8)
            return i;
    return -1;
}

// Reads have side effects: the data register takes a byte off the queue, identification may
// acknowledge an interrupt, and the two status registers clear the conditions they report.
uint8_t uartregread(uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    int n = portof(port);
    if (n < 0)
        return 0xFF;
    PORT& p = com.ports[n];
    switch (port - BASES[n]) {
    case 0:
        // Bit 7 of line control turns offsets 0 and 1 into the baud divisor, which is stored but
        // does not slow the traffic.
        if (p.lcr & 0x80)
            return p.dll;
        if (p.rx.empty())
            return 0;
        {
            uint8_t b = uint8_t(p.rx.front());
            p.rx.pop_front();
            return b;
        }
    case 1:
        return (p.lcr & 0x80) ? p.dlm : p.ier;
    case 2:
        return identify(p, true);
    case 3:
        return p.lcr;
    case 4:
        return p.mcr;
    case 5: {
        // Both transmitter-empty bits are constantly set, as emit takes a byte at once.
        uint8_t v = 0x60 | p.lsrerr;
        if (!p.rx.empty()) {
            v |= 1;
            if (p.rx.front() & OVERRUN) {
                v |= 2;
                // The overrun is reported once; the byte itself stays queued for the data
                // register.
                p.rx.front() &= 0xFF;
            }
        }
        p.lsrerr = 0;
        return v;
    }
    case 6: {
        trackdeltas(p);
        uint8_t v = uint8_t(p.lastlines | p.deltas);
        p.deltas = 0;
        return v;
    }
    default:
        return p.scr;
    }
}

void uartregwrite(uint16_t port, uint8_t value)
{
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    int n = portof(port);
    if (n < 0)
        return;
    PORT& p = com.ports[n];
    switch (port - BASES[n]) {
    case 0:
        if (p.lcr & 0x80) {
            p.dll = value;
        } else {
            emit(n, value);
            p.thri = true; // on the wire at once: the holding register is empty again
        }
        return;
    case 1:
        if (p.lcr & 0x80) {
            p.dlm = value;
        } else {
            if ((value & 2) && !(p.ier & 2))
                p.thri = true; // enabling it with the register empty interrupts at once
            p.ier = value & 0x0F;
        }
        return;
    case 2:
        // This bit shows in identify alone; the receive queue has no length limit with it on or
        // off.
        p.fifo = value & 1;
        if (value & 2)
            p.rx.clear();
        return;
    case 3:
        p.lcr = value;
        return;
    case 4:
        p.mcr = value & 0x1F;
        return;
    case 7:
        p.scr = value;
        return;
    default:
        return;
    }
}

// Takes both ends of a pair apart, so the peer is not left pointing at a port with another wire.
// It also works on a port with nothing plugged in.
void unplug(PORT& p)
{
    if (p.kind == PAIRED && p.peer >= 0 && com.ports[p.peer].kind == PAIRED) {
        com.ports[p.peer].kind = NOWIRE;
        com.ports[p.peer].peer = -1;
    }
    closefd(p.fd);
    closefd(p.listenfd);
    modemhangup(p);
    closefd(p.modem.pending);
    closefd(p.modem.listenfd);
    p.kind = NOWIRE;
    p.peer = -1;
    p.connecting = false;
    p.out.clear();
    p.ptyname.clear();
}

// Brings the connection up where one is needed, then moves bytes both ways. Paired ports have no
// descriptor and leave at the check below, their bytes having moved in emit.
void pumpwire(PORT& p)
{
    int64_t now = nowms();
    switch (p.kind) {
    case LISTEN:
        // One connection at a time; later callers wait in the backlog until this one leaves.
        if (p.fd < 0) {
            p.fd = accept4(p.listenfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (p.fd >= 0) {
                int one = 1;
                setsockopt(p.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            }
        }
        break;
    case CONNECT:
        if (p.fd < 0 && now >= p.retryat) {
            p.fd = connectto(p.host, p.tcpport);
            p.connecting = p.fd >= 0;
            // Limits the attempts to five a second while nobody answers at the far end.
            p.retryat = now + 200;
        }
        if (p.connecting) {
            int s = connectstate(p.fd);
            if (s < 0) {
                closefd(p.fd);
                p.connecting = false;
            } else if (s > 0) {
                p.connecting = false;
            }
        }
        break;
    case MODEM:
        modempump(p);
        return;
    default:
        break;
    }
    if (p.fd < 0 || p.connecting)
        return;
    std::vector<uint8_t> in;
    bool alive = drain(p.fd, in);
    for (uint8_t b : in)
        received(p, b);
    alive = alive && flush(p.fd, p.out);
    // A pseudo-terminal can fail its reads while no program holds its other end open, so a
    // terminal keeps its descriptor and is tried again at the next pass.
    if (!alive && p.kind != TERMINAL) {
        closefd(p.fd); // the other end left: wait for (or make) the next connection
        p.out.clear();
    }
}

// The master controller's request register (read after OCW3 0Ah): the lines
// the UARTs are driving, which is what line detection looks at.
uint8_t requestregister(uint16_t)
{
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    uint8_t v = 0;
    for (int i = 0; i < 4; i++) {
        PORT& p = com.ports[i];
        // Bit 3 of modem control (OUT2) gates a PC's serial interrupt, so a port without it drives
        // no line. The first port pending gives 10h, the second 08h.
        if (p.attached && (p.mcr & 8) && (identify(p, false) & 1) == 0)
            v |= uint8_t(1 << LINES[i]);
    }
    return v;
}

void readsettings()
{
    // Set before the work, so the settings are read once even when a port cannot be plugged.
    com.settingsread = true;
    bool any = false;
    for (int i = 0; i < 4; i++) {
        std::string name = "KOVA_COM" + std::to_string(i + 1);
        if (const char* v = std::getenv(name.c_str()); v && *v && std::strcmp(v, "none") != 0) {
            if (!serial_plug(i, v))
                std::fprintf(stderr, "platform: %s=%s cannot be plugged\n", name.c_str(), v);
            else
                any = true;
        }
    }
    if (any)
        serial_startpump();
}

// Sleeps with the lock released, which lets the register handlers in between passes.
void pumpmain()
{
    while (!com.pumpstop) {
        serial_pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

void serial_attach()
{
    bool fresh = inp(BASES[0] + 5) == 0xFF; // the line status register never reads FFh
    if (fresh) {
        for (int i = 0; i < 4; i++)
            platform_addports(BASES[i], uint16_t(BASES[i] + 7), uartregread, uartregwrite);
        platform_addports(0x20, 0x20, requestregister, nullptr);
    }
    {
        std::lock_guard<std::recursive_mutex> lk(com.lock);
        for (auto& p : com.ports)
            p.attached = true;
    }
    if (!com.settingsread)
        readsettings();
}

// The pump is stopped before the lock is taken, as its thread needs that lock to finish a pass.
// unplug comes before the assignment, which would otherwise overwrite open descriptors without
// closing them.
void serial_reset()
{
    serial_stoppump();
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    for (auto& p : com.ports) {
        unplug(p);
        p = PORT{};
    }
    com.settingsread = true; // tests plug their own wires
}

// The old wire goes first, so a wire that cannot be plugged leaves the port with none. An empty
// text or "none" just unplugs and succeeds.
bool serial_plug(int n, const char* wire)
{
    if (n < 0 || n > 3 || !wire)
        return false;
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    PORT& p = com.ports[n];
    unplug(p);
    std::string w = wire;
    if (w == "none" || w.empty())
        return true;
    if (w.rfind("listen:", 0) == 0) {
        if (!splithostport(w.substr(7), &p.host, &p.tcpport))
            return false;
        p.listenfd = listenon(p.host, p.tcpport);
        if (p.listenfd < 0)
            return false;
        p.tcpport = boundport(p.listenfd);
        p.kind = LISTEN;
        return true;
    }
    if (w.rfind("connect:", 0) == 0) {
        if (!splithostport(w.substr(8), &p.host, &p.tcpport))
            return false;
        // Nothing is opened yet: pumpwire connects and keeps trying, so the far end may start
        // later.
        p.kind = CONNECT;
        return true;
    }
    if (w == "pty") {
        int fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
            closefd(fd);
            return false;
        }
        termios t;
        if (tcgetattr(fd, &t) == 0) {
            // Raw mode, or the terminal layer could echo bytes, translate line ends and act on
            // control characters.
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        nonblocking(fd);
        p.fd = fd;
        p.ptyname = ptsname(fd);
        p.kind = TERMINAL;
        std::fprintf(stderr, "platform: COM%d is the pseudo-terminal %s\n", n + 1, p.ptyname.c_str());
        return true;
    }
    if (w.rfind("tty:", 0) == 0) {
        // O_NOCTTY keeps the device from becoming the program's controlling terminal.
        int fd = ::open(w.c_str() + 4, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        termios t;
        if (tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        p.fd = fd;
        p.kind = TERMINAL;
        return true;
    }
    if (w == "modem" || w.rfind("modem:", 0) == 0) {
        MODEMSTATE& m = p.modem;
        modemdefaults(m);
        m.listenhost = "127.0.0.1";
        m.listenport = 7523;
        // Later sources win: the built-in values, then the environment, then the text after
        // "modem:".
        if (const char* h = std::getenv("KOVA_MODEM_HOST"); h && *h)
            m.listenhost = h;
        if (const char* v = std::getenv("KOVA_MODEM_PORT"); v && *v)
            m.listenport = std::atoi(v);
        if (w.size() > 6 && !splithostport(w.substr(6), &m.listenhost, &m.listenport))
            return false;
        // A port that cannot be bound does not fail the plug: the modem can still dial out, and
        // modempump tries to listen again at each pass.
        m.listenfd = listenon(m.listenhost, m.listenport);
        if (m.listenfd >= 0)
            m.listenport = boundport(m.listenfd);
        p.kind = MODEM;
        return true;
    }
    return false;
}

void serial_pair(int a, int b)
{
    if (a < 0 || a > 3 || b < 0 || b > 3 || a == b)
        return;
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    // Unplugging first also releases any earlier partner of either port.
    unplug(com.ports[a]);
    unplug(com.ports[b]);
    com.ports[a].kind = com.ports[b].kind = PAIRED;
    com.ports[a].peer = b;
    com.ports[b].peer = a;
}

int serial_wireup(int n)
{
    if (n < 0 || n > 3)
        return 0;
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    const PORT& p = com.ports[n];
    switch (p.kind) {
    case PAIRED:
        return 1;
    case LISTEN:
    case CONNECT:
    case TERMINAL:
        return p.fd >= 0 && !p.connecting;
    case MODEM:
        return p.modem.carrier();
    default:
        return 0;
    }
}

std::string serial_ptyname(int n)
{
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    return n >= 0 && n < 4 ? com.ports[n].ptyname : std::string();
}

// Moves the bytes of all four ports, then posts the interrupts that are pending. A cause not yet
// served is posted again at the next pass, and ports sharing a line make one post between them.
void serial_pump()
{
    bool raise[16] = {};
    {
        std::lock_guard<std::recursive_mutex> lk(com.lock);
        for (int i = 0; i < 4; i++) {
            PORT& p = com.ports[i];
            pumpwire(p);
            if (p.attached && (p.mcr & 8) && (identify(p, false) & 1) == 0)
                raise[LINES[i]] = true;
        }
    }
    // Raised without the wire lock: the handler reads the ports.
    for (int irq = 0; irq < 16; irq++)
        if (raise[irq])
            platform_post(irq);
}

void serial_startpump()
{
    // The exchange lets one caller through even when two start the pump together.
    if (com.pumprunning.exchange(true))
        return;
    com.pumpstop = false;
    com.pump.thread = std::thread(pumpmain);
}

// The caller must not hold com.lock, which the pump thread takes in each pass, or the join would
// not end. pumprunning falls after the join, so a new thread is not assigned over one still
// running.
void serial_stoppump()
{
    if (!com.pumprunning)
        return;
    com.pumpstop = true;
    platform_jointhread(com.pump.thread);
    com.pumprunning = false;
}

void serial_setfaults(int n, const SERIALFAULTS& faults)
{
    if (n < 0 || n > 3)
        return;
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    com.ports[n].faults = faults;
    // Seeding again makes the same bytes meet the same faults in a repeated run.
    com.ports[n].rng.seed(faults.seed);
}

// Marks the next byte to arrive as following a lost one; no byte is really taken away.
void serial_injectoverrun(int n)
{
    if (n < 0 || n > 3)
        return;
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    com.ports[n].overrunnext = true;
}

// Counts bytes the program wrote, including those a fault then dropped.
uint64_t serial_sentcount(int n)
{
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    return n >= 0 && n < 4 ? com.ports[n].sent : 0;
}

void serial_modemguard(int n, int milliseconds)
{
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    if (n >= 0 && n < 4)
        com.ports[n].modem.guardms = milliseconds;
}

// 0 also while the modem has no listening socket, as when its port could not be bound.
int serial_modemport(int n)
{
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    return n >= 0 && n < 4 && com.ports[n].kind == MODEM && com.ports[n].modem.listenfd >= 0
        ? com.ports[n].modem.listenport
        : 0;
}

// Gives the port really bound, so a wire plugged with port 0 can be found.
int serial_listenport(int n)
{
    std::lock_guard<std::recursive_mutex> lk(com.lock);
    return n >= 0 && n < 4 && com.ports[n].kind == LISTEN ? com.ports[n].tcpport : 0;
}

} // namespace kova
