#!/usr/bin/python3
"""A hostile LAN for hosts/linkscreens.sh, on raw UDP sockets: IPX packets in
UDP datagrams as the game's driver carries them (a 30-byte header, a 4-byte
big-endian code, the data). Every game list request that reaches the group
is answered by COUNT games, each from a socket (a machine) of its own, with
names that fill all 32 bytes unterminated.

  linkscreens_hostile.py GROUP PORT COUNT SECONDS
"""
import select
import socket
import struct
import sys
import time

SRV, DEC = 0xC7737276, 0xC7646563
HEADER = 30
SAPSOCKET, SERVERTYPE, GAMESOCKET = 0x0452, 0x08BE, 0x4001
# The service the game's sessions are announced under (its own id).
SERVICE = b"QZGAME.6b6f7661.39375043.4c494e4b.45442101"


def ipx(dest, destsocket, srcsocket, body):
    """A packet to dest (network 4 bytes, node 6 bytes); the receiver sets the source node."""
    header = struct.pack(">HH", 0xFFFF, HEADER + len(body)) + b"\0\4" + dest + struct.pack(">H", destsocket)
    header += bytes(10) + struct.pack(">H", srcsocket)
    return header + body


def node(address):
    return socket.inet_aton(address[0]) + struct.pack(">H", address[1])


def description(i):
    d = bytearray(76)
    struct.pack_into(">II", d, 0, 0, 0)  # an answer to a listing; no players
    d[8:40] = (b"Hostile %02d " % i + b"X" * 32)[:32]  # no terminator
    d[40:56] = b"Y" * 16
    struct.pack_into(">I", d, 72, 8)
    return bytes(d)


def main():
    group, port, count, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
    listen.bind(("", port))
    mreq = struct.pack("4s4s", socket.inet_aton(group), socket.inet_aton("127.0.0.1"))
    listen.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    games = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        games.append(s)
    queries = described = 0
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([listen] + games, [], [], 0.2)
        for r in ready:
            packet, sender = r.recvfrom(2048)
            if len(packet) < HEADER + 4:
                continue
            back = packet[18:22] + node(sender)
            srcsocket = struct.unpack_from(">H", packet, 28)[0]
            if r is listen and struct.unpack_from(">HH", packet, HEADER) == (1, SERVERTYPE):
                # A listing: every game answers that it serves the game's service.
                queries += 1
                for s in games:
                    entry = struct.pack(">H", SERVERTYPE) + SERVICE.ljust(48, b"\0")
                    entry += bytes(4) + node(s.getsockname()) + struct.pack(">HH", GAMESOCKET, 1)
                    s.sendto(ipx(back, srcsocket, SAPSOCKET, struct.pack(">H", 2) + entry), sender)
            elif r is not listen and struct.unpack_from(">I", packet, HEADER)[0] == SRV:
                described += 1
                i = games.index(r)
                r.sendto(ipx(back, srcsocket, GAMESOCKET, struct.pack(">I", DEC) + description(i)), sender)
    print("listings %d, descriptions %d, games %d" % (queries, described, count))

main()
