#!/usr/bin/env python3
"""Prints a line (with a NUL byte in it, which costs only itself) and ends with exit
code 1."""
import sys

print("going to\0 fail")
sys.exit(1)
