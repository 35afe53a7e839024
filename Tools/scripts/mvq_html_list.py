#!/usr/bin/env python3
"""Output: an HTML list with one entry per item and a link for each of its results.

Addresses that are not http, https or mailto are shown as text, never as links."""

import mvqtools


def html_link(url, title):
    return '<a href="%s">%s</a>' % (mvqtools.text_html(url), title)


def html_entry(label, links):
    return "<li><b>%s</b>: %s</li>" % (label, links)


def main():
    args = mvqtools.parse_arguments(mvqtools.argument_parser("Writes the selected results as an HTML list."))
    entries = mvqtools.linked_list_entries(mvqtools.read_lines(args.infile), mvqtools.text_html, html_link, html_entry)
    mvqtools.write_lines(args.outfile, ["// OUTPUTFORMAT=HTML", "<ul>"] + entries + ["</ul>"])


if __name__ == "__main__":
    mvqtools.run(main)
