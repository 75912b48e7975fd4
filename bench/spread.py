#!/usr/bin/env python3
"""Runs the benchmarks a filter picks a number of times, each run a process
of its own so that the runs of different benchmarks come in turn, on one
pinned core, and prints for each benchmark its times and counters as the
median of the runs with the least and the greatest beside it.

  bench/spread.py [--bench build/bench/kova_bench] [--runs 5] [--core 7]
                  FILTER [benchmark options...]

With --compare OTHER the same is done for a second program, the two taken in
turn in each round (a build before a change against the one after).
"""
import argparse
import json
import statistics
import subprocess
import sys


def run(bench, core, flt, extra):
    cmd = ["taskset", "-c", str(core), bench, "--benchmark_filter=" + flt, "--benchmark_format=json"] + extra
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            rows[b["name"]] = {"error": b.get("error_message", "error")}
            continue
        name = b.get("run_name", b["name"])
        values = {}
        for key, v in b.items():
            if key in ("real_time", "cpu_time") or (
                isinstance(v, (int, float)) and key not in (
                    "family_index", "per_family_instance_index", "repetitions", "repetition_index", "threads",
                    "iterations")):
                values[key] = float(v)
        values["unit"] = b.get("time_unit", "ns")
        rows[name] = values
    return rows


def spread(samples):
    names = []
    for s in samples:
        for n in s:
            if n not in names:
                names.append(n)
    for n in names:
        got = [s[n] for s in samples if n in s]
        if any("error" in g for g in got):
            print(f"{n}: {got[0].get('error')}")
            continue
        unit = got[0]["unit"]
        parts = []
        for key in got[0]:
            if key == "unit":
                continue
            v = [g[key] for g in got if key in g]
            suffix = " " + unit if key in ("real_time", "cpu_time") else ""
            parts.append(f"{key}={statistics.median(v):.4g}{suffix} ({min(v):.4g}-{max(v):.4g})")
        print(f"{n} [{len(got)} runs]\n    " + "\n    ".join(parts))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default="build/bench/kova_bench")
    ap.add_argument("--compare")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--core", type=int, default=7)
    ap.add_argument("filter")
    args, extra = ap.parse_known_args()
    programs = [args.bench] + ([args.compare] if args.compare else [])
    samples = {p: [] for p in programs}
    for _ in range(args.runs):
        for p in programs:
            samples[p].append(run(p, args.core, args.filter, extra))
    for p in programs:
        if len(programs) > 1:
            print(f"== {p}")
        spread(samples[p])
    return 0


if __name__ == "__main__":
    sys.exit(main())
