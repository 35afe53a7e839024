#!/usr/bin/env python3
"""Does almost nothing: the unit of the interpreter-mode benchmark."""
import sys

args = sys.argv[1:]
outfile = args[args.index("--outfile") + 1]
with open(outfile, "w", encoding="utf-8") as target:
    target.write("label=a|||url=b\n")
