#!/usr/bin/env bash
# Build and run every test: the plain build, then the address and
# undefined-behaviour sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
jobs=$(nproc)
# Rebuilds of unchanged sources come from the compiler cache.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# One brief run of every benchmark, so none breaks unseen (the figures of so
# short a run mean nothing).
build/bench/kova_bench --benchmark_min_time=0.001 >/dev/null
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON -DKOVA_BENCH=OFF -DKOVA_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j "$jobs"
# Fuzz targets: a short run of each under the address sanitizer (clang).
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs"
for f in $(find build-fuzz -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort); do
  corpus=$(mktemp -d)
  echo "fuzzing $(basename "$f") for ${KOVA_FUZZ_SECONDS:-20} s"
  "$f" -max_total_time="${KOVA_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
