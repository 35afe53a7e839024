#!/usr/bin/env python3
"""Uses its standard streams and working folder as a command-line script may."""
import io
import sys

args = sys.argv[1:]
outfile = args[args.index("--outfile") + 1]
sys.stdout.buffer.write("bytes through the buffer caf\u00e9\n".encode("utf-8"))
sys.stdout.flush()
print("encoding=" + sys.stdout.encoding.lower().replace("-", ""))
try:
    sys.stderr.fileno()
    print("fileno gives a descriptor")
except io.UnsupportedOperation:
    print("fileno unsupported")
with open("relative_habits.txt", "w", encoding="utf-8") as target:
    target.write("written relative\n")
with open(outfile, "w", encoding="utf-8") as target:
    target.write("label=habits|||url=http://127.0.0.1/h\n")
