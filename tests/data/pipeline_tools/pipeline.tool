// Tiny scripts of the pipeline tests. Paths are relative to this file's folder.
@id=split_items
@label=Split items
@type=preprocess
@commandlineapp=%THISDIR%/scripts/split_items.py
@embeddable=true
@
@id=search_alpha
@label=Alpha
@path=Sites
@type=search
@commandlineapp=%THISDIR%/scripts/search_sites.py
@startingargs=--site alpha
@embeddable=true
@
@id=search_beta
@label=Beta
@path=Sites
@type=search
@commandlineapp=%THISDIR%/scripts/search_sites.py
@startingargs=--site beta --upper
@embeddable=true
@
@id=mark_results
@label=Mark results
@type=postprocess
@commandlineapp=%THISDIR%/scripts/mark_results.py
@embeddable=true
@
@id=format_html
@label=HTML list
@type=output
@commandlineapp=%THISDIR%/scripts/format_html.py
@embeddable=true
@
@id=format_bbcode
@label=BBCode list
@type=output
@commandlineapp=%THISDIR%/scripts/format_bbcode.py
@embeddable=true
@
@id=convert_bbcode
@label=BBCode to HTML
@type=converter
@convertfrom=BBCODE
@convertto=HTML
@commandlineapp=%THISDIR%/scripts/convert_bbcode.py
@startingargs=--infile "%INFILE%" --outfile "%OUTFILE%"
@embeddable=true
@
@id=fail_search
@label=Failing search
@type=search
@commandlineapp=%THISDIR%/scripts/fail_search.py
@
@id=echo_item
@label=Echo item
@type=search
@commandlineapp=%THISDIR%/scripts/echo_item.py
@embeddable=true
@
@id=ignore_abort
@label=Ignores the abort
@type=search
@commandlineapp=%THISDIR%/../scripts/ignore_abort.py
@embeddable=true
@
@id=stale_writer
@label=Writes stale results
@type=search
@commandlineapp=%THISDIR%/../scripts/stale_writer.py
@embeddable=true
@
@id=start_sleepers
@label=Leaves processes running
@type=search
@commandlineapp=%THISDIR%/../scripts/start_sleepers.py
@embeddable=true
@
@id=not_executable
@label=Not executable
@type=search
@commandlineapp=%THISDIR%/scripts/not_executable.py
