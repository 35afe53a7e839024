#!/usr/bin/env python3
"""Starts 20 children that end with exit code 4 from threads that end before the
children do (16 from a thread pool, 4 from threads of their own), then waits for each
from the script's main thread; writes how many did not report 4."""
import concurrent.futures
import subprocess
import sys
import threading


def start():
    return subprocess.Popen(["sh", "-c", "sleep 1; exit 4"])


args = sys.argv[1:]
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    children = list(pool.map(lambda _: start(), range(16)))
started = []
threads = [threading.Thread(target=lambda: started.append(start())) for _ in range(4)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
children += started
wrong = sum(1 for child in children if child.wait() != 4)
with open(args[args.index("--outfile") + 1], "w", encoding="utf-8") as target:
    target.write("label=threads|||url=http://127.0.0.1/threads|||wrong=%d|||count=%d\n" % (wrong, len(children)))
