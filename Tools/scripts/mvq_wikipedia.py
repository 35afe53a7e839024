#!/usr/bin/env python3
"""Search: Wikipedia articles for one item, through Wikipedia's REST search endpoint.

Asks GET <endpoint>?q=<search terms>&limit=<n>; the answer is JSON with a list "pages",
each with "key", "title", "excerpt" (HTML with the matched words in
<span class="searchmatch">) and "description".  Writes one result line per page.
"""

import urllib.parse

import mvqtools

ENDPOINT = "https://%s.wikipedia.org/w/rest.php/v1/search/page"
PAGE_BASE = "https://%s.wikipedia.org/wiki/"


def page_results(answer, label, page_base, limit):
    pages = mvqtools.answer_list(answer, "pages", "Wikipedia", "pages")
    lines = []
    for rank, page in enumerate(pages[:limit]):
        if not isinstance(page, dict) or not page.get("key"):
            continue
        title = str(page.get("title") or page["key"])
        url = page_base + urllib.parse.quote(str(page["key"]).replace(" ", "_"), safe="()_,:'!-.")
        excerpt = mvqtools.safe_excerpt_html(str(page.get("excerpt") or ""))
        description = str(page.get("description") or "")
        if description:
            excerpt = "<i>" + mvqtools.text_html(description) + "</i>" + (" - " + excerpt if excerpt else "")
        lines.append(mvqtools.search_result_line(label, url, title, rank, excerpt, "wikipedia"))
    return lines


def main():
    parser = mvqtools.argument_parser("Searches Wikipedia for one item.")
    mvqtools.add_fetch_arguments(parser, "")
    parser.add_argument("--lang", default="en", help="language of the Wikipedia (default: en)")
    parser.add_argument("--pagebase", default="", help="address that page keys are appended to")
    args = mvqtools.parse_arguments(parser)
    lang = "".join(c for c in args.lang if c.isalnum() or c == "-") or "en"
    endpoint = mvqtools.require_web_address(args.endpoint or ENDPOINT % lang, "search address (--endpoint)")
    page_base = mvqtools.require_web_address(args.pagebase or PAGE_BASE % lang, "page address (--pagebase)")
    terms = args.search or args.label
    if not terms:
        raise mvqtools.ToolError("No search terms were given for this item.")
    limit = max(1, min(args.limit, 50))
    url = endpoint + "?" + urllib.parse.urlencode({"q": terms, "limit": limit})
    fetcher = mvqtools.Fetcher("wikipedia", args.cachedir, args.cacheage, args.timeout, args.interval, args.maxwait)
    answer = fetcher.fetch_json(url)
    mvqtools.write_lines(args.outfile, page_results(answer, args.label or terms, page_base, limit))


if __name__ == "__main__":
    mvqtools.run(main)
