#!/usr/bin/env python3
"""Postprocess: raises or lowers the score of results by the domain of their address.

--adjust DOMAIN=AMOUNT, given once per domain: a result whose host is DOMAIN or ends in
"." + DOMAIN gets AMOUNT (a whole number, "+" or "-") added to its score.  Every
matching adjustment counts.  Comment lines pass through.
"""

import re
import urllib.parse

import mvqtools


def parse_adjustment(text):
    domain, _, amount = text.partition("=")
    domain = domain.strip().lower().strip(".")
    amount = amount.strip()
    if not domain or not re.fullmatch(r"[+-]?[0-9]+", amount):
        raise mvqtools.ToolError("The option --adjust %s is not of the form domain=amount, such as "
                                 "wikipedia.org=+50." % text)
    return domain, int(amount)


def host_matches(host, domain):
    return host == domain or host.endswith("." + domain)


def adjusted(line, adjustments):
    if mvqtools.is_comment_line(line):
        return line
    fields = mvqtools.parse_result_line(line)
    host = (urllib.parse.urlsplit(mvqtools.field_value(fields, "url")).hostname or "").lower()
    change = sum(amount for domain, amount in adjustments if host and host_matches(host, domain))
    if change == 0:
        return line
    return mvqtools.result_line(mvqtools.with_score(fields, mvqtools.result_score(fields) + change))


def main():
    parser = mvqtools.argument_parser("Raises or lowers scores by domain.")
    parser.add_argument("--adjust", action="append", default=[], help="domain=amount, for example wikipedia.org=+50")
    args = mvqtools.parse_arguments(parser)
    adjustments = [parse_adjustment(text) for text in args.adjust]
    mvqtools.write_lines(args.outfile, [adjusted(line, adjustments) for line in mvqtools.read_lines(args.infile)])


if __name__ == "__main__":
    mvqtools.run(main)
