#!/usr/bin/env bash
# A linked friendly between two kovados processes over the network (IPX in
# UDP on this host), to full time with equal engine digests (lib.sh: linked).
source "$(dirname "$0")/lib.sh"
linked net
