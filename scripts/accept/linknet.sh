#!/usr/bin/env bash
# A linked friendly between two kovados processes over the network (IPX in
# UDP on this host), to full time with equal engine digests (linklib.sh).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/linklib.sh"
linked net
