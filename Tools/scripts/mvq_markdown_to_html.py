#!/usr/bin/env python3
"""Converter: Markdown (CommonMark) to HTML, with the python3-markdown-it library.

The Markdown is rendered as CommonMark describes it, HTML written inside it included:
the preview runs no script and loads no local file, and the HTML view shows the HTML
as text, so the views keep such HTML harmless.  No javascript:, vbscript:, file: or
data: address becomes a link or an image (the library would let some data: images
through)."""

import mvqtools

_REFUSED_SCHEMES = ("javascript:", "vbscript:", "file:", "data:")


def link_allowed(url):
    """Whether a Markdown link or image may point to this (already normalised) address."""
    return not url.strip().lower().startswith(_REFUSED_SCHEMES)


def markdown_renderer():
    try:
        from markdown_it import MarkdownIt
    except ImportError:
        raise mvqtools.ToolError("The Markdown converter needs the Python package markdown-it "
                                 "(on Debian: sudo apt-get install python3-markdown-it).")
    renderer = MarkdownIt("commonmark")
    renderer.validateLink = link_allowed
    return renderer


def markdown_to_html(text):
    return markdown_renderer().render(text)


def main():
    args = mvqtools.parse_arguments(mvqtools.argument_parser("Converts Markdown to HTML."))
    mvqtools.write_text(args.outfile, markdown_to_html(mvqtools.read_text(args.infile)))


if __name__ == "__main__":
    mvqtools.run(main)
