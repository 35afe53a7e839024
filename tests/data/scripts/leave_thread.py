#!/usr/bin/env python3
"""Leaves a thread running (not a daemon) until the file named by MV_TEST_RELEASE_FILE
exists, then fails."""
import os
import threading
import time

release = os.environ["MV_TEST_RELEASE_FILE"]


def hold():
    while not os.path.exists(release):
        time.sleep(0.05)


threading.Thread(target=hold, daemon=False).start()
raise ValueError("a thread is left running")
