#!/usr/bin/env python3
"""Ignores being stopped: SIGTERM as a child, KeyboardInterrupt inside the program.
Ends by itself after a few seconds, so a test can see the program recover."""
import signal
import time


def wait_until(end):
    while True:
        try:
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
