#!/usr/bin/env python3
"""Search: lacks the run bit, so it cannot be started as a program of its own."""
