#!/usr/bin/env python3
"""Starts long sleeps and leaves them running: one as its own child, one in the
background of a shell that ends at once (so the sleep loses its parent), one in a
session of its own, and one that a shell in a session of its own leaves behind as it
ends. Writes their process ids to the file named by --pidfile, one a line, then waits
to be stopped."""
import os
import subprocess
import sys
import time


def background_of(command):
    """The process id of a sleep that the shell command leaves in the background."""
    return subprocess.run(command, stdout=subprocess.PIPE, check=True, text=True).stdout.strip()


args = sys.argv[1:]
pidfile = args[args.index("--pidfile") + 1]
child = subprocess.Popen(["sleep", "100000"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
orphan = background_of(["sh", "-c", "sleep 100000 >/dev/null 2>&1 & echo $!"])
own_session = subprocess.Popen(["sleep", "100000"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
escaped = background_of(["setsid", "sh", "-c", "sleep 100000 >/dev/null 2>&1 & echo $!"])
with open(pidfile + ".part", "w", encoding="ascii") as target:
    target.write("%d\n%s\n%d\n%s\n" % (child.pid, orphan, own_session.pid, escaped))
# Whole at once: the test reads the file as soon as it is there.
os.replace(pidfile + ".part", pidfile)
time.sleep(60)
