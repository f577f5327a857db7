"""The random programs must be valid C without undefined behaviour, the
same for the same seed, and their loops must be found again by their
counters; the reducer must keep what it was asked to keep."""

import hashlib
import os
import shutil
import tempfile
import unittest

import program_grammar
from check_generated import COMPILE, FUNCTION, Case, point_requests
from counted_runs import CountedProgram, build_runtime, run_command
from program_grammar import Loop
from reduce_program import Reducer, apply, edits

CLANG = os.environ.get("SOUNDNESS_CLANG", "clang-14")
COUNTER = os.environ.get("MIRZEL_COUNT")
SEEDS = range(1, 21)
# The seeds of soundness-generated-found, which CTest draws without the
# reset-after-read nests, and a digest of each one's program: the programs
# that found the faults.
FOUND = {328916: "93a8466c642e41b5", 332614: "d0e78abb4ba5c537", 344014: "179db7a22f29eeee",
         450012: "6ef665e0fc2f08ad", 488775: "d9e288314b877c8a"}


def reset_variants(program):
    return {variant for shape in program.resets
            for variant in (shape.outer, shape.read, shape.reset)}


def seeds_of_every_reset_variant():
    """The first seed whose program has each variant of the reset-after-read
    nests."""
    seeds, missing = [], set(program_grammar.RESET_OUTERS) | set(
        program_grammar.RESET_READS) | set(program_grammar.RESET_KINDS)
    for seed in range(1, 301):
        variants = reset_variants(program_grammar.generate(seed)) & missing
        if variants:
            seeds.append(seed)
            missing -= variants
    return seeds, missing


class GeneratorTest(unittest.TestCase):
    def test_same_seed_same_program(self):
        texts = [program_grammar.print_program(program_grammar.generate(s)).text for s in SEEDS]
        again = [program_grammar.print_program(program_grammar.generate(s)).text for s in SEEDS]
        self.assertEqual(texts, again)
        self.assertGreater(len(set(texts)), len(texts) * 9 // 10)
        self.assertEqual(program_grammar.points(program_grammar.generate(7), 50, 7),
                         program_grammar.points(program_grammar.generate(7), 50, 7))

    def test_reset_nests_come_in_every_variant_and_leave_the_rest_alone(self):
        # The nests are drawn from a stream of their own after the rest:
        # without them a program is the one the seed drew before they came.
        _, missing = seeds_of_every_reset_variant()
        self.assertEqual(missing, set())
        with_nests = 0
        for seed in range(1, 301):
            program = program_grammar.generate(seed)
            with_nests += bool(program.resets)
            outer_loops = {shape.loop for shape in program.resets}
            self.assertEqual(len(outer_loops), len(program.resets), seed)

            def drop(block):
                block[:] = [s for s in block
                            if not (isinstance(s, Loop) and s.name in outer_loops)]
                for statement in block:
                    for inner in program_grammar.children(statement):
                        drop(inner)
            drop(program.body)
            self.assertEqual(
                program_grammar.print_program(program).text,
                program_grammar.print_program(program_grammar.generate(seed, False)).text, seed)
        self.assertGreater(with_nests, 100)

    def test_found_seeds_keep_their_programs(self):
        # A change of the grammar that changes these must keep the old
        # programs reproducible, or freeze them, for soundness-generated-found.
        for seed, digest in FOUND.items():
            text = program_grammar.print_program(program_grammar.generate(seed, False)).text
            self.assertEqual(hashlib.sha256(text.encode()).hexdigest()[:16], digest, seed)

    def test_every_program_has_loops_and_compiles(self):
        with tempfile.TemporaryDirectory() as work:
            sources = []
            for seed in sorted(set(range(1, 121)) | set(seeds_of_every_reset_variant()[0])):
                program = program_grammar.generate(seed)
                self.assertTrue(any(isinstance(s, Loop) for s in program_grammar.walk(
                    program.body)), seed)
                sources.append(os.path.join(work, "seed-%d.c" % seed))
                with open(sources[-1], "w") as handle:
                    handle.write(program_grammar.print_program(program).text)
            run_command([CLANG, "-fsyntax-only", "-Werror=implicit-function-declaration",
                         "-Werror=return-type"] + sources)


@unittest.skipUnless(COUNTER, "MIRZEL_COUNT names no mirzel-count")
class RunsTest(unittest.TestCase):
    """Counted native runs of the programs: no signed overflow, no crash,
    and each counted loop is the loop of one counter."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.runtime = build_runtime(CLANG, cls.work)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def counted(self, seed, resets=True):
        program = program_grammar.generate(seed, resets)
        printed = program_grammar.print_program(program)
        stem = os.path.join(self.work, "seed-%d" % seed)
        with open(stem + ".c", "w") as handle:
            handle.write(printed.text)
        run_command([CLANG] + COMPILE + [stem + ".c", "-o", stem + ".bc"])
        return program, printed, CountedProgram(COUNTER, CLANG, self.runtime, stem + ".bc", stem)

    def test_runs_are_defined_and_loops_found_by_counter(self):
        for seed in sorted(set(SEEDS) | set(seeds_of_every_reset_variant()[0])):
            program, printed, counted = self.counted(seed)
            if FUNCTION not in counted.by_name:
                continue
            loops = counted.by_name[FUNCTION]["loops"]
            counters = [program_grammar.loop_of_line(printed, loop["start"]) for loop in loops]
            # Loops that never run again may fall away when the module is
            # prepared; each one left is one loop of the program.
            self.assertEqual(len(set(counters)), len(counters), seed)
            self.assertLessEqual(set(counters), set(printed.lines), seed)
            requests = []
            for k, point in enumerate(program_grammar.points(program, 40, seed)):
                requests.extend(point_requests(Case(seed, program, "", 0), counted.by_name, point, k))
            runs = counted.run(requests)
            statuses = {run.status for run in runs}
            self.assertLessEqual(statuses, {"ok", "capped"}, "%s: %s" % (seed, printed.text))


    def test_no_value_grows_from_a_counter_that_steps_by_an_input(self):
        # Points at which these programs overflowed within the runs' cap: the
        # chain v2 += v3 - i3; v3 = i2 under a loop over i2 -= s1 with s1
        # unsigned near 2^32 (a long); an int accumulator set from a counter
        # stepping by -32768, cut and then raised (a0 = -2 - i0; a0 += 1).
        for seed, point in [
                (431480, {"cells[1]": 0, "n0": -1, "n1": -2, "s0": 100, "s1": 4293967296,
                          "span.hi": 0}),
                (441313, {"cells[3]": 4, "n0": 7, "n1": 3, "n2": 2, "n3": 0, "s0": -32768,
                          "span.hi": -1}),
                (445223, {"g0": 1, "n0": -1, "n1": -32768, "n2": 5, "s1": 7, "s2": 3})]:
            program, _, counted = self.counted(seed, resets=False)
            # The values of the point for the inputs the program has now.
            base = program_grammar.points(program, 1, seed)[0]
            point = {name: point.get(name, value) for name, value in base.items()}
            runs = counted.run(point_requests(Case(seed, program, "", 0), counted.by_name,
                                              point, 0))
            self.assertLessEqual({run.status for run in runs}, {"ok", "capped"}, seed)


class ReducerTest(unittest.TestCase):
    def test_reduces_to_what_the_predicate_needs(self):
        # The predicate in place of an excess: the loop i1 exists and some
        # loop still reads the parameter n0. A reduced program is smaller,
        # keeps both, and no single edit of it does.
        def holds(program):
            counters = {s.name for s in program_grammar.walk(program.body)
                        if isinstance(s, Loop)}
            text = program_grammar.print_program(program).text
            return "i1" in counters and "n0" in text.split("long f(", 1)[1]

        class Fake(Reducer):
            def __init__(self):
                self.options = {"jobs": 3}
                self.keep = "i1"
                self.attempts = 0

            def excess(self, program, tag):
                return "kept" if holds(program) else None

        seed = next(s for s in range(1, 500) if holds(program_grammar.generate(s)) and len(
            program_grammar.print_program(program_grammar.generate(s)).text) > 900)
        original = program_grammar.generate(seed)
        reduced, excess = Fake().reduce(original)
        self.assertEqual(excess, "kept")
        self.assertTrue(holds(reduced))
        self.assertLess(len(program_grammar.print_program(reduced).text),
                        len(program_grammar.print_program(original).text) // 2)
        for edit in edits(reduced, "i1"):
            smaller = apply(reduced, edit)
            if edit[0] != "style":
                self.assertFalse(holds(smaller) and len(program_grammar.print_program(
                    smaller).text) < len(program_grammar.print_program(reduced).text), edit)


if __name__ == "__main__":
    unittest.main()
