#!/usr/bin/env python3
"""Soundness of the printed bounds: no run of a fixture loops more often
than mirzel's bound for it says.

Usage: check_bounds.py [--method NAME] MIRZEL CLANG WORK_DIR

NAME selects the bound method (see METHODS; "default" when not given) and
with it the extra arguments given to MIRZEL, the fixtures it must bound and
its known-unsound functions. Methods other than the default are selected
through configuration fields, so MIRZEL is then the mirzel-test executable.

Each fixture file of fixtures/ is compiled to bitcode for mirzel (run with
-zPrintFunctionBound, so that it prints each loop's bound and the
function's total) and natively with MIRZEL_COUNT, where TICK() counts the
iterations of every loop by the line of its header. The native program runs
the function of each table entry over a grid of parameter values. At every
point the count of each loop must stay within that loop's bound, and the
sum of the counts of the loops listed before a total bound within that
total (the function's total covers every loop; per loop nest, with
-zExpressBoundsAtSCCHeader, each nest's total covers its own loops), all
evaluated at the parameter values. Loops (or nests) whose headers share a
line share its count, which is held against the sum of their bounds. A failure line of mirzel (no bound) checks
nothing: failing is sound. A bound whose text names something other than
the parameters cannot be evaluated and is left unchecked; a point where a
printed assumption is false is passed over.
"""

import itertools
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bound_text import BadText, Unevaluable, parse_assumption, parse_bound  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
# A run that reaches this many iterations is stopped; its count then stands
# as one more, which no bound below it holds.
ITERATION_CAP = 100000


def span(low, high):
    return list(range(low, high + 1))


SMALL = span(-2, 9)
PAIR = span(-1, 6)

# Bound methods: the extra arguments that select each, and how its bounds
# read. The update-chain method bounds a loop by the value of its ranking
# functions on entry to the loop nest: it counts the returns to the loop's
# header, and a value below zero stands for no return. The body of a
# do-while loop is its header, so each entry into such a loop adds one
# count that the bound leaves out (one per call for an outermost loop, at
# most one per count of the enclosing loop for an inner one).
METHODS = {
    "default": {"arguments": [], "counts_returns": False},
    "dataflow": {"arguments": ["--set", "useBoundMethod3=false"], "counts_returns": False},
    "update-chain": {"arguments": ["--set", "useOldBoundMethod=true", "--set", "useBoundMethod3=false",
                                   "-zExpressBoundsAtSCCHeader"],
                     "counts_returns": True},
}
ALL = frozenset(METHODS)
NONE = frozenset()
OTHERS = frozenset({"dataflow", "update-chain"})

# file, function, (C type, name) of each parameter, values of each
# parameter, and the methods that are expected to bound the function (a
# guard against a run that checks nothing because nothing was printed).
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
    ("nested.c", "amortised", [("int", "n")], [SMALL], OTHERS),
    ("nested.c", "in_sequence", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("nested.c", "triangle", [("int", "n")], [SMALL], OTHERS),
    ("nested.c", "reset_by_inner", [("int", "n")], [SMALL], NONE),
    ("nested.c", "same_variable", [("int", "n"), ("int", "k")], [PAIR, PAIR], OTHERS),
    ("nested.c", "inner_from_outer", [("int", "n"), ("int", "m")], [PAIR, PAIR], OTHERS),
    ("nested.c", "one_line", [("int", "n")], [SMALL], ALL),
    ("other.c", "with_call", [("int", "n")], [SMALL], ALL),
    ("other.c", "subtract", [("int", "x"), ("int", "y")], [span(-2, 12), span(-1, 5)], NONE),
    ("other.c", "diverge", [("int", "x")], [span(-2, 3)], NONE),
    ("other.c", "halve", [("int", "x")], [span(-2, 40)], OTHERS),
    ("other.c", "close_gap", [("int", "x"), ("int", "y")], [PAIR, PAIR], OTHERS),
    ("other.c", "zigzag", [("int", "n")], [SMALL], NONE),
    ("other.c", "sweeps", [("int", "n"), ("int", "x"), ("int", "y")],
     [span(0, 5), span(-1, 3), span(0, 3)], NONE),
    ("other.c", "phases", [("int", "n"), ("int", "x")], [span(-1, 6), span(-1, 4)], NONE),
    ("other.c", "step_back", [("int", "n"), ("int", "x")], [span(-1, 6), span(-1, 4)], NONE),
    ("other.c", "refill_unknown", [("int", "x"), ("int", "y")], [span(-1, 3), span(-1, 3)], NONE),
    ("steps.c", "swap_down", [("int", "x"), ("int", "y")], [span(-2, 21), span(-2, 21)], ALL),
    ("steps.c", "other_path_next", [("int", "y"), ("int", "z"), ("int", "v")],
     [span(-1, 3), span(-1, 3), [-1, 0, 1, 2, 5, 100]], NONE),
    ("steps.c", "leave_high", [("int", "y"), ("int", "z"), ("int", "v")],
     [span(-1, 3), span(-1, 3), [-1, 0, 1, 2, 5, 100]], NONE),
    ("steps.c", "drawn_twice", [("int", "x"), ("int", "y"), ("int", "v")],
     [span(-1, 6), span(-1, 6), span(-2, 3)], NONE),
    ("steps.c", "once_per_entry", [("int", "n"), ("int", "y")], [span(-1, 4), span(-2, 5)], NONE),
]

# Functions per method whose printed bound runs are known to exceed (an open
# fault of that method). Their excesses are reported, not failed; once one
# stays within its bound, the test fails until it is taken out.
KNOWN_UNSOUND = {
    "default": set(),
    "dataflow": set(),
    "update-chain": set(),
}

HARNESS_HEAD = r"""
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CAP %(cap)d
static long long counts[1000];
static long long total;
static jmp_buf stop;

void mirzel_tick(const char *function, int line) {
  (void)function;
  if (line >= 0 && line < 1000)
    counts[line]++;
  if (++total >= CAP)
    longjmp(stop, 1);
}
"""

HARNESS_MAIN = r"""
int main(void) {
  char name[128];
  while (scanf("%%127s", name) == 1) {
    long long a[4] = {0, 0, 0, 0};
    int given = 0;
    while (given < %(arity)d && scanf("%%lld", &a[given]) == 1)
      given++;
    memset(counts, 0, sizeof counts);
    total = 0;
    printf("%%s", name);
    if (setjmp(stop) == 0) {
%(dispatch)s
    } else {
      printf(" capped");
    }
    for (int line = 0; line < 1000; line++)
      if (counts[line])
        printf(" %%d:%%lld", line, counts[line]);
    printf("\n");
    fflush(stdout);
  }
  return 0;
}
"""


def harness_source(entries):
    prototypes = []
    dispatch = []
    arity = max(len(params) for _, _, params, _, _ in entries)
    for _, function, params, _, _ in entries:
        types = ", ".join(t for t, _ in params)
        prototypes.append("void %s(%s);" % (function, types))
        arguments = ", ".join("(%s)a[%d]" % (t, i) for i, (t, _) in enumerate(params))
        dispatch.append('      if (strcmp(name, "%s") == 0) %s(%s);' % (function, function, arguments))
    return (HARNESS_HEAD % {"cap": ITERATION_CAP} + "\n".join(prototypes) +
            HARNESS_MAIN % {"arity": arity, "dispatch": "\n".join(dispatch)})


LOOP_NAME = re.compile(r"^( +)line (\d+)(?: / \d+)?$")
FAILED = "\033[37;31mFAILED\033[0m"


class Bound:
    """One printed bound: its text, its assumptions and the values it
    reads."""

    def __init__(self, text, assumptions):
        self.text = text
        self.assumption_texts = assumptions
        self.value = parse_bound(text)
        self.assumptions = [parse_assumption(a) for a in assumptions]

    def holds_assumptions(self, values):
        return all(a(values) for a in self.assumptions)

    def describe(self):
        if self.assumption_texts:
            return "%s assuming { %s }" % (self.text, " ".join(self.assumption_texts))
        return self.text


def split_assumptions(text):
    """The bound text and the assumptions of a per-loop line."""
    match = re.match(r"^(.*?) assuming \{ (.*)\}$", text)
    if not match:
        return text, []
    return match.group(1), split_flattened(match.group(2))


def split_flattened(text):
    """Assumptions written one after another, each followed by a blank."""
    items = []
    depth = 0
    current = ""
    for character in text:
        if character == " " and depth == 0:
            if current:
                items.append(current)
            current = ""
            continue
        depth += character == "("
        depth -= character == ")"
        current += character
    if current:
        items.append(current)
    return items


def parse_output(text):
    """mirzel's output per function: {name: {"loops": {line: [(text,
    assumptions) or None, one per loop whose header is on that line]},
    "totals": [((text, assumptions) or None, lines it covers)], "parents":
    {line: line of the enclosing loop or None}}}."""
    functions = {}
    current = None
    lines = text.split("\n")
    index = 0
    while index < len(lines):
        line = lines[index]
        index += 1
        heading = re.match(r"^\s*Function (\S+)\s*$", line)
        if heading:
            current = functions.setdefault(heading.group(1),
                                           {"loops": {}, "totals": [], "parents": {}})
            listed = set()
            open_loops = []
            continue
        if current is None:
            continue
        loop = LOOP_NAME.match(line)
        if loop and index < len(lines):
            indentation = loop.group(1)
            body = lines[index]
            index += 1
            if not body.startswith(indentation):
                raise BadText("loop line %r followed by %r" % (line, body))
            body = body[len(indentation):]
            listed.add(int(loop.group(2)))
            while open_loops and len(open_loops[-1][0]) >= len(indentation):
                open_loops.pop()
            current["parents"][int(loop.group(2))] = open_loops[-1][1] if open_loops else None
            open_loops.append((indentation, int(loop.group(2))))
            if body.startswith(FAILED):
                current["loops"].setdefault(int(loop.group(2)), []).append(None)
            else:
                bound_text, assumptions = split_assumptions(body)
                current["loops"].setdefault(int(loop.group(2)), []).append(
                    (bound_text, assumptions))
            continue
        if line.startswith("Total Bound: "):
            body = line[len("Total Bound: "):]
            assumptions = []
            if index < len(lines) and lines[index].startswith("Assumptions: "):
                assumptions = split_flattened(lines[index][len("Assumptions: "):])
                index += 1
            current["totals"].append((None if body.startswith(FAILED) else (body, assumptions),
                                      listed))
            listed = set()
    return functions


def joint_bound(loops):
    """The bound of the loops whose headers share one line, whose TICK()s
    count together: the sum of their bounds under all their assumptions."""
    if len(loops) == 1:
        return loops[0]
    return (" + ".join("(%s)" % text for text, _ in loops),
            [a for _, assumptions in loops for a in assumptions])


def joint_totals(totals):
    """The totals of the loop nests, those whose nests share a header line
    taken together: the counts of that line belong to either nest. A list of
    ([total or None], lines covered)."""
    groups = []
    for total, lines in totals:
        merged = ([total], set(lines))
        for group in [g for g in groups if g[1] & lines]:
            groups.remove(group)
            merged = (group[0] + merged[0], group[1] | merged[1])
        groups.append(merged)
    return groups


def do_lines(source):
    """Lines of do-while headers: "do" begins them."""
    with open(source) as handle:
        return {number for number, text in enumerate(handle, 1) if text.strip().startswith("do")}


def tick_lines(source):
    with open(source) as handle:
        return {number for number, text in enumerate(handle, 1) if "TICK()" in text}


def run(command, **arguments):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, **arguments)
    if result.returncode != 0:
        raise RuntimeError("%s failed with status %d:\n%s%s" % (
            " ".join(command), result.returncode, result.stdout, result.stderr))
    return result.stdout


def main(argv):
    method = "default"
    if len(argv) > 2 and argv[1] == "--method":
        method = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) != 4 or method not in METHODS:
        print(__doc__, file=sys.stderr)
        return 2
    mirzel, clang, work = argv[1:]
    counts_returns = METHODS[method]["counts_returns"]
    known_unsound = KNOWN_UNSOUND[method]
    os.makedirs(work, exist_ok=True)
    failures = []
    known = []
    exceeded = set()
    checked_points = 0
    checked_bounds = 0
    notes = []
    for source_name in sorted({entry[0] for entry in TABLE}):
        entries = [entry for entry in TABLE if entry[0] == source_name]
        source = os.path.join(FIXTURES, source_name)
        stem = os.path.splitext(source_name)[0]
        bitcode = os.path.join(work, stem + ".bc")
        run([clang, "-O0", "-g", "-fno-discard-value-names", "-Xclang", "-disable-O0-optnone",
             "-emit-llvm", "-c", "-I", FIXTURES, source, "-o", bitcode])
        output = run([mirzel] + METHODS[method]["arguments"] + ["-zPrintFunctionBound", bitcode])
        with open(os.path.join(work, stem + ".out"), "w") as handle:
            handle.write(output)
        harness = os.path.join(work, stem + "-harness.c")
        with open(harness, "w") as handle:
            handle.write(harness_source(entries))
        native = os.path.join(work, stem + "-native")
        run([clang, "-O0", "-DMIRZEL_COUNT", "-I", FIXTURES, source, harness, "-o", native])
        functions = parse_output(output)
        ticks = tick_lines(source)
        do_headers = do_lines(source)

        requests = []
        for _, function, params, grid, _ in entries:
            for point in itertools.product(*grid):
                requests.append("%s %s" % (function, " ".join(str(p) for p in point)))
        answers = run([native], input="\n".join(requests) + "\n").splitlines()
        if len(answers) != len(requests):
            raise RuntimeError("%s: %d answers to %d runs" % (native, len(answers), len(requests)))
        answer_of = dict(zip(requests, answers))

        for _, function, params, grid, bounded_by in entries:
            printed = functions.get(function)
            if printed is None:
                failures.append("%s: mirzel printed nothing for %s" % (source_name, function))
                continue
            names = [name for _, name in params]
            # (what, bound, lines it covers).
            checks = []
            for line, loops in sorted(printed["loops"].items()):
                if line not in ticks:
                    failures.append("%s: %s has a loop at line %d without TICK()" % (
                        source_name, function, line))
                elif None not in loops:
                    checks.append(("loops at line %d" % line, joint_bound(loops), {line}))
            totals = printed["totals"]
            if len(totals) == 1 and totals[0][0] is not None:
                # The only total covers every loop, listed or not.
                checks.append(("total bound", totals[0][0], None))
            elif len(totals) > 1:
                for group, lines in joint_totals(totals):
                    if None not in group:
                        checks.append(("total bound of lines %s" % sorted(lines),
                                       joint_bound(group), lines))
            if method in bounded_by and (not totals or None in (t for t, _ in totals)):
                failures.append("%s: %s is expected to be bounded, mirzel printed no total bound" % (
                    source_name, function))
            for what, (text, assumptions), lines in checks:
                try:
                    bound = Bound(text, assumptions)
                except BadText as error:
                    failures.append("%s: %s, %s: unreadable bound: %s" % (
                        source_name, function, what, error))
                    continue
                except Unevaluable as error:
                    notes.append("%s, %s: unchecked (%s)" % (function, what, error))
                    continue
                evaluated = 0
                for point in itertools.product(*grid):
                    values = dict(zip(names, point))
                    request = "%s %s" % (function, " ".join(str(p) for p in point))
                    fields = answer_of[request].split()[1:]
                    capped = "capped" in fields
                    counts = dict((int(l), int(c)) for l, c in
                                  (f.split(":") for f in fields if f != "capped"))
                    count = sum(c for l, c in counts.items() if lines is None or l in lines)
                    if capped:
                        count = ITERATION_CAP + 1
                    try:
                        if not bound.holds_assumptions(values):
                            continue
                        limit = bound.value(values)
                    except Unevaluable as error:
                        notes.append("%s, %s at %s: unchecked (%s)" % (function, what, values, error))
                        break
                    evaluated += 1
                    if counts_returns:
                        covered = printed["parents"] if lines is None else lines
                        limit = max(limit, 0) + sum(
                            1 if printed["parents"].get(l) is None else
                            counts.get(printed["parents"][l], 0)
                            for l in covered if l in do_headers)
                    if count > limit:
                        exceeded.add(function)
                        (known if function in known_unsound else failures).append(
                            "%s: %s, %s: %s iterations%s at %s exceed the bound %s = %s" % (
                                source_name, function, what, count,
                                " or more" if capped else "",
                                ", ".join("%s=%s" % item for item in values.items()),
                                bound.describe(), limit))
                if evaluated:
                    checked_bounds += 1
                    checked_points += evaluated

    for function in sorted(known_unsound - exceeded):
        failures.append("%s stays within its bound now: take it out of the %s method's KNOWN_UNSOUND" % (
            function, method))
    for excess in known:
        print("known unsound: " + excess)
    for note in notes:
        print("note: " + note)
    for failure in failures:
        print("FAILED: " + failure)
    print("soundness (%s method): %d bounds checked at %d points, %d failures" % (
        method, checked_bounds, checked_points, len(failures)))
    if checked_bounds == 0:
        print("FAILED: no bound was checked")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
