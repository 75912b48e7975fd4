#!/usr/bin/python3
"""Replayed packets in a linked match: two match hosts play over the network
(IPX in UDP on this host), the packets between them are captured off the
wire while they play, and then sent again into the match as if the other
machine had sent them (the source address is the real peer's): repeated as
they were, in reverse order, with their sequence numbers moved into the
window the link uses now, and with the sender's machine id forged. The two
machines' digests must stay equal at every step both played, or the link
must end with a clear message (a machine that ends with "link lost").

Needs raw sockets (root): packets are read off the interfaces and written
with the peer's source address.

  LINKREPLAY_ATTACKS=KIND,... linkreplay.py BUILD OUTDIR

The kinds: repeated, reversed (old packets as they were, in reverse order),
sequence (numbers moved into the window), forged (the machine id), all four
by default. An old packet whose 7-bit number falls in the window again
carries an acknowledgement of the past, by which the packet layer drops
it; where that cannot tell, the machine's own packet under the same number
comes too, differs, and the connection ends. Should the old packet come
first, the match has played it by then: the digests may part in the last
steps (CAUGHT at most) of a machine that ended so, and nowhere else.
"""
import os
import random
import select
import socket
import struct
import subprocess
import sys
import time

DAT = 0xC7646174  # the session's data code
HEADER = 30  # the IPX header
MARKER = 0xFE
STEPS = 1200
# The steps a replayed packet can be played before the machine's own under
# the same number comes and ends the link (about a second of the match).
CAUGHT = 30


def crc16(data):
    """The packet layer's CRC-16 (reflected 0xA001, starting at 0xFBC7)."""
    crc = 0xFBC7
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def packetcrc(packet):
    copy = bytearray(packet)
    copy[4] = copy[5] = 0
    return crc16(copy)


def reseal(packet):
    p = bytearray(packet)
    c = packetcrc(p)
    p[4], p[5] = c >> 8, c & 0xFF
    return bytes(p)


def udp_of(frame):
    """(source, destination, payload) of an IPv4 UDP frame read off an
    interface (Ethernet or loopback framing alike: both 14 bytes), or None."""
    if len(frame) < 14 + 20 + 8 or frame[12:14] != b"\x08\x00":
        return None
    ip = frame[14:]
    ihl = (ip[0] & 15) * 4
    if ip[9] != 17 or len(ip) < ihl + 8:
        return None
    src = socket.inet_ntoa(ip[12:16])
    dst = socket.inet_ntoa(ip[16:20])
    sport, dport, length = struct.unpack(">HHH", ip[ihl:ihl + 6])
    payload = ip[ihl + 8:ihl + length]
    return (src, sport), (dst, dport), payload


def spoof(raw, src, dst, payload):
    """A UDP datagram from src to dst, written whole (IP header included)."""
    udp = struct.pack(">HHHH", src[1], dst[1], 8 + len(payload), 0) + payload
    total = 20 + len(udp)
    ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, total, random.randrange(65536), 0, 64, 17, 0,
                     socket.inet_aton(src[0]), socket.inet_aton(dst[0]))
    raw.sendto(ip + udp, (dst[0], 0))


def main():
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    random.seed(5)
    port = 20000 + random.randrange(20000) + os.getpid() % 997
    sniff = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(3))
    raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    keys = os.path.join(out, "keys.txt")
    with open(keys, "w") as f:
        for i in range(300):
            k = ("left", "up", "right", "down")[i % 4]
            f.write("+300 key %s down\n+250 key %s up\n+40 key a down\n+60 key a up\n" % (k, k))
    env = dict(os.environ, KOVA_VIDEO="headless", KOVA_AUDIO="none", KOVA_DISC=os.path.join(build, "disc"),
               KOVA_INPUT=keys)
    host_cmd = [os.path.join(build, "hosts/matchhost"), "net=host", "port=%d" % port, "keyboard=1", "seed=5",
                "steps=%d" % STEPS, "events=0", "digests=" + os.path.join(out, "host.log")]
    join_cmd = [os.path.join(build, "hosts/matchhost"), "net=join", "port=%d" % port, "keyboard=2", "seed=5",
                "steps=%d" % STEPS, "events=0", "digests=" + os.path.join(out, "join.log")]
    hostout = open(os.path.join(out, "host.txt"), "w")
    joinout = open(os.path.join(out, "join.txt"), "w")
    host = subprocess.Popen(["timeout", "300"] + host_cmd, env=env, stdout=hostout, stderr=subprocess.STDOUT)
    time.sleep(1)
    join = subprocess.Popen(["timeout", "300"] + join_cmd, env=env, stdout=joinout, stderr=subprocess.STDOUT)

    ours = set()  # the two machines' addresses: whoever writes to the game's group port
    captured = []  # (source, destination, payload) of data packets between them
    first = None
    attacked = {}
    phase = "capture"
    while host.poll() is None or join.poll() is None:
        ready, _, _ = select.select([sniff], [], [], 0.2)
        now = time.time()
        if ready:
            frame = sniff.recv(65536)
            u = udp_of(frame)
            if u:
                src, dst, payload = u
                if dst[1] == port:
                    ours.add(src)
                elif src in ours and dst in ours and len(payload) > HEADER + 4 + 6 and \
                        struct.unpack(">I", payload[HEADER:HEADER + 4])[0] == DAT and \
                        payload[HEADER + 4] == MARKER:
                    if first is None:
                        first = now
                    # Packets of the match itself: some seconds in.
                    if phase == "capture" and 6 < now - first < 10 and len(captured) < 4000:
                        captured.append(u)
        if phase == "capture" and first is not None and now - first > 12 and captured:
            phase = "attack"
            attacked = attack(raw, captured)
    hostout.close()
    joinout.close()
    return report(out, host.returncode, join.returncode, captured, attacked)


def attack(raw, captured):
    """Every way of sending the captured packets again, one after another."""
    sent = {"repeated": 0, "reversed": 0, "sequence moved": 0, "forged id": 0, "checked": 0}
    packets = [(s, d, p) for s, d, p in captured]
    # The CRC here is the packet layer's: check it on what was captured.
    for s, d, p in packets[:50]:
        pk = p[HEADER + 4:]
        if packetcrc(pk) != (pk[4] << 8 | pk[5]):
            sys.exit("linkreplay: the captured packets' CRC is not the one expected")
        sent["checked"] += 1
    kinds = os.environ.get("LINKREPLAY_ATTACKS", "repeated,reversed,sequence,forged").split(",")
    for s, d, p in packets if "repeated" in kinds else []:
        for _ in range(2):
            spoof(raw, s, d, p)
            sent["repeated"] += 1
    time.sleep(0.5)
    for s, d, p in reversed(packets) if "reversed" in kinds else []:
        spoof(raw, s, d, p)
        sent["reversed"] += 1
    time.sleep(0.5)
    # Sequence numbers moved by every amount, so that some fall inside the
    # window the link now expects (7 bits, 128 numbers).
    for i, (s, d, p) in enumerate(packets[:1024] if "sequence" in kinds else []):
        pk = bytearray(p[HEADER + 4:])
        if pk[2] < 128 and pk[1] > 0:
            pk[2] = (pk[2] + i) % 128
            spoof(raw, s, d, p[:HEADER + 4] + reseal(pk))
            sent["sequence moved"] += 1
    time.sleep(0.5)
    # The sender's machine id (the low 3 bits of the message's first byte)
    # forged, the packet sealed again: every other id, every sequence number.
    for i, (s, d, p) in enumerate(packets[:1024] if "forged" in kinds else []):
        pk = bytearray(p[HEADER + 4:])
        if pk[1] > 0 and pk[2] < 128:
            pk[6] = (pk[6] & ~7) | ((pk[6] & 7) + 1 + i % 7) % 8
            pk[2] = (pk[2] + i) % 128
            spoof(raw, s, d, p[:HEADER + 4] + reseal(pk))
            sent["forged id"] += 1
    return sent


def report(out, hoststatus, joinstatus, captured, attacked):
    def lines(name):
        with open(os.path.join(out, name)) as f:
            return f.read().splitlines()

    def text(name):
        with open(os.path.join(out, name)) as f:
            return f.read()

    host, join = lines("host.log"), lines("join.log")
    both = min(len(host), len(join))
    differ = next((i for i in range(both) if host[i] != join[i]), None)
    print("linkreplay: %d packets captured; sent again: %s" %
          (len(captured), ", ".join("%s %d" % kv for kv in attacked.items())))
    print("linkreplay: host status %d, %d steps; joiner status %d, %d steps" %
          (hoststatus, len(host), joinstatus, len(join)))
    if not captured or not attacked:
        print("linkreplay: nothing captured to replay")
        return 1
    if differ is not None:
        # A packet sent again under a number the link has not had yet, whose
        # acknowledgement looks current, cannot be told from the machine's
        # own: should it come first, the match takes it, and the machine's
        # own packet under that number ends the link when it comes, a few
        # steps on. Digests that part only in those last steps, on a machine
        # that ended so, are that; any other difference is a fault.
        ended = [(status, len(steps)) for name, status, steps in (("host.txt", hoststatus, host),
                                                                  ("join.txt", joinstatus, join))
                 if status == 3 and "TWO DIFFERENT PACKETS" in text(name)]
        caught = [steps - differ for _, steps in ended if differ >= steps - CAUGHT]
        if not caught:
            print("linkreplay: the digests differ at step %d:\n  %s\n  %s" % (differ, host[differ], join[differ]))
            return 1
        print("linkreplay: a packet sent again was taken at step %d, %d steps before its twin ended the link" %
              (differ + 1, min(caught)))
        both = differ
    if len(host) == STEPS and len(join) == STEPS and hoststatus == 0 and joinstatus == 0:
        print("linkreplay: the same digests to the last step")
        return 0
    # Ended early: only as a lost link, said so.
    for name, status in (("host.txt", hoststatus), ("join.txt", joinstatus)):
        if status not in (0, 3) or (status == 3 and "link lost" not in text(name)):
            print("linkreplay: %s ended with status %d:\n%s" % (name, status, text(name)))
            return 1
    print("linkreplay: the link ended, said so; the digests equal to step %d" % both)
    return 0


if __name__ == "__main__":
    sys.exit(main())
