#!/usr/bin/env python3
"""Output: BBCode links, one per line."""
import sys

args = sys.argv[1:]
infile = args[args.index("--infile") + 1]
outfile = args[args.index("--outfile") + 1]
with open(infile, encoding="utf-8") as source:
    lines = [line.strip() for line in source if line.strip() and not line.startswith("#")]
with open(outfile, "w", encoding="utf-8") as target:
    target.write("//OUTPUTFORMAT=BBCODE\n")
    for line in lines:
        result = {name.strip(): value.strip() for name, _, value in (p.partition("=") for p in line.split("|||"))}
        target.write("[url=%s]%s[/url]\n" % (result.get("url", ""), result.get("linktitle", "")))
