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
@
@id=markdown2html
@label=Markdown to HTML
@type=converter
@convertfrom=MARKDOWN
@convertto=HTML
@commandlineapp=%SCRIPTDIR%/mvq_markdown_to_html.py
@startingargs=--infile "%INFILE%" --outfile "%OUTFILE%"
@embeddable=true
@
@id=unknown2html
@label=Plain text to HTML
@type=converter
@convertfrom=UNKNOWN
@convertto=HTML
@commandlineapp=%SCRIPTDIR%/mvq_text_to_html.py
@startingargs=--infile "%INFILE%" --outfile "%OUTFILE%"
@embeddable=true
