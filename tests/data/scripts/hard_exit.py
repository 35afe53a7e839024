#!/usr/bin/env python3
"""Writes its result, then ends with os._exit and the code given by --code."""
import os
import sys

args = sys.argv[1:]
with open(args[args.index("--outfile") + 1], "w", encoding="utf-8") as target:
    target.write("label=hard|||url=http://127.0.0.1/hard\n")
os._exit(int(args[args.index("--code") + 1]))
