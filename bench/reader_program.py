#!/usr/bin/env python3
"""A record reader whose every byte comes through a refilling read macro.

Usage: reader_program.py K

Each read branches twice (refill when the buffer is dry, then take a byte
or meet the end), so the ways through one pass of the loop multiply with
every read. The first function's loop reads K bytes per pass and stops at
the end of input or at a record that does not start with the marker; the
second's reads K bytes per pass up to a limit of bytes. The program goes
to standard output.
"""

import sys

HEADER = """unsigned fill_input(const unsigned char **at);

#define PULL() (avail ? 0 : (avail = fill_input(&at)), \\
                byte = avail ? (avail--, (int)(*at++)) : -1)

int count_marked_records(void) {
  unsigned avail = 0;
  int byte, records = 0;
  const unsigned char *at = 0;
  for (;;) {
    if (PULL() == -1)
      break;
    if (byte != 0x1f)
      break;
"""

FOOTER = """    if (byte == -1)
      break;
    records++;
  }
  return records;
}
"""

# The same reader with a byte counter: the loop ends after `limit` bytes.
WITHIN = """
int count_records_within(int limit) {
  unsigned avail = 0;
  int byte, records = 0, seen = 0;
  const unsigned char *at = 0;
  if (limit < 0 || limit > 4096)
    return 0;
  while (seen + %(reads)d <= limit) {
    if (PULL() == -1)
      break;
%(middle)s    seen += %(reads)d;
    records++;
  }
  return records;
}
"""


def program(reads):
    rest = " ".join(["PULL();"] * (reads - 1))
    middle = "    %s\n" % rest if rest else ""
    return HEADER + middle + FOOTER + WITHIN % {"reads": reads, "middle": middle}


def main(argv):
    if len(argv) != 2 or not argv[1].isdigit() or int(argv[1]) < 1:
        sys.stderr.write("usage: reader_program.py K (K >= 1)\n")
        return 2
    sys.stdout.write(program(int(argv[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
