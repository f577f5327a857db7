"""Runs a program under a limit on its processor time.

The test scripts run many analyses in parallel, often beside other tests; a
limit on the clock would then fail runs that only waited for a processor.
The limit is on the run's own processor time instead, and a run that takes
ten times as long on the clock (one that waits for something) is ended too.
CRASH_MARKERS are the texts by which the output of a run shows a crash.
"""

import os
import resource
import subprocess
import tempfile
import threading

CLOCK_FACTOR = 10
# Texts by which a run's output shows that the program crashed: LLVM's
# crash handler and fatal errors, an exception that escaped, a sanitizer's
# report and a failed assertion.
CRASH_MARKERS = ("Stack dump", "PLEASE submit a bug report", "LLVM ERROR",
                 "Unexpected unknown exception", "Sanitizer", "runtime error:",
                 "Assertion `")


def run_limited(command, limit, environment=None):
    """Runs command with limit seconds of processor time. Returns its exit
    status (negative: the signal; None: ended by the clock), its processor
    seconds, and its standard output and error as texts."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, stdout=out, stderr=err, env=environment)
        # The kernel's signal comes at twice the limit: whatever the run does
        # then, it has clearly taken too long.
        resource.prlimit(process.pid, resource.RLIMIT_CPU, (2 * limit, 2 * limit + 1))
        ended_by_clock = []

        def end():
            ended_by_clock.append(True)
            process.kill()

        clock = threading.Timer(CLOCK_FACTOR * limit, end)
        clock.start()
        # wait4 gives this run's own processor time; other runs of the
        # caller are children of the same process.
        _, status, usage = os.wait4(process.pid, 0)
        clock.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        texts = []
        for stream in (out, err):
            stream.seek(0)
            texts.append(stream.read().decode(errors="replace"))
    if ended_by_clock:
        return None, CLOCK_FACTOR * limit, texts[0], texts[1]
    return process.returncode, usage.ru_utime + usage.ru_stime, texts[0], texts[1]
