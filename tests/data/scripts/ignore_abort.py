#!/usr/bin/env python3
"""Ignores being stopped: SIGTERM as a child, KeyboardInterrupt inside the program.
Ends by itself after a few seconds, so a test can see the program recover. Once it
ignores them it creates the file named by MV_TEST_RUNNING_FILE, when that is set."""
import os
import signal
import time


def say_running():
    running = os.environ.get("MV_TEST_RUNNING_FILE")
    if running:
        open(running, "w").close()


def wait_until(end):
    while True:
        try:
            say_running()
            while time.monotonic() < end:
                time.sleep(0.02)
            return
        except KeyboardInterrupt:
            print("interruption ignored", flush=True)


try:
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
except ValueError:
    pass  # not the main thread: inside the program's interpreter
print("ignoring aborts", flush=True)
wait_until(time.monotonic() + 4)
