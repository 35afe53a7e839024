#!/usr/bin/env python3
"""Ignores being stopped (SIGTERM as a child, KeyboardInterrupt inside the program)
until the file named by MV_TEST_RELEASE_FILE exists, then ends. Once it ignores them it
creates the file named by MV_TEST_RUNNING_FILE, when that is set."""
import os
import signal
import time

release = os.environ["MV_TEST_RELEASE_FILE"]
try:
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
except ValueError:
    pass  # not the main thread: inside the program's interpreter
print("ignoring aborts until released", flush=True)
running = os.environ.get("MV_TEST_RUNNING_FILE")
while True:
    try:
        if running:
            open(running, "w").close()
        while not os.path.exists(release):
            time.sleep(0.02)
        break
    except KeyboardInterrupt:
        print("interruption ignored", flush=True)
