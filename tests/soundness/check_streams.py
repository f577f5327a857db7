#!/usr/bin/env python3
"""Soundness of the bounds of loops that read a stream, against native runs
of a program that sets up its own input.

Usage: check_streams.py MIRZEL_TEST MIRZEL_COUNT CLANG WORK_DIR

The counted runs of check_bounds.py answer the calls of functions without a
body, fgetc among them, with values of the runtime's: a loop that reads a
stream runs there as long as those values let it, which says nothing of a
bound over the input left in the stream. Here the program of each entry of
TABLE (a file of streams/) runs its own main once, with the C library's
calls made (CountedProgram with real_calls); main writes a file, reads part
of it and calls the functions under test, whose loops are counted per
activation and per entry into a loop nest, as check_bounds.py counts them.

Each function's bounds are checked in every configuration of
check_generated.py (every method and mode, with and without fallbacks),
under -zEnableFunctions, which models the streams. The names of the input
left take the values that the entry gives, as main sets the file up:
"*(inputStream f )" on the function's entry (whole functions) or on the
nest's entry (per loop nest), "Max(inputStream(f))" the largest while the
function's (the nest's) loops run, and each name of what a call that moves
the stream leaves ("inputStream_f_rewind_11") that. A bound that names
anything without a value fails the check, and so does a function whose
passes in the run are not those the entry expects (the file was not read as
main set it up).
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_bounds import METHODS, run_name  # noqa: E402
from check_generated import CONFIGURATIONS, configuration_arguments  # noqa: E402
from counted_runs import (CountedProgram, Tally, activation_values, build_runtime,  # noqa: E402
                          function_checks, nest_checks, run_build, run_command,
                          unevaluated, Values, visit_values)
from report_text import BadReport, parse_report  # noqa: E402

PROGRAMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "streams")
# The name the index gives the program's own main (mirzel-count renames it).
MAIN = "__mirzel_program_main"

# Per program: the stream's printed name, and per function the passes of its
# loops in the run, the input left on its entry and the largest input left
# while its loops run, and both for each loop nest, by the nest's header
# line. Every call that moves the stream in these programs moves it to the
# start, so what it leaves is "after_move".
TABLE = {
    "moved_on_a_path.c": {
        "stream": "f",
        "after_move": 100,
        "functions": {
            "count_from_start": {"passes": 100, "left": (40, 100), "nests": {13: (100, 100)}},
            "count_twice": {"passes": 140, "left": (40, 100),
                            "nests": {21: (40, 40), 24: (100, 100)}},
            "rewound_in_loop": {"passes": 105, "left": (40, 100),
                                "nests": {33: (40, 100), 36: (100, 100)}},
            "count_then_more": {"passes": 103, "left": (40, 100),
                                "nests": {47: (100, 100), 49: (0, 0)}},
        },
    },
    "nested_reads.c": {
        "stream": "f",
        "after_move": 9,
        "functions": {
            "lines": {"passes": 11, "left": (9, 9), "nests": {10: (9, 9)}},
            "words": {"passes": 10, "left": (9, 9), "nests": {19: (9, 9)}},
            "rewound_each_pass": {"passes": 23, "left": (2, 9), "nests": {29: (2, 9)}},
        },
    },
}


def stream_values(program, function, report, top_line):
    """The values of the names of the input left in a function's bounds: on
    the function's entry (top_line None) or on the entry into the nest whose
    header is on top_line, and after every move that the report names."""
    entry = TABLE[program]
    stream = entry["stream"]
    of_function = entry["functions"][function]
    left = of_function["left"] if top_line is None else of_function["nests"].get(top_line)
    values = {}
    if left is not None:
        values["*(inputStream %s )" % stream] = left[0]
        values["Max(inputStream(%s))" % stream] = left[1]
    for name in re.findall(r"\binputStream_%s_\w+" % re.escape(stream), report):
        values[name] = entry["after_move"]
    return values


def with_streams(base, extra):
    return Values(dict(base, **extra), base.alternatives, base.recorded)


def check_program(source_name, mirzel, counter, clang, work):
    """The failures of one program under every configuration, and a line of
    what was checked."""
    entry = TABLE[source_name]
    functions = entry["functions"]
    source = os.path.join(PROGRAMS, source_name)
    stem = os.path.join(work, os.path.splitext(source_name)[0])
    bitcode = stem + ".bc"
    run_build([clang, "-O0", "-g", "-fno-discard-value-names", "-Xclang", "-disable-O0-optnone",
               "-emit-llvm", "-c", source, "-o", bitcode], [source], [bitcode])
    program = CountedProgram(counter, clang, build_runtime(clang, work), bitcode, stem,
                             real_calls=True)
    failures = []
    if MAIN not in program.by_name:
        return ["%s: its main has no loops, the runs cannot call it" % source_name], ""
    main = program.by_name[MAIN]
    run = program.run([(main["number"], 1, [], {})])[0]
    if run.status != "ok":
        return ["%s: the run of main ended %s" % (source_name, run.status)], ""
    activations = {}
    for activation in run.activations:
        activations.setdefault(program.index[activation.function]["name"], []).append(activation)
    for function, expected in functions.items():
        passes = [sum(a.counts) for a in activations.get(function, [])]
        if passes != [expected["passes"]]:
            failures.append("%s: %s ran %s passes, not [%d]" % (
                source_name, function, passes, expected["passes"]))
    if failures:
        return failures, ""

    evaluations = 0
    for configuration in CONFIGURATIONS:
        method, mode, own = configuration
        name = run_name(*configuration)
        report = run_command([mirzel] + configuration_arguments(*configuration) +
                             ["-zEnableFunctions", "-zPrintFunctionBound", bitcode])
        try:
            printed = parse_report(report)
        except BadReport as error:
            failures.append("%s, %s: %s" % (source_name, name, error))
            continue
        tally = Tally()
        checks = {}
        for function in functions:
            indexed = program.by_name[function]
            if function not in printed:
                failures.append("%s, %s: mirzel printed nothing for %s" % (
                    source_name, name, function))
                continue
            reader = nest_checks if mode == "nest" else function_checks
            checks[function], problems = reader(printed[function], indexed)
            failures.extend("%s, %s: %s: %s" % (source_name, name, function, p) for p in problems)
        clamp = METHODS[method]["counts_returns"]
        if mode == "nest":
            for visit in run.visits:
                indexed = program.index[visit.function]
                function = indexed["name"]
                if visit.top not in checks.get(function, {}):
                    continue
                line = indexed["loops"][visit.top]["line"]
                values = with_streams(visit_values(indexed, visit),
                                      stream_values(source_name, function, report, line))
                tally.check(function, checks[function][visit.top], values, visit.counts,
                            visit.open, clamp, visit.times)
        else:
            for activation in run.activations:
                indexed = program.index[activation.function]
                function = indexed["name"]
                if function not in checks:
                    continue
                values = with_streams(activation_values(indexed, activation),
                                      stream_values(source_name, function, report, None))
                tally.check(function, checks[function], values, activation.counts,
                            activation.open, clamp, activation.times)
        evaluations += tally.evaluations
        for (function, _), excesses in tally.excesses.items():
            failures.append("%s, %s: %s: %s" % (source_name, name, function,
                                                 excesses[0].describe()))
        for function, what, bound, reason, _, _ in unevaluated(checks, mode == "nest", tally):
            failures.append("%s, %s: %s: %s: the bound %s was not evaluated: %s" % (
                source_name, name, function, what, bound, reason))
    return failures, "%s: %d functions, %d configurations, %d bounds evaluated" % (
        source_name, len(functions), len(CONFIGURATIONS), evaluations)


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    mirzel, counter, clang, work = argv[1:]
    os.makedirs(work, exist_ok=True)
    failures = []
    for source_name in sorted(TABLE):
        found, line = check_program(source_name, mirzel, counter, clang, work)
        failures.extend(found)
        if line:
            print(line)
    for failure in failures:
        print("FAIL " + failure)
    print("stream soundness: %d programs, %d failures" % (len(TABLE), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
