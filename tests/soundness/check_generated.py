#!/usr/bin/env python3
"""Soundness of the printed bounds over random programs: no run of a
program drawn from program_grammar.py loops more often than mirzel's bounds
for it say, under any bound method, mode and fallback setting.

Usage: check_generated.py [--seeds FIRST-LAST[,...]] [--points N] [--jobs J]
                          [--time-limit S] [--batch B] [--keep]
                          [--without-reset-nests] [--focus FAMILY[:COUNT]]
                          [--set FIELD=VALUE]...
                          MIRZEL_TEST MIRZEL_COUNT CLANG WORK_DIR

SEEDS is a range, a single seed, or a comma-separated list of either
("1-100", "334782", "328916,332614-332615"). --without-reset-nests draws
each seed's program without the reset-after-read nests and the families
added after them, as the grammar drew it before it had them: the programs
of seeds that found faults then. --focus FAMILY gives every program COUNT
(6 by default) more productions of one later family (program_grammar's
FOCUSABLE: "raised", "handed", ...), drawn after the rest of the program
from a stream of their own, so that a run of a few hundred seeds checks
thousands of them; the summary then tells how many productions of the
family the programs had, by kind, and how many of them were in programs
checked under every configuration.

Each seed's program is compiled once, analysed by MIRZEL_TEST (the
mirzel-test executable) with -zPrintFunctionBound under every configuration
of CONFIGURATIONS, within S seconds of processor time each (10 by default;
B programs, 10 by default, share one file and so one analysis, which is
split down to single programs when it fails or takes S seconds or more:
with --batch 1 each program is timed alone),
instrumented once through MIRZEL_COUNT (watching the memory whose extremes
any of the reports read) and run natively at N points (150 by default) of
its inputs: small values, larger ones and the extremes of their types. A
program with globals first calls its set_inputs, in the same process, to
give them the point's values. Every printed loop bound and total of every
configuration is checked against the counts of every run, over the whole
function or over each entry into a loop nest, as check_corpus.py does. An
f whose loops fell away before the analysis loops 0 times: its printed
totals are checked at that count.

It prints one line per finding and a summary of what it checked: an excess
(seed, configuration, the loop by its name (its counter, "i3", or "d4" for a
loop that drains an accumulator) or the total, the count, the
bound and the point), a failed or slow analysis, an unreadable report or
bound, a bound that no run evaluates because it names a value no run
records (a value internal to the analysis, such as a counter of an outer
loop in a bound over the function's entry), a printed loop that the index
does not know, and faults of the
programs themselves (one that does not compile, a native run that crashes,
hangs or overflows), and a counted run that crashes where the plain build
of the program does not (a fault of the counting). Each program with a finding stays in
WORK_DIR/seed-N.c (every program with --keep), and each finding is one JSON
line of WORK_DIR/findings.jsonl, which reduce_program.py reads.

The findings listed in KNOWN for a configuration are reported and not
failed; a listed one that no longer shows fails, so that the list is pruned
as faults are mended. Any other finding fails, as does a run that checks
no bound.
"""

import collections
import json
import multiprocessing
import os
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bound_methods import (OWN_ARGUMENTS, parse_setting, setting_arguments,  # noqa: E402
                           settings_text)
from check_bounds import METHODS, MODES, run_name  # noqa: E402
from counted_runs import (PAST_LIMIT, CountedProgram, HungProgram, Tally,  # noqa: E402
                          argument_inputs, build_runtime, check_loopless, check_runs, crash_text,
                          extreme_variables,
                          function_checks, input_names, kinds_text, loopless_checks, nest_checks,
                          recorded_names, run_command, unevaluated)
from limited_run import CRASH_MARKERS, run_limited  # noqa: E402
import input_grid  # noqa: E402
import program_grammar  # noqa: E402
from report_text import BadReport, parse_report  # noqa: E402

POINTS = 150
# Programs analysed together, in one file: mirzel-test spends most of a
# short run loading LLVM.
BATCH = 10
TIME_LIMIT_SECONDS = 10
COMPILE = ["-O0", "-g", "-fno-discard-value-names", "-Xclang", "-disable-O0-optnone",
           "-emit-llvm", "-c"]
FUNCTION = "f"
SETTER = "set_inputs"
# (method, mode, own): every method in both modes, the other methods with
# their fallbacks and without.
CONFIGURATIONS = [("default", "function", False), ("default", "nest", False)] + [
    (method, mode, own) for method in ("dataflow", "update-chain")
    for own in (False, True) for mode in ("function", "nest")]

# Findings of the fixed seeds of the CTest entry that today's mirzel shows,
# per configuration (see run_name): (seed, what), what the loop's counter,
# "total", "total of" and the nest's outer counter, or a kind of failure
# ("unreadable", "timeout"). Each is an open fault of the analyser.
KNOWN = {name: set() for name in (run_name(*c) for c in CONFIGURATIONS)}
# The data-flow method's largest value of a field of an array of structures
# that its initialiser lays out element by element (unions set through
# different members), read through rows of another type: the runs record
# the array's cells by their C type, not Select(k, *array).
KNOWN["dataflow"] |= {(65, "unrecorded")}
KNOWN["dataflow/own"] |= {(9, "unrecorded"), (65, "unrecorded")}
# A union of an int vector and an int array, read through the vector's
# elements ([(select *u 0) 3]): the runs do not record a union whose
# members both could be the declared type of its cells, and the data-flow
# method's largest value of a structure that starts with a vector,
# Max(Select(0, s)), is no cell either.
for name in KNOWN:
    KNOWN[name] |= {(74, "unrecorded")}


class Finding:
    def __init__(self, seed, kind, configuration=None, what=None, text="", **details):
        self.seed = seed
        self.kind = kind
        self.configuration = configuration
        self.what = what
        self.text = text
        self.details = details

    def key(self):
        return (self.seed, self.what if self.kind == "excess" else self.kind)

    def describe(self):
        where = "seed %d" % self.seed
        if self.configuration:
            where += " [%s]" % self.configuration
        if self.what:
            where += " %s" % self.what
        return "%s %s: %s" % (self.kind, where, self.text)

    def record(self):
        return dict(seed=self.seed, kind=self.kind, configuration=self.configuration,
                    what=self.what, text=self.text, **self.details)


class Outcome:
    def __init__(self, seed):
        self.seed = seed
        self.findings = []
        self.bounds = 0
        self.evaluations = 0
        self.configurations = 0
        self.points = 0
        self.statuses = collections.Counter()
        # The productions of the focused family the program has, by kind.
        self.productions = collections.Counter()
        # Printed bounds that no point evaluated, by the kind of the reason.
        self.unevaluated = collections.Counter()


def configuration_arguments(method, mode, own):
    return METHODS[method]["arguments"] + (OWN_ARGUMENTS if own else []) + MODES[mode]


def analyse(options, bitcode, configuration):
    """mirzel's report of one configuration, or a Finding."""
    return run_limited([options["mirzel"]] + configuration_arguments(*configuration) +
                       setting_arguments(options.get("settings", [])) +
                       ["-zPrintFunctionBound", bitcode], options["time_limit"])


class Case:
    """One program in a batch: its functions and memory carry the suffix,
    and its lines start after offset lines of the batch's file."""

    def __init__(self, seed, program, suffix, offset):
        self.seed = seed
        self.program = program
        self.printed = program_grammar.print_program(program)
        self.suffix = suffix
        self.offset = offset
        self.text = program_grammar.rename(self.printed.text, suffix)
        self.function = FUNCTION + suffix
        self.setter = SETTER + suffix
        # The inputs the setter writes, in its order.
        self.memory = program_grammar.memory_inputs(program)

    def loop(self, line):
        return program_grammar.loop_of_line(self.printed, line - self.offset)


def target_of(check, indexed, case):
    """What a check bounds, by the loops' names: "i3", "d4", "total",
    "total of i0"."""
    loops = indexed["loops"]

    def counter(number):
        loop = loops[number]
        return case.loop(loop["start"]) or case.loop(loop["line"]) or (
            "line %d" % loop["line"])
    if check.what == "total":
        return "total"
    if check.what.startswith("total of "):
        tops = [n for n in check.loops if loops[n]["parent"] is None]
        return "total of " + counter(tops[0] if tops else check.loops[0])
    return "+".join(sorted({counter(n) for n in check.loops}))


def point_requests(case, indexed_by_name, point, seed):
    """The requests of one point: the setter's (when there is memory to
    set) and f's, both with the point's seed for nondet(). f's inputs are
    its parameters by name (a pointer's or a structure's value as
    counted_runs.argument_inputs takes it)."""
    requests = []
    if case.memory:
        requests.append((indexed_by_name[case.setter]["number"], seed,
                         [point[n] for n in case.memory], {}))
    indexed = indexed_by_name[case.function]
    arguments, writes = argument_inputs(indexed, {n: point[n] for n in input_names(indexed)})
    requests.append((indexed["number"], seed, arguments, {}, writes))
    return requests


def grid_points(program):
    """The points of every combination of a few small and larger values
    (input_grid) over the program's inputs, each value one its type holds."""
    inputs = []
    for name in sorted(program_grammar.used_inputs(program)):
        held = program_grammar.VALUES.get(program.inputs[name].ctype, input_grid.VALUES)
        inputs.append((name, [v for v in input_grid.VALUES if min(held) <= v <= max(held)]))
    return input_grid.grid(inputs)


def focused_kinds(program, family):
    """The kinds of the productions of family that program has, those the
    family added by chance and the focused ones, by the first aspect each
    production drew."""
    shapes = program.added.get(family, []) + [
        s for s in program.focused if s.family == family]
    return collections.Counter(next(iter(s.variants.values()))[0] if s.variants else "-"
                               for s in shapes)


def point_seed(seed, k):
    return seed * 1000 + k


def write_program(options, seed, program):
    path = os.path.join(options["work"], "seed-%d.c" % seed)
    with open(path, "w") as handle:
        handle.write(program_grammar.print_program(program).text)
    return path


def check_seeds(options, seeds):
    """Generates, analyses and runs the programs of seeds in one batch: one
    file, one analysis per configuration, one native program. When the
    analysis of the batch fails (a slow analysis among them), each half is
    checked as a batch of its own, down to single programs, to tell which
    one fails. The Outcome of each seed."""
    cases, offset = [], 0
    for seed in seeds:
        cases.append(Case(seed, program_grammar.generate(seed, options["resets"],
                                                         options["focus"]),
                          "_%d" % seed if len(seeds) > 1 else "", offset))
        offset += cases[-1].text.count("\n")
    stem = os.path.join(options["work"], "batch-%d" % seeds[0])
    outcomes = {seed: Outcome(seed) for seed in seeds}
    if options["focus"]:
        for case in cases:
            outcomes[case.seed].productions = focused_kinds(case.program, options["focus"][0])
    try:
        done = check_cases(options, cases, stem, outcomes, alone=len(cases) == 1)
    except Exception:  # noqa: BLE001 - a fault of the harness, kept with its seeds
        for outcome in outcomes.values():
            outcome.findings = [Finding(outcome.seed, "harness", text=traceback.format_exc())]
        done = True
    if not done:
        half = len(seeds) // 2
        return check_seeds(options, seeds[:half]) + check_seeds(options, seeds[half:])
    for case in cases:
        if outcomes[case.seed].findings or options["keep"]:
            write_program(options, case.seed, case.program)
    if not options["keep"]:
        for name in os.listdir(options["work"]):
            if name.startswith(os.path.basename(stem) + "."):
                os.remove(os.path.join(options["work"], name))
    return [outcomes[seed] for seed in seeds]


def check_cases(options, cases, stem, outcomes, configurations=None, points=None,
                alone=True):
    """Checks the cases, as one file, under the configurations (all by
    default) at the points, (input values, seed of the run) pairs (those of
    program_grammar.points by default), and adds the findings to their
    outcomes. Returns False, having checked nothing, when the analysis of
    several cases together fails."""
    bitcode = stem + ".bc"
    with open(stem + ".c", "w") as handle:
        handle.write("".join(case.text for case in cases))
    try:
        run_command([options["clang"]] + COMPILE + [stem + ".c", "-o", bitcode])
    except RuntimeError as error:
        if not alone:
            return False
        outcomes[cases[0].seed].findings.append(
            Finding(cases[0].seed, "compile", text=str(error)[-2000:]))
        return True

    reports = {}
    for configuration in configurations or CONFIGURATIONS:
        name = run_name(*configuration)
        output, problem = checked_analysis(options, bitcode, configuration, cases[0].seed)
        if problem is None:
            with open("%s.%s.out" % (stem, name.replace("/", "-")), "w") as handle:
                handle.write(output)
            try:
                reports[configuration] = (parse_report(output), output)
            except BadReport as error:
                problem = Finding(cases[0].seed, "unreadable", name, text=str(error))
        if problem is not None:
            if not alone:
                return False
            outcomes[cases[0].seed].findings.append(problem)
            continue
        for case in cases:
            outcomes[case.seed].configurations += 1
    if not reports:
        return True

    watched = sorted({v for _, output in reports.values() for v in extreme_variables(output)})
    try:
        counted = CountedProgram(options["counter"], options["clang"], options["runtime"],
                                 bitcode, stem, watched)
    except (RuntimeError, OSError) as error:
        if not alone:
            return False
        outcomes[cases[0].seed].findings.append(
            Finding(cases[0].seed, "instrument", text=str(error)[-2000:]))
        return True
    # Cases whose loops fell away when the module was prepared loop 0 times.
    for case in cases:
        if case.function not in counted.by_name:
            check_loopless_case(case, reports, outcomes[case.seed])
    cases = [case for case in cases if case.function in counted.by_name]
    requests, spans = [], []
    for case in cases:
        if points is None:
            case_points = [(point, point_seed(case.seed, k)) for k, point in enumerate(
                program_grammar.points(case.program, options["points"], case.seed) +
                grid_points(case.program))]
        else:
            case_points = points
        first = len(requests)
        for point, run_seed in case_points:
            requests.extend(point_requests(case, counted.by_name, point, run_seed))
        spans.append((first, len(requests), case_points))
    try:
        runs = counted.run(requests)
    except HungProgram as error:
        if not alone:
            return False
        outcomes[cases[0].seed].findings.append(Finding(cases[0].seed, "hang", text=str(error)))
        return True
    except (RuntimeError, OSError) as error:
        if not alone:
            return False
        outcomes[cases[0].seed].findings.append(
            Finding(cases[0].seed, "native", text=str(error)[-2000:]))
        return True
    for case, (first, last, case_points) in zip(cases, spans):
        check_case(case, counted, reports, runs[first:last], case_points, outcomes[case.seed])
    return True


def checked_analysis(options, bitcode, configuration, seed):
    """mirzel's report of bitcode under configuration, and a Finding of seed
    when the analysis crashed or took time_limit seconds or more (None
    otherwise)."""
    status, seconds, output, errors = analyse(options, bitcode, configuration)
    if status != 0 or seconds >= options["time_limit"] or any(
            marker in output + errors for marker in CRASH_MARKERS):
        kind = "timeout" if status is None or seconds >= options["time_limit"] else "crash"
        return output, Finding(seed, kind, run_name(*configuration),
                               text="status %s after %.1f s: %s" % (
                                   status, seconds, errors[-1500:].strip()))
    return output, None


def check_loopless_case(case, reports, outcome):
    """Checks the totals of a case whose f has no loops in the index at a
    count of 0, under every configuration."""
    for configuration, (report, _) in sorted(reports.items()):
        function = report.get(case.function)
        if function is None or not function.bounded():
            continue
        name = run_name(*configuration)
        loopless = loopless_checks(function)
        if loopless is None:
            outcome.findings.append(Finding(case.seed, "match", name, text=(
                "%d printed loop(s), none in the index" % len(function.loops()))))
            continue
        checks, problems = loopless
        outcome.findings.extend(Finding(case.seed, "unreadable", name, text=p) for p in problems)
        tally = Tally()
        check_loopless(case.function, checks, METHODS[configuration[0]]["counts_returns"], tally)
        outcome.bounds += len(checks)
        outcome.evaluations += tally.evaluations
        outcome.unevaluated.update(
            item[5] for item in unevaluated({case.function: checks}, False, tally))
        for (_, what), excesses in tally.excesses.items():
            outcome.findings.append(Finding(case.seed, "excess", name, what,
                                            text=excesses[0].describe(), printed=what))


def check_case(case, counted, reports, runs, case_points, outcome):
    """Checks one case's runs against every configuration's bounds."""
    seed = case.seed
    findings = outcome.findings
    per_point = len(runs) // len(case_points)
    f_runs = runs[per_point - 1::per_point]
    points = [point for point, _ in case_points]
    run_seeds = [run_seed for _, run_seed in case_points]
    for run in runs:
        outcome.statuses[run.status.split()[0]] += 1
        if run.dropped:
            outcome.statuses[PAST_LIMIT] += 1
    for k, run in enumerate(f_runs):
        if run.status in ("overflow", "crash"):
            # A crash of the counted build alone is a fault of the counting,
            # one of the plain build too a fault of the program.
            counted = run.status == "crash" and run.plain not in (None, "crash")
            findings.append(Finding(
                seed, "counted crash" if counted else run.status,
                text="a native run at %s%s" % (
                    _point_text(points[k]), ": " + crash_text(run) if counted else ""),
                point=points[k], run_seed=run_seeds[k]))
            break
    outcome.points = len(points)
    indexed = counted.by_name[case.function]

    for configuration, (report, _) in sorted(reports.items()):
        function = report.get(case.function)
        if function is None or not function.bounded():
            continue
        name = run_name(*configuration)
        nest = configuration[1] == "nest"
        if nest:
            checks, problems = nest_checks(function, indexed)
            all_checks = [c for group in checks.values() for c in group]
        else:
            checks, problems = function_checks(function, indexed)
            all_checks = checks
        for problem in problems:
            kind = "unreadable" if "unreadable bound" in problem else "match"
            findings.append(Finding(seed, kind, name, text=problem))
        targets = {check.what: target_of(check, indexed, case) for check in all_checks}
        clamp = METHODS[configuration[0]]["counts_returns"]
        tally = Tally()
        check_runs(counted, {case.function: checks}, f_runs, nest, clamp, tally)
        outcome.bounds += len(all_checks)
        outcome.evaluations += tally.evaluations
        outcome.unevaluated.update(
            item[5] for item in unevaluated({case.function: checks}, nest, tally))
        # A bound over a value that no run can have names something
        # internal to the analysis, which no reader can evaluate either.
        recorded = recorded_names(indexed, nest)
        for check in all_checks:
            key = (case.function, check.what)
            unrecorded = tally.unread.get(key, set()) - recorded
            if unrecorded and key not in tally.evaluated:
                findings.append(Finding(
                    seed, "unrecorded", name, targets[check.what],
                    text="the bound %s names %s, which no run records" % (
                        check.bound.describe(), ", ".join(sorted(unrecorded))),
                    printed=check.what))
        for (_, what) in tally.excesses:
            # The first point at which this bound is exceeded.
            for k, run in enumerate(f_runs):
                single = Tally()
                check_runs(counted, {case.function: checks}, [run], nest, clamp, single)
                if (case.function, what) in single.excesses:
                    excess = single.excesses[(case.function, what)][0]
                    findings.append(Finding(
                        seed, "excess", name, targets[what],
                        text="%s; input %s (run seed %d)" % (
                            excess.describe(), _point_text(points[k]), run_seeds[k]),
                        point=points[k], run_seed=run_seeds[k], count=excess.count,
                        bound=excess.bound.describe(), printed=what,
                        open=excess.open))
                    break


def _point_text(point):
    return ", ".join("%s=%s" % item for item in sorted(point.items())) or "no inputs"


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        seeds.extend(range(int(first), int(last or first) + 1))
    return seeds


def parse_arguments(argv):
    options = {"seeds": range(1, 101), "points": POINTS, "jobs": min(4, os.cpu_count() or 1),
               "time_limit": TIME_LIMIT_SECONDS, "keep": False, "batch": BATCH, "settings": [],
               "resets": True, "focus": None}
    flags = {"--seeds": ("seeds", parse_seeds), "--points": ("points", int),
             "--batch": ("batch", int),
             "--jobs": ("jobs", int), "--time-limit": ("time_limit", int),
             "--set": ("settings", parse_setting),
             "--focus": ("focus", program_grammar.parse_focus)}
    arguments = argv[1:]
    switches = {"--keep": ("keep", True), "--without-reset-nests": ("resets", False)}
    while arguments and (arguments[0] in switches or arguments[0] in flags):
        if arguments[0] in switches:
            key, value = switches[arguments[0]]
            options[key] = value
            arguments = arguments[1:]
            continue
        if len(arguments) < 2:
            return None
        key, kind = flags[arguments[0]]
        if key == "settings":
            options[key].append(kind(arguments[1]))
            if None in options[key]:
                return None
        else:
            options[key] = kind(arguments[1])
            if options[key] is None:
                return None
        arguments = arguments[2:]
    if len(arguments) != 4:
        return None
    options["mirzel"], options["counter"], options["clang"], options["work"] = arguments
    return options


def _worker(job):
    options, seeds = job
    return check_seeds(options, seeds)


def main(argv):
    options = parse_arguments(argv)
    if options is None:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(options["work"], exist_ok=True)
    options["runtime"] = build_runtime(options["clang"], options["work"])
    findings_path = os.path.join(options["work"], "findings.jsonl")
    outcomes = []
    with open(findings_path, "w") as log, multiprocessing.Pool(options["jobs"]) as pool:
        seeds = list(options["seeds"])
        batches = [seeds[k:k + options["batch"]] for k in range(0, len(seeds), options["batch"])]
        for batch in pool.imap_unordered(_worker, [(options, b) for b in batches]):
            outcomes.extend(batch)
            for finding in (f for outcome in batch for f in outcome.findings):
                log.write(json.dumps(dict(finding.record(), settings=options["settings"],
                                          resets=options["resets"],
                                          focus=options["focus"])) + "\n")
            log.flush()
            print("checked seeds %d-%d: %d findings; %d of %d programs done" % (
                batch[0].seed, batch[-1].seed, sum(len(o.findings) for o in batch),
                len(outcomes), len(seeds)), file=sys.stderr, flush=True)
    outcomes.sort(key=lambda o: o.seed)

    failures = []
    found = collections.defaultdict(set)
    kinds = collections.Counter()
    for outcome in outcomes:
        for finding in outcome.findings:
            kinds[finding.kind] += 1
            found[finding.configuration].add(finding.key())
            line = finding.describe()
            if finding.configuration and finding.key() in KNOWN.get(finding.configuration, ()):
                print("known: " + line)
            else:
                failures.append(line)
                print("FOUND: " + line)
            if finding.kind == "excess":
                print("  program: %s" % os.path.join(options["work"],
                                                     "seed-%d.c" % finding.seed))
    seeds = set(options["seeds"])
    for configuration, known in sorted(KNOWN.items()):
        for seed, what in sorted(known - found[configuration]):
            if seed in seeds:
                failures.append("seed %d [%s] %s: no longer found: take it out of KNOWN" % (
                    seed, configuration, what))
                print("FAILED: " + failures[-1])
    statuses = collections.Counter()
    for outcome in outcomes:
        statuses.update(outcome.statuses)
    evaluations = sum(o.evaluations for o in outcomes)
    unevaluated_kinds = sum((o.unevaluated for o in outcomes), collections.Counter())
    print("generated soundness%s%s: %d programs (seeds %d-%d), %d analyses, %d bounds checked at "
          "%d evaluations over %d points, %d bounds not evaluated%s; runs: %s; findings: %s; "
          "%d failures" % (
              settings_text(options["settings"]),
              "" if options["resets"] else " --without-reset-nests",
              len(outcomes), options["seeds"][0], options["seeds"][-1],
              sum(o.configurations for o in outcomes), sum(o.bounds for o in outcomes),
              evaluations, sum(o.points for o in outcomes),
              sum(unevaluated_kinds.values()),
              " (%s)" % kinds_text(unevaluated_kinds) if unevaluated_kinds else "",
              ", ".join("%d %s" % (c, k) for k, c in sorted(statuses.items())) or "none",
              ", ".join("%d %s" % (c, k) for k, c in sorted(kinds.items())) or "none",
              len(failures)))
    if options["focus"]:
        family = options["focus"][0]
        productions = sum((o.productions for o in outcomes), collections.Counter())
        checked = sum((o.productions for o in outcomes
                       if o.configurations == len(CONFIGURATIONS) and o.points),
                      collections.Counter())
        print("focus %s: %d productions (%s), %d in programs checked under all %d "
              "configurations (%s)" % (
                  family, sum(productions.values()), kinds_text(productions),
                  sum(checked.values()), len(CONFIGURATIONS), kinds_text(checked)))
    if not evaluations:
        print("FAILED: no bound was checked")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
