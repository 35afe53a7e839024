// Format converters: every output format the shipped scripts write, and any output
// without a format line, can be previewed as HTML.
@id=bbcode2html
@label=BBCode to HTML
@type=converter
@convertfrom=BBCODE
@convertto=HTML
@commandlineapp=%SCRIPTDIR%/mvq_bbcode_to_html.py
@startingargs=--infile "%INFILE%" --outfile "%OUTFILE%"
@embeddable=true
@info=<b>BBCode to HTML</b><br/>
Shows BBCode output in the HTML views: [b], [i], [u], [s], [quote], [code], [noparse], [list] with [*], [url] and [url=address].
Other text, unknown tags included, is shown as it stands. Only http, https and mailto addresses become links.
@
@id=markdown2html
@label=Markdown to HTML
@type=converter
@convertfrom=MARKDOWN
@convertto=HTML
@commandlineapp=%SCRIPTDIR%/mvq_markdown_to_html.py
@startingargs=--infile "%INFILE%" --outfile "%OUTFILE%"
@embeddable=true
@info=<b>Markdown to HTML</b><br/>
Shows Markdown (CommonMark) output in the HTML views, through the Python package markdown-it (python3-markdown-it on Debian).
HTML written inside the Markdown is passed on as CommonMark says. No javascript:, vbscript:, file: or data: address becomes a link or an image.
@
@id=unknown2html
@label=Plain text to HTML
@type=converter
@convertfrom=UNKNOWN
@convertto=HTML
@commandlineapp=%SCRIPTDIR%/mvq_text_to_html.py
@startingargs=--infile "%INFILE%" --outfile "%OUTFILE%"
@embeddable=true
@info=<b>Plain text to HTML</b><br/>
Shows output without a format line as preformatted text in the HTML views.
