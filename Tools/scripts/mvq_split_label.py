#!/usr/bin/env python3
"""Preprocess: one typed line becomes one item with a display label and search terms.

A line "label SEPARATOR search terms" is split at the first separator; a line without
it uses the whole line for both.  List numbering ("1.", "2)", "(3)") and bullets
("-", "*", "+", "•") at the start of a line are dropped first.  Comment lines ("#",
"//") and empty lines give no item.
"""

import re

import mvqtools

_LIST_MARK = re.compile(r"^(?:\(?[0-9]{1,4}[.)]|[-*+\u2022\u00b7\u2013])\s+")


def strip_list_mark(line):
    return _LIST_MARK.sub("", line, count=1).strip()


def split_item(line, separator):
    if separator and separator in line:
        label, _, search = line.partition(separator)
        label, search = label.strip(), search.strip()
        return (label or search), (search or label)
    return line, line


def main():
    parser = mvqtools.argument_parser("Splits typed lines into a label and search terms.")
    parser.add_argument("--separator", default="|",
                        help="text between the label and the search terms (default: |)")
    args = mvqtools.parse_arguments(parser)
    items = []
    for line in mvqtools.read_lines(args.infile):
        if mvqtools.is_comment_line(line):
            continue
        line = strip_list_mark(line)
        if not line:
            continue
        label, search = split_item(line, args.separator)
        items.append(mvqtools.result_line([("label", label), ("search", search)]))
    mvqtools.write_lines(args.outfile, items)


if __name__ == "__main__":
    mvqtools.run(main)
