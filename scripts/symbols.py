#!/usr/bin/env python3
"""Fails when two object files of the project's libraries define the same
external name, so that every module keeps its private names to itself.

    symbols.py [--nm NM] LIBRARY.a ...     check the libraries
    symbols.py --selftest CXX              plant a duplicate and expect the check to fail
"""
import os
import subprocess
import sys
import tempfile

# Strong definitions: code, data, read-only data, zeroed data, common.
STRONG = set("TDBRC")


def definitions(nm, library):
    """(object, symbol) for every strong external definition in a library."""
    out = subprocess.run([nm, "-P", "-A", "--defined-only", library],
                         check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        # "lib.a[obj.o]: symbol T value size"
        where, _, rest = line.partition(": ")
        parts = rest.split()
        if len(parts) < 2 or parts[1] not in STRONG:
            continue
        found.append((where, parts[0]))
    return found


def check(nm, libraries):
    owners = {}
    for lib in libraries:
        for where, sym in definitions(nm, lib):
            owners.setdefault(sym, []).append(where)
    dups = {s: w for s, w in owners.items() if len(w) > 1}
    for sym in sorted(dups):
        demangled = subprocess.run(["c++filt", sym], capture_output=True, text=True).stdout.strip()
        print(f"duplicate external name {demangled} in: {', '.join(dups[sym])}")
    return 1 if dups else 0


def selftest(cxx):
    with tempfile.TemporaryDirectory() as d:
        libs = []
        for n in ("one", "two"):
            src = os.path.join(d, n + ".cpp")
            with open(src, "w") as f:
                f.write("namespace kova { int planted = 1; int unique_%s() { return planted; } }\n" % n)
            obj = os.path.join(d, n + ".o")
            subprocess.run([cxx, "-c", src, "-o", obj], check=True)
            lib = os.path.join(d, "lib" + n + ".a")
            subprocess.run(["ar", "rcs", lib, obj], check=True)
            libs.append(lib)
        if check("nm", libs[:1]) != 0:
            print("selftest: a single library was reported")
            return 1
        if check("nm", libs) == 0:
            print("selftest: the planted duplicate was not found")
            return 1
        print("selftest: the planted duplicate was found")
        return 0


def main(argv):
    if argv[:1] == ["--selftest"]:
        return selftest(argv[1])
    nm = "nm"
    if argv[:1] == ["--nm"]:
        nm, argv = argv[1], argv[2:]
    if not argv:
        print(__doc__)
        return 2
    return check(nm, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
