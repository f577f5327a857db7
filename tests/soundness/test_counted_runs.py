"""The check of the printed bounds is only as good as its matching of
printed loops with counted ones, and of names with values."""

import os
import pickle
import shutil
import stat
import subprocess
import tempfile
import unittest
from unittest import mock

import counted_runs
from counted_runs import (KEPT_EXCESSES, RUNTIME, SEVERAL, Activation, CountedProgram, HungProgram, Tally, Visit,
                          activation_values, argument_inputs, build_runtime, check_loopless,
                          check_runs, counted_crashes,
                          extreme_variables, function_checks, input_names, loopless_checks,
                          nest_checks, parse_runs, recorded_names, unevaluated, visit_values)
from report_text import parse_report


def loop(line, latch, parent=None, top=0, start=None):
    return {"line": line, "latch": latch, "start": start or line, "parent": parent, "top": top}


def indexed(loops, top_order, parameters=(), sites=(), nests=None):
    return {"loops": loops, "top_order": top_order,
            "parameters": [{"name": p} for p in parameters],
            "sites": [{"names": names} for names in sites], "nests": nests or {}}


def printed(text):
    return parse_report("\n Function f\n\n" + text)["f"]


class MatchingTest(unittest.TestCase):
    def test_whole_function(self):
        # Two outer loops on line 3, one with an inner loop, and a do-while
        # loop that prints under its own start line (line 12, header line
        # 14) after the name of the other loop of line 14.
        index = indexed([loop(3, 3), loop(4, 4, parent=0), loop(3, 3, top=2),
                         loop(14, 15, start=12, top=3), loop(14, 14, parent=3, top=3)], [0, 2, 3])
        checks, problems = function_checks(printed(
            "    line 3 / 3\n    n\n      line 4 / 4\n      m\n"
            "    line 3 / 3\n    2\n"
            "    line 12 / 15\n    k\n      line 14 / 14\n      k × k\n"
            "\nTotal Bound: n + m\n"), index)
        self.assertEqual(problems, [])
        self.assertEqual([(c.what, c.bound.text, c.loops) for c in checks], [
            ("line 3 / 3", "(n) + (2)", [0, 2]), ("line 4 / 4", "m", [1]),
            ("line 12 / 15", "k", [3]), ("line 14 / 14", "k × k", [4]),
            ("total", "n + m", [0, 1, 2, 3, 4])])

    def test_failed_and_unknown_loops(self):
        checks, problems = function_checks(printed(
            "    line 3 / 3\n    \033[37;31mFAILED\033[0m to compute RF\n"
            "    line 7 / 7\n    n\n\nTotal Bound: \033[37;31mFAILED\033[0m\n"),
            indexed([loop(3, 3)], [0]))
        self.assertEqual(checks, [])
        self.assertEqual(problems, ["1 printed loop(s) named line 7 / 7, no such loop in the index"])

    def test_a_function_without_loops_is_checked_at_no_iterations(self):
        # Its loops folded away, the index does not list it: each total is
        # checked at a count of 0, and a function with printed loops is left
        # to the index.
        cases = [("Total Bound: 1\n", True, set()),
                 ("Total Bound: -1\n", True, {("f", "total")}),
                 ("Total Bound: n\n", False, set())]
        for text, evaluated, excesses in cases:
            with self.subTest(text=text):
                checks, problems = loopless_checks(printed(text))
                tally = Tally()
                check_loopless("f", checks, False, tally)
                self.assertEqual((problems, len(checks), bool(tally.evaluated),
                                  set(tally.excesses)), ([], 1, evaluated, excesses))
        self.assertIsNone(loopless_checks(printed("    line 3 / 3\n    n\n\nTotal Bound: n\n")))

    def test_nests_in_the_order_of_the_index(self):
        # Two nests on line 2, printed in the index's order: loop 1 first.
        index = indexed([loop(2, 2), loop(2, 2, top=1), loop(3, 3, parent=1, top=1)], [1, 0])
        nests, problems = nest_checks(printed(
            "  line 2 / 2\n  j\n    line 3 / 3\n    j × j\n\nTotal Bound: j + j × j\n"
            "  line 2 / 2\n  n\n\nTotal Bound: n\n"), index)
        self.assertEqual(problems, [])
        self.assertEqual({top: [(c.what, c.bound.text, c.loops) for c in checks]
                          for top, checks in nests.items()}, {
            1: [("line 2 / 2", "j", [1]), ("line 3 / 3", "j × j", [2]),
                ("total of line 2 / 2", "j + j × j", [1, 2])],
            0: [("line 2 / 2", "n", [0]), ("total of line 2 / 2", "n", [0])]})


class ValuesTest(unittest.TestCase):
    def test_names_with_one_value(self):
        index = indexed([loop(2, 2)], [0], parameters=["x", "y", "z"],
                        sites=[["call_4"], ["y"], ["call_6"], ["call_7"]],
                        nests={"0": [["x1"], ["x"], ["call_4"]]})
        # y names a parameter and a call of another value; call_6 returned
        # several values, call_7 none.
        values = activation_values(index, Activation(0, False, [3], [5, 1, None],
                                                     [7, 2, SEVERAL, None]))
        self.assertEqual(values, {"x": 5, "call_4": 7})
        values = visit_values(index, Visit(0, 0, False, [3], [5, 5, 7], [None, None, 4, None]))
        self.assertEqual(values, {"x1": 5, "x": 5, "call_4": 7, "call_6": 4})

    def test_extremes_under_the_cells_names(self):
        index = dict(indexed([loop(2, 2)], [0]), extremes=[["*g"], ["[*a 1]", "[*a.b 1]"]])
        values = activation_values(index, Activation(0, False, [0], [], [], [(-1, 6), None]))
        self.assertEqual(values, {"Min(*g)": -1, "Max(*g)": 6})
        values = visit_values(index, Visit(0, 0, False, [0], [], [], [None, (2, 3)]))
        self.assertEqual(values, {"Min([*a 1])": 2, "Max([*a 1])": 3, "Min([*a.b 1])": 2,
                                  "Max([*a.b 1])": 3, "Min(Array(*a, 1, 1))": 2,
                                  "Max(Array(*a, 1, 1))": 3, "Min(Array(*a.b, 1, 1))": 2,
                                  "Max(Array(*a.b, 1, 1))": 3})

    def test_extremes_of_ranges_of_elements(self):
        # The data-flow method prints the extreme of a[1..2] as
        # Max(Array(*a, 1, 2)); a range with a cell that was not watched
        # has no value.
        cells = [["*g"], ["*a", "[*a 0]"], ["[*a 1]"], ["[*a 2]"], ["[*a 4]"]]
        index = dict(indexed([loop(2, 2)], [0]), extremes=cells)
        values = activation_values(index, Activation(
            0, False, [0], [], [], [None, (0, 1), (-3, 9), (2, 5), (7, 7)]))
        self.assertEqual(values["Max(Array(*a, 1, 2))"], 9)
        self.assertEqual(values["Min(Array(*a, 1, 2))"], -3)
        self.assertEqual(values["Max(Array(*a, 2, 2))"], 5)
        self.assertEqual(values["Max(Array(*a, 0, 2))"], 9)
        self.assertEqual(values["Min(Array(*a, 4, 4))"], 7)
        self.assertNotIn("Max(Array(*a, 2, 4))", values)
        self.assertNotIn("Max(Array(*a, 3, 3))", values)
        recorded = recorded_names(index, False)
        self.assertIn("Max(Array(*a, 0, 2))", recorded)
        self.assertNotIn("Max(Array(*a, 3, 4))", recorded)

    def test_memory_on_entry_follows_the_arguments(self):
        # A name that two cells share has a value only where they agree.
        index = dict(indexed([loop(2, 2)], [0], parameters=["n"]),
                     memory=[["*g"], ["*f.lo", "*f"], ["*f.hi", "*f"], ["[*a 1]"]])
        values = activation_values(index, Activation(0, False, [0], [4, -3, 0, 5, None], []))
        self.assertEqual(values, {"n": 4, "*g": -3, "*f.lo": 0, "*f.hi": 5})
        values = activation_values(index, Activation(0, False, [0], [4, 1, 2, 2, 9], []))
        self.assertEqual(values, {"n": 4, "*g": 1, "*f.lo": 2, "*f.hi": 2, "*f": 2,
                                  "[*a 1]": 9})

    def test_a_name_of_several_values_is_read_under_each(self):
        # Two values at the nest's entry cut to a0: the bound holds if it
        # holds under one of them.
        index = indexed([loop(2, 2)], [0], nests={"0": [["a0"], ["a0"], ["n"]]})
        values = visit_values(index, Visit(0, 0, False, [0], [5, 2, 1], []))
        self.assertEqual((values, values.alternatives), ({"n": 1}, {"a0": [2, 5]}))
        checks, _ = function_checks(printed(
            "    line 2 / 2\n    a0 + n assuming { (> n 0) }\n\nTotal Bound: a0 + n\n"),
            index)
        tally = Tally()
        for count in (6, 7):
            tally.check("f", checks, values, [count], False, True)
        self.assertEqual(tally.evaluations, 4)
        self.assertEqual({key: [(e.count, e.limit, e.values) for e in excesses]
                          for key, excesses in tally.excesses.items()},
                         {("f", "line 2 / 2"): [(7, 6, {"a0": [2, 5], "n": 1})],
                          ("f", "total"): [(7, 6, {"a0": [2, 5], "n": 1})]})
        # Without a reading whose assumptions hold, nothing is checked.
        tally = Tally()
        tally.check("f", checks[:1], visit_values(index, Visit(0, 0, False, [0], [1, 2, 0], [])),
                    [9], False, True)
        self.assertEqual((tally.evaluations, dict(tally.excesses)), (0, {}))
        # Two occurrences may be the two values: a0 - a0 is not 0.
        twice, _ = function_checks(printed("    line 2 / 2\n    a0 - a0 + n\n"), index)
        tally = Tally()
        tally.check("f", twice, values, [9], False, True)
        self.assertEqual((tally.evaluations, tally.unread), (0, {("f", "line 2 / 2"): {"a0"}}))

    def test_recorded_names_by_mode(self):
        # Over whole functions: parameters, memory on entry, sites and
        # extremes; per loop nest: any nest's entry values instead of the
        # parameters and the memory.
        index = dict(indexed([loop(2, 2)], [0], parameters=["n"], sites=[["call_4"]],
                             nests={"0": [["i"], ["n"]], "1": [["*lim_9"]]}),
                     memory=[["*g"]], extremes=[["*g"]])
        extremes = {"Min(*g)", "Max(*g)", "Min(g)", "Max(g)"}
        self.assertEqual(recorded_names(index, False), {"n", "*g", "call_4"} | extremes)
        self.assertEqual(recorded_names(index, True), {"i", "n", "*lim_9", "call_4"} | extremes)

    def test_tally(self):
        checks, _ = function_checks(printed(
            "    line 2 / 2\n    n + -1 assuming { (> m 0) }\n"
            "    line 5 / 5\n    k\n    line 7 / 7\n    *p\n\nTotal Bound: n\n"),
            indexed([loop(2, 2), loop(5, 5, top=1), loop(7, 7, top=2)], [0, 1, 2]))
        tally = Tally()
        for values, counts in [({"n": 0, "m": 1}, [1, 0, 0]),    # clamped: 1 > 0
                               ({"n": 3, "m": 0}, [9, 0, 0]),    # the loop's assumption false
                               ({"n": 4, "m": 1}, [3, 2, 0])]:
            tally.check("f", checks, values, counts, False, True)
        self.assertEqual(tally.evaluations, 5)
        self.assertEqual(tally.evaluated, {("f", "line 2 / 2"), ("f", "total")})
        self.assertEqual(tally.unevaluable, {("f", "line 5 / 5"): "no value for k",
                                             ("f", "line 7 / 7"): "no value for *p"})
        # The bounds no point evaluated, with the kind of reason the
        # summaries count.
        self.assertEqual([(what, kind) for _, what, _, _, _, kind in unevaluated({"f": checks}, False,
                                                                               tally)],
                         [("line 5 / 5", "value"), ("line 7 / 7", "memory")])
        self.assertEqual(dict(tally.unread), {("f", "line 5 / 5"): {"k"},
                                              ("f", "line 7 / 7"): {"*p"}})
        self.assertEqual({key: [(e.count, e.limit) for e in excesses]
                          for key, excesses in tally.excesses.items()},
                         {("f", "line 2 / 2"): [(1, 0)],
                          ("f", "total"): [(1, 0), (9, 3), (5, 4)]})

    def test_tallies_merge_and_keep_few_excesses(self):
        # A loop stopped at the cap exceeds its bound at every point: the
        # points are counted, their values kept for the first few only.
        # Tallies of parts merge into the tally of the whole, pickled as a
        # process pool carries them.
        checks, _ = function_checks(printed("    line 2 / 2\n    n\n\nTotal Bound: n\n"),
                                    indexed([loop(2, 2)], [0]))
        points = [({"n": n}, [n + 1 + n % 2]) for n in range(3 * KEPT_EXCESSES)]
        whole, parts = Tally(), [Tally(), Tally()]
        for k, (values, counts) in enumerate(points):
            whole.check("f", checks, values, counts, True, False)
            parts[k * 2 // len(points)].check("f", checks, values, counts, True, False)
        merged = Tally()
        for part in parts:
            merged.merge(pickle.loads(pickle.dumps(part)))
        self.assertEqual(whole.excess_points, {("f", "line 2 / 2"): 3 * KEPT_EXCESSES,
                                               ("f", "total"): 3 * KEPT_EXCESSES})
        self.assertEqual([len(kept) for kept in whole.excesses.values()],
                         [KEPT_EXCESSES, KEPT_EXCESSES])
        for tally in (whole, merged):
            self.assertEqual([e.values["n"] for e in tally.excesses[("f", "total")]],
                             list(range(KEPT_EXCESSES)))
        self.assertEqual((merged.evaluations, merged.evaluated, merged.excess_points),
                         (whole.evaluations, whole.evaluated, whole.excess_points))


class InputsTest(unittest.TestCase):
    # The arguments of a compiled function as the index gives them: a
    # structure of two longs in two arguments, one of two ints in one, a
    # pointer to unsigned cells, the place of a returned structure, an
    # unsigned parameter and an argument without a declaration.
    INDEX = {"parameters": [
        {"name": "s", "type": "int", "parameter": "s", "offset": 0, "cells": [[0, 8, False]]},
        {"name": "s", "type": "int", "parameter": "s", "offset": 8, "cells": [[0, 8, False]]},
        {"name": "pr", "type": "int", "parameter": "pr", "offset": 0,
         "cells": [[0, 4, False], [4, 4, False]]},
        {"name": "p", "type": "pointer", "parameter": "p", "offset": 0,
         "cells": [[0, 4, True], [4, 4, True]]},
        {"name": "agg", "type": "pointer", "parameter": None, "result": True, "cells": []},
        {"name": "n", "type": "int", "parameter": "n", "offset": 0, "cells": [[0, 4, True]]},
        {"name": "x", "type": "int", "parameter": None, "cells": [[0, 4, False]]}]}

    def test_values_of_parameters_become_arguments_and_memory(self):
        self.assertEqual(input_names(self.INDEX), ["s", "pr", "p", "n", "x"])
        base = {"s": (1, -2), "pr": (3, -1), "n": 4294967295, "x": -5}
        table = [
            # The cells of a pointer in order, the rest 0; one value for
            # every cell; a null pointer.
            ((4294967293, 7), [(3, 0, 4, 4294967293), (3, 4, 4, 7)]),
            ((9,), [(3, 0, 4, 9), (3, 4, 4, 0)]),
            (2, [(3, 0, 4, 2), (3, 4, 4, 2)]),
            (None, [(3, 0, 0, 0)]),
        ]
        for pointed, writes in table:
            with self.subTest(pointed=pointed):
                arguments, written = argument_inputs(self.INDEX, dict(base, p=pointed))
                # The pair's fields packed into one 64-bit argument,
                # read as a signed one.
                self.assertEqual(arguments, [1, -2, 3 - 2 ** 32, 0, 0, 4294967295, -5])
                self.assertEqual(written, writes)

    def test_a_row_says_what_a_pointer_points_to(self):
        # check_bounds rows name the type of a pointer's cells, which must be
        # the program's; structures and untyped pointers are not checked.
        from check_bounds import pointed_type_problem
        table = [("unsigned *", "p", None), ("int *", "p", "p is no pointer to int in the program"),
                 ("unsigned long *", "p", "p is no pointer to unsigned long in the program"),
                 ("struct Span", "s", None), ("pointer", "p", None)]
        for ctype, name, problem in table:
            with self.subTest(ctype=ctype):
                self.assertEqual(pointed_type_problem(ctype, name, self.INDEX), problem)


class RunsTest(unittest.TestCase):
    def test_records(self):
        runs = parse_runs("N 0 1 open 0 4 | 3 - | - *\nA 0 open 2 4 | 3 | - *\nE capped\n"
                          "A 0 done 0 0 | -1 | 2 2 | -4 8 - -\nE ok\nA 0 done 1 0 | 9 | 1 1\n")
        self.assertEqual([r.status for r in runs], ["capped", "ok", None])
        visit, activation = runs[0].visits[0], runs[0].activations[0]
        self.assertEqual((visit.top, visit.open, visit.counts, visit.slots, visit.sites),
                         (1, True, [0, 4], [3, None], [None, SEVERAL]))
        self.assertEqual((activation.counts, activation.arguments), ([2, 4], [3]))
        # The least and largest value of each watched cell, if any.
        self.assertEqual(runs[1].activations[0].extremes, [(-4, 8), None])
        self.assertEqual(activation.extremes, [])

    def test_a_repeated_record_is_kept_once_and_checked_at_each_line(self):
        # Two loops of f(n); the lines of a run that are alike check as
        # many points as before, the first excess kept first. Another run
        # keeps its own record of the same line.
        index = dict(indexed([loop(2, 2), loop(5, 5, top=1)], [0, 1], parameters=["n"]),
                     name="f")
        checks, _ = function_checks(printed(
            "    line 2 / 2\n    n\n    line 5 / 5\n    1\n\nTotal Bound: n + 1\n"), index)
        program = CountedProgram.__new__(CountedProgram)
        program.index = [index]
        first = ["A 0 done 3 0 | 2 |", "A 0 done 1 1 | 5 |", "A 0 done 3 0 | 2 |",
                 "N 0 1 done 0 2 | 5 |", "A 0 done 3 0 | 2 |", "N 0 1 done 0 2 | 5 |",
                 "A 0 done 1 1 | 5 |"]
        runs = parse_runs("\n".join(first + ["E capped", first[0], "E ok"]) + "\n")
        self.assertEqual([[(a.counts, a.arguments, a.times) for a in r.activations] for r in runs],
                         [[([3, 0], [2], 3), ([1, 1], [5], 2)], [([3, 0], [2], 1)]])
        self.assertEqual([(v.counts, v.times) for v in runs[0].visits], [([0, 2], 2)])
        for nest_mode in (False, True):
            with self.subTest(nest_mode=nest_mode):
                mode_checks = {"f": {0: checks[:1], 1: checks[1:2]} if nest_mode else checks}
                kept, each = Tally(), Tally()
                check_runs(program, mode_checks, runs, nest_mode, True, kept)
                for line in first + [first[0]]:
                    check_runs(program, mode_checks, parse_runs(line + "\nE ok\n"), nest_mode,
                               True, each)
                self.assertEqual((kept.evaluations, kept.excess_points),
                                 (each.evaluations, each.excess_points))
                # The same excesses, the same first.
                for only_first in (False, True):
                    self.assertEqual(
                        *[{key: found[0].describe() if only_first else
                           sorted(e.describe() for e in found)
                           for key, found in tally.excesses.items()} for tally in (kept, each)])

    def test_a_run_past_the_limit_keeps_the_largest_counts(self):
        # Past two distinct records, a record stays while it has the
        # largest count of a loop, or sum, at its values (n), at no more
        # than one value new to the run; a line like a kept one counts for
        # it. Under the limit, a run keeps every distinct record.
        lines = ["A 0 done 1 1 | 4 |", "A 0 done 0 0 | 5 |",
                 "A 0 done 3 0 | 4 |",   # the most of loop 0 and in all, for now
                 "A 0 done 0 1 | 4 |",   # no more than the first
                 "A 0 done 5 0 | 4 |",   # more than the third, which goes
                 "A 0 done 0 2 | 4 |",   # the most of loop 1
                 "A 0 done 5 0 | 4 |", "A 0 done 1 1 | 4 |",
                 "A 0 done 9 9 | 6 |",   # a new value
                 "A 0 done 9 9 | 7 |",   # a second new value
                 "A 0 open 4 4 | 6 |"]
        under = ["A 0 done 3 3 | 4 |", "A 0 done 0 0 | 4 |"]
        with mock.patch.object(counted_runs, "KEPT_RECORDS", 2), \
                mock.patch.object(counted_runs, "KEPT_POINTS", 1):
            runs = parse_runs("\n".join(lines + ["E capped"] + under + ["E ok"]) + "\n")
        kept = runs[0].activations
        self.assertEqual([(a.counts, a.arguments[0], a.times) for a in kept],
                         [([1, 1], 4, 2), ([0, 0], 5, 1), ([5, 0], 4, 2), ([0, 2], 4, 1),
                          ([9, 9], 6, 1)])
        self.assertEqual(runs[0].dropped, len(lines) - sum(a.times for a in kept))
        self.assertEqual([(a.counts, a.times) for a in runs[1].activations],
                         [([3, 3], 1), ([0, 0], 1)])
        self.assertEqual(runs[1].dropped, 0)
        # At each value that kept records, the largest count of each loop
        # and in all is that of every line: a bound on one loop or on the
        # whole function is exceeded by a kept record where by any line.
        every = parse_runs("\n".join(lines) + "\n")[0].activations
        for n in (4, 5, 6):
            with self.subTest(n=n):
                self.assertEqual(
                    [max(f(a.counts) for a in kept if a.arguments == [n])
                     for f in (lambda c: c[0], lambda c: c[1], sum)],
                    [max(f(a.counts) for a in every if a.arguments == [n])
                     for f in (lambda c: c[0], lambda c: c[1], sum)])

    @staticmethod
    def stand_in(work, at_one, name="runs"):
        """A program that writes a record per run, as the runtime does, and
        at the run of function 1 does what at_one says (shell); it notes the
        functions it runs in work/name.log."""
        script = os.path.join(work, name)
        with open(script, "w") as handle:
            handle.write("#!/bin/sh\nwhile read f rest; do\n"
                         "  echo $f >> %s.log\n"
                         "  echo \"A $f done 1 | |\"\n"
                         "  if [ $f = 1 ]; then %s; fi\n"
                         "  echo \"E ok\"\ndone\n" % (script, at_one))
        os.chmod(script, stat.S_IRWXU)
        program = CountedProgram.__new__(CountedProgram)
        program.executable = script
        return program

    def test_a_stopped_process_goes_on_with_the_next_run(self):
        # A crash, and a time-out as the runtime's alarm reports it: the
        # status, then the end of the process.
        for at_one, status in [("kill -SEGV $$", "crash"), ("echo 'E timeout'; exit 0", "timeout")]:
            with self.subTest(status), tempfile.TemporaryDirectory() as work:
                runs = self.stand_in(work, at_one).run([(f, 0, [], {}) for f in (0, 1, 2, 1)])
            self.assertEqual([(r.status, len(r.activations)) for r in runs],
                             [("ok", 1), (status, 1), ("ok", 1), (status, 1)])

    def test_a_crash_of_the_counted_build_alone_is_the_countings(self):
        # Each crashed run is run again in the plain build after the runs
        # its process ran before it (each starts from the memory the last
        # left): a crash there too is the program's own. A run that calls
        # exit ends a process as well.
        requests = [(f, 0, [f], {}) for f in (0, 2, 1, 0, 1, 0)]
        for at_one_plain, plain_status, counted in [("true", "ok", [2, 4]),
                                                    ("kill -SEGV $$", "crash", [])]:
            with self.subTest(plain_status), tempfile.TemporaryDirectory() as work:
                program = self.stand_in(work, "kill -SEGV $$")
                program.plain_build = "stand-in"
                program.plain_executable = self.stand_in(work, at_one_plain, "plain").executable
                runs = program.run(requests)
                with open(os.path.join(work, "plain.log")) as handle:
                    plain_log = handle.read().split()
            self.assertEqual([r.status for r in runs], ["ok", "ok", "crash", "ok", "crash", "ok"])
            self.assertEqual([(r.reason, r.plain) for r in runs if r.status == "crash"],
                             [("signal SIGSEGV", plain_status)] * 2)
            self.assertEqual(plain_log, ["0", "2", "1", "0", "1"])
            self.assertEqual([k for k, _ in counted_crashes(runs)], counted)
        # Without a plain build (no crash compared), none is the counting's.
        with tempfile.TemporaryDirectory() as work:
            runs = self.stand_in(work, "kill -SEGV $$").run(requests)
        self.assertEqual(([r.plain for r in runs], counted_crashes(runs)), ([None] * 6, []))

    def test_output_read_as_it_comes(self):
        # A run that writes many equal records, a long input, and records
        # cut short: a process stopped inside one is out of time as before;
        # one killed inside one is not read as a record.
        many = 200000
        with tempfile.TemporaryDirectory() as work:
            runs = self.stand_in(work, "yes 'A 1 done 7 | 1 |' | head -n %d" % many).run(
                [(int(k == 1000), 0, [k] * 40, {}) for k in range(2000)])
            self.assertEqual([(r.status, [(a.counts[0], a.times) for a in r.activations])
                              for r in runs[999:1002]],
                             [("ok", [(1, 1)]), ("ok", [(1, 1), (7, many)]), ("ok", [(1, 1)])])
            self.assertEqual(len(runs), 2000)
            with self.assertRaises(HungProgram) as raised:
                self.stand_in(work, "printf 'A 1 do'; kill -STOP $$").run(
                    [(f, 0, [4], {}) for f in (0, 1, 2)], seconds=1)
            self.assertIn("in run 2 of 3", str(raised.exception))
            with self.assertRaisesRegex(RuntimeError, "unknown line of a counted run: 'A 1 do'"):
                self.stand_in(work, "printf 'A 1 do'; kill -KILL $$").run(
                    [(f, 0, [4], {}) for f in (0, 1, 2)])

    def test_a_hung_process_fails_its_program(self):
        with tempfile.TemporaryDirectory() as work:
            program = self.stand_in(work, "kill -STOP $$")
            with self.assertRaises(HungProgram) as raised:
                program.run([(f, 0, [4], {}) for f in (0, 1, 2)], seconds=1)
        self.assertIn("within 1 s, in run 2 of 3 (input: 1 0 1 4 0 0)", str(raised.exception))
        self.assertIsInstance(raised.exception, RuntimeError)


# A stand-in for an instrumented module: function 0 counts three returns to
# its loop's header inside one nest entry, records a call and never ends;
# function 1 has no loop and returns.
SPINNING_MODULE = r"""
#include <stdint.h>
void __mirzel_enter(int32_t, int32_t, int32_t, int32_t, int32_t);
void __mirzel_argument(int32_t, int64_t);
void __mirzel_leave(void);
void __mirzel_header(int32_t, int32_t, _Bool);
void __mirzel_nest_entry(int32_t, int32_t);
void __mirzel_nest_value(int32_t, int64_t);
void __mirzel_call_value(int32_t, int32_t, int64_t);

void __mirzel_dispatch(int32_t function, int64_t *arguments) {
  __mirzel_enter(function, 1, function == 0, function == 0, 0);
  __mirzel_argument(0, arguments[0]);
  if (function == 0) {
    __mirzel_nest_entry(0, 1);
    __mirzel_nest_value(0, arguments[0]);
    for (int i = 0; i < 3; i++)
      __mirzel_header(0, 0, 1);
    __mirzel_call_value(0, 0, -5);
    for (volatile int spin = 1; spin;)
      ;
  }
  __mirzel_leave();
}
"""


@unittest.skipUnless(os.environ.get("SOUNDNESS_CLANG") or shutil.which("clang-14"),
                     "no clang-14 to build the runtime")
class RuntimeTest(unittest.TestCase):
    def test_a_run_out_of_time_reports_its_open_counts(self):
        clang = os.environ.get("SOUNDNESS_CLANG") or shutil.which("clang-14")
        with tempfile.TemporaryDirectory() as work:
            module = os.path.join(work, "module.c")
            with open(module, "w") as handle:
                handle.write(SPINNING_MODULE)
            program = CountedProgram.__new__(CountedProgram)
            program.executable = os.path.join(work, "run")
            # One second for each run instead of the usual limit.
            subprocess.run([clang, "-O0", "-DRUN_SECONDS=1", RUNTIME, module, "-o",
                            program.executable], check=True)
            runs = program.run([(1, 0, [-2 ** 63], {}), (0, 0, [7], {}), (1, 0, [2 ** 63 - 1], {})],
                               seconds=30)
        self.assertEqual([r.status for r in runs], ["ok", "timeout", "ok"])
        self.assertEqual([(a.function, a.open, a.arguments) for r in runs for a in r.activations],
                         [(1, False, [-2 ** 63]), (0, True, [7]), (1, False, [2 ** 63 - 1])])
        visit, activation = runs[1].visits[0], runs[1].activations[0]
        self.assertEqual((visit.top, visit.open, visit.counts, visit.slots, visit.sites),
                         (0, True, [3], [7], [-5]))
        self.assertEqual((activation.counts, activation.sites), ([3], [-5]))


# Memory that bounds name, as the runs record it: globals, statics inside a
# function, an array cell and a field on entry into the function; a local
# whose address is taken on entry into its loop; a value converted from a
# float, which bounds name as they name a call. outer's loop calls inner,
# whose loop must count in inner's activation only.
MEMORY_SOURCE = r"""
int g;
unsigned u;
int cells[3];
struct pair { int a, b; } p;
static void inner(int n) { for (int j = 0; j < n; j++) ; }
void outer(int n) {
  for (int i = 0; i < g; i++) inner(n);
  g = n; u = 4000000000u; cells[1] = n + 1; p.b = -n;
}
int kept(int n) {
  static int calls, other;
  for (int i = 0; i < calls; i++) ;
  other -= n;
  return calls += n;
}
static void add(int *x) { *x += 2; }
void local(int n) {
  int lim = n;
  add(&lim);
  for (int i = 0; i < lim; i++) ;
}
void scaled(int n) {
  int k = (int)(n * 2.5f);
  for (int i = 0; i < k; i++) ;
}
"""


# The largest and least values of watched memory while the loops run: the
# writes before and after the loops do not count, a store, a callee's write,
# an atomic add and a compare-and-swap inside them do, per activation and
# per entry into each nest. k reads lim after a call changes it, which names
# that read after lim and its line; a narrowing conversion is a value of its
# own.
EXTREMES_SOURCE = r"""
int lim, other, cells[4];
static void lower(void) { lim -= 3; }
static int raise_lim(int v) { lim += v; return lim; }
void moves(int n) {
  lim = n;
  cells[2] = 5;
  for (int i = 0; i < 4; i++) {
    if (i == 1) lim += 10;
    if (i == 2) lower();
    if (i == 3) __sync_fetch_and_add(&lim, 5);
  }
  lim = 1000;
  for (int j = 0; j < 2; j++) {
    lim--;
    cells[2] = j - 7;
    __sync_val_compare_and_swap(&other, 0, 1);
  }
  lim = -100;
}
int after_call(int n) {
  int r = raise_lim(n);
  int k = lim;
  short s = n;
  for (int i = 0; i < k + s; i++) ;
  return r;
}
"""


# Memory declared unsigned, each form of it, holding 4294967293 after set
# runs, and read on entry into look: fields (of an anonymous, a nested
# structure, of array cells, after bit-fields), an _Atomic, a union member,
# cells of an array of arrays, the memory behind a pointer global, a pointer
# field and pointer arguments, and a local in memory; a bit-field's storage
# holds two members and is not recorded.
DECLARED_SOURCE = r"""
struct { int a; unsigned x; } anon;
struct In { int b; unsigned x; };
struct { int a; struct In in; } outer;
struct { int a; unsigned x; } cells[2];
struct { unsigned a : 4, b : 4; int d; unsigned x; } bits;
struct { int a; unsigned *p; } holder;
unsigned *gp;
_Atomic unsigned atomic_u;
union { unsigned u; int i; } un;
unsigned g2[2][3];
static unsigned big;
void set(unsigned v, int m) {
  for (int j = 0; j < m; j++) {
    big = anon.x = outer.in.x = cells[1].x = bits.x = v;
    atomic_u = un.u = g2[1][2] = v;
    bits.a = 1;
    holder.p = gp = &big;
  }
}
static void add(unsigned *x) { *x += 2; }
int look(unsigned *p, unsigned (*rows)[3], int k) {
  unsigned lim = k;
  add(&lim);
  for (int i = 0; i < 1; i++) ;
  return lim;
}
"""


# Memory in the forms that mirzel prints: fields of arrays in structures
# and of arrays of structures, arrays of arrays in structures, flexible
# array members (of a global, behind a global pointer and behind pointer
# arguments, where the elements within 32 bytes are read) and a
# zero-length one, structures behind pointer globals and a pointer field.
# Each cell holds a value of its own; the flexible unsigned elements hold
# 4294967293.
FORMS_SOURCE = r"""
struct S { int n; unsigned d[]; };
struct S g = { 1, { 2, 4294967293u } };
struct S *gs = &g;
struct A { int n; int d[3]; } ga = { 3, { 4, 5, 6 } };
struct E { int a; unsigned b; } cells[2] = { { 7, 8 }, { 9, 10 } };
struct SE { int n; int m; struct E e[]; };
struct M { int n; int m[2][3]; } gm = { 11, { { 12, 13, 14 }, { 15, 16, 17 } } };
struct H { int a; struct A *p; } holder = { 18, &ga };
struct A *gpa = &ga;
struct Z { int n; unsigned d[0]; };
static struct { int n; int m; struct E e[2]; } ses = { 19, 20, { { 21, 22 }, { 23, 4294967293u } } };
int look(struct S *p, struct SE *s, int (*rows)[3], struct Z *z) {
  for (int i = 0; i < 1; i++) ;
  return 0;
}
void call(int m) {
  for (int j = 0; j < m; j++)
    look(&g, (struct SE *)&ses, gm.m, (struct Z *)&g);
}
"""


# Functions whose arguments carry their parameters otherwise (a structure
# in two arguments, one of two ints in one, one passed in memory, an empty
# one in none, one returned through a hidden first argument, two floats in
# a vector), and reads of memory through another type: at a constant place
# behind s3, and of the first cell behind a union pointer. look reads the
# elements after the first behind a global pointer, and a union that its
# initializer sets through its smaller member.
LOWERED_SOURCE = r"""
struct Span { long lo, hi; };
struct Pair { int a, b; };
struct Triple { long a, b, c; };
struct S { int a; int b; int d[4]; };
struct Empty { };
struct Floats { float x, y; };
union U { int i; unsigned u; };
int garr[4] = { 1, 2, 3, 4 };
int *gp;
union CharOrLong { signed char c; long l; } cl = { .c = -5 };
int lowered(struct Span s, struct Pair pr, struct Triple t, struct Empty e,
            unsigned *p, unsigned n, struct Floats f) {
  for (int i = 0; i < 1; i++) ;
  return (int)(s.lo + pr.b + t.c) + (int)*p + (int)n + (int)f.y;
}
struct Triple returned(int k, struct S *s3, union U *u) {
  struct Triple r = { k, 0, 0 };
  for (int i = 0; i < *(int *)((char *)s3 + 8); i++) r.a++;
  for (int i = 0; i < u->i; i++) r.b++;
  return r;
}
void look(int n) {
  gp = garr;
  for (int i = 0; i < n; i++) ;
}
"""


def counted_program(work, name, source, watched=()):
    """The program of C source, built in work by the MIRZEL_COUNT of the
    build."""
    clang = os.environ.get("SOUNDNESS_CLANG") or shutil.which("clang-14")
    path = os.path.join(work, name + ".c")
    with open(path, "w") as handle:
        handle.write(source)
    bitcode = os.path.join(work, name + ".bc")
    subprocess.run([clang, "-O0", "-g", "-fno-discard-value-names", "-Xclang",
                    "-disable-O0-optnone", "-emit-llvm", "-c", path, "-o", bitcode],
                   check=True)
    runtime = build_runtime(clang, work)
    return CountedProgram(os.environ["MIRZEL_COUNT"], clang, runtime, bitcode,
                          os.path.join(work, name), watched)


@unittest.skipUnless(os.environ.get("MIRZEL_COUNT") and
                     (os.environ.get("SOUNDNESS_CLANG") or shutil.which("clang-14")),
                     "no mirzel-count (the build sets MIRZEL_COUNT) or no clang-14")
class MemoryRunsTest(unittest.TestCase):
    def test_extremes_inside_the_loops(self):
        report = ("  1 + max(0, Max(lim))\n  Min(Array(*cells, 0, 3)) + Max(Select(0, s))\n"
                  "  Min(Array(Select(1, g), 1, 1)) + Max(Select(1, Array(Select(2, t), 1, 1)))\n")
        self.assertEqual(extreme_variables(report), ["cells", "g", "lim", "s", "t"])
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "extremes", EXTREMES_SOURCE, ["lim", "cells"])
            moves, after_call = program.by_name["moves"], program.by_name["after_call"]
            runs = program.run([(moves["number"], 0, [20], {}), (moves["number"], 0, [-4], {}),
                                (after_call["number"], 0, [40000], {})])
        self.assertEqual([r.status for r in runs], ["ok"] * 3)
        self.assertEqual(moves["extremes"][0], ["*lim"])
        for run, n in zip(runs, [20, -4]):
            values = activation_values(moves, run.activations[0])
            self.assertEqual((values["Min(*lim)"], values["Max(*lim)"]), (n, 1000))
            self.assertEqual((values["Min([*cells 2])"], values["Max([*cells 2])"]), (-7, 5))
            self.assertNotIn("Max(*other)", values)
            first, second = (visit_values(moves, v) for v in run.visits)
            self.assertEqual((first["Min(*lim)"], first["Max(*lim)"]), (n, n + 12))
            self.assertEqual((second["Min(*lim)"], second["Max(*lim)"]), (998, 1000))
            self.assertEqual((second["Min([*cells 2])"], second["Max([*cells 2])"]), (-7, 5))
        # The read after the call, by its memory's name and line (lim was
        # -100 on entry), and the conversion to short.
        line = EXTREMES_SOURCE.splitlines().index("  int k = lim;") + 1
        values = activation_values(after_call, runs[2].activations[0])
        self.assertEqual((values["lim_%d" % line], values["conv_%d" % (line + 1)]),
                         (39900, 40000 - 65536))

    def test_memory_and_own_loops(self):
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "memory", MEMORY_SOURCE)
            outer, inner, kept, local, scaled = (program.by_name[f] for f in (
                "outer", "inner", "kept", "local", "scaled"))
            # One process: each run starts from the memory the last one left.
            runs = program.run([(outer["number"], 0, [2], {}), (outer["number"], 0, [3], {}),
                                (outer["number"], 0, [-1], {}), (kept["number"], 0, [4], {}),
                                (kept["number"], 0, [-3], {}), (local["number"], 0, [5], {}),
                                (scaled["number"], 0, [3], {})])
        self.assertEqual([r.status for r in runs], ["ok"] * 7)
        entries = [(program.index[a.function]["name"], a.counts,
                    activation_values(program.index[a.function], a))
                   for r in runs for a in r.activations]
        of_outer = [(counts, [v[k] for k in ("*g", "*u", "[*cells 1]", "Select(1, p)")])
                    for name, counts, v in entries if name == "outer"]
        self.assertEqual(of_outer, [([0], [0, 0, 0, 0]), ([2], [2, 4000000000, 3, -2]),
                                    ([3], [3, 4000000000, 4, -3])])
        # Each run's passes of inner are alike: one record each, which
        # stands for them all.
        self.assertEqual([(a.counts, a.times) for r in runs for a in r.activations
                          if program.index[a.function]["name"] == "inner"],
                         [([3], 2), ([0], 3)])
        # Both statics cut to "kept", which names neither.
        self.assertEqual([(counts, v["*kept.calls"], v["*kept.other"], "*kept" in v)
                          for name, counts, v in entries if name == "kept"],
                         [([0], 0, 0, False), ([4], 4, -4, False)])
        # The local's memory has a value on entry into the loop, not into
        # the function.
        lim = "*lim_%d" % (MEMORY_SOURCE.splitlines().index("  int lim = n;") + 1)
        self.assertIn(lim, local["undefined_on_entry"])
        self.assertNotIn(lim, entries[-2][2])
        visit = runs[-2].visits[0]
        self.assertEqual((visit.counts, visit_values(local, visit)[lim]), ([7], 7))
        # conv_ is the conversion of n to a float, conv1_ the one back.
        conv = "conv1_%d" % (MEMORY_SOURCE.splitlines().index("  int k = (int)(n * 2.5f);") + 1)
        self.assertEqual((entries[-1][1], entries[-1][2].get(conv)), ([7], 7))

    def test_memory_at_its_declared_type(self):
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "declared", DECLARED_SOURCE)
            set_memory, look = program.by_name["set"], program.by_name["look"]
            # look's pointer arguments are the runtime's zeroed buffers; the
            # first look runs before set, while gp and holder.p are null,
            # which leaves the memory behind them without a value.
            runs = program.run([(look["number"], 0, [0, 0, -5], {}),
                                (set_memory["number"], 0, [4294967293, 1], {}),
                                (look["number"], 0, [0, 0, -5], {})])
        self.assertEqual([r.status for r in runs], ["ok"] * 3)
        before, after = (activation_values(look, r.activations[0]) for r in (runs[0], runs[2]))
        unsigned = ["Select(1, anon)", "Select(1, Select(1, outer))", "Select(1, [*cells 1])",
                    "Select(2, bits)", "*atomic_u", "Select(0, un)", "[[*g2 1] 2]", "**gp",
                    "*(select *holder 1)"]
        self.assertEqual([after[name] for name in unsigned], [4294967293] * len(unsigned))
        self.assertEqual((after["*p"], after["[*p 7]"], after["[[*rows 1] 2]"]), (0, 0, 0))
        self.assertEqual(("**gp" in before, "*(select *holder 1)" in before), (False, False))
        self.assertNotIn("Select(0, bits)", after)
        self.assertNotIn("Select(0, bits)", recorded_names(look, False))
        # The unsigned local, on entry into the nest.
        lim = "*lim_%d" % (DECLARED_SOURCE.splitlines().index("  unsigned lim = k;") + 1)
        self.assertEqual(visit_values(look, runs[2].visits[0])[lim], 2 ** 32 - 3)

    def test_memory_under_the_names_mirzel_prints(self):
        # Under the value's text (bound_text.Place): flattened inside
        # brackets, "Select" for a field, which names a structure behind a
        # pointer by the pointer; the object a pointer points to also as
        # its element 0, the name of an index that evaluates to 0
        # ("[*p k]").
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "forms", FORMS_SOURCE, ["g"])
            call, look = program.by_name["call"], program.by_name["look"]
            runs = program.run([(call["number"], 0, [1], {})])
        self.assertEqual([r.status for r in runs], ["ok"])
        values = activation_values(look, runs[0].activations[0])
        unsigned = 4294967293
        table = [
            ("Select(0, g)", 1), ("[(select *g 1) 0]", 2),
            ("[(select *g 1) 1]", unsigned), ("Select(0, *gs)", 1),
            ("[(select **gs 1) 1]", unsigned), ("Select(0, p)", 1),
            ("Select(0, [*p 0])", 1), ("[(select *p 1) 1]", unsigned),
            ("[(select [*p 0] 1) 1]", unsigned), ("[(select *z 1) 1]", unsigned),
            ("Select(1, s)", 20), ("Select(1, [(select *s 2) 1])", unsigned),
            ("Select(0, [(select *s 2) 0])", 21), ("Select(0, ga)", 3),
            ("[(select *ga 1) 2]", 6), ("Select(1, [*cells 1])", 10),
            ("Select(0, [*cells 0])", 7), ("[[(select *gm 1) 1] 2]", 17),
            ("Select(0, Select(1, holder))", 3), ("[(select *(select *holder 1) 1) 2]", 6),
            ("Select(0, *gpa)", 3), ("[(select **gpa 1) 0]", 4),
            ("*rows", 12), ("[*rows 2]", 14), ("[[*rows 0] 2]", 14), ("[[*rows 1] 0]", 15),
        ]
        self.assertEqual([(name, values.get(name)) for name, _ in table], table)
        # The least value of a watched global's cell under the same name.
        self.assertEqual(values["Min([(select *g 1) 1])"], unsigned)
        # Behind a pointer argument, the elements of a flexible array
        # member within 32 bytes: d[6] ends at byte 32.
        recorded = recorded_names(look, False)
        self.assertIn("[(select *p 1) 6]", recorded)
        self.assertNotIn("[(select *p 1) 7]", recorded)

    def test_parameters_of_every_lowering(self):
        # Each parameter by its own declaration (p and n unsigned), the
        # fields of a structure passed in memory behind it, and memory read
        # through another type under the address mirzel prints for it.
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "lowered", LOWERED_SOURCE, ["s3"])
            lowered, returned, look = (program.by_name[f] for f in ("lowered", "returned", "look"))
            self.assertEqual(input_names(lowered), ["s", "pr", "t", "p", "n", "f"])
            self.assertEqual(input_names(returned), ["k", "s3", "u"])
            arguments, writes = argument_inputs(lowered, {
                "s": (5, 9), "pr": (3, -4), "t": (7, 8, -6), "p": 4294967293,
                "n": 4294967295, "f": 0})
            requests = [(lowered["number"], 0, arguments, {}, writes)]
            arguments, writes = argument_inputs(returned, {
                "k": 2, "s3": (10, 20, 30, 40), "u": (-1,)})
            requests += [(returned["number"], 0, arguments, {}, writes),
                         (look["number"], 0, [0], {}), (look["number"], 0, [1], {})]
            runs = program.run(requests)
        self.assertEqual([r.status for r in runs], ["ok"] * 4)
        values = activation_values(lowered, runs[0].activations[0])
        self.assertEqual((values["*p"], values["n"], values["Select(2, t)"],
                          values.alternatives["s"]), (4294967293, 4294967295, -6, [5, 9]))
        activation = runs[1].activations[0]
        values = activation_values(returned, activation)
        self.assertEqual((activation.counts, values["k"], values["Select(1, s3)"]), ([30, 0], 2, 20))
        self.assertEqual((values["*(getElementPtr s3 8)"], values["Max(*(getElementPtr s3 8))"],
                          values["*u"]), (30, 30, -1))
        # After look set gp, the elements after its first.
        values = activation_values(look, runs[3].activations[0])
        self.assertEqual((values["**gp"], values["[**gp 2]"], values["[**gp 3]"],
                          values["Select(0, cl)"]), (1, 3, 4, -5))

    def test_vectors_as_arrays_of_their_elements(self):
        # Each element of an int vector, of a global and of one at the
        # start of a structure, by its own name (the first also as the
        # vector), at its declared sign; the fields after it follow.
        source = ("typedef int v4 __attribute__((vector_size(16)));\n"
                  "typedef unsigned u4 __attribute__((vector_size(16)));\n"
                  "v4 gv = { 3, 50, -2, 7 };\nu4 gu = { 4294967293u, 1, 2, 3 };\n"
                  "struct Ve { v4 v; int x; int y; } gw = { { 1, 2, 3, 4 }, 5, 6 };\n"
                  "int look(int n) {\n  for (int i = 0; i < n; i++) ;\n"
                  "  return ((int *)&gv)[1] + gw.y + (int)gu[0];\n}\n")
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "vectors", source, ["gv"])
            look = program.by_name["look"]
            runs = program.run([(look["number"], 0, [1], {})])
        self.assertEqual([r.status for r in runs], ["ok"])
        values = activation_values(look, runs[0].activations[0])
        table = [("*gv", 3), ("[*gv 1]", 50), ("[*gv 2]", -2), ("[*gv 3]", 7),
                 ("[*gu 0]", 4294967293), ("[(select *gw 0) 3]", 4), ("Select(1, gw)", 5),
                 ("Select(2, gw)", 6), ("Max(Array(*gv, 0, 3))", 50)]
        self.assertEqual([(name, values.get(name)) for name, _ in table], table)

    def test_a_nest_starts_from_constants_under_its_phis_names(self):
        # A bound per loop nest may name the phi (v), not the 3 it starts
        # from.
        source = ("void carried(int n) {\n  long v = 3;\n  for (int i = 0; i < n; i++) {\n"
                  "    for (long j = 0; j < v; j++) ;\n    v = 0;\n  }\n}\n")
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "constants", source)
            carried = program.by_name["carried"]
            runs = program.run([(carried["number"], 0, [2], {})])
        self.assertEqual([r.status for r in runs], ["ok"])
        values = visit_values(carried, runs[0].visits[0])
        self.assertEqual((values["v"], values["i"], values["n"]), (3, 0, 2))

    def test_wide_unsigned_values_read_unsigned(self):
        # The runtime records 64 bits: an unsigned long from 2^63 on arrives
        # negative, and is read back as the program holds it, as an
        # argument, memory, a store outside the loops (_5), a nest's entry
        # and the largest value inside the loops.
        source = ("unsigned long gu = 18446744073709551613UL;\nunsigned long kept;\n"
                  "int wide(unsigned long n, int m) {\n  int k = 0;\n  kept = n;\n"
                  "  for (int i = 0; i < m; i++)\n    k++;\n  return k;\n}\n")
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "wide", source, ["gu"])
            wide = program.by_name["wide"]
            arguments, _ = argument_inputs(wide, {"n": 2 ** 64 - 1, "m": 1})
            runs = program.run([(wide["number"], 0, arguments, {})])
        self.assertEqual([r.status for r in runs], ["ok"])
        values = activation_values(wide, runs[0].activations[0])
        self.assertEqual([values[name] for name in ("n", "*gu", "_5", "Max(*gu)", "m")],
                         [2 ** 64 - 1, 2 ** 64 - 3, 2 ** 64 - 1, 2 ** 64 - 3, 1])
        entry = visit_values(wide, runs[0].visits[0])
        self.assertEqual([entry[name] for name in ("n", "*gu", "*kept", "m")],
                         [2 ** 64 - 1, 2 ** 64 - 3, 2 ** 64 - 1, 1])


# setjmp before a loop that is entered again after each longjmp, which
# leaves a callee's loop (an activation of its own) on its third pass; and
# a crash of the program's own (a null pointer at n = 3) after a loop that
# never ends at n < 0.
JUMPS_SOURCE = r"""
#include <setjmp.h>
static jmp_buf env;
int rounds, *none;
static void leave(int n) {
  for (int k = 0; k < n; k++)
    if (k == 2)
      longjmp(env, 1);
}
int reentered(int n) {
  rounds = 0;
  setjmp(env);
  rounds++;
  for (int i = 0; i < n; i++) ;
  if (rounds < 4)
    leave(5);
  return rounds;
}
int own_crash(int n) {
  int s = 0;
  for (int i = 0; i != n; i++) s += 1;
  if (n == 3) s += *none;
  return s;
}
"""


@unittest.skipUnless(os.environ.get("MIRZEL_COUNT") and
                     (os.environ.get("SOUNDNESS_CLANG") or shutil.which("clang-14")),
                     "no mirzel-count (the build sets MIRZEL_COUNT) or no clang-14")
class JumpsAndCrashesTest(unittest.TestCase):
    def test_a_longjmp_ends_the_activations_it_leaves(self):
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "jumps", JUMPS_SOURCE)
            reentered, leave = program.by_name["reentered"], program.by_name["leave"]
            runs = program.run([(reentered["number"], 0, [10], {}),
                                (reentered["number"], 0, [0], {})])
        self.assertEqual([r.status for r in runs], ["ok", "ok"])
        # Each of the three passes of leave ends at the jump, after two
        # returns to its header; reentered's loop runs 4 times.
        self.assertEqual([(program.index[a.function]["name"], a.open, a.counts)
                          for a in runs[0].activations],
                         [("leave", False, [2])] * 3 + [("reentered", False, [40])])
        self.assertEqual([v.counts for v in runs[0].visits if v.function == reentered["number"]],
                         [[10]] * 4)
        self.assertEqual([a.counts for a in runs[1].activations], [[2]] * 3 + [[0]])
        self.assertEqual(leave["name"], "leave")

    def test_a_nest_that_starts_from_an_answered_call(self):
        # The runtime answers nondet(), here with 5, and the nest's entry
        # records the answer it starts from.
        source = ("int nondet(void);\nint drawn(void) {\n  int n = nondet(), c = 0;\n"
                  "  for (int i = 0; i < n; i++) c++;\n  return c;\n}\n")
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "answered", source)
            drawn = program.by_name["drawn"]
            runs = program.run([(drawn["number"], 0, [], {0: 5})])
        self.assertEqual([r.status for r in runs], ["ok"])
        visit = runs[0].visits[0]
        self.assertEqual((visit.counts, visit_values(drawn, visit)["call_3"]), ([5], 5))

    def test_a_crash_of_the_program_itself(self):
        with tempfile.TemporaryDirectory() as work:
            program = counted_program(work, "jumps", JUMPS_SOURCE)
            number = program.by_name["own_crash"]["number"]
            runs = program.run([(number, 0, [n], {}) for n in (2, -1, 3, 4)])
            # The plain build caps a run's returns to the headers too.
            plain = CountedProgram.__new__(CountedProgram)
            plain.executable = program.plain()
            plain_runs = plain.run([(number, 0, [n], {}) for n in (-1, 3, 2)])
        self.assertEqual([(r.status, r.plain) for r in runs],
                         [("ok", None), ("capped", None), ("crash", "crash"), ("ok", None)])
        self.assertEqual(counted_crashes(runs), [])
        self.assertEqual([r.status for r in plain_runs], ["capped", "crash", "ok"])
        self.assertEqual(plain_runs[2].activations, [])


if __name__ == "__main__":
    unittest.main()
