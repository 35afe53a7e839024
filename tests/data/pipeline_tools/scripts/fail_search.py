#!/usr/bin/env python3
"""Search that always fails."""
import sys

print("the search site could not be reached")
sys.exit(3)
