// Output: an HTML list.
@id=htmllist
@label=HTML list
@type=output
@path=Lists
@commandlineapp=%SCRIPTDIR%/mvq_html_list.py
@embeddable=true
@info=<b>HTML list</b><br/>
Writes one list entry per item, with the item's label in bold and a link to each of its selected results. For blogs and web pages. No options.
