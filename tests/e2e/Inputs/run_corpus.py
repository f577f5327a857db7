#!/usr/bin/env python3
"""Runs mirzel over every C program of a corpus directory.

Usage: run_corpus.py [--slowest N] [--arguments ARGS] [--time-limit S] MIRZEL CORPUS_DIR WORK_DIR -- COMPILE_COMMAND...

COMPILE_COMMAND is the compiler with its flags up to the input file; the
script appends the source and "-o" with the bitcode file. Programs are
compiled (once for all runs that share MIRZEL_BUILD_CACHE, see
tests/tools/build_cache.py) and analysed in parallel. Every program must compile, and mirzel must
end with status 0 within the time limit (of processor time, see
tests/tools/limited_run.py; 10 seconds unless --time-limit says otherwise),
without a crash report. Prints one
summary line; the failures go to standard error. With --slowest N it also
prints the total analysis time and the N slowest programs. ARGS (one word,
split like a shell line) go to mirzel before the bitcode file, for instance
the configuration fields that mirzel-test sets to select a bound method.
"""

import concurrent.futures
import os
import shlex
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from build_cache import run_build  # noqa: E402
from limited_run import CLOCK_FACTOR, CRASH_MARKERS, run_limited  # noqa: E402

TIME_LIMIT_SECONDS = 10


def run_one(mirzel, compile_command, corpus, work, relative, times,
            limit=TIME_LIMIT_SECONDS):
    """mirzel is the command up to the bitcode file."""
    source = os.path.join(corpus, relative)
    bitcode = os.path.join(work, relative.replace(os.sep, "__") + ".bc")
    try:
        run_build(compile_command + [source, "-o", bitcode], [source], [bitcode])
    except RuntimeError as error:
        return "%s: does not compile:\n%s" % (relative, error)
    started = time.monotonic()
    status, seconds, stdout, stderr = run_limited(mirzel + [bitcode], limit)
    if status is None:
        return "%s: no answer within %d seconds on the clock" % (
            relative, CLOCK_FACTOR * limit)
    if seconds >= limit:
        return "%s: more than %d seconds of processor time" % (relative, limit)
    times[relative] = time.monotonic() - started
    if status != 0:
        return "%s: exit status %d\n%s" % (relative, status, stderr)
    for marker in CRASH_MARKERS:
        if marker in stderr or marker in stdout:
            return "%s: '%s' in the output\n%s" % (relative, marker, stderr)
    return None


def main(argv):
    slowest = 0
    arguments = []
    limit = TIME_LIMIT_SECONDS
    while len(argv) > 2 and argv[1] in ("--slowest", "--arguments", "--time-limit"):
        if argv[1] == "--slowest":
            slowest = int(argv[2])
        elif argv[1] == "--time-limit":
            limit = int(argv[2])
        else:
            arguments = shlex.split(argv[2])
        argv = argv[:1] + argv[3:]
    separator = argv.index("--")
    mirzel, corpus, work = argv[1:separator]
    mirzel = [mirzel] + arguments
    compile_command = argv[separator + 1:]
    os.makedirs(work, exist_ok=True)
    programs = sorted(os.path.relpath(os.path.join(root, name), corpus)
                      for root, _, names in os.walk(corpus)
                      for name in names if name.endswith(".c"))
    if not programs:
        print("no programs in %s" % corpus, file=sys.stderr)
        return 1
    times = {}
    # Timing runs one program at a time so that the figures are not skewed.
    workers = 1 if slowest else (os.cpu_count() or 4)
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        failures = [f for f in pool.map(lambda p: run_one(mirzel, compile_command, corpus,
                                                          work, p, times, limit), programs) if f]
    for failure in failures:
        print(failure, file=sys.stderr)
    print("corpus: %d programs, %d failed" % (len(programs), len(failures)))
    if slowest:
        print("total analysis time: %.2f s" % sum(times.values()))
        for name, seconds in sorted(times.items(), key=lambda item: -item[1])[:slowest]:
            print("%8.3f s  %s" % (seconds, name))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
