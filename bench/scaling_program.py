#!/usr/bin/env python3
"""A C function of K loops one after another, for the scaling table.

Usage: scaling_program.py SHAPE K

Every loop reads a global and an array and is followed by a call. SHAPE is
one of
  sequence  the K loops in a row;
  nested    each of the K loops holds an inner loop of its own;
  branches  a branch between each loop and the next, which calls on one
            side only, so that the paths through the function double with
            every loop.
The program goes to standard output.
"""

import sys

SHAPES = ("sequence", "nested", "branches")


def loop(shape, k):
    if shape == "nested":
        return ("  for (int i%d = 0; i%d < n; i%d++)\n"
                "    for (int j%d = 0; j%d < i%d; j%d++) s += a[j%d & 63] + g;\n"
                % ((k,) * 3 + (k,) * 5))
    return "  for (int i%d = 0; i%d < n; i%d++) s += a[i%d & 63] + g;\n" % ((k,) * 4)


def between(shape):
    if shape == "branches":
        return "  if (s > g) h(s); else s -= g;\n"
    return "  h(s);\n"


def program(shape, count):
    lines = ["int g; int a[64]; void h(int);\n", "int f(int n) { int s = 0;\n"]
    for k in range(count):
        lines.append(loop(shape, k))
        lines.append(between(shape))
    lines.append("  return s; }\n")
    return "".join(lines)


def main(argv):
    if len(argv) != 3 or argv[1] not in SHAPES or not argv[2].isdigit():
        sys.stderr.write("usage: scaling_program.py {%s} K\n" % "|".join(SHAPES))
        return 2
    sys.stdout.write(program(argv[1], int(argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
