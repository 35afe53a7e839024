// Search without the network: a link to a site's own search page.
@id=searchlinks
@label=Search page link (no network)
@type=search
@path=Web
@commandlineapp=%SCRIPTDIR%/mvq_searchlinks.py
@embeddable=true
@info=<b>Search page link</b><br/>
Needs no network: for every item it writes one result, a link to a site's search page for the item's search terms.<br/><br/>
<b>Options</b><br/>
--site NAME: duckduckgo (default), wikipedia, openlibrary, youtube or imdb.<br/>
--template ADDRESS: any other site; the address must start with http:// or https:// and holds {q} where the search terms go.
Example: --template https://www.example.org/find?text={q}
