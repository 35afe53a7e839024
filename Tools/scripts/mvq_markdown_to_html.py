#!/usr/bin/env python3
"""Converter: Markdown (CommonMark) to HTML, with the python3-markdown-it library.

HTML written inside the Markdown is escaped rather than passed on, and the library
turns no javascript:, vbscript:, file: or data: address into a link."""

import mvqtools


def main():
    args = mvqtools.parse_arguments(mvqtools.argument_parser("Converts Markdown to HTML."))
    try:
        from markdown_it import MarkdownIt
    except ImportError:
        raise mvqtools.ToolError("The Markdown converter needs the Python package markdown-it "
                                 "(on Debian: sudo apt-get install python3-markdown-it).")
    renderer = MarkdownIt("commonmark", {"html": False})
    mvqtools.write_text(args.outfile, renderer.render(mvqtools.read_text(args.infile)))


if __name__ == "__main__":
    mvqtools.run(main)
