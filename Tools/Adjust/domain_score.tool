// Postprocess: scores raised or lowered by the result's domain.
@id=domainscore
@label=Score by domain
@type=postprocess
@path=Adjust
@commandlineapp=%SCRIPTDIR%/mvq_domain_score.py
@embeddable=true
@info=<b>Score by domain</b><br/>
Adds an amount to the score of every result whose address lies in a domain (the domain itself or any of its sub-domains).<br/><br/>
<b>Options</b><br/>
--adjust DOMAIN=AMOUNT, once per domain. Example: --adjust wikipedia.org=+50 --adjust example.com=-100
