#!/usr/bin/env python3
"""Runs a command within a limit of processor time.

Usage: within_time.py SECONDS COMMAND...

Prints the command's standard output. Fails (status 1, with the reason on
standard error) when the command takes SECONDS of processor time or more,
ends by a signal or with a status other than 0, or leaves a crash report
(see tests/tools/limited_run.py).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from limited_run import CLOCK_FACTOR, CRASH_MARKERS, run_limited  # noqa: E402


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    limit, command = int(argv[1]), argv[2:]
    status, seconds, out, err = run_limited(command, limit)
    sys.stdout.write(out)
    shown = " ".join(command)
    if status is None:
        failure = "no answer within %d seconds on the clock" % (CLOCK_FACTOR * limit)
    elif seconds >= limit:
        failure = "%.2f seconds of processor time, the limit is %d" % (seconds, limit)
    elif status != 0:
        failure = "exit status %d" % status
    else:
        failure = next(("crash report (%s)" % marker for marker in CRASH_MARKERS
                        if marker in out or marker in err), None)
    if failure:
        print("%s: %s\n%s" % (shown, failure, err[-3000:]), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
