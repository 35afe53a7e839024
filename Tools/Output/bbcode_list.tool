// Output: a BBCode list.
@id=bbcodelist
@label=BBCode list
@type=output
@path=Lists
@commandlineapp=%SCRIPTDIR%/mvq_bbcode_list.py
@embeddable=true
@info=<b>BBCode list</b><br/>
Writes one [*] entry per item, with the item's label in bold and a [url] link to each of its selected results. For forums. No options.
