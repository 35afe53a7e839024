#!/usr/bin/env python3
"""Output: an HTML list with one entry per item and a link for each of its results.

Addresses that are not http, https or mailto are shown as text, never as links."""

import mvqtools


def link_html(fields):
    url = mvqtools.field_value(fields, "url")
    title = mvqtools.text_html(mvqtools.field_value(fields, "linktitle") or url)
    if not mvqtools.is_link_address(url):
        return title
    return '<a href="%s">%s</a>' % (mvqtools.text_html(url), title)


def html_list(groups):
    lines = ["// OUTPUTFORMAT=HTML", "<ul>"]
    for label, results in groups:
        links = ", ".join(link_html(fields) for fields in results)
        lines.append("<li><b>%s</b>: %s</li>" % (mvqtools.text_html(label), links))
    lines.append("</ul>")
    return lines


def main():
    args = mvqtools.argument_parser("Writes the selected results as an HTML list.").parse_args()
    mvqtools.write_lines(args.outfile, html_list(mvqtools.grouped_results(mvqtools.read_lines(args.infile))))


if __name__ == "__main__":
    mvqtools.run(main)
