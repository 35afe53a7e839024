// Search: Wikipedia articles through Wikipedia's REST search endpoint.
@id=wikipedia
@label=Wikipedia articles
@type=search
@path=Web
@commandlineapp=%SCRIPTDIR%/mvq_wikipedia.py
@startingargs=--cachedir "%CACHEDIR%" --cacheage "%CACHEAGE%"
@embeddable=true
@helpfile=../../Morvanta.html
@info=<b>Wikipedia articles</b><br/>
Asks Wikipedia's public search for every item and writes one result per article: its title, its address and a short excerpt.
Asks once per item, at most one request a second, and keeps every answer in the search cache for the cache age set in the options.
When Wikipedia asks to slow down, the script waits a little or stops with a message.<br/><br/>
<b>Options</b><br/>
--limit N: articles per item (default 5).<br/>
--lang CODE: the Wikipedia to ask (default en), for example --lang de.<br/>
--timeout SECONDS: how long to wait for one whole answer (default 10).<br/>
--interval SECONDS: the pause between two requests (default 1).<br/>
--maxwait SECONDS: the longest pause the script accepts when Wikipedia asks for one (default 20).<br/>
--endpoint ADDRESS and --pagebase ADDRESS: another search address and article address (http or https), for a mirror or a test server.
