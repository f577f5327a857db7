"""The random programs must be valid C without undefined behaviour, the
same for the same seed, and their loops must be found again by their
counters; the reducer must keep what it was asked to keep."""

import concurrent.futures
import functools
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
# Programs built and run side by side (the CTest entry's processors).
JOBS = int(os.environ.get("SOUNDNESS_HARNESS_JOBS", "0")) or os.cpu_count() or 1
# The seeds of soundness-generated-found, which CTest draws without the
# later families, and a digest of each one's program: the programs
# that found the faults.
FOUND = {328916: "93a8466c642e41b5", 332614: "d0e78abb4ba5c537", 344014: "179db7a22f29eeee",
         450012: "6ef665e0fc2f08ad", 488775: "d9e288314b877c8a"}


# Every variant of every later family: {(family, aspect): variants}.
VARIANTS = {
    ("resets", "outer"): program_grammar.RESET_OUTERS,
    ("resets", "read"): list(program_grammar.RESET_READS),
    ("resets", "reset"): program_grammar.RESET_KINDS,
    ("layouts", "form"): program_grammar.LAYOUT_FORMS,
    ("layouts", "read"): program_grammar.LAYOUT_READS,
    ("layouts", "lowering"): program_grammar.LOWERINGS,
    ("handed", "move"): program_grammar.HANDED_MOVES,
    ("handed", "arithmetic"): program_grammar.ARITHMETIC,
    ("handed", "handing"): program_grammar.HANDINGS,
    ("callees", "origin"): program_grammar.CALLEE_ORIGINS,
    ("callees", "reaches"): [True, False],
    ("outside", "kind"): ["atomic limit", "setjmp", "vector"],
    ("outside", "read"): program_grammar.ATOMIC_READS,
    ("outside", "write"): program_grammar.ATOMIC_WRITES,
    ("outside", "place"): program_grammar.JUMP_PLACES,
    ("outside", "jump"): program_grammar.JUMP_FROM,
    ("outside", "form"): program_grammar.VECTOR_FORMS,
    ("outside", "loop"): program_grammar.VECTOR_LOOPS,
    ("raised", "kind"): program_grammar.RAISED_KINDS,
    ("switches", "subject"): program_grammar.SWITCH_SUBJECTS,
    ("switches", "labels"): program_grammar.SWITCH_LABELS,
    ("switches", "order"): program_grammar.SWITCH_ORDERS,
    ("switches", "body"): program_grammar.SWITCH_BODIES,
    ("switches", "falls"): [True, False],
    ("swaps", "swap"): program_grammar.SWAP_FORMS,
    ("swaps", "max"): program_grammar.SWAP_RAISES,
    ("swaps", "reset"): program_grammar.SWAP_RESETS,
    ("divisions", "move"): program_grammar.DIVISION_MOVES,
    ("divisions", "carry"): program_grammar.DIVISION_CARRIES,
    ("divisions", "where"): program_grammar.DIVISION_PLACES,
    ("divisions", "depth"): [2, 3],
}


def drawn_variants(program):
    return {(family, aspect, variant) for family, shapes in program.added.items()
            for shape in shapes for aspect, drawn in shape.variants.items()
            for variant in drawn}


# Seeds among which every variant of the later families comes.
VARIANT_SEEDS = range(1, 1001)


@functools.lru_cache()
def seeds_of_every_variant(given=()):
    """Few seeds of VARIANT_SEEDS whose programs have, with those of the
    given seeds, every variant of the later families between them (each
    the seed with the most variants still missing); and the variants no
    seed has."""
    drawn = {seed: drawn_variants(program_grammar.generate(seed))
             for seed in set(VARIANT_SEEDS) | set(given)}
    seeds, missing = [], {(family, aspect, variant) for (family, aspect), variants in
                          VARIANTS.items() for variant in variants}
    for seed in given:
        missing -= drawn[seed]
    while missing:
        seed = max(VARIANT_SEEDS, key=lambda s: (len(drawn[s] & missing), -s))
        if not drawn[seed] & missing:
            break
        seeds.append(seed)
        missing -= drawn[seed]
    return sorted(seeds), missing


def without(program, shapes):
    """program without the statements that shapes added."""
    added = {id(s) for shape in shapes for s in shape.statements}

    def drop(block):
        block[:] = [s for s in block if id(s) not in added]
        for statement in block:
            for inner in program_grammar.children(statement):
                drop(inner)
    drop(program.body)
    return program


class GeneratorTest(unittest.TestCase):
    def test_same_seed_same_program(self):
        texts = [program_grammar.print_program(program_grammar.generate(s)).text for s in SEEDS]
        again = [program_grammar.print_program(program_grammar.generate(s)).text for s in SEEDS]
        self.assertEqual(texts, again)
        self.assertGreater(len(set(texts)), len(texts) * 9 // 10)
        self.assertEqual(program_grammar.points(program_grammar.generate(7), 50, 7),
                         program_grammar.points(program_grammar.generate(7), 50, 7))

    def test_later_families_come_in_every_variant(self):
        _, missing = seeds_of_every_variant()
        self.assertEqual(missing, set())
        programs = [program_grammar.generate(seed) for seed in VARIANT_SEEDS]
        for family in program_grammar.FAMILIES:
            self.assertGreater(sum(bool(p.added[family]) for p in programs),
                               len(programs) // 20, family)

    def test_later_families_leave_what_came_before(self):
        # Each family draws from a stream of its own after the families
        # before it: without it a program is the one the seed drew before it
        # came, and without them all the one of the first grammar.
        families = program_grammar.FAMILIES
        for seed in range(1, 301):
            before = program_grammar.print_program(program_grammar.generate(seed, False)).text
            for k, family in enumerate(families):
                program = program_grammar.generate(seed, families[:k + 1])
                text = program_grammar.print_program(program).text
                self.assertEqual(program_grammar.print_program(
                    without(program, program.added[family])).text, before, (seed, family))
                before = text

    def test_focus_adds_productions_and_leaves_the_rest(self):
        # A focused program is the seed's own program plus the focused
        # productions, each of the family and within four nested loops.
        for family in program_grammar.FOCUSABLE:
            for seed in range(1, 41):
                plain = program_grammar.print_program(program_grammar.generate(seed)).text
                program = program_grammar.generate(seed, focus=(family, 6))
                self.assertEqual([s.family for s in program.focused], [family] * 6)
                self.assertTrue(all(s.statements for s in program.focused), (family, seed))
                self.assertLessEqual(max(d for _, d in program_grammar._loops_with_depth(
                    program.body)), 4, (family, seed))
                self.assertEqual(program_grammar.print_program(
                    without(program, program.focused)).text, plain, (family, seed))
        self.assertEqual([program_grammar.parse_focus(t) for t in (
            "raised", "raised:3", "raised:0", "resets", "nothing", "raised:x")],
            [("raised", program_grammar.FOCUS_COUNT), ("raised", 3), None, None, None, None])

    def test_found_seeds_keep_their_programs(self):
        # A change of the grammar that changes these must keep the old
        # programs reproducible, or freeze them, for soundness-generated-found.
        for seed, digest in FOUND.items():
            text = program_grammar.print_program(program_grammar.generate(seed, False)).text
            self.assertEqual(hashlib.sha256(text.encode()).hexdigest()[:16], digest, seed)

    def test_reads_through_other_types_land_on_their_cells(self):
        # A read through another structure or row type reads the very cell
        # that the input it stands for names (the offsets c_layout computes
        # are the compiler's), within the global.
        includes, lines, checks = set(), [], []
        for seed in VARIANT_SEEDS:
            program = program_grammar.generate(seed)
            views = [name for statement in program_grammar.walk(program.body)
                     for expression in program_grammar.expressions(statement)
                     for name in program_grammar.names_in(expression)
                     if isinstance(name, program_grammar.View)]
            if not views:
                continue
            suffix = "_%d" % seed
            locals_ = sorted({n for v in views for n in v.through})
            declarations = program_grammar.declarations_named(
                program, [v.text() for v in views] + [v.name for v in views] + [
                    program.locals[n][0] for n in locals_])
            includes.update(h for d in declarations for h in d.includes)
            lines.extend(program_grammar.rename(d.text, suffix) for d in declarations)
            lines.append("static void check%s(void) {" % suffix)
            for local in locals_:
                ctype, init = program.locals[local]
                lines.append(program_grammar.rename("  %s %s = %s;" % (
                    ctype, local, init.text()), suffix))
            for view in views:
                lines.append(program_grammar.rename(
                    '  if ((char *)&%s != (char *)&%s || sizeof %s != sizeof %s)\n'
                    '    printf("seed %d: %s is not %s\\n");' % (
                        view.text(), view.name, view.text(), view.name, seed,
                        view.text(), view.name), suffix))
            lines.append("}")
            checks.append("check%s();" % suffix)
        self.assertGreater(len(checks), 30)
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "views.c")
            with open(source, "w") as handle:
                handle.write("".join("#include <%s>\n" % h for h in sorted(includes | {
                    "stdio.h"})) + "\n".join(lines) + "\nint main(void) {\n  %s\n  return 0;\n}\n"
                    % "\n  ".join(checks))
            run_command([CLANG, "-w", source, "-o", os.path.join(work, "views")])
            self.assertEqual(run_command([os.path.join(work, "views")]), "")

    def test_every_program_has_loops_and_compiles(self):
        with tempfile.TemporaryDirectory() as work:
            sources = []
            for seed in sorted(set(range(1, 121)) | set(seeds_of_every_variant(
                    tuple(range(1, 121)))[0])):
                program = program_grammar.generate(seed)
                self.assertTrue(any(isinstance(s, Loop) for s in program_grammar.walk(
                    program.body)), seed)
                sources.append(os.path.join(work, "seed-%d.c" % seed))
                with open(sources[-1], "w") as handle:
                    handle.write(program_grammar.print_program(program).text)
            # A share of the programs to each of JOBS compilers.
            with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
                list(pool.map(lambda share: run_command(
                    [CLANG, "-fsyntax-only", "-Werror=implicit-function-declaration",
                     "-Werror=return-type"] + share),
                    [sources[k::JOBS] for k in range(min(JOBS, len(sources)))]))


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

    def counted(self, seed, families=True):
        program = program_grammar.generate(seed, families)
        printed = program_grammar.print_program(program)
        stem = os.path.join(self.work, "seed-%d" % seed)
        with open(stem + ".c", "w") as handle:
            handle.write(printed.text)
        run_command([CLANG] + COMPILE + [stem + ".c", "-o", stem + ".bc"])
        return program, printed, CountedProgram(COUNTER, CLANG, self.runtime, stem + ".bc", stem)

    def counted_runs(self, seed):
        """The program of seed, built counted, and its runs at 40 points
        (none where f has no loops)."""
        program, printed, counted = self.counted(seed)
        if FUNCTION not in counted.by_name:
            return program, printed, counted, None
        requests = []
        for k, point in enumerate(program_grammar.points(program, 40, seed)):
            requests.extend(point_requests(Case(seed, program, "", 0), counted.by_name, point, k))
        return program, printed, counted, counted.run(requests)

    def test_runs_are_defined_and_loops_found_by_counter(self):
        seeds = sorted(set(SEEDS) | set(seeds_of_every_variant(tuple(SEEDS))[0]))
        # The programs build and run side by side; they are checked in turn.
        with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
            for seed, (program, printed, counted, runs) in zip(
                    seeds, pool.map(self.counted_runs, seeds)):
                if runs is None:
                    continue
                loops = counted.by_name[FUNCTION]["loops"]
                counters = [program_grammar.loop_of_line(printed, loop["start"])
                            for loop in loops]
                # Loops that never run again may fall away when the module
                # is prepared; each one left is one loop of the program.
                self.assertEqual(len(set(counters)), len(counters), seed)
                self.assertLessEqual(set(counters), set(printed.lines), seed)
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
            program, _, counted = self.counted(seed, families=False)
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
