#!/usr/bin/env python3
"""Search: books for one item, through Open Library's search endpoint.

Asks GET <endpoint>?q=<search terms>&limit=<n>&fields=key,title,author_name,
first_publish_year; the answer is JSON with a list "docs", each with "key" (such as
"/works/OL27448W"), "title", "author_name" (a list) and "first_publish_year".
"""

import urllib.parse

import mvqtools

ENDPOINT = "https://openlibrary.org/search.json"
SITE = "https://openlibrary.org"


def book_excerpt(doc):
    parts = []
    authors = doc.get("author_name")
    if isinstance(authors, list) and authors:
        parts.append("by <i>" + mvqtools.text_html(", ".join(str(a) for a in authors[:3])) + "</i>")
    year = doc.get("first_publish_year")
    if isinstance(year, int):
        parts.append("first published %d" % year)
    return ", ".join(parts)


def book_results(answer, label, site, limit):
    docs = mvqtools.answer_list(answer, "docs", "Open Library", "books")
    lines = []
    for rank, doc in enumerate(docs[:limit]):
        key = doc.get("key") if isinstance(doc, dict) else None
        if not isinstance(key, str) or not key.startswith("/"):
            continue
        url = site + urllib.parse.quote(key, safe="/")
        lines.append(mvqtools.search_result_line(label, url, str(doc.get("title") or key), rank, book_excerpt(doc),
                                                 "openlibrary"))
    return lines


def main():
    parser = mvqtools.argument_parser("Searches Open Library for books about one item.")
    mvqtools.add_fetch_arguments(parser, ENDPOINT)
    parser.add_argument("--site", default=SITE, help="address that book keys are appended to")
    args = mvqtools.parse_arguments(parser)
    endpoint = mvqtools.require_web_address(args.endpoint, "search address (--endpoint)")
    site = mvqtools.require_web_address(args.site, "site address (--site)").rstrip("/")
    terms = args.search or args.label
    if not terms:
        raise mvqtools.ToolError("No search terms were given for this item.")
    limit = max(1, min(args.limit, 50))
    url = endpoint + "?" + urllib.parse.urlencode(
        {"q": terms, "limit": limit, "fields": "key,title,author_name,first_publish_year"})
    fetcher = mvqtools.Fetcher("openlibrary", args.cachedir, args.cacheage, args.timeout, args.interval,
                               args.maxwait)
    answer = fetcher.fetch_json(url)
    mvqtools.write_lines(args.outfile, book_results(answer, args.label or terms, site, limit))


if __name__ == "__main__":
    mvqtools.run(main)
