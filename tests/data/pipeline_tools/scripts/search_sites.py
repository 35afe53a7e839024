#!/usr/bin/env python3
"""Search: three results per item from the site named by --site, one of them at an
address every site shares (written in capitals with --upper), plus a comment line
and a line without a key. --sleep waits first, once it has created the file named by
MV_TEST_RUNNING_FILE when that is set; --nul puts a NUL byte into the title."""
import os
import sys
import time

args = sys.argv[1:]


def value(name, default=""):
    return args[args.index(name) + 1] if name in args else default


site = value("--site")
label = value("--label")
search = value("--search")
if "--sleep" in args and os.environ.get("MV_TEST_RUNNING_FILE"):
    open(os.environ["MV_TEST_RUNNING_FILE"], "w").close()
time.sleep(float(value("--sleep", "0")))
slug = search.replace(" ", "-").lower()
shared = "http://shared.example/" + slug
if "--upper" in args:
    shared = shared.upper()
title = "%s on %s" % (label, site) + ("\0hidden" if "--nul" in args else "")
with open(value("--outfile"), "w", encoding="utf-8") as target:
    target.write("# results from %s\n" % site)
    target.write("label=%s|||url=http://%s.example/%s|||linktitle=%s|||score=50\n" % (label, site, slug, title))
    target.write("label=%s|||url=%s|||linktitle=Shared by %s\n" % (label, shared, site))
    target.write("excerpthtml=<b>no key from %s</b>\n" % site)
