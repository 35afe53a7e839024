#!/usr/bin/env python3
"""Prints about 5 MB and ends with exit code 1."""
import sys

print("loud start")
line = "x" * 99
for _ in range(50000):
    print(line)
print("loud end")
sys.exit(1)
