#!/usr/bin/env python3
"""Converter: BBCode to HTML.

Knows [b], [i], [u], [s], [quote], [code], [noparse], [list] with [*], [url] and
[url=address].  Every other text, unknown tags included, is escaped and shown as it
stands.  Only http, https and mailto addresses become links; images are not loaded."""

import html
import re

import mvqtools

_TAG = re.compile(r"\[(/?)([a-zA-Z]+|\*)(?:=([^\]\r\n]*))?\]")
_SIMPLE = {"b": "b", "i": "i", "u": "u", "s": "s", "quote": "blockquote", "list": "ul"}


class BBCodeConverter:
    def __init__(self, text):
        self.text = text.replace("\r\n", "\n")
        self.out = []
        self.stack = []  # (bbcode name, html closing text)

    def convert(self):
        pos = 0
        while pos < len(self.text):
            match = _TAG.search(self.text, pos)
            if match is None:
                self.plain(self.text[pos:])
                break
            self.plain(self.text[pos:match.start()])
            pos = self.tag(match)
        while self.stack:
            self.out.append(self.stack.pop()[1])
        return "".join(self.out)

    def in_list(self):
        return any(name == "list" for name, _ in self.stack)

    def plain(self, text):
        escaped = html.escape(text, quote=False)
        self.out.append(escaped.replace("\n", "\n" if self.in_list() else "<br>\n"))

    def literal_until(self, start, closing):
        end = self.text.lower().find(closing, start)
        if end < 0:
            end = len(self.text)
        return self.text[start:end], min(len(self.text), end + len(closing))

    def tag(self, match):
        closing, name, value = match.group(1) == "/", match.group(2).lower(), match.group(3)
        after = match.end()
        if closing:
            return self.close(name, match)
        if name == "noparse":
            body, after = self.literal_until(after, "[/noparse]")
            self.out.append(html.escape(body, quote=False))
        elif name == "code":
            body, after = self.literal_until(after, "[/code]")
            self.out.append("<pre><code>%s</code></pre>" % html.escape(body.strip("\n"), quote=False))
        elif name == "url" and value is None:
            address, after = self.literal_until(after, "[/url]")
            self.out.append(link(address.strip(), html.escape(address, quote=False)))
        elif name == "url":
            address = value.strip().strip('"')
            if mvqtools.is_link_address(address):
                self.out.append('<a href="%s">' % html.escape(address, quote=True))
                self.stack.append(("url", "</a>"))
            else:
                self.stack.append(("url", ""))
        elif name == "*" and self.in_list():
            if self.stack[-1][0] == "*":
                self.out.append(self.stack.pop()[1])
            self.out.append("<li>")
            self.stack.append(("*", "</li>"))
        elif name in _SIMPLE and value is None:
            self.out.append("<%s>" % _SIMPLE[name])
            self.stack.append((name, "</%s>" % _SIMPLE[name]))
        else:
            self.plain(match.group(0))
        return after

    def close(self, name, match):
        if not any(open_name == name for open_name, _ in self.stack):
            self.plain(match.group(0))
            return match.end()
        while self.stack:
            open_name, closing_html = self.stack.pop()
            self.out.append(closing_html)
            if open_name == name:
                break
        return match.end()


def link(address, text_html):
    if not mvqtools.is_link_address(address):
        return text_html
    return '<a href="%s">%s</a>' % (html.escape(address, quote=True), text_html)


def main():
    args = mvqtools.parse_arguments(mvqtools.argument_parser("Converts BBCode to HTML."))
    mvqtools.write_text(args.outfile, BBCodeConverter(mvqtools.read_text(args.infile)).convert())


if __name__ == "__main__":
    mvqtools.run(main)
