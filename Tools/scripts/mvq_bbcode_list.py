#!/usr/bin/env python3
"""Output: a BBCode list for forums, with one entry per item and a link for each result.

BBCode has no escape character: a square bracket in a text is written inside its own
[noparse] pair, so no text of an item or a result can open or close a tag.  Addresses
that are not http, https or mailto are shown as text, never as links."""

import urllib.parse

import mvqtools


def bbcode_text(text):
    return "".join("[noparse]%s[/noparse]" % c if c in "[]" else c for c in text)


def bbcode_address(url):
    # Brackets, quotes and blanks would end the [url=...] tag early.
    return urllib.parse.quote(url, safe=":/?#@!$&'()*+,;=%~-._")


def link_bbcode(fields):
    url = mvqtools.field_value(fields, "url")
    title = bbcode_text(mvqtools.field_value(fields, "linktitle") or url)
    if not mvqtools.is_link_address(url):
        return title
    return "[url=%s]%s[/url]" % (bbcode_address(url), title)


def bbcode_list(groups):
    lines = ["// OUTPUTFORMAT=BBCODE", "[list]"]
    for label, results in groups:
        links = ", ".join(link_bbcode(fields) for fields in results)
        lines.append("[*][b]%s[/b]: %s" % (bbcode_text(label), links))
    lines.append("[/list]")
    return lines


def main():
    args = mvqtools.argument_parser("Writes the selected results as a BBCode list.").parse_args()
    mvqtools.write_lines(args.outfile, bbcode_list(mvqtools.grouped_results(mvqtools.read_lines(args.infile))))


if __name__ == "__main__":
    mvqtools.run(main)
