#!/usr/bin/env python3
"""Starts two long sleeps and leaves them running: one as its own child, one in the
background of a shell that ends at once (so the sleep loses its parent). Writes both
process ids to the file named by --pidfile, one a line, then waits to be stopped."""
import os
import subprocess
import sys
import time

args = sys.argv[1:]
pidfile = args[args.index("--pidfile") + 1]
child = subprocess.Popen(["sleep", "100000"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
orphan = subprocess.run(["sh", "-c", "sleep 100000 >/dev/null 2>&1 & echo $!"], stdout=subprocess.PIPE,
                        check=True, text=True).stdout.strip()
with open(pidfile + ".part", "w", encoding="ascii") as target:
    target.write("%d\n%s\n" % (child.pid, orphan))
# Whole at once: the test reads the file as soon as it is there.
os.replace(pidfile + ".part", pidfile)
time.sleep(60)
