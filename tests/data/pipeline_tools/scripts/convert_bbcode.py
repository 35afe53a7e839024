#!/usr/bin/env python3
"""Converter from BBCODE to HTML: [url=U]T[/url] becomes a link, lines become paragraphs."""
import html
import re
import sys

args = sys.argv[1:]
infile = args[args.index("--infile") + 1]
outfile = args[args.index("--outfile") + 1]
link = re.compile(r"\[url=([^\]]*)\](.*?)\[/url\]")
with open(infile, encoding="utf-8") as source:
    lines = [line.strip() for line in source if line.strip()]
with open(outfile, "w", encoding="utf-8") as target:
    for line in lines:
        text = link.sub(lambda m: '<a href="%s">%s</a>' % (html.escape(m.group(1)), html.escape(m.group(2))), line)
        target.write("<p>%s</p>\n" % text)
