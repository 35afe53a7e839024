#!/usr/bin/env python3
"""Prints a line and ends with exit code 1."""
import sys

print("going to fail")
sys.exit(1)
