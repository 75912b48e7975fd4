#!/usr/bin/env bash
# A linked friendly between two kovados processes over the serial link, a
# socat pseudo-terminal pair standing for the null-modem cable, to full
# time with equal engine digests (linklib.sh).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/linklib.sh"
linked pty
