#!/usr/bin/env python3
"""Shrinks a generated program whose run exceeds a printed bound to a small
one that still does.

Usage: reduce_program.py [--jobs J] [--time-limit S] FINDINGS SEED CONFIGURATION WHAT
                         MIRZEL_TEST MIRZEL_COUNT CLANG WORK_DIR

FINDINGS is the findings.jsonl of check_generated.py; the excess of SEED
under CONFIGURATION (a run name: "default", "dataflow/own",
"update-chain/function", ...) of WHAT (a loop by its name: its counter, "i3", "d4" for one that drains an
accumulator, or
"total", or "total of i0") gives the input and the run's seed. WHAT may
also be "timeout" or "crash": the program is then shrunk as long as the
analysis under CONFIGURATION still takes too long (--time-limit S, in
processor seconds) or still crashes. The program
of SEED is drawn again (without the reset-after-read nests and the later
families where the finding's was, with the focused productions where its
run had --focus) and shrunk step by step: statements, loops and
branches dropped, loops and branches replaced by their bodies, expressions
and initial values replaced by a part of them or by 0 or 1, as long as the loop with the same
counter (or the total) still exceeds its bound at that input under that
configuration. The loops keep their names through every step, so
the loop is the same whatever lines it moves to. The smallest program is
written to WORK_DIR/reduced-SEED.c and printed with the excess it shows.
"""

import concurrent.futures
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_generated  # noqa: E402
from check_generated import CONFIGURATIONS, Case, Outcome, check_cases  # noqa: E402
from check_bounds import run_name  # noqa: E402
from counted_runs import build_runtime, run_command  # noqa: E402
import program_grammar  # noqa: E402
from program_grammar import Binary, Const, If, Loop, Switch, Unary, children  # noqa: E402

# The kinds of finding of a failed analysis, which WHAT may name.
ANALYSIS_FAILURES = ("timeout", "crash")
# Seeds of runs tried when the finding's own does not show the excess.
SEARCHED_SEEDS = 300
# The expressions of each kind of statement, by attribute.
SLOTS = {Loop: ("init", "limit", "step"), If: ("condition",), Switch: ("subject",),
         program_grammar.Assign: ("value",), program_grammar.Call: ("value",)}


def _blocks(block, path=()):
    yield path, block
    for i, statement in enumerate(block):
        for j, child in enumerate(children(statement)):
            yield from _blocks(child, path + ((i, j),))


def _block_at(program, path):
    block = program.body
    for i, j in path:
        block = children(block[i])[j]
    return block


def _simpler(expression):
    """Expressions that may stand for expression in a smaller program."""
    result = []
    if isinstance(expression, Binary):
        result += [expression.left, expression.right]
    elif isinstance(expression, Unary):
        result.append(expression.operand)
    if not isinstance(expression, Const) or expression.value not in (0, 1):
        result += [Const(0), Const(1)]
    return result


def edits(program, keep):
    """The edits of one step, larger ones first: (kind, path, index,
    detail). keep: the counter of the loop that must stay."""
    deletions, unwraps, simplifications = [], [], []
    for path, block in _blocks(program.body):
        for i, statement in enumerate(block):
            holds_kept = isinstance(statement, Loop) and statement.name == keep or any(
                isinstance(s, Loop) and s.name == keep
                for child in children(statement) for s in program_grammar.walk(child))
            if not holds_kept:
                deletions.append(("delete", path, i, None))
            if isinstance(statement, Loop) and statement.name != keep or isinstance(
                    statement, (If, Switch)):
                for j, child in enumerate(children(statement)):
                    unwraps.append(("unwrap", path, i, j))
            if isinstance(statement, If) and statement.otherwise:
                unwraps.append(("unwrap", path, i, 2))
            if isinstance(statement, Loop) and statement.style != "for" and statement.declared:
                simplifications.append(("style", path, i, None))
            for slot in SLOTS.get(type(statement), ()):
                expression = getattr(statement, slot)
                if expression is None:
                    continue
                for k in range(len(_simpler(expression))):
                    simplifications.append(("expression", path, i, (slot, k)))
    for name in sorted(program_grammar.used_locals(program)):
        init = program.locals[name][1]
        for k in range(len(_simpler(init))):
            simplifications.append(("local", (), name, k))
    return deletions + unwraps + simplifications


def apply(program, edit):
    """A copy of program with edit made."""
    kind, path, i, detail = edit
    result = program_grammar.clone(program)
    if kind == "local":
        ctype, init = result.locals[i]
        result.locals[i] = (ctype, _simpler(init)[detail])
        return result
    block = _block_at(result, path)
    statement = block[i]
    if kind == "delete":
        del block[i]
    elif kind == "unwrap" and detail == 2:
        statement.otherwise = []
    elif kind == "unwrap":
        block[i:i + 1] = children(statement)[detail]
    elif kind == "style":
        statement.style = "for"
    else:
        slot, k = detail
        setattr(statement, slot, _simpler(getattr(statement, slot))[k])
    return result


def size(program):
    return len(program_grammar.print_program(program).text)


class Reducer:
    def __init__(self, options, finding):
        self.options = options
        self.seed = finding["seed"]
        self.what = finding["what"] if finding["kind"] == "excess" else finding["kind"]
        self.configuration = next(c for c in CONFIGURATIONS
                                  if run_name(*c) == finding["configuration"])
        # A failed analysis comes before any run: it has no point.
        self.points = [(finding.get("point"), finding.get("run_seed"))]
        self.keep = None if self.what in ("total",) + ANALYSIS_FAILURES else \
            self.what.split()[-1]
        self.attempts = 0

    def excess(self, program, tag):
        """The excess of WHAT that program shows (the failed analysis, for
        a WHAT of ANALYSIS_FAILURES), or None."""
        stem = os.path.join(self.options["work"], "try-%d-%s" % (self.seed, tag))
        if self.what in ANALYSIS_FAILURES:
            # Only the analysis: no run is needed.
            with open(stem + ".c", "w") as handle:
                handle.write(program_grammar.print_program(program).text)
            try:
                run_command([self.options["clang"]] + check_generated.COMPILE +
                            [stem + ".c", "-o", stem + ".bc"])
            except RuntimeError:
                # An edit that leaves the program no valid C.
                return None
            _, finding = check_generated.checked_analysis(
                self.options, stem + ".bc", self.configuration, self.seed)
            return finding if finding is not None and finding.kind == self.what else None
        outcome = Outcome(self.seed)
        check_cases(self.options, [Case(self.seed, program, "", 0)], stem,
                    {self.seed: outcome}, [self.configuration], self.points)
        for finding in outcome.findings:
            if finding.kind == "excess" and finding.what == self.what:
                return finding
        return None

    def reduce(self, program):
        current = self.excess(program, "start")
        if current is None and self.what in ANALYSIS_FAILURES:
            return program, None
        if current is None:
            # Alone, the program's calls of nondet() may return other values
            # than in its batch: the same input with other runs' seeds.
            point = self.points[0][0]
            self.points = [(point, check_generated.point_seed(self.seed, k))
                           for k in range(SEARCHED_SEEDS)]
            current = self.excess(program, "search")
            if current is None:
                return program, None
            self.points = [(point, current.details["run_seed"])]
        jobs = self.options["jobs"]
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            progress = True
            while progress:
                progress = False
                candidates = edits(program, self.keep)
                start = 0
                while start < len(candidates):
                    batch = [apply(program, e) for e in candidates[start:start + jobs]]
                    batch = [(c, k) for k, c in enumerate(batch) if size(c) < size(program) or
                             candidates[start + k][0] == "style"]
                    results = list(pool.map(lambda item: self.excess(item[0], str(item[1])),
                                            batch))
                    self.attempts += len(batch)
                    chosen = next(((c, r) for (c, _), r in zip(batch, results) if r), None)
                    if chosen:
                        program, current = chosen
                        progress = True
                        break
                    start += jobs
        return program, current


def main(argv):
    options = {"jobs": min(4, os.cpu_count() or 1),
               "time_limit": check_generated.TIME_LIMIT_SECONDS, "points": 1, "keep": True}
    arguments = argv[1:]
    while len(arguments) > 1 and arguments[0] in ("--jobs", "--time-limit"):
        # Whole seconds: the runs' limit on processor time takes no other.
        options[arguments[0][2:].replace("-", "_")] = int(arguments[1])
        arguments = arguments[2:]
    if len(arguments) != 8:
        print(__doc__, file=sys.stderr)
        return 2
    findings_path, seed, configuration, what = arguments[:4]
    options["mirzel"], options["counter"], options["clang"], options["work"] = arguments[4:]
    with open(findings_path) as handle:
        matching = [record for record in map(json.loads, handle)
                    if (record["kind"] == "excess" and record["what"] == what or
                        record["kind"] == what in ANALYSIS_FAILURES) and
                    record["seed"] == int(seed) and record["configuration"] == configuration]
    if not matching:
        print("no excess of %s under %s for seed %s in %s" % (what, configuration, seed,
                                                             findings_path), file=sys.stderr)
        return 2
    # The settings the finding was analysed with.
    options["settings"] = matching[0].get("settings", [])
    os.makedirs(options["work"], exist_ok=True)
    options["runtime"] = build_runtime(options["clang"], options["work"])
    reducer = Reducer(options, matching[0])
    focus = matching[0].get("focus")
    program, excess = reducer.reduce(program_grammar.generate(
        int(seed), matching[0].get("resets", True), tuple(focus) if focus else None))
    if excess is None:
        print("seed %s no longer exceeds the bound of %s under %s" % (seed, what, configuration))
        return 1
    text = program_grammar.print_program(program).text
    target = os.path.join(options["work"], "reduced-%s.c" % seed)
    with open(target, "w") as handle:
        handle.write(text)
    for name in os.listdir(options["work"]):
        if name.startswith("try-%s-" % seed):
            os.remove(os.path.join(options["work"], name))
    print(text)
    print("// %s, after %d attempts; written to %s" % (excess.describe(), reducer.attempts,
                                                       target))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
