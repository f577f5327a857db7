#!/usr/bin/env python3
"""Soundness of the printed bounds over the benchmark corpus: no run of a
corpus program loops more often than mirzel's bounds for it say.

Usage: check_corpus.py [--method NAME] [--mode MODE] [--own] [--runs N]
                       [--every K] [--jobs J] [--time-limit S]
                       [--set FIELD=VALUE]...
                       MIRZEL MIRZEL_COUNT CLANG CORPUS_DIR WORK_DIR

NAME and MODE select the bound method and the mode, and --own switches the
method's fallbacks to other methods off, as in check_bounds.py (MIRZEL is
the mirzel-test executable for a method other than the default). Every C program under CORPUS_DIR (every K-th one, in name order,
with --every) is compiled to bitcode and analysed by MIRZEL with
-zPrintFunctionBound, within S seconds of processor time (10 by default).
Each function for which it prints a bound runs N times (300 by default)
natively through MIRZEL_COUNT (see counted_runs.py), on seeded random
arguments, while the calls of functions without a body return seeded
random values, for a run either one value throughout or a new one at each
call. Every printed loop bound and total is checked against the counts of
each run (whole-function mode) or of each entry into a loop nest (per loop
nest), as check_bounds.py does. Each --set gives MIRZEL a configuration
field's value (as check_generated.py's --set; the summary names them). A
function printed without loops that the index does not list (its loops
folded away before the analysis) is checked at a count of 0. A run that stops inside a loop (at the cap
of 100000 returns to one header) counts that loop as far as it got, which
exceeds every bound below it.

The excesses listed in KNOWN_EXCESSES for the run are reported and not
failed; a listed one that no run shows any longer fails the test, so that
the list is pruned as the faults are mended. Any other excess fails, as do
a failed analysis (crash, time-out), a printed loop that the index does not
know, an unreadable bound, a native program that does not end, a counted
run that crashes where the plain build of the program does not, and a run
set that checks nothing. A printed bound that no run evaluated (it names a
value the runs do not know, or its assumptions never held) is noted. Status
77 tells CTest that there is no corpus.

J processes (4 by default, at most the cores) share the work: each program
is compiled, analysed and built by one of them, then its runs go out in
batches of a few dozen, each to whichever process is free, so that one
program with long runs does not hold the rest up. The findings of each
program print as it is done, in the order of the programs, and only the
counts are kept for the summary.
"""

import collections
import multiprocessing
import os
import queue
import random
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bound_methods import (OWN_ARGUMENTS, parse_setting, setting_arguments,  # noqa: E402
                           settings_text)
from check_bounds import METHODS, MODES, run_name  # noqa: E402
from counted_runs import (PAST_LIMIT, CountedProgram, Tally, argument_inputs,  # noqa: E402
                          build_runtime, check_loopless, check_runs, crash_failures,
                          extreme_variables, function_checks, input_cells, input_names,
                          kinds_text, loopless_checks, nest_checks, run_build, unevaluated)
import input_grid  # noqa: E402
from limited_run import run_limited  # noqa: E402
from report_text import BadReport, parse_report  # noqa: E402

NO_CORPUS = 77
RUNS = 300
TIME_LIMIT_SECONDS = 10
COMPILE = ["-O0", "-g", "-fno-discard-value-names", "-Xclang", "-disable-O0-optnone",
           "-emit-llvm", "-c"]
# Ranges of the arguments, one chosen per run; a third of the arguments are
# near zero, where loops change their course.
RANGES = [(-3, 3), (-5, 10), (-10, 20), (-20, 20)]
NEAR_ZERO = (-2, 2)
# Runs started, read and checked together.
RUNS_AT_A_TIME = 50

def excesses(*entries):
    """(program, function, loop or total...) entries as a set of (program,
    function, loop or total)."""
    return {(program, function, what) for program, function, *whats in entries for what in whats}


# Excesses that today's mirzel shows, per run (method, and mode where it is
# not the method's usual one): entries of (program path under the corpus,
# function, loops and totals that runs exceed), each an open fault of the
# analyser. None is open today.
KNOWN_EXCESSES = {
    "default": excesses(),
    "default/nest": excesses(),
    "dataflow": excesses(),
    "update-chain": excesses(),
    "update-chain/function": excesses(),
    "dataflow/own": excesses(),
    "update-chain/own": excesses(),
}


class Outcome:
    """What the check of one program found."""

    def __init__(self, program):
        self.program = program
        self.tally = Tally()
        self.failures = []
        self.bounded = False
        self.statuses = {}
        # (function, what, bound, reason, names, kind of the reason) of the
        # printed bounds no run evaluated.
        self.unevaluated = []


def random_inputs(generator, indexed):
    """The arguments of one run and the writes into the memory behind its
    pointers (see counted_runs.argument_inputs): every integer cell of the
    inputs, a structure's fields and the memory a pointer points to too,
    drawn from one of the ranges (an unsigned one not below 0)."""
    run_range = generator.choice(RANGES)

    def draw(unsigned):
        low, high = NEAR_ZERO if generator.randrange(3) == 0 else run_range
        return generator.randint(0 if unsigned else low, high)
    values = {}
    for name in input_names(indexed):
        cells = input_cells(indexed, name)
        values[name] = [draw(unsigned) for _, _, _, unsigned in cells] if cells else draw(False)
    return argument_inputs(indexed, values)


def grid_points(indexed):
    """The points of every combination of a few small and larger values
    (input_grid) over the function's parameters: one value for all the
    cells of a structure or of the memory behind a pointer, none below 0
    for unsigned cells."""
    inputs = []
    for name in input_names(indexed):
        unsigned = any(cell[3] for cell in input_cells(indexed, name))
        inputs.append((name, [v for v in input_grid.VALUES if v >= 0 or not unsigned]))
    return input_grid.grid(inputs)


def prepare_program(options, runtime, relative):
    """The first part of a program's check: compiled, analysed and built
    for counting. An Outcome, and the Plan of its runs, or None where
    nothing is left to run."""
    outcome = Outcome(relative)
    method, mode = options["method"], options["mode"]
    stem = os.path.join(options["work"], relative.replace(os.sep, "__"))
    bitcode = stem + ".bc"
    try:
        source = os.path.join(options["corpus"], relative)
        run_build([options["clang"]] + COMPILE + [source, "-o", bitcode], [source], [bitcode])
    except RuntimeError as error:
        outcome.failures.append("does not compile: %s" % error)
        return outcome, None
    status, seconds, output, errors = run_limited(
        [options["mirzel"]] + METHODS[method]["arguments"] +
        (OWN_ARGUMENTS if options["own"] else []) + MODES[mode] +
        setting_arguments(options["settings"]) + ["-zPrintFunctionBound", bitcode],
        options["time_limit"])
    if status != 0 or seconds >= options["time_limit"]:
        outcome.failures.append("mirzel ended with status %s after %.1f s:\n%s" % (
            status, seconds, errors[-2000:]))
        return outcome, None
    with open(stem + ".out", "w") as handle:
        handle.write(output)
    try:
        printed = parse_report(output)
    except BadReport as error:
        outcome.failures.append(str(error))
        return outcome, None
    bounded = {name: function for name, function in printed.items() if function.bounded()}
    if not bounded:
        return outcome, None
    outcome.bounded = True
    try:
        program = CountedProgram(options["counter"], options["clang"], runtime, bitcode, stem,
                                 extreme_variables(output))
    except (RuntimeError, OSError) as error:
        outcome.failures.append("no counted build: %s" % error)
        return outcome, None

    checks = {}
    requests = []
    for name, function in sorted(bounded.items()):
        indexed = program.by_name.get(name)
        loopless = loopless_checks(function) if indexed is None else None
        if loopless is not None:
            checks[name] = {None: loopless[0]} if mode == "nest" else loopless[0]
            outcome.failures.extend("%s: %s" % (name, p) for p in loopless[1])
            check_loopless(name, loopless[0], METHODS[method]["counts_returns"], outcome.tally)
            continue
        if indexed is None or not indexed["callable"]:
            outcome.failures.append("%s: not in the index, or not callable" % name)
            continue
        if mode == "nest":
            checks[name], problems = nest_checks(function, indexed)
        else:
            checks[name], problems = function_checks(function, indexed)
        outcome.failures.extend("%s: %s" % (name, p) for p in problems)
        generator = random.Random(zlib.crc32(("%s:%s" % (relative, name)).encode()))
        for _ in range(options["runs"]):
            seed = generator.getrandbits(48)
            arguments, writes = random_inputs(generator, indexed)
            requests.append((indexed["number"], seed, arguments, {}, writes))
        for point in grid_points(indexed):
            arguments, writes = argument_inputs(indexed, point)
            requests.append((indexed["number"], generator.getrandbits(48), arguments, {}, writes))
    return outcome, Plan(program, checks, requests)


class Plan:
    """The runs of one program, checked RUNS_AT_A_TIME at a time: each
    batch in a process of its own, so that one program's runs spread over
    the pool."""

    def __init__(self, program, checks, requests):
        self.program = program
        self.checks = checks
        self.requests = requests

    def batches(self):
        return [self.requests[k:k + RUNS_AT_A_TIME]
                for k in range(0, len(self.requests), RUNS_AT_A_TIME)]


class BatchResult:
    """What one batch of runs found; stopped: the runs could not be made,
    and the program's later batches count for nothing, as they would not
    have run one after another."""

    def __init__(self):
        self.tally = Tally()
        self.statuses = {}
        self.failures = []
        self.stopped = False


def check_batch(options, program, checks, requests):
    """Runs and checks one batch of requests; the runs are let go before
    the result returns: a run whose loop reaches the cap may record a
    great many activations."""
    result = BatchResult()
    try:
        runs = program.run(requests)
    except (RuntimeError, OSError) as error:
        result.failures.append("the counted runs failed: %s" % error)
        result.stopped = True
        return result
    for run in runs:
        kinds = [run.status.split()[0]] + [PAST_LIMIT] * bool(run.dropped)
        for kind in kinds:
            result.statuses[kind] = result.statuses.get(kind, 0) + 1
    result.failures.extend(crash_failures(program, requests, runs))
    check_runs(program, checks, runs, options["mode"] == "nest",
               METHODS[options["method"]]["counts_returns"], result.tally)
    return result


def finish_program(options, outcome, checks, results):
    """The outcome with its batches' results added in the order of the
    batches, up to the first that stopped, as one run after another would
    have found them."""
    for result in results:
        for kind, count in result.statuses.items():
            outcome.statuses[kind] = outcome.statuses.get(kind, 0) + count
        outcome.failures.extend(result.failures)
        outcome.tally.merge(result.tally)
        if result.stopped:
            return outcome
    if checks is not None:
        outcome.unevaluated = unevaluated(checks, options["mode"] == "nest", outcome.tally)
    return outcome


class _Program:
    """A program in the pool's hands: its outcome once prepared, and the
    results of its batches as they come."""

    def __init__(self):
        self.outcome = None
        self.checks = None
        self.results = []
        self.waiting = 0
        self.done = False


def check_programs(options, runtime, programs):
    """The Outcome of each program, in their order, each as soon as it and
    those before it are done. Each program is prepared by a process of the
    pool, then its batches of runs go to the pool one by one; at most a few
    programs per process are in progress at once, so that what is held
    stays bounded by them, not by the set."""
    results = queue.Queue()
    in_progress = min(len(programs), 2 * options["jobs"])
    states = {}
    printed = 0
    started = 0

    def on_error(number, error):
        results.put((number, None, error))

    def start(pool, number):
        states[number] = _Program()
        pool.apply_async(prepare_program, (options, runtime, programs[number]),
                         callback=lambda prepared: results.put((number, None, prepared)),
                         error_callback=lambda error: on_error(number, error))

    with multiprocessing.Pool(options["jobs"]) as pool:
        while started < in_progress:
            start(pool, started)
            started += 1
        while printed < len(programs):
            number, batch, answer = results.get()
            if isinstance(answer, BaseException):
                raise answer
            state = states[number]
            if batch is None:
                state.outcome, plan = answer
                if plan is not None:
                    state.checks = plan.checks
                    batches = plan.batches()
                    state.results = [None] * len(batches)
                    state.waiting = len(batches)
                    for k, requests in enumerate(batches):
                        pool.apply_async(
                            check_batch, (options, plan.program, plan.checks, requests),
                            callback=lambda result, n=number, k=k: results.put((n, k, result)),
                            error_callback=lambda error, n=number: on_error(n, error))
            else:
                state.results[batch] = answer
                state.waiting -= 1
            if state.waiting:
                continue
            finish_program(options, state.outcome, state.checks, state.results)
            state.done = True
            state.checks = state.results = None
            # A finished program makes room for the next one.
            if started < len(programs):
                start(pool, started)
                started += 1
            while printed < len(programs) and printed in states and states[printed].done:
                yield states.pop(printed).outcome
                printed += 1


def parse_arguments(argv):
    options = {"method": "default", "mode": None, "own": False, "runs": RUNS, "every": 1,
               "jobs": min(4, os.cpu_count() or 1), "time_limit": TIME_LIMIT_SECONDS,
               "settings": []}
    flags = {"--method": ("method", str), "--mode": ("mode", str), "--runs": ("runs", int),
             "--every": ("every", int), "--jobs": ("jobs", int),
             "--time-limit": ("time_limit", int), "--set": ("settings", parse_setting)}
    while len(argv) > 1 and argv[1] == "--own" or len(argv) > 2 and argv[1] in flags:
        if argv[1] == "--own":
            options["own"] = True
            argv = argv[:1] + argv[2:]
            continue
        key, kind = flags[argv[1]]
        if key == "settings":
            options[key].append(kind(argv[2]))
        else:
            options[key] = kind(argv[2])
        argv = argv[:1] + argv[3:]
    if (len(argv) != 6 or options["method"] not in METHODS or None in options["settings"] or
            options["mode"] not in (None,) + tuple(MODES)):
        return None
    options["mode"] = options["mode"] or METHODS[options["method"]]["mode"]
    (options["mirzel"], options["counter"], options["clang"], options["corpus"],
     options["work"]) = argv[1:]
    return options


def main(argv):
    options = parse_arguments(argv)
    if options is None:
        print(__doc__, file=sys.stderr)
        return 2
    name = run_name(options["method"], options["mode"], options["own"])
    if not os.path.isdir(options["corpus"]):
        print("no corpus at %s" % options["corpus"])
        return NO_CORPUS
    programs = sorted(os.path.relpath(os.path.join(root, file), options["corpus"])
                      for root, _, files in os.walk(options["corpus"])
                      for file in files if file.endswith(".c"))[::options["every"]]
    os.makedirs(options["work"], exist_ok=True)
    runtime = build_runtime(options["clang"], options["work"])
    known = KNOWN_EXCESSES.get(name, set())
    failures = 0
    found = set()
    checked_programs = checked_loops = checked_totals = evaluations = bounded = 0
    statuses = {}
    notes = 0
    kinds = collections.Counter()
    # In the order of the programs, each as soon as it and those before it
    # are done; only the counts are kept.
    for outcome in check_programs(options, runtime, programs):
        lines = []
        tally = outcome.tally
        evaluations += tally.evaluations
        bounded += outcome.bounded
        checked_programs += bool(tally.evaluated)
        checked_totals += sum(what.startswith("total") for _, what in tally.evaluated)
        checked_loops += sum(not what.startswith("total") for _, what in tally.evaluated)
        for kind, count in outcome.statuses.items():
            statuses[kind] = statuses.get(kind, 0) + count
        for item in outcome.unevaluated:
            lines.append("note: %s: %s, %s: the bound %s was not evaluated (%s)" % (
                (outcome.program,) + item[:4]))
            kinds[item[5]] += 1
        notes += len(outcome.unevaluated)
        failed = ["%s: %s" % (outcome.program, f) for f in outcome.failures]
        for (function, what), points in tally.excesses.items():
            key = (outcome.program, function, what)
            found.add(key)
            count = tally.excess_points[(function, what)]
            line = "%s: %s, %s (%d point%s)" % (outcome.program, function,
                                                points[0].describe(), count,
                                                "" if count == 1 else "s")
            if key in known:
                lines.append("known excess: " + line)
            else:
                failed.append(line)
        lines.extend("FAILED: " + failure for failure in failed)
        failures += len(failed)
        if lines:
            print("\n".join(lines), flush=True)
    for program, function, what in sorted(known - found):
        if program in programs:
            print("FAILED: %s: %s, %s stays within its bound now: take it out of "
                  "KNOWN_EXCESSES[%r]" % (program, function, what, name))
            failures += 1
    print("corpus soundness (%s%s): %d programs, %d with bounds, %d checked: %d loop bounds and "
          "%d totals at %d points, %d bounds not evaluated%s; runs: %s; %d failures" % (
              name, settings_text(options["settings"]),
              len(programs), bounded, checked_programs,
              checked_loops, checked_totals, evaluations, notes,
              " (%s)" % kinds_text(kinds) if kinds else "",
              ", ".join("%d %s" % (c, k) for k, c in sorted(statuses.items())) or "none",
              failures))
    if not evaluations:
        print("FAILED: no bound was checked")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
