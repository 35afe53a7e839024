#!/usr/bin/env python3
"""Output: an HTML list of links."""
import html
import sys

args = sys.argv[1:]
infile = args[args.index("--infile") + 1]
outfile = args[args.index("--outfile") + 1]


def fields(line):
    pairs = (part.partition("=") for part in line.split("|||"))
    return {name.strip(): value.strip() for name, _, value in pairs}


with open(infile, encoding="utf-8") as source:
    results = [fields(line.strip()) for line in source if line.strip() and not line.startswith("#")]
with open(outfile, "w", encoding="utf-8") as target:
    target.write("<!--OUTPUTFORMAT=HTML-->\n<ul>\n")
    for result in results:
        target.write('<li><a href="%s">%s</a></li>\n' % (html.escape(result.get("url", "")),
                                                         html.escape(result.get("linktitle", ""))))
    target.write("</ul>\n")
