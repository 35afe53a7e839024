#!/usr/bin/env python3
"""Preprocess: "Label : search terms" lines become an item each; other lines search for themselves."""
import sys

args = sys.argv[1:]
infile = args[args.index("--infile") + 1]
outfile = args[args.index("--outfile") + 1]
with open(infile, encoding="utf-8") as source:
    lines = [line.strip() for line in source]
with open(outfile, "w", encoding="utf-8") as target:
    for line in lines:
        if not line or line.startswith("#"):
            continue
        label, _, search = line.partition(" : ")
        target.write("label=%s|||search=%s\n" % (label.strip(), (search or label).strip()))
