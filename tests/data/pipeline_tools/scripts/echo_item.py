#!/usr/bin/env python3
"""Search: one result whose title and excerpt carry the --label and --search values
hex-encoded, so a test can compare them byte for byte."""
import sys

args = sys.argv[1:]
label = args[args.index("--label") + 1]
search = args[args.index("--search") + 1]
with open(args[args.index("--outfile") + 1], "w", encoding="utf-8") as target:
    label_hex = label.encode("utf-8").hex()
    target.write("label=echo|||url=http://echo.example/%s|||linktitle=%s|||excerpthtml=%s|||count=%d\n"
                 % (label_hex, label_hex, search.encode("utf-8").hex(), len(args)))
