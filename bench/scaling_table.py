#!/usr/bin/env python3
"""Time and peak memory of mirzel as the programs grow.

Usage: scaling_table.py MIRZEL WORK_DIR -- COMPILE_COMMAND...

For every shape of scaling_program.py and every K of COUNTS, generates the
program, compiles it (COMPILE_COMMAND is the compiler with its flags up to
the input file) into WORK_DIR and runs mirzel on it, one run at a time,
over whole functions (-zPrintFunctionBound) and per loop nest
(-zExpressBoundsAtSCCHeader). Prints one table per shape: the seconds on the
clock, the processor seconds and the peak resident memory of each run,
"timeout" for a run ended after SCALING_TIME_LIMIT processor seconds
(default 60; or ten times that on the clock), "exit N" for one that failed.
A benchmark, not a test: the figures depend on the machine and its load; on
a busy machine the processor seconds are the steadier.
"""

import os
import resource
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scaling_program import SHAPES, program  # noqa: E402

COUNTS = (25, 50, 100, 200)
# A run that waits this many times its processor limit on the clock is
# ended too.
CLOCK_FACTOR = 10
MODES = (("whole function", ["-zPrintFunctionBound"]),
         ("per loop nest", ["-zExpressBoundsAtSCCHeader"]))


def timed_run(command, limit):
    """Runs command with its output discarded, under a limit of limit
    processor seconds: the seconds on the clock (None when the run was ended
    by the limit), the processor seconds, the peak resident memory in MB and
    the exit status."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    resource.prlimit(process.pid, resource.RLIMIT_CPU, (int(limit), int(limit) + 1))
    ended = []

    def end():
        ended.append(True)
        process.kill()

    clock = threading.Timer(CLOCK_FACTOR * limit, end)
    clock.start()
    # wait4 gives this run's own figures, which getrusage of the children
    # would merge with the earlier runs'.
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - started
    clock.cancel()
    status = os.waitstatus_to_exitcode(status)
    # The kernel signals at the limit, and ends the run a second later if
    # a handler (LLVM's) caught the first signal.
    if ended or status in (-signal.SIGXCPU, -signal.SIGKILL):
        seconds = None
    return seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, status


def cell(seconds, processor, megabytes, status):
    if seconds is None:
        return "timeout"
    if status != 0:
        return "exit %d" % status
    return "%.2f s (cpu %.2f s), %.0f MB" % (seconds, processor, megabytes)


def compile_shape(compile_command, work, shape, count):
    source = os.path.join(work, "%s-%d.c" % (shape, count))
    bitcode = source[:-2] + ".bc"
    with open(source, "w") as handle:
        handle.write(program(shape, count))
    subprocess.run(compile_command + [source, "-o", bitcode], check=True)
    return bitcode


def main(argv):
    separator = argv.index("--")
    mirzel, work = argv[1:separator]
    compile_command = argv[separator + 1:]
    limit = float(os.environ.get("SCALING_TIME_LIMIT", "60"))
    os.makedirs(work, exist_ok=True)
    print("scaling: K loops in sequence, each reading a global and an array;"
          " limit %g processor seconds per run" % limit)
    for shape in SHAPES:
        print()
        print("| %s | K | %s |" % (shape, " | ".join(name for name, _ in MODES)))
        print("|---|---|%s" % ("---|" * len(MODES)))
        for count in COUNTS:
            bitcode = compile_shape(compile_command, work, shape, count)
            cells = [cell(*timed_run([mirzel] + options + [bitcode], limit))
                     for _, options in MODES]
            print("| | %d | %s |" % (count, " | ".join(cells)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
