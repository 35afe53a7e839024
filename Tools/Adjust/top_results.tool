// Postprocess: the best results of every item.
@id=topresults
@label=Keep the best results per item
@type=postprocess
@path=Adjust
@commandlineapp=%SCRIPTDIR%/mvq_top_results.py
@embeddable=true
@info=<b>Keep the best results per item</b><br/>
Keeps the results of every item with the highest scores and drops the others. Of equal scores the earlier result is kept.<br/><br/>
<b>Options</b><br/>
--count N: results kept per item (default 3).
