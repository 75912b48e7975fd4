#!/bin/sh
# Runs every benchmark of the program alone, each in a process of its own
# (the first and only benchmark that process runs), briefly: a benchmark
# that leans on what another one set up first fails here.
# Usage: bench/runalone.sh [build/bench/kova_bench] [extra benchmark options]
bench=${1:-build/bench/kova_bench}
[ $# -gt 0 ] && shift
failed=0
for name in $("$bench" --benchmark_list_tests); do
    pattern=$(printf '%s' "$name" | sed 's/[][\\.*^$+?(){}|/]/\\&/g')
    if ! out=$("$bench" --benchmark_filter="^$pattern\$" --benchmark_min_time=0.01 "$@" 2>&1); then
        echo "FAILED $name"
        printf '%s\n' "$out" | tail -5
        failed=$((failed + 1))
    elif printf '%s\n' "$out" | grep -q "ERROR OCCURRED"; then
        echo "ERROR $name: $(printf '%s\n' "$out" | grep "ERROR OCCURRED" | head -1)"
        failed=$((failed + 1))
    else
        echo "ok $name"
    fi
done
echo "$failed failed"
[ "$failed" -eq 0 ]
