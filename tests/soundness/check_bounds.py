#!/usr/bin/env python3
"""Soundness of the printed bounds: no run of a fixture loops more often
than mirzel's bound for it says.

Usage: check_bounds.py [--method NAME] [--mode MODE]... MIRZEL MIRZEL_COUNT CLANG WORK_DIR

NAME selects the bound method (see METHODS; "default" when not given) and
with it the extra arguments given to MIRZEL; each MODE, "function" (whole
function) or "nest" (per loop nest, -zExpressBoundsAtSCCHeader), is checked
in turn, by default only the method's usual mode. The run is named after the method, with "/" and
the mode when that is not the usual one ("update-chain/function"); the
table's expectations and the known-unsound functions go by that name.
Methods other than the default are selected through configuration fields,
so MIRZEL is then the mirzel-test executable.

Each fixture file of fixtures/ is compiled to bitcode for mirzel (run with
-zPrintFunctionBound, so that it prints each loop's bound and the totals)
and, through MIRZEL_COUNT, to a native program that counts the returns to
every loop's header (see counted_runs.py). That program runs the function
of each table entry at every point of its grid. At every point the count of
each loop must stay within its bound, and the counts of all loops within
the function's total (per loop nest: of each entry into a nest, within its
bounds and total over the values on that entry), all evaluated at the
values of the point. A failure line of mirzel (no bound) checks nothing:
failing is sound. A point where a printed assumption is false is passed
over. A bound that cannot be evaluated (it names something without a value)
fails the test for a function that the run is expected to bound, and is
noted otherwise.
"""

import itertools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import bound_methods  # noqa: E402
from counted_runs import (CountedProgram, Tally, build_runtime, check_runs,  # noqa: E402
                          function_checks, nest_checks, run_command)
from report_text import BadReport, parse_report  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def span(low, high):
    return list(range(low, high + 1))


SMALL = span(-2, 9)
PAIR = span(-1, 6)

# Bound methods: the extra arguments that select each and its usual mode
# (tests/tools/bound-methods.txt), and how its bounds read. The update-chain
# method bounds a loop by the value of its ranking functions on entry: a
# value below zero stands for no return to the header.
COUNTS_RETURNS = {"update-chain"}
METHODS = {name: dict(method, counts_returns=name in COUNTS_RETURNS)
           for name, method in bound_methods.METHODS.items()}
MODES = bound_methods.MODE_ARGUMENTS
# Sets of runs for the table.
ALL = frozenset(METHODS) | {"default/nest", "update-chain/function"}
NONE = frozenset()
OTHERS = frozenset({"dataflow", "update-chain", "update-chain/function"})
# The update-chain method over a whole function has no default-method retry.
NOT_CHAIN_FUNCTION = frozenset({"update-chain/function"})


def run_name(method, mode):
    return method if mode == METHODS[method]["mode"] else "%s/%s" % (method, mode)

# file, function, (C type, name) of each parameter, values of each
# parameter, and the runs (method names, see run_name) that are expected to
# bound the function (a guard against a run that checks nothing because
# nothing was printed). A name that is no parameter but that of a call of a
# function without a body ("call_12", as bounds name it) gives the values
# that call returns; other such calls return values that vary with the
# point.
TABLE = [
    ("basic.c", "count_up", [("int", "n")], [SMALL], ALL),
    ("basic.c", "count_down", [("int", "n")], [SMALL], ALL),
    ("basic.c", "step_two", [("int", "n")], [SMALL], ALL),
    ("basic.c", "symbolic_step", [("int", "n"), ("int", "s")], [PAIR, span(-1, 4)], NONE),
    ("basic.c", "over_unsigned", [("unsigned", "n")], [span(0, 9)], ALL),
    ("basic.c", "do_while", [("int", "n")], [SMALL], OTHERS),
    ("basic.c", "early_exit", [("int", "n"), ("int", "m")], [PAIR, PAIR], OTHERS),
    ("basic.c", "count_between", [("int", "a"), ("int", "b")], [PAIR, PAIR], ALL),
    ("nested.c", "nested_reset", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("nested.c", "amortised", [("int", "n")], [SMALL], OTHERS - NOT_CHAIN_FUNCTION),
    ("nested.c", "in_sequence", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("nested.c", "triangle", [("int", "n")], [SMALL], OTHERS),
    ("nested.c", "reset_by_inner", [("int", "n")], [SMALL], NONE),
    ("nested.c", "same_variable", [("int", "n"), ("int", "k")], [PAIR, PAIR], OTHERS),
    ("nested.c", "inner_from_outer", [("int", "n"), ("int", "m")], [PAIR, PAIR], OTHERS),
    ("nested.c", "one_line", [("int", "n")], [SMALL], ALL),
    ("nested.c", "first_pass", [("int", "n")], [SMALL], NONE),
    ("other.c", "with_call", [("int", "n")], [SMALL], ALL),
    ("other.c", "subtract", [("int", "x"), ("int", "y")], [span(-2, 12), span(-1, 5)], NONE),
    ("other.c", "diverge", [("int", "x")], [span(-2, 3)], NONE),
    ("other.c", "halve", [("int", "x")], [span(-2, 40)], OTHERS),
    ("other.c", "close_gap", [("int", "x"), ("int", "y")], [PAIR, PAIR], OTHERS),
    ("other.c", "never_ends", [("int", "i"), ("int", "n")], [PAIR, PAIR], NONE),
    # The update-chain method bounds its loop but no total.
    ("other.c", "at_most_once", [("int", "x"), ("int", "last")], [span(-1, 6), span(-14, 2)],
     frozenset({"default", "default/nest", "dataflow"})),
    ("other.c", "zigzag", [("int", "n")], [SMALL], NONE),
    ("other.c", "sweeps", [("int", "n"), ("int", "x"), ("int", "y")],
     [span(0, 5), span(-1, 3), span(0, 3)], NONE),
    ("other.c", "phases", [("int", "n"), ("int", "x")], [span(-1, 6), span(-1, 4)], NONE),
    ("other.c", "step_back", [("int", "n"), ("int", "x")], [span(-1, 6), span(-1, 4)], NONE),
    ("other.c", "refill_unknown", [("int", "x"), ("int", "y")], [span(-1, 3), span(-1, 3)], NONE),
    ("branch_norms.c", "halving_inside", [("int", "n")], [span(-2, 20)], NONE),
    ("branch_norms.c", "either_branch", [("int", "x"), ("int", "y")], [span(-2, 14), span(-2, 20)], ALL),
    ("bounded_norms.c", "climb_to_ten", [("int", "a"), ("int", "b")], [span(-3, 12), span(-14, 12)],
     ALL - NOT_CHAIN_FUNCTION),
    ("bounded_norms.c", "swap_climb", [("int", "i"), ("int", "j"), ("int", "k")],
     [span(-3, 14), span(-3, 14), span(-1, 20)], frozenset({"default", "dataflow"})),
    ("inner_entries.c", "carried_iteration", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "do_while_outer", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "break_outer", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "return_outer", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "do_while_inner", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("inner_entries.c", "break_inner", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "leaving_start", [("int", "x"), ("int", "m"), ("int", "n")],
     [span(-2, 2), span(-3, 3), span(-1, 4)], ALL),
    ("inner_entries.c", "three_levels", [("int", "n")], [SMALL], ALL),
    ("wide.c", "wide_step", [("long", "i")], [span(-2, 3)], NONE),
    ("wide.c", "wide_limit", [("long", "i")], [span(8589934583, 8589934594)], ALL),
    ("chains.c", "three_phases", [("int", "x"), ("int", "i"), ("int", "n"), ("int", "y")],
     [span(-4, 2), span(-1, 2), span(-1, 2), span(-2, 3)], ALL - NOT_CHAIN_FUNCTION),
    ("chains.c", "count_and_drain", [("int", "k"), ("int", "x")], [PAIR, PAIR], ALL),
    ("chains.c", "grow_then_walk", [("int", "n"), ("int", "k"), ("int", "y")],
     [span(-1, 4), span(-1, 4), span(-1, 4)], NONE),
    ("chains.c", "shrinking_rounds", [("int", "x")], [span(-2, 12)], ALL),
    ("chains.c", "raised_then_lowered", [("int", "x")], [span(-3, 12)], ALL),
    ("chains.c", "shared_counter", [("int", "n"), ("int", "s")], [span(-1, 12), span(0, 6)], ALL),
    ("chains.c", "grown_or_skipped", [("int", "y1"), ("int", "y2")], [span(-2, 40), span(-2, 6)],
     NONE),
    ("steps.c", "swap_down", [("int", "x"), ("int", "y")], [span(-2, 21), span(-2, 21)], ALL),
    ("steps.c", "other_path_next", [("int", "y"), ("int", "z"), ("int", "call_18")],
     [span(-1, 3), span(-1, 3), [-1, 0, 1, 2, 5, 100]], NONE),
    ("steps.c", "leave_high", [("int", "y"), ("int", "z"), ("int", "call_29")],
     [span(-1, 3), span(-1, 3), [-1, 0, 1, 2, 5, 100]], NONE),
    ("steps.c", "drawn_twice", [("int", "x"), ("int", "y"), ("int", "call_35")],
     [span(-1, 6), span(-1, 6), span(-2, 3)], NONE),
    ("steps.c", "once_per_entry", [("int", "n"), ("int", "y")], [span(-1, 4), span(-2, 5)], NONE),
    # Loops written in macros; the limits of int where the runs stay short.
    ("macros.c", "in_macro", [("int", "n"), ("int", "m")],
     [span(-2, 12) + [150, 300, -2147483648], span(-2, 6) + [13, 300, -2147483648]], ALL),
    ("macros.c", "in_macro_from", [("int", "s"), ("int", "n"), ("int", "m")],
     [[-3, 0, 2147483600, 2147483640, 2147483646], [-2147483648, -2, 0, 5, 2147483645, 2147483647],
      [-2, 0, 3, 300]], ALL),
    ("macros.c", "do_while_in_macro", [("int", "n"), ("int", "m")],
     [span(-2, 12) + [150, 300, -2147483648], span(-2, 6) + [13, 300, -2147483648]], ALL),
    ("macros.c", "nested_in_macro", [("int", "n"), ("int", "m")],
     [span(-2, 6) + [150, 300, -2147483648], span(-2, 6) + [300, -2147483648]], ALL),
    ("macros.c", "macro_in_loop", [("int", "n"), ("int", "m")],
     [span(-2, 6) + [150, 300, -2147483648], span(-2, 6) + [300, -2147483648]], ALL),
    ("macros.c", "until_done_in_loop", [("int", "k"), ("int", "n"), ("int", "m")],
     [[-2147483648, -1, 0, 1, 2, 3, 40], [-2147483648, -2, 0, 1, 2, 5, 40], [-2147483648, -1, 0, 1, 4, 40]],
     ALL),
    ("macros.c", "in_sequence_in_macro", [("int", "n"), ("int", "m")],
     [span(-2, 300) + [-2147483648, -2147483647], span(-2, 300) + [-2147483648]], ALL),
    ("macros.c", "break_first_in_macro", [("int", "k"), ("int", "n"), ("int", "m")],
     [[-2147483648, -1, 0, 1, 3, 299], [-2147483648, -2, 0, 1, 4, 300], [-2147483648, -1, 0, 2, 300]],
     ALL),
    ("macros.c", "step_in_test_macro", [("int", "n")],
     [span(-2, 300) + [-2147483648, -2147483647, 3000000]], ALL),
]

# Functions per run whose printed bound runs are known to exceed (an open
# fault of that method). Their excesses are reported, not failed; once one
# stays within its bound, the test fails until it is taken out.
KNOWN_UNSOUND = {
    "default": set(),
    "default/nest": set(),
    "dataflow": set(),
    "update-chain": set(),
    "update-chain/function": set(),
}


def requests_of(entry, indexed, failures):
    """The runs of one table entry, one per point of its grid: (function
    number, seed, arguments, {unknown site: value})."""
    source_name, function, params, grid, _ = entry
    names = [name for _, name in params]
    parameters = [p["name"] for p in indexed["parameters"]]
    sites = {}
    for site in indexed["sites"]:
        if site["unknown"] >= 0:
            for name in site["names"]:
                sites[name] = site["unknown"]
    for name in names:
        if name not in parameters and name not in sites:
            failures.append("%s: %s has no parameter and no call named %s" % (
                source_name, function, name))
            return []
    missing = [p for p in parameters if p not in names]
    if missing or not indexed["callable"]:
        failures.append("%s: the table gives no values for %s of %s" % (
            source_name, ", ".join(missing) or "the parameters", function))
        return []
    requests = []
    for seed, point in enumerate(itertools.product(*grid)):
        values = dict(zip(names, point))
        requests.append((indexed["number"], seed, [values[p] for p in parameters],
                         {sites[n]: v for n, v in values.items() if n in sites}))
    return requests


def check_mode(method, mode, mirzel, counter, clang, work):
    """Checks every fixture in one mode; prints what it found and returns
    whether it passed."""
    name = run_name(method, mode)
    known_unsound = KNOWN_UNSOUND.get(name, set())
    work = os.path.join(work, mode)
    os.makedirs(work, exist_ok=True)
    runtime = build_runtime(clang, work)
    failures = []
    known = []
    notes = []
    tally = Tally()
    for source_name in sorted({entry[0] for entry in TABLE}):
        entries = [entry for entry in TABLE if entry[0] == source_name]
        stem = os.path.join(work, os.path.splitext(source_name)[0])
        bitcode = stem + ".bc"
        run_command([clang, "-O0", "-g", "-fno-discard-value-names", "-Xclang", "-disable-O0-optnone",
                     "-emit-llvm", "-c", "-I", FIXTURES, os.path.join(FIXTURES, source_name),
                     "-o", bitcode])
        output = run_command([mirzel] + METHODS[method]["arguments"] + MODES[mode] +
                             ["-zPrintFunctionBound", bitcode])
        with open(stem + ".out", "w") as handle:
            handle.write(output)
        try:
            printed = parse_report(output)
        except BadReport as error:
            failures.append("%s: %s" % (source_name, error))
            continue
        program = CountedProgram(counter, clang, runtime, bitcode, stem)

        checks = {}
        requests = []
        for entry in entries:
            function, bounded_by = entry[1], entry[4]
            if function not in printed:
                failures.append("%s: mirzel printed nothing for %s" % (source_name, function))
                continue
            if function not in program.by_name:
                failures.append("%s: %s has no loops" % (source_name, function))
                continue
            indexed = program.by_name[function]
            if mode == "nest":
                checks[function], problems = nest_checks(printed[function], indexed)
            else:
                checks[function], problems = function_checks(printed[function], indexed)
            failures.extend("%s: %s: %s" % (source_name, function, p) for p in problems)
            totals = printed[function].totals
            if name in bounded_by and (not totals or None in (t.bound for t in totals)):
                failures.append("%s: %s is expected to be bounded, mirzel printed no total bound" % (
                    source_name, function))
            requests.extend(requests_of(entry, indexed, failures))
        check_runs(program, checks, program.run(requests), mode == "nest",
                   METHODS[method]["counts_returns"], tally)

        for _, function, _, _, bounded_by in entries:
            nests = checks.get(function, {})
            all_checks = ([c for group in nests.values() for c in group] if mode == "nest"
                          else nests)
            for check in all_checks:
                key = (function, check.what)
                if key in tally.evaluated:
                    continue
                reason = tally.unevaluable.get(key, "no point where its assumptions hold")
                message = "%s: %s, %s: the bound %s was not evaluated (%s)" % (
                    source_name, function, check.what, check.bound.describe(), reason)
                (failures if name in bounded_by else notes).append(message)

    exceeded = {function for function, _ in tally.excesses}
    for (function, _), excesses in tally.excesses.items():
        (known if function in known_unsound else failures).append("%s, %s (%d point%s)" % (
            function, excesses[0].describe(), len(excesses), "" if len(excesses) == 1 else "s"))
    for function in sorted(known_unsound - exceeded):
        failures.append("%s stays within its bound now: take it out of KNOWN_UNSOUND[%r]" % (
            function, name))
    for excess in known:
        print("known unsound: " + excess)
    for note in notes:
        print("note: " + note)
    for failure in failures:
        print("FAILED: " + failure)
    print("soundness (%s): %d bounds checked at %d points, %d failures" % (
        name, len(tally.evaluated), tally.evaluations, len(failures)))
    if not tally.evaluated:
        if any(name in entry[4] for entry in TABLE):
            print("FAILED: no bound was checked")
            return False
        print("no bound was checked, and no function is expected to be bounded in this run")
    return not failures


def main(argv):
    method, modes = "default", []
    while len(argv) > 2 and argv[1] in ("--method", "--mode"):
        if argv[1] == "--method":
            method = argv[2]
        else:
            modes.append(argv[2])
        argv = argv[:1] + argv[3:]
    if len(argv) != 5 or method not in METHODS or not set(modes) <= set(MODES):
        print(__doc__, file=sys.stderr)
        return 2
    passed = [check_mode(method, mode, *argv[1:]) for mode in modes or [METHODS[method]["mode"]]]
    return 0 if all(passed) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
