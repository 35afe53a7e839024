#!/usr/bin/env python3
"""Converter: output of an unknown format to HTML, as escaped text in a preformatted
block, so that every output can be previewed."""

import html

import mvqtools


def main():
    args = mvqtools.parse_arguments(mvqtools.argument_parser("Shows any text as preformatted HTML."))
    text = mvqtools.read_text(args.infile).replace("\r\n", "\n")
    mvqtools.write_text(args.outfile, "<pre>%s</pre>\n" % html.escape(text, quote=False))


if __name__ == "__main__":
    mvqtools.run(main)
