// Preprocess: typed lines into a label and search terms.
@id=splitlabel
@label=Split label and search terms
@type=preprocess
@path=Input
@commandlineapp=%SCRIPTDIR%/mvq_split_label.py
@embeddable=true
@info=<b>Split label and search terms</b><br/>
Turns each typed line into one item. List numbering (1. or 2) or (3)) and bullets (- * + and the bullet sign) at the start of a line are dropped.
A line of the form <i>label | search terms</i> is split at the first separator: the text before it is shown as the label, the text after it is searched for.
A line without the separator is used for both. Lines that start with # or // are comments.<br/><br/>
<b>Options</b><br/>
--separator TEXT: the separator (default |). Example: --separator ::
