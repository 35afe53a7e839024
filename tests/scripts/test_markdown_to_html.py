"""The Markdown converter of the output preview, called as a function in one process.

It is checked against CommonMark's own examples (tests/data/commonmark), compared after
the normalisation CommonMark's test runner applies: blanks between block tags and runs
of white space do not count, nor do the order of attributes and the spelling of
character references."""

import html
import html.entities
import html.parser
import json
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "Tools", "scripts"))
EXAMPLES = os.path.join(HERE, "..", "data", "commonmark", "examples-0.31.2.json")

import mvq_markdown_to_html  # noqa: E402

_BLOCK_TAGS = frozenset(
    "article header aside hgroup blockquote hr iframe body li map button object canvas ol caption output col p "
    "colgroup pre dd progress section dl table td dt tbody embed textarea fieldset tfoot figcaption th figure "
    "thead footer tr form ul h1 h2 h3 h4 h5 h6 video script style".split())
_SPECIAL_CHARACTERS = {"<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;"}


class _Normaliser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.parts = []
        self.last = "starttag"
        self.last_tag = ""
        self.in_pre = False

    def text(self):
        return "".join(self.parts)

    def _strip_end(self):
        self.parts = ["".join(self.parts).rstrip()]

    def handle_data(self, data):
        after_tag = self.last in ("starttag", "endtag")
        if after_tag and self.last_tag == "br":
            data = data.lstrip("\n")
        if not self.in_pre:
            data = re.sub(r"\s+", " ", data)
            if after_tag and self.last_tag in _BLOCK_TAGS:
                data = data.lstrip() if self.last == "starttag" else data.strip()
        self.parts.append(data)
        self.last = "data"

    def handle_starttag(self, tag, attrs):
        if tag == "pre":
            self.in_pre = True
        if tag in _BLOCK_TAGS:
            self._strip_end()
        self.parts.append("<" + tag)
        for name, value in sorted(attrs, key=lambda attr: (attr[0], attr[1] or "")):
            self.parts.append(" " + name if value is None else ' %s="%s"' % (name, html.escape(value)))
        self.parts.append(">")
        self.last_tag = tag
        self.last = "starttag"

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        self.last = "endtag"

    def handle_endtag(self, tag):
        if tag == "pre":
            self.in_pre = False
        elif tag in _BLOCK_TAGS:
            self._strip_end()
        self.parts.append("</%s>" % tag)
        self.last_tag = tag
        self.last = "endtag"

    def handle_comment(self, data):
        self.parts.append("<!--%s-->" % data)
        self.last = "comment"

    def handle_decl(self, data):
        self.parts.append("<!%s>" % data)
        self.last = "decl"

    unknown_decl = handle_decl

    def handle_pi(self, data):
        self.parts.append("<?%s>" % data)
        self.last = "pi"

    def _reference(self, character, as_written):
        self.parts.append(as_written if character is None else _SPECIAL_CHARACTERS.get(character, character))
        self.last = "ref"

    def handle_entityref(self, name):
        code = html.entities.name2codepoint.get(name)
        self._reference(None if code is None else chr(code), "&%s;" % name)

    def handle_charref(self, name):
        try:
            character = chr(int(name[1:], 16) if name[:1] in "xX" else int(name))
        except (ValueError, OverflowError):
            character = None
        self._reference(character, "&#%s;" % name)


def normalised(text):
    normaliser = _Normaliser()
    # CDATA sections pass unchanged: the parser does not know them outside foreign content.
    for chunk in re.finditer(r"<!\[CDATA\[.*?\]\]>|<[^>]*>|[^<]+", text, re.S):
        if chunk.group(0).startswith("<![CDATA["):
            normaliser.parts.append(chunk.group(0))
        else:
            normaliser.feed(chunk.group(0))
    normaliser.close()
    return normaliser.text()


def passed_examples(render, examples):
    return {example["example"] for example in examples
            if normalised(render(example["markdown"])) == normalised(example["html"])}


class CommonMarkExamples(unittest.TestCase):
    def test_passes_every_example_the_library_alone_passes(self):
        from markdown_it import MarkdownIt
        with open(EXAMPLES, encoding="utf-8") as handle:
            examples = json.load(handle)
        self.assertEqual(len(examples), 652)
        library = passed_examples(MarkdownIt("commonmark").render, examples)
        converter = passed_examples(mvq_markdown_to_html.markdown_to_html, examples)
        self.assertGreater(len(library), 600)
        self.assertEqual(sorted(library - converter), [],
                         "examples the library alone passes (%d) and the converter (%d) does not"
                         % (len(library), len(converter)))

    def test_normaliser_ignores_only_what_does_not_count(self):
        self.assertEqual(normalised('<p>a\n  b</p>\n<img src="x" alt="y" />'),
                         normalised('<p>a b</p><img alt="y" src="x">'))
        self.assertEqual(normalised("<p>&amp;&#38;&#x26;&quot;</p>"), normalised("<p>&amp;&amp;&amp;&quot;</p>"))
        for one, other in (("<p>a</p>", "<p>b</p>"), ("<pre>a  b</pre>", "<pre>a b</pre>"),
                           ('<a href="x">', '<a href="y">'), ("<em>a</em>", "<strong>a</strong>")):
            self.assertNotEqual(normalised(one), normalised(other), one)


class Links(unittest.TestCase):
    def test_refused_addresses_stay_text(self):
        for markdown in ("[x](javascript:alert(1))", "[x](JavaScript:alert(1))", "<vbscript:msgbox(1)>",
                         "[x](file:///etc/passwd)", "![x](file:///etc/passwd)",
                         "![x](data:image/png;base64,iVBORw0KGgo=)", "[x](data:text/html;base64,PHNjcmlwdD4=)",
                         "[x]\n\n[x]: javascript:alert(1)", "[x](<javascript:alert(1)>)", "[x](&#x6A;avascript:a)"):
            rendered = mvq_markdown_to_html.markdown_to_html(markdown)
            self.assertNotIn("href=", rendered, markdown)
            self.assertNotIn("<img", rendered, markdown)

    def test_other_addresses_become_links_and_images(self):
        for markdown, expected in (("[x](https://example.org/a?b=1&c=2)", '<a href="https://example.org/a?b=1&amp;c=2">'),
                                   ("<mailto:a@example.org>", '<a href="mailto:a@example.org">'),
                                   ("[x](page.html#part)", '<a href="page.html#part">'),
                                   ("![x](https://example.org/i.png)", '<img src="https://example.org/i.png" alt="x"')):
            self.assertIn(expected, mvq_markdown_to_html.markdown_to_html(markdown), markdown)

    def test_html_written_in_the_markdown_is_passed_on(self):
        rendered = mvq_markdown_to_html.markdown_to_html('<div class="a">\n\n*b*\n\n</div>\n\nc <img src="d.png"> e\n')
        self.assertEqual(rendered, '<div class="a">\n<p><em>b</em></p>\n</div>\n<p>c <img src="d.png"> e</p>\n')


if __name__ == "__main__":
    unittest.main()
