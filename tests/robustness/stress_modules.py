#!/usr/bin/env python3
"""Runs mirzel over modules that llvm-stress generates.

Usage: stress_modules.py [options] MIRZEL LLVM_STRESS WORK_DIR MODULES...

MODULES are SIZE:SEEDS entries, SEEDS a seed or a range FIRST-LAST, for
example 20:1-100 100:54. Every module is generated into WORK_DIR and analysed
once per option set (--options, repeatable; without it the default options
only), all runs in parallel. A run fails when mirzel does not end with status
0 within the time limit (of processor time, see limited_run), or leaves a
crash or sanitizer report. Prints one summary line; each failure goes to
standard error with its command line.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from limited_run import CLOCK_FACTOR, CRASH_MARKERS, run_limited  # noqa: E402


def parse_modules(entries):
    modules = []
    for entry in entries:
        size, _, seeds = entry.partition(":")
        first, _, last = seeds.partition("-")
        for seed in range(int(first), int(last or first) + 1):
            modules.append((int(size), seed))
    return modules


def generate(llvm_stress, work, size, seed):
    path = os.path.join(work, "stress-%d-%d.ll" % (size, seed))
    subprocess.run([llvm_stress, "-size=%d" % size, "-seed=%d" % seed, "-o", path],
                   check=True)
    return path


def excerpt(err):
    """The part of standard error that tells what went wrong: from the first
    line of a crash or sanitizer report on, else the end."""
    lines = err.splitlines()
    for index, line in enumerate(lines):
        if any(mark in line for mark in ("#0 ", "ERROR", "runtime error", "Assertion")):
            return "\n".join(lines[max(0, index - 2):index + 30])
    return "\n".join(lines[-30:])


def analyse(mirzel, module, options, limit):
    command = [mirzel] + options + [module]
    shown = " ".join(command)
    status, seconds, out, err = run_limited(command, limit)
    if status is None:
        return "%s: no answer within %d seconds on the clock" % (
            shown, CLOCK_FACTOR * limit), seconds
    if seconds >= limit:
        return "%s: more than %d seconds of processor time" % (shown, limit), seconds
    if status != 0:
        return "%s: exit status %d\n%s" % (shown, status, excerpt(err)), seconds
    for marker in CRASH_MARKERS:
        if marker in err or marker in out:
            return "%s: '%s' in the output\n%s" % (shown, marker, excerpt(err)), seconds
    return None, seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--options", action="append", default=None,
                        help="one option set, blank-separated")
    parser.add_argument("--time-limit", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("mirzel")
    parser.add_argument("llvm_stress")
    parser.add_argument("work")
    parser.add_argument("modules", nargs="+")
    args = parser.parse_args()
    option_sets = [o.split() for o in args.options] if args.options else [[]]

    os.makedirs(args.work, exist_ok=True)
    modules = parse_modules(args.modules)
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        paths = list(pool.map(lambda m: generate(args.llvm_stress, args.work, *m), modules))
        results = list(pool.map(lambda job: analyse(args.mirzel, job[0], job[1],
                                                    args.time_limit),
                                [(p, o) for p in paths for o in option_sets]))
    failures = [failure for failure, _ in results if failure]
    for failure in failures:
        print(failure, file=sys.stderr)
    slowest = max(seconds for _, seconds in results)
    print("stress: %d modules, %d runs, %d failed, slowest run %.1f s of processor time, "
          "%.0f s in all"
          % (len(modules), len(results), len(failures), slowest,
             time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
