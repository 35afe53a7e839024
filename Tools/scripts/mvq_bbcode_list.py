#!/usr/bin/env python3
"""Output: a BBCode list for forums, with one entry per item and a link for each result.

BBCode has no escape character: a square bracket in a text is written inside its own
[noparse] pair, so no text of an item or a result can open or close a tag.  Addresses
that are not http, https or mailto are shown as text, never as links."""

import urllib.parse

import mvqtools


def bbcode_text(text):
    return "".join("[noparse]%s[/noparse]" % c if c in "[]" else c for c in text)


def bbcode_link(url, title):
    # Brackets, quotes and blanks would end the [url=...] tag early.
    return "[url=%s]%s[/url]" % (urllib.parse.quote(url, safe=":/?#@!$&'()*+,;=%~-._"), title)


def bbcode_entry(label, links):
    return "[*][b]%s[/b]: %s" % (label, links)


def main():
    args = mvqtools.parse_arguments(mvqtools.argument_parser("Writes the selected results as a BBCode list."))
    entries = mvqtools.linked_list_entries(mvqtools.read_lines(args.infile), bbcode_text, bbcode_link, bbcode_entry)
    mvqtools.write_lines(args.outfile, ["// OUTPUTFORMAT=BBCODE", "[list]"] + entries + ["[/list]"])


if __name__ == "__main__":
    mvqtools.run(main)
