#!/usr/bin/env python3
"""Never ends by itself. Creates the file named by MV_TEST_RUNNING_FILE, when that is
set, as it begins to hang."""
import os
import time

print("hanging", flush=True)
if os.environ.get("MV_TEST_RUNNING_FILE"):
    open(os.environ["MV_TEST_RUNNING_FILE"], "w").close()
while True:
    time.sleep(0.02)
