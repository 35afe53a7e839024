#!/usr/bin/env python3
"""Writes the arguments it received and its input file to the output file."""
import json
import sys

args = sys.argv[1:]
infile = args[args.index("--infile") + 1]
outfile = args[args.index("--outfile") + 1]
with open(infile, encoding="utf-8", newline="") as source:
    text = source.read()
with open(outfile, "w", encoding="utf-8") as target:
    target.write("args=" + json.dumps(args) + "\n")
    target.write("input=" + json.dumps(text) + "\n")
print("echo printed a line")
