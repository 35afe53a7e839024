// Search: books through Open Library's search endpoint.
@id=openlibrary
@label=Open Library books
@type=search
@path=Web
@commandlineapp=%SCRIPTDIR%/mvq_openlibrary.py
@startingargs=--cachedir "%CACHEDIR%" --cacheage "%CACHEAGE%"
@embeddable=true
@helpfile=../../Morvanta.html
@info=<b>Open Library books</b><br/>
Asks Open Library's public book search for every item and writes one result per book: its title, its address, and its authors and year as the excerpt.
Asks once per item, at most one request a second, and keeps every answer in the search cache for the cache age set in the options.<br/><br/>
<b>Options</b><br/>
--limit N: books per item (default 5).<br/>
--timeout SECONDS, --interval SECONDS and --maxwait SECONDS: as for the Wikipedia search.<br/>
--endpoint ADDRESS and --site ADDRESS: another search address and book address (http or https), for a mirror or a test server.
