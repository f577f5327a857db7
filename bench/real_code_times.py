#!/usr/bin/env python3
"""Processor time of mirzel on real C modules, one module at a time.

Usage: real_code_times.py MIRZEL WORK_DIR SOURCE... -- COMPILE_COMMAND...

Every SOURCE is a C file, or a folder whose C files (its subfolders' too)
are taken in the order of their paths. Each is compiled (COMPILE_COMMAND is
the compiler with its flags up to the input file) into WORK_DIR and analysed
by mirzel once in every mode of MODES, one run at a time, so that the runs
do not slow each other. Prints a table: per module and mode the processor
seconds and the peak resident memory of the run, "limit N s hit" for a run
ended after REAL_CODE_TIME_LIMIT processor seconds (default 60; or ten times
that on the clock), "exit N" for one that failed, and "does not compile".
A benchmark, not a test: the figures depend on the machine and its load.
Exits 0 whatever the runs did: a slow module is a figure, not a failure.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scaling_table import timed_run  # noqa: E402

MODES = (("default", []), ("-zEnableFunctions", ["-zEnableFunctions"]))


def sources(arguments):
    """Pairs of a C file and the name it is shown by: its path below the
    folder given, behind the folder's own name."""
    found = []
    for argument in arguments:
        argument = os.path.normpath(argument)
        if not os.path.isdir(argument):
            found.append((argument, os.path.basename(argument)))
            continue
        parent = os.path.dirname(argument)
        files = sorted(os.path.join(root, name) for root, _, names in os.walk(argument)
                       for name in names if name.endswith(".c"))
        found.extend((path, os.path.relpath(path, parent)) for path in files)
    return found


def cell(limit, seconds, processor, megabytes, status):
    if seconds is None:
        return "limit %g s hit" % limit
    if status != 0:
        return "exit %d" % status
    return "%.2f s, %.0f MB" % (processor, megabytes)


def main(argv):
    separator = argv.index("--")
    if separator < 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    mirzel, work = argv[1:3]
    listed = sources(argv[3:separator])
    compile_command = argv[separator + 1:]
    limit = float(os.environ.get("REAL_CODE_TIME_LIMIT", "60"))
    os.makedirs(work, exist_ok=True)
    print("real code: processor seconds and peak memory per module;"
          " limit %g processor seconds per run" % limit)
    print()
    print("| module | %s |" % " | ".join(name for name, _ in MODES))
    print("|---|%s" % ("---|" * len(MODES)))
    for path, name in listed:
        bitcode = os.path.join(work, name.replace(os.sep, "__")[:-2] + ".bc")
        result = subprocess.run(compile_command + [path, "-o", bitcode],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if result.returncode != 0:
            cells = ["does not compile"] * len(MODES)
        else:
            cells = [cell(limit, *timed_run([mirzel] + options + [bitcode], limit))
                     for _, options in MODES]
        print("| %s | %s |" % (name, " | ".join(cells)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
