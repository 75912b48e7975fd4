#!/usr/bin/env bash
# Install what is missing, build everything and the synthetic disc, and run
# the game in the window: the disc in D:, drive C: a game directory under
# the build tree (options and saved games land there).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache} CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
game="${KOVA_GAMEDIR:-$PWD/build/game}"
# The game's own files (options, saved games, custom teams) go to its
# "fedata" directory, as after an installation.
mkdir -p "$game/fedata"
# What the installer leaves for the game when it is not run first: English,
# a Sound Blaster 16, no pad, the needed files, the disc in D:.
if [ ! -e "$game/INSTALL.DAT" ]; then
  printf '\000\005\000\001\004' > "$game/INSTALL.DAT"
fi
cd "$game"
export KOVA_DRIVE_C="$game"
exec "$OLDPWD/build/kovados" "$@"
