#!/usr/bin/env python3
"""Reports a fatal error through its output file."""
import sys

args = sys.argv[1:]
outfile = args[args.index("--outfile") + 1]
with open(outfile, "w", encoding="utf-8") as target:
    target.write("# fetched nothing\n$$$TOOLERROR=Site not reachable\nsecond line\n")
print("printed before the error")
