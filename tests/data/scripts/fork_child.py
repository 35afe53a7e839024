#!/usr/bin/env python3
"""Forks; the child does nothing more and so ends with the script. The parent waits up
to five seconds for it (and stops it when it is still there) and writes how it ended."""
import os
import signal
import sys
import time

args = sys.argv[1:]
child = os.fork()
if child:
    status = None
    deadline = time.monotonic() + 5
    while status is None and time.monotonic() < deadline:
        pid, code = os.waitpid(child, os.WNOHANG)
        if pid == child:
            status = os.waitstatus_to_exitcode(code)
        else:
            time.sleep(0.02)
    if status is None:
        os.kill(child, signal.SIGKILL)
        os.waitpid(child, 0)
    with open(args[args.index("--outfile") + 1], "w", encoding="utf-8") as target:
        target.write("label=fork|||url=http://127.0.0.1/fork|||child=%s\n" % ("still running" if status is None else status))
