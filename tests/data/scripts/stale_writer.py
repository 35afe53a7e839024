#!/usr/bin/env python3
"""Ignores being stopped (SIGTERM as a child, KeyboardInterrupt inside the program) and
keeps writing a stale result into its output file, every millisecond for eight seconds;
a run that reads the file after it was given up on must not take that for its own.
Once it ignores them it creates the file named by MV_TEST_RUNNING_FILE, when that is set."""
import os
import signal
import sys
import time

args = sys.argv[1:]
outfile = args[args.index("--outfile") + 1]
try:
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
except ValueError:
    pass  # not the main thread: inside the program's interpreter
end = time.monotonic() + 8
while time.monotonic() < end:
    try:
        if os.environ.get("MV_TEST_RUNNING_FILE"):
            open(os.environ["MV_TEST_RUNNING_FILE"], "w").close()
        while time.monotonic() < end:
            with open(outfile, "w", encoding="utf-8") as target:
                target.write("label=Stale|||url=http://stale.example/|||linktitle=Stale result\n")
            time.sleep(0.001)
    except KeyboardInterrupt:
        pass
