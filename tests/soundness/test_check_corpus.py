"""How check_corpus.py spreads a program's runs over its processes and puts
their results back together: in the order of the programs, the batches of
one program in their own order, as one process checking them one after
another would have found them."""

import os
import sys
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_corpus  # noqa: E402
from counted_runs import KEPT_EXCESSES, Check  # noqa: E402
from report_text import Bound  # noqa: E402


def _result(evaluations=0, excess=None, failures=(), stopped=False, status="ok"):
    """A BatchResult with that many evaluations and, where excess names a
    loop, one excess of it."""
    result = check_corpus.BatchResult()
    result.tally.evaluations = evaluations
    result.tally.evaluated.add(("f", "line 3"))
    if excess is not None:
        result.tally.excess_points[("f", "line 3")] += 1
        result.tally.excesses.setdefault(("f", "line 3"), []).append(excess)
    result.failures.extend(failures)
    result.statuses[status] = 1
    result.stopped = stopped
    return result


# Stand-ins for the work of the processes: a program "pK.c" has K batches of
# runs, and each batch finds as many evaluations as its number; the batches
# of "slow.c" take a while, so that later programs finish first.
def _prepare(options, runtime, relative):
    outcome = check_corpus.Outcome(relative)
    count = 12 if relative == "slow.c" else int(relative[1:-2])
    if not count:
        outcome.failures.append("no bound")
        return outcome, None
    plan = check_corpus.Plan(relative, None, list(range(count * check_corpus.RUNS_AT_A_TIME)))
    return outcome, plan


def _check(options, program, checks, requests):
    number = requests[0] // check_corpus.RUNS_AT_A_TIME
    if program == "slow.c":
        time.sleep(0.02 * (12 - number))
    return _result(evaluations=number + 1, excess=(program, number), failures=["%s" % number])


class CheckProgramsTest(unittest.TestCase):
    def test_outcomes_in_program_order_with_batches_merged_in_order(self):
        programs = ["slow.c", "p0.c", "p1.c", "p3.c", "p2.c"] + ["p1.c"] * 6
        options = {"jobs": 3, "mode": "function", "method": "default"}
        with mock.patch.object(check_corpus, "prepare_program", _prepare), \
                mock.patch.object(check_corpus, "check_batch", _check):
            outcomes = list(check_corpus.check_programs(options, None, programs))
        self.assertEqual([o.program for o in outcomes], programs)
        slow = outcomes[0]
        # Twelve batches: 1 + 2 + ... + 12 evaluations, the failures and
        # the first excesses in the batches' order.
        self.assertEqual(slow.tally.evaluations, 78)
        self.assertEqual(slow.failures, [str(k) for k in range(12)])
        self.assertEqual(slow.tally.excesses[("f", "line 3")],
                         [("slow.c", k) for k in range(KEPT_EXCESSES)])
        self.assertEqual(slow.tally.excess_points[("f", "line 3")], 12)
        self.assertEqual(slow.statuses, {"ok": 12})
        self.assertEqual(outcomes[1].failures, ["no bound"])
        self.assertEqual([o.tally.evaluations for o in outcomes[2:5]], [1, 6, 3])

    def test_no_programs(self):
        options = {"jobs": 2, "mode": "function", "method": "default"}
        self.assertEqual(list(check_corpus.check_programs(options, None, [])), [])


class FinishProgramTest(unittest.TestCase):
    def test_a_batch_whose_runs_failed_ends_the_program(self):
        # Later batches would not have run after it: nothing of theirs
        # counts, and no bound is reported as never evaluated.
        check = Check("line 3", Bound("n", []), [0])
        outcome = check_corpus.finish_program(
            {"mode": "function"}, check_corpus.Outcome("a.c"), {"f": [check]},
            [_result(evaluations=2), _result(failures=["the counted runs failed: x"],
                                             stopped=True, status="crash"),
             _result(evaluations=5, failures=["later"])])
        self.assertEqual(outcome.tally.evaluations, 2)
        self.assertEqual(outcome.failures, ["the counted runs failed: x"])
        self.assertEqual(outcome.statuses, {"ok": 1, "crash": 1})
        self.assertEqual(outcome.unevaluated, [])

    def test_bounds_no_batch_evaluated_are_noted(self):
        outcome = check_corpus.finish_program(
            {"mode": "function"}, check_corpus.Outcome("a.c"),
            {"f": [Check("line 7", Bound("m", []), [1])]}, [check_corpus.BatchResult()])
        self.assertEqual(outcome.tally.evaluations, 0)
        self.assertEqual([item[:2] for item in outcome.unevaluated], [("f", "line 7")])


if __name__ == "__main__":
    unittest.main()
