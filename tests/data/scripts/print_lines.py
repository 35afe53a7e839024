#!/usr/bin/env python3
"""Prints a few lines, the last one without a line end, and writes one result."""
import sys

args = sys.argv[1:]
outfile = args[args.index("--outfile") + 1]
with open(outfile, "w", encoding="utf-8") as target:
    target.write("label=x|||url=http://127.0.0.1/y\n")
print("first")
print("second", file=sys.stderr)
sys.stdout.write("tail without end")
