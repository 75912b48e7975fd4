#!/usr/bin/python3
"""No include reaches up: each folder of the game includes only its own layer
and those below it; the installer only the layers up to the services; the
test hosts (hosts/) are included by nothing but themselves and the
benchmarks; the data builder (tools/) includes neither the hosts nor the
test support (testkit/); the game's library code includes no test support,
and the view host (testkit/view/) serves the view's layer and those above.

  layers.py SOURCE_ROOT    prints each include that reaches up; fails on any
"""
import os
import re
import sys

# The game's folders, bottom to top.
LAYERS = {
    "platform": 1,
    "lib": 2,
    "alib": 3,
    "services": 4,
    "link": 5,
    "engine": 5,
    "audio": 6,
    "view": 7,
    "session": 8,
    "frontend": 9,
    # The competition modes' hubs and tables are front-end screens: they draw
    # with the front end's kit (sprites, hot spots, art, fonts) and run its
    # dialogs, so the folder stands just above frontend/, which reaches them
    # only through the shell's hooks, never by an include.
    "competition": 9.5,
    "install": 10,
}
# The programs' entry files stand on top of every layer: they bind the hooks.
PROGRAMS = (("frontend", "kovados_main.cpp"),)
INSTALLER_TOP = 4  # the installer uses the layers up to the services
SKIP = ("build", ".git", ".gencache")


def folder(path):
    for f in sorted(LAYERS, key=len, reverse=True):
        if path == f or path.startswith(f + "/"):
            return f
    return path.split("/")[0]


def testcode(name):
    # Test programs, fuzz targets and the headers only tests include
    # (testhost.h, hudtest.h, ...).
    return name.endswith(("_test.cpp", "_fuzz.cpp")) or "test" in name or name == "playsweep.h"


def faults(src, name, inc):
    dst = folder(inc)
    if src in ("hosts", "bench") or (src, name) in PROGRAMS:
        return None
    if dst == "hosts":
        return "the hosts sit above the game"
    if src == "tools" and dst == "testkit":
        return "the data builder uses no test support"
    if src in LAYERS and dst in LAYERS and dst != src:
        top = INSTALLER_TOP if src == "install" else LAYERS[src]
        if LAYERS[dst] > top:
            return "a layer above"
    if src in LAYERS and dst == "testkit":
        if not testcode(name):
            return "library code includes test support"
        if inc.startswith("testkit/view/") and LAYERS[src] < LAYERS["view"]:
            return "the view host is above this layer"
    return None


def main():
    root = sys.argv[1]
    bad = 0
    for dirpath, dirs, files in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel.split(os.sep)[0] in SKIP:
            dirs[:] = []
            continue
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            path = os.path.normpath(os.path.join(rel, name))
            with open(os.path.join(root, path), errors="replace") as f:
                text = f.read()
            for inc in re.findall(r'^#include "([^"]+/[^"]+)"', text, re.M):
                why = faults(folder(path), name, inc)
                if why:
                    print(f"{path}: includes {inc}: {why}")
                    bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
