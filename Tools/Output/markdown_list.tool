// Output: a Markdown list.
@id=markdownlist
@label=Markdown list
@type=output
@path=Lists
@commandlineapp=%SCRIPTDIR%/mvq_markdown_list.py
@embeddable=true
@info=<b>Markdown list</b><br/>
Writes one list entry per item, with the item's label in bold and a link to each of its selected results. For sites that take Markdown (CommonMark). No options.
