#!/usr/bin/env bash
# A linked friendly between two kovados processes over the serial link, a
# socat pseudo-terminal pair standing for the null-modem cable, to full
# time with equal engine digests (lib.sh: linked).
source "$(dirname "$0")/lib.sh"
linked pty
