#!/usr/bin/env bash
# Install what is missing, build everything and the synthetic disc, and run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [ -x build/kovados ]; then
  exec build/kovados "$@"
fi
echo "Built the libraries, the tools and the tests under build/."
echo "The game program does not exist yet: run ./test.sh to exercise what stands."
