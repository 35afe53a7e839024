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


def markdown_address(url):
    # Blanks, brackets and angle brackets would end the link destination early.
    return urllib.parse.quote(url, safe=":/?#@!$&'*+,;=%~-._")


def link_markdown(fields):
    url = mvqtools.field_value(fields, "url")
    title = markdown_text(mvqtools.field_value(fields, "linktitle") or url)
    if not mvqtools.is_link_address(url):
        return title
    return "[%s](%s)" % (title, markdown_address(url))


def markdown_list(groups):
    lines = ["// OUTPUTFORMAT=MARKDOWN"]
    for label, results in groups:
        links = ", ".join(link_markdown(fields) for fields in results)
        lines.append("- **%s**: %s" % (markdown_text(label), links))
    return lines


def main():
    args = mvqtools.argument_parser("Writes the selected results as a Markdown list.").parse_args()
    mvqtools.write_lines(args.outfile, markdown_list(mvqtools.grouped_results(mvqtools.read_lines(args.infile))))


if __name__ == "__main__":
    mvqtools.run(main)
