#!/usr/bin/env python3
"""Output: a Markdown (CommonMark) list with one entry per item and a link for each result.

Every ASCII punctuation character of a text is backslash-escaped, which CommonMark turns
back into the character itself.  Addresses that are not http, https or mailto are shown
as text, never as links."""

import string
import urllib.parse

import mvqtools


def markdown_text(text):
    return "".join("\\" + c if c in string.punctuation else c for c in text)


def markdown_link(url, title):
    # Blanks, brackets and angle brackets would end the link destination early.
    return "[%s](%s)" % (title, urllib.parse.quote(url, safe=":/?#@!$&'*+,;=%~-._"))


def markdown_entry(label, links):
    return "- **%s**: %s" % (label, links)


def main():
    args = mvqtools.parse_arguments(mvqtools.argument_parser("Writes the selected results as a Markdown list."))
    entries = mvqtools.linked_list_entries(mvqtools.read_lines(args.infile), markdown_text, markdown_link,
                                           markdown_entry)
    mvqtools.write_lines(args.outfile, ["// OUTPUTFORMAT=MARKDOWN"] + entries)


if __name__ == "__main__":
    mvqtools.run(main)
