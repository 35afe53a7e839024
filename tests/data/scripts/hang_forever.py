#!/usr/bin/env python3
"""Never ends by itself."""
import time

print("hanging", flush=True)
while True:
    time.sleep(0.02)
