#!/usr/bin/env python3
"""Search without the network: a link to a site's own search page for the item.

--site names one of the sites below; --template gives any other site's search address
with {q} where the search terms go.
"""

import urllib.parse

import mvqtools

SITES = {
    "duckduckgo": ("DuckDuckGo", "https://duckduckgo.com/?q={q}"),
    "wikipedia": ("Wikipedia", "https://en.wikipedia.org/w/index.php?search={q}"),
    "openlibrary": ("Open Library", "https://openlibrary.org/search?q={q}"),
    "youtube": ("YouTube", "https://www.youtube.com/results?search_query={q}"),
    "imdb": ("IMDb", "https://www.imdb.com/find/?q={q}"),
}


def site_template(site, template):
    if template:
        if "{q}" not in template:
            raise mvqtools.ToolError("The search address (--template) needs {q} where the search terms go.")
        mvqtools.require_web_address(template.replace("{q}", "x"), "search address (--template)")
        host = urllib.parse.urlsplit(template.replace("{q}", "x")).hostname or "the site"
        return host, template
    key = site.strip().lower()
    if key not in SITES:
        raise mvqtools.ToolError("Unknown site '%s'; use one of %s, or --template." % (site, ", ".join(sorted(SITES))))
    return SITES[key]


def main():
    parser = mvqtools.argument_parser("Builds a link to a site's search page for one item.")
    parser.add_argument("--site", default="duckduckgo", help="one of: " + ", ".join(sorted(SITES)))
    parser.add_argument("--template", default="", help="search address with {q} for the terms")
    args = mvqtools.parse_arguments(parser)
    name, template = site_template(args.site, args.template)
    terms = args.search or args.label
    if not terms:
        raise mvqtools.ToolError("No search terms were given for this item.")
    url = template.replace("{q}", urllib.parse.quote_plus(terms))
    excerpt = "Search for <b>%s</b> on %s" % (mvqtools.text_html(terms), mvqtools.text_html(name))
    label = args.label or terms
    mvqtools.write_lines(args.outfile, [mvqtools.search_result_line(label, url, label, 0, excerpt, "searchlinks")])


if __name__ == "__main__":
    mvqtools.run(main)
