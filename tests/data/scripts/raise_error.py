#!/usr/bin/env python3
"""Prints a line, then raises."""
print("before raise")
raise ValueError("boom from script")
