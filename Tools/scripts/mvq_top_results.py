#!/usr/bin/env python3
"""Postprocess: keeps the best N results of every item (highest score first; of equal
scores the earlier one).  Results keep their order; comment lines pass through."""

import mvqtools


def keep_best(lines, count):
    parsed = []
    by_label = {}
    for index, line in enumerate(lines):
        if mvqtools.is_comment_line(line):
            parsed.append((index, line, None))
            continue
        fields = mvqtools.parse_result_line(line)
        label = mvqtools.field_value(fields, "label")
        by_label.setdefault(label, []).append((-mvqtools.result_score(fields), index))
        parsed.append((index, line, label))
    kept = set()
    for ranking in by_label.values():
        kept.update(index for _, index in sorted(ranking)[:count])
    return [line for index, line, label in parsed if label is None or index in kept]


def main():
    parser = mvqtools.argument_parser("Keeps the best results of every item.")
    parser.add_argument("--count", type=int, default=3, help="results kept per item (default: 3)")
    args = mvqtools.parse_arguments(parser)
    mvqtools.write_lines(args.outfile, keep_best(mvqtools.read_lines(args.infile), max(0, args.count)))


if __name__ == "__main__":
    mvqtools.run(main)
