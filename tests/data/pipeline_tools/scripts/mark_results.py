#!/usr/bin/env python3
"""Postprocess: every result gains the field post=checked; comment lines pass unchanged."""
import sys

args = sys.argv[1:]
infile = args[args.index("--infile") + 1]
outfile = args[args.index("--outfile") + 1]
with open(infile, encoding="utf-8") as source:
    lines = [line.strip() for line in source if line.strip()]
with open(outfile, "w", encoding="utf-8") as target:
    for line in lines:
        target.write(line + ("\n" if line.startswith("#") else "|||post=checked\n"))
