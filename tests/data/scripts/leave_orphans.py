#!/usr/bin/env python3
"""Runs 200 shells that each leave a short sleep in the background (so it loses its
parent) and end with exit code 3, then a child that ends with exit code 3 through
subprocess.run and one through os.system; writes how many shells did not report 3 and
the two exit codes."""
import os
import subprocess
import sys

args = sys.argv[1:]
wrong = 0
for _ in range(200):
    if subprocess.run(["sh", "-c", "sleep 0.3 >/dev/null 2>&1 & exit 3"]).returncode != 3:
        wrong += 1
run = subprocess.run(["sh", "-c", "exit 3"]).returncode
system = os.waitstatus_to_exitcode(os.system("exit 3"))
with open(args[args.index("--outfile") + 1], "w", encoding="utf-8") as target:
    target.write("label=orphans|||url=http://127.0.0.1/orphans|||wrong=%d|||run=%d|||system=%d\n" % (wrong, run, system))
